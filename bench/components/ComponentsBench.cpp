// Styled code drawing, GIF writing (palette and dithering settings against quality and size)
// and the animated GIF QR generator.
#include "components/GifCodec.h"
#include "components/GifQRGenerator.h"
#include "components/StyledQR.h"
#include "support/Psnr.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// Draws one frame from the phase alone, so the same phase gives the same picture and runs stay
// comparable.
QImage backgroundFrame(int phase) {
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 300, 300);
    // Hues wrap at 360: phase 3 runs from hue 36 to 176, and phase 30 is back at the hues of phase
    // 0.
    sky.setColorAt(0, QColor::fromHsv((phase * 12) % 360, 200, 255));
    sky.setColorAt(1, QColor::fromHsv((phase * 12 + 140) % 360, 255, 140));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i) {
        // Alpha 200 lets the sky and earlier discs show through, which adds blended colours for
        // the palette to cope with.
        painter.setBrush(QColor::fromHsv((phase * 25 + i * 70) % 360, 230, 240, 200));
        const double angle = (phase + i * 6) * 0.21;
        painter.drawEllipse(QPointF(150 + 100 * std::cos(angle), 150 + 100 * std::sin(angle * 1.3)),
                            40.0 + i * 6, 40.0 + i * 6);
    }
    return image;
}

// What the app writes: a code over the frames of an animated background.
const std::vector<GifFrame>& thirtyFrames() {
    // Built once, on first use, and shared by the benchmarks that call it. They call it before
    // their timed loops, so the drawing is not measured.
    static const std::vector<GifFrame> frames = [] {
        GifQRGenerator generator(QStringLiteral("WIFI:T:WPA;S:Home;P:correct horse;;"));
        // A transparent ground leaves the animated picture visible between the modules.
        generator.setBackgroundColor(Qt::transparent);
        const QImage code = *generator.generate();
        std::vector<GifFrame> list;
        for (int i = 0; i < 30; ++i) {
            QImage frame = backgroundFrame(i);
            QPainter painter(&frame);
            // At 0.8 a fifth of the background remains: a channel of 200 under a black module
            // becomes 40.
            painter.setOpacity(0.8);
            painter.drawImage(0, 0, code);
            painter.end();
            list.push_back(GifFrame{frame, 100});
        }
        return list;
    }();
    return frames;
}

void BM_RenderStyledCode(benchmark::State& state) {
    // The document, its fill and its logo are set up once, so the loop times render alone. Level H
    // is the strongest QR correction, leaving the most room for modules that a logo hides.
    auto doc = StyledQR::Document::create(QStringLiteral("https://example.org/velunor/100042"),
                                          StyledQR::ErrorCorrection::H);
    doc->setDarkModuleFill(*StyledQR::Fill::linearGradient(QColor(160, 0, 60), QColor(0, 40, 160)));
    StyledQR::Logo logo;
    logo.picture = backgroundFrame(3).scaled(120, 120);
    logo.clipPath.addRect(QRectF(0.35, 0.35, 0.3, 0.3));
    logo.inset = 2;
    doc->setLogo(logo);
    for (auto _ : state)
        benchmark::DoNotOptimize(doc->render(QSize(300, 300)));
}
BENCHMARK(BM_RenderStyledCode)->Unit(benchmark::kMillisecond);

// Args: shared palette (0/1), dithering in percent, libimagequant speed.
void BM_GifEncode30Frames(benchmark::State& state) {
    // Fetched before the loop, or the first run would also pay for drawing the frames.
    const std::vector<GifFrame>& frames = thirtyFrames();
    GifWriteOptions options;
    options.sharedPalette = state.range(0) != 0;
    // Benchmark arguments are integers, so dithering arrives in percent: 50 becomes 0.5.
    options.dithering = float(state.range(1)) / 100.0f;
    options.speed = int(state.range(2));
    QByteArray bytes;
    // A failed encode leaves an empty array. The bytes of the last iteration are the ones scored
    // below, outside the timing.
    for (auto _ : state)
        bytes = GifCodec::encode(frames, options).value_or(QByteArray());
    const auto decoded = GifCodec::decode(bytes);
    double total = 0;
    for (size_t i = 0; decoded && i < decoded->size(); ++i)
        total += psnr((*decoded)[i].image, frames[i].image);
    // A mean of the per-frame values, or 0 when the GIF could not be decoded.
    state.counters["psnr_dB"] = decoded ? total / double(decoded->size()) : 0;
    state.counters["bytes"] = double(bytes.size());
    // The rate is 0.03 times the iterations divided by the seconds, then inverted. At 0.6 s per
    // iteration, 0.03 / 0.6 = 0.05 inverts to 20 ms per frame, the same as 600 ms over 30 frames.
    state.counters["ms_per_frame"] = benchmark::Counter(
        30.0 * 1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// The product gives 2 x 3 x 3 = 18 combinations, so the iterations are fixed at two to bound the
// total time.
BENCHMARK(BM_GifEncode30Frames)
    ->ArgNames({"shared", "dither", "speed"})
    ->ArgsProduct({{1, 0}, {0, 50, 100}, {1, 4, 10}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

void BM_GifDecode30Frames(benchmark::State& state) {
    // Encoded once, with the default options, so the loop times decoding only.
    const QByteArray bytes = *GifCodec::encode(thirtyFrames());
    for (auto _ : state)
        benchmark::DoNotOptimize(GifCodec::decode(bytes));
}
BENCHMARK(BM_GifDecode30Frames)->Unit(benchmark::kMillisecond);

// Arg: multithreaded composition (0/1).
void BM_GifQRGenerator30Frames(benchmark::State& state) {
    // These frames carry no code, unlike those of thirtyFrames, since the generator adds its own.
    // The GIF is encoded before the loop and handed over as bytes.
    std::vector<GifFrame> backgrounds;
    for (int i = 0; i < 30; ++i)
        backgrounds.push_back(GifFrame{backgroundFrame(i), 100});
    const QByteArray background = *GifCodec::encode(backgrounds);
    GifQRGenerator generator(QStringLiteral("100042"));
    generator.setBackgroundColor(Qt::transparent);
    GifQRGenerator::AnimationOptions options;
    options.multithreaded = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(generator.generateGif(background, options));
}
BENCHMARK(BM_GifQRGenerator30Frames)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    // Set before the application is constructed, so the benchmarks run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
