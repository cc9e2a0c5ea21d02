/*
 * Pages the templates of a chosen category into a grid and finds each preview in memory, then on
 * disk, then by rendering it. Page preloads, visible cells and prefetches all read the disk
 * through one queue; misses return to the main thread, which passes them to one of three
 * lower-priority queues. Results come back to the main thread and are matched to visible cells by
 * template number, as cells and positions change while work runs. Renders for cells and prefetches
 * share the in-flight map and carry a flag that calls them off. Queued jobs hold the caches weakly
 * and test a guarded pointer before touching the screen.
 */
#include "qrcreate/CategoryVC.h"
#include "platform/TextLabel.h"

#include "ads/AdHooks.h"
#include "components/AnimatedImageView.h"
#include "platform/ActivityIndicatorView.h"
#include "platform/Images.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/ResourceBundle.h"
#include "platform/Storyboard.h"
#include "qrcreate/CategoryCell.h"
#include "qrcreate/CategoryWiseTemplateCell.h"
#include "qrcreate/CollectionView.h"
#include "qrcreate/GalleryPreview.h"
#include "ui/Theme.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// Stands in for the host's width when the grid is set up without a navigator or host;
// gridDidLayout later replaces the item size with one taken from the grid's real width.
constexpr int kPhoneWidth = 390;
const QString kCreateScreen = QStringLiteral("CreateQRCodeVC");
const QString kWorkbenchScreen = QStringLiteral("CustomQRGenerateVC");

// Preview renders give way to the window: the GUI thread keeps its share of a busy
// machine while up to nine renders (and the GIF writer's helper threads, which inherit the
// setting) run beside it. Only the gallery's own queues' threads are lowered.
void yieldToInterface() {
#ifdef Q_OS_LINUX
    // On Linux a nice value set through a thread id applies to that thread alone, so the GUI
    // thread keeps its own. The thread_local flag limits this to one system call per thread,
    // however many jobs the thread runs.
    thread_local bool lowered = false;
    if (!lowered) {
        lowered = true;
        setpriority(PRIO_PROCESS, pid_t(syscall(SYS_gettid)), 10);
    }
#endif
}

// Moves a finished queue's last waits off the GUI thread: renders still running finish on
// the global pool instead of holding up the screen that closes.
void retire(std::unique_ptr<OperationQueue> queue) {
    if (!queue)
        return;
    // Cancelling comes first, so that jobs which have not started see their token set and the wait
    // that remains covers only work already under way.
    queue->cancelAll();
    // A shared pointer keeps the lambda copyable, which a captured unique_ptr would not. Resetting
    // it inside the lambda makes the queue's destructor run on the global pool.
    std::shared_ptr<OperationQueue> owned(queue.release());
    Dispatch::onGlobal([owned]() mutable { owned.reset(); });
}

} // namespace

// The three queues that render allow 4 + 3 + 2 = 9 jobs at once. The disk queue's four come on top
// of that and never lower their thread's priority.
CategoryVC::CategoryVC()
    : caches(std::make_shared<GalleryCaches>()),
      decodedGifs(std::make_shared<DecodedGifCache>(kDecodedGifLimit)),
      loadingQueue(std::make_unique<OperationQueue>(4)),
      operationQueue(std::make_unique<OperationQueue>(3)),
      cellQueue(std::make_unique<OperationQueue>(2)),
      diskQueue(std::make_unique<OperationQueue>(4)) {
    buildViews();
}

CategoryVC::~CategoryVC() {
    // Renders watch two switches, their own flag and the queue's token. Setting the flags before
    // the queues are retired also stops a render whose disk read is done but whose second step has
    // not begun.
    for (auto& [number, render] : rendering_)
        render.cancelled->store(true);
    retire(std::move(loadingQueue));
    retire(std::move(operationQueue));
    retire(std::move(cellQueue));
    retire(std::move(diskQueue));
}

