/*
 * Checks where gallery previews come from: a fresh render, the cache on this machine's disk, or
 * previews shipped in the resource bundle. Each test makes stored entries, starts again with empty
 * GalleryCaches so that memory cannot answer, and then tells from pixels, files or the log which
 * source was used. Stored previews belong to one state of the template pack, so changing the
 * category file, a template or the scale has to put them out of use. Damaged entries have to be
 * rendered again. ShippedPreviews builds on the disk cache fixture and adds the bundle's folder
 * and the scale setting.
 */
#include "ScreenFixture.h"

#include "support/QrRead.h"

#include "components/AnimatedImage.h"
#include "qrcreate/GalleryPreview.h"
#include "qrcreate/PreviewDiskCache.h"

#include <QFileInfo>
#include <QSaveFile>
#include <functional>
#include <nlohmann/json.hpp>

namespace {

constexpr qint64 kStill = 920001;
constexpr qint64 kAnimated = 920002;

class GalleryDiskCache : public ScreenTest {
protected:
    // A small pack with one still and one animated template, both named in the list. The animated
    // one needs its GIF on disk, and loading that GIF is what leaves the log line renderedLogged()
    // looks for.
    void SetUp() override {
        ScreenTest::SetUp();
        writeTemplate(kStill);
        writeGif("template/snow.gif");
        writeTemplate(kAnimated, R"({"background": {"picName": "template/snow.gif"}})");
        writeList("first");
    }

    // The pack's template list; its bytes key the cache.
    void writeList(const char* name) {
        // Only the category name varies. A new name changes the bytes and with them the cache key;
        // writing the same name again leaves the bytes equal and changes just the file's time.
        nlohmann::json list = {{"list",
                                {{{"id", 1},
                                  {"nameMap", {{"en", name}}},
                                  {"list", {{{"id", kStill}}, {{"id", kAnimated}}}}}}}};
        write("tab.json", QByteArray::fromStdString(list.dump()));
    }
    // Path of an entry in this machine's cache. The folder is looked up on each call because it
    // changes with the pack, so a path from before such a change may point to a folder that is
    // gone. Without a folder the result is a null string, for which an existence check is false.
    static QString entry(qint64 number, const char* extension) {
        const std::optional<QString> folder = PreviewDiskCache::folder();
        return folder ? QDir(*folder).filePath(QString::number(number) + "." + extension)
                      : QString();
    }
    // A picture no render of the pack makes: seeing it proves the disk was read.
    static QImage marker() {
        // One flat colour, so a single pixel is enough to recognise it, and it holds no code, so
        // readQr cannot return a template number from it. At a ratio of 2 its 64 pixels measure 32
        // in device-independent units.
        QImage image(QSize(64, 64), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(200, 30, 30));
        image.setDevicePixelRatio(2);
        return image;
    }
    // Tells whether the animated template has been rendered since the log was last cleared. The
    // still template has no background GIF, so its renders do not show up here.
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
    // A picture read back from PNG may have another pixel format than the rendered one, and QImage
    // compares the format too. Both are converted to the same one so that only the pixels count.
    EXPECT_EQ(again.still.convertToFormat(QImage::Format_ARGB32),
              rendered.still.convertToFormat(QImage::Format_ARGB32));
    EXPECT_EQ(again.still.devicePixelRatio(), rendered.still.devicePixelRatio());
    EXPECT_EQ(again.defaultCode, rendered.defaultCode);
    EXPECT_EQ(readQr(again.still), QString::number(kStill));

    // The cell render and the page preloader both take what the disk holds, not a render.
    PreviewDiskCache::writeStill(kStill, marker(), true);
    GalleryCaches third;
    // The disk entry now holds the marker, so its colour at (10, 10) can only come from reading
    // the file. PNG is lossless, which allows an exact comparison.
    const GalleryPreview fromDisk = GalleryPreviews::render(kStill, third);
    EXPECT_EQ(fromDisk.still.pixelColor(10, 10), QColor(200, 30, 30));
    EXPECT_FALSE(fromDisk.defaultCode);
    EXPECT_EQ(fromDisk.still.devicePixelRatio(), 2.0);

