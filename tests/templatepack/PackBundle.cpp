/*
 * Gives the pack tests their view of the bundle: which template numbers to expect, how to read
 * their JSON records, and where a picture name leads. The lookups each try a fixed list of places
 * and answer the first regular file, or nothing. Two brightness measures for single pixels
 * complete it.
 */
#include "PackBundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace PackBundle {

namespace {

// Cuts at the last dot only, so "a.b.png" gives "a.b".
QString baseName(const QString& fileName) {
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.left(dot);
}

std::optional<QString> existing(const QString& path) {
    if (QFileInfo(path).isFile())
        return path;
    return std::nullopt;
}

} // namespace

QString root() {
    return QStringLiteral(VELUNOR_TEST_BUNDLE);
}

// Both ends of a range are included. The ranges ascend without overlapping, so the result is
// sorted and free of duplicates: 655 numbers from 100001 and 61 from 200001, 716 in all. Gaps such
// as 100017 and 100018 are numbers the pack does not ship.
std::vector<qint64> expectedNumbers() {
    static const std::pair<qint64, qint64> ranges[] = {
        {100001, 100016}, {100019, 100032}, {100034, 100039}, {100041, 100065}, {100067, 100097},
        {100100, 100100}, {100103, 100144}, {100148, 100161}, {100163, 100163}, {100165, 100172},
        {100175, 100175}, {100177, 100181}, {100184, 100365}, {100367, 100370}, {100372, 100608},
        {100610, 100627}, {100638, 100687}, {200001, 200061}};
    std::vector<qint64> numbers;
    for (auto [first, last] : ranges)
        for (qint64 n = first; n <= last; ++n)
            numbers.push_back(n);
    return numbers;
}

std::optional<nlohmann::json> readJson(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The last argument turns exceptions off, so malformed JSON comes back as a discarded value
    // and is answered like a file that cannot be opened.
    auto parsed = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

std::optional<nlohmann::json> templateRecord(qint64 number) {
    return readJson(root() + QStringLiteral("/data%1.json").arg(number));
}

// The name's own extension is ignored and folders between the first and the last part are dropped:
// "a/b/c.jpg" tries c.png, then a/c.png.
std::optional<QString> pngLookup(const QString& bundle, const QString& name) {
    const QStringList parts = name.split(QLatin1Char('/'));
    const QString base = baseName(parts.last());
    if (auto top = existing(bundle + QLatin1Char('/') + base + QStringLiteral(".png")))
        return top;
    if (parts.size() >= 2)
        return existing(bundle + QLatin1Char('/') + parts.first() + QLatin1Char('/') + base +
                        QStringLiteral(".png"));
    return std::nullopt;
}

// For "x/y.png" the order is y.gif, x/y.gif, template/x/y.gif. A name without a folder stops after
// the first.
std::optional<QString> galleryGifLookup(const QString& bundle, const QString& name) {
    const QStringList parts = name.split(QLatin1Char('/'));
    const QString file = baseName(parts.last()) + QStringLiteral(".gif");
    if (auto top = existing(bundle + QLatin1Char('/') + file))
        return top;
    if (parts.size() < 2)
        return std::nullopt;
    if (auto folder = existing(bundle + QLatin1Char('/') + parts.first() + QLatin1Char('/') + file))
        return folder;
    return existing(bundle + QStringLiteral("/template/") + parts.first() + QLatin1Char('/') +
                    file);
}

// For "x/y.gif" the order is Assets/y.dataset/data, y.gif, template/y.gif, x/y.gif. Unlike in
// galleryGifLookup, the template folder is searched without the name's own folder and before it.
std::optional<QString> resultGifLookup(const QString& bundle, const QString& name) {
    const QStringList parts = name.split(QLatin1Char('/'));
    const QString base = baseName(parts.last());
    if (auto asset =
            existing(bundle + QStringLiteral("/Assets/") + base + QStringLiteral(".dataset/data")))
        return asset;
    if (auto top = existing(bundle + QLatin1Char('/') + base + QStringLiteral(".gif")))
        return top;
    if (auto folder =
            existing(bundle + QStringLiteral("/template/") + base + QStringLiteral(".gif")))
        return folder;
    if (parts.size() >= 2)
        if (auto first = existing(bundle + QLatin1Char('/') + parts.first() + QLatin1Char('/') +
                                  base + QStringLiteral(".gif")))
            return first;
    // The full path comes last and matters for deeper names: "a/b/c.gif" was tried as a/c.gif
    // above and is tried here as a/b/c.gif.
    return existing(bundle + QLatin1Char('/') + baseName(name) + QStringLiteral(".gif"));
}

// Goes by the extension of the background picture alone, in any letter case. A missing or wrongly
// typed field counts as not animated.
bool isAnimated(const nlohmann::json& record) {
    const auto bg = record.find("background");
    if (bg == record.end() || !bg->is_object())
        return false;
    const auto pic = bg->find("picName");
    if (pic == bg->end() || !pic->is_string())
        return false;
    return QString::fromStdString(pic->get<std::string>())
        .toLower()
        .endsWith(QStringLiteral(".gif"));
}

// Relative luminance from 0 to 1: each sRGB channel is made linear before weighting, so a grey of
// 128 gives about 0.216.
double luminance(QRgb pixel) {
    auto channel = [](int v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) +
           0.0722 * channel(qBlue(pixel));
}

// Weights the stored channel values without making them linear, so the same grey of 128 gives
// about 0.502. Thresholds for one measure do not fit the other.
double luma(QRgb pixel) {
    return (0.299 * qRed(pixel) + 0.587 * qGreen(pixel) + 0.114 * qBlue(pixel)) / 255.0;
}

} // namespace PackBundle
