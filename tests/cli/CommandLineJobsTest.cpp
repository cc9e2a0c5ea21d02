/*
 * Runs the velunor program as a separate process and judges it by what a shell user sees: exit
 * status, standard output, standard error and the files left behind. Pictures the create job
 * writes are decoded again and their QR code is read back, so a test fails if the result no longer
 * scans. Tests that need real templates skip while the pack is not in the bundle; the tests on
 * oversized pictures and broken bundles make a small bundle of their own and point the program to
 * it. Status 0 means done and 2 refused, while 1 appears for a readable but empty template list.
 */
#include "components/GifCodec.h"
#include "qrcreate/TemplateCategories.h"
#include "support/OversizedPictures.h"
#include "support/QrRead.h"
#include "support/RunProgram.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Gives every test a fresh home folder for the program and a separate work folder for results, so
// neither preferences nor files pass from one test to the next.
class CommandLineJobs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home_.isValid() && work_.isValid()); }

    // One known template file stands for the whole pack; tests that need the pack ask this first
    // and skip without it.
    static bool packBuilt() {
        return QFileInfo::exists(QStringLiteral(VELUNOR_TEST_BUNDLE "/data100001.json"));
    }

    // The first template of the pack that sets its code into a frame picture, and that
    // picture's size in points: a still result has that size at the display's scale.
    struct Framed {
        QString number;
        QSize points;
    };
    // Walks the ids in the pack's list and passes over templates whose file is missing, that name
    // no frame picture, or whose picture does not decode. A JSON key that is absent reads as an
    // empty value, so a template without a frame needs no special case. The result is empty when
    // the list is missing or no template fits.
    static std::optional<Framed> framedTemplate() {
        QFile list(QStringLiteral(VELUNOR_TEST_BUNDLE "/template_id.json"));
        if (!list.open(QIODevice::ReadOnly))
            return std::nullopt;
        for (const QJsonValue id : QJsonDocument::fromJson(list.readAll())["id"].toArray()) {
            const QString number = QString::number(id.toInteger());
            QFile file(QStringLiteral(VELUNOR_TEST_BUNDLE "/data%1.json").arg(number));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString picture =
                QJsonDocument::fromJson(file.readAll())["frame"]["picName"].toString();
            const QImage frame(QStringLiteral(VELUNOR_TEST_BUNDLE "/") + picture, "PNG");
            if (!picture.isEmpty() && !frame.isNull())
                return Framed{number, frame.size()};
        }
        return std::nullopt;
    }
    // Rounds each side up, so a broken size gets a whole extra pixel: 301 points at 2.5 are 752.5
    // and become 753.
    static QSize atScale(QSize points, double scale) {
        return QSize(int(std::ceil(points.width() * scale)),
                     int(std::ceil(points.height() * scale)));
    }

    // `env` holds NAME=value settings on top of the test's own; `stdoutFile` takes standard
    // output instead of a pipe.
    ProgramRun velunor(const QStringList& args, const QStringList& env = {},
                       const QString& stdoutFile = {}, int timeoutMs = 120000) {
        // The home folder is always the test's own. The default limit of two minutes only bounds a
        // run that hangs.
        return runVelunor(
            args,
            {.home = home_.path(), .env = env, .stdoutFile = stdoutFile, .timeoutMs = timeoutMs});
    }

    // The binary with arguments given as raw bytes, which need not be UTF-8 text.
    ProgramRun velunorRaw(const std::vector<QByteArray>& args) {
        return runVelunorWithBytes(args, {.home = home_.path(), .timeoutMs = 60000});
    }

    // Names a path in the work folder without creating anything, so a test can later check that
    // the file does not exist.
    QString out(const QString& name) const { return work_.filePath(name); }

    QTemporaryDir home_;
    QTemporaryDir work_;
};

