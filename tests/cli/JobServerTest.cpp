// The job server: a job it serves answers exactly as the same job run directly, it runs in a
// process the server forked, the launcher's signals and death reach it, and a server is used
// only from a private folder and for the loading environment it was started under.
#include "support/RunProgram.h"
#include <QFileInfo>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace {

// Waits without asserting a time: polls until `done` or a generous limit for a loaded machine.
template <typename Done> bool eventually(Done done, int ms = 60000) {
    for (int waited = 0; waited < ms; waited += 10) {
        if (done())
            return true;
        QThread::msleep(10);
    }
    return done();
}

QByteArray link(const QString& path) {
    char target[4096];
    const ssize_t n = readlink(QFile::encodeName(path).constData(), target, sizeof target);
    return n > 0 ? QByteArray(target, int(n)) : QByteArray();
}

pid_t parentOf(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // pid (comm) state ppid ...: the name may hold spaces, so read after its last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 1 ? pid_t(fields[1].toInt()) : -1;
}

// Whether the process waits in a write to a full pipe: the job has started and is at its output.
bool writing(pid_t pid) {
    QFile channel(QStringLiteral("/proc/%1/wchan").arg(pid));
    return channel.open(QIODevice::ReadOnly) && channel.readAll().contains("pipe_write");
}

