/*
 * Drives the home screen from a button click to a PDF on disk, with a fake camera handing over
 * scans and photos picked from a library folder the fixture fills. Each run goes through the same
 * stages: capture or pick, a progress alert, the saved file, the "pdfSaved" post and the success
 * alert, and the tests then open the file to check its pages. CaptureFlow holds the shared steps
 * and a record of the alert showing at each post; PhotoFlow adds the photos and the naming dialog.
 * Work finishes on the event loop, so tests settle transitions and deferred deletes before they
 * look at a screen again.
 */
#include "DocumentsFixture.h"

#include "documents/NotificationCenter.h"
#include "platform/PdfDocument.h"
#include "platform/PhotoPicker.h"
#include "platform/Preferences.h"
#include "settings/RemoteSettings.h"
#include "support/RunProgram.h"
#include "support/TextPages.h"

#include <QBuffer>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>

namespace {

// Every "Reading text" message an alert shows, taken as the alert appears: the progress alert
// may be gone again before a test polling for it looks.
class ReadingMessages : public QObject {
public:
    // Filtering on the application object shows this class the events of every object in the main
    // thread, so it needs no pointer to an alert that does not exist yet.
    ReadingMessages() { qApp->installEventFilter(this); }
    ~ReadingMessages() override { qApp->removeEventFilter(this); }
    // Called both from the event filter and from a test's polling loop, so the same message often
    // arrives twice; the check against `seen` keeps one entry for each text, in the order first
    // met.
    void note(const QString& message) {
        if (message.startsWith(QLatin1String("Reading text")) && !seen.contains(message))
            seen << message;
    }
    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* alert = qobject_cast<AlertController*>(watched))
                note(alert->message());
        // False lets the event go on to its receiver: the filter watches and never swallows.
        return false;
    }
};

// Each channel may differ by up to 15, which leaves room for JPEG loss and drawing. Red (255, 0,
// 0) against (241, 3, 0) passes with differences of 14, 3 and 0; a difference of 16 fails. Alpha
// is not compared.
bool near(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) < 16 && qAbs(a.green() - b.green()) < 16 &&
           qAbs(a.blue() - b.blue()) < 16;
}

// Samples the centre, away from edges where scaling could blend in another colour. The centre is
// taken from the drawn image's own size, so it stays inside even if that differs from the page's
// bounds.
QColor middleOf(const PdfPagePtr& page) {
    const QImage drawn = page->thumbnail(page->bounds().size());
    return drawn.pixelColor(drawn.width() / 2, drawn.height() / 2);
}

class CaptureFlow : public DocumentsTest {
protected:
    void SetUp() override {
        DocumentsTest::SetUp();
        // The app asks the storyboard for the camera by this identifier, so the fake is presented
        // in its place and a test can end the scan with pages, a cancel or an error.
        Storyboard::registerScreen(documentCameraIdentifier, [] { return new FakeDocumentCamera; });
        // Each post of "pdfSaved" notes whether an alert was still on screen then.
        NotificationCenter::defaultCenter().addObserver(&observer, pdfSavedNotification, [this] {
            // A post with no alert on screen adds a null string rather than nothing, so the list's
            // length also counts the posts.
            alertsAtSave.append(nav()->currentAlert() ? nav()->currentAlert()->message()
                                                      : QString());
        });
    }

    // The home screen showing now, its clock set to `at`.
    HomeVC* homeAt(const QDateTime& at) {
        // Screens that were closed may still be waiting for their deferred delete; clearing them
        // first keeps home() from finding one that is about to go.
        flushDeletes();
        // With no home screen the result is null and no clock is set. The lambda holds `at` by
        // value, so the time stands still for that screen after this call returns, which makes the
        // saved file's name predictable.
        HomeVC* current = home();
        if (current)
            current->now = [at] { return at; };
        return current;
    }
    // The transition is finished by hand so that the camera counts as presented by the time it is
    // looked up.
    FakeDocumentCamera* startScan(QPushButton* button) {
        button->click();
        nav()->finishTransition();
        return presented<FakeDocumentCamera>();
    }
    // Waits for the success alert and closes it.
    bool successShown() {
        // The success alert follows the progress alert, so the title is checked anew on every
        // poll, with closed alerts deleted first.
        const bool shown = waitUntil([&] {
            flushDeletes();
            return nav()->currentAlert() &&
                   nav()->currentAlert()->title() == QLatin1String("Success");
        });
        // The wording is checked without stopping, so a wrong message is reported and the alert is
        // still closed. The result tells just whether the alert came, and callers assert on it
        // before opening the file.
        if (shown) {
            EXPECT_EQ(nav()->currentAlert()->message(),
                      QStringLiteral("Document saved successfully"));
            nav()->currentAlert()->tapAction(QStringLiteral("OK"));
        }
        return shown;
    }

