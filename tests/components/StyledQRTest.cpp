/*
 * Checks StyledQR documents by rendering them and looking at the result in two ways: readQr tells
 * whether a code still scans, and single pixels tell whether a fill, gradient, logo or quiet zone
 * landed where it should. Most tests build a Document with makeDocument, style it and render it
 * with renderOrFail, often at 300 x 300 so that probe points can be worked out by hand. Others
 * cover texts, sizes and gradients that must be refused, and rendering on several threads.
 */
#include "components/StyledQR.h"
#include "ImageTestUtil.h"
#include "platform/ParallelMap.h"

#include <functional>
#include <gtest/gtest.h>

using namespace StyledQR;

namespace {

QImage solidPicture(QSize size, const QColor& color) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// A text that cannot be encoded is recorded as a failure, and a document without text at the same
// level takes its place, so the caller still has something to work with.
Document makeDocument(const QString& text, ErrorCorrection level = ErrorCorrection::H) {
    QString error;
    std::optional<Document> doc = Document::create(text, level, &error);
    EXPECT_TRUE(doc) << error.toStdString();
    return doc ? *doc : *Document::create(QString(), level);
}

// A failed render is recorded here and comes back as a null image; the test is not stopped, so its
// later checks run on that null image.
QImage renderOrFail(const Document& doc, QSize size = QSize(300, 300)) {
    QString error;
    std::optional<QImage> image = doc.render(size, &error);
    EXPECT_TRUE(image) << error.toStdString();
    return image.value_or(QImage());
}

// Transparent black has a grey value of 0, so without the alpha test a clear pixel would count as
// dark.
bool isDarkPixel(QRgb p) {
    return qAlpha(p) > 128 && qGray(p) < 100;
}

TEST(StyledQR, TextComesBackAtEveryLevel) {
    const QString texts[] = {
        QStringLiteral("100001"),
        QStringLiteral("https://example.org/path?q=1"),
        QStringLiteral("WIFI:T:WPA;S:Home Net;P:pa$$word;;"),
        QStringLiteral("Grüße aus Köln — 東京 🚀"),
        QStringLiteral(""),
    };
    // Each text is tried at each level, as the level and the length together decide the version
    // and so the layout of the code.
    for (ErrorCorrection level :
         {ErrorCorrection::L, ErrorCorrection::M, ErrorCorrection::Q, ErrorCorrection::H}) {
        for (const QString& text : texts) {
            SCOPED_TRACE(
                QStringLiteral("%1 at %2").arg(text, errorCorrectionName(level)).toStdString());
            const Document doc = makeDocument(text, level);
            EXPECT_EQ(doc.errorCorrection(), level);
            EXPECT_EQ(readQr(renderOrFail(doc)), text);
        }
    }
}

// Every module is drawn where the code has it: the centre pixel of each module cell is dark
// exactly when the module is dark.
TEST(StyledQR, ModulesLandOnTheirCells) {
    const Document doc = makeDocument(QStringLiteral("grid check"));
    // 301 pixels seldom divide evenly into modules. A 25-module code with a quiet zone of 2 has
    // cells of 301 / 29 = 10.38 pixels, and the centre of its first module is at int(2.5 * 10.38)
    // = 25. A renderer that rounded the cell size would drift off the grid towards the far side.
    for (int quiet : {0, 2, 4}) {
        Document d = doc;
        d.setQuietZone(quiet);
        const QImage image = renderOrFail(d, QSize(301, 301));
        const double cell = 301.0 / (doc.moduleCount() + 2 * quiet);
        int wrong = 0;
        for (int y = 0; y < doc.moduleCount(); ++y)
            for (int x = 0; x < doc.moduleCount(); ++x) {
                const QRgb p =
                    image.pixel(int((x + quiet + 0.5) * cell), int((y + quiet + 0.5) * cell));
                wrong += isDarkPixel(p) != doc.isDark(x, y);
            }
        EXPECT_EQ(wrong, 0) << "quiet zone " << quiet;
        // With a quiet zone the corner pixel is light background; without one it belongs to the
        // dark ring of the top-left eye.
        EXPECT_EQ(qGray(image.pixel(0, 0)) > 200, quiet > 0);
    }
}

TEST(StyledQR, EveryFillStillScans) {
    const QString text = QStringLiteral("Fill kinds ✓ 100042");
    QImage photo = colourfulFrame(QSize(120, 90), 4);
    // Keep the photo light enough for dark modules to stand out, like a real background.
    QPainter(&photo).fillRect(photo.rect(), QColor(255, 255, 255, 170));
    QImage eyePicture(70, 70, QImage::Format_ARGB32_Premultiplied);
    eyePicture.fill(QColor(20, 40, 120));

    struct Case {
        const char* name;
        std::function<void(Document&)> style;
    };
    // Each case changes one part of a fresh document. The module and eye colours set here are dark
    // and the coloured backgrounds light, because a reader tells modules by brightness: a pale
    // pair would fail to scan however well it was drawn.
    const Case cases[] = {
        {"solid colours",
         [](Document& d) {
             d.setBackground(Fill::solid(QColor(250, 240, 200)));
             d.setDarkModuleFill(Fill::solid(QColor(90, 0, 60)));
         }},
        {"clear background", [](Document& d) { d.setBackground(Fill::clear()); }},
        {"picture background", [&](Document& d) { d.setBackground(Fill::image(photo)); }},
        {"sRGB gradient",
         [](Document& d) {
             d.setDarkModuleFill(*Fill::linearGradient(QColor(200, 0, 0), QColor(0, 0, 160)));
         }},
        {"picture eyes", [&](Document& d) { d.setEyeFill(Fill::image(eyePicture)); }},
        {"solid eyes", [](Document& d) { d.setEyeFill(Fill::solid(QColor(0, 0, 120))); }},
    };
    for (const Case& c : cases) {
        Document doc = makeDocument(text);
        c.style(doc);
        EXPECT_EQ(readQr(renderOrFail(doc)), text) << c.name;
    }
}

TEST(StyledQR, GradientRunsAcrossTheCodeAreaThroughTheEyes) {
    Document doc = makeDocument(QStringLiteral("gradient"));
    doc.setQuietZone(0);
    doc.setDarkModuleFill(*Fill::linearGradient(QColor(255, 0, 0), QColor(0, 0, 255)));
    // Without a quiet zone the code area is the whole picture, and the gradient runs from corner
    // to corner. A pixel's share of the way is then about (x + y) / 600: under 1% at (2, 2), 99%
    // at (297, 297) and half at (2, 297).
    const QImage image = renderOrFail(doc);
    const QColor nearStart = image.pixel(2, 2);   // top-left eye ring
    const QColor nearEnd = image.pixel(297, 297); // bottom-right corner
    const QColor middle = image.pixel(2, 297);    // bottom-left eye, halfway along
    EXPECT_GT(nearStart.red(), 240);
    EXPECT_LT(nearStart.blue(), 15);
    // The bottom-right corner has no eye, so its module may be light for this text and would then
    // show the background instead of the gradient.
    if (doc.isDark(doc.moduleCount() - 1, doc.moduleCount() - 1)) {
        EXPECT_GT(nearEnd.blue(), 240);
        EXPECT_LT(nearEnd.red(), 15);
    }
    // Halfway between 255 and 0 is about 128 when the sRGB values themselves are mixed. Mixing in
    // linear light would give about 188, far outside the tolerance.
    EXPECT_NEAR(middle.red(), 128, 12);
    EXPECT_NEAR(middle.blue(), 128, 12);
}

TEST(StyledQR, LogoHidesTheModulesBeneathItAndStillScans) {
    const QString text = QStringLiteral("https://example.org/with-a-logo");
    const QColor logoColour(230, 120, 0);
    struct Placement {
        const char* name;
        QRectF rect;
        bool ellipse;
        double inset;
    };
    const Placement placements[] = {{"centre square", {0.35, 0.35, 0.3, 0.3}, false, 2},
                                    {"centre ellipse", {0.3, 0.3, 0.4, 0.4}, true, 8}};
    // A short text makes a version-1 code, whose centre holds too many of its few
    // codewords for a logo to cover; the document grows so that it still scans.
    const QString shortText = QStringLiteral("100027");
    for (const Placement& p : placements)
        for (const QString& content : {text, shortText}) {
            SCOPED_TRACE(std::string(p.name) + " " + content.toStdString());
            Document doc = makeDocument(content, ErrorCorrection::H);
            // Clip paths are given as fractions of the code square; without a quiet zone they
            // scale straight to the 300-pixel picture, so 0.35 is pixel 105.
            doc.setQuietZone(0);
            Logo logo;
            // A picture of one colour keeps that exact colour however it is scaled, so the centre
            // pixel can be compared for equality.
            logo.picture = solidPicture(QSize(50, 50), logoColour);
            if (p.ellipse)
                logo.clipPath.addEllipse(p.rect);
            else
                logo.clipPath.addRect(p.rect);
            logo.inset = p.inset;
            doc.setLogo(logo);
            const QImage image = renderOrFail(doc);
            EXPECT_EQ(QColor(image.pixel(150, 150)), logoColour);
            // Inside the clip path but outside the inset picture: background, never a module.
            const QPointF edge(300 * (p.rect.left() + 0.002), 150);
            // The square's probe is 300 * 0.352 = 105.6, rounded to 106, just inside its left side
            // at 105. The ellipse's is 90 + 3 = 93, on the row where it is widest. Both must stay
            // in the band between the clip path and the inset picture, so a smaller inset may need
            // a closer probe.
            const QPointF inside = p.ellipse ? QPointF(300 * p.rect.left() + 3, 150) : edge;
            EXPECT_EQ(QColor(image.pixel(inside.toPoint())), QColor(Qt::white));
            EXPECT_EQ(readQr(image), content);
            // A logo can raise the version, so a module count taken before setLogo may no longer
            // hold.
            EXPECT_GE(doc.version(), Document::kMinVersionUnderLogo);
        }
}

TEST(StyledQR, TextTooLongForAnyVersionFailsWithADescription) {
    struct Case {
        ErrorCorrection level;
        int fits; // bytes of lowercase text: byte mode at version 40
    };
    // Both sides of each limit are tried: at level L, 2953 letters must fit and 2954 must not.
    // Lowercase letters are outside QR's alphanumeric set, so each costs a whole byte.
    const Case cases[] = {{ErrorCorrection::L, 2953}, {ErrorCorrection::H, 1273}};
    for (const Case& c : cases) {
        EXPECT_TRUE(Document::create(QString(c.fits, QLatin1Char('a')), c.level));
        QString error;
        EXPECT_FALSE(Document::create(QString(c.fits + 1, QLatin1Char('a')), c.level, &error));
        EXPECT_TRUE(error.contains(QString::number(c.fits + 1))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("level ") + errorCorrectionName(c.level)))
            << error.toStdString();
    }
}

