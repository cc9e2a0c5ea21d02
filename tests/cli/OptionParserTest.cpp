// The one reading of a job's arguments against its option table, and what each job makes of it.
#include "cli/CommandLine.h"
#include "support/RunProgram.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Kind = CommandLine::OptionProblem::Kind;

const QList<CommandLine::Option> kTable{
    {"out", "FILE", "the file to write", {}, true},
    {"template", "N", "the template number"},
    {"json", {}, "report as JSON"},
    {"face", {}, "around the face"},
};

std::string describe(const CommandLine::ParsedOptions& parsed) {
    QStringList parts;
    for (const auto& [name, value] : parsed.values)
        parts << name + "=" + value;
    QStringList switches(parsed.switches.begin(), parsed.switches.end());
    switches.sort();
    for (const QString& name : switches)
        parts << "+" + name;
    for (const QString& word : parsed.positional)
        parts << "[" + word + "]";
    if (parsed.help)
        parts << "HELP";
    return parts.join(' ').toStdString();
}

TEST(OptionParser, ReadsValuesSwitchesAndWordsInBothSpellings) {
    struct Case {
        QStringList args;
        std::string expected; // name=value, +switch, [word]
        CommandLine::OptionRules rules = {};
    } cases[] = {
        {{"--out", "a.pdf", "--template=7"}, "out=a.pdf template=7"},
        {{"--out=a=b.pdf"}, "out=a=b.pdf"}, // only the first '=' splits
        {{"--out="}, "out="},               // an empty value is still given
        // The next argument is the value whatever it looks like, even --help.
        {{"--out", "--json", "--template", "--help"}, "out=--json template=--help"},
        {{"--json", "x.png", "--json", "--face"}, "+face +json [x.png]"},
        {{"a", "-", "-x", "b"}, "[a] [-] [-x] [b]"},
        {{"a", "--", "--json", "--out", "--", "-h"}, "[a] [--json] [--out] [--] [-h]"},
        {{"-", "--", "-x"}, "[-] [-x]", {.dashWordsAreOptions = true}},
        // Help ends the walk; an unknown option after it is not reached.
        {{"--out", "a", "--help", "--colour"}, "out=a HELP"},
        {{"w", "-h"}, "[w] HELP"},
    };
    for (const auto& c : cases) {
        const auto parsed = CommandLine::parseOptions(c.args, kTable, c.rules);
        const std::string label = c.args.join(' ').toStdString();
        EXPECT_EQ(describe(parsed), c.expected) << label;
        EXPECT_EQ(parsed.problem(), nullptr)
            << label << ": " << parsed.problem()->message().toStdString();
    }
}

TEST(OptionParser, AnswersTheFirstMistakeInTheUsualWords) {
    struct Case {
        QStringList args;
        Kind kind;
        std::string message;
        CommandLine::OptionRules rules = {};
    } cases[] = {
        {{"a.png", "--out"}, Kind::MissingValue, "--out needs a value"},
        {{"--out", "a", "--out=b"}, Kind::GivenTwice, "--out is given twice"},
        {{"--json=yes"}, Kind::SwitchWithValue, "--json takes no value"},
        {{"--face="}, Kind::SwitchWithValue, "--face takes no value"},
        {{"--tempalte", "7"}, Kind::UnknownOption,
         "unknown option --tempalte; did you mean --template?"},
        {{"--colour=red"}, Kind::UnknownOption, "unknown option --colour"},
        {{"--=x"}, Kind::UnknownOption, "unknown option --"},
        {{"-x"}, Kind::UnknownOption, "unknown option -x", {.dashWordsAreOptions = true}},
        {{"--json", "stray"}, Kind::UnexpectedArgument, "unexpected argument 'stray'",
         {.maxPositional = 0}},
        {{"one", "--", "two"}, Kind::UnexpectedArgument, "unexpected argument 'two'",
         {.maxPositional = 1}},
        // The first in the order given is the one answered.
        {{"stray", "--out"}, Kind::UnexpectedArgument, "unexpected argument 'stray'",
         {.maxPositional = 0}},
        {{"--out", "a", "--out", "b", "--json=1"}, Kind::GivenTwice, "--out is given twice"},
        {{"--out", "a", "--out"}, Kind::MissingValue, "--out needs a value"},
    };
    for (const auto& c : cases) {
        const auto parsed = CommandLine::parseOptions(c.args, kTable, c.rules);
        const std::string label = c.args.join(' ').toStdString();
        const CommandLine::OptionProblem* problem = parsed.problem();
        ASSERT_NE(problem, nullptr) << label;
        EXPECT_EQ(problem->kind, c.kind) << label;
        EXPECT_EQ(problem->message().toStdString(), c.message) << label;
    }
}

