#include "HostilePdfs.h"

#include "platform/ActivityIndicatorView.h"
#include "platform/PageBudget.h"
#include "platform/PdfDocument.h"
#include "platform/PdfView.h"

#include "support/TestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Every kind of page that asks too much is refused with its reason, before it is drawn, and
// the pages within the budget are drawn; a file's bytes and its path are measured alike.
TEST(PageBudget, EachWayAPageAsksTooMuchIsRefusedWithWhyAndNeverDrawn) {
    using namespace HostilePdfs;
    const struct Case {
        const char* what;
        QByteArray pdf;
        const char* says; // empty: the page is drawn
    } cases[] = {
        {"a plain page", file({plainPage()}), ""},
        {"900,000 operations", formDrawnOften(2000, 450), ""},
        {"1,200,000 operations in the page's own stream", manyOperations(1'200'000),
         "it holds more than"},
        {"a form of 2,000 operations drawn 600 times", formDrawnOften(2000, 600),
         "it holds more than"},
        {"forms nested 31 deep", nestedForms(31), ""},
        {"forms nested 40 deep", nestedForms(40), "it nests forms more than 32 deep"},
        {"a picture of 12,000 × 12,000 pixels", hugePicture(12000), ""},
        {"a picture of 15,000 × 15,000 pixels", hugePicture(15000), "its pictures hold more than"},
        {"an inline picture claiming 20,000 × 20,000 pixels", hugeInlinePicture(20000),
         "its pictures hold more than"},
        {"a content stream of 30 MB of blank lines", hugeContent(30'000'000), ""},
        {"a content stream of 300 MB of blank lines", hugeContent(300'000'000),
         "its drawing instructions take more than"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("page.pdf"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.pdf);
        out.close();
        const QString says = QString::fromUtf8(c.says);

        PageBudget budget(path);
        EXPECT_EQ(budget.knownProblemWith(0), std::nullopt) << c.what;
        const QString problem = budget.problemWith(0);
        EXPECT_EQ(says.isEmpty(), problem.isEmpty()) << c.what << ": " << problem.toStdString();
        EXPECT_TRUE(says.isEmpty() || problem.startsWith(says))
            << c.what << ": " << problem.toStdString();
        EXPECT_EQ(problem.contains(QStringLiteral("drawing operations")),
                  says.contains(QStringLiteral("holds more than")))
            << c.what;
        EXPECT_EQ(budget.knownProblemWith(0), problem) << c.what;

        // A document measures its pages through the same budget.
        {
            const auto document = PdfDocument::fromData(c.pdf);
            ASSERT_TRUE(document) << c.what;
            const PdfPagePtr page = document->pageAt(0);
            EXPECT_EQ(page->drawProblem(), problem) << c.what;
            // The page size is what was read at open; a refused page is never drawn.
            EXPECT_EQ(page->bounds().size(), QSizeF(595, 842)) << c.what;
            const QImage drawn = page->thumbnail(QSizeF(60, 85));
            EXPECT_EQ(drawn.isNull(), !says.isEmpty()) << c.what;
        }
    }
}

TEST(PageBudget, APictureDrawnManyTimesCountsItsPixelsOnceAndAPictureIsNeverAskedOfTheBudget) {
    // Twenty uses of one 10,000 × 10,000 picture (100 MP): a renderer decodes it once.
    using namespace HostilePdfs;
    const QByteArray pixels(qsizetype(10000 / 8) * 10000, '\0');
    const QByteArray pdf = file({{QByteArray("q 30 0 0 30 0 0 cm /Im0 Do Q\n").repeated(20),
                                  "<< /XObject << /Im0 5 0 R >> >>"}},
                                {stream("/Type /XObject /Subtype /Image /Width 10000 /Height 10000 "
                                        "/ColorSpace /DeviceGray /BitsPerComponent 1",
                                        pixels)});
    EXPECT_EQ(PageBudget::ofData(pdf)->problemWith(0), QString());
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const PdfPagePtr page = PdfPage::fromImage(picture);
    EXPECT_EQ(page->knownDrawProblem(), QString());
    EXPECT_FALSE(page->thumbnail(QSizeF(40, 40)).isNull());
}

// The paged view never draws while it paints: a page that takes long to draw leaves the
// event loop turning (a timer keeps firing, the page can be turned) with the indicator
// spinning, and a page past the budget says why in its place.
class PagedViewBudget : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.filePath(QStringLiteral("heavy.pdf"));
        // A slow page within the budget, one past it, and a plain one.
        const QByteArray slow = HostilePdfs::formDrawnOften(2000, 450);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(HostilePdfs::file(
            {{QByteArray("q /F0 Do Q\n").repeated(450), "<< /XObject << /F0 9 0 R >> >>"},
             {QByteArray("q /F0 Do Q\n").repeated(600), "<< /XObject << /F0 9 0 R >> >>"},
             HostilePdfs::plainPage()},
            {HostilePdfs::stream("/Type /XObject /Subtype /Form /BBox [0 0 595 842]",
                                 HostilePdfs::squares(2000))}));
        out.close();
        document = PdfDocument::open(path);
        ASSERT_TRUE(document);
        ASSERT_EQ(document->pageCount(), 3);
        view.resize(390, 600);
        view.show();
    }
    QTemporaryDir dir;
    QString path;
    std::shared_ptr<PdfDocument> document;
    PdfView view;
};

