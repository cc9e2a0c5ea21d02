// How long the window's event loop stands still, and how much memory the process takes, while
// it shows a page of millions of drawing operations. One run a process, so the peak memory is
// the run's own:
//   page_liveness before|after [operations]
// "before" draws the page as the paged view used to: with Qt PDF on the GUI thread while the
// view paints. "after" is the paged view as it is: the page is measured against the budget and
// drawn on the pool. Both show the same 390 × 600 view; a 1 ms timer records the longest gap
// between its firings (the longest turn of the event loop) until the page is drawn or refused.
// Prints one line: mode, operations, longest turn in ms, time to the page shown in ms, peak RSS
// in MB, and what was shown.
#include "platform/PdfDocument.h"
#include "platform/PdfView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>

namespace {

// One A4 page of `count` operations (small filled squares) in a Flate content stream.
QByteArray heavyPdf(long long count) {
    QByteArray content;
    content.reserve(qsizetype(count * 8));
    for (long long i = 0; i < count / 2; ++i)
        content +=
            QByteArray::number(i % 590) + ' ' + QByteArray::number((i / 590) % 840) + " 3 3 re f\n";
    const QByteArray packed = qCompress(content, 9).mid(4);
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        "<< /Filter /FlateDecode /Length " + QByteArray::number(packed.size()) + " >>\nstream\n" +
            packed + "\nendstream"};
    QByteArray pdf = "%PDF-1.5\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf +=
        "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// The paged view as it drew before: the page drawn by Qt PDF while painting.
class DrawnWhilePainting : public QWidget {
public:
    explicit DrawnWhilePainting(const QString& path) { document_.load(path); }
    bool drawn = false;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QSizeF page = document_.pagePointSize(0).scaled(size(), Qt::KeepAspectRatio);
        painter.drawImage(QPointF(0, 0), document_.render(0, page.toSize()));
        drawn = true;
    }

private:
    QPdfDocument document_;
};

long peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("after");
    const long long operations = argc > 2 ? std::atoll(argv[2]) : 5'000'000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("heavy.pdf"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(heavyPdf(operations)) < 0)
            return 2;
    }

    QElapsedTimer clock;
    qint64 last = 0, longest = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });

    std::unique_ptr<QWidget> window;
    std::function<bool()> shown;
    std::function<QString()> what;
    clock.start();
    ticker.start();
    if (mode == QLatin1String("before")) {
        auto* view = new DrawnWhilePainting(path);
        window.reset(view);
        shown = [view] { return view->drawn; };
        what = [] { return QStringLiteral("drawn"); };
    } else {
        auto* view = new PdfView();
        window.reset(view);
        view->setDocument(PdfDocument::open(path));
        shown = [view] { return !view->isDrawingCurrentPage(); };
        what = [view] {
            return view->currentPageProblem().isEmpty()
                       ? QStringLiteral("drawn")
                       : QStringLiteral("refused: ") + view->currentPageProblem();
        };
    }
    window->resize(390, 600);
    window->show();
    while (!shown())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 done = clock.elapsed();
    // The turn that ended with the page shown counts too.
    longest = std::max(longest, done - last);
    std::printf("%s operations=%lld longest_turn_ms=%lld shown_ms=%lld peak_rss_MB=%ld %s\n",
                qPrintable(mode), operations, longest, done, peakMegabytes(), qPrintable(what()));
    return 0;
}
