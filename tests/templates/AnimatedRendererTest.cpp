/*
 * Checks animated QR pictures by reading them back: GIF bytes go through GifCodec and pictures
 * through readQr, so a test passes on what can be scanned and not just on a call having returned.
 * Templates come from TemplateManager by number and go to the gallery preview or to the result
 * start, and LogCapture records the lines written on the way. Some view work is queued, so the
 * tests run the event loop with waitUntil or spin before they look at a view. Later tests feed
 * hand-made pictures to the composing and writing steps, where sizes, blended colours and frame
 * times can be worked out by hand.
 */
#include "templates/AnimatedRenderer.h"
#include "RendererFixture.h"
#include "components/AnimatedImage.h"
#include "components/AnimatedImageView.h"
#include "components/GifCodec.h"
#include "platform/DisplayScale.h"
#include "support/LogCapture.h"
#include "support/TestUtil.h"
#include "templates/TemplateManager.h"

#include <QSet>
#include <QTemporaryDir>

using RendererFixture::readQr;

namespace {

// A number that can't be loaded fails the test but still returns a default Template, so the caller
// runs on and may report further failures that follow from this one.
Template loaded(qint64 number) {
    const std::optional<Template> t = TemplateManager::shared().loadTemplate(number);
    EXPECT_TRUE(t) << number;
    return t.value_or(Template{});
}

// Decodes every frame of GIF bytes and checks its timing.
void expectScannableGif(const QByteArray& gif, int frames, const QString& text) {
    const std::optional<GifInfo> info = GifCodec::inspect(gif);
    // ASSERT leaves only this helper, not the test that called it, so the caller goes on after a
    // failure here.
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->damage.isEmpty()) << info->damage.toStdString();
    EXPECT_EQ(info->completeFrames, frames);
    // A loop count of 0 in a GIF means repeat without end.
    EXPECT_EQ(info->loopCount, 0);
    for (int delay : info->delaysMs)
        EXPECT_EQ(delay, 100);
    const auto decoded = GifCodec::decode(gif);
    ASSERT_TRUE(decoded);
    // Each frame is scanned, since a code drawn on the first frame alone would otherwise go
    // unnoticed.
    for (size_t i = 0; i < decoded->size(); ++i) {
        EXPECT_EQ(readQr((*decoded)[i].image), text) << "frame " << i;
    }
}

// The result screen's picture area, as the animated start sees it.
struct ResultScreen {
    // Declared before card because members are built in this order and card needs its parent;
    // screen also deletes card when it goes.
    QWidget screen;
    QWidget* card = new QWidget(&screen);
    // Turns null by itself when the view is deleted along with the card, so the getter handed to
    // the renderer doesn't return a dangling pointer.
    QPointer<AnimatedImageView> imageView;

    // A 340-point card leaves a 300-point picture once the 20-point margin is taken off each side.
    ResultScreen() { card->setGeometry(0, 0, 340, 340); }
    // Both callbacks hold a plain pointer to this object, so they may be called only while it
    // lives.
    AnimatedRenderer::ResultTarget target() {
        return {&screen, card, [this] { return imageView.data(); },
                [this](AnimatedImageView* view) { imageView = view; }};
    }
    // findChild looks below the view and does not return the view itself, so what it finds is the
    // code lying on top. The result is null until the queued work has run.
    AnimatedImageView* overlay() const {
        return imageView ? imageView->findChild<AnimatedImageView*>() : nullptr;
    }
};

} // namespace

