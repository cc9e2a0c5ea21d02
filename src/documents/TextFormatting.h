#pragma once

#include <QColor>
#include <QFont>
#include <QMetaType>
#include <QString>
#include <Qt>
#include <functional>

// The text of a text overlay and its look, as the text entry screen hands it to the editor.
struct TextFormatting {
    QString text;
    QColor color = Qt::black;
    double fontSize = 17;
    bool isBold = false;
    bool isItalic = false;
    bool isUnderlined = false;
    Qt::Alignment alignment = Qt::AlignLeft;

    bool operator==(const TextFormatting&) const = default;
};

// The system font at `size` points with the bold and italic traits asked for.
QFont systemFont(double size, bool bold = false, bool italic = false);

// What the text entry screen calls with its result. Openers set it on "TextInputVC" as the
// property "textCallback" (and the record to re-edit as "initialFormatting").
using TextCallback = std::function<void(const TextFormatting&)>;
Q_DECLARE_METATYPE(TextFormatting)
Q_DECLARE_METATYPE(TextCallback)
