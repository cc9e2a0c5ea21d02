// An instrumented run of the template gallery in a real window.
//
//   gallery_run measure [--seconds N] [--fling CATEGORY]...
//                                       opening time, page preloads and frame times while
//                                       flinging through every category, down and back, at
//                                       2000 and 5000 pt/s (or only through the named ones)
//   gallery_run taps                    per category, tap -> the visible previews on screen with
//                                       the previews made on this machine deleted (cold: the
//                                       shipped ones, when the build made them, still there)
//                                       and kept (warm), each time in a freshly opened gallery
//
// bench/gallery/loaded.sh runs either beside busy loops on two cores, as on a loaded machine.
//   gallery_run screenshots DIR         the gallery and the code creator, as PNG files
//
// Run it under a display (xvfb-run -a) or with QT_QPA_PLATFORM=offscreen. Frame time is the
// GUI thread's work for one frame of a 60 Hz fling: moving the grid, configuring the cells
// that come on screen, handing rendered previews back and painting.
#include "ads/AdHooks.h"
#include "app/AppDelegate.h"
#include "components/AdsComponent.h"
#include "components/AnimatedImageView.h"
#include "components/Services.h"
#include "platform/ActivityIndicatorView.h"
#include "platform/Alert.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/Storyboard.h"
#include "qrcreate/CategoryVC.h"
#include "qrcreate/CategoryWiseTemplateCell.h"
#include "qrcreate/CollectionView.h"
#include "qrcreate/CreateQRCodeVC.h"
#include "qrcreate/PreviewDiskCache.h"
#include "qrcreate/QRCreateScreens.h"
#include "templates/TemplateScreens.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Tests the condition before serving any event, so one that already holds returns at once. The
// loop polls without sleeping, which keeps measured times fine-grained. After the timeout it
// returns false, and callers that ignore this simply carry on.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 60000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A condition that never holds makes waitFor run to its deadline. Unlike a sleep, this keeps
// timers, painting and hand-backs going.
void spin(int ms) {
    waitFor([] { return false; }, ms);
}

// Takes its own copy to sort, so the caller's order survives; measurePages still prints its values
// by page afterwards. The index is cut down, not interpolated: of 5 values, p 50 gives index 2,
// the middle one, and p 0 the smallest. p 100 would give index 5 and is held to 4, the largest. No
// values give 0.
double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t index = std::min(values.size() - 1, size_t(p / 100.0 * double(values.size())));
    return values[index];
}

// The window as the app opens it, with the gallery pushed over an empty root.
class Harness {
public:
    Harness() : storyboard_(QStringLiteral("Main"), &services_) {
        setAdsComponent(&noAds_);
        services_.ads = &noAds_;
        registerShellScreens();
        registerTemplateScreens();
        registerQRCreateScreens();
        window_ = std::make_unique<PhoneWindow>(&storyboard_);
        window_->show();
        // The gallery is pushed above this empty screen, so popToRoot in closeGallery takes the
        // gallery away and leaves the window ready for another one.
        window_->navigator()->setRoot(new Screen);
        spin(200);
    }

    Navigator* nav() const { return window_->navigator(); }
    PhoneWindow* window() const { return window_.get(); }

    CategoryVC* openGallery() {
        auto* vc = qobject_cast<CategoryVC*>(storyboard_.instantiate(QStringLiteral("CategoryVC")));
        nav()->push(vc, false);
        return vc;
    }
    // Waits for the gallery's background work before popping it, so that work does not run on into
    // the next measurement. Callers read what they need from the gallery first and drop the
    // pointer after this call.
    void closeGallery(CategoryVC* vc) {
        vc->waitForBackgroundWork();
        nav()->popToRoot(false);
        spin(100);
    }

private:
    // The order of these members matters. Each is destroyed before the ones above it, so the
    // window goes before the storyboard it was given, and the storyboard before the services it
    // points to.
    NoAdsComponent noAds_;
    Services services_;
    Storyboard storyboard_;
    std::unique_ptr<PhoneWindow> window_;
};

// Only the cells on screen at this moment. The cast is unchecked, so the grid must hold no other
// class of cell.
QList<CategoryWiseTemplateCell*> visibleCells(CategoryVC* vc) {
    QList<CategoryWiseTemplateCell*> cells;
    for (int item : vc->collTemplate->visibleItems())
        cells << static_cast<CategoryWiseTemplateCell*>(vc->collTemplate->cellForItem(item));
    return cells;
}

