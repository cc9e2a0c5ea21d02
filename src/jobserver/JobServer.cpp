#include "jobserver/JobServer.h"

#include "jobserver/JobServerPlace.h"
#include "jobserver/JobServerProtocol.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace JobServer {
namespace {

using namespace JobServerProtocol;

// How long a server waits for a request before it stops; it looks at its socket this often.
constexpr int idleSeconds = 300;
constexpr int tickSeconds = 10;

// What a job's process keeps to its end (its arguments and environment point into it), held
// here so that leak checkers at exit still see it.
struct Kept;
Kept* kept = nullptr;

// The signal actions as the program started: what a job started directly would find (the
// sanitizers' handlers, say), before the server changed any.
struct sigaction initialActions[65];

struct Limit {
    int resource;
    rlimit value;
};

struct Request {
    std::uint64_t openStandard = 0;
    mode_t umask = 022;
    std::uint64_t ignored = 0;
    std::uint64_t blocked = 0;
    std::vector<Limit> limits;
    std::vector<std::string> args;
    std::vector<std::string> environment;
    int folder = -1;
    int standard[3] = {-1, -1, -1};
};

struct Kept {
    Request request;
    std::vector<char*> args;
    std::vector<char*> environment;
};

bool sendMessage(int socket, std::uint32_t tag, std::int32_t value) {
    const Message message{tag, value};
    return send(socket, &message, sizeof message, MSG_NOSIGNAL) == ssize_t(sizeof message);
}

class Reader {
public:
    explicit Reader(const std::vector<char>& bytes) : bytes_(bytes) {}
    bool number(std::uint64_t& out) {
        if (bytes_.size() - at_ < sizeof out)
            return false;
        std::memcpy(&out, bytes_.data() + at_, sizeof out);
        at_ += sizeof out;
        return true;
    }
    bool text(std::string& out) {
        std::uint64_t size = 0;
        if (!number(size) || size > bytes_.size() - at_)
            return false;
        out.assign(bytes_.data() + at_, std::size_t(size));
        at_ += std::size_t(size);
        return true;
    }
    bool texts(std::vector<std::string>& out) {
        std::uint64_t count = 0;
        if (!number(count) || count > (bytes_.size() - at_) / 8)
            return false;
        out.resize(std::size_t(count));
        for (std::string& each : out)
            if (!text(each) || each.find('\0') != std::string::npos)
                return false;
        return true;
    }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    const std::vector<char>& bytes_;
    std::size_t at_ = 0;
};

void closeRequest(Request& request) {
    for (int& fd : request.standard)
        if (fd >= 0)
            close(std::exchange(fd, -1));
    if (request.folder >= 0)
        close(std::exchange(request.folder, -1));
}

// The request, its descriptors included; false when it is not one.
bool readRequest(int socket, Request& request) {
    Header header{};
    char control[CMSG_SPACE(sizeof(int) * 4)] = {};
    iovec piece{&header, sizeof header};
    msghdr message{};
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    do
        got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC | MSG_WAITALL);
    while (got < 0 && errno == EINTR);
    std::vector<int> received;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            const auto* fds = reinterpret_cast<const int*>(CMSG_DATA(c));
            for (std::size_t i = 0; i < count; ++i)
                received.push_back(fds[i]);
        }
    auto refuse = [&] {
        for (int fd : received)
            close(fd);
        return false;
    };
    if (got != ssize_t(sizeof header) || (message.msg_flags & MSG_CTRUNC) ||
        header.magic != magic || header.length > maxRequest || received.empty())
        return refuse();
    std::vector<char> bytes(std::size_t(header.length));
    if (!JobServerProtocol::receiveFully(socket, bytes.data(), bytes.size()))
        return refuse();
    Reader reader(bytes);
    std::uint64_t umaskValue = 0, limitCount = 0;
    if (!reader.number(request.openStandard) || !reader.number(umaskValue) ||
        !reader.number(request.ignored) || !reader.number(request.blocked) ||
        !reader.number(limitCount) || limitCount > std::uint64_t(maxLimits))
        return refuse();
    request.umask = mode_t(umaskValue & 0777);
    for (std::uint64_t i = 0; i < limitCount; ++i) {
        std::uint64_t resource = 0, soft = 0, hard = 0;
        if (!reader.number(resource) || !reader.number(soft) || !reader.number(hard) ||
            resource >= RLIMIT_NLIMITS)
            return refuse();
        request.limits.push_back({int(resource), {rlim_t(soft), rlim_t(hard)}});
    }
    if (!reader.texts(request.args) || request.args.size() < 2 ||
        !reader.texts(request.environment) || !reader.atEnd())
        return refuse();
    std::size_t wantedFds = 1;
    for (int i = 0; i < 3; ++i)
        wantedFds += (request.openStandard >> i) & 1;
    if (received.size() != wantedFds)
        return refuse();
    struct stat info {};
    if (fstat(received[0], &info) != 0 || !S_ISDIR(info.st_mode))
        return refuse();
    request.folder = received[0];
    std::size_t next = 1;
    for (int i = 0; i < 3; ++i)
        if ((request.openStandard >> i) & 1)
            request.standard[i] = received[next++];
    return true;
}

