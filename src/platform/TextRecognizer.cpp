/*
 * Turns pictures of pages into words with boxes and line numbers, by way of a Tesseract module
 * that is loaded at run time. A page's languages are checked first, then the thread's engine is
 * fetched or started; the picture is made grey, evened in light, turned level if its lines lean,
 * and handed to the module, which calls back once per word. The loaded module is shared by the
 * whole process, while an engine belongs to one thread, so pages can be read in parallel without a
 * lock around the reading. The many-page entry point runs the single-page one on workers and gives
 * up the whole result if a page fails for a reason other than a null picture.
 */
#include "platform/TextRecognizer.h"

#include "platform/ModuleFiles.h"
#include "platform/ParallelMap.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace TextRecognizer {

namespace {

// Where Debian's tesseract-ocr-* packages put their data; TESSDATA_PREFIX wins, as it does
// for the tesseract program.
QString dataFolder() {
    const QByteArray prefix = qgetenv("TESSDATA_PREFIX");
    if (!prefix.isEmpty())
        return QString::fromLocal8Bit(prefix);
    // A folder is taken only if it holds the English data, so one with other languages alone is
    // passed over.
    for (const char* folder : {"/usr/share/tesseract-ocr/5/tessdata",
                               "/usr/share/tesseract-ocr/4.00/tessdata", "/usr/share/tessdata"})
        if (QFileInfo(QString::fromLatin1(folder) + QStringLiteral("/eng.traineddata")).isFile())
            return QString::fromLatin1(folder);
    // With no folder found a path is still returned; languageProblem then finds no data in it and
    // names the package to install.
    return QStringLiteral("/usr/share/tesseract-ocr/5/tessdata");
}

QString languageName(const QString& code) {
    static const QHash<QString, QString> names{
        {QStringLiteral("eng"), QStringLiteral("English")},
        {QStringLiteral("deu"), QStringLiteral("German")},
        {QStringLiteral("fra"), QStringLiteral("French")},
        {QStringLiteral("spa"), QStringLiteral("Spanish")},
        {QStringLiteral("ita"), QStringLiteral("Italian")},
        {QStringLiteral("nld"), QStringLiteral("Dutch")},
        {QStringLiteral("por"), QStringLiteral("Portuguese")},
        {QStringLiteral("pol"), QStringLiteral("Polish")},
        {QStringLiteral("hin"), QStringLiteral("Hindi")},
    };
    return names.value(code);
}

// Tesseract lives in a module loaded on the first page read (beside the program in the build
// tree, in ../lib/velunor once installed), so that the window does not map its twenty
// libraries at start. It stays loaded for the rest of the process.
using OpenFunction = void* (*)(const char*, const char*);
using CloseFunction = void (*)(void*);
using WordFunction = void (*)(void*, const char*, int, int, int, int, int);
using ReadFunction = int (*)(void*, const unsigned char*, int, int, int, WordFunction, void*);

struct Module {
    QLibrary library;
    OpenFunction open = nullptr;
    CloseFunction close = nullptr;
    ReadFunction read = nullptr;
    QString problem; // why it did not load
};

// The static's initialiser runs once, even when several threads ask together. A failure is kept as
// well: a module that was missing on the first call is not looked for again in this process.
const Module& module() {
    static const Module* loaded = [] {
        auto* m = new Module; // never unloaded: engines of other threads may still use it
        QStringList candidates;
        const QString named = qEnvironmentVariable("VELUNOR_OCR_MODULE");
        // A module named by the environment replaces the usual candidates; it is not tried before
        // them.
        if (!named.isEmpty()) {
            candidates << named;
        } else {
            candidates = ModuleFiles::candidates(QStringLiteral("velunor-ocr.so"));
        }
        // The first candidate that exists as a file decides. If it does not load, its error is
        // returned and later candidates are not tried.
        for (const QString& candidate : candidates) {
            if (!QFileInfo(candidate).isFile())
                continue;
            m->library.setFileName(candidate);
            m->open = reinterpret_cast<OpenFunction>(m->library.resolve("velunor_ocr_open"));
            m->close = reinterpret_cast<CloseFunction>(m->library.resolve("velunor_ocr_close"));
            m->read = reinterpret_cast<ReadFunction>(m->library.resolve("velunor_ocr_read"));
            if (m->open && m->close && m->read)
                return m;
            m->problem = QStringLiteral("text recognition could not load %1: %2")
                             .arg(candidate, m->library.errorString());
            m->library.unload();
            // All three pointers are cleared together, because engineFor tests only `open`: a
            // library that had `open` but lacked `read` would otherwise pass for a working one.
            m->open = nullptr;
            m->close = nullptr;
            m->read = nullptr;
            return m;
        }
        m->problem = QStringLiteral("text recognition is not installed: velunor-ocr.so was not "
                                    "found (looked in %1)")
                         .arg(candidates.join(QStringLiteral(", ")));
        return m;
    }();
    return *loaded;
}

// One engine per thread, kept for the languages it was started with.
struct Engine {
    QString languages;
    void* handle = nullptr;
    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    // Runs when the thread ends. The module object is never deleted, so `close` can still be
    // called then.
    ~Engine() { reset(); }
    void reset() {
        if (handle)
            module().close(handle);
        handle = nullptr;
    }
};
thread_local Engine engine;

// Returns this thread's engine, reusing it when the language string is the same. The comparison is
// literal: "eng+deu" followed by "deu+eng" starts a new engine.
void* engineFor(const QString& languages, QString* problem) {
    if (engine.handle && engine.languages == languages)
        return engine.handle;
    // The old engine is closed before the new one opens, so a thread holds at most one. If opening
    // fails the handle stays null and the next call tries again.
    engine.reset();
    const Module& m = module();
    if (!m.open) {
        if (problem)
            *problem = m.problem;
        return nullptr;
    }
    const QByteArray folder = dataFolder().toLocal8Bit();
    const QByteArray names = languages.toLatin1();
    void* handle = m.open(folder.constData(), names.constData());
    if (!handle) {
        if (problem)
            *problem = QStringLiteral("text recognition could not start for %1").arg(languages);
        return nullptr;
    }
    engine.languages = languages;
    engine.handle = handle;
    return handle;
}

struct Reading {
    PageText* page;
    int line = -1;
};

void addWord(void* context, const char* utf8, int left, int top, int right, int bottom,
             int beginsLine) {
    auto* reading = static_cast<Reading*>(context);
    if (beginsLine)
        ++reading->line;
    const QString text = QString::fromUtf8(utf8).trimmed();
    if (text.isEmpty())
        return;
    reading->page->words.append(
        Word{text, QRectF(QPointF(left, top), QPointF(right, bottom)), std::max(reading->line, 0)});
}

// Wraps the picture's pixels without copying, so the QImage must outlive the Mat. Writing through
// the Mat bypasses QImage's copy-on-write; it is done only to images just created here. The stride
// is passed because QImage pads its rows to four bytes: a row 1001 pixels wide takes 1004.
cv::Mat greyMat(const QImage& grey) {
    return cv::Mat(grey.height(), grey.width(), CV_8UC1, const_cast<uchar*>(grey.constBits()),
                   size_t(grey.bytesPerLine()));
}

// How sharply rows of ink stand out when the points are turned by `degrees`: level lines
// pile their ink into few rows, so the sum of squared row counts peaks at the right angle.
double rowSharpness(const std::vector<cv::Point2f>& ink, double degrees, int height) {
    const double radians = degrees * M_PI / 180.0;
    const double s = std::sin(radians), c = std::cos(radians);
    const int margin = height; // turned rows may fall above the top
    // Holds rows from -height to 2 * height; points turned beyond that are not counted. Squaring
    // is what rewards sharp rows: 100 points in one row score 10000, the same points spread over
    // ten rows only 1000.
    std::vector<int> rows(size_t(3 * height + 1), 0);
    for (const cv::Point2f& p : ink) {
        const int row = int(std::lround(-s * p.x + c * p.y)) + margin;
        if (row >= 0 && row < int(rows.size()))
            ++rows[size_t(row)];
    }
    double sum = 0;
    for (int count : rows)
        sum += double(count) * count;
    return sum;
}

// A photographed page is lit unevenly: one threshold over the whole page would turn its dark
// corner black and its bright one blank. Dividing by the paper's own brightness (the page with
// its ink closed over) leaves ink on an even white.
QImage evenedLight(const QImage& grey) {
    const cv::Mat in = greyMat(grey);
    // The window must be wider than a pen stroke for the closing to fill it with paper. The final
    // `| 1` makes it odd, so that it has a centre: a shorter side of 3000 gives 50, then 51.
    const int reach = std::max(15, std::min(grey.width(), grey.height()) / 60) | 1;
    cv::Mat paper;
    cv::morphologyEx(in, paper, cv::MORPH_CLOSE,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(reach, reach)));
    cv::blur(paper, paper, cv::Size(reach, reach));
    QImage out(grey.size(), QImage::Format_Grayscale8);
    cv::Mat result = greyMat(out);
    // Ink of 40 on paper of 120 and ink of 80 on paper of 240 both become 85, and bare paper
    // becomes 255. `result` already has the right size and type, so OpenCV writes straight into
    // `out`'s pixels.
    cv::divide(in, paper, result, 255.0);
    return out;
}

} // namespace

