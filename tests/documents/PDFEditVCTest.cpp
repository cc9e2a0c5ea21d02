/*
 * Drives the PDF editor screen as a user would, on a three-page PDF of plain coloured pages
 * written before each test. A test pushes the editor onto the navigation stack, acts through its
 * methods, its buttons or the screens it opens, and then looks at the document, the undo and redo
 * stacks, the overlays, the alerts or the files on disk. Page work and saving end some time after
 * the call that starts them, so the helpers wait for the editor to stop being busy before anything
 * is checked. Pages are often compared by pointer, which tells a page put back from one drawn
 * again.
 */
#include "EditorScreenFixture.h"
#include "support/MouseEvents.h"

#include "components/CropView.h"
#include "documents/MyDocument.h"
#include "documents/PDFEditVC.h"
#include "documents/PageOverlay.h"
#include "documents/TextInputVC.h"
#include "platform/DisplayScale.h"
#include "platform/Locations.h"
#include "platform/PdfView.h"
#include "platform/PhotoPicker.h"
#include "signatures/MySignatureVC.h"
#include "signatures/SignatureModel.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextEdit>
#include <QWheelEvent>

namespace {

// A page picture of `size` in one colour with a black square at its top left, so pages
// tell apart and a picture's orientation shows.
QImage pagePicture(QColor colour, QSize size = QSize(300, 400)) {
    // With the default size this becomes a page of 300 by 400 points, because a page made from a
    // picture takes one point per pixel.
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // The painter is a temporary that ends with this statement, so painting is over before the
    // image is returned.
    QPainter(&image).fillRect(20, 20, 60, 60, Qt::black);
    return image;
}

// Mean absolute difference per channel of two pictures of one size (255 when they differ in size).
double difference(const QImage& a, const QImage& b) {
    // 255 is the largest mean two pictures can reach, so a size mismatch fails every "nearly
    // equal" check, and the loop below never reads outside the smaller picture.
    if (a.size() != b.size())
        return 255;
    // Alpha takes no part in the comparison, so both pictures go to the same format without it.
    const QImage x = a.convertToFormat(QImage::Format_RGB32),
                 y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    // Three channels per pixel: for one pixel of (10, 20, 30) against (13, 20, 24) the sum is 3 +
    // 0 + 6 = 9 and the result is 3.
    return sum / (3.0 * x.width() * x.height());
}

// A file that cannot be opened reads as empty bytes, just like an empty file, so this suits
// comparing files already known to exist.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds the folder and source file of the running test, with helpers that start an action and
// return once its effects can be checked.
class EditorTest : public DocumentScreenTest {
protected:
    // The base set-up has to come first, since this builds on it. The page colours differ (red,
    // green, blue in page order), so a mixed-up page shows.
    void SetUp() override {
        DocumentScreenTest::SetUp();
        folder = emptyDocuments();
        source = QDir(folder).filePath(QStringLiteral("scan_20241216_093005.pdf"));
        PdfDocument doc;
        for (QColor c : {QColor(220, 60, 60), QColor(60, 180, 80), QColor(70, 90, 220)})
            doc.appendPage(PdfPage::fromImage(pagePicture(c)));
        // A fatal failure in SetUp keeps the test body from running, so no test starts without its
        // source file.
        ASSERT_TRUE(doc.write(source));
    }

