/*
 * Lets the user mark a rectangle on a picture and hands back that part of it. The rectangle is
 * held in picture pixels and converted to widget points only for drawing and hit testing, so
 * resizing the widget leaves it unchanged. A mouse press records what was grabbed and the
 * rectangle at that moment, and the moves that follow work from that record in dragTo. New
 * rectangles pass through bounded before they are stored and announced. The controller puts
 * buttons around the canvas and reports one result, cropped or cancelled, through its callbacks.
 */
#include "CropView.h"
#include "platform/TextLabel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

CropView::CropView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("cropView"));
    setAccessibleName(QStringLiteral("Crop area"));
    setAccessibleDescription(QStringLiteral(
        "Drag the corners or edges; arrow keys move the frame, Shift and arrows resize it"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is down, and the cursor could not change
    // on hover.
    setMouseTracking(true);
    setMinimumSize(100, 100);
}

void CropView::setImage(const QImage& image) {
    image_ = image;
    resetCrop();
}

void CropView::resetCrop() {
    // Inset a little, so the handles are plainly there to be dragged.
    const QRectF all(QPointF(0, 0), QSizeF(image_.size()));
    // 4% of the shorter side: a 1000 by 500 picture gets an inset of 20 and so a crop of 960 by
    // 460.
    const double inset = std::min(all.width(), all.height()) * 0.04;
    setCropRect(all.adjusted(inset, inset, -inset, -inset));
}

// Fits any rectangle into the picture. Size is settled before position: once the rectangle is no
// larger than the picture, moving it in from one side cannot push it out at the other. In a
// picture 1000 wide, a rectangle at x 990 with width 10 is widened to 24, ends at 1014, and is
// moved back to start at 976.
QRectF CropView::bounded(QRectF r) const {
    const QRectF all(QPointF(0, 0), QSizeF(image_.size()));
    r = r.normalized();
    // A picture smaller than the usual minimum lowers it: one of 10 by 300 gives a minimum side of
    // 10.
    const double minSide = std::min({kMinimumSide, all.width(), all.height()});
    if (r.width() < minSide)
        r.setWidth(minSide);
    if (r.height() < minSide)
        r.setHeight(minSide);
    if (r.width() > all.width())
        r.setWidth(all.width());
    if (r.height() > all.height())
        r.setHeight(all.height());
    if (r.left() < 0)
        r.moveLeft(0);
    if (r.top() < 0)
        r.moveTop(0);
    if (r.right() > all.right())
        r.moveRight(all.right());
    if (r.bottom() > all.bottom())
        r.moveBottom(all.bottom());
    return r;
}

void CropView::setCropRect(const QRectF& rect) {
    crop_ = bounded(rect);
    // While the ratio is free it follows the rectangle; once locked it stays as it was. The height
    // test avoids a division by zero when there is no picture.
    if (crop_.height() > 0)
        aspect_ = keepAspect_ ? aspect_ : crop_.width() / crop_.height();
    update();
    Q_EMIT cropRectChanged(crop_);
}

void CropView::setKeepsAspectRatio(bool keep) {
    keepAspect_ = keep;
    // Locking takes the proportions of the rectangle as it stands now, not those of the picture.
    if (keep && crop_.height() > 0)
        aspect_ = crop_.width() / crop_.height();
}

QImage CropView::croppedImage() const {
    if (image_.isNull())
        return {};
    // Fractional edges round outward, so partly covered pixels are kept: from 10.4 to 20.2 becomes
    // columns 10 to 20, 11 in all. The intersection guards the picture's border.
    const QRect pixels = crop_.toAlignedRect().intersected(image_.rect());
    QImage out = image_.copy(pixels);
    out.setDevicePixelRatio(image_.devicePixelRatio());
    return out;
}

QRectF CropView::imageArea() const {
    if (image_.isNull())
        return {};
    // The margin leaves space to see and grab the handles when the crop reaches the picture's
    // border.
    const QRectF room = QRectF(rect()).adjusted(20, 20, -20, -20);
    QSizeF fitted = QSizeF(image_.size());
    fitted.scale(room.size(), Qt::KeepAspectRatio);
    return QRectF(room.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted);
}

// Needs a picture, since the scale divides by its width. One factor serves both axes because
// imageArea keeps the proportions. With a 1000 by 500 picture in a 540 by 440 view, the area is
// 500 by 250 at (20, 95) and k is 0.5, so picture point (200, 100) lands on (120, 145).
QPointF CropView::toView(QPointF p) const {
    const QRectF area = imageArea();
    const double k = area.width() / image_.width();
    return area.topLeft() + p * k;
}

// The inverse of toView, with the same need for a picture. Points outside the drawn area give
// coordinates outside the picture, which dragTo clamps.
QPointF CropView::toImage(QPointF p) const {
    const QRectF area = imageArea();
    const double k = area.width() / image_.width();
    return (p - area.topLeft()) / k;
}

void CropView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (image_.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = imageArea();
    p.drawImage(area, image_);
    const QRectF box(toView(crop_.topLeft()), toView(crop_.bottomRight()));
    QPainterPath shade;
    shade.addRect(area);
    shade.addRect(box);
    // With the odd-even rule the crop box, covered by both rectangles, counts as outside, so only
    // the picture around it is darkened.
    shade.setFillRule(Qt::OddEvenFill);
    p.fillPath(shade, QColor(0, 0, 0, 140));
    // Thirds, frame and the corner and edge grips.
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    for (int i = 1; i < 3; ++i) {
        p.drawLine(QPointF(box.left() + box.width() * i / 3, box.top()),
                   QPointF(box.left() + box.width() * i / 3, box.bottom()));
        p.drawLine(QPointF(box.left(), box.top() + box.height() * i / 3),
                   QPointF(box.right(), box.top() + box.height() * i / 3));
    }
    p.setPen(QPen(Qt::white, 1.5));
    p.drawRect(box);
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::SquareCap));
    const double l = 18;
    for (QPointF c : {box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight()}) {
        // The exact comparison works because the corners come from this same box. The sign turns
        // each grip inward along the frame.
        const double dx = c.x() == box.left() ? l : -l;
        const double dy = c.y() == box.top() ? l : -l;
        p.drawLine(c, c + QPointF(dx, 0));
        p.drawLine(c, c + QPointF(0, dy));
    }
    const double e = 10;
    p.drawLine(QPointF(box.center().x() - e, box.top()), QPointF(box.center().x() + e, box.top()));
    p.drawLine(QPointF(box.center().x() - e, box.bottom()),
               QPointF(box.center().x() + e, box.bottom()));
    p.drawLine(QPointF(box.left(), box.center().y() - e),
               QPointF(box.left(), box.center().y() + e));
    p.drawLine(QPointF(box.right(), box.center().y() - e),
               QPointF(box.right(), box.center().y() + e));
}

