/*
 * Lists the PDFs of the Documents folder with the newest first, searches their text, and lets each
 * be previewed, edited, shared or deleted. pdfFiles is the central state: reloadList fills it from
 * disk and rebuildRows gives cell i the file at index i, so signals from the cells carry just a
 * row number. Folder changes and typing each go through a short timer before they act. A search
 * runs in the background and returns to the main thread, where an outdated answer is discarded.
 * Each cell draws its own card and slides it aside to uncover the delete button.
 */
#include "MyDocument.h"
#include "platform/TextLabel.h"

#include "DocumentTextIndex.h"

#include "NotificationCenter.h"
#include "PhotoPdfFlow.h"

#include "ads/AdHooks.h"
#include "components/Services.h"
#include "platform/Dispatch.h"
#include "platform/Images.h"
#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/PdfView.h"
#include "platform/PhotoPicker.h"
#include "platform/ShareSheet.h"
#include "platform/Storyboard.h"
#include "ui/Theme.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kHeaderHeight = 56;
constexpr int kRowHeight = 76;
// Serves both as the distance the card slides and as the space for the button; half of it decides
// whether a released swipe stays open.
constexpr int kDeleteWidth = 88;
constexpr int kBannerHeight = 50;

// The preview of one file: its pages in the paged view under a bar with its name and a
// close button, and the page label below.
class DocumentPreview : public Screen {
public:
    // The view and the label are built before the document is set, since setting it may already
    // move the page and refreshLabel uses both.
    DocumentPreview(const QString& title, std::shared_ptr<PdfDocument> document,
                    std::function<void()> close) {
        setObjectName(QStringLiteral("documentPreview"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* bar = new QWidget(this);
        bar->setFixedHeight(52);
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(16, 4, 8, 4);
        auto* name = newLabel(title, bar);
        name->setObjectName(QStringLiteral("lblTitle"));
        name->setFont(Theme::font(17, QFont::DemiBold));
        name->setStyleSheet(QStringLiteral("color: #14151F;"));
        name->setTextInteractionFlags(Qt::NoTextInteraction);
        closeBtn = Theme::iconButton(QStringLiteral("xmark"), QStringLiteral("Close"), bar);
        closeBtn->setObjectName(QStringLiteral("closePreviewBtn"));
        // `close` is the captured parameter, which hides QWidget::close here. It calls back to
        // dismissPreview, so the navigator removes the preview.
        QObject::connect(closeBtn, &QPushButton::clicked, this, [close] { close(); });
        row->addWidget(name, 1);
        row->addWidget(closeBtn);
        column->addWidget(bar);

        view = new PdfView(this);
        view->setObjectName(QStringLiteral("pdfView"));
        // The 40 points below a page are slightly more than the 38 the label takes up above the
        // safe area, 30 for its height and 8 for its gap.
        view->setPageBreakMargins(QMargins(0, 0, 0, 40));
        column->addWidget(view, 1);

        pageLabel = newLabel(this);
        pageLabel->setObjectName(QStringLiteral("lblPage"));
        pageLabel->setAlignment(Qt::AlignCenter);
        pageLabel->setFixedHeight(30);
        pageLabel->setFont(Theme::font(14, QFont::DemiBold));
        pageLabel->setStyleSheet(
            QStringLiteral("color: #FFFFFF; background: rgba(20,21,31,0.72); border-radius: 15px;"
                           " padding: 0 14px;"));
        QObject::connect(view, &PdfView::pageChanged, this, [this] { refreshLabel(); });
        view->setDocument(std::move(document));
        // Called by hand as well, so the label has its text even if setting the document sent no
        // pageChanged.
        refreshLabel();
    }

    // Page indexes count from 0 and are negative when there is no page: index 2 of five pages
    // reads "Page 3 of 5", and without a document the text is "Page 0 of 0". The label is placed
    // anew after each change, because its width follows the text.
    void refreshLabel() {
        const int count = view->document() ? view->document()->pageCount() : 0;
        pageLabel->setText(QStringLiteral("Page %1 of %2")
                               .arg(view->currentPageIndex() < 0 ? 0 : view->currentPageIndex() + 1)
                               .arg(count));
        pageLabel->adjustSize();
        placeLabel();
    }

    // Gives the keyboard to the pages; done on appearing, when the view can really take the focus.
    void viewDidAppear() override { view->setFocus(); }

    PdfView* view = nullptr;
    QLabel* pageLabel = nullptr;
    QPushButton* closeBtn = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override {
        Screen::resizeEvent(event);
        placeLabel();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), QColor(0xEE, 0xEF, 0xF4));
    }

private:
    // 8 points above the safe area's foot, centred.
    void placeLabel() {
        // At least 120 wide, so short texts keep a steady shape. In a preview 600 high without an
        // inset the label starts at 600 - 8 - 30 = 562; raise() keeps it above the page view.
        const int w = qMax(pageLabel->sizeHint().width(), 120);
        pageLabel->setGeometry((width() - w) / 2, height() - safeAreaInsets().bottom() - 8 - 30, w,
                               30);
        pageLabel->raise();
    }
};

