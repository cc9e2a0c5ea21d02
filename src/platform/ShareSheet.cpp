/*
 * Shows a bottom sheet over the navigator's host for one shared item (a file, a text or a picture)
 * and copies, saves or opens it. The sheet takes a file's bytes when it is constructed, and its
 * preview, its subtitle and its actions work from them. Presenting builds the card, places it and
 * slides it up unless animation is off or the host is hidden. Choosing a row first dismisses the
 * sheet and then runs the action, so dialogs and alerts appear without it. Saving and opening go
 * through replaceable functions, and their outcome is reported as an alert on the navigator.
 */
#include "ShareSheet.h"

#include "Dispatch.h"

#include "FileDialogs.h"
#include "TextLabel.h"

#include "Alert.h"
#include "AtomicFile.h"
#include "Images.h"
#include "Locations.h"
#include "Navigator.h"
#include "PdfDocument.h"
#include "PictureBytes.h"

#include <QBuffer>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QEasingCurve>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The selectors match the object names and the shareRow property set in actionRow() and build(); a
// name changed in one place only loses its styling without an error. The close button's radius of
// 15 is half its fixed size of 30, which makes it a circle.
const char* kSheetStyle = R"(
QFrame#shareCard { background: #F2F2F7; border-radius: 16px; }
QFrame#shareActions { background: white; border-radius: 12px; }
QLabel#shareTitle { color: #14151F; font-size: 16px; font-weight: 600; }
QLabel#shareSubtitle { color: #6B6E80; font-size: 13px; }
QPushButton#shareClose { background: #E3E3E9; border: none; border-radius: 15px; }
QPushButton[shareRow="true"] { background: transparent; border: none; min-height: 52px;
                               text-align: left; }
QPushButton[shareRow="true"]:pressed { background: #E9E9EF; }
QFrame#shareDivider { background: #E1E1E6; max-height: 1px; min-height: 1px; border: none; }
QLabel#shareRowTitle { color: #14151F; font-size: 16px; }
)";

