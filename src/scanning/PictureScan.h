#pragma once

#include "platform/CodeDetector.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// Scanning a picture file: read and searched off the main thread, answered on it.
namespace PictureScan {

struct Outcome {
    QList<DetectedCode> codes;
    QString problem; // why the file could not be read; empty when it was
};

// Reads `path` (orientation applied) and finds its codes of `kinds`, on up to `threads`
// threads (see CodeDetector::detect).
Outcome scanFile(const QString& path, CodeKinds kinds, int threads = 1);
// The picture of a file's bytes as a scan reads it (orientation applied, gigapixel
// pictures refused); none with `problem` set when it cannot be read.
std::optional<QImage> readPicture(const QByteArray& bytes, QString* problem);
// The same on the global queue; `done` runs on the main thread while `receiver` lives.
void scanFileAsync(const QString& path, CodeKinds kinds, QObject* receiver,
                   std::function<void(const Outcome&)> done);

} // namespace PictureScan
