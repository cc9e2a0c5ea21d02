#pragma once

#include "qrcreate/QRType.h"

#include <QString>
#include <optional>

// What the user typed into the create screen's fields. A field left alone is empty.
struct QRFields {
    QString input; // text, URL or UPI ID
    QString name;
    QString phone;
    QString address;
    QString email;
    QString ssid;
    QString password;
};

// A checked payload, or the message that tells the user which field is missing.
struct QRPayloadResult {
    std::optional<QString> payload;
    QString message; // set when there is no payload

    bool ok() const { return payload.has_value(); }
};

// Checks the fields of `type` and builds the text to encode. Only the Wi-Fi fields are
// trimmed; anywhere else a text of spaces counts as filled in. Nothing is escaped.
QRPayloadResult buildPayload(QRType type, const QRFields& fields);

// "BEGIN:VCARD\nVERSION:3.0\nN:..\nTEL:..\nADR:..\nEMAIL:..\nEND:VCARD", no final line feed.
QString vCardPayload(const QString& name, const QString& phone, const QString& address,
                     const QString& email);
// "WIFI:T:WPA;S:<ssid>;P:<password>;;" from the values as given.
QString wifiPayload(const QString& ssid, const QString& password);

// The phone field takes a change only when every character of the replacement is a
// decimal digit (any script); a deletion (empty replacement) is always taken.
bool acceptsPhoneReplacement(const QString& replacement);

// The messages of the create screen's checks, exactly as the user reads them.
namespace QRPayloadMessage {
inline const QString enterText = QStringLiteral("Please enter text");
inline const QString enterURL = QStringLiteral("Please enter URL");
inline const QString enterUPI = QStringLiteral("Please enter UPI ID");
inline const QString fillAllFields = QStringLiteral("Please fill all fields");
inline const QString enterWiFi = QStringLiteral("Please enter both WiFi name and password");
} // namespace QRPayloadMessage
