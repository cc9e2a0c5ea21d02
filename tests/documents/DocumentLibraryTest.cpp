/*
 * Runs the document library against real files in the Documents folder and checks what ends up on
 * the screen, on disk and in the recorded shares. The library tests go through the home screen:
 * they write files, open the library and act on its rows, cells or search field. Files written
 * before openLibrary() are expected in the list at once, while changes made under an open library
 * are waited for with waitUntil(). Row 0 is the newest file, so the order in which files are made
 * decides which file a row index means. The name and size tests call static functions and need no
 * window.
 */
#include "DocumentsFixture.h"
#include "support/AccessibilityWalk.h"

#include "platform/PdfTextLayer.h"
#include "platform/TextRecognizer.h"
#include "support/TextPages.h"

#include "support/MouseEvents.h"
#include <QLineEdit>
#include <QListWidget>

#include "documents/MyDocument.h"
#include "platform/HostilePdfs.h"
#include "platform/PdfDocument.h"
#include "platform/PdfView.h"
#include "platform/ShareSheet.h"

#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace {

// Remembers what was shared instead of showing a sheet.
class RecordingShareSheet : public ShareSheet {
public:
    void present(Navigator*, QWidget* anchor, const ShareItem& item,
                 std::function<void()> appeared) override {
        // Path and anchor are appended together, so the same index in both lists belongs to one
        // share.
        shared << item.filePath;
        anchors << anchor;
        // Reports the sheet as shown within the same call, so a caller that waits for this
        // callback goes on without a real sheet.
        if (appeared)
            appeared();
    }
    QStringList shared;
    QList<QWidget*> anchors;
};

// Writes a PDF of small one-colour pages. The hue steps by 60 from page to page and must stay
// below 360, so up to six pages get a valid colour of their own. A failed write is reported here
// but returns from this helper alone; the calling test runs on.
void writePdf(const QString& path, int pages) {
    PdfDocument document;
    for (int i = 0; i < pages; ++i) {
        QImage page(120, 160, QImage::Format_RGB32);
        page.fill(QColor::fromHsv(i * 60, 200, 220));
        document.appendPage(PdfPage::fromImage(page));
    }
    ASSERT_TRUE(document.write(path));
}

