/*
 * Supplies the shared fonts, label styles, button style sheet and background fill. The label
 * helpers return widgets owned by the given parent.
 */
#include "Theme.h"

#include <QLabel>
#include <QPainter>

namespace Theme {

// The size is set in pixels despite the parameter's name, and fractions are cut off: 15.9 becomes
// 15.
QFont font(double points, QFont::Weight weight) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(points));
    f.setWeight(weight);
    return f;
}

QString primaryButtonStyle() {
    // The gradient repeats the values of brandStart and brandEnd as text, so a colour change must
    // be made in both places.
    return QStringLiteral(
        "QPushButton { color: white; border: none; border-radius: 16px; font-size: 17px;"
        " font-weight: 600; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
        " stop:0 #5B5FEF, stop:1 #9B4DE6); }"
        "QPushButton:pressed { background: #4B4FD8; }");
}

QLabel* titleLabel(const QString& text, QWidget* parent, double points) {
    auto* label = new QLabel(text, parent);
    label->setFont(font(points, QFont::Bold));
    label->setStyleSheet(QStringLiteral("color: #14151F;"));
    label->setAlignment(Qt::AlignCenter);
    // Maximum stops the label growing past its size hint, leaving spare height to the layout.
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return label;
}

QLabel* bodyLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font(16));
    label->setStyleSheet(QStringLiteral("color: #6B6E80;"));
    // Wrapped text asks for more height than it needs; keep it under the title.
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    return label;
}

// Call it from the widget's own paintEvent(), where Qt allows painting on it.
void paintScreenBackground(QWidget* screen) {
    QPainter p(screen);
    p.fillRect(screen->rect(), background);
}

} // namespace Theme
