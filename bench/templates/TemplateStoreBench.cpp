/*
 * Times the template store's lookups one at a time: a template by number, pictures and GIFs by
 * name, and the parsing of a template and of a colour. All store calls go through the one shared
 * TemplateManager, so whatever it keeps between calls carries over from one iteration, and one
 * benchmark, to the next. main points the resource bundle at the benchmark's folder before any of
 * them runs.
 */
#include "platform/Log.h"
#include "platform/ResourceBundle.h"
#include "templates/ColorHex.h"
#include "templates/TemplateManager.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

const TemplateManager& store() {
    return TemplateManager::shared();
}

void BM_loadTemplate(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(store().loadTemplate(100001));
}
BENCHMARK(BM_loadTemplate);

// The same file decoded from memory: what loading costs beyond the file system.
void BM_decodeTemplate(benchmark::State& state) {
    QFile file(QStringLiteral(VELUNOR_BENCH_BUNDLE "/data100001.json"));
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(decodeTemplate(bytes));
}
BENCHMARK(BM_decodeTemplate);

void BM_imageForName(benchmark::State& state, const char* name) {
    // Converted once, outside the loop, so the timing holds the lookup and not the making of the
    // string.
    const QString picture = QString::fromLatin1(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(store().imageForName(picture));
}
BENCHMARK_CAPTURE(BM_imageForName, topLevel, "logo.png");
BENCHMARK_CAPTURE(BM_imageForName, folder, "frames/gold.webp");
BENCHMARK_CAPTURE(BM_imageForName, missing, "x/b/c.png");

void BM_gifDataForName(benchmark::State& state, const char* name) {
    const QString picture = QString::fromLatin1(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(store().gifDataForName(picture));
}
BENCHMARK_CAPTURE(BM_gifDataForName, topLevel, "rain.gif");
BENCHMARK_CAPTURE(BM_gifDataForName, templateFolder, "winter/ice.gif");
BENCHMARK_CAPTURE(BM_gifDataForName, missing, "nope/snow.gif");

void BM_gifDataFromAnyLocation(benchmark::State& state, const char* name) {
    const QString picture = QString::fromLatin1(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(store().gifDataFromAnyLocation(picture));
}
BENCHMARK_CAPTURE(BM_gifDataFromAnyLocation, assetCatalogue, "snow.gif");
BENCHMARK_CAPTURE(BM_gifDataFromAnyLocation, topLevel, "rain.gif");
BENCHMARK_CAPTURE(BM_gifDataFromAnyLocation, directPath, "deep/nested/star.gif");
BENCHMARK_CAPTURE(BM_gifDataFromAnyLocation, missing, "missing.gif");

void BM_colorFromHex(benchmark::State& state) {
    // The leading space, the #, the mixed case and the line break are there on purpose: the timing
    // covers more than six bare digits.
    const QString text = QStringLiteral(" #1a2B3c\n");
    for (auto _ : state)
        benchmark::DoNotOptimize(colorFromHex(text));
}
BENCHMARK(BM_colorFromHex);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Set before the benchmarks run, so that writing log lines to the console is not timed along
    // with the lookups.
    Log::setEchoToStdout(false);
    ResourceBundle::setMainRoot(QStringLiteral(VELUNOR_BENCH_BUNDLE));
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv. Whatever is left is reported and ends the
    // run with 1, so a mistyped flag does not pass unnoticed.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
