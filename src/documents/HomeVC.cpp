/*
 * Builds the app's start screen as a header, a scrolling column of tool cards and a banner host,
 * and starts the flows that turn camera scans or photos into PDFs. Tile clicks arrive as tags or
 * through small handlers, and apart from the templates tile and the scan history row they pass
 * through paced() before a screen is opened. The capture flows hold a weak Navigator instead of
 * relying on this screen, so they can finish after it is gone. resizeEvent places the header
 * first, and layoutBanner then divides the remaining height between the list and the banner, again
 * whenever the banner is shown, hidden or resized. Failures are reported by the flow that met
 * them, while success is announced by the observer of pdfSavedNotification.
 */
#include "HomeVC.h"
#include "platform/TextLabel.h"

#include "NotificationCenter.h"
#include "PhotoPdfFlow.h"
#include "ToolTile.h"
#include "ads/AdHooks.h"
#include "components/Services.h"
#include "platform/ActivityIndicatorView.h"
#include "platform/Alert.h"
#include "platform/AppInfo.h"
#include "platform/Dispatch.h"
#include "platform/DocumentCamera.h"
#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/PdfDocument.h"
#include "platform/PhotoPicker.h"
#include "platform/Preferences.h"
#include "platform/StoreReview.h"
#include "platform/Storyboard.h"
#include "settings/RemoteSettings.h"
#include "ui/AppUpdate.h"
#include "ui/RatingPrompt.h"
#include "ui/Theme.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QUrl>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// The tab bar floats over the foot of this screen: a 65-point bar 20 points above
// the home indicator, with the scan button rising 80 points above it.
constexpr int tabBarClearance = 85 + 80;
constexpr int headerHeight = 56;
// Only the starting height: layoutBanner reads the banner's real height each time, so a banner of
// another size still gets the right room.
constexpr int bannerHeight = 50;

// A white card that groups the buttons of one kind of tool.
class ToolCard : public QWidget {
public:
    // The 3 extra points at the bottom match the strip paintEvent leaves free under the card, so
    // the inner margin is 8 on all four sides of the painted shape. Change both together.
    explicit ToolCard(QWidget* parent) : QWidget(parent) { setContentsMargins(8, 8, 8, 8 + 3); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Theme::paintCard(p, QRectF(rect()).adjusted(0, 0, 0, -3));
    }
};

// The app's mark beside its name in the header.
class AppMark : public QWidget {
public:
    explicit AppMark(QWidget* parent) : QWidget(parent) { setFixedSize(42, 42); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        Theme::paintAppMark(p, QRectF(rect()));
    }
};
} // namespace

// Creates the widgets without placing them; their geometry comes from resizeEvent. The banner host
// is made after the scroll area and so lies above it.
HomeVC::HomeVC() {
    header_ = buildHeader();

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("homeScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus); // Tab goes straight to the tools
    // The content takes the viewport's width and grows to the height its layout needs, so the
    // bottom margin set in layoutBanner becomes real scrolling room.
    scroll_->setWidgetResizable(true);
    // Like a phone, no scroll bar takes width from the cards: the wheel and the
    // keyboard (focus scrolls into view) scroll.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area and its content must stay transparent, or they would cover the wash that
    // paintEvent draws on the screen itself.
    scroll_->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; border: none; }"
                       "QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = buildTools();
    content_->setAutoFillBackground(false);
    scroll_->setWidget(content_);

    vwBannerAds = new QWidget(this);
    vwBannerAds->setObjectName(QStringLiteral("vwBannerAds"));
    vwBannerAdsHeight = HeightConstraint(vwBannerAds, bannerHeight);
    // Installed last because the filter calls layoutBanner, which uses the banner, the scroll area
    // and the content's layout; all three must exist before the first event gets there.
    vwBannerAds->installEventFilter(this);
}

