/*
 * Lays signature pictures and texts over the pages of an existing PDF and writes the result to a
 * file or to standard output. The argument list is first cut into a head group and one group per
 * overlay, and each is parsed on its own, so that --page, --at and --size can repeat. run()
 * settles what the arguments alone can show, then opens the PDF, reads each group against the real
 * page count and sizes, and adds the overlays in command-line order. The new PDF is built
 * completely in memory before it is delivered, so a bad overlay ends the job before that point.
 */
#include "cli/EditCommand.h"

#include "documents/PdfEdit.h"
#include "platform/PdfDocument.h"
#include "platform/PdfFont.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QTextStream>
#include <cmath>
#include <optional>
#include <variant>

namespace EditCommand {

namespace {

const QString kUsage = QStringLiteral("velunor edit IN.pdf (--sign PICTURE --page N --at "
                                      "X,Y,WIDTH[,ANGLE] | --text TEXT --page N --at X,Y "
                                      "[--size POINTS]) ... --out OUT.pdf [--json]");
// A signature picture bigger than this is not one.
constexpr qint64 kMaxPictureBytes = 64 << 20;

// For mistakes in how the command was typed, so the usage line follows the message. Like failure()
// it writes to standard error, because standard output may be carrying the PDF, and returns the
// exit code so that a caller can report and leave in one statement.
int usageError(const QString& message) {
    QTextStream(stderr) << "velunor edit: " << message << "\nusage: " << kUsage << '\n';
    return CommandLine::Failed;
}

// Used once the command line as a whole has been accepted: for the output, the input PDF and the
// details of a single overlay. The message then stands alone, without the usage line.
int failure(const QString& message) {
    QTextStream(stderr) << "velunor edit: " << message << '\n';
    return CommandLine::Failed;
}

// Both spellings count, --sign sig.png and --sign=sig.png. The equals sign is part of the prefix
// test so that a longer name, such as --signed, does not start an overlay.
bool startsOverlay(const QString& arg) {
    for (const char* name : {"--sign", "--text"})
        if (arg == QLatin1String(name) || arg.startsWith(QLatin1String(name) + QLatin1Char('=')))
            return true;
    return false;
}

// The arguments cut where each overlay begins (at --sign or --text), stepping over option
// values so a text that reads "--sign" stays a text.
QList<QStringList> overlayGroups(const QStringList& args,
                                 const QList<CommandLine::Option>& options) {
    // One empty group to begin with, so last() is valid from the first argument and first() is the
    // head even when the command opens with --sign. IN.pdf --sign a.png --page 1 --text Hi --page
    // 2 becomes [IN.pdf], [--sign a.png --page 1] and [--text Hi --page 2].
    QList<QStringList> groups{{}};
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        // Nothing after a bare -- starts an overlay. The -- is passed on together with the rest,
        // so the parser of this group still sees it.
        if (arg == QLatin1String("--")) {
            groups.last() += args.mid(i);
            break;
        }
        // The new group opens before the argument is stored, which makes --sign or --text the
        // first entry of its own group.
        if (startsOverlay(arg))
            groups.append(QStringList{});
        groups.last() << arg;
        // Only the spaced form has its value in the next argument; --text=Hi carries it already.
        // In --text --sign the second word is taken along here as the text and never reaches
        // startsOverlay(). An unknown option takes nothing with it, and a value missing at the
        // very end is left to the parser.
        if (arg.startsWith(QLatin1String("--")) && !arg.contains(QLatin1Char('='))) {
            for (const CommandLine::Option& o : options)
                if (arg.mid(2) == o.name && !o.value.isEmpty() && i + 1 < args.size()) {
                    groups.last() << args[++i];
                    break;
                }
        }
    }
    return groups;
}

// Reads a comma-separated list of least to most numbers, or gives nothing if the count or a single
// part is wrong. An empty part is an error too, so 20,,60 is refused and not read as two numbers.
std::optional<std::vector<double>> numbers(const QString& text, int least, int most) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < least || parts.size() > most)
        return std::nullopt;
    std::vector<double> values;
    for (const QString& part : parts) {
        bool ok = false;
        const double v = part.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return std::nullopt;
        values.push_back(v);
    }
    return values;
}

