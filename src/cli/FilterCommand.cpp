/*
 * Turns every page of a PDF into one filtered picture and writes those pictures as the pages of a
 * new PDF. command() registers the job, and run() parses its arguments with the option table from
 * that same registration. run() settles the command line and the output path first, then opens the
 * source, and hands StreamedPdf a callback that makes a single page by its index. That callback
 * gets its picture from a helper process or draws it here, and both ways then share the
 * empty-picture check, the filter and the encoding. Every early return goes through usageError()
 * or failure(), so a refused job ends with a message on standard error.
 */
#include "cli/FilterCommand.h"

#include "cli/PageProcesses.h"
#include "cli/Progress.h"
#include "cli/StreamedPdf.h"

#include "platform/DisplayScale.h"
#include "platform/ImageFilters.h"
#include "platform/PdfDocument.h"
#include "platform/PdfStreamWriter.h"
#include "platform/TerminalText.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTextStream>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace FilterCommand {

namespace {

const QString kUsage = QStringLiteral("velunor filter NAME IN.pdf --out OUT.pdf [--json]");

// For a command line that cannot be understood: the usage and the filter names follow the message.
// The names come from ImageFilters, which also decides what run() accepts.
int usageError(const QString& message) {
    QTextStream(stderr) << "velunor filter: " << message << "\nusage: " << kUsage
                        << "\n  NAME is one of: "
                        << ImageFilters::commandNames().join(QStringLiteral(", ")) << '\n';
    return CommandLine::Failed;
}

// For a command line that was understood but could not be carried out, so the usage is left out.
int failure(const QString& message) {
    QTextStream(stderr) << "velunor filter: " << message << '\n';
    return CommandLine::Failed;
}

// Documents shorter than this finish before a bar would be read.
constexpr int kPagesForProgress = 4;

int run(const QStringList& args) {
    const CommandLine::ParsedOptions parsed = CommandLine::parseOptions(
        args, command().options, {.missingValueWords = QStringLiteral("needs a file name")});
    if (const CommandLine::OptionProblem* problem = parsed.problem())
        return usageError(problem->message());
    const QStringList& positional = parsed.positional;
    const QString out = parsed.value(QStringLiteral("out"));
    const bool json = parsed.switches.contains(QStringLiteral("json"));
    if (positional.size() != 2)
        return usageError(QStringLiteral("name a filter and one PDF"));
    // Empty for an unknown name; the check below is what allows *kind to be read further down.
    const auto kind = ImageFilters::fromCommandName(positional[0]);
    if (!kind)
        return usageError(QStringLiteral("unknown filter '%1'").arg(positional[0]));
    const QString in = positional[1];
    if (out.isEmpty())
        return usageError(QStringLiteral("--out OUT.pdf is required"));
    if (json && out == QLatin1String("-"))
        return usageError(QStringLiteral("--json reports a written file; with --out - the PDF "
                                         "itself is the result"));
    // Asked before the source is opened, so an output that cannot be written costs no drawing.
    if (const QString problem = CommandLine::outputProblem(out, QStringLiteral("pdf"));
        !problem.isEmpty())
        return failure(problem);
    // For messages only; the file itself is still reached through the unchanged path in `in`.
    const QString name = TerminalText::fileName(in);
    if (!QFileInfo::exists(in))
        return failure(QStringLiteral("%1: no such file").arg(name));
    // The file opened once: the job and its drawing processes read the same file, whatever
    // the name leads to meanwhile.
    const int fd = ::open(QFile::encodeName(in).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Declared before the document and the pool, so it is destroyed after them and the descriptor
    // stays open for as long as they exist. It also covers each return below.
    const auto closeFd = qScopeGuard([fd] {
        if (fd >= 0)
            ::close(fd);
    });
    // Without a descriptor the plain name is tried, and PdfDocument::open() then words the reason
    // if that fails too.
    const QString readFrom = fd >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(fd) : in;
    QString problem;
    const auto source = PdfDocument::open(readFrom, &problem);
    if (!source)
        return failure(QStringLiteral("%1: not a PDF that can be read (%2)").arg(name, problem));
    if (source->pageCount() == 0)
        return failure(QStringLiteral("%1 has no pages").arg(name));

    // Each page as the editor re-tones it: drawn once at its media box size and the display's
    // scale, filtered and encoded on the workers, and written as soon as it and every earlier
    // page are done. At most a few pages are held at once, however long the document.
    const double scale = DisplayScale::scale();
    const QList<PdfPagePtr> pages = source->pages();
    // Qt PDF draws one page at a time in a process, so the pages are drawn in processes of
    // their own when there are enough of them; the budget is then counted there too.
    std::optional<PageProcesses::Pool> processes;
    // Each process gets at least two pages, and fewer than two processes count as none. Three
    // pages give 3 / 2 = 1, so the answer is 0 and they are drawn here; ten pages on four cores,
    // with no cap set, give min(4, 5) = 4.
    if (const int wanted = PageProcesses::processesFor(int(pages.size())); wanted > 0)
        processes.emplace(fd, scale, wanted);
    // The pool stays empty when the helper program is not found, the descriptor cannot be
    // duplicated or the first process does not start. Its draw() would then refuse every page, so
    // dropping it sends the pages down the in-process branch instead.
    if (processes && processes->size() == 0)
        processes.reset();
    std::optional<CommandLine::Progress> progress;
    if (pages.size() >= kPagesForProgress)
        progress.emplace(QStringLiteral("pages"), int(pages.size()));
    CommandLine::StreamedPdf pdf(out);
    if (const QString problem = pdf.openProblem(); !problem.isEmpty())
        return failure(problem);
    // Makes page i, counted from 0, while messages count from 1. The answer holds either the
    // encoded page or the reason there is none. Captures are by reference, which works because
    // write() below is called while all these locals still exist.
    const auto filtered = [&](int i) -> CommandLine::StreamedPage {
        const PdfPagePtr& page = pages[i];
        QImage picture;
        // draw() waits for an idle process. A page without an area comes back as a null picture
        // and no problem text, so it is caught by the check after this branch.
        if (processes) {
            PageProcesses::Drawn drawn = processes->draw(i);
            if (!drawn.problem.isEmpty())
                return {std::nullopt, QStringLiteral("page %1 could not be filtered: %2")
                                          .arg(i + 1)
                                          .arg(drawn.problem)};
            picture = std::move(drawn.picture);
        } else {
            // Asked before drawing, in the same order as the helper process does it, so a page is
            // refused with the same reason either way.
            if (const QString why = page->drawProblem(); !why.isEmpty())
                return {std::nullopt,
                        QStringLiteral("page %1 could not be filtered: %2").arg(i + 1).arg(why)};
            picture = page->thumbnail(page->bounds().size(), scale);
        }
        if (picture.isNull())
            return {std::nullopt, QStringLiteral("page %1 could not be filtered: it has no "
                                                 "area to draw (%2 × %3 points)")
                                      .arg(i + 1)
                                      .arg(page->bounds().width())
                                      .arg(page->bounds().height())};
        QString why;
        // The page size handed over is the original one in points, not the picture's size in
        // pixels.
        auto made = PdfStreamWriter::encode(ImageFilters::apply(*kind, picture),
                                            page->bounds().size(), &why);
        if (!made)
            return {std::nullopt,
                    QStringLiteral("page %1 could not be filtered: %2").arg(i + 1).arg(why)};
        return {std::move(made), {}};
    };
    if (!pdf.write(int(pages.size()), 2, filtered, progress ? &*progress : nullptr))
        return failure(pdf.problem());
    // Reads "PDF, 1 page, sepia" or "PDF, 3 pages, sepia".
    const QString kind_ = QStringLiteral("PDF, %1 page%2, %3")
                              .arg(pdf.pageCount())
                              .arg(pdf.pageCount() == 1 ? "" : "s")
                              .arg(ImageFilters::commandName(*kind));
    return pdf.deliver(QStringLiteral("filter"), kind_,
                       json ? std::optional(QJsonObject{
                                  {QStringLiteral("file"), out},
                                  {QStringLiteral("format"), QStringLiteral("PDF")},
                                  {QStringLiteral("pages"), pdf.pageCount()},
                                  {QStringLiteral("filter"), ImageFilters::commandName(*kind)},
                                  {QStringLiteral("bytes"), pdf.bytesWritten()}})
                            : std::nullopt);
}

} // namespace

// The list of filter names near the end feeds shell completion only; run() asks ImageFilters
// instead. A new filter therefore has to be added to that list, and to the summary, by hand.
CommandLine::Command command() {
    return {
        QStringLiteral("filter"),
        kUsage,
        QStringLiteral("re-tone every page of a PDF as the editor does (grayscale, sepia, "
                       "chrome, noir, clean); - is standard output"),
        run,
        {{QStringLiteral("out"),
          QStringLiteral("OUT.pdf"),
          QStringLiteral("the PDF to write; - is standard output"),
          {},
          true},
         {QStringLiteral("json"),
          {},
          QStringLiteral("report the written file as JSON (file, format, pages, filter, bytes)")}},
        {QStringLiteral("velunor filter sepia letter.pdf --out letter-sepia.pdf"),
         QStringLiteral("velunor filter clean letter.pdf --out letter-clean.pdf --json")},
        {QStringLiteral("grayscale"), QStringLiteral("sepia"), QStringLiteral("chrome"),
         QStringLiteral("noir"), QStringLiteral("clean")},
        true};
}

} // namespace FilterCommand