TEST_F(CommandLineJobs, StillTemplateWritesAPngThatScans) {
    if (!packBuilt())
        GTEST_SKIP() << "template pack not in the bundle yet";
    struct Case {
        QStringList args;
        QString payload;
    };
    // The payload is the exact text the code must hold. A url is encoded as typed, with no scheme
    // added, and a value may follow its option after an equals sign. Contact fields become a vCard
    // with one field to a line, and the network name loses the blanks around it. Text outside
    // Latin script, emoji included, has to survive the way from the command line into the code and
    // back.
    const Case cases[] = {
        {{"text", "--text", "Grüße aus Köln — 東京 🚀"}, "Grüße aus Köln — 東京 🚀"},
        {{"url", "--text=example.com/a?b=c"}, "example.com/a?b=c"},
        {{"contact", "--name", "Ann", "--phone", "123", "--address", "Main St", "--email",
          "ann@example.com"},
         "BEGIN:VCARD\nVERSION:3.0\nN:Ann\nTEL:123\nADR:Main St\nEMAIL:ann@example.com\n"
         "END:VCARD"},
        {{"wifi", "--ssid", "  Home  ", "--password", "s;cret"}, "WIFI:T:WPA;S:Home;P:s;cret;;"},
        // The phone field takes digits of any script.
        {{"contact", "--name", "Ann", "--phone", "٠١٢٣", "--address", "x", "--email", "e"},
         "BEGIN:VCARD\nVERSION:3.0\nN:Ann\nTEL:٠١٢٣\nADR:x\nEMAIL:e\nEND:VCARD"},
    };
    for (const Case& c : cases) {
        const QString file = out("code.png");
        // Each case writes to the same path, so the status is asserted before reading; otherwise a
        // failed run could be judged by the picture of the case before.
        const ProgramRun run = velunor(QStringList{"create"} + c.args +
                                       QStringList{"--template", "100001", "--out", file});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        QImage image(file, "PNG");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(readQr(image), c.payload) << c.args.join(' ').toStdString();
    }
}

TEST_F(CommandLineJobs, AnimatedTemplateWritesALoopingGifWhoseFramesScan) {
    if (!packBuilt())
        GTEST_SKIP() << "template pack not in the bundle yet";
    const QString file = out("code.gif");
    const ProgramRun run =
        velunor({"create", "upi", "--text", "ann@okbank", "--template", "200001", "--out", file});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QFile gif(file);
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    const QByteArray bytes = gif.readAll();
    const auto info = GifCodec::inspect(bytes);
    ASSERT_TRUE(info.has_value());
    // A loop count of 0 is how a GIF says that it repeats without end.
    EXPECT_EQ(info->loopCount, 0);
    EXPECT_TRUE(info->damage.isEmpty()) << info->damage.toStdString();
    // With a single frame the checks on delays and codes below would pass without showing any
    // animation.
    ASSERT_GT(info->completeFrames, 1);
    for (int delay : info->delaysMs)
        EXPECT_EQ(delay, 100);
    const auto frames = GifCodec::decode(bytes);
    ASSERT_TRUE(frames.has_value());
    // A camera can catch the animation at any moment, so every frame has to scan and not just the
    // first.
    for (size_t i = 0; i < frames->size(); ++i)
        EXPECT_EQ(readQr((*frames)[i].image), "ann@okbank") << "frame " << i;
}

