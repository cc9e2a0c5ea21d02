/*
 * Checks the GIF encoder and decoder against each other and against a file built with giflib
 * directly. The round trips write frames to bytes, decode them and compare size, delay,
 * transparency and colour; where a palette may lose detail, colours are compared by closeness.
 * Other tests feed cut, damaged or foreign bytes and expect a failure with a message, or, at an
 * integrity level below 1, the frames that are still whole. The last one encodes on several
 * threads at once and expects identical bytes.
 */
#include "components/GifCodec.h"
#include "ImageTestUtil.h"
#include "platform/ParallelMap.h"

#include <QBuffer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <thread>

namespace {

std::vector<GifFrame> colourfulFrames(int count, QSize size = QSize(64, 48)) {
    std::vector<GifFrame> frames;
    for (int i = 0; i < count; ++i)
        frames.push_back(GifFrame{colourfulFrame(size, i * 3), 100});
    return frames;
}

QByteArray encodeOrFail(const std::vector<GifFrame>& frames, const GifWriteOptions& options = {}) {
    QString error;
    std::optional<QByteArray> bytes = GifCodec::encode(frames, options, &error);
    // An ASSERT cannot stand in a function that returns a value, so a failure is recorded here and
    // empty bytes go on to fail in the caller's decode as well.
    EXPECT_TRUE(bytes) << error.toStdString();
    return bytes.value_or(QByteArray());
}

// ---- A GIF made with giflib directly: sub-rectangle frames with each disposal method ------

int appendBytes(GifFileType* gif, const GifByteType* data, int length) {
    // UserData is the pointer given to EGifOpen, here the output array.
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    // giflib reads the returned count as the bytes written, so the full length means success.
    return length;
}

// One image block: the part of the canvas it covers, the palette entry that fills it, and what
// happens to that part before the next frame is drawn.
struct HandFrame {
    QRect rect;
    int colourIndex;
    int disposal;
};

// A 4×4 canvas, palette 0 = clear, 1 = red, 2 = blue, 3 = green.
QByteArray handMadeGif(const std::vector<HandFrame>& frames) {
    QByteArray out;
    int code = 0;
    GifFileType* gif = EGifOpen(&out, appendBytes, &code);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}, {0, 255, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // The version goes first: it is written out with the screen description, and the control
    // extension below belongs to GIF89a.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 4, 4, 8, 0, map);
    for (const HandFrame& frame : frames) {
        // Fields in order: disposal, no wait for user input, a delay of 10 hundredths of a second,
        // and palette entry 0 as the transparent one.
        GraphicsControlBlock gcb{frame.disposal, false, 10, 0};
        GifByteType ext[4];
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(EGifGCBToExtension(&gcb, ext)), ext);
        const QRect& r = frame.rect;
        // A null colour map makes the image use the shared one from the screen description.
        EGifPutImageDesc(gif, r.x(), r.y(), r.width(), r.height(), false, nullptr);
        std::vector<GifPixelType> row(size_t(r.width()), GifPixelType(frame.colourIndex));
        for (int y = 0; y < r.height(); ++y)
            EGifPutLine(gif, row.data(), r.width());
    }
    // Closing writes the trailer into out, so it must come before the return. The map is released
    // separately because giflib keeps its own copy.
    EGifCloseFile(gif, nullptr);
    GifFreeMapObject(map);
    return out;
}

TEST(GifCodec, RoundTripKeepsFramesDelaysAndColours) {
    struct Case {
        const char* name;
        bool sharedPalette;
        float dithering;
    };
    const Case cases[] = {{"shared, dithered", true, 0.5f},
                          {"shared, plain", true, 0.0f},
                          {"per frame, dithered", false, 1.0f}};
    // Whole hundredths of a second, so rounding cannot change them.
    const int delays[] = {40, 100, 250, 1000, 20};
    std::vector<GifFrame> frames = colourfulFrames(5);
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i].delayMs = delays[i];

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GifWriteOptions options;
        options.sharedPalette = c.sharedPalette;
        options.dithering = c.dithering;
        QString error;
        auto decoded = GifCodec::decode(encodeOrFail(frames, options), &error);
        ASSERT_TRUE(decoded) << error.toStdString();
        ASSERT_EQ(decoded->size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ((*decoded)[i].image.size(), frames[i].image.size());
            EXPECT_EQ((*decoded)[i].delayMs, delays[i]);
            // Colours go through a palette and need not match exactly, so closeness is asked for:
            // more than 30 dB.
            EXPECT_GT(psnr((*decoded)[i].image, frames[i].image), 30.0) << "frame " << i;
        }
    }
}