QString PageText::text() const {
    QString out;
    int line = -1;
    // Only a change of line number matters, so a number skipped by an empty line gives one line
    // break, not two.
    for (const Word& word : words) {
        if (line != -1)
            out += word.line == line ? QLatin1Char(' ') : QLatin1Char('\n');
        out += word.text;
        line = word.line;
    }
    return out;
}

QStringList installedLanguages() {
    QStringList codes;
    const QStringList files =
        QDir(dataFolder()).entryList({QStringLiteral("*.traineddata")}, QDir::Files);
    for (const QString& file : files) {
        const QString code = file.chopped(int(qstrlen(".traineddata")));
        if (code != QLatin1String("osd") && !code.startsWith(QLatin1String("equ")))
            codes << code;
    }
    // Sorted by the name shown, not the code: "nld" (Dutch) comes before "deu" (German).
    std::sort(codes.begin(), codes.end(), [](const QString& a, const QString& b) {
        if ((a == kDefaultLanguages) != (b == kDefaultLanguages))
            return a == kDefaultLanguages;
        return displayName(a).localeAwareCompare(displayName(b)) < 0;
    });
    return codes;
}

QString displayName(const QString& language) {
    const QString known = languageName(language);
    return known.isEmpty() ? language : known;
}

// Debian package names allow neither capitals nor underscores: "chi_sim" gives
// "tesseract-ocr-chi-sim".
QString packageFor(const QString& language) {
    return QStringLiteral("tesseract-ocr-") + language.toLower().replace(QLatin1Char('_'), '-');
}