bool alive(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

class JobServer : public ::testing::Test {
protected:
    void TearDown() override {
        release();
        // The servers this test started end with it.
        for (const pid_t pid : serverPids())
            ::kill(pid, SIGTERM);
    }

    QString sockets() const { return runtime.filePath(QStringLiteral("velunor")); }

    std::vector<pid_t> serverPids() const {
        std::vector<pid_t> pids;
        for (const QString& name : QDir(sockets()).entryList({QStringLiteral("*.lock")})) {
            QFile lock(sockets() + QLatin1Char('/') + name);
            if (lock.open(QIODevice::ReadOnly))
                if (const int pid = lock.readAll().trimmed().toInt(); pid > 0)
                    pids.push_back(pid_t(pid));
        }
        return pids;
    }

    QStringList env(const QStringList& more = {}) const {
        return QStringList{QStringLiteral("XDG_RUNTIME_DIR=") + runtime.path()} + more;
    }

    // Runs a job and waits until a server for its environment listens: the next job is served.
    void warm(const QStringList& more = {}) {
        const std::size_t before = serverPids().size();
        ASSERT_EQ(runVelunor({"--version"}, {.env = env(more)}).status, 0);
        ASSERT_TRUE(eventually([&] { return serverPids().size() > before; }))
            << "no server started";
    }

    // Where a job ran: its process, and whether a server's child ran it.
    struct Where {
        pid_t job = -1;
        bool served = false;
        pid_t grandparent = -1;
    };

    // Starts `velunor templates` with its standard output a full pipe, so the job blocks on its
    // first write, and finds the process that holds the pipe: the launcher itself when it ran
    // the job (it has become velunor-jobs), or another process when a server ran it.
    // `shaped`: the launcher starts with state of its own to pass on (umask 027, SIGINT
    // ignored, SIGUSR1 blocked, at most 512 open files, no core files, working in `folder`).
    Where startBlocked(const QStringList& more = {}, bool shaped = false,
                       const QByteArray& folder = {}) {
        release();
        int pipeEnds[2];
        EXPECT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
        fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096);
        fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
        const QByteArray fill(4096, 'x');
        while (::write(pipeEnds[1], fill.constData(), fill.size()) > 0) {
        }
        fcntl(pipeEnds[1], F_SETFL, 0);
        struct stat pipeInfo {};
        fstat(pipeEnds[1], &pipeInfo);
        const QByteArray pipeName =
            "pipe:[" + QByteArray::number(qulonglong(pipeInfo.st_ino)) + "]";

        QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        system.remove(QStringLiteral("VELUNOR_SCALE"));
        // As runProgram starts a job, so that both find the same server.
        if (!system.contains(QStringLiteral("ASAN_OPTIONS")))
            system.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        const QStringList settings =
            QStringList{QStringLiteral("VELUNOR_HOME=") + home.path(),
                        QStringLiteral("VELUNOR_BUNDLE=" VELUNOR_TEST_BUNDLE),
                        QStringLiteral("QT_QPA_PLATFORM=offscreen")} +
            env(more);
        for (const QString& setting : settings)
            system.insert(setting.section('=', 0, 0), setting.section('=', 1));
        std::vector<QByteArray> entries;
        for (const QString& entry : system.toStringList())
            entries.push_back(entry.toLocal8Bit());
        std::vector<char*> envp;
        for (QByteArray& entry : entries)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const QByteArray binary = VELUNOR_BINARY;
        char* const argv[] = {const_cast<char*>("velunor"), const_cast<char*>("templates"),
                              nullptr};
        const pid_t child = fork();
        if (child == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 2);
            dup2(pipeEnds[1], 1);
            if (shaped) {
                umask(027);
                signal(SIGINT, SIG_IGN);
                sigset_t usr1;
                sigemptyset(&usr1);
                sigaddset(&usr1, SIGUSR1);
                sigprocmask(SIG_BLOCK, &usr1, nullptr);
                rlimit files{};
                getrlimit(RLIMIT_NOFILE, &files);
                files.rlim_cur = 512;
                setrlimit(RLIMIT_NOFILE, &files);
                const rlimit noCore{0, 0};
                setrlimit(RLIMIT_CORE, &noCore);
                if (chdir(folder.constData()) != 0)
                    _exit(126);
            }
            execve(binary.constData(), argv, envp.data());
            _exit(127);
        }
        client = child;
        reader = pipeEnds[0];
        ::close(pipeEnds[1]);

        Where where;
        const QByteArray jobs =
            QFileInfo(QString::fromLocal8Bit(binary)).absolutePath().toLocal8Bit() +
            "/velunor-jobs";
        EXPECT_TRUE(eventually([&] {
            if (link(QStringLiteral("/proc/%1/exe").arg(child)) == jobs &&
                link(QStringLiteral("/proc/%1/fd/1").arg(child)) == pipeName && writing(child)) {
                where.job = child;
                return true;
            }
            for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                bool number = false;
                const pid_t pid = pid_t(entry.toInt(&number));
                if (!number || pid == child || pid == getpid())
                    continue;
                if (link(QStringLiteral("/proc/%1/fd/1").arg(pid)) == pipeName && writing(pid)) {
                    where.job = pid;
                    where.served = true;
                    where.grandparent = parentOf(parentOf(pid));
                    return true;
                }
            }
            return false;
        })) << "the job never blocked on its output";
        return where;
    }

    // Ends a blocked run: answers how the launcher ended (its wait status). The job's output
    // stays open (so only the signal can end it) until the next run or the end of the test.
    int finishBlocked(int signal = SIGKILL) {
        ::kill(client, signal);
        int status = 0;
        waitpid(client, &status, 0);
        return status;
    }
    void release() {
        if (reader >= 0)
            ::close(std::exchange(reader, -1));
    }

    // What a process took over from whoever started it, as the system shows it.
    static QByteArray stateOf(pid_t pid) {
        QByteArray state;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        status.open(QIODevice::ReadOnly);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask") || line.startsWith("SigIgn") ||
                line.startsWith("SigBlk") || line.startsWith("SigCgt"))
                state += line + '\n';
        QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
        limits.open(QIODevice::ReadOnly);
        state += limits.readAll();
        state += "cwd " + link(QStringLiteral("/proc/%1/cwd").arg(pid)) + '\n';
        return state;
    }

    QTemporaryDir runtime; // a private XDG_RUNTIME_DIR: this test's servers only
    QTemporaryDir home;
    pid_t client = -1;
    int reader = -1;
};

TEST_F(JobServer, AJobAfterTheFirstRunsInAChildOfTheServer) {
    warm();
    const std::vector<pid_t> servers = serverPids();
    ASSERT_EQ(servers.size(), 1u);
    const Where where = startBlocked();
    EXPECT_TRUE(where.served);
    // server -> supervisor -> job
    EXPECT_EQ(where.grandparent, servers[0]);
    finishBlocked();
}