TEST_F(RendererTest, GalleryPreviewGeneratesCachesAndPlays) {
    auto caches = std::make_shared<GalleryCaches>();
    const Template animated = loaded(200001);
    AnimatedImageView view;
    int completions = 0;
    {
        LogCapture log;
        renderGalleryGIF(200001, animated, &view, caches, [&] { ++completions; });
        // The completion has already run when the call returns, while the animation may need turns
        // of the event loop, hence the wait below.
        EXPECT_EQ(completions, 1);
        EXPECT_TRUE(log.contains("📍 Background GIF loaded: snow.gif"));
        ASSERT_TRUE(waitUntil([&] { return view.isAnimating(); }));
        EXPECT_TRUE(log.contains("✅ Set GIF successfully for template 200001"));
    }
    EXPECT_EQ(view.loopCount(), AnimatedImageView::kLoopForever);
    EXPECT_EQ(view.frameCount(), RendererFixture::kGifFrames);
    const std::optional<QByteArray> cached = caches->qrGifCache.object(200001);
    ASSERT_TRUE(cached);
    expectScannableGif(*cached, RendererFixture::kGifFrames, "200001");

    // Second time round the cache answers at once, then a fresh GIF replaces it.
    caches->qrGifCache.insert(200001, RendererFixture::snowGif(2));
    AnimatedImageView second;
    LogCapture log;
    completions = 0;
    // The first completion has to be checked from inside the callback: when the call returns, the
    // second has run as well and the cached state may be gone.
    renderGalleryGIF(200001, animated, &second, caches, [&] {
        if (++completions == 1)
            EXPECT_EQ(second.frameCount(), 2) << "the cached animation shows first";
    });
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(log.lines().first(), "✅ Loaded GIF from cache for template 200001");
    // A size equal to the first result's shows that the two-frame entry was overwritten in the
    // cache and not just passed over on screen.
    EXPECT_EQ(caches->qrGifCache.object(200001)->size(), cached->size());
    ASSERT_TRUE(waitUntil([&] { return second.frameCount() == RendererFixture::kGifFrames; }));
}

TEST_F(RendererTest, GalleryPreviewOfAFramedTemplateIsOneStillFrame) {
    auto caches = std::make_shared<GalleryCaches>();
    AnimatedImageView view;
    renderGalleryGIF(200002, loaded(200002), &view, caches, {});
    ASSERT_TRUE(waitUntil([&] { return !view.currentImage().isNull(); }));
    EXPECT_FALSE(view.animatedImage());
    // The size in points is pixels divided by the device pixel ratio: at scale 2, 400x500 points
    // are 800x1000 pixels.
    EXPECT_EQ(view.currentImage().deviceIndependentSize(), QSizeF(400, 500));
    EXPECT_EQ(view.currentImage().devicePixelRatio(), DisplayScale::scale());
    EXPECT_EQ(readQr(view.currentImage()), "200002");
    // The still preview is cached too, under the same kind of key as an animated one.
    EXPECT_TRUE(caches->qrGifCache.object(200002));
}

TEST_F(RendererTest, GalleryPreviewFailuresStillComplete) {
    struct Case {
        const char* name;
        qint64 number;
        // Bytes put into the cache before the call; nullopt starts with an empty cache.
        std::optional<QByteArray> cached;
        QString expectedLine;
        // Whether the cache must hold new bytes afterwards, that is, an entry that differs from
        // the one put in.
        bool generated;
    };
    const Case cases[] = {
        {"background GIF missing", 200003, std::nullopt, "❌ GIF file not found: ghost.gif", false},
        {"no background at all", 100001, std::nullopt, QString(), false},
        {"cached bytes that are no GIF", 200001, QByteArray("GIF89a-not-really"),
         "❌ Error loading cached GIF: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto caches = std::make_shared<GalleryCaches>();
        if (c.cached)
            caches->qrGifCache.insert(c.number, *c.cached);
        AnimatedImageView view;
        int completions = 0;
        LogCapture log;
        renderGalleryGIF(c.number, loaded(c.number), &view, caches, [&] { ++completions; });
        EXPECT_EQ(completions, 1);
        if (!c.expectedLine.isEmpty()) {
            const QStringList lines = log.lines();
            // Only the start of the line is compared, because the decoder's own message may follow
            // the colon.
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
                return l.startsWith(c.expectedLine);
            })) << lines.join('\n').toStdString();
        }
        const auto entry = caches->qrGifCache.object(c.number);
        // An entry compared with nullopt counts as different, so the rows without preset bytes
        // expect no entry whatever. In the last row the broken bytes must have been replaced by a
        // generated GIF.
        EXPECT_EQ(entry && *entry != c.cached, c.generated);
    }
}

