#include "support/QrRead.h"
#include "components/GifCodec.h"
#include "qrcreate/TemplateCategories.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct JobRun {
    int status = -1;
    QString out;
    QString err;
};

class CommandLineJobs : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home_.isValid() && work_.isValid()); }

    static bool packBuilt() {
        return QFileInfo::exists(QStringLiteral(VELUNOR_TEST_BUNDLE "/data100001.json"));
    }

    JobRun velunor(const QStringList& args) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELUNOR_HOME", home_.path());
        env.insert("VELUNOR_BUNDLE", VELUNOR_TEST_BUNDLE);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(VELUNOR_BINARY, args);
        JobRun run;
        if (!process.waitForFinished(120000))
            return run;
        run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = QString::fromUtf8(process.readAllStandardOutput());
        run.err = QString::fromUtf8(process.readAllStandardError());
        return run;
    }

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
    const Case cases[] = {
        {{"text", "--text", "Grüße aus Köln — 東京 🚀"}, "Grüße aus Köln — 東京 🚀"},
        {{"url", "--text=example.com/a?b=c"}, "example.com/a?b=c"},
        {{"contact", "--name", "Ann", "--phone", "123", "--address", "Main St", "--email",
          "ann@example.com"},
         "BEGIN:VCARD\nVERSION:3.0\nN:Ann\nTEL:123\nADR:Main St\nEMAIL:ann@example.com\n"
         "END:VCARD"},
        {{"wifi", "--ssid", "  Home  ", "--password", "s;cret"}, "WIFI:T:WPA;S:Home;P:s;cret;;"},
    };
    for (const Case& c : cases) {
        const QString file = out("code.png");
        const JobRun run = velunor(QStringList{"create"} + c.args +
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
    const JobRun run =
        velunor({"create", "upi", "--text", "ann@okbank", "--template", "200001", "--out", file});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QFile gif(file);
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    const QByteArray bytes = gif.readAll();
    const auto info = GifCodec::inspect(bytes);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->loopCount, 0);
    EXPECT_TRUE(info->damage.isEmpty()) << info->damage.toStdString();
    ASSERT_GT(info->completeFrames, 1);
    for (int delay : info->delaysMs)
        EXPECT_EQ(delay, 100);
    const auto frames = GifCodec::decode(bytes);
    ASSERT_TRUE(frames.has_value());
    for (size_t i = 0; i < frames->size(); ++i)
        EXPECT_EQ(readQr((*frames)[i].image), "ann@okbank") << "frame " << i;
}

TEST_F(CommandLineJobs, RefusalsExitTwoWithTheMessageAndWriteNothing) {
    struct Case {
        QStringList args;
        QString message;
        bool usage; // a usage line follows bad arguments, not failed checks
    };
    const QString file = out("never.png");
    const QStringList tail = {"--template", "100001", "--out", file};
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
        const JobRun run = velunor(QStringList{"create"} + c.args);
        const std::string label = c.args.join(' ').toStdString();
        EXPECT_EQ(run.status, 2) << label;
        EXPECT_TRUE(run.err.contains(c.message)) << label << "\n" << run.err.toStdString();
        EXPECT_EQ(run.err.contains("usage: velunor create"), c.usage) << label;
        EXPECT_FALSE(QFileInfo::exists(file)) << label;
    }
    EXPECT_FALSE(QFileInfo::exists(out("missing")));
}

TEST_F(CommandLineJobs, TooLongTextFailsTheGeneration) {
    if (!packBuilt())
        GTEST_SKIP() << "template pack not in the bundle yet";
    const QString file = out("long.png");
    const JobRun run = velunor({"create", "text", "--text", QString(4000, QLatin1Char('x')),
                                "--template", "100001", "--out", file});
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(run.err.contains("Failed to generate QR code")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Error generating QR code: ")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << "diagnostics stay off standard output";
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(CommandLineJobs, TemplatesListsEveryCategoryWithItsNumbers) {
    QFile tab(QStringLiteral(VELUNOR_TEST_BUNDLE "/tab.json"));
    if (!tab.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "category file not in the bundle yet";
    const auto categories = parseTemplateCategories(tab.readAll());
    ASSERT_TRUE(categories.has_value());
    ASSERT_FALSE(categories->empty());

    const JobRun run = velunor({"templates"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    qsizetype at = 0;
    for (const TemplateCategory& category : *categories) {
        const QString heading = QStringLiteral("%1 (category %2, %3 templates)")
                                    .arg(category.name)
                                    .arg(category.id)
                                    .arg(category.templates.size());
        at = lines.indexOf(heading, at);
        ASSERT_GE(at, 0) << heading.toStdString();
        QStringList numbers;
        for (qsizetype i = at + 1; i < lines.size() && lines[i].startsWith("  "); ++i)
            numbers += lines[i].split(' ', Qt::SkipEmptyParts);
        QStringList expected;
        for (qint64 number : category.templates)
            expected << QString::number(number);
        EXPECT_EQ(numbers, expected) << category.name.toStdString();
    }

    const JobRun extra = velunor({"templates", "all"});
    EXPECT_EQ(extra.status, 2);
    EXPECT_TRUE(extra.err.contains("usage: velunor templates"));
}

TEST_F(CommandLineJobs, HelpNamesBothJobs) {
    const JobRun run = velunor({"help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.contains("velunor create TYPE"));
    EXPECT_TRUE(run.out.contains("velunor templates"));
}

} // namespace
