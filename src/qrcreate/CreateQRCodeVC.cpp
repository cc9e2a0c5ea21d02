/*
 * Collects the content for a QR code and turns it into a result screen. The constructor builds the
 * views, so a type, template number or preview can be set early; viewDidLoad() then adds styles,
 * return-key handling and the banner. Creating runs from fields() through buildPayload() on the
 * GUI thread, styleCreatedCode() on a worker, and back to the GUI thread, where showStill(),
 * showAnimated() or showMessage() ends it. creating_ keeps a second run from starting meanwhile.
 */
#include "qrcreate/CreateQRCodeVC.h"
#include "platform/TextLabel.h"

#include "ads/AdHooks.h"
#include "components/AnimatedImageView.h"
#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/Images.h"
#include "platform/Navigator.h"
#include "platform/Storyboard.h"
#include "qrcreate/CreateQRStyle.h"
#include "qrcreate/ReplacementFilter.h"
#include "templates/Template.h"
#include "ui/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Still and animated codes open the same screen; they differ in how it is filled and presented.
const QString kResultScreen = QStringLiteral("ShowQRCode");
constexpr int kFieldHeight = 50;

// The padding is the one part that varies: viewDidLoad() asks for 5 for the single field,
// styleFields() for 8 in the contact and Wi-Fi groups.
QString fieldStyle(int leftPadding) {
    return QStringLiteral("QLineEdit { background: white; color: black; border: 1px solid #D9DAE4;"
                          " border-radius: 10px; padding-left: %1px; padding-right: 8px;"
                          " font-size: 16px; selection-background-color: #C9CBFA; }"
                          "QLineEdit:focus { border: 2px solid #5B5FEF; }")
        .arg(leftPadding);
}

QLineEdit* makeField(QWidget* parent, const QString& objectName, const QString& accessibleName) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setAccessibleName(accessibleName);
    field->setFixedHeight(kFieldHeight);
    // The style sheet from fieldStyle() has no rule for placeholder text, so its colour is set
    // through the palette.
    QPalette palette = field->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(0x9A, 0x9C, 0xAB));
    field->setPalette(palette);
    return field;
}

// The app's white card behind the chosen template.
class StyleCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The card stops 3 pixels above the widget's bottom edge; buildStyleCard() allows for that
        // with a larger bottom margin.
        Theme::paintCard(p, QRectF(rect()).adjusted(0, 0, 0, -3), 16);
    }
};

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = newLabel(text, parent);
    label->setFont(Theme::font(13, QFont::DemiBold));
    label->setStyleSheet(QStringLiteral("color: #6B6E80;"));
    return label;
}

} // namespace

CreateQRCodeVC::CreateQRCodeVC() {
    // Setters such as setTemplatePreview() use the child views directly, so these must exist as
    // soon as the screen is constructed.
    buildViews();
}

