// Helper of peers.sh: prepares the inputs both sides use, runs Velunor's side of the
// animated composition, and scores any GIF against the exact (unquantised) composition.
#include "PeerInputs.h"
#include "platform/Log.h"
#include "platform/ResourceBundle.h"
#include "qrcreate/CreateQRStyle.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <algorithm>
#include <cmath>

namespace {

// Both streams buffer their text and flush it when they are destroyed, after main returns, so a
// "\n" alone is enough in the messages below.
QTextStream out(stdout);
QTextStream err(stderr);

// Opening for writing truncates an existing file. A short write counts as failure, because the
// byte count that was written must equal the whole array.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An empty file yields an empty array, not nullopt; nullopt means only that the file could not be
// opened.
std::optional<QByteArray> readBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Fills dir with the inputs that compose and score read back (bg30.gif and overlay.png), and with
// the frame size, logo, colours and rendered still of the comparison.
int prepare(const QString& dir) {
    QDir().mkpath(dir);
    const auto background = PeerInputs::backgroundGif();
    const auto code = background ? PeerInputs::overlay(*background) : std::nullopt;
    const auto templ = TemplateManager::shared().loadTemplate(PeerInputs::stillTemplate());
    if (!background || !code || !templ) {
        err << "template pack not built\n";
        return 1;
    }
    writeBytes(dir + "/bg30.gif", *background);
    // The code as Velunor lays it over a result frame, and that frame's size: a peer scales
    // the background to it and lays the same code over it.
    code->save(dir + "/overlay.png");
    // inspect can be dereferenced here because overlay has already inspected these same bytes and
    // returned a picture. The size comes from the same call that overlay used, so for a 400x300
    // frame the code was drawn for the longer side, 400, and the text written is "400x300".
    const QSize frame =
        AnimatedRenderer::resultFrameSize(QSizeF(GifCodec::inspect(*background)->screenSize));
    writeBytes(dir + "/frame-size",
               QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height()).toUtf8());

    const QString logoName = *templ->logo->picName;
    TemplateManager::shared().imageForName(logoName)->save(dir + "/logo.png");
    QJsonObject still{{"payload", PeerInputs::kStillPayload},
                      {"background", templ->background->color.value_or("#FFFFFF")},
                      {"start", *templ->foreground->startColor},
                      {"end", *templ->foreground->endColor}};
    writeBytes(dir + "/still.json", QJsonDocument(still).toJson());
    const auto styled = styleCreatedCode(PeerInputs::kStillPayload, *templ);
    styled.image.save(dir + "/velunor-still.png");
    return 0;
}

// Optional palette settings let the script weigh speed against quality.
int compose(const QString& dir, const QString& target, std::optional<GifWriteOptions> options) {
    // The inputs are read before the timer starts, so file access is not part of the measured
    // time.
    const auto background = readBytes(dir + "/bg30.gif");
    QImage code(dir + "/overlay.png");
    if (!background || code.isNull())
        return 1;
    std::vector<double> ms;
    std::optional<QByteArray> gif;
    // Each run repeats the whole composition from the GIF bytes, decoding included. Only the GIF
    // of the last run is kept and written.
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        // composeVelunor takes no palette settings, so with options given the frames are composed
        // first and then encoded separately. Both steps stay inside the timed span.
        if (options) {
            std::vector<GifFrame> frames;
            for (const QImage& frame : PeerInputs::referenceFrames(*background, code))
                frames.push_back(GifFrame{frame, 100});
            gif = GifCodec::encode(frames, *options);
        } else {
            gif = PeerInputs::composeVelunor(*background);
        }
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    if (!gif || !writeBytes(target, *gif))
        return 1;
    // The median keeps one slow run from moving the result: sorted times of 41, 42, 43, 50 and 90
    // ms report index 5 / 2 = 2, which is 43.
    std::sort(ms.begin(), ms.end());
    out << "velunor_compose_ms " << ms[ms.size() / 2] << "\n";
    return 0;
}

