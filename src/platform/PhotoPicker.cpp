/*
 * Lets the user pick pictures from the photo library folder or through a file dialog. listFolder
 * builds one tile per file and queues its thumbnail; a tap goes through toggle, which edits
 * selected_, and refreshTiles then brings tiles, title and Add button into line with it. paths_
 * and tiles_ run in parallel, so one index serves both. Add, Cancel and Browse all end in finish,
 * which reports at most once. The results carry only paths, and each picture is read when
 * loadImage is called.
 */
#include "PhotoPicker.h"

#include "FileDialogs.h"
#include "TextLabel.h"

#include "Images.h"
#include "Locations.h"
#include "PdfDocument.h"
#include "PictureBytes.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr int kColumns = 3;
constexpr int kTile = 116;

const QStringList& pictureFilters() {
    static const QStringList filters = {
        QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
        QStringLiteral("*.gif"), QStringLiteral("*.bmp"),  QStringLiteral("*.webp"),
        QStringLiteral("*.JPG"), QStringLiteral("*.JPEG"), QStringLiteral("*.PNG")};
    return filters;
}

// Gives a square of the asked side cut from the middle of the picture, or a null image when the
// file cannot be read or decoded.
QImage thumbnailOf(const QString& path, int side) {
    const std::optional<QByteArray> bytes = PictureBytes::readFile(path);
    if (!bytes)
        return {};
    PictureBytes::Reader mended(*bytes);
    // This refers to a member of mended, which must therefore outlive it.
    QImageReader& reader = mended.reader;
    reader.setAutoTransform(true);
    // Decode small: a cover of the square tile, not the whole photo. The tile is square,
    // so the scale is the same before and after the picture's turn.
    const QSize size = reader.size();
    // For a 4000 x 3000 photo and a side of 232 this is 309 x 232. A picture smaller than the tile
    // is decoded at its own size and enlarged below.
    const QSize scaled = size.scaled(side, side, Qt::KeepAspectRatioByExpanding);
    if (size.isValid() && !size.isEmpty() && scaled.width() < size.width())
        reader.setScaledSize(scaled);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    const QImage cover =
        image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // A cover 309 wide loses 38 columns on the left and 39 on the right.
    return cover.copy((cover.width() - side) / 2, (cover.height() - side) / 2, side, side);
}

// A square photo that shows, once ticked, a blue ring and its place in the order.
class PhotoTile : public QToolButton {
public:
    using QToolButton::QToolButton;
    // Place in the selection counted from 0, or -1 when not ticked; the badge shows it plus one.
    int order = -1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRect box = rect();
        p.fillRect(box, QColor(0xE8, 0xE9, 0xF1));
        if (!icon().isNull())
            p.drawPixmap(box, icon().pixmap(box.size()));
        if (order < 0) {
            p.setPen(QPen(QColor(255, 255, 255, 230), 1.5));
            p.setBrush(QColor(0, 0, 0, 40));
            p.drawEllipse(QRectF(box.width() - 30, 6, 24, 24));
            return;
        }
        p.setPen(QPen(QColor(0x5B, 0x5F, 0xEF), 4));
        p.setBrush(Qt::NoBrush);
        // The pen is 4 wide and centred on the line, so an inset of 2 keeps the whole ring inside
        // the tile.
        p.drawRect(QRectF(box).adjusted(2, 2, -2, -2));
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(QColor(0x5B, 0x5F, 0xEF));
        const QRectF badge(box.width() - 30, 6, 24, 24);
        p.drawEllipse(badge);
        QFont f = font();
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.drawText(badge, Qt::AlignCenter, QString::number(order + 1));
    }
};

const char* kStyle = R"(
QPushButton#pickerBar { background: transparent; border: none; color: #5B5FEF;
                        font-size: 17px; padding: 8px 6px; }
QPushButton#pickerBar:disabled { color: #B5B7C8; }
QPushButton#browseBtn { background: #FFFFFF; border: 1px solid #E8E9F1; border-radius: 12px;
                        color: #14151F; font-size: 15px; padding: 10px; }
QPushButton#browseBtn:pressed { background: #E9E9FD; }
QToolButton { border: none; background: #E8E9F1; border-radius: 6px; }
QToolButton:checked { border: 3px solid #5B5FEF; }
)";
} // namespace

