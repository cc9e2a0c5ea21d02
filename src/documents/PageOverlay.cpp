/*
 * Implements the movable items laid over a page: a shared base with selection, handles and input,
 * a picture that can be rotated, and a text label. The real placement is size_, center_ and
 * transform_ in the parent's coordinates; relayout() derives the widget's geometry, mask and
 * handle positions from them and then emits changed(). Drags, wheel, pinches and keys don't move
 * the overlay here but go to panRecognizer and pinchRecognizer as small steps, and whoever set
 * those applies them through the setters. Subclass constructors set a frame first and then call
 * finishSetup().
 */
#include "PageOverlay.h"

#include "platform/Alert.h"
#include "platform/Images.h"
#include "platform/Navigator.h"
#include "platform/PdfFont.h"
#include "platform/Screen.h"

#include <QGestureEvent>
#include <QGlyphRun>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPinchGesture>
#include <QPushButton>
#include <QRawFont>
#include <QTextLayout>
#include <QWheelEvent>
#include <cmath>
#include <map>

namespace {
const QColor systemBlue(0x00, 0x7A, 0xFF);
// Room around the bounds for the handles (centred on corners) and the grown hit area.
constexpr double kMargin = PageOverlay::buttonSize + 16;
// In local units on each side, so 100 by 40 bounds take presses over 160 by 100 while editing.
constexpr double kHitGrowth = 30;

// The rotate handle: an image view that takes drags.
class RotateHandle : public QWidget {
public:
    // The owner is also the Qt parent and destroys the handle with itself, so the plain pointer
    // stays valid. The handle starts hidden, and showHandles() reveals it.
    RotateHandle(DraggableImageView* owner) : QWidget(owner), owner_(owner) {
        setObjectName(QStringLiteral("rotateHandle"));
        setAccessibleName(QStringLiteral("Rotate signature"));
        setToolTip(accessibleName());
        setCursor(Qt::SizeAllCursor);
        setFixedSize(int(PageOverlay::buttonSize), int(PageOverlay::buttonSize));
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (auto image =
                Images::tinted(QStringLiteral("arrow.clockwise.circle.fill"), size(), Qt::black))
            p.drawImage(rect(), *image);
    }
    // Goes through global coordinates because the handle itself moves as the overlay turns. The
    // parent's coordinates are the ones center() is given in.
    void mouseMoveEvent(QMouseEvent* e) override {
        if (owner_->parentWidget())
            owner_->handleRotatePan(owner_->parentWidget()->mapFromGlobal(e->globalPosition()));
    }
    // Accepting the press keeps it from reaching the overlay underneath, which would start a drag
    // or count a tap.
    void mousePressEvent(QMouseEvent* e) override {
        e->accept();
        if (owner_->parentWidget())
            owner_->beginRotate(owner_->parentWidget()->mapFromGlobal(e->globalPosition()));
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        e->accept();
        owner_->endRotate();
    }

private:
    DraggableImageView* owner_;
};
} // namespace

PageOverlay::PageOverlay(QWidget* parent) : QWidget(parent) {}

// Called from the subclass constructors rather than the base one, because showHandles() and
// relayout() ask for the handles, and a subclass adds its own to that list.
void PageOverlay::finishSetup() {
    setAttribute(Qt::WA_AcceptTouchEvents);
    grabGesture(Qt::PinchGesture);
    setFocusPolicy(Qt::StrongFocus);
    showHandles(false);
    relayout();
    // Shown as soon as it is added, as a view is.
    if (parentWidget())
        show();
}

void PageOverlay::setCenter(QPointF center) {
    center_ = center;
    relayout();
}

// A translation left in the matrix would be added to center_ a second time in frame() and
// toSuperview().
void PageOverlay::setTransform(const QTransform& transform) {
    // Rotation and scale only: the centre carries the position.
    transform_ =
        QTransform(transform.m11(), transform.m12(), transform.m21(), transform.m22(), 0, 0);
    relayout();
}

