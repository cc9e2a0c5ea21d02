#include "platform/HostilePdfs.h"
#include "platform/PdfDocument.h"
#include "support/RunProgram.h"
#include "support/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QScopeGuard>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <optional>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

// The filter job draws its pages in processes of its own. What it writes is what one process
// writes, page for page in order; a page past the budget, a drawing process that is killed or
// stops, and a job that is killed are each answered without hanging or leaving anything behind.
namespace {

constexpr char kWorkerArgument[] = "--velunor-draw-pages";

// The arguments a process was started with; empty once it is gone.
QList<QByteArray> commandLine(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = file.readAll();
    if (all.endsWith('\0'))
        all.chop(1);
    return all.isEmpty() ? QList<QByteArray>() : all.split('\0');
}

std::vector<pid_t> allProcesses() {
    std::vector<pid_t> found;
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(name.toInt(&number));
        if (number)
            found.push_back(pid);
    }
    return found;
}

// The job whose command line names `out`.
std::optional<pid_t> jobWriting(const QString& out) {
    for (pid_t pid : allProcesses()) {
        const QList<QByteArray> args = commandLine(pid);
        if (args.contains("filter") && args.contains(out.toUtf8()))
            return pid;
    }
    return std::nullopt;
}

// The drawing processes job `job` started.
std::vector<pid_t> drawersOf(pid_t job) {
    std::vector<pid_t> found;
    for (pid_t pid : allProcesses()) {
        const QList<QByteArray> args = commandLine(pid);
        if (args.size() == 6 && args[1] == kWorkerArgument && args[4] == QByteArray::number(job))
            found.push_back(pid);
    }
    return found;
}

// How many of the process's descriptors lead to `file`.
int opened(pid_t pid, const QString& file) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    const QString wanted = QFileInfo(file).canonicalFilePath();
    int count = 0;
    for (const QString& fd :
         fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t n =
            ::readlink(QFile::encodeName(fds.filePath(fd)).constData(), target, sizeof target);
        if (n > 0 && QFile::decodeName(QByteArray(target, int(n))) == wanted)
            ++count;
    }
    return count;
}