TEST(StyledQR, RenderChecksItsSize) {
    Document doc = makeDocument(QStringLiteral("size"));
    // The least size is one pixel per module, quiet zone included on both sides: 21 modules with a
    // quiet zone of 4 need 21 + 8 = 29. One side too short is enough for a refusal, even if the
    // other has room to spare.
    const int needed = doc.moduleCount() + 2 * doc.quietZone();
    QString error;
    EXPECT_FALSE(doc.render(QSize(needed - 1, 300), &error));
    EXPECT_TRUE(error.contains(QString::number(needed))) << error.toStdString();
    EXPECT_FALSE(doc.render(QSize(0, 0)));
    EXPECT_TRUE(doc.render(QSize(needed, needed)));

    // A wide picture: background everywhere, the code square centred.
    doc.setBackground(Fill::solid(QColor(0, 128, 0)));
    // The code square is 300 pixels wide here, leaving 100 on each side, so x = 10 lies well
    // outside it.
    const QImage wide = renderOrFail(doc, QSize(500, 300));
    EXPECT_EQ(QColor(wide.pixel(10, 150)), QColor(0, 128, 0));
    EXPECT_EQ(readQr(wide), QStringLiteral("size"));
}

TEST(StyledQR, GradientsRefuseNonsense) {
    struct Case {
        const char* name;
        std::vector<GradientStop> stops;
        QPointF start, end;
    };
    const QColor a(Qt::red), b(Qt::blue);
    // NaN is unequal to every number, itself included, so a check for equal points alone would let
    // it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each case breaks a single rule and keeps the others, so a refusal can be traced to that
    // rule: at least two stops, in rising order, within 0 to 1, with valid colours, between two
    // different and finite points.
    const Case cases[] = {
        {"one stop", {{0, a}}, {0, 0}, {1, 1}},
        {"out of order", {{0.7, a}, {0.2, b}}, {0, 0}, {1, 1}},
        {"beyond 1", {{0, a}, {1.5, b}}, {0, 0}, {1, 1}},
        {"invalid colour", {{0, a}, {1, QColor()}}, {0, 0}, {1, 1}},
        {"same points", {{0, a}, {1, b}}, {0.5, 0.5}, {0.5, 0.5}},
        {"not a number", {{0, a}, {1, b}}, {nan, 0}, {1, 1}},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(Fill::linearGradient(c.stops, c.start, c.end, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
}

TEST(StyledQR, BackgroundsCoverThePicture) {
    Document doc = makeDocument(QStringLiteral("bg"));
    doc.setBackground(Fill::clear());
    EXPECT_EQ(qAlpha(renderOrFail(doc).pixel(1, 1)), 0);
    // The picture is four times as wide as it is high. Fitted inside the square it would be 300 x
    // 75 and leave both probed corners bare, so it has to cover the area instead.
    doc.setBackground(Fill::image(solidPicture(QSize(40, 10), QColor(10, 200, 240))));
    const QImage pictured = renderOrFail(doc);
    EXPECT_EQ(QColor(pictured.pixel(1, 1)), QColor(10, 200, 240));
    EXPECT_EQ(QColor(pictured.pixel(298, 298)), QColor(10, 200, 240));
}

TEST(StyledQR, DrawsTheSameOnAnyThread) {
    Document doc = makeDocument(QStringLiteral("threads"));
    doc.setDarkModuleFill(*Fill::linearGradient(QColor(120, 0, 0), QColor(0, 0, 120)));
    Logo logo;
    logo.picture = colourfulFrame(QSize(60, 60), 2);
    logo.clipPath.addEllipse(QRectF(0.3, 0.3, 0.4, 0.4));
    doc.setLogo(logo);
    const QImage reference = renderOrFail(doc);
    // Only the number of entries matters: sixteen renders of the same document, whose values the
    // lambda ignores.
    const QList<int> runs(16, 0);
    // The lambda has its own copy of the document and, not being mutable, renders it as const. A
    // render that fails turns into a null image, which differs from the reference and so fails the
    // comparison.
    const QList<QImage> images = Dispatch::mapped<QList<QImage>>(
        runs, [doc](int) { return doc.render(QSize(300, 300)).value_or(QImage()); });
    for (const QImage& image : images)
        EXPECT_EQ(image, reference);
}

} // namespace
