#include "CommandLine.h"

#include "platform/AtomicFile.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>
#include <map>

namespace CommandLine {

namespace {
std::map<QString, Command>& commands() {
    static std::map<QString, Command> all;
    return all;
}
bool isHelp(const QString& verb) {
    return verb == QLatin1String("help") || verb == QLatin1String("--help") ||
           verb == QLatin1String("-h");
}
} // namespace

void registerCommand(Command command) { commands()[command.verb] = std::move(command); }

bool isCommand(const QString& verb) { return isHelp(verb) || commands().count(verb) > 0; }

bool wantsCommandLine(const char* firstArgument) {
    return firstArgument[0] != '-' || isCommand(QString::fromUtf8(firstArgument));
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
        if (utf8.hasError()) {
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
    QString text = QStringLiteral("usage: velunor                 open the app window\n");
    for (const auto& [verb, command] : commands())
        text += QStringLiteral("       ") + command.usage + QStringLiteral("\n         ") +
                command.summary + QLatin1Char('\n');
    return text;
}

namespace {
int dispatch(const QStringList& args) {
    if (args.isEmpty() || isHelp(args.first())) {
        out() << usage();
        return Done;
    }
    auto it = commands().find(args.first());
    if (it == commands().end()) {
        QTextStream(stderr) << "velunor: unknown command '" << args.first() << "'\n" << usage();
        return Failed;
    }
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

int run(const QStringList& args) { return writeResult(dispatch(args)); }

int run(int argc, const char* const* argv) {
    QString problem;
    const std::optional<QStringList> args = decodeArguments(argc, argv, &problem);
    if (!args) {
        QTextStream(stderr) << "velunor: " << problem << "; nothing was done\n";
        return Failed;
    }
    return run(*args);
}

} // namespace CommandLine
