/*
 * Turns the create screen's fields into the text a code will hold, or into a message when a
 * required field is empty. buildPayload picks the check by type, and its branches end in accepted
 * or refused, so a result carries either a payload or a message, not both. The functions share no
 * state.
 */
#include "qrcreate/QRPayload.h"

#include <QList>

namespace {

QRPayloadResult accepted(QString payload) {
    return {std::move(payload), {}};
}
QRPayloadResult refused(const QString& message) {
    return {std::nullopt, message};
}

QRPayloadResult single(const QString& input, const QString& message) {
    return input.isEmpty() ? refused(message) : accepted(input);
}

} // namespace

QString vCardPayload(const QString& name, const QString& phone, const QString& address,
                     const QString& email) {
    return QStringLiteral("BEGIN:VCARD\nVERSION:3.0\n") + QStringLiteral("N:") + name +
           QStringLiteral("\nTEL:") + phone + QStringLiteral("\nADR:") + address +
           QStringLiteral("\nEMAIL:") + email + QStringLiteral("\nEND:VCARD");
}

QString wifiPayload(const QString& ssid, const QString& password) {
    return QStringLiteral("WIFI:T:WPA;S:") + ssid + QStringLiteral(";P:") + password +
           QStringLiteral(";;");
}

QRPayloadResult buildPayload(QRType type, const QRFields& fields) {
    switch (type) {
    case QRType::text:
        return single(fields.input, QRPayloadMessage::enterText);
    case QRType::url:
        return single(fields.input, QRPayloadMessage::enterURL);
    case QRType::upi:
        return single(fields.input, QRPayloadMessage::enterUPI);
    case QRType::contact:
        // One empty field refuses the whole contact, and the message does not say which one it
        // was.
        if (fields.name.isEmpty() || fields.phone.isEmpty() || fields.address.isEmpty() ||
            fields.email.isEmpty())
            return refused(QRPayloadMessage::fillAllFields);
        return accepted(vCardPayload(fields.name, fields.phone, fields.address, fields.email));
    case QRType::wifi: {
        // Trimming comes before the check, so a name of spaces counts as missing and " home " is
        // encoded as "home".
        const QString ssid = fields.ssid.trimmed();
        const QString password = fields.password.trimmed();
        if (ssid.isEmpty() || password.isEmpty())
            return refused(QRPayloadMessage::enterWiFi);
        return accepted(wifiPayload(ssid, password));
    }
    }
    return refused(QRPayloadMessage::enterText);
}

// One other character refuses the whole replacement: "+44" fails at its plus sign. An empty string
// skips the loop and is accepted.
bool acceptsPhoneReplacement(const QString& replacement) {
    // Walk code points, not UTF-16 units: digits outside the BMP (e.g. U+1D7CE) count too.
    for (char32_t c : replacement.toUcs4())
        if (!QChar::isDigit(c))
            return false;
    return true;
}
