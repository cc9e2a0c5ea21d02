#include "cli/ScanCommand.h"

#include "platform/CodeDetector.h"
#include "scanning/PictureScan.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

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
                       {QStringLiteral("corners"), corners}};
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
    for (const QString& file : files) {
        const PictureScan::Outcome outcome = PictureScan::scanFile(file, CodeDetector::allKinds());
        if (!outcome.problem.isEmpty()) {
            err << "velunor scan: cannot read '" << file << "': " << outcome.problem << '\n';
            failed = true;
            continue;
        }
        if (outcome.codes.isEmpty())
            err << "velunor scan: no code found in '" << file << "'\n";
        for (const DetectedCode& code : outcome.codes) {
            found = true;
            if (json)
                out << QJsonDocument(describe(file, code)).toJson(QJsonDocument::Compact) << '\n';
            else
                out << code.text << '\n';
        }
    }
    if (failed)
        return CommandLine::Failed;
    return found ? CommandLine::Done : CommandLine::NothingFound;
}

} // namespace

CommandLine::Command command() {
    return {QStringLiteral("scan"), kUsage,
            QStringLiteral("print the text of every QR code and barcode in picture files "
                           "(--json: one object a code with file, kind, text and corners)"),
            run,
            {{QStringLiteral("json"), {},
              QStringLiteral("one JSON object a code: file, kind, text and corners")}},
            {QStringLiteral("velunor scan hello.png"),
             QStringLiteral("velunor scan --json hello.png")},
            {},
            true};
}

} // namespace ScanCommand
