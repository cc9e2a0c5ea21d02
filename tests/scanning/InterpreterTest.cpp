/*
 * Feeds made-up codes to the scanner screen and checks what each text leads to: an alert, the
 * contact form, a link handed to the opener, or a scanner that stays paused. The fixture's take()
 * passes a text to the screen as if it had been detected, and the pasteboard, opener and sounds
 * record what follows. The cases of one table share one screen, so a case has to leave the scanner
 * running for the next to be taken.
 */
#include "ScannerFakes.h"

#include "platform/ContactForm.h"
#include "scanning/QRScanner.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

namespace {

// One scanned text and its outcome. An empty title means that no alert may appear; message and
// press then go unused.
struct Case {
    const char* name;
    QString text;
    // What the interpreter shows: an alert (title, message) or the contact form.
    QString title;
    QString message;
    std::optional<QString> pasteboard; // none: left untouched
    QString press;                     // the alert button to press, if any
    QStringList opened;                // links handed to the opener, in order
    bool resumes = true;
};

// Both lines stay when a value is empty: a code without a name still shows "SSID: " with nothing
// after it.
QString wifiMessage(const QString& name, const QString& password) {
    return QStringLiteral("SSID: ") + name + QStringLiteral("\nPassword: ") + password +
           QStringLiteral(
               "\n\nPassword has been copied to clipboard.\nTap Join to open WiFi settings.");
}

const QString kCopied = QStringLiteral("Text has been copied to clipboard:\n\n");

} // namespace

// Each test gets a scanner screen of its own, since GoogleTest builds a new fixture for each.
class InterpreterTest : public ScannerTest {
protected:
    QRScanner* scanner = nullptr;
    void SetUp() override {
        // This override replaces the base's SetUp, so the base has to be called here, before a
        // screen is opened on it.
        ScannerTest::SetUp();
        scanner = open<QRScanner>(QStringLiteral("QRScanner"));
    }
    // Only the text is set; the kind and the bytes keep their defaults, so the outcome rests on
    // the text alone.
    void take(const QString& text) {
        DetectedCode code;
        code.text = text;
        scanner->didOutputCodes({code});
        // Leaves time for work that follows the call. Outcomes that may take longer are awaited in
        // the tests with waitUntil.
        spin(10);
    }
    // Looks only at the screen presented last, and gives null both when nothing is presented and
    // when that screen is something else.
    NewContactForm* form() const {
        const auto shown = nav()->presented();
        return shown.isEmpty() ? nullptr : qobject_cast<NewContactForm*>(shown.last());
    }
};