TEST(OptionParser, StopsAtAnUnknownOptionBecauseItsValueCannotBeToldApart) {
    // "--colour --out" could be a colour named "--out"; nothing after it is read.
    auto parsed = CommandLine::parseOptions({"--colour", "--out"}, kTable);
    ASSERT_EQ(parsed.problems.size(), 1);
    EXPECT_EQ(parsed.problems[0].kind, Kind::UnknownOption);

    // An earlier mistake stays first; the unknown option that ends the walk is the last one,
    // where the answer to a mistyped option looks for it.
    parsed = CommandLine::parseOptions({"--out", "a", "--out", "b", "--tmplate", "7", "--help"},
                                       kTable);
    ASSERT_EQ(parsed.problems.size(), 2);
    EXPECT_EQ(parsed.problems.first().kind, Kind::GivenTwice);
    EXPECT_EQ(parsed.problems.last().suggestion.value_or("-").toStdString(), "template");
    EXPECT_FALSE(parsed.help);
    EXPECT_EQ(parsed.value("out").toStdString(), "a");
}

TEST(OptionParser, EveryJobReadsItsArgumentsTheSameWayAndKeepsItsOwnWords) {
    QTemporaryDir folder;
    const QString picture = folder.filePath("page.png");
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    const QString pdf = folder.filePath("made.pdf");
    struct Case {
        QStringList args;
        int status;
        std::string says; // a line of standard error, "" when it must stay silent
    } cases[] = {
        // --json is a switch in every job: given a value, that is what is wrong.
        {{"create", "text", "--text", "a", "--json=yes"}, 2, "velunor create: --json takes no value"},
        {{"idphoto", "--face=1", "x.jpg"}, 2, "velunor idphoto: --face takes no value"},
        {{"pdf", "x.png", "--json=yes"}, 2, "velunor pdf: --json takes no value"},
        {{"filter", "sepia", "x.pdf", "--json=yes"}, 2, "velunor filter: --json takes no value"},
        {{"scan", "--json=yes", "x.png"}, 2, "velunor scan: --json takes no value"},
        {{"templates", "--json=yes"}, 2, "velunor templates: --json takes no value"},
        // Each job's own words for the same mistake.
        {{"pdf", "x.png", "--out"}, 2, "velunor pdf: --out needs a file name"},
        {{"filter", "sepia", "x.pdf", "--out"}, 2, "velunor filter: --out needs a file name"},
        {{"idphoto", "x.jpg", "--type"}, 2, "velunor idphoto: --type needs a value"},
        {{"scan", "-x", "x.png"}, 2, "velunor scan: unknown option '-x'"},
        {{"create", "wifi", "--text", "a"}, 2,
         "velunor create: --text does not apply to wifi (its fields: --ssid, --password)"},
        {{"templates", "--json", "stray"}, 2, "velunor templates: unexpected argument 'stray'"},
        // "--" ends the options: what follows is a name, whatever it looks like.
        {{"create", "text", "--", "--text"}, 2, "velunor create: unexpected argument '--text'"},
        {{"idphoto", "--type", "pan", "--out", "x.png", "--", "--nothing-here.jpg"}, 2,
         "velunor idphoto: cannot read the picture --nothing-here.jpg"},
        {{"filter", "sepia", "--out", "x.pdf", "--", "--nothing-here.pdf"}, 2,
         "velunor filter: --nothing-here.pdf: no such file"},
        {{"scan", "--", "-nothing-here.png"}, 2, "velunor scan: cannot read '-nothing-here.png'"},
        // --out=FILE as well as --out FILE; a switch given again is still on.
        {{"pdf", "--out=" + pdf, "--", picture}, 0, ""},
        {{"filter", "grayscale", pdf, "--out=" + pdf, "--json"}, 0, ""},
        {{"templates", "--json", "--json", "--"}, 0, ""},
    };
    for (const Case& c : cases) {
        const ProgramRun run = runVelunor(c.args);
        const std::string label = c.args.join(' ').toStdString();
        const std::string err = run.err.toStdString();
        EXPECT_EQ(run.status, c.status) << label << "\n" << err;
        if (c.says.empty())
            EXPECT_EQ(err, "") << label;
        else
            EXPECT_NE(err.find(c.says), std::string::npos) << label << "\n" << err;
    }
}

} // namespace
