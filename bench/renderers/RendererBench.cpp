// The styled renderer's profiles, a gallery page preloaded on a pool against one by one, the
// animated gallery preview, and composing and writing a result GIF.
#include "components/AnimatedImage.h"
#include "components/GifCodec.h"
#include "platform/Log.h"
#include "platform/ResourceBundle.h"
#include "support/Psnr.h"
#include "templates/AnimatedRenderer.h"
#include "templates/StyledRenderer.h"
#include "templates/TemplateManager.h"

#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <cmath>
#include <limits>

namespace {

// A still template with a frame and a logo, and an animated one.
constexpr qint64 kFramed = 100026;
constexpr qint64 kAnimated = 200001;

// Each template is loaded once and kept in a function-static map, so later calls cost a lookup and
// a copy. A number that fails to load is stored as a default Template, and is not tried again. The
// map has no lock: preloadPage calls this through galleryPage before it starts any pool task.
Template templateNumber(qint64 n) {
    static std::map<qint64, Template> loaded;
    if (!loaded.count(n))
        loaded[n] = TemplateManager::shared().loadTemplate(n).value_or(Template{});
    return loaded[n];
}

void renderProfile(benchmark::State& state, const RenderProfile& profile) {
    // The template and the text are made before the loop, so the timing covers the render alone.
    const Template t = templateNumber(kFramed);
    const QString content = QStringLiteral("WIFI:T:WPA;S:Velunor;P:correct horse;;");
    for (auto _ : state) {
        const auto outcome = StyledRenderer::render(profile, t, kFramed, content);
        benchmark::DoNotOptimize(outcome.result);
    }
}
BENCHMARK_CAPTURE(renderProfile, galleryPreload, RenderProfile::galleryPreload())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderProfile, galleryCell, RenderProfile::galleryCell())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderProfile, customMain, RenderProfile::customMain())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderProfile, customCell, RenderProfile::customCell())
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderProfile, create, RenderProfile::create())->Unit(benchmark::kMillisecond);

// The first twelve still templates: one gallery page.
std::vector<std::pair<qint64, Template>> galleryPage() {
    std::vector<std::pair<qint64, Template>> page;
    for (qint64 n : TemplateManager::shared().allTemplateIDs) {
        const Template t = templateNumber(n);
        if (!isAnimated(t))
            page.emplace_back(n, t);
        // Tested after the append, so the loop ends on the twelfth still template and loads none
        // of the rest. With fewer than twelve in the store the page is simply shorter, and the
        // "templates" counter shows it.
        if (page.size() == 12)
            break;
    }
    return page;
}

void preloadPage(benchmark::State& state) {
    const int threads = int(state.range(0));
    const auto page = galleryPage();
    QThreadPool pool;
    pool.setMaxThreadCount(threads);
    for (auto _ : state) {
        // New caches for every iteration, so no round finds the pictures of the one before.
        auto caches = std::make_shared<GalleryCaches>();
        DispatchGroup group; // its notification is not used; the pool is waited on
        for (const auto& [n, t] : page) {
            group.enter();
            // Each task holds its own copies of the number and the template and a share of the
            // caches, so nothing in it refers to the loop's variables.
            pool.start([n = n, t = t, caches, group] { renderStillPreview(n, t, caches, group); });
        }
        // Blocks until the last task has ended. The iteration therefore covers the whole page, and
        // the count below is read when no worker is running.
        pool.waitForDone();
        benchmark::DoNotOptimize(caches->qrImageCache.count());
    }
    state.counters["templates"] = double(page.size());
}
// The rendering happens on pool threads while the benchmark's own thread waits, so that thread's
// CPU time would say little; wall time is what makes 1 and 4 threads comparable.
BENCHMARK(preloadPage)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void animatedGalleryPreview(benchmark::State& state) {
    const Template t = templateNumber(kAnimated);
    const auto background = TemplateManager::shared().gifDataForName(*t.background->picName);
    if (!background) {
        state.SkipWithError("the template pack has no background GIF");
        return;
    }
    // Both figures are overwritten in each iteration and reported from the last one. A GIF that
    // could not be made leaves both at 0; one that could not be read back leaves only frames at 0.
    // Reading it back is part of the timed work.
    qint64 bytes = 0;
    int frames = 0;
    for (auto _ : state) {
        const auto gif = AnimatedRenderer::generateGalleryGIF(kAnimated, *background);
        const auto animated =
            gif ? AnimatedImage::fromGif(*gif, AnimatedRenderer::kGifIntegrity) : nullptr;
        bytes = gif ? gif->size() : 0;
        frames = animated ? animated->frameCount() : 0;
    }
    state.counters["bytes"] = double(bytes);
    state.counters["frames"] = frames;
}
BENCHMARK(animatedGalleryPreview)->Unit(benchmark::kMillisecond);