    // The object the "pdfSaved" registration is made for.
    QObject observer;
    // One entry for each "pdfSaved" post since SetUp; still empty at the end of a test means no
    // save was announced.
    QStringList alertsAtSave;
};

// Runs both scan buttons through the same steps. The three pages differ in colour and in width
// (200, 220 and 240), so a swapped, repeated or resized page shows up.
TEST_F(CaptureFlow, AScanBecomesOnePdfWhosePagesKeepTheScansOrder) {
    const struct Case {
        const char* button;
        const char* prefix;
    } cases[] = {{"scanDocumentBtn", "scan_"}, {"scanIDBtn", "ID_"}};
    openHome();
    for (const Case& c : cases) {
        LogCapture log;
        // Both rounds use the same time, so the prefix alone keeps the two files apart. The screen
        // is fetched again each round because the one from the round before may have been deleted.
        HomeVC* home = homeAt(QDateTime(QDate(2024, 12, 16), QTime(9, 30, 5)));
        FakeDocumentCamera* camera =
            startScan(home->findChild<QPushButton*>(QLatin1String(c.button)));
        ASSERT_NE(camera, nullptr) << c.button;
        snapshot(window.get(), QStringLiteral("capture-camera-presented"));
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        DocumentCameraScan scan;
        for (int i = 0; i < 3; ++i)
            scan.pages << pagePicture(colours[i], QSize(200 + 20 * i, 300));
        camera->finishWithScan(scan);
        nav()->finishTransition();
        flushDeletes(); // the home screen the camera closed over, as the event loop would
        ASSERT_NE(nav()->currentAlert(), nullptr);
        EXPECT_EQ(nav()->currentAlert()->message(), QStringLiteral("Processing Document..."));
        // No title and no actions: the progress alert gives the user nothing to tap while the
        // document is being written.
        EXPECT_TRUE(nav()->currentAlert()->title().isEmpty());
        EXPECT_TRUE(nav()->currentAlert()->actionTitles().isEmpty());
        snapshot(window.get(), QStringLiteral("capture-progress"));
        ASSERT_TRUE(successShown()) << c.button;

        const QString name = QLatin1String(c.prefix) + QStringLiteral("20241216_093005.pdf");
        ASSERT_TRUE(QFile::exists(documentPath(name))) << documents().join(' ').toStdString();
        const auto pdf = PdfDocument::open(documentPath(name));
        ASSERT_TRUE(pdf);
        ASSERT_EQ(pdf->pageCount(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(near(middleOf(pdf->pageAt(i)), colours[i])) << i;
            // A page is as many units wide as its picture has pixels: the last one, i = 2, must be
            // 240.
            EXPECT_EQ(pdf->pageAt(i)->bounds().width(), 200 + 20 * i) << i;
        }
        // The log gives the place as a file URL, not a plain path, so the expected text is built
        // through QUrl.
        EXPECT_TRUE(log.contains(QStringLiteral("PDF saved successfully at: ") +
                                 QUrl::fromLocalFile(documentPath(name)).toString()));
    }
    // "pdfSaved" came only once the progress alert was gone.
    EXPECT_EQ(alertsAtSave, QStringList({QString(), QString()}));
}

// The times are 100 ms and 900 ms into the same second, and the name stops at seconds, so both
// scans get the same one. The second scan has two pages against the first's one, so the page count
// tells which was kept.
TEST_F(CaptureFlow, TwoScansInOneSecondShareANameAndTheSecondReplacesTheFirst) {
    openHome();
    startScan(homeAt(QDateTime(QDate(2025, 1, 2), QTime(23, 59, 59, 100)))->scanDocumentBtn)
        ->finishWithScan({{pagePicture(Qt::red)}});
    ASSERT_TRUE(successShown());
    startScan(homeAt(QDateTime(QDate(2025, 1, 2), QTime(23, 59, 59, 900)))->scanDocumentBtn)
        ->finishWithScan({{pagePicture(Qt::green), pagePicture(Qt::blue)}});
    ASSERT_TRUE(successShown());
    EXPECT_EQ(documents(), QStringList{QStringLiteral("scan_20250102_235959.pdf")});
    const auto pdf = PdfDocument::open(documentPath(QStringLiteral("scan_20250102_235959.pdf")));
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->pageCount(), 2);
}

