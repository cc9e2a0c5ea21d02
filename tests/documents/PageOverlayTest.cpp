#include "EditorScreenFixture.h"
#include "support/MouseEvents.h"

#include "documents/PageFlattening.h"
#include "documents/PageOverlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QKeyEvent>
#include <QWheelEvent>
#include <cmath>

namespace {

QImage filled(QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Overlays on a plain "PDF view" inside a screen of the window.
class OverlayTest : public DocumentScreenTest {
protected:
    void SetUp() override {
        DocumentScreenTest::SetUp();
        page = new QWidget(root);
        page->setGeometry(0, 100, 390, 600);
        page->show();
    }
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
    struct Handles {
        PageOverlay* overlay;
        QList<QWidget*> handles;
    };
    const Handles all[] = {
        {label, {label->deleteButton(), label->checkButton(), label->editButton()}},
        {image, {image->deleteButton(), image->checkButton(), image->rotateHandle()}},
    };
    for (const Handles& h : all) {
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
    const QPoint besideCorner(100 - 12, 100 - 12); // on the delete handle, outside the bounds
    EXPECT_FALSE(image->pointInside(image->fromSuperview(besideCorner)));
    EXPECT_EQ(page->childAt(besideCorner), nullptr);
    image->handleTap();
    EXPECT_TRUE(image->pointInside(image->fromSuperview(besideCorner)));
    EXPECT_TRUE(image->pointInside(QPointF(-29, 129)));
    EXPECT_FALSE(image->pointInside(QPointF(-31, 50)));
    EXPECT_EQ(page->childAt(besideCorner), image->deleteButton());
    // Without a screen with a navigator above it, removal is immediate.
    QWidget loose;
    auto* alone = new DraggableImageView(filled(QSize(10, 10), Qt::red), &loose);
    alone->deleteButtonTapped();
    EXPECT_TRUE(loose.findChildren<PageOverlay*>().isEmpty());
}

TEST_F(OverlayTest, RemovingASignatureAsksAndATextGoesAtOnce) {
    auto* image = signature(QRectF(50, 50, 200, 100));
    image->handleTap();
    image->deleteButton()->click();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), QStringLiteral("Remove Signature"));
    EXPECT_EQ(alert()->message(), QStringLiteral("Do you want to remove this signature?"));
    EXPECT_EQ(alert()->actionStyle(QStringLiteral("Remove")), AlertController::ActionStyle::Destructive);
    alert()->tapAction(QStringLiteral("Cancel"));
    settle();
    EXPECT_EQ(page->findChildren<PageOverlay*>().size(), 1);
    image->deleteButton()->click();
    alert()->tapAction(QStringLiteral("Remove"));
    settle();
    EXPECT_TRUE(page->findChildren<PageOverlay*>().isEmpty());

    auto* label = new DraggableTextLabel(QRectF(95, 275, 200, 50), page);
    label->handleTap();
    label->deleteButton()->click();
    EXPECT_FALSE(alert());
    EXPECT_TRUE(page->findChildren<PageOverlay*>().isEmpty());
}

TEST_F(OverlayTest, RotateHandleSetsAPureRotationFromTheCentre) {
    auto* image = signature(QRectF(100, 100, 200, 100)); // centre (200, 150)
    // A pinch first: the rotation replaces it.
    image->setTransform(QTransform::fromScale(2, 2));
    EXPECT_NEAR(image->frame().width(), 400, 1e-6);
    struct Case {
        QPointF touch;
        double degrees;
    };
    const Case cases[] = {{{300, 250}, 135}, {{200, 50}, 0}, {{100, 150}, -90}, {{200, 250}, 180}};
    for (const Case& c : cases) {
        image->handleRotatePan(c.touch);
        EXPECT_NEAR(image->angle() * 180 / M_PI, c.degrees, 1e-9) << c.touch.x() << "," << c.touch.y();
        EXPECT_NEAR(std::hypot(image->transform().m11(), image->transform().m12()), 1.0, 1e-12);
    }
    // Turned by 180 degrees it covers its own unscaled frame again.
    EXPECT_NEAR(image->frame().width(), 200, 1e-6);
    EXPECT_NEAR(image->frame().height(), 100, 1e-6);
}

TEST_F(OverlayTest, DragPansAndWheelPinchesThroughTheEditorsRecognisers) {
    auto* image = signature(QRectF(100, 100, 200, 100));
    QPointF moved;
    double scale = 1;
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
        const QPointF at = image->mapFromGlobal(page->mapToGlobal(QPointF(200 + 8 * i, 150 + 6 * i)));
        Mouse::move(image, at);
    }
    Mouse::release(image, image->mapFromGlobal(page->mapToGlobal(QPointF(240, 180))));
    EXPECT_NEAR(moved.x(), 40, 0.5);
    EXPECT_NEAR(moved.y(), 30, 0.5);
    EXPECT_NEAR(image->center().x(), 240, 0.5);
    EXPECT_FALSE(image->isEditing); // a drag is not a tap

