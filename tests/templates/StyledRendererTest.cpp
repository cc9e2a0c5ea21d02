/*
 * Checks how a template and a content string become a QR picture under five render profiles, from
 * frame geometry and typed numbers to colours, log lines and threading. Most tests load a numbered
 * template from the fixture bundle, render it and read the code back from the pixels, so a wrong
 * drawing shows up as an unreadable or different text. Results arrive as a return value, through a
 * callback, in a view or in a shared cache, depending on the caller under test. Log lines are
 * compared exactly, so a LogCapture has to be created after the setup that logs and before the
 * call it watches.
 */
#include "templates/StyledRenderer.h"
#include "RendererFixture.h"
#include "components/AnimatedImageView.h"
#include "platform/DisplayScale.h"
#include "platform/HandOver.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"
#include "templates/TemplateManager.h"

#include <cmath>

using RendererFixture::readQr;
using Rule = RenderProfile::FrameRect;

namespace {

// Holds a reference and not a copy, so a test can recognise a profile by its address.
struct NamedProfile {
    const char* name;
    const RenderProfile& profile;
};

const std::vector<NamedProfile>& allProfiles() {
    static const std::vector<NamedProfile> profiles = {
        {"gallery preloading", RenderProfile::galleryPreload()},
        {"gallery cell", RenderProfile::galleryCell()},
        {"custom main preview", RenderProfile::customMain()},
        {"custom cell", RenderProfile::customCell()},
        {"create screen", RenderProfile::create()},
    };
    return profiles;
}

// A template that cannot be loaded marks the test as failed and comes back blank, so loops over
// several numbers still run to their end.
Template loaded(qint64 number) {
    const std::optional<Template> t = TemplateManager::shared().loadTemplate(number);
    EXPECT_TRUE(t) << number;
    return t.value_or(Template{});
}

QString at(const QString& relative) {
    return RendererFixture::bundleRoot() + "/" + relative;
}

// What the store logs while it finds a picture of the fixture bundle.
QStringList foundAtTop(const QString& fileName) {
    return {"🔍 Looking for image: " + fileName, "✅ Found PNG file in root at: " + at(fileName),
            "✅ Successfully loaded PNG image"};
}
// The first line carries the bare file name, and the folder shows up only in the second. For
// "frames" and "card.png" the path ends in frames/card.png.
QStringList foundIn(const QString& folder, const QString& fileName) {
    return {"🔍 Looking for image: " + fileName,
            "✅ Found PNG file in " + folder + " folder at: " + at(folder + "/" + fileName),
            "✅ Successfully loaded PNG image"};
}
QString attempting(qint64 number) {
    return "Attempting to load JSON from: " + at("data" + QString::number(number) + ".json");
}

} // namespace

