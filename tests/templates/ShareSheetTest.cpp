#include "ScreenFixture.h"

#include "platform/Locations.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file, so comparing with
// known non-empty bytes also proves that the file exists.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each call builds an equal image, so a test can share one and compare with another. The sides
// differ, so a swapped width and height would show.
QImage picture() {
    QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor("#5B5FEF"));
    return image;
}

// The real sheet inside the window, with the file dialog and the desktop's opener replaced
// by what the test says.
class ShareSheetTest : public ScreenTest {
protected:
    // The sheet is built here directly, because services.shareSheet still points at the fake. The
    // DesktopShareSheet is a local and is gone before the caller taps anything, so the view has to
    // work without it; the actions therefore capture the fixture and no locals. The appeared
    // callback has to run before present() returns, as it is checked with no wait.
    ShareSheetView* present(const ShareItem& item) {
        ShareActions actions;
        actions.chooseSavePath = [this](QWidget*, const QString& suggested, const QString&) {
            suggestions << suggested;
            return chosenPath;
        };
        actions.openUrl = [this](const QUrl& url) {
            opened << url;
            return openSucceeds;
        };
        DesktopShareSheet desktop(actions);
        bool appeared = false;
        desktop.present(nav(), nullptr, item, [&] { appeared = true; });
        EXPECT_TRUE(appeared);
        return ShareSheetView::current(nav());
    }
    // Every call rewrites the same path, which restores the file if a test removed it. The QFile
    // closes as it goes out of scope, so the bytes are on disk before a sheet reads them.
    QString gifFile() {
        const QString path = dir.filePath("QRCode.gif");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(gif);
        return path;
    }

    QTemporaryDir dir;
    QByteArray gif = RendererFixture::snowGif();
    // Empty stands for a dialog the user cancelled.
    QString chosenPath;
    bool openSucceeds = true;
    QStringList suggestions;
    QList<QUrl> opened;
};

} // namespace

TEST_F(ShareSheetTest, OffersItsActionsAndClosesWithoutDoingAnything) {
    ShareSheetView* sheetView = present(ShareItem::picture(picture()));
    ASSERT_TRUE(sheetView);
    EXPECT_EQ(sheetView->actionTitles(),
              QStringList({ShareSheetView::kCopy, ShareSheetView::kSaveAs, ShareSheetView::kOpen}));
    EXPECT_EQ(Accessibility::unnamedControls(sheetView), QStringList());

    sheetView->findChild<QPushButton*>("shareClose")->click();
    spin(20);
    EXPECT_FALSE(ShareSheetView::current(nav()));
    EXPECT_TRUE(suggestions.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ShareSheetTest, CopyPutsThePictureOrTheFileOnTheClipboard) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    present(ShareItem::picture(picture()))->tapAction(ShareSheetView::kCopy);
    // Looked up with no spin in between: Copy has to take the sheet off the navigator before
    // tapAction returns.
    EXPECT_FALSE(ShareSheetView::current(nav()));
    // QImage equality also compares the pixel format, and the clipboard may hand back another one,
    // hence the conversion. The fill is opaque, so premultiplying loses nothing.
    EXPECT_EQ(clipboard->image().convertToFormat(QImage::Format_ARGB32_Premultiplied), picture());

    const QString path = gifFile();
    present(ShareItem::file(path))->tapAction(ShareSheetView::kCopy);
    // One copy of a file offers three forms at once: its URL, its raw bytes under their own type,
    // and a decoded picture.
    const QMimeData* data = clipboard->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->urls(), QList<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_EQ(data->data("image/gif"), gif);
    EXPECT_TRUE(data->hasImage());
}

