/*
 * Takes a photo from the camera or library and turns it into an ID photo canvas for the chosen
 * document type. Both buttons lead through present to didPickPicture, which shrinks the picture
 * and finds a starting square on a background queue, then opens the crop editor on the main one.
 * The edited square returns to didFinishEditing, which fits it on the canvas and pushes the result
 * screen. Callbacks hold a guarded pointer to this screen, so one that comes after the screen is
 * gone does nothing.
 */
#include "CreatePhotoResize.h"
#include "platform/TextLabel.h"

#include "FaceFinder.h"
#include "SquareCropView.h"
#include "ads/AdHooks.h"
#include "components/Services.h"
#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/ImagePicker.h"
#include "platform/Images.h"
#include "platform/Navigator.h"
#include "platform/Storyboard.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds both of the screen's action buttons: the primary one is filled with a white icon, the
// other outlined with a brand coloured one. The title doubles as the accessible name, while name
// is the object name.
QPushButton* actionButton(const QString& title, const QString& name, const QString& symbol,
                          bool primary, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(54);
    button->setIconSize(QSize(20, 20));
    button->setIcon(
        Images::icon(symbol, QSize(20, 20), primary ? QColor(Qt::white) : Theme::brandStart));
    button->setStyleSheet(
        primary ? Theme::primaryButtonStyle()
                : QStringLiteral(
                      "QPushButton { color: #5B5FEF; background: white; border: 1px solid #DCDDF5;"
                      " border-radius: 16px; font-size: 17px; font-weight: 600; }"
                      "QPushButton:pressed { background: #EEEEFC; }"));
    return button;
}

// Pictures larger than this are reduced before editing: the largest canvas is 1016 pixels
// wide, and the editor redraws the picture on every move.
constexpr int kEditingSide = 3000;

} // namespace

// Builds the whole column of controls. Texts and pictures that depend on the document type wait
// for viewDidLoad, as the type is set from outside after construction.
CreatePhotoResize::CreatePhotoResize() {
    const auto [column, header] = Theme::pushedScreenLayout(QStringLiteral("ID Photo"), this);
    backButton = header.backButton;
    lblTitle = header.title;
    connect(backButton, &QPushButton::clicked, this, &CreatePhotoResize::BackBtn);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 16, 20, 0);
    body->setSpacing(12);
    catoryResizeIMG = newLabel(this);
    catoryResizeIMG->setObjectName(QStringLiteral("catoryResizeIMG"));
    catoryResizeIMG->setAlignment(Qt::AlignCenter);
    catoryResizeIMG->setMinimumHeight(200);
    catoryResizeIMG->setAccessibleName(QStringLiteral("Sample photo"));
    // The sample takes the spare height through its stretch of 1, and its minimum of 200 keeps it
    // visible on short screens.
    body->addWidget(catoryResizeIMG, 1);
    auto* hint = Theme::bodyLabel(
        QStringLiteral("Face the camera against a plain, light background. You can move and zoom "
                       "the photo in the square before it is fitted."),
        this);
    hint->setFont(Theme::font(14));
    body->addWidget(hint);
    body->addSpacing(4);
    captureButton = actionButton(QStringLiteral("Take Photo"), QStringLiteral("CaptureBtn"),
                                 QStringLiteral("camera"), true, this);
    ChoosePhoto = actionButton(QStringLiteral("Choose Photo"), QStringLiteral("ChoosePhoto"),
                               QStringLiteral("photo.on.rectangle"), false, this);
    connect(captureButton, &QPushButton::clicked, this, &CreatePhotoResize::CaptureBtn);
    connect(ChoosePhoto, &QPushButton::clicked, this, &CreatePhotoResize::ChooseBtn);
    body->addWidget(captureButton);
    body->addWidget(ChoosePhoto);
    column->addLayout(body, 1);

    vwNativeAds = new QWidget(this);
    vwNativeAds->setObjectName(QStringLiteral("vwNativeAds"));
    // The height is held as an object of its own because showNativeAd receives it along with the
    // view.
    vwNativeAdsHeight = HeightConstraint(vwNativeAds, 120);
    // Inset as the screen's controls are, like the settings screen's advertisement.
    auto* nativeRow = new QHBoxLayout;
    nativeRow->setContentsMargins(20, 0, 20, 0);
    nativeRow->addWidget(vwNativeAds);
    column->addSpacing(12);
    column->addLayout(nativeRow);
}

// Accepts the type as a plain number and checks the range before the cast. From 0 up to but not
// including DocumentType::none is a type; anything else, such as -1, clears it. Without a type
// there is no sample, and an edited photo goes no further.
void CreatePhotoResize::setDocumentTypeNumber(int number) {
    if (number >= 0 && number < int(DocumentType::none))
        documentType = DocumentType(number);
    else
        documentType.reset();
}

void CreatePhotoResize::paintEvent(QPaintEvent*) {
    Theme::paintScreenBackground(this);
}

void CreatePhotoResize::viewDidLoad() {
    // Without a type the title stays the "ID Photo" given in the constructor.
    if (documentType)
        lblTitle->setText(IdPhoto::info(*documentType)->title);
    showSample();
    showNativeAd(vwNativeAds, vwNativeAdsHeight, true);
}

// The screen draws its own header with a back button, so the navigator's bar and button are hidden
// each time it appears.
void CreatePhotoResize::viewWillAppear() {
    setHidesBackButton(true);
    setNavigationBarHidden(true);
}

void CreatePhotoResize::viewWillDisappear() {
    // The crop editor belongs to this screen: leaving it cancels the edit.
    if (SquareCropView* editor = SquareCropView::current(navigator()))
        editor->cancel();
}

