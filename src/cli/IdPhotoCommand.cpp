/*
 * Turns one picture into an identity photo PNG, or into a print sheet of copies. command() hands
 * out run, which has parse fill a Request, checks the output name, learns the picture's full size
 * and picks a square from --crop, a detected face or the centre. That square stays in full-size
 * pixels until the picture is decoded at a divisor; only then is it scaled down, cropped, fitted
 * on the document's canvas and perhaps repeated on a sheet. Messages go to standard error, because
 * standard output may carry the picture itself.
 */
#include "IdPhotoCommand.h"

#include "idphoto/DocumentType.h"
#include "idphoto/FaceFinder.h"
#include "idphoto/PrintSheet.h"
#include "platform/AtomicFile.h"
#include "platform/ImagePicker.h"
#include "platform/PictureBytes.h"

#include <QBuffer>
#include <QImageWriter>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <unistd.h>

namespace IdPhotoCommand {
namespace {

const QString kUsage = QStringLiteral(
    "velunor idphoto --type passport|pan|aadhaar|driving|square PICTURE --out FILE.png"
    " [--crop x,y,side | --face] [--sheet 10x15|a4] [--json]");

// What parse() read from the command line. It is complete only when parse() returned no message;
// after a message, fields that later checks would have filled keep their defaults.
struct Request {
    DocumentType type = DocumentType::passport;
    QString picture;
    // A single - stands for standard output; any other name has to end in .png.
    QString out;
    // In pixels of the full-size picture, not of a reduced decode. parse() refuses --crop with
    // --face, so this is never set while face is true.
    std::optional<QRect> crop;
    bool face = false;
    // Empty means one photo rather than a page of copies.
    std::optional<PrintSheet::Paper> sheet;
    // The type as it was typed, kept for the error message and the JSON report.
    QString typeName;
    bool json = false;
};

// For a command line that cannot be used as given. The usage line is added here and left out in
// failure(), where the command was well formed and the work itself went wrong.
int usageError(const QString& message) {
    QTextStream(stderr) << "velunor idphoto: " << message << "\nusage: " << kUsage << '\n';
    return CommandLine::Failed;
}

int failure(const QString& message) {
    QTextStream(stderr) << "velunor idphoto: " << message << '\n';
    return CommandLine::Failed;
}

// Turns "120,40,800" into a rectangle at 120,40 that is 800 wide and 800 high. Whether it lies
// inside the picture is not known yet; run() checks that once it has the size.
std::optional<QRect> parseCrop(const QString& text) {
    // Nine digits at most keep each number within int, and also the sum of a corner and a side:
    // 999999999 + 999999999 is still below 2147483647.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,9}),(\\d{1,9}),(\\d{1,9})$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int side = m.captured(3).toInt();
    // The pattern lets 0 through, but a square without pixels cannot be cropped.
    if (side < 1)
        return std::nullopt;
    return QRect(m.captured(1).toInt(), m.captured(2).toInt(), side, side);
}

// Answers the message for the first thing wrong, or nothing when the request is complete. run()
// shows the message together with the usage line.
std::optional<QString> parse(const QStringList& args, Request& request) {
    // The options come from command(), so the help and the parser share one list. command() merely
    // stores a pointer to run, so this call does not start the job again.
    const CommandLine::ParsedOptions parsed = CommandLine::parseOptions(args, command().options);
    if (const CommandLine::OptionProblem* problem = parsed.problem())
        return problem->message();
    request.face = parsed.switches.contains(QStringLiteral("face"));
    request.json = parsed.switches.contains(QStringLiteral("json"));
    const QStringList& positional = parsed.positional;
    // Counted here to give no picture and several pictures each their own message.
    if (positional.size() != 1)
        return positional.isEmpty()
                   ? QStringLiteral("no picture given")
                   : QStringLiteral("one picture at a time, not %1").arg(positional.size());
    request.picture = positional.first();
    if (!parsed.has(QStringLiteral("type")))
        return QStringLiteral("--type is required");
    request.typeName = parsed.value(QStringLiteral("type"));
    // The parser passes the value of --type on unchecked; this lookup decides which names are
    // accepted.
    const std::optional<DocumentType> type = IdPhoto::fromOption(request.typeName);
    if (!type)
        return QStringLiteral("unknown type '%1' (use passport, pan, aadhaar, driving or square)")
            .arg(request.typeName);
    request.type = *type;
    if (!parsed.has(QStringLiteral("out")))
        return QStringLiteral("--out FILE.png is required");
    request.out = parsed.value(QStringLiteral("out"));
    if (request.json && request.out == QLatin1String("-"))
        return QStringLiteral("--json reports a written file; with --out - the picture itself is "
                              "the result");
    if (request.out != QLatin1String("-") &&
        !request.out.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return QStringLiteral("the file name must end in .png (not '%1'); --out - writes it to "
                              "standard output")
            .arg(request.out);
    if (parsed.has(QStringLiteral("crop"))) {
        if (request.face)
            return QStringLiteral("--crop and --face cannot be used together");
        const QString crop = parsed.value(QStringLiteral("crop"));
        request.crop = parseCrop(crop);
        // An empty result here means malformed text, as --crop was certainly given.
        if (!request.crop)
            return QStringLiteral("--crop needs x,y,side in pixels (such as 120,40,800), not '%1'")
                .arg(crop);
    }
    if (parsed.has(QStringLiteral("sheet"))) {
        const QString sheet = parsed.value(QStringLiteral("sheet"));
        request.sheet = PrintSheet::paperFromOption(sheet);
        if (!request.sheet)
            return QStringLiteral("--sheet takes 10x15 or a4, not '%1'").arg(sheet);
    }
    return std::nullopt;
}

// The largest of 8, 4 and 2 that leaves `length` pixels at least `needed` long; else 1.
int divisorFor(int length, int needed) {
    // Whole-number division: for a length of 4000 and 640 needed, 4000 / 8 = 500 is too short and
    // 4000 / 4 = 1000 is enough, so the answer is 4. A needed length of zero or less gives 1, a
    // decode at full size.
    for (int divisor : {8, 4, 2})
        if (needed > 0 && length / divisor >= needed)
            return divisor;
    return 1;
}

// PNG with its physical resolution (pHYs), so it prints at the document's size.
std::optional<QByteArray> pngWithResolution(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // No resolution is set here. The PNG writer takes it from the dots per metre the image
    // carries, so whoever builds the image has to set them.
    QImageWriter writer(&buffer, "png");
    if (!writer.write(picture))
        return std::nullopt;
    return bytes;
}

QString millimetres(int pixels) {
    // An inch is 25.4 mm: at 300 dots an inch, 413 pixels are 34.97 mm and are shown as 35.
    return QString::number(std::lround(pixels * 25.4 / IdPhoto::kDotsPerInch));
}

// Goes from the cheap checks to the costly steps: options, output name, picture size, then
// decoding. Each step that fails prints one message and ends the job before anything is delivered.
int run(const QStringList& args) {
    Request request;
    if (const auto problem = parse(args, request))
        return usageError(*problem);
    const bool toStandardOutput = request.out == QLatin1String("-");
    // Standard output has no folder to check. For a file, a bad name is reported before time is
    // spent on the picture.
    if (!toStandardOutput)
        if (const QString problem = AtomicFile::problemWith(request.out); !problem.isEmpty())
            return failure(problem);

    QString readProblem;
    const std::optional<QByteArray> file = PictureBytes::readFile(request.picture, &readProblem);
    // If the file could not be read, full stays empty and readProblem keeps the reason from
    // readFile, so the one check below serves both failures.
    const std::optional<QSize> full =
        file ? DesktopImagePicker::pictureSize(*file, &readProblem) : std::nullopt;
    if (!full)
        return failure(
            QStringLiteral("cannot read the picture %1: %2").arg(request.picture, readProblem));
    // The picture at 1/divisor of its size, decoded once per divisor.
    std::map<int, QImage> decoded;
    // Answers null when decoding fails, with the reason in readProblem, and stores nothing in that
    // case. The pointers stay valid while more sizes are added, because inserting into a std::map
    // does not move its elements.
    auto pictureAt = [&](int divisor) -> const QImage* {
        if (!decoded.count(divisor)) {
            const std::optional<QImage> picture =
                DesktopImagePicker::readPictureData(*file, &readProblem, divisor);
            if (!picture)
                return nullptr;
            decoded[divisor] = *picture;
        }
        return &decoded[divisor];
    };
    auto unreadable = [&] {
        return failure(
            QStringLiteral("cannot read the picture %1: %2").arg(request.picture, readProblem));
    };

    QRect square;
    if (request.crop) {
        square = *request.crop;
        // Both corners have to be inside. In a 1000 × 800 picture the square 200,0,800 just fits,
        // as its last column is 999; 201,0,800 is refused.
        if (!QRect(QPoint(), *full).contains(square))
            return failure(
                QStringLiteral("the square %1,%2,%3 does not lie inside the %4 × %5 picture")
                    .arg(square.x())
                    .arg(square.y())
                    .arg(square.width())
                    .arg(full->width())
                    .arg(full->height()));
    } else {
        std::optional<QRect> face;
        if (request.face) {
            // The finder looks at no more than 640 pixels a side: a picture decoded smaller
            // finds the same face.
            const int divisor = divisorFor(std::max(full->width(), full->height()), 640);
            const QImage* seen = pictureAt(divisor);
            if (!seen)
                return unreadable();
            face = FaceFinder::largestFace(*seen);
            // The finder answers in pixels of the reduced picture, so the face is scaled back to
            // full size: at divisor 4, a face at 100,60 of 50 × 50 becomes 400,240 of 200 × 200. A
            // reduced size may have been rounded up, so the result is cut to the picture's bounds.
            if (face)
                face = QRect(face->x() * divisor, face->y() * divisor, face->width() * divisor,
                             face->height() * divisor)
                           .intersected(QRect(QPoint(), *full));
            QTextStream err(stderr);
            if (face)
                err << "face at " << face->x() << ',' << face->y() << ' ' << face->width() << 'x'
                    << face->height() << '\n';
            else
                err << (FaceFinder::isAvailable() ? "no face found" : "no face detector installed")
                    << "; using the centre\n";
        }
        // Without --face, or when no face was found, face is empty and the square is the centred
        // one.
        square = IdPhoto::initialSquare(*full, face);
        // Printed in the x,y,side form that --crop takes, so the chosen square can be adjusted and
        // given back. It appears for the centre fallback too.
        if (request.face)
            QTextStream(stderr) << "crop " << square.x() << ',' << square.y() << ','
                                << square.width() << '\n';
    }
    // The photo needs no more pixels than its canvas has: the decoder shrinks the picture as
    // far as the square keeps that many.
    const QSize canvas = IdPhoto::canvasPixels(request.type).value_or(QSize());
    // Measured on the square, not on the whole picture. With a square of 2400 and a longer canvas
    // side of 600, 2400 / 8 = 300 is too few and 2400 / 4 = 600 is enough, so the divisor is 4. If
    // the face search used the same divisor, its decoded picture is reused.
    const int divisor = divisorFor(square.width(), std::max(canvas.width(), canvas.height()));
    const QImage* picture = pictureAt(divisor);
    if (!picture)
        return unreadable();
    // From here on the numbers are in pixels of the reduced picture: at divisor 4 the square
    // 103,50,801 becomes 25,12,200.
    const int x = square.x() / divisor;
    const int y = square.y() / divisor;
    // The decoder may round the reduced size differently from these divisions, so the side is also
    // limited to the pixels left to the right of x and below y.
    const int side =
        std::min({square.width() / divisor, picture->width() - x, picture->height() - y});
    const std::optional<QImage> cropped = IdPhoto::squareCrop(*picture, x, y, side);
    if (!cropped)
        return failure(QStringLiteral("the picture is empty"));
    std::optional<QImage> result = IdPhoto::fitOnCanvas(*cropped, request.type);
    if (!result)
        return failure(QStringLiteral("the photo could not be fitted"));
    // Taken now, because with --sheet result is replaced by the whole page, while the layout and
    // the report still need the size of one copy.
    const QSize photo = result->size();
    QJsonObject json{{QStringLiteral("file"), request.out},
                     {QStringLiteral("format"), QStringLiteral("PNG")},
                     {QStringLiteral("type"), request.typeName},
                     {QStringLiteral("dpi"), IdPhoto::kDotsPerInch},
                     {QStringLiteral("photoWidth"), photo.width()},
                     {QStringLiteral("photoHeight"), photo.height()}};
    QString report = QStringLiteral("PNG %1x%2, %3 x %4 mm at 300 dpi")
                         .arg(photo.width())
                         .arg(photo.height())
                         .arg(millimetres(photo.width()), millimetres(photo.height()));
    if (request.sheet) {
        const PrintSheet::Layout layout = PrintSheet::layout(photo, *request.sheet);
        // Empty when the paper has no room for a single copy; the check below has to come before
        // result is used again.
        result = PrintSheet::compose(*result, *request.sheet);
        json[QStringLiteral("paper")] = PrintSheet::paperName(*request.sheet);
        json[QStringLiteral("copies")] = layout.copies();
        if (!result)
            return failure(QStringLiteral("not one copy fits on %1")
                               .arg(PrintSheet::paperName(*request.sheet)));
        report = QStringLiteral("PNG %1x%2 at 300 dpi, %3 copies of %4x%5 on %6")
                     .arg(result->width())
                     .arg(result->height())
                     .arg(layout.copies())
                     .arg(photo.width())
                     .arg(photo.height())
                     .arg(PrintSheet::paperName(*request.sheet));
    }
    const std::optional<QByteArray> bytes = pngWithResolution(*result);
    if (!bytes)
        return failure(QStringLiteral("the PNG could not be encoded"));
    // The size of the written image, which is the page when there is a sheet; photoWidth and
    // photoHeight remain those of one copy.
    json[QStringLiteral("width")] = result->width();
    json[QStringLiteral("height")] = result->height();
    return CommandLine::deliverResult(QStringLiteral("idphoto"), request.out, *bytes, report,
                                      request.json ? std::optional(json) : std::nullopt);
}

} // namespace

// An option with an empty value name is a switch to parseOptions(). The values listed for --type
// and --sheet are not checked there: IdPhoto::fromOption and PrintSheet::paperFromOption decide,
// so a new value has to be added in both places.
CommandLine::Command command() {
    return {QStringLiteral("idphoto"),
            kUsage,
            QStringLiteral("fit a square of PICTURE (the centre, --crop x,y,side in pixels, or "
                           "--face around the largest face) onto a white canvas of the document's "
                           "size at 300 dpi and write it as PNG; --sheet lays as many copies as "
                           "fit on a 10 × 15 cm or A4 page with cut marks"),
            run,
            {
                {QStringLiteral("type"),
                 QStringLiteral("TYPE"),
                 QStringLiteral("the document"),
                 {QStringLiteral("passport"), QStringLiteral("pan"), QStringLiteral("aadhaar"),
                  QStringLiteral("driving"), QStringLiteral("square")}},
                {QStringLiteral("out"),
                 QStringLiteral("FILE.png"),
                 QStringLiteral("the PNG to write; - is standard output"),
                 {},
                 true},
                {QStringLiteral("crop"), QStringLiteral("x,y,side"),
                 QStringLiteral("the square to use, in the picture's pixels")},
                {QStringLiteral("face"),
                 {},
                 QStringLiteral("the square around the largest face (the centre without one)")},
                {QStringLiteral("sheet"),
                 QStringLiteral("PAPER"),
                 QStringLiteral("a print sheet of copies with cut marks"),
                 {QStringLiteral("10x15"), QStringLiteral("a4")}},
                {QStringLiteral("json"),
                 {},
                 QStringLiteral("report the written file as JSON (file, type, dpi, sizes; paper "
                                "and copies for a sheet)")},
            },
            {QStringLiteral("velunor idphoto --type passport portrait.jpg --out passport.png")},
            {},
            true};
}

} // namespace IdPhotoCommand
