/*
 * Drives the template gallery screen against category and template files written to disk, then
 * checks its state, caches, cells and log. The category file must be in place before open() pushes
 * the screen, because the chips and the first page come from it. Previews are rendered in the
 * background twelve templates at a time, so a check either follows settle() or another wait, or
 * runs at once on purpose to catch a state in the middle of loading. The helpers share the
 * fixture's gallery pointer, which has to be set before they are called.
 */
#include "ScreenFixture.h"

#include "support/QrRead.h"

#include "components/AnimatedImageView.h"
#include "platform/ActivityIndicatorView.h"
#include "qrcreate/CategoryCell.h"
#include "qrcreate/CategoryVC.h"
#include "qrcreate/CategoryWiseTemplateCell.h"
#include "qrcreate/CollectionView.h"
#include "qrcreate/GalleryPreview.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <nlohmann/json.hpp>

namespace {

constexpr qint64 kThirty = 900001; // first of the thirty
constexpr qint64 kAnimated = 910001;
constexpr qint64 kAnimatedNoGif = 910002;
constexpr qint64 kFramed = 910003;
constexpr qint64 kMissing = 910004; // listed, but no template file

// Builds one entry of the category file. The German name is a decoy: a gallery that picked another
// language than English, or simply one name out of the map, would show "x" on the chip and fail
// the name checks.
nlohmann::json category(int id, const char* name, const std::vector<qint64>& numbers) {
    nlohmann::json list = nlohmann::json::array();
    // Starting from an explicit array matters for a category without templates: its list is then
    // written as [] and not as null.
    for (qint64 n : numbers)
        list.push_back({{"id", n}});
    return {{"id", id}, {"nameMap", {{"en", name}, {"de", "x"}}}, {"list", list}};
}

// Consecutive template numbers in ascending order: range(900029, 2) gives 900029 and 900030, and a
// count of 0 gives an empty vector.
std::vector<qint64> range(qint64 first, int count) {
    std::vector<qint64> numbers;
    for (int i = 0; i < count; ++i)
        numbers.push_back(first + i);
    return numbers;
}

class Gallery : public ScreenTest {
protected:
    // Writes the template files that the categories refer to. kMissing deliberately gets none, and
    // kAnimatedNoGif names a GIF that is never written, so the two ways of failing can be told
    // apart from a template that works.
    void SetUp() override {
        ScreenTest::SetUp();
        for (qint64 n : range(kThirty, 30))
            writeTemplate(n);
        writeGif("template/snow.gif");
        writeTemplate(kAnimated, R"({"background": {"picName": "template/snow.gif"}})");
        writeTemplate(kAnimatedNoGif, R"({"background": {"picName": "template/none.gif"}})");
        QImage frame(QSize(200, 260), QImage::Format_ARGB32_Premultiplied);
        frame.fill(QColor(20, 90, 60));
        // QImage::save does not create folders, so the frame's folder has to exist first.
        QDir().mkpath(path("frames"));
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // the frame picture.
        ASSERT_TRUE(frame.save(path("frames/card.png"), "PNG"));
        writeTemplate(kFramed, R"({"frame": {"picName": "frames/card.png", "frameLeft": 0.1,
                                   "frameTop": 0.1, "frameRight": 0.9, "frameBottom": 0.7}})");
    }
    // The wait for background work comes before the base class tears down, so that renders do not
    // outlive the test's surroundings. The pointer is null when a test has already let go of its
    // gallery.
    void TearDown() override {
        if (gallery)
            gallery->waitForBackgroundWork();
        ScreenTest::TearDown();
    }

    void writeCategories(const nlohmann::json& categories) {
        write("tab.json", QByteArray::fromStdString(nlohmann::json{{"list", categories}}.dump()));
    }
    void writeStandardCategories() {
        // Five entries but four chips: the second has only a French name and is left out, so the
        // item numbers are 0 Thirty, 1 Empty, 2 Mixed and 3 Two. "Two" reuses the last two
        // templates of "Thirty", 900029 and 900030, which lie outside that category's first page.
        writeCategories({category(1, "Thirty", range(kThirty, 30)),
                         {{"id", 2}, {"nameMap", {{"fr", "Sans anglais"}}}, {"list", {{{"id", 1}}}}},
                         category(3, "Empty", {}),
                         category(4, "Mixed", {kAnimated, kAnimatedNoGif, kFramed, kMissing}),
                         category(5, "Two", range(kThirty + 28, 2))});
    }
    // Returns without waiting, so the first page is still loading afterwards. Tests that need a
    // finished grid call settle() next; the one about changing category during a render relies on
    // not doing so.
    CategoryVC* open() {
        gallery = push<CategoryVC>(QStringLiteral("CategoryVC"));
        return gallery;
    }
    // Waits until no page is loading and the grid shows what is displayed.
    void settle() {
        // Both loading flags can be down before the grid has been reloaded, hence the comparison
        // of its item count with the displayed templates. A timeout after 30 s fails the test but
        // returns only from this helper; the test body carries on.
        ASSERT_TRUE(waitUntil(
            [&] {
                return !gallery->isPreloading && !gallery->isLoadingMore &&
                       gallery->collTemplate->itemCount() == int(gallery->displayedTemplates.size());
            },
            30000));
        spin(150); // the retry 0.1 s after a category change
    }
    // Finds the chip by its exact name and clicks it. The index in categories serves as the item
    // number in the chip row, so both must keep the same order. The return after the click means
    // FAIL is reached only when no category has the name.
    void tapChip(const QString& name) {
        for (size_t i = 0; i < gallery->categories.size(); ++i) {
            if (gallery->categories[i].name != name)
                continue;
            gallery->collCategory->selectItem(int(i), true);
            CollectionViewCell* chip = gallery->collCategory->cellForItem(int(i));
            ASSERT_NE(chip, nullptr) << name.toStdString();
            chip->click();
            return;
        }
        FAIL() << "no chip " << name.toStdString();
    }
    // The largest offset is the content height less the visible height: content 1000 high in a
    // grid 600 high gives 400. Content shorter than the grid, such as that of an empty category,
    // gives a negative value, which is passed on unchanged.
    void scrollToEnd() {
        CollectionView* grid = gallery->collTemplate;
        grid->setContentOffset(
            QPointF(0, grid->contentSize().height() - grid->visibleSize().height()));
    }
    // Asks the grid again on each call, so a condition polled by waitUntil sees the cells of that
    // moment. The cast holds because the template grid contains only CategoryWiseTemplateCell.
    QList<CategoryWiseTemplateCell*> visibleCells() const {
        QList<CategoryWiseTemplateCell*> cells;
        for (int item : gallery->collTemplate->visibleItems())
            cells << static_cast<CategoryWiseTemplateCell*>(
                gallery->collTemplate->cellForItem(item));
        return cells;
    }
    // all_of is true for an empty list, so without the isEmpty check a grid that has not shown
    // anything yet would count as finished. A cell passes only when its spinner has stopped and it
    // has a picture.
    bool everyVisibleCellShowsItsPreview() const {
        const auto cells = visibleCells();
        return !cells.isEmpty() && std::all_of(cells.begin(), cells.end(), [](auto* cell) {
            return !cell->indicator->isAnimating() && !cell->imageView->currentImage().isNull();
        });
    }
    // Gives null when the template is not on screen, or not yet. Callers therefore wait for or
    // assert a non-null result before they use the cell.
    CategoryWiseTemplateCell* cellShowing(qint64 number) const {
        for (CategoryWiseTemplateCell* cell : visibleCells())
            if (cell->number() == number)
                return cell;
        return nullptr;
    }

    // The screen under test, set by open() or by the test itself. The fixture does not delete it,
    // and a null value makes TearDown skip the wait.
    CategoryVC* gallery = nullptr;
};