TEST_F(CommandLineJobs, RefusalsExitTwoWithTheMessageAndWriteNothing) {
    // One refused call: the arguments after create, a part of the error text, and whether the
    // usage text comes with it.
    struct Case {
        QStringList args;
        QString message;
        bool usage; // a usage line follows bad arguments, not failed checks
    };
    const QString file = out("never.png");
    // Completes a case with a valid template and output, so that the fault named in the message is
    // the only one in the arguments.
    const QStringList tail = {"--template", "100001", "--out", file};
    // The first ten are mistakes in the arguments themselves and bring the usage text. The rest
    // are well formed but fail a check on their content, the template or the output folder, and
    // get the message alone. Nothing here skips without the pack, so these refusals must come out
    // the same whether or not template 100001 can be loaded.
    const Case cases[] = {
        {{}, "no content type given", true},
        {QStringList{"sms"} + tail, "unknown content type 'sms'", true},
        {{"text", "--text", "a", "--out", file}, "--template N is required", true},
        {{"text", "--text", "a", "--template", "12x", "--out", file}, "whole number", true},
        {{"text", "--text", "a", "--template", "100001"}, "--out FILE is required", true},
        {QStringList{"text", "--ssid", "Home"} + tail, "--ssid does not apply to text", true},
        {QStringList{"wifi", "--colour", "red"} + tail, "unknown option --colour", true},
        {QStringList{"text", "--text", "a", "--text", "b"} + tail, "--text is given twice", true},
        {QStringList{"text", "stray"} + tail, "unexpected argument 'stray'", true},
        {{"text", "--text", "a", "--template", "100001", "--out"}, "--out needs a value", true},
        {QStringList{"text"} + tail, "Please enter text", false},
        {QStringList{"url", "--text="} + tail, "Please enter URL", false},
        {QStringList{"upi"} + tail, "Please enter UPI ID", false},
        {QStringList{"contact", "--name", "Ann", "--phone", "1", "--address", "x"} + tail,
         "Please fill all fields", false},
        {QStringList{"contact", "--name", "Ana", "--phone", "+34 600 123 456", "--address", "x",
                     "--email", "a@b.c"} +
             tail,
         "--phone takes digits only, as the create screen's phone field does; '+34 600 123 456' "
         "has other characters",
         false},
        {QStringList{"contact", "--name", "Ana", "--phone", "600-123", "--address", "x",
                     "--email", "a@b.c"} +
             tail,
         "--phone takes digits only", false},
        {QStringList{"wifi", "--ssid", "   ", "--password", "pw"} + tail,
         "Please enter both WiFi name and password", false},
        {{"text", "--text", "a", "--template", "100017", "--out", file},
         "Failed to load template",
         false},
        {{"text", "--text", "a", "--template", "100001", "--out", out("missing/x.png")},
         "does not exist",
         false},
    };
    for (const Case& c : cases) {
        const ProgramRun run = velunor(QStringList{"create"} + c.args);
        const std::string label = c.args.join(' ').toStdString();
        EXPECT_EQ(run.status, 2) << label;
        EXPECT_TRUE(run.err.contains(c.message)) << label << "\n" << run.err.toStdString();
        // Compares both ways: the usage text must be there for bad arguments and must be absent
        // for failed checks.
        EXPECT_EQ(run.err.contains("usage: velunor create"), c.usage) << label;
        EXPECT_FALSE(QFileInfo::exists(file)) << label;
    }
    // The refused output folder must not have been created along the way.
    EXPECT_FALSE(QFileInfo::exists(out("missing")));
}

