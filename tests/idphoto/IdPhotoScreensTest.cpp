/*
 * Drives the ID photo screens in a real window: a button on the tab opens the capture screen, a
 * chosen photo goes to the square editor, and the fitted result can be saved or laid out as a
 * print sheet. The picker and the photo library are replaced by fakes handed in through the shared
 * services, and both answer later on the main queue. Tests therefore wait for the editor or an
 * alert after triggering something. Settings and ads are global to the process and are reset
 * before each test.
 */
#include "app/FakeAds.h"
#include "support/AccessibilityWalk.h"
#include "support/TestUtil.h"

#include "ads/AdHooks.h"
#include "components/Services.h"
#include "idphoto/CreatePhotoResize.h"
#include "idphoto/FaceFinder.h"
#include "idphoto/IdPhotoScreens.h"
#include "idphoto/ResizedImageViewController.h"
#include "idphoto/SquareCropView.h"
#include "idphoto/photoReSize.h"
#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/ImagePicker.h"
#include "platform/Locations.h"
#include "platform/PhotoPicker.h"
#include "settings/RemoteSettings.h"

#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/PhotoLibrary.h"
#include "platform/Storyboard.h"
#include <QFile>
#include <QTemporaryDir>

#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// With VELUNOR_SCREENSHOTS set, a step of a flow is saved there as a PNG.
void snapshot(QWidget* window, const QString& name) {
    // Returns before the pause when no folder is set, so ordinary runs lose no time. The 300 ms
    // let the window finish drawing before it is grabbed.
    const QString dir = qEnvironmentVariable("VELUNOR_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    spin(300);
    QDir().mkpath(dir);
    window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Answers with a preset picture and records which source was asked for. An empty answer stands for
// a cancelled picker.
class FakePicker : public ImagePicker {
public:
    bool hasCamera = false;
    std::optional<QImage> answer;
    std::vector<Source> asked;

    bool isSourceAvailable(Source source) const override {
        return source == Source::PhotoLibrary || hasCamera;
    }
    void present(Navigator*, Source source, Completion done) override {
        asked.push_back(source);
        // The callback is queued and not called from here, so code after present() runs first. The
        // answer is copied now, and changing it later does not affect a request already made.
        Dispatch::onMain([done, a = answer] { done(a); });
    }
};

// Keeps the images it is asked to save and reports a preset outcome, again through the main queue.
// An image is recorded even when the outcome is a failure, so its presence alone does not mean the
// save succeeded.
class FakeLibrary : public PhotoLibrary {
public:
    Outcome answer{true, {}, {}};
    std::vector<QImage> images;
    void saveImage(const QImage& image, Completion completion) override {
        images.push_back(image);
        Dispatch::onMain([completion, a = answer] { completion(a); });
    }
    void addPhotoAsset(const QByteArray&, Completion completion) override {
        // Raw photo data is refused, so a flow that saved through this call would show an error
        // instead of passing unnoticed.
        Dispatch::onMain([completion] { completion({false, QStringLiteral("not here"), {}}); });
    }
};

class IdPhotoScreens : public ::testing::Test {
protected:
    void SetUp() override {
        // With no animation time and all process-wide state cleared, a test does not depend on
        // those that ran before it.
        Navigator::setAnimationDuration(0);
        RemoteSettings::reset();
        InterstitialAdManager::shared().reset();
        setAdsComponent(nullptr);
        // The screens have to be registered before the storyboard is asked to create one by name
        // below. The fakes are likewise put into the services before any screen exists.
        registerIdPhotoScreens();
        services.imagePicker = &picker;
        services.photoLibrary = &library;
        storyboard = std::make_unique<Storyboard>(QStringLiteral("Main"), &services);
        window = std::make_unique<PhoneWindow>(storyboard.get());
        window->show();
        nav()->setRoot(storyboard->instantiate(QStringLiteral("photoReSize")));
        spin(10);
    }
    void TearDown() override {
        // The window goes first, while the storyboard and services it uses still exist. Objects
        // queued with deleteLater are then deleted explicitly, because no event loop is running
        // here to do it.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Navigator* nav() const { return window->navigator(); }
    // The tab is the root of the stack. Reading past an empty stack gives null, and so does a
    // screen of another type.
    photoReSize* tab() const { return qobject_cast<photoReSize*>(nav()->stack().value(0)); }
    template <class T> T* top() const {
        return qobject_cast<T*>(nav()->stack().value(nav()->stack().size() - 1));
    }
    // Opens the capture screen for `type` through its button on the tab.
    CreatePhotoResize* openType(DocumentType type) {
        // Maps each type to its button, so the test takes the same path as a user. A type without
        // a button makes at() throw.
        const std::map<DocumentType, QPushButton*> buttons{
            {DocumentType::passport, tab()->passport},
            {DocumentType::panCard, tab()->PanCardBtn},
            {DocumentType::adharCard, tab()->AdharCardBtn},
            {DocumentType::driving, tab()->DrivingBtn},
            {DocumentType::passportSize, tab()->passportSizePhoto},
        };
        buttons.at(type)->click();
        nav()->finishTransition();
        return top<CreatePhotoResize>();
    }
    PhotoPicker* pickerShown() const {
        // Looks at the screen presented last and gives null when that is something other than a
        // photo picker.
        const auto screens = nav()->presented();
        return screens.isEmpty() ? nullptr : qobject_cast<PhotoPicker*>(screens.last());
    }
    SquareCropView* waitForEditor() {
        // Returns at once when the editor is already open, so calling it twice in a row is fine.
        // After ten seconds without one it returns null, which callers must check.
        waitUntil([&] { return SquareCropView::current(nav()) != nullptr; }, 10000);
        return SquareCropView::current(nav());
    }
    AlertController* waitForAlert() {
        // An alert still open from an earlier step would satisfy this immediately, so tests close
        // one alert before waiting for the next.
        waitUntil([&] { return nav()->currentAlert() != nullptr; }, 8000);
        return nav()->currentAlert();
    }

    FakePicker picker;
    FakeLibrary library;
    Services services;
    std::unique_ptr<Storyboard> storyboard;
    std::unique_ptr<PhoneWindow> window;
};

// A 600 × 400 landscape photo: blue on the left half, green on the right.
QImage twoTone() {
    // The centred 400-pixel square of this photo spans columns 100 to 499 and the colours change
    // at 300, so moving the square changes their shares visibly.
    QImage photo(600, 400, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    for (int y = 0; y < 400; ++y)
        for (int x = 300; x < 600; ++x)
            photo.setPixelColor(x, y, Qt::green);
    return photo;
}

TEST_F(IdPhotoScreens, EachTypeOpensItsCaptureScreenWithItsSample) {
    EXPECT_TRUE(Accessibility::unnamedControls(tab()).isEmpty())
        << Accessibility::unnamedControls(tab()).join(u", ").toStdString();
    snapshot(window.get(), QStringLiteral("idphoto-tab"));
    for (DocumentType type : IdPhoto::kAllTypes) {
        CreatePhotoResize* capture = openType(type);
        ASSERT_NE(capture, nullptr) << int(type);
        EXPECT_EQ(tab()->selectedDocumentType, type);
        EXPECT_EQ(capture->documentType, type);
        EXPECT_EQ(capture->lblTitle->text(), IdPhoto::info(type)->title);
        const QPixmap sample = capture->catoryResizeIMG->pixmap();
        ASSERT_FALSE(sample.isNull()) << int(type);
        const IdPhoto::DocumentInfo i = *IdPhoto::info(type);
        // The sample must have the proportions of the document itself, with 0.02 allowed for
        // rounding to whole pixels.
        EXPECT_NEAR(double(sample.width()) / sample.height(), i.widthMm / i.heightMm, 0.02)
            << int(type);
        EXPECT_TRUE(Accessibility::unnamedControls(capture).isEmpty());
        snapshot(window.get(), QStringLiteral("idphoto-capture-") + IdPhoto::info(type)->option);
        // Going back to the tab leaves one screen on the stack, and the next round needs that
        // because it presses a button on the tab.
        capture->backButton->click();
        nav()->finishTransition();
        EXPECT_EQ(nav()->stack().size(), 1);
    }
}

TEST_F(IdPhotoScreens, ChosenPhotoIsCroppedSquareFittedShownAndSavedTwice) {
    picker.answer = twoTone();
    CreatePhotoResize* capture = openType(DocumentType::passport);
    capture->ChoosePhoto->click();
    SquareCropView* editor = waitForEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(picker.asked, std::vector<ImagePicker::Source>{ImagePicker::Source::PhotoLibrary});
    // No face in it: the centred square, then dragged right by a quarter of the frame, which
    // brings in more of the left (blue) half.
    EXPECT_EQ(editor->cropRect(), QRect(100, 0, 400, 400));
    // Panning moves the picture under a fixed frame, so a drag to the right moves the crop to the
    // left. A quarter of the frame is 400 / 4 = 100 source pixels, which takes x from 100 to 0.
    editor->pan(QPointF(editor->squareFrame().width() / 4, 0));
    EXPECT_EQ(editor->cropRect(), QRect(0, 0, 400, 400));
    editor->pan(QPointF(500, 500)); // held inside the picture
    EXPECT_EQ(editor->cropRect(), QRect(0, 0, 400, 400));
    // Doubling the zoom halves the side from 400 to 200 source pixels. Zooming out by eight
    // afterwards would ask for 1600, but the side stops at the picture's height of 400.
    editor->zoomBy(2);
    EXPECT_EQ(editor->cropRect().width(), 200);
    EXPECT_TRUE(QRect(0, 0, 600, 400).contains(editor->cropRect()));
    editor->zoomBy(1.0 / 8); // never smaller than the square
    EXPECT_EQ(editor->cropRect(), QRect(0, 0, 400, 400));
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(editor, &right); // the keyboard moves it too
    EXPECT_GT(editor->cropRect().x(), 0);
    // Brings the crop back to the left edge after the key press, because the colours checked on
    // the canvas assume a square starting at column 0.
    editor->pan(QPointF(500, 0));
    editor->chooseButton()->click();
    nav()->finishTransition();

    auto* result = top<ResizedImageViewController>();
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->resizedImage);
    const QImage canvas = *result->resizedImage;
    EXPECT_EQ(canvas.size(), QSize(413, 531));
    // The square fills rows 59 to 471 of the 531, so rows 10 and 520 lie in the white bands.
    EXPECT_EQ(canvas.pixelColor(206, 10), QColor(Qt::white));  // band above
    EXPECT_EQ(canvas.pixelColor(206, 520), QColor(Qt::white)); // band below
    // The crop holds 300 blue columns of 400, so blue ends near 310 of the 413 canvas columns.
    // Column 100 is therefore blue and column 380 green.
    EXPECT_EQ(canvas.pixelColor(100, 265), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(380, 265), QColor(Qt::green));
    EXPECT_FALSE(result->resizedImageView->pixmap().isNull());
    EXPECT_TRUE(Accessibility::unnamedControls(result).isEmpty());

    // Saving must stay possible after a first save. Closing the alert in each round is what makes
    // the next wait see a new one.
    for (int i = 0; i < 2; ++i) {
        result->saveButton->click();
        AlertController* alert = waitForAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), QStringLiteral("Saved!"));
        EXPECT_EQ(alert->message(), QStringLiteral("Your resized image has been saved to photos."));
        if (i == 0)
            snapshot(window.get(), QStringLiteral("idphoto-saved"));
        ASSERT_TRUE(alert->tapAction(QStringLiteral("OK")));
    }
    ASSERT_EQ(library.images.size(), 2u);
    // Comparing images covers their pixels but not the resolution, which is why the dots per metre
    // are checked separately.
    EXPECT_EQ(library.images[0], canvas);
    EXPECT_EQ(library.images[0].dotsPerMeterX(), 11811);
}

// The editor starts around the face of a portrait framed off to one side, and the result
// screen shows the fitted photo.
TEST_F(IdPhotoScreens, EditorStartsAroundTheFaceOfAnOffCentrePortrait) {
    const QImage portrait(QStringLiteral(VELUNOR_TEST_FIXTURES "/portrait.jpg"));
    ASSERT_FALSE(portrait.isNull());
    QImage wide(640, 240, QImage::Format_RGB32);
    wide.fill(QColor(0xD8, 0xD4, 0xCC));
    // At x 440 the portrait, 200 pixels wide, ends exactly at the right border. The expected face
    // area below is shifted by the same 440.
    QPainter(&wide).drawImage(440, 0, portrait);
    picker.answer = wide;
    openType(DocumentType::passportSize)->ChoosePhoto->click();
    SquareCropView* editor = waitForEditor();
    ASSERT_NE(editor, nullptr);
    const QRect crop = editor->cropRect();
    const QRect face(440 + 55, 25, 85, 100);
    // Both outcomes are valid, depending on the machine. Without a detector the square starts at
    // (640 - 240) / 2 = 200 and ends at column 439, just left of the portrait, so the two cases
    // cannot be confused.
    if (FaceFinder::isAvailable()) {
        EXPECT_TRUE(crop.contains(face)) << crop.x() << "," << crop.y() << "," << crop.width();
        EXPECT_LT(std::abs(crop.center().x() - face.center().x()), crop.width() / 8);
    } else {
        EXPECT_EQ(crop, QRect(200, 0, 240, 240));
    }
    snapshot(window.get(), QStringLiteral("idphoto-crop-editor"));
    editor->choose();
    nav()->finishTransition();
    ASSERT_NE(top<ResizedImageViewController>(), nullptr);
    EXPECT_EQ(top<ResizedImageViewController>()->resizedImage->size(), QSize(602, 602));
    snapshot(window.get(), QStringLiteral("idphoto-result-square"));
}

TEST_F(IdPhotoScreens, SaveErrorShowsTheLibrarysReason) {
    // The outcome is set before the save is triggered, since the fake copies it at that moment.
    // The text given here has to reach the alert unchanged.
    library.answer = {false, QStringLiteral("The folder is read-only."), {}};
    picker.answer = twoTone();
    openType(DocumentType::panCard)->ChoosePhoto->click();
    ASSERT_NE(waitForEditor(), nullptr);
    waitForEditor()->choose();
    nav()->finishTransition();
    auto* result = top<ResizedImageViewController>();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->resizedImage->size(), QSize(1016, 638));
    snapshot(window.get(), QStringLiteral("idphoto-result-pan"));
    result->saveButton->click();
    AlertController* alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("Save error"));
    snapshot(window.get(), QStringLiteral("idphoto-save-error"));
    EXPECT_EQ(alert->message(), QStringLiteral("The folder is read-only."));
}

