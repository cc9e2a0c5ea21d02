/*
 * Each 80 ms tick advances step_ round the twelve spokes and repaints, so a full turn takes 0.96
 * seconds; starting and stopping switch the timer and the visibility together.
 */
#include "ActivityIndicatorView.h"

#include <QPainter>
#include <algorithm>

ActivityIndicatorView::ActivityIndicatorView(QWidget* parent, QColor color)
    : QWidget(parent), color_(color) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % 12;
        update();
    });
    hide();
}

void ActivityIndicatorView::startAnimating() {
    timer_.start();
    show();
}

void ActivityIndicatorView::stopAnimating() {
    timer_.stop();
    hide();
}

void ActivityIndicatorView::setColor(const QColor& color) {
    color_ = color;
    update();
}

void ActivityIndicatorView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    const double outer = side * 0.30;
    const double inner = side * 0.16;
    const double thickness = std::max(2.0, side * 0.055);
    p.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < 12; ++i) {
        QColor c = color_;
        // Spokes dim with their distance behind step_; adding 12 keeps the remainder from going
        // negative. With step_ at 2, spoke 5 has age 9 and alpha 0.25, while ages 10 and 11 are
        // raised to 0.2.
        const int age = (step_ - i + 12) % 12;
        c.setAlphaF(std::max(0.2, 1.0 - age / 12.0));
        p.setPen(QPen(c, thickness, Qt::SolidLine, Qt::RoundCap));
        p.save();
        p.rotate(i * 30.0);
        p.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        p.restore();
    }
}
