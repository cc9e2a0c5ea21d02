/*
 * Lists the stored scans that match the search text and lets the person act on, copy, share,
 * delete or export them. A list row is a position in shown_, which holds indexes into the shared
 * ScanHistory; entryOf turns one into the other, and reload rebuilds rows and indexes together
 * after a search, a deletion or a return to the screen. Clicks, keys, swipes and the context menu
 * end in the same row methods, which take a row and not a history index. Problems from the history
 * come back as text and are shown through tell.
 */
#include "HistoryVC.h"

#include "ScanHistory.h"
#include "ScannerServices.h"
#include "components/Services.h"
#include "platform/Alert.h"
#include "platform/AtomicFile.h"
#include "platform/Locations.h"
#include "platform/Navigator.h"
#include "platform/Pasteboard.h"
#include "platform/ShareSheet.h"
#include "platform/Storyboard.h"
#include "ui/Theme.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* smallButton(const QString& title, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(36);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: #5B5FEF; background: white; border: 1px solid #DCDDF5;"
                       " border-radius: 12px; font-size: 14px; font-weight: 600; padding: 0 10px; }"
                       "QPushButton:pressed { background: #EEEEFC; }"
                       "QPushButton:focus { border: 2px solid #5B5FEF; }"));
    return button;
}

// A row's text: the code's first line, then its kind, where it came from and when.
QString rowText(const ScanRecord& r) {
    // A code may hold several lines, but the list gives its rows one common height, so just the
    // part before the first line break is shown here. The tooltip carries the whole text.
    QString first = r.text.section(QLatin1Char('\n'), 0, 0);
    // A first line of 80 characters stays as it is; one of 81 is cut to 79 and an ellipsis, 80 in
    // all.
    if (first.size() > 80)
        first = first.left(79) + QChar(0x2026);
    return first + QLatin1Char('\n') + r.kind + QStringLiteral(" · ") + r.source +
           QStringLiteral(" · ") +
           r.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

// Builds the widgets and their connections only. The rows come from reload, which viewWillAppear
// runs.
HistoryVC::HistoryVC() {
    setObjectName(QStringLiteral("HistoryVC"));
    const auto [column, header] = Theme::pushedScreenLayout(QStringLiteral("History"), this);
    connect(header.backButton, &QPushButton::clicked, this, [this] {
        if (navigator())
            navigator()->pop(true);
    });

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 16);
    body->setSpacing(10);
    searchField_ = new QLineEdit(this);
    searchField_->setObjectName(QStringLiteral("searchField"));
    searchField_->setAccessibleName(QStringLiteral("Search history"));
    searchField_->setPlaceholderText(QStringLiteral("Search"));
    searchField_->setClearButtonEnabled(true);
    searchField_->setFixedHeight(40);
    searchField_->setStyleSheet(QStringLiteral(
        "QLineEdit { background: white; border: 1px solid #DCDDF5; border-radius: 12px;"
        " padding: 0 10px; font-size: 15px; } QLineEdit:focus { border: 2px solid #5B5FEF; }"));
    connect(searchField_, &QLineEdit::textChanged, this, &HistoryVC::search);
    body->addWidget(searchField_);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("historyList"));
    list_->setAccessibleName(QStringLiteral("Scanned codes"));
    list_->setIconSize(QSize(44, 44));
    list_->setWordWrap(false);
    list_->setTextElideMode(Qt::ElideRight);
    // The view measures one row and reuses its size for the others, which keeps a long list quick.
    // This holds because rowText gives its rows the same two-line shape.
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_->setStyleSheet(QStringLiteral(
        "QListWidget { background: white; border: none; border-radius: 16px; font-size: 14px; }"
        "QListWidget::item { padding: 6px; border-bottom: 1px solid #E8E9F1; color: #14151F; }"
        "QListWidget::item:selected { background: #EEEEFC; }"
        "QListWidget:focus { border: 2px solid #5B5FEF; }"));
    // Key events reach the list itself, mouse events its viewport, so eventFilter has to be
    // installed on both.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { actOn(list_->row(item)); });
    connect(list_, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A point below the last row has no item, which gives row -1, and then no menu opens. The
        // position is in the viewport's coordinates, as itemAt expects and as mapToGlobal is
        // called on.
        const int row = list_->row(list_->itemAt(at));
        if (row >= 0)
            showRowMenu(row, list_->viewport()->mapToGlobal(at));
    });
    body->addWidget(list_, 1);

    emptyLabel_ = Theme::bodyLabel(QString(), this);
    emptyLabel_->setObjectName(QStringLiteral("emptyLabel"));
    emptyLabel_->setTextFormat(Qt::PlainText);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setWordWrap(true);
    body->addWidget(emptyLabel_);

    keepHistory_ = new QCheckBox(QStringLiteral("Keep a history of scanned codes"), this);
    keepHistory_->setObjectName(QStringLiteral("keepHistory"));
    keepHistory_->setAccessibleName(QStringLiteral("Keep a history of scanned codes"));
    // The signal also fires when viewWillAppear changes the box from code; setOff then gets back
    // the value just read from the history.
    connect(keepHistory_, &QCheckBox::toggled, this,
            [](bool keep) { ScanHistory::standard().setOff(!keep); });
    body->addWidget(keepHistory_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    exportCsv_ = smallButton(QStringLiteral("Export CSV"), QStringLiteral("exportCsv"), this);
    exportJson_ = smallButton(QStringLiteral("Export JSON"), QStringLiteral("exportJson"), this);
    deleteAll_ = smallButton(QStringLiteral("Delete All"), QStringLiteral("deleteAll"), this);
    connect(exportCsv_, &QPushButton::clicked, this, [this] { exportAs(QStringLiteral("csv")); });
    connect(exportJson_, &QPushButton::clicked, this, [this] { exportAs(QStringLiteral("json")); });
    connect(deleteAll_, &QPushButton::clicked, this, &HistoryVC::deleteAll);
    buttons->addWidget(exportCsv_);
    buttons->addWidget(exportJson_);
    buttons->addWidget(deleteAll_);
    body->addLayout(buttons);
    column->addLayout(body, 1);
}

