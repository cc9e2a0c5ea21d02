// What the editor saves: the document as it was, with the overlays where the screen showed them.
#include "EditorScreenFixture.h"
#include "TextPdfFixture.h"
#include "support/FailingDisk.h"

#include "documents/PDFEditVC.h"
#include "documents/PageOverlay.h"
#include "platform/Locations.h"
#include "platform/PdfView.h"

#include <QDir>
#include <QLineEdit>
#include <QPainter>

#include <qpdf/QPDFPageObjectHelper.hh>

#include <cmath>
#include <functional>

namespace {

const QColor kInk(200, 0, 200);      // the signature
const QColor kTurned(0, 150, 0);     // the turned signature
const QColor kTextColour(0, 0, 255); // the text

// A signature picture: a block of ink with clear margins around it.
QImage signatureInk(QColor colour) {
    QImage ink(200, 100, QImage::Format_ARGB32);
    ink.fill(Qt::transparent);
    QPainter(&ink).fillRect(20, 10, 160, 80, colour);
    return ink;
}

// Where pixels of one colour lie in a picture, as fractions of `area` (a part of the picture):
// their middle, the height of the box around them, and the direction of their long axis.
struct Blob {
    int count = 0;
    QPointF middle;
    double height = 0;
    double degrees = 0;
};

Blob find(const QImage& picture, QRectF area, const std::function<bool(QColor)>& matches) {
    Blob blob;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    int top = INT_MAX, bottom = -1;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (matches(QColor(rgb.pixel(x, y)))) {
                ++blob.count;
                sx += x, sy += y, sxx += double(x) * x, syy += double(y) * y, sxy += double(x) * y;
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (!blob.count)
        return blob;
    const double n = blob.count, mx = sx / n, my = sy / n;
    const double cxx = sxx / n - mx * mx, cyy = syy / n - my * my, cxy = sxy / n - mx * my;
    blob.middle =
        QPointF((mx + 0.5 - area.left()) / area.width(), (my + 0.5 - area.top()) / area.height());
    blob.height = (bottom - top + 1) / area.height();
    blob.degrees = 0.5 * std::atan2(2 * cxy, cxx - cyy) * 180 / M_PI;
    return blob;
}

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 60 && std::abs(a.green() - b.green()) < 60 &&
           std::abs(a.blue() - b.blue()) < 60;
}

QByteArray contentsOf(QPDFObjectHandle page, bool dropOwnEnds) {
    std::vector<QPDFObjectHandle> streams = QPDFPageObjectHelper(page).getPageContents();
    if (dropOwnEnds && streams.size() >= 2) {
        streams.erase(streams.begin());
        streams.pop_back();
    }
    QByteArray bytes;
    for (QPDFObjectHandle& s : streams) {
        const auto data = s.getRawStreamData();
        bytes += QByteArray(reinterpret_cast<const char*>(data->getBuffer()),
                            qsizetype(data->getSize()));
        bytes += '|';
    }
    return bytes;
}

class EditorSaveTest : public DocumentScreenTest {
protected:
    void SetUp() override {
        DocumentScreenTest::SetUp();
        folder = emptyDocuments();
        source = QDir(folder).filePath(QStringLiteral("contract.pdf"));
        ASSERT_TRUE(writeTextPdf(source));
    }

    PDFEditVC* open(const QString& path) {
        Screen* screen = storyboard->instantiate(QStringLiteral("PDFEditVC"));
        screen->setProperty("pdfURL", QUrl::fromLocalFile(path));
        nav()->push(screen, false);
        settle();
        return qobject_cast<PDFEditVC*>(screen);
    }
    bool finish(PDFEditVC* vc) {
        const bool done = waitUntil([vc] { return !vc->isBusy(); }, 20000);
        settle();
        return done;
    }
    // Saves through the naming alert (replacing a file of that name); answers the last alert.
    AlertController* save(PDFEditVC* vc, const QString& name) {
        vc->SaveBtn();
        if (!finish(vc) || !alert() || alert()->title() != QLatin1String("Save PDF"))
            return alert();
        alert()->textFields().value(0)->setText(name);
        alert()->tapAction(QStringLiteral("Save"));
        waitUntil([&] { return alert() != nullptr; });
        if (alert() && alert()->title() == QLatin1String("File Exists")) {
            alert()->tapAction(QStringLiteral("Replace"));
            waitUntil([&] { return alert() != nullptr; });
        }
        finish(vc);
        waitUntil([&] { return alert() != nullptr; });
        return alert();
    }
    PageOverlay* newest(PDFEditVC* vc) {
        const auto all = vc->pdfView->findChildren<PageOverlay*>(Qt::FindDirectChildrenOnly);
        return all.isEmpty() ? nullptr : all.last();
    }

