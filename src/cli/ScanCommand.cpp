#include "cli/ScanCommand.h"

#include "cli/TerminalText.h"
#include "platform/CodeDetector.h"
#include "platform/ParallelMap.h"
#include "scanning/PictureScan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <QThread>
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

// The files of one job are read side by side, a batch at a time, and printed in the order
// given: a batch bounds how many results wait for an earlier slow picture.
std::vector<PictureScan::Outcome> scanBatch(const QStringList& files) {
    return Dispatch::mapped<std::vector<PictureScan::Outcome>>(files, [](const QString& file) {
        return PictureScan::scanFile(file, CodeDetector::allKinds());
    });
}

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
    const int batch = std::max(1, QThread::idealThreadCount()) * 4;
    for (qsizetype start = 0; start < files.size(); start += batch) {
        const QStringList some = files.mid(start, batch);
        const std::vector<PictureScan::Outcome> outcomes = scanBatch(some);
        for (qsizetype i = 0; i < some.size(); ++i) {
            const QString& file = some[i];
            const PictureScan::Outcome& outcome = outcomes[size_t(i)];
            if (!outcome.problem.isEmpty()) {
                err << "velunor scan: cannot read '" << named(file)
                    << "': " << named(outcome.problem) << '\n';
                failed = true;
                continue;
            }
            if (outcome.codes.isEmpty())
                err << "velunor scan: no code found in '" << named(file) << "'\n";
            for (const DetectedCode& code : outcome.codes) {
                found = true;
                if (json)
                    out << QJsonDocument(describe(file, code)).toJson(QJsonDocument::Compact)
                        << '\n';
                else
                    out << TerminalText::escaped(code.text, TerminalText::LineBreaks::Kept) << '\n';
            }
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
