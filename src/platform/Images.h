#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSize>
#include <optional>

// Interface pictures and symbols from the resource bundle. A name is looked up
// as images/<name>.svg, images/<name>.png, then symbols/<name>.svg.
namespace Images {

// Pictures of the bundle larger than this are refused before they are decoded: ours are a
// few hundred pixels, and a small file can declare a picture of gigabytes (framed codes
// are drawn at the picture's size times the display scale).
inline constexpr int kMaxPictureSide = 4096;
inline constexpr qint64 kMaxPicturePixels = 2048LL * 2048;

// Reads a picture file of the bundle (`format` names it, or null to detect it). A picture
// past the limits is logged and answers none, as an unreadable file does; `problem` gets
// the reason.
std::optional<QImage> readBundlePicture(const QString& path, const char* format = nullptr,
                                        QString* problem = nullptr);
// The same for a picture already in memory; `label` names it in the log.
std::optional<QImage> readBundlePictureData(const QByteArray& bytes, const QString& label,
                                            const char* format = nullptr,
                                            QString* problem = nullptr);

// The picture drawn at `points` × the display scale (device pixel ratio set).
std::optional<QImage> named(const QString& name, QSize points);
// The same picture drawn in one colour (a template image with a tint).
std::optional<QImage> tinted(const QString& name, QSize points, const QColor& tint);
QIcon icon(const QString& name, QSize points, const std::optional<QColor>& tint = std::nullopt);

} // namespace Images
