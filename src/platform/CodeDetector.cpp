#include "CodeDetector.h"

// zbar's C++ headers come first: ZXing defines macros with the names of their classes.
#include <zbar.h>

#include <ZXing/ReadBarcode.h>

#include "HandOver.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPolygonF>
#include <QStringDecoder>
#include <QThreadPool>
#include <QTransform>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>

// Who reads what, measured on a corpus of degraded pictures (bench/scanning):
// - ZXing-C++ is the quick first reader: it reads clean codes, perspective and
//   PDF417 well, but misses light-on-dark codes and low-contrast QR.
// - zbar reads 1-D codes, low-contrast and inverted codes, and is the second pass.
// - ZXing 1.4 as Debian builds it (assertions on) aborts in Result::operator== when it
//   merges the rows of a 1-D symbol that it has already read on more than one line
//   (assert lineCount() == 1). That merge only happens while it looks for a further
//   symbol, so 1-D kinds are always read with maxNumberOfSymbols 1: the reader stops
//   at the first complete symbol, with or without try-harder. Matrix kinds never
//   reach that assertion and are read several at a time.

namespace {

using ZXing::BarcodeFormat;
using namespace zbar;

struct KindMap {
    CodeKind kind;
    BarcodeFormat zxing;
    zbar_symbol_type_t zbar;
    const char* name;
};

constexpr std::array<KindMap, 16> kKinds{{
    {CodeKind::QR, BarcodeFormat::QRCode, ZBAR_QRCODE, "QR"},
    {CodeKind::MicroQR, BarcodeFormat::MicroQRCode, ZBAR_NONE, "Micro QR"},
    {CodeKind::Aztec, BarcodeFormat::Aztec, ZBAR_NONE, "Aztec"},
    {CodeKind::DataMatrix, BarcodeFormat::DataMatrix, ZBAR_NONE, "Data Matrix"},
    {CodeKind::MaxiCode, BarcodeFormat::MaxiCode, ZBAR_NONE, "MaxiCode"},
    {CodeKind::EAN8, BarcodeFormat::EAN8, ZBAR_EAN8, "EAN-8"},
    {CodeKind::EAN13, BarcodeFormat::EAN13, ZBAR_EAN13, "EAN-13"},
    {CodeKind::UPCE, BarcodeFormat::UPCE, ZBAR_UPCE, "UPC-E"},
    {CodeKind::Code39, BarcodeFormat::Code39, ZBAR_CODE39, "Code 39"},
    {CodeKind::Code93, BarcodeFormat::Code93, ZBAR_CODE93, "Code 93"},
    {CodeKind::Code128, BarcodeFormat::Code128, ZBAR_CODE128, "Code 128"},
    {CodeKind::PDF417, BarcodeFormat::PDF417, ZBAR_PDF417, "PDF417"},
    {CodeKind::ITF, BarcodeFormat::ITF, ZBAR_I25, "ITF"},
    {CodeKind::Codabar, BarcodeFormat::Codabar, ZBAR_CODABAR, "Codabar"},
    {CodeKind::DataBar, BarcodeFormat::DataBar, ZBAR_DATABAR, "GS1 DataBar"},
    {CodeKind::DataBarExpanded, BarcodeFormat::DataBarExpanded, ZBAR_DATABAR_EXP,
     "GS1 DataBar Expanded"},
}};

// A camera frame gets the quick ZXing reading and zbar (which also tries the
// inverted picture); the next frame is the retry.
constexpr int kFramePasses = 2;

constexpr CodeKinds kAllKinds = CodeKinds(0xFFFF);
constexpr CodeKinds kMatrixKinds = CodeKinds(CodeKind::QR) | CodeKind::PDF417 | CodeKind::MicroQR |
                                   CodeKind::Aztec | CodeKind::DataMatrix | CodeKind::MaxiCode;
// zbar reads no PDF417 in Debian's build, and no Micro QR, Aztec, Data Matrix or MaxiCode.
constexpr CodeKinds kZbarKinds = (kAllKinds & ~kMatrixKinds) | CodeKind::QR;

// A picture as one byte a pixel, rows packed.
struct Gray {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
    QPointF offset; // where the picture's origin sits in the caller's picture
};

Gray toGray(const QImage& image, const QRect& area) {
    Gray gray;
    // The whole picture is converted as it is: a copy first would move every pixel twice.
    const QImage g = (area == image.rect() ? image : image.copy(area))
                         .convertToFormat(QImage::Format_Grayscale8);
    gray.width = g.width();
    gray.height = g.height();
    gray.offset = area.topLeft();
    gray.pixels.resize(size_t(gray.width) * size_t(gray.height));
    for (int y = 0; y < gray.height; ++y)
        std::memcpy(gray.pixels.data() + size_t(y) * gray.width, g.constScanLine(y), gray.width);
    return gray;
}

Gray inverted(const Gray& in) {
    Gray out = in;
    for (uint8_t& p : out.pixels)
        p = uint8_t(255 - p);
    return out;
}

// Spreads the grey levels between the 1st and 99th percentile over the full range:
// faint codes become codes a binarizer can read.
Gray stretched(const Gray& in) {
    std::array<size_t, 256> histogram{};
    for (uint8_t p : in.pixels)
        ++histogram[p];
    const size_t total = in.pixels.size();
    size_t seen = 0;
    int low = 0, high = 255;
    for (int v = 0; v < 256; ++v) {
        seen += histogram[v];
        if (seen > total / 100) {
            low = v;
            break;
        }
    }
    seen = 0;
    for (int v = 255; v >= 0; --v) {
        seen += histogram[v];
        if (seen > total / 100) {
            high = v;
            break;
        }
    }
    Gray out = in;
    if (high - low < 8 || (low == 0 && high == 255))
        return out;
    for (uint8_t& p : out.pixels)
        p = uint8_t(std::clamp((int(p) - low) * 255 / (high - low), 0, 255));
    return out;
}

Gray resized(const Gray& in, QSize size) {
    const QImage source(in.pixels.data(), in.width, in.height, in.width, QImage::Format_Grayscale8);
    const QImage smaller = source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    Gray out;
    out.width = smaller.width();
    out.height = smaller.height();
    out.offset = in.offset;
    out.pixels.resize(size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.pixels.data() + size_t(y) * out.width, smaller.constScanLine(y), out.width);
    return out;
}

Gray halved(const Gray& in) {
    Gray out;
    out.width = in.width / 2;
    out.height = in.height / 2;
    out.offset = in.offset;
    out.pixels.resize(size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const uint8_t* p = in.pixels.data() + size_t(2 * y) * in.width + 2 * x;
            out.pixels[size_t(y) * out.width + x] =
                uint8_t((p[0] + p[1] + p[in.width] + p[in.width + 1] + 2) / 4);
        }
    return out;
}

// A box blur of radius r, run twice (close to a Gaussian), across rows, columns or both.
enum class Along { Rows, Columns, Both };
Gray smoothed(const Gray& in, int r, Along along = Along::Both) {
    Gray out = in;
    std::vector<uint8_t> tmp(in.pixels.size());
    const int w = in.width, h = in.height;
    auto pass = [&](const std::vector<uint8_t>& src, std::vector<uint8_t>& dst, bool horizontal) {
        const int lines = horizontal ? h : w, length = horizontal ? w : h;
        for (int l = 0; l < lines; ++l) {
            auto at = [&](int i) -> size_t {
                i = std::clamp(i, 0, length - 1);
                return horizontal ? size_t(l) * w + i : size_t(i) * w + l;
            };
            int sum = 0;
            for (int i = -r; i <= r; ++i)
                sum += src[at(i)];
            for (int i = 0; i < length; ++i) {
                dst[at(i)] = uint8_t(sum / (2 * r + 1));
                sum += src[at(i + r + 1)] - src[at(i - r)];
            }
        }
    };
    for (int round = 0; round < 2; ++round) {
        if (along == Along::Columns) {
            pass(out.pixels, tmp, false);
            out.pixels.swap(tmp);
        } else if (along == Along::Rows) {
            pass(out.pixels, tmp, true);
            out.pixels.swap(tmp);
        } else {
            pass(out.pixels, tmp, true);
            pass(tmp, out.pixels, false);
        }
    }
    return out;
}

// Unsharp masking: the picture plus twice its difference from a blurred copy gives
// blurred edges back their step.
Gray sharpened(const Gray& in) {
    const Gray blurred = smoothed(in, 2);
    Gray out = in;
    for (size_t i = 0; i < out.pixels.size(); ++i)
        out.pixels[i] =
            uint8_t(std::clamp(3 * int(in.pixels[i]) - 2 * int(blurred.pixels[i]), 0, 255));
    return out;
}

// The pixels of the picture `turned` makes.
double turnedArea(const Gray& in, double degrees) {
    const double r = degrees * std::numbers::pi / 180.0;
    const double c = std::abs(std::cos(r)), s = std::abs(std::sin(r));
    return (in.width * c + in.height * s) * (in.width * s + in.height * c);
}

// The picture turned by `degrees` about its centre (1-D readers scan rows and
// columns, so a code turned by 45° escapes both).
Gray turned(const Gray& in, double degrees, QTransform* toOriginal) {
    const QImage source(in.pixels.data(), in.width, in.height, in.width, QImage::Format_Grayscale8);
    QTransform rotation;
    rotation.rotate(degrees);
    const QImage rotated = source.transformed(rotation, Qt::SmoothTransformation);
    // transformed() fills the corners with black; white paper is the better guess.
    QImage filled(rotated.size(), QImage::Format_Grayscale8);
    filled.fill(255);
    {
        QPainter painter(&filled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(filled.width() / 2.0, filled.height() / 2.0);
        painter.rotate(degrees);
        painter.drawImage(QPointF(-in.width / 2.0, -in.height / 2.0), source);
    }
    Gray out;
    out.width = filled.width();
    out.height = filled.height();
    out.offset = {};
    out.pixels.resize(size_t(out.width) * out.height);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.pixels.data() + size_t(y) * out.width, filled.constScanLine(y), out.width);
    // Back from the turned picture to the caller's.
    QTransform back;
    back.translate(in.offset.x() + in.width / 2.0, in.offset.y() + in.height / 2.0);
    back.rotate(-degrees);
    back.translate(-out.width / 2.0, -out.height / 2.0);
    *toOriginal = back;
    return out;
}

QString textOf(const QByteArray& bytes, const QString& fallback) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return fallback.isEmpty() ? QString::fromLatin1(bytes) : fallback;
}