// Two insets and one gap come off the width before it is halved: 390 gives (390 - 10 - 10 - 10) /
// 2 = 180. The lower bound of 1 keeps the side positive for a grid that has no width yet, where
// the formula would give -15.
double CategoryVC::itemSide(double width) {
    return std::max(1.0, (width - kInset - kInset - kSpacing) / 2);
}

void CategoryVC::buildViews() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 47 + 6, 0, 34);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 0, 16, 0);
    header->setSpacing(12);
    btnBack = Theme::iconButton(QStringLiteral("chevron.left"), QStringLiteral("Back"), this);
    btnBack->setObjectName(QStringLiteral("BackBtn"));
    connect(btnBack, &QPushButton::clicked, this, &CategoryVC::BackBtn);
    lblTitle = newLabel(QStringLiteral("Templates"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setFont(Theme::font(24, QFont::Bold));
    lblTitle->setStyleSheet(QStringLiteral("color: #14151F;"));
    btnCustom = new QPushButton(QStringLiteral("Custom"), this);
    btnCustom->setObjectName(QStringLiteral("CustomBtn"));
    btnCustom->setIcon(
        Images::icon(QStringLiteral("slider.horizontal.3"), QSize(18, 18), Qt::white));
    btnCustom->setIconSize(QSize(18, 18));
    btnCustom->setFixedHeight(40);
    btnCustom->setCursor(Qt::PointingHandCursor);
    btnCustom->setAccessibleName(QStringLiteral("Custom QR: try your text in every template"));
    btnCustom->setStyleSheet(QStringLiteral(
        "QPushButton { color: white; border: none; border-radius: 20px; padding: 0 16px 0 12px;"
        " font-size: 15px; font-weight: 600; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
        " stop:0 #5B5FEF, stop:1 #9B4DE6); }"
        "QPushButton:pressed { background: #4B4FD8; }"));
    connect(btnCustom, &QPushButton::clicked, this, &CategoryVC::CustomBtn);
    header->addWidget(btnBack);
    header->addWidget(lblTitle, 1);
    header->addWidget(btnCustom);
    column->addLayout(header);
    column->addSpacing(12);

    collCategory = new CollectionView(CollectionView::Direction::Horizontal, this);
    collCategory->setObjectName(QStringLiteral("collCategory"));
    collCategory->setAccessibleName(QStringLiteral("Template categories"));
    collCategory->setFixedHeight(int(CategoryCell::kHeight));
    collCategory->setBackgroundColor(Theme::background);
    column->addWidget(collCategory);
    column->addSpacing(6);

    collTemplate = new CollectionView(CollectionView::Direction::Vertical, this);
    collTemplate->setObjectName(QStringLiteral("collTemplate"));
    collTemplate->setAccessibleName(QStringLiteral("Templates"));
    collTemplate->setBackgroundColor(Theme::background);
    column->addWidget(collTemplate, 1);

    vwBannerAds = new QWidget(this);
    vwBannerAds->setObjectName(QStringLiteral("vwBannerAds"));
    vwBannerAdsHeight = HeightConstraint(vwBannerAds, 50);
    column->addWidget(vwBannerAds);

    // The message and the spinner are children of the grid and belong to no layout, so
    // gridDidLayout has to place them.
    lblEmpty = newLabel(QStringLiteral("No templates in this category yet"), collTemplate);
    lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
    lblEmpty->setFont(Theme::font(16));
    lblEmpty->setStyleSheet(QStringLiteral("color: #6B6E80;"));
    lblEmpty->setAlignment(Qt::AlignCenter);
    lblEmpty->hide();
    pageIndicator = new ActivityIndicatorView(collTemplate, Theme::secondaryInk);
    pageIndicator->setObjectName(QStringLiteral("pageIndicator"));
}

void CategoryVC::paintEvent(QPaintEvent*) {
    Theme::paintScreenBackground(this);
}

// The order matters: the collections need their callbacks before loadCategories reloads them, and
// the first page is cut from the ids that loadCategories selects. If no categories could be read,
// requestFirstPage finds an empty list and stops there.
void CategoryVC::viewDidLoad() {
    setUpCollections();
    loadCategories();
    requestFirstPage();
    BannerAdManager::shared().loadBanner(this, vwBannerAds, vwBannerAdsHeight,
                                         bannerHostCompletion(vwBannerAds, vwBannerAdsHeight));
    btnCustom->setVisible(Storyboard::hasScreen(kWorkbenchScreen));
}

// Connects both collections to this screen's vectors. The callbacks read categories and
// displayedTemplates at the moment they are called, so a change to either vector must be followed
// by a reload or an append notice to keep the grid's idea of its items in step.
void CategoryVC::setUpCollections() {
    CollectionView::FlowLayout chips;
    chips.direction = CollectionView::Direction::Horizontal;
    chips.minimumInteritemSpacing = 10;
    chips.minimumLineSpacing = 10;
    chips.sectionInset = QMarginsF(10, 0, 10, 0);
    collCategory->numberOfItems = [this] { return int(categories.size()); };
    collCategory->makeCell = [] { return new CategoryCell; };
    collCategory->sizeForItem = [this](int item) {
        return CategoryCell::sizeFor(categories[size_t(item)].name);
    };
    collCategory->configureCell = [this](CollectionViewCell* cell, int item) {
        static_cast<CategoryCell*>(cell)->setTitle(categories[size_t(item)].name);
    };
    collCategory->didSelectItem = [this](int item) { selectCategory(item); };
    collCategory->setLayout(chips);

    CollectionView::FlowLayout grid;
    grid.direction = CollectionView::Direction::Vertical;
    grid.minimumInteritemSpacing = kSpacing;
    grid.minimumLineSpacing = kSpacing;
    grid.sectionInset = QMarginsF(kInset, kInset, kInset, kInset);
    // The host's width is a first estimate, good enough to lay out the grid before it has a size
    // of its own.
    const double width =
        navigator() && navigator()->host() ? navigator()->host()->width() : kPhoneWidth;
    const double side = itemSide(width);
    grid.itemSize = QSizeF(side, side);
    collTemplate->numberOfItems = [this] { return int(displayedTemplates.size()); };
    collTemplate->makeCell = [] { return new CategoryWiseTemplateCell; };
    collTemplate->configureCell = [this](CollectionViewCell* cell, int item) {
        configureTemplateCell(cell, item);
    };
    collTemplate->didSelectItem = [this](int item) { openTemplate(item); };
    collTemplate->prefetchItems = [this](const QList<int>& items) { prefetch(items); };
    collTemplate->cancelPrefetchingForItems = [this](const QList<int>& items) {
        cancelPrefetching(items);
    };
    collTemplate->setPrefetchingEnabled(true);
    collTemplate->setLayout(grid);
    connect(collTemplate, &CollectionView::didLayout, this, &CategoryVC::gridDidLayout);
    connect(collTemplate, &CollectionView::didScroll, this, &CategoryVC::gridDidScroll);
}

// Runs after every layout of the grid and keeps two columns at any width. A grid that grows from
// 390 to 430 points gets items of 200 instead of 180.
void CategoryVC::gridDidLayout() {
    // The message and the spinner follow every size the grid takes, in its middle.
    lblEmpty->setGeometry(collTemplate->rect().adjusted(20, 0, -20, -80));
    const int box = 44;
    pageIndicator->setGeometry((collTemplate->width() - box) / 2,
                               (collTemplate->height() - box) / 2, box, box);
    const double side = itemSide(collTemplate->width());
    // Stops here once the side already fits, so a layout that follows the reload below does not
    // cause another reload. The tolerance absorbs floating-point rounding.
    if (std::abs(collTemplate->layout().itemSize.width() - side) < 1e-9)
        return;
    collTemplate->setItemSize(QSizeF(side, side));
    reloadTemplates();
}

// Reads tab.json from the resource bundle. A missing, unreadable or malformed file leaves
// categories as it was and the screen without chips; the last two cases are logged.
void CategoryVC::loadCategories() {
    const std::optional<QString> path =
        ResourceBundle::main().path(QStringLiteral("tab"), QStringLiteral("json"));
    if (!path)
        return;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        Log::line(QStringLiteral("❌ Error loading categories:"), file.errorString());
        return;
    }
    QString error;
    std::optional<std::vector<TemplateCategory>> parsed =
        parseTemplateCategories(file.readAll(), &error);
    if (!parsed) {
        Log::line(QStringLiteral("❌ Error loading categories:"), error);
        return;
    }
    categories = std::move(*parsed);
    collCategory->reloadData();
    if (categories.empty())
        return;
    // The first category is selected at the start. Nothing has been paged in yet, so this reload
    // shows an empty grid until requestFirstPage has done its work.
    selectedTemplateIds = categories.front().templates;
    reloadTemplates();
    collCategory->selectItem(0, true);
}

