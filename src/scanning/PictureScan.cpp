#include "PictureScan.h"

#include "platform/Dispatch.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPointer>

namespace PictureScan {

Outcome scanFile(const QString& path, CodeKinds kinds) {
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
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // A picture claiming gigapixels is refused before it is decoded.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > 100'000'000LL) {
        outcome.problem = QStringLiteral("The picture is too large (%1 × %2)")
                              .arg(size.width())
                              .arg(size.height());
        return outcome;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        outcome.problem = reader.errorString();
        return outcome;
    }
    outcome.codes = CodeDetector::detect(image, kinds);
    return outcome;
}

void scanFileAsync(const QString& path, CodeKinds kinds, QObject* receiver,
                   std::function<void(const Outcome&)> done) {
    QPointer<QObject> target(receiver);
    Dispatch::onGlobal([path, kinds, target, done = std::move(done)] {
        Outcome outcome = scanFile(path, kinds);
        Dispatch::onMain([target, done, outcome = std::move(outcome)] {
            if (target)
                done(outcome);
        });
    });
}

} // namespace PictureScan
