/*
 * Builds a small resource bundle for renderer tests and points the main bundle at it. The pictures
 * are drawn in code, and bundleRoot() writes them beside the copied template files on its first
 * call. Later calls return the same folder, so the tests in one binary share it and must leave its
 * files as they are. RendererTest sets the root before a test and clears it afterwards.
 */
#pragma once

#include "support/QrRead.h"

#include "components/GifCodec.h"
#include "platform/ResourceBundle.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

// The renderer tests' bundle: the template files of fixtures/renderer and the pictures they
// name, drawn once per test binary into a temporary folder.
namespace RendererFixture {

inline constexpr QSize kFrameSize{400, 500};
inline constexpr int kGifFrames = 6;

// Makes the parent folder first, since saving an image does not. A failed ASSERT_TRUE leaves just
// this function; the caller goes on and the test is marked as failed.
inline void savePng(const QString& path, const QImage& image) {
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_TRUE(image.save(path, "PNG")) << path.toStdString();
}

inline QImage cardFrame() {
    QImage image(kFrameSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor("#00695C"));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(kFrameSize)), 24, 24);
    p.setBrush(Qt::white);
    // Centred across the frame: 40 + 320 + 40 makes the 400 pixels of width. The bar drawn next
    // starts at y = 400, below the window's end at 360.
    p.drawRect(QRectF(40, 40, 320, 320)); // the window that receives the code
    p.setBrush(QColor("#FFD54F"));
    p.drawRoundedRect(QRectF(60, 400, 280, 60), 12, 12);
    return image;
}

inline QImage logo() {
    QImage image(80, 80, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor("#EF6C00"));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(0, 0, 80, 80));
    return image;
}

inline QImage paper() {
    QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
    // The image starts with undefined pixels. The opaque gradient covers its whole area, so no
    // clearing is needed.
    QPainter p(&image);
    QLinearGradient g(0, 0, 300, 300);
    g.setColorAt(0, QColor("#FFF3E0"));
    g.setColorAt(1, QColor("#E1F5FE"));
    p.fillRect(image.rect(), g);
    return image;
}

// A dusk sky with snow falling: a light background the code stays readable on, as large as
// the pack's backgrounds.
inline std::vector<GifFrame> snowFrames(int count = kGifFrames, QSize size = {240, 240}) {
    std::vector<GifFrame> frames;
    for (int i = 0; i < count; ++i) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        QLinearGradient sky(0, 0, 0, size.height());
        // The hue moves by 5 per frame, so neighbouring frames differ in the sky as well as in the
        // snow: the top goes from 200 in frame 0 to 225 in frame 5.
        sky.setColorAt(0, QColor::fromHsv((200 + i * 5) % 360, 60, 250));
        sky.setColorAt(1, QColor::fromHsv((220 + i * 5) % 360, 90, 210));
        p.fillRect(image.rect(), sky);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // The positions come from fixed steps, not random numbers, so each run draws the same
        // frames. A flake sinks 11 pixels per frame and re-enters at the top: at height 240, flake
        // 6 goes 222, 233, then 244 wraps to 4.
        for (int k = 0; k < 12; ++k)
            p.drawEllipse(QPointF((k * 53) % size.width(), (k * 37 + i * 11) % size.height()), 4,
                          4);
        p.end();
        frames.push_back(GifFrame{image, 100});
    }
    return frames;
}

inline QByteArray snowGif(int count = kGifFrames) {
    // A failed encoding gives empty bytes, so callers see an empty GIF and no error.
    return GifCodec::encode(snowFrames(count)).value_or(QByteArray());
}

// Root of the bundle; built on first use.
inline QString bundleRoot() {
    // Static, so the folder lasts until the program ends and is removed then.
    static QTemporaryDir dir;
    static bool built = false;
    if (!built) {
        // Set before the work, so a failed step is not tried again by later tests.
        built = true;
        const QDir source(QStringLiteral(VELUNOR_TEST_FIXTURES "/renderer"));
        for (const QString& name : source.entryList({QStringLiteral("*.json")}, QDir::Files))
            QFile::copy(source.filePath(name), dir.filePath(name));
        savePng(dir.filePath(QStringLiteral("frames/card.png")), cardFrame());
        savePng(dir.filePath(QStringLiteral("logo.png")), logo());
        savePng(dir.filePath(QStringLiteral("backgrounds/paper.png")), paper());
        QImage eye(30, 30, QImage::Format_ARGB32_Premultiplied);
        eye.fill(QColor("#283593"));
        savePng(dir.filePath(QStringLiteral("eyes/square.png")), eye);
        QFile gif(dir.filePath(QStringLiteral("snow.gif")));
        if (gif.open(QIODevice::WriteOnly))
            gif.write(snowGif());
    }
    return dir.path();
}

using ::readQr;

} // namespace RendererFixture

// Points the main bundle at the renderer fixture for each test.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override { ResourceBundle::setMainRoot(RendererFixture::bundleRoot()); }
    void TearDown() override { ResourceBundle::setMainRoot(QString()); }
};
