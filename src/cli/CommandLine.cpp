#include "CommandLine.h"

#include "platform/AtomicFile.h"

#include <QIODevice>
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
        return 0;
    }
    auto it = commands().find(args.first());
    if (it == commands().end()) {
        QTextStream(stderr) << "velunor: unknown command '" << args.first() << "'\n" << usage();
        return 2;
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
    return 2;
}
} // namespace

QTextStream& out() {
    static QTextStream stream(&resultText(), QIODevice::WriteOnly);
    return stream;
}

int run(const QStringList& args) { return writeResult(dispatch(args)); }

} // namespace CommandLine
