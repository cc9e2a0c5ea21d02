#pragma once

#include "platform/Dispatch.h"
#include "platform/HeightConstraint.h"
#include "platform/Screen.h"
#include "qrcreate/TemplateCategories.h"
#include "qrcreate/GalleryPreview.h"
#include "templates/StyledRenderer.h"

#include <QImage>
#include <QSet>
#include <atomic>
#include <map>
#include <memory>
#include <vector>

class ActivityIndicatorView;
class CollectionView;
class CollectionViewCell;
class QLabel;
class QPushButton;

// The template gallery: category chips over a two-column grid of live previews. Pages of
// twelve are rendered in the background before they are shown, previews are kept in two
// memory caches shared by every category, and the grid's prefetching warms the caches
// ahead of scrolling. Tapping a preview opens the code creator with that template.
class CategoryVC : public Screen {
    Q_OBJECT
public:
    using Category = TemplateCategory;
    using Cancellation = std::shared_ptr<std::atomic<bool>>;

    static constexpr double kSpacing = 10;
    static constexpr double kInset = 10;

    CategoryVC();
    ~CategoryVC() override;

    void viewDidLoad() override;

    // The side of a grid item for a grid `width` points wide: two columns.
    static double itemSide(double width);

    // Takes the next page of the selected category and renders it before it is shown.
    void loadNextPage();
    void BackBtn();
    // Opens the template workbench.
    void CustomBtn();

    // Waits until no background render is left (tests and measurements).
    void waitForBackgroundWork();

    std::vector<Category> categories;
    std::vector<qint64> selectedTemplateIds;
    std::vector<qint64> displayedTemplates;
    const int itemsPerPage = 12;
    int currentPage = 0;
    bool isLoadingMore = false;
    bool isPreloading = false;
    // Still previews (count limit 50) and animated ones as GIF bytes (count limit 20).
    std::shared_ptr<GalleryCaches> caches;
    // Animations of the GIF cache, decoded off the GUI thread.
    std::shared_ptr<DecodedGifCache> decodedGifs;
    // Prefetch renders that may still be called off, by grid item.
    std::map<int, Cancellation> prefetchOperations;

    QPushButton* btnBack = nullptr;
    QPushButton* btnCustom = nullptr;
    QLabel* lblTitle = nullptr;
    CollectionView* collCategory = nullptr;
    CollectionView* collTemplate = nullptr;
    QLabel* lblEmpty = nullptr;
    ActivityIndicatorView* pageIndicator = nullptr;
    QWidget* vwBannerAds = nullptr;
    HeightConstraint vwBannerAdsHeight;

Q_SIGNALS:
    // A page's previews are ready and the grid has been reloaded with them.
    void pageShown();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildViews();
    void setUpCollections();
    void loadCategories();
    void selectCategory(int index);
    void resetPaging();
    void requestFirstPage();
    void preloadPage(const std::vector<qint64>& page);
    void reloadTemplates();
    void gridDidLayout();
    void gridDidScroll();
    void configureTemplateCell(CollectionViewCell* cell, int item);
    void prefetch(const QList<int>& items);
    void cancelPrefetching(const QList<int>& items);
    void openTemplate(int item);
    void render(qint64 number, bool forCell, Cancellation cancelled);
    void renderFresh(qint64 number, Cancellation cancelled);
    void preloadRender(qint64 number, DispatchGroup group);
    void deliver(qint64 number, const GalleryPreview& preview, bool cancelled);
    void decodeForCells(qint64 number, const QByteArray& gif);
    void deliverDecoded(qint64 number, std::shared_ptr<const AnimatedImage> animation);
    void callOffHiddenRenders();
    void updateEmptyState();
    QImage placeholderImage();

    std::unique_ptr<OperationQueue> loadingQueue;   // page preloading, 4 at a time
    std::unique_ptr<OperationQueue> operationQueue; // prefetching, 3 at a time
    std::unique_ptr<OperationQueue> cellQueue;      // previews of cells on screen
    std::unique_ptr<OperationQueue> diskQueue;      // what the disk holds, read first
    // Renders in flight, by template number, with the switch that calls them off.
    struct Render {
        Cancellation cancelled;
        bool forCell; // a cell on screen waits for it (else it is a prefetch)
    };
    std::map<qint64, Render> rendering_;
    QSet<qint64> decoding_;
    // What the grid was last loaded with: a page appended to it keeps the cells on screen.
    std::vector<qint64> gridTemplates_;
    QImage placeholder_;
    int pagesInFlight_ = 0;
};
