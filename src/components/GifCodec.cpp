#include "components/GifCodec.h"

#include "platform/AtomicFile.h"
#include "platform/Dispatch.h"
#include "platform/ParallelMap.h"

#include <QBuffer>
#include <QImageReader>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <gif_lib.h>
#include <libimagequant.h>
#include <memory>
#include <mutex>
#include <omp.h>
#include <unordered_set>

namespace {

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

QString sizeText(const QSize& size) {
    return QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
}

// ---- Block structure ---------------------------------------------------------------------

// Walks the GIF block structure: header, screen descriptor, then extensions and images
// until the trailer. Only lengths are followed; no pixel data is decoded.
class GifBlockReader {
public:
    explicit GifBlockReader(const QByteArray& data)
        : p_(reinterpret_cast<const uchar*>(data.constData())), size_(data.size()) {}

    bool readHeader(GifInfo& info, QString* error) {
        if (size_ < 13 ||
            (std::memcmp(p_, "GIF87a", 6) != 0 && std::memcmp(p_, "GIF89a", 6) != 0)) {
            setError(error, QStringLiteral("The data is not a GIF file"));
            return false;
        }
        info.screenSize = QSize(u16(6), u16(8));
        const uchar packed = p_[10];
        pos_ = 13;
        if (packed & 0x80)
            pos_ += 3 * (2 << (packed & 0x07));
        if (pos_ > size_) {
            info.truncated = true;
            info.damage = QStringLiteral("the colour table is cut short");
        }
        return true;
    }

    void readBlocks(GifInfo& info) {
        while (info.damage.isEmpty()) {
            if (pos_ >= size_) {
                info.damage = QStringLiteral("the data ends after frame %1 without the GIF trailer")
                                  .arg(info.completeFrames);
                return;
            }
            const uchar kind = p_[pos_++];
            if (kind == 0x3B) {
                info.hasTrailer = true;
                return;
            }
            if (kind == 0x21) {
                readExtension(info);
            } else if (kind == 0x2C) {
                readImage(info);
            } else {
                info.damage = QStringLiteral("unknown block 0x%1 after frame %2")
                                  .arg(kind, 2, 16, QLatin1Char('0'))
                                  .arg(info.completeFrames);
            }
        }
    }

private:
    int u16(qsizetype at) const { return p_[at] | (p_[at + 1] << 8); }

    void cutShort(GifInfo& info, const QString& where) {
        info.truncated = true;
        info.damage = QStringLiteral("the data ends inside %1").arg(where);
    }

    // Skips a chain of data sub-blocks; false when the data ends before its terminator.
    bool skipSubBlocks() {
        while (pos_ < size_) {
            const int length = p_[pos_++];
            if (length == 0)
                return true;
            pos_ += length;
        }
        return false;
    }

    void readExtension(GifInfo& info) {
        if (pos_ >= size_)
            return cutShort(info, QStringLiteral("an extension"));
        const uchar label = p_[pos_++];
        if (label == 0xFF && pos_ + 12 <= size_ && p_[pos_] == 11 &&
            (std::memcmp(p_ + pos_ + 1, "NETSCAPE2.0", 11) == 0 ||
             std::memcmp(p_ + pos_ + 1, "ANIMEXTS1.0", 11) == 0)) {
            const qsizetype sub = pos_ + 12;
            if (sub + 4 <= size_ && p_[sub] >= 3 && p_[sub + 1] == 1)
                info.loopCount = u16(sub + 2);
        }
        if (label == 0xF9 && pos_ + 4 <= size_ && p_[pos_] >= 4)
            pendingDelayMs_ = u16(pos_ + 2) * 10;
        if (!skipSubBlocks())
            cutShort(info, QStringLiteral("an extension"));
    }

    void readImage(GifInfo& info) {
        if (pos_ + 9 > size_)
            return cutShort(info, QStringLiteral("frame %1").arg(info.completeFrames + 1));
        const uchar packed = p_[pos_ + 8];
        pos_ += 9;
        if (packed & 0x80)
            pos_ += 3 * (2 << (packed & 0x07));
        pos_ += 1; // LZW minimum code size
        if (pos_ > size_ || !skipSubBlocks())
            return cutShort(info, QStringLiteral("frame %1").arg(info.completeFrames + 1));
        ++info.completeFrames;
        info.delaysMs.push_back(pendingDelayMs_);
        pendingDelayMs_ = 0; // a graphic control block applies to the next image only
    }

