/*
 * Couples a spinner's timer with its visibility: starting shows it, stopping hides it, and the
 * timer's state alone answers whether it is animating.
 */
#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A spinning activity indicator of twelve fading spokes.
class ActivityIndicatorView : public QWidget {
    Q_OBJECT
public:
    explicit ActivityIndicatorView(QWidget* parent = nullptr, QColor color = Qt::white);
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return timer_.isActive(); }
    void setColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    QColor color_;
    int step_ = 0;
};
