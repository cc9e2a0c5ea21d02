// The machinery every job shares: help with examples, "did you mean", --version, --json,
// the progress bar, bash completion and the manual page.
#include "cli/CommandLine.h"
#include "cli/Progress.h"
#include "support/RunProgram.h"
#include "templates/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace {

// A fresh home for every run.
ProgramRun velunor(const QStringList& args, const QString& workFolder = {}) {
    // Only the folder is set here; tests that need a terminal, unset variables or a longer timeout
    // call runVelunor directly.
    return runVelunor(args, {.folder = workFolder});
}

// Reads the command tables inside the test process, so that what the separately run binary prints
// can be held against them. Two tests call this, so within one process the registration may run
// more than once.
QList<CommandLine::Command> registeredJobs() {
    CommandLine::registerBuiltInCommands();
    return CommandLine::commands();
}

// The answer is optional: it is empty when nothing is close, when the word is already a candidate,
// and when a beginning fits more than one candidate. "temp" begins only "templates" among the
// verbs, while "te" begins both "text" and "template" among the options and so gets no answer.
TEST(JobTools, NearestFindsSlipsOfTheKeyboardAndNothingElse) {
    const QStringList verbs{"create", "templates", "completion"};
    const QStringList options{"text", "template", "out", "json", "ssid", "password"};
    struct Case {
        QString word;
        QStringList candidates;
        std::optional<QString> expected;
    } cases[] = {
        {"crate", verbs, "create"},        // a letter missed
        {"creaate", verbs, "create"},      // a letter added
        {"cteate", verbs, "create"},       // a letter changed
        {"rceate", verbs, "create"},       // two letters swapped
        {"tempaltes", verbs, "templates"}, // swapped, in a long word
        {"CREATE", verbs, "create"},       // case is a slip too
        {"temp", verbs, "templates"},      // the start of one verb only
        {"tempalte", options, "template"}, {"passwrd", options, "password"},
        {"jsn", options, "json"},          {"xyzzy", verbs, std::nullopt},
        {"scan", verbs, std::nullopt},   // a different word, however short
        {"te", options, std::nullopt},   // the start of two options
        {"create", verbs, std::nullopt}, // nothing to correct
        {"", verbs, std::nullopt},
    };
    // "-" stands for no answer on both sides, so an empty optional can be compared and printed
    // like a word. It is not among the candidates, so it cannot be mistaken for a real suggestion.
    for (const Case& c : cases)
        EXPECT_EQ(CommandLine::nearest(c.word, c.candidates).value_or("-").toStdString(),
                  c.expected.value_or("-").toStdString())
            << c.word.toStdString();
}

// Runs the binary itself, since the hint has to reach the user through standard error together
// with the usage line, with exit status 2 and nothing on standard output.
TEST(JobTools, MistypedJobsAndOptionsAreAnsweredWithTheNearestOne) {
    struct Case {
        QStringList args;
        QString hint; // empty: no suggestion at all
    } cases[] = {
        {{"crate", "text"}, "did you mean 'velunor create'?"},
        {{"tempaltes"}, "did you mean 'velunor templates'?"},
        {{"frobnicate"}, ""},
        {{"create", "text", "--txt", "Hi", "--template", "100001", "--out", "x.png"},
         "unknown option --txt; did you mean --text?"},
        {{"create", "text", "--text", "Hi", "--tempalte=100001", "--out", "x.png"},
         "unknown option --tempalte; did you mean --template?"},
        {{"templates", "--jsno"}, "unknown option --jsno; did you mean --json?"},
        {{"create", "text", "--colour", "red"}, "unknown option --colour\n"},
    };
    // The hint for --colour ends in a newline on purpose: it matches only if the message stops
    // right after the option's name, so a suggestion added behind it would fail the case.
    for (const Case& c : cases) {
        const ProgramRun run = velunor(c.args);
        const std::string label = c.args.join(' ').toStdString();
        EXPECT_EQ(run.status, 2) << label;
        EXPECT_EQ(run.out.toStdString(), "") << label;
        if (c.hint.isEmpty())
            EXPECT_FALSE(run.err.contains("did you mean")) << label;
        else
            EXPECT_TRUE(run.err.contains(c.hint)) << label << "\n" << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("usage: velunor")) << label;
    }
}

// The word after --text is its value even when it resembles a mistyped option. Here "--tempalte"
// becomes the text of the code, and the real --template that follows is still read.
TEST(JobTools, AnOptionValueThatLooksLikeAnOptionIsNotCorrected) {
    QTemporaryDir work;
    const ProgramRun run = velunor(
        {"create", "text", "--text", "--tempalte", "--template", "100001", "--out", "x.png"},
        work.path());
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // The file is named as it was given on the command line, not by its full path in the work
    // folder.
    EXPECT_EQ(run.out.toStdString(), "wrote x.png (PNG 300x300)\n");
}