ZXing::BarcodeFormats zxingFormats(CodeKinds kinds) {
    ZXing::BarcodeFormats formats;
    for (const KindMap& k : kKinds)
        if (kinds & k.kind)
            formats |= k.zxing;
    return formats;
}

QList<DetectedCode> readZXing(const Gray& gray, CodeKinds kinds, bool tryHarder, double scale = 1) {
    QList<DetectedCode> found;
    if (!kinds || gray.width == 0 || gray.height == 0)
        return found;
    ZXing::DecodeHints hints;
    hints.setFormats(zxingFormats(kinds));
    hints.setTryHarder(tryHarder);
    hints.setTryRotate(true);
    // See the top of this file: never more than one 1-D symbol a call.
    hints.setMaxNumberOfSymbols((kinds & ~kMatrixKinds) ? 1 : 8);
    const ZXing::ImageView view(gray.pixels.data(), gray.width, gray.height,
                                ZXing::ImageFormat::Lum);
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
        if (!r.isValid())
            continue;
        DetectedCode code;
        for (const KindMap& k : kKinds)
            if (k.zxing == r.format())
                code.kind = k.kind;
        if (!(kinds & code.kind))
            continue;
        const ZXing::ByteArray& bytes = r.bytes();
        code.bytes =
            QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        code.text = textOf(code.bytes, QString::fromStdString(r.text()));
        const ZXing::Position& p = r.position();
        for (int i = 0; i < 4; ++i)
            code.corners << gray.offset + QPointF(p[i].x, p[i].y) * scale;
        found << code;
    }
    return found;
}