// The page is read in the languages chosen in settings: with one whose data is missing it is
// saved without text, as it is with the switch off.
TEST_F(CaptureFlow, AScannedPageCanBeSearchedUnlessTheSwitchIsOff) {
    const QStringList lines{QStringLiteral("Rental agreement for the garden flat.")};
    openHome();
    const struct Case {
        bool searchable;
        const char* languages;
        bool read;
    } cases[] = {
        {true, "eng+deu", true},
        {false, "eng+deu", false},
        {true, "eng+zzz", false},
    };
    // Gives each case its own file: the rounds run at 10:01, 10:02 and 10:03, so the first is
    // scan_20250304_100100.pdf and no case can read the PDF of another.
    int minute = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.languages);
        ++minute;
        Preferences::standard().setBool(PreferenceKeys::searchableDocuments, c.searchable);
        Preferences::standard().setText(PreferenceKeys::textLanguages,
                                        QString::fromLatin1(c.languages));
        // Made before the scan starts, so the filter is in place when the progress alert first
        // shows, and made afresh for each case, so no messages carry over.
        ReadingMessages counts;
        startScan(homeAt(QDateTime(QDate(2025, 3, 4), QTime(10, minute)))->scanDocumentBtn)
            ->finishWithScan({{textPage(lines, 1.5, {800, 160})}});
        nav()->finishTransition();
        // Waits here rather than in successShown() because each poll must also note the alert's
        // message, and recognition needs the longer limit.
        ASSERT_TRUE(waitUntil([&] {
            if (AlertController* alert = nav()->currentAlert())
                counts.note(alert->message()); // a message changed while it shows
            flushDeletes();
            return nav()->currentAlert() &&
                   nav()->currentAlert()->title() == QLatin1String("Success");
        }, 60000)); // recognition under the sanitizers on a busy two-core machine is slow
        nav()->currentAlert()->tapAction(QStringLiteral("OK"));
        const QString name = QStringLiteral("scan_20250304_10") +
                             QStringLiteral("%1").arg(minute, 2, 10, QLatin1Char('0')) +
                             QStringLiteral("00.pdf");
        // The text is read back by a separate program, so pdftotext must be installed where the
        // tests run. The "-" sends its output to stdout.
        const ProgramRun text =
            runProgram("pdftotext", {"-raw", documentPath(name), "-"}, {.timeoutMs = 30000});
        ASSERT_EQ(text.status, 0) << text.err.toStdString();
        // simplified() folds line breaks and drops the form feed pdftotext puts after a page, so a
        // page without text compares equal to an empty string.
        EXPECT_EQ(text.outText().simplified(), c.read ? lines.join(' ') : QString());
        if (c.read)
            EXPECT_EQ(counts.seen, QStringList{QStringLiteral("Reading text: page 1 of 1")});
    }
    // Takes back the "eng+zzz" left by the last case.
    Preferences::standard().setText(PreferenceKeys::textLanguages, QString());
    Preferences::standard().flush(); // nothing left to write while the process ends
}

