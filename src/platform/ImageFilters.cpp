#include "ImageFilters.h"

#include "HandOver.h"
#include "LargeImage.h"

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sys/mman.h>
#include <vector>

namespace ImageFilters {
namespace {

// Rows split across OpenCV's threads. Its pool is not built with ThreadSanitizer, so the loop
// says where the rows are handed over: the body's own address on the way out, and a member's
// on the way back (one key for both would tie the threads' rows to each other).
template <class Rows> class RowLoop : public cv::ParallelLoopBody {
public:
    explicit RowLoop(const Rows& rows) : rows_(rows) {}
    void operator()(const cv::Range& range) const override {
        HandOver::acquire(this);
        rows_(range);
        HandOver::release(&done_);
    }
    void run(int height) {
        HandOver::release(this);
        cv::parallel_for_(cv::Range(0, height), *this);
        HandOver::acquire(&done_);
    }

private:
    const Rows& rows_;
    char done_ = 0;
};

template <class Rows> void forEachRow(int height, const Rows& rows) {
    RowLoop<Rows>(rows).run(height);
}

struct Named {
    Kind kind;
    const char* name;
};
constexpr Named kNames[] = {{Kind::Mono, "grayscale"},
                            {Kind::Sepia, "sepia"},
                            {Kind::Chrome, "chrome"},
                            {Kind::Noir, "noir"},
                            {Kind::Clean, "clean"}};

// Scratch matrices of the clean-up on huge pages, as newLargeImage does for pictures.
constexpr size_t kHugePage = size_t(2) << 20;

std::shared_ptr<uchar> hugeBuffer(size_t bytes) {
    void* memory = nullptr;
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    if (posix_memalign(&memory, kHugePage, rounded) != 0)
        return nullptr;
    madvise(memory, rounded, MADV_HUGEPAGE);
    return std::shared_ptr<uchar>(static_cast<uchar*>(memory), [](uchar* p) { std::free(p); });
}

QImage newImage(QSize size, QImage::Format format) {
    return newLargeImage(size, format);
}

// A matrix of `type` over a huge-page buffer that `keep` holds.
cv::Mat hugeMat(cv::Size size, int type, std::vector<std::shared_ptr<uchar>>& keep) {
    const size_t step = size_t(size.width) * CV_ELEM_SIZE(type);
    auto buffer = hugeBuffer(step * size_t(size.height));
    if (!buffer)
        return cv::Mat(size, type);
    keep.push_back(buffer);
    return cv::Mat(size, type, buffer.get(), step);
}

using Matrix = std::array<std::array<double, 3>, 3>;
using Curve = std::function<double(double)>;

// ImageMagick's sigmoidal contrast, normalised so 0 and 1 stay put.
Curve sigmoidal(double gain, double midpoint = 0.5) {
    return [gain, midpoint](double x) {
        auto s = [&](double v) { return 1.0 / (1.0 + std::exp(gain * (midpoint - v))); };
        return (s(x) - s(0.0)) / (s(1.0) - s(0.0));
    };
}

Matrix lumaMatrix(double wr, double wg, double wb) {
    return {{{wr, wg, wb}, {wr, wg, wb}, {wr, wg, wb}}};
}

Matrix saturationMatrix(double s) {
    const double wr = 0.299, wg = 0.587, wb = 0.114;
    return {{{wr * (1 - s) + s, wg * (1 - s), wb * (1 - s)},
             {wr * (1 - s), wg * (1 - s) + s, wb * (1 - s)},
             {wr * (1 - s), wg * (1 - s), wb * (1 - s) + s}}};
}

Matrix sepiaMatrix(double intensity) {
    const Matrix sepia = {{{0.393, 0.769, 0.189}, {0.349, 0.686, 0.168}, {0.272, 0.534, 0.131}}};
    const double i = std::clamp(intensity, 0.0, 1.0);
    Matrix m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[r][c] = i * sepia[r][c] + (r == c ? 1.0 - i : 0.0);
    return m;
}

// A colour matrix followed by a tone curve. The matrix runs in plain float arithmetic on
// whole rows, written so the compiler turns it into vector instructions (eight or sixteen
// pixels at a time); the curve, when there is one, is a byte table applied afterwards.
class ToneMap {
public:
    ToneMap(const Matrix& m, const Curve& curve) {
        for (int o = 0; o < 3; ++o)
            for (int c = 0; c < 3; ++c)
                m_[o][c] = float(m[o][c]);
        identity_ = !curve;
        for (int v = 0; v < 256; ++v) {
            const double y = curve ? curve(v / 255.0) : v / 255.0;
            curve_[v] = uint8_t(std::clamp(std::lround(y * 255.0), 0L, 255L));
        }
    }