// How zbar scans: `inverted` reads the negative too when the picture yields nothing (twice the
// work on a picture without a code).
struct ZbarScan {
    bool inverted = true;
};

QList<DetectedCode> readZbar(const Gray& gray, CodeKinds kinds, double scale = 1,
                             ZbarScan how = {}) {
    QList<DetectedCode> found;
    kinds &= kZbarKinds;
    if (!kinds || gray.width == 0 || gray.height == 0)
        return found;
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    for (const KindMap& k : kKinds)
        if ((kinds & k.kind) && k.zbar != ZBAR_NONE)
            zbar_image_scanner_set_config(scanner, k.zbar, ZBAR_CFG_ENABLE, 1);
    // The bytes as the symbol holds them: zbar's character set guess mangles UTF-8.
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_TEST_INVERTED, how.inverted);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(gray.width), unsigned(gray.height));
    zbar_image_set_data(image, gray.pixels.data(), gray.pixels.size(), nullptr);
    if (zbar_scan_image(scanner, image) > 0) {
        for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s)) {
            DetectedCode code;
            bool known = false;
            const zbar_symbol_type_t type = zbar_symbol_get_type(s);
            for (const KindMap& k : kKinds)
                if (k.zbar == type && type != ZBAR_NONE) {
                    code.kind = k.kind;
                    known = true;
                }
            // zbar reports UPC-A as itself only when asked; a 12-digit EAN-13 reader
            // result is reported as EAN-13, as ZXing does.
            if (!known || !(kinds & code.kind))
                continue;
            code.bytes = QByteArray(zbar_symbol_get_data(s), int(zbar_symbol_get_data_length(s)));
            code.text = textOf(code.bytes, {});
            const unsigned points = zbar_symbol_get_loc_size(s);
            if (points > 0) {
                double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
                QList<QPointF> polygon;
                for (unsigned i = 0; i < points; ++i) {
                    const QPointF pt(zbar_symbol_get_loc_x(s, i), zbar_symbol_get_loc_y(s, i));
                    polygon << pt;
                    minX = std::min(minX, pt.x()), maxX = std::max(maxX, pt.x());
                    minY = std::min(minY, pt.y()), maxY = std::max(maxY, pt.y());
                }
                // A QR symbol comes with its four corners (top-left, bottom-left,
                // bottom-right, top-right); a 1-D one with points on its scan lines.
                if (type == ZBAR_QRCODE && points == 4)
                    polygon = {polygon[0], polygon[3], polygon[2], polygon[1]};
                else
                    polygon = {{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}};
                for (const QPointF& pt : polygon)
                    code.corners << gray.offset + pt * scale;
            }
            found << code;
        }
    }
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
    return found;
}