    // Pushes an editor for the file at `path` without animation. The URL is set before the push,
    // so the screen already has it when it appears. The result is null if the storyboard hands out
    // another type, which is why tests assert it before use.
    PDFEditVC* open(const QString& path) {
        Screen* screen = storyboard->instantiate(QStringLiteral("PDFEditVC"));
        screen->setProperty("pdfURL", QUrl::fromLocalFile(path));
        auto* vc = qobject_cast<PDFEditVC*>(screen);
        nav()->push(screen, false);
        settle();
        return vc;
    }
    // False when the work is still running at the time limit. Settling comes after the wait, so
    // alerts and layout changes queued by the end of the work are in place when the caller looks.
    bool finish(PDFEditVC* vc) {
        const bool done = waitUntil([vc] { return !vc->isBusy(); }, 20000);
        settle();
        return done;
    }
    // An assertion in a helper leaves just the helper: after a timeout the test is marked failed
    // but goes on with its next line.
    void filter(PDFEditVC* vc, int k) {
        vc->didSelectFilter(k);
        ASSERT_TRUE(finish(vc));
    }
    // Finds a button by its numeric tag; the tests use 101 for undo and 102 for redo. A button
    // without the property reads as 0, so 0 cannot be used to look one up.
    static QPushButton* tagged(PDFEditVC* vc, int tag) {
        for (auto* b : vc->findChildren<QPushButton*>())
            if (b->property("tag").toInt() == tag)
                return b;
        return nullptr;
    }
    // Draws the page through the editor's own function, so pictures taken before and after a
    // change come from the same drawing path and can be compared closely.
    static QImage current(PDFEditVC* vc) {
        return PDFEditVC::pageImage(vc->document()->pageAt(vc->currentPageIndex()));
    }
    // Saves through the naming alert under `name`; answers the alert shown at the end.
    AlertController* save(PDFEditVC* vc, const QString& name) {
        // The naming alert appears after some work, hence the wait. If another alert or none is up
        // by then, that is returned at once and no name is typed.
        vc->SaveBtn();
        if (!finish(vc) || !alert() || alert()->title() != QLatin1String("Save PDF"))
            return alert();
        alert()->textFields().value(0)->setText(name);
        alert()->tapAction(QStringLiteral("Save"));
        // The outcome comes as a second alert, which may not be there right after the tap. A
        // timeout is not reported here: the caller then gets null and its own assertion fails.
        waitUntil([&] { return alert() != nullptr; });
        finish(vc);
        return alert();
    }