TEST_F(IdPhotoScreens, PrintSheetIsSavedLikeThePhoto) {
    picker.answer = twoTone();
    openType(DocumentType::passport)->ChoosePhoto->click();
    ASSERT_NE(waitForEditor(), nullptr);
    waitForEditor()->choose();
    nav()->finishTransition();
    auto* result = top<ResizedImageViewController>();
    ASSERT_NE(result, nullptr);
    result->printSheetButton->click();
    // The choice of paper is read without waiting, so it has to be open by the time the click
    // returns. The alert after the save arrives through the queue and is waited for.
    AlertController* sheet = nav()->currentAlert();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->style(), AlertController::Style::ActionSheet);
    // The number of copies is part of each title: passport photos fit 6 times on the small paper
    // and 30 times on A4. The action is then tapped by its full title, so both places must change
    // together.
    EXPECT_EQ(sheet->actionTitles(),
              (QStringList{QStringLiteral("10 × 15 cm (6 copies)"),
                           QStringLiteral("A4 (30 copies)"), QStringLiteral("Cancel")}));
    snapshot(window.get(), QStringLiteral("idphoto-print-sheet-choice"));
    ASSERT_TRUE(sheet->tapAction(QStringLiteral("10 × 15 cm (6 copies)")));
    AlertController* saved = waitForAlert();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->title(), QStringLiteral("Saved!"));
    ASSERT_EQ(library.images.size(), 1u);
    // The saved image is the whole sheet, 10 × 15 cm at 300 dots per inch, and not the 413 × 531
    // photo.
    EXPECT_EQ(library.images[0].size(), QSize(1181, 1772));
}

