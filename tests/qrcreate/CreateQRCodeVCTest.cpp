/*
 * Drives the creator screen through its own controls and checks what it hands to a result screen
 * or says in an alert. The fixture writes one plain template and one with a GIF background, then
 * pushes a new creator for each test. A test chooses a type, fills in fields and calls create(),
 * which blocks until createFinished arrives. The outcome is then read from the navigation
 * controller's presented list or its current alert. A table of cases covers payloads and refusals,
 * while the single tests cover animation, the type sheet, field visibility, phone input, focus and
 * navigation.
 */
#include "ScreenFixture.h"

#include "support/QrRead.h"

#include "qrcreate/CreateQRCodeVC.h"
#include "templates/TemplateScreens.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <functional>

namespace {

class CreateScreen : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // 100001 has colours only and takes the still route. 200001 names a GIF, which makes it
        // animated even with the extension in capitals. Only its JSON is written here; the test
        // that opens the real result screen adds the picture itself.
        writeTemplate(100001, R"({"background": {"color": "#FFFFFF"},
                                  "foreground": {"startColor": "#1B3A5C", "endColor": "#5C1B3A"}})");
        writeTemplate(200001, R"({"foreground": {"startColor": "#0B2545"},
                                  "background": {"picName": "template/Snow.GIF"}})");
        screen = push<CreateQRCodeVC>(QStringLiteral("CreateQRCodeVC"));
        // A fatal failure inside SetUp makes GoogleTest skip the test body, so no test runs with a
        // null screen.
        ASSERT_NE(screen, nullptr);
        screen->setSelectedTemplateId(100001);
    }

    // Chooses a type the way a person does: the type button, then the sheet's action.
    void chooseType(const QString& name) {
        // The click has to come first because it puts up the sheet that currentAlert() returns.
        // The asserts below leave only this helper: after a failure the calling test still goes
        // on, with the type unchanged.
        screen->typeButton->click();
        AlertController* sheet = nav()->currentAlert();
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(sheet->tapAction(name));
    }
    // Presses create and waits until it has come to an end.
    void create() {
        bool finished = false;
        // Connected before the click, so that a create which ends during the click, as a refused
        // input may, is not missed.
        auto connection = QObject::connect(screen, &CreateQRCodeVC::createFinished,
                                           [&finished] { finished = true; });
        screen->createButton->click();
        // EXPECT and not ASSERT: a timeout must still reach the disconnect below, because the
        // lambda holds a reference to a local that dies when this helper returns.
        EXPECT_TRUE(waitUntil([&] { return finished; }, 20000));
        QObject::disconnect(connection);
    }
    // Null means either that nothing is presented or that the last presented screen is of another
    // class, since qobject_cast yields null for a foreign type.
    FakeResultScreen* presentedResult() const {
        const auto presented = nav()->presented();
        return presented.isEmpty() ? nullptr : qobject_cast<FakeResultScreen*>(presented.last());
    }
    void pressReturn(QLineEdit* field) {
        // sendEvent delivers the key before it returns, so callers can check the focus on the very
        // next line.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(field, &press);
    }

    CreateQRCodeVC* screen = nullptr;
};

// One row of the table: what to type, with which template, and the one outcome expected, either a
// payload or a message.
struct CreateCase {
    const char* name;
    QString type;
    // Runs after the type is chosen and the template set, so it only has to fill fields.
    std::function<void(CreateQRCodeVC*)> fill;
    qint64 templateId;
    QString payload; // scanned from the handed-over picture; empty when a message is expected
    // Empty means success is expected; the test branches on this field and not on the payload.
    QString message;
};

// The largest QR code holds 2953 bytes at its lowest error correction, so 3000 letters fit into
// none.
const QString longText(3000, QLatin1Char('x'));

