/*
 * Pages are rendered on worker threads and the results kept on the main thread, while painting
 * uses only what is already there. Every page change passes through setCurrent, which asks for the
 * page; when its drawing arrives, the neighbours are asked for. Anything that makes old drawings
 * useless, such as a new size, new margins or changed pages, goes through forgetDrawings, which
 * raises a generation number so that late results are dropped. Workers read the shared wanted_
 * value before starting and touch the view only after coming back to the main thread.
 */
#include "PdfView.h"

#include "ActivityIndicatorView.h"
#include "Dispatch.h"
#include "Images.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVariantAnimation>

namespace {
// The button style sheet's 18px radius is half of this, which makes the buttons round; change both
// together.
constexpr int kButtonSide = 36;
// A drag this far across the view (as a share of its width) turns the page.
constexpr qreal kTurnShare = 0.18;
constexpr int kSettleMs = 180;
} // namespace

PdfView::PdfView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Document pages"));
    auto makeButton = [this](const char* symbol, const QString& name) {
        auto* button = new QPushButton(this);
        button->setIcon(Images::icon(QString::fromLatin1(symbol), QSize(18, 18)));
        button->setIconSize(QSize(18, 18));
        button->setFixedSize(kButtonSide, kButtonSide);
        button->setAccessibleName(name);
        button->setToolTip(name);
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::NoFocus); // the view itself takes the keys
        button->setStyleSheet(QStringLiteral(
            "QPushButton { background: rgba(255,255,255,0.85); border: 1px solid #E8E9F1;"
            " border-radius: 18px; }"
            "QPushButton:pressed { background: #E9E9FD; }"));
        return button;
    };
    previous_ = makeButton("chevron.left", QStringLiteral("Previous page"));
    previous_->setObjectName(QStringLiteral("previousPageBtn"));
    next_ = makeButton("chevron.right", QStringLiteral("Next page"));
    next_->setObjectName(QStringLiteral("nextPageBtn"));
    connect(previous_, &QPushButton::clicked, this, [this] { goToPreviousPage(); });
    connect(next_, &QPushButton::clicked, this, [this] { goToNextPage(); });
    indicator_ = new ActivityIndicatorView(this, QColor(0x8E, 0x8E, 0x93));
    indicator_->setObjectName(QStringLiteral("pageActivityIndicator"));
    indicator_->setAccessibleName(QStringLiteral("Drawing the page"));
    indicator_->setFixedSize(44, 44);
    // A drag that starts on the spinner still reaches the view below it.
    indicator_->setAttribute(Qt::WA_TransparentForMouseEvents);
    indicator_->hide();
    updateButtons();
}

PdfView::~PdfView() = default;

// Clearing drawing_ lets a page be asked for again while an old job for it still runs. The raised
// generation makes that job's result be ignored, so the two cannot mix.
void PdfView::forgetDrawings() {
    // What is drawn from now on is drawn for this size.
    drawnFor_ = size();
    drawn_.clear();
    drawing_.clear();
    ++generation_;
    noteWanted();
}

// Packs both numbers into one atomic so a worker never sees a new generation with an old page:
// generation 3 on page 5 is stored as 3 in the high half and 5 in the low half. A negative index
// is stored as 0. Call it after each change to either number.
void PdfView::noteWanted() {
    wanted_->store((static_cast<long long>(generation_) << 32) |
                   static_cast<unsigned>(qMax(current_, 0)));
}

void PdfView::setDocument(std::shared_ptr<PdfDocument> document) {
    document_ = std::move(document);
    forgetDrawings();
    // The index set next is 0 or -1, so -2 always differs from it.
    current_ = -2; // so that setCurrent reports the new page even at the same index
    setCurrent(document_ && document_->pageCount() > 0 ? 0 : -1);
}

PdfPagePtr PdfView::currentPage() const {
    return document_ ? document_->pageAt(current_) : nullptr;
}

void PdfView::goToPage(int index) {
    if (!document_ || index < 0 || index >= document_->pageCount() || index == current_)
        return;
    setCurrent(index);
}

void PdfView::goToNextPage() {
    goToPage(current_ + 1);
}

void PdfView::goToPreviousPage() {
    goToPage(current_ - 1);
}

void PdfView::setPageBreakMargins(QMargins margins) {
    margins_ = margins;
    forgetDrawings();
    update();
}

