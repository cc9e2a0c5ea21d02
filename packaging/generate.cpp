// Build-time companion of the velunor binary: writes its manual page and bash completion
// from the jobs' registrations, and renders the app icon at the sizes desktops look for.
#include "cli/CommandLine.h"
#include "platform/AtomicFile.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

namespace {

// Turns the problem text into an exit status: empty means the file was written and gives 0, any
// other text is printed and gives 2.
int written(const QString& path, const QByteArray& bytes) {
    const QString problem = AtomicFile::write(path, bytes);
    if (problem.isEmpty())
        return 0;
    std::fprintf(stderr, "generate: %s\n", qPrintable(problem));
    return 2;
}

// Draws the SVG into a square image and encodes it in memory, so the output path is touched only
// once a whole PNG exists.
int renderIcon(const QString& svg, int size, const QString& out) {
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "generate: %s is not an SVG picture\n", qPrintable(svg));
        return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, which would show wherever the drawing leaves the
    // square empty.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer.render(&painter);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return 2;
    return written(out, png);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Comes before the manual page and the completion are built, since both are made from the
    // registered jobs.
    CommandLine::registerBuiltInCommands();
    // The counts leave out the program name: "icon app.svg 64 app.png" gives 4.
    if (args.size() == 2 && args[0] == QLatin1String("man"))
        return written(args[1], CommandLine::manualPage().toUtf8());
    if (args.size() == 2 && args[0] == QLatin1String("completion"))
        return written(args[1], CommandLine::bashCompletion().toUtf8());
    if (args.size() == 4 && args[0] == QLatin1String("icon"))
        return renderIcon(args[1], args[2].toInt(), args[3]);
    std::fputs("usage: generate man OUT | completion OUT | icon SVG SIZE OUT.png\n", stderr);
    return 2;
}