    auto preloaded = std::make_shared<GalleryCaches>();
    DispatchGroup group;
    group.enter();
    GalleryPreviews::preload(kStill, preloaded, nullptr, group);
    // Read straight after preload() returns, without waiting on the group: for a stored preview
    // the memory cache has to be filled by then.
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
    // Proves that a render does leave the log line. Without this, finding it absent further down
    // would say nothing.
    ASSERT_TRUE(renderedLogged());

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
    // At this point memory holds the GIF bytes but no decoded animation, so the lookup can offer
    // only the first frame together with the bytes for decoding.
    ASSERT_EQ(early.state, GalleryPreviews::CacheLookup::State::FirstFrame);
    EXPECT_EQ(early.preview.still.convertToFormat(QImage::Format_ARGB32),
              rendered.animation->frame(0).convertToFormat(QImage::Format_ARGB32));
    // decode() also stores its result in the cache it is given, which is why the same lookup
    // changes from FirstFrame to Ready afterwards.
    const auto animation = GalleryPreviews::decode(kAnimated, early.gif, *decoded);
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->frameCount(), rendered.animation->frameCount());
    EXPECT_EQ(GalleryPreviews::cached(kAnimated, *preloaded, *decoded).state,
              GalleryPreviews::CacheLookup::State::Ready);

    // The cell render takes the stored bytes too.
    GalleryCaches forCell;
    const GalleryPreview cell = GalleryPreviews::render(kAnimated, forCell);
    ASSERT_EQ(cell.kind, GalleryPreview::Kind::Animated);
    // Equal bytes, not just equal frame counts: the stored GIF is handed out exactly as it was
    // rendered.
    EXPECT_EQ(cell.animation->data(), rendered.animation->data());
    EXPECT_FALSE(renderedLogged());
}

TEST_F(GalleryDiskCache, ChangedPackThrowsTheOldPreviewsAway) {
    GalleryCaches first;
    GalleryPreviews::render(kStill, first);
    // Kept now because folder() gives a different answer once the list has changed.
    const QString oldFolder = *PreviewDiskCache::folder();
    PreviewDiskCache::writeStill(kStill, marker(), true);

    spin(20); // a later time of change, whatever the file system's resolution
    writeList("second");
    // No render comes between the new list and the checks below, so asking for the folder is
    // itself what moves to the new one and removes the old.
    const QString newFolder = *PreviewDiskCache::folder();
    EXPECT_NE(newFolder, oldFolder);
    EXPECT_FALSE(QFileInfo::exists(oldFolder));

    // The marker was planted in the old entry. If that were still used, no code could be read from
    // the preview; a scan that gives the template number means it was rendered again.
    GalleryCaches fresh;
    const GalleryPreview preview = GalleryPreviews::render(kStill, fresh);
    EXPECT_EQ(readQr(preview.still), QString::number(kStill)) << "the old entry was shown";
    EXPECT_TRUE(QFileInfo::exists(entry(kStill, "png")));
}

TEST_F(GalleryDiskCache, DamagedEntriesAreRenderedAgainNeverShown) {
    // Fills the disk cache and keeps the intact bytes of both entries. The damaged versions are
    // made from them, and the decoded animation supplies the expected frame count.
    GalleryCaches warm;
    DecodedGifCache decoded{kDecodedGifLimit};
    GalleryPreviews::render(kStill, warm);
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
    // A GIF has 13 bytes of header, and the high bit of byte 10 says that a global palette
    // follows. Byte 13 starts colour 0 with three bytes, so byte 16 is the red part of colour 1.
    // Inverting its bits always changes it, for example 0x10 becomes 0xEF.
    recoloured[16] = char(~uchar(recoloured[16]));
    // In the last case only the GIF is altered and the PNG stays good, because the aim there is a
    // file that decodes without error and yet shows the wrong picture.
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
        // Both entries are overwritten in place under their real names. Truncating matters for the
        // shorter contents, as the end of the good file would otherwise remain.
        for (auto [path, bytes] : {std::pair{entry(kStill, "png"), damage.png},
                                   std::pair{entry(kAnimated, "gif"), damage.gif}}) {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(bytes);
        }
        // New memory caches for each kind of damage, so that a preview from an earlier round
        // cannot hide a bad file.
        GalleryCaches fresh;
        DecodedGifCache freshDecoded{kDecodedGifLimit};
        const GalleryPreview still = GalleryPreviews::render(kStill, fresh);
        EXPECT_EQ(readQr(still.still), QString::number(kStill));
        const GalleryPreview animated = GalleryPreviews::render(kAnimated, fresh, &freshDecoded);
        ASSERT_EQ(animated.kind, GalleryPreview::Kind::Animated);
        // The frame count alone would not expose the recoloured GIF, which still has all its
        // frames; the comparison of the file's bytes at the end of the round does.
        EXPECT_EQ(animated.animation->frameCount(),
                  decoded.object(kAnimated).value()->frameCount());
        // The re-render replaced the damaged entries.
        EXPECT_TRUE(PreviewDiskCache::readStill(kStill));
        QFile replaced(entry(kAnimated, "gif"));
        ASSERT_TRUE(replaced.open(QIODevice::ReadOnly));
        // Rendering the same template gives the same bytes again, so the replaced entry can be
        // compared with the original in full.
        EXPECT_EQ(replaced.readAll(), goodGif);
    }
}