void CreateQRCodeVC::buildViews() {
    const auto [column, header] = Theme::pushedScreenLayout(QStringLiteral("Create QR Code"), this);
    btnBack = header.backButton;
    connect(btnBack, &QPushButton::clicked, this, &CreateQRCodeVC::backButtonTapped);

    auto* form = new QVBoxLayout;
    form->setContentsMargins(20, 20, 20, 0);
    form->setSpacing(0);
    // Creates vwStyle, so it has to run before the form can take that widget.
    buildStyleCard();
    form->addWidget(vwStyle);
    form->addSpacing(20);
    form->addWidget(caption(QStringLiteral("CONTENT TYPE"), this));
    form->addSpacing(8);

    typeButton = new QPushButton(this);
    typeButton->setObjectName(QStringLiteral("typeButton"));
    typeButton->setFixedHeight(kFieldHeight);
    typeButton->setCursor(Qt::PointingHandCursor);
    typeButton->setStyleSheet(QStringLiteral(
        "QPushButton { background: white; color: #14151F; border: 1px solid #D9DAE4;"
        " border-radius: 12px; text-align: left; padding-left: 16px; font-size: 17px;"
        " font-weight: 600; }"
        "QPushButton:pressed { background: #EEEEF6; }"));
    auto* chevron = newLabel(typeButton);
    // The label lies on top of the button and would otherwise take clicks made on the arrow.
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    // When the picture cannot be had, the label stays empty and the button works without an arrow.
    if (auto picture =
            Images::tinted(QStringLiteral("chevron.down"), QSize(18, 18), Theme::secondaryInk))
        chevron->setPixmap(QPixmap::fromImage(*picture));
    auto* chevronRow = new QHBoxLayout(typeButton);
    chevronRow->setContentsMargins(0, 0, 16, 0);
    chevronRow->addStretch(1);
    chevronRow->addWidget(chevron);
    connect(typeButton, &QPushButton::clicked, this, &CreateQRCodeVC::typeButtonTapped);
    form->addWidget(typeButton);
    form->addSpacing(24);

    inputLabel = newLabel(this);
    inputLabel->setObjectName(QStringLiteral("inputLabel"));
    inputLabel->setFont(Theme::font(17, QFont::Bold));
    inputLabel->setStyleSheet(QStringLiteral("color: #14151F;"));
    form->addWidget(inputLabel);
    form->addSpacing(10);

    inputField = makeField(this, QStringLiteral("inputField"), QStringLiteral("Content"));
    form->addWidget(inputField);

    // The single field, this group and the Wi-Fi group share one column, and
    // updateForSelectedType() shows one of the three. Hidden widgets take no room in the layout,
    // so the create button moves up beneath the one shown.
    contactStackView = new QWidget(this);
    contactStackView->setObjectName(QStringLiteral("contactStackView"));
    auto* contact = new QVBoxLayout(contactStackView);
    contact->setContentsMargins(0, 0, 0, 0);
    contact->setSpacing(12);
    nameField = makeField(contactStackView, QStringLiteral("nameField"), QStringLiteral("Name"));
    phoneField =
        makeField(contactStackView, QStringLiteral("phoneField"), QStringLiteral("Phone number"));
    addressField =
        makeField(contactStackView, QStringLiteral("addressField"), QStringLiteral("Address"));
    emailField = makeField(contactStackView, QStringLiteral("emailField"), QStringLiteral("Email"));
    // The order on screen is the one the return key follows in textFieldShouldReturn() and the one
    // set for Tab below; the three need to change together.
    for (QLineEdit* field : {nameField, phoneField, addressField, emailField})
        contact->addWidget(field);
    form->addWidget(contactStackView);

    wifiStackView = new QWidget(this);
    wifiStackView->setObjectName(QStringLiteral("wifiStackView"));
    auto* wifi = new QVBoxLayout(wifiStackView);
    wifi->setContentsMargins(0, 0, 0, 0);
    wifi->setSpacing(12);
    ssidField =
        makeField(wifiStackView, QStringLiteral("ssidField"), QStringLiteral("Wi-Fi network name"));
    passwordField =
        makeField(wifiStackView, QStringLiteral("passwordField"), QStringLiteral("Wi-Fi password"));
    wifi->addWidget(ssidField);
    wifi->addWidget(passwordField);
    form->addWidget(wifiStackView);
    form->addSpacing(28);

    createButton = new QPushButton(QStringLiteral("Create QR Code"), this);
    createButton->setObjectName(QStringLiteral("createButton"));
    createButton->setAccessibleName(QStringLiteral("Create QR code"));
    createButton->setFixedHeight(54);
    createButton->setCursor(Qt::PointingHandCursor);
    connect(createButton, &QPushButton::clicked, this, &CreateQRCodeVC::createCodeTapped);
    form->addWidget(createButton);
    // Takes up the spare height, which keeps the form at the top and the banner at the bottom
    // edge.
    form->addStretch(1);
    column->addLayout(form, 1);

    vwBannerAds = new QWidget(this);
    vwBannerAds->setObjectName(QStringLiteral("vwBannerAds"));
    // Starts the banner area at 50; viewDidLoad() hands this constraint to the banner loader along
    // with the view.
    vwBannerAdsHeight = HeightConstraint(vwBannerAds, 50);
    column->addWidget(vwBannerAds);

    // One chain runs through all three groups, because Qt passes over hidden fields. With Wi-Fi
    // chosen, Tab goes from the type button to ssidField, passwordField and then the create
    // button.
    setTabOrder(typeButton, inputField);
    setTabOrder(inputField, nameField);
    setTabOrder(nameField, phoneField);
    setTabOrder(phoneField, addressField);
    setTabOrder(addressField, emailField);
    setTabOrder(emailField, ssidField);
    setTabOrder(ssidField, passwordField);
    setTabOrder(passwordField, createButton);
}