// The drawings go even if the index stays, since another page may now be at that index. With 5
// pages, the last one shown and two removed, index 4 becomes 2 and pageChanged is emitted; an
// index that still fits emits nothing. A view at -1 moves to page 0 once there are pages.
void PdfView::documentChanged() {
    forgetDrawings();
    draw(current_);
    placeIndicator();
    const int count = document_ ? document_->pageCount() : 0;
    const int clamped = count == 0 ? -1 : qBound(0, current_, count - 1);
    if (clamped != current_)
        setCurrent(clamped);
    else {
        updateButtons();
        update();
    }
}

void PdfView::setCurrent(int index) {
    const bool changed = index != current_;
    current_ = index;
    // Must follow the change of current_ and come before draw, or the worker would judge the new
    // request by the page just left.
    noteWanted();
    dragOffset_ = 0;
    updateButtons();
    update();
    // The page on screen is asked first; its neighbours follow once it is drawn.
    const PdfPagePtr page = currentPage();
    if (page && drawn_.count(page.get()))
        prefetchAround(index);
    else
        draw(index);
    placeIndicator();
    // Emitted last, so that listeners find the index, buttons and indicator already up to date.
    if (changed)
        Q_EMIT pageChanged(current_);
}

// Fits the page inside the margins and centres it. A 600 × 800 page in a 400 × 600 box becomes 400
// × 533.3 with 33.3 above and below. The result is empty when there is no page or no room, and
// callers take that as nothing to draw.
QRectF PdfView::pageRectFor(int index) const {
    const PdfPagePtr page = document_ ? document_->pageAt(index) : nullptr;
    if (!page)
        return {};
    const QRectF box = QRectF(rect()).marginsRemoved(margins_);
    const QSizeF size = page->bounds().size();
    if (box.isEmpty() || size.isEmpty())
        return {};
    const QSizeF fitted = size.scaled(box.size(), Qt::KeepAspectRatio);
    return QRectF(box.left() + (box.width() - fitted.width()) / 2,
                  box.top() + (box.height() - fitted.height()) / 2, fitted.width(),
                  fitted.height());
}

QRectF PdfView::pageRect() const {
    return pageRectFor(current_);
}

qreal PdfView::scaleFactor() const {
    const PdfPagePtr page = currentPage();
    const QRectF shown = pageRect();
    if (!page || shown.isEmpty())
        return 1.0;
    // The fit keeps the aspect ratio, so the width alone gives the scale for both directions.
    return shown.width() / page->bounds().width();
}

// The pointer leads into drawn_ and is good only until that entry is erased, so use it at once and
// don't keep it.
const PdfView::Drawn* PdfView::drawnPage(int index) {
    const PdfPagePtr page = document_ ? document_->pageAt(index) : nullptr;
    if (!page)
        return nullptr;
    if (auto found = drawn_.find(page.get()); found != drawn_.end())
        return &found->second;
    draw(index);
    return nullptr;
}

// Measuring a page against the budget and drawing it both run on the pool: either can take
// long, and the renderer's lock must never be waited for on this thread.
void PdfView::draw(int index) {
    const PdfPagePtr page = document_ ? document_->pageAt(index) : nullptr;
    if (!page || drawn_.count(page.get()) || drawing_.count(page.get()))
        return;
    const QSizeF size = pageRectFor(index).size();
    if (size.isEmpty())
        return;
    // Marks the page as asked for, so repeated paints don't queue the same work again. The mark
    // goes when the job reports back or the drawings are forgotten.
    drawing_[page.get()] = true;
    const qreal scale = devicePixelRatioF();
    const int generation = generation_;
    QPointer<PdfView> weakSelf(this);
    // Everything the worker needs is copied here, because it may not touch the widget. Holding
    // page keeps the map key valid, and the shared wanted_ outlives the view if that is destroyed
    // first.
    Dispatch::onGlobal([weakSelf, page, index, size, scale, generation, wanted = wanted_] {
        const long long now = wanted->load();
        // Skips work that waited too long in the queue: with page 10 on screen, a job for page 7
        // ends here, while one for page 8 goes on. The mark in drawing_ is still removed, or the
        // page could not be asked for again in this generation.
        if (int(now >> 32) != generation || qAbs(int(now & 0xffffffff) - index) > 2) {
            Dispatch::onMain([weakSelf, page, generation] {
                if (weakSelf && weakSelf->generation_ == generation)
                    weakSelf->drawing_.erase(page.get());
            });
            return;
        }
        Drawn drawn;
        drawn.problem = page->drawProblem();
        // Only a page without a problem is rendered, so a result holds either a reason or the
        // outcome of rendering.
        if (drawn.problem.isEmpty())
            drawn.image = page->thumbnail(size, scale);
        Dispatch::onMain([weakSelf, page, drawn, generation] {
            // With a newer generation the mark in drawing_ may belong to a newer job for the same
            // page, so nothing is touched.
            if (!weakSelf || weakSelf->generation_ != generation)
                return;
            PdfView& view = *weakSelf;
            view.drawing_.erase(page.get());
            // The index is looked up afresh, since the page may have moved or left the document
            // since it was asked for. Results more than two pages away are dropped to keep drawn_
            // small.
            const int at = view.document_ ? view.document_->indexOf(page) : -1;
            if (at < 0 || qAbs(at - view.current_) > 2)
                return;
            view.drawn_[page.get()] = drawn;
            view.update();
            if (at == view.current_) {
                view.placeIndicator();
                // The neighbours are drawn ahead once this page is on screen, so they never
                // hold up its drawing.
                view.prefetchAround(at);
            }
            Q_EMIT view.pageDrawn(at);
        });
    });
}

