/*
 * Scans paper pages from a camera by alternating between a live view and a review of one taken
 * picture. Each processed frame arrives with the page outline found in it and a small picture of
 * the page's content; frameArrived() compares these with earlier ones and calls capture() once a
 * new page has held still. Capturing freezes the frame and its corners for review, where the
 * preview sends corner drags back to the screen. Keeping crops the page and adds it to the list,
 * and saving hands the list to the presenter. The state members drive every button and hint
 * through refreshButtons().
 */
#include "DocumentCameraVC.h"
#include "TextLabel.h"

#include "CaptureSession.h"
#include "Images.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <any>
#include <cmath>

namespace {

// The result of processing one frame, passed to the result handler inside a std::any. Without an
// outline, content stays null.
struct Found {
    QImage frame;
    std::optional<PageDetector::Quad> quad;
    QImage content; // a small grey picture of what lies on the page
};

// What is on the page, small enough to compare frame with frame: the middle of its
// outline (clear of its edges and of the desk), averaged down to 48 × 64 grey levels.
QImage pageContent(const QImage& frame, const PageDetector::Quad& quad) {
    QRectF box = quad.polygon().boundingRect();
    // Cuts a fifth off each side: a box of 500 × 700 leaves its middle 300 × 420.
    box.adjust(box.width() * 0.2, box.height() * 0.2, -box.width() * 0.2, -box.height() * 0.2);
    const QRect area = box.toAlignedRect().intersected(frame.rect());
    // Too little is left to compare. The null picture makes differentPage() answer false, so the
    // outline alone then decides.
    if (area.width() < 8 || area.height() < 8)
        return {};
    // The aspect ratio is ignored so that each picture comes out the same size and two of them can
    // be compared pixel by pixel.
    return frame.copy(area)
        .scaled(48, 64, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_Grayscale8);
}

// Whether two page pictures show different pages: their grey levels, each taken about
// its own mean (so a change of light is no change of page), differ on average by more
// than a camera's noise and a slight shift of the outline make.
bool differentPage(const QImage& a, const QImage& b) {
    // With nothing to compare there is no sign of a change, so the answer is no.
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return false;
    auto mean = [](const QImage& image) {
        double sum = 0;
        for (int y = 0; y < image.height(); ++y) {
            const uchar* line = image.constScanLine(y);
            for (int x = 0; x < image.width(); ++x)
                sum += line[x];
        }
        return sum / (image.width() * image.height());
    };
    const double ma = mean(a), mb = mean(b);
    double diff = 0;
    for (int y = 0; y < a.height(); ++y) {
        const uchar* la = a.constScanLine(y);
        const uchar* lb = b.constScanLine(y);
        // A pixel of 130 in a picture averaging 120 and one of 160 in a picture averaging 150 both
        // lie 10 above their mean and add nothing.
        for (int x = 0; x < a.width(); ++x)
            diff += std::abs((la[x] - ma) - (lb[x] - mb));
    }
    constexpr double kDifferentPage = 10.0; // mean grey-level difference out of 255
    return diff / (a.width() * a.height()) > kDifferentPage;
}

// Corners this close (a share of the frame's diagonal) count as holding still.
constexpr double kSteadyShare = 0.015;
// Diameter of a corner handle in view pixels; the reach for grabbing one is derived from it.
constexpr int kHandle = 22;

// The farthest any corner has moved, in frame pixels. Corners are matched by index, so both
// outlines must list them in the same order. Taking the largest distance means one moving corner
// is enough to break a hold.
double drift(const PageDetector::Quad& a, const PageDetector::Quad& b) {
    double most = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF d = a.corners[i] - b.corners[i];
        most = std::max(most, std::hypot(d.x(), d.y()));
    }
    return most;
}

// The selectors match the object names given in build(), so renaming a widget there drops its
// style.
const char* kStyle = R"(
QPushButton#cameraBar { background: transparent; border: none; color: #FFFFFF; font-size: 17px;
                        padding: 8px 4px; }
QPushButton#cameraBar:disabled { color: #6E6F78; }
QPushButton#autoBtn { background: rgba(255,255,255,0.16); border: none; border-radius: 14px;
                      color: #FFFFFF; font-size: 13px; padding: 5px 12px; }