void CategoryVC::selectCategory(int index) {
    if (index < 0 || index >= int(categories.size()))
        return;
    const Category& category = categories[size_t(index)];
    selectedTemplateIds = category.templates;
    resetPaging();
    Log::line(QStringLiteral("\n✅ Selected category: ") + category.name);
    Log::line(QStringLiteral("📋 Total templates: ") + QString::number(category.templates.size()));
}

// Starts paging again for a newly selected category. Both loading flags must be cleared before
// requestFirstPage, since loadNextPage returns at once while either is set.
void CategoryVC::resetPaging() {
    currentPage = 0;
    displayedTemplates.clear();
    isLoadingMore = false;
    isPreloading = false;
    // Prefetches are keyed by grid position, and positions mean other templates once the category
    // changes. They are called off and forgotten before the new list comes in.
    for (auto& [item, cancelled] : prefetchOperations)
        cancelled->store(true);
    prefetchOperations.clear();
    collTemplate->setContentOffset(QPointF(0, 0));
    // Loading the grid while the list is empty also empties gridTemplates_, so the new category's
    // first page is loaded as a fresh list and not as an addition to the old one.
    reloadTemplates();
    requestFirstPage();
}

// Asks for one page now and another after 100 ms, so that a first page served quickly from the
// caches or the disk is followed by a second without any scrolling. The guarded pointer covers a
// screen closed within that time.
void CategoryVC::requestFirstPage() {
    loadNextPage();
    // Only goes on if the first page has already finished.
    QPointer<CategoryVC> self(this);
    Dispatch::onMainAfter(100, [self] {
        if (self)
            self->loadNextPage();
    });
}

