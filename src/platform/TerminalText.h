#pragma once

#include <QByteArrayView>
#include <QString>

// Text from outside (file names, scanned codes) made safe to print on a terminal: a control
// character would otherwise move the cursor, clear the screen, set the window title or write
// the clipboard (ESC ] 52). Printable text, including any script, passes as it is.
namespace TerminalText {

// `text` with every C0 and C1 control character, DEL, a backslash and the line and paragraph
// separators written as an escape (\n, \t, \e, \x7F, \u2028 ...); everything else unchanged.
QString escaped(const QString& text);

// A file name as the system holds it (bytes, not always UTF-8): valid UTF-8 is escaped as
// above, every byte that is not part of it becomes \xNN.
QString escapedName(QByteArrayView bytes);

// A file name held as text: the bytes Qt would open, escaped as escapedName does. A stand-in
// name given to standInFor() is shown as the name it stands for.
QString fileName(const QString& path);

// A name Qt can open for a file whose own name is not UTF-8 (Qt's text cannot hold every
// byte): the file is kept open and reached through /proc/self/fd. Empty when no such file
// opens.
QString standInFor(QByteArrayView name);

} // namespace TerminalText
