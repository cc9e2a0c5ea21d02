#pragma once

#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <array>
#include <optional>

// Finds a sheet of paper in a photograph and straightens it (OpenCV imgproc).
namespace PageDetector {

// The page's corners in picture pixels: top left, top right, bottom right, bottom left.
struct Quad {
    std::array<QPointF, 4> corners;
    QPolygonF polygon() const;
    // The same corners put in that order, whatever order they came in.
    static Quad ordered(std::array<QPointF, 4> points);
};

// The largest page-like quadrilateral of `picture` (at least a tenth of it, convex),
// or none. Safe on any thread.
std::optional<Quad> detect(const QImage& picture);

// The page inside `quad` as a flat rectangle, sized after the quad's longer sides.
QImage crop(const QImage& picture, const Quad& quad);

} // namespace PageDetector