struct Placed {
    EditOverlay overlay;
    QString what; // for messages: "--sign sig.png"
};

// One overlay's options read into an overlay of the edit, or a message saying what is wrong.
std::variant<Placed, QString> readOverlay(const CommandLine::ParsedOptions& group,
                                          const PdfEdit& edit) {
    // overlayGroups() begins a new group at each --sign and --text, so a group that is not a
    // signature is a text.
    const bool sign = group.has(QStringLiteral("sign"));
    Placed placed;
    placed.what = sign ? QStringLiteral("--sign ") + group.value(QStringLiteral("sign"))
                       : QStringLiteral("--text \"%1\"").arg(group.value(QStringLiteral("text")));
    const QString where = placed.what + QStringLiteral(": ");
    if (!group.has(QStringLiteral("page")))
        return where + QStringLiteral("--page N is required");
    if (!group.has(QStringLiteral("at")))
        return where + (sign ? QStringLiteral("--at X,Y,WIDTH[,ANGLE] is required")
                             : QStringLiteral("--at X,Y is required"));
    bool ok = false;
    // Pages count from 1 on the command line. Zero, negative numbers and anything that is not a
    // whole number are refused along with pages past the end.
    const int page = group.value(QStringLiteral("page")).toInt(&ok);
    if (!ok || page < 1 || page > edit.pageCount())
        return where + QStringLiteral("--page %1 is not a page of the document (1 to %2)")
                           .arg(group.value(QStringLiteral("page")))
                           .arg(edit.pageCount());
    // The edit counts pages from 0, so page 1 is index 0 here and in the overlay. The range check
    // above has to come first.
    const QSizeF pageSize = edit.pageSize(page - 1);
    // A signature gets past numbers() with only two values, so the next test asks for the third.
    // After both, a text has exactly two values and a signature three or four, which the indexes 2
    // and 3 further down rely on.
    const auto at = numbers(group.value(QStringLiteral("at")), 2, sign ? 4 : 2);
    if (!at || (sign && at->size() < 3))
        return where + (sign ? QStringLiteral("--at takes X,Y,WIDTH or X,Y,WIDTH,ANGLE in points")
                             : QStringLiteral("--at takes X,Y in points"));
    const QPointF topLeft((*at)[0], (*at)[1]);
    // Only the top left corner must lie on the page; the overlay itself may run over the right or
    // bottom edge. On a page 595 points wide an X of 594.5 passes and 595 does not.
    if (topLeft.x() < 0 || topLeft.y() < 0 || topLeft.x() >= pageSize.width() ||
        topLeft.y() >= pageSize.height())
        return where + QStringLiteral("--at %1,%2 is outside page %3 (%4 x %5 points)")
                           .arg((*at)[0])
                           .arg((*at)[1])
                           .arg(page)
                           .arg(pageSize.width())
                           .arg(pageSize.height());
    EditOverlay& o = placed.overlay;
    o.page = page - 1;
    if (sign) {
        if (group.has(QStringLiteral("size")))
            return where +
                   QStringLiteral("--size is for a text; a signature's size is its WIDTH in --at");
        const QString file = group.value(QStringLiteral("sign"));
        const QFileInfo info(file);
        if (!info.isFile())
            return QStringLiteral("%1: no such picture file").arg(file);
        // The size comes from the file's information, so a file over the limit is turned away
        // before its picture is read.
        if (info.size() > kMaxPictureBytes)
            return QStringLiteral("%1: too big for a signature picture").arg(file);
        const auto loaded = PdfPictures::readPictureFile(file);
        if (!loaded || loaded->picture.isNull())
            return QStringLiteral("%1: not a picture that can be read").arg(file);
        const double width = (*at)[2];
        // The upper limit is four times the page's longer side: 3368 points on a page of 595 x
        // 842.
        if (!(width > 0) || width > 4 * std::max(pageSize.width(), pageSize.height()))
            return where + QStringLiteral("the WIDTH in --at must be more than 0 and fit the page");
        const QSizeF pixels = loaded->picture.size();
        o.kind = EditOverlay::Kind::Signature;
        o.image = loaded->picture;
        // The height follows the picture's proportions: WIDTH 60 with a picture of 400 x 100
        // pixels gives 60 x 15 points. The null check above keeps an empty picture out of this
        // division.
        o.size = QSizeF(width, width * pixels.height() / pixels.width());
        o.angle = at->size() > 3 ? (*at)[3] : 0;
    } else {
        o.kind = EditOverlay::Kind::Text;
        o.formatting.text = group.value(QStringLiteral("text"));
        if (o.formatting.text.isEmpty())
            return QStringLiteral("--text needs some text");
        o.formatting.fontSize = 12;
        if (group.has(QStringLiteral("size"))) {
            const double size = group.value(QStringLiteral("size")).toDouble(&ok);
            // This value does not go through numbers(), so the range is tested in the positive and
            // then negated: a NaN fails both comparisons and is refused.
            if (!ok || !(size >= 1 && size <= 500))
                return where + QStringLiteral("--size takes points from 1 to 500");
            o.formatting.fontSize = size;
        }
        const auto face = TrueTypeFont::standard(false, false);
        if (!face)
            return QStringLiteral("no font to write the text with (install fonts-dejavu-core)");
        // A text has no width on the command line, so its box is measured. The font size must be
        // settled before this, since the box and the centre below both depend on it.
        o.size = measureText(*face, o.formatting.text, o.formatting.fontSize);
    }
    // The overlay is stored by its centre, while --at gives the top left. With --at 20,20 and a
    // box of 60 x 15 the centre is 50,27.5. The box is the unturned one, so with an ANGLE the
    // given corner is the one before the turn.
    o.center = topLeft + QPointF(o.size.width() / 2, o.size.height() / 2);
    return placed;
}

