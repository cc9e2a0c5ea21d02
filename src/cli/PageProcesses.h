#pragma once

#include <QImage>
#include <QString>
#include <memory>

// Pages of a PDF drawn in processes of their own. Qt PDF draws one page at a time in a
// process, whatever the threads, so a job that draws many pages starts a few copies of the
// jobs' program, each of which opens the same file and draws the pages it is asked for at the
// size they are written, handing their pixels back over a socket. A process that dies or
// stalls on a page costs that page, never the job.
namespace PageProcesses {

// The argument that makes the jobs' program a drawing process. It is no job: it is not
// listed anywhere, and a process not started by a job is told so.
inline constexpr char kWorkerArgument[] = "--velunor-draw-pages";

// The drawing process itself (argv[1] is kWorkerArgument); answers its exit status.
int workerMain(int argc, char** argv);

// How long a page may take before its process is taken to be stuck and is ended:
// VELUNOR_PAGE_SECONDS when set to a whole number of seconds, else two minutes.
int pageSeconds();

// What drawing a page gave: its picture, or why there is none. A null picture without a
// problem is a page with no area to draw.
struct Drawn {
    QImage picture;
    QString problem;
};

// A set of drawing processes for one opened PDF.
class Pool {
public:
    // Starts up to `count` processes drawing the PDF open at `pdfFd` at `scale` pixels a
    // point; fewer, or none, when they cannot be started.
    Pool(int pdfFd, double scale, int count);
    ~Pool(); // ends every process and waits for it
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    int size() const;
    // Page `index` (from 0) drawn by the next free process, waiting for one. Safe on any
    // thread. A page past the drawing budget comes back with the budget's reason.
    Drawn draw(int index);

    struct State;

private:
    std::unique_ptr<State> state_;
};

// How many processes are worth starting for `pages` pages: none when one would do (the job
// then draws in its own process), else up to the cores it may use; VELUNOR_PAGE_PROCESSES
// caps them (1 draws in the job's own process).
int processesFor(int pages);

} // namespace PageProcesses