TEST_F(JobServer, TheJobTakesOnTheLaunchersState) {
    warm();
    QTemporaryDir folder;
    const QStringList more;
    const Where served = startBlocked(more, true, QFile::encodeName(folder.path()));
    ASSERT_TRUE(served.served);
    const QByteArray servedState = stateOf(served.job);
    finishBlocked();
    const Where direct = startBlocked(more + QStringList{"VELUNOR_JOB_SERVER=0"}, true,
                                      QFile::encodeName(folder.path()));
    ASSERT_FALSE(direct.served);
    const QByteArray directState = stateOf(direct.job);
    finishBlocked();
    EXPECT_TRUE(servedState.contains("Umask:\t0027")) << servedState.toStdString();
    EXPECT_EQ(servedState.toStdString(), directState.toStdString());
}

TEST_F(JobServer, KillingTheLauncherEndsTheJob) {
    warm();
    const Where where = startBlocked();
    ASSERT_TRUE(where.served);
    const int status = finishBlocked(SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(eventually([&] { return !alive(where.job); })) << "the job outlived its launcher";
}

TEST_F(JobServer, AnInterruptReachesTheJobAndTheLauncherEndsByIt) {
    warm();
    for (const int signal : {SIGINT, SIGTERM}) {
        const Where where = startBlocked();
        ASSERT_TRUE(where.served);
        const int status = finishBlocked(signal);
        // As a shell sees it: killed by the signal (128 + n), not an exit code.
        EXPECT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(eventually([&] { return !alive(where.job); }));
    }
}

TEST_F(JobServer, VelunorJobServerZeroRunsTheJobItself) {
    warm();
    const Where where = startBlocked({"VELUNOR_JOB_SERVER=0"});
    EXPECT_FALSE(where.served);
    finishBlocked();
}

TEST_F(JobServer, ASocketFolderThatIsNotPrivateIsNotUsed) {
    warm();
    const QByteArray folder = QFile::encodeName(sockets());
    const QByteArray real = QFile::encodeName(runtime.filePath(QStringLiteral("real")));
    struct Case {
        const char* what;
        std::function<bool()> spoil;
        std::function<void()> mend;
    };
    const std::vector<Case> cases = {
        {"a folder others may enter (0755)", [&] { return chmod(folder, 0755) == 0; },
         [&] { chmod(folder, 0700); }},
        {"a folder others may write (0777)", [&] { return chmod(folder, 0777) == 0; },
         [&] { chmod(folder, 0700); }},
        {"a link to a private folder",
         [&] { return rename(folder, real) == 0 && symlink(real, folder) == 0; },
         [&] {
             unlink(folder);
             rename(real, folder);
         }},
        {"a folder of another user",
         [&] { return getuid() == 0 && chown(folder, 65534, 65534) == 0; },
         [&] { chown(folder, getuid(), getgid()); }},
    };
    for (const Case& c : cases) {
        if (!c.spoil()) {
            std::cout << "skipped: " << c.what << " (cannot be made here)\n";
            continue;
        }
        const Where where = startBlocked();
        EXPECT_FALSE(where.served) << c.what;
        finishBlocked();
        c.mend();
        // The same server serves again once its folder is private: the folder was the reason.
        const Where mended = startBlocked();
        EXPECT_TRUE(mended.served) << c.what;
        finishBlocked();
    }
}

TEST_F(JobServer, AServerStartedUnderOtherSanitizerOptionsIsNotUsed) {
    warm({"ASAN_OPTIONS=detect_leaks=0"});
    EXPECT_TRUE(startBlocked({"ASAN_OPTIONS=detect_leaks=0"}).served);
    finishBlocked();
    for (const char* other :
         {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=0", "UBSAN_OPTIONS=print_stacktrace=1",
          "GLIBC_TUNABLES=glibc.malloc.check=0"}) {
        EXPECT_FALSE(startBlocked({"ASAN_OPTIONS=detect_leaks=0", other}).served) << other;
        finishBlocked();
    }
}

// The same jobs, served and run directly, answer byte for byte the same.
struct Job {
    const char* what;
    std::vector<QByteArray> args;
    QStringList files;   // what the job writes, compared too
    rlim_t fileSize = 0; // a file-size limit ("File too large")
    bool terminal = false;
};

TEST_F(JobServer, ServedJobsAnswerAsDirectOnes) {
    warm();
    const QByteArray latin = "caf\xE9.png";
    const std::vector<Job> jobs = {
        {"create",
         {"create", "text", "--text", "hello server", "--template", "100001", "--out", "made.png"},
         {"made.png"}},
        {"scan", {"scan", "code.png"}, {}},
        {"scan --json, relative path", {"scan", "--json", "sub/../code.png"}, {}},
        {"scan of a name that is not UTF-8", {"scan", latin}, {}},
        {"create into a relative folder",
         {"create", "url", "--text", "https://example.com", "--template", "100012", "--out",
          "sub/rel.png"},
         {"sub/rel.png"}},
        {"templates", {"templates"}, {}},
        {"help", {"help", "create"}, {}},
        {"history reads VELUNOR_HOME", {"history", "--json"}, {}},
        {"bad input",
         {"create", "text", "--text", "x", "--template", "999999", "--out", "bad.png"},
         {"bad.png"}},
        {"unknown job", {"nosuchjob"}, {}},
        {"not a picture", {"scan", "notes.txt"}, {}},
        {"under a file-size limit",
         {"create", "text", "--text", "big", "--template", "100001", "--out", "big.png"},
         {"big.png"},
         2000},
        {"a terminal on standard output", {"templates"}, {}, 0, true},
    };
    QTemporaryDir inputs;
    ASSERT_EQ(runVelunor({"create", "text", "--text", "scan me", "--template", "100001", "--out",
                          inputs.filePath("code.png")},
                         {.env = {"VELUNOR_JOB_SERVER=0"}})
                  .status,
              0);
    auto prepare = [&](const QString& folder) {
        QDir(folder).mkdir(QStringLiteral("sub"));
        QFile::copy(inputs.filePath("code.png"), folder + QStringLiteral("/code.png"));
        QFile::copy(inputs.filePath("code.png"),
                    QFile::decodeName(QFile::encodeName(folder) + "/" + latin));
        QFile notes(folder + QStringLiteral("/notes.txt"));
        notes.open(QIODevice::WriteOnly);
        notes.write("not a picture");
    };
    for (const Job& job : jobs) {
        QTemporaryDir served, direct, servedHome, directHome;
        prepare(served.path());
        prepare(direct.path());
        auto run = [&](const QString& folder, const QString& homeFolder, const QStringList& more) {
            RunOptions options{.home = homeFolder,
                               .env = env(more),
                               .folder = folder,
                               .fileSizeLimit = job.fileSize,
                               .terminal = job.terminal};
            if (job.terminal) {
                QStringList args;
                for (const QByteArray& arg : job.args)
                    args << QString::fromUtf8(arg);
                return runVelunor(args, options);
            }
            return runVelunorWithBytes(job.args, options);
        };
        const ProgramRun a = run(served.path(), servedHome.path(), {});
        const ProgramRun b = run(direct.path(), directHome.path(), {"VELUNOR_JOB_SERVER=0"});
        EXPECT_EQ(a.status, b.status) << job.what;
        EXPECT_EQ(a.crashed, b.crashed) << job.what;
        EXPECT_EQ(a.out, b.out) << job.what;
        EXPECT_EQ(QString(a.err).replace(servedHome.path(), "HOME"),
                  QString(b.err).replace(directHome.path(), "HOME"))
            << job.what;
        for (const QString& file : job.files) {
            QFile x(served.filePath(file)), y(direct.filePath(file));
            EXPECT_EQ(x.exists(), y.exists()) << job.what << ": " << file.toStdString();
            if (x.exists() && y.exists() && x.open(QIODevice::ReadOnly) &&
                y.open(QIODevice::ReadOnly))
                EXPECT_EQ(x.readAll(), y.readAll()) << job.what << ": " << file.toStdString();
        }
        if (job.fileSize > 0)
            EXPECT_TRUE(a.err.contains("File too large")) << a.err.toStdString();
        if (job.terminal)
            EXPECT_FALSE(a.out.isEmpty());
        ::unlink((QFile::encodeName(served.path()) + "/" + latin).constData());
        ::unlink((QFile::encodeName(direct.path()) + "/" + latin).constData());
    }
}

} // namespace
