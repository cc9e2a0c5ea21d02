#include "cli/PageProcesses.h"

#include "platform/PdfDocument.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <malloc.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace PageProcesses {

namespace {

// What passes over the socket: a request names a page, an answer carries its header and then
// the picture's rows (ARGB32 premultiplied, no padding) or a reason in UTF-8.
constexpr quint32 kAsk = 0x56504751;    // "VPGQ"
constexpr quint32 kAnswer = 0x56504741; // "VPGA"
struct Request {
    quint32 magic = kAsk;
    qint32 page = -1;
};
enum Status : qint32 { Picture = 0, Refused = 1, NoArea = 2 };
struct Answer {
    quint32 magic = kAnswer;
    qint32 page = -1;
    qint32 status = Picture;
    qint32 width = 0;
    qint32 height = 0;
    quint32 textBytes = 0;
    double pixelRatio = 1.0;
};
static_assert(sizeof(Answer) == 32);

// What an answer may hold, whatever the process says: a page is drawn to at most 16384
// pixels a side and 64 megapixels, and a reason is a sentence.
constexpr qint64 kMaxSide = 16384;
constexpr qint64 kMaxPixels = 64LL * 1024 * 1024;
constexpr quint32 kMaxText = 64 * 1024;

// The descriptors the drawing process finds its socket and its PDF at.
constexpr int kSocketFd = 3;
constexpr int kPdfFd = 4;

bool writeAll(int fd, const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::send(fd, at, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        at += n;
        size -= size_t(n);
    }
    return true;
}

enum class Read { Done, Ended, Late };

// Reads exactly `size` bytes before `deadline` (none: wait as long as it takes).
Read readAll(int fd, void* data, size_t size,
             std::optional<std::chrono::steady_clock::time_point> deadline) {
    char* at = static_cast<char*>(data);
    while (size > 0) {
        if (deadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                *deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return Read::Late;
            pollfd wanted{fd, POLLIN, 0};
            const int ready = ::poll(&wanted, 1, int(std::min<qint64>(left.count(), INT_MAX)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                return Read::Ended;
            if (ready == 0)
                return Read::Late;
        }
        const ssize_t n = ::recv(fd, at, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Read::Ended;
        at += n;
        size -= size_t(n);
    }
    return Read::Done;
}

bool parseInt(const char* text, long long low, long long high, long long* value) {
    char* end = nullptr;
    errno = 0;
    const long long parsed = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || parsed < low || parsed > high)
        return false;
    *value = parsed;
    return true;
}

// The program a drawing process runs: the jobs' program (whose main knows the worker
// argument), this one or the one beside it, as a job server may be another program. Empty
// when there is none, beside a test binary say.
std::string jobsProgram() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    self[length] = '\0';
    std::string path(self);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    if (path.compare(slash + 1, std::string::npos, "velunor-jobs") == 0)
        return path;
    for (const char* relative : {"/velunor-jobs", "/../libexec/velunor-jobs"}) {
        const std::string beside = path.substr(0, slash) + relative;
        if (::access(beside.c_str(), X_OK) == 0)
            return beside;
    }
    return {};
}

QString exitWords(int status) {
    if (WIFSIGNALED(status))
        return QStringLiteral("ended by signal %1, %2")
            .arg(WTERMSIG(status))
            .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status))));
    if (WIFEXITED(status))
        return QStringLiteral("exited with status %1").arg(WEXITSTATUS(status));
    return QStringLiteral("ended");
}

} // namespace

