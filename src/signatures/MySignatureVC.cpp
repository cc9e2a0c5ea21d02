/*
 * Shows the saved signatures as a scrolling list of cards, each of which can be shared, deleted or
 * picked for the opener. Before each appearance it reloads the records into `signatures`, switches
 * between the list and the empty notice, and builds one cell per record; a deletion repeats the
 * last two steps after saving. Clicks carry a row number, which is checked against `signatures`,
 * while work that may finish later carries a copy of the record, since rows shift. Sharing goes
 * through a temporary copy of the PNG, removed once the share sheet is gone.
 */
#include "MySignatureVC.h"
#include "platform/TextLabel.h"

#include "ads/AdHooks.h"
#include "components/Services.h"
#include "platform/Alert.h"
#include "platform/AtomicFile.h"
#include "platform/Images.h"
#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/ShareSheet.h"
#include "ui/Theme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A 40 by 40 square with a radius of 20 gives a circle. The button has an icon and no text, so
// `name` has to serve both the screen reader and the tooltip.
QPushButton* rowButton(const QString& symbol, const QString& name, const QColor& tint,
                       QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setIcon(Images::icon(symbol, QSize(20, 20), tint));
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: #F2F2F8; border: none; border-radius: 20px; }"
                       "QPushButton:pressed { background: #E3E3EE; }"));
    return button;
}

// Copies the record's picture to the temporary folder under the signature's name, so what
// is shared carries that name. Empty on success, else why not.
QString makeShareCopy(const SignatureModel& record, const QString& target) {
    // The source is resolved before the target is touched, so a record with a refused path leaves
    // an earlier copy in place.
    const std::optional<QString> source = SignatureFiles::imageFile(record);
    if (!source)
        return QStringLiteral("the signature's file \"%1\" is not inside the Documents folder")
            .arg(record.imagePath);
    // The name becomes a file name: one that would leave the temporary folder is refused.
    if (!SignatureFiles::isBareFileName(QFileInfo(target).fileName()) ||
        QFileInfo(target).fileName() != record.name + QStringLiteral(".png"))
        return QStringLiteral("the name \"%1\" cannot be used as a file name").arg(record.name);
    // Only a checked target gets this far: for the name "a/b" the last part of the path is
    // "b.png", which differs from "a/b.png" and was refused above. A copy left by an earlier share
    // is removed first, and failing to do so ends the share.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return QStringLiteral("cannot replace %1").arg(target);
    QFile file(*source);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read %1: %2").arg(*source, file.errorString());
    // The stored bytes are passed on without decoding, so the shared PNG is the same as the saved
    // one. The write's own answer is returned, and an empty one means success here too.
    const QByteArray bytes = file.readAll();
    return AtomicFile::write(target, bytes);
}

} // namespace

// Lays the row out from left to right: picture, name, share, delete. The 64-pixel picture and the
// 10-pixel margins above and below it fill the fixed height of 84. The name's text and the click
// handlers are added by reloadData.
MySignatureCell::MySignatureCell(QWidget* parent) : QPushButton(parent) {
    setObjectName(reuseIdentifier);
    setFixedHeight(84);
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(14, 10, 14, 10);
    line->setSpacing(12);
    SignImg = newLabel(this);
    SignImg->setObjectName(QStringLiteral("SignImg"));
    SignImg->setFixedSize(64, 64);
    SignImg->setAlignment(Qt::AlignCenter);
    // Mouse events pass through the label to the cell, so a click on the picture counts as a click
    // on the row. The name label does the same, while the two buttons take their own clicks.
    SignImg->setAttribute(Qt::WA_TransparentForMouseEvents);
    SignImg->setStyleSheet(QStringLiteral("background: #F4F4FA; border-radius: 10px;"));
    if (auto picture = Images::named(QStringLiteral("Signature 1"), QSize(52, 52)))
        SignImg->setPixmap(QPixmap::fromImage(*picture));
    SignatureName = newLabel(this);
    SignatureName->setObjectName(QStringLiteral("SignatureName"));
    SignatureName->setFont(Theme::font(16, QFont::DemiBold));
    SignatureName->setStyleSheet(QStringLiteral("color: #14151F;"));
    SignatureName->setAttribute(Qt::WA_TransparentForMouseEvents);
    ShareBtn = rowButton(QStringLiteral("square.and.arrow.up"), QStringLiteral("Share signature"),
                         Theme::brandStart, this);
    ShareBtn->setObjectName(QStringLiteral("ShareBtn"));
    DeleteSign = rowButton(QStringLiteral("trash"), QStringLiteral("Delete signature"),
                           Theme::accentRed, this);
    DeleteSign->setObjectName(QStringLiteral("DeleteSign"));
    line->addWidget(SignImg);
    // The stretch of 1 gives the name the spare width, which keeps both buttons at the right edge.
    line->addWidget(SignatureName, 1);
    line->addWidget(ShareBtn);
    line->addWidget(DeleteSign);
}