// Gone, or a zombie no one has reaped yet (it runs nothing any more).
bool gone(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

class FilterProcesses : public ::testing::Test, protected WorkFolder {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // `count` pages of two sizes, each with its own stripes and shade, so that a page out of
    // place or a row shifted shows in the result.
    void writePages(const QString& name, int count, QSize size = QSize(300, 400)) {
        PdfDocument doc;
        for (int i = 0; i < count; ++i) {
            QImage page(i % 3 ? size : size.transposed(), QImage::Format_RGB32);
            page.fill(QColor(230, 220 - 3 * (i % 40), 200));
            QPainter painter(&page);
            for (int y = 0; y < page.height(); y += 17 + i % 5)
                painter.fillRect(QRect(10 + i % 30, y, page.width() / 2 + i, 3),
                                 QColor(20 * (i % 12), 40, 160));
            painter.end();
            doc.appendPage(PdfPage::fromImage(page));
        }
        ASSERT_TRUE(doc.write(path(name)));
    }
    RunOptions options(QStringList env = {}) {
        // Qt PDF keeps a few hundred bytes of a file it failed to load until exit.
        env << QStringLiteral("ASAN_OPTIONS=detect_leaks=0");
        return {.home = path("home"), .env = env, .folder = dir.path()};
    }
    ProgramRun velunor(const QStringList& args, const QStringList& env = {}) {
        return runVelunor(args, options(env));
    }
    // Started as its own process, not through the job server: these tests find the job by its
    // command line, which a served job shows as the server's.
    std::unique_ptr<StartedProgram> start(const QStringList& args, QStringList env = {}) {
        env << QStringLiteral("VELUNOR_JOB_SERVER=0");
        return std::make_unique<StartedProgram>(
            QStringLiteral(VELUNOR_BINARY), args,
            velunorJobOptions(options(env), path("fresh"), QStringLiteral(VELUNOR_TEST_BUNDLE)));
    }
    // The job writing `out` and its drawing processes, once they are there.
    std::pair<pid_t, std::vector<pid_t>> waitForDrawers(const QString& out) {
        for (int tries = 0; tries < 6000; ++tries) {
            if (const auto job = jobWriting(out)) {
                const std::vector<pid_t> drawers = drawersOf(*job);
                if (!drawers.empty())
                    return {*job, drawers};
            }
            QThread::msleep(5);
        }
        return {-1, {}};
    }
    // The files left in the work folder beside the inputs.
    QStringList leftOver(const QStringList& inputs) {
        QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        for (const QString& input : inputs)
            files.removeAll(input);
        return files;
    }
};

// Drawn in several processes the pages come out in order with exactly the pixels one process
// draws: the written files are the same bytes.
TEST_F(FilterProcesses, PagesComeOutInOrderWithThePixelsOneProcessDraws) {
    writePages("in.pdf", 23);
    for (const char* filter : {"sepia", "clean"}) {
        SCOPED_TRACE(filter);
        const ProgramRun many = velunor({"filter", filter, "in.pdf", "--out", "many.pdf"});
        ASSERT_EQ(many.status, 0) << many.err.toStdString();
        const ProgramRun one =
            velunor({"filter", filter, "in.pdf", "--out", "one.pdf"}, {"VELUNOR_PAGE_PROCESSES=1"});
        ASSERT_EQ(one.status, 0) << one.err.toStdString();
        const QByteArray written = read("many.pdf");
        EXPECT_EQ(written.size(), read("one.pdf").size());
        EXPECT_TRUE(written == read("one.pdf"));
        const auto result = PdfDocument::open(path("many.pdf"));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->pageCount(), 23);
    }
    // To standard output as well.
    const ProgramRun piped = velunor({"filter", "sepia", "in.pdf", "--out", "-"});
    ASSERT_EQ(piped.status, 0) << piped.err.toStdString();
    const ProgramRun file =
        velunor({"filter", "sepia", "in.pdf", "--out", "one.pdf"}, {"VELUNOR_PAGE_PROCESSES=1"});
    EXPECT_TRUE(piped.out == read("one.pdf"));
}

// A page past the budget among good ones is refused with the budget's reason, whoever draws
// it, and nothing is written.
TEST_F(FilterProcesses, APagePastTheBudgetAmongGoodOnesFailsTheJobWithWhy) {
    writePages("good.pdf", 8);
    write("heavy.pdf", HostilePdfs::formDrawnOften(10000, 110));
    const ProgramRun merge =
        runProgram("qpdf", {"--empty", "--pages", path("good.pdf"), "1-4", path("heavy.pdf"),
                            path("good.pdf"), "5-8", "--", path("mixed.pdf")});
    ASSERT_EQ(merge.status, 0) << merge.err.toStdString();
    write("keep.pdf", "earlier result");
    for (const QString& processes : {QStringLiteral("1"), QStringLiteral("4")}) {
        SCOPED_TRACE(processes.toStdString());
        const ProgramRun run = velunor({"filter", "grayscale", "mixed.pdf", "--out", "keep.pdf"},
                                       {"VELUNOR_PAGE_PROCESSES=" + processes});
        EXPECT_EQ(run.status, 2) << run.err.toStdString();
        EXPECT_FALSE(run.crashed);
        EXPECT_TRUE(run.err.contains("page 5 could not be filtered: it holds more than 1,000,000 "
                                     "drawing operations"))
            << run.err.toStdString();
        EXPECT_EQ(read("keep.pdf"), "earlier result");
        EXPECT_EQ(leftOver({"good.pdf", "heavy.pdf", "mixed.pdf", "keep.pdf"}), QStringList());
    }
}