// The late passes read at most this many pixels (a 1280 x 960 picture).
constexpr qint64 kLatePixels = 1280 * 960;
// A large picture file's late passes start only until the picture has taken this many times
// what its two full-size readings took: a photo without a code then costs about what zbar
// alone takes on it. A smaller picture reads every pass: its late passes cost no more than a
// large one's reduced copy.
constexpr double kLateBudget = 1.2;
// A picture of a few megapixels reads quickly at full size, so its late passes get at least this.
constexpr qint64 kLateBudgetFloorMs = 400;
// The share of the strong edges in one direction that reads as a code turned by that much,
// and the share below which no turn is worth trying.
constexpr double kClearSlant = 0.25;
constexpr double kCodeLikeEdges = 0.06;
// Below this share in its most code-like tile a picture holds nothing a reader could find
// (grain and noise stay under 0.07 on the degraded corpus; the codes its late passes read,
// blurred, speckled and turned among them, at 0.13 and above), and the costly late passes,
// from the faint one on, are left out.
constexpr double kCodeLikeTile = 0.10;
constexpr int kFirstCostlyPass = 4;

// The slant of a code in the picture, from the directions of its strong edges (modulo 90
// degrees, so bars and the modules of a matrix code agree): the peak of their histogram and
// how much of the edges it holds. Three bins of ninety hold a thirtieth of evenly spread
// edges (a photo without a code); a code's parallel edges put far more in its peak.
struct Slant {
    double degrees = 0; // the edges' shared direction, from -45 to 45
    double share = 0;   // of all strong edges, the part within a degree or so of it
};
Slant dominantSlant(const Gray& g) {
    constexpr int kBins = 90;
    std::array<double, kBins> histogram{};
    double total = 0;
    const int step = std::max(1, std::min(g.width, g.height) / 400);
    for (int y = step; y < g.height - step; y += step) {
        const uint8_t* row = g.pixels.data() + size_t(y) * g.width;
        for (int x = step; x < g.width - step; x += step) {
            const int gx = int(row[x + step]) - int(row[x - step]);
            const int gy =
                int(row[x + size_t(step) * g.width]) - int(row[x - size_t(step) * g.width]);
            const int magnitude = std::abs(gx) + std::abs(gy);
            if (magnitude < 60)
                continue;
            double angle = std::atan2(double(gy), double(gx)) * 180.0 / std::numbers::pi;
            angle = std::fmod(angle + 360.0, 90.0);
            histogram[size_t(std::min(kBins - 1, int(angle)))] += magnitude;
            total += magnitude;
        }
    }
    if (total <= 0)
        return {};
    int peak = 0;
    double best = 0;
    for (int i = 0; i < kBins; ++i) {
        const double around = histogram[size_t((i + kBins - 1) % kBins)] + histogram[size_t(i)] +
                              histogram[size_t((i + 1) % kBins)];
        if (around > best)
            best = around, peak = i;
    }
    double slant = peak + 0.5;
    if (slant > 45)
        slant -= 90;
    return {slant, best / total};
}