void HistoryVC::viewWillAppear() {
    setNavigationBarHidden(true);
    ScanHistory& history = ScanHistory::standard();
    // The history is shared, so its switch and entries may have changed since the screen was last
    // in front; both are read again here.
    keepHistory_->setChecked(!history.isOff());
    reload();
    // Told once in the life of this screen object, so that coming back to it does not repeat the
    // same alert.
    if (!history.problem().isEmpty() && !reportedProblem_) {
        reportedProblem_ = true;
        tell(QStringLiteral("History"), history.problem());
    }
}

// The argument is not used: reload reads the text from the search field, so that a reload after a
// deletion keeps the same filter.
void HistoryVC::search(const QString&) {
    reload();
}

// Rebuilds shown_ and the rows in the same order, so that row n always stands for shown_[n].
// Anything that changes the history must call this before a row is used again, because the stored
// indexes may have shifted.
void HistoryVC::reload() {
    const ScanHistory& history = ScanHistory::standard();
    shown_ = history.search(searchField_->text());
    // Painting is held back until the rows are complete, so a long list is not redrawn as it fills
    // up.
    list_->setUpdatesEnabled(false);
    list_->clear();
    for (int index : shown_) {
        const ScanRecord& r = history.entries().at(index);
        auto* item = new QListWidgetItem(rowText(r));
        if (!r.thumbnail.isEmpty()) {
            auto icon = icons_.find(r.thumbnail);
            // A thumbnail that cannot be decoded is stored as an empty icon, so the next keystroke
            // finds it here and does not try to decode it again.
            if (icon == icons_.end()) {
                QImage thumbnail;
                thumbnail.loadFromData(r.thumbnail, "PNG");
                icon = icons_.insert(r.thumbnail, thumbnail.isNull()
                                                      ? QIcon()
                                                      : QIcon(QPixmap::fromImage(thumbnail)));
            }
            item->setIcon(*icon);
        }
        // A screen reader gets the kind and the full text in place of the shortened two-line row.
        item->setData(Qt::AccessibleTextRole, r.kind + QStringLiteral(": ") + r.text);
        item->setToolTip(r.text);
        list_->addItem(item);
    }
    list_->setUpdatesEnabled(true);
    const bool empty = shown_.isEmpty();
    emptyLabel_->setVisible(empty);
    // The list can be empty because nothing is stored or because the search matches nothing; the
    // history's own entries tell which of the two it is.
    emptyLabel_->setText(history.entries().isEmpty()
                             ? QStringLiteral("Codes you scan are listed here.")
                             : QStringLiteral("No scan matches your search."));
    // Exporting writes the rows shown, so it needs at least one. Delete All clears the whole
    // history, so it stays enabled even when the search matches nothing.
    exportCsv_->setEnabled(!empty);
    exportJson_->setEnabled(!empty);
    deleteAll_->setEnabled(!history.entries().isEmpty());
}

