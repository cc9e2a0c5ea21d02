#include "CommandLine.h"

#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <cstring>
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
        QTextStream(stdout) << usage();
        return 0;
    }
    auto it = commands().find(args.first());
    if (it == commands().end()) {
        QTextStream(stderr) << "velunor: unknown command '" << args.first() << "'\n" << usage();
        return 2;
    }
    return it->second.run(args.mid(1));
}

// A result that never reached its reader (a full disk, a closed pipe) is a failure.
int checkedStandardOutput(int status) {
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    const int error = errno;
    std::fprintf(stderr, "velunor: the result could not be written to standard output: %s\n",
                 error != 0 ? std::strerror(error) : "write error");
    return 2;
}
} // namespace

int run(const QStringList& args) { return checkedStandardOutput(dispatch(args)); }

} // namespace CommandLine