TEST(GifCodec, DelaysAreStoredInCentiseconds) {
    // Delays round to the nearest 10 ms, halves up: 4 becomes 0, 5 becomes 10, 104 becomes 100. A
    // negative delay is written as 0.
    const std::pair<int, int> cases[] = {{0, 0}, {4, 0}, {5, 10}, {104, 100}, {-30, 0}};
    for (auto [written, read] : cases) {
        std::vector<GifFrame> frames = colourfulFrames(2);
        frames[0].delayMs = written;
        auto decoded = GifCodec::decode(encodeOrFail(frames));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->front().delayMs, read) << "written " << written;
        EXPECT_EQ(decoded->back().delayMs, 100);
    }
}

TEST(GifCodec, LoopCountIsWrittenAsAskedFor) {
    // The loop field has 16 bits, so 65536 is held down to 65535. 0 and -1 are kept apart:
    // forever, and no loop extension at all.
    const std::pair<int, int> cases[] = {{0, 0},         {1, 1},         {5, 5},
                                         {65535, 65535}, {65536, 65535}, {-1, -1}};
    for (auto [written, read] : cases) {
        GifWriteOptions options;
        options.loopCount = written;
        const QByteArray bytes = encodeOrFail(colourfulFrames(2), options);
        auto animation = GifCodec::decodeAnimation(bytes);
        ASSERT_TRUE(animation);
        EXPECT_EQ(animation->loopCount, read) << "written " << written;
        EXPECT_EQ(GifCodec::inspect(bytes)->loopCount, read) << "written " << written;
    }
}

// Transparent pixels stay transparent, and a frame never shows the previous frame through
// its own transparent pixels.
TEST(GifCodec, TransparencySurvivesAndFramesDoNotBleed) {
    QImage left(20, 10, QImage::Format_ARGB32_Premultiplied);
    left.fill(Qt::transparent);
    // The unnamed painter ends with this statement, before the image is read.
    QPainter(&left).fillRect(0, 0, 10, 10, QColor(200, 30, 30));
    QImage right(20, 10, QImage::Format_ARGB32_Premultiplied);
    right.fill(Qt::transparent);
    QPainter(&right).fillRect(10, 0, 10, 10, QColor(30, 30, 200, 250)); // nearly opaque
    QImage faint(20, 10, QImage::Format_ARGB32_Premultiplied);
    faint.fill(QColor(0, 200, 0, 60)); // mostly see-through: written as clear

    for (bool shared : {true, false}) {
        SCOPED_TRACE(shared ? "shared palette" : "palette per frame");
        GifWriteOptions options;
        options.sharedPalette = shared;
        auto decoded =
            GifCodec::decode(encodeOrFail({{left, 100}, {right, 100}, {faint, 100}}, options));
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->size(), 3u);
        const QImage& a = (*decoded)[0].image;
        const QImage& b = (*decoded)[1].image;
        EXPECT_EQ(qAlpha(a.pixel(5, 5)), 255);
        EXPECT_EQ(QColor(a.pixel(5, 5)).rgb(), QColor(200, 30, 30).rgb());
        EXPECT_EQ(qAlpha(a.pixel(15, 5)), 0);
        EXPECT_EQ(qAlpha(b.pixel(5, 5)), 0) << "the first frame shows through the second";
        // Alpha 250 comes back as 255, as a GIF pixel is either opaque or clear.
        EXPECT_EQ(qAlpha(b.pixel(15, 5)), 255);
        EXPECT_EQ(QColor(b.pixel(15, 5)).rgb(), QColor(30, 30, 200).rgb());
        EXPECT_EQ(qAlpha((*decoded)[2].image.pixel(12, 5)), 0);
    }
}

