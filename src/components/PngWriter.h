#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

// PNG files of finished pictures, written quickly: every row filtered against the one above
// and lightly compressed. Qt's writer tries every filter on every row and loads each image
// plugin to find itself: four to five times the work for files a quarter smaller. Safe on
// any thread.
namespace PngWriter {

// RGBA when the picture has an alpha channel, RGB otherwise; 8 bits a channel.
std::optional<QByteArray> encode(const QImage& image, QString* error = nullptr);

} // namespace PngWriter