// The picture depends on phase alone, so every run composes the same frames. Hues wrap at 360:
// phase 29 starts the gradient at 348 and ends it at 488 - 360 = 128.
QImage backgroundFrame(int phase) {
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 300, 300);
    sky.setColorAt(0, QColor::fromHsv((phase * 12) % 360, 120, 255));
    sky.setColorAt(1, QColor::fromHsv((phase * 12 + 140) % 360, 160, 200));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        painter.setBrush(QColor::fromHsv((phase * 25 + i * 70) % 360, 200, 240, 200));
        const double angle = (phase + i * 6) * 0.21;
        // The circles never leave the frame: the centre strays at most 100 from 150 and the
        // largest radius is 30 + 4 × 5 = 50, which reaches exactly 0 and 300.
        painter.drawEllipse(QPointF(150 + 100 * std::cos(angle), 150 + 100 * std::sin(angle * 1.3)),
                            30.0 + i * 5, 30.0 + i * 5);
    }
    return image;
}

// Saving an animated result: 30 background frames of 300 × 300 points with the code over
// each, written as one GIF at the result's size.
void composeResultGif(benchmark::State& state) {
    std::vector<QImage> backgrounds;
    for (int i = 0; i < 30; ++i)
        backgrounds.push_back(backgroundFrame(i));
    Template t;
    const QSize frame = AnimatedRenderer::resultFrameSize(QSizeF(300, 300));
    // The code is drawn once, at the result's width, and the same overlay goes over all thirty
    // frames; its cost is outside the timing.
    const QImage overlay = *AnimatedRenderer::generateOverlay(
        QStringLiteral("WIFI:T:WPA;S:Home;P:secret;;"), t, frame.width());
    std::vector<QImage> composed;
    QByteArray gif;
    for (auto _ : state) {
        composed = AnimatedRenderer::composeFrames(backgrounds, overlay);
        gif = makeGIFData(composed, 30 * AnimatedRenderer::kFrameSeconds).value_or(QByteArray());
    }
    const auto written = GifCodec::decode(gif);
    // The quality check runs after the loop and costs no measured time. If the GIF does not
    // decode, or has another number of frames, the sum stays 0 and the counter shows 0 dB.
    double sum = 0;
    if (written && written->size() == composed.size())
        for (size_t i = 0; i < composed.size(); ++i)
            sum += psnr((*written)[i].image, composed[i]);
    state.counters["bytes"] = double(gif.size());
    state.counters["psnr_dB"] = composed.empty() ? 0 : sum / double(composed.size());
    state.counters["width_px"] = composed.empty() ? 0 : composed.front().width();
}
BENCHMARK(composeResultGif)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, which picks its platform plugin while it is
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Log::setEchoToStdout(false); // renders log every lookup
    ResourceBundle::setMainRoot(QStringLiteral(VELUNOR_BENCH_BUNDLE));
    if (!QFile::exists(QStringLiteral(VELUNOR_BENCH_BUNDLE "/data100001.json"))) {
        fprintf(stderr, "the template pack is missing from %s\n", VELUNOR_BENCH_BUNDLE);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