// Returns a set of Edge bits: a corner gives two, such as Left | Top = 5, and Move comes alone.
// Distances are measured in view points, so the grab zone stays the same size on screen at any
// picture scale.
int CropView::edgesAt(QPointF v) const {
    const QRectF box(toView(crop_.topLeft()), toView(crop_.bottomRight()));
    int edges = None;
    // The distances below are to endless lines, so without this test a point far under the frame
    // but level with its left edge would grab that edge.
    const bool withinX = v.x() > box.left() - kGrab && v.x() < box.right() + kGrab;
    const bool withinY = v.y() > box.top() - kGrab && v.y() < box.bottom() + kGrab;
    if (!withinX || !withinY)
        return None;
    // With a small frame both edges of an axis are in reach: the nearer wins.
    const double dl = std::abs(v.x() - box.left()), dr = std::abs(v.x() - box.right());
    const double dt = std::abs(v.y() - box.top()), db = std::abs(v.y() - box.bottom());
    // With edges at 100 and 130 and the pointer at 112, the distances are 12 and 18, so Left is
    // chosen.
    if (std::min(dl, dr) < kGrab)
        edges |= dl <= dr ? Left : Right;
    if (std::min(dt, db) < kGrab)
        edges |= dt <= db ? Top : Bottom;
    // Edges go first; the inside moves the frame only where no edge is within reach.
    if (edges == None && box.contains(v))
        edges = Move;
    return edges;
}