    const uchar* p_;
    qsizetype size_;
    qsizetype pos_ = 0;
    int pendingDelayMs_ = 0;
};

// ---- Encoding ----------------------------------------------------------------------------

// libimagequant 2.17 loses a row buffer of every image it remaps in its low-memory mode
// (frames of more than about four million pixels, 0.5 MB a frame). Everything it allocates
// during one encoding goes through an arena, which frees what is left once its objects are
// gone. Allocations are tagged with their arena, so a block freed on another thread still
// finds its way home.
class LiqArena {
public:
    LiqArena() : previous_(current_) { current_ = this; }
    ~LiqArena() {
        current_ = previous_;
        for (Header* block : live_)
            std::free(block);
    }
    LiqArena(const LiqArena&) = delete;
    LiqArena& operator=(const LiqArena&) = delete;

    static void* allocate(size_t size) {
        auto* block = static_cast<Header*>(std::malloc(sizeof(Header) + size));
        if (!block)
            return nullptr;
        block->arena = current_;
        if (block->arena) {
            std::lock_guard lock(block->arena->mutex_);
            block->arena->live_.insert(block);
        }
        return block + 1;
    }

    static void release(void* pointer) {
        if (!pointer)
            return;
        Header* block = static_cast<Header*>(pointer) - 1;
        if (LiqArena* arena = block->arena) {
            std::lock_guard lock(arena->mutex_);
            arena->live_.erase(block);
        }
        std::free(block);
    }

private:
    // Keeps the block's payload as aligned as malloc's own (the quantizer uses SSE loads).
    struct alignas(alignof(std::max_align_t)) Header {
        LiqArena* arena;
    };

    static thread_local LiqArena* current_;
    LiqArena* previous_;
    std::mutex mutex_;
    std::unordered_set<Header*> live_;
};

thread_local LiqArena* LiqArena::current_ = nullptr;

// libimagequant parallelises with OpenMP, whose idle threads spin while they wait: on a busy
// machine they take the processor from the thread doing the work (a 30-frame GIF took three
// times as long). The quantizer runs on the calling thread alone while this is in scope; the
// setting belongs to the calling thread, so other threads keep theirs.
class SingleThreadedQuantizer {
public:
    SingleThreadedQuantizer() : previous_(omp_get_max_threads()) { omp_set_num_threads(1); }
    ~SingleThreadedQuantizer() { omp_set_num_threads(previous_); }
    SingleThreadedQuantizer(const SingleThreadedQuantizer&) = delete;
    SingleThreadedQuantizer& operator=(const SingleThreadedQuantizer&) = delete;

private:
    int previous_;
};

struct LiqAttrDeleter {
    void operator()(liq_attr* a) const { liq_attr_destroy(a); }
};
struct LiqImageDeleter {
    void operator()(liq_image* i) const { liq_image_destroy(i); }
};
struct LiqResultDeleter {
    void operator()(liq_result* r) const { liq_result_destroy(r); }
};
struct LiqHistogramDeleter {
    void operator()(liq_histogram* h) const { liq_histogram_destroy(h); }
};
struct GifMapDeleter {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};
using LiqAttr = std::unique_ptr<liq_attr, LiqAttrDeleter>;
using LiqImage = std::unique_ptr<liq_image, LiqImageDeleter>;
using LiqResult = std::unique_ptr<liq_result, LiqResultDeleter>;
using LiqHistogram = std::unique_ptr<liq_histogram, LiqHistogramDeleter>;
using GifMap = std::unique_ptr<ColorMapObject, GifMapDeleter>;

// A frame as the quantizer sees it: straight RGBA, alpha reduced to on or off because a GIF
// pixel is either opaque or transparent. Transparent pixels all become (0,0,0,0) so that
// they share one palette entry.
struct PreparedFrame {
    QImage rgba;
    std::vector<void*> rows;
    bool hasTransparency = false;
};

PreparedFrame prepareFrame(const QImage& source, const QSize& size) {
    PreparedFrame frame;
    QImage image = source.size() == size
                       ? source
                       : source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    frame.rgba = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < size.height(); ++y) {
        uchar* px = frame.rgba.scanLine(y);
        frame.rows.push_back(px);
        for (int x = 0; x < size.width(); ++x, px += 4) {
            if (px[3] < 128) {
                std::memset(px, 0, 4);
                frame.hasTransparency = true;
            } else {
                px[3] = 255;
            }
        }
    }
    return frame;
}

