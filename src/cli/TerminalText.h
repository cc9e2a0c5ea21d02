#pragma once

#include <QString>

// Text from outside (a scanned code, a file name) on its way to a terminal: control
// characters would let it clear the screen, set the title or write the clipboard (OSC 52),
// so each is written as an escape a person can read instead.
namespace TerminalText {

enum class LineBreaks { Kept, Escaped };

// C0 controls, DEL and the C1 range as \n, \r, \t, \e or \xHH / \u00HH; a line feed (and a
// tab) stay as they are when `breaks` is Kept, so a multi-line text still prints as lines.
// In a text with such a character, backslashes are doubled so the escapes stay
// unambiguous; a text without one is returned as it is.
QString escaped(const QString& text, LineBreaks breaks = LineBreaks::Escaped);

} // namespace TerminalText