QPushButton#autoBtn:checked { background: #FFD60A; color: #14151F; }
QPushButton#shutterBtn { background: #FFFFFF; border: 5px solid #8E8E93; border-radius: 36px; }
QPushButton#shutterBtn:pressed { background: #D8D8DC; }
QPushButton#reviewBtn { background: rgba(255,255,255,0.16); border: none; border-radius: 12px;
                        color: #FFFFFF; font-size: 16px; padding: 10px 18px; }
QPushButton#keepBtn { background: #5B5FEF; border: none; border-radius: 12px; color: #FFFFFF;
                      font-size: 16px; font-weight: 600; padding: 10px 18px; }
QLabel#cameraHint { color: #FFFFFF; background: rgba(0,0,0,0.55); border-radius: 12px;
                    padding: 4px 12px; font-size: 14px; }
)";

} // namespace

// The camera picture with the page outlined; in review, the taken picture with four
// handles to drag onto the page's corners.
class DocumentCameraPreview : public QWidget {
public:
    explicit DocumentCameraPreview(DocumentCameraVC* owner) : QWidget(owner), owner_(owner) {
        // Move events then arrive only while a button is held, which is all that dragging needs.
        setMouseTracking(false);
        setAccessibleName(QStringLiteral("Camera preview"));
    }

    QImage frame;
    std::optional<PageDetector::Quad> quad;
    bool review = false;
    std::array<QPointF, 4> corners; // review corners in frame pixels

