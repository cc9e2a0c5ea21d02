// Draws the template pack into the resource bundle folder given as argument.

#include "PackPlan.h"
#include "PackWriter.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <cstdio>

namespace {

// Captions use these fonts only, so the pack looks the same on every machine.
bool loadFonts() {
    // addApplicationFont returns a negative id on failure. Stopping here matters because Qt would
    // otherwise quietly substitute another font and change the captions.
    for (const char* file : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(file)) < 0) {
            std::fprintf(stderr, "templatepack: cannot load font %s\n", file);
            return false;
        }
    }
    return true;
}

} // namespace

// Exit codes: 2 for wrong usage, 1 for a font or write failure, 0 for success. The application
// object comes first because the font database needs it, and it may strip Qt's own options from
// argc before the count is checked.
int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: templatepack <resource bundle folder>\n");
        return 2;
    }
    if (!loadFonts())
        return 1;
    QElapsedTimer timer;
    timer.start();
    const QString root = QString::fromLocal8Bit(argv[1]);
    const PackPlan plan = makePackPlan();
    const PackWriteResult result = writePack(plan, root);
    for (const QString& error : result.errors)
        std::fprintf(stderr, "templatepack: %s\n", qPrintable(error));
    // Reached after every collected error has been printed, so one run shows all failures.
    if (!result.ok)
        return 1;
    std::printf("templatepack: %zu templates, %zu pictures, %d files, %.1f MB in %.1f s\n",
                plan.templates.size(), plan.pictures.size(), result.files,
                double(result.bytes) / (1024.0 * 1024.0), double(timer.elapsed()) / 1000.0);
    return 0;
}