int run(const QStringList& args) {
    // One option table serves both the cutting and the parsing, so the two agree on which options
    // take a value.
    const QList<CommandLine::Option> options = command().options;
    const QList<QStringList> groups = overlayGroups(args, options);
    const CommandLine::OptionRules rules{.missingValueWords = QStringLiteral("needs a value")};
    const CommandLine::ParsedOptions head =
        CommandLine::parseOptions(groups.first(), options, rules);
    if (const CommandLine::OptionProblem* problem = head.problem())
        return usageError(problem->message());
    std::vector<CommandLine::ParsedOptions> overlays;
    QString out = head.value(QStringLiteral("out"));
    bool json = head.switches.contains(QStringLiteral("json"));
    QStringList inputs = head.positional;
    // Before the first overlay there is nothing for these to place, and they do not act as
    // defaults for the overlays that follow.
    for (const char* name : {"page", "at", "size"})
        if (head.has(QString::fromLatin1(name)))
            return usageError(
                QStringLiteral("--%1 belongs to an overlay: put it after --sign or --text")
                    .arg(QString::fromLatin1(name)));
    for (qsizetype i = 1; i < groups.size(); ++i) {
        CommandLine::ParsedOptions group = CommandLine::parseOptions(groups[i], options, rules);
        if (const CommandLine::OptionProblem* problem = group.problem())
            return usageError(problem->message());
        // --out, --json and the input may stand anywhere, so they are gathered from every group.
        // In --text Hi --page 1 --at 5,5 --out b.pdf the --out lands in the text's group. Another
        // --out in a later group is refused and does not replace the first.
        if (group.has(QStringLiteral("out"))) {
            if (!out.isEmpty())
                return usageError(QStringLiteral("--out is given twice"));
            out = group.value(QStringLiteral("out"));
        }
        json = json || group.switches.contains(QStringLiteral("json"));
        inputs += group.positional;
        overlays.push_back(group);
    }
    if (inputs.isEmpty())
        return usageError(QStringLiteral("name the PDF to edit"));
    if (inputs.size() > 1)
        return usageError(QStringLiteral("unexpected argument '%1'").arg(inputs[1]));
    if (out.isEmpty())
        return usageError(QStringLiteral("--out OUT.pdf is required"));
    if (overlays.empty())
        return usageError(QStringLiteral("add at least one --sign or --text"));
    if (json && out == QLatin1String("-"))
        return usageError(QStringLiteral(
            "--json reports a written file; with --out - the PDF itself is the result"));
    // Asked before the PDF is opened, so a refused destination is reported ahead of the work of
    // reading and building.
    if (const QString problem = CommandLine::outputProblem(out, QStringLiteral("pdf"));
        !problem.isEmpty())
        return failure(problem);
    const QString in = inputs.first();
    if (!QFileInfo(in).isFile())
        return failure(QStringLiteral("%1: no such PDF file").arg(in));

    PdfEdit edit;
    QString problem;
    if (!edit.open(in, &problem))
        return failure(QStringLiteral("%1: %2").arg(in, problem));
    // This needs the open document, because readOverlay() compares each group with its pages. The
    // first bad overlay ends the job with its own message.
    for (const CommandLine::ParsedOptions& group : overlays) {
        auto read = readOverlay(group, edit);
        if (const QString* message = std::get_if<QString>(&read))
            return failure(*message);
        edit.addOverlay(std::get<Placed>(read).overlay);
    }
    // An empty result means failure, and problem is then read for the reason.
    const QByteArray bytes = edit.data(&problem);
    if (bytes.isEmpty())
        return failure(QStringLiteral("the PDF could not be made: ") + problem);
    const int pages = edit.pageCount();
    const QString kind = QStringLiteral("PDF, %1 page%2, %3 overlay%4")
                             .arg(pages)
                             .arg(pages == 1 ? "" : "s")
                             .arg(overlays.size())
                             .arg(overlays.size() == 1 ? "" : "s");
    // Without --json no report object is passed at all. The overlay count is cast to int because
    // QJsonValue has no constructor for an unsigned size.
    return CommandLine::deliverResult(
        QStringLiteral("edit"), out, bytes, kind,
        json ? std::optional(QJsonObject{{QStringLiteral("file"), out},
                                         {QStringLiteral("format"), QStringLiteral("PDF")},
                                         {QStringLiteral("pages"), pages},
                                         {QStringLiteral("overlays"), int(overlays.size())},
                                         {QStringLiteral("bytes"), bytes.size()}})
             : std::nullopt);
}

} // namespace