// Sums the squared differences of red, green and blue over the pixels; a pixel that is off by 3, 4
// and 0 adds 25. The loops follow the size of a, so b must be at least as large, which score
// ensures before calling.
double squaredError(const QImage& a, const QImage& b) {
    // RGB32 stores one 32-bit QRgb per pixel, which is what makes the scan line casts below valid.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        auto p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        auto q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const double dr = qRed(p[col]) - qRed(q[col]);
            const double dg = qGreen(p[col]) - qGreen(q[col]);
            const double db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    return sum;
}

// PSNR of all frames together against the exact composition, on white like a screen.
int score(const QString& dir, const QString& gifPath) {
    const auto background = readBytes(dir + "/bg30.gif");
    const auto gif = readBytes(gifPath);
    QImage code(dir + "/overlay.png");
    if (!background || !gif || code.isNull())
        return 1;
    const auto reference = PeerInputs::referenceFrames(*background, code);
    const auto frames = GifCodec::decode(*gif);
    // Frames are compared by index, so a GIF with dropped or added frames cannot be paired with
    // the reference and is refused.
    if (!frames || frames->size() != reference.size()) {
        err << "frame count differs: " << (frames ? frames->size() : 0) << " vs "
            << reference.size() << "\n";
        return 1;
    }
    double sum = 0;
    qint64 samples = 0;
    for (size_t i = 0; i < frames->size(); ++i) {
        if ((*frames)[i].image.size() != reference[i].size()) {
            err << "frame " << i << " is not the size of the composition\n";
            return 1;
        }
        // Both pictures are laid on white first, so transparent pixels are compared by the colour
        // a viewer would see rather than by whatever colour they store. Each temporary painter
        // ends with its statement, before the pixels are read.
        QImage flat(reference[i].size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, reference[i]);
        QImage got(flat.size(), QImage::Format_RGB32);
        got.fill(Qt::white);
        QPainter(&got).drawImage(0, 0, (*frames)[i].image);
        sum += squaredError(flat, got);
        // Three samples per pixel, one for each colour channel, matching the three terms
        // squaredError adds.
        samples += 3LL * flat.width() * flat.height();
    }
    // The error is pooled over all frames before the logarithm, so one bad frame weighs more than
    // it would in a mean of per-frame decibels. A mean squared error of 65.025 gives 65025 /
    // 65.025 = 1000, hence 30 dB. Identical pictures would divide by zero, so they report 99.
    const double mse = sum / double(samples);
    out << "frames " << frames->size() << " bytes " << gif->size() << " psnr_db "
        << (mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse)) << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Must come before the application object, which picks its platform plugin while it is being
    // constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Log::setEchoToStdout(false);
    ResourceBundle::setMainRoot(QStringLiteral(VELUNOR_BENCH_BUNDLE));
    // The first argument is the program's name, so the sizes tested below are one more than the
    // number of words the user typed.
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == "prepare")
        return prepare(args[2]);
    if (args.size() == 4 && args[1] == "compose")
        return compose(args[2], args[3], std::nullopt);
    // Speed and dithering have to be given together: five arguments match no branch and end in the
    // usage text. Quality and colours are optional and keep the values of resultGifOptions when
    // left out.
    if (args.size() >= 6 && args.size() <= 8 && args[1] == "compose") {
        GifWriteOptions options = AnimatedRenderer::resultGifOptions();
        options.speed = args[4].toInt();
        options.dithering = args[5].toFloat();
        if (args.size() >= 7)
            options.quality = args[6].toInt();
        if (args.size() == 8)
            options.maxColors = args[7].toInt();
        return compose(args[2], args[3], options);
    }
    if (args.size() == 4 && args[1] == "score")
        return score(args[2], args[3]);
    err << "usage: cli_peer_tool prepare DIR | compose DIR OUT.gif [SPEED DITHERING [QUALITY "
           "[COLOURS]]] | score DIR X.gif\n";
    // Exit code 2 marks a wrong command line, apart from the 1 that a failed job returns.
    return 2;
}