// Sends a left-button drag straight to the widget, in the widget's own coordinates. The move comes
// in two steps, through the midpoint, so the widget sees a movement under way before it sees the
// end point.
void drag(QWidget* widget, QPoint from, QPoint to) {
    auto send = [widget](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    // The release carries no held buttons, because the button state of a release event leaves out
    // the button just let go.
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

class Library : public DocumentsTest {
protected:
    void SetUp() override {
        DocumentsTest::SetUp();
        // Has to be set before openHome(), which hands the services to the storyboard that makes
        // the screens. The sheet is a member of the fixture and the services keep a plain pointer
        // to it.
        services.shareSheet = &shares;
    }
    // Files made one after another, so each is newer than the one before.
    void makeFiles(const QStringList& names) {
        for (const QString& name : names) {
            // The comparison is case-sensitive: "capitals.PDF" takes the other branch and gets
            // plain text, as do names such as "signature.png".
            if (name.endsWith(QLatin1String(".pdf")))
                writePdf(documentPath(name), 1);
            else {
                QFile file(documentPath(name));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("not a pdf");
            }
            // The pause keeps modification times apart, since files written within the same tick
            // would have no certain newest-first order.
            QThread::msleep(15);
        }
    }
    // Takes the way a user takes, from the home screen's button. The result is null if another
    // kind of screen is on top of the stack, which is why several tests check it before use.
    MyDocument* openLibrary() {
        openHome();
        home()->documentsBtn->click();
        nav()->finishTransition();
        return qobject_cast<MyDocument*>(nav()->stack().last());
    }
    // Gives the display names in row order, read from the tool tips of the name labels.
    QStringList shownNames(MyDocument* library) const {
        QStringList names;
        for (MyDocumentCell* cell : library->cells())
            names << cell->formateLbl->toolTip();
        return names;
    }
    RecordingShareSheet shares;
};

TEST(LibraryNames, DisplayNamesAndIconsFollowTheFileNameScheme) {
    // A gallery file with a time stamp loses prefix, stamp and extension, so
    // "gallery_Invoice_20241216_093005.pdf" becomes "Invoice"; without a stamp the extension
    // stays, as in "notes.pdf". The marker is also removed in the middle of a name: "gallery_My
    // gallery_photos_..." gives "My photos", and "ID_scan_ID_x.pdf" gives "ID scan_x.pdf". That
    // last one also shows that a leading ID_ decides the kind even when scan_ follows. A name with
    // no known prefix, such as "Report.pdf", counts as a scan.
    const struct Case {
        const char* file;
        const char* shown;
        const char* icon;
    } cases[] = {
        {"ID_20241216_093005.pdf", "ID 20241216_093005.pdf", "MyID"},
        {"gallery_Invoice_20241216_093005.pdf", "Invoice", "PDF"},
        {"gallery_notes.pdf", "notes.pdf", "PDF"},
        {"gallery_My gallery_photos_20241216_093005.pdf", "My photos", "PDF"},
        {"scan_20241216_093005.pdf", "Scan 20241216_093005.pdf", "MyDoc"},
        {"Report.pdf", "Scan Report.pdf", "MyDoc"},
        {"ID_scan_ID_x.pdf", "ID scan_x.pdf", "MyID"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MyDocument::displayName(QLatin1String(c.file)), QString::fromUtf8(c.shown))
            << c.file;
        EXPECT_EQ(MyDocument::iconName(QLatin1String(c.file)), QLatin1String(c.icon)) << c.file;
    }
}

TEST(LibraryNames, SizesAreCountedInKilobytesOrMegabytes) {
    // Units are steps of 1000, not 1024. Kilobytes are rounded to whole numbers but never down to
    // zero for a file with content: 1 and 499 bytes both give "1 KB", 1500 gives "2 KB". Megabytes
    // keep one decimal where it is not zero, so 1,250,000 bytes are "1.3 MB" and 35,000,000 are
    // "35 MB".
    const std::pair<qint64, const char*> cases[] = {
        {0, "Zero KB"},      {1, "1 KB"},         {499, "1 KB"},         {1500, "2 KB"},
        {999'499, "999 KB"}, {1'000'000, "1 MB"}, {1'250'000, "1.3 MB"}, {35'000'000, "35 MB"},
    };
    // Fixed before any text is made, so the expected English month name, AM and decimal point do
    // not hang on the locale of the machine running the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto& [bytes, shown] : cases)
        EXPECT_EQ(MyDocument::byteCount(bytes), QLatin1String(shown)) << bytes;
    const QString line =
        MyDocument::dateSizeLine(QDateTime(QDate(2024, 12, 16), QTime(9, 30)), 2048);
    EXPECT_EQ(line, QStringLiteral("Dec 16, 2024 at 9:30 AM • 2 KB")) << line.toStdString();
}

TEST_F(Library, ListsOnlyPdfFilesNewestFirst) {
    makeFiles({QStringLiteral("scan_20240101_000000.pdf"), QStringLiteral("capitals.PDF"),
               QStringLiteral("signature.png"), QStringLiteral("gallery_Taxes_20240202_101010.pdf"),
               QStringLiteral("notes.pdf.txt"), QStringLiteral("ID_20240303_030303.pdf")});
    // A directory whose name ends in .pdf must be left out too, so the suffix alone is not enough
    // to be listed.
    QDir(Locations::documentsFolder()).mkdir(QStringLiteral("folder.pdf"));
    MyDocument* library = openLibrary();
    ASSERT_NE(library, nullptr);
    // Three of the six files remain, in the reverse of the order they were made. The upper-case
    // extension, the picture and the name that merely contains ".pdf" are gone.
    EXPECT_EQ(shownNames(library),
              QStringList({QStringLiteral("ID 20240303_030303.pdf"), QStringLiteral("Taxes"),
                           QStringLiteral("Scan 20240101_000000.pdf")}));
    EXPECT_FALSE(library->NoData->isVisible());
    const QString line = library->cells()[0]->TimeDateSizeLbl->text();
    EXPECT_TRUE(line.contains(QStringLiteral(" • "))) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QLatin1String(" KB"))) << line.toStdString();
    // Every row reads whole at the window's width: no unit cut to "KE", nothing covered.
    EXPECT_EQ(Accessibility::placementFaults(library).join(u'\n').toStdString(), "");
    snapshot(window.get(), QStringLiteral("library"));
}

TEST_F(Library, AnEmptyFolderShowsNoDataAndDeletingTheLastFileBringsItBack) {
    MyDocument* library = openLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(library->NoData->isVisible());
    snapshot(window.get(), QStringLiteral("library-empty"));

    // Files that appear while the library is open are listed.
    makeFiles({QStringLiteral("scan_1.pdf"), QStringLiteral("scan_2.pdf")});
    // The library hears of new files through the event loop, so the list is waited for rather than
    // read straight after the files are made.
    ASSERT_TRUE(waitUntil([&] { return library->pdfFiles.size() == 2; }));
    EXPECT_FALSE(library->NoData->isVisible());

    // A swipe to the left uncovers the delete button; a short drag does not.
    MyDocumentCell* first = library->cells()[0];
    // The newest file, scan_2.pdf, is in row 0. Moving 20 pixels to the left must leave the button
    // hidden and moving 150 must uncover it, so the threshold lies somewhere between the two.
    drag(first, QPoint(300, 30), QPoint(280, 30));
    EXPECT_FALSE(first->isDeleteShown());
    drag(first, QPoint(300, 30), QPoint(150, 30));
    ASSERT_TRUE(first->isDeleteShown());
    EXPECT_TRUE(nav()->presented().isEmpty()); // no drag was taken for a tap
    snapshot(window.get(), QStringLiteral("library-swipe"));
    first->deleteBtn->click();
    EXPECT_EQ(shownNames(library), QStringList{QStringLiteral("Scan 1.pdf")});
    EXPECT_FALSE(QFile::exists(documentPath(QStringLiteral("scan_2.pdf"))));

    library->deleteRow(0);
    EXPECT_TRUE(library->pdfFiles.isEmpty());
    EXPECT_TRUE(library->NoData->isVisible());
    // Looks at the folder itself: the file has to be gone from disk, not just from the list.
    EXPECT_TRUE(documents().isEmpty());

    // A file that vanishes behind the library's back goes from the list too.
    makeFiles({QStringLiteral("scan_3.pdf")});
    ASSERT_TRUE(waitUntil([&] { return library->pdfFiles.size() == 1; }));
    QFile::remove(documentPath(QStringLiteral("scan_3.pdf")));
    EXPECT_TRUE(waitUntil([&] { return library->pdfFiles.isEmpty(); }));
    // Deleting a file that is already gone is logged and changes nothing.
    makeFiles({QStringLiteral("scan_4.pdf")});
    ASSERT_TRUE(waitUntil([&] { return library->pdfFiles.size() == 1; }));
    QFile::remove(documentPath(QStringLiteral("scan_4.pdf")));
    // Capturing starts before the delete, because the message is written during that call.
    LogCapture log;
    library->deleteRow(0); // before the library has heard of it
    // The failed delete leaves the row in place; the event loop has not run since the file was
    // removed, so the list still holds it.
    EXPECT_EQ(library->pdfFiles.size(), 1);
    ASSERT_FALSE(log.lines().isEmpty());
    EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("Error deleting file: ")));
}