// Cuts the next slice out of selectedTemplateIds; currentPage is the index of the page to take
// next. With 30 ids the slices are 0 to 11, 12 to 23 and 24 to 29, and the fourth call starts at
// 36, past the end, and only updates the empty state. The two flags let one page load at a time,
// so repeated calls while scrolling are harmless.
void CategoryVC::loadNextPage() {
    if (isLoadingMore || isPreloading)
        return;
    isLoadingMore = true;
    const size_t start = size_t(currentPage) * size_t(itemsPerPage);
    if (start >= selectedTemplateIds.size()) {
        isLoadingMore = false;
        updateEmptyState();
        return;
    }
    const size_t end = std::min(start + size_t(itemsPerPage), selectedTemplateIds.size());
    const std::vector<qint64> page(selectedTemplateIds.begin() + std::ptrdiff_t(start),
                                   selectedTemplateIds.begin() + std::ptrdiff_t(end));
    // The ids join the list now, but the grid is told about them only when preloadPage finishes
    // and calls reloadTemplates.
    displayedTemplates.insert(displayedTemplates.end(), page.begin(), page.end());
    ++currentPage;
    preloadPage(page);
}

void CategoryVC::preloadPage(const std::vector<qint64>& page) {
    isPreloading = true;
    // This is a count and not a flag because changing category clears the loading flags and can
    // start a new page while the previous one is still finishing.
    ++pagesInFlight_;
    updateEmptyState();
    DispatchGroup group;
    // Weak references keep queued jobs from holding the caches in memory after the screen has
    // gone; a job that cannot lock them just leaves the group.
    const std::weak_ptr<GalleryCaches> weakCaches = caches;
    const std::weak_ptr<DecodedGifCache> weakDecoded = decodedGifs;
    QPointer<CategoryVC> self(this);
    for (qint64 number : page) {
        if (caches->qrImageCache.object(number) || caches->qrGifCache.object(number))
            continue;
        // Each enter needs exactly one leave, whichever way the job ends: called off, found on
        // disk, screen gone, or handed on to preloadRender. A path that missed its leave would
        // keep the page from ever being shown and the loading flags set.
        group.enter();
        // What the disk holds is read at the window's own priority: it is what the person
        // waits for. Only what must be rendered goes to the lowered preload queue.
        diskQueue->add([weakCaches, weakDecoded, number, group,
                        self](const OperationQueue::Token& cancelled) mutable {
            const std::shared_ptr<GalleryCaches> alive = weakCaches.lock();
            if (!alive || cancelled->load()) {
                group.leave();
                return;
            }
            if (GalleryPreviews::preloadStored(number, *alive, weakDecoded.lock().get())) {
                group.leave();
                return;
            }
            Dispatch::onMain([self, number, group]() mutable {
                if (self)
                    self->preloadRender(number, group);
                else
                    group.leave();
            });
        });
    }
    group.notify([self] {
        if (!self)
            return;
        // The count drops before the reload, because reloadTemplates ends in updateEmptyState,
        // which shows the spinner for as long as an empty grid has a page in flight.
        --self->pagesInFlight_;
        self->isPreloading = false;
        self->isLoadingMore = false;
        Dispatch::onMain([self] {
            // Tested again because the screen can close between the group's completion and this
            // later turn of the main thread.
            if (!self)
                return;
            self->reloadTemplates();
            Q_EMIT self->pageShown();
        });
    });
}

