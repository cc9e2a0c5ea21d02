// Files handed to the running app, through the real library and scanner screens.

#include "ShellFixture.h"

#include "app/FileOpenRouter.h"
#include "documents/MyDocument.h"
#include "platform/Alert.h"
#include "platform/Locations.h"
#include "platform/Pasteboard.h"
#include "platform/PdfDocument.h"
#include "scanning/QRScanner.h"
#include "support/RunProgram.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <qrcodegen.hpp>

namespace {

// Keeps the last copied text in a plain member, so a test can read and clear it without touching
// the desktop's clipboard.
class RecordingPasteboard : public Pasteboard {
public:
    void setString(const QString& text) override { value = text; }
    QString string() const override { return value; }
    QString value;
};

// Draws a real QR code for the text, so the scanner has to decode an actual picture. Pictures made
// from different texts also serve as distinct PDF pages.
QImage qrPicture(const QString& text) {
    const auto qr =
        qrcodegen::QrCode::encodeText(text.toUtf8().constData(), qrcodegen::QrCode::Ecc::MEDIUM);
    // Each module is 8 pixels wide, with the margin of four light modules that a QR code needs on
    // every side to be found. A short text such as "one" fits the smallest code of 21 modules,
    // giving (21 + 8) * 8 = 232 pixels a side.
    const int module = 8, quiet = 4, side = (qr.getSize() + 2 * quiet) * module;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int y = 0; y < qr.getSize(); ++y)
        for (int x = 0; x < qr.getSize(); ++x)
            if (qr.getModule(x, y))
                p.fillRect((x + quiet) * module, (y + quiet) * module, module, module, Qt::black);
    return image;
}

