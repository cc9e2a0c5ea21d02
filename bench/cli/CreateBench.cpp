#include "PeerInputs.h"
#include "platform/Log.h"
#include "platform/ResourceBundle.h"
#include "qrcreate/CreateQRStyle.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

// The create screen's still render of a gradient-and-logo template (template already
// loaded, as the comparison with a peer library covers drawing, not file lookup).
void BM_createStill(benchmark::State& state) {
    const auto templ = TemplateManager::shared().loadTemplate(PeerInputs::stillTemplate());
    if (!templ) {
        state.SkipWithError("template pack not built");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(styleCreatedCode(PeerInputs::kStillPayload, *templ));
}
BENCHMARK(BM_createStill)->Unit(benchmark::kMicrosecond);

// 30 background frames decoded, the code drawn and laid over each at 80 %, encoded as one
// GIF: an animated result.
void BM_composeAnimated30(benchmark::State& state) {
    const auto background = PeerInputs::backgroundGif();
    if (!background) {
        state.SkipWithError("template pack not built");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PeerInputs::composeVelunor(*background));
}
BENCHMARK(BM_composeAnimated30)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Log::setEchoToStdout(false);
    ResourceBundle::setMainRoot(QStringLiteral(VELUNOR_BENCH_BUNDLE));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
