// OpenCV's cascade face detector as a module of its own, loaded by FaceFinder on the first
// search: OpenCV's object detection pulls in a dozen more libraries that only a face search
// needs. The caller makes the searches take turns.
#include <memory>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <string>
#include <vector>

namespace {

std::string loadedPath;
std::unique_ptr<cv::CascadeClassifier> classifier;

cv::CascadeClassifier* classifierFor(const char* path) {
    if (!classifier || loadedPath != path) {
        loadedPath = path;
        classifier = std::make_unique<cv::CascadeClassifier>();
        try {
            if (!classifier->load(loadedPath))
                classifier.reset();
        } catch (const cv::Exception&) {
            classifier.reset();
        }
    }
    return classifier.get();
}

} // namespace

extern "C" {

// Whether the cascade file at `path` loads.
__attribute__((visibility("default"))) int velunor_faces_load(const char* path) {
    return classifierFor(path) != nullptr;
}

// The largest face in an 8-bit grey picture as x, y, width, height in `face`: 1 when one is
// found, 0 when none is, -1 when the cascade does not load or the search fails.
__attribute__((visibility("default"))) int velunor_faces_largest(const char* path,
                                                                 const unsigned char* grey,
                                                                 int width, int height, int stride,
                                                                 int smallest, int face[4]) {
    cv::CascadeClassifier* found = classifierFor(path);
    if (!found)
        return -1;
    const cv::Mat view(height, width, CV_8UC1, const_cast<unsigned char*>(grey), size_t(stride));
    std::vector<cv::Rect> faces;
    try {
        found->detectMultiScale(view.clone(), faces, 1.1, 5, 0, cv::Size(smallest, smallest));
    } catch (const cv::Exception&) {
        return -1;
    }
    if (faces.empty())
        return 0;
    cv::Rect largest = faces.front();
    for (const cv::Rect& f : faces)
        if (f.area() > largest.area())
            largest = f;
    face[0] = largest.x;
    face[1] = largest.y;
    face[2] = largest.width;
    face[3] = largest.height;
    return 1;
}

} // extern "C"