// The upright box around the turned bounds. Bounds of 100 by 40 centred at (200, 200) and turned
// by 90 degrees give a box of 40 by 100 with its corner at (180, 150).
QRectF PageOverlay::frame() const {
    const QRectF local(-size_.width() / 2, -size_.height() / 2, size_.width(), size_.height());
    return transform_.mapRect(local).translated(center_);
}

// Drops any rotation and scale, so that frame() gives back the same rectangle afterwards.
void PageOverlay::setFrame(const QRectF& frame) {
    size_ = frame.size();
    center_ = frame.center();
    transform_ = QTransform();
    relayout();
}

// In radians, positive clockwise on screen since y points down. A uniform positive scale
// multiplies both arguments and cancels out.
double PageOverlay::angle() const {
    return std::atan2(transform_.m12(), transform_.m11());
}

// Local points count from the top left of the unscaled bounds, while the transform works about the
// centre, hence the shift by half the size. With 100 by 40 bounds at scale 2 centred at (200,
// 200), local (0, 0) maps to (100, 160).
QPointF PageOverlay::toSuperview(QPointF local) const {
    return transform_.map(local - QPointF(size_.width() / 2, size_.height() / 2)) + center_;
}

QPointF PageOverlay::fromSuperview(QPointF point) const {
    bool invertible = false;
    const QTransform inverse = transform_.inverted(&invertible);
    // A transform scaled down to nothing has no inverse; the far-off point then falls outside the
    // bounds in pointInside().
    if (!invertible)
        return QPointF(-1e9, -1e9);
    return inverse.map(point - center_) + QPointF(size_.width() / 2, size_.height() / 2);
}

bool PageOverlay::pointInside(QPointF local) const {
    QRectF area(QPointF(0, 0), size_);
    if (isEditing)
        area.adjust(-kHitGrowth, -kHitGrowth, kHitGrowth, kHitGrowth);
    return area.contains(local);
}

// Every setter that changes the placement or the editing state ends here. The laying_ flag turns a
// nested call into a no-op, so the geometry and handle changes made below can't restart the pass.
void PageOverlay::relayout() {
    if (laying_)
        return;
    laying_ = true;
    const QRectF grown(-kMargin, -kMargin, size_.width() + 2 * kMargin,
                       size_.height() + 2 * kMargin);
    // A widget can't be rotated itself, so it takes the upright box around the transformed bounds
    // plus margin, and paintEvent() turns the content inside it. The margin is transformed too and
    // grows with the scale.
    QPolygonF outer;
    for (QPointF corner :
         {grown.topLeft(), grown.topRight(), grown.bottomRight(), grown.bottomLeft()})
        outer << toSuperview(corner);
    // Rounds outwards so no fraction of the box is cut off: edges at 10.4 and 50.2 become 10 and
    // 51.
    const QRect box = outer.boundingRect().toAlignedRect();
    setGeometry(box);
    // The mask is the hit area, so a press beside the overlay reaches the page below.
    QRectF hit(QPointF(0, 0), size_);
    if (isEditing)
        hit.adjust(-kHitGrowth, -kHitGrowth, kHitGrowth, kHitGrowth);
    // The mask is in the widget's own coordinates, so the box's corner is subtracted from the
    // parent positions.
    QPolygon area;
    for (QPointF corner : {hit.topLeft(), hit.topRight(), hit.bottomRight(), hit.bottomLeft()})
        area << (toSuperview(corner) - QPointF(box.topLeft())).toPoint();
    QRegion mask(area);
    // Only the anchor point is transformed. The handles themselves stay upright and keep their
    // pixel size at any scale or angle.
    for (const auto& [handle, anchor] : handles()) {
        const QPointF at = toSuperview(anchor) - QPointF(box.topLeft());
        handle->move(int(std::lround(at.x() - buttonSize / 2)),
                     int(std::lround(at.y() - buttonSize / 2)));
        // The mask also clips child widgets, so without this the parts of a handle outside the hit
        // area could be neither seen nor pressed.
        if (isEditing)
            mask += handle->geometry();
    }
    setMask(mask);
    // A new transform can leave the box the same, in which case setGeometry() alone would cause no
    // repaint.
    update();
    laying_ = false;
    // Sent after laying_ is cleared, so a receiver that calls a setter gets a full layout pass.
    // Such a receiver has to stop its own recursion, since that pass emits again.
    Q_EMIT changed();
}