    QString folder, source;
};

// Each overlay is saved on the page it was put on, where the screen showed it: its middle and
// its height within 1 % of the page, its turn within 1 degree, on portrait, landscape, cropped
// and turned pages alike. The overlays are placed through the editor screen as a person
// places them (added, dragged, pinched, turned) and the screen is compared with the saved
// page drawn by Qt PDF.
TEST_F(EditorSaveTest, OverlaysAreSavedWhereTheScreenShowedThemOnEveryKindOfPage) {
    const std::vector<TextPdfPage> pages = textPdfPages();
    const char* const kinds[] = {"portrait", "landscape", "cropped", "turned"};
    PDFEditVC* vc = open(source);
    ASSERT_TRUE(vc && vc->document());
    struct Shown {
        int page;
        QColor colour;
        Blob blob;
        const char* what;
    };
    std::vector<Shown> shown;
    for (int p = 0; p < int(pages.size()); ++p) {
        vc->pdfView->goToPage(p);
        settle();
        ASSERT_EQ(vc->currentPageIndex(), p);
        EXPECT_NEAR(vc->document()->pageAt(p)->bounds().width(), pages[p].shown().width(), 0.5)
            << kinds[p];
        EXPECT_NEAR(vc->document()->pageAt(p)->bounds().height(), pages[p].shown().height(), 0.5)
            << kinds[p];
        const double unit = vc->pdfView->pageRect().height() / 8; // view points, fits every page

        vc->addText({QStringLiteral("MMMM"), kTextColour, 24, true, false, false, Qt::AlignLeft});
        PageOverlay* text = newest(vc);
        vc->handlePinch(text, 0.6);
        vc->handlePan(text, QPointF(-unit * 1.2, -unit * 2));

        vc->addSignature(signatureInk(kInk));
        PageOverlay* signature = newest(vc);
        vc->handlePinch(signature, 0.4);
        vc->handlePan(signature, QPointF(unit * 1.2, -unit * 2));

        vc->addSignature(signatureInk(kTurned));
        auto* turned = qobject_cast<DraggableImageView*>(newest(vc));
        vc->handlePinch(turned, 0.4);
        vc->handlePan(turned, QPointF(0, unit * 1.8));
        // The handle taken at its corner and carried a third of a turn round.
        const QPointF c = turned->center();
        const QPointF corner = turned->toSuperview(
            QPointF(turned->boundsSize().width(), turned->boundsSize().height()));
        turned->beginRotate(corner);
        QTransform third;
        third.rotate(30);
        turned->handleRotatePan(c + third.map(corner - c));
        turned->endRotate();
        settle();
        ASSERT_TRUE(waitUntil([vc] { return !vc->pdfView->isDrawingCurrentPage(); }));
        documentSnapshot(window.get(), QStringLiteral("editor-placed-") + QLatin1String(kinds[p]));

        QImage screen = vc->pdfView->grab().toImage();
        const double dpr = screen.devicePixelRatio();
        QRectF area = vc->pdfView->pageRect();
        area = QRectF(area.topLeft() * dpr, area.size() * dpr);
        for (auto [colour, what] : {std::pair{kTextColour, "text"}, std::pair{kInk, "signature"},
                                    std::pair{kTurned, "turned signature"}}) {
            const Blob b = find(screen, area, [colour](QColor q) { return near(q, colour); });
            EXPECT_GT(b.count, 20) << kinds[p] << " " << what;
            shown.push_back({p, colour, b, what});
        }
        // Only this page's overlays show.
        for (PageOverlay* o : vc->pdfView->findChildren<PageOverlay*>(Qt::FindDirectChildrenOnly))
            EXPECT_EQ(o->isVisible(), vc->edit.overlay(PDFEditVC::overlayId(o))->page == p);
    }

    AlertController* done = save(vc, QStringLiteral("Placed"));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->title(), QStringLiteral("Success"));
    const QString path = QDir(folder).filePath(QStringLiteral("Placed.pdf"));
    int status = -1;
    if (runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &status))
        EXPECT_EQ(status, 0);
    const auto saved = PdfDocument::open(path);
    ASSERT_TRUE(saved);
    ASSERT_EQ(saved->pageCount(), int(pages.size()));
    for (const Shown& s : shown) {
        const QSizeF size = saved->pageAt(s.page)->bounds().size();
        EXPECT_NEAR(size.width(), pages[s.page].shown().width(), 0.5);
        const QImage drawn = saved->pageAt(s.page)->thumbnail(size, 3.0);
        const QColor colour = s.colour;
        const Blob b = find(drawn, QRectF(QPointF(0, 0), QSizeF(drawn.size())),
                            [colour](QColor q) { return near(q, colour); });
        const std::string what = std::string(kinds[s.page]) + " page, " + s.what;
        ASSERT_GT(b.count, 20) << what;
        EXPECT_NEAR(b.middle.x(), s.blob.middle.x(), 0.01) << what;
        EXPECT_NEAR(b.middle.y(), s.blob.middle.y(), 0.01) << what;
        EXPECT_NEAR(b.height, s.blob.height, 0.01) << what;
        EXPECT_NEAR(b.degrees, s.blob.degrees, 1.0) << what;
    }
}