QString liqErrorText(liq_error code) {
    switch (code) {
    case LIQ_QUALITY_TOO_LOW:
        return QStringLiteral("the palette cannot reach the requested quality");
    case LIQ_VALUE_OUT_OF_RANGE:
        return QStringLiteral("a quantizer setting is out of range");
    case LIQ_OUT_OF_MEMORY:
        return QStringLiteral("out of memory while building the palette");
    default:
        return QStringLiteral("the palette could not be built (libimagequant error %1)")
            .arg(int(code));
    }
}

struct IndexedFrame {
    std::vector<uchar> indices;
    std::vector<GifColorType> palette; // exact entries, before padding to a power of two
    int transparentIndex = NO_TRANSPARENT_COLOR;
};

// Each opaque pixel takes the palette's nearest opaque colour (RGB distance; the first of
// equals), each transparent one the transparent entry. Pictures hold few distinct colours
// next to their pixel count, so a small cache answers most pixels.
IndexedFrame mapToNearest(const PreparedFrame& frame, const std::vector<liq_color>& palette) {
    IndexedFrame out;
    std::vector<int> opaque;
    for (size_t i = 0; i < palette.size(); ++i) {
        const liq_color& c = palette[i];
        out.palette.push_back(GifColorType{c.r, c.g, c.b});
        if (c.a >= 128)
            opaque.push_back(int(i));
        else if (out.transparentIndex == NO_TRANSPARENT_COLOR)
            out.transparentIndex = int(i);
    }
    if (frame.hasTransparency && out.transparentIndex == NO_TRANSPARENT_COLOR) {
        out.transparentIndex = int(out.palette.size());
        out.palette.push_back(GifColorType{0, 0, 0});
    }
    auto nearestOf = [&](const uchar* px) {
        int best = opaque.empty() ? 0 : opaque.front();
        int bestDistance = INT_MAX;
        for (int i : opaque) {
            const liq_color& c = palette[size_t(i)];
            const int dr = c.r - px[0], dg = c.g - px[1], db = c.b - px[2];
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        return uchar(best);
    };

    struct Slot {
        quint32 rgb = 0; // with the top byte set, so no colour matches an empty slot
        uchar index = 0;
    };
    constexpr int kSlotBits = 12;
    std::vector<Slot> cache(size_t(1) << kSlotBits);

    const int width = frame.rgba.width();
    const int height = frame.rgba.height();
    out.indices.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar* px = frame.rgba.constScanLine(y);
        uchar* idx = out.indices.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x, px += 4) {
            if (px[3] == 0) {
                idx[x] = uchar(out.transparentIndex);
                continue;
            }
            const quint32 rgb =
                0xFF000000u | (quint32(px[0]) << 16) | (quint32(px[1]) << 8) | px[2];
            Slot& slot = cache[(rgb * 2654435761u) >> (32 - kSlotBits)];
            if (slot.rgb != rgb) {
                slot.rgb = rgb;
                slot.index = nearestOf(px);
            }
            idx[x] = slot.index;
        }
    }
    return out;
}

class Quantizer {
public:
    bool setUp(const GifWriteOptions& options, bool reserveIndex, QString* error) {
        attr_.reset(liq_attr_create_with_allocator(LiqArena::allocate, LiqArena::release));
        if (!attr_) {
            setError(error, QStringLiteral("Cannot start the colour quantizer"));
            return false;
        }
        // One index is kept free for the transparent colour when any frame needs it, or
        // for the unchanged pixels of optimised frames.
        const int colors = std::clamp(options.maxColors, 2, 256);
        liq_set_max_colors(attr_.get(), reserveIndex ? colors - 1 : colors);
        liq_set_quality(attr_.get(), 0, std::clamp(options.quality, 0, 100));
        liq_set_speed(attr_.get(), std::clamp(options.speed, 1, 10));
        dithering_ = std::clamp(options.dithering, 0.0f, 1.0f);
        return true;
    }

