// The manual page and the bash completion script, both made from the jobs' registrations so
// that they never disagree with what the binary accepts.
#include "cli/CommandLine.h"

#include <QRegularExpression>

namespace CommandLine {

namespace {

// Text as roff reads it: backslashes and dashes escaped, no line starting a request.
QString roff(QString text) {
    // Backslashes have to go first. The next step adds backslashes of its own, and in the other
    // order "a-b" would become "a\-b" and then "a\e-b".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    // Other characters by their code point: troff reads its input as Latin-1 unless told.
    QString ascii;
    // Goes by whole code points, since a character beyond U+FFFF takes two QChars and would
    // otherwise be written as two halves. The multiplication sign becomes \[u00D7], padded to four
    // digits.
    for (char32_t c : text.toUcs4()) {
        if (c < 0x80)
            ascii += QChar(char16_t(c));
        else
            ascii += QStringLiteral("\\[u%1]").arg(
                QString::number(uint(c), 16).toUpper().rightJustified(4, QLatin1Char('0')));
    }
    text = ascii;
    QStringList lines = text.split(QLatin1Char('\n'));
    // A dot or apostrophe at the start of a line marks a request, and \& is a zero-width character
    // that hides it: ".config" becomes "\&.config". This comes after the escaping above, which
    // would otherwise double the backslash.
    for (QString& line : lines)
        if (line.startsWith(QLatin1Char('.')) || line.startsWith(QLatin1Char('\'')))
            line.prepend(QStringLiteral("\\&"));
    return lines.join(QLatin1Char('\n'));
}

// The title is not escaped, so callers pass plain words.
QString section(const QString& title) {
    return QStringLiteral(".SH ") + title + QLatin1Char('\n');
}

} // namespace

// Builds the page as one string, in which literals holding requests are appended as they are and
// running text goes through roff(). Passing a request through roff() would print it as text, and
// leaving text out of it could turn a line into a request. The jobs come from commands(), so a
// registered job appears under both SYNOPSIS and COMMANDS without a change here.
QString manualPage() {
    QString page = QStringLiteral(".TH VELUNOR 1 \"\" \"") + roff(version()) +
                   QStringLiteral("\" \"User Commands\"\n");
    page += section(QStringLiteral("NAME")) +
            QStringLiteral("velunor \\- QR codes and paper documents\n");
    page += section(QStringLiteral("SYNOPSIS"));
    page += QStringLiteral(".B velunor\n.RI [ FILE ]\n");
    // The .br keeps each usage on a line of its own; roff would otherwise fill them into one
    // paragraph.
    for (const Command& command : commands())
        page += QStringLiteral(".br\n") + roff(command.usage) + QLatin1Char('\n');
    page += section(QStringLiteral("DESCRIPTION"));
    page += roff(QStringLiteral(
                "Without arguments velunor opens its phone-shaped window. With a PDF it opens the "
                "document in the library's preview; with a picture it offers to scan it for codes "
                "or to turn it into a PDF.")) +
            QStringLiteral("\n.PP\n") +
            roff(QStringLiteral(
                "With a job's name it runs that job without a window. A job writes only its "
                "result to standard output (one line per item, or JSON with --json); messages "
                "and progress go to standard error.")) +
            QLatin1Char('\n');
    page += section(QStringLiteral("COMMANDS"));
    for (const Command& command : commands()) {
        page += QStringLiteral(".SS ") + roff(command.verb) + QLatin1Char('\n');
        page += roff(command.usage) + QStringLiteral("\n.PP\n") + roff(command.summary) +
                QLatin1Char('\n');
        for (const Option& option : command.options) {
            // .TP takes the next line as the tag and what follows as the indented text, so name
            // and value must share one line: "\-\-out \fIOUT.pdf\fR". The help starts after the
            // line break.
            page += QStringLiteral(".TP\n.B \\-\\-") + roff(option.name);
            if (!option.value.isEmpty())
                page += QStringLiteral(" \\fI") + roff(option.value) + QStringLiteral("\\fR");
            page += QLatin1Char('\n') + roff(option.help);
            if (!option.choices.isEmpty())
                page += QStringLiteral(" (") + roff(option.choices.join(QStringLiteral(", "))) +
                        QLatin1Char(')');
            page += QLatin1Char('\n');
        }
        // .nf keeps the line breaks of the examples and .RS indents them; .fi and .RE have to undo
        // both, or the following jobs would be set the same way.
        if (!command.examples.isEmpty()) {
            page += QStringLiteral(".PP\nExample:\n.RS\n.nf\n");
            for (const QString& example : command.examples)
                page += roff(example) + QLatin1Char('\n');
            page += QStringLiteral(".fi\n.RE\n");
        }
    }
    page += section(QStringLiteral("EXIT STATUS"));
    // The numbers are typed here, not taken from the constants the jobs return, so a change to
    // those has to be repeated in this text.
    page += QStringLiteral(".TP\n0\ndone\n.TP\n1\nnothing found\n.TP\n2\nbad input or failure; "
                           "the message on standard error says which\n");
    page += section(QStringLiteral("ENVIRONMENT"));
    // Kept by hand, unlike the jobs: a variable is in the page only if it has a row here.
    const std::pair<const char*, const char*> environment[] = {
        {"VELUNOR_HOME",
         "keeps configuration, documents, pictures and temporary files under one folder"},
        {"VELUNOR_BUNDLE", "the resource bundle to use instead of the installed one"},
        {"VELUNOR_SCALE", "the scale pictures are drawn at, a number from 1 to 4"},
        {"VELUNOR_CAMERA_SOURCE",
         "a video file or a folder of pictures the window's scanners use as their camera "
         "when there is none (before \"cameraSource\" in settings.json)"},
        {"VELUNOR_JOB_SERVER",
         "0 runs every job in the command's own process instead of handing it to the user's job "
         "server (a velunor-jobs with its libraries loaded, listening in "
         "$XDG_RUNTIME_DIR/velunor or /tmp/velunor-UID)"},
        {"VELUNOR_FACE_CASCADE",
         "the OpenCV frontal-face cascade file the ID-photo crop starts from, instead of the one "
         "from opencv-data (empty: no face finding)"},
    };
    for (const auto& [name, meaning] : environment)
        page += QStringLiteral(".TP\n.B ") + roff(QString::fromLatin1(name)) + QLatin1Char('\n') +
                roff(QString::fromUtf8(meaning)) + QLatin1Char('\n');
    page += section(QStringLiteral("FILES"));
    page += roff(QStringLiteral("~/.config/velunor (preferences, settings.json and the scan history, "
                                "scanHistory.json), "
                                "~/Documents/Velunor (documents), ~/Pictures/Velunor (saved "
                                "pictures)")) +
            QLatin1Char('\n');
    return page;
}

namespace {

// compgen -W splits its list at blanks, so an entry must not contain one itself.
QString words(const QStringList& list) {
    return list.join(QLatin1Char(' '));
}

// A word list as a bash double-quoted string: only letters, digits and a few signs reach it.
QString quoted(const QString& text) {
    // Other characters are dropped, not escaped: a$b becomes "ab". A dollar sign, backquote,
    // backslash or quote would mean something to bash inside double quotes. The space stays
    // because it separates the words.
    QString safe = text;
    safe.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9 ._,:=+/-]")));
    return QLatin1Char('"') + safe + QLatin1Char('"');
}

} // namespace

