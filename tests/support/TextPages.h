#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTransform>

// A photographed page in miniature: lines of known text typeset on white, turned by `degrees`
// (clockwise on screen for positive angles) as a page lies crooked under a camera.
inline QImage textPage(const QStringList& lines, double degrees = 0, QSize size = {1000, 420}) {
    QImage level(size, QImage::Format_RGB32);
    level.fill(Qt::white);
    {
        QPainter painter(&level);
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPixelSize(30);
        painter.setFont(font);
        painter.setPen(Qt::black);
        int y = 80;
        for (const QString& line : lines) {
            painter.drawText(60, y, line);
            y += 60;
        }
    }
    if (degrees == 0)
        return level;
    QImage turned(size, QImage::Format_RGB32);
    turned.fill(Qt::white);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(size.width() / 2.0, size.height() / 2.0);
    painter.rotate(degrees);
    painter.translate(-size.width() / 2.0, -size.height() / 2.0);
    painter.drawImage(0, 0, level);
    return turned;
}

// The words of `lines`, in reading order.
inline QStringList wordsOf(const QStringList& lines) {
    return lines.join(QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}