// A chosen file that is no picture is said in an alert naming it; nothing else happens.
TEST_F(IdPhotoScreens, AnUnreadableChosenFileIsSaidInAnAlert) {
    QTemporaryDir folder;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Three kinds of unreadable file: text under a picture's name, no bytes at all, and a PNG that
    // stops after the name of its first chunk, before any dimensions. That one needs its length of
    // 16 given because it contains zero bytes.
    const Case cases[] = {
        {"holiday.jpg", "this is a text file, not a photo"},
        {"empty.png", ""},
        {"cut.png", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        // The function passed in takes the place of the desktop's file dialog and returns the
        // prepared path at once.
        DesktopImagePicker desktop([path](QWidget*) { return path; });
        services.imagePicker = &desktop;
        CreatePhotoResize* capture = openType(DocumentType::passport);
        capture->ChoosePhoto->click();
        nav()->finishTransition();
        // The file comes through the in-window picker's "Browse Files…".
        PhotoPicker* photos = pickerShown();
        ASSERT_NE(photos, nullptr);
        photos->browseBtn->click();
        nav()->finishTransition();
        AlertController* alert = waitForAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), QStringLiteral("Photo Cannot Be Used"));
        EXPECT_TRUE(alert->message().contains(QString::fromLatin1(c.name)))
            << qPrintable(alert->message());
        ASSERT_TRUE(alert->tapAction(QStringLiteral("OK")));
        // There is no event to wait for when nothing should happen, so a short fixed pause gives
        // an editor the chance to appear before its absence is checked.
        spin(50);
        EXPECT_EQ(SquareCropView::current(nav()), nullptr);
        EXPECT_EQ(top<CreatePhotoResize>(), capture);
        // Returns to the tab so that the next round can open the capture screen again.
        capture->BackBtn();
        nav()->finishTransition();
        // The picker above lives for one round, so the services must point back to the fixture's
        // fake before it is destroyed.
        services.imagePicker = &picker;
    }
}