// Names the type under which the clipboard offers a file's bytes, judged by the suffix alone. An
// unknown or empty suffix gives the generic binary type.
QString mimeTypeFor(const QString& suffix) {
    const QString s = suffix.toLower();
    if (s == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (s == QLatin1String("jpg") || s == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (s == QLatin1String("png"))
        return QStringLiteral("image/png");
    if (s == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    return QStringLiteral("application/octet-stream");
}

bool isPdf(const QString& suffix) {
    return suffix.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

// Used for the subtitle and for the save dialog's filter: "gif" gives "GIF Image", "pdf" in any
// case gives "PDF document", and no suffix gives "File".
QString kindFor(const QString& suffix) {
    if (isPdf(suffix))
        return QStringLiteral("PDF document");
    const QString s = suffix.toUpper();
    return s.isEmpty() ? QStringLiteral("File") : s + QStringLiteral(" Image");
}

// Shows `text` whole when it fits the label's width, else cut in the middle with "…" (the
// start and the end of a name or address tell most); the whole text stays in the tooltip
// and the accessible description.
void elideInto(QLabel* label, const QString& text) {
    // Measured with the label's current width, so the label must have been laid out first;
    // placeCard() sizes the card before it calls this.
    const QString shown =
        label->fontMetrics().elidedText(text, Qt::ElideMiddle, qMax(0, label->width()));
    label->setText(shown);
    label->setToolTip(shown == text ? QString() : text);
    label->setAccessibleDescription(text);
}

// Answers an empty array when the picture cannot be written, which callers test with isEmpty().
// The format must be spelled "jpeg" to get the white background and the quality setting; "jpg"
// would get neither.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage picture = image;
    if (qstrcmp(format, "jpeg") == 0) {
        // JPEG keeps no transparency: lay the picture on white as a viewer would show it.
        picture = QImage(image.size(), QImage::Format_RGB32);
        picture.fill(Qt::white);
        // The painter lives only in this block, so it has finished with the picture before the
        // writer reads it.
        QPainter painter(&picture);
        painter.drawImage(0, 0, image);
    }
    QImageWriter writer(&buffer, format);
    if (qstrcmp(format, "jpeg") == 0)
        writer.setQuality(92);
    return writer.write(picture) ? bytes : QByteArray();
}

// A row of the action list: the title on the left, the symbol on the right.
QPushButton* actionRow(const QString& title, const QString& symbol, QWidget* parent) {
    auto* row = new QPushButton(parent);
    row->setProperty("shareRow", true);
    row->setObjectName(QStringLiteral("shareAction_") + title);
    // The button has no text of its own, since its title is a child label, so a screen reader
    // needs the name set here.
    row->setAccessibleName(title);
    row->setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 0, 16, 0);
    auto* text = newLabel(title, row);
    text->setObjectName(QStringLiteral("shareRowTitle"));
    // Without this the label would take the press and the button beneath it would not be clicked;
    // the symbol needs the same.
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* glyph = newLabel(row);
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    glyph->setPixmap(
        Images::icon(symbol, QSize(22, 22), QColor(0x14, 0x15, 0x1F)).pixmap(QSize(22, 22)));
    line->addWidget(text, 1);
    line->addWidget(glyph);
    return row;
}

} // namespace

// The functions used outside tests or other special callers. A member left unset turns its action
// into a no-op, because saveCopy() and openWithDefaultApp() check before calling.
ShareActions ShareActions::desktop() {
    ShareActions actions;
    actions.chooseSavePath = [](QWidget* parent, const QString& suggested, const QString& filter) {
        return FileDialogs::saveCopy(parent, QStringLiteral("Save a Copy"), suggested, filter);
    };
    actions.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return actions;
}

DesktopShareSheet::DesktopShareSheet(ShareActions actions) : actions_(std::move(actions)) {}

void DesktopShareSheet::present(Navigator* navigator, QWidget*, const ShareItem& item,
                                std::function<void()> appeared) {
    // A phone shows the sheet from the bottom edge whatever the anchor; the anchor only
    // places popovers on larger screens.
    if (!navigator)
        return;
    // The host owns the sheet as its parent, and the sheet deletes itself when closed, so no
    // pointer is kept here.
    auto* sheet = new ShareSheetView(navigator, item, actions_);
    sheet->present(std::move(appeared));
}

// Needs a navigator that is not null, as its host becomes the parent. The sheet is built hidden
// and without a card; present() adds both.
ShareSheetView::ShareSheetView(Navigator* navigator, ShareItem item, ShareActions actions)
    : QWidget(navigator->host()), navigator_(navigator), item_(std::move(item)),
      actions_(std::move(actions)) {
    setObjectName(QStringLiteral("ShareSheet"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    setStyleSheet(QString::fromLatin1(kSheetStyle));
    // Read now rather than when an action is chosen, so that copying, saving and opening still
    // work if the file is deleted while the sheet is up.
    if (item_.isFile()) {
        QFile file(item_.filePath);
        if (file.open(QIODevice::ReadOnly))
            fileBytes_ = file.readAll();
    }
    // The sheet is in no layout of the host, so it watches the host's resize events to keep
    // covering it.
    navigator->host()->installEventFilter(this);
    // An explicit hide keeps the sheet from appearing along with its parent before present() has
    // built it.
    hide();
}

ShareSheetView* ShareSheetView::current(Navigator* navigator) {
    if (!navigator || !navigator->host())
        return nullptr;
    // Only visible sheets count: a dismissed one remains a child of the host until the event loop
    // deletes it.
    for (auto* sheet :
         navigator->host()->findChildren<ShareSheetView*>(QString(), Qt::FindDirectChildrenOnly))
        if (sheet->isVisible())
            return sheet;
    return nullptr;
}

// Names the copy suggested in the save dialog and the temporary file written for opening. Texts
// and pictures have no name of their own and get a fixed one.
QString ShareSheetView::itemFileName() const {
    if (item_.isText())
        return QStringLiteral("Link.txt");
    return item_.isFile() ? QFileInfo(item_.filePath).fileName() : QStringLiteral("QRCode.png");
}

// A picture is encoded anew on each call, and an empty result then means that encoding failed.
QByteArray ShareSheetView::itemBytes() const {
    if (item_.isText())
        return item_.text.toUtf8();
    return item_.isFile() ? fileBytes_ : encoded(item_.image, "png");
}

bool ShareSheetView::isPdfItem() const {
    return item_.isFile() && isPdf(QFileInfo(item_.filePath).suffix());
}

// The box and scale matter only for a PDF page; other pictures come back at full size and
// showPreview() shrinks them.
QImage ShareSheetView::thumbnail(QSize box, qreal scale) const {
    if (!item_.isFile())
        return item_.image;
    if (isPdfItem())
        return pdfThumbnail(fileBytes_, box, scale);
    return QImage::fromData(PictureBytes::withIntactPngEnd(fileBytes_));
}

// Runs on a worker thread when called from build(), so it takes what it needs as arguments and
// touches no member. Unreadable bytes or a missing first page give a null image, which
// showPreview() ignores.
QImage ShareSheetView::pdfThumbnail(const QByteArray& bytes, QSize box, qreal scale) {
    // Only the first page is drawn, at the preview's size; a page past the drawing budget is
    // not drawn at all (the preview keeps its plain card).
    const auto document = PdfDocument::fromData(bytes);
    const PdfPagePtr first = document ? document->pageAt(0) : nullptr;
    return first ? first->thumbnail(QSizeF(box), scale) : QImage();
}

void ShareSheetView::showPreview(QLabel* preview, const QImage& thumb) {
    if (thumb.isNull())
        return;
    const qreal dpr = devicePixelRatioF();
    // Scaled in device pixels and then marked with the ratio, so it stays sharp. At a ratio of 2,
    // a 200 × 100 picture becomes 96 × 48 pixels and is shown as 48 × 24, inside the 56 × 56
    // preview.
    QImage small = thumb.scaled(QSize(48, 48) * dpr, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    small.setDevicePixelRatio(dpr);
    preview->setPixmap(QPixmap::fromImage(small));
}

QString ShareSheetView::subtitle() const {
    const QLocale english(QLocale::English);
    if (item_.isText())
        return item_.text;
    // Uses the size of the bytes held by the sheet, in steps of 1000 and always in English form:
    // 1,500,000 bytes of PDF read "PDF document · 1.5 MB".
    if (item_.isFile())
        return kindFor(QFileInfo(item_.filePath).suffix()) + QStringLiteral(" · ") +
               english.formattedDataSize(fileBytes_.size(), 1, QLocale::DataSizeSIFormat);
    return QStringLiteral("PNG Image · %1 × %2").arg(item_.image.width()).arg(item_.image.height());
}

// Called once, from present(), before the first placeCard(), which does nothing while there is no
// card.
void ShareSheetView::build() {
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("shareCard"));
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(14);

    auto* header = new QHBoxLayout();
    header->setSpacing(12);
    auto* preview = newLabel(card_);
    preview->setObjectName(QStringLiteral("sharePreview"));
    preview->setFixedSize(56, 56);
    preview->setAlignment(Qt::AlignCenter);
    preview->setStyleSheet(QStringLiteral("background: white; border-radius: 10px;"));
    if (item_.isText()) {
        const QIcon link = Images::icon(QStringLiteral("arrow.up.forward.app"), QSize(26, 26),
                                        QColor(0x5B, 0x5F, 0xEF));
        preview->setPixmap(link.pixmap(QSize(26, 26), devicePixelRatioF()));
    } else if (isPdfItem()) {
        // A PDF's first page may take long to draw: it is drawn on the pool and shown when
        // done, and the sheet works meanwhile.
        QPointer<ShareSheetView> self(this);
        QPointer<QLabel> weakPreview(preview);
        // The worker gets its own handle on the bytes, because the sheet may be closed and deleted
        // while the page is being drawn.
        const QByteArray bytes = fileBytes_;
        const qreal scale = devicePixelRatioF();
        Dispatch::onGlobal([self, weakPreview, bytes, scale] {
            const QImage thumb = pdfThumbnail(bytes, QSize(48, 48), scale);
            // Widgets may be touched only on the main thread. The two weak pointers are checked
            // there, where the sheet is also deleted, so a late result for a closed sheet is
            // dropped.
            Dispatch::onMain([self, weakPreview, thumb] {
                if (self && weakPreview)
                    self->showPreview(weakPreview, thumb);
            });
        });
    } else {
        showPreview(preview, thumbnail(QSize(48, 48), devicePixelRatioF()));
    }
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* title = newLabel(item_.isText()   ? QStringLiteral("Link")
                           : item_.isFile() ? itemFileName()
                                            : QStringLiteral("QR Code"),
                           card_);
    title->setObjectName(QStringLiteral("shareTitle"));
    auto* detail = newLabel(subtitle(), card_);
    detail->setObjectName(QStringLiteral("shareSubtitle"));
    // Their width comes from the card, not from the text: a long text is elided to fit.
    for (QLabel* label : {title, detail})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLabel_ = title;
    detailLabel_ = detail;
    // Eliding overwrites the labels' text, so the whole text is kept apart; placeCard() starts
    // from it each time and a wider card can show more again.
    fullTitle_ = title->text();
    fullDetail_ = detail->text();
    texts->addStretch(1);
    texts->addWidget(title);
    texts->addWidget(detail);
    texts->addStretch(1);
    auto* close = new QPushButton(card_);
    close->setObjectName(QStringLiteral("shareClose"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Close"));
    close->setFixedSize(30, 30);
    close->setIcon(Images::icon(QStringLiteral("xmark"), QSize(12, 12), QColor(0x6B, 0x6E, 0x80)));
    close->setIconSize(QSize(12, 12));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, &ShareSheetView::dismiss);
    header->addWidget(preview);
    header->addLayout(texts, 1);
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* group = new QFrame(card_);
    group->setObjectName(QStringLiteral("shareActions"));
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // The titles are also the keys that tapAction() compares, so a row added here needs a branch
    // there as well.
    const std::pair<QString, QString> entries[] = {
        {kCopy, QStringLiteral("doc.on.doc")},
        {kSaveAs, QStringLiteral("square.and.arrow.down")},
        {kOpen, QStringLiteral("arrow.up.forward.app")},
    };
    bool first = true;
    for (const auto& [title, symbol] : entries) {
        if (!first) {
            auto* divider = new QFrame(group);
            divider->setObjectName(QStringLiteral("shareDivider"));
            rows->addWidget(divider);
        }
        first = false;
        QPushButton* row = actionRow(title, symbol, group);
        // The title is copied into the handler because the entries are gone once build() returns.
        connect(row, &QPushButton::clicked, this, [this, t = title] { tapAction(t); });
        rows->addWidget(row);
    }
    column->addWidget(group);
}

// Places the card for a share of its way up, from 0 (just below the bottom edge) to 1 (at rest).
// With a sheet 844 high and a card 300 high, the resting top is 844 - 34 - 300 = 510, so 0 gives
// 844, 0.5 gives 677 and 1 gives 510.
void ShareSheetView::placeCard(double shown) {
    if (!card_)
        return;
    // Leaves 8 on each side, matching the x position in the move below.
    const int w = width() - 16;
    card_->setFixedWidth(w);
    // The height depends on the fixed width just set, and the resting position depends on that
    // height, so the order matters.
    card_->adjustSize();
    if (titleLabel_ && detailLabel_) {
        elideInto(titleLabel_, fullTitle_);
        elideInto(detailLabel_, fullDetail_);
    }
    const int restingTop = height() - 34 - card_->height();
    card_->move(8, int(restingTop + (1.0 - shown) * (height() - restingTop)));
}

void ShareSheetView::present(std::function<void()> appeared) {
    QWidget* host = parentWidget();
    setGeometry(host->rect());
    build();
    show();
    raise();
    // Takes the keyboard so that Escape reaches keyPressEvent().
    setFocus();
    const int duration = Navigator::animationDuration();
    // With no animation to wait for, the card goes straight to rest and the callback runs before
    // present() returns.
    if (duration == 0 || !host->isVisible()) {
        placeCard(1.0);
        if (appeared)
            appeared();
        return;
    }
    placeCard(0.0);
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(duration);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { placeCard(v.toDouble()); });
    // Emitted only when the animation reaches its end, so a sheet dismissed on its way up does not
    // run the callback.
    connect(animation, &QVariantAnimation::finished, this, [appeared = std::move(appeared)] {
        if (appeared)
            appeared();
    });
    animation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// A second call finds the sheet hidden and does nothing. Hiding takes it off the screen at once;
// closing then triggers the delete-on-close attribute, which works for a hidden widget too.
void ShareSheetView::dismiss() {
    if (!isVisible())
        return;
    if (animation_)
        animation_->stop();
    hide();
    close();
}

// True means that the title is one of the sheet's actions, not that the action succeeded; failures
// are shown by report().
bool ShareSheetView::tapAction(const QString& title) {
    if (!actionTitles().contains(title))
        return false;
    // Members stay usable in the actions below, because delete-on-close leaves the deletion to the
    // event loop instead of doing it here.
    dismiss();
    if (title == kCopy)
        copyToClipboard();
    else if (title == kSaveAs)
        saveCopy();
    else
        openWithDefaultApp();
    return true;
}

void ShareSheetView::copyToClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    if (item_.isText()) {
        clipboard->setText(item_.text);
        return;
    }
    if (!item_.isFile()) {
        clipboard->setImage(item_.image);
        return;
    }
    // Other apps take the file itself, its bytes or, failing both, its first frame.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(QFileInfo(item_.filePath).absoluteFilePath())});
    data->setData(mimeTypeFor(QFileInfo(item_.filePath).suffix()), fileBytes_);
    const QImage first = QImage::fromData(PictureBytes::withIntactPngEnd(fileBytes_));
    // Bytes that do not decode as a picture simply leave the image out; the file's address and its
    // bytes are still offered.
    if (!first.isNull())
        data->setImageData(first);
    // The clipboard takes ownership of the data, so it is not deleted here.
    clipboard->setMimeData(data);
}

void ShareSheetView::saveCopy() {
    if (!actions_.chooseSavePath)
        return;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    const QString suffix = item_.isFile()   ? QFileInfo(item_.filePath).suffix().toLower()
                           : item_.isText() ? QStringLiteral("txt")
                                            : QStringLiteral("png");
    const QString filter =
        item_.isFile()   ? kindFor(suffix) + QStringLiteral(" (*.") + suffix + QLatin1Char(')')
        : item_.isText() ? QStringLiteral("Text (*.txt)")
                         : QStringLiteral("PNG Image (*.png);;JPEG Image (*.jpg *.jpeg)");
    // An empty answer means that no place was chosen, and nothing is written or reported.
    QString path = actions_.chooseSavePath(window(), QDir(folder).filePath(itemFileName()), filter);
    if (path.isEmpty())
        return;

    const QString chosen = QFileInfo(path).suffix().toLower();
    QByteArray bytes;
    if (item_.isFile() || item_.isText()) {
        // The bytes are written unchanged, so the name must keep the item's own suffix: for a GIF,
        // "b" becomes "b.gif" and "b.png" becomes "b.png.gif", while "B.GIF" stays as typed.
        if (chosen != suffix && !suffix.isEmpty())
            path += QLatin1Char('.') + suffix;
        bytes = item_.isText() ? itemBytes() : fileBytes_;
    } else if (chosen == QLatin1String("jpg") || chosen == QLatin1String("jpeg")) {
        bytes = encoded(item_.image, "jpeg");
    } else {
        // A picture is saved as JPEG only when the name asks for it; otherwise it is PNG, so
        // "code" becomes "code.png" and "code.bmp" becomes "code.bmp.png".
        if (chosen != QLatin1String("png"))
            path += QStringLiteral(".png");
        bytes = encoded(item_.image, "png");
    }
    if (bytes.isEmpty()) {
        report(QStringLiteral("Error"), QStringLiteral("The picture could not be encoded."));
        return;
    }
    // The answer is the error text, empty on success.
    const QString error = AtomicFile::write(path, bytes);
    if (!error.isEmpty())
        report(QStringLiteral("Error"), QStringLiteral("Could not save the copy: ") + error);
    else
        report(QStringLiteral("Saved!"),
               QFileInfo(path).fileName() + QStringLiteral(" was saved in ") +
                   QDir::toNativeSeparators(QFileInfo(path).absolutePath()) + QLatin1Char('.'));
}

void ShareSheetView::openWithDefaultApp() {
    if (!actions_.openUrl)
        return;
    if (item_.isText()) {
        // A web address opens in the browser; any other text as a text file below.
        const QUrl url(item_.text.trimmed(), QUrl::StrictMode);
        // QUrl lowercases the scheme, so an address typed in capitals matches too. Other schemes
        // fall through and the text is opened as a file.
        if (url.isValid() &&
            (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))) {
            if (!actions_.openUrl(url))
                report(QStringLiteral("Error"),
                       QStringLiteral("No browser could open ") + item_.text + QLatin1Char('.'));
            return;
        }
    }
    QString path = item_.filePath;
    QString error;
    if (!item_.isFile()) {
        // A text or picture has no file yet, so one is written for the other application to open.
        // Its name is fixed, so each opening replaces the file of the one before.
        path = QDir(Locations::ensure(Locations::temporaryFolder())).filePath(itemFileName());
        const QByteArray png = itemBytes();
        error = png.isEmpty() ? QStringLiteral("the picture could not be encoded")
                              : AtomicFile::write(path, png);
    } else if (!QFileInfo::exists(path)) {
        // The sender may have cleaned its temporary file up meanwhile; the sheet kept the bytes.
        Locations::ensure(QFileInfo(path).absolutePath());
        // Written back to its original path, so the steps below are the same whether or not the
        // file had survived.
        error = AtomicFile::write(path, fileBytes_);
    }
    if (!error.isEmpty()) {
        report(QStringLiteral("Error"), QStringLiteral("Could not open the file: ") + error);
        return;
    }
    if (!actions_.openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())))
        report(QStringLiteral("Error"), QStringLiteral("No application could open ") +
                                            QFileInfo(path).fileName() + QLatin1Char('.'));
}

// The alert belongs to the navigator rather than to the sheet, which is already dismissed when an
// action reports. Without a navigator the message is dropped.
void ShareSheetView::report(const QString& title, const QString& message) {
    if (!navigator_)
        return;
    auto* alert = new AlertController(title, message);
    alert->addAction(QStringLiteral("OK"));
    navigator_->presentAlert(alert);
}

void ShareSheetView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Dims the host behind the card with black at 100 of 255, about 39 percent.
    p.fillRect(rect(), QColor(0, 0, 0, 100));
}

void ShareSheetView::mousePressEvent(QMouseEvent* event) {
    // The card's own empty areas also let presses through to here, so only a press outside its
    // rectangle dismisses.
    if (card_ && !card_->geometry().contains(event->position().toPoint()))
        dismiss();
    // Accepted in either case, so that a press does not travel on to the host underneath.
    event->accept();
}

void ShareSheetView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool ShareSheetView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        // A new size changes the card's width, elision and resting place, so all are worked out
        // again. Before build() there is no card and this does nothing.
        placeCard(1.0);
    }
    // The event is passed on, not consumed, so the host still handles its own resize.
    return QWidget::eventFilter(watched, event);
}