// The Documents folder made by someone else (a file manager copying a PDF in) after the
// library opened: the library sees the folder appear and lists the PDF.
TEST_F(Library, AFolderMadeAfterTheLibraryOpenedIsFollowed) {
    const QString folder = Locations::documentsFolder();
    // The fixture's SetUp() makes this folder, so it has to be taken away before the library
    // opens.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_FALSE(QFileInfo::exists(folder));
    MyDocument* library = openLibrary();
    ASSERT_NE(library, nullptr);
    EXPECT_TRUE(library->NoData->isVisible());
    // Lets the event loop run while the folder is still missing, so the library is settled in that
    // state before the folder appears.
    spin(50);

    // The PDF is finished in another folder first, so that creating the Documents folder and
    // copying the file in are the two separate steps a file manager would take.
    QTemporaryDir elsewhere;
    const QString made = elsewhere.filePath(QStringLiteral("Report.pdf"));
    writePdf(made, 1);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::copy(made, QDir(folder).filePath(QStringLiteral("Report.pdf"))));
    ASSERT_TRUE(waitUntil([&] { return library->pdfFiles.size() == 1; }, 3000));
    EXPECT_EQ(shownNames(library), QStringList{QStringLiteral("Scan Report.pdf")});
    // From then on the folder itself is followed.
    makeFiles({QStringLiteral("scan_2.pdf")});
    EXPECT_TRUE(waitUntil([&] { return library->pdfFiles.size() == 2; }, 3000));
}