    QString folder, source;
};

TEST_F(EditorTest, LoadsTheDocumentAndLabelsThePage) {
    PDFEditVC* vc = open(source);
    ASSERT_TRUE(vc && vc->document());
    EXPECT_EQ(vc->document()->pageCount(), 3);
    EXPECT_EQ(vc->pageNum->text(), QStringLiteral("1/3"));
    // Pages count from 0 here but from 1 in the label, so going to page 1 shows "2/3".
    vc->pdfView->goToPage(1);
    settle();
    EXPECT_EQ(vc->pageNum->text(), QStringLiteral("2/3"));
    // One untouched page is kept for each loaded page; the Original filter goes back to these.
    EXPECT_EQ(vc->originalPages.size(), 3u);
    // With nothing to undo or redo, both buttons are disabled and drawn at half strength.
    for (int tag : {101, 102}) {
        ASSERT_TRUE(tagged(vc, tag));
        EXPECT_FALSE(tagged(vc, tag)->isEnabled());
        EXPECT_EQ(tagged(vc, tag)->property("alpha").toDouble(), 0.5);
    }
    documentSnapshot(window.get(), QStringLiteral("editor"));
}

TEST_F(EditorTest, MissingOrBrokenFilesLeaveAnEmptyEditorWhoseActionsDoNothing) {
    const QString broken = QDir(folder).filePath(QStringLiteral("broken.pdf"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 this is not really a PDF");
    f.close();
    // The first path exists but does not parse, the second does not exist; both must end in the
    // same empty state.
    for (const QString& path : {broken, QDir(folder).filePath(QStringLiteral("missing.pdf"))}) {
        PDFEditVC* vc = open(path);
        ASSERT_TRUE(vc);
        EXPECT_EQ(vc->pageNum->text(), QStringLiteral("--/--"));
        // These calls go straight to the methods, past the disabled buttons, so it is the guards
        // inside the methods that are tested.
        vc->didSelectFilter(2);
        vc->CropBtn();
        vc->SaveBtn();
        vc->UndoBtn();
        vc->AddPageBtn();
        // Gives an alert or a screen that was wrongly queued the chance to appear before its
        // absence is checked.
        settle();
        EXPECT_FALSE(vc->isBusy());
        EXPECT_TRUE(vc->undoStack.empty());
        EXPECT_EQ(alert(), nullptr);
        EXPECT_TRUE(nav()->presented().isEmpty());
        // The hint shows in front of the empty page area, and the page tools are off.
        auto* hint = vc->openPDFView->childAt(vc->openPDFView->rect().center());
        // The widget found at the centre is the one in front there, so a hint covered by the empty
        // page view would fail this cast.
        ASSERT_TRUE(qobject_cast<QLabel*>(hint));
        EXPECT_TRUE(qobject_cast<QLabel*>(hint)->text().contains(QStringLiteral("Open a PDF")));
        for (const char* tool :
             {"FilterBtn", "CropBtn", "AddPageBtn", "AddTxtBtn", "AddsignatureBtn"})
            EXPECT_FALSE(vc->findChild<QPushButton*>(QLatin1String(tool))->isEnabled()) << tool;
        // Opening a file stays possible, as it is the way out of the empty state.
        EXPECT_TRUE(vc->findChild<QPushButton*>(QStringLiteral("OpenPDF"))->isEnabled());
        // A document picked afterwards turns them on.
        vc->documentPicked(QUrl::fromLocalFile(source));
        settle();
        EXPECT_FALSE(
            vc->openPDFView->childAt(vc->openPDFView->rect().center())->isVisible() &&
            qobject_cast<QLabel*>(vc->openPDFView->childAt(vc->openPDFView->rect().center())));
        for (const char* tool :
             {"FilterBtn", "CropBtn", "AddPageBtn", "AddTxtBtn", "AddsignatureBtn"})
            EXPECT_TRUE(vc->findChild<QPushButton*>(QLatin1String(tool))->isEnabled()) << tool;
        // The next path starts with an editor of its own, not with the one that has just loaded a
        // document.
        nav()->pop(false);
        settle();
    }
}

// Every filter can be reached on the strip with the mouse wheel and by dragging it; a drag
// that moves the strip does not apply the filter it started on, a plain click does.
TEST_F(EditorTest, TheFilterStripScrollsByWheelAndDragToEveryFilter) {
    PDFEditVC* vc = open(source);
    vc->FilterBtn();
    settle();
    QScrollArea* strip = vc->FilterCollectionView;
    QScrollBar* bar = strip->horizontalScrollBar();
    // Without overflow the minimum and maximum would both be 0, and the scroll checks below would
    // pass without any scrolling.
    ASSERT_GT(bar->maximum(), 0) << "the strip is wider than the window";
    auto* last = vc->findChild<FilterCollectionViewCell*>(QStringLiteral("filter_5"));
    // The cell's rectangle is moved into viewport coordinates. A cell that is cut off at an edge
    // does not count as shown.
    auto shownWhole = [&](QWidget* cell) {
        const QRect inView(cell->mapTo(strip->viewport(), QPoint(0, 0)), cell->size());
        return strip->viewport()->rect().contains(inView);
    };
    EXPECT_FALSE(shownWhole(last));
    // The wheel, over a cell as over the gaps between them.
    auto* first = vc->findChild<FilterCollectionViewCell*>(QStringLiteral("filter_0"));
    // Each event is one wheel notch down (120 units). It is sent to a cell, not to the strip, so
    // it has to find its way from there to the scroll bar.
    for (int i = 0; i < 10; ++i) {
        QWheelEvent wheel(QPointF(10, 10), first->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(first, &wheel);
    }
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(shownWhole(last));
    // Dragged back to the start from a cell, which is not chosen by it.
    const QPointF from(40, 50);
    // The pointer goes right in six steps of 60, 360 in all, which pulls the content back to its
    // start. Several small moves resemble a real drag, where one jump would not.
    Mouse::press(last, from);
    for (int i = 1; i <= 6; ++i)
        Mouse::move(last, from + QPointF(60.0 * i, 0));
    Mouse::release(last, from + QPointF(360, 0));
    settle();
    EXPECT_EQ(bar->value(), 0);
    // Both checks are needed: a filter just started would show as busy before it reached the undo
    // stack, and one already finished would show on the stack alone.
    EXPECT_FALSE(vc->isBusy());
    EXPECT_TRUE(vc->undoStack.empty());
    // A click still chooses.
    Mouse::click(first, QPointF(40, 50));
    ASSERT_TRUE(finish(vc));
    EXPECT_EQ(vc->undoStack.size(), 1u);
}

TEST_F(EditorTest, HistoryKeepsTheTwentyNewestStatesAndRedoRestoresThePage) {
    PDFEditVC* vc = open(source);
    // The kinds run 1, 2, 3, 4, 1 and so on. 0 is left out because it would put the original page
    // back and spoil the check further down that filters remain.
    for (int i = 0; i < 25; ++i)
        filter(vc, 1 + i % 4);
    EXPECT_EQ(vc->undoStack.size(), 20u);
    EXPECT_TRUE(tagged(vc, 101)->isEnabled());
    EXPECT_EQ(tagged(vc, 101)->property("alpha").toDouble(), 1.0);
    EXPECT_FALSE(tagged(vc, 102)->isEnabled());

    // The pointer is kept, not a picture, because redo must bring back this very page object and
    // not an equal one made anew.
    const PdfPagePtr latest = vc->document()->pageAt(0);
    vc->UndoBtn();
    const PdfPagePtr before = vc->document()->pageAt(0);
    EXPECT_NE(before, latest);
    EXPECT_TRUE(tagged(vc, 102)->isEnabled());
    vc->redoBtn();
    EXPECT_EQ(vc->document()->pageAt(0), latest);
    EXPECT_EQ(vc->redoStack.size(), 0u);

    // The undo and redo above cancel out, so the stack holds twenty states again when counting
    // starts.
    int undone = 0;
    while (!vc->undoStack.empty()) {
        vc->UndoBtn();
        ++undone;
    }
    EXPECT_EQ(undone, 20);
    // Twenty steps back is as far as it goes: five filters on the first page remain.
    EXPECT_NE(vc->document()->pageAt(0), vc->originalPages.at(0));
    EXPECT_FALSE(tagged(vc, 101)->isEnabled());
    EXPECT_EQ(tagged(vc, 101)->property("alpha").toDouble(), 0.5);
    // Each undo moved one state over to the redo side, so all twenty can be redone.
    EXPECT_EQ(vc->redoStack.size(), 20u);

    // A new change after undoing empties redo.
    filter(vc, 3);
    EXPECT_TRUE(vc->redoStack.empty());
    EXPECT_FALSE(tagged(vc, 102)->isEnabled());
}

TEST_F(EditorTest, FiltersStackAndOriginalRestoresTheLoadedPage) {
    PDFEditVC* vc = open(source);
    vc->pdfView->goToPage(1);
    settle();
    // Drawn before any filter runs, as the reference for both the stacking check and the return to
    // the original.
    const QImage loaded = current(vc);
    filter(vc, 2); // Sepia
    const QImage sepia = current(vc);
    // A mean above 5 is a clear change of colour, while the limit of 1.0 below leaves room for
    // rounding when a page is drawn again.
    EXPECT_GT(difference(sepia, loaded), 5);
    filter(vc, 4); // Noir, on the sepia page
    // The two checks work as a pair: the page matches Noir applied to the sepia picture and does
    // not match Noir applied to the loaded one, so the second filter worked on the result of the
    // first.
    EXPECT_LT(difference(current(vc), ImageFilters::apply(ImageFilters::Kind::Noir, sepia)), 1.0);
    EXPECT_GT(difference(current(vc), ImageFilters::apply(ImageFilters::Kind::Noir, loaded)), 1.0);
    EXPECT_EQ(vc->currentFilterIndex, 4);
    filter(vc, 0); // Original
    // Original goes straight to the loaded page, past both filters, where an undo would have gone
    // back to sepia.
    EXPECT_LT(difference(current(vc), loaded), 1.0);
    // Replacing a page must not send the view back to the first page.
    EXPECT_EQ(vc->currentPageIndex(), 1);
    EXPECT_EQ(vc->pageNum->text(), QStringLiteral("2/3"));
    // The other pages were never touched.
    EXPECT_EQ(vc->document()->pageAt(0), vc->originalPages.at(0));
}

TEST_F(EditorTest, CropReplacesThePageAndOriginalDrawsAtTheCroppedSize) {
    PDFEditVC* vc = open(source);
    const QSizeF full = vc->document()->pageAt(0)->bounds().size();
    vc->CropBtn();
    ASSERT_TRUE(finish(vc));
    // The crop screen is presented over the editor once the page picture is ready. If nothing is
    // presented, value(0) is null and the assertion below stops the test.
    auto* crop = qobject_cast<CropViewController*>(nav()->presented().value(0));
    ASSERT_TRUE(crop);
    // The crop rectangle is measured in pixels of a picture drawn at this many pixels per point.
    // At a scale of 2, a width of 150 * 2 = 300 pixels gives a page 150 points wide.
    const double s = DisplayScale::scale();
    documentSnapshot(window.get(), QStringLiteral("crop"));
    // The left half, from the top: the black marker stays in.
    crop->cropView()->setCropRect(QRectF(0, 0, 150 * s, 200 * s));
    crop->findChild<QPushButton*>(QStringLiteral("cropDone"))->click();
    ASSERT_TRUE(finish(vc));
    EXPECT_TRUE(nav()->presented().isEmpty());
    EXPECT_EQ(vc->undoStack.size(), 1u);
    const QSizeF cropped = vc->document()->pageAt(0)->bounds().size();
    // Half a point of tolerance allows for a crop edge rounded to whole pixels.
    EXPECT_NEAR(cropped.width(), 150, 0.5);
    EXPECT_NEAR(cropped.height(), 200, 0.5);
    // The point (40, 40) lies within the marker, which covers 20 to 80 both ways. A crop taken
    // from the bottom or turned upside down would show the page colour here.
    EXPECT_EQ(current(vc).pixelColor(int(40 * s), int(40 * s)), QColor(Qt::black));
    // Original restores the look of the page but not its uncropped size.
    filter(vc, 0);
    EXPECT_EQ(vc->document()->pageAt(0)->bounds().size(), cropped);
    // One undo for the filter and one for the crop lead back to the full page.
    vc->UndoBtn();
    vc->UndoBtn();
    EXPECT_EQ(vc->document()->pageAt(0)->bounds().size(), full);

    // Cancelling changes nothing.
    vc->CropBtn();
    ASSERT_TRUE(finish(vc));
    qobject_cast<CropViewController*>(nav()->presented().value(0))->cancel();
    settle();
    EXPECT_TRUE(nav()->presented().isEmpty());
    // The two undos had emptied the stack, so opening the crop screen and leaving it again must
    // not have recorded anything.
    EXPECT_EQ(vc->undoStack.size(), 0u);
}

TEST_F(EditorTest, PhotoPagesAreScaledToTwoThousandFortyEightOnTheLongSide) {
    PDFEditVC* vc = open(source);
    struct Case {
        QSize photo, page;
    };
    // The longer side becomes 2048 and the other follows: 1000 by 500 grows by 2.048 to 2048 by
    // 1024, and 3000 by 4000 shrinks by 0.512 to 1536 by 2048.
    const Case cases[] = {{{1000, 500}, {2048, 1024}}, {{3000, 4000}, {1536, 2048}}};
    int pages = 3;
    for (const Case& c : cases) {
        // Counting finished work shows that this pick has ended; an editor that is merely not busy
        // might not have started yet.
        int finished = 0;
        vc->onWorkFinished = [&] { ++finished; };
        vc->imagePickerDidPick(pagePicture(Qt::yellow, c.photo));
        ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
        ++pages;
        ASSERT_EQ(vc->document()->pageCount(), pages);
        const PdfPagePtr added = vc->document()->pageAt(pages - 1);
        EXPECT_EQ(added->picture().size(), c.page);
        // The page measures one point per pixel of the scaled picture.
        EXPECT_EQ(added->bounds().size(), QSizeF(c.page));
        // A new page is its own original, so the originals stay in step with the page numbers.
        EXPECT_EQ(vc->originalPages.at(pages - 1), added);
        // The total grows, but the view stays on the first page: "1/4", then "1/5".
        EXPECT_EQ(vc->pageNum->text(), QStringLiteral("1/%1").arg(pages));
    }
    EXPECT_TRUE(vc->undoStack.empty()); // adding a page is not undoable
}

TEST_F(EditorTest, TextIsAddedInTheMiddleAndReEditedThroughTheTextScreen) {
    PDFEditVC* vc = open(source);
    vc->findChild<QPushButton*>(QStringLiteral("AddTxtBtn"))->click();
    settle();
    // The text screen is pushed on the navigation stack, unlike the crop screen, so it is found at
    // the top and not among the presented ones.
    auto* input = qobject_cast<TextInputVC*>(top());
    ASSERT_TRUE(input);
    input->textView->setPlainText(QStringLiteral("Checked"));
    input->boldTapped();
    input->addTextTapped();
    settle();
    EXPECT_EQ(top(), vc);
    // Overlays are child widgets of the page view and not part of the page, so they are looked up
    // there.
    const auto labels = vc->pdfView->findChildren<DraggableTextLabel*>();
    ASSERT_EQ(labels.size(), 1);
    DraggableTextLabel* label = labels[0];
    // The label is 200 by 50 and centred: in a view of 800 by 600 its corner is at 400 - 100 = 300
    // and 300 - 25 = 275.
    EXPECT_EQ(label->frame(),
              QRectF(vc->pdfView->width() / 2.0 - 100, vc->pdfView->height() / 2.0 - 25, 200, 50));
    EXPECT_TRUE(label->font().bold());
    EXPECT_EQ(vc->undoStack.size(), 1u);

    // The label is tapped before its edit button is clicked, the order a user follows.
    label->handleTap();
    label->editButton()->click();
    settle();
    auto* again = qobject_cast<TextInputVC*>(top());
    // Editing opens a second text screen, filled from the label with its words and its bold
    // setting.
    ASSERT_TRUE(again && again != input);
    EXPECT_EQ(again->textView->toPlainText(), QStringLiteral("Checked"));
    EXPECT_TRUE(again->isBold);
    again->textView->setPlainText(QStringLiteral("Re-checked"));
    again->addTextTapped();
    settle();
    // The existing label changes in place, so the pointer taken before editing is still the one to
    // check.
    EXPECT_EQ(label->text(), QStringLiteral("Re-checked"));
    EXPECT_EQ(vc->undoStack.size(), 1u); // editing records nothing
    // Undo leaves overlays where they are.
    vc->UndoBtn();
    EXPECT_EQ(vc->pdfView->findChildren<DraggableTextLabel*>().size(), 1);
}

TEST_F(EditorTest, SaveProposesTheNameAndRefusesBadOnes) {
    PDFEditVC* vc = open(source);
    vc->SaveBtn();
    ASSERT_TRUE(finish(vc));
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), QStringLiteral("Save PDF"));
    EXPECT_EQ(alert()->message(), QStringLiteral("Enter a name for your PDF"));
    // The proposal is "Modified_" followed by the name of the source file without its extension.
    EXPECT_EQ(alert()->textFields().value(0)->text(),
              QStringLiteral("Modified_scan_20241216_093005"));
    EXPECT_EQ(alert()->textFields().value(0)->placeholderText(), QStringLiteral("PDF Name"));
    alert()->tapAction(QStringLiteral("Cancel"));
    settle();

    struct Case {
        QString name, message;
    };
    // An empty name and names that could lead out of the folder are refused with different
    // messages, of which a telling part is compared.
    const Case cases[] = {
        {QString(), QStringLiteral("Please enter a valid name")},
        {QStringLiteral("../outside"), QStringLiteral("cannot contain")},
        {QStringLiteral("sub/name"), QStringLiteral("cannot contain")},
        {QStringLiteral(".."), QStringLiteral("cannot contain")},
    };
    // Listed after the cancelled save, so a file left behind by any refused name would show as a
    // difference.
    const QStringList before = QDir(folder).entryList(QDir::Files);
    for (const Case& c : cases) {
        AlertController* shown = save(vc, c.name);
        ASSERT_TRUE(shown) << c.name.toStdString();
        EXPECT_EQ(shown->title(), QStringLiteral("Error"));
        EXPECT_TRUE(shown->message().contains(c.message)) << shown->message().toStdString();
        // Closing the error first lets the next round find the naming alert and not this one.
        shown->tapAction(QStringLiteral("OK"));
        settle();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), before);
    // The folder listing cannot show a file written one level up, so that place is checked
    // separately.
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("../outside.pdf"))));
}