QString mediumDate(const QDate& date) {
    // The locale's long date without the weekday and with short month names: the
    // medium style ("Dec 16, 2024", "16 Dec 2024").
    QString format = QLocale().dateFormat(QLocale::LongFormat);
    // Takes out the weekday with the comma or dot and the spaces after it: "dddd, MMMM d, yyyy"
    // becomes "MMMM d, yyyy". The single d of the day stays, since the pattern needs four. If a
    // locale puts the weekday last, the space left before it is trimmed below.
    format.remove(QRegularExpression(QStringLiteral("d{4}[,.]?\\s*")));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return QLocale().toString(date, format.trimmed());
}
} // namespace

// ---- names and lines

QString MyDocument::displayName(const QString& fileName) {
    // The prefix decides the caption: "ID_7.pdf" gives "ID 7.pdf", and
    // "gallery_Trip_20240102_030405.pdf" gives "Trip". Only the gallery branch drops the ending,
    // and only together with a full stamp of 8 and 6 digits, so "gallery_Trip.pdf" is shown as
    // "Trip.pdf". Names with neither prefix count as scans: "Invoice.pdf" becomes "Scan
    // Invoice.pdf".
    QString name = fileName;
    if (name.startsWith(QLatin1String("ID_")))
        return QStringLiteral("ID ") + name.remove(QStringLiteral("ID_"));
    if (name.startsWith(QLatin1String("gallery_"))) {
        static const QRegularExpression stamp(QStringLiteral("_\\d{8}_\\d{6}\\.pdf$"));
        return name.remove(QStringLiteral("gallery_")).remove(stamp);
    }
    return QStringLiteral("Scan ") + name.remove(QStringLiteral("scan_"));
}

// Tests the same prefixes in the same way as displayName; a new kind of file has to be added to
// both, or its caption and picture will disagree.
QString MyDocument::iconName(const QString& fileName) {
    if (fileName.startsWith(QLatin1String("ID_")))
        return QStringLiteral("MyID");
    if (fileName.startsWith(QLatin1String("gallery_")))
        return QStringLiteral("PDF");
    return QStringLiteral("MyDoc");
}

// Counts in thousands, not in 1024s. Kilobytes are rounded to the nearest: 262144 gives (262144 +
// 500) / 1000 = 262, and 1500 gives 2. A file of 1 to 499 bytes would round to 0 and is lifted to
// "1 KB", so "Zero KB" is kept for an empty one.
QString MyDocument::byteCount(qint64 bytes) {
    const QLocale locale;
    if (bytes <= 0)
        return QStringLiteral("Zero KB");
    if (bytes < 1000 * 1000)
        return locale.toString(qMax<qint64>(1, (bytes + 500) / 1000)) + QStringLiteral(" KB");
    QString mb = locale.toString(double(bytes) / 1e6, 'f', 1);
    // Drops a fraction of zero: 12000000 is first "12.0" and then "12", while "2.3" stays. The
    // decimal sign comes from the locale, so its length is measured and not assumed.
    if (mb.endsWith(locale.decimalPoint() + QLatin1Char('0')))
        mb.chop(1 + locale.decimalPoint().size());
    return mb + QStringLiteral(" MB");
}

// The " • " before the size is more than decoration: fitTexts looks for it to tell the date from
// the size, so the two places must use the same separator.
QString MyDocument::dateSizeLine(const QDateTime& date, qint64 size) {
    const QDateTime local = date.toLocalTime();
    return mediumDate(local.date()) + QStringLiteral(" at ") +
           QLocale().toString(local.time(), QLocale::ShortFormat) + QStringLiteral(" • ") +
           byteCount(size);
}

// No value means the folder could not be read, while an empty list means it holds no PDF;
// reloadList treats the two differently. The error text is written only on failure and only if the
// caller passed a place for it.
std::optional<QList<DocumentFile>> MyDocument::listPdfFiles(const QString& folder, QString* error) {
    QDir dir(folder);
    if (!dir.exists() || !QFileInfo(folder).isReadable()) {
        if (error)
            *error = QStringLiteral("The folder “%1” couldn’t be opened.").arg(folder);
        return std::nullopt;
    }
    QList<DocumentFile> files;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    for (const QFileInfo& info : entries) {
        // The comparison is exact, so "a.pdf" is listed and "a.PDF" is not. Only the part after
        // the last dot counts.
        if (info.suffix() != QLatin1String("pdf"))
            continue;
        // The creation date where the file system keeps one, else the last change.
        QDateTime date = info.birthTime();
        if (!date.isValid())
            date = info.lastModified();
        // The last resort when the file system gives neither time, so sorting and the date line
        // still have a valid date to work with.
        if (!date.isValid())
            date = QDateTime::currentDateTime();
        files.append({QUrl::fromLocalFile(info.absoluteFilePath()), date, info.size()});
    }
    // Newest first. The stable sort leaves files of equal date in the order the folder returned
    // them.
    std::stable_sort(files.begin(), files.end(),
                     [](const DocumentFile& a, const DocumentFile& b) { return a.date > b.date; });
    return files;
}