// How code-like the most code-like part of a picture is: the picture (averaged 2 x 2, which
// calms grain, and its grey levels spread as the faint pass spreads them) is cut into tiles
// of about a fifth of its shorter side, and each tile's strong edges into directions modulo
// 90 degrees, as dominantSlant does. The answer is the largest share one direction holds in
// a tile with enough edges, or 1 when no tile has them (a flat picture tells nothing). Bars
// and modules put most of a tile's edges in one direction; grain and noise spread them
// evenly (three bins of ninety hold a thirtieth), so a picture whose every tile stays near
// that holds no code.
double codeLikeTiles(const Gray& g) {
    const Gray h = stretched((g.width >= 64 && g.height >= 64) ? halved(g) : g);
    constexpr int kBins = 90;
    const int tile = std::max(24, std::min(h.width, h.height) / 5);
    const int across = (h.width + tile - 1) / tile, down = (h.height + tile - 1) / tile;
    std::vector<std::array<float, kBins>> histograms(size_t(across) * down);
    std::vector<int> edges(histograms.size()), samples(histograms.size());
    for (auto& hist : histograms)
        hist.fill(0);
    for (int y = 1; y < h.height - 1; ++y) {
        const uint8_t* row = h.pixels.data() + size_t(y) * h.width;
        for (int x = 1; x < h.width - 1; ++x) {
            const size_t t = size_t(y / tile) * across + x / tile;
            ++samples[t];
            const int gx = int(row[x + 1]) - int(row[x - 1]);
            const int gy = int(row[x + h.width]) - int(row[x - h.width]);
            const int magnitude = std::abs(gx) + std::abs(gy);
            if (magnitude < 40)
                continue;
            double angle = std::atan2(double(gy), double(gx)) * 180.0 / std::numbers::pi;
            angle = std::fmod(angle + 360.0, 90.0);
            histograms[t][size_t(std::min(kBins - 1, int(angle)))] += float(magnitude);
            ++edges[t];
        }
    }
    double most = 0;
    bool measured = false;
    for (size_t t = 0; t < histograms.size(); ++t) {
        if (edges[t] < 64 || edges[t] * 50 < samples[t])
            continue;
        double total = 0, best = 0;
        for (float v : histograms[t])
            total += v;
        for (int i = 0; i < kBins; ++i)
            best = std::max(best, double(histograms[t][size_t((i + kBins - 1) % kBins)]) +
                                      histograms[t][size_t(i)] +
                                      histograms[t][size_t((i + 1) % kBins)]);
        most = std::max(most, best / total);
        measured = true;
    }
    return measured ? most : 1.0;
}