    // Where the frame is drawn: as large as fits, centred, with its proportions kept. A 1000 × 500
    // frame in a 400 × 400 view takes 400 × 200, starting at (0, 100). Both conversions below go
    // through this rectangle, so drawing and dragging agree; they need a frame to be set, since
    // they divide by its size or the rectangle's.
    QRectF shownRect() const {
        if (frame.isNull())
            return {};
        const QSizeF size = QSizeF(frame.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
        return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    }
    QPointF toView(QPointF p) const {
        const QRectF r = shownRect();
        return r.topLeft() +
               QPointF(p.x() * r.width() / frame.width(), p.y() * r.height() / frame.height());
    }
    // The inverse of toView(): in the example above, view point (200, 200) becomes frame point
    // (500, 250). A point outside the picture gives coordinates outside the frame, which
    // setReviewCorner() limits.
    QPointF toFrame(QPointF p) const {
        const QRectF r = shownRect();
        return QPointF((p.x() - r.left()) * frame.width() / r.width(),
                       (p.y() - r.top()) * frame.height() / r.height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        if (frame.isNull())
            return;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::Antialiasing);
        p.drawImage(shownRect(), frame);
        // Review shows the corners being dragged, even if a live outline is still stored; the live
        // view shows the detected outline, if there is one.
        std::optional<std::array<QPointF, 4>> outline;
        if (review)
            outline = corners;
        else if (quad)
            outline = quad->corners;
        if (!outline)
            return;
        QPolygonF polygon;
        for (const QPointF& c : *outline)
            polygon << toView(c);
        p.setPen(QPen(QColor(0x5B, 0x9F, 0xFF), 3));
        p.setBrush(QColor(0x5B, 0x9F, 0xFF, review ? 30 : 70));
        p.drawPolygon(polygon);
        if (!review)
            return;
        for (const QPointF& c : polygon) {
            p.setPen(QPen(Qt::white, 3));
            p.setBrush(QColor(0x5B, 0x5F, 0xEF));
            p.drawEllipse(c, kHandle / 2.0, kHandle / 2.0);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        dragging_ = -1;
        if (!review)
            return;
        // A corner can be grabbed from less than 33 view pixels away (22 × 1.5). Lowering the
        // limit with each hit leaves the closest corner chosen. Measuring in the view keeps the
        // reach the same whatever the frame's resolution.
        double nearest = kHandle * 1.5;
        for (int i = 0; i < 4; ++i) {
            const QPointF d = toView(corners[i]) - event->position();
            if (std::hypot(d.x(), d.y()) < nearest) {
                nearest = std::hypot(d.x(), d.y());
                dragging_ = i;
            }
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // The move goes through the owner, which limits the point to the picture, stores it in
        // this widget's corners and repaints.
        if (dragging_ >= 0)
            owner_->setReviewCorner(dragging_, toFrame(event->position()));
    }
    void mouseReleaseEvent(QMouseEvent*) override { dragging_ = -1; }

private:
    DocumentCameraVC* owner_;
    // Index of the corner being dragged, or -1 for none.
    int dragging_ = -1;
};

DocumentCameraVC::DocumentCameraVC() : DocumentCameraVC(CaptureSession::makeDefault()) {}

// Takes over the session, which may be null; each use of it below checks for that.
DocumentCameraVC::DocumentCameraVC(std::unique_ptr<CaptureSession> session)
    : session_(std::move(session)) {
    setObjectName(QStringLiteral("documentCamera"));
    setStyleSheet(QString::fromLatin1(kStyle));
    // The widgets must exist before the handler is installed, because an arriving frame updates
    // the preview and the buttons.
    build();
    if (session_) {
        // The unique_ptr owns the session, so no Qt parent may delete it as well.
        session_->setParent(nullptr);
        // The first function does the detection from the frame alone and touches no member of this
        // screen; the second brings its result into the screen's state.
        session_->setProcessor(
            [](const QImage& frame) -> std::any {
                Found found{frame, PageDetector::detect(frame), {}};
                if (found.quad)
                    found.content = pageContent(frame, *found.quad);
                return found;
            },
            [this](const std::any& result) {
                // The pointer form of any_cast gives null for a result of another type, which is
                // then ignored instead of throwing.
                if (const auto* found = std::any_cast<Found>(&result)) {
                    // Must be set before frameArrived(), which compares it with the content of the
                    // taken and the steady page.
                    liveContent_ = found->content;
                    frameArrived(found->frame, found->quad);
                }
            });
    }
}

DocumentCameraVC::~DocumentCameraVC() {
    // Stopped while the members still exist, since the result handler writes to them.
    if (session_)
        session_->stop();
}

bool DocumentCameraVC::isSupported() const {
    return session_ && session_->isSupported();
}

void DocumentCameraVC::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 44, 0, 24);
    column->setSpacing(8);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(16, 0, 16, 0);
    cancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    cancelBtn->setObjectName(QStringLiteral("cameraBar"));
    cancelBtn->setAccessibleName(QStringLiteral("Cancel"));
    autoBtn = new QPushButton(QStringLiteral("Auto"), this);
    autoBtn->setObjectName(QStringLiteral("autoBtn"));
    autoBtn->setCheckable(true);
    autoBtn->setChecked(true);
    autoBtn->setAccessibleName(QStringLiteral("Take pages automatically"));
    saveBtn = new QPushButton(QStringLiteral("Save"), this);
    saveBtn->setObjectName(QStringLiteral("cameraBar"));
    saveBtn->setAccessibleName(QStringLiteral("Save"));
    bar->addWidget(cancelBtn);
    bar->addStretch(1);
    bar->addWidget(autoBtn);
    bar->addStretch(1);
    bar->addWidget(saveBtn);
    column->addLayout(bar);

    preview_ = new DocumentCameraPreview(this);
    column->addWidget(preview_, 1);

    hint_ = newLabel(this);
    hint_->setObjectName(QStringLiteral("cameraHint"));
    hint_->setAlignment(Qt::AlignCenter);
    column->addWidget(hint_, 0, Qt::AlignHCenter);

    strip_ = new QWidget(this);
    strip_->setFixedHeight(64);
    stripLayout_ = new QHBoxLayout(strip_);
    stripLayout_->setContentsMargins(16, 0, 16, 0);
    stripLayout_->setSpacing(6);
    // This stretch stays the last item and keeps the thumbnails to the left; refreshStrip()
    // inserts before it and counts on it being there.
    stripLayout_->addStretch(1);
    column->addWidget(strip_);

    auto* controls = new QHBoxLayout;
    controls->setContentsMargins(20, 0, 20, 0);
    retakeBtn = new QPushButton(QStringLiteral("Retake"), this);
    retakeBtn->setObjectName(QStringLiteral("reviewBtn"));
    retakeBtn->setAccessibleName(QStringLiteral("Retake"));
    shutterBtn = new QPushButton(this);
    shutterBtn->setObjectName(QStringLiteral("shutterBtn"));
    shutterBtn->setFixedSize(72, 72);
    shutterBtn->setAccessibleName(QStringLiteral("Take Photo"));
    keepBtn = new QPushButton(QStringLiteral("Keep Scan"), this);
    keepBtn->setObjectName(QStringLiteral("keepBtn"));
    keepBtn->setAccessibleName(QStringLiteral("Keep Scan"));
    controls->addWidget(retakeBtn);
    controls->addStretch(1);
    controls->addWidget(shutterBtn);
    controls->addStretch(1);
    controls->addWidget(keepBtn);
    column->addLayout(controls);

    connect(cancelBtn, &QPushButton::clicked, this, [this] { cancelTapped(); });
    connect(saveBtn, &QPushButton::clicked, this, [this] { save(); });
    connect(autoBtn, &QPushButton::toggled, this, [this](bool on) { setAutoCapture(on); });
    connect(shutterBtn, &QPushButton::clicked, this, [this] { capture(); });
    connect(retakeBtn, &QPushButton::clicked, this, [this] { retake(); });
    connect(keepBtn, &QPushButton::clicked, this, [this] { keep(); });
    // Comes last because it sets the visibility, enabling and text of the widgets made above.
    showReview(false);
}

QString DocumentCameraVC::hint() const {
    return hint_ ? hint_->text() : QString();
}

void DocumentCameraVC::viewDidAppear() {
    if (!session_)
        return;
    if (!session_->start()) {
        // The source's own explanation is preferred; a missing source or an empty explanation
        // falls back to the general sentence.
        const QString problem = session_->source() ? session_->source()->problem() : QString();
        failWithError(problem.isEmpty() ? QStringLiteral("The camera could not be started.")
                                        : problem);
    }
}

void DocumentCameraVC::viewWillDisappear() {
    if (session_)
        session_->stop();
}

void DocumentCameraVC::setAutoCapture(bool on) {
    autoCapture_ = on;
    // When the button itself started this call, its state already matches, so no second toggled
    // signal follows.
    autoBtn->setChecked(on);
    autoBtn->setText(on ? QStringLiteral("Auto") : QStringLiteral("Manual"));
    // Makes the hold start afresh, so time spent still in manual mode does not trigger a picture
    // the moment Auto is switched on.
    steadyQuad_.reset();
    refreshButtons();
}

void DocumentCameraVC::frameArrived(const QImage& frame,
                                    const std::optional<PageDetector::Quad>& quad) {
    // Frames that arrive during review are dropped, so the picture under the handles does not
    // change.
    if (reviewing_)
        return;
    lastFrame_ = frame;
    liveQuad_ = quad;
    preview_->frame = frame;
    preview_->quad = quad;
    preview_->update();
    if (!quad) {
        // Losing the outline ends the hold and also forgets the taken page, so the same page can
        // be taken again when it comes back.
        steadyQuad_.reset();
        taken_.reset();
        refreshButtons();
        return;
    }
    // Both movement limits grow with the picture. A 1200 × 1600 frame has a diagonal of 2000, so a
    // hold allows 30 pixels of drift and a taken page counts as gone beyond 120.
    const double diagonal = std::hypot(frame.width(), frame.height());
    // The page taken is not taken again; it counts as gone once it moves away, or once
    // another page lies in its place (a page turned in a book or a pile: the outline
    // stays where it was, what is on it changes).
    if (taken_ && (drift(*taken_, *quad) > 4 * kSteadyShare * diagonal ||
                   differentPage(takenContent_, liveContent_)))
        taken_.reset();
    // Holding still means the outline and what is on the page: a page being turned is
    // not taken half-way.
    if (!steadyQuad_ || drift(*steadyQuad_, *quad) > kSteadyShare * diagonal ||
        differentPage(steadyContent_, liveContent_)) {
        // The reference stays the one from the start of the hold, not the previous frame, so a
        // slow creep adds up and restarts the clock.
        steadyQuad_ = quad;
        steadyContent_ = liveContent_;
        steadyFor_.start();
    } else if (autoCapture_ && !taken_ && steadyFor_.elapsed() >= kSteadyMs) {
        // capture() switches to review and refreshes the buttons itself, hence the return.
        capture();
        return;
    }
    refreshButtons();
}

// Reached from the shutter button and from a completed hold. It does not look at taken_, so the
// shutter can take the same page again.
void DocumentCameraVC::capture() {
    if (reviewing_ || lastFrame_.isNull())
        return;
    reviewFrame_ = lastFrame_;
    // Remembered from here on, whether the picture is kept or retaken, so automatic capture waits
    // for the page to go. It is empty when no page was found.
    taken_ = liveQuad_;
    takenContent_ = liveContent_;
    // Without a page found, the whole picture is the page until the corners are moved.
    const QRectF all(QPointF(0, 0), QSizeF(reviewFrame_.size()));
    // Listed clockwise from the top left, so the outline drawn through them does not cross itself.
    preview_->corners = liveQuad_ ? liveQuad_->corners
                                  : std::array<QPointF, 4>{all.topLeft(), all.topRight(),
                                                           all.bottomRight(), all.bottomLeft()};
    showReview(true);
}

void DocumentCameraVC::keep() {
    if (!reviewing_)
        return;
    // Dragging may have carried corners past one another, so the quad is built through ordered()
    // rather than from the stored order.
    const QImage page =
        PageDetector::crop(reviewFrame_, PageDetector::Quad::ordered(preview_->corners));
    // A crop that yields no picture adds no page, but the review still ends.
    if (!page.isNull())
        pages_.append(page);
    showReview(false);
    refreshStrip();
}

// Goes back to the live view and leaves the pages kept so far as they are.
void DocumentCameraVC::retake() {
    if (reviewing_)
        showReview(false);
}

void DocumentCameraVC::save() {
    if (pages_.isEmpty())
        return;
    // The camera stops before the outcome is reported, because the presenter may dismiss this
    // screen from the callback.
    if (session_)
        session_->stop();
    finishWithScan(DocumentCameraScan{pages_});
}

void DocumentCameraVC::cancelTapped() {
    if (session_)
        session_->stop();
    cancel();
}

std::array<QPointF, 4> DocumentCameraVC::reviewCorners() const {
    return preview_->corners;
}

void DocumentCameraVC::setReviewCorner(int index, QPointF framePoint) {
    if (!reviewing_ || index < 0 || index > 3)
        return;
    // Keeps the corner on a pixel of the taken picture: with a width of 1000, an x of 1200 becomes
    // 999 and -5 becomes 0.
    preview_->corners[index] =
        QPointF(std::clamp(framePoint.x(), 0.0, double(reviewFrame_.width() - 1)),
                std::clamp(framePoint.y(), 0.0, double(reviewFrame_.height() - 1)));
    preview_->update();
}

void DocumentCameraVC::showReview(bool on) {
    reviewing_ = on;
    preview_->review = on;
    // On leaving review the old picture stays in the preview until the next live frame replaces
    // it.
    if (on)
        preview_->frame = reviewFrame_;
    // Time spent in review must not count as holding still, so the next live frame begins a new
    // hold.
    steadyQuad_.reset();
    preview_->update();
    refreshButtons();
}

void DocumentCameraVC::refreshStrip() {
    while (stripLayout_->count() > 1)
        delete stripLayout_->takeAt(0)->widget();
    for (int i = 0; i < pages_.size(); ++i) {
        auto* thumb = newLabel(strip_);
        // Leaves exactly 40 × 56 for the picture inside the 2 pixel border.
        thumb->setFixedSize(44, 60);
        thumb->setAccessibleName(QStringLiteral("Page %1").arg(i + 1));
        thumb->setStyleSheet(QStringLiteral("border: 2px solid #FFFFFF; background: #FFFFFF;"));
        thumb->setPixmap(QPixmap::fromImage(
            pages_[i].scaled(40, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        thumb->setAlignment(Qt::AlignCenter);
        stripLayout_->insertWidget(i, thumb);
    }
    refreshButtons();
}

// Derives the controls and the hint from the current state, so it has to run after a change to the
// review, the pages, the last frame, the outline or the capture mode.
void DocumentCameraVC::refreshButtons() {
    shutterBtn->setVisible(!reviewing_);
    autoBtn->setVisible(!reviewing_);
    retakeBtn->setVisible(reviewing_);
    keepBtn->setVisible(reviewing_);
    shutterBtn->setEnabled(!lastFrame_.isNull());
    // Disabled during review, so the picture on screen has to be kept or retaken before saving.
    saveBtn->setEnabled(!pages_.isEmpty() && !reviewing_);
    saveBtn->setText(pages_.isEmpty() ? QStringLiteral("Save")
                                      : QStringLiteral("Save (%1)").arg(pages_.size()));
    // The first matching case wins, so the order matters: review hides the live hints, and a page
    // already taken asks for the next one before "Hold still" can appear.
    QString hint;
    if (reviewing_)
        hint = QStringLiteral("Drag the corners onto the page");
    else if (lastFrame_.isNull())
        hint = QStringLiteral("Starting the camera…");
    else if (!liveQuad_)
        hint = QStringLiteral("Position the document in view");
    else if (autoCapture_ && taken_)
        hint = QStringLiteral("Turn to the next page");
    else if (autoCapture_)
        hint = QStringLiteral("Hold still…");
    else
        hint = QStringLiteral("Ready");
    hint_->setText(hint);
}

void DocumentCameraVC::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), QColor(0x0B, 0x0B, 0x0F));
}