TEST(GifCodec, FramesOfAnotherSizeAreRejectedOrScaled) {
    std::vector<GifFrame> frames = colourfulFrames(3);
    frames[2].image = colourfulFrame(QSize(30, 30), 1);
    QString error;
    EXPECT_FALSE(GifCodec::encode(frames, {}, &error));
    // The message counts from 0, so the third picture is Frame 2.
    EXPECT_TRUE(error.contains(QStringLiteral("Frame 2"))) << error.toStdString();

    GifWriteOptions options;
    options.scaleToFirstFrame = true;
    auto decoded = GifCodec::decode(encodeOrFail(frames, options));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->at(2).image.size(), QSize(64, 48));
}

TEST(GifCodec, NothingToWriteIsAnError) {
    struct Case {
        const char* name;
        std::vector<GifFrame> frames;
        const char* mentions;
    };
    // A GIF stores its sides in 16 bits, so 70000 pixels cannot be written and the message names
    // the limit. The null picture comes second, so a good first frame does not hide it.
    const Case cases[] = {
        {"no frames", {}, "No frames"},
        {"null picture",
         {GifFrame{colourfulFrame({8, 8}, 0), 100}, GifFrame{QImage(), 100}},
         "Frame 1"},
        {"too wide", {GifFrame{QImage(70000, 1, QImage::Format_RGB32), 100}}, "65535"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(GifCodec::encode(c.frames, {}, &error)) << c.name;
        EXPECT_TRUE(error.contains(QLatin1String(c.mentions)))
            << c.name << ": " << error.toStdString();
    }
}

TEST(GifCodec, WriteReplacesAFileOnlyWithACompleteOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("anim.gif"));
    QString error;
    ASSERT_TRUE(GifCodec::write(path, colourfulFrames(3), {}, &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    EXPECT_EQ(GifCodec::decode(written)->size(), 3u);

    // An empty list fails, and the file has to keep the bytes written before.
    EXPECT_FALSE(GifCodec::write(path, {}, {}, &error));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), written);

    // The folder is not there, and the write fails with a message rather than create it.
    EXPECT_FALSE(GifCodec::write(dir.filePath(QStringLiteral("missing/anim.gif")),
                                 colourfulFrames(1), {}, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(GifCodec, DisposalIsComposedIntoWholeFrames) {
    // The later images cover part of the canvas, so a decoded frame is right only when what
    // earlier ones left is composed in: frame 3 draws one pixel, yet shows red from frame 0 and a
    // hole at (0, 0) from frame 2.
    const QByteArray gif = handMadeGif({
        {QRect(0, 0, 4, 4), 1, DISPOSE_DO_NOT},     // red canvas, kept
        {QRect(1, 1, 2, 2), 2, DISPOSE_PREVIOUS},   // blue square, then back to red
        {QRect(0, 0, 1, 1), 3, DISPOSE_BACKGROUND}, // green corner, then cleared
        {QRect(3, 3, 1, 1), 2, DISPOSE_DO_NOT},     // blue corner
    });
    QString error;
    auto frames = GifCodec::decode(gif, &error);
    ASSERT_TRUE(frames) << error.toStdString();
    ASSERT_EQ(frames->size(), 4u);
    auto at = [&](int frame, int x, int y) {
        // fromRgba keeps the alpha, which the plain QColor(QRgb) constructor drops, and the
        // cleared corner is recognised by it.
        return QColor::fromRgba((*frames)[frame].image.pixel(x, y));
    };
    EXPECT_EQ(at(0, 1, 1), QColor(Qt::red));
    EXPECT_EQ(at(1, 1, 1), QColor(Qt::blue));
    EXPECT_EQ(at(1, 0, 0), QColor(Qt::red));
    EXPECT_EQ(at(2, 1, 1), QColor(Qt::red)) << "the blue square was not taken away";
    EXPECT_EQ(at(2, 0, 0), QColor(Qt::green));
    EXPECT_EQ(at(3, 0, 0).alpha(), 0) << "the green corner was not cleared";
    EXPECT_EQ(at(3, 3, 3), QColor(Qt::blue));
    EXPECT_EQ(at(3, 2, 2), QColor(Qt::red));
}

TEST(GifCodec, BrokenBytesFailCleanly) {
    const QByteArray good = encodeOrFail(colourfulFrames(3, QSize(16, 16)));
    const QByteArray png = [] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        colourfulFrame(QSize(8, 8), 0).save(&buffer, "PNG");
        return bytes;
    }();
    // Lengths are given because the zero bytes would end a plain C string.
    QByteArray hugeCanvas("GIF89a\xff\xff\xff\xff\x00\x00\x00", 13);
    hugeCanvas += QByteArray("\x2c\0\0\0\0\1\0\1\0\0\2\2\x44\x01\0\x3b", 16);
    // The last byte is the trailer; in its place comes one that starts no known block.
    QByteArray badBlock = good.left(good.size() - 1) + '\x7f';

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {{"empty", QByteArray()},
                          {"header only", QByteArray("GIF89a")},
                          {"a PNG", png},
                          {"text", QByteArray("hello, this is not a picture")},
                          {"huge canvas", hugeCanvas},
                          {"unknown block", badBlock}};
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(GifCodec::decode(c.bytes, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }

    // Every cut of a good file: either all frames or a clean failure, never a crash.
    for (qsizetype cut = 0; cut < good.size() - 1; ++cut) {
        auto frames = GifCodec::decode(good.left(cut));
        if (frames)
            EXPECT_EQ(frames->size(), 3u) << "cut at " << cut;
    }
    // Damaged pixel data keeps its block structure: it decodes to something or fails.
    for (qsizetype at = 13; at < good.size(); at += 7) {
        QByteArray damaged = good;
        // XOR with a value other than zero changes the byte for certain.
        damaged[at] = char(damaged[at] ^ 0x5a);
        GifCodec::decode(damaged);
        // Level 0.0 also walks the path that keeps whole frames from a broken file.
        GifCodec::decodeAnimation(damaged, 0.0);
    }
}

TEST(GifCodec, IntegrityDecidesHowMuchDamageIsAccepted) {
    const QByteArray good = encodeOrFail(colourfulFrames(4, QSize(16, 16)));
    const QByteArray cut = good.left(good.size() - 20); // inside the last frame
    ASSERT_TRUE(GifCodec::inspect(cut)->truncated);
    EXPECT_EQ(GifCodec::inspect(cut)->completeFrames, 3);

    // Three whole frames of four are 0.75: a level of 0.75 is met, 0.8 is not.
    const std::pair<double, bool> cases[] = {{1.0, false}, {0.8, false}, {0.75, true}, {0.0, true}};
    for (auto [integrity, accepted] : cases) {
        // On a refusal the message counts frames from 1, so the broken one is frame 4.
        QString error;
        auto animation = GifCodec::decodeAnimation(cut, integrity, &error);
        EXPECT_EQ(bool(animation), accepted) << "integrity " << integrity;
        if (animation)
            EXPECT_EQ(animation->frames.size(), 3u);
        else
            EXPECT_TRUE(error.contains(QStringLiteral("frame 4"))) << error.toStdString();
    }
    EXPECT_FALSE(GifCodec::decodeAnimation(good.left(30), 0.0)) << "no whole frame at all";

    // The trailer is the last byte. Without it the four frames are whole, yet level 1.0 asks for
    // the complete file.
    const QByteArray noTrailer = good.left(good.size() - 1);
    EXPECT_FALSE(GifCodec::decodeAnimation(noTrailer, 1.0)) << "a whole file ends with a trailer";
    auto tolerated = GifCodec::decodeAnimation(noTrailer, 0.99);
    ASSERT_TRUE(tolerated);
    EXPECT_EQ(tolerated->frames.size(), 4u);
}

} // namespace

// A still scene with a small moving spot, and one frame that repeats the one before:
// optimised frames store only what changed, yet every frame reads back the same pixels.
TEST(GifCodec, OptimisedFramesShowTheSamePicturesInFewerBytes) {
    std::vector<GifFrame> frames;
    for (int i = 0; i < 8; ++i) {
        QImage image = colourfulFrame(QSize(120, 90), 3);
        QPainter painter(&image);
        // min(i, 6) stops the spot: frames 6 and 7 both have it at x = 58, so the last frame
        // changes nothing.
        painter.fillRect(QRect(10 + 8 * std::min(i, 6), 30, 12, 12), QColor(250, 250, 250));
        painter.end();
        frames.push_back({image, 100 + 10 * i});
    }
    GifWriteOptions plain;
    plain.optimizeFrames = false;
    const auto full = GifCodec::encode(frames, plain);
    // The default options optimise, or the sizes below would not differ.
    const auto optimised = GifCodec::encode(frames, GifWriteOptions{});
    ASSERT_TRUE(full && optimised);
    EXPECT_LT(optimised->size(), full->size() / 2);

    const auto a = GifCodec::decode(*full);
    const auto b = GifCodec::decode(*optimised);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(b->size(), frames.size()) << "an unchanged frame is kept, with its delay";
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ((*b)[i].delayMs, frames[i].delayMs);
        // Decoded is compared with decoded, as the palette may already have changed the colours of
        // the source frames. The common format leaves alpha out.
        EXPECT_EQ((*a)[i].image.convertToFormat(QImage::Format_RGB32),
                  (*b)[i].image.convertToFormat(QImage::Format_RGB32))
            << "frame " << i;
    }
}

TEST(GifCodec, ColourTableKeepsToItsLimit) {
    const std::vector<GifFrame> frames = colourfulFrames(3, QSize(96, 72));
    // Holds the average of the limit before, which the next one must beat, so the limits have to
    // go up.
    double previousPsnr = 0;
    for (int limit : {16, 64, 256}) {
        SCOPED_TRACE(limit);
        GifWriteOptions options;
        // Dithering would trade closeness per pixel for smoother blends and blur the comparison
        // between limits.
        options.dithering = 0;
        options.quality = 100;
        options.maxColors = limit;
        const auto decoded = GifCodec::decode(encodeOrFail(frames, options));
        ASSERT_TRUE(decoded);
        double sum = 0;
        for (size_t i = 0; i < frames.size(); ++i) {
            QSet<QRgb> colours;
            const QImage rgb = (*decoded)[i].image.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < rgb.height(); ++y)
                for (int x = 0; x < rgb.width(); ++x)
                    colours.insert(rgb.pixel(x, y));
            EXPECT_LE(colours.size(), limit);
            sum += psnr((*decoded)[i].image, frames[i].image);
        }
        EXPECT_GT(sum / double(frames.size()), previousPsnr) << "more colours, closer pictures";
        previousPsnr = sum / double(frames.size());
    }
}