// The values are positional, so their order matters: verb, usage, summary, function, options,
// examples, fixed words for completion, and whether files are completed. Within an option they are
// name, value, help, choices and whether the value is a file. An empty value marks a switch such
// as --json, and overlayGroups() depends on that to know what to step over.
CommandLine::Command command() {
    return {
        QStringLiteral("edit"),
        kUsage,
        QStringLiteral("lay signatures and texts over pages of a PDF, keeping every page as it was "
                       "underneath (its text stays text); each --sign or --text starts an overlay "
                       "that the --page, --at and --size after it place, in points from the page's "
                       "top left; - is standard output"),
        run,
        {{QStringLiteral("sign"),
          QStringLiteral("PICTURE"),
          QStringLiteral("a signature picture (PNG with transparency, or any picture)"),
          {},
          true},
         {QStringLiteral("text"), QStringLiteral("TEXT"),
          QStringLiteral("a text, written as selectable text")},
         {QStringLiteral("page"), QStringLiteral("N"),
          QStringLiteral("the page the overlay goes on, from 1")},
         {QStringLiteral("at"), QStringLiteral("X,Y[,WIDTH[,ANGLE]]"),
          QStringLiteral(
              "the overlay's top left in points from the page's top left; a signature also "
              "takes its width in points and a clockwise turn in degrees")},
         {QStringLiteral("size"), QStringLiteral("POINTS"),
          QStringLiteral("a text's size (12 unless given)")},
         {QStringLiteral("out"),
          QStringLiteral("OUT.pdf"),
          QStringLiteral("the PDF to write; - is standard output"),
          {},
          true},
         {QStringLiteral("json"),
          {},
          QStringLiteral(
              "report the written file as JSON (file, format, pages, overlays, bytes)")}},
        {QStringLiteral("velunor edit letter.pdf --sign portrait.jpg --page 1 --at 20,20,60 --text "
                        "\"Approved\" --page 1 --at 20,100 --size 14 --out signed.pdf")},
        {},
        true};
}

} // namespace EditCommand