TEST_F(IdPhotoScreens, CancelledPickerOrEditorAndAMissingCameraLeaveTheScreenAsItWas) {
    CreatePhotoResize* capture = openType(DocumentType::driving);
    // The fake reports no camera at first. The screen has to notice this before asking the picker,
    // which the empty list of requests confirms.
    capture->captureButton->click();
    AlertController* alert = nav()->currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("Camera Unavailable"));
    ASSERT_TRUE(alert->tapAction(QStringLiteral("OK")));
    EXPECT_TRUE(picker.asked.empty());

    // An empty answer still completes the request, so the screen's handling of a cancelled choice
    // does run.
    picker.answer.reset(); // the user cancelled the picker
    capture->ChoosePhoto->click();
    spin(200);
    EXPECT_EQ(SquareCropView::current(nav()), nullptr);

    picker.answer = twoTone();
    // With a camera available the same button leads to the editor, and cancelling there must
    // return to the same capture screen object, not a new one.
    picker.hasCamera = true;
    capture->captureButton->click();
    SquareCropView* editor = waitForEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(picker.asked.back(), ImagePicker::Source::Camera);
    editor->cancelButton()->click();
    spin(50);
    EXPECT_EQ(SquareCropView::current(nav()), nullptr);
    EXPECT_EQ(top<CreatePhotoResize>(), capture);
}

} // namespace