// ---- screen

MyDocument::MyDocument() {
    header_ = new QWidget(this);
    auto* row = new QHBoxLayout(header_);
    row->setContentsMargins(16, 0, 20, 0);
    row->setSpacing(12);
    backBtn = Theme::iconButton(QStringLiteral("chevron.left"), QStringLiteral("Back"), header_);
    backBtn->setObjectName(QStringLiteral("BackBtn"));
    connect(backBtn, &QPushButton::clicked, this, [this] { BackBtn(); });
    auto* title = newLabel(QStringLiteral("My Documents"), header_);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setFont(Theme::font(24, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #14151F;"));
    row->addWidget(backBtn);
    row->addWidget(title, 1);

    MyDocTableview = new QScrollArea(this);
    MyDocTableview->setObjectName(QStringLiteral("MyDocTableview"));
    MyDocTableview->setFrameShape(QFrame::NoFrame);
    MyDocTableview->setWidgetResizable(true);
    MyDocTableview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MyDocTableview->setStyleSheet(QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    rows_ = new QWidget;
    rowsLayout_ = new QVBoxLayout(rows_);
    rowsLayout_->setContentsMargins(16, 4, 16, 16);
    rowsLayout_->setSpacing(8);
    // This stretch holds the cells at the top and must stay the last item, which is why
    // rebuildRows inserts at count() - 1.
    rowsLayout_->addStretch(1);
    MyDocTableview->setWidget(rows_);

    searchField = new QLineEdit(this);
    searchField->setObjectName(QStringLiteral("searchField"));
    searchField->setPlaceholderText(QStringLiteral("Search the text of your documents"));
    searchField->setAccessibleName(QStringLiteral("Search documents"));
    searchField->setClearButtonEnabled(true);
    searchField->setFont(Theme::font(15));
    searchField->setStyleSheet(QStringLiteral(
        "QLineEdit { background: #FFFFFF; border: 1px solid #DADCE6; border-radius: 10px;"
        " padding: 6px 10px; color: #14151F; }"));
    searchResults = new QListWidget(this);
    searchResults->setObjectName(QStringLiteral("searchResults"));
    searchResults->setAccessibleName(QStringLiteral("Search results"));
    searchResults->setWordWrap(true);
    searchResults->setFont(Theme::font(14));
    searchResults->setStyleSheet(QStringLiteral(
        "QListWidget { background: transparent; border: none; color: #14151F; }"
        " QListWidget::item { padding: 8px 16px; border-bottom: 1px solid #E6E7EE; }"));
    searchResults->hide();
    // Shared ownership lets a search that is still running in the background keep the index alive
    // after the screen has been closed.
    textIndex_ = std::make_shared<DocumentTextIndex>();
    // Typing is searched once it pauses, not at every key.
    searchSoon_ = new QTimer(this);
    searchSoon_->setSingleShot(true);
    searchSoon_->setInterval(200);
    connect(searchSoon_, &QTimer::timeout, this, [this] { search(); });
    // Each change starts the single-shot timer afresh: keys pressed at 0, 100 and 150 ms lead to
    // one search at 350 ms.
    connect(searchField, &QLineEdit::textChanged, searchSoon_, qOverload<>(&QTimer::start));
    // A tap opens the match; so does Return. A double click is one opening, not two.
    auto openMatch = [this](QListWidgetItem* item) {
        const int row = searchResults->row(item);
        // Result rows and matchTargets_ run in parallel. The line saying that nothing was found
        // has no target, so tapping it stops at this check.
        if (openingMatch_ || row < 0 || row >= matchTargets_.size())
            return;
        openingMatch_ = true;
        // Where one click activates an item, Qt sends itemClicked and itemActivated for the same
        // release. The flag stays up until the event loop runs again, so the second signal opens
        // nothing.
        QTimer::singleShot(0, this, [this] { openingMatch_ = false; });
        openPreview(QUrl::fromLocalFile(matchTargets_[row].first), matchTargets_[row].second);
    };
    connect(searchResults, &QListWidget::itemClicked, this, openMatch);
    connect(searchResults, &QListWidget::itemActivated, this, openMatch);

    NoData = newLabel(this);
    NoData->setObjectName(QStringLiteral("NoData"));
    NoData->setAlignment(Qt::AlignCenter);
    NoData->setAccessibleName(QStringLiteral("No documents yet"));
    // The picture is optional; without it the label stays empty but keeps its accessible name.
    if (auto picture = Images::named(QStringLiteral("NoData"), QSize(220, 180)))
        NoData->setPixmap(QPixmap::fromImage(*picture));
    NoData->hide();

    vwBannerAds = new QWidget(this);
    vwBannerAds->setObjectName(QStringLiteral("vwBannerAds"));
    vwBannerAdsHeight = HeightConstraint(vwBannerAds, kBannerHeight);

    // The list follows files that come and go while it is open; bursts of changes
    // (a write is a temporary file and a rename) are read once.
    reloadSoon_ = new QTimer(this);
    reloadSoon_->setSingleShot(true);
    reloadSoon_->setInterval(100);
    connect(reloadSoon_, &QTimer::timeout, this, [this] { reloadList(); });
    watcher_ = new QFileSystemWatcher(this);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, reloadSoon_,
            qOverload<>(&QTimer::start));
}

MyDocument::~MyDocument() = default;

void MyDocument::viewDidLoad() {
    BannerAdManager::shared().loadBanner(this, vwBannerAds, vwBannerAdsHeight,
                                         bannerHostCompletion(vwBannerAds, vwBannerAdsHeight));
    // The watch is set before the first listing, which follows in viewWillAppear.
    watchFolder();
    // A save can make the Documents folder itself, which no watch was set on yet.
    NotificationCenter::defaultCenter().addObserver(this, pdfSavedNotification,
                                                    [this] { reloadList(); });
}

void MyDocument::viewWillAppear() {
    setHidesBackButton(true);
    setNavigationBarHidden(true);
    // Reads the folder at each appearance, so a file changed in the editor shows its new size when
    // the user comes back.
    reloadList();
}

// The watch is renewed before the folder is read: a file that arrives in between then causes
// another reload instead of being missed.
void MyDocument::reloadList() {
    QString error;
    const QString folder = Locations::documentsFolder();
    watchFolder();
    // If the listing fails, pdfFiles keeps its former content and the rows are rebuilt from that.
    if (auto files = listPdfFiles(folder, &error)) {
        pdfFiles = *files;
    } else if (QFileInfo(folder).exists()) {
        // Logged only when the folder exists. A missing one is the ordinary state before the first
        // save and not an error.
        Log::line(QStringLiteral("Error loading PDF files:"), error);
    }
    rebuildRows();
}

void MyDocument::watchFolder() {
    const QString folder = Locations::documentsFolder();
    QStringList wanted;
    if (QFileInfo(folder).isDir()) {
        wanted << folder;
    } else {
        // Not made yet (by us or by a file manager copying a PDF there): its nearest
        // existing parent is watched, so the folder is seen as soon as it appears.
        QString up = QFileInfo(folder).absoluteFilePath();
        // Climbs until a directory is found, or stops at the root, whose parent is itself. If both
        // "a/b" and "a/b/c" are missing, "a" is watched; once "b" appears, the reload calls this
        // method again and the watch moves down a step.
        while (!QFileInfo(up).isDir() && QFileInfo(up).absolutePath() != up)
            up = QFileInfo(up).absolutePath();
        if (QFileInfo(up).isDir())
            wanted << up;
    }
    // Only the difference is applied, so a folder that is already watched keeps its watch without
    // a gap.
    const QStringList watched = watcher_->directories();
    for (const QString& path : watched)
        if (!wanted.contains(path))
            watcher_->removePath(path);
    for (const QString& path : wanted)
        if (!watched.contains(path))
            watcher_->addPath(path);
}

// Fits the number of cells to the files and then rewrites them all, so a cell belongs to a
// position and not to a file. Signals are connected once per cell, because the row they carry is
// refreshed by configure.
void MyDocument::rebuildRows() {
    while (cells_.size() > pdfFiles.size())
        delete cells_.takeLast();
    while (cells_.size() < pdfFiles.size()) {
        auto* cell = new MyDocumentCell(rows_);
        connect(cell, &MyDocumentCell::tapped, this, [this](int row) { rowTapped(row); });
        connect(cell, &MyDocumentCell::editTapped, this, [this](int row) { EditBtn(row); });
        connect(cell, &MyDocumentCell::shareTapped, this, [this](int row) { ShareBtn(row); });
        connect(cell, &MyDocumentCell::deleteTapped, this, [this](int row) { deleteRow(row); });
        rowsLayout_->insertWidget(rowsLayout_->count() - 1, cell);
        cells_.append(cell);
    }
    for (int i = 0; i < cells_.size(); ++i)
        cells_[i]->configure(pdfFiles[i], i);
    // Spaces alone do not count as a search. While one is active, both the list and the empty
    // picture stay hidden.
    const bool searching = searchField && !searchField->text().simplified().isEmpty();
    NoData->setVisible(pdfFiles.isEmpty() && !searching);
    MyDocTableview->setVisible(!pdfFiles.isEmpty() && !searching);
    // The files may have changed under the shown results, so the query is run again. search()
    // calls this method only with an empty field, when this branch is not taken, so the two do not
    // keep calling each other.
    if (searching)
        searchSoon_->start();
}

void MyDocument::rowTapped(int row) {
    if (row < 0 || row >= pdfFiles.size())
        return;
    // The address is copied before the pacing, because the list can be reloaded in the meantime
    // and the row number would then mean another file.
    const QUrl url = pdfFiles[row].url;
    QPointer<MyDocument> weakSelf(this);
    runPacedAction([weakSelf, url] {
        if (!weakSelf)
            return;
        // With a callback set, the screen acts as a file chooser: it hands the file over and
        // leaves instead of opening a preview.
        if (weakSelf->pdfSelectionCallback) {
            weakSelf->pdfSelectionCallback(url);
            // Checked once more, since the callback is foreign code and may have closed this
            // screen.
            if (weakSelf && weakSelf->navigator())
                weakSelf->navigator()->pop(true);
            return;
        }
        weakSelf->openPreview(url);
    });
}

// A file that does not open is passed over in silence here; openFile is the variant that tells the
// user why.
void MyDocument::openPreview(const QUrl& url, int page) {
    if (const auto document = PdfDocument::open(url.toLocalFile()))
        presentPreview(QFileInfo(url.toLocalFile()).fileName(), document, page);
}

void MyDocument::search() {
    const QString query = searchField->text().simplified();
    // Clearing the field leaves the search: the results go, and rebuildRows decides whether the
    // list or the empty picture comes back.
    if (query.isEmpty()) {
        matchTargets_.clear();
        searchResults->clear();
        searchResults->hide();
        rebuildRows();
        return;
    }
    // The paths are collected on the main thread in the list's order, so the background work does
    // not touch pdfFiles and the matches appear with the newest document first.
    QStringList paths;
    for (const DocumentFile& file : pdfFiles)
        paths << file.url.toLocalFile();
    QPointer<MyDocument> weakSelf(this);
    const std::shared_ptr<DocumentTextIndex> index = textIndex_;
    Dispatch::onGlobal([weakSelf, index, paths, query] {
        const QList<DocumentTextIndex::Match> matches = index->search(paths, query);
        // The matches are split into three lists of equal length; the entries at one index
        // describe one match.
        QList<QString> files;
        QList<int> pages;
        QStringList lines;
        for (const DocumentTextIndex::Match& match : matches) {
            files << match.path;
            pages << match.page;
            lines << match.line;
        }
        Dispatch::onMain([weakSelf, query, files, pages, lines] {
            if (weakSelf)
                weakSelf->showMatches(query, files, pages, lines);
        });
    });
}

// Runs on the main thread. If "tax" was searched and the field now holds "tax 2024", the answer
// for "tax" is dropped and the later search fills the list.
void MyDocument::showMatches(const QString& query, const QList<QString>& paths,
                             const QList<int>& pages, const QStringList& lines) {
    // An answer to an earlier query than the field holds now is dropped.
    if (query != searchField->text().simplified())
        return;
    searchResults->clear();
    matchTargets_.clear();
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString name = displayName(QFileInfo(paths[i]).fileName());
        auto* item = new QListWidgetItem(
            QStringLiteral("%1 — page %2\n%3").arg(name).arg(pages[i] + 1).arg(lines[i]));
        item->setData(Qt::AccessibleTextRole, item->text());
        searchResults->addItem(item);
        // Appended in step with the item, since openMatch finds the target by row number. The page
        // stays 0-based here, while the text above shows it plus one.
        matchTargets_.append({paths[i], pages[i]});
    }
    if (paths.isEmpty())
        searchResults->addItem(QStringLiteral("No document holds those words"));
    // The results lie on the same rectangle as the list and the empty picture, so the other two
    // have to be hidden.
    searchResults->show();
    MyDocTableview->hide();
    NoData->hide();
}

void MyDocument::presentPreview(const QString& title, std::shared_ptr<PdfDocument> document,
                                int page) {
    // Checked before the preview is created, which otherwise would have no owner.
    Navigator* nav = navigator();
    if (!nav)
        return;
    QPointer<MyDocument> weakSelf(this);
    auto* preview = new DocumentPreview(title, std::move(document), [weakSelf] {
        if (weakSelf)
            weakSelf->dismissPreview();
    });
    // The first page needs no jump, so 0 also works as "no particular page". The document was set
    // in the preview's constructor, so its pages are known by now.
    if (page > 0)
        preview->view->goToPage(page);
    nav->present(preview, PresentationStyle::Modal, true);
}

void MyDocument::openFile(const QString& path) {
    QString problem;
    const auto document = PdfDocument::open(path, &problem);
    if (!document) {
        // The two-argument arg() fills both places in a single pass, so a file name that contains
        // "%2" is left as it is.
        PhotoPdfFlow::presentOkAlert(
            navigator(), QStringLiteral("Error"),
            QStringLiteral("%1 could not be opened: %2").arg(QFileInfo(path).fileName(), problem));
        return;
    }
    presentPreview(QFileInfo(path).fileName(), document);
}

void MyDocument::makePdfFromPictures(const QStringList& paths) {
    QList<PhotoPickerResult> pictures;
    for (const QString& path : paths)
        pictures.append(PhotoPickerResult{path});
    // With no pictures there is nothing to name, so the question is not asked.
    if (pictures.isEmpty())
        return;
    // The name is stamped when "Save" is pressed, by this screen's clock while it lives.
    QPointer<MyDocument> weakSelf(this);
    PhotoPdfFlow::askForName(
        navigator(),
        [weakSelf] { return weakSelf ? weakSelf->now() : QDateTime::currentDateTime(); }, pictures);
}

void MyDocument::dismissPreview() {
    if (Navigator* nav = navigator())
        nav->dismiss(true);
}

// The row is checked against the files as they are now. Path and anchor are fetched before the
// work is put off, because a reload could shift the rows; the anchor is held weakly since its cell
// may be deleted by then.
void MyDocument::ShareBtn(int tag) {
    if (tag < 0 || tag >= pdfFiles.size() || !services() || !services()->shareSheet)
        return;
    const QString path = pdfFiles[tag].url.toLocalFile();
    QPointer<MyDocument> weakSelf(this);
    QPointer<QWidget> anchor = tag < cells_.size() ? cells_[tag]->ShareBtn : nullptr;
    Dispatch::onMain([weakSelf, anchor, path] {
        if (weakSelf && weakSelf->navigator())
            weakSelf->services()->shareSheet->present(weakSelf->navigator(), anchor,
                                                      ShareItem::file(path));
    });
}

void MyDocument::EditBtn(int tag) {
    // The navigator is part of the check, so no editor is made that could not be shown.
    if (tag < 0 || tag >= pdfFiles.size() || !navigator())
        return;
    Screen* editor = storyboard()->instantiate(QStringLiteral("PDFEditVC"));
    if (!editor)
        return;
    // Set before the push, so the editor can find its file as soon as it loads. The property name
    // is the agreement between the two screens; nothing checks its spelling at build time.
    editor->setProperty("pdfURL", pdfFiles[tag].url);
    navigator()->push(editor, true);
}

// The file goes first and the row only after that worked, so a file that cannot be deleted stays
// in the list. The removal is final, not a move to the trash, and no question is asked here.
void MyDocument::deleteRow(int row) {
    if (row < 0 || row >= pdfFiles.size())
        return;
    QFile file(pdfFiles[row].url.toLocalFile());
    if (!file.remove()) {
        Log::line(QStringLiteral("Error deleting file:"), file.errorString());
        return;
    }
    // Taken out of the list by hand so the row disappears at once, without waiting for the folder
    // watch and its timer.
    pdfFiles.removeAt(row);
    rebuildRows();
}

void MyDocument::BackBtn() {
    if (navigator())
        navigator()->pop(true);
}

// Stacks header, search field, list and banner. With no insets the header covers 4 to 59, the
// field starts at 64 and the list at 110. A hidden banner counts as height 0 and leaves its room
// to the list: at a height of 844 with a bottom inset of 34 and a 50-point banner, the list is 844
// - 110 - 34 - 50 = 650 high.
void MyDocument::layoutBanner() {
    const int foot = safeAreaInsets().bottom();
    const int banner = vwBannerAds->isVisibleTo(this) ? vwBannerAds->height() : 0;
    vwBannerAds->setGeometry(0, height() - foot - banner, width(), banner);
    const int top = safeAreaInsets().top();
    header_->setGeometry(0, top + 4, width(), kHeaderHeight);
    searchField->setGeometry(16, header_->geometry().bottom() + 1 + 4, width() - 32, 38);
    const int listTop = searchField->geometry().bottom() + 1 + 8;
    const QRect list(0, listTop, width(), height() - listTop - foot - banner);
    MyDocTableview->setGeometry(list);
    searchResults->setGeometry(list);
    // The area ends 80 points higher than the list, which lifts the centred picture by 40.
    NoData->setGeometry(list.adjusted(0, 0, 0, -80));
}

void MyDocument::resizeEvent(QResizeEvent* event) {
    layoutBanner();
    Screen::resizeEvent(event);
}

void MyDocument::paintEvent(QPaintEvent*) {
    Theme::paintScreenBackground(this);
}

// ---- cell

MyDocumentCell::MyDocumentCell(QWidget* parent) : QWidget(parent) {
    setFixedHeight(kRowHeight);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);

    // Created before content_ and so below it in the stacking order: the button is uncovered as
    // the content slides to the left.
    deleteBtn = new QPushButton(QStringLiteral("Delete"), this);
    deleteBtn->setObjectName(QStringLiteral("deleteBtn"));
    deleteBtn->setStyleSheet(QStringLiteral(
        "QPushButton { background: #E04444; color: white; border: none; border-radius: 14px;"
        " font-size: 15px; font-weight: 600; }"));
    deleteBtn->setIcon(Images::icon(QStringLiteral("trash"), QSize(18, 18), QColor(Qt::white)));
    deleteBtn->hide();
    // The row is read at the moment of the click, so a cell reused for another file reports its
    // present row.
    connect(deleteBtn, &QPushButton::clicked, this, [this] { Q_EMIT deleteTapped(tag_); });

    content_ = new QWidget(this);
    content_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* row = new QHBoxLayout(content_);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(6);
    FileFormateimg = newLabel(content_);
    FileFormateimg->setFixedSize(44, 44);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    formateLbl = newLabel(content_);
    formateLbl->setObjectName(QStringLiteral("formateLbl"));
    formateLbl->setFont(Theme::font(16, QFont::DemiBold));
    formateLbl->setStyleSheet(QStringLiteral("color: #14151F;"));
    TimeDateSizeLbl = newLabel(content_);
    TimeDateSizeLbl->setObjectName(QStringLiteral("TimeDateSizeLbl"));
    TimeDateSizeLbl->setFont(Theme::font(12));
    TimeDateSizeLbl->setStyleSheet(QStringLiteral("color: #6B6E80;"));
    for (QLabel* label : {formateLbl, TimeDateSizeLbl}) {
        label->setMinimumWidth(0);
        // With the Ignored policy a long name does not ask for more width; the layout sets the
        // width and the text is cut to fit. It also keeps the new text set by fitTexts from
        // causing another change of width.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    texts->addStretch(1);
    texts->addWidget(formateLbl);
    texts->addWidget(TimeDateSizeLbl);
    texts->addStretch(1);
    for (QLabel* label : {formateLbl, TimeDateSizeLbl}) {
        // Presses on the texts and the picture fall through to the content and from there to the
        // cell, which tells a tap from a swipe. The two small buttons take their own clicks, so
        // pressing them does not open the file.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->installEventFilter(this); // their texts are fitted to each width they get
    }
    FileFormateimg->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto smallButton = [this](const char* symbol, const char* name) {
        auto* b = new QPushButton(content_);
        b->setObjectName(QLatin1String(name));
        b->setIcon(
            Images::icon(QString::fromLatin1(symbol), QSize(20, 20), QColor(0x5B, 0x5F, 0xEF)));
        b->setIconSize(QSize(18, 18));
        b->setFixedSize(34, 34);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(
            QStringLiteral("QPushButton { background: #F0F0FD; border: none; border-radius: 17px; }"
                           "QPushButton:pressed { background: #DCDDFB; }"));
        return b;
    };
    EditBtn = smallButton("square.and.pencil", "EditBtn");
    ShareBtn = smallButton("square.and.arrow.up", "ShareBtn");
    connect(EditBtn, &QPushButton::clicked, this, [this] { Q_EMIT editTapped(tag_); });
    connect(ShareBtn, &QPushButton::clicked, this, [this] { Q_EMIT shareTapped(tag_); });
    row->addWidget(FileFormateimg);
    row->addSpacing(4);
    row->addLayout(texts, 1);
    row->addWidget(EditBtn);
    row->addWidget(ShareBtn);
}

// Must reset whatever depends on the file, because cells are reused. The uncut texts are kept in
// members, since the labels may hold only shortened ones.
void MyDocumentCell::configure(const DocumentFile& file, int row) {
    tag_ = row;
    const QString name = file.url.fileName();
    const QString shown = MyDocument::displayName(name);
    shownName_ = shown;
    dateSizeLine_ = MyDocument::dateSizeLine(file.date, file.size);
    // elideName takes the full name back from this tooltip, so the uncut text belongs here.
    formateLbl->setToolTip(shown);
    TimeDateSizeLbl->setToolTip(dateSizeLine_);
    fitTexts();
    if (auto icon = Images::named(MyDocument::iconName(name), QSize(44, 44)))
        FileFormateimg->setPixmap(QPixmap::fromImage(*icon));
    // The file's name is part of each label, so a screen reader can tell the Edit, Share and
    // Delete buttons of different rows apart.
    setAccessibleName(shown);
    EditBtn->setAccessibleName(QStringLiteral("Edit ") + shown);
    ShareBtn->setAccessibleName(QStringLiteral("Share ") + shown);
    deleteBtn->setAccessibleName(QStringLiteral("Delete ") + shown);
    // Closes a delete button left open, which would otherwise now stand beside a different file.
    showDelete(false);
}

// Sets one of the two resting positions, 0 or -88; positions in between exist only during a drag.
void MyDocumentCell::showDelete(bool shown) {
    revealed_ = shown;
    offset_ = shown ? -kDeleteWidth : 0;
    deleteBtn->setVisible(shown);
    placeContent();
}

// In a cell 400 wide the button covers 320 to 400, and the opened content ends at 312, which
// leaves a gap of 8. The repaint is needed because the card is drawn by the cell and not by
// content_.
void MyDocumentCell::placeContent() {
    content_->setGeometry(int(offset_), 0, width(), height());
    deleteBtn->setGeometry(width() - kDeleteWidth + 8, 4, kDeleteWidth - 8, height() - 8);
    update();
}

// The name gives way in its middle, and the date gives way before the size does: "262 KB"
// is never cut to "262 KE".
bool MyDocumentCell::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && (watched == formateLbl || watched == TimeDateSizeLbl))
        fitTexts();
    return QWidget::eventFilter(watched, event);
}

