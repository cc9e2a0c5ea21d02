/*
 * Turns template numbers, and the picture names found in templates, into decoded templates, still
 * images and GIF bytes read from the resource bundle. A picture name is first split into parts,
 * and the lookups then combine those parts with a fixed order of places to search. A missing,
 * unreadable or rejected file reaches the caller as an empty optional, with the reason for most
 * outcomes written to the log. The still-image lookup and the result-screen GIF lookup move on to
 * the next place after a bad file, while the gallery lookup settles on the first path it finds.
 * The only state is the list of numbers, fixed at construction.
 */
#include "TemplateManager.h"

#include "components/AnimatedImage.h"
#include "platform/Images.h"
#include "platform/Log.h"
#include "platform/ResourceBundle.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

namespace {

// Expands the ranges into one flat list. Both ends are included, so {100019, 100032} adds 14
// numbers and {100100, 100100} adds one; 100017 and 100018 fall in a gap and are left out. The
// result is ascending without duplicates only because the ranges are written in order and do not
// overlap, so keep new entries sorted.
std::vector<qint64> shippedTemplateIDs() {
    struct Range {
        qint64 first;
        qint64 last;
    };
    static constexpr Range ranges[] = {
        {100001, 100016}, {100019, 100032}, {100034, 100039}, {100041, 100065}, {100067, 100097},
        {100100, 100100}, {100103, 100144}, {100148, 100161}, {100163, 100163}, {100165, 100172},
        {100175, 100175}, {100177, 100181}, {100184, 100365}, {100367, 100370}, {100372, 100608},
        {100610, 100627}, {100638, 100687}, {200001, 200061},
    };
    std::vector<qint64> ids;
    for (const Range& range : ranges)
        for (qint64 id = range.first; id <= range.last; ++id)
            ids.push_back(id);
    return ids;
}

// A picture name as the lookups see it: "/"-separated components, the last one
// being the file name; the base name drops whatever extension the file name has.
struct PictureName {
    // Holds at least one entry, even for an empty name, because splitting an empty string yields
    // one empty part.
    QStringList components;
    QString fileName;
    QString baseName;
    // The first component when the name has a folder part; empty otherwise (an
    // empty first component, as in "/x.png", names no folder either).
    QString folder;
    // The whole name with the file name's extension removed.
    QString withoutExtension;
};

// Splits a name without touching the file system. For "a/b/c.png" the components are "a", "b" and
// "c.png", the base name is "c", the folder is "a" and the name without extension is "a/b/c". A
// name with no slash, such as "c.png", leaves the folder empty.
PictureName splitName(const QString& name) {
    PictureName n;
    n.components = name.split(QLatin1Char('/'));
    n.fileName = n.components.last();
    // The dot is searched for in the file name only, so the one in "v1.2/pic" is not taken for an
    // extension. The last dot counts: "a.b.gif" has the base name "a.b".
    const qsizetype dot = n.fileName.lastIndexOf(QLatin1Char('.'));
    n.baseName = dot < 0 ? n.fileName : n.fileName.left(dot);
    if (n.components.size() >= 2)
        n.folder = n.components.first();
    // Cuts the extension's length off the end of the whole name: for "a/b/c.png" that is 9 - (5 -
    // 1) = 5 characters, "a/b/c".
    n.withoutExtension = dot < 0 ? name : name.left(name.size() - (n.fileName.size() - dot));
    return n;
}

// ["a", "b.gif"]
QString describeComponents(const QStringList& components) {
    QStringList quoted;
    for (QString c : components) {
        // Backslashes must be doubled first; done later, this would also double the ones added in
        // front of quotes and line breaks.
        c.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        c.replace(QLatin1Char('"'), QLatin1String("\\\""));
        c.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
    }
    return QLatin1Char('[') + quoted.join(QLatin1String(", ")) + QLatin1Char(']');
}

// An empty result means the file was found but could not be decoded, which lets imageForName go on
// to its next place.
std::optional<QImage> loadPng(const QString& path) {
    // Only PNG files are looked up; naming the format spares probing every image plugin.
    if (auto image = Images::readBundlePicture(path, "PNG")) {
        Log::line(QStringLiteral("✅ Successfully loaded PNG image"));
        return image;
    }
    Log::line(QStringLiteral("❌ Failed to load PNG image from path: ") + path);
    return std::nullopt;
}

// A GIF past the player's limits counts as missing where it was found.
bool withinLimits(const QByteArray& gif, const QString& where) {
    // An empty text means there is no problem; otherwise the text is the reason that goes into the
    // log.
    const QString problem = AnimatedImage::limitProblem(gif);
    if (problem.isEmpty())
        return true;
    Log::line(QStringLiteral("❌ GIF too large, left out: ") + where + QStringLiteral(": ") +
              problem);
    return false;
}

// Reads a file the result-screen lookup found, reporting either way.
std::optional<QByteArray> readGif(const QString& path) {
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // A failed read can still leave partial or empty bytes, so the file's error state decides, not
    // the size of the data. The open check covers a file that never got as far as being read.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) {
        Log::line(QStringLiteral("❌ Error loading GIF data:"), file.errorString());
        return std::nullopt;
    }
    if (!withinLimits(bytes, path))
        return std::nullopt;
    Log::line(QStringLiteral("✅ Successfully loaded GIF data of size: ") +
              QString::number(bytes.size()));
    return bytes;
}

} // namespace

