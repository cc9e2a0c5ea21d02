#pragma once

#include "platform/ContactForm.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// What a scanned text is and what it holds: the reading half of the scanned-content
// interpreter. The QR scanner acts on it.
namespace ScannedContent {

enum class Kind { WiFi, ContactCard, Message, Link, PhoneNumber, PlainText };

// The first rule that applies wins; prefixes are compared with case.
Kind classify(const QString& text, const std::function<bool(const QUrl&)>& canOpen);

// A URL when the text parses as one (no white space, a scheme, valid throughout).
std::optional<QUrl> parsedUrl(const QString& text);

struct WiFi {
    QString name;
    QString password;
};
WiFi parseWiFi(const QString& text);
// "prefs:root=WIFI&SSID=" and the name percent-encoded for a URL query.
std::optional<QUrl> wifiSettingsLink(const QString& name);

Contact parseVCard(const QString& text);
// A contact named "Contact" whose one phone number (main) is the whole text.
Contact phoneContact(const QString& text);

struct Message {
    QString number;
    QString body;
};
Message parseMessage(const QString& text);
// "sms:" + number + "&body=" + the body percent-encoded; none when not a valid URL.
std::optional<QUrl> messageLink(const Message& message);

// Percent-encodes all but what a URL query allows unencoded.
QString queryEncoded(const QString& text);

} // namespace ScannedContent
