/*
 * Drives the CustomQRGenerateVC screen with template lists made up for each test. open() copies
 * the fixture's resources into a temporary bundle, adds the list, makes that bundle the main root
 * and only then creates and pushes the screen. From there the tests follow a template number from
 * the list through paging and grid cells into the text field and the rendered code. Log lines and
 * scanned codes serve as evidence next to the screen's own state.
 */
#include "ScreenFixture.h"

#include "components/AnimatedImageView.h"
#include "templates/CustomQRGenerateVC.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>

using RendererFixture::readQr;

namespace {

// Numbers first, first + 1, ... as the template list's JSON.
QByteArray idList(qint64 first, int count) {
    // idList(100001, 3) gives {"id": [100001, 100002, 100003]}.
    QStringList numbers;
    for (int i = 0; i < count; ++i)
        numbers << QString::number(first + i);
    return "{\"id\": [" + numbers.join(", ").toUtf8() + "]}";
}

// The renderer fixture's bundle plus a template list of the test's choosing.
class WorkbenchTest : public ScreenTest {
protected:
    // May be called several times in one test. Files copied earlier stay, as QFile::copy does not
    // overwrite, while the list is opened for writing and so replaced. A null list writes nothing
    // and leaves a list from an earlier call in place.
    CustomQRGenerateVC* open(const QByteArray& templateList) {
        QDirIterator files(RendererFixture::bundleRoot(), QDir::Files,
                           QDirIterator::Subdirectories);
        const QDir source(RendererFixture::bundleRoot());
        while (files.hasNext()) {
            const QString from = files.next();
            const QString to = bundle.filePath(source.relativeFilePath(from));
            // QFile::copy does not create folders, so the target's folder has to exist first.
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(from, to);
        }
        // Null and empty differ here: an empty array would still write a file, one with no
        // content.
        if (!templateList.isNull()) {
            QFile list(bundle.filePath("template_id.json"));
            EXPECT_TRUE(list.open(QIODevice::WriteOnly));
            list.write(templateList);
        }
        // Has to come before the screen is made and pushed, so that the screen finds this bundle's
        // list.
        ResourceBundle::setMainRoot(bundle.path());
        auto* screen = make<CustomQRGenerateVC>(QStringLiteral("CustomQRGenerateVC"));
        nav()->push(screen, true);
        return screen;
    }

    QTemporaryDir bundle;
};

} // namespace

