#include "cli/ScanCommand.h"

#include "cli/TerminalText.h"
#include "platform/CodeDetector.h"
#include "platform/HandOver.h"
#include "scanning/PictureScan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace ScanCommand {

namespace {

const QString kUsage = QStringLiteral("velunor scan [--json] FILE...");

QJsonObject describe(const QString& file, const DetectedCode& code) {
    QJsonArray corners;
    for (const QPointF& p : code.corners)
        corners.append(QJsonArray{p.x(), p.y()});
    return QJsonObject{{QStringLiteral("file"), file},
                       {QStringLiteral("kind"), CodeDetector::kindName(code.kind)},
                       {QStringLiteral("text"), code.text},
                       // The payload as the symbol holds it: a binary Data Matrix or Aztec
                       // code is not text, and its text above is only a reading of it.
                       {QStringLiteral("bytes"), QString::fromLatin1(code.bytes.toBase64())},
                       {QStringLiteral("corners"), corners}};
}

// A file's name in a message: a name may hold a line break or an escape sequence.
QString named(const QString& file) {
    return TerminalText::escaped(file);
}

// The files of one job are read side by side, one worker a core, and handed back in the
// order given as soon as each and those before it are done: one slow picture holds back
// the printing, never the reading of the others. The workers are threads of the global
// pool, so a picture's own passes get the pool's idle threads only when there are fewer
// files than cores (one photo, or the last few files of a job), and never take a core a
// file is using.
class OrderedScans {
public:
    explicit OrderedScans(const QStringList& files) : files_(files), outcomes_(files.size()) {
        QThreadPool* pool = QThreadPool::globalInstance();
        const int workers = std::clamp(pool->maxThreadCount(), 1, int(files.size()));
        running_ = workers;
        for (int i = 0; i < workers; ++i)
            pool->start(HandOver::carry([this] { work(); }));
    }
    ~OrderedScans() {
        next_ = files_.size(); // nothing more is taken
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return running_ == 0; });
        HandOver::acquire(this);
    }
    // The outcome of file `i`, once it is done.
    PictureScan::Outcome take(qsizetype i) {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return outcomes_[size_t(i)].has_value(); });
        PictureScan::Outcome outcome = std::move(*outcomes_[size_t(i)]);
        outcomes_[size_t(i)].reset();
        return outcome;
    }

private:
    void work() {
        const int cores = QThread::idealThreadCount();
        for (qsizetype i = next_++; i < files_.size(); i = next_++) {
            PictureScan::Outcome outcome =
                PictureScan::scanFile(files_[i], CodeDetector::allKinds(), cores);
            std::lock_guard lock(mutex_);
            outcomes_[size_t(i)] = std::move(outcome);
            done_.notify_all();
        }
        std::lock_guard lock(mutex_);
        --running_;
        HandOver::release(this);
        done_.notify_all();
    }

    const QStringList files_;
    std::atomic<qsizetype> next_{0};
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::optional<PictureScan::Outcome>> outcomes_;
    int running_ = 0; // workers not yet finished
};

int run(const QStringList& args) {
    QTextStream& out = CommandLine::out();
    QTextStream err(stderr);
    const CommandLine::ParsedOptions parsed =
        CommandLine::parseOptions(args, command().options, {.dashWordsAreOptions = true});
    if (const CommandLine::OptionProblem* problem = parsed.problem()) {
        err << "velunor scan: "
            << (problem->kind == CommandLine::OptionProblem::Kind::UnknownOption
                    ? QStringLiteral("unknown option '%1'").arg(problem->argument)
                    : problem->message())
            << "\nusage: " << kUsage << '\n';
        return CommandLine::Failed;
    }
    const bool json = parsed.switches.contains(QStringLiteral("json"));
    const QStringList& files = parsed.positional;
    if (files.isEmpty()) {
        err << "velunor scan: no picture file given\nusage: " << kUsage << '\n';
        return CommandLine::Failed;
    }
    bool found = false;
    bool failed = false;
    OrderedScans scans(files);
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString& file = files[i];
        const PictureScan::Outcome outcome = scans.take(i);
        if (!outcome.problem.isEmpty()) {
            err << "velunor scan: cannot read '" << named(file) << "': " << named(outcome.problem)
                << '\n';
            failed = true;
            continue;
        }
        if (outcome.codes.isEmpty())
            err << "velunor scan: no code found in '" << named(file) << "'\n";
        for (const DetectedCode& code : outcome.codes) {
            found = true;
            if (json)
                out << QJsonDocument(describe(file, code)).toJson(QJsonDocument::Compact) << '\n';
            else
                out << TerminalText::escaped(code.text, TerminalText::LineBreaks::Kept) << '\n';
        }
        err.flush();
    }
    if (failed)
        return CommandLine::Failed;
    return found ? CommandLine::Done : CommandLine::NothingFound;
}

} // namespace

CommandLine::Command command() {
    return {
        QStringLiteral("scan"),
        kUsage,
        QStringLiteral(
            "print the text of every QR code and barcode in picture files "
            "(--json: one object a code with file, kind, text, bytes in base64 and corners)"),
        run,
        {{QStringLiteral("json"),
          {},
          QStringLiteral("one JSON object a code: file, kind, text, bytes (base64) and corners")}},
        {QStringLiteral("velunor scan hello.png"), QStringLiteral("velunor scan --json hello.png")},
        {},
        true};
}

} // namespace ScanCommand