// Pages nobody touched come out as they went in: the same content stream bytes and the same
// pixels; the added text can be found; a filtered page becomes a grey picture beside them.
TEST_F(EditorSaveTest, UntouchedPagesStayAsTheyWereAndAddedTextIsText) {
    PDFEditVC* vc = open(source);
    ASSERT_TRUE(vc && vc->document());
    vc->addText({QStringLiteral("Approved by Ana López"), Qt::black, 14, false, false, true,
                 Qt::AlignCenter});
    vc->pdfView->goToPage(1);
    settle();
    vc->didSelectFilter(1); // Grayscale
    ASSERT_TRUE(finish(vc));
    vc->pdfView->goToPage(3);
    settle();
    vc->addSignature(signatureInk(kInk));
    AlertController* done = save(vc, QStringLiteral("Approved"));
    ASSERT_TRUE(done);
    ASSERT_EQ(done->title(), QStringLiteral("Success"));
    const QString path = QDir(folder).filePath(QStringLiteral("Approved.pdf"));
    int status = -1;
    if (runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}, &status))
        EXPECT_EQ(status, 0);

    const QByteArray inName = QFile::encodeName(source), outName = QFile::encodeName(path);
    QPDF in, out;
    in.processFile(inName.constData());
    out.processFile(outName.constData());
    std::vector<QPDFObjectHandle> inPages = in.getAllPages(), outPages = out.getAllPages();
    ASSERT_EQ(outPages.size(), inPages.size());
    // Page 3 is untouched; pages 1 and 4 carry overlays over their own unchanged content.
    EXPECT_EQ(contentsOf(outPages[2], false), contentsOf(inPages[2], false));
    for (size_t i : {size_t(0), size_t(3)})
        EXPECT_EQ(contentsOf(outPages[i], true), contentsOf(inPages[i], false)) << i;
    const QImage before = popplerPage(source, 3), after = popplerPage(path, 3);
    if (!before.isNull()) {
        EXPECT_EQ(after.convertToFormat(QImage::Format_RGB32),
                  before.convertToFormat(QImage::Format_RGB32));
        // Every word stays text on the pages that were not redrawn, and the added text is text.
        for (int page : {1, 3, 4})
            for (const QString& word : textPdfWords(page - 1))
                EXPECT_TRUE(popplerText(path, page).contains(word))
                    << page << " " << word.toStdString();
        EXPECT_TRUE(
            popplerText(path, 1).simplified().contains(QStringLiteral("Approved by Ana López")))
            << popplerText(path, 1).toStdString();
    }
    // The filtered page is one grey picture.
    QPDFObjectHandle xobjects = outPages[1].getKey("/Resources").getKey("/XObject");
    ASSERT_TRUE(xobjects.isDictionary());
    ASSERT_EQ(xobjects.getKeys().size(), 1u);
    QPDFObjectHandle picture = xobjects.getKey(*xobjects.getKeys().begin());
    EXPECT_EQ(picture.getDict().getKey("/ColorSpace").getName(), "/DeviceGray");
}

// A save that cannot be written (a file size limit, a full disk) says so and leaves the file
// it was to replace whole.
TEST_F(EditorSaveTest, AFailedSaveLeavesTheOldFileWhole) {
    SmallDisk disk(QStringLiteral("size=256k"));
    struct Case {
        const char* what;
        bool fullDisk;
    };
    for (const Case c : {Case{"file size limit", false}, Case{"full disk", true}}) {
        if (c.fullDisk && !disk.isMounted())
            continue; // no right to mount a small disk here
        QString documents = folder;
        const QByteArray home = qgetenv("VELUNOR_HOME");
        if (c.fullDisk) {
            qputenv("VELUNOR_HOME", QFile::encodeName(disk.path()));
            documents = Locations::ensure(Locations::documentsFolder());
            QFile::copy(source, QDir(documents).filePath(QStringLiteral("contract.pdf")));
        }
        const QString target = QDir(documents).filePath(QStringLiteral("Signed.pdf"));
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("precious");
        }
        if (c.fullDisk) {
            QFile filler(QDir(disk.path()).filePath(QStringLiteral("filler")));
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
            while (filler.write(QByteArray(4096, 'f')) == 4096) {
            }
        }
        PDFEditVC* vc = open(QDir(documents).filePath(QStringLiteral("contract.pdf")));
        ASSERT_TRUE(vc && vc->document()) << c.what;
        vc->addSignature(signatureInk(kInk));
        AlertController* done = nullptr;
        {
            std::optional<FileSizeLimit> limit;
            if (!c.fullDisk)
                limit.emplace(2048);
            done = save(vc, QStringLiteral("Signed"));
        }
        ASSERT_TRUE(done) << c.what;
        EXPECT_EQ(done->title(), QStringLiteral("Error")) << c.what;
        EXPECT_EQ(done->message(), QStringLiteral("Failed to save PDF")) << c.what;
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("precious")) << c.what;
        const QStringList left = QDir(documents).entryList(QDir::Files);
        for (const QString& name : left)
            EXPECT_TRUE(name == QLatin1String("contract.pdf") ||
                        name == QLatin1String("Signed.pdf"))
                << c.what << ": " << name.toStdString();
        done->tapAction(QStringLiteral("OK"));
        settle();
        nav()->pop(false);
        settle();
        if (c.fullDisk)
            qputenv("VELUNOR_HOME", home);
    }
}

} // namespace