// The two ways a scan can end without pages differ in what the user sees: a cancel closes the
// camera silently, a failure also raises an Error alert carrying the camera's own message.
TEST_F(CaptureFlow, CancelledAndFailedScansSaveNothing) {
    openHome();
    startScan(home()->scanDocumentBtn)->cancel();
    nav()->finishTransition();
    EXPECT_TRUE(nav()->presented().isEmpty());
    EXPECT_EQ(nav()->currentAlert(), nullptr);

    // Clears the screens left from the cancelled scan before home() is asked for again.
    flushDeletes();
    startScan(home()->scanIDBtn)->failWithError(QStringLiteral("The camera stopped."));
    nav()->finishTransition();
    spin(20);
    EXPECT_TRUE(nav()->presented().isEmpty());
    ASSERT_NE(nav()->currentAlert(), nullptr);
    EXPECT_EQ(nav()->currentAlert()->title(), QStringLiteral("Error"));
    EXPECT_EQ(nav()->currentAlert()->message(),
              QStringLiteral("Scanner failed with error: The camera stopped."));
    nav()->currentAlert()->tapAction(QStringLiteral("OK"));
    // Gives a save started by mistake time to show itself; without the wait the checks for
    // "nothing saved" could pass too early.
    spin(50);
    EXPECT_TRUE(documents().isEmpty());
    EXPECT_TRUE(alertsAtSave.isEmpty());
}

TEST_F(CaptureFlow, AScanThatCannotBeWrittenSaysItWasNotSaved) {
    HomeVC* home = openHome();
    // A file where the Documents folder should be: nothing can be written there.
    QDir(Locations::documentsFolder()).removeRecursively();
    // Opening for writing creates the empty file that takes the folder's path.
    QFile blocker(Locations::documentsFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    startScan(home->scanDocumentBtn)->finishWithScan({{pagePicture(Qt::red)}});
    ASSERT_TRUE(waitUntil([&] {
        return nav()->currentAlert() && nav()->currentAlert()->title() == QLatin1String("Error");
    }));
    EXPECT_TRUE(
        nav()->currentAlert()->message().startsWith(QStringLiteral("The scan was not saved")));
    // A failed write must not be announced as a save.
    EXPECT_TRUE(alertsAtSave.isEmpty());
    // Frees the path again, so a folder can be made there later.
    QFile::remove(Locations::documentsFolder());
}

// Adds a photo library to the capture steps. Row numbers run against file numbers: row 0 is IMG_2
// (blue, 320 wide), row 1 is IMG_1 (green, 310) and row 2 is IMG_0 (red, 300).
class PhotoFlow : public CaptureFlow {
protected:
    void SetUp() override {
        CaptureFlow::SetUp();
        QDir().mkpath(Locations::photoLibraryFolder());
        // Three photos, newest last on disk: the picker lists them newest first.
        const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
        for (int i = 0; i < 3; ++i) {
            const QString path =
                QDir(Locations::photoLibraryFolder()).filePath(QStringLiteral("IMG_%1.jpg").arg(i));
            QImage photo = pagePicture(colours[i], QSize(300 + 10 * i, 200));
            // A fatal failure in SetUp keeps the test body from running, so no test starts with
            // photos missing.
            ASSERT_TRUE(photo.save(path, "JPEG", 90));
            QFile file(path);
            // setFileTime() needs an open file, and ReadWrite keeps the JPEG's bytes where
            // WriteOnly would empty it. The dates are set a day apart because files written
            // moments apart give no dependable order.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.setFileTime(QDateTime(QDate(2024, 1, 1 + i), QTime(12, 0)),
                             QFileDevice::FileModificationTime);
        }
    }
    PhotoPicker* openPicker() {
        flushDeletes();
        home()->photosToPdfBtn->click();
        nav()->finishTransition();
        return presented<PhotoPicker>();
    }
    // Picks the listed photos at `rows` in that order and answers the naming dialog.
    AlertController* pickAndAdd(std::initializer_list<int> rows) {
        // Null comes back if the picker did not open or if no alert followed, so callers check the
        // result before using it.
        PhotoPicker* picker = openPicker();
        if (!picker)
            return nullptr;
        // The order of the toggles is the order of the pages: {2, 0} gives red, then blue.
        for (int row : rows)
            picker->toggle(row);
        snapshot(window.get(), QStringLiteral("photo-picker"));
        picker->addBtn->click();
        nav()->finishTransition();
        // The naming dialog comes up after the picker has closed, so the event loop gets a short
        // turn before the alert is read.
        spin(10);
        return nav()->currentAlert();
    }
};

