#pragma once

#include "components/GifCodec.h"
#include "components/StyledQR.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// Draws a plain QR code (UTF-8 text, level H, square modules) as a still picture, or over
// every frame of a background GIF as a new animated GIF. Safe on any thread; a generator is
// a value.
class GifQRGenerator {
public:
    struct AnimationOptions {
        int frameDelayMs = 100;
        // Compose frames on the thread pool; off keeps all work on the calling thread.
        bool multithreaded = true;
        GifWriteOptions gif; // its loop count: 0 = forever
    };

    explicit GifQRGenerator(QString content, QSize size = QSize(300, 300));

    void setForegroundColor(const QColor& color) { foreground_ = color; }
    // Clear lets the background GIF show between the dark modules.
    void setBackgroundColor(const QColor& color) { background_ = color; }

    // The code alone: dark modules in the foreground colour over the background colour.
    std::optional<QImage> generate(QString* error = nullptr) const;
    // The code over every frame of `backgroundGif`, which covers the code's square without
    // distortion (centred, cut at the sides), as GIF bytes. A background cut short is still
    // used when at least 80 % of its frames are intact.
    std::optional<QByteArray> generateGif(const QByteArray& backgroundGif,
                                          const AnimationOptions& options,
                                          QString* error = nullptr) const;
    std::optional<QByteArray> generateGif(const QByteArray& backgroundGif,
                                          QString* error = nullptr) const {
        return generateGif(backgroundGif, AnimationOptions{}, error);
    }

private:
    QImage composeFrame(const QImage& background, const QImage& code) const;

    QString content_;
    QSize size_;
    QColor foreground_ = Qt::black;
    QColor background_ = Qt::white;
};