void CropView::mousePressEvent(QMouseEvent* event) {
    if (image_.isNull() || event->button() != Qt::LeftButton)
        return;
    setFocus(Qt::MouseFocusReason);
    dragging_ = edgesAt(event->position());
    // Resizing starts from this rectangle on each move, so rounding and limits do not add up
    // during a drag.
    startRect_ = crop_;
    // Remembers where inside the frame it was grabbed, so a move does not make its corner jump to
    // the pointer.
    grabOffset_ = toImage(event->position()) - crop_.topLeft();
}

void CropView::mouseMoveEvent(QMouseEvent* event) {
    if (image_.isNull())
        return;
    // No drag is running, so the move only picks the cursor. Corners are compared as whole sets
    // before the single-edge masks, which would match them too.
    if (!dragging_) {
        const int edges = edgesAt(event->position());
        if (edges == Move)
            setCursor(Qt::SizeAllCursor);
        else if (edges == (Left | Top) || edges == (Right | Bottom))
            setCursor(Qt::SizeFDiagCursor);
        else if (edges == (Right | Top) || edges == (Left | Bottom))
            setCursor(Qt::SizeBDiagCursor);
        else if (edges & (Left | Right))
            setCursor(Qt::SizeHorCursor);
        else if (edges & (Top | Bottom))
            setCursor(Qt::SizeVerCursor);
        else
            unsetCursor();
        return;
    }
    dragTo(toImage(event->position()));
}

void CropView::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = None;
}

// Applies the current drag for a pointer position in picture pixels. It expects dragging_ to be
// set: Move shifts the present frame, while edge bits resize startRect_.
void CropView::dragTo(QPointF at) {
    const QRectF all(QPointF(0, 0), QSizeF(image_.size()));
    // A pointer beyond the picture acts as if it were on the border.
    at.setX(std::clamp(at.x(), 0.0, all.width()));
    at.setY(std::clamp(at.y(), 0.0, all.height()));
    if (dragging_ == Move) {
        QRectF r = crop_;
        r.moveTopLeft(at - grabOffset_);
        setCropRect(r);
        return;
    }
    QRectF r = startRect_;
    const double minSide = kMinimumSide;
    if (dragging_ & Left)
        r.setLeft(std::min(at.x(), r.right() - minSide));
    if (dragging_ & Right)
        r.setRight(std::max(at.x(), r.left() + minSide));
    if (dragging_ & Top)
        r.setTop(std::min(at.y(), r.bottom() - minSide));
    if (dragging_ & Bottom)
        r.setBottom(std::max(at.y(), r.top() + minSide));
    if (keepAspect_ && aspect_ > 0) {
        const bool horizontal = dragging_ & (Left | Right);
        const bool vertical = dragging_ & (Top | Bottom);
        // Corners follow the larger pull; edges grow the other side about the centre.
        double w = r.width(), h = r.height();
        if (horizontal && vertical) {
            // With a ratio of 2 and a pull to 300 by 100, the width asks for a height of 150, so
            // the result is 300 by 150.
            if (w / aspect_ > h)
                h = w / aspect_;
            else
                w = h * aspect_;
        } else if (horizontal) {
            h = w / aspect_;
        } else {
            w = h * aspect_;
        }
        // Never past the picture: shrink both until it fits.
        const double fit = std::min({1.0, all.width() / w, all.height() / h});
        w *= fit;
        h *= fit;
        // The anchor is the point that holds still: the opposite corner for a corner drag, the
        // middle of the opposite edge for an edge drag.
        const QPointF anchor((dragging_ & Left)    ? r.right()
                             : (dragging_ & Right) ? r.left()
                                                   : r.center().x(),
                             (dragging_ & Top)      ? r.bottom()
                             : (dragging_ & Bottom) ? r.top()
                                                    : r.center().y());
        double left = (dragging_ & Left)    ? anchor.x() - w
                      : (dragging_ & Right) ? anchor.x()
                                            : anchor.x() - w / 2;
        double top = (dragging_ & Top)      ? anchor.y() - h
                     : (dragging_ & Bottom) ? anchor.y()
                                            : anchor.y() - h / 2;
        r = QRectF(left, top, w, h);
        const double keep = aspect_;
        // This path does not go through setCropRect, so it has to repaint and emit the signal
        // itself.
        crop_ = bounded(r);
        aspect_ = keep;
        update();
        Q_EMIT cropRectChanged(crop_);
        return;
    }
    // In a picture narrower than the minimum side the limits above can reach past the border; the
    // intersection trims that.
    setCropRect(r.intersected(all));
}

