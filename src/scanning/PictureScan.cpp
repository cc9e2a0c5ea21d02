/*
 * Turns a picture file into the codes found in it, in three steps: read the bytes, decode them,
 * run the detector. The first step to fail leaves its reason in the outcome and ends the scan, so
 * no codes with an empty problem means a readable picture without a code. The asynchronous form
 * runs the same steps on the global queue.
 */
#include "PictureScan.h"

#include "platform/Dispatch.h"
#include "platform/PictureBytes.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPointer>

namespace PictureScan {

Outcome scanFile(const QString& path, CodeKinds kinds, int threads) {
    Outcome outcome;
    const QFileInfo info(path);
    if (!info.exists()) {
        outcome.problem = QStringLiteral("No such file");
        return outcome;
    }
    if (!info.isFile()) {
        outcome.problem = QStringLiteral("Not a file");
        return outcome;
    }
    const std::optional<QByteArray> bytes = PictureBytes::readFile(path, &outcome.problem);
    if (!bytes)
        return outcome;
    const std::optional<QImage> image = readPicture(*bytes, &outcome.problem);
    if (image)
        outcome.codes = CodeDetector::detect(*image, kinds, std::nullopt,
                                             CodeDetector::Effort::Picture, nullptr, threads);
    return outcome;
}

// `problem` is written without a null check, so it must point to a string.
std::optional<QImage> readPicture(const QByteArray& bytes, QString* problem) {
    PictureBytes::Reader mended(bytes);
    QImageReader& reader = mended.reader;
    reader.setAutoTransform(true);
    // A picture claiming gigapixels is refused before it is decoded.
    const QSize size = reader.size();
    // Multiplied in 64 bits: 50,000 × 50,000 is 2,500,000,000, too much for a 32-bit int. Exactly
    // 100,000,000 still passes, and a picture whose size is not known beforehand goes on to the
    // decoder.
    if (size.isValid() && qint64(size.width()) * size.height() > 100'000'000LL) {
        *problem = QStringLiteral("The picture is too large (%1 × %2)")
                       .arg(size.width())
                       .arg(size.height());
        return std::nullopt;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        *problem = reader.errorString();
        return std::nullopt;
    }
    return image;
}

void scanFileAsync(const QString& path, CodeKinds kinds, QObject* receiver,
                   std::function<void(const Outcome&)> done) {
    QPointer<QObject> target(receiver);
    Dispatch::onGlobal([path, kinds, target, done = std::move(done)] {
        Outcome outcome = scanFile(path, kinds);
        // The receiver is tested on the main thread, right before the call, because it may be
        // destroyed while the scan runs.
        Dispatch::onMain([target, done, outcome = std::move(outcome)] {
            if (target)
                done(outcome);
        });
    });
}

} // namespace PictureScan
