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

// The exit statuses of every job.
enum Status { Done = 0, NothingFound = 1, Failed = 2 };

// Where a job writes its result; it reaches standard output when the job ends, and a
// result that cannot be written there fails the job.
QTextStream& out();

void registerCommand(Command command);
// Registers every built-in job.
void registerBuiltInCommands();
bool isCommand(const QString& verb);
// Whether the first argument asks for a job rather than the window: a job's verb, help, or
// any word that is not an option (a mistyped verb is answered, not opened as the app).
bool wantsCommandLine(const char* firstArgument);
// The arguments after the program name as text; none when one is not valid UTF-8, with
// `problem` saying which (turning bytes into U+FFFD would change what the job makes).
std::optional<QStringList> decodeArguments(int argc, const char* const* argv,
                                           QString* problem = nullptr);
// Runs the job named by args[0]; "help", "--help" and "-h" print the usage.
int run(const QStringList& args);
// Runs the job named by argv[1] from the raw arguments of main.
int run(int argc, const char* const* argv);
QString usage();

} // namespace CommandLine
