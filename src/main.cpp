// The `velunor` command: it loads nothing but the C library and becomes, in the same process,
// the window program when it is given no arguments, else the jobs' program (which goes on to
// the window for a file or an option of the window's). Each loads only the libraries it uses.
//
// A job is first offered to the user's job server (src/jobserver), a velunor-jobs that has
// already loaded its libraries and forks a process per job; this process then only relays
// signals and takes on the job's ending. Whenever the server is not there or not to be trusted,
// or says no, the job runs here exactly as without it, and a server is started for next time.
#include "jobserver/JobServerPlace.h"
#include "jobserver/JobServerProtocol.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace JobServerProtocol;

// The programs sit beside this one in the build tree and in ../libexec once installed. Plain C
// strings: the C++ library would be one more library to load.
bool locate(const char* name, char (&path)[PATH_MAX]) {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return false;
    self[length] = '\0';
    if (char* slash = std::strrchr(self, '/'))
        *slash = '\0';
    static const char* const folders[] = {"/", "/../libexec/"};
    for (const char* folder : folders) {
        const int n = std::snprintf(path, sizeof path, "%s%s%s", self, folder, name);
        if (n > 0 && n < int(sizeof path) && access(path, X_OK) == 0)
            return true;
    }
    return false;
}

// A growing byte buffer on malloc.
struct Buffer {
    char* data = nullptr;
    std::size_t size = 0;
    std::size_t capacity = 0;
    bool failed = false;

    void append(const void* bytes, std::size_t count) {
        if (failed)
            return;
        if (size + count > capacity) {
            std::size_t grown = capacity ? capacity * 2 : 4096;
            while (grown < size + count)
                grown *= 2;
            if (grown > maxRequest) {
                failed = true;
                return;
            }
            char* larger = static_cast<char*>(std::realloc(data, grown));
            if (!larger) {
                failed = true;
                return;
            }
            data = larger;
            capacity = grown;
        }
        std::memcpy(data + size, bytes, count);
        size += count;
    }
    void number(std::uint64_t value) { append(&value, sizeof value); }
    void text(const char* value) {
        const std::size_t length = std::strlen(value);
        number(length);
        append(value, length);
    }
};

bool receiveMessage(int socket, Message& message) {
    return JobServerProtocol::receiveFully(socket, &message, sizeof message);
}

// The request of this process's job (see JobServerProtocol.h), sent with its descriptors.
bool sendRequest(int socket, int argc, char** argv) {
    Buffer body;
    std::uint64_t open = 0;
    int fds[4];
    int fdCount = 0;
    const int folder = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    fds[fdCount++] = folder;
    for (int fd = 0; fd < 3; ++fd)
        if (fcntl(fd, F_GETFD) >= 0) {
            open |= 1u << fd;
            fds[fdCount++] = fd;
        }
    body.number(open);
    const mode_t mask = umask(0);
    umask(mask);
    body.number(mask);
    std::uint64_t ignored = 0, blocked = 0;
    sigset_t blockedSet;
    sigprocmask(SIG_BLOCK, nullptr, &blockedSet);
    for (int signal = 1; signal <= 64 && signal < NSIG; ++signal) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) == 0 && !(action.sa_flags & SA_SIGINFO) &&
            action.sa_handler == SIG_IGN)
            ignored |= std::uint64_t(1) << (signal - 1);
        if (sigismember(&blockedSet, signal) == 1)
            blocked |= std::uint64_t(1) << (signal - 1);
    }
    body.number(ignored);
    body.number(blocked);
    body.number(RLIMIT_NLIMITS);
    for (int resource = 0; resource < RLIMIT_NLIMITS; ++resource) {
        rlimit limit{};
        getrlimit(__rlimit_resource(resource), &limit);
        body.number(std::uint64_t(resource));
        body.number(limit.rlim_cur);
        body.number(limit.rlim_max);
    }
    body.number(std::uint64_t(argc));
    for (int i = 0; i < argc; ++i)
        body.text(argv[i]);
    std::uint64_t entries = 0;
    for (char** entry = environ; entry && *entry; ++entry)
        ++entries;
    body.number(entries);
    for (char** entry = environ; entry && *entry; ++entry)
        body.text(*entry);
    bool sent = false;
    if (!body.failed) {
        Header header{magic, 0, body.size};
        iovec piece{&header, sizeof header};
        char control[CMSG_SPACE(sizeof fds)] = {};
        msghdr message{};
        message.msg_iov = &piece;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * fdCount);
        cmsghdr* rights = CMSG_FIRSTHDR(&message);
        rights->cmsg_level = SOL_SOCKET;
        rights->cmsg_type = SCM_RIGHTS;
        rights->cmsg_len = CMSG_LEN(sizeof(int) * fdCount);
        std::memcpy(CMSG_DATA(rights), fds, sizeof(int) * fdCount);
        ssize_t n = 0;
        do
            n = sendmsg(socket, &message, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        sent = n == ssize_t(sizeof header) &&
               JobServerProtocol::sendFully(socket, body.data, body.size);
    }
    close(folder);
    std::free(body.data);
    return sent;
}