    QWheelEvent wheel(QPointF(50, 50), image->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(image, &wheel);
    EXPECT_NEAR(scale, 1.1, 1e-9);
    EXPECT_NEAR(image->frame().width(), 220, 1e-6);
}

TEST_F(OverlayTest, KeysMoveResizeEditAndRemoveWithoutAPointer) {
    auto* image = signature(QRectF(100, 100, 200, 100));
    image->panRecognizer = [](PageOverlay* o, QPointF t) { o->setCenter(o->center() + t); };
    image->pinchRecognizer = [](PageOverlay* o, double s) {
        o->setTransform(o->transform() * QTransform::fromScale(s, s));
    };
    auto key = [&](int k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, k, m);
        QCoreApplication::sendEvent(image, &press);
    };
    key(Qt::Key_Right);
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(image->center(), QPointF(201, 160));
    key(Qt::Key_Plus);
    EXPECT_NEAR(image->frame().width(), 220, 1e-6);
    key(Qt::Key_Return);
    EXPECT_TRUE(image->isEditing);
    key(Qt::Key_Space);
    EXPECT_FALSE(image->isEditing);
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
    EXPECT_EQ(label->font().pixelSize(), 28);
    EXPECT_TRUE(label->isUnderlined());
    EXPECT_EQ(label->formatting(), f);
    int edits = 0;
    label->onEditTapped = [&] { ++edits; };
    label->handleTap();
    label->editButton()->click();
    EXPECT_EQ(edits, 1);
}

// ---- flattening

int darkPixels(const QImage& image, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++n;
    return n;
}

TEST_F(OverlayTest, FlatteningMapsTheWholeViewOntoTheWholePage) {
    const QSizeF pageSize(200, 300); // points
    const QImage pagePicture = filled(QSize(100, 150), QColor(230, 230, 230));
    // view 390 × 600: sx = 200 / 390, sy = 300 / 600
    auto* image = new DraggableImageView(filled(QSize(40, 40), Qt::red), page);
    image->setFrame(QRectF(195 - 39, 300 - 30, 78, 60)); // fitted square of 60 in the middle
    const std::vector<OverlaySnapshot> overlays = snapshotOverlays(page);
    ASSERT_EQ(overlays.size(), 1u);
    const QImage out = flattenPage(pagePicture, pageSize, QSizeF(390, 600), overlays, 2.0);
    ASSERT_EQ(out.size(), QSize(400, 600));
    EXPECT_FALSE(out.hasAlphaChannel());
    // Frame on the page: x 78 … 118 pt, y 135 … 165 pt; aspect-fit square of 30 pt, centred.
    EXPECT_EQ(out.pixelColor(2 * 100, 2 * 150), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(2 * 100 - 2 * 13, 2 * 150), QColor(Qt::red));
    EXPECT_EQ(out.pixelColor(2 * 80, 2 * 150), QColor(230, 230, 230)); // beside the fitted square
    EXPECT_EQ(out.pixelColor(10, 10), QColor(230, 230, 230));
}

TEST_F(OverlayTest, FlatteningDrawsTextWithoutUnderlineAndKeepsRotations) {
    const QImage white = filled(QSize(390, 600), Qt::white);
    auto draw = [&](bool underlined) {
        auto* label = new DraggableTextLabel(QRectF(20, 10, 200, 50), page);
        label->applyFormatting({QStringLiteral("MMMM"), Qt::black, 24, true, false, underlined, Qt::AlignLeft});
        QImage out = flattenPage(white, QSizeF(390, 600), QSizeF(390, 600), snapshotOverlays(page), 1.0);
        delete label;
        return out;
    };
    const QImage plain = draw(false), underlined = draw(true);
    EXPECT_GT(darkPixels(plain, QRect(20, 10, 200, 50)), 100);
    EXPECT_EQ(darkPixels(plain, QRect(0, 100, 390, 500)), 0);
    EXPECT_EQ(plain, underlined);

    // A bar turned upright by the handle lands upright, its own length, not stretched into
    // the box around it.
    auto* bar = new DraggableImageView(filled(QSize(100, 10), Qt::black), page);
    bar->setFrame(QRectF(145, 295, 100, 10)); // centre (195, 300)
    bar->handleRotatePan(QPointF(195 + 50, 300)); // 0 + 90° … pointing right turns it upright
    const QImage turned = flattenPage(white, QSizeF(390, 600), QSizeF(390, 600), snapshotOverlays(page), 1.0);
    EXPECT_GT(darkPixels(turned, QRect(193, 255, 4, 90)), 300);
    EXPECT_EQ(darkPixels(turned, QRect(150, 290, 30, 20)), 0);
}

} // namespace