void CreateQRCodeVC::buildStyleCard() {
    vwStyle = new StyleCard(this);
    vwStyle->setObjectName(QStringLiteral("vwStyle"));
    // Made up of the 72-pixel picture with margins of 12 above and 15 below. The painted card ends
    // at 96, so the picture has 12 pixels of card on both sides.
    vwStyle->setFixedHeight(99);
    auto* row = new QHBoxLayout(vwStyle);
    row->setContentsMargins(12, 12, 16, 15);
    row->setSpacing(14);
    imgStyle = new AnimatedImageView(vwStyle);
    imgStyle->setObjectName(QStringLiteral("imgStyle"));
    imgStyle->setFixedSize(72, 72);
    imgStyle->setCornerRadius(12);
    imgStyle->setContentMode(AnimatedImageView::ContentMode::AspectFit);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addStretch(1);
    text->addWidget(caption(QStringLiteral("STYLE"), vwStyle));
    lblStyle = newLabel(vwStyle);
    lblStyle->setObjectName(QStringLiteral("lblStyle"));
    lblStyle->setFont(Theme::font(17, QFont::Bold));
    lblStyle->setStyleSheet(QStringLiteral("color: #14151F;"));
    text->addWidget(lblStyle);
    auto* hint = newLabel(QStringLiteral("Your code is drawn in this template"), vwStyle);
    hint->setFont(Theme::font(13));
    hint->setStyleSheet(QStringLiteral("color: #6B6E80;"));
    text->addWidget(hint);
    text->addStretch(1);
    row->addWidget(imgStyle);
    row->addLayout(text, 1);
    // Comes last, since it uses the label, picture and card made above. It also hides the card
    // while no template is chosen.
    updateStyleCard();
}

// Changes only the number and its label; the picture stays until setTemplatePreview() replaces it.
void CreateQRCodeVC::setSelectedTemplateId(qint64 id) {
    selectedTemplateId = id;
    updateStyleCard();
}

QImage CreateQRCodeVC::templatePreview() const {
    return imgStyle->currentImage();
}

void CreateQRCodeVC::setTemplatePreview(const QImage& picture) {
    imgStyle->setImage(picture);
    updateStyleCard();
}

// Both setters end here, so they can be called in either order. Number 0 means no template and
// hides the whole card; a null picture hides only the image, and the text then starts further
// left.
void CreateQRCodeVC::updateStyleCard() {
    lblStyle->setText(QStringLiteral("Template ") + QString::number(selectedTemplateId));
    imgStyle->setVisible(!imgStyle->currentImage().isNull());
    vwStyle->setVisible(selectedTemplateId != 0);
}

void CreateQRCodeVC::paintEvent(QPaintEvent*) {
    Theme::paintScreenBackground(this);
}

// Meant to run once: another run would connect the return keys a second time, add the fields to
// styledFields_ again and create another phone filter.
void CreateQRCodeVC::viewDidLoad() {
    BannerAdManager::shared().loadBanner(this, vwBannerAds, vwBannerAdsHeight,
                                         bannerHostCompletion(vwBannerAds, vwBannerAdsHeight));
    styleFields();
    inputField->setStyleSheet(fieldStyle(5));
    connect(inputField, &QLineEdit::returnPressed, this,
            [this] { textFieldShouldReturn(inputField); });
    createButton->setStyleSheet(
        QStringLiteral("QPushButton { background: white; color: black; border: 1px solid #D9DAE4;"
                       " border-radius: 16px; font-size: 17px; font-weight: 700; }"
                       "QPushButton:pressed { background: #EEEEF6; }"
                       "QPushButton:disabled { color: #9A9CAB; }"));
    // Sets the button text, labels, placeholder and visible group for the type held at this point,
    // which may have been set before the screen loaded.
    updateForSelectedType();
}