// Second step of a page preload, for a template the disk does not hold. The group entered in
// preloadPage travels with the job: it is left here if the job is called off, otherwise it is
// handed to GalleryPreviews::preload together with shared ownership of the caches.
void CategoryVC::preloadRender(qint64 number, DispatchGroup group) {
    const std::weak_ptr<GalleryCaches> weakCaches = caches;
    const std::weak_ptr<DecodedGifCache> weakDecoded = decodedGifs;
    loadingQueue->add(
        [weakCaches, weakDecoded, number, group](const OperationQueue::Token& cancelled) mutable {
            yieldToInterface();
            const std::shared_ptr<GalleryCaches> alive = weakCaches.lock();
            if (!alive || cancelled->load()) {
                group.leave();
                return;
            }
            GalleryPreviews::preload(number, alive, weakDecoded.lock(), group);
        });
}

// Chooses between adding to the grid and loading it anew. If the grid holds 12 ids and the list
// now has 24 that begin with the same 12, the cells on screen stay; a shorter or different list,
// or a grid that was empty, is loaded from scratch. An unchanged list counts as an addition of
// nothing.
void CategoryVC::reloadTemplates() {
    const bool appended =
        !gridTemplates_.empty() && displayedTemplates.size() >= gridTemplates_.size() &&
        std::equal(gridTemplates_.begin(), gridTemplates_.end(), displayedTemplates.begin());
    gridTemplates_ = displayedTemplates;
    if (appended)
        collTemplate->itemsAppended();
    else
        collTemplate->reloadData();
    updateEmptyState();
}

// An empty grid shows either the spinner, while a page is in flight, or the message, once none is.
// The message also needs loaded categories, so a failed read of the category file does not claim
// that a category is empty. Pages added below existing cells show neither.
void CategoryVC::updateEmptyState() {
    const bool empty = collTemplate->itemCount() == 0;
    const bool loading = pagesInFlight_ > 0;
    lblEmpty->setVisible(empty && !loading && isViewLoaded() && !categories.empty());
    if (empty && loading)
        pageIndicator->startAnimating();
    else
        pageIndicator->stopAnimating();
}

