// What the written animated results are worth at a given resolution and palette: for every
// animated template of the pack, the result GIF of a payload is written as the app writes it
// (or with the palette settings given), then each frame is read back with ZXing and zbar.
// Reports bytes, writing time, colours and the share of frames each reader decodes.
//
//   animated_sweep [--colours N] [--quality Q] [--dither D] [--speed S] [--payload TEXT]
//   animated_sweep --read DIR [--payload TEXT]    (DIR holds <template>.gif, written elsewhere)
//
// The resolution follows the display scale: VELUNOR_SCALE=2 writes 480 px, 2.5 writes 600 px.
#include "components/GifCodec.h"
#include "platform/Log.h"
#include "platform/ResourceBundle.h"
#include "qrcreate/QRPayload.h"
#include "support/Psnr.h"
#include "support/QrRead.h"
#include "templates/AnimatedRenderer.h"
#include "templates/TemplateManager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QSet>
#include <QTextStream>
#include <QtConcurrent/QtConcurrent>
#include <algorithm>


namespace {

// RGB32 stores each pixel as one QRgb, so a scan line can be read as an array of them. The format
// also drops transparency, so pixels that differ only in alpha count as one colour.
int distinctColours(const QImage& frame) {
    QSet<QRgb> colours;
    const QImage rgb = frame.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            colours.insert(line[x]);
    }
    return int(colours.size());
}

// The result for one template. A row that keeps its zero frames stands for a template whose GIF
// could not be made or read, and it is still listed and counted in the summary.
struct Row {
    qint64 number = 0;
    QString background;
    int frames = 0;
    // Frames whose decoded text equals the payload exactly, for each reader; a frame read as
    // something else doesn't count.
    int zxing = 0;
    int zbar = 0;
    qint64 bytes = 0;
    double ms = 0;
    // The mean over the frames, against the pictures before encoding. It stays 0 for files read
    // from a folder, which have nothing to be compared with.
    double psnr = 0;
    // The most colours found in any one frame, not in the whole animation.
    int colours = 0;
    QSize size;
};

// Filled in before the parallel work starts and only read by it, so the threads share it without a
// lock.
struct Settings {
    std::optional<GifWriteOptions> options; // none: the app's own
    QString payload;
    QString readFrom; // a folder of <number>.gif written elsewhere, read instead of writing
};

// Frames of a GIF written elsewhere (by another build), read back the same way.
Row readWritten(qint64 number, const Template& t, const Settings& settings) {
    // The early returns below leave frames at 0. The writing time is not set, as nothing is
    // encoded here.
    Row row;
    row.number = number;
    row.background = *t.background->picName;
    QFile file(settings.readFrom + QStringLiteral("/%1.gif").arg(number));
    if (!file.open(QIODevice::ReadOnly))
        return row;
    const QByteArray gif = file.readAll();
    const auto written = GifCodec::decode(gif);
    if (!written)
        return row;
    row.bytes = gif.size();
    row.frames = int(written->size());
    row.size = written->front().image.size();
    for (const GifFrame& frame : *written) {
        // Each comparison adds 1 or 0.
        row.zxing += readQr(frame.image) == settings.payload;
        row.zbar += readQrWith(QrReader::Zbar, frame.image) == settings.payload;
        row.colours = std::max(row.colours, distinctColours(frame.image));
    }
    return row;
}