void CropView::keyPressEvent(QKeyEvent* event) {
    // One hundredth of the picture's width, at least one pixel: 40 for a picture 4000 wide.
    // Vertical steps use the same length.
    const double step = std::max(1.0, image_.width() / 100.0);
    QPointF d;
    switch (event->key()) {
    case Qt::Key_Left:
        d = {-step, 0};
        break;
    case Qt::Key_Right:
        d = {step, 0};
        break;
    case Qt::Key_Up:
        d = {0, -step};
        break;
    case Qt::Key_Down:
        d = {0, step};
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    QRectF r = crop_;
    if (event->modifiers() & Qt::ShiftModifier) {
        // The top left corner stays put. With a locked ratio of 2, a width going from 200 to 210
        // sets the height to 105.
        r.setWidth(r.width() + d.x());
        r.setHeight(keepAspect_ ? r.width() / aspect_ : r.height() + d.y());
    } else {
        r.translate(d);
    }
    const double keep = aspect_;
    setCropRect(r);
    if (keepAspect_)
        aspect_ = keep;
}

CropViewController::CropViewController(const QImage& image) {
    setObjectName(QStringLiteral("CropViewController"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 47, 0, 34);
    column->setSpacing(0);

    auto* top = new QHBoxLayout();
    top->setContentsMargins(16, 6, 16, 6);
    auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cropCancel"));
    cancelButton->setAccessibleName(QStringLiteral("Cancel"));
    auto* title = newLabel(QStringLiteral("Crop"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 17px; font-weight: 600;"));
    auto* doneButton = new QPushButton(QStringLiteral("Done"), this);
    doneButton->setObjectName(QStringLiteral("cropDone"));
    doneButton->setAccessibleName(QStringLiteral("Done"));
    for (auto* b : {cancelButton, doneButton}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral(
            "QPushButton { color: #FFD60A; font-size: 17px; border: none; padding: 6px; }"));
    }
    // setStyleSheet replaces the whole sheet, so the shared style is read back and the bold rule
    // added to it.
    doneButton->setStyleSheet(doneButton->styleSheet() +
                              QStringLiteral("QPushButton { font-weight: 600; }"));
    top->addWidget(cancelButton);
    top->addWidget(title, 1);
    top->addWidget(doneButton);
    column->addLayout(top);

    view_ = new CropView(this);
    view_->setImage(image);
    column->addWidget(view_, 1);

    auto* bottom = new QHBoxLayout();
    bottom->setContentsMargins(16, 10, 16, 6);
    keepAspect_ = new QCheckBox(QStringLiteral("Keep aspect"), this);
    keepAspect_->setObjectName(QStringLiteral("cropKeepAspect"));
    keepAspect_->setAccessibleName(QStringLiteral("Keep aspect ratio"));
    keepAspect_->setStyleSheet(QStringLiteral("color: white; font-size: 15px;"));
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    reset->setObjectName(QStringLiteral("cropReset"));
    reset->setAccessibleName(QStringLiteral("Reset crop"));
    reset->setFlat(true);
    reset->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; font-size: 15px; border: none; padding: 6px; }"));
    bottom->addWidget(keepAspect_);
    bottom->addStretch(1);
    bottom->addWidget(reset);
    column->addLayout(bottom);

    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(doneButton, &QPushButton::clicked, this, [this] { done(); });
    connect(reset, &QPushButton::clicked, view_, &CropView::resetCrop);
    connect(keepAspect_, &QCheckBox::toggled, view_, &CropView::setKeepsAspectRatio);
}

// Shares answered_ with cancel, so whichever comes first wins. The flag is set before the
// callback, so a call made from inside it does nothing. Closing the screen is left to the
// callback.
void CropViewController::done() {
    if (answered_)
        return;
    answered_ = true;
    if (didCropToImage)
        didCropToImage(this, view_->croppedImage());
}

void CropViewController::cancel() {
    if (answered_)
        return;
    answered_ = true;
    if (didCancel)
        didCancel(this);
}

void CropViewController::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}
