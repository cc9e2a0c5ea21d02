#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <optional>

// The identity documents a photo can be fitted to, in their stored order (0 to 4; "no
// type" is 5).
enum class DocumentType { passport = 0, panCard, adharCard, driving, passportSize, none };

namespace IdPhoto {

inline constexpr double kDotsPerInch = 300.0;
inline constexpr DocumentType kAllTypes[] = {DocumentType::passport, DocumentType::panCard,
                                             DocumentType::adharCard, DocumentType::driving,
                                             DocumentType::passportSize};

struct DocumentInfo {
    QString title;      // shown on the type buttons
    QString sampleName; // the sample picture in the bundle
    QString option;     // the command line's --type value
    double widthMm;
    double heightMm;
};

std::optional<DocumentInfo> info(DocumentType type);
std::optional<DocumentType> fromOption(const QString& option);

// The canvas in points: millimetres × 300 / 25.4 (413.385… × 531.496… for a passport).
std::optional<QSizeF> canvasSize(DocumentType type);
// The canvas in pixels at one pixel per point, rounded to whole pixels (413 × 531): printed
// at 300 dots per inch these give the document's size.
std::optional<QSize> canvasPixels(DocumentType type);

// The photo fitted whole and centred on a white canvas of the type's pixel size, white
// bands where the proportions differ; the picture carries 300 dots per inch. None without
// a type or a photo.
std::optional<QImage> fitOnCanvas(const QImage& photo, DocumentType type);

// The centred square of the picture, or the square at `x, y` with side `side` in pixels;
// none when that square does not lie inside the picture.
std::optional<QImage> squareCrop(const QImage& picture);
std::optional<QImage> squareCrop(const QImage& picture, int x, int y, int side);

// Gives the picture a resolution of 300 dots per inch (written into its PNG).
void setPrintResolution(QImage& picture);

} // namespace IdPhoto