TEST_F(CommandLineJobs, TooLongTextGetsOneAnswerOnStillAndAnimatedTemplates) {
    if (!packBuilt())
        GTEST_SKIP() << "template pack not in the bundle yet";
    // Each x is one byte, and 4000 bytes are more than the 2953 that the largest QR code can hold.
    const QString text(4000, QLatin1Char('x'));
    // One still and one animated template, because both ways of making a picture must give the
    // same status and the same messages.
    for (const auto& [templateId, file] : {std::pair{"100001", out("long.png")},
                                           std::pair{"200007", out("long.gif")}}) {
        SCOPED_TRACE(templateId);
        const ProgramRun run =
            velunor({"create", "text", "--text", text, "--template", templateId, "--out", file});
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains("Error generating QR code: Text of 4000 bytes does not fit"))
            << run.err.toStdString();
        // The general message must be the last line, after the one with the exact reason.
        EXPECT_TRUE(run.err.endsWith("\nFailed to generate QR code\n")) << run.err.toStdString();
        // Standard output stays empty on a refusal, so a script reading it gets no half result.
        EXPECT_EQ(run.outText(), QString());
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

TEST_F(CommandLineJobs, ArgumentsThatAreNotUtf8AreRefusedNotReplaced) {
    struct Case {
        QByteArray bad;
        // How the message spells the argument: readable bytes as they are and each bad byte as \x
        // with two hex digits, so caf and a Latin-1 e-acute show as caf\xE9.
        QString shown;
    };
    const Case cases[] = {
        {"caf\xE9", "caf\\xE9"},         // Latin-1
        {"\xFF", "\\xFF"},               // never in UTF-8
        {"\xC0\xAF", "\\xC0\\xAF"},      // overlong "/"
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"}, // a surrogate
        {"\xE2\x82", "\\xE2\\x82"},       // cut short
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"}, // past U+10FFFF
    };
    const QString file = out("bad.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        // Passes raw bytes, because a QString could not carry these sequences unchanged to the
        // program.
        const ProgramRun run = velunorRaw({"create", "text", "--text", c.bad, "--template",
                                           "100001", "--out", QFile::encodeName(file)});
        EXPECT_EQ(run.status, 2);
        // The count starts at 1 after the program's name: create, text, --text, then the bad value
        // as number 4. Comparing the whole text also shows that nothing else was printed, so the
        // check comes before any other work.
        EXPECT_EQ(run.err, "velunor: argument 4 (\"" + c.shown +
                               "\") is not valid UTF-8 text; nothing was done\n");
        EXPECT_EQ(run.outText(), QString());
        EXPECT_FALSE(QFileInfo::exists(file));
    }
    // Also where the job's name goes: the window does not open instead.
    const ProgramRun verb = velunorRaw({"\xFF"});
    EXPECT_EQ(verb.status, 2);
    EXPECT_TRUE(verb.err.contains("argument 1 (\"\\xFF\") is not valid UTF-8 text"));

    // The refusals above need no pack. Only the valid counterpart below does, so the test ends
    // here as passed and is not marked as skipped.
    if (!packBuilt())
        return;
    // The same word as in the first case, now as proper UTF-8, shows that the check does not
    // simply refuse everything beyond ASCII.
    const ProgramRun valid = velunorRaw({"create", "text", "--text", "caf\xC3\xA9", "--template",
                                         "100001", "--out", QFile::encodeName(file)});
    ASSERT_EQ(valid.status, 0) << valid.err.toStdString();
    EXPECT_EQ(readQr(QImage(file, "PNG")), QString::fromUtf8("caf\xC3\xA9"));
}

TEST_F(CommandLineJobs, ScaleOutsideOneToFourIsIgnoredOnceWithAMessage) {
    if (!packBuilt())
        GTEST_SKIP() << "template pack not in the bundle yet";
    const std::optional<Framed> framed = framedTemplate();
    ASSERT_TRUE(framed) << "the pack has no framed template";
    struct Case {
        QString scale;
        // The scale the picture is really made with; 2 wherever the setting is ignored.
        double used;
        bool ignored;
    };
    // Both ends, 1 and 4, are accepted. A value outside is dropped and not moved to the nearest
    // end: 9 and 4.01 give 2, not 4. The same goes for infinity, for nan and for a number with
    // letters after it.
    const Case cases[] = {
        {"1", 1, false},  {"2.5", 2.5, false}, {"4", 4, false}, {"1e9", 2, true},
        {"inf", 2, true}, {"nan", 2, true},    {"9", 2, true},  {"4.01", 2, true},
        {"0.5", 2, true}, {"-2", 2, true},     {"2x", 2, true},
    };
    const QString file = out("scaled.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale.toStdString());
        const ProgramRun run =
            velunor({"create", "text", "--text", "hi", "--template", framed->number, "--out", file},
                    {"VELUNOR_SCALE=" + c.scale});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QImage image(file, "PNG");
        // The frame's size in points times the scale, rounded up, so the picture itself tells
        // which scale was used.
        EXPECT_EQ(image.size(), atScale(framed->points, c.used));
        EXPECT_EQ(readQr(image), "hi");
        const QString message = "velunor: VELUNOR_SCALE=" + c.scale +
                                " is ignored: the scale must be a number from 1 to 4\n";
        // Counts the message instead of looking for it, since a repeated warning would be a
        // failure too.
        EXPECT_EQ(run.err.count(message), c.ignored ? 1 : 0) << run.err.toStdString();
    }
}

// Adds a bundle with two templates whose pictures are far too large: a still one as a frame and an
// animated one as a background.
class OversizedBundle : public CommandLineJobs {
protected:
    void SetUp() override {
        // Overriding SetUp replaces the base version, so it has to be called here for the home and
        // work folders to be checked.
        CommandLineJobs::SetUp();
        ASSERT_TRUE(bundle_.isValid());
        // 5790 x 5790 is about 33.5 million pixels, which would take some 134 million bytes at
        // four bytes each.
        put("huge.png", pngOfSize(QSize(5790, 5790)));
        // The frames are small, but 10000 of them at 100 x 100 come to 100 million pixels once
        // unpacked.
        put("many.gif", gifOfFrames(QSize(100, 100), 10000));
        put("data900001.json", R"({"id": 900001, "frame": {"picName": "huge.png",
            "frameLeft": 0.25, "frameTop": 0.25, "frameRight": 0.75, "frameBottom": 0.75}})");
        put("data900002.json", R"({"id": 900002, "background": {"picName": "many.gif"}})");
    }
    void put(const QString& name, const QByteArray& bytes) {
        QFile file(bundle_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Runs the create job against this bundle in place of the real one, so these tests need no
    // template pack.
    ProgramRun create(const QString& templateId, const QString& file) {
        return velunor({"create", "text", "--text", "hi", "--template", templateId, "--out", file},
                       {"VELUNOR_BUNDLE=" + bundle_.path()});
    }
    QTemporaryDir bundle_;
};

TEST_F(OversizedBundle, APictureDeclaringMillionsOfPixelsIsLeftOutLikeAMissingOne) {
    const QString file = out("code.png");
    const ProgramRun run = create("900001", file);
    // A frame is decoration: without it the code can still be made, so the job succeeds and only
    // reports the loss.
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("❌ Picture too large, left out: " + bundle_.filePath("huge.png") +
                                 " is 5790 x 5790 pixels"))
        << run.err.toStdString();
    const QImage image(file, "PNG");
    EXPECT_EQ(image.size(), QSize(300, 300)) << "the code alone, without the frame";
    EXPECT_EQ(readQr(image), "hi");
}

