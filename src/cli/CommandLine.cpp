#include "CommandLine.h"

#include <QTextStream>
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

int run(const QStringList& args) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (args.isEmpty() || isHelp(args.first())) {
        out << usage();
        return 0;
    }
    auto it = commands().find(args.first());
    if (it == commands().end()) {
        err << "velunor: unknown command '" << args.first() << "'\n" << usage();
        return 2;
    }
    return it->second.run(args.mid(1));
}

} // namespace CommandLine