TEST_F(RendererTest, ResultStartPlaysTheBackgroundUnderTheCode) {
    ResultScreen screen;
    const Template animated = loaded(200001);
    LogCapture log;
    startAnimatedResult("WIFI:T:WPA;S:Home;P:secret;;", animated, screen.target());
    // Checked before the event loop gets a turn; a view made directly inside the call would
    // already be there.
    EXPECT_FALSE(screen.imageView) << "view work waits for the main queue";
    ASSERT_TRUE(waitUntil([&] { return screen.overlay() != nullptr; }));
    const QStringList lines = log.lines();
    EXPECT_EQ(lines.first(), "\n🎬 GIF QR Generation Debug:");
    EXPECT_TRUE(lines.contains("1️⃣ Background pic name: snow.gif"));
    const QByteArray bytes = RendererFixture::snowGif();
    EXPECT_TRUE(
        lines.contains("2️⃣ GIF data size: " + QString::number(bytes.size()) + " bytes"));
    EXPECT_TRUE(lines.contains("✅ Successfully set GIF animation"));

    AnimatedImageView* gifView = screen.imageView;
    EXPECT_EQ(gifView->parentWidget(), screen.card);
    // 340 less 20 on both sides gives 300, placed at (20, 20) in the card.
    EXPECT_EQ(gifView->geometry(), QRect(20, 20, 300, 300));
    EXPECT_TRUE(gifView->isAnimating());
    EXPECT_EQ(gifView->frameCount(), RendererFixture::kGifFrames);
    AnimatedImageView* overlay = screen.overlay();
    EXPECT_EQ(overlay->opacity(), 0.8);
    // The overlay is a child of the GIF view, so its geometry is in that view's coordinates and
    // starts at (0, 0).
    EXPECT_EQ(overlay->geometry(), gifView->rect());
    EXPECT_EQ(readQr(overlay->currentImage()), "WIFI:T:WPA;S:Home;P:secret;;");
    // The template's start colour (#C62828) draws the code; its background is clear.
    const QImage code = overlay->currentImage().convertToFormat(QImage::Format_ARGB32);
    // Looking at every third pixel each way saves time and still hits any module at least three
    // pixels wide. The first match ends both loops.
    bool sawRed = false;
    for (int y = 0; y < code.height() && !sawRed; y += 3)
        for (int x = 0; x < code.width() && !sawRed; x += 3)
            sawRed = code.pixelColor(x, y) == QColor("#C62828");
    EXPECT_TRUE(sawRed);
    // A pixel at the corner lies outside the modules; alpha 0 there lets the moving background
    // show through.
    EXPECT_EQ(code.pixelColor(1, 1).alpha(), 0);
}

TEST_F(RendererTest, ResultStartFailures) {
    struct Case {
        const char* name;
        Template t;
        QString lastLine;
    };
    Template noBackground;
    const Case cases[] = {
        {"no background", noBackground, "❌ No background picName in template"},
        {"GIF not found", loaded(200003), "❌ GIF not found in any location"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResultScreen screen;
        LogCapture log;
        startAnimatedResult("x", c.t, screen.target());
        // Gives queued work time to run, so that a view created late would be caught by the next
        // check.
        spin(30);
        EXPECT_FALSE(screen.imageView);
        // Despite the field's name the line may stand anywhere in the log.
        EXPECT_TRUE(log.lines().contains(c.lastLine));
    }
    // A screen closed before the queued turn: nothing is touched.
    auto screen = std::make_unique<ResultScreen>();
    // Lives outside the screen, so it can still be read after the screen has been destroyed.
    bool adopted = false;
    AnimatedRenderer::ResultTarget target = screen->target();
    // Replaces the setter that would write into the destroyed screen: a late call now sets the
    // flag and fails the test cleanly.
    target.setImageView = [&](AnimatedImageView*) { adopted = true; };
    startAnimatedResult("x", loaded(200001), target);
    // The order matters: the work is queued first, then the screen goes, and only then does the
    // event loop run.
    screen.reset();
    spin(50);
    EXPECT_FALSE(adopted);
}

// Saving and sharing: every background frame with the code drawn over it at 80 percent.
TEST_F(RendererTest, ComposedResultGifHasEveryFrameWithTheCode) {
    ResultScreen screen;
    const QString payload = "BEGIN:VCARD\nVERSION:3.0\nN:Ann\nEND:VCARD";
    // Template 200002 has no foreground: a black code.
    startAnimatedResult(payload, loaded(200002), screen.target());
    // Composing reads the view and the overlay on it, so both must exist before the next step.
    ASSERT_TRUE(waitUntil([&] { return screen.overlay() != nullptr; }));

    const std::optional<QByteArray> gif = AnimatedRenderer::composeResultGIF(screen.imageView);
    ASSERT_TRUE(gif);
    expectScannableGif(*gif, RendererFixture::kGifFrames, payload);
    EXPECT_TRUE(screen.imageView->isAnimating()) << "the screen keeps playing";

    QTemporaryDir dir;
    const QString path = dir.filePath("QRCode.gif");
    QString error;
    ASSERT_TRUE(AnimatedRenderer::writeResultGIF(screen.imageView, path, &error))
        << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    expectScannableGif(file.readAll(), RendererFixture::kGifFrames, payload);

    // Without an overlay the frames are saved plain.
    delete screen.overlay();
    const std::optional<QByteArray> plain = AnimatedRenderer::composeResultGIF(screen.imageView);
    ASSERT_TRUE(plain);
    const auto frames = GifCodec::decode(*plain);
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->size(), size_t(RendererFixture::kGifFrames));
    // The plain frames must hold no readable code, which also shows that the scans above read the
    // overlay and not the background.
    EXPECT_FALSE(readQr(frames->front().image));
}

