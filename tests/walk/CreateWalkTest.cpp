// A person's whole way through QR creation, on the real screens and the real template pack:
// home, gallery, a template, the creation screen, the result, and the photo library's file.

#include "support/AccessibilityWalk.h"
#include "support/QrRead.h"
#include "support/TestUtil.h"

#include "ads/AdHooks.h"
#include "app/AppDelegate.h"
#include "app/TabBarVC.h"
#include "components/AnimatedImageView.h"
#include "components/GifCodec.h"
#include "components/Services.h"
#include "documents/DocumentScreens.h"
#include "documents/HomeVC.h"
#include "platform/Alert.h"
#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/PhotoLibrary.h"
#include "platform/Preferences.h"
#include "platform/ResourceBundle.h"
#include "platform/Storyboard.h"
#include "qrcreate/CategoryVC.h"
#include "qrcreate/CategoryWiseTemplateCell.h"
#include "qrcreate/CollectionView.h"
#include "qrcreate/CreateQRCodeVC.h"
#include "qrcreate/QRCreateScreens.h"
#include "settings/RemoteSettings.h"
#include "templates/CustomQRGenerateVC.h"
#include "templates/ShowQRCode.h"
#include "templates/TemplateManager.h"
#include "templates/TemplateScreens.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Each test gets its own fixture object, with preferences, photo folder and window built fresh
// under one temporary folder. The helpers follow the order of the walk: openGallery, tapTemplate,
// create, then save, and they reach screens through the window's navigator. A helper that cannot
// go on records the failure and answers null, 0 or an empty string, which the tests then stop on.
// They use EXPECT with an early return because GoogleTest's ASSERT macros compile only in
// functions returning void.
class CreateWalk : public ::testing::Test {
protected:
    // The order matters: the resource root is set and the screens are registered before the
    // storyboard is asked for TabBarVC, and services is filled before that first screen is made.
    // Storyboard and PhoneWindow are handed plain pointers to members of this fixture, so those
    // members have to stay in place as long as the window lives.
    void SetUp() override {
        ASSERT_TRUE(photos.isValid());
        ResourceBundle::setMainRoot(QStringLiteral(VELUNOR_TEST_BUNDLE));
        Navigator::setAnimationDuration(0);
        RemoteSettings::reset();
        setAdsComponent(nullptr);
        registerShellScreens();
        registerDocumentScreens();
        registerTemplateScreens();
        registerQRCreateScreens();
        preferences = std::make_unique<Preferences>(photos.filePath(QStringLiteral("prefs.json")));
        library = std::make_unique<FolderPhotoLibrary>(photos.filePath(QStringLiteral("Pictures")));
        services.preferences = preferences.get();
        services.photoLibrary = library.get();
        storyboard = std::make_unique<Storyboard>(QStringLiteral("Main"), &services);
        window = std::make_unique<PhoneWindow>(storyboard.get());
        window->show();
        nav()->setRoot(storyboard->instantiate(QStringLiteral("TabBarVC")));
        spin(10);
    }
    void TearDown() override {
        // A gallery still on the stack may have work running, so it is waited for before the
        // window goes. The resource root is cleared last, once no window is left.
        if (auto* gallery = find<CategoryVC>())
            gallery->waitForBackgroundWork();
        window.reset();
        ResourceBundle::setMainRoot(QString());
    }

    Navigator* nav() const { return window->navigator(); }
    // With VELUNOR_SHOTS set to a folder, each step's window is kept there as a picture to
    // look at.
    void shot(const QString& name) {
        // Without the variable this returns at once, so a normal run spends no time on pictures.
        // With it, the event loop runs for a while first, so that the grab shows a settled window.
        const QString folder = qEnvironmentVariable("VELUNOR_SHOTS");
        if (folder.isEmpty())
            return;
        spin(300);
        QDir().mkpath(folder);
        window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    }
    // Searches the navigation stack first and the presented screens after it, and answers the
    // first match, so a pushed screen wins over a presented one of the same type. Null means that
    // neither list holds a T.
    template <class T> T* find() const {
        for (Screen* s : nav()->stack())
            if (auto* t = qobject_cast<T*>(s))
                return t;
        for (Screen* s : nav()->presented())
            if (auto* t = qobject_cast<T*>(s))
                return t;
        return nullptr;
    }
    HomeVC* home() const {
        // value(0) answers null for an empty list, and qobject_cast passes null through, so a
        // missing or different root ends as a null result instead of a crash.
        auto* tabs = qobject_cast<TabBarVC*>(nav()->stack().value(0));
        return tabs ? qobject_cast<HomeVC*>(tabs->viewControllers().value(0)) : nullptr;
    }

