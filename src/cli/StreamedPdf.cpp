/*
 * Sends a PDF either into a pending file or straight to standard output, with one writer callback
 * choosing the destination whenever bytes arrive. The calls go in order: openProblem(), then
 * write(), then deliver() once write() has returned true. Pages come from several workers but pass
 * through a single consumer, which hands them to the writer and advances the progress bar. A
 * failure in making a page, writing it or finishing the document ends in problem_.
 */
#include "cli/StreamedPdf.h"

#include "cli/Progress.h"
#include "platform/OrderedStream.h"

#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace CommandLine {

namespace {

// No value stands for standard output, and every later test of pending_ relies on that.
std::optional<AtomicFile::Pending> pendingFor(const QString& out) {
    if (out == QLatin1String("-"))
        return std::nullopt;
    return std::optional<AtomicFile::Pending>(std::in_place, out);
}

} // namespace

StreamedPdf::StreamedPdf(const QString& out)
    : pending_(pendingFor(out)), writer_([this](const QByteArray& bytes) {
          // The callback holds `this`, which a copied object would leave pointing at the wrong
          // one. It also uses pending_ and stdoutProblem_, so writer_ is declared after both.
          if (pending_)
              return pending_->append(bytes);
          stdoutProblem_ = AtomicFile::writeAll(STDOUT_FILENO, bytes);
          return stdoutProblem_.isEmpty();
      }) {
    // The PDF goes to the descriptor directly, past stdio, so text still buffered in stdout has to
    // leave first or it would land among or after the PDF's bytes.
    if (!pending_)
        std::fflush(stdout);
}

QString StreamedPdf::openProblem() const {
    return pending_ ? pending_->problem() : QString();
}

QString StreamedPdf::writeProblem() const {
    return pending_ ? pending_->problem()
                    : QStringLiteral("cannot write to standard output: ") + stdoutProblem_;
}

bool StreamedPdf::write(int count, int spare, const std::function<StreamedPage(int)>& make,
                        Progress* progress) {
    const int workers = std::max(1, QThread::idealThreadCount());
    // With 8 workers and a `spare` of 2 the window is 10 pages, which bounds the memory held when
    // one slow page delays those behind it.
    const bool written = Dispatch::streamed<StreamedPage>(count, workers, workers + spare, make,
                                                          [&](int, StreamedPage&& made) {
                                                              if (!made.page) {
                                                                  problem_ = made.problem;
                                                                  return false;
                                                              }
                                                              if (!writer_.addPage(*made.page)) {
                                                                  problem_ = writeProblem();
                                                                  return false;
                                                              }
                                                              if (progress)
                                                                  progress->step();
                                                              return true;
                                                          });
    if (!written)
        return false;
    // Finishing can fail as well, for instance on a full disk, so the document counts as written
    // only after this.
    if (!writer_.finish()) {
        problem_ = writeProblem();
        return false;
    }
    return true;
}

int StreamedPdf::deliver(const QString& job, const QString& kind,
                         const std::optional<QJsonObject>& json) {
    // The note goes to standard error because standard output already holds the PDF; `job` and
    // `json` play no part here.
    if (!pending_) {
        QTextStream(stderr) << "wrote standard output (" << kind << ")\n";
        return Done;
    }
    return deliverPending(job, *pending_, kind, json);
}

} // namespace CommandLine
