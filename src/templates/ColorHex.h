#pragma once

#include <QColor>
#include <QString>
#include <optional>

// The colour strings of template files: six hex digits RRGGBB, with or without one
// leading "#", in either case, surrounding white space ignored. Anything else
// (three or eight digits, "##" prefixes) gives no colour. Only the first hex digits
// are read, so six characters that are not all digits still make a colour
// ("ZZZZZZ" is black, "12 ABC" is 0x000012).
std::optional<QColor> colorFromHex(const QString& text);

// The one eight-character value with a meaning, in a background colour: "00FFFFFF"
// after every "#" is removed, with no trimming and no change of case.
bool isTransparentMarker(const QString& text);