namespace {

// With an interstitial due on every tap, a type opens its screen only once the ad is closed.
TEST_F(IdPhotoScreens, TypeButtonsWaitForADueInterstitial) {
    FakeAds ads;
    setAdsComponent(&ads);
    RemoteSettings::shared().isGoogleAdsEnabled = true;
    RemoteSettings::shared().adGap = 1;
    // Loading needs a turn of the event loop before the ad counts as ready, hence the short spin
    // before the tap.
    InterstitialAdManager::shared().loadInterstitial();
    spin(20);
    // The button is clicked directly because openType() goes on to finish the transition, while
    // here the screen must not open yet: the stack still holds the tab alone.
    tab()->PanCardBtn->click();
    EXPECT_EQ(nav()->stack().size(), 1);
    ASSERT_EQ(ads.presented, 1);
    // Takes the stored callback out and clears it before calling it, so it cannot be run a second
    // time and a new one set during the call is kept.
    std::exchange(ads.dismiss, nullptr)();
    nav()->finishTransition();
    ASSERT_NE(top<CreatePhotoResize>(), nullptr);
    EXPECT_EQ(top<CreatePhotoResize>()->documentType, DocumentType::panCard);
    // The ads object is local, so the global pointer to it is cleared and the shared manager reset
    // before the test returns.
    setAdsComponent(nullptr);
    InterstitialAdManager::shared().reset();
}

} // namespace

