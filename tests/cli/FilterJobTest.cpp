#include "platform/ImageFilters.h"
#include "platform/PdfDocument.h"
#include "support/RunProgram.h"
#include "support/WorkFolder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class FilterJob : public ::testing::Test, protected WorkFolder {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Five pages of two sizes, coloured, so a re-toned page shows.
        PdfDocument doc;
        for (int i = 0; i < 5; ++i) {
            QImage page(i % 2 ? QSize(200, 300) : QSize(300, 200), QImage::Format_RGB32);
            page.fill(QColor(200, 100 + 20 * i, 50));
            doc.appendPage(PdfPage::fromImage(page));
        }
        ASSERT_TRUE(doc.write(path("in.pdf")));
    }
    ProgramRun velunor(const QStringList& args) {
        // Qt PDF keeps a few hundred bytes of a file it failed to load until exit.
        return runVelunor(
            QStringList{QStringLiteral("filter")} + args,
            {.home = path("home"), .env = {"ASAN_OPTIONS=detect_leaks=0"}, .folder = dir.path()});
    }
};

// Every filter re-tones every page as the editor does: the page's picture at its own size
// run through the same filter; the result is a sound PDF of the same pages.
TEST_F(FilterJob, EveryFilterReTonesEveryPage) {
    const auto input = PdfDocument::open(path("in.pdf"));
    ASSERT_TRUE(input);
    for (const QString& name : ImageFilters::commandNames()) {
        SCOPED_TRACE(name.toStdString());
        const QString out = name + QStringLiteral(".pdf");
        const ProgramRun run = velunor({name, "in.pdf", "--out", out});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_EQ(run.outText(), QStringLiteral("wrote %1 (PDF, 5 pages, %2)\n").arg(out, name));
        // Progress is for a person at a terminal: a pipe gets none of it.
        EXPECT_FALSE(run.err.contains(QStringLiteral("5/5"))) << run.err.toStdString();
        const ProgramRun check = runProgram("qpdf", {"--check", path(out)});
        EXPECT_EQ(check.status, 0) << check.outText().toStdString() << check.err.toStdString();
        const auto result = PdfDocument::open(path(out));
        ASSERT_TRUE(result);
        ASSERT_EQ(result->pageCount(), 5);
        const auto kind = ImageFilters::fromCommandName(name);
        for (int i = 0; i < 5; ++i) {
            const QSizeF size = input->pageAt(i)->bounds().size();
            EXPECT_EQ(result->pageAt(i)->bounds().size(), size);
            const QColor expected =
                ImageFilters::apply(*kind, input->pageAt(i)->thumbnail(size, 1.0)).pixelColor(50, 50);
            const QColor got = result->pageAt(i)->thumbnail(size, 1.0).pixelColor(50, 50);
            // JPEG in between: close, not exact.
            EXPECT_NEAR(got.red(), expected.red(), 6) << i;
            EXPECT_NEAR(got.green(), expected.green(), 6) << i;
            EXPECT_NEAR(got.blue(), expected.blue(), 6) << i;
        }
    }
}

// Five pages are many enough for the bar on a terminal's standard error, drawn in place
// and finished on a line of its own, while the result line stays on standard output.
TEST_F(FilterJob, ManyPagesDrawABarOnATerminal) {
    const ProgramRun terminal =
        runVelunor({"filter", "noir", "in.pdf", "--out", "b.pdf"},
                   {.home = path("home"), .folder = dir.path(), .terminal = true});
    ASSERT_FALSE(terminal.timedOut);
    EXPECT_EQ(terminal.status, 0);
    const QString drawn = terminal.outText();
    EXPECT_TRUE(drawn.contains("\r[####################] 5/5 pages, done in 0:"))
        << drawn.toStdString();
    EXPECT_TRUE(drawn.contains("wrote b.pdf (PDF, 5 pages, noir)"));
    EXPECT_FALSE(drawn.contains("filtered")) << drawn.toStdString();
}

// --json reports the written file as one line a script can read; the PDF itself is the
// result when it goes to standard output, so the two cannot be asked for together.
TEST_F(FilterJob, JsonReportsTheWrittenFile) {
    const ProgramRun run = velunor({"grayscale", "in.pdf", "--out", "gray.pdf", "--json"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(report.value("file").toString(), QStringLiteral("gray.pdf"));
    EXPECT_EQ(report.value("format").toString(), QStringLiteral("PDF"));
    EXPECT_EQ(report.value("pages").toInt(), 5);
    EXPECT_EQ(report.value("filter").toString(), QStringLiteral("grayscale"));
    EXPECT_EQ(report.value("bytes").toInteger(), read("gray.pdf").size());
    EXPECT_TRUE(run.out.endsWith('\n'));
    EXPECT_EQ(run.out.count('\n'), 1);

    const ProgramRun both = velunor({"grayscale", "in.pdf", "--out", "-", "--json"});
    EXPECT_EQ(both.status, 2);
    EXPECT_TRUE(both.err.contains("--json reports a written file")) << both.err.toStdString();
    EXPECT_TRUE(both.out.isEmpty());
}

TEST_F(FilterJob, BadRequestsFailWithAMessageAndWriteNothing) {
    QFile bogus(path("notes.pdf"));
    ASSERT_TRUE(bogus.open(QIODevice::WriteOnly));
    bogus.write("just some notes");
    bogus.close();
    QFile keep(path("keep.pdf"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("earlier result");
    keep.close();
    struct Case {
        QStringList args;
        const char* says;
    };
    const Case cases[] = {
        {{"sparkle", "in.pdf", "--out", "keep.pdf"}, "unknown filter"},
        {{"sepia", "missing.pdf", "--out", "keep.pdf"}, "no such file"},
        {{"sepia", "notes.pdf", "--out", "keep.pdf"}, "not a PDF"},
        {{"sepia", "in.pdf"}, "--out"},
        {{"sepia", "in.pdf", "--out", "keep.png"}, "must end in .pdf"},
        {{"sepia", "in.pdf", "--out", "no-such-folder/out.pdf"}, "cannot write"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = velunor(c.args);
        EXPECT_EQ(run.status, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(read("keep.pdf"), QByteArray("earlier result"));
    }
}

} // namespace