// The two text lines carry the stretch of the row, which pushes the settings button to the right
// edge. The height is not set here but by resizeEvent.
QWidget* HomeVC::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 0, 20, 0);
    row->setSpacing(12);
    row->addWidget(new AppMark(header));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = newLabel(QStringLiteral("Velunor"), header);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setFont(Theme::font(26, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: #14151F;"));
    auto* subtitle = newLabel(QStringLiteral("QR codes and documents"), header);
    subtitle->setFont(Theme::font(14));
    subtitle->setStyleSheet(QStringLiteral("color: #6B6E80;"));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    settingsBtn =
        Theme::iconButton(QStringLiteral("gearshape"), QStringLiteral("Settings"), header);
    settingsBtn->setObjectName(QStringLiteral("settingsBtn"));
    connect(settingsBtn, &QPushButton::clicked, this, [this] { settingsTapped(); });
    row->addWidget(settingsBtn);
    return header;
}

// The click handler reads the tag when the tile is clicked, so the tag alone decides what the tile
// does. The tile starts without a parent and is adopted by the card whose layout takes it in.
ToolTile* HomeVC::toolTile(const QString& symbol, const QString& caption, const QColor& accent,
                           int tag) {
    auto* tile = new ToolTile(ToolTile::Shape::Tile, symbol, caption, accent);
    tile->setTag(tag);
    connect(tile, &QPushButton::clicked, this, [this, tile] { toolButtonTapped(tile->tag()); });
    return tile;
}

// An empty detail gives a square tile and any other text a full-width row: Create QR passes {} and
// sits among the three QR tiles, Edit PDF passes a line of text and becomes a row. Its tags belong
// to featureButtonTapped, a separate numbering from toolTile's.
ToolTile* HomeVC::featureTile(const QString& symbol, const QString& caption, const QString& detail,
                              const QColor& accent, int tag) {
    auto* tile = new ToolTile(detail.isEmpty() ? ToolTile::Shape::Tile : ToolTile::Shape::Row,
                              symbol, caption, accent);
    tile->setDetail(detail);
    tile->setTag(tag);
    connect(tile, &QPushButton::clicked, this, [this, tile] { featureButtonTapped(tile->tag()); });
    return tile;
}

// Connects no click, unlike the two builders above: a caller that forgets to connect the row gets
// one that does nothing.
ToolTile* HomeVC::row(const QString& symbol, const QString& caption, const QString& detail,
                      const QColor& accent) {
    auto* tile = new ToolTile(ToolTile::Shape::Row, symbol, caption, accent);
    tile->setDetail(detail);
    return tile;
}

// Returns a widget without a parent; the constructor hands it to the scroll area, which then owns
// it. The bottom margin of 0 is a placeholder that layoutBanner replaces.
QWidget* HomeVC::buildTools() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 8, 20, 0);
    column->setSpacing(10);

    templatesBtn = new ToolTile(ToolTile::Shape::Hero, QStringLiteral("square.grid.2x2"),
                                QStringLiteral("Templates"), Theme::brandStart);
    templatesBtn->setDetail(QStringLiteral("Styles for your QR codes"));
    templatesBtn->setObjectName(QStringLiteral("DemoBtn"));
    connect(templatesBtn, &QPushButton::clicked, this, [this] { DemoBtn(); });
    column->addWidget(templatesBtn);
    column->addSpacing(8);

    // QR tools: three tiles.
    scanQRBtn = toolTile(QStringLiteral("qrcode.viewfinder"), QStringLiteral("Scan QR"),
                         Theme::accentIndigo, 0);
    scanBarcodeBtn = toolTile(QStringLiteral("barcode.viewfinder"), QStringLiteral("Scan barcode"),
                              Theme::accentTeal, 1);
    // Tag 1 is also the barcode tile's tag. They do not clash because this tile reports to
    // featureButtonTapped and that one to toolButtonTapped.
    createQRBtn = featureTile(QStringLiteral("qrcode"), QStringLiteral("Create QR"), {},
                              Theme::accentPurple, 1);
    column->addWidget(Theme::sectionLabel(QStringLiteral("QR tools"), content));
    auto* qrCard = new ToolCard(content);
    auto* qrColumn = new QVBoxLayout(qrCard);
    qrColumn->setSpacing(2);
    auto* qrRow = new QHBoxLayout;
    qrRow->setSpacing(4);
    for (ToolTile* tile : {scanQRBtn, scanBarcodeBtn, createQRBtn})
        qrRow->addWidget(tile);
    qrColumn->addLayout(qrRow);
    qrColumn->addSpacing(4);
    scanHistoryBtn = row(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Scan history"),
                         QStringLiteral("Every code you scanned"), Theme::accentIndigo);
    scanHistoryBtn->setSeparatorAbove(true);
    // Opens the history directly through pushScreen, so this row is not paced as the documents and
    // signatures rows are.
    connect(scanHistoryBtn, &QPushButton::clicked, this,
            [this] { pushScreen(QStringLiteral("HistoryVC")); });
    qrColumn->addWidget(scanHistoryBtn);
    column->addWidget(qrCard);
    column->addSpacing(8);

    // Documents: the three ways in as tiles, then editing and the library as rows.
    scanDocumentBtn = toolTile(QStringLiteral("doc.viewfinder"), QStringLiteral("Scan document"),
                               Theme::accentBlue, 3);
    scanIDBtn = toolTile(QStringLiteral("person.text.rectangle"), QStringLiteral("Scan ID card"),
                         Theme::accentOrange, 5);
    photosToPdfBtn = toolTile(QStringLiteral("photo.on.rectangle"), QStringLiteral("Photos to PDF"),
                              Theme::accentPink, 4);
    editPdfBtn = featureTile(QStringLiteral("square.and.pencil"), QStringLiteral("Edit PDF"),
                             QStringLiteral("Filters, text and signatures"), Theme::accentRed, 2);
    documentsBtn = row(QStringLiteral("folder"), QStringLiteral("My documents"),
                       QStringLiteral("Your scanned and saved PDFs"), Theme::accentAmber);
    documentsBtn->setSeparatorAbove(true);
    connect(documentsBtn, &QPushButton::clicked, this, [this] { documentsTapped(); });
    column->addWidget(Theme::sectionLabel(QStringLiteral("Documents"), content));
    auto* docCard = new ToolCard(content);
    auto* docColumn = new QVBoxLayout(docCard);
    docColumn->setSpacing(2);
    auto* captureRow = new QHBoxLayout;
    captureRow->setSpacing(4);
    for (ToolTile* tile : {scanDocumentBtn, scanIDBtn, photosToPdfBtn})
        captureRow->addWidget(tile);
    docColumn->addLayout(captureRow);
    docColumn->addSpacing(4);
    editPdfBtn->setSeparatorAbove(true);
    docColumn->addWidget(editPdfBtn);
    docColumn->addWidget(documentsBtn);
    column->addWidget(docCard);
    column->addSpacing(8);

    // Signatures: two rows.
    drawSignatureBtn = row(QStringLiteral("signature"), QStringLiteral("Draw signature"),
                           QStringLiteral("Sign with your finger"), Theme::accentGreen);
    // Built by row(), which sets no tag, so it is given here by hand to reach case 2 of
    // toolButtonTapped.
    drawSignatureBtn->setTag(2);
    connect(drawSignatureBtn, &QPushButton::clicked, this,
            [this] { toolButtonTapped(drawSignatureBtn->tag()); });
    signaturesBtn = row(QStringLiteral("rectangle.stack"), QStringLiteral("My signatures"),
                        QStringLiteral("Ready to place on a page"), Theme::accentTeal);
    signaturesBtn->setSeparatorAbove(true);
    connect(signaturesBtn, &QPushButton::clicked, this, [this] { signaturesTapped(); });
    column->addWidget(Theme::sectionLabel(QStringLiteral("Signatures"), content));
    auto* signCard = new ToolCard(content);
    auto* signColumn = new QVBoxLayout(signCard);
    signColumn->setSpacing(2);
    signColumn->addWidget(drawSignatureBtn);
    signColumn->addWidget(signaturesBtn);
    column->addWidget(signCard);
    // Takes up the spare height when the viewport is taller than the cards, which otherwise would
    // be spread apart.
    column->addStretch(1);

    // Each object name repeats the member's name, so a widget can be found by it with findChild.
    // The templates tile is left out because it was already named DemoBtn above; a new tile needs
    // its own entry here.
    const QList<QPair<ToolTile*, const char*>> names = {
        {scanQRBtn, "scanQRBtn"},           {scanBarcodeBtn, "scanBarcodeBtn"},
        {createQRBtn, "createQRBtn"},       {scanDocumentBtn, "scanDocumentBtn"},
        {scanIDBtn, "scanIDBtn"},           {photosToPdfBtn, "photosToPdfBtn"},
        {editPdfBtn, "editPdfBtn"},         {documentsBtn, "documentsBtn"},
        {scanHistoryBtn, "scanHistoryBtn"}, {drawSignatureBtn, "drawSignatureBtn"},
        {signaturesBtn, "signaturesBtn"}};
    for (const auto& [tile, name] : names)
        tile->setObjectName(QLatin1String(name));
    return content;
}

