#include "components/GifCodec.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

namespace {

QImage busyFrame(QSize size, int phase) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor::fromHsv((phase * 40) % 360, 200, 250));
    gradient.setColorAt(1, QColor::fromHsv((phase * 40 + 150) % 360, 230, 120));
    painter.fillRect(image.rect(), gradient);
    return image;
}

// Frames above about four million pixels put libimagequant in its low-memory mode, where it
// loses a row buffer of every image it remaps. Whatever it keeps is freed with the encoding.
TEST(GifCodecLeaks, LargeFramesLeaveNothingBehind) {
    const QSize size(2100, 2100);
    const std::vector<GifFrame> frames{{busyFrame(size, 0), 100}, {busyFrame(size, 1), 100}};
    struct Case {
        const char* name;
        bool sharedPalette;
        float dithering;
    };
    const Case cases[] = {{"shared palette, dithered", true, 0.5f},
                          {"palette per frame, dithered", false, 0.5f},
                          {"shared palette, plain", true, 0.0f}};
    for (const Case& c : cases) {
        GifWriteOptions options;
        options.sharedPalette = c.sharedPalette;
        options.dithering = c.dithering;
        options.speed = 10;
        QString error;
        EXPECT_TRUE(GifCodec::encode(frames, options, &error)) << c.name << error.toStdString();
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << c.name;
    }
}

} // namespace