    LiqImage image(PreparedFrame& frame) const {
        return LiqImage(liq_image_create_rgba_rows(attr_.get(), frame.rows.data(),
                                                   frame.rgba.width(), frame.rgba.height(), 0));
    }

    // One palette from the colours of all frames together.
    bool quantizeAll(std::vector<PreparedFrame>& frames, QString* error) {
        LiqHistogram histogram(liq_histogram_create(attr_.get()));
        if (!histogram)
            return fail(error, LIQ_OUT_OF_MEMORY);
        for (PreparedFrame& frame : frames) {
            LiqImage img = image(frame);
            if (!img)
                return fail(error, LIQ_OUT_OF_MEMORY);
            if (liq_error e = liq_histogram_add_image(histogram.get(), attr_.get(), img.get()))
                return fail(error, e);
        }
        liq_result* result = nullptr;
        if (liq_error e = liq_histogram_quantize(histogram.get(), attr_.get(), &result))
            return fail(error, e);
        adopt(result);
        return true;
    }

    bool quantizeOne(PreparedFrame& frame, QString* error) {
        LiqImage img = image(frame);
        if (!img)
            return fail(error, LIQ_OUT_OF_MEMORY);
        liq_result* result = nullptr;
        if (liq_error e = liq_image_quantize(img.get(), attr_.get(), &result))
            return fail(error, e);
        adopt(result);
        return true;
    }

    // Without dithering each pixel simply takes the nearest colour, which this codec finds
    // itself: against a palette that stays put (libimagequant's remapping nudges the palette
    // after every frame, so frames would lose the shared one), and for several frames at
    // once.
    bool mapsNearest() const { return dithering_ <= 0; }
    IndexedFrame nearest(const PreparedFrame& frame) const { return mapToNearest(frame, palette_); }

    std::optional<IndexedFrame> remap(PreparedFrame& frame, QString* error) {
        if (mapsNearest())
            return nearest(frame);
        LiqImage img = image(frame);
        if (!img) {
            fail(error, LIQ_OUT_OF_MEMORY);
            return std::nullopt;
        }
        IndexedFrame out;
        const int width = frame.rgba.width();
        const int height = frame.rgba.height();
        out.indices.resize(size_t(width) * size_t(height));
        if (liq_error e = liq_write_remapped_image(result_.get(), img.get(), out.indices.data(),
                                                   out.indices.size())) {
            fail(error, e);
            return std::nullopt;
        }
        // The palette is final only after remapping (the quantizer refines it there).
        const liq_palette* palette = liq_get_palette(result_.get());
        fixTransparency(frame, *palette, out);
        return out;
    }

private:
    void adopt(liq_result* result) {
        result_.reset(result);
        liq_set_dithering_level(result_.get(), dithering_);
        const liq_palette* palette = liq_get_palette(result_.get());
        palette_.assign(palette->entries, palette->entries + palette->count);
    }

    bool fail(QString* error, liq_error code) {
        setError(error, QStringLiteral("GIF palette failed: %1").arg(liqErrorText(code)));
        return false;
    }

