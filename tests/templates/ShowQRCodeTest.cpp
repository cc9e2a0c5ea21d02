/*
 * Checks the screen that shows a finished code, still or animated, from its layout through saving
 * and sharing to closing. A still picture is put into qrImage before the screen is presented,
 * while an animation is started from a payload and a template and its overlay appears under
 * imageView some time later. Saving ends in the fake photo library and an alert, sharing in the
 * fake share sheet, and both record what they were handed. Making a GIF takes time in the
 * background, so those tests wait for the alert, the sheet or the end of the busy state before
 * they look at the records.
 */
#include "ScreenFixture.h"

#include "components/AnimatedImageView.h"
#include "components/GifCodec.h"
#include "platform/Locations.h"
#include "templates/ShowQRCode.h"
#include "templates/StyledRenderer.h"
#include "templates/TemplateManager.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

using RendererFixture::readQr;

namespace {

// A failed load is reported but still gives a blank template, so the caller never reads an empty
// optional.
Template loaded(qint64 number) {
    const std::optional<Template> t = TemplateManager::shared().loadTemplate(number);
    EXPECT_TRUE(t) << number;
    return t.value_or(Template{});
}

// A still result as the create screen hands it over: a framed, styled code.
QImage stillResult(const QString& payload) {
    const StyledRenderer::Outcome outcome = renderForCreate(loaded(100002), payload);
    EXPECT_TRUE(outcome.result);
    return outcome.result ? outcome.result->image : QImage();
}

// Every frame of the GIF shows for 0.1 s, the file loops forever, and each frame carries
// `payload` as a readable code (or no code at all when `payload` is empty).
void expectResultGif(const QByteArray& gif, const QString& payload) {
    // A failed ASSERT here leaves only this helper; the calling test goes on with its next line.
    const std::optional<GifInfo> info = GifCodec::inspect(gif);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->damage.isEmpty()) << info->damage.toStdString();
    EXPECT_EQ(info->completeFrames, RendererFixture::kGifFrames);
    EXPECT_EQ(info->loopCount, 0);
    // The parentheses matter: they make kGifFrames entries of 100 ms each, where braces would make
    // a list of two numbers.
    EXPECT_EQ(info->delaysMs, std::vector<int>(RendererFixture::kGifFrames, 100));
    const auto frames = GifCodec::decode(gif);
    ASSERT_TRUE(frames);
    for (size_t i = 0; i < frames->size(); ++i) {
        // A frame with no readable code gives an empty optional, which never equals the payload,
        // so the comparison also catches an unreadable frame.
        const std::optional<QString> read = readQr((*frames)[i].image);
        if (payload.isEmpty())
            EXPECT_FALSE(read) << "frame " << i;
        else
            EXPECT_EQ(read, payload) << "frame " << i;
    }
}

class ShowQRCodeTest : public ScreenTest {
protected:
    ShowQRCode* presentStill(const QImage& picture) {
        auto* screen = make<ShowQRCode>(QStringLiteral("ShowQRCode"));
        screen->qrImage = picture;
        nav()->present(screen, PresentationStyle::Modal, true);
        return screen;
    }
    // Template 200002 draws its code in black over a snowy sky.
    ShowQRCode* presentAnimated(const QString& payload, qint64 number = 200002) {
        // The animation is started before the screen is presented, and the wait makes sure the
        // overlay exists before a test saves, shares or deletes it.
        auto* screen = make<ShowQRCode>(QStringLiteral("ShowQRCode"));
        screen->startAnimatedResult(payload, loaded(number));
        nav()->present(screen, PresentationStyle::FullScreen, true);
        EXPECT_TRUE(waitUntil([&] { return overlayOf(screen) != nullptr; }));
        return screen;
    }
    // Gives null both before the picture view exists and while it has no overlay, so it can be
    // polled at any moment.
    static AnimatedImageView* overlayOf(ShowQRCode* screen) {
        return screen->imageView ? screen->imageView->findChild<AnimatedImageView*>() : nullptr;
    }
    void close(ShowQRCode* screen) {
        // QPointer turns null when the object is destroyed. Deferred deletions normally wait for
        // the event loop, so they are forced here to prove that closing frees the screen. The
        // caller's pointer is dangling afterwards.
        QPointer<ShowQRCode> gone(screen);
        screen->CloseBtn();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(gone.isNull());
    }
};

} // namespace