// Runs done inside the background job and does not pass it on to the main queue, so a caller that
// touches widgets has to switch threads itself. A file that cannot be read gives none.
void PhotoPickerResult::loadImage(std::function<void(std::optional<Image>)> done) const {
    // The job gets its own copy of the path, because this result may be gone by the time it runs.
    const QString file = path;
    Dispatch::onGlobal([file, done = std::move(done)] {
        const auto loaded = PdfPictures::readPictureFile(file);
        if (!loaded) {
            done(std::nullopt);
            return;
        }
        done(Image{loaded->picture, loaded->jpeg});
    });
}

PhotoPicker::PhotoPicker() {
    setStyleSheet(QString::fromLatin1(kStyle));
    folder_ = Locations::photoLibraryFolder();
    // The chooser is a replaceable function; browseTapped calls whatever is set here at that
    // moment.
    chooseFiles = [](QWidget* parent) {
        return FileDialogs::openPictures(parent, QStringLiteral("Choose Pictures"));
    };

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 16);
    column->setSpacing(10);

    auto* bar = new QHBoxLayout;
    cancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    cancelBtn->setObjectName(QStringLiteral("pickerBar"));
    cancelBtn->setAccessibleName(QStringLiteral("Cancel"));
    titleLabel_ = newLabel(QStringLiteral("Photos"), this);
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setStyleSheet(
        QStringLiteral("color: #14151F; font-size: 17px; font-weight: 600;"));
    addBtn = new QPushButton(QStringLiteral("Add"), this);
    addBtn->setObjectName(QStringLiteral("pickerBar"));
    addBtn->setAccessibleName(QStringLiteral("Add"));
    addBtn->setEnabled(false);
    bar->addWidget(cancelBtn);
    bar->addWidget(titleLabel_, 1);
    bar->addWidget(addBtn);
    column->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget"
                                         " { background: transparent; }"));
    // Has no parent yet: setWidget below hands it to the scroll area, which then owns it.
    grid_ = new QWidget;
    gridLayout_ = new QGridLayout(grid_);
    gridLayout_->setContentsMargins(0, 0, 0, 0);
    gridLayout_->setSpacing(4);
    gridLayout_->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    scroll->setWidget(grid_);
    column->addWidget(scroll, 1);

    emptyLabel_ = newLabel(
        QStringLiteral("No photos in your library yet.\nBrowse your files to pick pictures."),
        this);
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setWordWrap(true);
    emptyLabel_->setStyleSheet(QStringLiteral("color: #6B6E80; font-size: 15px;"));
    emptyLabel_->hide();
    // Has the same stretch as the scroll area, and listFolder shows just one of the two, so
    // whichever is visible fills the middle.
    column->addWidget(emptyLabel_, 1);

    browseBtn = new QPushButton(QStringLiteral("Browse Files…"), this);
    browseBtn->setObjectName(QStringLiteral("browseBtn"));
    browseBtn->setAccessibleName(QStringLiteral("Browse Files"));
    browseBtn->setIcon(Images::icon(QStringLiteral("folder"), QSize(18, 18)));
    column->addWidget(browseBtn);

    connect(cancelBtn, &QPushButton::clicked, this, [this] { cancelTapped(); });
    connect(addBtn, &QPushButton::clicked, this, [this] { addTapped(); });
    connect(browseBtn, &QPushButton::clicked, this, [this] { browseTapped(); });
}

PhotoPicker::~PhotoPicker() {
    // Jobs still waiting need not decode anything. One that is already running holds only a path
    // and a weak tile pointer, not the picker.
    thumbnails_.cancelAll();
}

void PhotoPicker::viewDidLoad() {
    listFolder();
}

