#include "FaceFinder.h"

#include <QFileInfo>
#include <mutex>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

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

// One classifier per cascade file; OpenCV's detector is not safe to share across threads
// while it runs, so searches take turns.
struct Detector {
    std::mutex mutex;
    QString path;
    std::unique_ptr<cv::CascadeClassifier> classifier;
};

Detector& detector() {
    static Detector d;
    return d;
}

cv::CascadeClassifier* classifierFor(Detector& d, const QString& path) {
    if (path.isEmpty())
        return nullptr;
    if (!d.classifier || d.path != path) {
        d.path = path;
        d.classifier = std::make_unique<cv::CascadeClassifier>();
        try {
            if (!d.classifier->load(path.toStdString()))
                d.classifier.reset();
        } catch (const cv::Exception&) {
            d.classifier.reset();
        }
    }
    return d.classifier.get();
}

} // namespace

namespace FaceFinder {

QString cascadePath() {
    return locateCascade();
}

bool isAvailable() {
    Detector& d = detector();
    std::lock_guard lock(d.mutex);
    return classifierFor(d, locateCascade()) != nullptr;
}

std::optional<QRect> largestFace(const QImage& picture) {
    if (picture.isNull())
        return std::nullopt;
    // The cascade looks for faces of a few dozen pixels: a picture of at most 640 pixels a
    // side finds the same faces many times faster.
    const double shrink = std::min(1.0, 640.0 / std::max(picture.width(), picture.height()));
    const QImage gray = picture
                            .scaled(std::max(1, int(std::lround(picture.width() * shrink))),
                                    std::max(1, int(std::lround(picture.height() * shrink))),
                                    Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_Grayscale8);
    cv::Mat view(gray.height(), gray.width(), CV_8UC1, const_cast<uchar*>(gray.constBits()),
                 size_t(gray.bytesPerLine()));
    cv::Mat equalized;
    equalized = view.clone();

    Detector& d = detector();
    std::lock_guard lock(d.mutex);
    cv::CascadeClassifier* classifier = classifierFor(d, locateCascade());
    if (!classifier)
        return std::nullopt;
    std::vector<cv::Rect> faces;
    const int smallest = std::max(20, std::min(gray.width(), gray.height()) / 10);
    try {
        classifier->detectMultiScale(equalized, faces, 1.1, 5, 0, cv::Size(smallest, smallest));
    } catch (const cv::Exception&) {
        return std::nullopt;
    }
    if (faces.empty())
        return std::nullopt;
    const cv::Rect largest =
        *std::max_element(faces.begin(), faces.end(),
                          [](const cv::Rect& a, const cv::Rect& b) { return a.area() < b.area(); });
    const QRect scaled(int(std::floor(largest.x / shrink)), int(std::floor(largest.y / shrink)),
                       int(std::lround(largest.width / shrink)),
                       int(std::lround(largest.height / shrink)));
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