// The banner host is placed before it is handed to the ad loader, so it has its position when an
// ad arrives. Later changes of its size or visibility come back through eventFilter.
void HomeVC::viewDidLoad() {
    runRatingAndUpdateChecks();
    layoutBanner();
    BannerAdManager::shared().loadBanner(this, vwBannerAds, vwBannerAdsHeight,
                                         bannerHostCompletion(vwBannerAds, vwBannerAdsHeight));
    NotificationCenter::defaultCenter().addObserver(this, pdfSavedNotification,
                                                    [this] { showSuccessAlert(); });
}

// Repeated at each appearance, not once at load, since a screen pushed on top may have changed the
// shared navigation bar. The header built here stands in for it.
void HomeVC::viewWillAppear() {
    setHidesBackButton(true);
    setNavigationBarHidden(true);
}

// Uses the injected preferences when the services carry them and the standard ones otherwise, so
// both rating calls below read and write the same store.
void HomeVC::runRatingAndUpdateChecks() {
    Preferences& preferences =
        services() && services()->preferences ? *services()->preferences : Preferences::standard();
    const RemoteSettings& remote = RemoteSettings::shared();
    // The switch covers the counting as well as the prompt: runs made while rating is turned off
    // are not counted.
    if (remote.isRatingEnabled) {
        // Counted before the check, so what the check reads from these preferences already
        // includes the present run.
        RatingPrompt::incrementRunCount(preferences);
        // The opener is copied out so that the review callback does not need this screen. Without
        // services it is an empty function and is passed on as such.
        const auto open = services() ? services()->openURL : nullptr;
        RatingPrompt::checkRatingPrompt(preferences, remote.ratingAvailableCount, navigator(),
                                        [open] { StoreReview::requestReview(open); });
    }
    // The version answer arrives through a callback, possibly after the screen has been destroyed,
    // hence the weak pointer. An up-to-date app shows nothing.
    QPointer<HomeVC> weakSelf(this);
    AppUpdate::checkStoreVersion(AppUpdate::BundleInfo::current(), this,
                                 [weakSelf](bool upToDate, const QString& displayName) {
                                     if (weakSelf && !upToDate)
                                         weakSelf->showUpdateAlert(displayName);
                                 });
}

