#pragma once

#include "Dispatch.h"
#include "Screen.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

// A picture the user picked; its picture is loaded on request.
struct PhotoPickerResult {
    QString path;

    struct Image {
        QImage picture;
        QByteArray jpeg; // the file's own JPEG bytes when they show these pixels
    };
    // Loads the picture on the thread pool; `done` runs on that worker thread, with none
    // when the file is not a readable picture. Loads of several results finish in any
    // order.
    void loadImage(std::function<void(std::optional<Image>)> done) const;
};

// The photo picker: thumbnails of the photo library folder to tick, newest first, and
// "Browse Files…" for pictures anywhere else. It reports once, through
// `didFinishPicking` (an empty list when cancelled); whoever presented it dismisses it.
class PhotoPicker : public Screen {
    Q_OBJECT
public:
    PhotoPicker();
    ~PhotoPicker() override;

    // How many pictures may be ticked; 0 is no limit.
    int selectionLimit = 0;
    std::function<void(QList<PhotoPickerResult>)> didFinishPicking;
    // Asks for picture files elsewhere (a file dialog by default); empty when cancelled.
    std::function<QStringList(QWidget* parent)> chooseFiles;

    // The folder shown (the photo library folder unless set before the view loads).
    void setFolder(const QString& folder) { folder_ = folder; }
    QString folder() const { return folder_; }

    void viewDidLoad() override;

    // The pictures listed, in display order, and the ticked ones in the order ticked.
    QStringList listedPaths() const { return paths_; }
    QStringList selectedPaths() const { return selected_; }
    // Ticks or unticks the listed picture at `index` (a tap on its thumbnail).
    void toggle(int index);
    void addTapped();
    void cancelTapped();
    void browseTapped();

    QPushButton* addBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QPushButton* browseBtn = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void listFolder();
    void refreshTiles();
    void finish(const QStringList& paths);

    QString folder_;
    QStringList paths_;
    QStringList selected_;
    QList<QToolButton*> tiles_;
    QWidget* grid_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    QLabel* emptyLabel_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    OperationQueue thumbnails_{2};
    bool finished_ = false;
};