// Text goes into the code untouched: "  Hello, world  " keeps its outer spaces. Wi-Fi values are
// trimmed at both ends only, so " pass word\n" becomes "pass word" with the inner space kept.
const CreateCase createCases[] = {
    {"Text", "Text", [](auto* s) { s->inputField->setText("  Hello, world  "); }, 100001,
     "  Hello, world  ", {}},
    {"Url", "URL", [](auto* s) { s->inputField->setText("example.com/menu"); }, 100001,
     "example.com/menu", {}},
    {"Upi", "UPI ID", [](auto* s) { s->inputField->setText("ana@okbank"); }, 100001, "ana@okbank",
     {}},
    {"Contact", "Contact",
     [](auto* s) {
         s->nameField->setText("Ana López");
         s->phoneField->setText("34600123456");
         s->addressField->setText("Calle Mayor 1; Madrid");
         s->emailField->setText("ana@example.com");
     },
     100001,
     "BEGIN:VCARD\nVERSION:3.0\nN:Ana López\nTEL:34600123456\nADR:Calle Mayor 1; Madrid\n"
     "EMAIL:ana@example.com\nEND:VCARD",
     {}},
    {"WifiTrimmed", "WiFi",
     [](auto* s) {
         s->ssidField->setText("  Home;Net ");
         s->passwordField->setText(" pass word\n");
     },
     100001, "WIFI:T:WPA;S:Home;Net;P:pass word;;", {}},
    {"TextEmpty", "Text", [](auto*) {}, 100001, {}, "Please enter text"},
    {"UrlEmpty", "URL", [](auto*) {}, 100001, {}, "Please enter URL"},
    {"UpiEmpty", "UPI ID", [](auto*) {}, 100001, {}, "Please enter UPI ID"},
    {"ContactMissingEmail", "Contact",
     [](auto* s) {
         // The address is a lone space and the email is never set. Name and phone alone are not
         // enough.
         s->nameField->setText("Ana");
         s->phoneField->setText("1");
         s->addressField->setText(" ");
     },
     100001, {}, "Please fill all fields"},
    {"WifiOnlySpaces", "WiFi",
     [](auto* s) {
         // Three spaces trim to nothing, so the name counts as missing although a password is
         // given.
         s->ssidField->setText("   ");
         s->passwordField->setText("secret");
     },
     100001, {}, "Please enter both WiFi name and password"},
    // The text field's content does not count for Wi-Fi.
    {"WifiReadsOnlyItsFields", "WiFi", [](auto* s) { s->inputField->setText("Home"); }, 100001,
     {}, "Please enter both WiFi name and password"},
    {"UnknownTemplate", "Text", [](auto* s) { s->inputField->setText("hi"); }, 100017, {},
     "Failed to load template"},
    {"TooLongForAnyCode", "Text", [](auto* s) { s->inputField->setText(longText); }, 100001, {},
     "Failed to generate QR code"},
};

// Joins the screen fixture with the parameter interface, so each row gets its own newly pushed
// creator.
class CreateCases : public CreateScreen, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CreateCases, ChecksThenHandsTheStyledCodeOver) {
    const CreateCase& c = GetParam();
    chooseType(c.type);
    // Replaces the number set in SetUp. Only UnknownTemplate differs: no JSON is written for
    // 100017, so loading it fails after the text itself has been accepted.
    screen->setSelectedTemplateId(c.templateId);
    c.fill(screen);
    create();

