/*
 * Adds an invisible text layer to a PDF so that it can be searched. run checks the options and the
 * file, surveys which pages already have text, has readPages recognise the others, and hands the
 * original bytes with one layer slot per page to PdfTextLayer. withTextLayer offers the same
 * reading and layering to a caller that already holds a document and its bytes. Page numbers tie
 * the steps together: the survey, the document and the layers have to count the same pages in the
 * same order.
 */
#include "cli/OcrCommand.h"

#include "platform/PdfDocument.h"
#include "platform/PdfTextLayer.h"
#include "platform/TextRecognizer.h"

#include "cli/Progress.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QTextStream>
#include <algorithm>
#include <optional>

namespace OcrCommand {

namespace {

const QString kUsage =
    QStringLiteral("velunor ocr IN.pdf --out OUT.pdf [--lang eng+deu] [--force] [--json]");
// A PDF larger than this is not read into memory.
constexpr qint64 kMaxInputBytes = qint64(1) << 30;
// Pages are drawn for reading at 300 dots an inch, and never past an A4 page's pixels at
// that resolution: a page made from a photograph measures its pixels in points.
constexpr double kReadingScale = 300.0 / 72.0;
// The long side of A4 at 300 dots an inch: 297 / 25.4 × 300 = 3507.9.
constexpr double kMaxReadingSide = 3508;

// Used when the command line itself is wrong; failure() is for trouble with files, languages or
// recognition and omits the usage line.
int usageError(const QString& message) {
    QTextStream(stderr) << "velunor ocr: " << message << "\nusage: " << kUsage << '\n';
    return CommandLine::Failed;
}

int failure(const QString& message) {
    QTextStream(stderr) << "velunor ocr: " << message << '\n';
    return CommandLine::Failed;
}

// A page as it is read: a picture page's own pixels, a page of a file drawn for reading.
QImage readingPicture(const PdfPage& page) {
    // A picture page whose picture comes back null is not given up: it is drawn below like any
    // other page.
    if (page.isPicture()) {
        const QImage picture = page.picture();
        if (!picture.isNull())
            return picture;
    }
    const QSizeF points = page.bounds().size();
    // The smaller scale wins. A page 595 points long would allow 3508 / 595 = 5.9, so it keeps 300
    // / 72 = 4.17; a photograph's page of 4000 × 3000 points gets 3508 / 4000 = 0.877 and is drawn
    // at about 3508 × 2631. The 1.0 prevents a division by zero for a page without a size.
    const double scale =
        std::min(kReadingScale, kMaxReadingSide / std::max({points.width(), points.height(), 1.0}));
    QImage picture = page.thumbnail(points, scale);
    // With a ratio of 1, the picture's logical size and its pixel count are the same, so positions
    // measured on it are plain pixels.
    picture.setDevicePixelRatio(1);
    return picture;
}

// Reads the given pages and answers one entry for each, in the order of the list: entry i belongs
// to page pages.at(i), not to page i. An entry may itself be empty. The whole result is empty,
// with the reason in problem, when reading failed.
std::optional<QList<std::optional<TextRecognizer::PageText>>> readPages(const PdfDocument& document,
                                                                        const QList<int>& pages,
                                                                        const QString& languages,
                                                                        QString* problem) {
    // Made only when there are pages, so a file with nothing to read shows no bar. The step
    // callback below uses it without a check and therefore relies on at least one page being
    // there.
    std::optional<CommandLine::Progress> progress;
    if (!pages.isEmpty())
        progress.emplace(QStringLiteral("pages"), int(pages.size()));
    return TextRecognizer::recognizePages(
        int(pages.size()), [&](int i) { return readingPicture(*document.pageAt(pages.at(i))); },
        languages, [&] { progress->step(); }, problem);
}

// Everything that can be refused cheaply is refused first: options, languages, output name and
// input size are checked before the PDF is read into memory and pages are recognised.
int run(const QStringList& args) {
    const CommandLine::ParsedOptions parsed =
        CommandLine::parseOptions(args, command().options, {.maxPositional = 1});
    if (const CommandLine::OptionProblem* problem = parsed.problem())
        return usageError(problem->message());
    const QString out = parsed.value(QStringLiteral("out"));
    // An empty --lang counts as not given.
    const QString languages = parsed.value(QStringLiteral("lang")).isEmpty()
                                  ? TextRecognizer::kDefaultLanguages
                                  : parsed.value(QStringLiteral("lang"));
    const bool json = parsed.switches.contains(QStringLiteral("json"));
    const bool force = parsed.switches.contains(QStringLiteral("force"));
    if (parsed.positional.isEmpty())
        return usageError(QStringLiteral("name one PDF"));
    const QString in = parsed.positional.first();
    if (out.isEmpty())
        return usageError(QStringLiteral("--out OUT.pdf is required"));
    if (json && out == QLatin1String("-"))
        return usageError(QStringLiteral("--json reports a written file; with --out - the PDF "
                                         "itself is the result"));
    // Asked before the file is opened, so a language that cannot be used does not cost a long read
    // first.
    if (const QString problem = TextRecognizer::languageProblem(languages); !problem.isEmpty())
        return failure(problem);
    if (const QString problem = CommandLine::outputProblem(out, QStringLiteral("pdf"));
        !problem.isEmpty())
        return failure(problem);
    const QFileInfo input(in);
    if (!input.isFile())
        return failure(QStringLiteral("%1: no such file").arg(in));
    // Has to come before readAll(), which takes the whole file into memory.
    if (input.size() > kMaxInputBytes)
        return failure(QStringLiteral("%1: too large to read (over 1 GB)").arg(in));
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("%1: %2").arg(in, file.errorString()));
    const QByteArray bytes = file.readAll();