// Turns a list row into a history index, or -1 when there is no such row. With shown_ holding 7, 4
// and 2, row 1 gives 4 and row 3 gives -1. The row methods check for -1 before they touch the
// entries.
int HistoryVC::entryOf(int row) const {
    return row >= 0 && row < shown_.size() ? shown_[row] : -1;
}

// Passes the row's text to a QR scanner: through actRequested when one is connected, otherwise
// through a new scanner pushed on top of the history.
void HistoryVC::actOn(int row) {
    const int index = entryOf(row);
    if (index < 0)
        return;
    // Taken as a copy before the navigation below, so that what follows depends neither on the row
    // nor on the history's entries.
    const QString text = ScanHistory::standard().entries().at(index).text;
    // QRScanner connects this signal when it opens the history. Without a connection the emit
    // would reach nobody, so the branch is chosen by asking Qt.
    if (isSignalConnected(QMetaMethod::fromSignal(&HistoryVC::actRequested))) {
        // The scanner that opened the history acts on it, in front again.
        if (navigator())
            navigator()->pop(true);
        emit actRequested(text);
        return;
    }
    if (!storyboard() || !navigator())
        return;
    Screen* scanner = storyboard()->instantiate(QStringLiteral("QRScanner"));
    if (!scanner)
        return;
    // Opened to act on a text, the scanner needs no camera and says nothing about one.
    scanner->setProperty("openFile", true);
    navigator()->push(scanner, true);
    // The queued call runs from the event loop, after push has returned and the click has been
    // handled. The method is looked up by name at run time, so renaming actOn would still compile
    // here but the call would fail.
    QMetaObject::invokeMethod(scanner, "actOn", Qt::QueuedConnection, Q_ARG(QString, text));
}

void HistoryVC::copyRow(int row) {
    const int index = entryOf(row);
    if (index >= 0)
        ScannerServices::pasteboard(services())
            .setString(ScanHistory::standard().entries().at(index).text);
}

void HistoryVC::shareRow(int row) {
    const int index = entryOf(row);
    if (index < 0 || !services() || !services()->shareSheet)
        return;
    services()->shareSheet->present(
        navigator(), list_, ShareItem::plainText(ScanHistory::standard().entries().at(index).text));
}

void HistoryVC::deleteRow(int row) {
    const int index = entryOf(row);
    if (index < 0)
        return;
    // remove takes the history's index, not the row. From here on the indexes in shown_ may be out
    // of date, hence the reload straight after, even when a problem came back.
    const QString problem = ScanHistory::standard().remove(index);
    reload();
    // Selects the row that moved into the gap, so that Delete can be pressed again and again.
    // Deleting row 4 of five rows leaves four and selects row 3; deleting the only row gives -1,
    // which selects none.
    list_->setCurrentRow(std::min(row, list_->count() - 1));
    if (!problem.isEmpty())
        tell(QStringLiteral("Error"), problem);
}

// Asks first. The history is cleared in the alert's action, not before this method returns to its
// caller.
void HistoryVC::deleteAll() {
    auto* alert = new AlertController(QStringLiteral("Delete All Scans?"),
                                      QStringLiteral("Every code in the history is removed. "
                                                     "This cannot be undone."));
    // The action runs later, when the screen may already be gone, so it holds a guarded pointer
    // and checks it.
    QPointer<HistoryVC> self(this);
    alert->addAction(QStringLiteral("Delete All"), AlertController::ActionStyle::Destructive,
                     [self] {
                         if (!self)
                             return;
                         const QString problem = ScanHistory::standard().clear();
                         self->reload();
                         if (!problem.isEmpty())
                             self->tell(QStringLiteral("Error"), problem);
                     });
    alert->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel);
    // With no navigator to hand the alert to, nothing else would free it.
    if (navigator())
        navigator()->presentAlert(alert);
    else
        delete alert;
}