    if (c.message.isEmpty()) {
        EXPECT_TRUE(alert().isEmpty()) << alert().join(" | ").toStdString();
        FakeResultScreen* result = presentedResult();
        ASSERT_NE(result, nullptr);
        // Zero starts shows that the picture route was taken and not the animated one.
        EXPECT_EQ(result->animatedStarts, 0);
        EXPECT_EQ(result->qrImage.size(), QSize(300, 300));
        // Scanning the styled picture checks the payload and also that the template's colours
        // leave the code readable.
        EXPECT_EQ(readQr(result->qrImage), c.payload);
        // A still result rises over the creator, which stays with its fields filled in.
        EXPECT_NE(window()->findChild<QWidget*>("presentationDimmer"), nullptr);
        // A presented screen is not part of the navigation stack, so the creator is still its top.
        EXPECT_EQ(top(), screen);
    } else {
        // The list holds the alert's title, its message and then its buttons.
        EXPECT_EQ(alert(), (QStringList{"Alert", c.message, "OK"}));
        EXPECT_EQ(presentedResult(), nullptr);
        nav()->currentAlert()->tapAction("OK");
        EXPECT_TRUE(alert().isEmpty());
    }
}

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which limits what a row may use as its name.
INSTANTIATE_TEST_SUITE_P(CreateQRCodeVC, CreateCases, ::testing::ValuesIn(createCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CreateScreen, AnimatedTemplateHandsOverPayloadAndTemplate) {
    chooseType("WiFi");
    screen->setSelectedTemplateId(200001);
    screen->ssidField->setText("Cafe");
    screen->passwordField->setText("latte");
    create();
    FakeResultScreen* result = presentedResult();
    ASSERT_NE(result, nullptr);
    // The animated route hands over the payload text and the template, and no picture: the code is
    // not drawn yet, hence the null qrImage below.
    EXPECT_EQ(result->animatedStarts, 1);
    EXPECT_EQ(result->payload, "WIFI:T:WPA;S:Cafe;P:latte;;");
    ASSERT_TRUE(result->templ && result->templ->background);
    EXPECT_EQ(result->templ->background->picName, "template/Snow.GIF");
    EXPECT_TRUE(result->qrImage.isNull());
    // Full screen: nothing dims the creator behind it.
    EXPECT_EQ(window()->findChild<QWidget*>("presentationDimmer"), nullptr);
}

// The app's own result screen takes both hand-overs by name.
TEST_F(CreateScreen, RealResultScreenTakesStillAndAnimatedResults) {
    // From here "ShowQRCode" builds the app's own screen, so the results are read through Screen
    // and a Qt property instead of the fake's members.
    registerTemplateScreens();
    writeGif("template/snow.gif");
    screen->inputField->setText("hello");
    create();
    ASSERT_EQ(nav()->presented().size(), 1);
    Screen* still = nav()->presented().last();
    EXPECT_EQ(still->storyboardIdentifier(), "ShowQRCode");
    EXPECT_EQ(readQr(still->property("qrImage").value<QImage>()), "hello");
    nav()->dismiss(false);
    // The first result must be gone before the second create, or the size and last() checks below
    // could refer to the old one.
    ASSERT_TRUE(waitUntil([&] { return nav()->presented().isEmpty(); }));

    // Leaves only lines of the second run, so the GIF messages checked below cannot stem from the
    // still result.
    log.clear();
    screen->setSelectedTemplateId(200001);
    create();
    EXPECT_TRUE(alert().isEmpty()) << alert().join(" | ").toStdString();
    ASSERT_EQ(nav()->presented().size(), 1);
    EXPECT_EQ(nav()->presented().last()->storyboardIdentifier(), "ShowQRCode");
    EXPECT_TRUE(log.contains("\n🎬 GIF QR Generation Debug:"));
    EXPECT_TRUE(log.contains("1️⃣ Background pic name: template/Snow.GIF"));
}

TEST_F(CreateScreen, ResultScreenThatCannotTakeAnAnimationIsNotOpened) {
    // A bare Screen under the same identifier offers nothing to start an animation with. The
    // creator must notice this before presenting and raise the alert instead.
    Storyboard::registerScreen(QStringLiteral("ShowQRCode"), [] { return new Screen; });
    screen->setSelectedTemplateId(200001);
    screen->inputField->setText("hello");
    create();
    EXPECT_TRUE(nav()->presented().isEmpty());
    EXPECT_EQ(alert(), (QStringList{"Alert", "Failed to generate QR code", "OK"}));
}

TEST_F(CreateScreen, TypeMenuListsTheTypesAndCancelKeepsTheType) {
    // URL differs from the initial type, Text, so a Cancel that reset the type would show.
    chooseType("URL");
    screen->typeButton->click();
    AlertController* sheet = nav()->currentAlert();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->style(), AlertController::Style::ActionSheet);
    EXPECT_EQ(sheet->title(), "Select Type");
    EXPECT_TRUE(sheet->message().isEmpty());
    EXPECT_EQ(sheet->actionTitles(),
              (QStringList{"Text", "URL", "Contact", "UPI ID", "WiFi", "Cancel"}));
    EXPECT_EQ(sheet->actionStyle("Cancel"), AlertController::ActionStyle::Cancel);
    EXPECT_EQ(sheet->actionStyle("WiFi"), AlertController::ActionStyle::Default);
    sheet->tapAction("Cancel");
    EXPECT_EQ(screen->selectedType, QRType::url);
    EXPECT_EQ(screen->typeButton->text(), "URL");
}

TEST_F(CreateScreen, SwitchingTypesShowsTheirFieldsAndKeepsWhatWasTyped) {
    EXPECT_EQ(screen->selectedType, QRType::text);
    chooseType("Contact");
    screen->nameField->setText("Ann");
    screen->phoneField->setText("123");
    screen->addressField->setText("Main St");
    screen->emailField->setText("ann@example.com");
    chooseType("Text");
    screen->inputField->setText("note");

    struct Shown {
        QString type;
        bool input, contact, wifi;
        QString placeholder;
    };
    // Contact and WiFi have no placeholder because the shared input field is hidden for them; the
    // loop compares it only where input is true.
    const Shown cases[] = {
        {"Text", true, false, false, "Enter text here"},
        {"URL", true, false, false, "Enter URL here"},
        {"UPI ID", true, false, false, "Enter UPI ID here"},
        {"Contact", false, true, false, {}},
        {"WiFi", false, false, true, {}},
    };
    for (const Shown& c : cases) {
        chooseType(c.type);
        SCOPED_TRACE(c.type.toStdString());
        EXPECT_EQ(screen->typeButton->text(), c.type);
        EXPECT_EQ(screen->inputLabel->text(), c.type + " :-");
        // isVisibleTo answers for the widget relative to the screen, so the result does not depend
        // on the window itself being shown.
        EXPECT_EQ(screen->inputField->isVisibleTo(screen), c.input);
        EXPECT_EQ(screen->contactStackView->isVisibleTo(screen), c.contact);
        EXPECT_EQ(screen->wifiStackView->isVisibleTo(screen), c.wifi);
        if (c.input)
            EXPECT_EQ(screen->inputField->placeholderText(), c.placeholder);
    }
    chooseType("Contact");
    EXPECT_EQ(screen->inputField->text(), "note");
    // The contact values were typed before a switch to Text and a tour through all five types, so
    // they survive being hidden.
    const QRFields kept = screen->fields();
    EXPECT_EQ(kept.name, "Ann");
    EXPECT_EQ(kept.phone, "123");
    EXPECT_EQ(kept.address, "Main St");
    EXPECT_EQ(kept.email, "ann@example.com");
    EXPECT_EQ(screen->passwordField->echoMode(), QLineEdit::Password);
}