TEST_F(ShowQRCodeTest, StillResultSitsInsetOnTheCard) {
    const QImage picture = stillResult(QStringLiteral("hello"));
    LogCapture log;
    ShowQRCode* screen = presentStill(picture);
    EXPECT_TRUE(log.contains("🖼 Setting up static image"));
    ASSERT_TRUE(screen->imageView);
    EXPECT_EQ(screen->imageView->parentWidget(), screen->ShowQR);
    // The picture keeps 20 points free on each side: a card of 300 by 300 would leave it 260 by
    // 260, starting at (20, 20).
    EXPECT_EQ(screen->imageView->geometry(), screen->ShowQR->rect().adjusted(20, 20, -20, -20));
    EXPECT_EQ(screen->imageView->currentImage(), picture);
    EXPECT_FALSE(screen->imageView->animatedImage());
    EXPECT_EQ(Accessibility::unnamedControls(screen), QStringList());
}

TEST_F(ShowQRCodeTest, AnAnimationThatArrivesBeforeTheScreenLoadsIsKept) {
    auto* screen = make<ShowQRCode>(QStringLiteral("ShowQRCode"));
    screen->startAnimatedResult(QStringLiteral("early"), loaded(200002));
    // The wait ends before the screen is presented, so the overlay was placed before the final
    // layout, and the geometry checks below show that it follows.
    ASSERT_TRUE(waitUntil([&] { return overlayOf(screen) != nullptr; }));
    nav()->present(screen, PresentationStyle::FullScreen, true);

    ASSERT_TRUE(screen->imageView);
    EXPECT_TRUE(screen->imageView->animatedImage());
    EXPECT_EQ(screen->imageView->geometry(), screen->ShowQR->rect().adjusted(20, 20, -20, -20));
    // The overlay is placed in the picture view's own coordinates, so it is compared with rect(),
    // which starts at (0, 0), and not with geometry(), which carries the 20 point inset.
    EXPECT_EQ(overlayOf(screen)->geometry(), screen->imageView->rect());
    EXPECT_EQ(readQr(overlayOf(screen)->currentImage()), "early");
}

TEST_F(ShowQRCodeTest, SavingShowsWhatTheLibraryAnswered) {
    struct Case {
        const char* name;
        bool animated;
        PhotoLibrary::Outcome answer;
        QString title, message;
    };
    // A refusal's reason is put after the colon of the message; with an empty reason the text ends
    // in "Unknown error".
    const Case cases[] = {
        {"still saved", false, {true, {}, {}}, "Success", "QR code saved to gallery!"},
        {"still refused",
         false,
         {false, "access to the photo library was denied", {}},
         "Error",
         "Failed to save image: access to the photo library was denied"},
        {"animated saved", true, {true, {}, {}}, "Success", "Animated QR code saved to gallery!"},
        {"animated refused",
         true,
         {false, "no space left on device", {}},
         "Error",
         "Failed to save animated QR code: no space left on device"},
        {"animated refused without a reason",
         true,
         {false, {}, {}},
         "Error",
         "Failed to save animated QR code: Unknown error"},
    };
    const QString payload = QStringLiteral("WIFI:T:WPA;S:Home;P:secret;;");
    const QImage picture = stillResult(payload);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fake empties the records of the case before, so each case can expect exactly one
        // entry. The answer has to be set after this, or it would be lost.
        library = FakePhotoLibrary();
        library.answer = c.answer;
        ShowQRCode* screen = c.animated ? presentAnimated(payload) : presentStill(picture);

        screen->saveButton->click();
        // The GIF is made and the picture written off the main thread behind a busy cover.
        EXPECT_TRUE(screen->isBusy());
        // Read straight after click() with no turn of the event loop between, so this is the state
        // during the work. A disabled button ignores clicks, so a second save cannot start.
        EXPECT_FALSE(screen->saveButton->isEnabled());

        AlertController* alert = waitForAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(alert->actionTitles(), QStringList{"OK"});
        EXPECT_FALSE(screen->isBusy());
        EXPECT_TRUE(screen->saveButton->isEnabled());
        if (c.animated) {
            // An animated result reaches the library as GIF bytes in assets, a still one as a
            // picture in images.
            ASSERT_EQ(library.assets.size(), 1u);
            EXPECT_TRUE(library.images.empty());
            expectResultGif(library.assets.front(), payload);
            EXPECT_TRUE(screen->imageView->isAnimating()) << "the result keeps playing";
        } else {
            ASSERT_EQ(library.images.size(), 1u);
            EXPECT_EQ(library.images.front(), picture);
        }
        alert->tapAction("OK");
        EXPECT_FALSE(nav()->currentAlert());
        close(screen);
    }
}