// Writes the rows shown, in their order, to a temporary file and offers that file in the share
// sheet. A search therefore narrows the export too. The file name depends on the format alone, so
// a second export in the same format goes to the same path.
void HistoryVC::exportAs(const QString& format) {
    const ScanHistory& history = ScanHistory::standard();
    const bool csv = format == QLatin1String("csv");
    const QByteArray bytes = csv ? history.toCsv(shown_) : history.toJson(shown_);
    const QString path = QDir(Locations::ensure(Locations::temporaryFolder()))
                             .filePath(QStringLiteral("scan-history.") + format);
    // The share sheet must not be offered a file that was not written, so a problem ends the
    // export here.
    if (const QString problem = AtomicFile::write(path, bytes); !problem.isEmpty()) {
        tell(QStringLiteral("Error"), problem);
        return;
    }
    if (services() && services()->shareSheet)
        services()->shareSheet->present(navigator(), csv ? exportCsv_ : exportJson_,
                                        ShareItem::file(path));
}

void HistoryVC::showRowMenu(int row, const QPoint& at) {
    QMenu menu(this);
    menu.setAccessibleName(QStringLiteral("Scan actions"));
    menu.addAction(QStringLiteral("Open"), this, [this, row] { actOn(row); });
    menu.addAction(QStringLiteral("Copy"), this, [this, row] { copyRow(row); });
    menu.addAction(QStringLiteral("Share"), this, [this, row] { shareRow(row); });
    menu.addAction(QStringLiteral("Delete"), this, [this, row] { deleteRow(row); });
    // exec returns when the menu has closed, and the chosen action runs before that. This is why
    // the menu can live on the stack and the captured row still matches the list.
    menu.exec(at);
}

void HistoryVC::tell(const QString& title, const QString& message) {
    auto* alert = new AlertController(title, message);
    alert->addAction(QStringLiteral("OK"));
    if (navigator())
        navigator()->presentAlert(alert);
    else
        delete alert;
}

// Adds keys and the swipe to the list. Returning true ends an event here, so that the list does
// not handle it a second time; everything not used goes on to Screen.
bool HistoryVC::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) &&
            list_->currentRow() >= 0) {
            deleteRow(list_->currentRow());
            return true;
        }
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            list_->currentRow() >= 0) {
            actOn(list_->currentRow());
            return true;
        }
        // The key comes without a pointer position, so the menu opens at the centre of the current
        // row.
        if (key->key() == Qt::Key_Menu && list_->currentRow() >= 0) {
            const QRect r = list_->visualItemRect(list_->currentItem());
            showRowMenu(list_->currentRow(), list_->viewport()->mapToGlobal(r.center()));
            return true;
        }
    }
    if (watched == list_->viewport()) {
        // The press is only noted and still goes on to the list, which needs it for selection and
        // clicks.
        if (event->type() == QEvent::MouseButtonPress)
            pressedAt_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        // A swipe to the left across a row deletes it, as on a phone.
        if (event->type() == QEvent::MouseButtonRelease) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            // The row is the one under the press, not the release, because the pointer may drift
            // into a neighbouring row on the way.
            const int row = list_->row(list_->itemAt(pressedAt_));
            // A swipe goes more than 80 pixels to the left and less than 24 up or down. From (200,
            // 50) to (100, 60) is 100 and 10 and deletes; from (200, 50) to (130, 50) is only 70
            // and is left to the list as an ordinary release.
            if (row >= 0 && pressedAt_.x() - at.x() > 80 &&
                std::abs(pressedAt_.y() - at.y()) < 24) {
                deleteRow(row);
                // The list must not see this release, or it could report a click as well and act
                // on a row after the deletion.
                return true;
            }
        }
    }
    return Screen::eventFilter(watched, event);
}