// A preview counts as shown once its cell's indicator has stopped. An empty grid must count as not
// shown: none_of is true for an empty list and would end a wait before the first cell arrived.
bool previewsShown(CategoryVC* vc) {
    const auto cells = visibleCells(vc);
    return !cells.isEmpty() && std::none_of(cells.begin(), cells.end(), [](auto* cell) {
        return cell->indicator->isAnimating();
    });
}

// The name must match exactly, including case. Gives -1 when no category has it.
int categoryIndex(CategoryVC* vc, const QString& name) {
    for (size_t i = 0; i < vc->categories.size(); ++i)
        if (vc->categories[i].name == name)
            return int(i);
    return -1;
}

// Stands in for a tap without mouse events: the item is selected, then didSelectItem is called
// directly.
void chooseCategory(CategoryVC* vc, int index) {
    vc->collCategory->selectItem(index, true);
    vc->collCategory->didSelectItem(index);
}

// The item count is tested as well because isPreloading is also false when no load is running.
// Each of the two waits has its own 60 s limit and neither result is checked, so this can return
// without a full page.
void waitForFirstPage(CategoryVC* vc) {
    waitFor([vc] { return !vc->isPreloading && vc->collTemplate->itemCount() > 0; });
    waitFor([vc] { return previewsShown(vc); });
}

// Both times run from one clock started before the gallery is built, so the time to the previews
// includes the time to the first page. Each round opens a new gallery.
void measureOpening(Harness& harness, int rounds) {
    std::vector<double> page, shown;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        CategoryVC* vc = harness.openGallery();
        waitFor([vc] { return !vc->isPreloading && vc->collTemplate->itemCount() > 0; });
        page.push_back(clock.nsecsElapsed() / 1e6);
        waitFor([vc] { return previewsShown(vc); });
        shown.push_back(clock.nsecsElapsed() / 1e6);
        harness.closeGallery(vc);
    }
    std::printf("open -> first page in the grid:   median %.0f ms (min %.0f, max %.0f, %d runs)\n",
                percentile(page, 50), percentile(page, 0), percentile(page, 100), rounds);
    std::printf("open -> every visible preview:    median %.0f ms\n", percentile(shown, 50));
}

void measurePages(Harness& harness) {
    struct Row {
        QString category;
        std::vector<double> ms;
    };
    std::vector<Row> rows = {{QStringLiteral("Classic"), {}},
                             {QStringLiteral("Nature & Travel"), {}},
                             {QStringLiteral("Animated"), {}}};
    CategoryVC* vc = harness.openGallery();
    waitForFirstPage(vc);
    for (Row& row : rows) {
        chooseCategory(vc, categoryIndex(vc, row.category));
        waitForFirstPage(vc);
        // The first page is already loaded, so these three rounds load pages 2 to 4. The report
        // below reads exactly three values from ms, so the two must change together.
        for (int page = 1; page < 4; ++page) {
            QElapsedTimer clock;
            clock.start();
            // The wait that follows tests isPreloading before it serves any event, so it times the
            // load only if the flag is already set when this call returns.
            vc->loadNextPage();
            waitFor([vc] { return !vc->isPreloading; });
            row.ms.push_back(clock.nsecsElapsed() / 1e6);
            // Lets the events left over from this page run outside the next page's timing.
            spin(50);
        }
        std::printf("one page preload (12), %-16s median %.0f ms (pages 2-4: %.0f, %.0f, %.0f)\n",
                    qPrintable(row.category), percentile(row.ms, 50), row.ms[0], row.ms[1],
                    row.ms[2]);
    }
    harness.closeGallery(vc);
}

// Milliseconds. The zero defaults let measure start from an empty result and raise each value with
// max.
struct FlingResult {
    double p50 = 0, p95 = 0, p99 = 0;
};