    // Home's templates button, then the chip of `category`; answers the gallery once its
    // first page shows.
    CategoryVC* openGallery(const QString& category) {
        HomeVC* hub = home();
        EXPECT_NE(hub, nullptr);
        if (!hub)
            return nullptr;
        auto* templates = hub->findChild<QPushButton*>(QStringLiteral("DemoBtn"));
        EXPECT_NE(templates, nullptr);
        if (!templates)
            return nullptr;
        shot(QStringLiteral("1-home"));
        templates->click();
        auto* gallery = qobject_cast<CategoryVC*>(nav()->stack().last());
        EXPECT_NE(gallery, nullptr);
        if (!gallery)
            return nullptr;
        // Settled means that nothing is loading, the list is not empty and the collection view
        // shows as many items as the list holds. It does not look at which category is chosen.
        const auto settled = [gallery] {
            return !gallery->isPreloading && !gallery->isLoadingMore &&
                   gallery->collTemplate->itemCount() == int(gallery->displayedTemplates.size()) &&
                   !gallery->displayedTemplates.empty();
        };
        EXPECT_TRUE(waitUntil(settled, 60000));
        for (size_t i = 0; i < gallery->categories.size(); ++i) {
            if (gallery->categories[i].name != category)
                continue;
            // A category that is already selected is left alone. Otherwise the chip is selected
            // and clicked, and the short spin gives the change time to start: settled knows no
            // category, so checked too early it could still hold for the previous list.
            if (gallery->collCategory->selectedItem() != int(i)) {
                gallery->collCategory->selectItem(int(i), true);
                gallery->collCategory->cellForItem(int(i))->click();
                spin(150);
                EXPECT_TRUE(waitUntil(settled, 60000));
            }
            // Previews fade in after their page has loaded.
            if (!qEnvironmentVariableIsEmpty("VELUNOR_SHOTS"))
                spin(1500);
            shot(QStringLiteral("2-gallery-") + category);
            return gallery;
        }
        ADD_FAILURE() << "no category " << category.toStdString();
        return nullptr;
    }

    // Taps the first shown template for which `wanted` holds; answers its number.
    qint64 tapTemplate(CategoryVC* gallery, const std::function<bool(const Template&)>& wanted) {
        // Goes through the numbers in display order and skips a template that cannot be loaded.
        // The click comes before the number is returned, so callers look for the creation screen
        // on top of the stack straight after this call. The answer 0 stands for failure.
        for (int item = 0; item < int(gallery->displayedTemplates.size()); ++item) {
            const qint64 number = gallery->displayedTemplates[size_t(item)];
            const auto t = TemplateManager::shared().loadTemplate(number);
            if (!t || !wanted(*t))
                continue;
            // Scrolls the item's top edge to the top of the view and lets events run, so that a
            // cell for it can be there when cellForItem asks. An item far down the list would
            // otherwise be out of sight.
            gallery->collTemplate->setContentOffset(
                QPointF(0, gallery->collTemplate->frameForItem(item).top()));
            spin(50);
            CollectionViewCell* cell = gallery->collTemplate->cellForItem(item);
            EXPECT_NE(cell, nullptr);
            if (!cell)
                return 0;
            cell->click();
            return number;
        }
        ADD_FAILURE() << "no such template in the category";
        return 0;
    }