// Whether this process may set every limit asked: a hard limit above its own needs a
// privilege it has not.
bool limitsAllowed(const Request& request) {
    for (const Limit& limit : request.limits) {
        rlimit mine{};
        if (getrlimit(limit.resource, &mine) != 0)
            return false;
        if (limit.value.rlim_cur > limit.value.rlim_max)
            return false;
        if (mine.rlim_max != RLIM_INFINITY &&
            (limit.value.rlim_max == RLIM_INFINITY || limit.value.rlim_max > mine.rlim_max))
            return false;
    }
    return true;
}

// In the job's process: takes on the launcher's state. False when some part could not be.
bool takeOn(Request& request) {
    if (fchdir(request.folder) != 0)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (request.standard[i] >= 0) {
            if (dup2(request.standard[i], i) != i)
                return false;
        } else {
            close(i);
        }
    }
    for (const Limit& limit : request.limits)
        if (setrlimit(limit.resource, &limit.value) != 0)
            return false;
    umask(request.umask);
    // Never destroyed: what runs at exit may still read the environment.
    std::vector<char*>& environment = kept->environment;
    for (std::string& entry : request.environment)
        environment.push_back(entry.data());
    environment.push_back(nullptr);
    environ = environment.data();
    for (int signal = 1; signal <= 64 && signal < NSIG; ++signal) {
        if (signal == SIGKILL || signal == SIGSTOP)
            continue;
        struct sigaction action = initialActions[signal];
        if ((request.ignored >> (signal - 1)) & 1) {
            action = {};
            action.sa_handler = SIG_IGN;
            sigemptyset(&action.sa_mask);
        }
        sigaction(signal, &action, nullptr); // the C library's own signals refuse, and stay
    }
    return true;
}

void applyMask(const Request& request) {
    sigset_t mask;
    sigemptyset(&mask);
    for (int signal = 1; signal <= 64 && signal < NSIG; ++signal)
        if ((request.blocked >> (signal - 1)) & 1)
            sigaddset(&mask, signal);
    sigprocmask(SIG_SETMASK, &mask, nullptr);
}

bool sendDescriptor(int socket, int fd) {
    char byte = 'C';
    iovec piece{&byte, 1};
    char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* rights = CMSG_FIRSTHDR(&message);
    rights->cmsg_level = SOL_SOCKET;
    rights->cmsg_type = SCM_RIGHTS;
    rights->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(rights), &fd, sizeof fd);
    return sendmsg(socket, &message, MSG_NOSIGNAL) == 1;
}

int receiveDescriptor(int socket) {
    char byte = 0;
    iovec piece{&byte, 1};
    char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &piece;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n = 0;
    do
        n = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    while (n < 0 && errno == EINTR);
    cmsghdr* rights = CMSG_FIRSTHDR(&message);
    if (n != 1 || !rights || rights->cmsg_type != SCM_RIGHTS ||
        rights->cmsg_len != CMSG_LEN(sizeof(int)))
        return -1;
    int fd = -1;
    std::memcpy(&fd, CMSG_DATA(rights), sizeof fd);
    return fd;
}