TEST_F(WorkbenchTest, PagesOfTwelveLoadWhenTheFourthCellFromTheEndIsSetUp) {
    struct Case {
        const char* name;
        int listed;
        // Cells set up one after another, and how many are displayed after each.
        std::vector<std::pair<int, int>> steps;
    };
    // With 12 displayed, index 8 = 12 - 4 brings the next page and makes 24. Index 9 then does
    // nothing, as the next trigger is 24 - 4 = 20, and that page is cut to the 30 listed. With
    // three templates there is no further page to load.
    const Case cases[] = {
        {"30 templates", 30, {{7, 12}, {8, 24}, {9, 24}, {20, 30}, {26, 30}, {29, 30}}},
        {"3 templates", 3, {{0, 3}, {1, 3}, {2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CustomQRGenerateVC* screen = open(idList(100001, c.listed));
        EXPECT_EQ(screen->templates.size(), size_t(c.listed));
        EXPECT_EQ(screen->numberOfItemsInSection(), std::min(c.listed, 12));
        // One cell serves all the steps, as a reused cell would, so each set-up must replace the
        // number from the step before.
        TemplateCell cell;
        for (const auto& [index, displayed] : c.steps) {
            SCOPED_TRACE(index);
            screen->cellForItemAtIndexPath(&cell, index);
            EXPECT_EQ(screen->numberOfItemsInSection(), displayed);
            EXPECT_EQ(cell.number(), 100001 + index);
        }
        EXPECT_EQ(screen->displayedTemplates, screen->templates);
        const qint64 pages = screen->currentPage;
        screen->loadMoreTemplates();
        EXPECT_EQ(screen->currentPage, pages) << "nothing is left to load";
        // Takes the screen off again, so the next case starts with its own.
        nav()->pop(false);
    }
}

TEST_F(WorkbenchTest, ScrollingTheGridSetsUpOnlyCellsInViewAndLoadsEveryPage) {
    CustomQRGenerateVC* screen = open(idList(100001, 30));
    TemplateGridView* grid = screen->collTemplate;
    ASSERT_TRUE(waitUntil([&] { return !grid->visibleCells().isEmpty(); }));
    EXPECT_EQ(screen->numberOfItemsInSection(), 12)
        << "the fourth cell from the end is not in view";

    // Going to the last displayed item brings the fourth from the end into view, which loads the
    // next page. The limit of ten rounds ends the loop if paging gets stuck.
    for (int i = 0; i < 10 && screen->numberOfItemsInSection() < 30; ++i)
        grid->scrollToItem(screen->numberOfItemsInSection() - 1);
    EXPECT_EQ(screen->numberOfItemsInSection(), 30);
    EXPECT_LT(grid->findChildren<TemplateCell*>().size(), 30) << "cells are reused";

    // The cells in view show their own template: 100009 exists in the fixture, so its
    // preview is a code of its number.
    grid->scrollToItem(8);
    TemplateCell* cell = grid->cellForItem(8);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->number(), 100009);
    EXPECT_EQ(cell->accessibleName(), "Template 100009");
    auto* preview = cell->vwTemplate->findChild<AnimatedImageView*>();
    ASSERT_TRUE(preview);
    // The preview may arrive after the cell is set up, so the picture is awaited before it is
    // scanned.
    ASSERT_TRUE(waitUntil([&] { return !preview->currentImage().isNull(); }));
    EXPECT_EQ(readQr(preview->currentImage()), "100009");
    EXPECT_EQ(preview->geometry(), cell->vwTemplate->rect()) << "pinned to every edge";
}

TEST_F(WorkbenchTest, TwoColumnsOfSquareCellsWithTenPointGaps) {
    CustomQRGenerateVC* screen = open(idList(100001, 5));
    screen->collTemplate->resize(330, 400);
    // Two columns share the width left by one gap: (330 - 10) / 2 = 160.
    EXPECT_EQ(screen->sizeForItemAtIndexPath(0), QSizeF(160, 160));
    const TemplateGridView* grid = screen->collTemplate;
    EXPECT_EQ(grid->frameForItem(0), QRectF(0, 10, 160, 160));
    EXPECT_EQ(grid->frameForItem(1), QRectF(170, 10, 160, 160));
    // The second row starts below the top inset, one cell and one gap: 10 + 160 + 10 = 180.
    EXPECT_EQ(grid->frameForItem(2), QRectF(0, 180, 160, 160));
    // Five items in two columns fill three rows, so there are three cell heights, two gaps between
    // them and an inset at each end: 520 in all.
    EXPECT_EQ(grid->contentHeight(), 10 + 3 * 160 + 2 * 10 + 10);
}

TEST(WorkbenchFit, PicturesShrinkToFitAndNeverGrow) {
    struct Case {
        QSizeF picture, area, shown;
    };
    // The smaller of the two side ratios is used, capped at 1. For 400x500 in 350x230 these are
    // 0.875 and 0.46, which gives 184x230. A picture with a zero side gives an empty size instead
    // of a division by zero.
    const Case cases[] = {
        {{600, 400}, {300, 300}, {300, 200}},
        {{300, 300}, {350, 400}, {300, 300}},
        {{400, 500}, {350, 230}, {184, 230}},
        {{0, 300}, {350, 230}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CustomQRGenerateVC::fittedSize(c.picture, c.area), c.shown)
            << c.picture.width() << "x" << c.picture.height();
}

TEST_F(WorkbenchTest, GeneratingShowsTheTypedTextInItsTemplateAtTheFittedSize) {
    CustomQRGenerateVC* screen = open(idList(100001, 3));
    const QSizeF area = screen->vwQR->size();
    struct Case {
        QString typed;
        QSizeF picture; // the framed template 100002, or the code alone in template 100001
    };
    // A leading plus still picks template 100002, while a trailing letter makes the text no number
    // and the plain template is used. The code must hold the text as typed in both cases.
    const Case cases[] = {{"+100002", {400, 500}}, {"100002x", {300, 300}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        screen->textfield->setText(c.typed);
        LogCapture log;
        screen->btnQRgenerate->click();
        const QSizeF fitted = CustomQRGenerateVC::fittedSize(c.picture, area);
        // The view gets the size rounded to whole points, while the log line below carries the
        // unrounded one.
        EXPECT_EQ(screen->qrImageView->size(), fitted.toSize());
        EXPECT_TRUE(log.contains("Scaled Image Size: Width = " + formatNumber(fitted.width()) +
                                 ", Height = " + formatNumber(fitted.height())));
        // Only the view shrinks; the picture in it keeps its full size.
        EXPECT_EQ(screen->qrImageView->currentImage().deviceIndependentSize(), c.picture);
        EXPECT_EQ(readQr(screen->qrImageView->currentImage()), c.typed);
    }

    // An empty field changes nothing.
    const QImage before = screen->qrImageView->currentImage();
    screen->textfield->clear();
    LogCapture log;
    screen->btnQRgenerate->click();
    EXPECT_EQ(log.lines(), QStringList{"❌ No text entered in textfield"});
    // Compares the pixels, so an identical picture set again would pass as well.
    EXPECT_EQ(screen->qrImageView->currentImage(), before);
}

TEST_F(WorkbenchTest, TappingACellPutsItsNumberInTheFieldAndRendersIt) {
    CustomQRGenerateVC* screen = open(idList(100001, 6));
    ASSERT_TRUE(waitUntil([&] { return screen->collTemplate->cellForItem(1) != nullptr; }));
    TemplateCell* cell = screen->collTemplate->cellForItem(1);

    // A drag that starts on a cell scrolls the grid and taps nothing. The finger's place
    // on the screen is what counts, not its place on the moving cell.
    const QPointF origin = cell->mapToGlobal(QPointF(0, 0));
    // Takes places relative to where the cell stood at the start and works out the cell's local
    // position anew for each event, because the cell moves as the grid scrolls.
    auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, cell->mapFromGlobal(origin + at), origin + at, Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(cell, &event);
    };
    // The finger goes from 120 up to 60 in two steps, so the grid must scroll by 60. Measuring on
    // the moving cell would lose part of the second step.
    mouse(QEvent::MouseButtonPress, {80, 120}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {80, 90}, Qt::LeftButton);
    mouse(QEvent::MouseMove, {80, 60}, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {80, 60}, Qt::NoButton);
    EXPECT_EQ(screen->collTemplate->verticalScrollBar()->value(), 60);
    EXPECT_TRUE(screen->textfield->text().isEmpty());
    EXPECT_FALSE(cell->isDown());
    // Back to the top, so the tap below starts from the same place as before the drag.
    screen->collTemplate->verticalScrollBar()->setValue(0);

    // A tap alone fills the field and renders; the generate button is not pressed.
    cell->click();
    EXPECT_EQ(screen->textfield->text(), "100002");
    EXPECT_TRUE(cell->isChosen());
    EXPECT_FALSE(screen->collTemplate->cellForItem(0)->isChosen());
    EXPECT_EQ(readQr(screen->qrImageView->currentImage()), "100002");
    EXPECT_EQ(Accessibility::unnamedControls(screen), QStringList());
}

TEST_F(WorkbenchTest, AMissingOrMalformedTemplateListLeavesTheGridEmpty) {
    struct Case {
        const char* name;
        QByteArray list; // null: no file at all
        QString line;    // the console line after the start line, if any
    };
    // One entry that is no integer spoils the whole list: [100001, 1.5] must give no templates at
    // all, not one. Only text that can't be parsed as JSON writes an error line; the other rows
    // stay silent.
    const Case cases[] = {
        {"no list", QByteArray(), {}},
        {"broken JSON", "{\"id\": [1, 2", "❌ Error loading template IDs: "},
        {"not an object", "[100001]", {}},
        {"no id key", "{\"ids\": [100001]}", {}},
        {"not integers", "{\"id\": [100001, \"100002\"]}", {}},
        {"a real number", "{\"id\": [100001, 1.5]}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // open() writes nothing for a null list, so a list left by another case must be removed
        // first.
        QFile::remove(bundle.filePath("template_id.json"));
        LogCapture log;
        CustomQRGenerateVC* screen = open(c.list);
        EXPECT_EQ(screen->numberOfItemsInSection(), 0);
        EXPECT_TRUE(screen->templates.empty());
        // Keeps only lines that begin with one of the two marks, so other output from opening the
        // screen doesn't disturb the count.
        const QStringList lines = log.lines().filter(QRegularExpression("^(📍|❌)"));
        // Stops the test before lines[0] is read from an empty list.
        ASSERT_GE(lines.size(), 1);
        EXPECT_EQ(lines[0], "📍 Starting loadTemplateIDs");
        if (c.line.isEmpty())
            EXPECT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        else
            EXPECT_TRUE(lines.size() == 2 && lines[1].startsWith(c.line))
                << lines.join('\n').toStdString();
        nav()->pop(false);
    }
}