    QString problem;
    // Tells for each page whether it already has text; it works on the same bytes that later
    // receive the layers.
    const std::optional<PdfTextLayer::Survey> survey = PdfTextLayer::survey(bytes, &problem);
    if (!survey)
        return failure(QStringLiteral("%1: %2").arg(in, problem));
    const auto document = PdfDocument::fromData(bytes, &problem);
    // Survey and document read the file independently. If they disagreed on the number of pages,
    // text recognised on one page could be laid over another, so the job stops.
    if (!document || document->pageCount() != survey->pageCount)
        return failure(QStringLiteral("%1: not a readable PDF file%2")
                           .arg(in, problem.isEmpty() ? QString() : " (" + problem + ")"));

    // Page numbers count from 0. In a file of five pages where 1 and 3 have text, this becomes 0,
    // 2, 4; with --force it is 0 to 4.
    QList<int> toRead;
    for (int i = 0; i < survey->pageCount; ++i)
        if (force || !survey->hasText.at(i))
            toRead.append(i);
    const auto read = readPages(*document, toRead, languages, &problem);
    if (!read)
        return failure(problem);

    // One slot for each page of the file, in page order. Slots of pages that were not read stay
    // empty.
    QList<std::optional<TextRecognizer::PageText>> layers(survey->pageCount);
    int words = 0;
    for (int i = 0; i < toRead.size(); ++i) {
        // Moves a result from its place in the list to its page: with 0, 2, 4 to read, the result
        // at 1 goes to slot 2.
        layers[toRead.at(i)] = read->at(i);
        if (read->at(i))
            words += int(read->at(i)->words.size());
    }
    const QByteArray written = PdfTextLayer::addLayers(bytes, layers, force, &problem);
    // An empty array is the sign of failure, as a PDF is never empty.
    if (written.isEmpty())
        return failure(problem);
    // Counts the pages handed to the recogniser, including those for which it gave no result, so
    // recognised and skipped add up to pages.
    const int pages = survey->pageCount, recognised = int(toRead.size());
    const QString kind = QStringLiteral("PDF, %1 page%2, %3 read, %4 word%5")
                             .arg(pages)
                             .arg(pages == 1 ? "" : "s")
                             .arg(recognised)
                             .arg(words)
                             .arg(words == 1 ? "" : "s");
    return CommandLine::deliverResult(
        QStringLiteral("ocr"), out, written, kind,
        json ? std::optional(QJsonObject{{QStringLiteral("file"), out},
                                         {QStringLiteral("format"), QStringLiteral("PDF")},
                                         {QStringLiteral("pages"), pages},
                                         {QStringLiteral("recognised"), recognised},
                                         {QStringLiteral("skipped"), pages - recognised},
                                         {QStringLiteral("words"), words},
                                         {QStringLiteral("languages"), languages},
                                         {QStringLiteral("bytes"), written.size()}})
             : std::nullopt);
}

} // namespace

// run() parses with this same option list. The --out text mentions - because deliverResult()
// receives the name as typed.
CommandLine::Command command() {
    return {QStringLiteral("ocr"),
            kUsage,
            QStringLiteral("make a PDF searchable: the text of every page without text is read "
                           "and laid over its picture as an invisible layer, the pictures kept "
                           "as they are; - is standard output"),
            run,
            {{QStringLiteral("out"),
              QStringLiteral("OUT.pdf"),
              QStringLiteral("the PDF to write; - is standard output"),
              {},
              true},
             {QStringLiteral("lang"), QStringLiteral("LANGS"),
              QStringLiteral("the languages of the text, joined by + (eng, eng+deu); each needs "
                             "its tesseract-ocr-* package; English when not given")},
             {QStringLiteral("force"),
              {},
              QStringLiteral("read pages that already have text too, replacing an earlier "
                             "invisible layer")},
             {QStringLiteral("json"),
              {},
              QStringLiteral("report the written file as JSON (file, format, pages, recognised, "
                             "skipped, words, languages, bytes)")}},
            {QStringLiteral("velunor ocr letter.pdf --out letter-searchable.pdf"),
             QStringLiteral("velunor ocr letter.pdf --out letter-ocr.pdf --lang eng+deu --json")},
            {},
            true};
}

// Reads each page without a survey, so bytes has to be the PDF of exactly this document, with its
// pages in the same order.
QByteArray withTextLayer(const PdfDocument& document, const QByteArray& bytes,
                         const QString& languages, QString* problem) {
    QList<int> pages;
    for (int i = 0; i < document.pageCount(); ++i)
        pages.append(i);
    const auto read = readPages(document, pages, languages, problem);
    if (!read)
        return {};
    // The list above holds the pages 0, 1, 2 and so on, so the results are already in page order
    // and need no sorting into slots as in run().
    return PdfTextLayer::addLayers(bytes, *read, false, problem);
}

} // namespace OcrCommand