void CreatePhotoResize::resizeEvent(QResizeEvent*) {
    // Resizes can come before viewDidLoad, which draws the first sample itself.
    if (isViewLoaded())
        showSample();
}

// Draws the type's sample again at the size of the label, so it is rendered for that size rather
// than stretched.
void CreatePhotoResize::showSample() {
    if (!documentType)
        return;
    const QSize box = catoryResizeIMG->size().isEmpty() ? QSize(350, 260) : catoryResizeIMG->size();
    const IdPhoto::DocumentInfo i = *IdPhoto::info(*documentType);
    // Aspect fit within the picture view.
    QSize shown = QSizeF(i.widthMm, i.heightMm).scaled(QSizeF(box), Qt::KeepAspectRatio).toSize();
    if (auto sample = Images::named(i.sampleName, shown))
        catoryResizeIMG->setPixmap(QPixmap::fromImage(*sample));
}

// Prefers the picker from the shared services. The fallback is built on first use and shared by
// all instances of this screen; callers must not delete either one.
ImagePicker* CreatePhotoResize::picker() {
    if (services() && services()->imagePicker)
        return services()->imagePicker;
    static DesktopImagePicker desktop;
    return &desktop;
}

// Asks for the camera first, so a device without one gets an explanation in place of an empty
// picker.
void CreatePhotoResize::CaptureBtn() {
    if (!picker()->isSourceAvailable(ImagePicker::Source::Camera)) {
        showAlert(QStringLiteral("Camera Unavailable"),
                  QStringLiteral("This device has no camera. Choose a photo instead."));
        return;
    }
    present(int(ImagePicker::Source::Camera));
}

void CreatePhotoResize::ChooseBtn() {
    present(int(ImagePicker::Source::PhotoLibrary));
}

// Opens the picker for one source, given as the number of an ImagePicker::Source. The first
// callback receives the picture or nothing, the second a file that could not be read and the
// reason.
void CreatePhotoResize::present(int source) {
    QPointer<CreatePhotoResize> self(this);
    picker()->present(
        navigator(), ImagePicker::Source(source),
        [self](std::optional<QImage> picture) {
            if (self)
                self->didPickPicture(picture);
        },
        [self](const QString& file, const QString& problem) {
            // Both values go in through one arg call. With two calls in a row, a file name
            // containing "%2" would be filled in by the second.
            if (self)
                self->showAlert(QStringLiteral("Photo Cannot Be Used"),
                                QStringLiteral("\u201c%1\u201d could not be read as a photo: %2. "
                                               "Choose a JPEG or PNG photo.")
                                    .arg(file, problem));
        });
}

// No picture, a null picture or a screen outside a navigator ends the flow without a message.
void CreatePhotoResize::didPickPicture(const std::optional<QImage>& picture) {
    if (!picture || picture->isNull() || !navigator())
        return;
    QPointer<CreatePhotoResize> self(this);
    // Reducing a camera-sized picture and looking for a face take a moment: off the main
    // queue, and the editor opens when both are done.
    Dispatch::onGlobal([self, picture = *picture] {
        QImage editable = picture;
        // Pictures are only ever reduced: 6000 by 4000 becomes 3000 by 2000, while 3000 by 2000 is
        // left as it is.
        if (std::max(editable.width(), editable.height()) > kEditingSide)
            editable = editable.scaled(kEditingSide, kEditingSide, Qt::KeepAspectRatio,
                                       Qt::SmoothTransformation);
        // The face is looked for in the reduced picture, after scaling, so the square is in the
        // coordinates of the picture the editor will show.
        const QRect start =
            IdPhoto::initialSquare(editable.size(), FaceFinder::largestFace(editable));
        Dispatch::onMain([self, editable, start] {
            if (self)
                self->openEditor(editable, start);
        });
    });
}

void CreatePhotoResize::openEditor(const QImage& picture, QRect start) {
    // Looked up again, because the screen may have left its navigator while the background work
    // ran.
    Navigator* nav = navigator();
    if (!nav)
        return;
    auto* editor = new SquareCropView(nav, picture, start);
    QPointer<CreatePhotoResize> self(this);
    // The editor reports here once it has finished, with the edited picture or with nothing.
    editor->done = [self](std::optional<QImage> edited) {
        if (self)
            self->didFinishEditing(edited);
    };
}

// Turns the edited square into the final canvas and shows it. No picture or no document type ends
// the flow with this screen still in place.
void CreatePhotoResize::didFinishEditing(const std::optional<QImage>& edited) {
    if (!edited || !documentType)
        return;
    const std::optional<QImage> canvas = IdPhoto::fitOnCanvas(*edited, *documentType);
    Navigator* nav = navigator();
    if (!canvas || !nav || !storyboard())
        return;
    Screen* result = storyboard()->instantiate(QStringLiteral("ResizedImageViewController"));
    if (!result)
        return;
    // Both properties are set before the push, so the result screen has them when it loads. The
    // type travels as a number, the form setDocumentTypeNumber accepts here.
    result->setProperty("resizedImage", QVariant::fromValue(*canvas));
    result->setProperty("documentType", int(*documentType));
    nav->push(result, true);
}

void CreatePhotoResize::BackBtn() {
    if (Navigator* nav = navigator())
        nav->pop(true);
}

// Shows a message with a single OK button. Outside a navigator there is nowhere to present it, and
// the message is dropped.
void CreatePhotoResize::showAlert(const QString& title, const QString& message) {
    Navigator* nav = navigator();
    if (!nav)
        return;
    auto* alert = new AlertController(title, message);
    alert->addAction(QStringLiteral("OK"));
    nav->presentAlert(alert);
}