int relayed = -1; // the connection the signal handler writes to

void relaySignal(int signal) {
    const int saved = errno;
    const Message message{Signal, signal};
    send(relayed, &message, sizeof message, MSG_NOSIGNAL | MSG_DONTWAIT);
    errno = saved;
}

// Ends this process as the job ended: its status, or its signal with the default action, so a
// shell sees 128 + n.
[[noreturn]] void endAs(const Message& ending) {
    if (ending.tag == Exited)
        _exit(ending.value & 0xff);
    const int signal = ending.value;
    // The job has already dumped its core where the system wanted it; this one would be
    // a second, of the launcher.
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

enum class Offer { NoServer, Declined };

// Offers the job to the server; returns only when it did not take it.
Offer offer(const char* jobs, int argc, char** argv, char (&lockPath)[PATH_MAX]) {
    std::uint64_t key = 0;
    char folder[PATH_MAX];
    char socketPath[sizeof(sockaddr_un::sun_path)];
    if (!JobServerPlace::wanted(environ) || !JobServerPlace::key(jobs, environ, key) ||
        !JobServerPlace::folder(folder, true) ||
        !JobServerPlace::paths(folder, key, socketPath, lockPath))
        return Offer::Declined;
    const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0)
        return Offer::Declined;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath, std::strlen(socketPath) + 1);
    if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const bool absent = errno == ENOENT || errno == ECONNREFUSED;
        close(server);
        return absent ? Offer::NoServer : Offer::Declined;
    }
    // Only a server of this user is trusted with the job.
    ucred peer{};
    socklen_t size = sizeof peer;
    const timeval patience{30, 0};
    Message answer{};
    if (getsockopt(server, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid() ||
        setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience) != 0 ||
        !sendRequest(server, argc, argv) || !receiveMessage(server, answer) ||
        answer.tag != Started) {
        close(server);
        return Offer::Declined;
    }
    // The job runs: from here on this process only passes signals on and waits for the end.
    const timeval forever{0, 0};
    setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &forever, sizeof forever);
    relayed = server;
    for (int signal = 1; signal < 32; ++signal) {
        if (!isRelayed(signal))
            continue;
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) != 0 || action.sa_handler == SIG_IGN)
            continue; // ignored here, and so in the job
        action = {};
        action.sa_handler = relaySignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    Message ending{};
    while (receiveMessage(server, ending))
        if (ending.tag == Exited || ending.tag == Killed)
            endAs(ending);
    std::fputs("velunor: the job server stopped before the job ended\n", stderr);
    _exit(2);
}

// Starts a server in the background for the next jobs: detached from this process (its own
// session, none of our descriptors, /dev/null for 0, 1, 2) so that no one waits on it, and
// with only the environment that acts while it loads.
void startServer(const char* jobs) {
    const pid_t child = fork();
    if (child < 0)
        return;
    if (child > 0) {
        waitpid(child, nullptr, 0);
        return;
    }
    if (fork() != 0)
        _exit(0);
    setsid();
    for (int fd = 0; fd < 1024 || fd < int(sysconf(_SC_OPEN_MAX)); ++fd)
        close(fd);
    const int null = open("/dev/null", O_RDWR);
    if (null != 0 || dup2(0, 1) != 1 || dup2(0, 2) != 2)
        _exit(127);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int signal = 1; signal < NSIG; ++signal)
        std::signal(signal, SIG_DFL);
    if (chdir("/") != 0)
        _exit(127);
    umask(077);
    char* environment[256];
    int count = 0;
    for (char** entry = environ; entry && *entry; ++entry)
        if (JobServerPlace::actsAtLoad(*entry) ||
            JobServerPlace::startsWith(*entry, "XDG_RUNTIME_DIR=")) {
            if (count == 255)
                _exit(127); // it would not find its own key
            environment[count++] = *entry;
        }
    environment[count] = nullptr;
    char argument[64];
    std::snprintf(argument, sizeof argument, "%s", JobServerPlace::serverArgument);
    char program[PATH_MAX];
    std::snprintf(program, sizeof program, "%s", jobs);
    char* const args[] = {program, argument, nullptr};
    execve(jobs, args, environment);
    _exit(127);
}

} // namespace

int main(int argc, char** argv) {
    const char* name = argc < 2 ? "velunor-window" : "velunor-jobs";
    char path[PATH_MAX];
    if (!locate(name, path)) {
        std::fprintf(stderr, "velunor: %s is missing, so velunor is not installed whole\n", name);
        return 1;
    }
    char lockPath[PATH_MAX];
    if (argc >= 2 && offer(path, argc, argv, lockPath) == Offer::NoServer)
        startServer(path);
    execv(path, argv);
    std::fprintf(stderr, "velunor: cannot start %s: %s\n", path, std::strerror(errno));
    return 1;
}
