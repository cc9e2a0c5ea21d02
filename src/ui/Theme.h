#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QHBoxLayout;
class QVBoxLayout;
class QLabel;
class QPainter;
class QPushButton;
class QRectF;
class QWidget;

// The application's colours and type, one place for every screen.
namespace Theme {

inline const QColor brandStart = QColor(0x5B, 0x5F, 0xEF);
inline const QColor brandEnd = QColor(0x9B, 0x4D, 0xE6);
inline const QColor ink = QColor(0x14, 0x15, 0x1F);
inline const QColor secondaryInk = QColor(0x6B, 0x6E, 0x80);
inline const QColor background = QColor(0xF6, 0xF6, 0xFB);
inline const QColor surface = QColor(0xFF, 0xFF, 0xFF);
inline const QColor hairline = QColor(0xE8, 0xE9, 0xF1);

// Accents of tool icons: one per tool, so a tool keeps its colour wherever it shows.
inline const QColor accentIndigo = QColor(0x5B, 0x5F, 0xEF);
inline const QColor accentPurple = QColor(0x9B, 0x4D, 0xE6);
inline const QColor accentTeal = QColor(0x0E, 0x9F, 0x9A);
inline const QColor accentBlue = QColor(0x24, 0x7B, 0xE8);
inline const QColor accentOrange = QColor(0xEE, 0x7B, 0x22);
inline const QColor accentPink = QColor(0xE0, 0x4A, 0x86);
inline const QColor accentRed = QColor(0xE0, 0x44, 0x44);
inline const QColor accentAmber = QColor(0xD9, 0x9A, 0x06);
inline const QColor accentGreen = QColor(0x1F, 0xA4, 0x5B);

QFont font(double points, QFont::Weight weight = QFont::Normal);
// A filled, rounded primary button.
QString primaryButtonStyle();
// Centred labels in the screen text styles (titles stay on one line, body text wraps).
QLabel* titleLabel(const QString& text, QWidget* parent, double points = 28);
QLabel* bodyLabel(const QString& text, QWidget* parent);
// The plain screen background.
void paintScreenBackground(QWidget* screen);

// A small heading over a group of cards.
QLabel* sectionLabel(const QString& text, QWidget* parent);
// A white rounded card with a soft shadow below it; `rect` is the card itself, the
// shadow needs about 3 points under it.
void paintCard(QPainter& painter, const QRectF& rect, double radius = 20);
// The app's mark: the QR glyph on a rounded square in the brand gradient.
void paintAppMark(QPainter& painter, const QRectF& rect);
// Whether the user is moving through controls with the keyboard (since a Tab key,
// until the next mouse or touch press). Focus rings show only then, so a ring never
// appears just because a screen opened or a button was tapped.
bool keyboardNavigation();
// A round white button of 44 × 44 points showing one symbol. It has no caption, so
// `accessibleName` says what it does.
QPushButton* iconButton(const QString& symbol, const QString& accessibleName, QWidget* parent);

// The header of a pushed screen: the round back button ("BackBtn") and the screen's title
// ("lblTitle") beside it, in a row inset 16 points. The screen connects the button and adds
// the row to its layout.
struct HeaderBar {
    QHBoxLayout* row = nullptr;
    QPushButton* backButton = nullptr;
    QLabel* title = nullptr;
};
HeaderBar headerBar(const QString& title, QWidget* parent);

// The layout a pushed screen starts with: a column on `screen` clear of the status bar and the
// home indicator, opened by the header bar. The screen adds its body to `column`.
struct PushedScreenLayout {
    QVBoxLayout* column = nullptr;
    HeaderBar header;
};
PushedScreenLayout pushedScreenLayout(const QString& title, QWidget* screen);

} // namespace Theme