void HomeVC::showUpdateAlert(const QString& displayName) {
    // Checked before the alert is created, because without a navigator nobody would take the new
    // object over.
    Navigator* nav = navigator();
    if (!nav)
        return;
    auto* alert = new AlertController(QStringLiteral("Update Required"),
                                      QStringLiteral("A new version of ") + displayName +
                                          QStringLiteral(" is available on AppStore. Update now!"));
    QPointer<HomeVC> weakSelf(this);
    alert->addAction(QStringLiteral("UPDATE"), AlertController::ActionStyle::Destructive,
                     [weakSelf] {
                         if (weakSelf)
                             weakSelf->openStorePage();
                     });
    nav->presentAlert(alert);
}

void HomeVC::openStorePage() {
    const QUrl page(AppInfo::value(AppInfo::StorePageURL));
    // A text such as "store/page" parses as a valid relative URL, so validity alone is not enough:
    // without a scheme the system could not tell what should open it. An unset value ends here
    // quietly.
    if (page.isEmpty() || !page.isValid() || page.scheme().isEmpty())
        return;
    openLink(page);
}

// The injected opener wins when there is one, which lets a caller of the app's services catch
// links; otherwise the desktop opens the link.
void HomeVC::openLink(const QUrl& url) {
    if (services() && services()->openURL)
        services()->openURL(url);
    else
        QDesktopServices::openUrl(url);
}