QImage pictureOf(const Gray& gray, const QList<QPointF>& corners) {
    if (corners.size() != 4)
        return {};
    QRectF box = QPolygonF(corners).boundingRect();
    box.translate(-gray.offset);
    if (box.width() < 4 && box.height() < 4)
        return {};
    // A 1-D reader gives a line through the bars: take some height around it.
    const double margin = std::max(box.width(), box.height()) * 0.1;
    box.adjust(-margin, -margin, margin, margin);
    if (box.height() < box.width() / 4)
        box.adjust(0, -box.width() / 6, 0, box.width() / 6);
    const QRect area = box.toAlignedRect().intersected(QRect(0, 0, gray.width, gray.height));
    if (area.isEmpty())
        return {};
    const QImage whole(gray.pixels.data(), gray.width, gray.height, gray.width,
                       QImage::Format_Grayscale8);
    QImage part = whole.copy(area);
    if (part.width() > 96 || part.height() > 96)
        part = part.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return part;
}

void addNew(QList<DetectedCode>& into, const QList<DetectedCode>& more) {
    for (const DetectedCode& code : more) {
        const bool seen = std::any_of(into.begin(), into.end(), [&](const DetectedCode& c) {
            return c.kind == code.kind && c.bytes == code.bytes;
        });
        if (!seen)
            into << code;
    }
}

// `work(i)` for i in 0..count-1, taken in order by the calling thread and by up to
// `threads` - 1 helpers from the global pool, only as many as it has idle threads (a job
// that already keeps every core busy gets none, and the caller does everything in order).
// Returns when every item is done.
void sideBySide(int count, int threads, const std::function<void(int)>& work) {
    struct State {
        std::atomic<int> next{0};
        std::mutex mutex;
        std::condition_variable changed;
        int running = 0; // helpers started and not yet finished
    };
    auto state = std::make_shared<State>();
    auto drain = [state, &work, count] {
        for (int i = state->next++; i < count; i = state->next++)
            work(i);
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    const int helpers = std::min({threads, count, pool->maxThreadCount()}) - 1;
    for (int h = 0; h < helpers; ++h) {
        {
            std::lock_guard lock(state->mutex);
            ++state->running;
        }
        // A helper that starts after the items are gone takes none and never touches `work`.
        const bool started = pool->tryStart(HandOver::carry([state, drain] {
            drain();
            std::lock_guard lock(state->mutex);
            --state->running;
            HandOver::release(state.get());
            state->changed.notify_all();
        }));
        if (!started) {
            std::lock_guard lock(state->mutex);
            --state->running;
            break;
        }
    }
    drain();
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return state->running == 0; });
    HandOver::acquire(state.get());
}

} // namespace

