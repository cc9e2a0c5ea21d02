// Each filter on a 2480 × 3508 page (A4 at 300 dpi), in-process, beside ImageMagick doing
// the nearest operation on the same page in the same run. ImageMagick reads the page from
// its own memory-mapped cache (.mpc) and writes nowhere (null:), so what it spends is
// mostly the operation; its bare read (no operation) is timed too, to subtract.
//   build/release/bench/documents/filters_bench
#include "documents/PdfEdit.h"
#include "platform/ImageFilters.h"
#include "platform/PdfDocument.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentMap>
#include <benchmark/benchmark.h>

namespace {

// A photographed page: paper with a shadow, lines of text, a colour photograph.
QImage makePage() {
    QImage page(2480, 3508, QImage::Format_RGB32);
    QPainter p(&page);
    QLinearGradient paper(0, 0, 2480, 0);
    paper.setColorAt(0, QColor(240, 236, 228));
    paper.setColorAt(1, QColor(170, 165, 158));
    p.fillRect(page.rect(), paper);
    QRadialGradient photo(QPointF(1240, 900), 700);
    photo.setColorAt(0, QColor(240, 180, 120));
    photo.setColorAt(0.5, QColor(60, 140, 200));
    photo.setColorAt(1, QColor(30, 90, 40));
    p.fillRect(QRect(300, 300, 1880, 1200), photo);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(42);
    p.setFont(font);
    p.setPen(QColor(30, 30, 40));
    for (int line = 0; line < 30; ++line)
        p.drawText(300, 1700 + line * 58,
                   QStringLiteral("The quick brown fox jumps over the lazy dog %1 — 0123456789")
                       .arg(line));
    return page;
}

const QImage& page() {
    static const QImage image = makePage();
    return image;
}

void ours(benchmark::State& state, ImageFilters::Kind kind) {
    const QImage& in = page();
    for (auto _ : state) {
        QImage out = ImageFilters::apply(kind, in);
        benchmark::DoNotOptimize(out.constBits());
    }
    state.SetLabel("2480x3508");
}

QString cacheFile() {
    static QTemporaryDir dir;
    static QString path;
    if (path.isEmpty()) {
        const QString png = dir.filePath(QStringLiteral("page.png"));
        page().save(png);
        path = dir.filePath(QStringLiteral("page.mpc"));
        QProcess::execute(QStringLiteral("convert"), {png, path});
    }
    return path;
}

void magick(benchmark::State& state, QStringList operation) {
    const QString input = cacheFile();
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) {
        state.SkipWithError("ImageMagick's convert is not installed");
        return;
    }
    QStringList args{input};
    args << operation << QStringLiteral("null:");
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        QProcess::execute(QStringLiteral("convert"), args);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}

using K = ImageFilters::Kind;
BENCHMARK_CAPTURE(ours, Grayscale, K::Mono)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(ours, Sepia, K::Sepia)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(ours, Chrome, K::Chrome)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(ours, Noir, K::Noir)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK_CAPTURE(ours, CleanPage, K::Clean)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(magick, ReadOnly, QStringList{})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(magick, ColorspaceGray, QStringList{"-colorspace", "Gray"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(magick, SepiaTone80, QStringList{"-sepia-tone", "80%"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(magick, ChromeLike,
                  QStringList{"-modulate", "100,130", "-sigmoidal-contrast", "3x50%"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(magick, NoirLike,
                  QStringList{"-grayscale", "Rec601Luma", "-sigmoidal-contrast", "7x50%"})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// Saving as the editor does: a 20-page scan (A4 pictures, as capture makes them) with a
// signature on one page and a text on another.
// Reports the time, the bytes written and the input's bytes.
void saveTwentyPages(benchmark::State& state) {
    static QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("scan.pdf"));
    if (!QFileInfo::exists(input)) {
        PdfDocument scan;
        const QImage a4 =
            makePage().scaled(1240, 1754, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        for (int i = 0; i < 20; ++i)
            scan.appendPage(PdfPage::fromImage(a4));
        scan.write(input);
    }
    const auto document = PdfDocument::open(input);
    if (!document) {
        state.SkipWithError("the input could not be written or read");
        return;
    }
    QImage signature(400, 150, QImage::Format_ARGB32);
    signature.fill(Qt::transparent);
    {
        QPainter p(&signature);
        p.setPen(QPen(QColor(20, 30, 120), 6));
        p.drawLine(10, 120, 390, 30);
    }
    qint64 bytes = 0;
    for (auto _ : state) {
        // As the editor does it: the pages copied as they are, a signature on page 3 and a text
        // on page 1 laid over them.
        PdfEdit edit;
        edit.open(input);
        EditOverlay sign;
        sign.page = 2;
        sign.image = signature;
        sign.center = QPointF(300, 600);
        sign.size = QSizeF(200, 75);
        edit.addOverlay(sign);
        EditOverlay text;
        text.kind = EditOverlay::Kind::Text;
        text.page = 0;
        text.formatting.text = QStringLiteral("APPROVED");
        text.formatting.color = Qt::red;
        text.formatting.fontSize = 24;
        text.center = QPointF(300, 100);
        text.size = QSizeF(200, 50);
        edit.addOverlay(text);
        const QString out = dir.filePath(QStringLiteral("saved.pdf"));
        edit.save(out);
        bytes = QFileInfo(out).size();
    }
    state.counters["bytes"] = double(bytes);
    state.counters["input_bytes"] = double(QFileInfo(input).size());
    state.counters["ratio"] = double(bytes) / double(QFileInfo(input).size());
}
BENCHMARK(saveTwentyPages)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // The page's text needs fonts, so a GUI application, but never a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