// A digest of the file's whole content, taken before and after a run to show that the app left the
// user's file as it was.
QByteArray sha(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The app started with files on its command line, as `velunor FILE...` starts it.
class OpeningFiles : public ShellFixture {
protected:
    // Starts the app past the privacy screen and hands it the files straight after launch(),
    // without waiting for the tab bar. Nothing has necessarily opened when this returns, so
    // callers wait for the alert or screen they expect. The pasteboard is put in place before
    // launch() so that the app has it from the start.
    void startWith(const QStringList& files) {
        preferences->setBool(QStringLiteral("hasLaunchedBefore"), true);
        server.respond(R"({"is_google_ads_enable": false})");
        services.pasteboard = &pasteboard;
        launch(server.url());
        // A desktop without a camera.
        services.makeCameraSource = [] { return std::unique_ptr<FrameSource>(); };
        router = std::make_unique<FileOpenRouter>(nav());
        router->open(files);
    }
    void TearDown() override {
        // The router was built on the scene's navigation, so it goes before the base class takes
        // down what it works on.
        router.reset();
        ShellFixture::TearDown();
    }
    QString outside(const QString& name) const { return elsewhere.filePath(name); }
    // QImage picks the file format from the suffix, so a name ending in .png or .jpg decides what
    // is written.
    QString savePicture(const QString& name, const QImage& image) {
        image.save(outside(name));
        return outside(name);
    }
    // Waits until the alert now on show has this title. The condition is tested again afterwards
    // because the wait may simply have run out; the caller then gets null, whether there was no
    // alert or one with another title.
    AlertController* waitForAlert(const QString& title) {
        waitUntil([&] {
            AlertController* alert = nav()->currentAlert();
            return alert && alert->title() == title;
        });
        AlertController* alert = nav()->currentAlert();
        return alert && alert->title() == title ? alert : nullptr;
    }
    // Lists plain files only, so subfolders of the library do not count as documents.
    QStringList documents() const {
        return QDir(Locations::documentsFolder()).entryList(QDir::Files);
    }

    QTemporaryDir elsewhere; // the user's own folder, outside the app's
    RecordingPasteboard pasteboard;
    std::unique_ptr<FileOpenRouter> router;
};

TEST_F(OpeningFiles, APdfIsPreviewedWhereItLiesWithoutACopyInTheLibrary) {
    PdfDocument letter;
    letter.appendPage(PdfPage::fromImage(qrPicture(QStringLiteral("one"))));
    letter.appendPage(PdfPage::fromImage(qrPicture(QStringLiteral("two"))));
    letter.appendPage(PdfPage::fromImage(qrPicture(QStringLiteral("three"))));
    const QString path = outside(QStringLiteral("letter.pdf"));
    ASSERT_TRUE(letter.write(path));
    // Taken before the app starts; hashing later would miss a change made while the file was being
    // opened.
    const QByteArray before = sha(path);

    startWith({path});
    // The preview is presented over the library rather than pushed. The top of the stack therefore
    // stays MyDocument, and the preview is found in the separate list of presented screens.
    ASSERT_TRUE(waitUntil([&] { return !nav()->presented().isEmpty(); }));
    EXPECT_EQ(topId(), QStringLiteral("MyDocument"));
    Screen* preview = nav()->presented().last();
    EXPECT_EQ(preview->objectName(), QStringLiteral("documentPreview"));
    auto* title = preview->findChild<QLabel*>(QStringLiteral("lblTitle"));
    auto* page = preview->findChild<QLabel*>(QStringLiteral("lblPage"));
    ASSERT_TRUE(title && page);
    EXPECT_EQ(title->text(), QStringLiteral("letter.pdf"));
    EXPECT_EQ(page->text(), QStringLiteral("Page 1 of 3"));

    EXPECT_TRUE(documents().isEmpty()) << documents().join(", ").toStdString();
    EXPECT_EQ(sha(path), before);
}

TEST_F(OpeningFiles, APdfThatCannotBeReadSaysSoInsteadOfOpeningNothing) {
    const QString path = outside(QStringLiteral("broken.pdf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The header makes this look like a PDF, but the text breaks off in the middle of "endobj" and
    // the catalog points to a page tree, object 9, that does not exist. The type can be recognised
    // while the document itself cannot be opened.
    f.write("%PDF-1.7\n1 0 obj << /Type /Catalog /Pages 9 0 R >> endob");
    f.close();

    startWith({path});
    AlertController* error = waitForAlert(QStringLiteral("Error"));
    ASSERT_NE(error, nullptr);
    // Only the beginning is compared: the file's name and the failure are fixed, while the reason
    // that follows is left open and printed if the check fails.
    EXPECT_TRUE(error->message().startsWith(QStringLiteral("broken.pdf could not be opened")))
        << error->message().toStdString();
    EXPECT_EQ(topId(), QStringLiteral("MyDocument"));
    EXPECT_TRUE(nav()->presented().isEmpty());
}

TEST_F(OpeningFiles, AnEncryptedPdfIsSaidToNeedAPassword) {
    PdfDocument letter;
    letter.appendPage(PdfPage::fromImage(qrPicture(QStringLiteral("secret"))));
    ASSERT_TRUE(letter.write(outside(QStringLiteral("plain.pdf"))));
    // The arguments after --encrypt are the user password, the owner password and the key length
    // in bits, and "--" ends them. The user password must not be empty, or the file would open
    // without asking for one. This test needs the qpdf program on the machine.
    const ProgramRun encrypt = runProgram("qpdf", {"--encrypt", "user", "owner", "256", "--",
                                                   outside(QStringLiteral("plain.pdf")),
                                                   outside(QStringLiteral("locked.pdf"))});
    ASSERT_EQ(encrypt.status, 0) << encrypt.err.toStdString();

    startWith({outside(QStringLiteral("locked.pdf"))});
    AlertController* error = waitForAlert(QStringLiteral("Error"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message(), QStringLiteral("locked.pdf could not be opened: it is encrypted "
                                               "and needs a password to open"));
}

TEST_F(OpeningFiles, AScannedPictureGetsTheScannersResultNotACameraComplaint) {
    // One picture with the alert it must lead to and the text that must then be on the pasteboard;
    // copied is empty when nothing may be copied.
    struct Case {
        QImage picture;
        QString title;
        QString message;
        QString copied;
    };
    QImage blank(200, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const Case cases[] = {
        {qrPicture(QStringLiteral("Table 12, menu of the day")), QStringLiteral("Scanned Text"),
         QStringLiteral("Text has been copied to clipboard:\n\nTable 12, menu of the day"),
         QStringLiteral("Table 12, menu of the day")},
        {blank, QStringLiteral("No Code Found"),
         QStringLiteral("No code was found in this picture."), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const QString path = savePicture(QStringLiteral("photo.png"), c.picture);
        // Both cases share one pasteboard, so the first case's text would otherwise still be there
        // when the blank picture is expected to copy nothing.
        pasteboard.value.clear();
        startWith({path});
        // A single picture's sheet is titled with its file name; several are announced by their
        // number, as in "2 pictures" in the next test.
        AlertController* sheet = waitForAlert(QStringLiteral("photo.png"));
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->tapAction(QStringLiteral("Scan for Codes")));
        ASSERT_TRUE(waitForTop(QStringLiteral("QRScanner")));
        AlertController* result = waitForAlert(c.title);
        ASSERT_NE(result, nullptr)
            << (nav()->currentAlert() ? nav()->currentAlert()->title().toStdString() : "no alert");
        EXPECT_EQ(result->message(), c.message);
        EXPECT_EQ(pasteboard.value, c.copied);
        // The scanner was opened for the picture: no camera alert waits behind its result.
        ASSERT_TRUE(result->tapAction(QStringLiteral("OK")));
        EXPECT_TRUE(waitUntil([&] { return nav()->currentAlert() == nullptr; }));
        // Ends this round's app so that the next case starts a new one. The router goes first
        // because it works on the scene's navigation.
        router.reset();
        scene.reset();
    }
}

TEST_F(OpeningFiles, PicturesBecomeOnePdfInTheLibraryInTheOrderGiven) {
    // The two shapes differ so that the page sizes reveal the order: 300 by 100 must come first
    // and 120 by 360 second, and a swap would fail both size checks.
    QImage wideImage(300, 100, QImage::Format_RGB32), tallImage(120, 360, QImage::Format_RGB32);
    wideImage.fill(Qt::darkCyan);
    tallImage.fill(Qt::darkMagenta);
    const QString wide = savePicture(QStringLiteral("wide.png"), wideImage);
    const QString tall = savePicture(QStringLiteral("tall.jpg"), tallImage);
    startWith({wide, tall});
    AlertController* sheet = waitForAlert(QStringLiteral("2 pictures"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->tapAction(QStringLiteral("Make a PDF")));
    ASSERT_TRUE(waitForTop(QStringLiteral("MyDocument")));
    // Fixes the clock before Save is tapped, because the time becomes part of the file name: 16
    // December 2024, 9:30:05 turns into 20241216_093005.
    top<MyDocument>()->now = [] { return QDateTime(QDate(2024, 12, 16), QTime(9, 30, 5)); };

    AlertController* naming = waitForAlert(QStringLiteral("Save PDF"));
    ASSERT_NE(naming, nullptr);
    EXPECT_EQ(naming->message(), QStringLiteral("Enter a name for your PDF"));
    ASSERT_EQ(naming->textFields().size(), 1);
    naming->textFields().first()->setText(QStringLiteral("Trip"));
    ASSERT_TRUE(naming->tapAction(QStringLiteral("Save")));

    const QString saved = QDir(Locations::documentsFolder())
                              .filePath(QStringLiteral("gallery_Trip_20241216_093005.pdf"));
    // The file may appear some time after the tap, so it is awaited for up to 10 s; on failure the
    // message lists what the library holds instead.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(saved); }, 10000))
        << documents().join(", ").toStdString();
    const auto pdf = PdfDocument::open(saved);
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->pageCount(), 2);
    EXPECT_EQ(pdf->pageAt(0)->bounds().size(), QSizeF(300, 100));
    EXPECT_EQ(pdf->pageAt(1)->bounds().size(), QSizeF(120, 360));
    // The library follows its folder: the new PDF is listed under its typed name.
    ASSERT_TRUE(waitUntil([&] {
        // The screen is looked up afresh at each poll and checked for null, so the wait simply
        // goes on while no library screen is on top.
        MyDocument* library = top<MyDocument>();
        return library && library->pdfFiles.size() == 1;
    }));
    // displayName strips the source prefix and the time stamp, so gallery_Trip_20241216_093005.pdf
    // is shown as Trip.
    EXPECT_EQ(MyDocument::displayName(top<MyDocument>()->pdfFiles.first().url.fileName()),
              QStringLiteral("Trip"));
}

} // namespace