// The previews the build ships in the bundle, made by the tool's own call.
class ShippedPreviews : public GalleryDiskCache {
protected:
    // The environment belongs to the whole process. A scale set from outside would make the
    // gallery look for other previews than those for scale 2, which the tests make by default.
    void SetUp() override {
        GalleryDiskCache::SetUp();
        qunsetenv("VELUNOR_SCALE");
    }
    void TearDown() override {
        // One of the cases sets this variable, and it would otherwise carry over into the tests
        // that run afterwards.
        qunsetenv("VELUNOR_SCALE");
        GalleryDiskCache::TearDown();
    }
    // Writes previews of both templates into the bundle for the pack as it is at that moment, so
    // the pack's files have to be final before the call. A failure ends only this helper, and its
    // message carries the reason.
    void makeShipped(std::vector<double> scales = {2}) {
        QString error;
        ASSERT_TRUE(GalleryPreviews::makeShippedPreviews(ResourceBundle::main().root(),
                                                         {kStill, kAnimated}, scales, &error))
            << error.toStdString();
    }
    // Counterpart of entry() for the bundle: the folder depends on the scale as well, so previews
    // for scale 2 and scale 3 lie apart.
    static QString shipped(qint64 number, const char* extension, double scale = 2) {
        return QDir(PreviewDiskCache::shippedFolderFor(ResourceBundle::main().root(), scale))
            .filePath(QString::number(number) + "." + extension);
    }
    // A file that cannot be opened gives empty bytes, which differ from any real entry, so a
    // comparison fails without a separate check.
    static QByteArray bytesOf(const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    // The file is closed when out goes out of scope, so the new bytes are on disk by the time the
    // helper returns.
    static void overwrite(const QString& file, const QByteArray& bytes) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    static QImage argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }
};

TEST_F(ShippedPreviews, AreShownBeforeRenderingAndMatchTheRenderPixelForPixel) {
    // What this machine's render draws, with nothing shipped.
    GalleryCaches rendered;
    DecodedGifCache renderedGifs{kDecodedGifLimit};
    const GalleryPreview still = GalleryPreviews::render(kStill, rendered);
    const GalleryPreview animated = GalleryPreviews::render(kAnimated, rendered, &renderedGifs);
    ASSERT_EQ(still.kind, GalleryPreview::Kind::Still);
    ASSERT_EQ(animated.kind, GalleryPreview::Kind::Animated);
    // The two renders above left entries in this machine's cache. They have to go, or the next
    // renders could be answered from there and prove nothing about the bundle.
    PreviewDiskCache::clear();

    makeShipped();
    ASSERT_TRUE(QFileInfo::exists(shipped(kStill, "png")));
    ASSERT_TRUE(QFileInfo::exists(shipped(kAnimated, "gif")));
    log.clear();
    GalleryCaches fresh;
    DecodedGifCache freshGifs{kDecodedGifLimit};
    const GalleryPreview shownStill = GalleryPreviews::render(kStill, fresh);
    const GalleryPreview shownAnimated = GalleryPreviews::render(kAnimated, fresh, &freshGifs);
    // Read, not rendered: nothing was written to this machine's cache, no GIF was made.
    EXPECT_FALSE(QFileInfo::exists(entry(kStill, "png")));
    EXPECT_FALSE(QFileInfo::exists(entry(kAnimated, "gif")));
    EXPECT_FALSE(renderedLogged());
    ASSERT_EQ(shownStill.kind, GalleryPreview::Kind::Still);
    EXPECT_EQ(argb(shownStill.still), argb(still.still));
    EXPECT_EQ(shownStill.still.devicePixelRatio(), still.still.devicePixelRatio());
    EXPECT_EQ(shownStill.defaultCode, still.defaultCode);
    ASSERT_EQ(shownAnimated.kind, GalleryPreview::Kind::Animated);
    EXPECT_EQ(shownAnimated.animation->data(), animated.animation->data());
    ASSERT_EQ(shownAnimated.animation->frameCount(), animated.animation->frameCount());
    // Every frame is compared, so a difference in a later frame is found even when the first one
    // matches.
    for (int i = 0; i < animated.animation->frameCount(); ++i)
        EXPECT_EQ(argb(shownAnimated.animation->frame(i)), argb(animated.animation->frame(i)));

    // The page preloader takes them too.
    auto preloaded = std::make_shared<GalleryCaches>();
    // True means that a stored preview was found and placed in memory. No cache for decoded
    // animations is passed, so for the animated template the GIF bytes are what the check below
    // looks at.
    EXPECT_TRUE(GalleryPreviews::preloadStored(kStill, *preloaded, nullptr));
    EXPECT_TRUE(GalleryPreviews::preloadStored(kAnimated, *preloaded, nullptr));
    EXPECT_EQ(argb(preloaded->qrImageCache.object(kStill).value()), argb(still.still));
    EXPECT_EQ(preloaded->qrGifCache.object(kAnimated).value(), animated.animation->data());
}

