#include "cli/FilterCommand.h"

#include "cli/Progress.h"

#include "platform/ParallelMap.h"
#include "platform/DisplayScale.h"
#include "platform/ImageFilters.h"
#include "platform/PdfDocument.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QTextStream>
#include <optional>
#include <unistd.h>

namespace FilterCommand {

namespace {

const QString kUsage = QStringLiteral("velunor filter NAME IN.pdf --out OUT.pdf [--json]");

int usageError(const QString& message) {
    QTextStream(stderr) << "velunor filter: " << message << "\nusage: " << kUsage
                        << "\n  NAME is one of: " << ImageFilters::commandNames().join(QStringLiteral(", "))
                        << '\n';
    return CommandLine::Failed;
}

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
    const auto kind = ImageFilters::fromCommandName(positional[0]);
    if (!kind)
        return usageError(QStringLiteral("unknown filter '%1'").arg(positional[0]));
    const QString in = positional[1];
    if (out.isEmpty())
        return usageError(QStringLiteral("--out OUT.pdf is required"));
    if (json && out == QLatin1String("-"))
        return usageError(QStringLiteral("--json reports a written file; with --out - the PDF "
                                         "itself is the result"));
    if (const QString problem = CommandLine::outputProblem(out, QStringLiteral("pdf"));
        !problem.isEmpty())
        return failure(problem);
    if (!QFileInfo(in).isFile())
        return failure(QStringLiteral("%1: no such file").arg(in));
    QString problem;
    const auto source = PdfDocument::open(in, &problem);
    if (!source)
        return failure(QStringLiteral("%1: not a PDF that can be read (%2)").arg(in, problem));
    if (source->pageCount() == 0)
        return failure(QStringLiteral("%1 has no pages").arg(in));

    // Each page as the editor re-tones it: its picture at the media box size and the display's
    // scale, filtered, made a page of its own. Pages go through the pool side by side; the
    // filter splits each page across the cores too.
    const double scale = DisplayScale::scale();
    const QList<PdfPagePtr> pages = source->pages();
    std::optional<CommandLine::Progress> progress;
    if (pages.size() >= kPagesForProgress)
        progress.emplace(QStringLiteral("pages"), int(pages.size()));
    const QList<PdfPagePtr> filtered = Dispatch::mapped<QList<PdfPagePtr>>(pages, [&](const PdfPagePtr& page) {
        const QImage picture = page->thumbnail(page->bounds().size(), scale);
        PdfPagePtr made = PdfPage::fromImage(ImageFilters::apply(*kind, picture));
        if (progress)
            progress->step();
        return made;
    });
    PdfDocument document;
    for (int i = 0; i < filtered.size(); ++i) {
        if (!filtered[i])
            return failure(QStringLiteral("page %1 could not be filtered").arg(i + 1));
        document.appendPage(filtered[i]);
    }
    const QByteArray bytes = document.data(&problem);
    if (bytes.isEmpty())
        return failure(QStringLiteral("the PDF could not be made: ") + problem);
    const QString kind_ = QStringLiteral("PDF, %1 page%2, %3")
                              .arg(document.pageCount())
                              .arg(document.pageCount() == 1 ? "" : "s")
                              .arg(ImageFilters::commandName(*kind));
    return CommandLine::deliverResult(
        QStringLiteral("filter"), out, bytes, kind_,
        json ? std::optional(QJsonObject{{QStringLiteral("file"), out},
                                         {QStringLiteral("format"), QStringLiteral("PDF")},
                                         {QStringLiteral("pages"), document.pageCount()},
                                         {QStringLiteral("filter"), ImageFilters::commandName(*kind)},
                                         {QStringLiteral("bytes"), bytes.size()}})
             : std::nullopt);
}

} // namespace

CommandLine::Command command() {
    return {QStringLiteral("filter"), kUsage,
            QStringLiteral("re-tone every page of a PDF as the editor does (grayscale, sepia, "
                           "chrome, noir, clean); - is standard output"),
            run,
            {{QStringLiteral("out"), QStringLiteral("OUT.pdf"),
              QStringLiteral("the PDF to write; - is standard output"), {}, true},
             {QStringLiteral("json"), {},
              QStringLiteral("report the written file as JSON (file, format, pages, filter, bytes)")}},
            {QStringLiteral("velunor filter sepia letter.pdf --out letter-sepia.pdf"),
             QStringLiteral("velunor filter clean letter.pdf --out letter-clean.pdf --json")},
            {QStringLiteral("grayscale"), QStringLiteral("sepia"), QStringLiteral("chrome"),
             QStringLiteral("noir"), QStringLiteral("clean")},
            true};
}

} // namespace FilterCommand