// Driven by the registered tables, so a newly added job is covered without a change here. Each job
// is asked in three spellings, and all three must show the same usage line, summary, options and
// examples.
TEST(JobTools, EveryJobExplainsItselfWithAnExample) {
    const QList<CommandLine::Command> jobs = registeredJobs();
    ASSERT_FALSE(jobs.isEmpty());
    for (const CommandLine::Command& job : jobs) {
        const std::string verb = job.verb.toStdString();
        EXPECT_FALSE(job.examples.isEmpty()) << verb;
        for (const QStringList& args :
             {QStringList{job.verb, "--help"}, QStringList{job.verb, "-h"},
              QStringList{"help", job.verb}}) {
            const ProgramRun run = velunor(args);
            EXPECT_EQ(run.status, 0) << verb;
            EXPECT_TRUE(run.outText().startsWith("usage: " + job.usage + "\n")) << verb;
            EXPECT_TRUE(run.outText().contains(job.summary)) << verb;
            // The two spaces in front tie the match to an entry in the option list; a mention in
            // running text after a single space does not count.
            for (const CommandLine::Option& option : job.options)
                EXPECT_TRUE(run.outText().contains("  --" + option.name)) << verb;
            for (const QString& example : job.examples) {
                EXPECT_TRUE(run.outText().contains("  " + example + "\n")) << verb;
                // An example must call the very job it stands under. It need not begin with the
                // program's name, so something may come before it on the line.
                EXPECT_TRUE(example.contains("velunor " + job.verb)) << example.toStdString();
            }
        }
    }
    // --help stands anywhere among a job's options, but not as the value of one.
    EXPECT_EQ(velunor({"create", "wifi", "--ssid", "Home", "--help"}).status, 0);
    // Here --help is the text to encode, so no help is shown and the job goes on to miss its
    // template number. If it were taken as a request for help, the status would be 0.
    const ProgramRun value = velunor({"create", "text", "--text", "--help"});
    EXPECT_EQ(value.status, 2);
    EXPECT_TRUE(value.err.contains("--template N is required"));
    // Asking for help on a job that does not exist is a usage error, not a successful help
    // request.
    const ProgramRun unknown = velunor({"help", "crate"});
    EXPECT_EQ(unknown.status, 2);
}

