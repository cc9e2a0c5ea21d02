#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QWidget>

// The drawing surface of the signature pad. Every stroke since the pad was made or
// cleared is one path, stroked in one colour and one width, so changing either restyles
// the whole drawing. Mouse, pen and touch all arrive as one pointer (Qt turns pen and
// the first touch into mouse events); a press without movement draws nothing.
class SignatureView : public QWidget {
    Q_OBJECT
public:
    explicit SignatureView(QWidget* parent = nullptr);

    QPainterPath path;
    QList<QPointF> points;
    QColor strokeColor = Qt::white;
    double strokeWidth = 2;

    // Starts a new, empty drawing.
    void clear();
    bool isEmpty() const { return path.isEmpty(); }

    // The same steps as the pointer events, in view coordinates.
    void touchesBegan(QPointF location);
    void touchesMoved(QPointF location);

    // The drawing on a transparent bitmap the size of the view at `scale` (device pixel
    // ratio set); null when it cannot be made.
    QImage render(double scale) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void strokePath(QPainter& painter) const;
};

namespace SignatureCrop {

inline constexpr int kMargin = 20;

// The rectangle in pixels around every pixel whose alpha is not zero, widened by
// kMargin pixels on each side and clamped to the picture; empty when nothing is drawn.
QRect drawnArea(const QImage& picture);
// The picture cut to drawnArea at scale 1, or the whole picture when nothing is drawn.
QImage crop(const QImage& picture);

} // namespace SignatureCrop