// The script decides in three steps: the first word is a verb or a file, the verb then picks a
// case branch, and inside it the previous word is looked at before the current one. Several
// literals stop in the middle of a compgen call, and the piece after the quoted list closes it, so
// the appends must keep their order.
QString bashCompletion() {
    QStringList verbs;
    for (const Command& command : commands())
        verbs << command.verb;
    QString script = QStringLiteral(
        "# bash completion for velunor, made from its jobs' option tables\n"
        "_velunor() {\n"
        "    local cur=\"${COMP_WORDS[COMP_CWORD]}\" prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        "    COMPREPLY=()\n"
        "    if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
        "        COMPREPLY=($(compgen -W ");
    script += quoted(words(verbs) + QStringLiteral(" help --help --version"));
    // File names are offered beside the verbs because velunor also takes a document directly. The
    // -- keeps a current word such as --he from being read as an option of compgen.
    script += QStringLiteral(" -- \"$cur\") $(compgen -f -- \"$cur\"))\n"
                             "        return 0\n"
                             "    fi\n"
                             "    case \"${COMP_WORDS[1]}\" in\n"
                             "    help)\n"
                             "        [ \"$COMP_CWORD\" -eq 2 ] && COMPREPLY=($(compgen -W ");
    script += quoted(words(verbs));
    script += QStringLiteral(" -- \"$cur\"))\n        ;;\n");
    // The verb becomes a case pattern without quotes, so it has to be a plain word.
    for (const Command& command : commands()) {
        script += QStringLiteral("    ") + command.verb + QStringLiteral(")\n");
        script += QStringLiteral("        case \"$prev\" in\n");
        // Starting with --help gives even a job with an empty option table something to offer
        // after a dash.
        QStringList names{QStringLiteral("--help")};
        for (const Option& option : command.options) {
            names << QStringLiteral("--") + option.name;
            // A switch such as --json is listed among the names but gets no branch of its own: the
            // word after it is completed like any other.
            if (option.value.isEmpty())
                continue;
            script += QStringLiteral("        --") + option.name + QStringLiteral(")\n");
            // Fixed choices win over file names. An option with neither gets an empty reply, so
            // nothing misleading is offered where, say, a number belongs.
            if (!option.choices.isEmpty())
                script += QStringLiteral("            COMPREPLY=($(compgen -W ") +
                          quoted(words(option.choices)) + QStringLiteral(" -- \"$cur\"))\n");
            else if (option.file)
                script += QStringLiteral("            COMPREPLY=($(compgen -f -- \"$cur\"))\n");
            // Returning here keeps the option names and files below from replacing the reply for
            // this value.
            script += QStringLiteral("            return 0\n            ;;\n");
        }
        script += QStringLiteral("        esac\n");
        // Opens an if whose elif and else parts are added only when the job has words or takes
        // files; the fi further down closes it in every case. The dash test comes first, so
        // options are offered in the second position too.
        script += QStringLiteral("        if [[ \"$cur\" == -* ]]; then\n"
                                 "            COMPREPLY=($(compgen -W ") +
                  quoted(words(names)) + QStringLiteral(" -- \"$cur\"))\n");
        // Only the word right after the verb: "velunor filter se" completes to sepia, while the
        // third word falls through to the files if the job takes them.
        if (!command.words.isEmpty())
            script += QStringLiteral("        elif [ \"$COMP_CWORD\" -eq 2 ]; then\n"
                                     "            COMPREPLY=($(compgen -W ") +
                      quoted(words(command.words)) + QStringLiteral(" -- \"$cur\"))\n");
        if (command.takesFiles)
            script += QStringLiteral("        else\n"
                                     "            COMPREPLY=($(compgen -f -- \"$cur\"))\n");
        script += QStringLiteral("        fi\n        ;;\n");
    }
    // With -o filenames readline treats replies as file names, adding a slash to folders and
    // quoting blanks.
    script += QStringLiteral("    esac\n    return 0\n}\n"
                             "complete -o filenames -F _velunor velunor\n");
    return script;
}

Command completionCommand() {
    const QString usage = QStringLiteral("velunor completion bash");
    // Captures usage by copy, because the returned Command keeps this function after the local
    // variable is gone.
    auto run = [usage](const QStringList& args) {
        // The whole list is compared, so a missing shell, another shell and extra words are all
        // refused.
        if (args != QStringList{QStringLiteral("bash")}) {
            QTextStream(stderr) << "velunor completion: name the shell (bash is the one known)\n"
                                << "usage: " << usage << '\n';
            // Both returns convert to int, which is the return type deduced for the lambda.
            return int(Failed);
        }
        out() << bashCompletion();
        return int(Done);
    };
    // The option table is empty; "bash" is given as a word instead, so the script can complete its
    // own command.
    return {QStringLiteral("completion"),
            usage,
            QStringLiteral("print the bash completion script (installed as "
                           "share/bash-completion/completions/velunor)"),
            run,
            {},
            {QStringLiteral("source <(velunor completion bash)")},
            {QStringLiteral("bash")}};
}

} // namespace CommandLine