void MyDocumentCell::fitTexts() {
    const QFontMetrics nameMetrics = formateLbl->fontMetrics();
    formateLbl->setText(
        nameMetrics.elidedText(shownName_, Qt::ElideMiddle, std::max(formateLbl->width(), 1)));
    const QFontMetrics lineMetrics = TimeDateSizeLbl->fontMetrics();
    const int room = std::max(TimeDateSizeLbl->width(), 1);
    QString line = dateSizeLine_;
    const qsizetype cut = line.lastIndexOf(QStringLiteral(" • "));
    // Only a line that is too long is split. The size keeps its separator and its full width, and
    // the date gets the rest: with room for 150 and a size part of 60, the date is cut to 90.
    if (lineMetrics.horizontalAdvance(line) > room && cut > 0) {
        const QString size = line.mid(cut);
        line = lineMetrics.elidedText(line.left(cut), Qt::ElideRight,
                                      room - lineMetrics.horizontalAdvance(size)) +
               size;
    }
    // Changes nothing if the line fits by now. When even the size is too wide, the cut is made on
    // the left, so the unit at the end survives.
    TimeDateSizeLbl->setText(lineMetrics.elidedText(line, Qt::ElideLeft, room));
}

void MyDocumentCell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeContent();
    elideName();
}

void MyDocumentCell::elideName() {
    // The name gets the room the buttons leave; long names lose their middle.
    const int room = qMax(40, width() - 12 - 44 - 10 - 2 * 34 - 2 * 6 - 8);
    formateLbl->setText(
        formateLbl->fontMetrics().elidedText(formateLbl->toolTip(), Qt::ElideMiddle, room));
}

