/*
 * Follows files from the moment they are handed to the router until a screen receives them. The
 * fixture replaces the library and scanner screens with recorders, and starts on a splash screen
 * so that the app counts as still launching. Files opened then are held until the tab bar screen
 * is pushed; after that, refusals appear in an alert, a PDF goes to the library, and pictures
 * bring up a sheet of choices. Handing over may take some event loop turns, so tests wait for the
 * receiving screen.
 */
#include "support/TestUtil.h"
#include "templates/QtPrinters.h"

#include "app/FileOpenRouter.h"
#include "components/Services.h"
#include "platform/Alert.h"
#include "platform/Navigator.h"
#include "platform/PhoneWindow.h"
#include "platform/Screen.h"
#include "platform/Storyboard.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Stands in for the library and the scanner: records what it is handed.
class ReceivingScreen : public Screen {
    Q_OBJECT
public:
    // Q_INVOKABLE lets these methods be called by name through Qt's meta-object system, so the
    // names and parameter types must match those of the real screens.
    Q_INVOKABLE void openFile(const QString& path) { opened << path; }
    Q_INVOKABLE void makePdfFromPictures(const QStringList& paths) { toPdf = paths; }
    QStringList opened;
    QStringList toPdf;
};

class FileOpening : public ::testing::Test {
protected:
    // The current factories are saved before the replacements are registered; the other way round,
    // TearDown would put the recorders back instead of the real screens.
    void SetUp() override {
        Navigator::setAnimationDuration(0);
        for (const QString& id : kReplaced)
            saved_[id] = Storyboard::factory(id);
        Storyboard::registerScreen("MyDocument", [] { return new ReceivingScreen; });
        Storyboard::registerScreen("QRScanner", [] { return new ReceivingScreen; });
        storyboard_ = std::make_unique<Storyboard>("Main", &services_);
        window_ = std::make_unique<PhoneWindow>(storyboard_.get());
        window_->show();
        router_ = new FileOpenRouter(navigator());
        window_->onFilesDropped = [this](const QStringList& files) { router_->open(files); };
        auto* splash = new Screen;
        splash->setStoryboardIdentifier("SplashVC");
        navigator()->setRoot(splash);
    }
    void TearDown() override {
        window_.reset();
        // The real screens again, for the tests that run after these.
        for (const QString& id : kReplaced)
            Storyboard::registerScreen(id, saved_[id]);
    }
    Navigator* navigator() const { return window_->navigator(); }
    // Ends the launching state: the router waits for a screen with this identifier. The stack then
    // holds two screens, the splash and this one.
    void reachTabBar() {
        auto* tabs = new Screen;
        tabs->setStoryboardIdentifier("TabBarVC");
        navigator()->push(tabs, false);
    }
    ReceivingScreen* top() const {
        return qobject_cast<ReceivingScreen*>(navigator()->stack().last());
    }
    // The format is passed explicitly, so the content can disagree with the extension, as with the
    // PNG saved under a .txt name.
    QString picture(const QString& name, const char* format) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = folder_.filePath(name);
        image.save(path, format);
        return path;
    }
    // The file is closed when f goes out of scope, so the bytes are on disk by the time the caller
    // uses the returned path.
    QString file(const QString& name, const QByteArray& bytes) {
        QFile f(folder_.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    // A small document with a header, a catalogue and an empty page list, enough to be recognised
    // as a PDF by its content.
    QString pdf(const QString& name) {
        return file(name, "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                          "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\ntrailer "
                          "<< /Root 1 0 R >>\n%%EOF\n");
    }

    const QStringList kReplaced{"MyDocument", "QRScanner"};
    std::map<QString, Storyboard::Factory> saved_;
    Services services_;
    // Members are destroyed in reverse order, so the storyboard outlives the window built on it,
    // and the services outlive the storyboard.
    std::unique_ptr<Storyboard> storyboard_;
    std::unique_ptr<PhoneWindow> window_;
    FileOpenRouter* router_ = nullptr;
    QTemporaryDir folder_;
};

TEST_F(FileOpening, ContentDecidesWhatAFileIsNotItsName) {
    using Kind = FileOpenRouter::Kind;
    struct Case {
        QString path;
        std::optional<Kind> kind;
    } cases[] = {
        {pdf("scan.pdf"), Kind::Pdf},
        {pdf("scan-without-extension"), Kind::Pdf},
        {picture("photo.png", "PNG"), Kind::Picture},
        {picture("photo.jpg", "JPEG"), Kind::Picture},
        {picture("really-a-png.txt", "PNG"), Kind::Picture},
        {file("notes.pdf", "shopping list\n"), std::nullopt},
        {file("empty.png", ""), std::nullopt},
        {folder_.filePath("missing.pdf"), std::nullopt},
        {folder_.path(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileOpenRouter::kindOf(c.path), c.kind) << c.path.toStdString();
}

// Each kind of refusal has its own wording. A trailing slash must not lose the folder's name: both
// spellings are reported as Scans.
TEST_F(FileOpening, WhatCannotBeOpenedIsSaidInAnAlertNotOnlyLogged) {
    reachTabBar();
    QDir(folder_.path()).mkdir("Scans");
    struct Case {
        QString path;
        QString message;
    } cases[] = {
        {file("notes.pdf", "<b>shopping</b> list\n"), "notes.pdf is not a PDF or a picture."},
        {file("empty.png", ""), "empty.png is empty."},
        {folder_.filePath("Scans"), "Scans is a folder, not a file."},
        {folder_.filePath("Scans/"), "Scans is a folder, not a file."},
        {folder_.filePath("missing.pdf"), "missing.pdf: there is no such file."},
    };
    for (const Case& c : cases) {
        router_->open({c.path});
        AlertController* alert = navigator()->currentAlert();
        ASSERT_NE(alert, nullptr) << c.path.toStdString();
        EXPECT_EQ(alert->title(), "Cannot Open File");
        EXPECT_EQ(alert->message(), c.message);
        EXPECT_EQ(alert->actionTitles(), QStringList{"OK"});
        // Closes the alert before the next round, so currentAlert cannot return the one from the
        // previous case.
        ASSERT_TRUE(alert->tapAction("OK"));
        EXPECT_EQ(navigator()->stack().size(), 2) << "nothing opens for " << c.path.toStdString();
    }
}

// Two of three files are refused while the app is launching. Nothing is shown until the tab bar
// arrives; then one alert lists both, in the order given, and the good PDF is held back until that
// alert is dismissed.
TEST_F(FileOpening, RefusedFilesAreSaidOnceTheWindowIsReadyThenTheRestOpens) {
    const QString scan = pdf("scan.pdf");
    router_->open({file("notes.pdf", "shopping list\n"), scan, file("empty.jpg", "")});
    EXPECT_EQ(navigator()->currentAlert(), nullptr); // still launching

    reachTabBar();
    AlertController* alert = navigator()->currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Cannot Open 2 Files");
    EXPECT_EQ(alert->message(), "notes.pdf is not a PDF or a picture.\nempty.jpg is empty.");
    EXPECT_EQ(top(), nullptr);
    ASSERT_TRUE(alert->tapAction("OK"));
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    EXPECT_EQ(top()->storyboardIdentifier(), "MyDocument");
    EXPECT_EQ(top()->opened, QStringList{scan});
}

TEST_F(FileOpening, APdfWaitsForTheTabBarThenOpensInTheLibrary) {
    const QString scan = pdf("scan.pdf");
    router_->open({scan});
    EXPECT_EQ(navigator()->stack().size(), 1); // still launching
    EXPECT_EQ(router_->pending(), QStringList{scan});

    reachTabBar();
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    EXPECT_EQ(top()->storyboardIdentifier(), "MyDocument");
    EXPECT_EQ(top()->opened, QStringList{scan});
    // The path is also left on the screen as a property named openFile, besides being passed to
    // the method.
    EXPECT_EQ(top()->property("openFile").toString(), scan);
    EXPECT_TRUE(router_->pending().isEmpty());
}

TEST_F(FileOpening, APictureOffersScanningOrAPdf) {
    reachTabBar();
    const QString photo = picture("menu.png", "PNG");
    router_->open({photo});
    AlertController* sheet = navigator()->currentAlert();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->style(), AlertController::Style::ActionSheet);
    EXPECT_EQ(sheet->title(), "menu.png");
    EXPECT_EQ(sheet->actionTitles(), (QStringList{"Scan for Codes", "Make a PDF", "Cancel"}));
    ASSERT_TRUE(sheet->tapAction("Scan for Codes"));
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    EXPECT_EQ(top()->storyboardIdentifier(), "QRScanner");
    EXPECT_EQ(top()->opened, QStringList{photo});
}

// The pictures are given as b before a, so sorting by name would fail the last check. Three
// addresses are dropped but the title counts two, because the web address is not a local file and
// is ignored.
TEST_F(FileOpening, DroppedPicturesBecomeOnePdfInTheirOrder) {
    reachTabBar();
    const QStringList photos{picture("b.jpg", "JPEG"), picture("a.png", "PNG")};
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(photos[0]), QUrl::fromLocalFile(photos[1]),
                  QUrl("https://example.com/c.png")});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window_.get(), &drop);

    AlertController* sheet = navigator()->currentAlert();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->title(), "2 pictures");
    // One scanner screen reads one picture.
    EXPECT_EQ(sheet->actionTitles(), (QStringList{"Make a PDF", "Cancel"}));
    ASSERT_TRUE(sheet->tapAction("Make a PDF"));
    ASSERT_TRUE(waitUntil([&] { return top() != nullptr; }));
    EXPECT_EQ(top()->storyboardIdentifier(), "MyDocument");
    EXPECT_EQ(top()->toPdf, photos);
}

} // namespace

#include "FileOpenRouterTest.moc"
