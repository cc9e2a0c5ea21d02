#include "cli/CommandLine.h"
#include "cli/PageProcesses.h"
#include "jobserver/JobServer.h"
#include "jobserver/JobServerPlace.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The window lives in a program of its own beside this one, so that a job loads only the
// libraries it uses.
std::string windowProgram() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    self[length] = '\0';
    std::string folder(self);
    folder.erase(folder.rfind('/'));
    for (const char* relative : {"/velunor-window"}) {
        const std::string candidate = folder + relative;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

int runWindow(char** argv) {
    const std::string program = windowProgram();
    if (program.empty()) {
        std::fputs("velunor: the app window is not installed (velunor-window is missing)\n",
                   stderr);
        return 1;
    }
    // The same process carries on as the window: its id, standard streams and arguments stay.
    execv(program.c_str(), argv);
    std::fprintf(stderr, "velunor: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return 1;
}

} // namespace

// The jobs' program: `velunor` starts it (in the same process) when a job may be named; what
// is not a job goes on to the window program.
int main(int argc, char** argv) {
    // The filter job's page drawing processes are this program, started by the job itself.
    if (argc >= 2 && std::strcmp(argv[1], PageProcesses::kWorkerArgument) == 0)
        return PageProcesses::workerMain(argc, argv);
    CommandLine::registerBuiltInCommands();
    // Started by the launcher as the job server: this process loads the libraries once, and
    // each job carries on below in a process forked from it, with the launcher's arguments.
    if (argc == 2 && std::strcmp(argv[1], JobServerPlace::serverArgument) == 0) {
        const JobServer::Outcome outcome = JobServer::serve(
            [](int, char** args) { return CommandLine::wantsCommandLine(args[1]); });
        if (!outcome.isJob)
            return outcome.status;
        argc = outcome.argc;
        argv = outcome.argv;
    }
    if (argc < 2 || !CommandLine::wantsCommandLine(argv[1]))
        return runWindow(argv);
    // Command-line jobs paint on QImage with QPainter and draw no text, which needs no
    // platform plugin and no font database: a core application starts several times faster.
    QCoreApplication app(argc, argv);
    // Standard output carries the job's result alone.
    Log::setEchoToStderr(true);
    // The raw bytes, not QCoreApplication::arguments(), which has already replaced what is
    // not UTF-8.
    return CommandLine::run(argc, argv);
}