TEST_F(EditorTest, ReplacingAsksFirstAndCancelLeavesBothFiles) {
    PDFEditVC* vc = open(source);
    const QString target =
        QDir(folder).filePath(QStringLiteral("Modified_scan_20241216_093005.pdf"));
    {
        PdfDocument other;
        // One cyan page against the editor's three lets the page count tell later whether the file
        // was replaced.
        other.appendPage(PdfPage::fromImage(pagePicture(Qt::cyan)));
        ASSERT_TRUE(other.write(target));
    }
    // Both files are read before any save, since cancelling must leave each of them byte for byte
    // as it was.
    const QByteArray sourceBytes = readAll(source), targetBytes = readAll(target);
    AlertController* ask = save(vc, QStringLiteral("Modified_scan_20241216_093005"));
    ASSERT_TRUE(ask);
    EXPECT_EQ(ask->title(), QStringLiteral("File Exists"));
    EXPECT_EQ(ask->message(),
              QStringLiteral("A file with this name already exists. Do you want to replace it?"));
    EXPECT_EQ(ask->actionStyle(QStringLiteral("Replace")),
              AlertController::ActionStyle::Destructive);
    ask->tapAction(QStringLiteral("Cancel"));
    settle();
    EXPECT_EQ(readAll(source), sourceBytes);
    EXPECT_EQ(readAll(target), targetBytes);
    EXPECT_EQ(top(), vc);

    ask = save(vc, QStringLiteral("Modified_scan_20241216_093005"));
    ASSERT_TRUE(ask);
    ask->tapAction(QStringLiteral("Replace"));
    ASSERT_TRUE(
        waitUntil([&] { return alert() && alert()->title() == QLatin1String("Success"); }, 20000));
    EXPECT_EQ(alert()->message(), QStringLiteral("PDF saved successfully"));
    EXPECT_EQ(readAll(source), sourceBytes);
    // The file is read back from disk, so this checks what was written and not what the editor
    // holds in memory.
    const auto saved = PdfDocument::open(target);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->pageCount(), 3);
    alert()->tapAction(QStringLiteral("OK"));
    settle();
    // Confirming the success closes the editor, so `vc` must not be used from here on.
    EXPECT_EQ(top(), root); // the editor is gone
}

