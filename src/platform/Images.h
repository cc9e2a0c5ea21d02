#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <optional>

// Interface pictures and symbols from the resource bundle. A name is looked up
// as images/<name>.svg, images/<name>.png, then symbols/<name>.svg.
namespace Images {

// The picture drawn at `points` × the display scale (device pixel ratio set).
std::optional<QImage> named(const QString& name, QSize points);
// The same picture drawn in one colour (a template image with a tint).
std::optional<QImage> tinted(const QString& name, QSize points, const QColor& tint);
QIcon icon(const QString& name, QSize points, const std::optional<QColor>& tint = std::nullopt);

} // namespace Images