// Frames are prepared on the thread pool from outside it and one after another on its own
// threads; either way, and from several threads at once, the bytes are the same.
TEST(GifCodec, WritesTheSameBytesFromAnyThread) {
    const std::vector<GifFrame> frames = colourfulFrames(6, QSize(80, 60));
    for (float dithering : {0.0f, 0.5f}) {
        GifWriteOptions options;
        options.dithering = dithering;
        const QByteArray reference = encodeOrFail(frames, options);
        // The values are unused; the list only sets how many encodes run on the pool.
        const QList<int> runs(8, 0);
        const QList<QByteArray> onPool = Dispatch::mapped<QList<QByteArray>>(
            runs, [&](int) { return GifCodec::encode(frames, options).value_or(QByteArray()); });
        for (const QByteArray& bytes : onPool)
            EXPECT_EQ(bytes, reference) << "dithering " << dithering;
        // Sized before the threads start: each writes to its own element through a reference,
        // which growing the vector would break.
        std::vector<QByteArray> outside(4);
        std::vector<std::thread> threads;
        for (QByteArray& bytes : outside)
            threads.emplace_back(
                [&] { bytes = GifCodec::encode(frames, options).value_or(QByteArray()); });
        for (std::thread& thread : threads)
            thread.join();
        for (const QByteArray& bytes : outside)
            EXPECT_EQ(bytes, reference) << "dithering " << dithering;
    }
}