// A drawing process that dies on a page, or stops answering, costs that page: the job says
// which page and why, ends with status 2, ends the processes it started and leaves the earlier
// file and no temporary.
TEST_F(FilterProcesses, ADrawingProcessKilledOrStuckMidJobFailsItsPageCleanly) {
    writePages("in.pdf", 150, QSize(600, 800));
    struct Case {
        int signal;
        const char* says;
    };
    const Case cases[] = {
        {SIGKILL, "could not be filtered: the process drawing it ended unexpectedly (ended by "
                  "signal 9"},
        {SIGSTOP, "could not be filtered: drawing it took longer than 5 seconds, so it was "
                  "stopped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        write("keep.pdf", "earlier result");
        auto job = start({"filter", "noir", "in.pdf", "--out", path("keep.pdf")},
                         {"VELUNOR_PAGE_SECONDS=5"});
        const auto [pid, drawers] = waitForDrawers(path("keep.pdf"));
        ASSERT_GT(pid, 0) << job->finish().err.toStdString();
        // The job held still while one of its processes is hurt, so that it is hurt mid-job.
        ::kill(pid, SIGSTOP);
        ::kill(drawers.front(), c.signal);
        ::kill(pid, SIGCONT);
        const ProgramRun run = job->finish();
        EXPECT_EQ(run.status, 2) << run.err.toStdString();
        EXPECT_FALSE(run.crashed);
        EXPECT_FALSE(run.timedOut);
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_EQ(read("keep.pdf"), "earlier result");
        EXPECT_EQ(leftOver({"in.pdf", "keep.pdf"}), QStringList());
        EXPECT_EQ(drawersOf(pid).size(), 0u);
    }
}

// However the job ends, its drawing processes end with it, even one that is stopped and
// cannot see the job's end of its socket close.
TEST_F(FilterProcesses, AKilledJobLeavesNoDrawingProcess) {
    writePages("in.pdf", 150, QSize(600, 800));
    // A process group left without its leader's parent gets a hangup when one of it is
    // stopped, which would end them all whatever the job did; the job ignores it as under
    // nohup.
    struct sigaction ignore {
    }, before{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &before);
    const auto restore = qScopeGuard([&] { ::sigaction(SIGHUP, &before, nullptr); });
    for (int signal : {SIGKILL, SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        auto job = start({"filter", "noir", "in.pdf", "--out", path("out.pdf")});
        const auto [pid, drawers] = waitForDrawers(path("out.pdf"));
        ASSERT_GT(pid, 0) << job->finish().err.toStdString();
        // A process has settled in once it has opened the file on its own (it is handed one
        // descriptor of it): one stopped before that never learns it should end. The job
        // starts them all before the first of them settles.
        auto settle = [&](pid_t drawer) {
            for (int tries = 0; tries < 6000 && !gone(drawer) && opened(drawer, path("in.pdf")) < 2;
                 ++tries)
                QThread::msleep(5);
        };
        settle(drawers.front());
        const std::vector<pid_t> all = drawersOf(pid);
        std::for_each(all.begin(), all.end(), settle);
        ::kill(all.front(), SIGSTOP);
        ::kill(pid, signal);
        const ProgramRun run = job->finish();
        EXPECT_TRUE(run.crashed) << run.status << run.err.toStdString();
        std::vector<pid_t> left = drawersOf(pid);
        for (int tries = 0; tries < 2000 && !left.empty(); ++tries) {
            QThread::msleep(10);
            left = drawersOf(pid);
        }
        EXPECT_EQ(left.size(), 0u) << "of " << all.size();
        for (pid_t drawer : left)
            ::kill(drawer, SIGKILL);
    }
}

// The drawing process is no job: a person starting it is told so, and no list names it.
TEST_F(FilterProcesses, TheDrawingProcessIsNotForAPerson) {
    writePages("in.pdf", 2);
    const QStringList tries[] = {
        {kWorkerArgument},
        {kWorkerArgument, "3", "4", "1", "2"},
        {kWorkerArgument, "0", "0", QString::number(::getpid()), "2"},
    };
    for (const QStringList& args : tries) {
        const ProgramRun run = velunor(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("it is started by the job, not by hand"))
            << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
    }
    for (const QStringList& args :
         {QStringList{"help"}, QStringList{"completion", "bash"}, QStringList{"help", "--man"}}) {
        const ProgramRun run = velunor(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_FALSE(run.out.contains("draw-pages")) << args.join(' ').toStdString();
    }
}

} // namespace