    // Creates the code on the creation screen and answers the result screen it presents.
    ShowQRCode* create(CreateQRCodeVC* creator) {
        bool finished = false;
        // Connected before the click, so that a signal sent during the click itself is also
        // caught. The lambda refers to the local variable finished, so the connection has to be
        // cut before this function returns, because the creator outlives it.
        auto connection = QObject::connect(creator, &CreateQRCodeVC::createFinished,
                                           [&finished] { finished = true; });
        shot(QStringLiteral("3-create-") + displayName(creator->selectedType));
        creator->createButton->click();
        EXPECT_TRUE(waitUntil([&] { return finished; }, 60000));
        QObject::disconnect(connection);
        return find<ShowQRCode>();
    }

    // Once the result shows (for an animated one: once its background plays), presses save
    // and answers the one file the library then holds.
    QString save(ShowQRCode* result, bool animated) {
        // A still result needs only a picture and an idle screen. An animated one must also have
        // its animation, or save could be pressed while just a first picture is there.
        EXPECT_TRUE(waitUntil(
            [&] {
                return result->imageView && !result->imageView->currentImage().isNull() &&
                       (!animated || result->imageView->animatedImage()) && !result->isBusy();
            },
            60000));
        shot(QStringLiteral("4-result-") +
             (animated ? QStringLiteral("animated") : QStringLiteral("still")));
        result->saveButton->click();
        // The wait ends only when the screen is idle and an alert is up, whether that alert tells
        // of success or failure. Its title is checked below, with its message printed if it
        // differs.
        EXPECT_TRUE(waitUntil([&] { return !result->isBusy() && nav()->currentAlert(); }, 120000));
        shot(QStringLiteral("5-saved-") +
             (animated ? QStringLiteral("animated") : QStringLiteral("still")));
        AlertController* alert = nav()->currentAlert();
        if (!alert)
            return {};
        EXPECT_EQ(alert->title(), "Success") << alert->message().toStdString();
        // The library folder starts out new for each test, and the preferences file lies beside
        // it, not in it. Exactly one file therefore means that one press of save wrote one file.
        const QDir folder(library->folder());
        const QStringList files = folder.entryList(QDir::Files);
        EXPECT_EQ(files.size(), 1) << files.join(' ').toStdString();
        return files.isEmpty() ? QString() : folder.filePath(files.first());
    }

    QTemporaryDir photos;
    std::unique_ptr<Preferences> preferences;
    std::unique_ptr<FolderPhotoLibrary> library;
    Services services;
    std::unique_ptr<Storyboard> storyboard;
    std::unique_ptr<PhoneWindow> window;
};

// The security type is not set here, so the WPA in the expected payload comes from the screen's
// own default. The network name and password hold none of the characters that the WIFI format
// escapes, so they appear in the payload as typed.
TEST_F(CreateWalk, AnimatedWifiCodeIsSavedAsAGifThatReadsBackTheNetwork) {
    CategoryVC* gallery = openGallery(QStringLiteral("Animated"));
    ASSERT_NE(gallery, nullptr);
    const qint64 number = tapTemplate(gallery, [](const Template& t) { return isAnimated(t); });
    ASSERT_NE(number, 0);
    auto* creator = qobject_cast<CreateQRCodeVC*>(nav()->stack().last());
    ASSERT_NE(creator, nullptr);
    EXPECT_EQ(creator->selectedTemplateIdValue(), number);

    creator->typeButton->click();
    ASSERT_NE(nav()->currentAlert(), nullptr);
    ASSERT_TRUE(nav()->currentAlert()->tapAction(QStringLiteral("WiFi")));
    creator->ssidField->setText(QStringLiteral("Casa Ana"));
    creator->passwordField->setText(QStringLiteral("pa55-word!"));

    ShowQRCode* result = create(creator);
    ASSERT_NE(result, nullptr);
    const QString file = save(result, true);
    ASSERT_TRUE(file.endsWith(QStringLiteral(".gif"))) << file.toStdString();

    QFile gif(file);
    ASSERT_TRUE(gif.open(QIODevice::ReadOnly));
    const auto frames = GifCodec::decode(gif.readAll());
    ASSERT_TRUE(frames.has_value());
    ASSERT_GT(frames->size(), 1u);
    const QString payload = QStringLiteral("WIFI:T:WPA;S:Casa Ana;P:pa55-word!;;");
    // Each reader is counted on its own, so a strong one cannot make up for a weak one.
    for (QrReader reader : kQrReaders) {
        int read = 0;
        for (const GifFrame& frame : *frames)
            read += readQrBytes(frame.image, reader) == payload.toUtf8();
        // At least 80 percent of the frames must read, written as whole-number products to avoid
        // rounding. With 20 frames, 16 reads give 160 against 160 and pass, while 15 give 150 and
        // fail.
        EXPECT_GE(read * 10, int(frames->size()) * 8)
            << qrReaderName(reader) << ": " << read << " of " << frames->size();
    }
}

