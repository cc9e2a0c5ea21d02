/*
 * Lays items out as rectangles in content coordinates and keeps widgets only for those that meet
 * the viewport. Any change of data or size runs computeFrames(), updateScrollRange() and
 * layoutCells() in that order, since each uses the result of the one before. Scrolling, whether by
 * scroll bar, drag or glide, ends in the scroll bars' values, which call scrollContentsBy() and
 * from there layoutCells(). Cells move between visible_ and pool_, and laying_ keeps scroll bar
 * changes made during a layout pass from starting another.
 */
#include "qrcreate/CollectionView.h"

#include <QEvent>
#include <QPalette>
#include <QScrollBar>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>

CollectionViewCell::CollectionViewCell(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    // Tab can reach a cell, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
}

// QAbstractButton leaves paintEvent pure virtual; the empty body makes a plain cell possible,
// whose look comes from its child widgets.
void CollectionViewCell::paintEvent(QPaintEvent*) {}

CollectionView::CollectionView(Direction direction, QWidget* parent)
    : QAbstractScrollArea(parent) {
    layout_.direction = direction;
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // An opaque viewport lets scrolling move what is already drawn instead of repainting.
    viewport()->setAutoFillBackground(true);
    setBackgroundColor(Qt::white);

    // The viewport reports presses in the gaps between cells; dequeueCell() installs the same
    // filter on each cell, so a drag can begin on either.
    viewport()->installEventFilter(this);
    glide_.setInterval(16);
    glide_.setTimerType(Qt::PreciseTimer);
    connect(&glide_, &QTimer::timeout, this, &CollectionView::glideStep);
}

void CollectionView::setLayout(const FlowLayout& layout) {
    layout_ = layout;
    reloadData();
}

// Only stores the size. Frames change at the next computeFrames(), so a didLayout handler can call
// this during a resize without a second layout pass.
void CollectionView::setItemSize(QSizeF size) {
    layout_.itemSize = size;
}

// Returns every cell to the pool first, so layoutCells() configures all of them again. Emptying
// prefetched_ makes items near the screen be announced anew. The selected index is kept.
void CollectionView::reloadData() {
    for (auto& [item, cell] : visible_)
        recycle(cell);
    visible_.clear();
    prefetched_.clear();
    computeFrames();
    updateScrollRange();
    layoutCells();
}

// Cells already in visible_ are not configured again, which is why existing items must keep their
// index and content.
void CollectionView::itemsAppended() {
    computeFrames();
    updateScrollRange();
    layoutCells();
}

// Fills frames_ with one rectangle per item and derives contentSize_. A missing or negative item
// count gives an empty list, and sizeForItem, when set, is asked once for each item.
void CollectionView::computeFrames() {
    const int count = numberOfItems ? std::max(0, numberOfItems()) : 0;
    frames_.assign(size_t(count), QRectF());
    const QMarginsF& inset = layout_.sectionInset;
    const QSizeF bounds = viewport()->size();
    auto sizeOf = [&](int item) { return sizeForItem ? sizeForItem(item) : layout_.itemSize; };

    if (layout_.direction == Direction::Vertical) {
        // With W = 375, insets and spacing of 10 and items 172.5 wide, the second item spans 192.5
        // to 365 and just fits; the third would start at 375 and wraps. The check on x lets an
        // item wider than the line stay at the line's start instead of leaving an empty row before
        // it.
        const double right = bounds.width() - inset.right();
        double x = inset.left(), y = inset.top(), lineHeight = 0;
        for (int i = 0; i < count; ++i) {
            const QSizeF size = sizeOf(i);
            // Half a point of slack: two columns of (W − 30) / 2 fill the line exactly.
            if (x > inset.left() && x + size.width() > right + 0.5) {
                x = inset.left();
                y += lineHeight + layout_.minimumLineSpacing;
                lineHeight = 0;
            }
            frames_[size_t(i)] = QRectF(QPointF(x, y), size);
            x += size.width() + layout_.minimumInteritemSpacing;
            // The tallest item sets the row's height, so a following row cannot overlap it.
            lineHeight = std::max(lineHeight, size.height());
        }
        const double height = count > 0 ? y + lineHeight + inset.bottom() : 0;
        contentSize_ = QSizeF(bounds.width(), height);
    } else {
        const double available = bounds.height() - inset.top() - inset.bottom();
        double x = inset.left();
        for (int i = 0; i < count; ++i) {
            const QSizeF size = sizeOf(i);
            // Items are centred across the line; one taller than the available height starts at
            // the top inset instead of moving above it.
            const double y = inset.top() + std::max(0.0, (available - size.height()) / 2);
            frames_[size_t(i)] = QRectF(QPointF(x, y), size);
            x += size.width() + layout_.minimumLineSpacing;
        }
        // The loop adds a spacing after the last item too, so it is taken off again: three 50-wide
        // items with spacing 10 and no insets end at x = 180 and give a width of 170.
        const double width = count > 0 ? x - layout_.minimumLineSpacing + inset.right() : 0;
        contentSize_ = QSizeF(width, bounds.height());
    }
}

