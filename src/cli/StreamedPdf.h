#pragma once

#include "cli/CommandLine.h"
#include "platform/AtomicFile.h"
#include "platform/PdfStreamWriter.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

namespace CommandLine {

class Progress;

// One page made for a streamed PDF, or why it could not be made.
struct StreamedPage {
    std::optional<PdfStreamWriter::Picture> page;
    QString problem;
};

// A job's PDF written page by page: into a temporary that is put in place once the report is
// out, or to standard output for "-". Pages are made side by side and written in order as
// soon as they and every earlier one are done, so memory holds a few pages, never the
// document.
class StreamedPdf {
public:
    explicit StreamedPdf(const QString& out);
    StreamedPdf(const StreamedPdf&) = delete;
    StreamedPdf& operator=(const StreamedPdf&) = delete;

    // Why the output cannot be opened; empty when it can.
    QString openProblem() const;
    // Makes and writes `count` pages, at most `spare` pages beyond one a worker ahead of the
    // one written; false, with problem() saying why, when a page cannot be made or written.
    bool write(int count, int spare, const std::function<StreamedPage(int)>& make,
               Progress* progress);
    QString problem() const { return problem_; }
    int pageCount() const { return writer_.pageCount(); }
    qint64 bytesWritten() const { return writer_.bytesWritten(); }
    // Reports the written PDF (described as `kind`, or as `json`) and puts the file in place;
    // standard output gets a line on standard error instead.
    int deliver(const QString& job, const QString& kind, const std::optional<QJsonObject>& json);

private:
    QString writeProblem() const;

    std::optional<AtomicFile::Pending> pending_;
    QString stdoutProblem_;
    QString problem_;
    PdfStreamWriter writer_;
};

} // namespace CommandLine
