/*
 * Pins down how the fields a person fills in become the text of a QR code. A table of cases goes
 * through buildPayload, which gives either a payload or a message saying what is missing. Separate
 * tests hold the names of the types, the exact bytes of a contact card and the filter on phone
 * number input. Expected texts are written out in full, so a changed separator, trim or wording
 * fails here.
 */
#include "qrcreate/QRPayload.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(QRType, DisplayNamesInListOrder) {
    const QStringList expected = {"Text", "URL", "Contact", "UPI ID", "WiFi"};
    QStringList names;
    for (QRType type : allQRTypes)
        names << displayName(type);
    EXPECT_EQ(names, expected);
    for (QRType type : allQRTypes)
        EXPECT_EQ(qrTypeFromDisplayName(displayName(type)), type);
    // The lookup is exact in case: "WiFi" is a name, "wifi" gives no type.
    EXPECT_FALSE(qrTypeFromDisplayName("wifi").has_value());
}

struct PayloadCase {
    const char* name;
    QRType type;
    // Rows name only the fields they fill; the rest stay empty, which is how a row states a
    // missing entry.
    QRFields fields;
    std::optional<QString> payload; // none: the check fails with `message`
    QString message;
};

// Has to stay above payloadCases, which copies it: objects at namespace scope in one source file
// are initialised in order of definition.
const QString vCardAnn = QStringLiteral(
    "BEGIN:VCARD\nVERSION:3.0\nN:Ann\nTEL:123\nADR:Main St\nEMAIL:ann@example.com\nEND:VCARD");

// Text keeps its outer spaces. Contact fields go in raw, so an email of one space counts as
// filled. WiFi entries are trimmed first: "  Home Net \n" becomes Home Net, and a name of three
// spaces counts as missing.
const PayloadCase payloadCases[] = {
    {"TextAsTyped", QRType::text, {.input = "  hello  "}, "  hello  ", {}},
    {"TextNonAscii", QRType::text, {.input = "Grüße, 東京 🚀"}, "Grüße, 東京 🚀", {}},
    {"TextEmpty", QRType::text, {}, std::nullopt, "Please enter text"},
    {"UrlNoSchemeAdded", QRType::url, {.input = "example.com"}, "example.com", {}},
    {"UrlEmpty", QRType::url, {}, std::nullopt, "Please enter URL"},
    {"UpiBareId", QRType::upi, {.input = "ann@okbank"}, "ann@okbank", {}},
    {"UpiEmpty", QRType::upi, {}, std::nullopt, "Please enter UPI ID"},
    {"ContactVCard",
     QRType::contact,
     {.name = "Ann", .phone = "123", .address = "Main St", .email = "ann@example.com"},
     vCardAnn,
     {}},
    {"ContactUnescaped",
     QRType::contact,
     {.name = "Doe;John", .phone = "1", .address = "a,b:c\\d", .email = " "},
     "BEGIN:VCARD\nVERSION:3.0\nN:Doe;John\nTEL:1\nADR:a,b:c\\d\nEMAIL: \nEND:VCARD",
     {}},
    {"ContactMissingEmail",
     QRType::contact,
     {.name = "Ann", .phone = "123", .address = "Main St"},
     std::nullopt,
     "Please fill all fields"},
    {"ContactMissingName",
     QRType::contact,
     {.phone = "123", .address = "Main St", .email = "e"},
     std::nullopt,
     "Please fill all fields"},
    {"WifiTrimmed",
     QRType::wifi,
     {.ssid = "  Home Net \n", .password = "\tsecret "},
     "WIFI:T:WPA;S:Home Net;P:secret;;",
     {}},
    {"WifiUnescaped",
     QRType::wifi,
     {.ssid = "My;Net:1", .password = "p\\w,"},
     "WIFI:T:WPA;S:My;Net:1;P:p\\w,;;",
     {}},
    {"WifiNonAscii",
     QRType::wifi,
     {.ssid = "Café", .password = "mañana"},
     "WIFI:T:WPA;S:Café;P:mañana;;",
     {}},
    {"WifiNameOnlySpaces",
     QRType::wifi,
     {.ssid = "   ", .password = "pw"},
     std::nullopt,
     "Please enter both WiFi name and password"},
    {"WifiNoPassword",
     QRType::wifi,
     {.ssid = "Home"},
     std::nullopt,
     "Please enter both WiFi name and password"},
    // Each type reads only its own fields.
    {"TextIgnoresOtherFields",
     QRType::text,
     {.ssid = "Home", .password = "pw"},
     std::nullopt,
     "Please enter text"},
    {"WifiIgnoresInput",
     QRType::wifi,
     {.input = "x"},
     std::nullopt,
     "Please enter both WiFi name and password"},
};

class Payloads : public ::testing::TestWithParam<PayloadCase> {};

TEST_P(Payloads, CheckAndBuild) {
    const PayloadCase& c = GetParam();
    const QRPayloadResult result = buildPayload(c.type, c.fields);
    EXPECT_EQ(result.payload, c.payload);
    EXPECT_EQ(result.message, c.message);
    // ok() has to follow the payload: true for a row that has one, false for a row with only a
    // message.
    EXPECT_EQ(result.ok(), c.payload.has_value());
}

// GoogleTest makes this the last part of the test's name, so a row's name must be unique and hold
// no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(QRPayload, Payloads, ::testing::ValuesIn(payloadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QRPayload, VCardHasSixLineFeedsAndNoFinalOne) {
    const QString card = vCardPayload("A", "1", "B", "C");
    EXPECT_EQ(card.count(QLatin1Char('\n')), 6);
    EXPECT_FALSE(card.contains(QLatin1Char('\r')));
    EXPECT_TRUE(card.endsWith("\nEND:VCARD"));
    // The arguments run name, phone, address, email, and the lines come out in that order.
    EXPECT_EQ(card.toUtf8(),
              QByteArray("BEGIN:VCARD\nVERSION:3.0\nN:A\nTEL:1\nADR:B\nEMAIL:C\nEND:VCARD"));
}

// One wrong character refuses the whole piece: "12a" fails although it starts with two digits. The
// empty piece must pass, or nothing could be deleted.
TEST(QRPayload, PhoneFieldTakesOnlyDecimalDigits) {
    struct Case {
        QString replacement;
        bool accepted;
    };
    const Case cases[] = {
        {"0123456789", true},
        {"", true},                    // deletion
        {QStringLiteral("١٢٣"), true}, // Arabic-Indic digits
        {QStringLiteral("𝟘𝟙"), true},  // outside the BMP: surrogate pairs
        {"12a", false},
        {"+44", false},
        {"12 34", false},
        {"12-34", false},
        {QStringLiteral("½"), false}, // a number, not a decimal digit
        {QStringLiteral("²"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(acceptsPhoneReplacement(c.replacement), c.accepted)
            << c.replacement.toStdString();
}

} // namespace