// At page 10 this keeps the drawings of pages 8 to 12 and asks for 11, then 9. Keeping one page
// more than is drawn ahead means that turning back and forth needs no new drawing.
void PdfView::prefetchAround(int index) {
    if (!document_ || index < 0)
        return;
    // Keep only the pages near the current one, so a long document stays light.
    std::map<const PdfPage*, bool> nearby;
    for (int i = index - 2; i <= index + 2; ++i)
        if (const PdfPagePtr page = document_->pageAt(i))
            nearby[page.get()] = true;
    for (auto it = drawn_.begin(); it != drawn_.end();)
        it = nearby.count(it->first) ? std::next(it) : drawn_.erase(it);
    for (int near : {index + 1, index - 1})
        draw(near);
}

bool PdfView::isDrawingCurrentPage() const {
    const PdfPagePtr page = currentPage();
    // A page with no room is never asked for in draw, so counting it as being drawn would leave
    // the indicator spinning for good.
    return page && !drawn_.count(page.get()) && !pageRectFor(current_).isEmpty();
}

QString PdfView::currentPageProblem() const {
    const PdfPagePtr page = currentPage();
    if (!page)
        return {};
    const auto found = drawn_.find(page.get());
    return found != drawn_.end() ? found->second.problem : QString();
}

void PdfView::placeIndicator() {
    // A hidden view doesn't spin; showEvent calls this again when it appears.
    const bool waiting = isDrawingCurrentPage() && isVisible();
    if (waiting) {
        const QPointF centre = pageRect().center();
        indicator_->move(int(centre.x()) - indicator_->width() / 2,
                         int(centre.y()) - indicator_->height() / 2);
        indicator_->raise();
        indicator_->show();
        indicator_->startAnimating();
    } else if (indicator_->isVisible()) {
        indicator_->stopAnimating();
        indicator_->hide();
    }
}

void PdfView::paintProblem(QPainter& painter, const QRectF& target, const QString& problem) {
    // The page's place says why it is empty, in plain words.
    const QRectF box = target.adjusted(18, 18, -18, -18);
    if (box.width() < 40 || box.height() < 40)
        return;
    QFont title = font();
    title.setPixelSize(16);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(0x14, 0x15, 0x1F));
    const QRectF titleBox(box.left(), box.center().y() - 30, box.width(), 44);
    painter.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                     tooComplexTitle());
    QFont body = font();
    body.setPixelSize(13);
    painter.setFont(body);
    painter.setPen(QColor(0x5A, 0x5C, 0x6B));
    QString why = problem;
    // The reason is expected as a phrase without a capital or full stop; both are added here.
    if (!why.isEmpty())
        why[0] = why[0].toUpper();
    painter.drawText(QRectF(box.left(), titleBox.bottom() + 4, box.width(),
                            box.bottom() - titleBox.bottom() - 4),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, why + QLatin1Char('.'));
}

