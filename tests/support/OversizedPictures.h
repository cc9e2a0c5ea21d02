#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>

// Small files that declare large pictures, as a broken or careless bundle might ship them.

// A GIF of `frames` frames on a canvas of `canvas`, every frame one pixel: the file grows
// with the frame count only, about 23 bytes a frame.
inline QByteArray gifOfFrames(QSize canvas, int frames) {
    QByteArray gif("GIF89a");
    for (int v : {canvas.width(), canvas.height()}) {
        gif.append(char(v & 0xFF));
        gif.append(char((v >> 8) & 0xFF));
    }
    gif.append("\x80\x00\x00", 3);                 // a global table of two colours
    gif.append("\x00\x00\x00\xFF\xFF\xFF", 6);     // black, white
    gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19); // loop forever
    const QByteArray frame("\x21\xF9\x04\x00\x0A\x00\x00\x00"     // 0.1 s
                           "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00" // 1 x 1 at 0, 0
                           "\x02\x02\x44\x01\x00",                  // one black pixel
                           23);
    for (int i = 0; i < frames; ++i)
        gif += frame;
    gif.append('\x3B');
    return gif;
}

// A black-and-white PNG of `size`: a few kilobytes for millions of pixels.
inline QByteArray pngOfSize(QSize size) {
    QImage image(size, QImage::Format_Mono);
    image.fill(0);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