void CategoryVC::gridDidScroll() {
    const QPointF offset = collTemplate->contentOffset();
    const double height = collTemplate->contentSize().height();
    const double visible = collTemplate->visibleSize().height();
    // Asks for more when less than one screen of content is left below the visible part. With
    // content 2000 high and 700 visible, the limit is an offset of 600, where the lower edge
    // stands at 1300. Content shorter than two screens gives a negative limit, so any scroll from
    // the top asks for a page.
    if (offset.y() > height - 2 * visible)
        loadNextPage();
    callOffHiddenRenders();
}

// Made once and then shared, which openTemplate relies on: copies of an unchanged QImage keep its
// cache key, so the placeholder can be recognised in a cell. It measures 100 by 100 points, drawn
// at twice that in pixels when the screen's ratio is 1 or less.
QImage CategoryVC::placeholderImage() {
    if (placeholder_.isNull()) {
        const double scale = devicePixelRatioF() > 1 ? devicePixelRatioF() : 2.0;
        placeholder_ = QImage(QSize(100, 100) * scale, QImage::Format_ARGB32_Premultiplied);
        placeholder_.fill(Qt::white);
        placeholder_.setDevicePixelRatio(scale);
    }
    return placeholder_;
}

void CategoryVC::configureTemplateCell(CollectionViewCell* base, int item) {
    auto* cell = static_cast<CategoryWiseTemplateCell*>(base);
    if (item < 0 || item >= int(displayedTemplates.size()))
        return;
    const qint64 number = displayedTemplates[size_t(item)];
    // The number given to the cell here is what deliver and deliverDecoded compare later, so a
    // result for a template the cell no longer shows passes it by.
    cell->begin(number);
    const GalleryPreviews::CacheLookup lookup =
        GalleryPreviews::cached(number, *caches, *decodedGifs);
    switch (lookup.state) {
    case GalleryPreviews::CacheLookup::State::Ready:
        lookup.preview.showIn(cell->imageView);
        cell->indicator->stopAnimating();
        return;
    case GalleryPreviews::CacheLookup::State::FirstFrame:
        // Shown at once; it starts playing as soon as the rest is decoded.
        lookup.preview.showIn(cell->imageView);
        cell->indicator->stopAnimating();
        decodeForCells(number, lookup.gif);
        return;
    case GalleryPreviews::CacheLookup::State::Unplayable:
        return; // the indicator keeps running
    case GalleryPreviews::CacheLookup::State::Missing:
        break;
    }
    cell->imageView->setImage(placeholderImage());
    auto it = rendering_.find(number);
    if (it != rendering_.end()) {
        // Marking the entry also changes how the render is treated: renderFresh puts it on the
        // cell queue if the disk read is still running, and callOffHiddenRenders may now stop it.
        // If it had already been called off, deliver finds this cell waiting and starts again.
        it->second.forCell = true; // the render already on its way lands in this cell
        return;
    }
    render(number, true, std::make_shared<std::atomic<bool>>(false));
}

// Registers the render and tries the disk. Callers first check that the number is not in
// rendering_, since a second entry would replace the flag of the first. The entry stays until
// deliver removes it, even when the render is called off.
void CategoryVC::render(qint64 number, bool forCell, Cancellation cancelled) {
    rendering_[number] = Render{cancelled, forCell};
    const std::weak_ptr<GalleryCaches> weakCaches = caches;
    const std::weak_ptr<DecodedGifCache> weakDecoded = decodedGifs;
    QPointer<CategoryVC> self(this);
    // The disk first, at the window's priority; a preview it does not hold is rendered on a
    // lowered queue.
    diskQueue->add(
        [weakCaches, weakDecoded, number, cancelled, self](const OperationQueue::Token& token) {
            std::optional<GalleryPreview> preview;
            // Read once and passed along, so the main thread acts on what the job really did and
            // not on a flag that changed afterwards.
            const bool calledOff = cancelled->load() || token->load();
            if (!calledOff)
                if (const std::shared_ptr<GalleryCaches> alive = weakCaches.lock())
                    preview = GalleryPreviews::stored(number, *alive, weakDecoded.lock().get());
            Dispatch::onMain([self, number, preview, calledOff, cancelled] {
                if (!self)
                    return;
                if (preview || calledOff)
                    self->deliver(number, preview.value_or(GalleryPreview()), calledOff);
                else
                    self->renderFresh(number, cancelled);
            });
        });
}