TEST_F(OversizedBundle, AnAnimationOfTenThousandFramesIsRefused) {
    const QString file = out("code.gif");
    const ProgramRun run = create("900002", file);
    // Unlike a frame, the background animation cannot be left out, because the result is made from
    // its frames. The job is refused, first with the reason for dropping the GIF and then with the
    // message for a missing one.
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains("❌ GIF too large, left out: " + bundle_.filePath("many.gif") +
                                 ": 10000 frames (at most 500)"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("velunor create: The background animation many.gif was not "
                                 "found."));
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(CommandLineJobs, TheFileNameMustSayWhatTheTemplateMakes) {
    if (!packBuilt())
        GTEST_SKIP() << "template pack not in the bundle yet";
    struct Case {
        QString templateId;
        QString name;
        QString message; // empty: written
    };
    // The ending is compared without regard to case, and only the last one counts, so code.png.txt
    // is refused. The cases that write a file stand last: on a file system that ignores case, a
    // code.PNG written earlier would make code.png seem to exist.
    const Case cases[] = {
        {"200007", "code.png",
         "template 200007 makes an animated GIF, so the file name must end in .gif"},
        {"200007", "code", "template 200007 makes an animated GIF, so the file name must end in .gif"},
        {"100001", "code.gif", "template 100001 makes a PNG picture, so the file name must end in .png"},
        {"100001", "code.png.txt",
         "template 100001 makes a PNG picture, so the file name must end in .png"},
        {"100001", "code.PNG", ""},
        {"200007", "code.Gif", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.templateId + " " + c.name).toStdString());
        const QString file = out(c.name);
        const ProgramRun run = velunor(
            {"create", "url", "--text", "example.com", "--template", c.templateId, "--out", file});
        if (c.message.isEmpty()) {
            EXPECT_EQ(run.status, 0) << run.err.toStdString();
            EXPECT_TRUE(QFileInfo::exists(file));
            continue;
        }
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains("velunor create: " + c.message)) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(file));
    }
}

TEST_F(CommandLineJobs, StandardOutputCarriesOnlyWhatTheJobReports) {
    if (!packBuilt())
        GTEST_SKIP() << "template pack not in the bundle yet";
    const std::optional<Framed> framed = framedTemplate();
    ASSERT_TRUE(framed) << "the pack has no framed template";
    const QString file = out("code.png");
    const ProgramRun still =
        velunor({"create", "text", "--text", "hi", "--template", framed->number, "--out", file});
    ASSERT_EQ(still.status, 0) << still.err.toStdString();
    // No scale is set for this run, so the default of 2 applies.
    const QSize pixels = atScale(framed->points, 2);
    // Compares the whole output, so a log line that strayed into it would fail the test; the check
    // on the error text below shows where such lines go.
    EXPECT_EQ(still.outText(), QStringLiteral("wrote %1 (PNG %2x%3)\n")
                                   .arg(file)
                                   .arg(pixels.width())
                                   .arg(pixels.height()));
    EXPECT_TRUE(still.err.contains("Attempting to load JSON from: ")) << still.err.toStdString();

    // With --out - the picture itself is the result.
    const ProgramRun toOutput = velunor({"create", "wifi", "--ssid", "Home", "--password", "pw",
                                         "--template", "200007", "--out", "-"});
    ASSERT_FALSE(toOutput.timedOut);
    EXPECT_EQ(toOutput.status, 0);
    // Takes the raw bytes and not the text, since decoding a picture as text would damage it.
    const QByteArray gif = toOutput.out;
    // The signature has to be at the very start: one line printed before it would spoil the
    // picture for the program reading the pipe.
    EXPECT_TRUE(gif.startsWith("GIF89a"));
    const auto frames = GifCodec::decode(gif);
    ASSERT_TRUE(frames.has_value());
    EXPECT_EQ(readQr(frames->front().image), "WIFI:T:WPA;S:Home;P:pw;;");
    // The report moves to the error stream here, because standard output already holds the
    // picture.
    EXPECT_TRUE(toOutput.err.endsWith("wrote standard output (animated GIF)\n"));
}

