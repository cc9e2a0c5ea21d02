#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QColor>
#include <QElapsedTimer>
#include <QTimer>
#include <QMargins>
#include <QSet>
#include <QSizeF>
#include <functional>
#include <map>
#include <vector>

// A reusable cell of a collection view. Cells are buttons, so a tap, the keyboard and
// screen readers all reach them; a cell knows the item it shows while it is on screen.
class CollectionViewCell : public QAbstractButton {
    Q_OBJECT
public:
    explicit CollectionViewCell(QWidget* parent = nullptr);

    int item() const { return item_; }
    // Called before the cell shows another item (or goes back to the pool).
    virtual void prepareForReuse() {}
    // The selected look of chips and the like.
    virtual void setCellSelected(bool selected) { Q_UNUSED(selected); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class CollectionView;
    int item_ = -1;
};

// One section of items laid out in a flow: rows that wrap (vertical) or one line that
// scrolls sideways (horizontal). Only the cells on screen exist; they are reused as the
// items scroll by, so a long list costs no more than a screenful. Items are announced for
// prefetching a screen ahead of the visible area and withdrawn when they fall out of it.
class CollectionView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Direction { Vertical, Horizontal };

    struct FlowLayout {
        Direction direction = Direction::Vertical;
        double minimumInteritemSpacing = 10;
        double minimumLineSpacing = 10;
        QMarginsF sectionInset;
        QSizeF itemSize{50, 50};
    };

    explicit CollectionView(Direction direction, QWidget* parent = nullptr);

    // Data source and delegate.
    std::function<int()> numberOfItems;
    std::function<CollectionViewCell*()> makeCell;
    std::function<void(CollectionViewCell*, int item)> configureCell;
    // When set, each item's own size; otherwise the layout's item size.
    std::function<QSizeF(int item)> sizeForItem;
    std::function<void(int item)> didSelectItem;
    std::function<void(const QList<int>& items)> prefetchItems;
    std::function<void(const QList<int>& items)> cancelPrefetchingForItems;

    FlowLayout layout() const { return layout_; }
    void setLayout(const FlowLayout& layout);
    void setItemSize(QSizeF size);
    void setPrefetchingEnabled(bool enabled) { prefetchingEnabled_ = enabled; }
    void setBackgroundColor(const QColor& color);

    // Asks the data source again and lays every visible cell out afresh.
    void reloadData();
    // The data source has only gained items at the end: cells on screen stay as they are.
    void itemsAppended();
    int itemCount() const { return int(frames_.size()); }

    // Marks one item selected (at most one), optionally scrolling it into view.
    void selectItem(int item, bool scrollIntoView);
    int selectedItem() const { return selected_; }

    // Content coordinates: the offset is the content point at the viewport's top left.
    QPointF contentOffset() const;
    void setContentOffset(QPointF offset);
    QSizeF contentSize() const { return contentSize_; }
    QSizeF visibleSize() const { return viewport()->size(); }
    QRectF frameForItem(int item) const;

    // The cell showing `item`, when it is on screen.
    CollectionViewCell* cellForItem(int item) const;
    QList<int> visibleItems() const;

    // Whether the content still glides after a fling.
    bool isGliding() const { return glide_.isActive(); }

Q_SIGNALS:
    void didScroll();
    void didLayout();

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    // Dragging with the mouse anywhere on the content scrolls it, as a finger does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void computeFrames();
    void updateScrollRange();
    void layoutCells();
    void updatePrefetching(const QRectF& visible);
    CollectionViewCell* dequeueCell();
    void recycle(CollectionViewCell* cell);
    QRectF visibleRect() const;
    double along(QPointF point) const;
    void glideStep();

    struct Drag {
        bool pressed = false;
        bool dragging = false;
        bool swallowRelease = false; // the press only stopped a glide
        QPointF start;
        QPointF startOffset;
        std::vector<std::pair<qint64, double>> samples; // time (ms), position along
    };
    Drag drag_;
    QTimer glide_;
    QElapsedTimer glideClock_;
    double velocity_ = 0; // points a second along the scrolling direction
    double glidePosition_ = 0;

    FlowLayout layout_;
    std::vector<QRectF> frames_;
    QSizeF contentSize_;
    std::map<int, CollectionViewCell*> visible_;
    std::vector<CollectionViewCell*> pool_;
    QSet<int> prefetched_;
    int selected_ = -1;
    bool prefetchingEnabled_ = false;
    bool laying_ = false;
};