TEST_F(Library, ThePreviewPagesThroughTheFileAndSaysWhichPage) {
    writePdf(documentPath(QStringLiteral("scan_20241216_093005.pdf")), 3);
    MyDocument* library = openLibrary();
    ASSERT_EQ(library->pdfFiles.size(), 1);
    library->rowTapped(0);
    nav()->finishTransition();
    ASSERT_EQ(nav()->presented().size(), 1);
    Screen* preview = nav()->presented().last();
    auto* label = preview->findChild<QLabel*>(QStringLiteral("lblPage"));
    auto* title = preview->findChild<QLabel*>(QStringLiteral("lblTitle"));
    auto* view = preview->findChild<PdfView*>();
    ASSERT_TRUE(label && title && view);
    // The preview's title is the plain file name, unlike the row, which shows the display name.
    EXPECT_EQ(title->text(), QStringLiteral("scan_20241216_093005.pdf"));
    EXPECT_EQ(label->text(), QStringLiteral("Page 1 of 3"));
    EXPECT_EQ(view->pageBreakMargins(), QMargins(0, 0, 0, 40));
    view->goToNextPage();
    view->goToNextPage();
    EXPECT_EQ(label->text(), QStringLiteral("Page 3 of 3"));
    snapshot(window.get(), QStringLiteral("library-preview"));
    auto* close = preview->findChild<QPushButton*>(QStringLiteral("closePreviewBtn"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->accessibleName(), QStringLiteral("Close"));
    close->click();
    nav()->finishTransition();
    EXPECT_TRUE(nav()->presented().isEmpty());

    // A file that is not a readable PDF shows nothing.
    QFile broken(documentPath(QStringLiteral("scan_broken.pdf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("%PDF-1.7 and then nothing");
    broken.close();
    // Reloads directly instead of waiting for the folder change to be noticed.
    library->reloadList();
    int row = 0;
    // Looks the row up by file name instead of trusting an order. If the file is not listed, row
    // ends equal to the size and the assertion below stops the test before the index is used.
    while (row < library->pdfFiles.size() &&
           library->pdfFiles[row].url.fileName() != QLatin1String("scan_broken.pdf"))
        ++row;
    ASSERT_LT(row, library->pdfFiles.size());
    library->rowTapped(row);
    nav()->finishTransition();
    EXPECT_TRUE(nav()->presented().isEmpty());
}

// The preview draws on the pool: it can be closed while a page draws, and a page past the
// drawing budget says why in its place while the pages around it show.
TEST_F(Library, ThePreviewSaysWhyAPageTooComplexIsNotShownAndClosesWhileAPageDraws) {
    // The name F0 resolves to object 9, so the form stream has to be stored under that number.
    // Both heavy pages share this dictionary.
    const QByteArray form = "<< /XObject << /F0 9 0 R >> >>";
    QFile out(documentPath(QStringLiteral("scan_heavy.pdf")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // The form of 2000 squares is drawn 450 times on the first page, which keeps it busy for a
    // while, and 600 times on the second, 1,200,000 squares in all, which goes past the budget.
    // The third page is plain and must still show.
    out.write(
        HostilePdfs::file({{QByteArray("q /F0 Do Q\n").repeated(450), form},
                           {QByteArray("q /F0 Do Q\n").repeated(600), form},
                           HostilePdfs::plainPage()},
                          {HostilePdfs::stream("/Type /XObject /Subtype /Form /BBox [0 0 595 842]",
                                               HostilePdfs::squares(2000))}));
    out.close();
    MyDocument* library = openLibrary();
    ASSERT_EQ(library->pdfFiles.size(), 1);
    int ticksWhileDrawing = 0;
    PdfView* view = nullptr;
    // Declared after the counter and the pointer that its callback captures by reference, so it is
    // destroyed before them, also when an assertion ends the test early.
    QTimer timer;
    timer.setInterval(1);
    // Adds one for each tick that finds the page still being drawn. Ticks need a running event
    // loop, so the count shows whether drawing holds it up. A null view adds nothing.
    QObject::connect(&timer, &QTimer::timeout,
                     [&] { ticksWhileDrawing += view && view->isDrawingCurrentPage(); });
    timer.start();
    // The first round closes the preview while its page is being drawn, the second stays and pages
    // through the file. The ticks come from the second round, since the first clears the view
    // before the event loop runs again.
    for (bool closeAtOnce : {true, false}) {
        library->rowTapped(0);
        nav()->finishTransition();
        ASSERT_EQ(nav()->presented().size(), 1);
        Screen* preview = nav()->presented().last();
        view = preview->findChild<PdfView*>();
        ASSERT_TRUE(view);
        auto* close = preview->findChild<QPushButton*>(QStringLiteral("closePreviewBtn"));
        if (closeAtOnce) {
            ASSERT_TRUE(view->isDrawingCurrentPage());
            // Cleared before closing, so the timer does not ask a view that is going away with its
            // preview.
            view = nullptr;
            close->click();
            nav()->finishTransition();
            EXPECT_TRUE(nav()->presented().isEmpty());
            continue;
        }
        ASSERT_TRUE(waitUntil([&] { return !view->isDrawingCurrentPage(); }, 60000));
        EXPECT_GE(ticksWhileDrawing, 3) << "the event loop stood still while the page was drawn";
        view->goToNextPage();
        auto* label = preview->findChild<QLabel*>(QStringLiteral("lblPage"));
        EXPECT_EQ(label->text(), QStringLiteral("Page 2 of 3"));
        ASSERT_TRUE(waitUntil([&] { return !view->isDrawingCurrentPage(); }, 60000));
        EXPECT_TRUE(view->currentPageProblem().contains(QStringLiteral("drawing operations")))
            << view->currentPageProblem().toStdString();
        snapshot(window.get(), QStringLiteral("library-preview-too-complex"));
        view->goToNextPage();
        ASSERT_TRUE(waitUntil([&] { return !view->isDrawingCurrentPage(); }, 60000));
        // The problem belongs to the current page: it is empty again once the plain page is shown.
        EXPECT_EQ(view->currentPageProblem(), QString());
        view = nullptr;
        close->click();
        nav()->finishTransition();
        EXPECT_TRUE(nav()->presented().isEmpty());
    }
}

TEST_F(Library, SearchFindsTheWordsAndOpensThePreviewAtTheirPage) {
    // Two pages, the second one holding the word, made searchable as the scan flow makes them.
    PdfDocument document;
    // One entry per page in page order, since addLayers() gets the layers as a list beside the
    // document.
    QList<std::optional<TextRecognizer::PageText>> layers;
    for (const QString& line : {QStringLiteral("Quarterly report of the club."),
                                QStringLiteral("Membership fees rise in autumn.")}) {
        const QImage picture = textPage({line}, 0, {900, 140});
        document.appendPage(PdfPage::fromImage(picture));
        layers.append(TextRecognizer::recognize(picture, QStringLiteral("eng")));
    }
    QFile file(documentPath(QStringLiteral("scan_20250101_120000.pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PdfTextLayer::addLayers(document.data(), layers, false));
    file.close();
    // A second document with no text at all, which must not turn up among the results.
    writePdf(documentPath(QStringLiteral("scan_20250101_130000.pdf")), 1);

    MyDocument* library = openLibrary();
    ASSERT_EQ(library->pdfFiles.size(), 2);
    // Both words must be found, whatever their case, and they need not stand side by side in the
    // line.
    library->searchField->setText(QStringLiteral("membership AUTUMN"));
    ASSERT_TRUE(waitUntil([&] { return library->searchResults->isVisible(); }));
    ASSERT_EQ(library->searchResults->count(), 1);
    EXPECT_EQ(library->searchResults->item(0)->text(),
              QStringLiteral("Scan 20250101_120000.pdf — page 2\n"
                             "Membership fees rise in autumn."));
    snapshot(window.get(), QStringLiteral("library-search"));
    const QRect itemRect = library->searchResults->visualItemRect(library->searchResults->item(0));
    // visualItemRect() is in viewport coordinates, so the click goes to the viewport and not to
    // the list widget.
    Mouse::click(library->searchResults->viewport(), itemRect.center());
    nav()->finishTransition();
    ASSERT_EQ(nav()->presented().size(), 1);
    auto* label = nav()->presented().last()->findChild<QLabel*>(QStringLiteral("lblPage"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Page 2 of 2"));

    // Words no document holds say so; an empty field brings the list back.
    nav()->presented().last()->findChild<QPushButton*>(QStringLiteral("closePreviewBtn"))->click();
    nav()->finishTransition();
    library->searchField->setText(QStringLiteral("piano"));
    // The count alone would not do: the earlier search also left one item, so the wait could end
    // on the old result. The text tells the two apart.
    ASSERT_TRUE(waitUntil([&] {
        return library->searchResults->count() == 1 &&
               library->searchResults->item(0)->text().startsWith(QLatin1String("No document"));
    }));
    library->searchField->clear();
    ASSERT_TRUE(waitUntil([&] { return !library->searchResults->isVisible(); }));
    EXPECT_TRUE(library->MyDocTableview->isVisible());
}

TEST_F(Library, PickModeHandsTheFileBackInsteadOfPreviewing) {
    writePdf(documentPath(QStringLiteral("gallery_Lease_20240101_101010.pdf")), 1);
    MyDocument* library = openLibrary();
    QList<QUrl> picked;
    // With a callback set, a tap reports the file's URL and leaves the library, so the tab bar is
    // on top again at the end.
    library->pdfSelectionCallback = [&](const QUrl& url) { picked << url; };
    library->cells()[0]->tapped(0);
    nav()->finishTransition();
    EXPECT_EQ(picked, QList<QUrl>{QUrl::fromLocalFile(
                          documentPath(QStringLiteral("gallery_Lease_20240101_101010.pdf")))});
    EXPECT_TRUE(nav()->presented().isEmpty());
    EXPECT_EQ(topId(), QStringLiteral("TabBarVC"));
}

TEST_F(Library, ShareAndEditActOnTheirRowAndIgnoreStaleRows) {
    makeFiles({QStringLiteral("scan_a.pdf"), QStringLiteral("scan_b.pdf")});
    MyDocument* library = openLibrary();
    ASSERT_EQ(library->pdfFiles.size(), 2);
    // Row 1 is scan_a.pdf, the older of the two. With two rows, 2 is one past the end and -1 is
    // before the start; both calls must do nothing.
    library->cells()[1]->ShareBtn->click();
    library->ShareBtn(2);
    library->ShareBtn(-1);
    // Gives a share that is started late the time to arrive, so the exact list below also proves
    // that the stale rows shared nothing.
    spin(20);
    EXPECT_EQ(shares.shared, QStringList{documentPath(QStringLiteral("scan_a.pdf"))});
    EXPECT_EQ(shares.anchors.value(0), library->cells()[1]->ShareBtn);

    library->EditBtn(5);
    EXPECT_EQ(topId(), QStringLiteral("MyDocument"));
    library->cells()[0]->EditBtn->click();
    nav()->finishTransition();
    ASSERT_EQ(topId(), QStringLiteral("PDFEditVC"));
    // Row 0 is the newest file, scan_b.pdf, and the editor gets it through its pdfURL property.
    EXPECT_EQ(nav()->stack().last()->property("pdfURL").toUrl(),
              QUrl::fromLocalFile(documentPath(QStringLiteral("scan_b.pdf"))));
    for (MyDocumentCell* cell : library->cells())
        for (QWidget* control :
             {static_cast<QWidget*>(cell->EditBtn), static_cast<QWidget*>(cell->ShareBtn),
              static_cast<QWidget*>(cell->deleteBtn)})
            EXPECT_FALSE(control->accessibleName().isEmpty());
}

} // namespace