    void run(const QImage& in, QImage& out) const {
        const int width = in.width();
        forEachRow(in.height(), [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                const auto* src = reinterpret_cast<const uint32_t*>(in.constScanLine(y));
                auto* dst = reinterpret_cast<uint32_t*>(out.scanLine(y));
                matrixRow(src, dst, width);
                if (!identity_)
                    curveRow(dst, width);
            }
        });
    }

private:
    void matrixRow(const uint32_t* __restrict src, uint32_t* __restrict dst, int width) const {
        const float m00 = m_[0][0], m01 = m_[0][1], m02 = m_[0][2];
        const float m10 = m_[1][0], m11 = m_[1][1], m12 = m_[1][2];
        const float m20 = m_[2][0], m21 = m_[2][1], m22 = m_[2][2];
        for (int x = 0; x < width; ++x) {
            const uint32_t p = src[x];
            const float r = float((p >> 16) & 0xFF), g = float((p >> 8) & 0xFF),
                        b = float(p & 0xFF);
            const float outR = std::min(std::max(m00 * r + m01 * g + m02 * b + 0.5f, 0.0f), 255.0f);
            const float outG = std::min(std::max(m10 * r + m11 * g + m12 * b + 0.5f, 0.0f), 255.0f);
            const float outB = std::min(std::max(m20 * r + m21 * g + m22 * b + 0.5f, 0.0f), 255.0f);
            dst[x] = (p & 0xFF000000u) | uint32_t(int(outR)) << 16 | uint32_t(int(outG)) << 8 |
                     uint32_t(int(outB));
        }
    }

    void curveRow(uint32_t* row, int width) const {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            row[x] = (p & 0xFF000000u) | uint32_t(curve_[(p >> 16) & 0xFF]) << 16 |
                     uint32_t(curve_[(p >> 8) & 0xFF]) << 8 | uint32_t(curve_[p & 0xFF]);
        }
    }

    float m_[3][3];
    uint8_t curve_[256];
    bool identity_ = true;
};

const ToneMap& toneMap(Kind kind, double sepiaIntensity) {
    static const ToneMap mono(lumaMatrix(0.299, 0.587, 0.114),
                              [](double x) { return 0.03 + 0.94 * x; });
    static const ToneMap chrome(saturationMatrix(1.3), sigmoidal(3.0));
    static const ToneMap noir(lumaMatrix(0.40, 0.50, 0.10), sigmoidal(7.0));
    static const ToneMap sepia(sepiaMatrix(kSepiaIntensity), {});
    switch (kind) {
    case Kind::Mono:
        return mono;
    case Kind::Chrome:
        return chrome;
    case Kind::Noir:
        return noir;
    default:
        break;
    }
    if (sepiaIntensity == kSepiaIntensity)
        return sepia;
    // Other intensities are rare (tests, the command line): built per call.
    thread_local std::unique_ptr<ToneMap> other;
    other = std::make_unique<ToneMap>(sepiaMatrix(sepiaIntensity), Curve{});
    return *other;
}

