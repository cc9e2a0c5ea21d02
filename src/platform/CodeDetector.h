#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

// The kinds of code a scanner can ask for.
enum class CodeKind {
    QR = 1 << 0,
    EAN8 = 1 << 1,
    EAN13 = 1 << 2,
    UPCE = 1 << 3,
    Code39 = 1 << 4,
    Code93 = 1 << 5,
    Code128 = 1 << 6,
    PDF417 = 1 << 7,
    Aztec = 1 << 8,
    DataMatrix = 1 << 9,
    DataBar = 1 << 10,
    DataBarExpanded = 1 << 11,
    MaxiCode = 1 << 12,
    ITF = 1 << 13,
    Codabar = 1 << 14,
    MicroQR = 1 << 15,
};
Q_DECLARE_FLAGS(CodeKinds, CodeKind)
Q_DECLARE_OPERATORS_FOR_FLAGS(CodeKinds)

struct DetectedCode {
    CodeKind kind = CodeKind::QR;
    // The content as the symbol holds it (binary mode: no character set guessing).
    QByteArray bytes;
    // The content as text: UTF-8 when the bytes are UTF-8, else as the symbol's
    // character set says (ISO 8859-1 for QR without an ECI).
    QString text;
    // Top-left, top-right, bottom-right, bottom-left, in picture coordinates.
    QList<QPointF> corners;
    // The code's area of the picture, grey, at most 96 pixels a side (for a list of past
    // scans); null when the reader gave no area.
    QImage picture;
};

// Finds codes in a camera frame or a picture with two readers, ZXing-C++ and zbar,
// each where it is strong, and spends more work only on pictures the quick passes
// cannot read. Safe on any thread; never throws, never aborts the process.
namespace CodeDetector {

CodeKinds allKinds();
// The two-dimensional kinds (QR, Micro QR, PDF417, Aztec, Data Matrix, MaxiCode).
CodeKinds matrixKinds();
// Every kind, one at a time, in the order a person meets them in a list.
QList<CodeKind> kindList();
QString kindName(CodeKind kind);
// The kind named `name` (as kindName gives it), none for an unknown name.
std::optional<CodeKind> kindNamed(const QString& name);

// How hard to look. A camera delivers the next frame a moment later, so a frame
// gets the quick passes only; a picture file is all there is and gets every pass.
enum class Effort { Frame, Picture };

// Which pass found what: for measurements.
struct Stats {
    int pass = -1;         // the pass that answered, -1 when none did
    qint64 pixelsRead = 0; // pixels handed to the two readers, all passes together
    // False when a quick look found nothing code-like in a picture the first reading could
    // not read, and its costly late passes were left out.
    bool codeLike = true;
};

// The codes of `kinds` in `image`, only those inside `region` when given (in
// picture coordinates). Codes seen by both readers are reported once. A large picture the
// quick reading cannot read runs its further passes on up to `threads` threads, the caller's
// and idle ones of the global pool; the answer is the one they give one after another.
QList<DetectedCode> detect(const QImage& image, CodeKinds kinds,
                           std::optional<QRectF> region = std::nullopt,
                           Effort effort = Effort::Picture, Stats* stats = nullptr,
                           int threads = 1);

} // namespace CodeDetector