TEST_F(CommandLineJobs, AMistypedJobIsAnsweredInsteadOfOpeningTheWindow) {
    // A program that opened its window would not end by itself, so a shorter limit keeps a failure
    // from taking two minutes.
    const ProgramRun run = velunor({"crate", "text"}, {}, {}, 30000);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.startsWith(
        "velunor: unknown command 'crate'\ndid you mean 'velunor create'?\nusage: "))
        << run.err.toStdString();
}

TEST_F(CommandLineJobs, TemplatesListsEveryCategoryWithItsNumbers) {
    QFile tab(QStringLiteral(VELUNOR_TEST_BUNDLE "/tab.json"));
    if (!tab.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "category file not in the bundle yet";
    // The expected list comes from the bundle's own category file, so the test keeps working when
    // templates are added to it.
    const auto categories = parseTemplateCategories(tab.readAll());
    ASSERT_TRUE(categories.has_value());
    ASSERT_FALSE(categories->empty());

    const ProgramRun run = velunor({"templates"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.outText().split('\n', Qt::SkipEmptyParts);
    qsizetype at = 0;
    for (const TemplateCategory& category : *categories) {
        const QString heading = QStringLiteral("%1 (category %2, %3 templates)")
                                    .arg(category.name)
                                    .arg(category.id)
                                    .arg(category.templates.size());
        // The search starts at the heading found before, so a category printed out of the file's
        // order is not found and fails below.
        at = lines.indexOf(heading, at);
        ASSERT_GE(at, 0) << heading.toStdString();
        QStringList numbers;
        // Lines indented by two blanks belong to the heading above them. The numbers may spread
        // over several such lines, so they are gathered up to the next line without the indent.
        for (qsizetype i = at + 1; i < lines.size() && lines[i].startsWith("  "); ++i)
            numbers += lines[i].split(' ', Qt::SkipEmptyParts);
        QStringList expected;
        for (qint64 number : category.templates)
            expected << QString::number(number);
        // Compares complete lists, so a missing, extra or reordered number fails.
        EXPECT_EQ(numbers, expected) << category.name.toStdString();
    }

    const ProgramRun extra = velunor({"templates", "all"});
    EXPECT_EQ(extra.status, 2);
    EXPECT_TRUE(extra.err.contains("usage: velunor templates"));
}

TEST_F(CommandLineJobs, TemplatesTellsABrokenBundleFromAnEmptyList) {
    QTemporaryDir bundle;
    // An empty folder as the bundle: the category file is absent, which is an error with status 2.
    const ProgramRun missing = velunor({"templates"}, {"VELUNOR_BUNDLE=" + bundle.path()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_TRUE(missing.err.contains("The category file tab.json is not in the resource bundle."));

    QFile tab(bundle.filePath("tab.json"));
    ASSERT_TRUE(tab.open(QIODevice::WriteOnly));
    tab.write(R"({"list": []})");
    // Closing writes out what is still buffered, so the program started next sees the whole file.
    tab.close();
    const ProgramRun empty = velunor({"templates"}, {"VELUNOR_BUNDLE=" + bundle.path()});
    // The file is valid but names no category. Status 1 lets a script tell this from the broken
    // bundle above.
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.outText(), QString());
    EXPECT_TRUE(empty.err.contains("the category file lists no categories"));
}

TEST_F(CommandLineJobs, HelpNamesBothJobs) {
    const ProgramRun run = velunor({"help"});
    // Help that was asked for is a normal result: status 0 and standard output, unlike the usage
    // text of a refusal, which goes to the error stream.
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.outText().contains("velunor create TYPE"));
    EXPECT_TRUE(run.outText().contains("velunor templates"));
}

} // namespace
