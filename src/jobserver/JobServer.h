#pragma once

// The job server: velunor-jobs started by the launcher with the hidden argument, its libraries
// loaded and relocated once, forks a process per job instead of loading them again. Per
// request a small supervisor forks the job, relays the launcher's signals to it, kills it when
// the launcher goes away and sends back how it ended. The job process takes over the
// launcher's arguments, environment, working folder, umask, limits, signal state and standard
// descriptors, and then runs like the jobs' program started directly.
namespace JobServer {

struct Outcome {
    bool isJob = false; // true in a job's process: run argv as the jobs' program would
    int status = 0;     // in the server when it stops: its exit status
    int argc = 0;
    char** argv = nullptr;
};

// `acceptsJob` answers, in the job's process once it has the launcher's state, whether the
// arguments are a job (else the launcher runs the program itself, e.g. for the window).
// Must be called before any thread is started.
Outcome serve(bool (*acceptsJob)(int argc, char** argv));

} // namespace JobServer