TEST_F(ShareSheetTest, SaveAsWritesACopyWhereTheUserChose) {
    struct Case {
        const char* name;
        bool file;
        QString chosen;  // relative to the test folder; empty = the user cancelled
        QString written; // what appears, empty = nothing
        QString title;   // of the alert, empty = none
    };
    const Case cases[] = {
        {"picture, no extension typed", false, "copy", "copy.png", "Saved!"},
        {"picture as JPEG", false, "photo.jpg", "photo.jpg", "Saved!"},
        {"GIF named without its extension", true, "animated", "animated.gif", "Saved!"},
        {"the user cancels", false, "", "", ""},
        {"a folder that does not exist", true, "missing/x.gif", "", "Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ShareItem item = c.file ? ShareItem::file(gifFile()) : ShareItem::picture(picture());
        // An empty name must not go through filePath, which would yield the test folder itself
        // instead of a cancelled dialog.
        chosenPath = c.chosen.isEmpty() ? QString() : dir.filePath(c.chosen);
        // Cleared so that the count below belongs to this case alone; the cancelled case still has
        // to ask once.
        suggestions.clear();
        present(item)->tapAction(ShareSheetView::kSaveAs);
        ASSERT_EQ(suggestions.size(), 1);
        EXPECT_TRUE(suggestions[0].endsWith(c.file ? "/QRCode.gif" : "/QRCode.png"));

        if (!c.written.isEmpty()) {
            const QByteArray bytes = contents(dir.filePath(c.written));
            if (c.file) {
                EXPECT_EQ(bytes, gif);
            } else {
                // JPEG is lossy, so the pixels are not compared, only that the bytes decode to 64
                // by 48.
                const QImage back = QImage::fromData(bytes);
                ASSERT_FALSE(back.isNull());
                EXPECT_EQ(back.size(), picture().size());
            }
        }
        AlertController* alert = nav()->currentAlert();
        // No alert reads as an empty title, so this one comparison also covers the cancelled case.
        EXPECT_EQ(alert ? alert->title() : QString(), c.title);
        if (alert)
            alert->tapAction("OK");
    }
    // The failed save must not have created the folder.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

TEST_F(ShareSheetTest, OpenHandsALocalFileToTheDefaultApp) {
    // A picture is written to the temporary folder first.
    present(ShareItem::picture(picture()))->tapAction(ShareSheetView::kOpen);
    ASSERT_EQ(opened.size(), 1);
    const QString written = opened[0].toLocalFile();
    EXPECT_EQ(written, QDir(Locations::temporaryFolder()).filePath("QRCode.png"));
    EXPECT_EQ(QImage(written).size(), picture().size());

    // A file removed after the sheet opened (the sender cleans up) is put back from the
    // bytes the sheet kept.
    const QString path = gifFile();
    // The order matters: the file goes only after present() has returned, so the sheet must
    // already hold its bytes by then.
    ShareSheetView* sheetView = present(ShareItem::file(path));
    QFile::remove(path);
    sheetView->tapAction(ShareSheetView::kOpen);
    // The list still holds the picture from the first step, so this file is entry 1.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], QUrl::fromLocalFile(path));
    EXPECT_EQ(contents(path), gif);
    EXPECT_FALSE(nav()->currentAlert());

    openSucceeds = false;
    present(ShareItem::file(path))->tapAction(ShareSheetView::kOpen);
    AlertController* alert = nav()->currentAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Error");
    EXPECT_EQ(alert->message(), "No application could open QRCode.gif.");
}

TEST_F(ShareSheetTest, SharedAddressIsCopiedSavedAsTextAndOpenedInTheBrowser) {
    const QString address = QStringLiteral("https://example.com/app");
    present(ShareItem::plainText(address))->tapAction(ShareSheetView::kCopy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), address);

    chosenPath = dir.filePath("Link");
    present(ShareItem::plainText(address))->tapAction(ShareSheetView::kSaveAs);
    EXPECT_EQ(contents(dir.filePath("Link.txt")), address.toUtf8());

    // The list is compared whole, so this also proves that the copy and the save before it opened
    // nothing.
    present(ShareItem::plainText(address))->tapAction(ShareSheetView::kOpen);
    EXPECT_EQ(opened, QList<QUrl>{QUrl(address)}) << "the page itself, not a file holding it";
}

// Found by fuzzing the picture readers: a PNG whose text chunk after the image data claims
// 1.5 GB keeps Qt's reader busy for minutes unless its tail is mended first. A shared file
// is read for the thumbnail and for the copy's picture.
TEST_F(ShareSheetTest, APngWithATailPastItsEndIsShownAndCopiedAtOnce) {
    const QString path = dir.filePath("Signature.png");
    ASSERT_TRUE(
        QFile::copy(QStringLiteral(VELUNOR_TEST_FIXTURES
                                   "/../../platform/fixtures/pictures/png_text_chunk_past_end.png"),
                    path));
    // This local hides the fixture's fake of the same name.
    ShareSheetView* sheet = present(ShareItem::file(path));
    ASSERT_TRUE(sheet);
    sheet->tapAction(ShareSheetView::kCopy);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    // Mending must not reach what is copied: the bytes match the file on disk, tail included,
    // while the picture beside them decodes to 8 by 6.
    EXPECT_EQ(data->data("image/png"), contents(path));
    EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).size(), QSize(8, 6));
}