// Works from top to bottom. QRect::bottom() is the last row inside the rectangle, hence the + 1
// before the gap of 8: with a top inset of 47 the header covers 53 to 108 and the list starts at
// 117. layoutBanner has to come after this, since it keeps that top and only moves the list's
// lower end.
void HomeVC::resizeEvent(QResizeEvent* event) {
    const int top = safeAreaInsets().top();
    header_->setGeometry(0, top + 6, width(), headerHeight);
    const int scrollTop = header_->geometry().bottom() + 1 + 8;
    scroll_->setGeometry(0, scrollTop, width(), height() - scrollTop);
    layoutBanner();
    Screen::resizeEvent(event);
}

// Example with a height of 844, a bottom inset of 34 and a 50-point banner: foot is 199, the
// banner starts at 844 - 199 - 8 - 50 = 587, and the list ends at 579. With the banner hidden the
// list runs to 844 and its last card gets a margin of 211 below it.
void HomeVC::layoutBanner() {
    const int foot = safeAreaInsets().bottom() + tabBarClearance;
    // isVisibleTo looks only at the widgets up to this screen, so the banner counts as shown even
    // while the screen itself is not on display yet. A banner of height 0 is treated like a hidden
    // one.
    const int shown = vwBannerAds->isVisibleTo(this) ? vwBannerAds->height() : 0;
    // A changed size sends a Resize event, which brings eventFilter back into this method. The
    // inner call sets the same geometry again, which sends no further event, so the nesting ends
    // there.
    vwBannerAds->setGeometry(20, height() - foot - 8 - vwBannerAds->height(), width() - 40,
                             vwBannerAds->height());
    vwBannerAds->raise();
    // With a banner, the list ends above it, so the banner never lies over a card; without
    // one, the list runs under the floating tab bar and its last card scrolls clear of it.
    const int scrollTop = scroll_->geometry().top();
    const int scrollBottom = shown ? vwBannerAds->geometry().top() - 8 : height();
    // In a very low window the banner can end up above the list's top; the list then gets height 0
    // instead of a negative one.
    scroll_->setGeometry(0, scrollTop, width(), qMax(0, scrollBottom - scrollTop));
    content_->layout()->setContentsMargins(20, 8, 20, shown ? 12 : foot + 12);
}

// Qt changes the widget's hidden state before it sends Show or Hide, so layoutBanner already sees
// the new state here. The event is only observed: the base class still decides whether it goes on
// to the banner.
bool HomeVC::eventFilter(QObject* watched, QEvent* event) {
    if (watched == vwBannerAds && (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
                                   event->type() == QEvent::Resize))
        layoutBanner();
    return Screen::eventFilter(watched, event);
}

void HomeVC::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Theme::background);
    // A faint wash of the brand colour behind the header.
    QLinearGradient wash(0, 0, 0, 260);
    wash.setColorAt(0, QColor(0xE6, 0xE7, 0xFD));
    // The gradient ends in the background colour exactly at the foot of its 260-point band, so no
    // edge shows where the plain fill takes over.
    wash.setColorAt(1, Theme::background);
    p.fillRect(QRect(0, 0, width(), 260), wash);
}

// The action receives the screen as an argument after the weak pointer has been checked. Callers
// should use that argument and not capture `this`, because the pacing may run the action later.
void HomeVC::paced(std::function<void(HomeVC*)> action) {
    QPointer<HomeVC> weakSelf(this);
    runPacedAction([weakSelf, action = std::move(action)] {
        if (weakSelf)
            action(weakSelf);
    });
}

// The navigator is checked first, so no screen is created that nobody would take over. An
// identifier that yields no screen is ignored.
void HomeVC::pushScreen(const QString& identifier) {
    Navigator* nav = navigator();
    if (!nav)
        return;
    if (Screen* screen = storyboard()->instantiate(identifier))
        nav->push(screen, true);
}

