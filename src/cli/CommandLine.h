#pragma once

#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

// The command-line jobs of the velunor binary. Each job registers a verb; the
// binary runs a job when its first argument is a registered verb.
namespace CommandLine {

struct Command {
    QString verb;
    QString usage;   // one line: "velunor create TYPE ..."
    QString summary; // what it does
    // Receives the arguments after the verb; answers the exit status.
    std::function<int(const QStringList& args)> run;
};

// Where a job writes its result; it reaches standard output when the job ends, and a
// result that cannot be written there fails the job.
QTextStream& out();

void registerCommand(Command command);
// Registers every built-in job.
void registerBuiltInCommands();
bool isCommand(const QString& verb);
// Runs the job named by args[0]; "help", "--help" and "-h" print the usage.
int run(const QStringList& args);
QString usage();

} // namespace CommandLine