// Sets up the six fields of the contact and Wi-Fi groups from one table, so a new field there
// needs only another row. inputField is handled apart in viewDidLoad(), as its placeholder changes
// with the type.
void CreateQRCodeVC::styleFields() {
    struct Setup {
        QLineEdit* field;
        QString placeholder;
        Qt::InputMethodHints keyboard;
        int tag;
        bool secure;
    };
    const Setup setups[] = {
        {nameField, QStringLiteral("Enter First Name"), Qt::ImhNone, 1, false},
        {phoneField, QStringLiteral("Enter Phone Number"), Qt::ImhDialableCharactersOnly, 2, false},
        {addressField, QStringLiteral("Enter Address"), Qt::ImhNone, 3, false},
        {emailField, QStringLiteral("Enter Email"), Qt::ImhEmailCharactersOnly, 4, false},
        {ssidField, QStringLiteral("Enter WiFi Name (SSID)"), Qt::ImhNone, 5, false},
        {passwordField, QStringLiteral("Enter WiFi Password"), Qt::ImhNone, 6, true},
    };
    for (const Setup& s : setups) {
        s.field->setStyleSheet(fieldStyle(8));
        s.field->setEnabled(true);
        // A field appears only when its group does too, so this does not reveal the fields of a
        // hidden group.
        s.field->setVisible(true);
        s.field->raise();
        s.field->setPlaceholderText(s.placeholder);
        s.field->setInputMethodHints(s.keyboard);
        s.field->setProperty("tag", s.tag);
        s.field->setEchoMode(s.secure ? QLineEdit::Password : QLineEdit::Normal);
        connect(s.field, &QLineEdit::returnPressed, this,
                [this, field = s.field] { textFieldShouldReturn(field); });
        styledFields_ << s.field;
    }
    // The dialable hint above only guides input methods such as on-screen keyboards, so phone
    // input gets a filter with its own rule as well.
    new ReplacementFilter(phoneField, acceptsPhoneReplacement);
}

// Text already typed is kept when the type changes. Text, URL and UPI share inputField, so what
// was entered for one is still there for the next.
void CreateQRCodeVC::setSelectedType(QRType type) {
    selectedType = type;
    updateForSelectedType();
}

// Derives everything that depends on the type from selectedType, and can be repeated freely
// because it only sets texts and visibility.
void CreateQRCodeVC::updateForSelectedType() {
    const QString name = displayName(selectedType);
    typeButton->setText(name);
    typeButton->setAccessibleName(QStringLiteral("Content type: ") + name);
    inputLabel->setText(name + QStringLiteral(" :-"));
    // These types need one value and share inputField; contact and Wi-Fi have groups of their own,
    // so the switch below gives them no placeholder.
    const bool single =
        selectedType == QRType::text || selectedType == QRType::url || selectedType == QRType::upi;
    inputField->setVisible(single);
    contactStackView->setVisible(selectedType == QRType::contact);
    wifiStackView->setVisible(selectedType == QRType::wifi);
    // Without a default branch, a compiler that checks enum switches can point out a type added
    // later.
    switch (selectedType) {
    case QRType::text:
        inputField->setPlaceholderText(QStringLiteral("Enter text here"));
        break;
    case QRType::url:
        inputField->setPlaceholderText(QStringLiteral("Enter URL here"));
        break;
    case QRType::upi:
        inputField->setPlaceholderText(QStringLiteral("Enter UPI ID here"));
        break;
    case QRType::contact:
    case QRType::wifi:
        break;
    }
    inputField->setAccessibleName(name);
}

void CreateQRCodeVC::backButtonTapped() {
    if (navigator())
        navigator()->pop(true);
}

void CreateQRCodeVC::typeButtonTapped() {
    if (!navigator())
        return;
    auto* sheet = new AlertController(QStringLiteral("Select Type"), QString(),
                                      AlertController::Style::ActionSheet);
    // The choice is made later, when the screen may already have been destroyed; the guarded
    // pointer is then null and the action does nothing.
    QPointer<CreateQRCodeVC> self(this);
    for (QRType type : allQRTypes)
        sheet->addAction(displayName(type), AlertController::ActionStyle::Default, [self, type] {
            if (self)
                self->setSelectedType(type);
        });
    sheet->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel);
    navigator()->presentAlert(sheet);
}

// Return walks through the contact fields from name to email. The last of them, inputField and
// both Wi-Fi fields give up the focus instead; return does not start creating a code.
bool CreateQRCodeVC::textFieldShouldReturn(QLineEdit* field) {
    if (field == nameField)
        phoneField->setFocus(Qt::TabFocusReason);
    else if (field == phoneField)
        addressField->setFocus(Qt::TabFocusReason);
    else if (field == addressField)
        emailField->setFocus(Qt::TabFocusReason);
    else if (field)
        field->clearFocus(); // lets the keyboard go
    return true;
}

// Copies every field as typed, including those of hidden groups; buildPayload() is given the type
// along with them.
QRFields CreateQRCodeVC::fields() const {
    QRFields f;
    f.input = inputField->text();
    f.name = nameField->text();
    f.phone = phoneField->text();
    f.address = addressField->text();
    f.email = emailField->text();
    f.ssid = ssidField->text();
    f.password = passwordField->text();
    return f;
}