TEST_F(ShowQRCodeTest, StillResultIsSharedAsAPictureFromTheShareButton) {
    const QImage picture = stillResult(QStringLiteral("share me"));
    ShowQRCode* screen = presentStill(picture);
    // A still picture needs no encoding, so the sheet is expected at once, without a wait.
    screen->shareButton->click();
    ASSERT_EQ(sheet.shown.size(), 1u);
    EXPECT_FALSE(sheet.shown[0].item.isFile());
    EXPECT_EQ(sheet.shown[0].item.image, picture);
    EXPECT_EQ(sheet.shown[0].anchor, screen->shareButton);
    EXPECT_FALSE(nav()->currentAlert());
}

TEST_F(ShowQRCodeTest, AnimatedResultIsSharedAsATemporaryGifRemovedAfterAWhile) {
    // The lifetime is a static setting shared by all screens. It must be short before the share
    // starts, and it is put back at the end so that later tests keep their file for a minute.
    ShowQRCode::setTemporaryFileLifetime(300);
    const QString payload = QStringLiteral("https://example.com/menu");
    ShowQRCode* screen = presentAnimated(payload);
    const QString expected =
        QDir(Locations::temporaryFolder()).filePath(ShowQRCode::kTemporaryGifName);

    screen->shareButton->click();
    EXPECT_TRUE(screen->isBusy());
    ASSERT_TRUE(waitUntil([&] { return !sheet.shown.empty(); }, 8000));
    const FakeShareSheet::Shown& shown = sheet.shown.front();
    EXPECT_TRUE(shown.item.isFile());
    EXPECT_EQ(shown.item.filePath, expected);
    EXPECT_EQ(shown.anchor, screen->shareButton);
    // The bytes come from the sheet's record and not from the path, because the file itself
    // disappears soon after.
    expectResultGif(shown.fileBytes, payload);
    EXPECT_TRUE(QFile::exists(expected));

    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(expected); }, 3000))
        << "the temporary GIF is removed once its time is up";
    ShowQRCode::setTemporaryFileLifetime(60 * 1000);
}

// Quitting within the minute the shared GIF is kept still removes it.
TEST_F(ShowQRCodeTest, QuittingSoonAfterSharingRemovesTheTemporaryGif) {
    // The lifetime is left alone here, so within this test only quitting can account for the
    // removal.
    ShowQRCode* screen = presentAnimated(QStringLiteral("https://example.com/menu"));
    const QString expected =
        QDir(Locations::temporaryFolder()).filePath(ShowQRCode::kTemporaryGifName);
    screen->shareButton->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet.shown.empty(); }, 8000));
    ASSERT_TRUE(QFile::exists(expected));
    // What the application emits as its event loop ends.
    ASSERT_TRUE(QMetaObject::invokeMethod(qApp, "aboutToQuit", Qt::DirectConnection));
    // A direct invocation runs the connected handlers before it returns, so the file has to be
    // gone already.
    EXPECT_FALSE(QFile::exists(expected));
}