// Replaces the push button's own drawing altogether, so no style frame or pressed look appears.
// The card is 81 pixels high in a row of 84, leaving 3 free at the bottom.
void MySignatureCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    Theme::paintCard(p, QRectF(rect()).adjusted(0, 0, 0, -3), 16);
}

// Builds the widgets without reading any records. The list and the empty notice both sit in the
// column with a stretch of 1, and updateNoData shows one of them at a time.
MySignatureVC::MySignatureVC() {
    const auto [column, header] = Theme::pushedScreenLayout(QStringLiteral("My Signatures"), this);
    backButton = header.backButton;
    connect(backButton, &QPushButton::clicked, this, &MySignatureVC::BackBtn);
    column->addSpacing(16);

    MySignatureTableview = new QScrollArea(this);
    MySignatureTableview->setObjectName(QStringLiteral("MySignatureTableview"));
    MySignatureTableview->setWidgetResizable(true);
    MySignatureTableview->setFrameShape(QFrame::NoFrame);
    MySignatureTableview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MySignatureTableview->setStyleSheet(QStringLiteral("background: transparent;"));
    rowsHost_ = new QWidget;
    rowsHost_->setObjectName(QStringLiteral("rows"));
    rows_ = new QVBoxLayout(rowsHost_);
    rows_->setContentsMargins(16, 4, 16, 16);
    rows_->setSpacing(12);
    // This stretch has to stay last: reloadData inserts the cells before it, so a short list sits
    // at the top instead of spreading over the height.
    rows_->addStretch(1);
    // The scroll area takes ownership of the host, which was made without a parent.
    MySignatureTableview->setWidget(rowsHost_);
    column->addWidget(MySignatureTableview, 1);

    // Shown instead of the list when there is nothing to list.
    auto* noData = new QWidget(this);
    noData->setObjectName(QStringLiteral("NoData"));
    auto* empty = new QVBoxLayout(noData);
    empty->setContentsMargins(40, 0, 40, 80);
    // One part of the spare height goes above the notice and two parts below, so it sits higher
    // than the middle.
    empty->addStretch(1);
    auto* glyph = newLabel(noData);
    glyph->setAlignment(Qt::AlignCenter);
    if (auto picture =
            Images::tinted(QStringLiteral("signature"), QSize(72, 72), QColor(0xB4, 0xB6, 0xCC)))
        glyph->setPixmap(QPixmap::fromImage(*picture));
    empty->addWidget(glyph);
    auto* heading = Theme::titleLabel(QStringLiteral("No signatures yet"), noData, 20);
    empty->addWidget(heading);
    empty->addWidget(
        Theme::bodyLabel(QStringLiteral("Signatures you draw and save appear here."), noData));
    empty->addStretch(2);
    NoData = noData;
    column->addWidget(noData, 1);

    vwBannerAds = new QWidget(this);
    vwBannerAds->setObjectName(QStringLiteral("vwBannerAds"));
    vwBannerAdsHeight = HeightConstraint(vwBannerAds, 50);
    column->addWidget(vwBannerAds);
}

void MySignatureVC::paintEvent(QPaintEvent*) {
    Theme::paintScreenBackground(this);
}

// Null when there are no services. Loading and saving then both fall back to the standard store,
// so they keep working on the same list.
Preferences* MySignatureVC::store() const {
    return services() ? services()->preferences : nullptr;
}

void MySignatureVC::viewDidLoad() {
    BannerAdManager::shared().loadBanner(this, vwBannerAds, vwBannerAdsHeight,
                                         bannerHostCompletion(vwBannerAds, vwBannerAdsHeight));
}

void MySignatureVC::viewWillAppear() {
    setHidesBackButton(true);
    setNavigationBarHidden(true);
    // Read again on each appearance, so a signature saved in the meantime is listed. The two calls
    // below work from `signatures` and must come after this.
    signatures = loadSignatures(store());
    updateNoData();
    reloadData();
}

// Has to run after `signatures` changes, or an emptied list would show a blank area instead of the
// notice.
void MySignatureVC::updateNoData() {
    NoData->setVisible(signatures.isEmpty());
    MySignatureTableview->setVisible(!signatures.isEmpty());
}

// A row without a cell gives nullptr. That includes the -1 that indexOf answers for a record no
// longer listed, which share relies on.
MySignatureCell* MySignatureVC::cellForRow(int row) const {
    return row >= 0 && row < cells_.size() ? cells_.at(row).data() : nullptr;
}