// Pairs each handle with its anchor in local coordinates, here the two top corners. Asking for the
// list creates the buttons on first use.
QList<std::pair<QWidget*, QPointF>> PageOverlay::handles() {
    const double w = size_.width();
    return {{deleteButton(), QPointF(0, 0)}, {checkButton(), QPointF(w, 0)}};
}

void PageOverlay::showHandles(bool shown) {
    for (const auto& [handle, anchor] : handles()) {
        handle->setVisible(shown);
        if (shown)
            handle->raise();
    }
}

// The overlay owns the button as its Qt parent. It stays hidden until showHandles(true).
QPushButton* PageOverlay::makeHandle(const QString& symbol, const QColor& tint,
                                     const QString& name) {
    auto* button = new QPushButton(this);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setFixedSize(int(buttonSize), int(buttonSize));
    button->setIcon(Images::icon(symbol, QSize(int(buttonSize), int(buttonSize)), tint));
    button->setIconSize(QSize(int(buttonSize), int(buttonSize)));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    button->hide();
    return button;
}

QPushButton* PageOverlay::deleteButton() {
    if (!deleteButton_) {
        deleteButton_ = makeHandle(QStringLiteral("xmark.circle.fill"), QColor(0xFF, 0x3B, 0x30),
                                   QStringLiteral("Remove"));
        deleteButton_->setObjectName(QStringLiteral("deleteButton"));
        connect(deleteButton_, &QPushButton::clicked, this, [this] { deleteButtonTapped(); });
    }
    return deleteButton_;
}

QPushButton* PageOverlay::checkButton() {
    if (!checkButton_) {
        checkButton_ = makeHandle(QStringLiteral("checkmark.circle.fill"), Qt::black,
                                  QStringLiteral("Done editing"));
        checkButton_->setObjectName(QStringLiteral("checkButton"));
        connect(checkButton_, &QPushButton::clicked, this, [this] { checkButtonTapped(); });
    }
    return checkButton_;
}

// Starts editing; a further tap does nothing, and checkButtonTapped() ends it. The flag is set
// before relayout(), which reads it to grow the hit area and to let the handles into the mask.
void PageOverlay::handleTap() {
    if (isEditing)
        return;
    isEditing = true;
    showHandles(true);
    relayout();
}

void PageOverlay::checkButtonTapped() {
    isEditing = false;
    showHandles(false);
    relayout();
}

void PageOverlay::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Painter calls apply last to first: the bounds are centred on the origin, then turned and
    // scaled, then moved to center_ as seen from the widget's corner. The true argument combines
    // the transform with the translation instead of replacing it.
    p.translate(center_ - QPointF(geometry().topLeft()));
    p.setTransform(transform_, true);
    p.translate(-size_.width() / 2, -size_.height() / 2);
    const QRectF bounds(QPointF(0, 0), size_);
    paintContent(p, bounds);
    if (isEditing) {
        // The white frame, with a faint dark edge so it shows on white paper too.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0, 0, 70), 1.0, Qt::DashLine));
        p.drawRect(bounds.adjusted(-1, -1, 1, 1));
        p.setPen(QPen(Qt::white, borderWidth));
        p.drawRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void PageOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragging_ = false;
    // Global positions are used because the overlay moves under the pointer during a drag, which
    // would distort differences taken in its own coordinates.
    pressAt_ = lastAt_ = event->globalPosition();
    event->accept();
}

void PageOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_)
        return;
    const QPointF at = event->globalPosition();
    // Movement below 4 pixels, across plus down, still counts as a tap: 2 and 1 is a tap, 2 and 2
    // starts a drag.
    if (!dragging_ && (at - pressAt_).manhattanLength() < 4)
        return;
    dragging_ = true;
    // The step since the last move, not the total. lastAt_ still holds the press position at the
    // first step, so the distance used up by the threshold isn't lost.
    const QPointF translation = at - lastAt_;
    lastAt_ = at;
    if (panRecognizer)
        panRecognizer(this, translation);
}

void PageOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    // A press that never became a drag is a tap.
    if (!dragging_)
        handleTap();
    dragging_ = false;
}

void PageOverlay::wheelEvent(QWheelEvent* event) {
    // The desktop's pinch: the wheel (or a two-finger scroll) grows and shrinks.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0 || !pinchRecognizer)
        return QWidget::wheelEvent(event);
    // One wheel notch is 120 units. Two notches up give 1.1 squared, or 1.21, and one down gives
    // about 0.91, so equal turns up and down cancel out. Finer devices send fractions of a step.
    pinchRecognizer(this, std::pow(1.1, steps));
    event->accept();
}

// Keyboard counterpart of the mouse: arrows move by 1, or 10 with Shift, plus and minus scale by
// the same 1.1 as a wheel notch, and Return or Space toggles editing. The keys go through the same
// callbacks, so whatever rules those apply hold here too.
void PageOverlay::keyPressEvent(QKeyEvent* event) {
    const double step = event->modifiers() & Qt::ShiftModifier ? 10 : 1;
    switch (event->key()) {
    case Qt::Key_Left:
        if (panRecognizer)
            panRecognizer(this, QPointF(-step, 0));
        break;
    case Qt::Key_Right:
        if (panRecognizer)
            panRecognizer(this, QPointF(step, 0));
        break;
    case Qt::Key_Up:
        if (panRecognizer)
            panRecognizer(this, QPointF(0, -step));
        break;
    case Qt::Key_Down:
        if (panRecognizer)
            panRecognizer(this, QPointF(0, step));
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        if (pinchRecognizer)
            pinchRecognizer(this, 1.1);
        break;
    case Qt::Key_Minus:
        if (pinchRecognizer)
            pinchRecognizer(this, 1 / 1.1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        isEditing ? checkButtonTapped() : handleTap();
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        deleteButtonTapped();
        break;
    default:
        QWidget::keyPressEvent(event);
        // Returns before accept() so that an unhandled key can travel on to the parent.
        return;
    }
    event->accept();
}

bool PageOverlay::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture && pinchRecognizer) {
            // The native value is the change since the last event, so 0.05 becomes a factor of
            // 1.05.
            pinchRecognizer(this, 1.0 + gesture->value());
            return true;
        }
    }
    if (event->type() == QEvent::Gesture) {
        auto* gestures = static_cast<QGestureEvent*>(event);
        if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
            // The factor for this step is passed on, not the running total, as the callback
            // expects steps. Zero or less is held back because it would collapse or mirror the
            // overlay.
            if (pinchRecognizer && pinch->scaleFactor() > 0)
                pinchRecognizer(this, pinch->scaleFactor());
            gestures->accept(pinch);
            return true;
        }
    }
    return QWidget::event(event);
}

// ---- DraggableImageView

DraggableImageView::DraggableImageView(const QImage& image, QWidget* parent)
    : PageOverlay(parent), image_(image) {
    setAccessibleName(QStringLiteral("Signature"));
    // The size in logical units: 400 by 200 pixels at a ratio of 2 give 200 by 100. A null image
    // gets 1 by 1 so the bounds are never empty.
    const QSizeF natural =
        image.isNull() ? QSizeF(1, 1) : QSizeF(image.size()) / image.devicePixelRatio();
    setFrame(QRectF(QPointF(0, 0), natural));
    finishSetup();
}

QWidget* DraggableImageView::rotateHandle() {
    if (!rotateHandle_)
        rotateHandle_ = new RotateHandle(this);
    return rotateHandle_;
}

// Adds the rotate handle at the bottom right corner; the default offset in handleRotatePan()
// relies on that place.
QList<std::pair<QWidget*, QPointF>> DraggableImageView::handles() {
    auto list = PageOverlay::handles();
    list.append({rotateHandle(), QPointF(boundsSize().width(), boundsSize().height())});
    return list;
}

void DraggableImageView::showHandles(bool shown) {
    PageOverlay::showHandles(shown);
}

