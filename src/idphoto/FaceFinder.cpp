#include "FaceFinder.h"

#include "platform/ModuleFiles.h"

#include <QFileInfo>
#include <QLibrary>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

const char* kCascadeName = "haarcascade_frontalface_default.xml";

QString locateCascade() {
    if (qEnvironmentVariableIsSet("VELUNOR_FACE_CASCADE")) {
        const QString chosen = qEnvironmentVariable("VELUNOR_FACE_CASCADE");
        return QFileInfo(chosen).isFile() ? chosen : QString();
    }
    const QStringList folders{
        QStringLiteral("/usr/share/opencv4/haarcascades"),
        QStringLiteral("/usr/local/share/opencv4/haarcascades"),
        QStringLiteral("/usr/share/opencv/haarcascades"),
    };
    for (const QString& folder : folders) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(kCascadeName);
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

// OpenCV's detector lives in a module loaded on the first search (beside the program in the
// build tree, in ../lib/velunor once installed), so that nothing else pays for loading
// OpenCV's object detection. The detector is not safe to share across threads while it runs,
// so searches take turns.
using LoadFunction = int (*)(const char*);
using LargestFunction = int (*)(const char*, const unsigned char*, int, int, int, int, int*);

struct Detector {
    std::mutex mutex;
    bool tried = false;
    QLibrary module;
    LoadFunction load = nullptr;
    LargestFunction largest = nullptr;
};

Detector& detector() {
    static Detector d;
    return d;
}

// Whether the module is loaded; the caller holds the mutex.
bool loadModule(Detector& d) {
    if (d.tried)
        return d.load && d.largest;
    d.tried = true;
    for (const QString& candidate : ModuleFiles::candidates(QStringLiteral("velunor-faces.so"))) {
        if (!QFileInfo(candidate).isFile())
            continue;
        // Kept loaded for the rest of the process.
        d.module.setFileName(candidate);
        d.load = reinterpret_cast<LoadFunction>(d.module.resolve("velunor_faces_load"));
        d.largest = reinterpret_cast<LargestFunction>(d.module.resolve("velunor_faces_largest"));
        if (d.load && d.largest)
            return true;
        d.module.unload();
    }
    return false;
}

} // namespace

namespace FaceFinder {

QString cascadePath() {
    return locateCascade();
}

bool isAvailable() {
    const QString path = locateCascade();
    if (path.isEmpty())
        return false;
    Detector& d = detector();
    std::lock_guard lock(d.mutex);
    return loadModule(d) && d.load(path.toLocal8Bit().constData()) != 0;
}

std::optional<QRect> largestFace(const QImage& picture) {
    if (picture.isNull())
        return std::nullopt;
    const QString path = locateCascade();
    if (path.isEmpty())
        return std::nullopt;
    // The cascade looks for faces of a few dozen pixels: a picture of at most 640 pixels a
    // side finds the same faces many times faster.
    const double shrink = std::min(1.0, 640.0 / std::max(picture.width(), picture.height()));
    const QImage gray = picture
                            .scaled(std::max(1, int(std::lround(picture.width() * shrink))),
                                    std::max(1, int(std::lround(picture.height() * shrink))),
                                    Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_Grayscale8);
    Detector& d = detector();
    std::lock_guard lock(d.mutex);
    if (!loadModule(d))
        return std::nullopt;
    const int smallest = std::max(20, std::min(gray.width(), gray.height()) / 10);
    int face[4] = {};
    if (d.largest(path.toLocal8Bit().constData(), gray.constBits(), gray.width(), gray.height(),
                  int(gray.bytesPerLine()), smallest, face) != 1)
        return std::nullopt;
    const QRect scaled(int(std::floor(face[0] / shrink)), int(std::floor(face[1] / shrink)),
                       int(std::lround(face[2] / shrink)), int(std::lround(face[3] / shrink)));
    return scaled.intersected(picture.rect());
}

} // namespace FaceFinder

namespace IdPhoto {

QRect initialSquare(QSize picture, std::optional<QRect> face) {
    const int most = std::min(picture.width(), picture.height());
    if (most < 1)
        return {};
    if (!face || face->isEmpty())
        return QRect((picture.width() - most) / 2, (picture.height() - most) / 2, most, most);
    // About two and a half face heights: the head with some hair and shoulders.
    const int side =
        std::clamp(int(std::lround(face->height() * 2.5)), std::min(most, face->height()), most);
    const QPointF centre = QRectF(*face).center();
    // The face sits a little above the middle of the square.
    int x = int(std::lround(centre.x() - side / 2.0));
    int y = int(std::lround(centre.y() - side * 0.45));
    x = std::clamp(x, 0, picture.width() - side);
    y = std::clamp(y, 0, picture.height() - side);
    return QRect(x, y, side, side);
}

} // namespace IdPhoto