    // A GIF has one transparent index: transparent pixels all go to it, and an opaque pixel
    // that dithering sent to a see-through entry goes to the nearest opaque one instead.
    static void fixTransparency(const PreparedFrame& frame, const liq_palette& palette,
                                IndexedFrame& out) {
        std::vector<int> opaque;
        for (unsigned i = 0; i < palette.count; ++i) {
            const liq_color& c = palette.entries[i];
            out.palette.push_back(GifColorType{c.r, c.g, c.b});
            if (c.a >= 128)
                opaque.push_back(int(i));
            else if (out.transparentIndex == NO_TRANSPARENT_COLOR)
                out.transparentIndex = int(i);
        }
        if (frame.hasTransparency && out.transparentIndex == NO_TRANSPARENT_COLOR) {
            out.transparentIndex = int(out.palette.size());
            out.palette.push_back(GifColorType{0, 0, 0});
        }
        const int width = frame.rgba.width();
        for (int y = 0; y < frame.rgba.height(); ++y) {
            const uchar* px = frame.rgba.constScanLine(y);
            uchar* idx = out.indices.data() + size_t(y) * size_t(width);
            for (int x = 0; x < width; ++x, px += 4) {
                if (px[3] == 0)
                    idx[x] = uchar(out.transparentIndex);
                else if (palette.entries[idx[x]].a < 128)
                    idx[x] = uchar(nearestOpaque(px, palette, opaque));
            }
        }
    }

    static int nearestOpaque(const uchar* px, const liq_palette& palette,
                             const std::vector<int>& opaque) {
        int best = opaque.empty() ? 0 : opaque.front();
        int bestDistance = INT_MAX;
        for (int i : opaque) {
            const liq_color& c = palette.entries[i];
            const int dr = c.r - px[0], dg = c.g - px[1], db = c.b - px[2];
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        return best;
    }

    LiqAttr attr_;
    LiqResult result_;
    std::vector<liq_color> palette_; // as the quantizer chose it
    float dithering_ = 0.5f;
};

GifMap makeColorMap(const std::vector<GifColorType>& palette) {
    // giflib wants a power-of-two table of at least two entries.
    int count = 2;
    while (count < int(palette.size()))
        count *= 2;
    std::vector<GifColorType> padded(size_t(count), GifColorType{0, 0, 0});
    std::copy(palette.begin(), palette.end(), padded.begin());
    return GifMap(GifMakeMapObject(count, padded.data()));
}

// The part of `current` that differs from `previous`, with unchanged pixels set to
// `unchanged`; a 1 × 1 see-through pixel when nothing changed (the frame keeps its delay).
std::pair<QRect, std::vector<GifPixelType>> changedRegion(const std::vector<GifPixelType>& previous,
                                                          const std::vector<GifPixelType>& current,
                                                          const QSize& size, int unchanged) {
    const int w = size.width(), h = size.height();
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const GifPixelType* a = previous.data() + size_t(y) * size_t(w);
        const GifPixelType* b = current.data() + size_t(y) * size_t(w);
        if (std::memcmp(a, b, size_t(w)) == 0)
            continue;
        top = std::min(top, y);
        bottom = y;
        for (int x = 0; x < w; ++x)
            if (a[x] != b[x]) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    }
    if (bottom < 0)
        return {QRect(0, 0, 1, 1), {GifPixelType(unchanged)}};
    const QRect rect(left, top, right - left + 1, bottom - top + 1);
    std::vector<GifPixelType> out(size_t(rect.width()) * size_t(rect.height()));
    for (int y = 0; y < rect.height(); ++y)
        for (int x = 0; x < rect.width(); ++x) {
            const size_t at = size_t(rect.y() + y) * size_t(w) + size_t(rect.x() + x);
            out[size_t(y) * size_t(rect.width()) + size_t(x)] =
                previous[at] == current[at] ? GifPixelType(unchanged) : current[at];
        }
    return {rect, std::move(out)};
}

bool samePalette(const std::vector<GifColorType>& a, const std::vector<GifColorType>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](const GifColorType& x, const GifColorType& y) {
                                                  return x.Red == y.Red && x.Green == y.Green &&
                                                         x.Blue == y.Blue;
                                              });
}