QString languageProblem(const QString& languages) {
    // The code becomes part of a file path below, so slashes and dots are refused. An empty part
    // fails too, as in "eng+".
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_]{3,20}$"));
    const QStringList codes = languages.split(QLatin1Char('+'));
    for (const QString& code : codes) {
        if (!name.match(code).hasMatch())
            return QStringLiteral("'%1' is not a language name (use names such as eng or "
                                  "eng+deu)")
                .arg(code);
        if (!QFileInfo(dataFolder() + QLatin1Char('/') + code + QStringLiteral(".traineddata"))
                 .isFile()) {
            const QString known = languageName(code);
            return QStringLiteral("no recognition data for %1: install the package %2")
                .arg(known.isEmpty() ? code : QStringLiteral("%1 (%2)").arg(known, code),
                     packageFor(code));
        }
    }
    return {};
}

double measureTilt(const QImage& picture) {
    if (picture.isNull())
        return 0;
    // Rows of ink show at a fraction of the size, and the search is quicker there.
    constexpr int kWidth = 1000;
    // Shrinking both sides alike leaves the angle unchanged; a narrower picture is not enlarged.
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    if (grey.width() > kWidth)
        grey = grey.scaledToWidth(kWidth, Qt::SmoothTransformation);
    cv::Mat ink;
    // Local thresholds keep unevenly lit pages from turning a whole corner black.
    cv::adaptiveThreshold(greyMat(grey), ink, 255, cv::ADAPTIVE_THRESH_MEAN_C,
                          cv::THRESH_BINARY_INV, 31, 15);
    std::vector<cv::Point> found;
    cv::findNonZero(ink, found);
    // Too little ink to carry lines: leave the page as it is.
    if (found.size() < size_t(grey.width()))
        return 0;
    // Thins the points evenly to fewer than 300000: 450000 points give a stride of 3 and leave
    // 150000.
    const size_t stride = std::max<size_t>(1, found.size() / 150000);
    std::vector<cv::Point2f> points;
    points.reserve(found.size() / stride + 1);
    for (size_t i = 0; i < found.size(); i += stride)
        points.emplace_back(float(found[i].x), float(found[i].y));

    auto best = [&](double from, double to, double step) {
        double bestAngle = 0, bestScore = -1;
        // The small addition keeps the last angle in the search when repeated steps add up to
        // slightly more than `to`.
        for (double a = from; a <= to + 1e-9; a += step) {
            const double score = rowSharpness(points, a, grey.height());
            if (score > bestScore)
                bestScore = score, bestAngle = a;
        }
        return std::make_pair(bestAngle, bestScore);
    };
    // A coarse pass of 49 angles, then 11 fine ones around its best, instead of 241 at the fine
    // step throughout.
    const double coarse = best(-6, 6, 0.25).first;
    const auto [fine, score] = best(coarse - 0.25, coarse + 0.25, 0.05);
    // A gain this small is noise of a page without clear lines.
    const double level = rowSharpness(points, 0, grey.height());
    if (score < level * 1.02)
        return 0;
    // A tiny lean becomes exactly 0, which recognize() tests for to skip the turning and its loss
    // of sharpness.
    return std::abs(fine) < 0.1 ? 0 : fine;
}

