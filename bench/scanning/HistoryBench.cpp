// The scan history at its limit: adding one entry (which writes the whole file), reading the
// file back, and a search as a person types it, one keystroke at a time.
#include "scanning/ScanHistory.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A full history on disk: ten thousand entries with a thumbnail each, as scans leave them.
QString fullHistory(const QTemporaryDir& dir) {
    QImage thumbnail(64, 64, QImage::Format_Grayscale8);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            thumbnail.scanLine(y)[x] = ((x / 4 + y / 4) % 2) ? 0 : 255;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    thumbnail.save(&buffer, "PNG");
    QJsonArray list;
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    for (int i = ScanHistory::kLimit - 1; i >= 0; --i) {
        ScanRecord r{QStringLiteral("https://example.com/item/%1?ref=shelf-%2").arg(i).arg(i % 97),
                     QStringLiteral("QR"),
                     t0.addSecs(i),
                     QStringLiteral("camera"),
                     {},
                     png};
        QJsonObject o = ScanHistory::toJsonObject(r);
        o.insert(QStringLiteral("thumbnail"), QString::fromLatin1(png.toBase64()));
        list.append(o);
    }
    const QString path = dir.filePath(ScanHistory::kFileName);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("entries"), list}}).toJson());
    return path;
}

void BM_AddToAFullHistory(benchmark::State& state) {
    QTemporaryDir dir;
    ScanHistory history(fullHistory(dir));
    int n = 0;
    for (auto _ : state)
        history.add(ScanRecord{QStringLiteral("new %1").arg(n++),
                               QStringLiteral("QR"),
                               QDateTime::currentDateTimeUtc(),
                               QStringLiteral("camera"),
                               {},
                               {}});
}
BENCHMARK(BM_AddToAFullHistory)->Unit(benchmark::kMillisecond);

void BM_ReadAFullHistory(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = fullHistory(dir);
    for (auto _ : state)
        benchmark::DoNotOptimize(ScanHistory(path).entries().size());
}
BENCHMARK(BM_ReadAFullHistory)->Unit(benchmark::kMillisecond);

// "shelf-42" typed one key at a time (eight keystrokes): each searches all ten thousand.
void BM_SearchAsTyped(benchmark::State& state) {
    QTemporaryDir dir;
    ScanHistory history(fullHistory(dir));
    const QString typed = QStringLiteral("shelf-42");
    for (auto _ : state)
        for (int i = 1; i <= typed.size(); ++i)
            benchmark::DoNotOptimize(history.search(typed.left(i)).size());
}
BENCHMARK(BM_SearchAsTyped)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("VELUNOR_HOME", QTemporaryDir().path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