TEST_F(PagedViewBudget, TheEventLoopTurnsWhileAPageDrawsAndTheIndicatorSpins) {
    int ticks = 0, ticksWhileDrawing = 0;
    bool spunWhileDrawing = false;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (view.isDrawingCurrentPage()) {
            ++ticksWhileDrawing;
            spunWhileDrawing = spunWhileDrawing || (view.activityIndicator()->isVisible() &&
                                                    view.activityIndicator()->isAnimating());
        }
    });
    timer.start();
    view.setDocument(document);
    ASSERT_TRUE(waitUntil([&] { return !view.isDrawingCurrentPage(); }, 60000));
    EXPECT_GE(ticksWhileDrawing, 3) << "the loop stood still while the page was drawn";
    EXPECT_TRUE(spunWhileDrawing);
    EXPECT_FALSE(view.activityIndicator()->isVisible());
    EXPECT_EQ(view.currentPageProblem(), QString());
}

TEST_F(PagedViewBudget, APagePastTheBudgetSaysWhyInItsPlaceAndThePagesAroundItShow) {
    view.setDocument(document);
    view.goToPage(1);
    // Turning on is taken at once, whatever is being drawn.
    EXPECT_EQ(view.currentPageIndex(), 1);
    ASSERT_TRUE(waitUntil([&] { return !view.isDrawingCurrentPage(); }, 60000));
    EXPECT_TRUE(view.currentPageProblem().startsWith(QStringLiteral("it holds more than")))
        << view.currentPageProblem().toStdString();
    EXPECT_FALSE(view.activityIndicator()->isVisible());
    // The page's place is not left blank: the message is drawn on it.
    const QImage shot = view.grab().toImage();
    const QRectF page = view.pageRect();
    const qreal dpr = shot.devicePixelRatio();
    int dark = 0;
    for (int y = int(page.top() * dpr); y < int(page.bottom() * dpr); y += 2)
        for (int x = int(page.left() * dpr); x < int(page.right() * dpr); x += 2)
            dark += qGray(shot.pixel(x, y)) < 128;
    EXPECT_GT(dark, 50) << "the page's place says nothing";
    view.goToPage(2);
    ASSERT_TRUE(waitUntil([&] { return !view.isDrawingCurrentPage(); }, 60000));
    EXPECT_EQ(view.currentPageProblem(), QString());
}

} // namespace