TEST_F(ShippedPreviews, OfAnotherPackOrScaleAreNotUsed) {
    const struct {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"the category file changed", [this] { writeList("second"); }},
        {"a template file changed",
         [this] {
             // The list keeps its bytes here, so the changed template alone has to put the shipped
             // previews out of use.
             writeTemplate(kStill, R"({"background": {"color": "#FDF4F8"}})");
             spin(20);
             writeList("first"); // the same list at a later time: the pack is read again
         }},
        {"another display scale", [] { qputenv("VELUNOR_SCALE", "3"); }},
        {"no digest (a build cut short)",
         [] { QFile::remove(PreviewDiskCache::shippedDigestFile(ResourceBundle::main().root())); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous case changed: the scale, the template and the list.
        // makeShipped() comes last because it has to see the restored pack, and it also brings
        // back the digest that one case removes.
        qunsetenv("VELUNOR_SCALE");
        writeTemplate(kStill);
        writeList("first");
        PreviewDiskCache::clear();
        makeShipped();
        // Pictures no render makes, where the shipped previews are: seeing one is a failure.
        ASSERT_TRUE(PreviewDiskCache::writeStillTo(
            PreviewDiskCache::shippedFolderFor(ResourceBundle::main().root(), 2), kStill, marker(),
            true));
        {
            // Shows first that the marker really is picked up from the bundle. Otherwise its
            // absence after the change would pass even if shipped previews were never read. The
            // block also drops these caches before the change.
            GalleryCaches before;
            ASSERT_EQ(GalleryPreviews::render(kStill, before).still.pixelColor(10, 10),
                      QColor(200, 30, 30))
                << "the shipped previews were not read at all";
        }
        spin(20);
        c.change();
        GalleryCaches fresh;
        const GalleryPreview preview = GalleryPreviews::render(kStill, fresh);
        ASSERT_EQ(preview.kind, GalleryPreview::Kind::Still);
        // Not the marker's colour, and the code scans: the shipped picture was passed over and the
        // template rendered, not left without a preview.
        EXPECT_NE(preview.still.pixelColor(10, 10), QColor(200, 30, 30));
        EXPECT_EQ(readQr(preview.still), QString::number(kStill));
    }
}

TEST_F(ShippedPreviews, DamagedEntriesAreDrawnAgainAndTheBundleIsLeftAlone) {
    makeShipped();
    const QByteArray goodPng = bytesOf(shipped(kStill, "png"));
    const QByteArray goodGif = bytesOf(shipped(kAnimated, "gif"));
    // Two kinds of damage: the PNG loses its second half, while the GIF keeps its length and has
    // eight bytes in the middle set to zero.
    overwrite(shipped(kStill, "png"), goodPng.left(goodPng.size() / 2));
    overwrite(shipped(kAnimated, "gif"),
              QByteArray(goodGif).replace(goodGif.size() / 2, 8, QByteArray(8, '\0')));
    for (int run = 0; run < 2; ++run) { // the second time from this machine's cache
        SCOPED_TRACE(run);
        log.clear();
        GalleryCaches fresh;
        DecodedGifCache freshGifs{kDecodedGifLimit};
        const GalleryPreview still = GalleryPreviews::render(kStill, fresh);
        EXPECT_EQ(readQr(still.still), QString::number(kStill));
        const GalleryPreview animated = GalleryPreviews::render(kAnimated, fresh, &freshGifs);
        ASSERT_EQ(animated.kind, GalleryPreview::Kind::Animated);
        // The file on disk is 32 bytes longer than the animation it holds, so a file of 1032 bytes
        // stands for a GIF of 1000. These last bytes are cut off before comparing.
        EXPECT_EQ(animated.animation->data(), goodGif.chopped(32));
        EXPECT_TRUE(QFileInfo::exists(entry(kStill, "png")));
        EXPECT_TRUE(QFileInfo::exists(entry(kAnimated, "gif")));
        // Only the first run renders. It leaves good entries in this machine's cache, and the
        // second run, with empty memory, is served from them although the bundle is still damaged.
        EXPECT_EQ(renderedLogged(), run == 0);
    }
    // Still the halved file: the new render went to this machine's cache and was not written back
    // into the bundle.
    EXPECT_EQ(bytesOf(shipped(kStill, "png")), goodPng.left(goodPng.size() / 2));
}

} // namespace