FlingResult fling(Harness& harness, const QString& category, double pointsPerSecond, int seconds) {
    CategoryVC* vc = harness.openGallery();
    waitForFirstPage(vc);
    chooseCategory(vc, categoryIndex(vc, category));
    waitForFirstPage(vc);

    CollectionView* grid = vc->collTemplate;
    std::vector<double> frames;
    double longestIdleEvent = 0;
    const double frameMs = 1000.0 / 60.0;
    const double step = pointsPerSecond / 60.0;
    double offset = 0;
    int direction = 1;
    int passes = 0;
    QElapsedTimer clock;
    clock.start();
    double nextTick = 0;
    // Stops at the time limit or after four passes, two down and two up, whichever comes first. A
    // limit of 0 seconds records no frames, and the percentiles then come out as 0.
    while (clock.elapsed() < seconds * 1000 && passes < 4) {
        const qint64 start = clock.nsecsElapsed();
        // Worked out anew for each frame because the content grows as pages are loaded. The lower
        // limit of 0 covers content shorter than the view and keeps the bounds of the clamp in
        // order.
        const double bottom =
            std::max(0.0, grid->contentSize().height() - grid->visibleSize().height());
        offset = std::clamp(offset + direction * step, 0.0, bottom);
        grid->setContentOffset(QPointF(0, offset));
        // Part of the timed frame: configuring, hand-backs and painting that wait in the event
        // queue are done here, not in setContentOffset alone.
        QCoreApplication::processEvents();
        frames.push_back((clock.nsecsElapsed() - start) / 1e6);

        const bool allShown = vc->displayedTemplates.size() == vc->selectedTemplateIds.size();
        // Reaching the bottom is not enough to turn round. While templates are still to come the
        // offset rests at the bottom, and the downward pass goes on once the content has grown.
        if (direction > 0 && offset >= bottom && allShown && !vc->isLoadingMore) {
            direction = -1;
            ++passes;
        } else if (direction < 0 && offset <= 0) {
            direction = 1;
            ++passes;
        }
        // Between frames the loop still serves hand-backs and animation timers.
        nextTick += frameMs;
        // Ticks are counted from the start of the fling, not from the end of the last frame. After
        // a 40 ms frame the ticks at 16.7 and 33.3 ms have passed, so the next frame starts
        // without a pause and the one after it waits for the 50 ms tick.
        while (clock.nsecsElapsed() / 1e6 < nextTick) {
            const qint64 before = clock.nsecsElapsed();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            // The 1 ms limit is checked between events and cannot cut one short, so a long event
            // shows here in full. The sleep below is not counted.
            longestIdleEvent = std::max(longestIdleEvent, (clock.nsecsElapsed() - before) / 1e6);
            QThread::usleep(300);
        }
    }
    const size_t total = frames.size();
    // Slightly stricter than the 16.67 ms frame: a frame of 16.3 ms counts as slow.
    const size_t slow =
        size_t(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16.0; }));
    std::printf("fling %-16s %4.0f pt/s: %zu frames, p50 %.2f ms, p95 %.2f ms, p99 %.2f ms, "
                "max %.2f ms, over 16 ms: %zu; longest event between frames %.2f ms; "
                "%zu templates shown\n",
                qPrintable(category), pointsPerSecond, total, percentile(frames, 50),
                percentile(frames, 95), percentile(frames, 99), percentile(frames, 100), slow,
                longestIdleEvent, vc->displayedTemplates.size());
    harness.closeGallery(vc);
    return {percentile(frames, 50), percentile(frames, 95), percentile(frames, 99)};
}

QStringList categoryNames(Harness& harness) {
    CategoryVC* probe = harness.openGallery();
    waitForFirstPage(probe);
    QStringList names;
    for (const auto& category : probe->categories)
        names << category.name;
    harness.closeGallery(probe);
    return names;
}

int measure(int seconds, const QStringList& only) {
    // Keeps log lines out of the report printed to stdout.
    Log::setEchoToStdout(false);
    Harness harness;
    std::printf("threads available: %d\n", QThread::idealThreadCount());
    if (only.isEmpty()) {
        measureOpening(harness, 5);
        measurePages(harness);
    }
    // Every category, unless some are named.
    const QStringList categories = only.isEmpty() ? categoryNames(harness) : only;
    FlingResult worst;
    for (const QString& category : categories)
        for (double speed : {2000.0, 5000.0}) {
            const FlingResult r = fling(harness, category, speed, seconds);
            // Each percentile keeps its own maximum, so the three may come from different flings:
            // 4, 9, 12 and 5, 7, 15 give 5, 9, 15.
            worst = {std::max(worst.p50, r.p50), std::max(worst.p95, r.p95),
                     std::max(worst.p99, r.p99)};
        }
    std::printf("worst over the flings: p50 %.2f ms, p95 %.2f ms, p99 %.2f ms\n", worst.p50,
                worst.p95, worst.p99);
    return 0;
}

