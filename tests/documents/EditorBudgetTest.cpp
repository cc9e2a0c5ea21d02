#include "EditorScreenFixture.h"
#include "platform/Dispatch.h"
#include "platform/HostilePdfs.h"

#include "documents/PDFEditVC.h"
#include "platform/ActivityIndicatorView.h"
#include "platform/Locations.h"
#include "platform/PdfView.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QThreadPool>
#include <QTimer>

namespace {

// What qpdf reads of page `page` (from 1) of `path`: each content stream and picture it
// draws, decoded, in order.
QList<QByteArray> pageStreams(const QString& path, int page) {
    auto run = [](const QStringList& args) {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), args);
        qpdf.waitForFinished(120000);
        return qpdf.readAllStandardOutput();
    };
    const QString listing = QString::fromUtf8(
        run({QStringLiteral("--show-pages"), QStringLiteral("--with-images"), path}));
    const qsizetype from = listing.indexOf(QStringLiteral("page %1:").arg(page));
    const qsizetype to = listing.indexOf(QStringLiteral("page %1:").arg(page + 1));
    if (from < 0)
        return {};
    const QString section = listing.mid(from + 1, to < 0 ? -1 : to - from - 1);
    QList<QByteArray> streams;
    static const QRegularExpression reference(QStringLiteral("(\\d+) 0 R"));
    // The page object itself comes first on its line; the streams follow.
    auto it = reference.globalMatch(section.section(QLatin1Char('\n'), 1));
    while (it.hasNext())
        streams << run({QStringLiteral("--show-object=") + it.next().captured(1),
                        QStringLiteral("--filtered-stream-data"), path});
    return streams;
}

// The editor with a document whose pages ask much of the renderer: one slow to draw but
// within the budget, one of too many drawing operations, one of a picture of too many pixels,
// and a plain one.
class EditorBudget : public DocumentScreenTest {
protected:
    void SetUp() override {
        DocumentScreenTest::SetUp();
        folder = emptyDocuments();
        source = QDir(folder).filePath(QStringLiteral("heavy.pdf"));
        using namespace HostilePdfs;
        const QByteArray form = "<< /XObject << /F0 11 0 R >> >>";
        const QByteArray pixels(qsizetype(15000 / 8) * 15000, '\0');
        QFile out(source);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file({{QByteArray("q /F0 Do Q\n").repeated(450), form},
                        {QByteArray("q /F0 Do Q\n").repeated(600), form},
                        {"q 595 0 0 842 0 0 cm /Im0 Do Q\n", "<< /XObject << /Im0 12 0 R >> >>"},
                        plainPage()},
                       {stream("/Type /XObject /Subtype /Form /BBox [0 0 595 842]", squares(2000)),
                        stream("/Type /XObject /Subtype /Image /Width 15000 /Height 15000 "
                               "/ColorSpace /DeviceGray /BitsPerComponent 1",
                               pixels)}));
    }

    PDFEditVC* open() {
        Screen* screen = storyboard->instantiate(QStringLiteral("PDFEditVC"));
        screen->setProperty("pdfURL", QUrl::fromLocalFile(source));
        nav()->push(screen, false);
        nav()->finishTransition();
        return qobject_cast<PDFEditVC*>(screen);
    }
    bool drawn(PDFEditVC* vc) {
        return waitUntil([vc] { return !vc->pdfView->isDrawingCurrentPage(); }, 60000);
    }
    bool finish(PDFEditVC* vc) {
        const bool done = waitUntil([vc] { return !vc->isBusy(); }, 60000);
        settle();
        return done;
    }
    // The alert said for a page past the budget, answered.
    bool saidTooComplex() {
        AlertController* said = alert();
        if (!said || said->title() != PdfView::tooComplexTitle())
            return false;
        said->tapAction(QStringLiteral("OK"));
        settle();
        return true;
    }

    QString folder, source;
};