void PdfView::updateButtons() {
    const int count = document_ ? document_->pageCount() : 0;
    previous_->setVisible(count > 1);
    next_->setVisible(count > 1);
    previous_->setEnabled(current_ > 0);
    next_->setEnabled(current_ >= 0 && current_ < count - 1);
    const int middle = QRectF(rect()).marginsRemoved(margins_).center().y() - kButtonSide / 2;
    previous_->move(6, middle);
    next_->move(width() - kButtonSide - 6, middle);
    // Overlays added later as children would otherwise cover the buttons.
    previous_->raise();
    next_->raise();
}

void PdfView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xEE, 0xEF, 0xF4));
    if (current_ < 0)
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    auto drawPage = [&](int index, qreal shift) {
        const QRectF target = pageRectFor(index).translated(shift, 0);
        if (target.isEmpty())
            return;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 28));
        painter.drawRect(target.translated(0, 2)); // a light shadow lifts the page
        painter.fillRect(target, Qt::white);
        if (const Drawn* drawn = drawnPage(index)) {
            if (!drawn->problem.isEmpty())
                paintProblem(painter, target, drawn->problem);
            else
                painter.drawImage(target, drawn->image);
        }
    };
    // During a drag the neighbour sits one view width away: at width 400 and offset -100, the next
    // page is drawn shifted by 300. Past either end its rectangle is empty and nothing is drawn.
    drawPage(current_, dragOffset_);
    if (dragOffset_ < 0)
        drawPage(current_ + 1, dragOffset_ + width());
    else if (dragOffset_ > 0)
        drawPage(current_ - 1, dragOffset_ - width());
}

void PdfView::resizeEvent(QResizeEvent* event) {
    updateButtons();
    // Qt repeats resize events of the same size (grabbing a hidden view does); the
    // pages drawn for this size still fit.
    if (size() != drawnFor_) {
        forgetDrawings();
        draw(current_);
        update();
    }
    placeIndicator();
    QWidget::resizeEvent(event);
}

void PdfView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    placeIndicator();
}

void PdfView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        goToNextPage();
        break;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        goToPreviousPage();
        break;
    case Qt::Key_Home:
        goToPage(0);
        break;
    case Qt::Key_End:
        if (document_)
            goToPage(document_->pageCount() - 1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void PdfView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || current_ < 0) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Stopping early doesn't emit finished, so the pending page turn is dropped and the page stays
    // where it was caught.
    if (settle_)
        settle_->stop();
    setFocus(Qt::MouseFocusReason);
    dragging_ = true;
    // Takes in the present offset so a page caught in motion doesn't jump: pressed at 200 with
    // offset -50, the start is 250, and moving to 190 gives -60.
    dragStart_ = event->position() - QPointF(dragOffset_, 0);
}

void PdfView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_)
        return;
    qreal offset = event->position().x() - dragStart_.x();
    // No page beyond the ends: the page resists, as on a phone.
    const int count = document_ ? document_->pageCount() : 0;
    // At either end the page follows at a third of the pace, so 90 pixels of drag move it 30. A
    // single page resists both ways.
    if ((offset > 0 && current_ <= 0) || (offset < 0 && current_ >= count - 1))
        offset /= 3;
    dragOffset_ = offset;
    update();
}

void PdfView::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    dragging_ = false;
    settleDrag();
}

// At width 400 the page turns beyond 72 pixels: an offset of -80 slides on to -400, one of -60
// slides back to 0. The ends are checked again, so a long pull past the last page also returns.
void PdfView::settleDrag() {
    const int count = document_ ? document_->pageCount() : 0;
    int target = current_;
    if (dragOffset_ < -width() * kTurnShare && current_ < count - 1)
        target = current_ + 1;
    else if (dragOffset_ > width() * kTurnShare && current_ > 0)
        target = current_ - 1;
    // Kept as qreal like the start value, because the animation interpolates only between values
    // of one type.
    const qreal end = target == current_ ? 0 : (target > current_ ? -width() : width());
    auto* animation = new QVariantAnimation(this);
    settle_ = animation;
    animation->setStartValue(dragOffset_);
    animation->setEndValue(end);
    animation->setDuration(kSettleMs);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        dragOffset_ = value.toReal();
        update();
    });
    connect(animation, &QVariantAnimation::finished, this, [this, target] {
        // At the end of a turn the neighbour already fills the page's place, so resetting the
        // offset and changing the index together shows no jump.
        dragOffset_ = 0;
        if (target != current_)
            setCurrent(target);
        else
            update();
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}