// The list is a const member, so it has to be filled in the initialiser list and cannot change
// afterwards.
TemplateManager::TemplateManager() : allTemplateIDs(shippedTemplateIDs()) {}

TemplateManager& TemplateManager::shared() {
    // Built on the first call; the language guarantees a single initialisation even when several
    // threads arrive together.
    static TemplateManager instance;
    return instance;
}

std::optional<Template> TemplateManager::loadTemplate(qint64 number) const {
    // A file the bundle does not have becomes an empty path, which keeps the log line and the
    // failure branch below common to both cases.
    const QString path =
        ResourceBundle::main()
            .path(QStringLiteral("data") + QString::number(number), QStringLiteral("json"))
            .value_or(QString());
    Log::line(QStringLiteral("Attempting to load JSON from: ") + path);

    QFile file(path);
    QByteArray bytes;
    // The path is tested first so that no open is attempted on an empty file name.
    const bool opened = !path.isEmpty() && file.open(QIODevice::ReadOnly);
    if (opened)
        bytes = file.readAll();
    // Also catches a file that opened but failed while being read, so truncated data does not
    // reach the decoder.
    if (!opened || file.error() != QFileDevice::NoError) {
        Log::line(QStringLiteral("Error: File not found or unable to load data at path: ") + path);
        return std::nullopt;
    }

    QString error;
    auto decoded = decodeTemplate(bytes, &error);
    if (!decoded) {
        Log::line(QStringLiteral("Error: Decoding failed for template ") + QString::number(number) +
                      QLatin1Char(':'),
                  error);
        return std::nullopt;
    }
    return decoded;
}

std::optional<QImage> TemplateManager::imageForName(const QString& name) const {
    // Stops before the split, since an empty name would otherwise be searched for as a file with
    // an empty base name.
    if (name.isEmpty()) {
        Log::line(QStringLiteral("ℹ️ Empty image path provided"));
        return std::nullopt;
    }
    const PictureName n = splitName(name);
    Log::line(QStringLiteral("🔍 Looking for image: ") + n.fileName);

    const ResourceBundle bundle = ResourceBundle::main();
    const QString png = QStringLiteral("png");
    // The extension in the name plays no part: "icons/star.jpg" looks for star.png here and then
    // for star.png in "icons". A file that is found but does not decode falls through to the
    // folder search.
    if (const auto path = bundle.path(n.baseName, png)) {
        Log::line(QStringLiteral("✅ Found PNG file in root at: ") + *path);
        if (auto image = loadPng(*path))
            return image;
    }
    // Only the first folder is searched; middle components are not.
    if (!n.folder.isEmpty()) {
        if (const auto path = bundle.path(n.baseName, png, n.folder)) {
            Log::line(QStringLiteral("✅ Found PNG file in ") + n.folder +
                      QStringLiteral(" folder at: ") + *path);
            if (auto image = loadPng(*path))
                return image;
        }
    }
    Log::line(QStringLiteral("❌ PNG file not found: ") + n.fileName);
    return std::nullopt;
}