// A PDF is called what it is and previewed by its first page, not left blank.
TEST_F(ShareSheetTest, APdfIsNamedAndPreviewedByItsFirstPage) {
    const QString path = dir.filePath("Contract.pdf");
    {
        // The painter is destroyed before the writer, and both at the end of this block, which
        // completes the PDF before the sheet reads it.
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A6));
        QPainter painter(&writer);
        const QRect page = painter.viewport();
        painter.fillRect(page, QColor(220, 30, 30)); // the first page is red
        writer.newPage();
        painter.fillRect(page, QColor(30, 30, 220));
    }
    ShareSheetView* sheet = present(ShareItem::file(path));
    ASSERT_TRUE(sheet);
    auto* detail = sheet->findChild<QLabel*>("shareSubtitle");
    ASSERT_TRUE(detail);
    EXPECT_TRUE(detail->text().startsWith("PDF document · ")) << detail->text().toStdString();

    auto* preview = sheet->findChild<QLabel*>("sharePreview");
    ASSERT_TRUE(preview);
    // The page is drawn on the pool.
    EXPECT_TRUE(waitUntil([preview] { return !preview->pixmap().isNull(); }));
    const QImage shown = preview->pixmap().toImage();
    ASSERT_FALSE(shown.isNull()) << "the preview is blank";
    // The centre is sampled because the page margins stay unpainted. Red (220, 30, 30) passes both
    // limits, the second page (30, 30, 220) fails both, and plain white passes the first but fails
    // the blue one.
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    EXPECT_GT(middle.red(), 180);
    EXPECT_LT(middle.blue(), 80) << "the first page, not another";
}

// A long name or address is cut in its middle with "…" to fit, the whole of it kept for a
// tooltip and a screen reader; a short one is shown as it is.
TEST_F(ShareSheetTest, LongNamesAndAddressesAreElidedInTheMiddle) {
    const QString longName = QStringLiteral("Quarterly report for the regional office with all "
                                            "the appendices and signatures 2026.gif");
    const QString longAddress = QStringLiteral(
        "https://example.com/a/very/long/path/that/goes/on/and/on/until/the/end?q=final");
    struct Case {
        const char* name;
        bool file;
        QString text;
        const char* label;
        bool elided;
    };
    const Case cases[] = {
        {"long file name", true, longName, "shareTitle", true},
        {"long address", false, longAddress, "shareSubtitle", true},
        {"short file name", true, QStringLiteral("QRCode.gif"), "shareTitle", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShareItem item = ShareItem::plainText(c.text);
        if (c.file) {
            const QString path = dir.filePath(c.text);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(gif);
            file.close();
            item = ShareItem::file(path);
        }
        ShareSheetView* sheet = present(item);
        ASSERT_TRUE(sheet);
        auto* label = sheet->findChild<QLabel*>(c.label);
        ASSERT_TRUE(label);
        const QString shown = label->text();
        // The text has to fit the label, and the label has to stay inside its parent; otherwise a
        // label widened by its text would pass.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->width());
        EXPECT_LE(label->geometry().right(), label->parentWidget()->width());
        EXPECT_EQ(label->accessibleDescription(), c.text);
        if (c.elided) {
            // This is the single ellipsis character; the 2026 in the long name is four ordinary
            // digits.
            const qsizetype dots = shown.indexOf(QChar(0x2026));
            ASSERT_GT(dots, 0) << shown.toStdString();
            EXPECT_LT(dots, shown.size() - 1) << "cut in the middle, not at the end";
            // With "abc…xyz" dots is 3: left(3) gives "abc", which must begin the full text, and
            // mid(4) gives "xyz", which must end it.
            EXPECT_TRUE(c.text.startsWith(shown.left(dots)));
            EXPECT_TRUE(c.text.endsWith(shown.mid(dots + 1)));
            EXPECT_EQ(label->toolTip(), c.text);
        } else {
            EXPECT_EQ(shown, c.text);
        }
        sheet->dismiss();
        spin(20);
    }
}