TEST_F(InterpreterTest, ActsOnEachKindOfText) {
    // The rows fix literal parsing rules. A WiFi name ends at the first semicolon even after a
    // backslash, so S:a\;b gives a\, and an S: inside the name is taken out, so MyS:Net gives
    // MyNet. Messages are split at colons: SMSTO:12345:Hello: world gives the number 12345 and the
    // body Hello. The WIFI: prefix counts in capitals only. A link that may not be opened ends
    // like plain text, copied and shown.
    const Case cases[] = {
        {"wifi",
         "WIFI:T:WPA;S:Home;P:s3cret;;",
         "WiFi Network Found",
         wifiMessage("Home", "s3cret"),
         QStringLiteral("s3cret"),
         "Join",
         {"prefs:root=WIFI&SSID=Home"}},
        {"wifi name loses S: inside",
         "WIFI:S:MyS:Net;T:WPA;P:pw;;",
         "WiFi Network Found",
         wifiMessage("MyNet", "pw"),
         QStringLiteral("pw"),
         "Join",
         {"prefs:root=WIFI&SSID=MyNet"}},
        {"wifi name with a space",
         "WIFI:T:WPA;S:Home Net;P:;;",
         "WiFi Network Found",
         wifiMessage("Home Net", ""),
         QStringLiteral(""),
         "Join",
         {"prefs:root=WIFI&SSID=Home%20Net"}},
        {"wifi without a name",
         "WIFI:T:WPA;P:pw;;",
         "WiFi Network Found",
         wifiMessage("", "pw"),
         QStringLiteral("pw"),
         "Join",
         {"prefs:root=WIFI&SSID="}},
        {"wifi escapes are not undone",
         "WIFI:S:a\\;b;P:c\\:d;;",
         "WiFi Network Found",
         wifiMessage("a\\", "c\\:d"),
         QStringLiteral("c\\:d"),
         "Cancel",
         {}},
        {"wifi in lower case is text",
         "wifi:S:x;P:y;;",
         "Scanned Text",
         kCopied + "wifi:S:x;P:y;;",
         QStringLiteral("wifi:S:x;P:y;;"),
         "OK",
         {}},
        {"sms body cut at its first colon",
         "SMSTO:12345:Hello: world",
         "",
         "",
         std::nullopt,
         "",
         {"sms:12345&body=Hello"}},
        {"sms alone", "SMS:", "", "", std::nullopt, "", {"sms:&body="}},
        {"sms body encoded",
         "SMS:555:See you at 8?",
         "",
         "",
         std::nullopt,
         "",
         {"sms:555&body=See%20you%20at%208?"}},
        {"lower-case sms is a link", "sms:555", "", "", std::nullopt, "", {"sms:555"}},
        {"web link",
         "https://example.com/a?b=1",
         "",
         "",
         std::nullopt,
         "",
         {"https://example.com/a?b=1"}},
        {"nine digits are text",
         "123456789",
         "Scanned Text",
         kCopied + "123456789",
         QStringLiteral("123456789"),
         "OK",
         {}},
        {"plain text",
         "Hello there",
         "Scanned Text",
         kCopied + "Hello there",
         QStringLiteral("Hello there"),
         "OK",
         {}},
        {"a file link is never opened",
         "file:///etc/passwd",
         "Scanned Text",
         kCopied + "file:///etc/passwd",
         QStringLiteral("file:///etc/passwd"),
         "OK",
         {}},
        {"a script link is never opened",
         "javascript:alert(1)",
         "Scanned Text",
         kCopied + "javascript:alert(1)",
         QStringLiteral("javascript:alert(1)"),
         "OK",
         {}},
        {"a source view of a file is never opened",
         "view-source:file:///etc/passwd",
         "Scanned Text",
         kCopied + "view-source:file:///etc/passwd",
         QStringLiteral("view-source:file:///etc/passwd"),
         "OK",
         {}},
        {"a network share is never opened",
         "smb://server/share",
         "Scanned Text",
         kCopied + "smb://server/share",
         QStringLiteral("smb://server/share"),
         "OK",
         {}},
        {"mail carrying a file is never opened",
         "mailto:a@example.com?attach=/etc/passwd",
         "Scanned Text",
         kCopied + "mailto:a@example.com?attach=/etc/passwd",
         QStringLiteral("mailto:a@example.com?attach=/etc/passwd"),
         "OK",
         {}},
        {"plain mail is opened",
         "mailto:a@example.com?subject=Hi",
         "",
         "",
         std::nullopt,
         "",
         {"mailto:a@example.com?subject=Hi"}},
        {"a data link is never opened",
         "data:text/html,hi",
         "Scanned Text",
         kCopied + "data:text/html,hi",
         QStringLiteral("data:text/html,hi"),
         "OK",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker rather than an empty string, because the row with an empty password expects the
        // pasteboard to be set to empty text, which must differ from not being written.
        pasteboard.value = QStringLiteral("(untouched)");
        opener.opened.clear();
        sounds.played.clear();
        take(c.text);
        // The streamed title is evaluated only when the check fails, and it fails only when an
        // alert is up, so alert() is not null there.
        EXPECT_FALSE(c.title.isEmpty() && alert())
            << "unexpected alert " << qPrintable(alert()->title());
        if (!c.title.isEmpty()) {
            // An assertion, not an expectation: the lines below use the alert. A failure here ends
            // the test, and the remaining rows do not run.
            ASSERT_TRUE(alert());
            EXPECT_EQ(alert()->title(), c.title);
            EXPECT_EQ(alert()->message(), c.message);
            EXPECT_FALSE(scanner->isScanning());
            ASSERT_TRUE(alert()->tapAction(c.press));
        }
        // Copying does not depend on Join: the row that presses Cancel still expects its password
        // c\:d here, while its list of opened links stays empty.
        EXPECT_EQ(pasteboard.value, c.pasteboard.value_or(QStringLiteral("(untouched)")));
        // Waiting for scanning to resume comes before the look at the opened links, so that a link
        // handed over late is recorded by then.
        EXPECT_TRUE(waitUntil([&] { return scanner->isScanning(); }));
        EXPECT_EQ(opener.opened, c.opened);
        // The scanner's feedback, then the action's own.
        EXPECT_EQ(sounds.played, (QList<int>{4095, 1103, 4095, 1103}));
    }
}

TEST_F(InterpreterTest, FailuresShowTheirAlertAndOKResumes) {
    // The two switches fail at different points. Without the sms scheme in openable no link is
    // handed over and opened stays empty; with openSucceeds false the link, such as sms:1&body=hi,
    // is recorded first and the alert comes after the failed attempt.
    struct Failure {
        const char* name;
        QString text;
        QSet<QString> openable;
        bool openSucceeds;
        QString title, message;
        QStringList opened;
    };
    // Copied before the loop, which overwrites the opener's own set; both reduced sets start from
    // this full one.
    const QSet<QString> all = opener.openable;
    QSet<QString> noSms = all;
    noSms.remove(QStringLiteral("sms"));
    QSet<QString> noPrefs = all;
    noPrefs.remove(QStringLiteral("prefs"));
    const Failure cases[] = {
        {"no messaging app",
         "SMSTO:1:hi",
         noSms,
         true,
         "Fail",
         "Messaging app is not available",
         {}},
        {"messaging app fails",
         "SMSTO:1:hi",
         all,
         false,
         "Fail",
         "Could not open the messaging app",
         {"sms:1&body=hi"}},
        {"link fails",
         "https://example.com",
         all,
         false,
         "Error",
         "Could not open URL.",
         {"https://example.com"}},
    };
    for (const Failure& f : cases) {
        SCOPED_TRACE(f.name);
        opener.openable = f.openable;
        opener.openSucceeds = f.openSucceeds;
        opener.opened.clear();
        take(f.text);
        // The alert may come only after the opener has answered, so it is awaited; the assertion
        // guards the uses of alert() below.
        ASSERT_TRUE(waitUntil([&] { return alert() != nullptr; }));
        EXPECT_EQ(alert()->title(), f.title);
        EXPECT_EQ(alert()->message(), f.message);
        EXPECT_EQ(opener.opened, f.opened);
        EXPECT_FALSE(scanner->isScanning());
        alert()->tapAction(QStringLiteral("OK"));
        // No wait here: scanning has to be on again as soon as the OK action returns.
        EXPECT_TRUE(scanner->isScanning());
        // The next case scans the same text again: the person asks for it.
        scanner->scanAgain();
    }

    // Join without a network settings link opens the app's settings page instead.
    opener.openable = noPrefs;
    // Opening fails as well, yet scanning has to resume. The list below holds only the settings
    // page, so the prefs link was not even tried.
    opener.openSucceeds = false;
    opener.opened.clear();
    take(QStringLiteral("WIFI:S:Home;P:pw;;"));
    ASSERT_TRUE(alert());
    alert()->tapAction(QStringLiteral("Join"));
    EXPECT_TRUE(waitUntil([&] { return scanner->isScanning(); }));
    EXPECT_EQ(opener.opened, QStringList{QStringLiteral("app-settings:")});
}

TEST_F(InterpreterTest, PathsThatCannotFormTheirLinkStayPaused) {
    // A number with a space makes "sms:1 2&body=" no valid link.
    take(QStringLiteral("SMSTO:1 2:hi"));
    // That nothing happens cannot be waited for as an event, so the test lets some more time pass
    // before it looks.
    spin(20);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_FALSE(scanner->isScanning());
    // And a further code is not taken.
    take(QStringLiteral("Hello"));
    // Hello would raise the Scanned Text alert on a running scanner, so no alert means that the
    // text was dropped.
    EXPECT_EQ(alert(), nullptr);
}

TEST_F(InterpreterTest, ContactsOpenTheFormWhichResumesWhenDone) {
    struct ContactCase {
        const char* name;
        QString text;
        Contact expected;
    };
    // Only the phone and the email are expected: N:Ana López, which has no semicolon, and
    // ADR:Calle 1 add nothing to the form.
    Contact fromCreator; // the contact card the create screen writes
    fromCreator.phoneNumbers << Contact::Phone{Contact::Label::Main, QStringLiteral("34600123456")};
    fromCreator.emailAddresses << Contact::Text{Contact::Label::Work,
                                                QStringLiteral("ana@example.com")};
    // The whole scanned text becomes the number, words included, under the fixed name Contact. Ten
    // digits in a row are enough for this; the nine of 123456789 in the test above are plain text.
    Contact phone;
    phone.givenName = QStringLiteral("Contact");
    phone.phoneNumbers << Contact::Phone{Contact::Label::Main,
                                         QStringLiteral("call 0123456789 today")};
    const ContactCase cases[] = {
        {"card from the creator",
         "BEGIN:VCARD\nVERSION:3.0\nN:Ana López\nTEL:34600123456\nADR:Calle "
         "1\nEMAIL:ana@example.com\nEND:VCARD",
         fromCreator},
        {"ten digits inside words", "call 0123456789 today", phone},
    };
    for (const ContactCase& c : cases) {
        SCOPED_TRACE(c.name);
        take(c.text);
        ASSERT_TRUE(form());
        EXPECT_EQ(form()->windowTitle(), QStringLiteral("New Contact"));
        EXPECT_EQ(form()->contact(), c.expected);
        // Presented: scanning resumes; the form still in front keeps the camera covered.
        EXPECT_TRUE(scanner->isScanning());
        form()->cancel();
        // Gives the form time to go away before form() is expected to be null, which the next case
        // needs too.
        spin(20);
        EXPECT_EQ(form(), nullptr);
        EXPECT_TRUE(scanner->isScanning());
    }
}

// The card read has bare line feeds and no VERSION or FN; the card written has both, with CRLF
// line ends. FN and the file name are put together from given and family name, so Doe;John becomes
// John Doe.
TEST_F(InterpreterTest, SavingTheFormWritesAVCardAndOffersToOpenIt) {
    take(QStringLiteral(
        "BEGIN:VCARD\nN:Doe;John;;;\nTEL;TYPE=CELL:+1 555\nORG:Acme; Inc\nEND:VCARD"));
    ASSERT_TRUE(form());
    form()->save();
    ASSERT_TRUE(alert());
    EXPECT_EQ(alert()->title(), QStringLiteral("Contact Saved"));
    // Taken before the button is pressed, because the form is gone afterwards and form() gives
    // null.
    const QString path = form()->savedPath();
    alert()->tapAction(QStringLiteral("Open in Contacts"));
    spin(20);
    EXPECT_EQ(opener.files, QStringList{path});
    EXPECT_EQ(form(), nullptr);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("John Doe.vcf"));
    // The semicolon in Acme; Inc is part of the name, so it is written with a backslash, while
    // those in N separate the parts and stay bare.
    EXPECT_EQ(file.readAll(),
              QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;John;;;\r\nFN:John Doe\r\n"
                         "ORG:Acme\\; Inc\r\nTEL;TYPE=CELL:+1 555\r\nEND:VCARD\r\n"));
}
