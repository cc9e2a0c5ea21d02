/*
 * Lets the user draw a signature, choose its stroke width and colour, and save it as a PNG with a
 * record in the signature list. Width changes end in SizeSlider, whether they come from a drag or
 * from applySize, so the label and the pad agree. Saving runs in steps: saveFlow renders the pad,
 * askForName asks for a name, saveNamed writes the cropped picture and then the record, and a
 * success alert closes the screen. Callbacks that may outlive the screen hold a QPointer and do
 * nothing once it is gone.
 */
#include "SignatureVC.h"
#include "platform/PressAction.h"
#include "platform/TextLabel.h"

#include "ColorPickerSheet.h"
#include "SignatureModel.h"
#include "SignatureView.h"
#include "ads/AdHooks.h"
#include "components/PngWriter.h"
#include "components/Services.h"
#include "platform/Alert.h"
#include "platform/AtomicFile.h"
#include "platform/DisplayScale.h"
#include "platform/Locations.h"
#include "platform/Navigator.h"
#include "ui/Theme.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QUuid>
#include <QVBoxLayout>
#include <charconv>
#include <cmath>

namespace {

// The pad's dark card: white ink, the default, shows on it.
class PadFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 1-pixel line is centred on its path, so the half-pixel inset below keeps the border
        // sharp and inside the widget.
        p.setPen(QPen(QColor(255, 255, 255, 128), 1));
        p.setBrush(QColor(0x1E, 0x20, 0x33));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.setPen(QPen(QColor(255, 255, 255, 60), 1, Qt::DashLine));
        // The dashed signing line lies at about 187 in a frame 260 high. It is painted on this
        // frame, behind the signature view, and is not one of the strokes.
        const double baseline = height() * 0.72;
        p.drawLine(QPointF(24, baseline), QPointF(width() - 24, baseline));
    }
};

QPushButton* toolButton(const QString& title, const QString& objectName, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(objectName);
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedHeight(44);
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: #14151F; background: white; border: 1px solid #D9DAE4;"
                       " border-radius: 12px; font-size: 15px; font-weight: 600; padding: 0 14px; }"
                       "QPushButton:pressed { background: #EEEEF6; }"));
    return button;
}

