/*
 * Drives the draggable signature and text overlays as a user would, with clicks, drags, wheel
 * turns and key presses, and checks what they do to editing state, geometry and the widget tree.
 * The fixture adds a plain page to the screen's root, and each test places overlays on it in page
 * coordinates. Positions therefore have to be mapped from the page into the overlay or handle
 * before a mouse event is sent. Most handle checks first enter editing, by a click or handleTap().
 * Removal is judged by which PageOverlay children the parent still has.
 */
#include "EditorScreenFixture.h"
#include "support/MouseEvents.h"

#include "documents/PageOverlay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWheelEvent>
#include <cmath>

namespace {

// QImage leaves its pixels uninitialised when built from a size and format, so the fill is what
// makes the content defined.
QImage filled(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Overlays on a plain "PDF view" inside a screen of the window.
class OverlayTest : public DocumentScreenTest {
protected:
    // The base set-up has to run first because the page is parented to root. The page sits 100
    // below the top of root, so page and root coordinates differ. It needs its own show(), since a
    // child added to a parent that is already visible stays hidden.
    void SetUp() override {
        DocumentScreenTest::SetUp();
        page = new QWidget(root);
        page->setGeometry(0, 100, 390, 600);
        page->show();
    }
    // The frame is in page coordinates and need not match the 80 by 40 image. The view becomes a
    // child of page, which the findChildren counts rely on, so the returned pointer must not be
    // used once the overlay has been removed.
    DraggableImageView* signature(QRectF frame) {
        auto* v = new DraggableImageView(filled(QSize(80, 40), Qt::blue), page);
        v->setFrame(frame);
        v->show();
        return v;
    }
    QWidget* page = nullptr;
};

TEST_F(OverlayTest, TapEditsCheckEndsAndHandlesShowOnlyWhileEditing) {
    auto* label = new DraggableTextLabel(QRectF(95, 275, 200, 50), page);
    label->show();
    auto* image = signature(QRectF(50, 50, 200, 100));
    // The order of handles matters: index 1 has to be the check button, because the loop below
    // casts that entry to QPushButton and clicks it.
    struct Handles {
        PageOverlay* overlay;
        QList<QWidget*> handles;
    };
    const Handles all[] = {
        {label, {label->deleteButton(), label->checkButton(), label->editButton()}},
        {image, {image->deleteButton(), image->checkButton(), image->rotateHandle()}},
    };
    for (const Handles& h : all) {
        // isVisible() is false for anything under a hidden parent. Both overlays were shown above,
        // so a false here speaks for the handle itself.
        for (QWidget* w : h.handles)
            EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(h.overlay->currentBorderWidth(), 0.0);
        // A click (press and release in place) is the tap.
        const QPoint middle = h.overlay->mapFrom(page, h.overlay->center().toPoint());
        Mouse::click(h.overlay, middle);
        EXPECT_TRUE(h.overlay->isEditing);
        EXPECT_EQ(h.overlay->currentBorderWidth(), 1.0);
        for (QWidget* w : h.handles)
            EXPECT_TRUE(w->isVisible());
        Mouse::click(h.overlay, middle); // nothing more
        EXPECT_TRUE(h.overlay->isEditing);
        // The cast is unchecked and holds because both lists keep their check button at index 1.
        // Ending by this button must undo everything the tap did, so the handles are checked again
        // afterwards.
        static_cast<QPushButton*>(h.handles[1])->click();
        EXPECT_FALSE(h.overlay->isEditing);
        for (QWidget* w : h.handles)
            EXPECT_FALSE(w->isVisible());
    }
}

// The handles stick out of the bounds; while editing the hit area grows by 30 points so a
// press there still reaches them, and while idle the page beside the overlay stays pressable.
TEST_F(OverlayTest, HitAreaGrowsWhileEditingSoProtrudingHandlesAnswer) {
    auto* image = signature(QRectF(100, 100, 200, 100));
    // In the overlay's own coordinates this is (-12, -12): outside the bounds, but within the 30
    // point margin that editing adds.
    const QPoint besideCorner(100 - 12, 100 - 12); // on the delete handle, outside the bounds
    EXPECT_FALSE(image->pointInside(image->fromSuperview(besideCorner)));
    // pointInside() is the overlay's own answer, while childAt() is Qt's, from real widget
    // geometry and visibility. Both have to agree, or a press would not reach the handle.
    EXPECT_EQ(page->childAt(besideCorner), nullptr);
    image->handleTap();
    EXPECT_TRUE(image->pointInside(image->fromSuperview(besideCorner)));
    // With a height of 100 the grown area runs from -30 to 130, so (-29, 129) is just inside on
    // both axes and (-31, 50) is just outside on the left.
    EXPECT_TRUE(image->pointInside(QPointF(-29, 129)));
    EXPECT_FALSE(image->pointInside(QPointF(-31, 50)));
    EXPECT_EQ(page->childAt(besideCorner), image->deleteButton());
    // Without a screen with a navigator above it, removal is immediate.
    QWidget loose;
    auto* alone = new DraggableImageView(filled(QSize(10, 10), Qt::red), &loose);
    alone->deleteButtonTapped();
    // Nothing runs the event loop between the call and this check, so the overlay must already
    // have left its parent's children when deleteButtonTapped() returns.
    EXPECT_TRUE(loose.findChildren<PageOverlay*>().isEmpty());
}

TEST_F(OverlayTest, RemovingASignatureAsksAndATextGoesAtOnce) {
    auto* image = signature(QRectF(50, 50, 200, 100));
    image->handleTap();
    image->deleteButton()->click();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), QStringLiteral("Remove Signature"));
    EXPECT_EQ(alert()->message(), QStringLiteral("Do you want to remove this signature?"));
    EXPECT_EQ(alert()->actionStyle(QStringLiteral("Remove")),
              AlertController::ActionStyle::Destructive);
    alert()->tapAction(QStringLiteral("Cancel"));
    settle();
    // Cancel must leave the overlay in place and usable, as the same delete button is clicked
    // again next.
    EXPECT_EQ(page->findChildren<PageOverlay*>().size(), 1);
    image->deleteButton()->click();
    alert()->tapAction(QStringLiteral("Remove"));
    settle();
    EXPECT_TRUE(page->findChildren<PageOverlay*>().isEmpty());

