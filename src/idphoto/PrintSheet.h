#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// A page of identity photos to print at 300 dots per inch and cut apart: as many copies as
// fit in a grid, with thin cut marks in the margins along every photo edge.
namespace PrintSheet {

enum class Paper { photo10x15, a4 };

struct Layout {
    QSize page; // in pixels, turned to whichever way holds more copies
    int columns = 0;
    int rows = 0;
    int copies() const { return columns * rows; }
};

inline constexpr double kMarginMm = 3.0; // kept clear at the edge of the paper
inline constexpr double kGutterMm = 2.0; // between copies, where the cuts go

std::optional<Paper> paperFromOption(const QString& option); // "10x15" or "a4"
QString paperName(Paper paper);                              // "10 × 15 cm", "A4"
// The paper in pixels at 300 dots per inch, upright (1181 × 1772 for 10 × 15 cm).
QSize pagePixels(Paper paper);

Layout layout(QSize photo, Paper paper);
// The sheet, white, with 300 dots per inch; none when not one copy fits.
std::optional<QImage> compose(const QImage& photo, Paper paper);

} // namespace PrintSheet
