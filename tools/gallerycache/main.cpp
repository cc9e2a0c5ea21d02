// Draws the gallery's previews of the shipped pack into the bundle at build time, so that a
// first opening of every category reads them instead of rendering:
//
//   gallerycache BUNDLE_DIR SCALE...
//
// The previews are made by the same code the gallery renders with (GalleryPreviews::
// renderForDisk), one folder per display scale, and the pack's digest is written last: a
// bundle whose digest file is missing (an interrupted build) or names another pack has no
// shipped previews. Scales the build does not make are rendered on first use as before.
#include "platform/DisplayScale.h"
#include "platform/ResourceBundle.h"
#include "qrcreate/GalleryPreview.h"
#include "qrcreate/PreviewDiskCache.h"
#include "qrcreate/TemplateCategories.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QtConcurrent>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

namespace {

// Every template of the category file, once each, in file order.
std::vector<qint64> packTemplates(const QString& root) {
    QFile in(QDir(root).filePath(QStringLiteral("tab.json")));
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const auto categories = parseTemplateCategories(in.readAll());
    std::vector<qint64> numbers;
    QSet<qint64> seen;
    if (categories)
        for (const TemplateCategory& category : *categories)
            for (qint64 number : category.templates)
                if (!seen.contains(number)) {
                    seen.insert(number);
                    numbers.push_back(number);
                }
    return numbers;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: gallerycache BUNDLE_DIR SCALE...\n");
        return 2;
    }
    const QString root = QDir(args[1]).absolutePath();
    std::vector<double> scales;
    for (const QString& text : args.mid(2)) {
        const std::optional<double> scale = DisplayScale::parseOverride(text);
        if (!scale) {
            std::fprintf(stderr, "gallerycache: %s is not a scale\n", qPrintable(text));
            return 2;
        }
        scales.push_back(*scale);
    }
    ResourceBundle::setMainRoot(root);
    const std::optional<QString> digest = PreviewDiskCache::packDigest(root);
    const std::vector<qint64> numbers = packTemplates(root);
    if (!digest || numbers.empty()) {
        std::fprintf(stderr, "gallerycache: no template pack in %s\n", qPrintable(root));
        return 2;
    }
    // The old previews go first: a half-made set is never taken for a whole one.
    const QString digestFile = PreviewDiskCache::shippedDigestFile(root);
    QFile::remove(digestFile);
    QDir(QFileInfo(digestFile).path()).removeRecursively();

    QElapsedTimer clock;
    clock.start();
    // Animated codes do not depend on the scale: they are made once.
    std::map<qint64, QByteArray> gifs;
    std::mutex gifsLock;
    std::atomic<int> failures = 0;
    for (double scale : scales) {
        qputenv("VELUNOR_SCALE", QByteArray::number(scale));
        const QString folder = PreviewDiskCache::shippedFolderFor(root, scale);
        if (!QDir().mkpath(folder)) {
            std::fprintf(stderr, "gallerycache: cannot make %s\n", qPrintable(folder));
            return 2;
        }
        QtConcurrent::blockingMap(numbers, [&](qint64 number) {
            {
                std::lock_guard guard(gifsLock);
                if (auto it = gifs.find(number); it != gifs.end()) {
                    if (!PreviewDiskCache::writeGifTo(folder, number, it->second))
                        ++failures;
                    return;
                }
            }
            const std::optional<GalleryPreviews::DiskEntry> entry =
                GalleryPreviews::renderForDisk(number);
            if (!entry) {
                // The gallery shows such a template the way it always did: it renders it.
                std::fprintf(stderr, "gallerycache: template %lld gives no preview\n",
                             static_cast<long long>(number));
                return;
            }
            bool written = false;
            if (entry->still) {
                written = PreviewDiskCache::writeStillTo(folder, number, entry->still->image,
                                                         entry->still->framed);
            } else {
                written = PreviewDiskCache::writeGifTo(folder, number, entry->gif);
                std::lock_guard guard(gifsLock);
                gifs.emplace(number, entry->gif);
            }
            if (!written)
                ++failures;
        });
    }
    if (failures > 0) {
        std::fprintf(stderr, "gallerycache: %d previews could not be written\n", int(failures));
        return 2;
    }
    QSaveFile out(digestFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(digest->toLatin1() + '\n') < 0 ||
        !out.commit()) {
        std::fprintf(stderr, "gallerycache: cannot write %s\n", qPrintable(digestFile));
        return 2;
    }
    std::fprintf(stderr, "gallerycache: %zu templates at %zu scales in %.1f s\n", numbers.size(),
                 scales.size(), double(clock.elapsed()) / 1000.0);
    return 0;
}