    auto* label = new DraggableTextLabel(QRectF(95, 275, 200, 50), page);
    label->handleTap();
    // There is no settle() before the checks: a label has to be gone, with no alert raised, by the
    // time click() returns.
    label->deleteButton()->click();
    EXPECT_FALSE(alert());
    EXPECT_TRUE(page->findChildren<PageOverlay*>().isEmpty());
}

// The rotate handle turns the signature by as much as the pointer turns about its centre:
// taking the handle does not move it (it used to jump by 135 degrees), and a pinch is kept.
TEST_F(OverlayTest, RotateHandleTurnsWithThePointerWithoutAJumpAndKeepsThePinch) {
    auto* image = signature(QRectF(100, 100, 200, 100)); // centre (200, 150)
    image->setTransform(QTransform::fromScale(2, 2));
    image->handleTap();
    QWidget* handle = image->rotateHandle();
    ASSERT_TRUE(handle->isVisible());
    // Taken with the mouse where it shows, at the corner (w, h): centre + 2 × (100, 50).
    const QPointF corner(400, 250);
    // (15, 15) is the spot on the handle that should lie on the scaled corner. The handle follows
    // the overlay's transform, so at scale 2 it sits at (400, 250) and not at the unscaled (300,
    // 200).
    EXPECT_NEAR(handle->mapTo(page, QPointF(15, 15)).x(), corner.x(), 1.0);
    EXPECT_NEAR(handle->mapTo(page, QPointF(15, 15)).y(), corner.y(), 1.0);
    // The handle travels with the signature as it turns, so a page point has to be mapped afresh
    // for every event. A position mapped before a move would be stale after it.
    auto onHandle = [&](QPointF inPage) { return handle->mapFrom(page, inPage); };
    // The grab is deliberately 3 right and 2 up of the corner. A move to the same point must leave
    // the angle at 0, which shows that turning is measured from the grab and not from the corner.
    Mouse::press(handle, onHandle(corner + QPointF(3, -2)));
    Mouse::move(handle, onHandle(corner + QPointF(3, -2)));
    EXPECT_NEAR(image->angle(), 0, 1e-9);
    struct Case {
        QPointF pointer; // where the pointer went, from the grab just off the corner
        double degrees;
    };
    // The grab lies at atan2(98, 203), about 25.8 degrees, with y pointing down. A pointer
    // straight below the centre is at 90 degrees, so the first case expects a turn of about 64.2
    // degrees.
    const double grab = std::atan2(248 - 150, 403 - 200) * 180 / M_PI;
    const Case cases[] = {
        {{200, 400}, 90 - grab}, {{200, -100}, -90 - grab}, {{-100, 150}, 180 - grab}};
    for (const Case& c : cases) {
        Mouse::move(handle, onHandle(c.pointer));
        double turned = image->angle() * 180 / M_PI - c.degrees;
        // Angles a full turn apart mean the same rotation. The remainder folds the difference into
        // -180 to 180, so -115.8 and 244.2 degrees both match the second case.
        turned = std::remainder(turned, 360.0);
        EXPECT_NEAR(turned, 0, 0.5) << c.pointer.x() << "," << c.pointer.y();
        // For a rotation combined with an even scale, the length of (m11, m12) is the scale. It
        // stays 2 at any angle; at 90 degrees, for instance, the pair is (0, 2).
        EXPECT_NEAR(std::hypot(image->transform().m11(), image->transform().m12()), 2.0, 1e-9);
    }
    Mouse::release(handle, onHandle(QPointF(-100, 150)));
    // Without a grab (a call from code) the pointer counts as on the corner.
    image->setTransform(QTransform::fromScale(2, 2));
    image->handleRotatePan(QPointF(400, 250));
    EXPECT_NEAR(image->angle(), 0, 1e-9);
    // From the centre the corner is at (200, 100) and this pointer is at (-100, 200), the same
    // offset turned by 90 degrees.
    image->handleRotatePan(QPointF(200 - 100, 150 + 200)); // the corner turned by a quarter
    EXPECT_NEAR(image->angle() * 180 / M_PI, 90, 1e-9);
}

