/*
 * Checks how a photo is fitted onto the canvas of each document type, how squares are cut from
 * pictures, and how finished photos are repeated on a sheet of paper. Solid-colour pictures go in,
 * so a result can be judged by counting pixels: red is photo, white is canvas or paper, and other
 * colours on a sheet are cut marks. The sheet test feeds the output of the canvas step into the
 * sheet step, so it relies on the fitting that the earlier tests check.
 */
#include "idphoto/DocumentType.h"
#include "idphoto/PrintSheet.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

// RGB32 has no transparency, so each pixel of the result is exactly the opaque colour given and
// can be compared without tolerance.
QImage filled(QSize size, QColor colour) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

bool isWhite(const QImage& image, int x, int y) {
    return image.pixelColor(x, y) == QColor(Qt::white);
}

TEST(DocumentTypeTest, CanvasesAreTheDocumentsSizesAt300Dpi) {
    struct Case {
        DocumentType type;
        double width, height; // points
        QSize pixels;
    };
    const Case cases[] = {
        {DocumentType::passport, 413.38582677165357, 531.496062992126, {413, 531}},
        {DocumentType::panCard, 1015.748031496063, 637.7952755905512, {1016, 638}},
        {DocumentType::adharCard, 1015.748031496063, 637.7952755905512, {1016, 638}},
        {DocumentType::driving, 413.38582677165357, 531.496062992126, {413, 531}},
        {DocumentType::passportSize, 602.3622047244095, 602.3622047244095, {602, 602}},
    };
    for (const Case& c : cases) {
        const QSizeF points = *IdPhoto::canvasSize(c.type);
        EXPECT_DOUBLE_EQ(points.width(), c.width) << int(c.type);
        EXPECT_DOUBLE_EQ(points.height(), c.height) << int(c.type);
        // The 50 × 50 input is smaller than each canvas, so the size checked below comes from the
        // document type and not from the picture.
        const QImage canvas = *IdPhoto::fitOnCanvas(filled({50, 50}, Qt::red), c.type);
        EXPECT_EQ(canvas.size(), c.pixels) << int(c.type);
        EXPECT_EQ(canvas.devicePixelRatio(), 1.0);
        // 300 dots per inch: 11811 dots a metre.
        EXPECT_EQ(canvas.dotsPerMeterX(), 11811);
        EXPECT_EQ(canvas.dotsPerMeterY(), 11811);
    }
    // A type without a canvas and a null picture both give an empty optional, so callers have to
    // test the result before dereferencing it as the loop above does.
    EXPECT_FALSE(IdPhoto::canvasSize(DocumentType::none));
    EXPECT_FALSE(IdPhoto::fitOnCanvas(filled({50, 50}, Qt::red), DocumentType::none));
    EXPECT_FALSE(IdPhoto::fitOnCanvas(QImage(), DocumentType::passport));
}

// A square photo is fitted whole: bands of white where the proportions differ, equal on both
// sides, nothing cut off.
TEST(DocumentTypeTest, SquareCropLeavesEqualWhiteBandsWhereTheDocumentIsLonger) {
    struct Case {
        DocumentType type;
        int bandTop, bandLeft; // rows above, columns left of the photo
    };
    // Each band is half the difference between the sides: (531 - 413) / 2 = 59 rows for a passport
    // and (1016 - 638) / 2 = 189 columns for a PAN card. Both differences are even, so the two
    // bands can be equal.
    const Case cases[] = {
        {DocumentType::passport, 59, 0},    {DocumentType::driving, 59, 0},
        {DocumentType::panCard, 0, 189},    {DocumentType::adharCard, 0, 189},
        {DocumentType::passportSize, 0, 0},
    };
    for (const Case& c : cases) {
        const QImage canvas = *IdPhoto::fitOnCanvas(filled({700, 700}, Qt::red), c.type);
        const int w = canvas.width(), h = canvas.height();
        int top = 0, bottom = 0, left = 0, right = 0;
        // Each scan walks inwards from one edge along the middle row or column and stops at the
        // first pixel that is not white. The bound is tested first, so a fully white canvas ends
        // the loop at its far side instead of reading outside the image.
        while (top < h && isWhite(canvas, w / 2, top))
            ++top;
        while (bottom < h && isWhite(canvas, w / 2, h - 1 - bottom))
            ++bottom;
        while (left < w && isWhite(canvas, left, h / 2))
            ++left;
        while (right < w && isWhite(canvas, w - 1 - right, h / 2))
            ++right;
        EXPECT_EQ(top, c.bandTop) << int(c.type);
        EXPECT_EQ(bottom, c.bandTop) << int(c.type);
        EXPECT_EQ(left, c.bandLeft) << int(c.type);
        EXPECT_EQ(right, c.bandLeft) << int(c.type);
        // The photo inside is a square filling the short side.
        const int side = std::min(w, h);
        // What the bands leave must measure the short side in both directions, for example 531 -
        // 59 - 59 = 413, which shows that the square was not stretched.
        EXPECT_EQ(w - left - right, side) << int(c.type);
        EXPECT_EQ(h - top - bottom, side) << int(c.type);
        EXPECT_EQ(canvas.pixelColor(w / 2, h / 2), QColor(Qt::red));
    }
}