// VELUNOR_VERSION is a string literal that the compiler joins to its neighbours, so the test must
// be built with the same definition as the binary it runs.
TEST(JobTools, VersionIsTheProjectsVersionOnStandardOutput) {
    const ProgramRun run = velunor({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.toStdString(), "velunor " VELUNOR_VERSION "\n");
    EXPECT_EQ(run.err.toStdString(), "");
}

// The message has to stand at the very start of standard error, so no complaint about a command
// may come before it.
TEST(JobTools, AFileNameThatIsNoFileIsNotCalledAnUnknownCommand) {
    const ProgramRun run = velunor({"missing-scan.pdf"});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(
        run.err.startsWith("velunor: cannot open 'missing-scan.pdf': there is no such file"))
        << run.err.toStdString();
}

// The picture is called templates.png to come as close as possible to the name of a job; being an
// existing file must decide.
TEST(JobTools, AnExistingFileIsOpenedInTheWindowNotTakenForAJob) {
    QTemporaryDir folder;
    QImage(4, 4, QImage::Format_RGB32).save(folder.filePath("templates.png"));
    // Without these variables Qt finds no display, so the program ends with an error instead of
    // opening a window and waiting for the user. The timeout is checked before the status, because
    // a run that was cut short says nothing about the window.
    const ProgramRun run = runVelunor(
        {folder.filePath("templates.png")},
        {.unset = {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}, .timeoutMs = 60000});
    ASSERT_FALSE(run.timedOut);
    // Headless, the window says it cannot open: proof it was the window that was asked for.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("the app window cannot open"));
}

// Checks the reports against independent facts: the size of the file on disk, the dimensions of
// the picture as loaded again, and the plain listing of the same templates.
TEST(JobTools, JsonReportsSayWhatThePlainOnesSay) {
    QTemporaryDir work;
    const ProgramRun still = velunor({"create", "url", "--text", "https://example.com",
                                      "--template", "100001", "--out", "a.png", "--json"},
                                     work.path());
    ASSERT_EQ(still.status, 0) << still.err.toStdString();
    // Output that is not valid JSON gives an empty object here, so the comparisons below fail
    // rather than crash.
    const QJsonObject report = QJsonDocument::fromJson(still.out).object();
    EXPECT_EQ(report["file"].toString(), "a.png");
    EXPECT_EQ(report["format"].toString(), "PNG");
    EXPECT_EQ(report["template"].toInteger(), 100001);
    EXPECT_EQ(report["bytes"].toInteger(), QFileInfo(work.filePath("a.png")).size());
    const QImage written(work.filePath("a.png"));
    EXPECT_EQ(QSize(report["width"].toInt(), report["height"].toInt()), written.size());
    EXPECT_TRUE(still.out.endsWith("}\n"));
    // Together with the check before it, this demands a report on exactly one line, which scripts
    // can read line by line.
    EXPECT_EQ(still.out.count('\n'), 1);

    ASSERT_TRUE(QFile::copy(QStringLiteral(VELUNOR_SAMPLE_PORTRAIT), work.filePath("me.jpg")));
    // The first pass makes a single photo, the second a sheet. Both write pan.png, so the picture
    // is loaded again in each pass, and "copies" may appear only in the report on the sheet.
    for (const QStringList& sheet : {QStringList{}, QStringList{"--sheet", "a4"}}) {
        const ProgramRun photo = velunor(
            QStringList{"idphoto", "--type", "pan", "me.jpg", "--out", "pan.png", "--json"} + sheet,
            work.path());
        ASSERT_EQ(photo.status, 0) << photo.err.toStdString();
        const QJsonObject made = QJsonDocument::fromJson(photo.out).object();
        const QImage png(work.filePath("pan.png"));
        EXPECT_EQ(QSize(made["width"].toInt(), made["height"].toInt()), png.size());
        EXPECT_EQ(made["type"].toString(), "pan");
        EXPECT_EQ(made["dpi"].toInt(), 300);
        EXPECT_EQ(made.contains("copies"), !sheet.isEmpty());
        if (!sheet.isEmpty())
            EXPECT_GT(made["copies"].toInt(), 1);
    }

    const ProgramRun plain = velunor({"templates"});
    const ProgramRun json = velunor({"templates", "--json"});
    ASSERT_EQ(json.status, 0);
    const QJsonArray categories = QJsonDocument::fromJson(json.out).array();
    ASSERT_FALSE(categories.isEmpty());
    // Rebuilds the plain heading from the JSON fields and looks for it in the plain output, so the
    // two listings cannot drift apart in name, id or count.
    for (const QJsonValue category : categories) {
        QStringList numbers;
        for (const QJsonValue n : category["templates"].toArray())
            numbers << QString::number(n.toInteger());
        const QString heading = QStringLiteral("%1 (category %2, %3 templates)\n")
                                    .arg(category["name"].toString())
                                    .arg(category["id"].toInteger())
                                    .arg(numbers.size());
        EXPECT_TRUE(plain.outText().contains(heading)) << heading.toStdString();
        // The plain listing breaks its lines after ten numbers. With 12 templates the first ten
        // must be followed by a newline; with 7, mid() returns all seven and the line ends there.
        EXPECT_TRUE(plain.outText().contains("  " + numbers.mid(0, 10).join(' ') + "\n"))
            << heading.toStdString();
    }

    // The picture itself is the result on standard output; a report cannot share it.
    const ProgramRun both =
        velunor({"create", "text", "--text", "Hi", "--template", "100001", "--out", "-", "--json"});
    EXPECT_EQ(both.status, 2);
    EXPECT_TRUE(both.out.isEmpty());
}

// Elapsed time is passed in, so the cases need no clock. The time left is the elapsed time per
// finished item times the items remaining: 10 of 40 after 5000 ms gives 500 ms each, and 30 more
// make 0:15. 1 of 1000 after 4000 ms leaves 3996 seconds, written 1:06:36. At 300 ms no estimate
// is shown yet.
TEST(JobTools, ProgressLineShowsCountsAndTimeLeft) {
    using CommandLine::Progress;
    // The bar has 20 cells and rounds down: 1 of 3 fills 6, and 1 of 1000 fills none. The final
    // duration rounds up, so 2400 ms reads 0:03.
    struct Case {
        int done, total;
        qint64 elapsedMs;
        QString expected;
    } cases[] = {
        {0, 40, 0, "[                    ] 0/40 pages"},
        {10, 40, 300, "[#####               ] 10/40 pages"}, // too early to guess
        {10, 40, 5000, "[#####               ] 10/40 pages, 0:15 left"},
        {1, 3, 61000, "[######              ] 1/3 pages, 2:02 left"},
        {1, 1000, 4000, "[                    ] 1/1000 pages, 1:06:36 left"},
        {40, 40, 2400, "[####################] 40/40 pages, done in 0:03"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Progress::line(c.done, c.total, "pages", c.elapsedMs), c.expected)
            << c.expected.toStdString();
}

TEST(JobTools, ProgressDrawsOnATerminalAndStaysSilentElsewhere) {
    int master = -1, slave = -1;
    // A pseudo-terminal makes the stream a real terminal to the code under test, while whatever is
    // written to the slave end can be read back from the master end.
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::FILE* terminal = fdopen(slave, "w");
    {
        // The inner scope destroys the Progress before its stream is closed, so it cannot write to
        // a closed FILE.
        CommandLine::Progress progress("files", 3, terminal);
        EXPECT_TRUE(progress.shown());
        for (int i = 0; i < 3; ++i)
            progress.step();
    }
    // This also closes the slave descriptor, which fdopen took over. It must come before the
    // reading: while a slave end is open, read() on the master would wait for more output instead
    // of ending.
    std::fclose(terminal);
    QByteArray drawn;
    char buffer[512];
    // Once the output is used up and the slave is closed, Linux reports an error (-1) rather than
    // end of file (0); the loop stops on either.
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
        drawn.append(buffer, n);
    close(master);
    EXPECT_TRUE(drawn.startsWith("\r[                    ] 0/3 files")) << drawn.toStdString();
    // The last digit of the time is left out, because it depends on how fast the machine is.
    EXPECT_TRUE(drawn.contains("\r[####################] 3/3 files, done in 0:0"))
        << drawn.toStdString();
    EXPECT_TRUE(drawn.endsWith("\r\n")); // the terminal turns the final newline into CR LF

    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath("log"));
    std::FILE* file = std::fopen(path.constData(), "w");
    {
        CommandLine::Progress progress("files", 3, file);
        EXPECT_FALSE(progress.shown());
        progress.step(3);
    }
    // Closing flushes the stream. Measured earlier, the size could be 0 merely because the output
    // was still in the buffer.
    std::fclose(file);
    EXPECT_EQ(QFileInfo(folder.filePath("log")).size(), 0);
}

TEST(JobTools, ManyPicturesDrawABarOnATerminalAndNothingInAPipe) {
    QTemporaryDir work;
    QStringList pictures;
    for (int i = 0; i < 4; ++i) {
        pictures << QStringLiteral("p%1.png").arg(i);
        QImage picture(40, 30, QImage::Format_RGB32);
        // Hues 0, 80, 160 and 240 make four pictures of clearly different colours.
        picture.fill(QColor::fromHsv(i * 80, 200, 220));
        ASSERT_TRUE(picture.save(work.filePath(pictures.last())));
    }
    const ProgramRun piped =
        velunor(QStringList{"pdf"} + pictures + QStringList{"--out", "a.pdf"}, work.path());
    ASSERT_EQ(piped.status, 0) << piped.err.toStdString();
    // Standard error is captured through a pipe here, so no trace of the bar may appear in it.
    EXPECT_EQ(piped.err.toStdString(), "");

    const ProgramRun terminal =
        runVelunor(QStringList{"pdf"} + pictures + QStringList{"--out", "b.pdf"},
                   {.folder = work.path(), .terminal = true});
    ASSERT_FALSE(terminal.timedOut);
    EXPECT_EQ(terminal.status, 0);
    // On a terminal, the bar and the closing report are both looked for in this one captured text.
    const QString drawn = terminal.outText();
    EXPECT_TRUE(drawn.contains("[####################] 4/4 pictures, done in 0:0"))
        << drawn.toStdString();
    EXPECT_TRUE(drawn.contains("wrote b.pdf (PDF, 4 pages)"));
}

// Completes `line` (the cursor at its end) with the script the binary prints.
QStringList complete(const QString& script, const QString& line, const QString& folder) {
    // The script lands in the same folder whose files are offered as completions. The cases that
    // complete file names therefore type a beginning that velunor.bash does not share.
    QFile file(QDir(folder).filePath("velunor.bash"));
    if (!file.open(QIODevice::WriteOnly))
        return {"<no script file>"};
    file.write(script.toUtf8());
    file.close();
    // Sets up by hand what bash provides when Tab is pressed. read drops a trailing blank, so a
    // line ending in a space gets an empty last word: "velunor create " becomes three words with
    // COMP_CWORD 2, while "velunor cr" gives COMP_CWORD 1.
    const QString program = QStringLiteral("source velunor.bash\n"
                                           "read -ra COMP_WORDS <<< \"$LINE\"\n"
                                           "[[ \"$LINE\" == *' ' ]] && COMP_WORDS+=('')\n"
                                           "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
                                           "_velunor\n"
                                           "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
    // The line travels in the environment, so its quotes and spaces need no escaping inside the
    // program text.
    const ProgramRun bash = runProgram(
        "bash", {"-c", program}, {.env = {"LINE=" + line}, .folder = folder, .timeoutMs = 10000});
    // With no completions printf still prints one empty line, which is dropped here and leaves an
    // empty list. Sorting takes the order of the offers out of the comparison, so the expected
    // lists must be written in sorted order.
    QStringList words = bash.outText().split('\n', Qt::SkipEmptyParts);
    words.sort();
    return words;
}

TEST(JobTools, BashCompletesJobsOptionsAndTheirValuesFromTheTables) {
    const ProgramRun script = velunor({"completion", "bash"});
    ASSERT_EQ(script.status, 0) << script.err.toStdString();
    QTemporaryDir folder;
    // The temporary QFile creates an empty file and closes it at the end of the statement.
    QFile(folder.filePath("menu.png")).open(QIODevice::WriteOnly);
    // A folder beside the file shows that --out offers both, as the way to a file may lead through
    // a folder.
    QDir(folder.path()).mkdir("maps");
    struct Case {
        QString line;
        QStringList expected;
    } cases[] = {
        {"velunor cr", {"create"}},
        {"velunor te", {"templates"}},
        {"velunor --v", {"--version"}},
        {"velunor me", {"menu.png"}}, // a file to open in the window
        {"velunor create ", {"contact", "text", "upi", "url", "wifi"}},
        {"velunor create wifi --ss", {"--ssid"}},
        {"velunor create text --text Hi --te", {"--template", "--text"}},
        {"velunor create text --out m", {"maps", "menu.png"}},
        {"velunor create text --template ", {}}, // a number: nothing to offer
        {"velunor templates --", {"--help", "--json"}},
        {"velunor idphoto --type pa", {"pan", "passport"}},
        {"velunor idphoto --type pan me", {"menu.png"}},
        {"velunor idphoto --sheet ", {"10x15", "a4"}},
        {"velunor help t", {"templates"}},
        {"velunor completion ", {"bash"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(complete(script.outText(), c.line, folder.path()).join(' ').toStdString(),
                  c.expected.join(' ').toStdString())
            << c.line.toStdString();
}

// Formats the page with groff as a reader would see it, then looks for the contents of the job
// tables in the result.
TEST(JobTools, ManualPageReadsCleanAndCoversEveryJob) {
    const ProgramRun page = velunor({"help", "--man"});
    ASSERT_EQ(page.status, 0);
    QTemporaryDir folder;
    QFile file(folder.filePath("velunor.1"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(page.out);
    file.close();
    // -ww turns on every groff warning, so that an empty standard error means something. The line
    // length of 200 keeps long usage lines and examples from being wrapped, which would break the
    // plain text searches below.
    const ProgramRun groff =
        runProgram("groff", {"-man", "-Tutf8", "-ww", "-rLL=200n", file.fileName()},
                   {.env = {"MANWIDTH=200"}, .timeoutMs = 20000});
    ASSERT_FALSE(groff.timedOut);
    const QString warnings = groff.err;
    EXPECT_EQ(warnings.toStdString(), "");
    // The formatted text, without bold and underline.
    QString text = groff.outText();
    // "\b" is the backspace character itself here, not a word boundary. Bold struck over as N,
    // backspace, N loses its first two characters and leaves a single N; an underscore under a
    // letter goes the same way.
    text.remove(QRegularExpression(QStringLiteral(".\b")));
    // Removes the escape sequences that newer terminals use for the same styles, such as ESC [1m
    // for bold.
    text.remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9;]*m")));
    for (const CommandLine::Command& job : registeredJobs()) {
        EXPECT_TRUE(text.contains(job.usage)) << job.verb.toStdString();
        for (const QString& example : job.examples)
            EXPECT_TRUE(text.contains(example)) << example.toStdString();
        for (const CommandLine::Option& option : job.options)
            EXPECT_TRUE(text.contains("--" + option.name)) << option.name.toStdString();
    }
    EXPECT_TRUE(text.contains("velunor " VELUNOR_VERSION));
    // Every variable the program reads is explained.
    for (const char* variable : {"VELUNOR_HOME", "VELUNOR_BUNDLE", "VELUNOR_SCALE",
                                 "VELUNOR_CAMERA_SOURCE", "VELUNOR_FACE_CASCADE",
                                 "VELUNOR_JOB_SERVER"})
        EXPECT_TRUE(text.contains(QLatin1String(variable))) << variable;
}

} // namespace
