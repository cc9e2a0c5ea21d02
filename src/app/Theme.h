#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// The application's colours and type, one place for every screen.
namespace Theme {

inline const QColor brandStart = QColor(0x5B, 0x5F, 0xEF);
inline const QColor brandEnd = QColor(0x9B, 0x4D, 0xE6);
inline const QColor ink = QColor(0x14, 0x15, 0x1F);
inline const QColor secondaryInk = QColor(0x6B, 0x6E, 0x80);
inline const QColor background = QColor(0xF6, 0xF6, 0xFB);

QFont font(double points, QFont::Weight weight = QFont::Normal);
// A filled, rounded primary button.
QString primaryButtonStyle();
// Centred labels in the screen text styles (titles stay on one line, body text wraps).
QLabel* titleLabel(const QString& text, QWidget* parent, double points = 28);
QLabel* bodyLabel(const QString& text, QWidget* parent);
// The plain screen background.
void paintScreenBackground(QWidget* screen);

} // namespace Theme