TEST_F(PhotoFlow, PickedPhotosBecomeANamedPdfInThePickedOrder) {
    openHome();
    PhotoPicker* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->listedPaths().size(), 3);
    EXPECT_TRUE(picker->listedPaths()[0].endsWith(QLatin1String("IMG_2.jpg")));
    // This first opening just checks the list; the picker is closed with nothing picked and opened
    // again for the real choice.
    picker->cancelBtn->click();
    nav()->finishTransition();

    // Listed newest first: blue (IMG_2), green, red. Picked: red, then blue.
    homeAt(QDateTime(QDate(2024, 12, 16), QTime(9, 30, 5)));
    AlertController* naming = pickAndAdd({2, 0});
    ASSERT_NE(naming, nullptr);
    EXPECT_EQ(naming->title(), QStringLiteral("Save PDF"));
    EXPECT_EQ(naming->message(), QStringLiteral("Enter a name for your PDF"));
    EXPECT_EQ(naming->actionTitles(),
              QStringList({QStringLiteral("Save"), QStringLiteral("Cancel")}));
    ASSERT_EQ(naming->textFields().size(), 1);
    EXPECT_EQ(naming->textFields()[0]->placeholderText(), QStringLiteral("PDF Name"));
    naming->textFields()[0]->setText(QStringLiteral("Invoice"));
    flushDeletes();
    snapshot(window.get(), QStringLiteral("photo-naming"));
    naming->tapAction(QStringLiteral("Save"));
    ASSERT_NE(nav()->currentAlert(), nullptr);
    EXPECT_EQ(nav()->currentAlert()->message(), QStringLiteral("Processing Images..."));
    ASSERT_TRUE(successShown());

    const QString name = QStringLiteral("gallery_Invoice_20241216_093005.pdf");
    EXPECT_EQ(documents(), QStringList{name});
    const auto pdf = PdfDocument::open(documentPath(name));
    ASSERT_TRUE(pdf);
    ASSERT_EQ(pdf->pageCount(), 2);
    EXPECT_TRUE(near(middleOf(pdf->pageAt(0)), Qt::red));
    EXPECT_TRUE(near(middleOf(pdf->pageAt(1)), Qt::blue));
    // 320 is the width of IMG_2 (300 + 10 * 2), so the second page has its own photo's size, not
    // that of the first.
    EXPECT_EQ(pdf->pageAt(1)->bounds().width(), 320);
    // The photos' own JPEG bytes are in the file.
    QFile photo(QDir(Locations::photoLibraryFolder()).filePath(QStringLiteral("IMG_0.jpg")));
    QFile written(documentPath(name));
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly) && written.open(QIODevice::ReadOnly));
    // The whole file must appear as one unbroken run of bytes, so compressing the photo again or
    // rewriting its header would fail here.
    EXPECT_TRUE(written.readAll().contains(photo.readAll()));
    EXPECT_EQ(alertsAtSave, QStringList{QString()});
}