std::optional<PageText> recognize(const QImage& picture, const QString& languages,
                                  QString* problem) {
    const QString names = languages.isEmpty() ? kDefaultLanguages : languages;
    if (const QString why = languageProblem(names); !why.isEmpty()) {
        if (problem)
            *problem = why;
        return std::nullopt;
    }
    void* api = engineFor(names, problem);
    if (!api)
        return std::nullopt;

    PageText page;
    page.pictureSize = picture.size();
    // Comes after the language and engine checks, so those problems are reported even for a null
    // picture.
    if (picture.isNull())
        return page;
    QImage grey = evenedLight(picture.convertToFormat(QImage::Format_Grayscale8));
    page.angle = measureTilt(grey);
    if (page.angle != 0) {
        // Turned on a canvas large enough to keep the corners, white where nothing was.
        const cv::Point2f centre(grey.width() / 2.0f, grey.height() / 2.0f);
        // OpenCV's matrix computes a row as -sin * x + cos * y, the same formula as rowSharpness,
        // so the measured angle goes in without a change of sign.
        cv::Mat turn = cv::getRotationMatrix2D(centre, page.angle, 1.0);
        const cv::Rect2f bounds =
            cv::RotatedRect(cv::Point2f(), cv::Size2f(float(grey.width()), float(grey.height())),
                            float(page.angle))
                .boundingRect2f();
        // Moves the picture's centre to the centre of the larger canvas. A 1000 by 1000 picture
        // turned by 6 degrees needs about 1099 each way, so it shifts by about 49.5.
        turn.at<double>(0, 2) += bounds.width / 2.0 - centre.x;
        turn.at<double>(1, 2) += bounds.height / 2.0 - centre.y;
        QImage level(int(std::ceil(bounds.width)), int(std::ceil(bounds.height)),
                     QImage::Format_Grayscale8);
        // `out` has the size and type warpAffine is asked for, so the turned page lands in `level`
        // itself.
        cv::Mat out = greyMat(level);
        cv::warpAffine(greyMat(grey), out, turn, out.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                       cv::Scalar(255));
        // QTransform multiplies row vectors, so OpenCV's matrix is passed transposed, with the
        // shift last.
        const QTransform toLevel(turn.at<double>(0, 0), turn.at<double>(1, 0),
                                 turn.at<double>(0, 1), turn.at<double>(1, 1),
                                 turn.at<double>(0, 2), turn.at<double>(1, 2));
        page.toPicture = toLevel.inverted();
        grey = level;
    }

    // The module calls addWord before `read` returns, so pointing at these locals is enough.
    Reading reading{&page};
    module().read(api, grey.constBits(), grey.width(), grey.height(), int(grey.bytesPerLine()),
                  &addWord, &reading); // nothing read gives an empty page, not an error
    return page;
}

} // namespace TextRecognizer

namespace TextRecognizer {

std::optional<QList<std::optional<PageText>>>
recognizePages(int count, const std::function<QImage(int)>& pictureOf, const QString& languages,
               const std::function<void()>& pageDone, QString* problem) {
    const QString names = languages.isEmpty() ? kDefaultLanguages : languages;
    // Checked once up front, so a bad language fails before any picture is made.
    if (const QString why = languageProblem(names); !why.isEmpty()) {
        if (problem)
            *problem = why;
        return std::nullopt;
    }
    std::vector<int> pages(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        pages[size_t(i)] = i;
    // Guards `failed`, which several workers may set; the last one to fail leaves its message.
    std::mutex failedMutex;
    QString failed;
    auto read = Dispatch::mapped<QList<std::optional<PageText>>>(pages, [&](int i) {
        std::optional<PageText> text;
        const QImage picture = pictureOf(i);
        // A null picture leaves `text` empty without counting as a failure.
        if (!picture.isNull()) {
            QString why;
            text = recognize(picture, names, &why);
            if (!text) {
                std::lock_guard lock(failedMutex);
                failed = why;
            }
        }
        // Also called for null and failed pages, so a caller counting pages still reaches `count`.
        if (pageDone)
            pageDone();
        return text;
    });
    // One failed page discards the others. An empty string can stand for success because
    // recognize() sets a message whenever it returns none.
    if (!failed.isEmpty()) {
        if (problem)
            *problem = failed;
        return std::nullopt;
    }
    return read;
}

} // namespace TextRecognizer