void MyDocumentCell::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    dragged_ = false;
    // The current offset is subtracted, so the later difference is the new offset itself and not
    // just the distance moved. On an open row, a press at 300 stores 388, and without movement the
    // difference is -88, where the card already is.
    pressAt_ = event->position() - QPointF(offset_, 0);
}

void MyDocumentCell::mouseMoveEvent(QMouseEvent* event) {
    if (!pressed_)
        return;
    const qreal dx = event->position().x() - pressAt_.x();
    // A drag begins 6 points away from the resting position, so a slightly unsteady tap still
    // counts as a tap. After that the check is skipped, and the card also follows small movements
    // back.
    if (!dragged_ && qAbs(dx - (revealed_ ? -kDeleteWidth : 0)) < 6)
        return;
    dragged_ = true;
    // The card cannot go right of its closed place, and to the left it stops at 88 * 1.4 = 123.2,
    // a little past the button.
    offset_ = qBound<qreal>(-kDeleteWidth * 1.4, dx, 0);
    deleteBtn->setVisible(offset_ < 0);
    placeContent();
}

void MyDocumentCell::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_)
        return QWidget::mouseReleaseEvent(event);
    pressed_ = false;
    if (dragged_) {
        // Past half the button it stays open, as a phone's swipe does.
        showDelete(offset_ < -kDeleteWidth / 2);
        return;
    }
    // A tap on an open row only closes it; the file is opened by the next tap.
    if (revealed_) {
        showDelete(false);
        return;
    }
    Q_EMIT tapped(tag_);
}