// Decodes the template's background, draws the code over its frames, writes the GIF and then
// measures the decoded result. Any step that yields nothing returns the row with zero frames.
Row sweep(qint64 number, const Template& t, const Settings& settings) {
    Row row;
    row.number = number;
    row.background = *t.background->picName;
    const auto background = TemplateManager::shared().gifDataFromAnyLocation(row.background);
    if (!background)
        return row;
    QElapsedTimer timer;
    timer.start();
    std::optional<QByteArray> gif;
    std::vector<QImage> composed;
    const auto frames = GifCodec::decode(*background);
    if (!frames)
        return row;
    std::vector<QImage> backgrounds;
    for (const GifFrame& f : *frames)
        backgrounds.push_back(f.image);
    // The code is generated for the longer side of the result frame, so it follows the display
    // scale along with the frame size.
    const QSize size = AnimatedRenderer::resultFrameSize(QSizeF(backgrounds.front().size()));
    const auto code = AnimatedRenderer::generateOverlay(settings.payload, t,
                                                        std::max(size.width(), size.height()));
    // With the app's own settings the whole call is timed, from payload and background bytes to
    // the finished GIF. The frames composed after it are only the reference for the PSNR and stay
    // off the clock.
    if (!settings.options) {
        timer.restart();
        gif = AnimatedRenderer::resultGIFWithBackground(settings.payload, t, *background);
        row.ms = timer.nsecsElapsed() / 1e6;
        composed = AnimatedRenderer::composeFrames(backgrounds, *code);
    } else {
        // With given settings the steps are made here, and the time covers composing and encoding
        // only. The background is already decoded and the code generated, so this time leaves out
        // work that the call above is handed raw bytes for.
        timer.restart();
        composed = AnimatedRenderer::composeFrames(backgrounds, *code);
        std::vector<GifFrame> list;
        for (const QImage& frame : composed)
            list.push_back(GifFrame{frame, 100});
        gif = GifCodec::encode(list, *settings.options);
        row.ms = timer.nsecsElapsed() / 1e6;
    }
    // Everything below is measured on the bytes as a reader would see them, so the loss from the
    // palette and dithering is included.
    const auto written = gif ? GifCodec::decode(*gif) : std::nullopt;
    if (!written)
        return row;
    row.bytes = gif->size();
    row.frames = int(written->size());
    row.size = written->front().image.size();
    for (size_t i = 0; i < written->size(); ++i) {
        const QImage& frame = (*written)[i].image;
        row.zxing += readQr(frame) == settings.payload;
        row.zbar += readQrWith(QrReader::Zbar, frame) == settings.payload;
        // The written GIF may hold more frames than were composed; those have no reference and add
        // nothing.
        if (i < composed.size())
            row.psnr += psnr(frame, composed[i]);
        row.colours = std::max(row.colours, distinctColours(frame));
    }
    row.psnr /= std::max(1, row.frames);
    return row;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Log::setEchoToStdout(false);
    // The root is set before the template manager is first used, so that the templates come from
    // the bench's bundle.
    ResourceBundle::setMainRoot(QStringLiteral(VELUNOR_BENCH_BUNDLE));
    QTextStream out(stdout);

    Settings settings;
    QRFields fields;
    fields.name = QStringLiteral("Ana López");
    fields.phone = QStringLiteral("34600123456");
    fields.address = QStringLiteral("Calle 1");
    fields.email = QStringLiteral("ana@example.com");
    settings.payload = *buildPayload(QRType::contact, fields).payload;
    // Starts from the app's settings, so an option that isn't given keeps the app's value.
    GifWriteOptions options = AnimatedRenderer::resultGifOptions();
    bool custom = false;
    const QStringList args = app.arguments();
    // Arguments are read as pairs of name and value; a last name without a value is ignored.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& name = args[i];
        const QString& value = args[i + 1];
        // Any name other than the payload and the folder selects the path with given settings.
        // With --colours 64 alone, the sweep composes and encodes by itself, with 64 colours and
        // the app's other values.
        custom = custom || (name != "--payload" && name != "--read");
        if (name == "--colours")
            options.maxColors = value.toInt();
        else if (name == "--quality")
            options.quality = value.toInt();
        else if (name == "--dither")
            options.dithering = value.toFloat();
        else if (name == "--speed")
            options.speed = value.toInt();
        else if (name == "--payload")
            settings.payload = value;
        else if (name == "--read")
            settings.readFrom = value;
    }
    if (custom)
        settings.options = options;

    std::vector<std::pair<qint64, Template>> animated;
    for (qint64 n : TemplateManager::shared().allTemplateIDs)
        if (auto t = TemplateManager::shared().loadTemplate(n); t && isAnimated(*t))
            animated.emplace_back(n, *t);
    // Stopping here also keeps the means below from dividing by zero.
    if (animated.empty()) {
        QTextStream(stderr) << "no animated templates in " << VELUNOR_BENCH_BUNDLE << "\n";
        return 1;
    }
    QMutex mutex;
    std::vector<Row> rows;
    // Handles the templates on several threads and returns when all are done. The lock covers only
    // adding to the rows, so the slow work runs in parallel. The writing times are therefore taken
    // while other templates compete for the processor.
    QtConcurrent::blockingMap(animated, [&](const std::pair<qint64, Template>& entry) {
        Row row = settings.readFrom.isEmpty() ? sweep(entry.first, entry.second, settings)
                                              : readWritten(entry.first, entry.second, settings);
        QMutexLocker lock(&mutex);
        rows.push_back(row);
    });
    // The threads finish in no fixed order; sorting makes the output the same from run to run.
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return a.number < b.number; });

    double zxingWorst = 1, zbarWorst = 1, bytes = 0, ms = 0, psnrSum = 0;
    int colours = 0;
    QSize size;
    for (const Row& r : rows) {
        // A row without frames counts as a share of 0, so one failed template brings the worst
        // figure down to 0%. If 9 of 12 frames are read, the share is 0.75.
        const double zx = r.frames ? double(r.zxing) / r.frames : 0;
        const double zb = r.frames ? double(r.zbar) / r.frames : 0;
        out << r.number << " " << r.background << " frames " << r.frames << " zxing " << r.zxing
            << " zbar " << r.zbar << " bytes " << r.bytes << " ms " << qRound(r.ms) << " psnr "
            << QString::number(r.psnr, 'f', 1) << " colours " << r.colours << "\n";
        zxingWorst = std::min(zxingWorst, zx);
        zbarWorst = std::min(zbarWorst, zb);
        bytes += double(r.bytes);
        ms += r.ms;
        psnrSum += r.psnr;
        colours = std::max(colours, r.colours);
        // The summary shows the size of the last row, the one with the highest number.
        size = r.size;
    }
    // The means are taken over all rows, including those without frames, which add zeros.
    const double n = double(rows.size());
    out << "templates " << rows.size() << " size " << size.width() << "x" << size.height()
        << " worst_zxing " << QString::number(zxingWorst * 100, 'f', 0) << "% worst_zbar "
        << QString::number(zbarWorst * 100, 'f', 0) << "% mean_bytes " << qRound(bytes / n)
        << " mean_ms " << qRound(ms / n) << " mean_psnr " << QString::number(psnrSum / n, 'f', 1)
        << " max_colours " << colours << "\n";
    return 0;
}
