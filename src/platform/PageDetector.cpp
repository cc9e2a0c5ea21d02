#include "PageDetector.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace PageDetector {

namespace {

// Pages are found on a small copy: edges of a sheet survive, paper grain and text do not.
constexpr double kWorkSide = 640.0;
constexpr double kMinAreaShare = 0.10;

cv::Mat rgbMat(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    cv::Mat view(rgb.height(), rgb.width(), CV_8UC3, const_cast<uchar*>(rgb.constBits()),
                 size_t(rgb.bytesPerLine()));
    return view.clone();
}

QImage toImage(const cv::Mat& mat) {
    QImage out(mat.cols, mat.rows, QImage::Format_RGB888);
    for (int y = 0; y < mat.rows; ++y)
        std::memcpy(out.scanLine(y), mat.ptr(y), size_t(mat.cols) * 3);
    return out;
}

double medianOf(const cv::Mat& gray) {
    int histogram[256] = {};
    for (int y = 0; y < gray.rows; ++y) {
        const uchar* row = gray.ptr<uchar>(y);
        for (int x = 0; x < gray.cols; ++x)
            ++histogram[row[x]];
    }
    const int half = gray.rows * gray.cols / 2;
    int seen = 0;
    for (int v = 0; v < 256; ++v)
        if ((seen += histogram[v]) >= half)
            return v;
    return 128;
}

struct Candidate {
    std::vector<cv::Point2f> corners;
    double area = 0;
    double weakestEdge = 0;
};

// How sharply the picture changes across the weakest of the quad's four sides: a sheet's
// edges are sharp all round, while an outline closed by a soft shadow edge is not.
double weakestEdge(const cv::Mat& gray, const std::vector<cv::Point2f>& corners) {
    cv::Point2f centre(0, 0);
    for (const auto& c : corners)
        centre += c * 0.25f;
    double weakest = 1e9;
    for (size_t i = 0; i < 4; ++i) {
        const cv::Point2f a = corners[i], b = corners[(i + 1) % 4];
        cv::Point2f normal(b.y - a.y, a.x - b.x);
        normal *= 1.0f / std::max(1.0f, float(cv::norm(normal)));
        if ((centre - (a + b) * 0.5f).dot(normal) < 0)
            normal = -normal; // pointing inwards
        std::vector<double> steps;
        for (int k = 1; k < 20; ++k) {
            const cv::Point2f at = a + (b - a) * (k / 20.0f);
            const cv::Point in = at + normal * 3.0f, out = at - normal * 3.0f;
            if (!cv::Rect(0, 0, gray.cols, gray.rows).contains(in) ||
                !cv::Rect(0, 0, gray.cols, gray.rows).contains(out))
                continue;
            steps.push_back(std::abs(double(gray.at<uchar>(in)) - gray.at<uchar>(out)));
        }
        if (steps.empty())
            return 0;
        std::nth_element(steps.begin(), steps.begin() + steps.size() / 2, steps.end());
        weakest = std::min(weakest, steps[steps.size() / 2]);
    }
    return weakest;
}

// The four-cornered outline of a contour, when it has one.
std::optional<Candidate> quadOf(const std::vector<cv::Point>& contour, double minArea,
                                double maxArea, cv::Size frame) {
    std::vector<cv::Point> hull;
    cv::convexHull(contour, hull);
    const double area = cv::contourArea(hull);
    if (area < minArea || area > maxArea)
        return std::nullopt;
    const double perimeter = cv::arcLength(hull, true);
    for (double share = 0.01; share <= 0.08; share += 0.005) {
        std::vector<cv::Point> approx;
        cv::approxPolyDP(hull, approx, share * perimeter, true);
        if (approx.size() < 4)
            break;
        if (approx.size() == 4 && cv::isContourConvex(approx)) {
            // Two corners on the frame's edge: the outline of a shadow or of the
            // picture itself, not of a sheet lying in it.
            int onEdge = 0;
            for (const cv::Point& p : approx)
                onEdge += p.x <= 2 || p.y <= 2 || p.x >= frame.width - 3 || p.y >= frame.height - 3;
            if (onEdge >= 2)
                return std::nullopt;
            Candidate c;
            for (const cv::Point& p : approx)
                c.corners.emplace_back(float(p.x), float(p.y));
            c.area = cv::contourArea(approx);
            return c;
        }
    }
    return std::nullopt;
}

void collect(const cv::Mat& mask, int mode, double minArea, double maxArea,
             std::vector<Candidate>& out) {
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mask, contours, mode, cv::CHAIN_APPROX_SIMPLE);
    for (const auto& contour : contours)
        if (auto quad = quadOf(contour, minArea, maxArea, mask.size()))
            out.push_back(*quad);
}

// Moves each corner to where the two page edges through it meet, fitted on the
// gradient at full size, so the small copy's coarseness does not reach the crop.
void refine(const cv::Mat& gray, std::vector<cv::Point2f>& corners) {
    cv::Mat blurred;
    cv::GaussianBlur(gray, blurred, cv::Size(5, 5), 0);
    std::vector<cv::Point2f> refined = corners;
    cv::TermCriteria until(cv::TermCriteria::EPS + cv::TermCriteria::COUNT, 30, 0.05);
    const int window = std::max(3, std::min(gray.cols, gray.rows) / 200);
    cv::cornerSubPix(blurred, refined, cv::Size(window, window), cv::Size(-1, -1), until);
    for (size_t i = 0; i < corners.size(); ++i) {
        // A corner that wandered off was not a corner of the gradient; keep the first guess.
        if (cv::norm(refined[i] - corners[i]) <= 3.0 * window)
            corners[i] = refined[i];
    }
}

} // namespace