// Opened from the home screen without a file, the editor picks one through the library.
TEST_F(EditorTest, OpensAFilePickedInTheLibrary) {
    // `open` is not used because it would set a file; here the editor has to start empty.
    Screen* screen = storyboard->instantiate(QStringLiteral("PDFEditVC"));
    auto* vc = qobject_cast<PDFEditVC*>(screen);
    nav()->push(screen, false);
    settle();
    EXPECT_EQ(vc->pageNum->text(), QStringLiteral("--/--"));
    vc->findChild<QPushButton*>(QStringLiteral("OpenPDF"))->click();
    settle();
    auto* library = qobject_cast<MyDocument*>(top());
    ASSERT_TRUE(library);
    // The library fills its list after it appears, so tapping a row has to wait for the one file
    // in the folder.
    ASSERT_TRUE(waitUntil([&] { return library->pdfFiles.size() == 1; }));
    library->rowTapped(0);
    settle();
    EXPECT_EQ(top(), vc);
    ASSERT_TRUE(vc->document());
    EXPECT_EQ(vc->pageNum->text(), QStringLiteral("1/3"));
    // The name to save under follows the picked file just as it does for a file given at the
    // start.
    EXPECT_EQ(vc->proposedName(), QStringLiteral("Modified_scan_20241216_093005"));
}