// The shortest decimal that gives back the same single-precision value, always with a
// fraction ("2.0", "7.5").
QString shortestFloat(float value) {
    // The shortest form of a float needs far fewer than 32 characters. to_chars adds no closing
    // zero, so the length has to come from the end pointer it answers.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    // A plain "2" becomes "2.0", while "7.5" stays as it is. Text with an exponent is left alone,
    // and so are "nan" and "inf", which both contain an n.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
        !text.contains(QLatin1Char('n')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

float SignatureVC::roundedSize(double value) {
    const float v = float(value);
    return std::round(10.0f * v) / 10.0f;
}

// Uses the same rounding as the pad's stroke width, so the text names the width in use: 2.34 reads
// "Size: 2.3".
QString SignatureVC::sizeLabel(double value) {
    return QStringLiteral("Size: ") + shortestFloat(roundedSize(value));
}

// Builds the widgets and their connections; the starting width and the save button's text and
// style follow in viewDidLoad.
SignatureVC::SignatureVC() {
    const auto [column, header] = Theme::pushedScreenLayout(QStringLiteral("Draw Signature"), this);
    backButton = header.backButton;
    connect(backButton, &QPushButton::clicked, this, &SignatureVC::backButtonTapped);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 18, 20, 0);
    body->setSpacing(14);
    auto* hint = Theme::bodyLabel(QStringLiteral("Sign inside the box"), this);
    hint->setFont(Theme::font(14));
    body->addWidget(hint);

    padFrame_ = new PadFrame(this);
    padFrame_->setObjectName(QStringLiteral("signaturePad"));
    padFrame_->setFixedHeight(260);
    auto* padLayout = new QVBoxLayout(padFrame_);
    // One pixel on each side keeps the signature view from covering the frame's border.
    padLayout->setContentsMargins(1, 1, 1, 1);
    signatureView = new SignatureView(padFrame_);
    signatureView->setAccessibleName(QStringLiteral("Signature pad"));
    padLayout->addWidget(signatureView);
    body->addWidget(padFrame_);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->setSpacing(12);
    SliderValueLbl = newLabel(this);
    SliderValueLbl->setObjectName(QStringLiteral("SliderValueLbl"));
    SliderValueLbl->setFont(Theme::font(15, QFont::DemiBold));
    SliderValueLbl->setStyleSheet(QStringLiteral("color: #14151F;"));
    SliderValueLbl->setMinimumWidth(84);
    sizeSlider = new QSlider(Qt::Horizontal, this);
    sizeSlider->setObjectName(QStringLiteral("SizeSlider"));
    sizeSlider->setAccessibleName(QStringLiteral("Stroke size"));
    sizeSlider->setRange(1 * 100, 10 * 100); // hundredths, so rounding to tenths shows
    // A key press moves half a point, Page Up/Down a whole one; a screen reader hears points.
    sizeSlider->setSingleStep(50);
    sizeSlider->setPageStep(100);
    reportsValueIn(sizeSlider, 0.01, QStringLiteral("points"));
    sizeSlider->setCursor(Qt::PointingHandCursor);
    // The slider holds whole numbers, so position 234 arrives here as 2.34 points and is then
    // rounded to 2.3.
    connect(sizeSlider, &QSlider::valueChanged, this,
            [this](int hundredths) { SizeSlider(hundredths / 100.0); });
    sizeRow->addWidget(SliderValueLbl);
    sizeRow->addWidget(sizeSlider, 1);
    body->addLayout(sizeRow);

    auto* tools = new QHBoxLayout;
    tools->setSpacing(12);
    changeColorButton =
        toolButton(QStringLiteral("Colour"), QStringLiteral("changeColorButton"), this);
    // Replaces the plain "Colour" that toolButton set, so a screen reader says what the button
    // does.
    changeColorButton->setAccessibleName(QStringLiteral("Change colour"));
    connect(changeColorButton, &QPushButton::clicked, this, &SignatureVC::changeColorTapped);
    clearButton = toolButton(QStringLiteral("Clear"), QStringLiteral("clearButton"), this);
    connect(clearButton, &QPushButton::clicked, this, &SignatureVC::clearSignTapped);
    tools->addWidget(changeColorButton, 1);
    tools->addWidget(clearButton, 1);
    body->addLayout(tools);

    saveButton = new QPushButton(this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setCursor(Qt::PointingHandCursor);
    saveButton->setFixedHeight(52);
    connect(saveButton, &QPushButton::clicked, this, &SignatureVC::saveSignTapped);
    body->addWidget(saveButton);
    body->addStretch(1);
    column->addLayout(body, 1);

    vwNativeAds = new QWidget(this);
    vwNativeAds->setObjectName(QStringLiteral("vwNativeAds"));
    vwNativeAdsHeight = HeightConstraint(vwNativeAds, 120);
    // Inset as the screen's controls are, like the settings screen's advertisement.
    auto* nativeRow = new QHBoxLayout;
    nativeRow->setContentsMargins(20, 0, 20, 0);
    nativeRow->addWidget(vwNativeAds);
    column->addLayout(nativeRow);
}

void SignatureVC::paintEvent(QPaintEvent*) {
    Theme::paintScreenBackground(this);
}

void SignatureVC::viewDidLoad() {
    saveButton->setText(QStringLiteral("Save Sign"));
    saveButton->setAccessibleName(QStringLiteral("Save Sign"));
    saveButton->setStyleSheet(
        QStringLiteral("QPushButton { color: black; background: white; border: 1px solid #D9DAE4;"
                       " border-radius: 10px; font-size: 17px; font-weight: 700; }"
                       "QPushButton:pressed { background: #EEEEF6; }"));
    // Until now the slider stands at its minimum of 1 point and the label is empty; this call
    // brings slider, label and pad to 2.
    applySize(2);
    showNativeAd(vwNativeAds, vwNativeAdsHeight, true);
}

void SignatureVC::viewWillAppear() {
    setHidesBackButton(true);
    setNavigationBarHidden(true);
}

void SignatureVC::viewWillDisappear() {
    // The colour chooser belongs to this screen; it does not stay over the next one.
    if (ColorPickerSheet* picker = ColorPickerSheet::current(navigator()))
        picker->finish();
}

void SignatureVC::backButtonTapped() {
    if (Navigator* nav = navigator())
        nav->pop(true);
}

// Undoes the factor of 100 and gives the slider's raw position; rounding to tenths is left to
// SizeSlider.
double SignatureVC::sliderValue() const {
    return sizeSlider->value() / 100.0;
}

// Sets the slider, the label and the pad's width without a second round of signals.
void SignatureVC::applySize(double value) {
    {
        // Without the blocker, setValue would emit valueChanged and SizeSlider would run twice.
        const QSignalBlocker quiet(sizeSlider);
        // Rounding guards against products that fall just short: 2.3 * 100 comes out slightly
        // below 230, and a plain cast would give 229.
        sizeSlider->setValue(int(std::lround(value * 100)));
    }
    // Called directly, since a slider that already has this value would emit nothing even without
    // the blocker.
    SizeSlider(value);
}

// Leaves the slider alone, so it can be called from the slider's own signal. The value is not
// limited here: the range of 1 to 10 comes from the slider, and other callers have to keep to it.
void SignatureVC::SizeSlider(double value) {
    const float r = roundedSize(value);
    SliderValueLbl->setText(sizeLabel(value));
    signatureView->strokeWidth = r;
    signatureView->update();
}

void SignatureVC::changeColorTapped() {
    Navigator* nav = navigator();
    if (!nav)
        return;
    auto* sheet = new ColorPickerSheet(nav, signatureView->strokeColor);
    QPointer<SignatureView> pad(signatureView);
    // The chooser may outlive the pad, so the function holds a weak pointer to it. It serves both
    // callbacks: the pad follows each choice at once, and the closing report merely sets the last
    // colour again.
    auto apply = [pad](const QColor& color) {
        if (!pad)
            return;
        pad->strokeColor = color;
        pad->update();
    };
    sheet->didSelectColor = apply;
    sheet->didFinish = apply;
}

void SignatureVC::clearSignTapped() {
    signatureView->clear();
    // Clearing also returns the width to the starting 2 points; no colour is set here.
    applySize(2);
}

void SignatureVC::saveSignTapped() {
    QPointer<SignatureVC> self(this);
    // The paced action may run after the screen is gone, so `self` is checked first.
    runPacedAction([self] {
        if (self)
            self->saveFlow();
    });
}

void SignatureVC::saveFlow() {
    // An empty pad and a failed render both end as a null image and so bring the same message. The
    // picture is taken before the name is asked for, so what is saved is the drawing as it was at
    // this moment.
    const QImage rendered =
        signatureView->isEmpty() ? QImage() : signatureView->render(DisplayScale::scale());
    if (rendered.isNull()) {
        showAlert(QStringLiteral("Error"),
                  QStringLiteral("Please create a signature before saving"));
        return;
    }
    askForName(rendered);
}

void SignatureVC::askForName(const QImage& rendered) {
    // Checked before the alert is created, so an early return leaves nothing to free.
    Navigator* nav = navigator();
    if (!nav)
        return;
    auto* alert = new AlertController(QStringLiteral("Save Signature"),
                                      QStringLiteral("Please enter a name for your signature"));
    QLineEdit* field = alert->addTextField(QStringLiteral("Signature Name"));
    field->setAccessibleName(QStringLiteral("Signature Name"));
    alert->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel);
    QPointer<SignatureVC> self(this);
    QPointer<QLineEdit> nameField(field);
    alert->addAction(QStringLiteral("Save"), AlertController::ActionStyle::Default,
                     [self, nameField, rendered] {
                         if (!self)
                             return;
                         // A text field that no longer exists counts as an empty name and leads to
                         // the same error.
                         const QString name = nameField ? nameField->text() : QString();
                         // Only an empty name is refused. One that is already in the list is
                         // accepted, as the name does not identify the file.
                         if (name.isEmpty()) {
                             self->showAlert(QStringLiteral("Error"),
                                             QStringLiteral("Please enter a valid name"));
                             return;
                         }
                         self->saveNamed(rendered, name);
                     });
    nav->presentAlert(alert);
}

void SignatureVC::saveNamed(const QImage& rendered, const QString& name) {
    const std::optional<QByteArray> png = PngWriter::encode(SignatureCrop::crop(rendered));
    if (!png)
        return;
    // The file is named by a fresh UUID and not by what the user typed, so two signatures can
    // share a name and a slash in it never reaches this path. The result is a bare file name,
    // which imageFile requires later.
    const QString fileName =
        QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
    const QString path = QDir(Locations::ensure(Locations::documentsFolder())).filePath(fileName);
    // The picture is written before its record, so a failed write leaves the list unchanged
    // instead of adding an entry without a file.
    if (!AtomicFile::write(path, *png).isEmpty()) {
        showAlert(QStringLiteral("Error"), QStringLiteral("Failed to save signature"));
        return;
    }
    Preferences* store = services() ? services()->preferences : nullptr;
    // The stored list is read afresh, extended and written back whole. Appending keeps the oldest
    // first, and the record holds just the file name, which imageFile joins to the Documents
    // folder.
    QList<SignatureModel> list = loadSignatures(store);
    list.append(SignatureModel{name, fileName, QDateTime::currentDateTimeUtc()});
    saveSignatures(list, store);
    QPointer<SignatureVC> self(this);
    // The screen closes when the user presses OK. It may have left its navigator by then, so both
    // are checked again.
    showAlert(QStringLiteral("Success"), QStringLiteral("Signature saved successfully"), [self] {
        if (self && self->navigator())
            self->navigator()->pop(true);
    });
}

void SignatureVC::showAlert(const QString& title, const QString& message,
                            std::function<void()> onOk) {
    // Without a navigator no alert appears and `onOk` is never run, so it must not carry work that
    // has to happen. saveNamed leaves only the pop to it, after the file and the record are
    // written.
    Navigator* nav = navigator();
    if (!nav)
        return;
    auto* alert = new AlertController(title, message);
    alert->addAction(QStringLiteral("OK"), AlertController::ActionStyle::Default, std::move(onOk));
    nav->presentAlert(alert);
}
