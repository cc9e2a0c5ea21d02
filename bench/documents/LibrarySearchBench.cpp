// Searching the text of a library of 200 searchable PDFs (one page of about 260 words each,
// read by the app's own recognition): the first search reads every file, later ones answer from
// the cache. VELUNOR_SEARCH_SAMPLE names a searchable PDF to copy (bench/ocr's velunor.pdf);
// without it a page is drawn and read here.
#include "documents/DocumentTextIndex.h"
#include "platform/PdfDocument.h"
#include "platform/PdfTextLayer.h"
#include "platform/TextRecognizer.h"
#include "support/TextPages.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kDocuments = 200;

QByteArray samplePdf() {
    if (const QString path = qEnvironmentVariable("VELUNOR_SEARCH_SAMPLE"); !path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    const QStringList lines{QStringLiteral("The licence of the library is kept with its code."),
                            QStringLiteral("Every copy carries the notice and the warranty.")};
    const QImage page = textPage(lines, 0, {1200, 400});
    PdfDocument document;
    document.appendPage(PdfPage::fromImage(page));
    return PdfTextLayer::addLayers(document.data(),
                                   {TextRecognizer::recognize(page, QStringLiteral("eng"))}, false);
}

struct Library {
    QTemporaryDir dir;
    QStringList paths;
    Library() {
        const QByteArray pdf = samplePdf();
        for (int i = 0; i < kDocuments; ++i) {
            const QString path = dir.filePath(QStringLiteral("scan_%1.pdf").arg(i));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(pdf);
            paths << path;
        }
    }
};

Library& library() {
    static Library shared;
    return shared;
}

void BM_FirstSearchReadsEveryFile(benchmark::State& state) {
    for (auto _ : state) {
        DocumentTextIndex index;
        benchmark::DoNotOptimize(index.search(library().paths, QStringLiteral("notice warranty")));
    }
}
BENCHMARK(BM_FirstSearchReadsEveryFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchFromTheCache(benchmark::State& state) {
    DocumentTextIndex index;
    index.search(library().paths, QStringLiteral("notice"));
    for (auto _ : state)
        benchmark::DoNotOptimize(index.search(library().paths, QStringLiteral("warranty copy")));
}
BENCHMARK(BM_SearchFromTheCache)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
