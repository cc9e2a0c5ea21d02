/*
 * Checks the disk store through which gallery previews outlive the memory caches that first held
 * them. Tests render with one GalleryCaches and ask again with a new one, so an answer made
 * without rendering must come from disk. The proof is either a marker picture planted in the store
 * or the absence of the log line written when a GIF background is loaded. Other tests change the
 * template list or damage stored files and expect fresh renders in their place.
 */
#include "ScreenFixture.h"

#include "support/QrRead.h"

#include "components/AnimatedImage.h"
#include "qrcreate/GalleryPreview.h"
#include "qrcreate/PreviewDiskCache.h"

#include <QFileInfo>
#include <QSaveFile>
#include <nlohmann/json.hpp>

namespace {

constexpr qint64 kStill = 920001;
constexpr qint64 kAnimated = 920002;

class GalleryDiskCache : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        writeTemplate(kStill);
        writeGif("template/snow.gif");
        writeTemplate(kAnimated, R"({"background": {"picName": "template/snow.gif"}})");
        writeList("first");
    }

    // The pack's template list; its bytes key the cache.
    void writeList(const char* name) {
        // One group with both templates. The name serves only to change the file's bytes, which is
        // enough to make the pack count as another one.
        nlohmann::json list = {{"list",
                                {{{"id", 1},
                                  {"nameMap", {{"en", name}}},
                                  {"list", {{{"id", kStill}}, {{"id", kAnimated}}}}}}}};
        write("tab.json", QByteArray::fromStdString(list.dump()));
    }
    // Entries are named by template number, such as 920001.png or 920002.gif. Without a cache
    // folder the path is empty, and the existence checks then fail.
    static QString entry(qint64 number, const char* extension) {
        const std::optional<QString> folder = PreviewDiskCache::folder();
        return folder ? QDir(*folder).filePath(QString::number(number) + "." + extension)
                      : QString();
    }
    // A picture no render of the pack makes: seeing it proves the disk was read.
    static QImage marker() {
        QImage image(QSize(64, 64), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(200, 30, 30));
        // The ratio is part of what has to come back from disk, so a test compares it too.
        image.setDevicePixelRatio(2);
        return image;
    }
    // The line appears while an animated preview is being composed, so its absence after
    // log.clear() means the stored bytes were used.
    bool renderedLogged() const {
        for (const QString& line : log.lines())
            if (line.startsWith("📍 Background GIF loaded: "))
                return true;
        return false;
    }
};

TEST_F(GalleryDiskCache, StillRenderedOnceIsReadFromDiskByAFreshGallery) {
    GalleryCaches first;
    const GalleryPreview rendered = GalleryPreviews::render(kStill, first);
    ASSERT_EQ(rendered.kind, GalleryPreview::Kind::Still);
    ASSERT_TRUE(QFileInfo::exists(entry(kStill, "png")));

    // Same pixels, scale and layout for a gallery that starts with empty memory.
    GalleryCaches second;
    const GalleryPreview again = GalleryPreviews::render(kStill, second);
    ASSERT_EQ(again.kind, GalleryPreview::Kind::Still);
    // Both sides are converted because QImage equality needs equal formats, and a picture read
    // from PNG may have another format than a rendered one.
    EXPECT_EQ(again.still.convertToFormat(QImage::Format_ARGB32),
              rendered.still.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(again.still.devicePixelRatio(), rendered.still.devicePixelRatio());
    EXPECT_EQ(again.defaultCode, rendered.defaultCode);
    EXPECT_EQ(readQr(again.still), QString::number(kStill));

    // The cell render and the page preloader both take what the disk holds, not a render.
    PreviewDiskCache::writeStill(kStill, marker(), true);
    GalleryCaches third;
    const GalleryPreview fromDisk = GalleryPreviews::render(kStill, third);
    EXPECT_EQ(fromDisk.still.pixelColor(10, 10), QColor(200, 30, 30));
    EXPECT_FALSE(fromDisk.defaultCode);
    EXPECT_EQ(fromDisk.still.devicePixelRatio(), 2.0);

    auto preloaded = std::make_shared<GalleryCaches>();
    DispatchGroup group;
    group.enter();
    // The group is entered before the call. No decoded GIF cache is needed for a still, hence the
    // null. The memory cache is read straight after the call, so the picture must be there when
    // preload returns.
    GalleryPreviews::preload(kStill, preloaded, nullptr, group);
    const std::optional<QImage> inMemory = preloaded->qrImageCache.object(kStill);
    ASSERT_TRUE(inMemory);
    EXPECT_EQ(inMemory->pixelColor(10, 10), QColor(200, 30, 30));
}

TEST_F(GalleryDiskCache, AnimatedCodeIsReadFromDiskAndShowsItsFirstFrameAtOnce) {
    GalleryCaches first;
    DecodedGifCache decodedFirst{kDecodedGifLimit};
    const GalleryPreview rendered = GalleryPreviews::render(kAnimated, first, &decodedFirst);
    ASSERT_EQ(rendered.kind, GalleryPreview::Kind::Animated);
    ASSERT_TRUE(QFileInfo::exists(entry(kAnimated, "gif")));
    ASSERT_TRUE(renderedLogged());

    // The first render logged its GIF too; without this the checks below would see that old line.
    log.clear();
    auto preloaded = std::make_shared<GalleryCaches>();
    auto decoded = std::make_shared<DecodedGifCache>(kDecodedGifLimit);
    DispatchGroup group;
    group.enter();
    GalleryPreviews::preload(kAnimated, preloaded, decoded, group);
    EXPECT_FALSE(renderedLogged());
    // The page preloader leaves the stored bytes: a cell shows their first frame at once
    // and decodes the rest, the same animation as rendered.
    const GalleryPreviews::CacheLookup early =
        GalleryPreviews::cached(kAnimated, *preloaded, *decoded);
    // Memory now holds the encoded bytes but no decoded animation. The lookup therefore offers one
    // frame to show and the bytes for decode() to work on.
    ASSERT_EQ(early.state, GalleryPreviews::CacheLookup::State::FirstFrame);
    EXPECT_EQ(early.preview.still.convertToFormat(QImage::Format_ARGB32),
              rendered.animation->frame(0).convertToFormat(QImage::Format_ARGB32));
    const auto animation = GalleryPreviews::decode(kAnimated, early.gif, *decoded);
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->frameCount(), rendered.animation->frameCount());
    // decode() also put its animation into the decoded cache, so the same lookup now moves from
    // FirstFrame to Ready.
    EXPECT_EQ(GalleryPreviews::cached(kAnimated, *preloaded, *decoded).state,
              GalleryPreviews::CacheLookup::State::Ready);

    // The cell render takes the stored bytes too.
    GalleryCaches forCell;
    const GalleryPreview cell = GalleryPreviews::render(kAnimated, forCell);
    ASSERT_EQ(cell.kind, GalleryPreview::Kind::Animated);
    // Identical bytes, and not just an equal frame count, show that the stored file was taken as
    // it is.
    EXPECT_EQ(cell.animation->data(), rendered.animation->data());
    EXPECT_FALSE(renderedLogged());
}