void HomeVC::toolButtonTapped(int tag) {
    switch (tag) {
    case 0:
        paced([](HomeVC* self) {
            Log::line(QStringLiteral("button QR code"));
            self->pushScreen(QStringLiteral("QRScanner"));
        });
        break;
    case 1:
        paced([](HomeVC* self) {
            Log::line(QStringLiteral("button Bar code"));
            self->pushScreen(QStringLiteral("BarCodeScanner"));
        });
        break;
    case 2:
        paced([](HomeVC* self) { self->pushScreen(QStringLiteral("SignatureVC")); });
        break;
    case 3:
        // The text becomes currentScanType and from there an argument of scanFileName, so it ends
        // in the naming of the file, not only in the choice of the camera.
        paced([](HomeVC* self) { self->startDocumentCamera(QStringLiteral("scan")); });
        break;
    case 4:
        paced([](HomeVC* self) { self->startPhotoPicker(); });
        break;
    case 5:
        paced([](HomeVC* self) { self->startDocumentCamera(QStringLiteral("ID")); });
        break;
    default:
        break;
    }
}

// Has its own numbering, apart from toolButtonTapped: here 1 opens the QR categories and 2 the PDF
// editor, and other tags are ignored.
void HomeVC::featureButtonTapped(int tag) {
    switch (tag) {
    case 1:
        paced([](HomeVC* self) {
            self->pushScreen(QStringLiteral("CategoryVC"));
            Log::line(QStringLiteral("button Create QR code"));
        });
        break;
    case 2:
        paced([](HomeVC* self) {
            Log::line(QStringLiteral("button PDF Edit"));
            self->pushScreen(QStringLiteral("PDFEditVC"));
        });
        break;
    default:
        break;
    }
}

void HomeVC::settingsTapped() {
    paced([](HomeVC* self) { self->pushScreen(QStringLiteral("SettingVC")); });
}

void HomeVC::documentsTapped() {
    paced([](HomeVC* self) { self->pushScreen(QStringLiteral("MyDocument")); });
}

void HomeVC::signaturesTapped() {
    paced([](HomeVC* self) { self->pushScreen(QStringLiteral("MySignatureVC")); });
}

void HomeVC::DemoBtn() {
    // Leads to the same screen as the Create QR tile; the difference is that this call opens it at
    // once.
    pushScreen(QStringLiteral("CategoryVC"));
}

// ---- file names

QString HomeVC::scanFileName(const QString& scanType, const QDateTime& now) {
    // Only forwards, as do the two functions below: the naming rules live in PhotoPdfFlow, and a
    // change belongs there.
    return PhotoPdfFlow::scanFileName(scanType, now);
}

QString HomeVC::galleryFileName(const QString& name, const QDateTime& now) {
    return PhotoPdfFlow::galleryFileName(name, now);
}

std::optional<QString> HomeVC::pdfNameProblem(const QString& name) {
    return PhotoPdfFlow::pdfNameProblem(name);
}

// ---- alerts

namespace {
using PhotoPdfFlow::presentOkAlert;
using PhotoPdfFlow::presentProgressAlert;
using PhotoPdfFlow::writePdf;

// Runs in three steps: the progress alert on the calling thread, the page building in the
// background, and the writing started from the main thread. It is a free function that holds only
// the navigator, so a scan is still saved when HomeVC has gone in the meantime.
void saveScan(QPointer<Navigator> nav, const DocumentCameraScan& scan, const QString& fileName) {
    QPointer<AlertController> progress =
        presentProgressAlert(nav, QStringLiteral("Processing Document..."));
    auto document = std::make_shared<PdfDocument>();
    // The scan is captured by value, which keeps its images reachable after the camera's callback
    // has returned. The document is shared by both closures, but the second starts only when the
    // loop has finished with it.
    Dispatch::onGlobal([nav, scan, document, fileName, progress] {
        // An image that gives no page is left out and the rest keep their order: five images with
        // one failure make four pages.
        for (int i = 0; i < scan.pageCount(); ++i)
            if (PdfPagePtr page = PdfPage::fromImage(scan.imageOfPage(i)))
                document->appendPage(page);
        Dispatch::onMain([nav, document, fileName, progress] {
            // The pages exist only here: a scan that cannot be written is said, not dropped.
            writePdf(document, fileName, progress, [nav](const QString& problem) {
                // An empty problem means success, and nothing is shown from here.
                if (!problem.isEmpty())
                    presentOkAlert(nav, QStringLiteral("Error"),
                                   QStringLiteral("The scan was not saved: ") + problem);
            });
        });
    });
}

} // namespace

