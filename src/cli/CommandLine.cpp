#include "CommandLine.h"

#include "platform/AtomicFile.h"
#include "platform/TerminalText.h"

#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextStream>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <unistd.h>
#include <vector>

namespace CommandLine {

namespace {
std::map<QString, Command>& registered() {
    static std::map<QString, Command> all;
    return all;
}
bool isHelp(const QString& verb) {
    return verb == QLatin1String("help") || verb == QLatin1String("--help") ||
           verb == QLatin1String("-h");
}
bool isVersion(const QString& word) {
    return word == QLatin1String("--version");
}
} // namespace

void registerCommand(Command command) {
    registered()[command.verb] = std::move(command);
}

bool isCommand(const QString& verb) {
    return isHelp(verb) || isVersion(verb) || registered().count(verb) > 0;
}

QList<Command> commands() {
    QList<Command> all;
    for (const auto& [verb, command] : registered())
        all << command;
    return all;
}

bool wantsCommandLine(const char* firstArgument) {
    const QString first = QString::fromUtf8(firstArgument);
    if (isCommand(first))
        return true;
    // "velunor scan.png" opens the picture; a job's verb wins over a file of that name.
    if (QFileInfo(first).isFile())
        return false;
    return firstArgument[0] != '-';
}

QString version() {
    return QStringLiteral("velunor " VELUNOR_VERSION);
}

std::optional<QString> nearest(const QString& word, const QStringList& candidates) {
    // Damerau-Levenshtein (optimal string alignment): a swap of two letters is one slip.
    auto distance = [](const QString& a, const QString& b) {
        const qsizetype n = a.size(), m = b.size();
        std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
        for (qsizetype i = 0; i <= n; ++i)
            d[i][0] = int(i);
        for (qsizetype j = 0; j <= m; ++j)
            d[0][j] = int(j);
        for (qsizetype i = 1; i <= n; ++i)
            for (qsizetype j = 1; j <= m; ++j) {
                const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
                d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
                if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                    d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        return d[n][m];
    };
    if (word.isEmpty())
        return std::nullopt;
    const QString lower = word.toLower();
    std::optional<QString> best;
    int bestDistance = 0;
    bool tie = false;
    for (const QString& candidate : candidates) {
        const int d = distance(lower, candidate.toLower());
        if (!best || d < bestDistance) {
            best = candidate;
            bestDistance = d;
            tie = false;
        } else if (d == bestDistance) {
            tie = true;
        }
    }
    // Two slips in a long word, one in a short one; more is a different word.
    const int allowed = word.size() >= 6 ? 2 : 1;
    if (best && *best != word && bestDistance <= allowed && !tie)
        return best;
    QStringList starting;
    for (const QString& candidate : candidates)
        if (candidate.startsWith(lower, Qt::CaseInsensitive) && candidate.size() > word.size())
            starting << candidate;
    if (starting.size() == 1)
        return starting.first();
    return std::nullopt;
}

namespace {
// "caf\xE9": printable ASCII as it is, every other byte as an escape.
QString escapedBytes(QByteArrayView bytes) {
    QString text;
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\')
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x") +
                    QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return text;
}
} // namespace

std::optional<QStringList> decodeArguments(int argc, const char* const* argv, QString* problem) {
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        const QByteArrayView raw(argv[i]);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(raw);
        // File names are bytes: a file whose name is not UTF-8 is still opened, through a
        // stand-in name, and messages show its own name escaped.
        if (utf8.hasError()) {
            if (QString standIn = TerminalText::standInFor(raw); !standIn.isEmpty()) {
                args << standIn;
                continue;
            }
            if (problem)
                *problem = QStringLiteral("argument %1 (\"%2\") is not valid UTF-8 text")
                               .arg(i)
                               .arg(escapedBytes(raw));
            return std::nullopt;
        }
        args << text;
    }
    return args;
}

QString usage() {
    QString text = QStringLiteral("usage: velunor [FILE]          open the app window (a PDF or "
                                  "picture FILE opened in it)\n");
    for (const auto& [verb, command] : registered())
        text += QStringLiteral("       ") + command.usage + QStringLiteral("\n         ") +
                command.summary + QLatin1Char('\n');
    text += QStringLiteral("       velunor help JOB | velunor JOB --help   a job's options and "
                           "an example\n       velunor --version\n");
    return text;
}

namespace {
QString optionSpelling(const Option& option) {
    return QStringLiteral("--") + option.name +
           (option.value.isEmpty() ? QString() : QLatin1Char(' ') + option.value);
}
} // namespace

QString help(const Command& command) {
    QString text = QStringLiteral("usage: ") + command.usage + QStringLiteral("\n\n") +
                   command.summary + QLatin1Char('\n');
    if (!command.options.isEmpty()) {
        text += QStringLiteral("\noptions:\n");
        qsizetype width = 0;
        for (const Option& option : command.options)
            width = std::max(width, optionSpelling(option).size());
        for (const Option& option : command.options) {
            QString line = QStringLiteral("  ") + optionSpelling(option).leftJustified(width) +
                           QStringLiteral("  ") + option.help;
            if (!option.choices.isEmpty())
                line += QStringLiteral(" (") + option.choices.join(QStringLiteral(", ")) +
                        QLatin1Char(')');
            text += line + QLatin1Char('\n');
        }
    }
    if (!command.examples.isEmpty()) {
        text += command.examples.size() == 1 ? QStringLiteral("\nexample:\n")
                                             : QStringLiteral("\nexamples:\n");
        for (const QString& example : command.examples)
            text += QStringLiteral("  ") + example + QLatin1Char('\n');
    }
    return text;
}

namespace {
// Answers --help wherever it stands among the options, and a mistyped option with the
// nearest one, before the job sees its arguments. Jobs without an option table check
// their own.
std::optional<int> checkOptions(const Command& command, const QStringList& args) {
    if (command.options.isEmpty()) {
        if (!args.isEmpty() &&
            (args[0] == QLatin1String("--help") || args[0] == QLatin1String("-h"))) {
            out() << help(command);
            return Done;
        }
        return std::nullopt;
    }
    const ParsedOptions parsed = parseOptions(args, command.options);
    if (parsed.help) {
        out() << help(command);
        return Done;
    }
    // The walk ends at an unknown option, so it is the last problem when there is one.
    if (!parsed.problems.isEmpty() &&
        parsed.problems.last().kind == OptionProblem::Kind::UnknownOption) {
        QTextStream(stderr) << "velunor " << command.verb << ": "
                            << parsed.problems.last().message() << "\nusage: " << command.usage
                            << "\n(velunor " << command.verb << " --help lists the options)\n";
        return Failed;
    }
    return std::nullopt;
}

int dispatch(const QStringList& args) {
    if (args.isEmpty() || isHelp(args.first())) {
        if (args.size() > 1 && args[1] == QLatin1String("--man")) {
            out() << manualPage();
            return Done;
        }
        if (args.size() > 1) {
            auto it = registered().find(args[1]);
            if (it == registered().end()) {
                QTextStream(stderr) << "velunor help: unknown command '" << args[1] << "'\n"
                                    << usage();
                return Failed;
            }
            out() << help(it->second);
            return Done;
        }
        out() << usage();
        return Done;
    }
    if (isVersion(args.first())) {
        out() << version() << '\n';
        return Done;
    }
    auto it = registered().find(args.first());
    // A word with a dot or a slash was meant as a file for the window to open.
    if (it == registered().end() &&
        args.first().contains(QRegularExpression(QStringLiteral("[./]")))) {
        QTextStream(stderr) << "velunor: cannot open '" << args.first()
                            << "': there is no such file\n(velunor help lists the jobs)\n";
        return Failed;
    }
    if (it == registered().end()) {
        QTextStream err(stderr);
        err << "velunor: unknown command '" << args.first() << "'\n";
        QStringList verbs;
        for (const auto& [verb, command] : registered())
            verbs << verb;
        if (auto guess = nearest(args.first(), verbs))
            err << "did you mean 'velunor " << *guess << "'?\n";
        err << usage();
        return Failed;
    }
    if (auto answered = checkOptions(it->second, args.mid(1)))
        return *answered;
    return it->second.run(args.mid(1));
}

QByteArray& resultText() {
    static QByteArray text;
    return text;
}

// A result that never reached its reader (a full disk, a closed pipe) is a failure.
int writeResult(int status) {
    out().flush();
    std::fflush(stdout);
    const QString problem = AtomicFile::writeAll(STDOUT_FILENO, resultText());
    resultText().clear();
    if (problem.isEmpty())
        return status;
    QTextStream(stderr) << "velunor: the result could not be written to standard output: "
                        << problem << '\n';
    return Failed;
}
} // namespace

QTextStream& out() {
    static QTextStream stream(&resultText(), QIODevice::WriteOnly);
    return stream;
}

void outJson(const QJsonValue& value) {
    QJsonDocument document;
    if (value.isArray())
        document.setArray(value.toArray());
    else
        document.setObject(value.toObject());
    out() << QString::fromUtf8(document.toJson(QJsonDocument::Compact)) << '\n';
}

QString outputProblem(const QString& path, const QString& suffix) {
    if (path == QLatin1String("-"))
        return {};
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0)
        return QStringLiteral("the output file must end in .%1 (not '%2'); "
                              "--out - writes it to standard output")
            .arg(suffix, TerminalText::fileName(path));
    if (const QString problem = AtomicFile::problemWith(path); !problem.isEmpty())
        return QStringLiteral("cannot write %1: %2").arg(TerminalText::fileName(path), problem);
    return {};
}