TEST_F(GalleryDiskCache, ChangedPackThrowsTheOldPreviewsAway) {
    GalleryCaches first;
    GalleryPreviews::render(kStill, first);
    // Has to be read before the list changes, since folder() answers for the current list.
    const QString oldFolder = *PreviewDiskCache::folder();
    // A red square holds no code, so showing this old entry would make the scan below fail.
    PreviewDiskCache::writeStill(kStill, marker(), true);

    spin(20); // a later time of change, whatever the file system's resolution
    writeList("second");
    const QString newFolder = *PreviewDiskCache::folder();
    EXPECT_NE(newFolder, oldFolder);
    // Checked before any new render: the old folder is gone once the new one has been asked for.
    EXPECT_FALSE(QFileInfo::exists(oldFolder));

    GalleryCaches fresh;
    const GalleryPreview preview = GalleryPreviews::render(kStill, fresh);
    EXPECT_EQ(readQr(preview.still), QString::number(kStill)) << "the old entry was shown";
    EXPECT_TRUE(QFileInfo::exists(entry(kStill, "png")));
}

TEST_F(GalleryDiskCache, DamagedEntriesAreRenderedAgainNeverShown) {
    GalleryCaches warm;
    DecodedGifCache decoded{kDecodedGifLimit};
    GalleryPreviews::render(kStill, warm);
    // Keeps the decoded animation, whose frame count is the reference for every later re-render.
    GalleryPreviews::render(kAnimated, warm, &decoded);
    QFile png(entry(kStill, "png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    const QByteArray goodPng = png.readAll();
    png.close();
    QFile gif(entry(kAnimated, "gif"));
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    const QByteArray goodGif = gif.readAll();
    gif.close();

    // A colour of the GIF's palette changed: it still decodes, into the wrong picture.
    ASSERT_TRUE(goodGif.size() > 20 && (uchar(goodGif[10]) & 0x80)) << "no global palette";
    QByteArray recoloured = goodGif;
    // A GIF's global palette starts at byte 13 with three bytes per colour, so byte 16 is the red
    // value of the second colour. The test above made sure that the palette exists. Decoding alone
    // cannot detect this change, so the store must notice altered content as well.
    recoloured[16] = char(~uchar(recoloured[16]));
    const struct {
        const char* name;
        QByteArray png;
        QByteArray gif;
    } damages[] = {
        {"cut short", goodPng.left(goodPng.size() / 2), goodGif.left(goodGif.size() / 2)},
        {"empty", QByteArray(), QByteArray()},
        {"not a picture", QByteArray("not a picture at all"), QByteArray("GIF89a, but junk")},
        {"bytes flipped",
         QByteArray(goodPng).replace(goodPng.size() / 2, 8, "\xff\x00\xff\x00\xff\x00\xff\x00"),
         QByteArray(goodGif).replace(goodGif.size() / 2, 8, "\x00\x00\x00\x00\x00\x00\x00\x00")},
        {"recoloured", goodPng, recoloured},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        for (auto [path, bytes] : {std::pair{entry(kStill, "png"), damage.png},
                                   std::pair{entry(kAnimated, "gif"), damage.gif}}) {
            // The file closes at the end of each pass, so the damaged bytes are on disk before the
            // renders below read them.
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
        }
        // Empty memory caches force both renders to face the damaged files.
        GalleryCaches fresh;
        DecodedGifCache freshDecoded{kDecodedGifLimit};
        const GalleryPreview still = GalleryPreviews::render(kStill, fresh);
        EXPECT_EQ(readQr(still.still), QString::number(kStill));
        const GalleryPreview animated = GalleryPreviews::render(kAnimated, fresh, &freshDecoded);
        // Fatal, because the next check reads through the animation pointer.
        ASSERT_EQ(animated.kind, GalleryPreview::Kind::Animated);
        EXPECT_EQ(animated.animation->frameCount(),
                  decoded.object(kAnimated).value()->frameCount());
        // The re-render replaced the damaged entries.
        EXPECT_TRUE(PreviewDiskCache::readStill(kStill));
        QFile replaced(entry(kAnimated, "gif"));
        ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
        // The new entry equals the first one byte for byte, so rendering the same template twice
        // gives the same file.
        EXPECT_EQ(replaced.readAll(), goodGif);
    }
}

} // namespace