// A name can end three ways: a cancel or an empty name closes quietly, and a refused name shows an
// Error and then asks again. Every case must end with no PDF and no alert left open, because the
// next round starts again from the home screen.
TEST_F(PhotoFlow, CancelEmptyNamesAndUnsafeNamesSaveNothing) {
    openHome();
    // Cancelling the picker asks for no name.
    PhotoPicker* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // Picks a photo first, so the cancel has a selection to drop.
    picker->toggle(0);
    picker->cancelBtn->click();
    nav()->finishTransition();
    spin(10);
    EXPECT_EQ(nav()->currentAlert(), nullptr);
    EXPECT_TRUE(nav()->presented().isEmpty());

    const struct Case {
        const char* what;
        const char* typed; // null presses Cancel
        const char* says;  // the message of the alert that follows, if any
    } cases[] = {
        {"cancel in the naming dialog", nullptr, nullptr},
        {"empty name", "", nullptr},
        {"a slash", "../../outside", "cannot contain"},
        {"a slash alone", "a/b", "cannot contain"},
        {"two dots", "..", "cannot contain"},
        {"too long for a file", nullptr, "too long"},
    };
    for (const Case& c : cases) {
        AlertController* naming = pickAndAdd({1});
        ASSERT_NE(naming, nullptr) << c.what;
        ASSERT_EQ(naming->title(), QStringLiteral("Save PDF")) << c.what;
        // A null `typed` presses Cancel only when `says` is null too. The last case has a null
        // `typed` with "too long", so it takes the other branch and types 300 letters, more than
        // the 255 bytes that Linux file systems commonly allow in a name.
        if (!c.typed && !c.says) {
            naming->tapAction(QStringLiteral("Cancel"));
        } else {
            naming->textFields()[0]->setText(c.typed ? QString::fromUtf8(c.typed)
                                                     : QString(300, QLatin1Char('n')));
            naming->tapAction(QStringLiteral("Save"));
        }
        spin(50);
        AlertController* after = nav()->currentAlert();
        if (c.says) {
            ASSERT_NE(after, nullptr) << c.what;
            EXPECT_EQ(after->title(), QStringLiteral("Error")) << c.what;
            EXPECT_TRUE(after->message().contains(QLatin1String(c.says)))
                << c.what << ": " << after->message().toStdString();
            if (QLatin1String(c.what) == QLatin1String("a slash"))
                snapshot(window.get(), QStringLiteral("photo-unsafe-name"));
            after->tapAction(QStringLiteral("OK"));
            spin(20);
            // The photos are kept: the name is asked again, the refused one there to mend.
            AlertController* again = nav()->currentAlert();
            ASSERT_NE(again, nullptr) << c.what;
            EXPECT_EQ(again->title(), QStringLiteral("Save PDF")) << c.what;
            EXPECT_EQ(again->textFields()[0]->text(),
                      c.typed ? QString::fromUtf8(c.typed) : QString(300, QLatin1Char('n')))
                << c.what;
            // Closes the second asking, which would otherwise still be up when the next case opens
            // the picker.
            again->tapAction(QStringLiteral("Cancel"));
            spin(20);
        } else {
            EXPECT_EQ(after, nullptr) << c.what;
        }
        EXPECT_TRUE(documents().isEmpty()) << c.what;
    }
    // Nothing went beside the Documents folder either.
    QDir parent(Locations::documentsFolder());
    parent.cdUp();
    // Lists the files directly in the folder that holds Documents; folders are left out.
    for (const QString& entry : parent.entryList(QDir::Files))
        EXPECT_FALSE(entry.endsWith(QLatin1String(".pdf"))) << entry.toStdString();
    EXPECT_TRUE(alertsAtSave.isEmpty());
}

// A refused name loses nothing: mended at the second asking, the PDF holds the photos
// picked the first time.
TEST_F(PhotoFlow, ARefusedNameKeepsThePickedPhotosForTheNextName) {
    openHome();
    homeAt(QDateTime(QDate(2024, 12, 16), QTime(9, 30, 5)));
    AlertController* naming = pickAndAdd({0, 1});
    ASSERT_NE(naming, nullptr);
    naming->textFields()[0]->setText(QStringLiteral("trip/day1"));
    naming->tapAction(QStringLiteral("Save"));
    spin(20);
    ASSERT_NE(nav()->currentAlert(), nullptr);
    // Closing the Error brings the naming dialog back without a visit to the picker, so the photos
    // can only come from the first choice.
    nav()->currentAlert()->tapAction(QStringLiteral("OK"));
    spin(20);
    AlertController* again = nav()->currentAlert();
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->title(), QStringLiteral("Save PDF"));
    again->textFields()[0]->setText(QStringLiteral("trip day1"));
    again->tapAction(QStringLiteral("Save"));
    ASSERT_TRUE(successShown());
    // The space is kept in the file name, and the time is the one set on the home screen before
    // picking.
    const QString name = QStringLiteral("gallery_trip day1_20241216_093005.pdf");
    EXPECT_EQ(documents(), QStringList{name});
    const auto pdf = PdfDocument::open(documentPath(name));
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->pageCount(), 2);
}