TEST_F(CreateScreen, PhoneFieldTakesDigitsOnlyAndAlwaysLetsDeletionThrough) {
    QLineEdit* phone = screen->phoneField;
    phone->insert("555");
    phone->insert("a");
    EXPECT_EQ(phone->text(), "555");

    // A paste is taken or refused whole.
    QGuiApplication::clipboard()->setText("+1 555");
    phone->paste();
    EXPECT_EQ(phone->text(), "555");
    QGuiApplication::clipboard()->setText("0123");
    phone->paste();
    EXPECT_EQ(phone->text(), "5550123");

    // Decimal digits of any script, also outside the basic plane.
    phone->insert(QStringLiteral("٣𝟘"));
    // The second character takes two UTF-16 units, so a check made unit by unit would refuse it.
    EXPECT_EQ(phone->text(), QStringLiteral("5550123٣𝟘"));

    // Replacing a selection with a non-digit is refused; deleting it is not.
    phone->setSelection(0, 3);
    phone->insert("-");
    EXPECT_EQ(phone->text(), QStringLiteral("5550123٣𝟘"));
    // Selected again so that the deletion does not depend on what the refused insert left
    // selected.
    phone->setSelection(0, 3);
    phone->del();
    EXPECT_EQ(phone->text(), QStringLiteral("0123٣𝟘"));
    phone->end(false);
    // One backspace removes both halves of the surrogate pair, leaving no broken character behind.
    phone->backspace();
    EXPECT_EQ(phone->text(), QStringLiteral("0123٣"));

    // Keys reach the field through the same check.
    for (const QString& key : {QStringLiteral("x"), QStringLiteral("7"), QStringLiteral(" ")}) {
        // The key code is 0, so the event's text alone decides: "x" and the space are refused and
        // "7" is appended.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(phone, &press);
    }
    EXPECT_EQ(phone->text(), QStringLiteral("0123٣7"));
    // Other fields take anything.
    screen->nameField->insert("+1 555");
    EXPECT_EQ(screen->nameField->text(), "+1 555");
}

TEST_F(CreateScreen, ReturnMovesAlongTheContactFieldsThenLetsTheKeyboardGo) {
    chooseType("Contact");
    screen->nameField->setFocus();
    // Focus can arrive late, as it depends on the window becoming active; the checks after each
    // Return assume it has settled.
    ASSERT_TRUE(waitUntil([&] { return screen->nameField->hasFocus(); }, 2000));
    pressReturn(screen->nameField);
    EXPECT_TRUE(screen->phoneField->hasFocus());
    pressReturn(screen->phoneField);
    EXPECT_TRUE(screen->addressField->hasFocus());
    pressReturn(screen->addressField);
    EXPECT_TRUE(screen->emailField->hasFocus());
    pressReturn(screen->emailField);
    EXPECT_FALSE(screen->emailField->hasFocus());

    chooseType("WiFi");
    screen->ssidField->setFocus();
    ASSERT_TRUE(waitUntil([&] { return screen->ssidField->hasFocus(); }, 2000));
    pressReturn(screen->ssidField);
    // Unlike the contact fields, the Wi-Fi name does not pass the focus on: Return just releases
    // it.
    EXPECT_FALSE(screen->ssidField->hasFocus());
    EXPECT_FALSE(screen->passwordField->hasFocus());
}

TEST_F(CreateScreen, EveryControlHasAName) {
    // Text also stands for URL and UPI ID, which show the same input field.
    for (const QString& type : {"Text", "Contact", "WiFi"}) {
        chooseType(type);
        EXPECT_EQ(unnamedControls(screen), QStringList()) << type.toStdString();
    }
    // WiFi was the last type of the loop, and the spoken name has to follow it.
    EXPECT_EQ(screen->typeButton->accessibleName(), "Content type: WiFi");
}

TEST_F(CreateScreen, BannerAreaCollapsesWithoutAdvertising) {
    EXPECT_FALSE(screen->vwBannerAds->isVisibleTo(screen));
    EXPECT_EQ(screen->vwBannerAdsHeight.constant(), 0);
}

TEST_F(CreateScreen, BackPopsTheCreator) {
    screen->btnBack->click();
    // One screen is left, the one the creator was pushed onto.
    EXPECT_EQ(nav()->stack().size(), 1);
}

} // namespace