// The keys offer what the mouse does. Delete or Backspace first uncovers the button and deletes
// only on a second press, so one stray key removes nothing.
void MyDocumentCell::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        Q_EMIT tapped(tag_);
        return;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (revealed_)
            Q_EMIT deleteTapped(tag_);
        else
            showDelete(true);
        return;
    case Qt::Key_Escape:
        // Escape is used up only when there is something to close; otherwise it goes on to the
        // base class, and from there a parent can act on it.
        if (revealed_) {
            showDelete(false);
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void MyDocumentCell::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    // Choosing the menu entry is already deliberate, so this way skips the step of uncovering the
    // button.
    menu.addAction(QStringLiteral("Delete"), this, [this] { Q_EMIT deleteTapped(tag_); });
    menu.exec(event->globalPos());
}

void MyDocumentCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Both side edges move by the offset, so the card slides along with content_ and keeps its
    // width.
    QRectF card = QRectF(rect()).adjusted(offset_, 0, offset_, -2);
    Theme::paintCard(p, card, 16);
    // The ring appears only during keyboard use, so a click that gives the cell focus does not
    // draw it. It is drawn one point inside the card because half of the 2-point pen falls outside
    // its path.
    if (hasFocus() && Theme::keyboardNavigation()) {
        p.setPen(QPen(Theme::brandStart, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(card.adjusted(1, 1, -1, -1), 16, 16);
    }
}