// Meant to run once: paths_ is rebuilt but tiles_ only grows, and refreshTiles pairs the two by
// index.
void PhotoPicker::listFolder() {
    QDir dir(folder_);
    QFileInfoList entries =
        dir.entryInfoList(pictureFilters(), QDir::Files | QDir::Readable, QDir::NoSort);
    // Newest first; files with equal times keep the order in which the folder listed them.
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() > b.lastModified();
    });
    paths_.clear();
    for (const QFileInfo& info : entries)
        paths_ << info.absoluteFilePath();

    for (int i = 0; i < paths_.size(); ++i) {
        auto* tile = new PhotoTile(grid_);
        tile->setCheckable(true);
        tile->setFixedSize(kTile, kTile);
        tile->setIconSize(QSize(kTile - 6, kTile - 6));
        tile->setAccessibleName(QFileInfo(paths_[i]).fileName());
        tile->setObjectName(QStringLiteral("photo_%1").arg(i));
        connect(tile, &QToolButton::clicked, this, [this, i] { toggle(i); });
        // Tile 7 lands in row 2, column 1, both counted from 0.
        gridLayout_->addWidget(tile, i / kColumns, i % kColumns);
        tiles_ << tile;
        QPointer<QToolButton> weakTile(tile);
        const QString path = paths_[i];
        thumbnails_.add([weakTile, path](const OperationQueue::Token& cancelled) {
            // Checked once, before the costly read; a decode that has begun runs to its end.
            if (*cancelled)
                return;
            const QImage thumb = thumbnailOf(path, kTile * 2);
            // QPixmap belongs to the GUI thread, so the job delivers a QImage and the conversion
            // waits until here. The tile may have been deleted meanwhile.
            Dispatch::onMain([weakTile, thumb] {
                if (weakTile && !thumb.isNull())
                    weakTile->setIcon(QIcon(QPixmap::fromImage(thumb)));
            });
        });
    }
    emptyLabel_->setVisible(paths_.isEmpty());
    // setWidget put the grid inside the scroll area's viewport, so its grandparent is the scroll
    // area itself.
    grid_->parentWidget()->parentWidget()->setVisible(!paths_.isEmpty());
    refreshTiles();
}

// Ticks or unticks one picture. Unticking the first of three moves the other two up to 1 and 2. A
// limit of 0 or less means no limit.
void PhotoPicker::toggle(int index) {
    if (index < 0 || index >= paths_.size())
        return;
    const QString& path = paths_[index];
    if (selected_.contains(path))
        selected_.removeAll(path);
    else if (selectionLimit == 1)
        selected_ = QStringList{path}; // one picture: a tap on another moves the tick
    else if (selectionLimit <= 0 || selected_.size() < selectionLimit)
        selected_ << path;
    // Needed even when the limit refused the tap: the click has already flipped the button's
    // checked state, and this sets it back from selected_.
    refreshTiles();
}

void PhotoPicker::refreshTiles() {
    for (int i = 0; i < tiles_.size(); ++i) {
        // indexOf gives -1 for a picture that is not selected, which is also the tile's unticked
        // value.
        const int order = int(selected_.indexOf(paths_[i]));
        tiles_[i]->setChecked(order >= 0);
        // The number says in which order the pages will come.
        static_cast<PhotoTile*>(tiles_[i])->order = order;
        // A tile that only gets a new number stays checked, so setChecked alone would not repaint
        // it.
        tiles_[i]->update();
    }
    addBtn->setEnabled(!selected_.isEmpty());
    addBtn->setText(selected_.isEmpty() ? QStringLiteral("Add")
                                        : QStringLiteral("Add (%1)").arg(selected_.size()));
    titleLabel_->setText(selected_.isEmpty() ? QStringLiteral("Photos")
                                             : QStringLiteral("%1 Selected").arg(selected_.size()));
}

void PhotoPicker::addTapped() {
    finish(selected_);
}

void PhotoPicker::cancelTapped() {
    // An empty list of results is how the receiver learns of a cancel.
    finish({});
}

void PhotoPicker::browseTapped() {
    if (!chooseFiles)
        return;
    QStringList chosen = chooseFiles(window());
    // Nothing chosen in the dialog leaves the picker open with its ticks unchanged.
    if (chosen.isEmpty())
        return;
    // Keeps the first ones: five files under a limit of 3 become the first three.
    if (selectionLimit > 0 && chosen.size() > selectionLimit)
        chosen = chosen.mid(0, selectionLimit);
    // The chosen files go out alone; pictures ticked in the grid are not added to them.
    finish(chosen);
}

// The results keep the order of the paths, which for ticked pictures is the order of ticking.
void PhotoPicker::finish(const QStringList& paths) {
    if (finished_)
        return;
    // Set before the callback, so a second tap, or a call made from within the callback, has no
    // effect.
    finished_ = true;
    thumbnails_.cancelAll();
    QList<PhotoPickerResult> results;
    for (const QString& path : paths)
        results.append(PhotoPickerResult{path});
    // Comes last, so finish does nothing more with the picker once the receiver has been told.
    if (didFinishPicking)
        didFinishPicking(results);
}

void PhotoPicker::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The scroll area and its contents are transparent, so this colour shows between the tiles.
    p.fillRect(rect(), QColor(0xF6, 0xF6, 0xFB));
}