TEST_F(ShowQRCodeTest, ATemporaryGifThatCannotBeWrittenIsOnlyLogged) {
    // The temporary folder's place is taken by a file, so nothing can be written there.
    QTemporaryDir home;
    QFile blocker(home.filePath("tmp"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QByteArray previousHome = qgetenv("VELUNOR_HOME");
    qputenv("VELUNOR_HOME", home.path().toUtf8());

    ShowQRCode* screen = presentAnimated(QStringLiteral("x"));
    // Capturing starts once the animation is up, so lines logged while it was prepared do not
    // disturb the count of one below.
    LogCapture log;
    screen->shareButton->click();
    // A failed write shows neither a sheet nor an alert, so the end of the busy state is the only
    // thing to wait for.
    EXPECT_TRUE(waitUntil([&] { return !screen->isBusy(); }, 8000));
    // Restored before the checks, because a failing ASSERT leaves the test early and would pass
    // the blocked folder on to the next one.
    qputenv("VELUNOR_HOME", previousHome);

    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.front().startsWith("❌ Error saving temporary GIF: cannot write "))
        << lines.front().toStdString();
    EXPECT_TRUE(sheet.shown.empty());
    EXPECT_FALSE(nav()->currentAlert());
}

TEST_F(ShowQRCodeTest, AnAnimatedResultWithoutItsCodeSharesTheFrameAndSavesPlainFrames) {
    ShowQRCode* screen = presentAnimated(QStringLiteral("gone"));
    // Deleting a child also takes it out of its parent, so the screen finds no overlay and is left
    // with the bare frames in imageView.
    delete overlayOf(screen);

    screen->shareButton->click();
    ASSERT_EQ(sheet.shown.size(), 1u);
    EXPECT_FALSE(sheet.shown[0].item.isFile());
    EXPECT_EQ(sheet.shown[0].item.image, screen->imageView->currentImage());

    screen->saveButton->click();
    ASSERT_TRUE(waitForAlert());
    ASSERT_EQ(library.assets.size(), 1u);
    // An empty payload makes the helper demand that no frame holds a readable code.
    expectResultGif(library.assets.front(), QString());
}

TEST_F(ShowQRCodeTest, NothingToSaveOrShareDoesNothing) {
    // A still screen handed no picture.
    auto* empty = make<ShowQRCode>(QStringLiteral("ShowQRCode"));
    nav()->present(empty, PresentationStyle::Modal, true);
    // A screen whose view never loaded has no picture view at all.
    std::unique_ptr<ShowQRCode> unloaded(make<ShowQRCode>(QStringLiteral("ShowQRCode")));

    LogCapture log;
    // The handlers are called directly instead of through the buttons, so both screens run the
    // same two calls.
    for (ShowQRCode* screen : {empty, unloaded.get()}) {
        screen->SaveQRCodeGallaryBtn();
        screen->ShareQRCodeBtn();
    }
    spin(50);
    EXPECT_EQ(library.calls(), 0u);
    EXPECT_TRUE(sheet.shown.empty());
    EXPECT_FALSE(nav()->currentAlert());
    // Four calls give two lines: the screen without a picture view reports it once for saving and
    // once for sharing, while the one that merely has no picture stays silent.
    EXPECT_EQ(log.lines(), QStringList({"❌ No image view found", "❌ No image view found"}));
}

TEST_F(ShowQRCodeTest, ClosingWhileTheGifIsMadeDropsTheWorkQuietly) {
    ShowQRCode* screen = presentAnimated(QStringLiteral("bye"));
    screen->saveButton->click();
    ASSERT_TRUE(screen->isBusy());
    // The screen is destroyed while its GIF is still being made, so the background work outlives
    // it and must not touch it.
    close(screen);
    EXPECT_TRUE(nav()->presented().isEmpty());
    // Leaves the abandoned work time to finish, since a result delivered late would show up as a
    // library call or an alert.
    spin(1500);
    EXPECT_EQ(library.calls(), 0u);
    EXPECT_FALSE(nav()->currentAlert());
}