TEST_F(CreateWalk, FramedStillUrlCodeIsSavedAsAPngThatReadsBackTheAddress) {
    CategoryVC* gallery = openGallery(QStringLiteral("Classic"));
    ASSERT_NE(gallery, nullptr);
    // Asks for a template that has a frame and does not move, so the walk covers the frame drawing
    // and the still save path together.
    const qint64 number = tapTemplate(
        gallery, [](const Template& t) { return t.frame.has_value() && !isAnimated(t); });
    ASSERT_NE(number, 0);
    auto* creator = qobject_cast<CreateQRCodeVC*>(nav()->stack().last());
    ASSERT_NE(creator, nullptr);

    creator->typeButton->click();
    ASSERT_NE(nav()->currentAlert(), nullptr);
    ASSERT_TRUE(nav()->currentAlert()->tapAction(QStringLiteral("URL")));
    const QString address = QStringLiteral("https://example.org/menu?table=12");
    creator->inputField->setText(address);

    ShowQRCode* result = create(creator);
    ASSERT_NE(result, nullptr);
    ASSERT_NE(result->imageView, nullptr);
    EXPECT_EQ(Accessibility::announcedName(result->imageView), "QR code for " + address);
    const QString file = save(result, false);
    ASSERT_TRUE(file.endsWith(QStringLiteral(".png"))) << file.toStdString();
    // The picture is read back from the saved file, not from the screen, so the check covers what
    // the library holds. A file that Qt cannot load gives a null image and stops the test here.
    const QImage saved(file);
    ASSERT_FALSE(saved.isNull());
    EXPECT_TRUE(everyReaderReads(saved, address));
}

} // namespace

namespace {

// The workbench's field holds a template number: choosing a cell puts its number there and
// previews that template with the number as the code's content.
TEST_F(CreateWalk, WorkbenchFromTheGalleryPreviewsTheChosenTemplate) {
    CategoryVC* gallery = openGallery(QStringLiteral("Classic"));
    ASSERT_NE(gallery, nullptr);
    auto* custom = gallery->findChild<QPushButton*>(QStringLiteral("CustomBtn"));
    ASSERT_NE(custom, nullptr);
    custom->click();
    auto* bench = qobject_cast<CustomQRGenerateVC*>(nav()->stack().last());
    ASSERT_NE(bench, nullptr);
    // The bench's templates have to be on show before one is picked, so the test waits for the
    // first visible cells.
    ASSERT_TRUE(waitUntil([&] { return !bench->collTemplate->visibleCells().isEmpty(); }, 30000));

    // Index 3 is the fourth entry, so the category must list at least four templates. The
    // selection handler is called directly, without a click on a cell.
    const int pick = 3;
    bench->didSelectItemAtIndexPath(pick);
    const QString text = QString::number(bench->displayedTemplates.at(pick));
    EXPECT_EQ(bench->textfield->text(), text);
    bench->btnQRgenerate->click();
    ASSERT_TRUE(waitUntil(
        [&] { return bench->qrImageView && !bench->qrImageView->currentImage().isNull(); }, 30000));
    spin(500);
    shot(QStringLiteral("6-workbench"));
    EXPECT_TRUE(everyReaderReads(bench->qrImageView->currentImage(), text));
}

} // namespace