int appendToByteArray(GifFileType* gif, const GifByteType* data, int length) {
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

QString gifErrorText(int code) {
    const char* text = GifErrorString(code);
    return text ? QString::fromUtf8(text) : QStringLiteral("giflib error %1").arg(code);
}

// Streams indexed frames into a GIF file held in memory.
class GifWriter {
public:
    explicit GifWriter(QByteArray& out) {
        int code = 0;
        gif_ = EGifOpen(&out, appendToByteArray, &code);
        if (!gif_)
            error_ = gifErrorText(code);
    }
    ~GifWriter() {
        if (gif_)
            EGifCloseFile(gif_, nullptr);
    }
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    bool start(const QSize& size, const std::vector<GifColorType>& globalPalette, int loopCount) {
        if (!gif_)
            return false;
        // Extensions need the 89a header; giflib only picks it itself in its whole-file mode.
        EGifSetGifVersion(gif_, true);
        GifMap map = makeColorMap(globalPalette);
        if (!map || !check(EGifPutScreenDesc(gif_, size.width(), size.height(), 8, 0, map.get())))
            return false;
        if (loopCount < 0)
            return true;
        // The count is 16 bits wide; larger counts must not wrap round to 0, which means forever.
        const int count = std::min(loopCount, 0xFFFF);
        const GifByteType loop[3] = {1, GifByteType(count & 0xFF),
                                     GifByteType((count >> 8) & 0xFF)};
        return check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE)) &&
               check(EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0")) &&
               check(EGifPutExtensionBlock(gif_, 3, loop)) && check(EGifPutExtensionTrailer(gif_));
    }

    bool addFrame(const IndexedFrame& frame, const QSize& size, int delayMs, bool localPalette,
                  bool clearBetweenFrames) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = clearBetweenFrames ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        gcb.DelayTime = std::clamp((delayMs + 5) / 10, 0, 0xFFFF);
        gcb.TransparentColor = frame.transparentIndex;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&gcb, extension);
        if (!check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(length), extension)))
            return false;
        GifMap map = localPalette ? makeColorMap(frame.palette) : nullptr;
        if (localPalette && !map)
            return check(GIF_ERROR);
        if (!check(EGifPutImageDesc(gif_, 0, 0, size.width(), size.height(), false, map.get())))
            return false;
        auto* row = const_cast<GifPixelType*>(frame.indices.data());
        for (int y = 0; y < size.height(); ++y, row += size.width()) {
            if (!check(EGifPutLine(gif_, row, size.width())))
                return false;
        }
        return true;
    }

    // A frame that stores only `rect` of the picture; pixels at `transparentIndex` let the
    // previous frame show through.
    bool addRegion(const std::vector<GifPixelType>& indices, const QRect& rect, int delayMs,
                   int transparentIndex) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_DO_NOT;
        gcb.UserInputFlag = false;
        gcb.DelayTime = std::clamp((delayMs + 5) / 10, 0, 0xFFFF);
        gcb.TransparentColor = transparentIndex;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&gcb, extension);
        if (!check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, int(length), extension)))
            return false;
        if (!check(EGifPutImageDesc(gif_, rect.x(), rect.y(), rect.width(), rect.height(), false,
                                    nullptr)))
            return false;
        auto* row = const_cast<GifPixelType*>(indices.data());
        for (int y = 0; y < rect.height(); ++y, row += rect.width())
            if (!check(EGifPutLine(gif_, row, rect.width())))
                return false;
        return true;
    }

    bool finish() {
        int code = 0;
        const int status = EGifCloseFile(gif_, &code);
        gif_ = nullptr;
        if (status == GIF_ERROR) {
            error_ = gifErrorText(code);
            return false;
        }
        return true;
    }

    QString error() const { return error_; }

private:
    bool check(int status) {
        if (status == GIF_OK)
            return true;
        if (error_.isEmpty())
            error_ = gif_ ? gifErrorText(gif_->Error) : QStringLiteral("GIF writer failed");
        return false;
    }

    GifFileType* gif_ = nullptr;
    QString error_;
};

// Frames are prepared and mapped on the worker pool, whose idle threads sleep. From one of
// its own threads (or Qt's, where its image conversions run) the work stays on that thread:
// waiting there for the pool could deadlock it.
template <class Result, class Items, class Work>
std::vector<Result> mapFrames(const Items& items, Work work) {
    if (!Dispatch::isPoolThread())
        return Dispatch::mapped<std::vector<Result>>(items, work);
    std::vector<Result> results;
    results.reserve(items.size());
    for (const auto& item : items)
        results.push_back(work(item));
    return results;
}