void CollectionView::updateScrollRange() {
    const QSize view = viewport()->size();
    // Rounding up keeps a fractional last row reachable: a content height of 900.4 in a 600-high
    // view gives a range of 301.
    const int maxX = std::max(0, int(std::ceil(contentSize_.width())) - view.width());
    const int maxY = std::max(0, int(std::ceil(contentSize_.height())) - view.height());
    laying_ = true; // range changes may scroll; the cells are laid out once below
    horizontalScrollBar()->setRange(0, layout_.direction == Direction::Horizontal ? maxX : 0);
    verticalScrollBar()->setRange(0, layout_.direction == Direction::Vertical ? maxY : 0);
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    laying_ = false;
}

QPointF CollectionView::contentOffset() const {
    return QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

// The scroll bars hold whole pixels and clamp to their range, so an offset past either end stops
// there. A changed value leads to scrollContentsBy(), which updates the cells.
void CollectionView::setContentOffset(QPointF offset) {
    horizontalScrollBar()->setValue(int(std::lround(offset.x())));
    verticalScrollBar()->setValue(int(std::lround(offset.y())));
}

QRectF CollectionView::visibleRect() const {
    return QRectF(contentOffset(), QSizeF(viewport()->size()));
}

QRectF CollectionView::frameForItem(int item) const {
    if (item < 0 || item >= itemCount())
        return {};
    return frames_[size_t(item)];
}

CollectionViewCell* CollectionView::cellForItem(int item) const {
    auto it = visible_.find(item);
    return it == visible_.end() ? nullptr : it->second;
}

// The map is ordered by key, so the items come out in ascending order.
QList<int> CollectionView::visibleItems() const {
    QList<int> items;
    for (const auto& entry : visible_)
        items << entry.first;
    return items;
}

CollectionViewCell* CollectionView::dequeueCell() {
    if (!pool_.empty()) {
        CollectionViewCell* cell = pool_.back();
        pool_.pop_back();
        return cell;
    }
    CollectionViewCell* cell = makeCell ? makeCell() : new CollectionViewCell;
    // The viewport becomes the cell's parent and so its owner; pooled cells stay its hidden
    // children.
    cell->setParent(viewport());
    cell->installEventFilter(this);
    connect(cell, &QAbstractButton::clicked, this, [this, cell] {
        // The item is read at the time of the click because the same cell shows different items
        // over its life. Pooled cells hold -1 and are ignored.
        const int item = cell->item_;
        if (item < 0 || item >= itemCount())
            return;
        selectItem(item, false);
        if (didSelectItem)
            didSelectItem(item);
    });
    return cell;
}

void CollectionView::recycle(CollectionViewCell* cell) {
    cell->hide();
    cell->item_ = -1;
    cell->prepareForReuse();
    pool_.push_back(cell);
}

// Brings the cells in line with the current offset: cells that left go to the pool, those that
// stay are moved, and new items get a cell. Items without width or height never intersect the view
// and so get no cell.
void CollectionView::layoutCells() {
    if (laying_)
        return;
    laying_ = true;
    const QRectF visible = visibleRect();
    const QPointF offset = visible.topLeft();
    QSet<int> wanted;
    for (int i = 0; i < itemCount(); ++i)
        if (frames_[size_t(i)].intersects(visible))
            wanted.insert(i);

    // Recycling comes before dequeuing, so cells that scroll out at one end can serve the items
    // coming in at the other.
    for (auto it = visible_.begin(); it != visible_.end();) {
        if (!wanted.contains(it->first)) {
            recycle(it->second);
            it = visible_.erase(it);
        } else {
            ++it;
        }
    }
    for (int item : wanted) {
        const QRect geometry = frames_[size_t(item)].translated(-offset).toAlignedRect();
        auto it = visible_.find(item);
        if (it != visible_.end()) {
            if (it->second->geometry() != geometry)
                it->second->setGeometry(geometry);
            continue;
        }
        CollectionViewCell* cell = dequeueCell();
        // The item, geometry and selected look are set before configureCell runs, so the callback
        // finds them ready. The cell enters visible_ only afterwards, so cellForItem() still gives
        // null for it inside the callback.
        cell->item_ = item;
        cell->setGeometry(geometry);
        cell->setCellSelected(item == selected_);
        if (configureCell)
            configureCell(cell, item);
        cell->show();
        visible_[item] = cell;
    }
    if (prefetchingEnabled_)
        updatePrefetching(visible);
    laying_ = false;
}

// Compares the items in the band around the view with those announced earlier and reports only the
// differences. An item partly on screen counts as visible, not as part of the band.
void CollectionView::updatePrefetching(const QRectF& visible) {
    // A screen ahead and behind, along the scrolling direction.
    const bool vertical = layout_.direction == Direction::Vertical;
    // For a 600-high view at offset 1000 this covers 400 to 2200, leaving 400 to 1000 and 1600 to
    // 2200 as the band.
    const QRectF ahead = vertical ? visible.adjusted(0, -visible.height(), 0, visible.height())
                                  : visible.adjusted(-visible.width(), 0, visible.width(), 0);
    QList<int> announce;
    QSet<int> band;
    for (int i = 0; i < itemCount(); ++i) {
        const QRectF& frame = frames_[size_t(i)];
        if (frame.intersects(ahead) && !frame.intersects(visible)) {
            band.insert(i);
            if (!prefetched_.contains(i))
                announce << i;
        }
    }
    QList<int> withdraw;
    for (auto it = prefetched_.begin(); it != prefetched_.end();) {
        if (band.contains(*it)) {
            ++it;
            continue;
        }
        // An item that came on screen was wanted after all; only the ones left behind go.
        if (*it >= itemCount() || !frames_[size_t(*it)].intersects(visible))
            withdraw << *it;
        it = prefetched_.erase(it);
    }
    for (int i : announce)
        prefetched_.insert(i);
    // A QSet has no order, so the withdrawn items need sorting before the callback gets them.
    // Withdrawals are reported before new announcements.
    std::sort(announce.begin(), announce.end());
    std::sort(withdraw.begin(), withdraw.end());
    if (!withdraw.isEmpty() && cancelPrefetchingForItems)
        cancelPrefetchingForItems(withdraw);
    if (!announce.isEmpty() && prefetchItems)
        prefetchItems(announce);
}

void CollectionView::selectItem(int item, bool scrollIntoView) {
    if (item < 0 || item >= itemCount())
        return;
    // Stored before any scrolling, because cells that come into view take their selected look from
    // selected_ in layoutCells(). An index out of range has already returned, leaving the earlier
    // selection as it was.
    selected_ = item;
    for (auto& [index, cell] : visible_)
        cell->setCellSelected(index == selected_);
    if (!scrollIntoView)
        return;
    const QRectF frame = frames_[size_t(item)];
    if (layout_.direction == Direction::Horizontal)
        setContentOffset(QPointF(frame.left() - layout_.sectionInset.left(), 0));
    else
        setContentOffset(QPointF(0, frame.top() - layout_.sectionInset.top()));
}

void CollectionView::scrollContentsBy(int dx, int dy) {
    if (laying_)
        return;
    // Moves the drawn pixels and the cells together. Offsets are whole pixels, so the cells that
    // stay are already at the geometry layoutCells() computes. didScroll comes last, when the new
    // cells are in place.
    viewport()->scroll(dx, dy);
    layoutCells();
    Q_EMIT didScroll();
}

void CollectionView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Sent before the frames are computed, so a handler can adapt the item size to the new
    // viewport and have it count in this same pass.
    Q_EMIT didLayout();
    computeFrames();
    updateScrollRange();
    layoutCells();
}

