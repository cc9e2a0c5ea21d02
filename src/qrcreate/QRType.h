#pragma once

#include <QString>
#include <array>
#include <optional>

// The content types a code can be created from, in the order every type list shows them.
enum class QRType { text, url, contact, upi, wifi };

inline constexpr std::array<QRType, 5> allQRTypes = {QRType::text, QRType::url, QRType::contact,
                                                     QRType::upi, QRType::wifi};

// The raw value, which is also the name shown to the user ("UPI ID", "WiFi").
QString displayName(QRType type);
// The inverse of displayName, exact text only.
std::optional<QRType> qrTypeFromDisplayName(const QString& name);