int pageSeconds() {
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("VELUNOR_PAGE_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 120;
}

int processesFor(int pages) {
    int cores = std::max(1, QThread::idealThreadCount());
    bool ok = false;
    const int cap = qEnvironmentVariableIntValue("VELUNOR_PAGE_PROCESSES", &ok);
    if (ok && cap > 0)
        cores = std::min(cores, cap);
    // A process costs about as much to start as a page takes to draw: each one is given
    // at least two pages.
    const int processes = std::min(cores, pages / 2);
    return processes >= 2 ? processes : 0;
}

// ---- the drawing process

int workerMain(int argc, char** argv) {
    auto refuse = [] {
        std::fprintf(stderr,
                     "velunor: %s is how the filter job draws its pages in processes "
                     "of its own; it is started by the job, not by hand\n",
                     kWorkerArgument);
        return 2;
    };
    long long socketFd = 0, pdfFd = 0, parent = 0;
    if (argc != 6 || !parseInt(argv[2], 0, INT_MAX, &socketFd) ||
        !parseInt(argv[3], 0, INT_MAX, &pdfFd) || !parseInt(argv[4], 2, INT_MAX, &parent))
        return refuse();
    bool scaleOk = false;
    const double scale = QByteArray(argv[5]).toDouble(&scaleOk);
    if (!scaleOk || !(scale > 0 && scale <= 16))
        return refuse();
    // Ended with the job, however the job ends; the check after it catches a job that was
    // gone already.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    struct stat socketStat {
    }, pdfStat{};
    if (::getppid() != pid_t(parent) || ::fstat(int(socketFd), &socketStat) != 0 ||
        !S_ISSOCK(socketStat.st_mode) || ::fstat(int(pdfFd), &pdfStat) != 0 ||
        !S_ISREG(pdfStat.st_mode))
        return refuse();
    const int socket = int(socketFd);
    // A page's pixels go back to the system once they are sent, rather than staying in the
    // heap of every process.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    QCoreApplication app(argc, argv);
    // The file the job opened, whatever its name now leads to.
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(pdfFd);
    QString problem;
    const auto document = PdfDocument::open(path, &problem);
    if (!document) {
        std::fprintf(stderr, "velunor: the page drawing process cannot read the PDF: %s\n",
                     problem.toLocal8Bit().constData());
        return 2;
    }
    while (true) {
        Request request;
        // The job's end of the socket closing is the job being done.
        if (readAll(socket, &request, sizeof request, std::nullopt) != Read::Done)
            return 0;
        if (request.magic != kAsk)
            return 2;
        Answer answer;
        answer.page = request.page;
        const PdfPagePtr page = document->pageAt(request.page);
        QByteArray text;
        QImage picture;
        if (!page) {
            answer.status = Refused;
            text = "the document has no such page";
        } else if (const QString why = page->drawProblem(); !why.isEmpty()) {
            answer.status = Refused;
            text = why.toUtf8();
        } else {
            picture = page->thumbnail(page->bounds().size(), scale);
            if (picture.isNull()) {
                answer.status = NoArea;
            } else {
                picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
                answer.width = picture.width();
                answer.height = picture.height();
                answer.pixelRatio = picture.devicePixelRatio();
            }
        }
        text.truncate(kMaxText);
        answer.textBytes = quint32(text.size());
        if (!writeAll(socket, &answer, sizeof answer) ||
            !writeAll(socket, text.constData(), size_t(text.size())))
            return 0;
        for (int y = 0; y < answer.height; ++y)
            if (!writeAll(socket, picture.constScanLine(y), size_t(answer.width) * 4))
                return 0;
    }
}

// ---- the job's side

struct Pool::State {
    struct Worker {
        pid_t pid = -1;
        int socket = -1;
    };
    std::mutex mutex;
    std::condition_variable freed;
    std::deque<Worker*> idle;
    std::vector<std::unique_ptr<Worker>> workers;
    int live = 0;
    double scale = 1;

    // Ends a process that failed and says how it went: a process that closed its socket is
    // on its way out and gets a moment to say why, a stuck one is ended.
    static QString end(Worker& worker, bool stuck) {
        ::close(worker.socket);
        worker.socket = -1;
        int status = 0;
        if (!stuck)
            for (int i = 0; i < 100; ++i) {
                if (::waitpid(worker.pid, &status, WNOHANG) == worker.pid) {
                    worker.pid = -1;
                    return exitWords(status);
                }
                ::usleep(2000);
            }
        ::kill(worker.pid, SIGKILL);
        while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
        }
        worker.pid = -1;
        return stuck ? QString() : exitWords(status);
    }

    Drawn ask(Worker& worker, int index) {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::seconds(pageSeconds());
        const Request request{kAsk, index};
        auto ended = [&] {
            return Drawn{{},
                         QStringLiteral("the process drawing it ended unexpectedly (%1)")
                             .arg(end(worker, false))};
        };
        auto late = [&] {
            end(worker, true);
            return Drawn{{},
                         QStringLiteral("drawing it took longer than %1 seconds, so it was "
                                        "stopped")
                             .arg(pageSeconds())};
        };
        auto garbled = [&] {
            end(worker, true);
            return Drawn{{},
                         QStringLiteral("the process drawing it answered with something "
                                        "that is not the page")};
        };
        if (!writeAll(worker.socket, &request, sizeof request))
            return ended();
        // What a read that did not get its bytes costs the page; none when it got them.
        auto failed = [&](void* into, size_t size) -> std::optional<Drawn> {
            switch (readAll(worker.socket, into, size, deadline)) {
            case Read::Done:
                return std::nullopt;
            case Read::Ended:
                return ended();
            case Read::Late:
                return late();
            }
            return garbled();
        };
        Answer answer;
        if (auto why = failed(&answer, sizeof answer))
            return std::move(*why);
        if (answer.magic != kAnswer || answer.page != index || answer.textBytes > kMaxText)
            return garbled();
        QByteArray text(qsizetype(answer.textBytes), Qt::Uninitialized);
        if (!text.isEmpty())
            if (auto why = failed(text.data(), size_t(text.size())))
                return std::move(*why);
        if (answer.status == Refused)
            return {{},
                    text.isEmpty() ? QStringLiteral("it could not be drawn")
                                   : QString::fromUtf8(text)};
        if (answer.status == NoArea)
            return {};
        if (answer.status != Picture || answer.width <= 0 || answer.height <= 0 ||
            answer.width > kMaxSide || answer.height > kMaxSide ||
            qint64(answer.width) * answer.height > kMaxPixels ||
            !(answer.pixelRatio > 0 && answer.pixelRatio <= 16))
            return garbled();
        QImage picture(answer.width, answer.height, QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull())
            return garbled();
        const size_t row = size_t(answer.width) * 4;
        // Rows of a 32-bit picture follow one another without padding.
        if (auto why = failed(picture.bits(), row * size_t(answer.height)))
            return std::move(*why);
        picture.setDevicePixelRatio(answer.pixelRatio);
        return {std::move(picture), {}};
    }
};