void CollectionView::setBackgroundColor(const QColor& color) {
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, color);
    viewport()->setPalette(palette);
}

namespace {
// A drag starts once the pointer has moved this far, so a tap with a trembling hand
// still taps.
constexpr double kDragStart = 8;
// Glides slow down like a phone's: the speed falls to a third in about 0.3 s.
constexpr double kGlideTimeConstantMs = 325;
// In points a second; a release slower than this starts no glide, and a running glide ends below
// it.
constexpr double kGlideStopSpeed = 20;
// Samples older than this are dropped during a drag, so the release speed reflects the latest
// movement and not the average of the whole drag.
constexpr qint64 kVelocityWindowMs = 80;
} // namespace

double CollectionView::along(QPointF point) const {
    return layout_.direction == Direction::Vertical ? point.y() : point.x();
}

bool CollectionView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return QAbstractScrollArea::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Global coordinates, since a cell moves along with the content during a drag and positions
    // relative to it would shift too.
    const QPointF global = mouse->globalPosition();
    auto* button = qobject_cast<QAbstractButton*>(watched);

    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        drag_ = Drag{};
        drag_.pressed = true;
        drag_.start = global;
        drag_.startOffset = contentOffset();
        // Must be read before the glide is stopped: a press on gliding content only halts it, and
        // its release must not count as a tap.
        drag_.swallowRelease = glide_.isActive();
        glide_.stop();
        return false; // the cell still shows it is pressed
    }
    if (!drag_.pressed)
        return false;
    if (type == QEvent::MouseMove) {
        const double moved = along(global - drag_.start);
        if (!drag_.dragging && std::abs(moved) < kDragStart)
            return false;
        if (!drag_.dragging) {
            drag_.dragging = true;
            if (button)
                button->setDown(false); // a drag is not a tap
        }
        // Measured from the offset at the press, so rounding does not add up. A press at y = 400
        // with offset 100, dragged to 370, gives moved = -30 and offset 130.
        const QPointF offset = layout_.direction == Direction::Vertical
                                   ? drag_.startOffset - QPointF(0, moved)
                                   : drag_.startOffset - QPointF(moved, 0);
        setContentOffset(offset);
        const qint64 now = glideClock_.isValid() ? glideClock_.elapsed() : 0;
        if (!glideClock_.isValid())
            glideClock_.start();
        drag_.samples.emplace_back(now, along(global));
        while (drag_.samples.size() > 2 && now - drag_.samples.front().first > kVelocityWindowMs)
            drag_.samples.erase(drag_.samples.begin());
        // Consumed, so the button does not see the move and go down again.
        return true;
    }
    // Release.
    drag_.pressed = false;
    if (!drag_.dragging) {
        // The button saw the press but will not see this release, so its pressed look is cleared
        // here. A plain tap returns false and reaches the button, which then emits clicked.
        if (drag_.swallowRelease && button)
            button->setDown(false);
        return drag_.swallowRelease;
    }
    velocity_ = 0;
    if (drag_.samples.size() >= 2) {
        const auto& [t0, p0] = drag_.samples.front();
        const auto& [t1, p1] = drag_.samples.back();
        // The sign turns because the offset grows as the pointer moves back: 120 points upwards in
        // 80 ms gives +1500 points a second. Equal times would divide by zero and leave the speed
        // at 0.
        if (t1 > t0)
            velocity_ = -(p1 - p0) * 1000.0 / double(t1 - t0);
    }
    if (std::abs(velocity_) > kGlideStopSpeed) {
        // Kept as a fraction beside the whole-pixel scroll bar; at 30 points a second a 16 ms step
        // is 0.48 points and would otherwise be rounded away each time.
        glidePosition_ = along(contentOffset());
        glideClock_.restart();
        glide_.start();
    }
    return true;
}

void CollectionView::glideStep() {
    // Uses the time really passed, so a late timer tick moves further instead of slowing the
    // glide. At 1500 points a second, 16 ms moves 24 points and leaves about 1428.
    const double dtMs = double(std::max<qint64>(1, glideClock_.restart()));
    const bool vertical = layout_.direction == Direction::Vertical;
    const double limit = vertical ? verticalScrollBar()->maximum() : horizontalScrollBar()->maximum();
    glidePosition_ += velocity_ * dtMs / 1000.0;
    velocity_ *= std::exp(-dtMs / kGlideTimeConstantMs);
    const double clamped = std::clamp(glidePosition_, 0.0, limit);
    setContentOffset(vertical ? QPointF(0, clamped) : QPointF(clamped, 0));
    // Stops when slow enough or held up by either end.
    if (std::abs(velocity_) < kGlideStopSpeed || clamped != glidePosition_)
        glide_.stop();
}