// The two screens the editor borrows: the photo picker adds a page, the signature library
// hands a signature over, each through the real screen.
TEST_F(EditorTest, PhotoPickerAndSignatureLibraryHandTheirPicturesOver) {
    // The photo has to be in the library folder before the picker opens and lists it.
    const QString photos = Locations::ensure(Locations::photoLibraryFolder());
    ASSERT_TRUE(pagePicture(Qt::yellow, QSize(1000, 500))
                    .save(QDir(photos).filePath(QStringLiteral("IMG_1.png"))));
    QImage sign(240, 80, QImage::Format_ARGB32);
    sign.fill(Qt::transparent);
    QPainter(&sign).fillRect(10, 10, 220, 60, Qt::blue);
    // The signature's record carries just a file name, so its picture goes into the documents
    // folder first.
    ASSERT_TRUE(sign.save(QDir(folder).filePath(QStringLiteral("sig.png"))));
    saveSignatures({SignatureModel{QStringLiteral("Mine"), QStringLiteral("sig.png"),
                                   QDateTime::currentDateTimeUtc()}});

    PDFEditVC* vc = open(source);
    vc->findChild<QPushButton*>(QStringLiteral("AddPageBtn"))->click();
    settle();
    auto* picker = qobject_cast<PhotoPicker*>(nav()->presented().value(0));
    ASSERT_TRUE(picker);
    ASSERT_TRUE(waitUntil([&] { return picker->listedPaths().size() == 1; }));
    int finished = 0;
    // Set before the photo is chosen, so the end of the work cannot be missed.
    vc->onWorkFinished = [&] { ++finished; };
    picker->toggle(0);
    picker->addTapped();
    ASSERT_TRUE(waitUntil([&] { return finished == 1; }));
    settle();
    EXPECT_TRUE(nav()->presented().isEmpty());
    ASSERT_EQ(vc->document()->pageCount(), 4);
    // The 1000 by 500 photo is scaled on this route too, to 2048 by 1024.
    EXPECT_EQ(vc->document()->pageAt(3)->bounds().size(), QSizeF(2048, 1024));

    vc->findChild<QPushButton*>(QStringLiteral("AddsignatureBtn"))->click();
    settle();
    auto* library = qobject_cast<MySignatureVC*>(top());
    ASSERT_TRUE(library);
    ASSERT_EQ(library->numberOfRows(), 1);
    library->didSelectRow(0);
    settle();
    const auto signatures = vc->pdfView->findChildren<DraggableImageView*>();
    ASSERT_EQ(signatures.size(), 1);
    EXPECT_EQ(top(), vc);
    // The signature keeps all its pixels; the 200 by 100 frame is the size it is shown at,
    // whatever the shape of the picture.
    EXPECT_EQ(signatures[0]->image().size(), QSize(240, 80));
    EXPECT_EQ(signatures[0]->frame().size(), QSizeF(200, 100));
    // The one state comes from the signature, since the page added before it is not recorded.
    EXPECT_EQ(vc->undoStack.size(), 1u);
}

} // namespace