TEST_F(EditorBudget, TheWindowStaysLiveWhileAPageDrawsAndAPagePastTheBudgetSaysWhy) {
    int ticksWhileDrawing = 0;
    bool spun = false;
    PDFEditVC* vc = nullptr;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (vc && vc->pdfView && vc->pdfView->isDrawingCurrentPage()) {
            ++ticksWhileDrawing;
            spun = spun || vc->pdfView->activityIndicator()->isAnimating();
        }
    });
    timer.start();
    vc = open();
    ASSERT_TRUE(vc && vc->document());
    EXPECT_EQ(vc->pageNum->text(), QStringLiteral("1/4"));
    // The tools are there while the page draws: the filter strip opens at once.
    vc->findChild<QPushButton*>(QStringLiteral("FilterBtn"))->click();
    EXPECT_TRUE(vc->FilterCollectionView->isVisible());
    ASSERT_TRUE(drawn(vc));
    EXPECT_GE(ticksWhileDrawing, 3) << "the event loop stood still while the page was drawn";
    EXPECT_TRUE(spun);
    EXPECT_EQ(vc->pdfView->currentPageProblem(), QString());

    const struct Case {
        int page;
        const char* says;
    } cases[] = {{1, "drawing operations"}, {2, "megapixels"}};
    for (const Case& c : cases) {
        vc->findChild<QPushButton*>(QStringLiteral("nextPageBtn"))->click();
        EXPECT_EQ(vc->pageNum->text(), QStringLiteral("%1/4").arg(c.page + 1));
        ASSERT_TRUE(drawn(vc));
        EXPECT_TRUE(vc->pdfView->currentPageProblem().contains(QLatin1String(c.says)))
            << vc->pdfView->currentPageProblem().toStdString();
        // A filter or a crop needs the page drawn: they say so and leave it as it is.
        const PdfPagePtr page = vc->document()->pageAt(c.page);
        vc->didSelectFilter(2);
        ASSERT_TRUE(finish(vc));
        EXPECT_TRUE(saidTooComplex()) << c.page;
        vc->CropBtn();
        ASSERT_TRUE(finish(vc));
        EXPECT_TRUE(saidTooComplex()) << c.page;
        EXPECT_TRUE(nav()->presented().isEmpty());
        EXPECT_EQ(vc->document()->pageAt(c.page), page);
    }
    documentSnapshot(window.get(), QStringLiteral("editor-too-complex"));

    // Saved, the refused pages are copied as they were, content and picture byte for byte.
    vc->SaveBtn();
    ASSERT_TRUE(finish(vc));
    ASSERT_TRUE(alert() && alert()->title() == QLatin1String("Save PDF"));
    alert()->textFields().value(0)->setText(QStringLiteral("Kept"));
    alert()->tapAction(QStringLiteral("Save"));
    ASSERT_TRUE(waitUntil([&] { return alert() && alert()->title() != "Save PDF"; }, 60000));
    finish(vc);
    ASSERT_EQ(alert()->title(), QStringLiteral("Success"));
    const QString saved = QDir(folder).filePath(QStringLiteral("Kept.pdf"));
    for (int page : {2, 3}) {
        const QList<QByteArray> was = pageStreams(source, page), is = pageStreams(saved, page);
        ASSERT_EQ(was.size(), page == 2 ? 1 : 2) << page; // its content, and its picture
        EXPECT_EQ(is, was) << page;
    }
}

TEST_F(EditorBudget, BackLeavesTheEditorWhileItsPageIsStillDrawing) {
    PDFEditVC* vc = open();
    ASSERT_TRUE(vc && vc->pdfView);
    ASSERT_TRUE(vc->pdfView->isDrawingCurrentPage());
    vc->findChild<QPushButton*>(QStringLiteral("BackBtn"))->click();
    nav()->finishTransition();
    EXPECT_EQ(top(), root);
    // The drawing ends with nobody to show it to; nothing breaks.
    delete vc;
    EXPECT_TRUE(waitUntil([] { return Dispatch::globalPool().activeThreadCount() == 0; }, 60000));
    spin(50);
}

} // namespace