int deliverResult(const QString& job, const QString& path, const QByteArray& bytes,
                  const QString& kind, const std::optional<QJsonObject>& json) {
    const QString prefix = QStringLiteral("velunor ") + job + QStringLiteral(": ");
    if (path == QLatin1String("-")) {
        // The file is the result; the report goes beside it, to standard error. Whatever
        // waits in the C stream goes out first, not into the middle of the bytes.
        std::fflush(stdout);
        if (const QString problem = AtomicFile::writeAll(STDOUT_FILENO, bytes);
            !problem.isEmpty()) {
            QTextStream(stderr) << prefix << "cannot write to standard output: " << problem << '\n';
            return Failed;
        }
        QTextStream(stderr) << "wrote standard output (" << kind << ")\n";
        return Done;
    }
    AtomicFile::Pending pending(path);
    pending.append(bytes);
    return deliverPending(job, pending, kind, json);
}

int deliverPending(const QString& job, AtomicFile::Pending& pending, const QString& kind,
                   const std::optional<QJsonObject>& json) {
    const QString prefix = QStringLiteral("velunor ") + job + QStringLiteral(": ");
    if (!pending.finish()) {
        QTextStream(stderr) << prefix << pending.problem() << '\n';
        return Failed;
    }
    // The report goes out before the file is put in place: a report that cannot be delivered
    // (a full disk, a closed pipe) fails the job, and a failed job leaves the old file as it was.
    if (json)
        outJson(*json);
    else
        out() << "wrote " << TerminalText::fileName(pending.path()) << " (" << kind << ")\n";
    if (writeResult(Done) != Done)
        return Failed;
    if (!pending.commit()) {
        QTextStream(stderr) << prefix << pending.problem() << '\n';
        return Failed;
    }
    return Done;
}

int run(const QStringList& args) {
    return writeResult(dispatch(args));
}

int run(int argc, const char* const* argv) {
    // Past a file size limit (ulimit -f) a write answers "File too large" instead of the
    // signal ending the job without a word and leaving its temporary behind.
    std::signal(SIGXFSZ, SIG_IGN);
    QString problem;
    const std::optional<QStringList> args = decodeArguments(argc, argv, &problem);
    if (!args) {
        QTextStream(stderr) << "velunor: " << problem << "; nothing was done\n";
        return Failed;
    }
    return run(*args);
}

} // namespace CommandLine
