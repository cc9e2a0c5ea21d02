#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

// One frame of an animated GIF: the whole canvas as it is shown, and how long it stays.
struct GifFrame {
    QImage image;
    int delayMs = 100;
};

struct GifWriteOptions {
    int loopCount =
        0; // 0 = loop forever (NETSCAPE extension), n = n repeats, -1 = no loop extension
    bool sharedPalette = true; // one palette across frames (faster, stable colours)
    int quality = 90;          // libimagequant max quality 0..100
    // Entries of the colour table, 2..256; a table of a power of two wastes none. The
    // quantizer uses fewer when they reach `quality`.
    int maxColors = 256;
    float dithering = 0.5f; // 0..1
    int speed = 4;          // libimagequant speed 1 (slowest, best) .. 10 (fastest)
    // Frames whose size differs from the first frame's are stretched to it when set;
    // otherwise encoding fails and says which frame is off.
    bool scaleToFirstFrame = false;
    // With a shared palette and opaque frames, each frame after the first stores only the
    // rectangle that changed, with unchanged pixels see-through: the same pictures on
    // screen in far fewer bytes.
    bool optimizeFrames = true;
};

// What the block structure of a GIF file says, read without decoding any pixels.
struct GifInfo {
    QSize screenSize;
    int completeFrames = 0;    // image blocks whose data is all there
    std::vector<int> delaysMs; // per complete frame, as stored (no graphic control: 0)
    bool truncated = false;    // the data stops inside a block (one more frame was begun)
    bool hasTrailer = false;
    int loopCount = -1; // NETSCAPE loop count as stored (0 = forever); -1 = no loop extension
    QString damage;     // what is wrong with the file, empty for a well-formed one
};

// A decoded GIF: frames are full canvases with disposal already applied.
struct GifAnimation {
    std::vector<GifFrame> frames;
    QSize size;
    int loopCount = -1; // as stored in the file: 0 = forever, -1 = no loop extension
};

namespace GifCodec {

// Largest number of decoded pixels (all frames together) accepted from outside data.
inline constexpr qint64 kMaxDecodedPixels = 96LL * 1024 * 1024;

std::optional<QByteArray> encode(const std::vector<GifFrame>& frames,
                                 const GifWriteOptions& options = {}, QString* error = nullptr);
// Written atomically: an existing file is only replaced by a complete one.
bool write(const QString& path, const std::vector<GifFrame>& frames,
           const GifWriteOptions& options = {}, QString* error = nullptr);
std::optional<std::vector<GifFrame>> decode(const QByteArray& gif, QString* error = nullptr);

// Reads the block structure only; answers none when the bytes are not a GIF at all.
std::optional<GifInfo> inspect(const QByteArray& gif, QString* error = nullptr);

// Decodes all intact frames. `integrity` is the share of begun frames (0..1) that must be
// intact: 1 rejects any damage (a missing trailer included), lower values accept a file cut
// short or broken after enough good frames. At least one frame is always required. Delays
// are reported as stored; 0 means the file gives none.
std::optional<GifAnimation> decodeAnimation(const QByteArray& gif, double integrity = 1.0,
                                            QString* error = nullptr);

} // namespace GifCodec