// A fresh gallery (empty memory caches) with its first page on screen; then the tap on
// `category`, timed to the moment every visible cell shows its preview.
double tapToPreviews(Harness& harness, const QString& category, bool cold) {
    CategoryVC* vc = harness.openGallery();
    waitForFirstPage(vc);
    // The opening page's work must be finished before the cache is cleared and the clock started,
    // or it could still be running during both.
    vc->waitForBackgroundWork();
    if (cold)
        PreviewDiskCache::clear();
    QElapsedTimer clock;
    clock.start();
    chooseCategory(vc, categoryIndex(vc, category));
    // What the person sees: the tapped category's previews, whatever loads after them.
    waitFor([vc] { return previewsShown(vc); });
    // Read before the next wait, which only lets the gallery settle before it is closed.
    const double ms = clock.nsecsElapsed() / 1e6;
    waitForFirstPage(vc);
    harness.closeGallery(vc);
    return ms;
}

int taps(int rounds) {
    Log::setEchoToStdout(false);
    Harness harness;
    std::printf("threads available: %d; %d rounds each, medians (min-max)\n",
                QThread::idealThreadCount(), rounds);
    {
        std::vector<double> cold, warm;
        for (int i = 0; i < rounds; ++i) {
            // Cold must come before warm: the cold run makes the previews again, and the warm run
            // then finds them kept. The tap rounds below use the same order.
            for (bool isCold : {true, false}) {
                if (isCold)
                    PreviewDiskCache::clear();
                QElapsedTimer clock;
                clock.start();
                CategoryVC* vc = harness.openGallery();
                waitFor([vc] { return previewsShown(vc); });
                (isCold ? cold : warm).push_back(clock.nsecsElapsed() / 1e6);
                waitForFirstPage(vc);
                harness.closeGallery(vc);
            }
        }
        std::printf("%-20s cold %4.0f ms (%.0f-%.0f)   warm %4.0f ms (%.0f-%.0f)\n",
                    "open -> previews", percentile(cold, 50), percentile(cold, 0),
                    percentile(cold, 100), percentile(warm, 50), percentile(warm, 0),
                    percentile(warm, 100));
    }
    const QStringList names = categoryNames(harness);
    // Leaves out the first category. With a single category the list is empty and only the opening
    // row is printed.
    for (const QString& name : names.mid(1)) {
        std::vector<double> cold, warm;
        for (int i = 0; i < rounds; ++i) {
            cold.push_back(tapToPreviews(harness, name, true));
            warm.push_back(tapToPreviews(harness, name, false));
        }
        std::printf("tap %-16s cold %4.0f ms (%.0f-%.0f)   warm %4.0f ms (%.0f-%.0f)\n",
                    qPrintable(name), percentile(cold, 50), percentile(cold, 0),
                    percentile(cold, 100), percentile(warm, 50), percentile(warm, 0),
                    percentile(warm, 100));
    }
    return 0;
}

// Draws the widget into a picture itself, so no screen capture is needed. A failure goes to stderr
// and the callers carry on with the next picture.
bool save(QWidget* window, const QString& path) {
    const bool ok = window->grab().save(path);
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "could not write",
                 qPrintable(path));
    return ok;
}