void CategoryVC::renderFresh(qint64 number, Cancellation cancelled) {
    // The entry is looked up again because a cell may have come to wait for this prefetch during
    // the disk read. Such a render goes to the cell queue and no longer stands behind other
    // prefetches.
    const auto it = rendering_.find(number);
    const bool forCell = it == rendering_.end() || it->second.forCell;
    const std::weak_ptr<GalleryCaches> weakCaches = caches;
    const std::weak_ptr<DecodedGifCache> weakDecoded = decodedGifs;
    QPointer<CategoryVC> self(this);
    OperationQueue& queue = forCell ? *cellQueue : *operationQueue;
    queue.add(
        [weakCaches, weakDecoded, number, cancelled, self](const OperationQueue::Token& token) {
            yieldToInterface();
            GalleryPreview preview;
            const bool calledOff = cancelled->load() || token->load();
            if (!calledOff)
                if (const std::shared_ptr<GalleryCaches> alive = weakCaches.lock())
                    preview = GalleryPreviews::render(number, *alive, weakDecoded.lock().get());
            Dispatch::onMain([self, number, preview, calledOff] {
                if (self)
                    self->deliver(number, preview, calledOff);
            });
        });
}

// Ends a render on the main thread and fills the visible cells that show its template. A prefetch
// often finds no such cell; its use is the preview it leaves in the caches.
void CategoryVC::deliver(qint64 number, const GalleryPreview& preview, bool cancelled) {
    // The entry goes first, so that the restart below, or a cell configured later, can register a
    // new render for the same number.
    rendering_.erase(number);
    bool shown = false;
    for (int item : collTemplate->visibleItems()) {
        auto* cell = static_cast<CategoryWiseTemplateCell*>(collTemplate->cellForItem(item));
        if (!cell || cell->number() != number)
            continue;
        if (cancelled) {
            // Called off before it ran, yet a cell came to wait for it: render it now.
            if (!rendering_.count(number))
                render(number, true, std::make_shared<std::atomic<bool>>(false));
            // One new render is enough: when it is delivered, it fills every visible cell with
            // this number.
            return;
        }
        if (preview.kind != GalleryPreview::Kind::None) {
            GalleryPreview forCell = preview;
            // When one template stands in several visible cells, only the first keeps the line;
            // the others get the same preview without it.
            if (shown)
                forCell.lineWhenShown.clear();
            forCell.showIn(cell->imageView);
            shown = true;
        }
        // The spinner stops even when the render produced nothing, and the cell then keeps its
        // placeholder.
        cell->indicator->stopAnimating();
    }
}

// Decodes the full animation for cells that so far show its first frame. The decoding_ set allows
// one decode per template at a time; a cell that appears meanwhile needs none of its own, because
// deliverDecoded looks through all visible cells.
void CategoryVC::decodeForCells(qint64 number, const QByteArray& gif) {
    if (decoding_.contains(number))
        return;
    decoding_.insert(number);
    const std::weak_ptr<DecodedGifCache> weakDecoded = decodedGifs;
    QPointer<CategoryVC> self(this);
    cellQueue->add([weakDecoded, number, gif, self](const OperationQueue::Token&) {
        yieldToInterface();
        std::shared_ptr<const AnimatedImage> animation;
        if (const std::shared_ptr<DecodedGifCache> decoded = weakDecoded.lock())
            animation = GalleryPreviews::decode(number, gif, *decoded);
        Dispatch::onMain([self, number, animation] {
            if (self)
                self->deliverDecoded(number, animation);
        });
    });
}

