#pragma once

#include "platform/AtomicFile.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <map>
#include <optional>

// The command-line jobs of the velunor binary. Each job registers a verb; the
// binary runs a job when its first argument is a registered verb.
namespace CommandLine {

// One option of a job. The table drives the help text, the manual page, shell completion
// and the "did you mean" answer for a mistyped option.
struct Option {
    QString name;        // without the dashes: "template"
    QString value;       // what the value is called ("N", "FILE"); empty for a switch
    QString help;        // one line
    QStringList choices; // the values it takes, when they are a fixed list
    bool file = false;   // the value is a file name
};

struct Command {
    QString verb;
    QString usage;   // one line: "velunor create TYPE ..."
    QString summary; // what it does
    // Receives the arguments after the verb; answers the exit status.
    std::function<int(const QStringList& args)> run;
    QList<Option> options;
    // Command lines that work as written, "velunor create text --text Hello ...".
    QStringList examples;
    // Words the first argument takes ("text", "url", ...), for completion.
    QStringList words;
    // Whether the other arguments are file names, for completion.
    bool takesFiles = false;
};

// The exit statuses of every job.
enum Status { Done = 0, NothingFound = 1, Failed = 2 };

// Where a job writes its result; it reaches standard output when the job ends, and a
// result that cannot be written there fails the job.
QTextStream& out();
// Writes `value` to the result as one line of compact JSON.
void outJson(const QJsonValue& value);

// Delivers a job's finished file and answers the job's status. With `path` "-" the bytes
// are the result on standard output and "wrote standard output (KIND)" goes to standard
// error; otherwise the file is written through AtomicFile and the result is `json` when
// given, else the line "wrote PATH (KIND)". A write that fails is said on standard error
// after "velunor JOB: ", and nothing is reported as written.
// What stands against writing a job's file to `path` ("-" is standard output and always
// fits): a name without the `suffix` the file's format needs, or a target AtomicFile refuses.
// Empty when it can be written.
QString outputProblem(const QString& path, const QString& suffix);

int deliverResult(const QString& job, const QString& path, const QByteArray& bytes,
                  const QString& kind, const std::optional<QJsonObject>& json = std::nullopt);
// The same for a file written in pieces: its report goes out first and the file is put in
// place only once the report is delivered, so a job whose report fails changes nothing.
int deliverPending(const QString& job, AtomicFile::Pending& pending, const QString& kind,
                   const std::optional<QJsonObject>& json = std::nullopt);

void registerCommand(Command command);
// Registers every built-in job.
void registerBuiltInCommands();
bool isCommand(const QString& verb);
QList<Command> commands();
// Whether the first argument asks for a job rather than the window: a job's verb, help, or
// any word that is not an option (a mistyped verb is answered, not opened as the app). An
// existing file is opened in the window instead.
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
// A job's own help: usage, what it does, its options and examples.
QString help(const Command& command);
QString version();

// The candidate closest to `word` when it is near enough to be a slip of the keyboard
// (a letter missed, added, changed or two swapped, or the start of exactly one candidate).
std::optional<QString> nearest(const QString& word, const QStringList& candidates);

// What is wrong with a job's arguments, as the walk through them met it.
struct OptionProblem {
    enum class Kind {
        UnknownOption,      // "--colour": not in the table (or "-x" where such words are options)
        MissingValue,       // "--out" as the last argument
        GivenTwice,         // "--out a.png --out b.png"
        SwitchWithValue,    // "--json=yes"
        UnexpectedArgument, // a word beyond those the job takes
    };
    Kind kind = Kind::UnknownOption;
    QString name;     // the option without dashes or value ("out"); empty for a word
    QString argument; // the argument as it was typed ("--json=yes")
    std::optional<QString> suggestion; // the nearest known option, for an unknown one
    QString missingValueWords = QStringLiteral("needs a value"); // from the job's rules
    // The usual words for it: "--out needs a value", "unknown option --tempalte; did you mean
    // --template?", "unexpected argument 'stray'"; a job may word a kind its own way.
    QString message() const;
};

// How a job's words that are not options count.
struct OptionRules {
    // How many the job takes; the next one is an unexpected argument. Negative: any number.
    qsizetype maxPositional = -1;
    // Whether a word with one dash ("-x") is an option, and so an unknown one, rather than a
    // name. "-" alone is always a name.
    bool dashWordsAreOptions = false;
    // What a missing value is called after the option's name: "--out needs a file name".
    QString missingValueWords = QStringLiteral("needs a value");
};

// A job's arguments read against its option table.
struct ParsedOptions {
    std::map<QString, QString> values; // the options given with a value, by name
    QSet<QString> switches;            // the switches given
    QStringList positional;            // the other words in order, "--" left out
    bool help = false;                 // --help or -h stood among the options
    // In the order met. The walk ends at an unknown option (what follows it cannot be told
    // apart from its value) and at --help.
    QList<OptionProblem> problems;

    bool has(const QString& name) const { return values.count(name) > 0; }
    QString value(const QString& name) const;
    // The first problem, the one a job answers; null when there is none.
    const OptionProblem* problem() const;
};

// Reads `args` against `options`: "--name value" (the next argument, whatever it looks like)
// and "--name=value" for an option with a value, "--name" for a switch (given again, it is
// still on), other words as positional, and "--" ends the options.
ParsedOptions parseOptions(const QStringList& args, const QList<Option>& options,
                           const OptionRules& rules = {});

// The manual page (roff) and the bash completion script, made from the same tables.
QString manualPage();
QString bashCompletion();
// "velunor completion bash".
Command completionCommand();

} // namespace CommandLine
