/*
 * Drives a PdfView with synthetic key, mouse and button input and checks the page index, the
 * page-change notices and the pixels drawn. A fixture gives each test a fresh view over a red, a
 * green and a blue page, so a single pixel tells which page is on screen. Input is delivered
 * synchronously, but drawing and swipes may finish later, so those checks run after a wait.
 * Changes made directly to the document reach the view through documentChanged().
 */
#include "platform/PdfView.h"

#include "support/TestUtil.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

void key(QWidget* widget, int code) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

void mouse(QWidget* widget, QEvent::Type type, QPoint at) {
    // The buttons argument holds what is still down after the event, so a release carries none
    // while a press or move carries the left button.
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Needs at least one point: the first is the press, the last is both the final move and the
// release.
void drag(QWidget* widget, std::initializer_list<QPoint> path) {
    const QList<QPoint> points(path);
    mouse(widget, QEvent::MouseButtonPress, points.first());
    for (int i = 1; i < points.size(); ++i)
        mouse(widget, QEvent::MouseMove, points[i]);
    mouse(widget, QEvent::MouseButtonRelease, points.last());
}

// The pages reported by pageChanged.
struct PageLog {
    // The connection ends with the view, not with this log, so no page may change once the log is
    // gone.
    explicit PageLog(PdfView* view) {
        QObject::connect(view, &PdfView::pageChanged, view, [this](int i) { pages.append(i); });
    }
    QList<int> pages;
};

std::shared_ptr<PdfDocument> colouredPages(std::initializer_list<QColor> colours) {
    auto document = std::make_shared<PdfDocument>();
    for (const QColor& colour : colours) {
        QImage picture(200, 300, QImage::Format_RGB32);
        picture.fill(colour);
        document->appendPage(PdfPage::fromImage(picture));
    }
    return document;
}

class PdfViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(390, 600);
        // The bottom margin leaves 390 x 560 for the page, which the expected sizes and the
        // sampled pixel rely on.
        view.setPageBreakMargins(QMargins(0, 0, 0, 40));
        view.setDocument(colouredPages({Qt::red, Qt::green, Qt::blue}));
    }
    // The page on screen once it is drawn (pages are drawn on the pool).
    QColor shownMiddle() {
        EXPECT_TRUE(waitUntil([this] { return !view.isDrawingCurrentPage(); }));
        const QImage shot = view.grab().toImage();
        // Halfway down the area above the margin: (600 - 40) / 2 = 280 in an unscaled grab.
        return shot.pixelColor(shot.width() / 2, (shot.height() - 40) / 2);
    }
    PdfView view;
};

TEST_F(PdfViewTest, TurnsPagesWithButtonsAndKeysAndSaysSo) {
    PageLog changed(&view);
    EXPECT_EQ(view.currentPageIndex(), 0);
    EXPECT_EQ(shownMiddle(), QColor(Qt::red));
    EXPECT_FALSE(view.previousButton()->isEnabled());

    // Each step starts from the page the one before it left, so their order matters.
    const struct Step {
        const char* what;
        std::function<void()> act;
        int page;
    } steps[] = {
        {"next button", [&] { view.nextButton()->click(); }, 1},
        {"right arrow", [&] { key(&view, Qt::Key_Right); }, 2},
        {"right arrow at the end", [&] { key(&view, Qt::Key_Right); }, 2},
        {"home", [&] { key(&view, Qt::Key_Home); }, 0},
        {"end", [&] { key(&view, Qt::Key_End); }, 2},
        {"page up", [&] { key(&view, Qt::Key_PageUp); }, 1},
        {"previous button", [&] { view.previousButton()->click(); }, 0},
        {"go to a page past the end", [&] { view.goToPage(9); }, 0},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(view.currentPageIndex(), step.page) << step.what;
    }
    // One notice per real change.
    EXPECT_EQ(changed.pages, QList<int>({1, 2, 0, 2, 1, 0}));
    view.goToPage(2);
    EXPECT_EQ(shownMiddle(), QColor(Qt::blue));
    EXPECT_FALSE(view.nextButton()->isEnabled());
    EXPECT_FALSE(view.nextButton()->accessibleName().isEmpty());
    EXPECT_FALSE(view.previousButton()->accessibleName().isEmpty());
}

TEST_F(PdfViewTest, ASwipeTurnsThePageAndAShortDragDoesNot) {
    view.show();
    const int y = 200;
    // A short drag springs back.
    drag(&view, {QPoint(200, y), QPoint(180, y)});
    // Without this wait the check would pass even if a turn were still on its way.
    spin(400);
    EXPECT_EQ(view.currentPageIndex(), 0);
    // A swipe to the left brings the next page.
    drag(&view, {QPoint(300, y), QPoint(200, y), QPoint(60, y)});
    EXPECT_TRUE(waitUntil([&] { return view.currentPageIndex() == 1; }));
    // Past the first page there is nothing to the right.
    view.goToPage(0);
    // At 290 pixels this is longer than the 240 that turned the page above, so distance is not
    // what holds it back.
    drag(&view, {QPoint(60, y), QPoint(350, y)});
    spin(400);
    EXPECT_EQ(view.currentPageIndex(), 0);
}

TEST_F(PdfViewTest, FitsThePageAndFollowsChangesToTheDocument) {
    // 200 x 300 points in 390 x 560: the height rules.
    const QRectF page = view.pageRect();
    // The scale is the smaller of 390 / 200 = 1.95 and 560 / 300 = 1.87, giving a page about 373
    // wide, centred.
    EXPECT_NEAR(page.height(), 560, 0.5);
    EXPECT_NEAR(page.width(), 560 * 2.0 / 3, 0.5);
    EXPECT_NEAR(page.center().x(), 195, 0.5);
    EXPECT_NEAR(view.scaleFactor(), 560.0 / 300, 1e-6);

    PageLog changed(&view);
    view.goToPage(2);
    view.document()->removePageAt(2);
    view.documentChanged();
    // Index 2 no longer exists among two pages, so the view falls back to the new last one.
    EXPECT_EQ(view.currentPageIndex(), 1);
    EXPECT_EQ(shownMiddle(), QColor(Qt::green));
    view.document()->removePageAt(0);
    // Index 0 again, because the remaining page moved down when the first was removed.
    view.document()->removePageAt(0);
    view.documentChanged();
    EXPECT_EQ(view.currentPageIndex(), -1);
    EXPECT_TRUE(view.pageRect().isEmpty());
    // The two removals before the second documentChanged() yield one notice, with -1 standing for
    // no page.
    EXPECT_EQ(changed.pages, QList<int>({2, 1, -1}));
    view.setDocument(colouredPages({Qt::yellow}));
    EXPECT_EQ(view.currentPageIndex(), 0);
    EXPECT_FALSE(view.nextButton()->isVisible());
}

} // namespace