// One gallery, then one create screen, is led through all the pictures. Each step starts from the
// state the step before it left, so the order matters.
int screenshots(const QString& folder) {
    QDir().mkpath(folder);
    Log::setEchoToStdout(false);
    Harness harness;
    QWidget* window = harness.window();
    CategoryVC* vc = harness.openGallery();
    waitForFirstPage(vc);
    spin(400);
    save(window, folder + QStringLiteral("/gallery.png"));

    vc->collTemplate->setContentOffset(QPointF(0, 700));
    // Gives the grid time to bring in the cells at the new offset before they are asked about
    // their previews.
    spin(100);
    waitFor([vc] { return previewsShown(vc); });
    spin(300);
    save(window, folder + QStringLiteral("/gallery-scrolled.png"));

    for (const QString& name : {QStringLiteral("Animated"), QStringLiteral("Love & Wedding")}) {
        chooseCategory(vc, categoryIndex(vc, name));
        waitForFirstPage(vc);
        spin(600);
        // "Love & Wedding" becomes "love-wedding", which gives gallery-love-wedding.png.
        QString file = name.toLower();
        file.replace(QStringLiteral(" & "), QStringLiteral("-"));
        save(window, folder + QStringLiteral("/gallery-") + file + QStringLiteral(".png"));
    }

    // Opens the second template of the category chosen last in the loop above. If the screen now
    // on top is not the create screen, the cast gives null and the run ends with 2.
    vc->collTemplate->cellForItem(1)->click();
    spin(300);
    auto* create = qobject_cast<CreateQRCodeVC*>(harness.nav()->stack().last());
    if (!create)
        return 2;
    struct Filled {
        QRType type;
        std::function<void()> fill;
    };
    const std::vector<Filled> types = {
        {QRType::text,
         [create] { create->inputField->setText(QStringLiteral("Hello from Velunor")); }},
        {QRType::url,
         [create] { create->inputField->setText(QStringLiteral("https://example.com/menu")); }},
        {QRType::contact,
         [create] {
             create->nameField->setText(QStringLiteral("Ana López"));
             create->phoneField->setText(QStringLiteral("34600123456"));
             create->addressField->setText(QStringLiteral("Calle Mayor 1, Madrid"));
         }},
        {QRType::upi, [create] { create->inputField->setText(QStringLiteral("ana@okbank")); }},
        {QRType::wifi,
         [create] {
             create->ssidField->setText(QStringLiteral("Home Network"));
             create->passwordField->setText(QStringLiteral("correct horse"));
         }},
    };
    for (const Filled& f : types) {
        // The type is set before its fields are filled. Text, URL and UPI share inputField, so it
        // is cleared in between to keep one type's text out of the next.
        create->setSelectedType(f.type);
        create->inputField->clear();
        f.fill();
        spin(150);
        QString name = displayName(f.type).toLower();
        name.remove(QLatin1Char(' '));
        save(window, folder + QStringLiteral("/create-") + name + QStringLiteral(".png"));
    }
    create->typeButtonTapped();
    spin(400);
    save(window, folder + QStringLiteral("/create-type-menu.png"));
    // Closes the menu so that it does not cover the pictures that follow.
    if (AlertController* sheet = harness.nav()->currentAlert())
        sheet->tapAction(QStringLiteral("Cancel"));
    spin(300);
    create->setSelectedType(QRType::wifi);
    // A network name of blanks only, to bring up the alert for the next picture.
    create->ssidField->setText(QStringLiteral("   "));
    create->createCodeTapped();
    spin(400);
    save(window, folder + QStringLiteral("/create-alert.png"));
    if (AlertController* message = harness.nav()->currentAlert())
        message->tapAction(QStringLiteral("OK"));
    create->passwordField->setText(QStringLiteral("correct horse"));
    create->ssidField->setText(QStringLiteral("Home Network"));
    create->createCodeTapped();
    // Waits up to 10 s for a presented screen. If none comes, the picture is still taken and the
    // run still returns 0.
    waitFor([&harness] { return !harness.nav()->presented().isEmpty(); }, 10000);
    spin(800);
    save(window, folder + QStringLiteral("/create-result.png"));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("screenshots"))
        return screenshots(args[2]);
    if (args.size() >= 2 && args[1] == QLatin1String("measure")) {
        // The default of 8 seconds stays when the option is absent or has no value after it. A
        // value that is not a number becomes 0.
        const int at = int(args.indexOf(QStringLiteral("--seconds")));
        QStringList only;
        // Stops one short of the end, so a last --fling without a name is ignored. A name with
        // spaces must arrive as one argument.
        for (int i = 2; i + 1 < args.size(); ++i)
            if (args[i] == QLatin1String("--fling"))
                only << args[i + 1];
        return measure(at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : 8, only);
    }
    // With three rounds the median is the middle value, and the printed range is the other two.
    if (args.size() >= 2 && args[1] == QLatin1String("taps"))
        return taps(3);
    std::fprintf(stderr, "usage: gallery_run measure [--seconds N] [--fling CATEGORY]... | taps | "
                         "screenshots DIR\n");
    return 2;
}
