// Draws the gallery's previews of the shipped pack into the bundle at build time, so that a
// first opening of every category reads them instead of rendering:
//
//   gallerycache BUNDLE_DIR SCALE...
//
// The previews are made by the code the gallery renders with (GalleryPreviews), one folder
// per display scale, and the pack's digest is written last: a bundle whose digest file is
// missing (an interrupted build) or names another pack has no shipped previews. Scales the
// build does not make are rendered on first use, as before.
#include "platform/DisplayScale.h"
#include "platform/ResourceBundle.h"
#include "qrcreate/GalleryPreview.h"
#include "qrcreate/TemplateCategories.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QSet>
#include <cstdio>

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
        if (!scale || *scale < 2) {
            std::fprintf(stderr, "gallerycache: %s is not a display scale (2 to 4)\n",
                         qPrintable(text));
            return 2;
        }
        scales.push_back(*scale);
    }
    ResourceBundle::setMainRoot(root);
    const std::vector<qint64> numbers = packTemplates(root);
    if (numbers.empty()) {
        std::fprintf(stderr, "gallerycache: no templates in %s\n", qPrintable(root));
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    QString error;
    if (!GalleryPreviews::makeShippedPreviews(root, numbers, scales, &error)) {
        std::fprintf(stderr, "gallerycache: %s\n", qPrintable(error));
        return 2;
    }
    std::fprintf(stderr, "gallerycache: %zu templates at %zu scales in %.1f s\n", numbers.size(),
                 scales.size(), double(clock.elapsed()) / 1000.0);
    return 0;
}
