#pragma once

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>
#include <algorithm>
#include <array>
#include <cmath>
#include <random>

// Photographs of a sheet of paper on a desk, drawn to order with the page's true
// corners known: the desk's colour and grain, the page's angle and tilt, a shadow
// across it, dim light, low contrast between paper and desk, and camera blur and noise.
namespace PageScenes {

enum class Kind { Plain, Tilted, Shadow, LowContrast, Dim };

struct Scene {
    QImage picture;
    std::array<QPointF, 4> corners; // top left, top right, bottom right, bottom left
    Kind kind;
};

inline double pageSize(const Scene& scene) {
    double longest = 0;
    for (int i = 0; i < 4; ++i) {
        const QPointF d = scene.corners[i] - scene.corners[(i + 1) % 4];
        longest = std::max(longest, std::hypot(d.x(), d.y()));
    }
    return longest;
}

inline Scene make(unsigned seed, Kind kind, QSize size = {1920, 1080}) {
    std::mt19937 random(seed);
    auto uniform = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(random);
    };
    Scene scene;
    scene.kind = kind;
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    // The desk: a base colour with grain running along it.
    static const QColor desks[] = {QColor(120, 80, 50), QColor(60, 62, 70), QColor(150, 110, 70),
                                   QColor(40, 70, 110), QColor(90, 90, 85)};
    QColor desk = desks[random() % std::size(desks)];
    if (kind == Kind::LowContrast)
        desk = QColor::fromHsv(int(uniform(20, 60)), int(uniform(0, 25)), int(uniform(195, 215)));
    p.fillRect(image.rect(), desk);
    for (int i = 0; i < 160; ++i) {
        const double y = uniform(0, size.height());
        QColor grain = desk.darker(int(uniform(100, 125)));
        grain.setAlpha(int(uniform(40, 110)));
        p.setPen(QPen(grain, uniform(1, 4)));
        p.drawLine(QPointF(0, y), QPointF(size.width(), y + uniform(-40, 40)));
    }

    // The page: A4 proportions, turned and tilted, wholly in the picture (as a person
    // frames a page to scan it).
    std::array<QPointF, 4> corners;
    for (;;) {
        const double height = size.height() * uniform(0.55, 0.8);
        const double width = height * 210.0 / 297.0;
        const QPointF centre(size.width() * uniform(0.35, 0.65),
                             size.height() * uniform(0.45, 0.55));
        const double angle = kind == Kind::Tilted ? uniform(-30, 30) : uniform(-8, 8);
        const double tilt = kind == Kind::Tilted ? 0.12 : 0.05;
        QTransform turn;
        turn.translate(centre.x(), centre.y());
        turn.rotate(angle);
        const QPointF half(width / 2, height / 2);
        corners = {turn.map(QPointF(-half.x(), -half.y())), turn.map(QPointF(half.x(), -half.y())),
                   turn.map(QPointF(half.x(), half.y())), turn.map(QPointF(-half.x(), half.y()))};
        for (QPointF& c : corners)
            c += QPointF(uniform(-tilt, tilt) * width, uniform(-tilt, tilt) * height);
        const QRectF inside = QRectF(QPointF(0, 0), QSizeF(size))
                                  .adjusted(size.width() * 0.02, size.height() * 0.02,
                                            -size.width() * 0.02, -size.height() * 0.02);
        if (std::all_of(corners.begin(), corners.end(),
                        [&](const QPointF& c) { return inside.contains(c); }))
            break;
    }
    scene.corners = corners;
    const QPolygonF quad({corners[0], corners[1], corners[2], corners[3]});
    QTransform onPage;
    const QPolygonF sheet({QPointF(0, 0), QPointF(210, 0), QPointF(210, 297), QPointF(0, 297)});
    QTransform::quadToQuad(sheet, quad, onPage);
    p.save();
    p.setTransform(onPage);
    const int paper = kind == Kind::LowContrast ? int(uniform(228, 240)) : int(uniform(238, 255));
    p.fillRect(QRectF(0, 0, 210, 297), QColor(paper, paper, paper - int(uniform(0, 8))));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 50));
    p.drawRect(QRectF(20, 20, uniform(80, 150), 8));
    for (double y = 40; y < 280; y += uniform(7, 10))
        p.drawRect(QRectF(20, y, uniform(120, 170), 2.6));
    p.restore();

    // A shadow falling across page and desk, soft at its edge.
    if (kind == Kind::Shadow) {
        QLinearGradient shade(QPointF(0, 0), QPointF(size.width() * 0.6, size.height()));
        shade.setColorAt(0, QColor(0, 0, 0, 0));
        shade.setColorAt(0.45, QColor(0, 0, 0, 0));
        shade.setColorAt(0.55, QColor(0, 0, 0, int(uniform(90, 140))));
        shade.setColorAt(1, QColor(0, 0, 0, int(uniform(90, 140))));
        p.fillRect(image.rect(), shade);
    }
    // Dim, uneven light: darker towards one side.
    if (kind == Kind::Dim) {
        QLinearGradient light(QPointF(0, 0), QPointF(size.width(), 0));
        light.setColorAt(0, QColor(0, 0, 0, 150));
        light.setColorAt(1, QColor(0, 0, 0, 60));
        p.fillRect(image.rect(), light);
    }
    p.end();

    // The camera: a little blur and sensor noise.
    const QImage soft = image.scaled(size / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    std::normal_distribution<double> noise(0, kind == Kind::Dim ? 6 : 3);
    QImage out = soft.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int n = int(noise(random));
            row[x] =
                qRgb(std::clamp(qRed(row[x]) + n, 0, 255), std::clamp(qGreen(row[x]) + n, 0, 255),
                     std::clamp(qBlue(row[x]) + n, 0, 255));
        }
    }
    scene.picture = out;
    return scene;
}

} // namespace PageScenes
