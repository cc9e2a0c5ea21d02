#pragma once

#include "platform/HeightConstraint.h"
#include "platform/Screen.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class DocumentTextIndex;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class MyDocumentCell;
class PdfDocument;

// One PDF of the Documents folder as the library lists it.
struct DocumentFile {
    QUrl url;
    QDateTime date; // created
    qint64 size = 0;
};

// The document library: the PDFs of the Documents folder, newest first, to preview,
// share, edit or delete; or, with `pdfSelectionCallback` set, to pick one.
class MyDocument : public Screen {
    Q_OBJECT
public:
    MyDocument();
    ~MyDocument() override;

    void viewDidLoad() override;
    void viewWillAppear() override;

    // Set by a screen that wants a file picked: a row tap hands its URL back and closes.
    std::function<void(const QUrl&)> pdfSelectionCallback;
    QList<DocumentFile> pdfFiles;

    QScrollArea* MyDocTableview = nullptr;
    QLabel* NoData = nullptr;
    QPointer<QWidget> vwBannerAds;
    HeightConstraint vwBannerAdsHeight;
    QPushButton* backBtn = nullptr;

    // Reads the folder again and shows the result.
    void reloadList();
    // Watches the Documents folder, or while it is missing its nearest parent.
    void watchFolder();
    QList<MyDocumentCell*> cells() const { return cells_; }

    void ShareBtn(int tag);
    void EditBtn(int tag);
    void rowTapped(int row);
    // Removes the file of `row`; nothing changes (and the error is logged) when that fails.
    void deleteRow(int row);
    void BackBtn();
    void dismissPreview();

    // A PDF handed to the app from outside (its command line, a drop on the window) is
    // previewed where it lies: opening a file to look at it must not copy it into the
    // Documents folder. One that cannot be read says why.
    Q_INVOKABLE void openFile(const QString& path);
    // Pictures handed to the app become one PDF in the library, as picked photos do:
    // the naming dialog, then one page a picture in the order given.
    Q_INVOKABLE void makePdfFromPictures(const QStringList& paths);
    // The clock of the PDF names (tests set it).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // The rows' texts and icons, from a file name.
    static QString displayName(const QString& fileName);
    static QString iconName(const QString& fileName);
    static QString dateSizeLine(const QDateTime& date, qint64 size);
    // Sizes as a file count in KB or MB.
    static QString byteCount(qint64 bytes);
    // The PDFs of `folder` in display order; none when the folder cannot be listed.
    static std::optional<QList<DocumentFile>> listPdfFiles(const QString& folder,
                                                           QString* error = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildRows();
    void openPreview(const QUrl& url, int page = 0);
    void presentPreview(const QString& title, std::shared_ptr<PdfDocument> document, int page = 0);
    void layoutBanner();
    // Searches the documents' text for what the field holds, off the main thread; the
    // answer replaces the list while the field is not empty.
    void search();
    void showMatches(const QString& query, const QList<QString>& paths, const QList<int>& pages,
                     const QStringList& lines);

public:
    QPointer<QLineEdit> searchField;
    QPointer<QListWidget> searchResults;

private:
    std::shared_ptr<DocumentTextIndex> textIndex_;
    QTimer* searchSoon_ = nullptr;
    QList<std::pair<QString, int>> matchTargets_; // file and page of each result row
    bool openingMatch_ = false;

    QWidget* header_ = nullptr;
    QWidget* rows_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QList<MyDocumentCell*> cells_;
    QFileSystemWatcher* watcher_ = nullptr;
    QTimer* reloadSoon_ = nullptr;
};

// One row: icon, name, date and size, edit and share. Dragging it to the left uncovers
// its delete button; so do the Delete key and its context menu.
class MyDocumentCell : public QWidget {
    Q_OBJECT
public:
    explicit MyDocumentCell(QWidget* parent = nullptr);

    void configure(const DocumentFile& file, int row);
    int tag() const { return tag_; }

    QLabel* FileFormateimg = nullptr;
    QLabel* formateLbl = nullptr;
    QLabel* TimeDateSizeLbl = nullptr;
    QPushButton* EditBtn = nullptr;
    QPushButton* ShareBtn = nullptr;
    QPushButton* deleteBtn = nullptr;

    bool isDeleteShown() const { return revealed_; }
    void showDelete(bool shown);

Q_SIGNALS:
    void tapped(int row);
    void editTapped(int row);
    void shareTapped(int row);
    void deleteTapped(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeContent();
    void fitTexts();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void elideName();

    QWidget* content_ = nullptr;
    int tag_ = -1;
    QString shownName_;
    QString dateSizeLine_;
    bool revealed_ = false;
    bool pressed_ = false;
    bool dragged_ = false;
    QPointF pressAt_;
    qreal offset_ = 0;
};