QImage working(const QImage& input) {
    return input.convertToFormat(input.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

QImage cleanPage(const QImage& input) {
    QImage image = working(input);
    const cv::Mat bgra(image.height(), image.width(), CV_8UC4, image.bits(),
                       size_t(image.bytesPerLine()));

    // The paper's own shade, shadows included: on a copy about 800 pixels long the ink is
    // wiped out by a dilation wider than any stroke, and what remains is smoothed.
    const int longSide = std::max(bgra.cols, bgra.rows);
    // A whole factor: OpenCV's area reduction has a fast path for those.
    const int factor = std::max(1, (longSide + 799) / 800);
    cv::Mat small;
    cv::resize(bgra, small,
               cv::Size(std::max(1, bgra.cols / factor), std::max(1, bgra.rows / factor)), 0, 0,
               cv::INTER_AREA);
    const int smallLong = std::max(small.cols, small.rows);
    const int kernel = std::max(3, smallLong / 80) | 1;
    // A closing, not a dilation alone: the dilation wipes out the ink but also pushes the
    // light paper across a shadow's edge, and divided by that the shadowed side of the edge
    // turned into a thick black streak. The erosion brings the edge back where it is.
    cv::morphologyEx(small, small, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_ELLIPSE, {kernel, kernel}));
    const int median = std::min(std::max(3, smallLong / 40) | 1, 255);
    cv::medianBlur(small, small, median);
    std::vector<std::shared_ptr<uchar>> buffers;
    cv::Mat background = hugeMat(bgra.size(), CV_8UC4, buffers);
    cv::resize(small, background, bgra.size(), 0, 0, cv::INTER_LINEAR);

    // Each channel divided by its background (paper becomes 255), then levels: what is near
    // paper goes white and the ink darkens. Both steps are folded into two tables.
    float scaleFor[256];
    for (int b = 0; b < 256; ++b)
        scaleFor[b] = 255.0f / float(std::max(b, 1));
    uint8_t levels[256];
    for (int v = 0; v < 256; ++v) {
        const double x = std::clamp((v / 255.0 - 0.30) / (0.90 - 0.30), 0.0, 1.0);
        levels[v] = uint8_t(std::lround(std::pow(x, 1.5) * 255.0));
    }
    QImage out = newImage(image.size(), image.format());
    out.setDevicePixelRatio(input.devicePixelRatio());
    forEachRow(image.height(), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const auto* src = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            const auto* bg = background.ptr<uint32_t>(y);
            auto* dst = reinterpret_cast<uint32_t*>(out.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const uint32_t p = src[x], b = bg[x];
                uint32_t result = p & 0xFF000000u;
                for (int shift = 0; shift <= 16; shift += 8) {
                    const float v = float((p >> shift) & 0xFF) * scaleFor[(b >> shift) & 0xFF];
                    result |= uint32_t(levels[int(std::min(v, 255.0f))]) << shift;
                }
                dst[x] = result;
            }
        }
    });
    return out;
}

} // namespace

QString commandName(Kind kind) {
    for (const Named& n : kNames)
        if (n.kind == kind)
            return QString::fromLatin1(n.name);
    return {};
}

std::optional<Kind> fromCommandName(const QString& name) {
    for (const Named& n : kNames)
        if (name == QLatin1String(n.name))
            return n.kind;
    return std::nullopt;
}

QStringList commandNames() {
    QStringList names;
    for (const Named& n : kNames)
        names << QString::fromLatin1(n.name);
    return names;
}

QImage apply(Kind kind, const QImage& input, double sepiaIntensity) {
    if (input.isNull())
        return {};
    if (kind == Kind::Clean)
        return cleanPage(input);
    const QImage in = working(input);
    QImage out = newImage(in.size(), in.format());
    if (out.isNull())
        return {};
    out.setDevicePixelRatio(input.devicePixelRatio());
    toneMap(kind, sepiaIntensity).run(in, out);
    return out;
}

} // namespace ImageFilters