// Rebuilds every cell from `signatures`. The old ones are deleted at once, not later, so this must
// not be called from a cell's own click handler. Deleting a widget also takes it out of its
// layout, which leaves just the closing stretch.
void MySignatureVC::reloadData() {
    for (const QPointer<MySignatureCell>& cell : cells_)
        delete cell.data();
    cells_.clear();
    for (int row = 0; row < signatures.size(); ++row) {
        auto* cell = new MySignatureCell(rowsHost_);
        const QString shown = signatures.at(row).name + QStringLiteral(".png");
        cell->SignatureName->setText(shown);
        cell->setAccessibleName(shown);
        cell->ShareBtn->setAccessibleName(QStringLiteral("Share ") + shown);
        cell->DeleteSign->setAccessibleName(QStringLiteral("Delete ") + shown);
        // The row in `signatures`, read by the handlers at the moment of the click; it stays right
        // because a change to the list is followed by a full rebuild. The handlers can hold the
        // cell as a plain pointer, since the sender is the cell or its child and the connection
        // ends with it.
        cell->tag = row;
        connect(cell->ShareBtn, &QPushButton::clicked, this,
                [this, cell] { shareSignature(cell->tag); });
        connect(cell->DeleteSign, &QPushButton::clicked, this,
                [this, cell] { deleteSignature(cell->tag); });
        connect(cell, &QPushButton::clicked, this, [this, cell] { didSelectRow(cell->tag); });
        // With two records the layout grows from stretch, to cell 0 and stretch, to cell 0, cell 1
        // and stretch.
        rows_->insertWidget(row, cell);
        cells_.append(cell);
    }
}

void MySignatureVC::shareSignature(int row) {
    if (row < 0 || row >= signatures.size())
        return;
    // Copied before the paced action starts, because the list may have changed by the time it
    // runs. The screen may be gone as well, which `self` then shows.
    const SignatureModel record = signatures.at(row);
    QPointer<MySignatureVC> self(this);
    runPacedAction([self, record] {
        if (self)
            self->share(record);
    });
}

void MySignatureVC::share(const SignatureModel& record) {
    const QString target = QDir(Locations::ensure(Locations::temporaryFolder()))
                               .filePath(record.name + QStringLiteral(".png"));
    const QString problem = makeShareCopy(record, target);
    if (!problem.isEmpty()) {
        Log::line(QStringLiteral("Error sharing file:"), problem);
        return;
    }
    // The copy already exists at this point, so leaving without a sheet or a navigator has to
    // remove it.
    ShareSheet* sheet = services() ? services()->shareSheet : nullptr;
    Navigator* nav = navigator();
    if (!sheet || !nav) {
        QFile::remove(target);
        return;
    }
    // The closure below may run after the navigator is gone, hence the weak pointer. The row is
    // looked up again from the record, as it may have moved since the click.
    QPointer<Navigator> navigatorRef(nav);
    sheet->present(
        nav, cellForRow(signatures.indexOf(record)), ShareItem::file(target),
        [navigatorRef, target] {
            // The sheet keeps the bytes it was given; the copy goes once the
            // sheet is gone (shared or cancelled).
            ShareSheetView* view = navigatorRef ? ShareSheetView::current(navigatorRef) : nullptr;
            // With no view on screen the file can go at once; otherwise its removal waits until
            // the view is destroyed.
            if (!view) {
                QFile::remove(target);
                return;
            }
            QObject::connect(view, &QObject::destroyed, [target] { QFile::remove(target); });
        });
}

void MySignatureVC::deleteSignature(int row) {
    if (row < 0 || row >= signatures.size())
        return;
    // The Delete action works from this copy and not from the row number, which could mean another
    // signature by the time the user answers.
    const SignatureModel record = signatures.at(row);
    auto* alert =
        new AlertController(QStringLiteral("Delete Signature"),
                            QStringLiteral("Are you sure you want to delete this signature?"));
    alert->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel);
    QPointer<MySignatureVC> self(this);
    alert->addAction(QStringLiteral("Delete"), AlertController::ActionStyle::Destructive,
                     [self, record] {
                         if (!self)
                             return;
                         // A record pointing outside the Documents folder loses only its
                         // record: its path is never deleted.
                         SignatureFiles::removeImage(record);
                         // With A, B and C listed, deleting B finds index 1 and leaves A and C,
                         // and the rebuild gives C's cell the tag 1. The record goes even when its
                         // PNG could not be removed.
                         const qsizetype index = self->signatures.indexOf(record);
                         if (index >= 0)
                             self->signatures.removeAt(index);
                         saveSignatures(self->signatures, self->store());
                         self->updateNoData();
                         self->reloadData();
                     });
    // The navigator takes the alert over; without one it has to be freed here.
    if (Navigator* nav = navigator())
        nav->presentAlert(alert);
    else
        delete alert;
}

void MySignatureVC::didSelectRow(int row) {
    if (picked_ || row < 0 || row >= signatures.size())
        return;
    // A picture that cannot be loaded ends the pick before `picked_` is set, so another row can
    // still be chosen.
    const std::optional<QImage> image = SignatureFiles::loadImage(signatures.at(row));
    if (!image)
        return;
    // Set before the callback and the pop, so a second click while the screen is leaving does
    // nothing. The screen pops even when no callback was set.
    picked_ = true;
    if (signatureCallback)
        signatureCallback(*image);
    if (Navigator* nav = navigator())
        nav->pop(true);
}

// Leaving this way does not call `signatureCallback`, so the opener receives no picture.
void MySignatureVC::BackBtn() {
    if (Navigator* nav = navigator())
        nav->pop(true);
}
