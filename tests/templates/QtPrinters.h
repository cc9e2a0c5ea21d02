/*
 * GoogleTest finds these PrintTo overloads by argument lookup, so a failed check prints strings in
 * quotes and lists one entry per line.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& lines, std::ostream* os) {
    *os << '[';
    for (qsizetype i = 0; i < lines.size(); ++i)
        *os << (i ? ",\n " : "") << '"' << lines[i].toStdString() << '"';
    *os << ']';
}
