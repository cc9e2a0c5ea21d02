/*
 * Makes a PDF with one page for each picture, in the order given. run checks the options and then
 * takes one of two paths. Without --ocr, StreamedPdf calls pictureToPage for the pictures and
 * writes the pages as they become ready; with --ocr, runWithTextLayer builds the whole document in
 * memory, has OcrCommand add the text and delivers the finished bytes. On both paths a picture
 * that cannot be used ends the job with a message.
 */
#include "cli/PdfCommand.h"

#include "platform/PdfDocument.h"
#include "platform/PdfStreamWriter.h"
#include "platform/PictureBytes.h"
#include "platform/TerminalText.h"

#include "cli/OcrCommand.h"
#include "cli/Progress.h"
#include "cli/StreamedPdf.h"

#include "platform/TextRecognizer.h"

#include <QFileInfo>
#include <QImageReader>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>
#include <optional>

namespace PdfCommand {

namespace {

const QString kUsage =
    QStringLiteral("velunor pdf PICTURE... --out FILE.pdf [--ocr [--lang eng+deu]] [--json]");
// Fewer pictures than this are done before a bar could be read.
constexpr int kPicturesForProgress = 4;

// For a command line that cannot be used; failure() reports trouble met while working and leaves
// the usage line out.
int usageError(const QString& message) {
    QTextStream(stderr) << "velunor pdf: " << message << "\nusage: " << kUsage << '\n';
    return CommandLine::Failed;
}

int failure(const QString& message) {
    QTextStream(stderr) << "velunor pdf: " << message << '\n';
    return CommandLine::Failed;
}

// One picture file as a page: a JPEG a PDF can hold is copied as it is (read once, scanned
// once); any other picture is decoded, turned as its orientation says and encoded.
CommandLine::StreamedPage pictureToPage(const QString& path) {
    // Messages show the name as TerminalText prepares it for a terminal, while the files are
    // opened by the path as given.
    const QString name = TerminalText::fileName(path);
    if (!QFileInfo::exists(path))
        return {std::nullopt, QStringLiteral("%1: no such picture file").arg(name)};
    QString why;
    QImage picture;
    {
        const std::optional<QByteArray> bytes = PictureBytes::readFile(path, &why);
        if (!bytes)
            return {std::nullopt, QStringLiteral("%1: %2").arg(name, why)};
        // An empty answer is no error: it means the bytes cannot go into the PDF as they are, and
        // the picture takes the longer way through decoding and encoding.
        if (auto kept = PdfStreamWriter::passThrough(*bytes))
            return {std::move(kept), {}};
        PictureBytes::Reader mended(*bytes);
        // A reference into mended, which therefore has to live as long as the reader is used.
        QImageReader& reader = mended.reader;
        // Has to be set before read(), which then applies the orientation stored in the file.
        // Without it, a photo taken with the camera turned would lie on its side.
        reader.setAutoTransform(true);
        if (!reader.canRead())
            return {std::nullopt, QStringLiteral("%1: not a picture that can be read").arg(name)};
        // The size is asked for before read(), so an oversized picture is refused without first
        // taking the memory for its pixels.
        if (const QString tooLarge = PictureBytes::sizeProblem(reader.size()); !tooLarge.isEmpty())
            return {std::nullopt, QStringLiteral("%1 %2").arg(name, tooLarge)};
        picture = reader.read();
        if (picture.isNull())
            return {std::nullopt, QStringLiteral("%1: not a picture that can be read (%2)")
                                      .arg(name, reader.errorString())};
    } // the file's bytes go before the encoding takes its own memory
    // Reached only for pictures that were decoded. On failure, why holds the reason for the
    // message.
    auto page = PdfStreamWriter::encode(picture, {}, &why);
    if (!page)
        return {std::nullopt, QStringLiteral("%1: %2").arg(name, why)};
    return {std::move(page), {}};
}

// With --ocr the text layer is laid over the finished document, so the pages are kept
// until the whole PDF is made.
int runWithTextLayer(const QStringList& pictures, const QString& out, bool json,
                     const QString& languages) {
    PdfDocument document;
    std::optional<CommandLine::Progress> progress;
    if (pictures.size() >= kPicturesForProgress)
        progress.emplace(QStringLiteral("pictures"), int(pictures.size()));
    // Pages are appended one after another, so page order is picture order. The first unusable
    // picture ends the job before any PDF is made.
    for (const QString& picture : pictures) {
        const QString name = TerminalText::fileName(picture);
        if (!QFileInfo(picture).isFile())
            return failure(QStringLiteral("%1: no such picture file").arg(name));
        const PdfPagePtr page = PdfPage::fromPictureFile(picture);
        if (!page)
            return failure(QStringLiteral("%1: not a picture that can be read").arg(name));
        document.appendPage(page);
        if (progress)
            progress->step();
    }
    QString problem;
    QByteArray bytes = document.data(&problem);
    // Both steps answer an empty array on failure and put the reason in problem. The text step is
    // skipped when there is no PDF, so the first reason is kept and the check below covers both.
    if (!bytes.isEmpty())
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

// Checks the options, languages and output name before opening a picture, then chooses between the
// two ways of making the PDF.
int run(const QStringList& args) {
    // No limit on positional words is set here, as each one is a picture. The wording completes
    // the message for a missing value, as in "--out needs a file name".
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
    // Refused rather than ignored, so nobody takes the PDF for a searchable one.
    if (!languages.isEmpty() && !ocr)
        return usageError(QStringLiteral("--lang names the languages of --ocr"));
    // The check runs in either case, but its answer counts only with --ocr; a plain PDF does not
    // depend on installed languages.
    if (const QString problem = TextRecognizer::languageProblem(
            languages.isEmpty() ? QStringLiteral("eng") : languages);
        ocr && !problem.isEmpty())
        return failure(problem);
    if (const QString problem = CommandLine::outputProblem(out, QStringLiteral("pdf"));
        !problem.isEmpty())
        return failure(problem);

    // Has to come before StreamedPdf is created below, as this path delivers its own bytes to out.
    if (ocr)
        return runWithTextLayer(pictures, out, json, languages);

    // One page per picture, in the order given; a picture that cannot be read stops the job
    // rather than leave a page out unnoticed. Pictures are read, checked and encoded side by
    // side and written as soon as they and every earlier one are done, so memory holds a few
    // pages at a time, never the document.
    std::optional<CommandLine::Progress> progress;
    // With three pictures there is no bar and progress stays empty; with four there is one.
    if (pictures.size() >= kPicturesForProgress)
        progress.emplace(QStringLiteral("pictures"), int(pictures.size()));
    CommandLine::StreamedPdf pdf(out);
    // Asked before any picture is read, so an output that cannot be opened ends the job at once.
    if (const QString problem = pdf.openProblem(); !problem.isEmpty())
        return failure(problem);
    // Called for several pictures side by side, so it shares no changing state: it reads the list
    // and builds its page from local variables. The list is held by reference and has to last
    // until write() returns.
    const auto page = [&](int i) { return pictureToPage(pictures[i]); };
    // A null pointer stands for no bar. On failure, problem() holds the message, including one
    // that pictureToPage() made for a picture.
    if (!pdf.write(int(pictures.size()), 1, page, progress ? &*progress : nullptr))
        return failure(pdf.problem());
    const QString kind = QStringLiteral("PDF, %1 page%2")
                             .arg(pdf.pageCount())
                             .arg(pdf.pageCount() == 1 ? "" : "s");
    // The page and byte counts come from what was streamed, since there is no finished document in
    // memory to measure.
    return pdf.deliver(
        QStringLiteral("pdf"), kind,
        json ? std::optional(QJsonObject{{QStringLiteral("file"), out},
                                         {QStringLiteral("format"), QStringLiteral("PDF")},
                                         {QStringLiteral("pages"), pdf.pageCount()},
                                         {QStringLiteral("bytes"), pdf.bytesWritten()}})
             : std::nullopt);
}

} // namespace

// run() parses with this option list. --ocr and --json have an empty value name and are therefore
// switches, while --out and --lang take a value.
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