TEST(MakeGIFData, FramesShareTheDurationAndLoopForever) {
    std::vector<QImage> pictures;
    for (const GifFrame& f : RendererFixture::snowFrames(10, {40, 40}))
        pictures.push_back(f.image);
    // The duration is for the whole animation in seconds: 1.0 s over 10 frames gives the 100 ms
    // expected below.
    const std::optional<QByteArray> gif = makeGIFData(pictures, 1.0);
    ASSERT_TRUE(gif);
    const auto info = GifCodec::inspect(*gif);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->completeFrames, 10);
    EXPECT_EQ(info->delaysMs, std::vector<int>(10, 100));
    EXPECT_EQ(info->loopCount, 0);

    // Pictures without pixels are skipped; an empty list makes no file.
    pictures.insert(pictures.begin() + 3, QImage());
    // Eleven entries, one of them without pixels at index 3, still make ten frames.
    const auto skipped = GifCodec::inspect(*makeGIFData(pictures, 1.1));
    EXPECT_EQ(skipped->completeFrames, 10);
    EXPECT_FALSE(makeGIFData({}, 1.0));
    // A list whose pictures are all skipped counts as empty and gives no file either.
    EXPECT_FALSE(makeGIFData({QImage()}, 1.0));
}

// The result screen's save and share and the create job write the very same file.
TEST_F(RendererTest, SavedResultIsTheOneTheCreateJobWrites) {
    ResultScreen screen;
    const QString payload = "WIFI:T:WPA;S:Home;P:secret;;";
    const Template animated = loaded(200002);
    startAnimatedResult(payload, animated, screen.target());
    ASSERT_TRUE(waitUntil([&] { return screen.overlay() != nullptr; }));

    QString error;
    const std::optional<QByteArray> written =
        AnimatedRenderer::resultGIF(payload, animated, &error);
    ASSERT_TRUE(written) << error.toStdString();
    // written is known to hold a value here, so the two can't be equal merely by both being empty.
    EXPECT_EQ(AnimatedRenderer::composeResultGIF(screen.imageView), written);
    expectScannableGif(*written, RendererFixture::kGifFrames, payload);
}

TEST(AnimatedResult, FramesAreWrittenAtTheDisplayScaleWithinALimit) {
    struct Case {
        // Kept as text because it goes into an environment variable.
        const char* scale;
        QSizeF points;
        QSize pixels;
    };
    // Points times scale, then shrunk in proportion if the longest side passes the limit: 400x200
    // at scale 2 is 800x400, and 720/800 = 0.9 makes it 720x360. The smallest row stays well below
    // the limit and is left alone.
    const Case cases[] = {
        {"2", {240, 240}, {480, 480}}, {"3", {240, 240}, {720, 720}},
        {"4", {240, 240}, {720, 720}}, // the longest side stops at 720
        {"2", {400, 200}, {720, 360}}, {"2", {100, 50}, {200, 100}},
    };
    const QByteArray saved = qgetenv("VELUNOR_SCALE");
    for (const Case& c : cases) {
        qputenv("VELUNOR_SCALE", c.scale);
        EXPECT_EQ(AnimatedRenderer::resultFrameSize(c.points), c.pixels)
            << c.scale << " " << c.points.width() << "x" << c.points.height();
    }
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing. Telling them apart restores the exact earlier state for tests that run later in
    // this process.
    if (saved.isNull())
        qunsetenv("VELUNOR_SCALE");
    else
        qputenv("VELUNOR_SCALE", saved);
}