namespace CodeDetector {

CodeKinds allKinds() {
    return kAllKinds;
}

CodeKinds matrixKinds() {
    return kMatrixKinds;
}

QList<CodeKind> kindList() {
    QList<CodeKind> kinds;
    for (const KindMap& k : kKinds)
        kinds << k.kind;
    return kinds;
}

std::optional<CodeKind> kindNamed(const QString& name) {
    for (const KindMap& k : kKinds)
        if (name == QLatin1String(k.name))
            return k.kind;
    return std::nullopt;
}

QString kindName(CodeKind kind) {
    for (const KindMap& k : kKinds)
        if (k.kind == kind)
            return QString::fromLatin1(k.name);
    return {};
}

QList<DetectedCode> detect(const QImage& image, CodeKinds kinds, std::optional<QRectF> region,
                           Effort effort, Stats* stats, int threads) {
    if (stats)
        *stats = Stats();
    if (image.isNull() || !kinds)
        return {};
    QRect area = image.rect();
    if (region)
        area = region->toAlignedRect().intersected(image.rect());
    if (area.width() < 8 || area.height() < 8)
        return {};
    QElapsedTimer clock;
    clock.start();
    const bool budgeted =
        effort == Effort::Picture && qint64(area.width()) * area.height() > kLatePixels;
    // When the full-size readings ended (-1 while they run: side by side, the late passes
    // start before they end, and get the floor of the budget until they do).
    std::atomic<qint64> fullReadingsMs{-1};
    // Set once a pass has found a code: no later pass is started, a turning one stops.
    std::atomic<bool> anyFound{false};
    auto overBudget = [&] {
        if (!budgeted)
            return false;
        const qint64 full = fullReadingsMs.load();
        return clock.elapsed() >
               (full < 0 ? kLateBudgetFloorMs
                         : std::max(kLateBudgetFloorMs, qint64(kLateBudget * double(full))));
    };
    const Gray gray = toGray(image, area);
    const CodeKinds matrix = kinds & kMatrixKinds;
    const CodeKinds linear = kinds & ~kMatrixKinds;

    // The late passes read a copy of at most kLatePixels: a code too small to survive that
    // is one the full-size readings of the first passes were best placed to read, and a photo
    // without a code costs seconds less.
    Gray base = gray;
    double baseScale = 1;
    if (const qint64 pixels = qint64(gray.width) * gray.height; pixels > kLatePixels) {
        baseScale = std::sqrt(double(pixels) / double(kLatePixels));
        base = resized(gray, QSize(int(gray.width / baseScale), int(gray.height / baseScale)));
        baseScale = double(gray.width) / base.width;
    }
    base.offset = {};

    std::atomic<qint64> pixelsRead{0};
    auto readZbar = [&](const Gray& g, CodeKinds k, double scale = 1, ZbarScan how = {}) {
        pixelsRead += qint64(g.width) * g.height;
        return ::readZbar(g, k, scale, how);
    };
    auto readZXing = [&](const Gray& g, CodeKinds k, bool tryHarder, double scale = 1) {
        pixelsRead += qint64(g.width) * g.height;
        return ::readZXing(g, k, tryHarder, scale);
    };
    auto zxing = [&](const Gray& g, bool tryHarder, double scale = 1) {
        return readZXing(g, matrix, tryHarder, scale) + readZXing(g, linear, tryHarder, scale);
    };
    // Reads `t`, `base` turned by `degrees`, with the readers that find what upright rows
    // and columns miss; corners come back in `base`'s coordinates.
    auto readTurned = [&](double degrees, CodeKinds k) {
        QTransform back;
        const Gray t = turned(base, degrees, &back);
        QList<DetectedCode> found = readZbar(t, k & kZbarKinds & ~CodeKinds(CodeKind::QR));
        if (found.isEmpty())
            found = readZXing(t, k & ~kMatrixKinds, true) + readZXing(t, k & kMatrixKinds, true);
        for (DetectedCode& code : found)
            for (QPointF& p : code.corners)
                p = back.map(p);
        return found;
    };
    // The passes in the order of what they find for what they cost (measured on the degraded
    // corpus of bench/scanning); each is tried only when the ones before it found nothing, so
    // a clean code costs one quick reading. The first two read the picture at full size, the
    // rest `base`.
    const QList<std::function<QList<DetectedCode>()>> passes = {
        [&] { return zxing(gray, false); },
        [&] {
            // On a large picture file zbar's line scans are most of the cost of a picture
            // without a code, and trying the negative doubles them: the full-size reading
            // looks at the picture as it is, the late passes at the reduced copy's negative
            // too. (Scanning every other line instead loses QR codes of one or two pixels a
            // module.)
            if (!budgeted)
                return readZbar(gray, kinds);
            return readZbar(gray, kinds, 1, {.inverted = false});
        },
        [&] { return zxing(base, true); },
        [&] { return zxing(inverted(base), true); },
        [&] {
            const Gray faint = stretched(base);
            QList<DetectedCode> found = readZbar(faint, kinds);
            if (found.isEmpty())
                found = readZXing(faint, matrix, true);
            return found;
        },
        [&] {
            // Blur spread over many pixels reads better at half the size.
            if (base.width < 200 || base.height < 200)
                return QList<DetectedCode>();
            const Gray half = halved(base);
            QList<DetectedCode> found = readZbar(half, kinds, 2);
            if (found.isEmpty())
                found = zxing(half, true, 2);
            return found;
        },
        [&] {
            const Gray sharp = sharpened(base);
            QList<DetectedCode> found = readZbar(sharp, kinds);
            if (found.isEmpty())
                found = zxing(sharp, true);
            return found;
        },
        [&] {
            // Speckle on a 1-D code: averaging along the bars (down the columns for an
            // upright code, along the rows for one on its side) leaves their edges alone.
            QList<DetectedCode> found;
            if (!linear)
                return found;
            for (Along along : {Along::Columns, Along::Rows}) {
                const Gray calm = smoothed(base, 3, along);
                found = readZbar(calm, linear);
                if (found.isEmpty())
                    found = readZXing(calm, linear, true);
                if (!found.isEmpty())
                    break;
            }
            return found;
        },
        [&] {
            // A code on a slant: its edges share one direction (two, at right angles, for a
            // matrix code), which a picture without a code seldom has. Turned by that angle it
            // stands upright, where every reader is at its best (ZXing reads Aztec only
            // within a few degrees of upright, MaxiCode only upright).
            const Slant slant = dominantSlant(base);
            QList<DetectedCode> found;
            if (slant.share >= kClearSlant && std::abs(slant.degrees) >= 3)
                found = readTurned(-slant.degrees, kinds);
            // Without code-like edges (a photo of a landscape), turning finds nothing.
            if (slant.share < kCodeLikeEdges)
                return found;
            // 1-D readers scan rows and columns, so a code turned by 45 degrees escapes both:
            // the fixed turns cover slants the measure above reads wrongly.
            const CodeKinds rowRead = linear | (kinds & CodeKind::PDF417);
            for (double degrees : {45.0, -45.0, 22.5, -22.5, 67.5, -67.5}) {
                if (!found.isEmpty() || !rowRead || overBudget() || anyFound)
                    break;
                // A long, thin picture turned is a square many times its size (a 58 x 10042
                // strip turned by 45 degrees is 51 M pixels, minutes of reading): turns
                // past four times the picture are left out.
                if (turnedArea(base, degrees) > 4.0 * double(base.width) * base.height)
                    continue;
                found = readTurned(degrees, rowRead);
            }
            return found;
        },
    };
    const int passCount = effort == Effort::Frame ? kFramePasses : int(passes.size());
    std::vector<QList<DetectedCode>> results(static_cast<size_t>(passCount));
    // Whether the picture looks as if it could hold a code, looked at once, by the first pass
    // that asks (the passes before read most codes without it).
    std::once_flag lookedOver;
    bool codeLike = true;
    auto looksCodeLike = [&] {
        std::call_once(lookedOver, [&] { codeLike = codeLikeTiles(base) >= kCodeLikeTile; });
        return codeLike;
    };
    // Pass `i`, unless an earlier one has found a code, the picture's time is spent (what is
    // left is not worth the wait) or a costly pass would look at a picture with nothing
    // code-like in it.
    auto run = [&](int i) {
        if (anyFound || (i >= kFramePasses && overBudget()) ||
            (i >= kFirstCostlyPass && !looksCodeLike()))
            return;
        results[size_t(i)] = passes[i]();
        if (i == kFramePasses - 1)
            fullReadingsMs = clock.elapsed();
        if (!results[size_t(i)].isEmpty())
            anyFound = true;
    };
    // The quick reading reads most codes; only when it does not, and only on a large picture
    // (a small one's passes take a few milliseconds each), are the rest worth helpers.
    run(0);
    if (passCount > 1 && !anyFound) {
        if (budgeted && threads > 1)
            sideBySide(passCount - 1, threads, [&](int i) { run(i + 1); });
        else
            for (int i = 1; i < passCount; ++i)
                run(i);
    }
    if (stats)
        stats->codeLike = codeLike;
    // The first pass that found something answers, as if they had run one after another.
    QList<DetectedCode> found;
    for (int i = 0; i < passCount && found.isEmpty(); ++i) {
        QList<DetectedCode>& more = results[size_t(i)];
        if (i >= kFramePasses)
            for (DetectedCode& code : more)
                for (QPointF& p : code.corners)
                    p = gray.offset + p * baseScale;
        addNew(found, more);
        if (!found.isEmpty() && stats)
            stats->pass = i;
    }
    if (stats)
        stats->pixelsRead = pixelsRead;
    for (DetectedCode& code : found)
        code.picture = pictureOf(gray, code.corners);
    return found;
}

} // namespace CodeDetector
