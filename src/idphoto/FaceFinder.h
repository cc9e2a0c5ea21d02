#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <optional>

// Finds faces with OpenCV's frontal-face Haar cascade from the opencv-data package,
// located when first needed. Without the file every search answers none.
namespace FaceFinder {

// Where the cascade file was found; empty when it is missing. VELUNOR_FACE_CASCADE names
// another file (an empty or missing file there means "no detector").
QString cascadePath();
bool isAvailable();

// The largest face in the picture, in its pixels.
std::optional<QRect> largestFace(const QImage& picture);

} // namespace FaceFinder

namespace IdPhoto {

// The square the crop editor starts with: around the largest face when one is found
// (head and shoulders, the face a little above the middle), else the centred square; it
// always lies inside the picture.
QRect initialSquare(QSize picture, std::optional<QRect> face);

} // namespace IdPhoto