QPolygonF Quad::polygon() const {
    return QPolygonF({corners[0], corners[1], corners[2], corners[3]});
}

Quad Quad::ordered(std::array<QPointF, 4> points) {
    // Around the centre by angle, then rotated so the corner nearest the top left leads.
    QPointF centre;
    for (const QPointF& p : points)
        centre += p / 4.0;
    std::sort(points.begin(), points.end(), [&](const QPointF& a, const QPointF& b) {
        return std::atan2(a.y() - centre.y(), a.x() - centre.x()) <
               std::atan2(b.y() - centre.y(), b.x() - centre.x());
    });
    int first = 0;
    for (int i = 1; i < 4; ++i)
        if (points[i].x() + points[i].y() < points[first].x() + points[first].y())
            first = i;
    Quad quad;
    for (int i = 0; i < 4; ++i)
        quad.corners[i] = points[(first + i) % 4];
    return quad;
}

std::optional<Quad> detect(const QImage& picture) {
    if (picture.isNull() || picture.width() < 16 || picture.height() < 16)
        return std::nullopt;
    const cv::Mat rgb = rgbMat(picture);
    cv::Mat fullGray;
    cv::cvtColor(rgb, fullGray, cv::COLOR_RGB2GRAY);
    const double scale = std::min(1.0, kWorkSide / std::max(picture.width(), picture.height()));
    cv::Mat small, gray;
    cv::resize(rgb, small, cv::Size(), scale, scale, cv::INTER_AREA);
    cv::cvtColor(small, gray, cv::COLOR_RGB2GRAY);
    cv::GaussianBlur(gray, gray, cv::Size(5, 5), 0);

    const double imageArea = double(gray.cols) * gray.rows;
    const double minArea = imageArea * kMinAreaShare;
    const double maxArea = imageArea * 0.985; // the frame's own border is not a page
    std::vector<Candidate> found;

    // Edges at thresholds set from the picture's own brightness, then at low ones for
    // pages that barely stand out from the desk.
    const double median = medianOf(gray);
    cv::Mat smooth;
    cv::GaussianBlur(gray, smooth, cv::Size(9, 9), 0);
    const std::pair<const cv::Mat*, double> passes[] = {
        {&gray, 0.66 * median}, {&gray, 0.25 * median}, {&smooth, 8.0}};
    for (const auto& [source, low] : passes) {
        cv::Mat edges;
        cv::Canny(*source, edges, std::max(5.0, low), std::max(15.0, 2 * low));
        cv::dilate(edges, edges, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3)));
        collect(edges, cv::RETR_LIST, minArea, maxArea, found);
    }
    // Paper is brighter and greyer than most desks: a split by brightness, and one by
    // colour saturation, each closed over the text.
    cv::Mat bright;
    cv::threshold(smooth, bright, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
    cv::morphologyEx(bright, bright, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 9)));
    collect(bright, cv::RETR_EXTERNAL, minArea, maxArea, found);
    cv::Mat hsv, channels[3], grey;
    cv::cvtColor(small, hsv, cv::COLOR_RGB2HSV);
    cv::split(hsv, channels);
    cv::GaussianBlur(channels[1], channels[1], cv::Size(7, 7), 0);
    cv::threshold(channels[1], grey, 0, 255, cv::THRESH_BINARY_INV | cv::THRESH_OTSU);
    cv::morphologyEx(grey, grey, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 9)));
    collect(grey, cv::RETR_EXTERNAL, minArea, maxArea, found);

    if (found.empty())
        return std::nullopt;
    // The largest outline among those whose sides are all about as sharp as the
    // sharpest candidate's.
    double sharpest = 0;
    for (Candidate& c : found)
        sharpest = std::max(sharpest, c.weakestEdge = weakestEdge(gray, c.corners));
    const Candidate* best = nullptr;
    for (const Candidate& c : found)
        if (c.weakestEdge >= 0.6 * sharpest && (!best || c.area > best->area))
            best = &c;
    std::vector<cv::Point2f> corners;
    for (const cv::Point2f& p : best->corners)
        corners.emplace_back(float(p.x / scale), float(p.y / scale));
    refine(fullGray, corners);
    std::array<QPointF, 4> points;
    for (int i = 0; i < 4; ++i)
        points[i] = QPointF(corners[i].x, corners[i].y);
    return Quad::ordered(points);
}

QImage crop(const QImage& picture, const Quad& quad) {
    if (picture.isNull())
        return {};
    const auto& c = quad.corners;
    auto length = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
    const int width = int(std::lround(std::max(length(c[0], c[1]), length(c[3], c[2]))));
    const int height = int(std::lround(std::max(length(c[0], c[3]), length(c[1], c[2]))));
    if (width < 2 || height < 2)
        return {};
    const cv::Point2f from[4] = {{float(c[0].x()), float(c[0].y())},
                                 {float(c[1].x()), float(c[1].y())},
                                 {float(c[2].x()), float(c[2].y())},
                                 {float(c[3].x()), float(c[3].y())}};
    const cv::Point2f to[4] = {{0, 0},
                               {float(width - 1), 0},
                               {float(width - 1), float(height - 1)},
                               {0, float(height - 1)}};
    const cv::Mat transform = cv::getPerspectiveTransform(from, to);
    cv::Mat flat;
    cv::warpPerspective(rgbMat(picture), flat, transform, cv::Size(width, height), cv::INTER_CUBIC,
                        cv::BORDER_REPLICATE);
    return toImage(flat);
}

} // namespace PageDetector
