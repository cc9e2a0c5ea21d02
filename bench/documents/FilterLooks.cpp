// Our filters beside ImageMagick's nearest equivalents on the photographs given, for
// looking at: one sheet per photograph (top row ours, bottom row ImageMagick's, columns in
// the editor's order) and, per filter, the mean difference of the two in 0..255.
//   filter_looks OUT_FOLDER PHOTO...
#include "platform/ImageFilters.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// The magick words go to convert between the input and output paths, so they stand in the order
// ImageMagick applies them.
struct Pair {
    ImageFilters::Kind kind;
    QStringList magick;
};

// The order here is the order of the columns, and the number of entries sets the width of the
// sheet.
const Pair kPairs[] = {
    {ImageFilters::Kind::Mono, {"-colorspace", "Gray"}},
    {ImageFilters::Kind::Sepia, {"-sepia-tone", "80%"}},
    {ImageFilters::Kind::Chrome, {"-modulate", "100,130", "-sigmoidal-contrast", "3x50%"}},
    {ImageFilters::Kind::Noir, {"-grayscale", "Rec601Luma", "-sigmoidal-contrast", "7x50%"}},
    // ImageMagick has no page clean-up: its usual recipe divides by a blurred copy.
    {ImageFilters::Kind::Clean,
     {"(", "+clone", "-blur", "0x20", ")", "+swap", "-compose", "divide", "-composite",
      "-level", "30%,90%"}},
};

// Averages the absolute difference over three channels and all pixels. The second image is first
// scaled to the size of the first, so both can be read at the same coordinates. Two 1x1 images
// that differ by 30 in red alone give 30 / 3 = 10.
double meanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32).scaled(x.size());
    double sum = 0;
    for (int r = 0; r < x.height(); ++r)
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

} // namespace

int main(int argc, char** argv) {
    // Qt reads the platform name when the application object is built, so the default has to be
    // set before that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: filter_looks OUT_FOLDER PHOTO...\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    QTemporaryDir work;
    std::printf("%-16s %-10s %s\n", "photo", "filter", "mean |ours - ImageMagick| (0..255)");
    for (int i = 2; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QImage photo = QImage(path).convertToFormat(QImage::Format_RGB32);
        // An unreadable photo stays null through the conversion and is skipped, which also keeps
        // zero sizes out of the sheet.
        if (photo.isNull())
            continue;
        const int w = photo.width(), h = photo.height(), n = int(std::size(kPairs));
        // One column for the photo and one per filter, two rows, and a 24 pixel strip for
        // captions. With five filters a 400x300 photo gives a sheet of 2400x624.
        QImage sheet(w * (n + 1), h * 2 + 24, QImage::Format_RGB32);
        sheet.fill(Qt::white);
        QPainter p(&sheet);
        p.drawImage(0, 0, photo);
        p.drawImage(0, h, photo);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(14);
        p.setFont(font);
        p.drawText(QRect(0, 2 * h, w, 24), Qt::AlignCenter, QStringLiteral("photo"));
        for (int k = 0; k < n; ++k) {
            const QImage ours = ImageFilters::apply(kPairs[k].kind, photo);
            const QString theirsPath = work.filePath(QStringLiteral("im.png"));
            QStringList args{path};
            // The TrueColor type makes convert write grey results as RGB too.
            args << kPairs[k].magick << QStringLiteral("-type") << QStringLiteral("TrueColor") << theirsPath;
            // This blocks until convert has ended, so the file can be read on the next line.
            QProcess::execute(QStringLiteral("convert"), args);
            const QImage theirs(theirsPath);
            p.drawImage(w * (k + 1), 0, ours);
            p.drawImage(QRect(w * (k + 1), h, w, h), theirs);
            const QString name = ImageFilters::commandName(kPairs[k].kind);
            p.drawText(QRect(w * (k + 1), 2 * h, w, 24), Qt::AlignCenter, name);
            // A mean of -1.0 marks a filter for which no ImageMagick picture could be loaded, as
            // real means are never negative.
            std::printf("%-16s %-10s %.1f\n", qPrintable(QFileInfo(path).fileName()), qPrintable(name),
                        theirs.isNull() ? -1.0 : meanDifference(ours, theirs));
        }
        // The painter has to let go of the sheet before it is saved.
        p.end();
        sheet.save(out.filePath(QFileInfo(path).baseName() + QStringLiteral("-looks.png")));
    }
    return 0;
}
