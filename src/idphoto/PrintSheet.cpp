/*
 * Works out how many copies of a photo fit on a page and draws that page. layout() tries the paper
 * both ways round, and compose() draws the grid layout() returns, so a count shown beforehand
 * matches the sheet for the same photo size and paper. Lengths are rounded to whole pixels before
 * they are added up.
 */
#include "PrintSheet.h"

#include "DocumentType.h"

#include <QPainter>
#include <cmath>

namespace PrintSheet {
namespace {

int pixels(double mm) {
    return int(std::lround(mm * IdPhoto::kDotsPerInch / 25.4));
}

Layout gridOn(QSize photo, QSize page) {
    const int margin = pixels(kMarginMm);
    const int gutter = pixels(kGutterMm);
    Layout l{page, 0, 0};
    if (photo.isEmpty())
        return l;
    // A row of n copies has only n - 1 gutters, hence the extra gutter on the page side. Passport
    // photos on 10 × 15 cm: (1181 - 70 + 24) / (413 + 24) gives 2 columns, and the same sum for
    // the height gives 3 rows.
    l.columns = std::max(0, (page.width() - 2 * margin + gutter) / (photo.width() + gutter));
    l.rows = std::max(0, (page.height() - 2 * margin + gutter) / (photo.height() + gutter));
    return l;
}

} // namespace

std::optional<Paper> paperFromOption(const QString& option) {
    if (option == QLatin1String("10x15"))
        return Paper::photo10x15;
    if (option.compare(QLatin1String("a4"), Qt::CaseInsensitive) == 0)
        return Paper::a4;
    return std::nullopt;
}

QString paperName(Paper paper) {
    return paper == Paper::a4 ? QStringLiteral("A4") : QStringLiteral("10 × 15 cm");
}

QSize pagePixels(Paper paper) {
    return paper == Paper::a4 ? QSize(pixels(210), pixels(297)) : QSize(pixels(100), pixels(150));
}

Layout layout(QSize photo, Paper paper) {
    const QSize upright = pagePixels(paper);
    const Layout portrait = gridOn(photo, upright);
    const Layout landscape = gridOn(photo, upright.transposed());
    // A tie stays upright: passport photos on 10 × 15 cm fit 6 times either way.
    return landscape.copies() > portrait.copies() ? landscape : portrait;
}

std::optional<QImage> compose(const QImage& photo, Paper paper) {
    const Layout l = layout(photo.size(), paper);
    if (l.copies() < 1)
        return std::nullopt;
    QImage sheet(l.page, QImage::Format_RGB32);
    if (sheet.isNull())
        return std::nullopt;
    sheet.fill(Qt::white);
    const int gutter = pixels(kGutterMm);
    const int gridWidth = l.columns * photo.width() + (l.columns - 1) * gutter;
    const int gridHeight = l.rows * photo.height() + (l.rows - 1) * gutter;
    const int left = (l.page.width() - gridWidth) / 2;
    const int top = (l.page.height() - gridHeight) / 2;
    QImage copy = photo;
    // With a ratio of 2 the painter would draw each copy at half size, while the grid counts full
    // pixels.
    copy.setDevicePixelRatio(1.0);
    QPainter p(&sheet);
    for (int r = 0; r < l.rows; ++r)
        for (int c = 0; c < l.columns; ++c)
            p.drawImage(
                QPoint(left + c * (photo.width() + gutter), top + r * (photo.height() + gutter)),
                copy);
    // Cut marks: one-pixel grey ticks in the margins, in line with every photo edge.
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    // gridOn() leaves at least the margin on each side, so a tick of this length, starting 4
    // pixels off the photos, still ends on the page.
    const int tick = pixels(kMarginMm) - 4;
    for (int c = 0; c < l.columns; ++c)
        for (int x : {left + c * (photo.width() + gutter),
                      left + c * (photo.width() + gutter) + photo.width() - 1}) {
            p.drawLine(x, top - 4 - tick, x, top - 4);
            p.drawLine(x, top + gridHeight + 3, x, top + gridHeight + 3 + tick);
        }
    for (int r = 0; r < l.rows; ++r)
        for (int y : {top + r * (photo.height() + gutter),
                      top + r * (photo.height() + gutter) + photo.height() - 1}) {
            p.drawLine(left - 4 - tick, y, left - 4, y);
            p.drawLine(left + gridWidth + 3, y, left + gridWidth + 3 + tick, y);
        }
    // Painting must end before the sheet is altered and returned.
    p.end();
    IdPhoto::setPrintResolution(sheet);
    return sheet;
}

} // namespace PrintSheet
