#include "qrcreate/CollectionView.h"

#include <QEvent>
#include <QPalette>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <algorithm>
#include <cmath>

CollectionViewCell::CollectionViewCell(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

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

    // A phone window: dragging with the mouse flings the content like a finger does.
    QScroller::grabGesture(viewport(), QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                               QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    properties.setScrollMetric(QScrollerProperties::FrameRate,
                               QVariant::fromValue(QScrollerProperties::Fps60));
    scroller->setScrollerProperties(properties);
}

void CollectionView::setLayout(const FlowLayout& layout) {
    layout_ = layout;
    reloadData();
}

void CollectionView::setItemSize(QSizeF size) {
    layout_.itemSize = size;
}

void CollectionView::reloadData() {
    for (auto& [item, cell] : visible_)
        recycle(cell);
    visible_.clear();
    prefetched_.clear();
    computeFrames();
    updateScrollRange();
    layoutCells();
}

void CollectionView::itemsAppended() {
    computeFrames();
    updateScrollRange();
    layoutCells();
}

void CollectionView::computeFrames() {
    const int count = numberOfItems ? std::max(0, numberOfItems()) : 0;
    frames_.assign(size_t(count), QRectF());
    const QMarginsF& inset = layout_.sectionInset;
    const QSizeF bounds = viewport()->size();
    auto sizeOf = [&](int item) { return sizeForItem ? sizeForItem(item) : layout_.itemSize; };

    if (layout_.direction == Direction::Vertical) {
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
            lineHeight = std::max(lineHeight, size.height());
        }
        const double height = count > 0 ? y + lineHeight + inset.bottom() : 0;
        contentSize_ = QSizeF(bounds.width(), height);
    } else {
        const double available = bounds.height() - inset.top() - inset.bottom();
        double x = inset.left();
        for (int i = 0; i < count; ++i) {
            const QSizeF size = sizeOf(i);
            const double y = inset.top() + std::max(0.0, (available - size.height()) / 2);
            frames_[size_t(i)] = QRectF(QPointF(x, y), size);
            x += size.width() + layout_.minimumLineSpacing;
        }
        const double width = count > 0 ? x - layout_.minimumLineSpacing + inset.right() : 0;
        contentSize_ = QSizeF(width, bounds.height());
    }
}

void CollectionView::updateScrollRange() {
    const QSize view = viewport()->size();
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
    cell->setParent(viewport());
    connect(cell, &QAbstractButton::clicked, this, [this, cell] {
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

void CollectionView::updatePrefetching(const QRectF& visible) {
    // A screen ahead and behind, along the scrolling direction.
    const bool vertical = layout_.direction == Direction::Vertical;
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
    viewport()->scroll(dx, dy);
    layoutCells();
    Q_EMIT didScroll();
}

void CollectionView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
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