void DraggableImageView::paintContent(QPainter& painter, const QRectF& bounds) {
    if (image_.isNull())
        return;
    // Fits the picture into the bounds without distortion and centres it: 400 by 200 in bounds of
    // 100 by 100 is drawn 100 by 50, starting 25 down. flattenPage() uses the same fit.
    QSizeF fitted = QSizeF(image_.size());
    fitted.scale(bounds.size(), Qt::KeepAspectRatio);
    const QRectF target(bounds.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
    painter.drawImage(target, image_);
}

namespace {
// Angle in radians of the line between two points, measured as angle() does, so the two can be
// added and subtracted.
double direction(QPointF from, QPointF to) {
    return std::atan2(to.y() - from.y(), to.x() - from.x());
}
} // namespace

// Remembers how far the overlay's turn is from the pointer's direction, so the overlay doesn't
// jump when grabbed. With a turn of 0.2 and the pointer at 0.7 the offset is -0.5; moving the
// pointer to 1.0 then gives a turn of 0.5.
void DraggableImageView::beginRotate(QPointF location) {
    grabOffset_ = angle() - direction(center(), location);
}

void DraggableImageView::handleRotatePan(QPointF location) {
    // Without a grab, the pointer is taken to be on the handle, which sits at the corner
    // (w, h): its direction from the centre is the turn plus the corner's own direction.
    const double offset =
        grabOffset_.value_or(-std::atan2(boundsSize().height(), boundsSize().width()));
    const QTransform t = transform();
    // The matrix is rebuilt from the pointer's direction at each move, so rounding errors don't
    // pile up. The scale is read from the x axis and used for both.
    const double scale = std::hypot(t.m11(), t.m12());
    QTransform rotation;
    rotation.rotateRadians(direction(center(), location) + offset);
    rotation.scale(scale, scale);
    setTransform(rotation);
}

// Asks before removing when a Screen with a navigator is found among the ancestors; otherwise
// there is nowhere to show the question and the overlay goes at once.
void DraggableImageView::deleteButtonTapped() {
    Screen* owner = nullptr;
    for (QWidget* w = parentWidget(); w && !owner; w = w->parentWidget())
        owner = qobject_cast<Screen*>(w);
    if (!owner || !owner->navigator()) {
        // Deletion is deferred because this can run inside a click of the overlay's own child
        // button. Clearing the parent takes the overlay out of the PDF view's children
        // immediately, ahead of the actual deletion.
        deleteLater();
        hide();
        setParent(nullptr);
        return;
    }
    auto* alert = new AlertController(QStringLiteral("Remove Signature"),
                                      QStringLiteral("Do you want to remove this signature?"));
    alert->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel);
    // The overlay may be destroyed while the question is open; the guarded pointer is then null
    // and the action does nothing.
    QPointer<DraggableImageView> self(this);
    alert->addAction(QStringLiteral("Remove"), AlertController::ActionStyle::Destructive, [self] {
        if (!self)
            return;
        self->hide();
        self->setParent(nullptr);
        self->deleteLater();
    });
    owner->navigator()->presentAlert(alert);
}

// ---- DraggableTextLabel

DraggableTextLabel::DraggableTextLabel(const QRectF& frame, QWidget* parent) : PageOverlay(parent) {
    setAccessibleName(QStringLiteral("Text"));
    setFrame(frame);
    finishSetup();
}

void DraggableTextLabel::setText(const QString& text) {
    text_ = text;
    setAccessibleDescription(text);
    update();
    Q_EMIT changed();
}
// This font is used by the fallback at the end of paintContent(). The main drawing path goes by
// bold_, italic_ and fontSize_, which applyFormatting() sets along with it.
void DraggableTextLabel::setFont(const QFont& font) {
    font_ = font;
    update();
}
void DraggableTextLabel::setTextColor(const QColor& color) {
    color_ = color;
    update();
}
void DraggableTextLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}
void DraggableTextLabel::setUnderlined(bool underlined) {
    underlined_ = underlined;
    update();
}