TEST(DocumentTypeTest, SquareCropsStayInsideThePicture) {
    const QImage wide = filled({300, 200}, Qt::blue);
    // Without coordinates the side is the shorter side of the picture.
    EXPECT_EQ(IdPhoto::squareCrop(wide)->size(), QSize(200, 200));
    const QImage tall = filled({120, 500}, Qt::blue);
    EXPECT_EQ(IdPhoto::squareCrop(tall)->size(), QSize(120, 120));
    struct Case {
        int x, y, side;
        bool fits;
    };
    // In the 300 × 200 picture a square of 200 may start at x 100, since 100 + 200 reaches the
    // right edge exactly. Starting at 101 or one row down crosses an edge. A negative origin and a
    // side of 0 are refused, not adjusted.
    for (const Case& c : {Case{0, 0, 200, true}, Case{100, 0, 200, true}, Case{101, 0, 200, false},
                          Case{0, 1, 200, false}, Case{-1, 0, 10, false}, Case{5, 5, 0, false}})
        EXPECT_EQ(IdPhoto::squareCrop(wide, c.x, c.y, c.side).has_value(), c.fits)
            << c.x << "," << c.y << "," << c.side;
}

TEST(PrintSheetTest, AsManyWholeCopiesAsFitWithCutMarksAt300Dpi) {
    struct Case {
        DocumentType type;
        PrintSheet::Paper paper;
        QSize page;
        int copies;
    };
    // Page sizes are the paper at 300 dots per inch: 100 mm gives 1181 pixels and 297 mm gives
    // 3508. Counts are whole copies, for example two passport photos across (826 of 1181) and
    // three down (1593 of 1772) make 6.
    const Case cases[] = {
        {DocumentType::passport, PrintSheet::Paper::photo10x15, {1181, 1772}, 6},
        {DocumentType::passport, PrintSheet::Paper::a4, {2480, 3508}, 30},
        {DocumentType::panCard, PrintSheet::Paper::photo10x15, {1181, 1772}, 2},
        {DocumentType::panCard, PrintSheet::Paper::a4, {2480, 3508}, 10},
        {DocumentType::passportSize, PrintSheet::Paper::photo10x15, {1181, 1772}, 2},
        {DocumentType::passportSize, PrintSheet::Paper::a4, {2480, 3508}, 15},
    };
    for (const Case& c : cases) {
        // A photo that fills its canvas, so every red pixel on the sheet belongs to a copy.
        const QSize canvas = *IdPhoto::canvasPixels(c.type);
        // The input already has the canvas size, so fitting adds no white bands that would lower
        // the count of red pixels.
        const QImage photo = *IdPhoto::fitOnCanvas(filled(canvas, Qt::red), c.type);
        const QImage sheet = *PrintSheet::compose(photo, c.paper);
        EXPECT_EQ(sheet.size(), c.page) << int(c.type);
        EXPECT_EQ(PrintSheet::layout(photo.size(), c.paper).copies(), c.copies) << int(c.type);
        EXPECT_EQ(sheet.dotsPerMeterX(), 11811);
        // Every pixel is put in one of three groups. The exact red total fails if copies overlap,
        // are cut off, are rescaled with blended edges or are crossed by a cut mark.
        qint64 red = 0, marks = 0;
        for (int y = 0; y < sheet.height(); ++y) {
            // Reading rows as QRgb needs a format of 32 bits per pixel. qRgb sets the alpha to
            // 255, so the comparisons also expect opaque pixels.
            const auto* row = reinterpret_cast<const QRgb*>(sheet.constScanLine(y));
            for (int x = 0; x < sheet.width(); ++x) {
                if (row[x] == qRgb(255, 0, 0))
                    ++red;
                else if (row[x] != qRgb(255, 255, 255))
                    ++marks;
            }
        }
        EXPECT_EQ(red, qint64(c.copies) * canvas.width() * canvas.height()) << int(c.type);
        EXPECT_GT(marks, 0) << int(c.type);
        // Nothing within 3 mm of the paper's edge but the cut marks' ends.
        EXPECT_TRUE(sheet.pixelColor(0, 0) == QColor(Qt::white));
    }
    // A photo larger than the paper gives no sheet.
    EXPECT_FALSE(PrintSheet::compose(filled({2000, 2000}, Qt::red), PrintSheet::Paper::photo10x15));
}

} // namespace
