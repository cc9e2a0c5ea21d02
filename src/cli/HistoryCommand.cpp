/*
 * Prints the stored scan history as tab-separated lines or JSON, or empties it with --clear.
 * Clearing returns early; listing and searching share one path, where a search yields indexes into
 * the history's entries and the chosen format is written from those. Messages go to standard
 * error, so standard output holds only the result.
 */
#include "cli/HistoryCommand.h"

#include "cli/TerminalText.h"
#include "scanning/ScanHistory.h"

#include <QJsonArray>
#include <QTextStream>

namespace HistoryCommand {

namespace {

const QString kUsage = QStringLiteral("velunor history [--json] [--search TEXT] | --clear");

int fail(const QString& message) {
    QTextStream(stderr) << "velunor history: " << message << "\nusage: " << kUsage << '\n';
    return CommandLine::Failed;
}

int run(const QStringList& args) {
    // Everything this command accepts is an option, so no plain argument is allowed: a search text
    // has to follow --search.
    const CommandLine::ParsedOptions parsed =
        CommandLine::parseOptions(args, command().options, {.maxPositional = 0});
    if (const CommandLine::OptionProblem* problem = parsed.problem())
        return fail(problem->message());
    const bool clear = parsed.switches.contains(QStringLiteral("clear"));
    const bool json = parsed.switches.contains(QStringLiteral("json"));
    // Refused before the history is touched, so a command that mixes listing with --clear removes
    // nothing. An empty --search counts as given here.
    if (clear && (json || parsed.has(QStringLiteral("search"))))
        return fail(QStringLiteral("--clear takes no other option"));

    QTextStream err(stderr);
    ScanHistory& history = ScanHistory::standard();
    // An unreadable history has been set aside already: say so, and go on with what was read.
    if (!history.problem().isEmpty())
        err << "velunor history: " << TerminalText::escaped(history.problem()) << '\n';
    if (clear) {
        // Counted before clearing, because afterwards there would be nothing left to count for the
        // message.
        const int count = int(history.entries().size());
        if (const QString problem = history.clear(); !problem.isEmpty()) {
            err << "velunor history: " << TerminalText::escaped(problem) << '\n';
            return CommandLine::Failed;
        }
        err << "velunor history: " << count << (count == 1 ? " entry" : " entries") << " removed\n";
        return CommandLine::Done;
    }
    // The results are positions in entries(), not copies, and stay valid because nothing changes
    // the history until the output is done. Without --search the text passed is empty.
    const QList<int> found = history.search(parsed.value(QStringLiteral("search")));
    QTextStream& out = CommandLine::out();
    if (json) {
        QJsonArray list;
        for (int i : found)
            list.append(ScanHistory::toJsonObject(history.entries().at(i)));
        // The array is written even when nothing was found, so a reader of the JSON gets [] and
        // not an empty output.
        CommandLine::outJson(list);
    } else {
        for (int i : found) {
            const ScanRecord& r = history.entries().at(i);
            // One line an entry: a text's own line breaks are escaped.
            out << r.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\t'
                << r.kind << '\t' << TerminalText::escaped(r.source) << '\t'
                << TerminalText::escaped(r.text) << '\n';
        }
    }
    // An empty history is an answer; a search that matches nothing is "nothing found".
    const bool searched = !parsed.value(QStringLiteral("search")).isEmpty();
    // Only a search with some text can end in NothingFound, with --json as well. --search with an
    // empty text counts as a plain listing and gives Done.
    return searched && found.isEmpty() ? CommandLine::NothingFound : CommandLine::Done;
}

} // namespace

// The false at the end keeps file names out of the completion, as this command takes none.
CommandLine::Command command() {
    return {QStringLiteral("history"),
            kUsage,
            QStringLiteral("print the codes acted on in the window, newest first: time, kind, "
                           "source and text, one a line (--json: an array of objects); --clear "
                           "empties the history"),
            run,
            {{QStringLiteral("json"),
              {},
              QStringLiteral("a JSON array of objects: time, kind, source, text, bytes (base64)")},
             {QStringLiteral("search"), QStringLiteral("TEXT"),
              QStringLiteral("only the entries whose text, kind or source holds TEXT (any case)")},
             {QStringLiteral("clear"), {}, QStringLiteral("remove every entry")}},
            {QStringLiteral("velunor history"),
             QStringLiteral("velunor history --json"),
             QStringLiteral("velunor history --clear")},
            {},
            false};
}

} // namespace HistoryCommand