// "Choose Photo" lists the photo library inside the window, not a desktop file dialog; the
// photo ticked there is the one edited, and "Cancel" leaves the screen as it was.
TEST_F(IdPhotoScreens, ChoosePhotoShowsThePhotoLibraryInTheWindow) {
    // This local name hides the fixture's fake library; here it is the folder on disk that the
    // in-window picker lists.
    const QString library = Locations::photoLibraryFolder();
    QDir().mkpath(library);
    const QString photo = QDir(library).filePath(QStringLiteral("IMG_0001.png"));
    ASSERT_TRUE(twoTone().save(photo));
    int fileDialogs = 0;
    // Counts how often the desktop dialog is asked for. The empty path it returns means that no
    // file was chosen.
    DesktopImagePicker desktop([&](QWidget*) {
        ++fileDialogs;
        return QString();
    });
    services.imagePicker = &desktop;

    // The cancelled round comes first because it ends back on the tab. The other round leaves the
    // editor open, so no further round could follow it.
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "picked");
        CreatePhotoResize* capture = openType(DocumentType::passport);
        capture->ChoosePhoto->click();
        nav()->finishTransition();
        PhotoPicker* photos = pickerShown();
        ASSERT_NE(photos, nullptr) << "no in-window picker";
        // The list must hold exactly the one saved photo, so the folder may contain no other
        // pictures when this test starts.
        EXPECT_EQ(photos->listedPaths(), QStringList{photo});
        if (cancel) {
            photos->cancelBtn->click();
            nav()->finishTransition();
            spin(50);
            EXPECT_EQ(top<CreatePhotoResize>(), capture);
            EXPECT_EQ(SquareCropView::current(nav()), nullptr);
            capture->BackBtn();
            nav()->finishTransition();
            continue;
        }
        photos->toggle(0);
        photos->addBtn->click();
        nav()->finishTransition();
        SquareCropView* editor = waitForEditor();
        ASSERT_NE(editor, nullptr);
        // The centred square of a 600 × 400 picture starts at x 100 with a side of 400, which ties
        // the editor to the photo saved above.
        EXPECT_EQ(editor->cropRect(), QRect(100, 0, 400, 400)) << "the ticked photo";
    }
    EXPECT_EQ(fileDialogs, 0);
    // Removes the photo so it is not listed in a later run, then points the services away from the
    // local picker before that goes out of scope.
    QFile::remove(photo);
    services.imagePicker = &picker;
}