void HomeVC::presentAlert(const QString& title, const QString& message) {
    presentOkAlert(navigator(), title, message);
}

// ---- document camera

void HomeVC::startDocumentCamera(const QString& scanType) {
    // Stored even if the camera cannot be opened afterwards; the finish callback reads it back to
    // build the file name.
    currentScanType = scanType;
    QPointer<Navigator> nav = navigator();
    if (!nav)
        return;
    auto* camera = qobject_cast<DocumentCameraViewController*>(
        Storyboard::hasScreen(documentCameraIdentifier)
            ? storyboard()->instantiate(documentCameraIdentifier)
            : nullptr);
    // A camera that is not supported was never presented, so it still belongs to this method and
    // has to be deleted here. Deleting null is harmless, so both cases share the branch.
    if (!camera || !camera->isSupported()) {
        delete camera;
        presentAlert(QStringLiteral("Error"),
                     QStringLiteral("This device doesn't support document scanning"));
        return;
    }
    camera->didCancel = [nav] {
        if (nav)
            nav->dismiss(true);
    };
    camera->didFailWithError = [nav](const QString& error) {
        if (!nav)
            return;
        // The alert waits for the end of the dismissal, so it is not presented over a camera that
        // is just leaving.
        nav->dismiss(true, [nav, error] {
            presentOkAlert(nav, QStringLiteral("Error"),
                           QStringLiteral("Scanner failed with error: ") + error);
        });
    };
    // A copy of the clock, so the finish callback can stamp the name without touching the screen.
    const auto clock = now;
    QPointer<HomeVC> weakSelf(this);
    camera->didFinishWithScan = [nav, weakSelf, clock](const DocumentCameraScan& scan) {
        if (!nav)
            return;
        // The type of the scan is the one this camera was opened for, even if the
        // screen has gone since.
        const QString type = weakSelf ? weakSelf->currentScanType : QString();
        // The time is taken when the scan finishes, before the dismissal and the page building, so
        // slow work does not shift the stamp.
        const QString fileName = scanFileName(type, clock());
        nav->dismiss(true, [nav, scan, fileName] { saveScan(nav, scan, fileName); });
    };
    nav->present(camera, PresentationStyle::FullScreen, true);
}

// ---- photos

void HomeVC::startPhotoPicker() {
    QPointer<Navigator> nav = navigator();
    if (!nav)
        return;
    auto* picker =
        qobject_cast<PhotoPicker*>(storyboard()->instantiate(QStringLiteral("PhotoPicker")));
    if (!picker)
        return;
    picker->selectionLimit = 0;
    // As in the camera flow, the clock is copied and the screen is held weakly; the naming and
    // saving need only the navigator.
    const auto clock = now;
    QPointer<HomeVC> weakSelf(this);
    picker->didFinishPicking = [nav, weakSelf, clock](QList<PhotoPickerResult> results) {
        if (!nav)
            return;
        // The picker is dismissed even when nothing was chosen, and the empty selection is sorted
        // out only afterwards. Returning earlier would leave the picker open.
        nav->dismiss(true, [nav, weakSelf, clock, results] {
            if (results.isEmpty())
                return;
            // The images come back through the callback and are kept in selectedImages if the
            // screen is still there; the flow does not depend on that copy.
            PhotoPdfFlow::askForName(nav, clock, results, [weakSelf](const QList<QImage>& images) {
                if (weakSelf)
                    weakSelf->selectedImages = images;
            });
        });
    };
    nav->present(picker, PresentationStyle::Modal, true);
}

void HomeVC::showSuccessAlert() {
    QPointer<HomeVC> weakSelf(this);
    // The alert is put off to the main thread, whatever thread the notification came from. The
    // screen and its navigator are checked inside, because either can be gone by the time this
    // runs.
    Dispatch::onMain([weakSelf] {
        if (!weakSelf || !weakSelf->navigator())
            return;
        auto* alert = new AlertController(QStringLiteral("Success"),
                                          QStringLiteral("Document saved successfully"));
        alert->addAction(QStringLiteral("OK"));
        weakSelf->navigator()->presentAlert(alert);
    });
}