// Picks one path and then reads it. The places are alternatives by existence only: once a path is
// found, a failed read or a GIF past the limits ends the lookup instead of trying the next place.
// For "cats/run.gif" the order is run.gif at the top level, in "cats", then in "template/cats".
std::optional<QByteArray> TemplateManager::gifDataForName(const QString& name) const {
    const PictureName n = splitName(name);
    Log::line(QStringLiteral("🔍 Looking for GIF: ") + n.fileName);

    const ResourceBundle bundle = ResourceBundle::main();
    const QString gif = QStringLiteral("gif");
    auto path = bundle.path(n.baseName, gif);
    if (path) {
        Log::line(QStringLiteral("✅ Found GIF file in root at: ") + *path);
    } else if (n.folder.isEmpty()) {
        // Without a folder part there is nowhere else to look, and the branches below can rely on
        // the folder being set.
        Log::line(QStringLiteral("❌ GIF file not found: ") + n.fileName);
        return std::nullopt;
    } else if ((path = bundle.path(n.baseName, gif, n.folder))) {
        Log::line(QStringLiteral("✅ Found GIF file in ") + n.folder +
                  QStringLiteral(" folder at: ") + *path);
    } else if ((path = bundle.path(n.baseName, gif, QStringLiteral("template/") + n.folder))) {
        Log::line(QStringLiteral("✅ Found GIF file in template/") + n.folder +
                  QStringLiteral(" folder at: ") + *path);
    } else {
        Log::line(QStringLiteral("❌ GIF file not found: ") + n.fileName);
        return std::nullopt;
    }

    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || !withinLimits(bytes, *path))
        return std::nullopt;
    return bytes;
}

// Tries the places in turn and returns the first GIF that both loads and passes the limits. Unlike
// gifDataForName, a file that is found but unusable does not end the search.
std::optional<QByteArray> TemplateManager::gifDataFromAnyLocation(const QString& name) const {
    const PictureName n = splitName(name);
    Log::line(QStringLiteral("\n🔍 GIF Loading Debug:"));
    Log::line(QStringLiteral("1️⃣ Input path: ") + name);
    Log::line(QStringLiteral("2️⃣ Resource name: ") + n.baseName);
    Log::line(QStringLiteral("3️⃣ Components: ") + describeComponents(n.components));

    const ResourceBundle bundle = ResourceBundle::main();
    // The asset catalogue hands over bytes directly, so only the limit check applies here; the
    // files below go through readGif, which makes the same check after reading.
    if (auto asset = bundle.dataAsset(n.baseName)) {
        Log::line(QStringLiteral("✅ Found GIF in asset catalog"));
        if (withinLimits(*asset, QStringLiteral("the asset ") + n.baseName))
            return asset;
    }

    const QString gif = QStringLiteral("gif");
    if (const auto path = bundle.path(n.baseName, gif)) {
        Log::line(QStringLiteral("✅ Found GIF at URL: ") + QUrl::fromLocalFile(*path).toString());
        if (auto bytes = readGif(*path))
            return bytes;
    }
    if (const auto path = bundle.path(n.baseName, gif, QStringLiteral("template"))) {
        Log::line(QStringLiteral("✅ Found GIF in template folder"));
        if (auto bytes = readGif(*path))
            return bytes;
    }
    if (!n.folder.isEmpty()) {
        if (const auto path = bundle.path(n.baseName, gif, n.folder)) {
            Log::line(QStringLiteral("✅ Found GIF in ") + n.folder + QStringLiteral(" folder"));
            if (auto bytes = readGif(*path))
                return bytes;
        }
    }
    // Keeps the whole folder path, which the earlier steps do not: "a/b/c.png" is looked up as
    // "a/b/c.gif", so middle folders count here. The extension is replaced, not appended to the
    // old one.
    if (const auto path = bundle.pathForResource(n.withoutExtension + QStringLiteral(".gif"))) {
        Log::line(QStringLiteral("✅ Found GIF at direct path"));
        if (auto bytes = readGif(*path))
            return bytes;
    }
    Log::line(QStringLiteral("❌ GIF not found in any location"));
    return std::nullopt;
}
