/*
 * Turns a QImage into PNG bytes in memory through libpng's C interface. The encoder converts the
 * pixels to one of two byte layouts, starts libpng with callbacks that share one Sink, and passes
 * the rows on to writeRows. The Sink collects both the output and the error text. A libpng error
 * jumps back into writeRows, which returns false so that the encoder can free the structures and
 * report the text.
 */
#include "components/PngWriter.h"

#include <csetjmp>
#include <png.h>

namespace {

// zlib's fast levels (1 to 3) take the same time and 3 packs tightest; the slower ones make a
// framed code a fifth smaller in twice the time (measured on the create job's pictures).
constexpr int kCompressionLevel = 3;

struct Sink {
    QByteArray bytes;
    char message[160] = {};
};

void append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<Sink*>(png_get_io_ptr(png))
        ->bytes.append(reinterpret_cast<const char*>(data), qsizetype(length));
}

// Nothing is buffered here, but the callback must exist: given null, libpng would use its stdio
// flush, which takes the Sink for a FILE.
void flush(png_structp) {}

// libpng requires that an error handler does not return. The text is copied before the jump, cut
// to 159 characters and a terminator, because encode reads it afterwards.
void recordError(png_structp png, png_const_charp text) {
    auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
    qstrncpy(sink->message, text, sizeof sink->message);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Only plain data lives in this frame: libpng leaves it by a long jump on failure.
bool writeRows(png_structp png, png_infop info, const QImage& pixels, int colourType) {
    // Set before the first libpng call in this function, so that an error in a later one comes
    // back here with the value 1.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_compression_level(png, kCompressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, png_uint_32(pixels.width()), png_uint_32(pixels.height()), 8,
                 colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height(); ++y)
        png_write_row(png, pixels.constScanLine(y));
    png_write_end(png, info);
    return true;
}

} // namespace

namespace PngWriter {

std::optional<QByteArray> encode(const QImage& image, QString* error) {
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return std::nullopt;
    };
    if (image.isNull())
        return fail(QStringLiteral("There is no picture to write"));
    // Decided by the pixel format, not by the pixels: a fully opaque ARGB32 picture is still
    // written as RGBA.
    const bool alpha = image.hasAlphaChannel();
    const QImage pixels =
        image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (pixels.isNull())
        return fail(QStringLiteral("No memory for a picture of %1×%2 pixels")
                        .arg(image.width())
                        .arg(image.height()));

    Sink sink;
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, recordError, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return fail(QStringLiteral("Cannot start the PNG writer"));
    }
    png_set_write_fn(png, &sink, append, flush);
    const bool written =
        writeRows(png, info, pixels, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    png_destroy_write_struct(&png, &info);
    if (!written)
        return fail(QStringLiteral("PNG writing failed: %1").arg(QString::fromUtf8(sink.message)));
    return sink.bytes;
}

} // namespace PngWriter
