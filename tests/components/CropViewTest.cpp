/*
 * Drives the crop editor with mouse drags on a picture of four coloured quarters and reads the
 * outcome from cropRect and from the colours of the cropped image. Frames are held in picture
 * pixels while the mouse works in view points, so the tests convert between them with toView. The
 * last test covers the screen around the view, whose two callbacks hand back the crop or a cancel.
 */
#include "components/CropView.h"
#include "support/MouseEvents.h"
#include "support/TestUtil.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Four coloured quarters, so a crop shows by its colours where it was taken.
QImage quarters(QSize size = QSize(400, 300)) {
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    // At the default size the quarters are 200 x 150 and meet at (200, 150), the point the first
    // drags aim for.
    const int w = size.width() / 2, h = size.height() / 2;
    p.fillRect(0, 0, w, h, Qt::red);
    p.fillRect(w, 0, w, h, Qt::green);
    p.fillRect(0, h, w, h, Qt::blue);
    p.fillRect(w, h, w, h, Qt::yellow);
    return image;
}

void drag(QWidget* w, QPointF from, QPointF to) { Mouse::drag(w, from, to); }

class CropViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        view.resize(390, 600);
        view.setImage(quarters());
        view.show();
        spin(5);
    }
    // Maps a picture pixel to the view point that a drag needs, so the tests hold at whatever
    // scale the picture is shown.
    QPointF corner(QPointF imagePoint) { return view.toView(imagePoint); }
    CropView view;
};

TEST_F(CropViewTest, DraggingCornersAndEdgesCropsThatPartOfThePicture) {
    struct Case {
        const char* what;
        std::function<QPointF(const QRectF&)> grab;
        QPointF to; // picture pixels
        QColor only;
    };
    // Pulling the bottom-right corner to the middle leaves the top-left quarter, red; pulling the
    // top-left one leaves yellow. An invalid colour marks the case that needs a second drag.
    const Case cases[] = {
        {"bottom-right corner to the middle", [](const QRectF& r) { return r.bottomRight(); },
         QPointF(200, 150), Qt::red},
        {"top-left corner to the middle", [](const QRectF& r) { return r.topLeft(); },
         QPointF(200, 150), Qt::yellow},
        {"left edge to the middle then the top edge", [](const QRectF& r) {
             return QPointF(r.left(), r.center().y());
         },
         QPointF(200, 150), QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view.resetCrop();
        drag(&view, corner(c.grab(view.cropRect())), corner(c.to));
        if (!c.only.isValid()) {
            // The left half is gone: only green and yellow remain.
            drag(&view, corner(QPointF(view.cropRect().center().x(), view.cropRect().top())),
                 corner(QPointF(view.cropRect().center().x(), 150)));
            // Left edge at 200 and top edge at 150 leave the bottom-right quarter.
            const QImage cut = view.croppedImage();
            EXPECT_EQ(cut.pixelColor(2, 2), QColor(Qt::yellow));
            EXPECT_NEAR(view.cropRect().left(), 200, 2);
            EXPECT_NEAR(view.cropRect().top(), 150, 2);
            continue;
        }
        const QImage cut = view.croppedImage();
        ASSERT_FALSE(cut.isNull());
        // A pixel near each of two opposite corners: one colour at both means that the crop does
        // not reach into another quarter.
        for (QPoint p : {QPoint(1, 1), QPoint(cut.width() - 2, cut.height() - 2)})
            EXPECT_EQ(cut.pixelColor(p), c.only) << p.x() << "," << p.y();
    }
}

TEST_F(CropViewTest, FrameStaysInsideThePictureAndAboveTheSmallestSize) {
    view.resetCrop();
    // Far past the picture's corner, and a move past its edge.
    drag(&view, corner(view.cropRect().bottomRight()), QPointF(389, 599));
    EXPECT_LE(view.cropRect().right(), 400.0);
    EXPECT_LE(view.cropRect().bottom(), 300.0);
    drag(&view, corner(view.cropRect().center()), corner(view.cropRect().center()) + QPointF(-500, -500));
    EXPECT_GE(view.cropRect().left(), 0.0);
    EXPECT_GE(view.cropRect().top(), 0.0);
    // A corner dragged over the opposite one leaves the smallest frame, not an inverted one.
    drag(&view, corner(view.cropRect().topLeft()), corner(view.cropRect().bottomRight()) + QPointF(40, 40));
    // The 0.01 allows for rounding in floating point.
    EXPECT_GE(view.cropRect().width(), CropView::kMinimumSide - 0.01);
    EXPECT_GE(view.cropRect().height(), CropView::kMinimumSide - 0.01);
    EXPECT_FALSE(view.croppedImage().isNull());
}

TEST_F(CropViewTest, KeepAspectHoldsTheProportionsOfTheFrame) {
    view.setCropRect(QRectF(50, 50, 200, 100)); // 2 : 1
    view.setKeepsAspectRatio(true);
    struct Pull {
        const char* what;
        std::function<QPointF(const QRectF&)> grab;
        QPointF by; // view points
    };
    // An edge moves one side, so under the lock the other side has to follow it.
    const Pull pulls[] = {
        {"corner, mostly sideways", [](const QRectF& r) { return r.bottomRight(); }, QPointF(-40, 5)},
        {"right edge", [](const QRectF& r) { return QPointF(r.right(), r.center().y()); }, QPointF(30, 0)},
        {"bottom edge", [](const QRectF& r) { return QPointF(r.center().x(), r.bottom()); }, QPointF(0, -20)},
    };
    for (const Pull& pull : pulls) {
        SCOPED_TRACE(pull.what);
        // Taken afresh, since the pull before has changed the frame.
        const QPointF from = corner(pull.grab(view.cropRect()));
        drag(&view, from, from + pull.by);
        EXPECT_NEAR(view.cropRect().width() / view.cropRect().height(), 2.0, 0.02);
    }
    view.setKeepsAspectRatio(false);
    const QPointF from = corner(QPointF(view.cropRect().right(), view.cropRect().center().y()));
    drag(&view, from, from + QPointF(-30, 0));
    // With the lock off, the edge changes the width alone and the proportion drifts from 2.
    EXPECT_GT(std::abs(view.cropRect().width() / view.cropRect().height() - 2.0), 0.1);
}

TEST(CropViewController, DoneAndCancelAnswerOnceWithTheCrop) {
    for (bool finish : {true, false}) {
        // A screen answers a single time, so Done and Cancel each get a new one.
        CropViewController screen(quarters());
        screen.resize(390, 844);
        screen.show();
        int crops = 0, cancels = 0;
        QSize got;
        screen.didCropToImage = [&](CropViewController*, const QImage& image) {
            ++crops;
            got = image.size();
        };
        screen.didCancel = [&](CropViewController*) { ++cancels; };
        // Set in picture pixels, so the image handed back is 100 x 50 whatever the view's scale.
        screen.cropView()->setCropRect(QRectF(10, 20, 100, 50));
        auto* button = screen.findChild<QPushButton*>(finish ? QStringLiteral("cropDone")
                                                             : QStringLiteral("cropCancel"));
        ASSERT_TRUE(button);
        button->click();
        // The second click must not call back again.
        button->click();
        EXPECT_EQ(crops, finish ? 1 : 0);
        EXPECT_EQ(cancels, finish ? 0 : 1);
        if (finish)
            EXPECT_EQ(got, QSize(100, 50));
        // Every control can be named by a screen reader.
        for (auto* b : screen.findChildren<QAbstractButton*>())
            EXPECT_FALSE(b->accessibleName().isEmpty() && b->text().isEmpty());
    }
}

} // namespace