bool checkFrames(const std::vector<GifFrame>& frames, const GifWriteOptions& options,
                 QString* error) {
    if (frames.empty()) {
        setError(error, QStringLiteral("No frames to write"));
        return false;
    }
    const QSize size = frames.front().image.size();
    for (size_t i = 0; i < frames.size(); ++i) {
        const QImage& image = frames[i].image;
        if (image.isNull()) {
            setError(error, QStringLiteral("Frame %1 has no picture").arg(i));
            return false;
        }
        if (image.size() != size && !options.scaleToFirstFrame) {
            setError(error,
                     QStringLiteral("Frame %1 is %2 pixels but frame 0 is %3; all frames of a "
                                    "GIF must have one size")
                         .arg(i)
                         .arg(sizeText(image.size()), sizeText(size)));
            return false;
        }
    }
    if (size.width() > 0xFFFF || size.height() > 0xFFFF) {
        setError(
            error,
            QStringLiteral("A GIF cannot be %1 pixels (at most 65535 a side)").arg(sizeText(size)));
        return false;
    }
    return true;
}

} // namespace

namespace GifCodec {

std::optional<QByteArray> encode(const std::vector<GifFrame>& frames,
                                 const GifWriteOptions& options, QString* error) {
    if (!checkFrames(frames, options, error))
        return std::nullopt;
    const QSize size = frames.front().image.size();

    std::vector<PreparedFrame> prepared = mapFrames<PreparedFrame>(
        frames, [size](const GifFrame& frame) { return prepareFrame(frame.image, size); });
    const bool anyTransparency = std::any_of(
        prepared.begin(), prepared.end(), [](const PreparedFrame& f) { return f.hasTransparency; });

    const bool optimize =
        options.optimizeFrames && options.sharedPalette && !anyTransparency && prepared.size() > 1;
    // Declared first so that they outlast every quantizer object.
    LiqArena arena;
    SingleThreadedQuantizer oneThread;
    Quantizer quantizer;
    if (!quantizer.setUp(options, anyTransparency || optimize, error))
        return std::nullopt;
    if (options.sharedPalette && !quantizer.quantizeAll(prepared, error))
        return std::nullopt;
    // One fixed palette: every frame can be mapped at once.
    std::vector<IndexedFrame> mapped;
    if (options.sharedPalette && quantizer.mapsNearest())
        mapped = mapFrames<IndexedFrame>(
            prepared, [&quantizer](const PreparedFrame& f) { return quantizer.nearest(f); });

    QByteArray out;
    GifWriter writer(out);
    std::vector<GifColorType> globalPalette;
    std::vector<GifColorType> framePalette; // the quantizer's entries, without the spare one
    std::vector<GifPixelType> shown;        // what the previous frames left on screen
    int unchangedIndex = NO_TRANSPARENT_COLOR;
    for (size_t i = 0; i < prepared.size(); ++i) {
        if (!options.sharedPalette && !quantizer.quantizeOne(prepared[i], error))
            return std::nullopt;
        std::optional<IndexedFrame> indexed =
            mapped.empty() ? quantizer.remap(prepared[i], error) : std::move(mapped[i]);
        if (!indexed)
            return std::nullopt;
        if (i == 0) {
            globalPalette = framePalette = indexed->palette;
            if (optimize) {
                unchangedIndex = int(globalPalette.size());
                globalPalette.push_back(GifColorType{0, 0, 0});
            }
            if (!writer.start(size, globalPalette, options.loopCount)) {
                setError(error, QStringLiteral("GIF writing failed: %1").arg(writer.error()));
                return std::nullopt;
            }
        }
        if (optimize && !shown.empty() && samePalette(indexed->palette, framePalette)) {
            auto [rect, region] = changedRegion(shown, indexed->indices, size, unchangedIndex);
            if (!writer.addRegion(region, rect, std::max(frames[i].delayMs, 0), unchangedIndex)) {
                setError(error, QStringLiteral("GIF writing failed: %1").arg(writer.error()));
                return std::nullopt;
            }
            shown = std::move(indexed->indices);
            prepared[i] = PreparedFrame{};
            continue;
        }
        // With transparency every frame replaces the last one entirely; otherwise the
        // previous frame would show through the transparent pixels.
        const bool local = !samePalette(indexed->palette, optimize ? framePalette : globalPalette);
        // Only a frame in the shared palette can be the base of the next one's changes.
        if (optimize)
            shown = local ? std::vector<GifPixelType>{} : indexed->indices;
        if (!writer.addFrame(*indexed, size, std::max(frames[i].delayMs, 0), local,
                             anyTransparency)) {
            setError(error, QStringLiteral("GIF writing failed: %1").arg(writer.error()));
            return std::nullopt;
        }
        prepared[i] = PreparedFrame{}; // done with it; keeps memory flat for long animations
    }
    if (!writer.finish()) {
        setError(error, QStringLiteral("GIF writing failed: %1").arg(writer.error()));
        return std::nullopt;
    }
    return out;
}

bool write(const QString& path, const std::vector<GifFrame>& frames, const GifWriteOptions& options,
           QString* error) {
    std::optional<QByteArray> bytes = encode(frames, options, error);
    if (!bytes)
        return false;
    const QString failure = AtomicFile::write(path, *bytes);
    if (!failure.isEmpty()) {
        setError(error, failure);
        return false;
    }
    return true;
}

std::optional<GifInfo> inspect(const QByteArray& gif, QString* error) {
    GifInfo info;
    GifBlockReader reader(gif);
    if (!reader.readHeader(info, error))
        return std::nullopt;
    if (info.damage.isEmpty())
        reader.readBlocks(info);
    return info;
}

std::optional<GifAnimation> decodeAnimation(const QByteArray& gif, double integrity,
                                            QString* error) {
    std::optional<GifInfo> info = inspect(gif, error);
    if (!info)
        return std::nullopt;
    if (info->screenSize.isEmpty()) {
        setError(
            error,
            QStringLiteral("The GIF has an empty canvas (%1)").arg(sizeText(info->screenSize)));
        return std::nullopt;
    }
    const int begun = info->completeFrames + (info->truncated ? 1 : 0);
    const bool intactEnough =
        info->completeFrames > 0 &&
        (info->damage.isEmpty() ||
         (integrity < 1.0 && info->completeFrames >= std::max(integrity, 0.0) * begun));
    if (!intactEnough) {
        setError(error, info->completeFrames == 0
                            ? QStringLiteral("The GIF has no complete frame%1")
                                  .arg(info->damage.isEmpty() ? QString()
                                                              : QStringLiteral(": ") + info->damage)
                            : QStringLiteral("The GIF is damaged: %1").arg(info->damage));
        return std::nullopt;
    }
    const qint64 pixels =
        qint64(info->screenSize.width()) * info->screenSize.height() * info->completeFrames;
    if (pixels > kMaxDecodedPixels) {
        setError(error, QStringLiteral("The GIF is too large to decode: %1 frames of %2 pixels")
                            .arg(info->completeFrames)
                            .arg(sizeText(info->screenSize)));
        return std::nullopt;
    }

    QBuffer buffer;
    buffer.setData(gif);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "gif");
    reader.setAutoDetectImageFormat(false);

    GifAnimation animation;
    animation.loopCount = info->loopCount;
    while (int(animation.frames.size()) < info->completeFrames) {
        QImage image = reader.read();
        if (image.isNull()) {
            setError(error, QStringLiteral("Frame %1 of the GIF cannot be decoded: %2")
                                .arg(animation.frames.size())
                                .arg(reader.errorString()));
            return std::nullopt;
        }
        // Qt composes each frame onto the canvas with the previous frame's disposal applied,
        // so every image is the whole picture as shown.
        // Qt reports a stored 0 as 100 ms; callers get what the file says.
        const int delay = info->delaysMs[animation.frames.size()];
        animation.frames.push_back(
            GifFrame{image.convertToFormat(QImage::Format_ARGB32_Premultiplied), delay});
    }
    animation.size = animation.frames.front().image.size();
    return animation;
}

std::optional<std::vector<GifFrame>> decode(const QByteArray& gif, QString* error) {
    std::optional<GifAnimation> animation = decodeAnimation(gif, 1.0, error);
    if (!animation)
        return std::nullopt;
    return std::move(animation->frames);
}

} // namespace GifCodec