TEST_F(Gallery, ChipsFollowTheFileAndTheFirstCategoryOpens) {
    writeStandardCategories();
    open();
    QStringList chips;
    for (const CategoryVC::Category& c : gallery->categories)
        chips << c.name;
    EXPECT_EQ(chips, (QStringList{"Thirty", "Empty", "Mixed", "Two"}));
    EXPECT_EQ(gallery->collCategory->itemCount(), 4);
    EXPECT_EQ(gallery->collCategory->selectedItem(), 0);
    auto* first = static_cast<CategoryCell*>(gallery->collCategory->cellForItem(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->lblTitle->text(), "Thirty");
    EXPECT_TRUE(first->isCellSelected());
    // A pill as wide as the name in 15-point type plus 32, 40 high.
    EXPECT_EQ(first->height(), 40);
    // sizeFor is the gallery's own measure, so agreeing with it does not prove that the name was
    // measured at all. The next check does: a width above 62 is more than the padding of 32 plus
    // 30 for the text.
    EXPECT_NEAR(first->width(), CategoryCell::sizeFor("Thirty").width(), 1);
    EXPECT_GT(first->width(), 32 + 30);
    // Lets the first page finish, so the test does not end in the middle of loading.
    settle();
}

TEST_F(Gallery, ThirtyTemplatesShowTwelveThenTwentyFourThenThirty) {
    writeStandardCategories();
    std::vector<int> shown;
    // The screen is created by hand and not with open(), because the signal has to be connected
    // before the push starts the first page; a later connection could miss it.
    gallery = qobject_cast<CategoryVC*>(storyboard()->instantiate(QStringLiteral("CategoryVC")));
    QObject::connect(gallery, &CategoryVC::pageShown,
                     [&] { shown.push_back(gallery->collTemplate->itemCount()); });
    nav()->push(gallery, false);
    settle();
    EXPECT_TRUE(everyVisibleCellShowsItsPreview());
    // The second page may already have come with the retry after opening (and a grid
    // reloaded meanwhile shows it too); the rest come with scrolling to the end.
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(shown.front() == 12 || shown.front() == 24) << shown.front();
    // Thirty templates in pages of twelve need three pages, 12 + 12 + 6, so two scrolls are enough
    // after the first. The limit of three rounds ends the loop when a gallery does not page; the
    // checks below then fail.
    for (int round = 0; round < 3 && gallery->displayedTemplates.size() < 30; ++round) {
        scrollToEnd();
        settle();
    }
    // Sorted, not strictly rising: a reload may report the same count twice, such as 12, 24, 24,
    // 30, but the grid must never shrink.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    for (int count : shown)
        EXPECT_TRUE(count == 12 || count == 24 || count == 30) << count;
    EXPECT_EQ(shown.back(), 30);
    EXPECT_EQ(gallery->displayedTemplates, range(kThirty, 30));
    EXPECT_EQ(gallery->currentPage, 3);
    // With all thirty shown, another trip to the end must not load anything: no further pageShown
    // and no fourth page. Going to the top first makes the second scroll a real movement.
    const size_t pagesShown = shown.size();
    gallery->collTemplate->setContentOffset(QPointF(0, 0));
    scrollToEnd();
    settle();
    EXPECT_EQ(shown.size(), pagesShown);
    EXPECT_EQ(gallery->currentPage, 3);
    // Every displayed template was rendered before it was shown: the previews scan.
    for (qint64 n : range(kThirty, 30)) {
        const auto picture = gallery->caches->qrImageCache.object(n);
        ASSERT_TRUE(picture.has_value()) << n;
        // Each code holds its own template number as text, so a preview stored under the wrong
        // number fails here even though it scans.
        EXPECT_EQ(readQr(*picture), QString::number(n));
    }
}

TEST_F(Gallery, EmptyCategoryShowsAnEmptyGridThatDoesNotPage) {
    writeStandardCategories();
    open();
    settle();
    // Opening has already logged the first category, so the log is emptied to make sure the two
    // lines come from the tap.
    log.clear();
    tapChip("Empty");
    settle();
    EXPECT_TRUE(log.lines().contains("\n✅ Selected category: Empty"));
    EXPECT_TRUE(log.lines().contains("📋 Total templates: 0"));
    EXPECT_EQ(gallery->collTemplate->itemCount(), 0);
    EXPECT_TRUE(gallery->lblEmpty->isVisibleTo(gallery));
    scrollToEnd();
    // Asks for a page directly as well, since scrolling an empty grid may not trigger one. The
    // page count has to stay 0 and the loading flag must not be left set, or later paging would be
    // blocked.
    gallery->loadNextPage();
    EXPECT_EQ(gallery->currentPage, 0);
    EXPECT_FALSE(gallery->isLoadingMore);
    EXPECT_TRUE(gallery->displayedTemplates.empty());
}

TEST_F(Gallery, CategoryChangeWhileAPageRendersStartsAtPageZero) {
    writeStandardCategories();
    open();
    // The first page of "Thirty" is still being rendered.
    ASSERT_TRUE(gallery->isPreloading);
    tapChip("Two");
    // Nothing is awaited between the tap and these checks, so the click itself must have reset the
    // paging and taken the new category's first page, even though the old page is still being
    // rendered.
    EXPECT_EQ(gallery->currentPage, 1);
    EXPECT_EQ(gallery->displayedTemplates, range(kThirty + 28, 2));
    settle();
    // Lets the abandoned renders finish and then gives their queued results a chance to be
    // delivered. Only after that does a count of 2 prove that the late page did not get into the
    // new category's grid.
    gallery->waitForBackgroundWork();
    spin(50);
    EXPECT_EQ(gallery->collTemplate->itemCount(), 2);
    // The old page's previews landed all the same.
    for (qint64 n : range(kThirty, 12))
        EXPECT_TRUE(gallery->caches->qrImageCache.object(n).has_value()) << n;
}

TEST_F(Gallery, ReturningToACachedCategoryShowsPreviewsAtOnce) {
    writeStandardCategories();
    open();
    settle();
    ASSERT_TRUE(waitUntil([&] { return everyVisibleCellShowsItsPreview(); }));
    tapChip("Two");
    settle();
    // The count expected below is 12 and not 24: coming back starts again at the first page. The
    // limit of one second, against 30 s in settle(), leaves little time for rendering anything
    // anew.
    tapChip("Thirty");
    // Nothing to render: the grid is reloaded from the caches in the next turns.
    ASSERT_TRUE(waitUntil([&] { return gallery->collTemplate->itemCount() == 12; }, 1000));
    EXPECT_TRUE(everyVisibleCellShowsItsPreview());
    // isVisibleTo asks whether the spinner itself is hidden within its cell, whatever the state of
    // the window.
    for (CategoryWiseTemplateCell* cell : visibleCells())
        EXPECT_FALSE(cell->indicator->isVisibleTo(cell)) << cell->number();
}

TEST_F(Gallery, AnimatedFramedAndMissingTemplatesInTheGrid) {
    writeStandardCategories();
    open();
    settle();
    tapChip("Mixed");
    settle();
    gallery->waitForBackgroundWork();
    // These two templates end without a preview, so there is no picture to wait for; being in the
    // grid is all that can be awaited.
    ASSERT_TRUE(waitUntil([&] { return cellShowing(kMissing) && cellShowing(kAnimatedNoGif); }));
    // The preloader made the animated code, and the cell plays it.
    EXPECT_TRUE(gallery->caches->qrGifCache.object(kAnimated).has_value());
    ASSERT_NE(cellShowing(kAnimated), nullptr);
    // The cell may have been handed the bytes before the preloader's decoded copy landed;
    // it then decodes them off the GUI thread, which takes a while on a slow machine.
    EXPECT_TRUE(waitUntil([&] { return cellShowing(kAnimated)->imageView->frameCount() == 3; }));
    EXPECT_TRUE(cellShowing(kAnimated)->imageView->isAnimating());
    // A framed still: the frame picture (200 x 260) with the code inside it, kept at the
    // size a cell shows it.
    const auto framed = gallery->caches->qrImageCache.object(kFramed);
    ASSERT_TRUE(framed.has_value());
    // The frame is taller than wide, so its height takes the full preview side and its width
    // 200/260 of that, about 77 %. Sizes are compared in device-independent units, with some room
    // for rounding to whole pixels.
    EXPECT_NEAR(framed->deviceIndependentSize().height(), GalleryPreviews::kPreviewSide, 0.5);
    EXPECT_NEAR(framed->deviceIndependentSize().width(), GalleryPreviews::kPreviewSide * 200 / 260,
                1.0);
    EXPECT_EQ(readQr(*framed), QString::number(kFramed));
    // Without its GIF or its file a template keeps the placeholder, and its spinner stops.
    for (qint64 n : {kAnimatedNoGif, kMissing}) {
        ASSERT_TRUE(waitUntil([&] { return !cellShowing(n)->indicator->isAnimating(); })) << n;
        EXPECT_FALSE(gallery->caches->qrImageCache.object(n).has_value());
        EXPECT_FALSE(gallery->caches->qrGifCache.object(n).has_value());
    }
    EXPECT_TRUE(log.contains("❌ Failed to load template data for ID: 910004"));

    // Back from another category with only the GIF bytes left: the first frame shows at
    // once, and the animation follows once decoded off the GUI thread.
    gallery->decodedGifs->clear();
    // Leaving and coming back makes the cells ask the caches again. Only the decoded copies were
    // cleared, so the GIF bytes in qrGifCache are still there.
    tapChip("Two");
    settle();
    tapChip("Mixed");
    ASSERT_TRUE(waitUntil([&] { return cellShowing(kAnimated) != nullptr; }, 2000));
    // The next two checks run without a wait, because the first frame has to be there as soon as
    // the cell is. Only the full three frames may take time.
    CategoryWiseTemplateCell* animated = cellShowing(kAnimated);
    EXPECT_FALSE(animated->indicator->isAnimating());
    EXPECT_FALSE(animated->imageView->currentImage().isNull());
    EXPECT_TRUE(waitUntil([&] { return animated->imageView->frameCount() == 3; }));
    EXPECT_TRUE(animated->imageView->isAnimating());
}

TEST_F(Gallery, CachedGifThatDoesNotPlayKeepsTheSpinner) {
    writeStandardCategories();
    open();
    settle();
    // The bytes start with a GIF signature but hold no picture. They go in before the category is
    // opened, so the cell finds a cached entry and fails only when it tries to play it.
    gallery->caches->qrGifCache.insert(kAnimated, QByteArray("GIF89a, but cut short"));
    tapChip("Mixed");
    settle();
    ASSERT_TRUE(waitUntil([&] { return cellShowing(kAnimated) != nullptr; }));
    // Unlike a template whose file or GIF is missing, where the spinner stops, a cached entry that
    // cannot be played leaves it turning and the cell without a picture.
    EXPECT_TRUE(cellShowing(kAnimated)->indicator->isAnimating());
    EXPECT_TRUE(cellShowing(kAnimated)->imageView->currentImage().isNull());
    bool reported = false;
    for (const QString& line : log.lines())
        reported = reported || line.startsWith("❌ Error setting cached GIF: ");
    EXPECT_TRUE(reported);
}

TEST_F(Gallery, CellsAndPrefetchingRenderWhatTheCachesLost) {
    writeStandardCategories();
    open();
    // A cache that keeps almost nothing: previews must come from the cells and prefetching.
    gallery->caches->qrImageCache.setCountLimit(2);
    settle();
    ASSERT_TRUE(waitUntil([&] { return everyVisibleCellShowsItsPreview(); }, 30000));
    // Scanning each cell's picture against the cell's own number catches a late render that ends
    // up in a cell meanwhile showing another template.
    for (CategoryWiseTemplateCell* cell : visibleCells())
        EXPECT_EQ(readQr(cell->imageView->currentImage()), QString::number(cell->number()));

    // The rows below the screen were announced ahead of scrolling.
    std::vector<int> announced;
    for (const auto& [item, cancelled] : gallery->prefetchOperations)
        announced.push_back(item);
    ASSERT_FALSE(announced.empty());
    // Prefetching is meant for rows not yet on screen, so each announced item has to lie after the
    // last visible one.
    const int lastVisible = gallery->collTemplate->visibleItems().last();
    for (int item : announced)
        EXPECT_GT(item, lastVisible);

    // A category change calls every prefetch off.
    std::vector<CategoryVC::Cancellation> pending;
    for (const auto& [item, cancelled] : gallery->prefetchOperations)
        pending.push_back(cancelled);
    tapChip("Two");
    EXPECT_TRUE(gallery->prefetchOperations.empty());
    for (const auto& cancelled : pending)
        EXPECT_TRUE(cancelled->load());
    settle();
}

TEST_F(Gallery, TappingAPreviewOpensTheCreatorWithItsTemplate) {
    writeStandardCategories();
    open();
    settle();
    // Item 3 of "Thirty" is template 900001 + 3 = 900004. The new screen is asserted before its
    // properties are read, since a screen without them would only yield 0 and a null picture.
    gallery->collTemplate->cellForItem(3)->click();
    ASSERT_EQ(top()->storyboardIdentifier(), "CreateQRCodeVC");
    EXPECT_EQ(top()->property("selectedTemplateId").value<qint64>(), kThirty + 3);
    // The preview goes along as a reminder of the chosen style.
    EXPECT_EQ(readQr(top()->property("templatePreview").value<QImage>()),
              QString::number(kThirty + 3));
}

TEST_F(Gallery, HeaderButtonsGoBackAndToTheWorkbench) {
    writeStandardCategories();
    open();
    settle();
    ASSERT_TRUE(gallery->btnCustom->isVisibleTo(gallery));
    gallery->btnCustom->click();
    EXPECT_EQ(top()->storyboardIdentifier(), "CustomQRGenerateVC");
    // Returns to the gallery so that its back button can be tried too. That click has to leave
    // just the root screen on the stack.
    nav()->pop(false);
    gallery->btnBack->click();
    EXPECT_EQ(nav()->stack().size(), 1);
}

TEST_F(Gallery, EveryControlHasAName) {
    writeStandardCategories();
    open();
    settle();
    // Comparing with an empty list, and not just its size with 0, makes a failure print the
    // controls that have no name.
    EXPECT_EQ(unnamedControls(gallery), QStringList());
    EXPECT_EQ(gallery->collTemplate->cellForItem(0)->accessibleName(), "Template 900001");
    EXPECT_EQ(gallery->collCategory->cellForItem(0)->accessibleName(), "Thirty");
}

TEST_F(Gallery, GridHasTwoColumnsThatFollowItsWidth) {
    writeStandardCategories();
    open();
    settle();
    CollectionView* grid = gallery->collTemplate;
    // Two columns and three gaps of 10 share the width: at 500 the side is (500 - 30) / 2 = 235.
    // Item 1 then starts at x = 255 and item 2, the first of the second row, at y = 255, since the
    // cells are square.
    auto expectColumns = [&](int width) {
        const double side = (width - 30) / 2.0;
        EXPECT_DOUBLE_EQ(CategoryVC::itemSide(width), side);
        EXPECT_DOUBLE_EQ(grid->frameForItem(0).width(), side);
        EXPECT_DOUBLE_EQ(grid->frameForItem(1).left(), 10 + side + 10);
        EXPECT_DOUBLE_EQ(grid->frameForItem(2).top(), 10 + side + 10);
    };
    expectColumns(grid->width());
    window()->resize(500, 844);
    // The grid takes its new width from the layout, which may run later than the resize, so the
    // frames are checked only once the width has arrived.
    ASSERT_TRUE(waitUntil([&] { return grid->width() == 500; }, 2000));
    expectColumns(500);
}

// The category file as the gallery finds it; the banner area collapses in every case.
TEST_F(Gallery, CategoryFileProblemsLeaveAnEmptyGallery) {
    // A case without a value in file stands for no file at all. Only text that cannot be parsed is
    // reported in the log; a missing file or one without a list gives an empty gallery silently.
    struct Case {
        const char* name;
        std::optional<QByteArray> file;
        bool logged;
    };
    const Case cases[] = {
        {"missing", std::nullopt, false},
        {"not JSON", QByteArray("{\"list\": ["), true},
        {"no list", QByteArray(R"({"categories": []})"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left its file behind, which would turn "missing" into a
        // different case.
        QFile::remove(path("tab.json"));
        if (c.file)
            write("tab.json", *c.file);
        log.clear();
        CategoryVC* vc = open();
        settle();
        EXPECT_EQ(vc->collCategory->itemCount(), 0);
        EXPECT_EQ(vc->collTemplate->itemCount(), 0);
        EXPECT_FALSE(vc->vwBannerAds->isVisibleTo(vc));
        EXPECT_EQ(vc->vwBannerAdsHeight.constant(), 0);
        bool reported = false;
        for (const QString& line : log.lines())
            reported = reported || line.startsWith("❌ Error loading categories: ");
        EXPECT_EQ(reported, c.logged);
        // Going back takes this screen off the stack before the next case pushes its own. The
        // pointer is dropped so that TearDown does not wait on a screen that has been left.
        vc->btnBack->click();
        gallery = nullptr;
    }
}

} // namespace

namespace {

// Real mouse events: the grid is dragged like a phone's, and only a tap opens a template.
TEST_F(Gallery, MouseTapOpensAndDragScrolls) {
    writeStandardCategories();
    open();
    settle();
    // Events go to the pressed widget, at screen points that do not follow the content.
    auto send = [](QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButtons buttons) {
        // The local position is worked out from the screen point at the moment of sending. While
        // the content scrolls the pressed cell moves along, so a fixed local point would describe
        // a different movement.
        QMouseEvent e(type, w->mapFromGlobal(global), global, Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    CollectionViewCell* dragged = gallery->collTemplate->cellForItem(4);
    QPoint at = dragged->mapToGlobal(dragged->rect().center());
    send(dragged, QEvent::MouseButtonPress, at, Qt::LeftButton);
    // Fifteen steps of 20 pixels move the pointer up by 300 in about a quarter of a second, with
    // the event loop running in between. The check below asks for only 200 of them.
    for (int i = 0; i < 15; ++i) {
        spin(16);
        at.ry() -= 20;
        send(dragged, QEvent::MouseMove, at, Qt::LeftButton);
    }
    send(dragged, QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_TRUE(waitUntil([&] { return gallery->collTemplate->contentOffset().y() >= 200; }));
    // A tap while the content still glides only stops it, as on a phone.
    ASSERT_TRUE(waitUntil([&] { return !gallery->collTemplate->isGliding(); }, 5000));
    // The release at the end of a drag must not count as a tap, so the gallery is still on top.
    EXPECT_EQ(top(), gallery);

    CollectionView* grid = gallery->collTemplate;
    // The visible area in content coordinates. An item counts only when its whole frame fits
    // inside, because the centre of a cell cut off at the edge could lie outside the grid.
    const QRectF visible(grid->contentOffset(), grid->visibleSize());
    CollectionViewCell* tapped = nullptr;
    for (int item : grid->visibleItems())
        if (!tapped && visible.contains(grid->frameForItem(item)))
            tapped = grid->cellForItem(item);
    ASSERT_NE(tapped, nullptr);
    // Read before the tap, while the cell is known to show this template; the new screen is
    // compared with it afterwards.
    const qint64 number = static_cast<CategoryWiseTemplateCell*>(tapped)->number();
    const QPoint centre = tapped->mapToGlobal(tapped->rect().center());
    send(tapped, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    send(tapped, QEvent::MouseButtonRelease, centre, Qt::NoButton);
    ASSERT_TRUE(waitUntil([&] { return top() != gallery; }, 3000));
    EXPECT_EQ(top()->property("selectedTemplateId").value<qint64>(), number);
}

} // namespace