// notes.png has a picture's name but holds plain words, so it has to be found out by its content.
// The translucent picture beside it must still become a page.
TEST_F(PhotoFlow, BrowsedFilesArePickedInTheOrderChosenAndUnreadableOnesAreSkipped) {
    openHome();
    homeAt(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    const QString notAPicture = dir.filePath(QStringLiteral("notes.png"));
    QFile notes(notAPicture);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("plain words");
    notes.close();
    const QString png = dir.filePath(QStringLiteral("clear.png"));
    QImage clear(50, 60, QImage::Format_ARGB32);
    clear.fill(QColor(0, 0, 255, 90));
    ASSERT_TRUE(clear.save(png));

    PhotoPicker* picker = openPicker();
    ASSERT_NE(picker, nullptr);
    // Stands in for the file dialog. The lambda refers to the test's local paths, which outlive
    // the click that calls it.
    picker->chooseFiles = [&](QWidget*) { return QStringList{png, notAPicture}; };
    // Browsing leads straight to the naming dialog, with no press of the Add button.
    picker->browseBtn->click();
    nav()->finishTransition();
    spin(10);
    AlertController* naming = nav()->currentAlert();
    ASSERT_NE(naming, nullptr);
    naming->textFields()[0]->setText(QStringLiteral("Mixed"));
    naming->tapAction(QStringLiteral("Save"));
    ASSERT_TRUE(successShown());
    const auto pdf =
        PdfDocument::open(documentPath(QStringLiteral("gallery_Mixed_20240506_070809.pdf")));
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->pageCount(), 1);
    // One page of 50 by 60 shows that the readable picture was kept and the other left no blank
    // page.
    EXPECT_EQ(pdf->pageAt(0)->bounds().size(), QSizeF(50, 60));

    // When no picture at all can be read, the progress alert closes and nothing is saved.
    picker = openPicker();
    picker->chooseFiles = [&](QWidget*) { return QStringList{notAPicture}; };
    picker->browseBtn->click();
    nav()->finishTransition();
    spin(10);
    naming = nav()->currentAlert();
    ASSERT_NE(naming, nullptr);
    // The name is asked for even though the one chosen file cannot be read: that comes out after
    // Save.
    naming->textFields()[0]->setText(QStringLiteral("Nothing"));
    naming->tapAction(QStringLiteral("Save"));
    EXPECT_TRUE(waitUntil([&] { return nav()->currentAlert() == nullptr; }));
    // Leaves time for a late save; the one document counted next is "Mixed" from the first half.
    spin(50);
    EXPECT_EQ(documents().size(), 1);
}

// Calls the static naming functions directly, so it needs no window, fixture or files.
TEST(PdfNames, FileNamesFollowTheScanTypeAndTheNameTyped) {
    const QDateTime at(QDate(2024, 12, 16), QTime(9, 30, 5));
    EXPECT_EQ(HomeVC::scanFileName(QStringLiteral("scan"), at),
              QStringLiteral("scan_20241216_093005.pdf"));
    EXPECT_EQ(HomeVC::scanFileName(QStringLiteral("ID"), at),
              QStringLiteral("ID_20241216_093005.pdf"));
    // Anything but exactly "ID" is a plain scan.
    EXPECT_EQ(HomeVC::scanFileName(QStringLiteral("id"), at),
              QStringLiteral("scan_20241216_093005.pdf"));
    // The typed name stays as typed: spaces and all.
    EXPECT_EQ(HomeVC::galleryFileName(QStringLiteral(" My Invoice "), at),
              QStringLiteral("gallery_ My Invoice _20241216_093005.pdf"));
    // A result that tests false means the name is accepted: accents, spaces and a dot inside a
    // name are fine, while a slash or ".." alone is refused.
    EXPECT_FALSE(HomeVC::pdfNameProblem(QStringLiteral("Résumé 2024.v2")));
    EXPECT_TRUE(HomeVC::pdfNameProblem(QStringLiteral("a/b")));
    EXPECT_TRUE(HomeVC::pdfNameProblem(QStringLiteral("..")));
    // This is a string of one NUL character, not an empty string.
    EXPECT_TRUE(HomeVC::pdfNameProblem(QString(QChar(0))));
}

} // namespace