TEST_F(OverlayTest, DragPansAndWheelPinchesThroughTheEditorsRecognisers) {
    auto* image = signature(QRectF(100, 100, 200, 100));
    QPointF moved;
    double scale = 1;
    // The offset is the step since the previous call, not the total so far. Five moves of 8 add up
    // to 40 here, whereas running totals would add up to 120.
    image->panRecognizer = [&](PageOverlay* o, QPointF t) {
        moved += t;
        o->setCenter(o->center() + t);
    };
    image->pinchRecognizer = [&](PageOverlay* o, double s) {
        scale *= s;
        o->setTransform(o->transform() * QTransform::fromScale(s, s));
    };
    const QPoint start = image->mapFrom(page, QPoint(200, 150));
    Mouse::press(image, start);
    for (int i = 1; i <= 5; ++i) {
        // The overlay moves under the pointer during the drag, so each page position goes through
        // global coordinates to give the current local one.
        const QPointF at =
            image->mapFromGlobal(page->mapToGlobal(QPointF(200 + 8 * i, 150 + 6 * i)));
        Mouse::move(image, at);
    }
    Mouse::release(image, image->mapFromGlobal(page->mapToGlobal(QPointF(240, 180))));
    EXPECT_NEAR(moved.x(), 40, 0.5);
    EXPECT_NEAR(moved.y(), 30, 0.5);
    EXPECT_NEAR(image->center().x(), 240, 0.5);
    EXPECT_FALSE(image->isEditing); // a drag is not a tap

    // An angle delta of 120 is one notch of an ordinary wheel, which is expected to give a pinch
    // factor of 1.1.
    QWheelEvent wheel(QPointF(50, 50), image->mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(image, &wheel);
    EXPECT_NEAR(scale, 1.1, 1e-9);
    // frame() includes the transform: 200 wide times 1.1 is 220.
    EXPECT_NEAR(image->frame().width(), 220, 1e-6);
}

TEST_F(OverlayTest, KeysMoveResizeEditAndRemoveWithoutAPointer) {
    auto* image = signature(QRectF(100, 100, 200, 100));
    image->panRecognizer = [](PageOverlay* o, QPointF t) { o->setCenter(o->center() + t); };
    image->pinchRecognizer = [](PageOverlay* o, double s) {
        o->setTransform(o->transform() * QTransform::fromScale(s, s));
    };
    // The event goes straight to the overlay, so no keyboard focus is needed, and it has been
    // handled when the call returns.
    auto key = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, m);
        QCoreApplication::sendEvent(image, &press);
    };
    key(Qt::Key_Right);
    key(Qt::Key_Down, Qt::ShiftModifier);
    // From the centre (200, 150), a plain arrow moves by 1 and an arrow with Shift by 10, giving
    // (201, 160).
    EXPECT_EQ(image->center(), QPointF(201, 160));
    key(Qt::Key_Plus);
    EXPECT_NEAR(image->frame().width(), 220, 1e-6);
    key(Qt::Key_Return);
    EXPECT_TRUE(image->isEditing);
    key(Qt::Key_Space);
    EXPECT_FALSE(image->isEditing);
    // Space has just ended editing, so Delete also has to work on an overlay that is not being
    // edited.
    key(Qt::Key_Delete); // a signature still asks first
    ASSERT_TRUE(alert());
    alert()->tapAction(QStringLiteral("Remove"));
    settle();
    EXPECT_TRUE(page->findChildren<PageOverlay*>().isEmpty());
}

TEST_F(OverlayTest, FormattingSetsTextFontColourAlignmentAndUnderline) {
    auto* label = new DraggableTextLabel(QRectF(95, 275, 200, 50), page);
    const TextFormatting f{QStringLiteral("Paid"), QColor(Qt::darkGreen), 28, true, true, true,
                           Qt::AlignRight};
    label->applyFormatting(f);
    EXPECT_EQ(label->text(), QStringLiteral("Paid"));
    EXPECT_EQ(label->textColor(), QColor(Qt::darkGreen));
    EXPECT_EQ(label->alignment(), Qt::AlignRight);
    EXPECT_TRUE(label->font().bold());
    EXPECT_TRUE(label->font().italic());
    // The size is in pixels, not points, so pointSize() would not give it back.
    EXPECT_EQ(label->font().pixelSize(), 28);
    EXPECT_TRUE(label->isUnderlined());
    // Reading the formatting back must give an equal record, so no field may be lost or altered on
    // the way through the label.
    EXPECT_EQ(label->formatting(), f);
    int edits = 0;
    label->onEditTapped = [&] { ++edits; };
    label->handleTap();
    label->editButton()->click();
    EXPECT_EQ(edits, 1);
}

} // namespace