TEST(AnimatedResult, CodeLiesOverTheWholeFrameAtEightyPercent) {
    QImage overlay(100, 100, QImage::Format_ARGB32_Premultiplied);
    overlay.fill(Qt::transparent);
    // The temporary painter ends with this statement, so the picture is no longer being painted on
    // when it is composed.
    QPainter(&overlay).fillRect(0, 0, 100, 50, Qt::black); // top half dark, bottom half clear
    std::vector<QImage> backgrounds;
    for (const QColor& colour : {QColor(255, 0, 0), QColor(0, 0, 255)}) {
        QImage frame(200, 200, QImage::Format_ARGB32_Premultiplied);
        frame.fill(colour);
        backgrounds.push_back(frame);
    }
    backgrounds.insert(backgrounds.begin() + 1, QImage()); // skipped
    const std::vector<QImage> frames = AnimatedRenderer::composeFrames(backgrounds, overlay);
    ASSERT_EQ(frames.size(), 2u);
    const QSize size = AnimatedRenderer::resultFrameSize(QSizeF(200, 200));
    for (const QImage& frame : frames)
        EXPECT_EQ(frame.size(), size);
    // One fifth down lies in the dark half and four fifths down in the clear half, whatever the
    // scale: a 400x400 frame gives (200, 80) and (200, 320).
    const QPoint inDark(size.width() / 2, size.height() / 5);
    const QPoint inClear(size.width() / 2, size.height() * 4 / 5);
    // Black at 80 percent leaves 20 percent of the background: 255 * 0.2 = 51, with 2 allowed for
    // rounding.
    EXPECT_NEAR(frames[0].pixelColor(inDark).red(), 51, 2);
    EXPECT_EQ(frames[0].pixelColor(inClear), QColor(255, 0, 0));
    EXPECT_NEAR(frames[1].pixelColor(inDark).blue(), 51, 2);
}

namespace {

int distinctColours(const QImage& picture) {
    QSet<QRgb> colours;
    // One common format without transparency makes equal colours compare equal, whether the
    // picture came from a palette or not.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            colours.insert(rgb.pixel(x, y));
    return int(colours.size());
}

} // namespace

// A background enlarged by a whole number keeps exactly its own colours; the written result
// has room for far more colours than the old 16 and keeps to its table of 128.
TEST(AnimatedResult, ColoursOfTheBackgroundSurviveWriting) {
    QImage checks(60, 60, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            checks.setPixelColor(x, y, (x / 5 + y / 5) % 2 ? QColor("#FFE082") : QColor("#4FC3F7"));
    // A null overlay composes the background alone, so no blended colours enter the count.
    const std::vector<QImage> enlarged = AnimatedRenderer::composeFrames({checks}, QImage());
    ASSERT_EQ(enlarged.size(), 1u);
    ASSERT_EQ(enlarged.front().width() % checks.width(), 0) << "tests run at a whole scale";
    // Smoothing while enlarging would mix the two colours along the edges of the squares and raise
    // this number.
    EXPECT_EQ(distinctColours(enlarged.front()), 2);

    std::vector<QImage> sky;
    for (const GifFrame& f : RendererFixture::snowFrames(4))
        sky.push_back(f.image);
    const QImage code = *AnimatedRenderer::generateOverlay("sky", Template{}, 300);
    // 0.4 s over four frames keeps the usual 100 ms each.
    const std::optional<QByteArray> gif =
        makeGIFData(AnimatedRenderer::composeFrames(sky, code), 0.4);
    ASSERT_TRUE(gif);
    const auto frames = GifCodec::decode(*gif);
    ASSERT_TRUE(frames);
    for (const GifFrame& frame : *frames) {
        const int colours = distinctColours(frame.image);
        EXPECT_GT(colours, 32);
        EXPECT_LE(colours, 128);
        // Cutting the colours down to the table must still leave the code readable.
        EXPECT_EQ(readQr(frame.image), "sky");
    }
}