// The spare supervisor of the next request, made before the request comes so that no fork
// waits for it: it forks its job's process at once, then accepts a connection from the same
// user, tells the server (which makes the next spare), and hands the connection to the job,
// which reads the request and takes on the launcher's state. Answers in the job's process,
// never returns in its own.
Outcome supervise(int listening, int accepted, pid_t server, bool (*acceptsJob)(int, char**)) {
    // A spare dies with its server (no one would make the next one); once it has a request
    // it lives to the end of its job.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != server)
        _exit(0);
    int handshake[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, handshake) != 0)
        _exit(0);
    sigset_t childSignal;
    sigemptyset(&childSignal);
    sigaddset(&childSignal, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childSignal, nullptr);
    const int ended = signalfd(-1, &childSignal, SFD_CLOEXEC | SFD_NONBLOCK);
    const pid_t supervisor = getpid();
    const pid_t job = ended < 0 ? -1 : fork();
    if (job < 0)
        _exit(0);
    if (job == 0) {
        // The job dies with its supervisor, which the launcher's going away ends.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != supervisor)
            _exit(0);
        close(listening);
        close(accepted);
        close(ended);
        close(handshake[0]);
        const int talk = handshake[1];
        const int client = receiveDescriptor(talk);
        kept = new Kept;
        Request& request = kept->request;
        if (client < 0 || !readRequest(client, request))
            _exit(0);
        close(client);
        std::vector<char*>& args = kept->args;
        for (std::string& arg : request.args)
            args.push_back(arg.data());
        args.push_back(nullptr);
        const int argc = int(request.args.size());
        char answer =
            limitsAllowed(request) && takeOn(request) && acceptsJob(argc, args.data()) ? 'Y' : 'R';
        closeRequest(request);
        if (write(talk, &answer, 1) != 1 || answer != 'Y')
            _exit(0);
        char go = 0;
        if (read(talk, &go, 1) != 1 || go != 'G')
            _exit(0);
        close(talk);
        program_invocation_name = args[0];
        const char* slash = std::strrchr(args[0], '/');
        program_invocation_short_name = const_cast<char*>(slash ? slash + 1 : args[0]);
        applyMask(request);
        return {true, 0, argc, args.data()};
    }
    close(handshake[1]);
    const int talk = handshake[0];
    int client = -1;
    while (client < 0) {
        client = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            kill(job, SIGKILL);
            _exit(0);
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        if (getsockopt(client, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
            peer.uid != getuid()) {
            close(client);
            client = -1;
        }
    }
    close(listening);
    prctl(PR_SET_PDEATHSIG, 0);
    (void)!write(accepted, "A", 1);
    close(accepted);
    const timeval patience{30, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    char answer = 0;
    if (!sendDescriptor(talk, client) || read(talk, &answer, 1) != 1 || answer != 'Y' ||
        !sendMessage(client, Started, job) || write(talk, "G", 1) != 1) {
        if (answer == 'R')
            sendMessage(client, RunItYourself, 0);
        kill(job, SIGKILL);
        waitpid(job, nullptr, 0);
        _exit(0);
    }
    close(talk);
    const timeval forever{0, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &forever, sizeof forever);
    for (;;) {
        pollfd watched[2] = {{client, POLLIN, 0}, {ended, POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            kill(job, SIGKILL);
            break;
        }
        if (watched[1].revents) {
            signalfd_siginfo info{};
            while (read(ended, &info, sizeof info) == ssize_t(sizeof info)) {
            }
            int status = 0;
            if (waitpid(job, &status, WNOHANG) == job) {
                if (WIFSIGNALED(status))
                    sendMessage(client, Killed, WTERMSIG(status));
                else
                    sendMessage(client, Exited, WEXITSTATUS(status));
                _exit(0);
            }
        }
        if (watched[0].revents) {
            Message message{};
            const ssize_t n = recv(client, &message, sizeof message, MSG_WAITALL);
            if (n == ssize_t(sizeof message) && message.tag == Signal && isRelayed(message.value)) {
                kill(job, message.value);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // The launcher went away (killed, say): its job goes with it.
            kill(job, SIGKILL);
            break;
        }
    }
    waitpid(job, nullptr, 0);
    _exit(0);
}

bool sameFile(const char* path, const struct stat& known) {
    struct stat now {};
    return lstat(path, &now) == 0 && now.st_dev == known.st_dev && now.st_ino == known.st_ino;
}

bool programGone() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return false;
    self[n] = '\0';
    const char* deleted = " (deleted)";
    return std::size_t(n) > std::strlen(deleted) &&
           std::strcmp(self + n - std::strlen(deleted), deleted) == 0;
}

} // namespace

Outcome serve(bool (*acceptsJob)(int, char**)) {
    for (int signal = 1; signal <= 64 && signal < NSIG; ++signal)
        sigaction(signal, nullptr, &initialActions[signal]);
    std::uint64_t key = 0;
    char folder[PATH_MAX];
    char socketPath[sizeof(sockaddr_un::sun_path)];
    char lockPath[PATH_MAX];
    if (!JobServerPlace::wanted(environ) || !JobServerPlace::key("/proc/self/exe", environ, key) ||
        !JobServerPlace::folder(folder, true) ||
        !JobServerPlace::paths(folder, key, socketPath, lockPath))
        return {false, 1};
    // One server a key: the lock is held for the server's life, and only its holder may
    // replace a socket left by one that died.
    const int lock = open(lockPath, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0)
        return {false, 0};
    unlink(socketPath);
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath, std::strlen(socketPath) + 1);
    if (listening < 0 ||
        bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listening, 128) != 0)
        return {false, 1};
    struct stat bound {};
    lstat(socketPath, &bound);
    // The lock file names the server, for whoever wants to see which process serves.
    char pid[32];
    const int pidLength = std::snprintf(pid, sizeof pid, "%d\n", int(getpid()));
    if (ftruncate(lock, 0) != 0 || write(lock, pid, std::size_t(pidLength)) != pidLength)
        return {false, 1};
    // Supervisors are reaped by the system; each waits for its own job.
    signal(SIGCHLD, SIG_IGN);
    // The spare: a supervisor and its job's process waiting for the next request. Its pipe
    // says when it took one (or, at its end, that it died).
    const pid_t server = getpid();
    pid_t spare = -1;
    int spareSays = -1;
    int idle = 0;
    for (;;) {
        if (spareSays < 0) {
            int pipeEnds[2];
            if (pipe2(pipeEnds, O_CLOEXEC) == 0) {
                spare = fork();
                if (spare == 0) {
                    close(lock);
                    close(pipeEnds[0]);
                    signal(SIGCHLD, SIG_DFL);
                    return supervise(listening, pipeEnds[1], server, acceptsJob);
                }
                close(pipeEnds[1]);
                if (spare > 0)
                    spareSays = pipeEnds[0];
                else
                    close(pipeEnds[0]);
            }
        }
        pollfd watched{spareSays, POLLIN, 0};
        const int ready = poll(&watched, spareSays < 0 ? 0 : 1, tickSeconds * 1000);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready > 0) {
            char said = 0;
            const bool took = read(spareSays, &said, 1) == 1;
            close(std::exchange(spareSays, -1));
            if (took)
                idle = 0;
            else
                poll(nullptr, 0, 100); // it died waiting: no storm of forks if that repeats
            continue;
        }
        if (ready == 0) {
            idle += tickSeconds;
            // Stop when idle, when the socket was removed or replaced under us, or when the
            // program was (a rebuilt or uninstalled one is never served again).
            if (idle >= idleSeconds || !sameFile(socketPath, bound) || programGone())
                break;
        }
    }
    if (spare > 0 && spareSays >= 0)
        kill(spare, SIGKILL);
    if (sameFile(socketPath, bound))
        unlink(socketPath);
    return {false, 0};
}

} // namespace JobServer