// Checks the input at once and leaves only the styling to a worker. createFinished follows a
// rejected input as well as a completed run, but not a call ignored because one is under way, nor
// a run whose screen has gone.
void CreateQRCodeVC::createCodeTapped() {
    if (creating_)
        return;
    const QRPayloadResult built = buildPayload(selectedType, fields());
    // The payload is dereferenced further down, which is valid only after this check has passed.
    if (!built.ok()) {
        showMessage(built.message);
        Q_EMIT createFinished();
        return;
    }
    // Styling reads template pictures and draws at the display's scale: off the GUI thread.
    setCreating(true);
    QPointer<CreateQRCodeVC> self(this);
    // Taken on the GUI thread, so the worker touches no widget, and edits or another template
    // chosen meanwhile do not affect the running job.
    const QString payload = *built.payload;
    const qint64 templateId = selectedTemplateId;
    // The worker only carries self along; it is tested and used back on the main thread, where the
    // screen lives. If the screen is gone by then, the result is dropped.
    Dispatch::onGlobal([self, payload, templateId] {
        CreateQRStyleResult styled = styleCreatedCode(payload, templateId);
        Dispatch::onMain([self, payload, styled = std::move(styled)] {
            if (!self)
                return;
            // Reset before the outcome is handled, so the button works again whichever way the run
            // ended.
            self->setCreating(false);
            switch (styled.outcome) {
            case CreateQRStyleResult::Outcome::Still:
                self->showStill(styled.image, payload);
                break;
            case CreateQRStyleResult::Outcome::Animated:
                // The template is dereferenced in this branch alone, as it belongs to the animated
                // outcome.
                self->showAnimated(payload, *styled.templ);
                break;
            case CreateQRStyleResult::Outcome::Failed:
                self->showMessage(styled.message);
                break;
            // Ends without a screen or a message; only the button is restored and the signal sent.
            case CreateQRStyleResult::Outcome::Ended:
                break;
            }
            Q_EMIT self->createFinished();
        });
    });
}

// Keeps the flag, the button's state and its text in step. The flag also stops calls to
// createCodeTapped() that do not come through the button.
void CreateQRCodeVC::setCreating(bool creating) {
    creating_ = creating;
    createButton->setEnabled(!creating);
    createButton->setText(creating ? QStringLiteral("Creating…")
                                   : QStringLiteral("Create QR Code"));
}

// Without a navigator there is nowhere to present the alert, so the message is dropped.
void CreateQRCodeVC::showMessage(const QString& message) {
    if (!navigator())
        return;
    auto* alert = new AlertController(QStringLiteral("Alert"), message);
    alert->addAction(QStringLiteral("OK"), AlertController::ActionStyle::Default);
    navigator()->presentAlert(alert);
}

void CreateQRCodeVC::showStill(const QImage& image, const QString& payload) {
    if (!storyboard() || !navigator())
        return;
    Screen* result = storyboard()->instantiate(kResultScreen);
    if (!result)
        return;
    // The result is passed by property name, so this code needs no knowledge of the screen's
    // class. Both properties are set before it is presented, so the image is there when it opens.
    result->setProperty("qrImage", QVariant::fromValue(image));
    result->setProperty("codeText", payload);
    navigator()->present(result, PresentationStyle::Modal, true);
}

// Hands over the template and payload instead of a finished image, and lets the result screen
// start the animation itself. Unlike a still code, it is presented full screen.
void CreateQRCodeVC::showAnimated(const QString& payload, const Template& templ) {
    if (!storyboard() || !navigator())
        return;
    Screen* result = storyboard()->instantiate(kResultScreen);
    if (!result)
        return;
    // A result screen that cannot take the animation would open empty: say so instead.
    if (!QMetaObject::invokeMethod(result, "startAnimatedResult", Qt::DirectConnection,
                                   Q_ARG(QString, payload), Q_ARG(Template, templ))) {
        // The screen was created but never presented, so it is disposed of here. invokeMethod()
        // returns false when the screen has no invokable startAnimatedResult taking a QString and
        // a Template.
        result->deleteLater();
        showMessage(CreateQRMessage::generateFailed);
        return;
    }
    // The direct call above has already returned, so the animation was started before the screen
    // is shown.
    navigator()->present(result, PresentationStyle::FullScreen, true);
}