TEST(FrameRect, ClampedAndUnclampedRules) {
    // Width and height differ, so swapped axes would show: left 0.125 of 400 and top 0.1 of 500
    // both give 50, while right 0.875 and bottom 0.7 both give 350, hence a rectangle of 300 by
    // 300.
    const QSizeF size(400, 500);
    struct Case {
        const char* name;
        Frame frame;
        Rule rule;
        QRectF expected;
    };
    // An empty argument leaves that side unset, which is not the same as 0: an unset right or
    // bottom reaches the far edge.
    auto frame = [](std::optional<double> l, std::optional<double> t, std::optional<double> r,
                    std::optional<double> b) {
        Frame f;
        f.frameLeft = l;
        f.frameTop = t;
        f.frameRight = r;
        f.frameBottom = b;
        return f;
    };
    // Where left is 0.5 and right 0.3, the edges are 200 and 120. Clamping raises right to 200,
    // for a width of 0, and the unclamped rule keeps 120 - 200 = -80. ClampedAtLeastOne also turns
    // an empty side into 1: top 300 and bottom 100 give a height of 1.
    const Case cases[] = {
        {"inside, clamped", frame(0.125, 0.1, 0.875, 0.7), Rule::Clamped, {50, 50, 300, 300}},
        {"inside, unclamped", frame(0.125, 0.1, 0.875, 0.7), Rule::Unclamped, {50, 50, 300, 300}},
        {"right and bottom missing stretch to the edges",
         frame(0.2, 0.1, {}, {}),
         Rule::Clamped,
         {80, 50, 320, 450}},
        {"right and bottom missing, unclamped",
         frame(0.2, 0.1, {}, {}),
         Rule::Unclamped,
         {80, 50, 320, 450}},
        {"nothing given is the whole picture",
         frame({}, {}, {}, {}),
         Rule::Clamped,
         {0, 0, 400, 500}},
        {"left beyond 1 is clamped to an empty width",
         frame(1.5, 0, {}, {}),
         Rule::Clamped,
         {400, 0, 0, 500}},
        {"the gallery cell keeps at least one point",
         frame(1.5, 0, {}, {}),
         Rule::ClampedAtLeastOne,
         {400, 0, 1, 500}},
        {"unclamped left beyond 1 gives a negative width",
         frame(1.5, 0, {}, {}),
         Rule::Unclamped,
         {600, 0, -200, 500}},
        {"right left of left is raised to it",
         frame(0.5, 0.1, 0.3, 0.7),
         Rule::Clamped,
         {200, 50, 0, 300}},
        {"right left of left, unclamped",
         frame(0.5, 0.1, 0.3, 0.7),
         Rule::Unclamped,
         {200, 50, -80, 300}},
        {"bottom above top, at least one point",
         frame(0.1, 0.6, 0.9, 0.2),
         Rule::ClampedAtLeastOne,
         {40, 300, 320, 1}},
        {"negative left is clamped to 0",
         frame(-0.2, -1, 0.5, 0.5),
         Rule::Clamped,
         {0, 0, 200, 250}},
        {"negative left, unclamped",
         frame(-0.2, -1, 0.5, 0.5),
         Rule::Unclamped,
         {-80, -500, 280, 750}},
        {"right at or beyond 1 is the edge",
         frame(0.25, 0.2, 1.2, 1.0),
         Rule::Clamped,
         {100, 100, 300, 400}},
        {"right beyond 1, unclamped",
         frame(0.25, 0.2, 1.2, 1.0),
         Rule::Unclamped,
         {100, 100, 380, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRectF r = StyledRenderer::frameRect(c.frame, size, c.rule);
        EXPECT_DOUBLE_EQ(r.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(r.y(), c.expected.y());
        // Width and height are differences of two products, which add up rounding errors, so they
        // get a small absolute tolerance where x and y are held to nearly exact equality.
        EXPECT_NEAR(r.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(r.height(), c.expected.height(), 1e-9);
    }
}

TEST(StyledRendererText, TypedTextAsTemplateNumber) {
    // The whole text has to be one signed 64-bit number in plain digits, or template 100001 is
    // used. A leading space is refused although QString's own conversion would skip it, and
    // 9223372036854775808 is one more than the type can hold. Numbers such as -7 pass through,
    // since this step does not ask whether the template exists.
    const std::pair<QString, qint64> cases[] = {
        {"100005", 100005},
        {"+100002", 100002},
        {"-7", -7},
        {"100002x", 100001},
        {" 100002", 100001},
        {"hello", 100001},
        {"", 100001},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"9223372036854775808", 100001},
        {"1e5", 100001},
        {QString::fromUtf8("١٢٣"), 100001},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(StyledRenderer::templateNumberFromText(text), expected) << text.toStdString();
}

// Every profile gives a scannable code of its content for plain, framed, picture-backed,
// transparent, badly coloured and picture-less templates.
TEST_F(RendererTest, EveryProfileRendersScannableCodes) {
    // Templates 100006 and 100007 are not in this list: their frame rectangles leave the code no
    // room, and they have cases of their own below.
    const qint64 templates[] = {100001, 100002, 100003, 100004, 100005, 100008, 100009};
    // The accented letter takes two bytes in UTF-8, so reading the text back also proves the
    // encoding, not just the drawing.
    const QString content = QStringLiteral("WIFI:T:WPA;S:Café;P:pa;ss;;");
    for (const qint64 number : templates) {
        const Template t = loaded(number);
        for (const NamedProfile& p : allProfiles()) {
            SCOPED_TRACE(QStringLiteral("%1 with %2").arg(number).arg(p.name).toStdString());
            const StyledRenderer::Outcome outcome =
                StyledRenderer::render(p.profile, t, number, content);
            ASSERT_TRUE(outcome.result) << outcome.error.toStdString();
            EXPECT_EQ(readQr(outcome.result->image), content);
            // Only 100002 ends up framed. The others are plain codes of 300 by 300 pixels at ratio
            // 1, whatever the display's scale.
            EXPECT_EQ(outcome.result->framed, number == 100002);
            if (!outcome.result->framed) {
                EXPECT_EQ(outcome.result->image.size(), QSize(300, 300));
                EXPECT_EQ(outcome.result->image.devicePixelRatio(), 1.0);
            }
        }
    }
}

// The frame picture keeps its size in points; the canvas is at the display's scale, except
// for the custom main preview, which keeps the frame picture's own scale.
TEST_F(RendererTest, FramedResultsKeepTheFramePicturesSize) {
    const Template t = loaded(100002);
    for (const NamedProfile& p : allProfiles()) {
        SCOPED_TRACE(p.name);
        const auto outcome = StyledRenderer::render(p.profile, t, 100002, "100002");
        ASSERT_TRUE(outcome.result);
        const QImage& image = outcome.result->image;
        // This is the pixel size divided by the ratio: at a scale of 2 the canvas has 800 by 1000
        // pixels and still measures 400 by 500 points.
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(400, 500));
        const double scale =
            &p.profile == &RenderProfile::customMain() ? 1.0 : DisplayScale::scale();
        EXPECT_EQ(image.devicePixelRatio(), scale);
        // The frame's caption band is drawn around the code, untouched by it.
        EXPECT_EQ(image.pixelColor(int(200 * scale), int(430 * scale)), QColor("#FFD54F"));
    }
}

TEST_F(RendererTest, ConsoleLinesOfEachProfile) {
    const QStringList frameLines = foundIn("frames", "card.png");
    const QStringList logoLines = foundAtTop("logo.png");
    // Each call is stored and not made while the table is built, so that it runs inside the
    // LogCapture of its own case.
    struct Case {
        const char* name;
        std::function<void()> run;
        QStringList expected;
    };
    AnimatedImageView view;
    auto caches = std::make_shared<GalleryCaches>();
    // The expected lists are joined in the order of the lookups, so a profile that looks for the
    // frame before the logo would fail. The background case spells out its logo lines because that
    // name is asked for without an extension, yet the path found ends in .png. The create case
    // expects only the line logged by loaded() itself, as rendering adds none.
    const Case cases[] = {
        {"gallery preloading",
         [&] {
             DispatchGroup group;
             // The group is entered before the call because the renderer leaves it when done, and
             // the two have to balance.
             group.enter();
             renderStillPreview(100002, loaded(100002), caches, group);
         },
         QStringList{attempting(100002)} + logoLines + frameLines},
        {"gallery cell, framed", [&] { renderGalleryCell(100002, &view, caches, {}); },
         QStringList{attempting(100002)} + frameLines},
        {"gallery cell, code alone", [&] { renderGalleryCell(100001, &view, caches, {}); },
         QStringList{attempting(100001), "ℹ️ Using default QR code for template 100001"}},
        {"custom main preview, framed", [&] { renderCustomQR("100002", {}); },
         QStringList{attempting(100002),
                     "❌ No eye image found or failed to load, using default style"} +
             logoLines + frameLines +
             QStringList{"✅ QR Code generated and combined with template successfully"}},
        {"custom main preview, eye picture, no logo", [&] { renderCustomQR("100006", {}); },
         QStringList{attempting(100006)} + foundIn("eyes", "square.png") +
             QStringList{"✅ Eye image loaded successfully", "✅ Eye style configured successfully",
                         "❌ No Logo"} +
             frameLines +
             QStringList{"✅ QR Code generated and combined with template successfully"}},
        {"custom main preview, code alone", [&] { renderCustomQR("hello", {}); },
         QStringList{attempting(100001),
                     "❌ No eye image found or failed to load, using default style"} +
             logoLines + QStringList{"✅ QR Code generated without background"}},
        {"custom cell", [&] { renderCustomCell(100002, &view); },
         QStringList{attempting(100002)} + logoLines +
             QStringList{"✅ Setting logo for template 100002"} + frameLines},
        {"custom cell, background picture", [&] { renderCustomCell(100003, &view); },
         QStringList{attempting(100003)} + foundIn("backgrounds", "paper.png") +
             QStringList{"✅ Setting background image for template 100003"} +
             QStringList{"🔍 Looking for image: logo",
                         "✅ Found PNG file in root at: " + at("logo.png"),
                         "✅ Successfully loaded PNG image", "✅ Setting logo for template 100003"}},
        {"custom cell, empty rectangle", [&] { renderCustomCell(100007, &view); },
         QStringList{attempting(100007)} + frameLines +
             QStringList{"❌ Invalid QR dimensions for template 100007: width=0.0, height=300.0"}},
        {"create screen looks pictures up silently",
         [&] { renderForCreate(loaded(100003), "payload"); }, QStringList{attempting(100003)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        c.run();
        // Lets queued deliveries run while this capture is still alive, so their lines do not land
        // in the next case.
        spin(20);
        EXPECT_EQ(log.lines(), c.expected);
    }
}

TEST_F(RendererTest, RefusedContentIsReportedInEachCallersWords) {
    // The largest QR symbol holds 2953 bytes at its lowest correction level, so 3000 are refused
    // whichever level a profile uses.
    const QString tooLong(3000, QLatin1Char('x'));
    const Template t = loaded(100001);
    const std::pair<const RenderProfile*, QString> cases[] = {
        {&RenderProfile::galleryPreload(), "❌ Error generating regular QR: "},
        {&RenderProfile::galleryCell(), "❌ Failed to generate QR code: "},
        {&RenderProfile::customMain(), "❌ Failed to generate QR code: "},
        {&RenderProfile::customCell(), "❌ Failed to generate QR code for template 100001: "},
        {&RenderProfile::create(), "Error generating QR code: "},
    };
    for (const auto& [profile, prefix] : cases) {
        SCOPED_TRACE(prefix.toStdString());
        LogCapture log;
        // The number is passed beside the template, and the custom cell's prefix repeats it.
        const auto outcome = StyledRenderer::render(*profile, t, 100001, tooLong);
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(outcome.failure, StyledRenderer::Failure::DocumentRefused);
        // A refusal is logged exactly once, with no second line from a layer further up.
        ASSERT_EQ(log.lines().size(), 1);
        EXPECT_TRUE(log.lines()[0].startsWith(prefix)) << log.lines()[0].toStdString();
        EXPECT_GT(log.lines()[0].size(), prefix.size()) << "the description follows";
    }
}

TEST_F(RendererTest, CustomPreviewFailuresShowNothing) {
    struct Case {
        QString typed;
        QStringList expected;
    };
    // No template has the number 99, so its path is empty and both lines that would show it end
    // after the colon.
    const Case cases[] = {
        {"", {"❌ No text entered in textfield"}},
        {"99",
         {"Attempting to load JSON from: ",
          "Error: File not found or unable to load data at path: ",
          "❌ Failed to load template data"}},
    };
    for (const Case& c : cases) {
        LogCapture log;
        bool shown = false;
        // The callback stands for showing the preview, so a failure has to leave it uncalled.
        renderCustomQR(c.typed, [&](const QImage&, QSizeF) { shown = true; });
        EXPECT_FALSE(shown) << c.typed.toStdString();
        EXPECT_EQ(log.lines(), c.expected);
    }
    LogCapture log;
    renderCustomQR(QString(2000, QLatin1Char('x')), {}); // 2000 bytes: more than level H holds
    // Only the last line is compared, since the template and its pictures are looked up and logged
    // before the encoder refuses the text.
    EXPECT_TRUE(log.lines().last().startsWith("❌ Failed to generate QR code: "));
}

TEST_F(RendererTest, CustomPreviewEncodesTheTypedTextInItsTemplate) {
    struct Case {
        QString typed;
        QSizeF shownAt;
    };
    const Case cases[] = {
        {"hello", {300, 300}},   // template 100001, code alone
        {"+100002", {400, 500}}, // the framed template, sized to the frame
        {"100002x", {300, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        QImage shown;
        QSizeF size;
        // The values are checked right after the call with no wait, so the callback has to run
        // before renderCustomQR() returns.
        renderCustomQR(c.typed, [&](const QImage& image, QSizeF s) {
            shown = image;
            size = s;
        });
        EXPECT_EQ(size, c.shownAt);
        // The text picks the template but is encoded as typed: "+100002" selects template 100002,
        // and the code still reads "+100002" with its sign.
        EXPECT_EQ(readQr(shown), c.typed);
    }
}

// A frame rectangle left of its own picture: the unclamped preview draws the frame alone.
TEST_F(RendererTest, UnclampedPreviewDrawsNoCodeIntoAnInvertedRectangle) {
    QImage shown;
    renderCustomQR("100006", [&](const QImage& image, QSizeF) { shown = image; });
    ASSERT_FALSE(shown.isNull());
    // The picture keeps the frame's full size, so this is a finished preview that merely lacks its
    // code, not a failed one.
    EXPECT_EQ(shown.size(), QSize(400, 500));
    EXPECT_FALSE(readQr(shown));
    // The clamped profiles also have no room: a width of 0 (custom cell: code alone).
    AnimatedImageView view;
    renderCustomCell(100006, &view);
    // 300 by 300 is the size of a code without a frame, where a framed result would measure 400 by
    // 500.
    EXPECT_EQ(view.currentImage().size(), QSize(300, 300));
    EXPECT_EQ(readQr(view.currentImage()), "100006");
}

TEST_F(RendererTest, BackgroundColourFallBacks) {
    struct Case {
        const char* name;
        std::optional<QString> color;
        QColor expected; // corner pixel of the code
    };
    // The transparent marker is matched in upper case only, with or without "#". Other text that
    // is not a six-digit colour ends as white, as does a missing colour.
    const Case cases[] = {
        {"transparent marker", "00FFFFFF", Qt::transparent},
        {"transparent marker with #", "#00FFFFFF", Qt::transparent},
        {"lower-case marker is no colour", "00ffffff", Qt::white},
        {"eight F digits", "FFFFFFFF", Qt::white},
        {"three digits", "#ABC", Qt::white},
        {"missing colour", std::nullopt, Qt::white},
        {"a colour", "#336699", QColor("#336699")},
    };
    for (const Case& c : cases) {
        // Built here and not loaded, so that the background is the only thing set and no logo,
        // frame or fill can affect the sampled pixel.
        Template t;
        t.background = Background{c.color, std::nullopt};
        // The create screen leaves the component's default (white) where the others fall back.
        for (const RenderProfile* profile :
             {&RenderProfile::galleryPreload(), &RenderProfile::create()}) {
            SCOPED_TRACE(c.name);
            const auto outcome = StyledRenderer::render(*profile, t, 1, "background");
            ASSERT_TRUE(outcome.result);
            // Pixel (2, 2) lies in the quiet zone, where no module covers the background.
            // Comparing rgba() includes alpha, which tells transparent from white.
            EXPECT_EQ(outcome.result->image.pixelColor(2, 2).rgba(), c.expected.rgba());
            EXPECT_EQ(readQr(outcome.result->image), "background");
        }
    }
    // A template with no background at all takes another path than one whose background has no
    // colour, and has to end in white too.
    Template none;
    const auto outcome = StyledRenderer::render(RenderProfile::galleryPreload(), none, 1, "x");
    EXPECT_EQ(outcome.result->image.pixelColor(2, 2), QColor(Qt::white));
}

// Template 100004: a red start colour and an end colour that is no colour.
TEST_F(RendererTest, DarkModuleFillByProfile) {
    const Template t = loaded(100004);
    // Inside the ring of the top-left finder pattern (modules of 12 pixels, quiet zone 2).
    const QPoint nearStart(28, 28);
    // A code of 21 modules with 2 quiet ones on each side makes 25 x 12 = 300 pixels. The lowest
    // row of modules covers 264 to 275, so (28, 270) is in the bottom-left ring.
    const QPoint bottomLeftEye(28, 270);
    // The content stays the same for each profile, so the symbol's size, and with it both sample
    // points, cannot shift. Reading it back shows that the fill has not spoiled the code.
    auto colourAt = [&](const RenderProfile& profile, QPoint p) {
        const auto outcome = StyledRenderer::render(profile, t, 100004, "100004");
        EXPECT_TRUE(outcome.result);
        EXPECT_EQ(readQr(outcome.result->image), "100004");
        return outcome.result->image.pixelColor(p);
    };
    // Strict gradient: no fill at all, the component's black.
    EXPECT_EQ(colourAt(RenderProfile::galleryPreload(), nearStart), QColor(Qt::black));
    EXPECT_EQ(colourAt(RenderProfile::create(), nearStart), QColor(Qt::black));
    // Solid start colour everywhere.
    EXPECT_EQ(colourAt(RenderProfile::galleryCell(), nearStart), QColor(Qt::red));
    EXPECT_EQ(colourAt(RenderProfile::galleryCell(), bottomLeftEye), QColor(Qt::red));
    // Gradient from red to black along the diagonal.
    const QColor start = colourAt(RenderProfile::customCell(), nearStart);
    const QColor middle = colourAt(RenderProfile::customCell(), bottomLeftEye);
    // Over the 300 pixel square (28, 28) is about 9 % along the diagonal, leaving red near 231,
    // while (28, 270) is about halfway, near 128. The limits allow for rounding and still rule out
    // a solid colour.
    EXPECT_GT(start.red(), 200);
    EXPECT_LT(start.green(), 20);
    EXPECT_LT(middle.red(), start.red() - 60);
    EXPECT_GT(middle.red(), 60);
}

TEST_F(RendererTest, GalleryCellDeliversOnTheMainQueue) {
    auto caches = std::make_shared<GalleryCaches>();
    // One template gives a code alone and the other a framed picture, so both kinds of result go
    // through the queued delivery.
    for (const qint64 number : {100001, 100002}) {
        SCOPED_TRACE(number);
        AnimatedImageView view;
        int completions = 0;
        renderGalleryCell(number, &view, caches, [&] { ++completions; });
        // Nothing lands before the queued turn runs.
        EXPECT_TRUE(view.currentImage().isNull());
        EXPECT_EQ(completions, 0);
        ASSERT_TRUE(waitUntil([&] { return completions == 1; }));
        // A gallery cell has no typed text, so the code holds the template's own number.
        EXPECT_EQ(readQr(view.currentImage()), QString::number(number));
        // The cache is keyed by the same number, and its picture has to match in size what the
        // view received.
        ASSERT_TRUE(caches->qrImageCache.object(number));
        EXPECT_EQ(caches->qrImageCache.object(number)->size(), view.currentImage().size());
    }
    // A missing template only completes.
    LogCapture log;
    int completions = 0;
    AnimatedImageView view;
    renderGalleryCell(99, &view, caches, [&] { ++completions; });
    // Checked without a wait: with nothing to render, the completion runs before the call returns.
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(log.contains("❌ Failed to load template data for ID: 99"));
    // The cell view may be gone before the queued turn runs.
    auto* doomed = new AnimatedImageView;
    renderGalleryCell(100001, doomed, caches, [&] { ++completions; });
    delete doomed;
    // The completion still has to run though its view is gone, or a caller that counts completions
    // would wait forever. The count goes from 1 to 2.
    EXPECT_TRUE(waitUntil([&] { return completions == 2; }));
}

// Gallery preloading runs on several threads at once and fills the cache with scannable codes.
TEST_F(RendererTest, StillPreviewsRenderInParallel) {
    // Seven templates on four threads make renders overlap and also make some threads take a
    // second job.
    const QList<qint64> numbers = {100001, 100002, 100003, 100004, 100005, 100008, 100009};
    auto caches = std::make_shared<GalleryCaches>();
    DispatchGroup group;
    bool done = false;
    // Declared after the caches, the group and the flag, so it is destroyed first, and its
    // destructor waits for jobs still running.
    QThreadPool pool;
    pool.setMaxThreadCount(4);
    for (const qint64 n : numbers) {
        // Entered here and not inside the job: a job that has not started yet would otherwise be
        // missing from the count, and notify() could fire too early.
        group.enter();
        // Loaded on this thread and captured by value, so each job works on its own template.
        const Template t = loaded(n);
        QThreadPool* p = &pool;
        p->start(HandOver::carry([n, t, caches, group] { renderStillPreview(n, t, caches, group); }));
    }
    // Registered after all the enter() calls, so it can fire only when the last of the seven
    // renders has left the group.
    group.notify([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }, 30000));
    for (const qint64 n : numbers) {
        const auto picture = caches->qrImageCache.object(n);
        ASSERT_TRUE(picture) << n;
        // Each code must read as its own number, so a picture stored under another template's key
        // would be noticed.
        EXPECT_EQ(readQr(*picture), QString::number(n)) << n;
    }
}

TEST_F(RendererTest, CreateProfileUsesPicturesItFindsSilently) {
    const Template t = loaded(100003);
    // Started after loaded(), which logs a line of its own and would break the check for silence.
    LogCapture log;
    const auto outcome = renderForCreate(t, "paper");
    ASSERT_TRUE(outcome.result);
    EXPECT_TRUE(log.lines().isEmpty());
    // The background picture shows in the quiet zone.
    EXPECT_EQ(outcome.result->image.pixelColor(2, 2), RendererFixture::paper().pixelColor(2, 2));
    EXPECT_EQ(readQr(outcome.result->image), "paper");
    // Only PNG files are found, whatever extension the name carries.
    EXPECT_FALSE(StyledRenderer::silentImageForName("nowhere/ghost.png"));
    // An empty name has to give no picture, not whatever a path made from it might point at.
    EXPECT_FALSE(StyledRenderer::silentImageForName(""));
    // The extension is replaced before the lookup: "frames/card.webp" finds frames/card.png.
    EXPECT_TRUE(StyledRenderer::silentImageForName("frames/card.webp"));
}
