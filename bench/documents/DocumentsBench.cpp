// Page detection: the share of pages found with every corner within 2 % of the page's
// size, and the time per 1080p frame, on drawn desk photographs of five kinds.
// Long documents: opening a 200-page PDF to its first page drawn, one page turn, and
// the memory the open document holds.
#include "platform/Dispatch.h"
#include "platform/PageDetector.h"
#include "platform/PdfDocument.h"
#include "platform/PdfView.h"
#include "support/PageScenes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

const char* kindName(PageScenes::Kind kind) {
    switch (kind) {
    case PageScenes::Kind::Plain:
        return "plain";
    case PageScenes::Kind::Tilted:
        return "tilted";
    case PageScenes::Kind::Shadow:
        return "shadow";
    case PageScenes::Kind::LowContrast:
        return "low_contrast";
    case PageScenes::Kind::Dim:
        return "dim";
    }
    return "";
}

bool foundWithin(const PageScenes::Scene& scene, const std::optional<PageDetector::Quad>& quad,
                 double share) {
    if (!quad)
        return false;
    const double tolerance = share * PageScenes::pageSize(scene);
    for (int i = 0; i < 4; ++i) {
        const QPointF d = quad->corners[i] - scene.corners[i];
        if (std::hypot(d.x(), d.y()) > tolerance)
            return false;
    }
    return true;
}

void BM_DetectPage(benchmark::State& state) {
    const auto kind = PageScenes::Kind(state.range(0));
    constexpr int kScenes = 40;
    std::vector<PageScenes::Scene> scenes;
    for (int i = 0; i < kScenes; ++i)
        scenes.push_back(PageScenes::make(1000 + i * 7 + int(kind) * 100003, kind));
    int found = 0, tried = 0;
    size_t next = 0;
    for (auto _ : state) {
        const auto& scene = scenes[next++ % scenes.size()];
        const auto quad = PageDetector::detect(scene.picture);
        benchmark::DoNotOptimize(quad);
        if (tried < kScenes) {
            ++tried;
            found += foundWithin(scene, quad, 0.02);
        }
    }
    state.SetLabel(kindName(kind));
    state.counters["found_share"] = tried ? double(found) / tried : 0.0;
    state.counters["scenes"] = tried;
}
BENCHMARK(BM_DetectPage)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The whole crop of a found page, for the camera's keep step.
void BM_CropPage(benchmark::State& state) {
    const auto scene = PageScenes::make(7, PageScenes::Kind::Tilted);
    const auto quad = PageDetector::detect(scene.picture);
    for (auto _ : state)
        benchmark::DoNotOptimize(PageDetector::crop(scene.picture, *quad));
}
BENCHMARK(BM_CropPage)->Unit(benchmark::kMillisecond);

QString longPdf() {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    if (QFile::exists(path))
        return path;
    PdfDocument document;
    for (int i = 0; i < 200; ++i) {
        QImage page(1240, 1754, QImage::Format_RGB32); // A4 at 150 dpi
        page.fill(Qt::white);
        QPainter p(&page);
        p.setPen(QColor(30, 30, 40));
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 28));
        p.drawText(QRect(100, 100, 1040, 80), Qt::AlignLeft, QStringLiteral("Page %1").arg(i + 1));
        for (int y = 220; y < 1650; y += 42)
            p.fillRect(100, y, 900 - (i * 37 + y) % 300, 14, QColor(60, 60, 70));
        p.end();
        document.appendPage(PdfPage::fromImage(page));
    }
    document.write(path);
    return path;
}

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// The view draws on the pool: waits until the page on screen is drawn.
void drawn(PdfView& view) {
    while (view.isDrawingCurrentPage())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Open the file and draw its first page at the preview's size, as the library does.
void BM_OpenLongPdfToFirstPage(benchmark::State& state) {
    const QString path = longPdf();
    const long before = residentKilobytes();
    long held = 0;
    for (auto _ : state) {
        auto document = PdfDocument::open(path);
        PdfView view;
        view.resize(390, 760);
        view.setPageBreakMargins(QMargins(0, 0, 0, 40));
        view.setDocument(document);
        drawn(view);
        benchmark::DoNotOptimize(view.grab());
        held = std::max(held, residentKilobytes() - before);
    }
    state.counters["pages"] = 200;
    state.counters["rss_growth_MB"] = double(held) / 1024.0;
}
BENCHMARK(BM_OpenLongPdfToFirstPage)->Unit(benchmark::kMillisecond);

// Moving through the document after the neighbours of the shown page were drawn ahead while
// the reader looked at it. A step of 1 turns one page; a step of 37 jumps far ahead (End, or a
// page picked), where nothing was drawn ahead.
void BM_MoveInLongPdf(benchmark::State& state) {
    const int step = int(state.range(0));
    auto document = PdfDocument::open(longPdf());
    PdfView view;
    view.resize(390, 760);
    view.setDocument(document);
    drawn(view);
    int page = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QCoreApplication::processEvents(); // starts drawing the neighbours ahead
        Dispatch::globalPool().waitForDone();
        QCoreApplication::processEvents(); // and takes them in
        state.ResumeTiming();
        page = (page + step) % document->pageCount();
        view.goToPage(page);
        drawn(view);
        benchmark::DoNotOptimize(view.grab());
    }
    state.SetLabel(step == 1 ? "turn" : "jump");
}
BENCHMARK(BM_MoveInLongPdf)->Arg(1)->Arg(37)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
