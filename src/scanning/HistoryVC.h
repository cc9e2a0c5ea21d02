#pragma once

#include "platform/Screen.h"

#include <QHash>
#include <QIcon>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
struct ScanRecord;

// The scan history: the codes acted on, newest first, searched as one types. A row acts on
// its code again through the interpreter; copy, share and delete are on its context menu
// (Delete deletes, a swipe to the left too); the whole list goes out as CSV or JSON through
// the share sheet, or is deleted after asking.
class HistoryVC : public Screen {
    Q_OBJECT
public:
    HistoryVC();

    void viewWillAppear() override;

    void search(const QString& text);
    void actOn(int row);
    void copyRow(int row);
    void shareRow(int row);
    void deleteRow(int row);
    void deleteAll();
    void exportAs(const QString& format); // "csv" or "json"

    QListWidget* list() const { return list_; }
    QLineEdit* searchField() const { return searchField_; }
    QCheckBox* keepHistory() const { return keepHistory_; }

signals:
    // A row's text for the QR scanner that opened the history. With no scanner listening, a
    // row opens a scanner of its own to act on the text.
    void actRequested(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reload();
    void showRowMenu(int row, const QPoint& at);
    int entryOf(int row) const;
    void tell(const QString& title, const QString& message);

    QLineEdit* searchField_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    QCheckBox* keepHistory_ = nullptr;
    QPushButton* exportCsv_ = nullptr;
    QPushButton* exportJson_ = nullptr;
    QPushButton* deleteAll_ = nullptr;
    QList<int> shown_; // the history's indexes of the rows, in order
    // Thumbnails decoded once, by their bytes: a keystroke in the search lists thousands.
    QHash<QByteArray, QIcon> icons_;
    QPoint pressedAt_;
    bool reportedProblem_ = false;
};
