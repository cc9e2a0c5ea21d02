/*
 * Maps each content type to its display name and back. The reverse lookup compares against
 * displayName itself, so the two directions cannot drift apart.
 */
#include "qrcreate/QRType.h"

QString displayName(QRType type) {
    switch (type) {
    case QRType::text:
        return QStringLiteral("Text");
    case QRType::url:
        return QStringLiteral("URL");
    case QRType::contact:
        return QStringLiteral("Contact");
    case QRType::upi:
        return QStringLiteral("UPI ID");
    case QRType::wifi:
        return QStringLiteral("WiFi");
    }
    return {};
}

// Case counts: "WiFi" is found, "wifi" is not.
std::optional<QRType> qrTypeFromDisplayName(const QString& name) {
    for (QRType type : allQRTypes)
        if (displayName(type) == name)
            return type;
    return std::nullopt;
}