void CategoryVC::deliverDecoded(qint64 number, std::shared_ptr<const AnimatedImage> animation) {
    decoding_.remove(number);
    for (int item : collTemplate->visibleItems()) {
        auto* cell = static_cast<CategoryWiseTemplateCell*>(collTemplate->cellForItem(item));
        // A cell that already has an animation is passed over, so its playback does not start
        // again from the beginning.
        if (!cell || cell->number() != number || cell->imageView->animatedImage())
            continue;
        if (animation) {
            cell->imageView->setAnimatedImage(animation, AnimatedImageView::kLoopForever);
            cell->imageView->startAnimating();
        } else {
            // Bytes that do not play leave the cell waiting, as before the first frame.
            cell->imageView->setImage(QImage());
            cell->indicator->startAnimating();
        }
    }
}

// Only renders meant for cells are stopped here. Prefetches are for items off screen by nature and
// are called off through cancelPrefetching. Setting the flag removes nothing: the entry remains
// until deliver, which starts the render again if its cell has scrolled back into view.
void CategoryVC::callOffHiddenRenders() {
    QSet<qint64> onScreen;
    for (int item : collTemplate->visibleItems())
        if (auto* cell = static_cast<CategoryWiseTemplateCell*>(collTemplate->cellForItem(item)))
            onScreen.insert(cell->number());
    for (auto& [number, render] : rendering_)
        if (render.forCell && !onScreen.contains(number))
            render.cancelled->store(true);
}

void CategoryVC::prefetch(const QList<int>& items) {
    for (int item : items) {
        if (item < 0 || item >= int(displayedTemplates.size()))
            continue;
        const qint64 number = displayedTemplates[size_t(item)];
        // Previews are made once: whatever is cached or on its way is not made again.
        if (caches->qrImageCache.object(number) || caches->qrGifCache.object(number) ||
            rendering_.count(number))
            continue;
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        // The same flag goes to the render, so cancelling by grid position reaches work that is
        // filed by template number.
        prefetchOperations[item] = cancelled;
        render(number, false, cancelled);
    }
}

void CategoryVC::cancelPrefetching(const QList<int>& items) {
    for (int item : items) {
        auto it = prefetchOperations.find(item);
        if (it == prefetchOperations.end())
            continue;
        // If the render has already been delivered, nothing reads this flag any more. If a visible
        // cell has come to wait for it, deliver starts a new one.
        it->second->store(true);
        prefetchOperations.erase(it);
    }
}

// Pushes the creator screen with its properties set beforehand. An item out of range, or a screen
// that cannot be made, leaves the gallery as it is.
void CategoryVC::openTemplate(int item) {
    if (item < 0 || item >= int(displayedTemplates.size()) || !storyboard() || !navigator())
        return;
    Screen* create = storyboard()->instantiate(kCreateScreen);
    if (!create)
        return;
    const qint64 number = displayedTemplates[size_t(item)];
    create->setProperty("selectedTemplateId", QVariant::fromValue(number));
    // The cell's image is passed on only if it is a real preview of this template. A stopped
    // spinner does not prove that, since a render that produced nothing also stops it and leaves
    // the placeholder, hence the comparison of cache keys.
    if (auto* cell = static_cast<CategoryWiseTemplateCell*>(collTemplate->cellForItem(item));
        cell && !cell->indicator->isAnimating() && cell->number() == number &&
        cell->imageView->currentImage().cacheKey() != placeholder_.cacheKey())
        create->setProperty("templatePreview",
                            QVariant::fromValue(cell->imageView->currentImage()));
    navigator()->push(create, true);
}

void CategoryVC::BackBtn() {
    if (navigator())
        navigator()->pop(true);
}

void CategoryVC::CustomBtn() {
    if (!storyboard() || !navigator())
        return;
    if (Screen* workbench = storyboard()->instantiate(kWorkbenchScreen))
        navigator()->push(workbench, true);
}

void CategoryVC::waitForBackgroundWork() {
    // Work moves between queues: a disk miss leads to a job on one of the other three, and a
    // restarted render goes back to the disk. The disk queue is therefore waited for first, and
    // the whole pass is repeated.
    for (int round = 0; round < 3; ++round) {
        diskQueue->waitUntilAllDone();
        loadingQueue->waitUntilAllDone();
        operationQueue->waitUntilAllDone();
        cellQueue->waitUntilAllDone();
    }
}
