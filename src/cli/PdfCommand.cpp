#include "cli/PdfCommand.h"

#include "platform/PdfDocument.h"

#include "cli/OcrCommand.h"
#include "cli/Progress.h"

#include "platform/TextRecognizer.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace PdfCommand {

namespace {

const QString kUsage =
    QStringLiteral("velunor pdf PICTURE... --out FILE.pdf [--ocr [--lang eng+deu]] [--json]");
// Fewer pictures than this are done before a bar could be read.
constexpr int kPicturesForProgress = 4;

int usageError(const QString& message) {
    QTextStream(stderr) << "velunor pdf: " << message << "\nusage: " << kUsage << '\n';
    return CommandLine::Failed;
}

int failure(const QString& message) {
    QTextStream(stderr) << "velunor pdf: " << message << '\n';
    return CommandLine::Failed;
}

int run(const QStringList& args) {
    const CommandLine::ParsedOptions parsed = CommandLine::parseOptions(
        args, command().options, {.missingValueWords = QStringLiteral("needs a file name")});
    if (const CommandLine::OptionProblem* problem = parsed.problem())
        return usageError(problem->message());
    const QStringList& pictures = parsed.positional;
    const QString out = parsed.value(QStringLiteral("out"));
    const bool json = parsed.switches.contains(QStringLiteral("json"));
    if (out.isEmpty())
        return usageError(QStringLiteral("--out FILE.pdf is required"));
    if (pictures.isEmpty())
        return usageError(QStringLiteral("name at least one picture"));
    if (json && out == QLatin1String("-"))
        return usageError(QStringLiteral("--json reports a written file; with --out - the PDF "
                                         "itself is the result"));
    const bool ocr = parsed.switches.contains(QStringLiteral("ocr"));
    const QString languages = parsed.value(QStringLiteral("lang"));
    if (!languages.isEmpty() && !ocr)
        return usageError(QStringLiteral("--lang names the languages of --ocr"));
    if (const QString problem = TextRecognizer::languageProblem(
            languages.isEmpty() ? QStringLiteral("eng") : languages);
        ocr && !problem.isEmpty())
        return failure(problem);
    if (const QString problem = CommandLine::outputProblem(out, QStringLiteral("pdf"));
        !problem.isEmpty())
        return failure(problem);

    // One page per picture, in the order given; a picture that cannot be read stops
    // the job rather than leave a page out unnoticed.
    PdfDocument document;
    std::optional<CommandLine::Progress> progress;
    if (pictures.size() >= kPicturesForProgress)
        progress.emplace(QStringLiteral("pictures"), int(pictures.size()));
    for (const QString& picture : pictures) {
        if (!QFileInfo(picture).isFile())
            return failure(QStringLiteral("%1: no such picture file").arg(picture));
        const PdfPagePtr page = PdfPage::fromPictureFile(picture);
        if (!page)
            return failure(QStringLiteral("%1: not a picture that can be read").arg(picture));
        document.appendPage(page);
        if (progress)
            progress->step();
    }
    QString problem;
    QByteArray bytes = document.data(&problem);
    if (!bytes.isEmpty() && ocr)
        bytes = OcrCommand::withTextLayer(document, bytes, languages, &problem);
    if (bytes.isEmpty())
        return failure(QStringLiteral("the PDF could not be made: ") + problem);
    const QString kind = QStringLiteral("PDF, %1 page%2")
                             .arg(document.pageCount())
                             .arg(document.pageCount() == 1 ? "" : "s");
    return CommandLine::deliverResult(
        QStringLiteral("pdf"), out, bytes, kind,
        json ? std::optional(QJsonObject{{QStringLiteral("file"), out},
                                         {QStringLiteral("format"), QStringLiteral("PDF")},
                                         {QStringLiteral("pages"), document.pageCount()},
                                         {QStringLiteral("bytes"), bytes.size()}})
             : std::nullopt);
}

} // namespace

CommandLine::Command command() {
    return {QStringLiteral("pdf"),
            kUsage,
            QStringLiteral("make a PDF of the pictures, one page each in the order given, as the "
                           "photo flow does (JPEG files kept as they are); - is standard output"),
            run,
            {{QStringLiteral("out"),
              QStringLiteral("FILE.pdf"),
              QStringLiteral("the PDF to write; - is standard output"),
              {},
              true},
             {QStringLiteral("ocr"),
              {},
              QStringLiteral("read the text of every page and lay it over the picture as an "
                             "invisible layer, so the PDF can be searched")},
             {QStringLiteral("lang"), QStringLiteral("LANGS"),
              QStringLiteral("the languages --ocr reads, joined by + (eng, eng+deu); English "
                             "when not given")},
             {QStringLiteral("json"),
              {},
              QStringLiteral("report the written file as JSON (file, format, pages, bytes)")}},
            {QStringLiteral("velunor pdf portrait.jpg hello.png --out letter.pdf")},
            {},
            true};
}

} // namespace PdfCommand