// Keeps the formatting and spreads it over the fields that painting reads. setText() already emits
// changed() while the other fields are still old, so the emission at the end is the one that sees
// the complete new state. The frame keeps its size.
void DraggableTextLabel::applyFormatting(const TextFormatting& f) {
    formatting_ = f;
    setText(f.text);
    setTextColor(f.color);
    setAlignment(f.alignment);
    fontSize_ = f.fontSize;
    bold_ = f.isBold;
    italic_ = f.isItalic;
    setFont(systemFont(f.fontSize, f.isBold, f.isItalic));
    setUnderlined(f.isUnderlined);
    Q_EMIT changed();
}

QPushButton* DraggableTextLabel::editButton() {
    if (!editButton_) {
        editButton_ = makeHandle(QStringLiteral("pencil.circle.fill"), systemBlue,
                                 QStringLiteral("Edit text"));
        editButton_->setObjectName(QStringLiteral("editButton"));
        connect(editButton_, &QPushButton::clicked, this, [this] { editButtonTapped(); });
    }
    return editButton_;
}

// Adds the edit button in the middle of the top edge, between the two corner handles.
QList<std::pair<QWidget*, QPointF>> DraggableTextLabel::handles() {
    auto list = PageOverlay::handles();
    list.append({editButton(), QPointF(boundsSize().width() / 2, 0)});
    return list;
}

void DraggableTextLabel::showHandles(bool shown) {
    PageOverlay::showHandles(shown);
}

void DraggableTextLabel::editButtonTapped() {
    if (onEditTapped)
        onEditTapped();
}

// Removes the text without asking, unlike a signature. Deletion is deferred since the call can
// come from the overlay's own button.
void DraggableTextLabel::deleteButtonTapped() {
    hide();
    setParent(nullptr);
    deleteLater();
}

void DraggableTextLabel::paintContent(QPainter& painter, const QRectF& bounds) {
    // The text is drawn with the face and the line breaks it is written with, so what is saved
    // is what is shown.
    if (const auto face = TrueTypeFont::standard(bold_, italic_)) {
        // Keeps one raw font per face so the font data isn't loaded at each repaint. The cache is
        // per thread because a QRawFont belongs to the thread that made it.
        static thread_local std::map<const TrueTypeFont*, QRawFont> raws;
        QRawFont& raw = raws[face.get()];
        if (!raw.isValid())
            raw = QRawFont(face->fileData(), fontSize_);
        if (raw.isValid()) {
            // The cached font is shared by labels of different sizes, so the size has to be set
            // before each use.
            raw.setPixelSize(fontSize_);
            painter.setPen(color_);
            // Lines are broken within the unscaled bounds, so scaling the overlay enlarges the
            // text without wrapping it anew.
            for (const TextLine& line :
                 layoutText(*face, text_, fontSize_, bounds.size(), alignment_)) {
                QGlyphRun run;
                run.setRawFont(raw);
                QList<quint32> glyphs;
                QList<QPointF> positions;
                double x = 0;
                for (size_t i = 0; i < line.glyphs.size(); ++i) {
                    glyphs << line.glyphs[i];
                    // Each glyph starts at the sum of the advances before it: advances of 6, 5 and
                    // 7 give positions 0, 6 and 11.
                    positions << QPointF(x, 0);
                    x += line.advances[i];
                }
                run.setGlyphIndexes(glyphs);
                run.setPositions(positions);
                const QPointF origin = bounds.topLeft() + line.origin;
                painter.drawGlyphRun(origin, run);
                if (underlined_) {
                    // The underline is drawn by hand as a bar below the baseline. At size 28 it is
                    // 2 thick and starts 3.36 down; at size 14 or less the thickness stays at 1.
                    const double weight = std::max(1.0, fontSize_ / 14);
                    painter.fillRect(
                        QRectF(origin + QPointF(0, fontSize_ * 0.12), QSizeF(line.width, weight)),
                        color_);
                }
            }
            return;
        }
    }
    // Reached when there is no usable face. The underline goes on a copy, so font_ itself stays
    // without it, and Qt wraps the text and centres it vertically.
    QFont f = font_;
    f.setUnderline(underlined_);
    painter.setFont(f);
    painter.setPen(color_);
    painter.drawText(bounds, int(alignment_ | Qt::AlignVCenter) | Qt::TextWordWrap, text_);
}