Pool::Pool(int pdfFd, double scale, int count) : state_(std::make_unique<State>()) {
    state_->scale = scale;
    const std::string program = jobsProgram();
    if (program.empty() || count <= 0)
        return;
    // Out of the way of the descriptors the process finds its socket and file at.
    const int pdf = ::fcntl(pdfFd, F_DUPFD_CLOEXEC, 10);
    if (pdf < 0)
        return;
    const std::string parent = std::to_string(::getpid());
    const std::string scaleText = QByteArray::number(scale, 'g', 17).toStdString();
    const std::string socketText = std::to_string(kSocketFd), pdfText = std::to_string(kPdfFd);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // A job that ignores a hangup (nohup) has processes that do too.
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGXFSZ})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    for (int i = 0; i < count; ++i) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
            break;
        const int theirs = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
        ::close(ends[1]);
        if (theirs < 0) {
            ::close(ends[0]);
            break;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard output may be the job's PDF itself: the process never touches it.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, theirs, kSocketFd);
        posix_spawn_file_actions_adddup2(&actions, pdf, kPdfFd);
        // Nothing else of the job's reaches the process: the libraries open files without
        // close-on-exec (qpdf's fopen), and a pipe kept open would hold up whoever waits on it.
        posix_spawn_file_actions_addclosefrom_np(&actions, kPdfFd + 1);
        std::vector<char*> args{const_cast<char*>(program.c_str()),
                                const_cast<char*>(kWorkerArgument),
                                const_cast<char*>(socketText.c_str()),
                                const_cast<char*>(pdfText.c_str()),
                                const_cast<char*>(parent.c_str()),
                                const_cast<char*>(scaleText.c_str()),
                                nullptr};
        pid_t pid = -1;
        const int spawned =
            ::posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(theirs);
        if (spawned != 0) {
            ::close(ends[0]);
            break;
        }
        auto worker = std::make_unique<State::Worker>();
        worker->pid = pid;
        worker->socket = ends[0];
        state_->idle.push_back(worker.get());
        state_->workers.push_back(std::move(worker));
        ++state_->live;
    }
    posix_spawnattr_destroy(&attributes);
    ::close(pdf);
}

Pool::~Pool() {
    // Every process is idle or gone by now: closing its socket ends it, and the kill makes
    // sure of it.
    for (auto& worker : state_->workers) {
        if (worker->socket >= 0)
            ::close(worker->socket);
        if (worker->pid > 0) {
            ::kill(worker->pid, SIGKILL);
            int status = 0;
            while (::waitpid(worker->pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
}

int Pool::size() const {
    return int(state_->workers.size());
}

Drawn Pool::draw(int index) {
    State::Worker* worker = nullptr;
    {
        std::unique_lock lock(state_->mutex);
        state_->freed.wait(lock, [&] { return !state_->idle.empty() || state_->live == 0; });
        if (state_->idle.empty())
            return {{}, QStringLiteral("no page drawing process is left")};
        worker = state_->idle.front();
        state_->idle.pop_front();
    }
    Drawn drawn = state_->ask(*worker, index);
    {
        std::lock_guard lock(state_->mutex);
        if (worker->socket >= 0)
            state_->idle.push_back(worker);
        else
            --state_->live;
    }
    state_->freed.notify_all();
    return drawn;
}

} // namespace PageProcesses
