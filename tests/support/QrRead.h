#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>
#include <optional>

// Reading QR codes back in tests. A code we make has to scan on every phone, so tests read
// it with two unrelated decoders: ZXing-C++ and zbar (in binary mode, so it hands back the
// bytes instead of guessing their character set). Pictures are read as a phone shows them:
// transparent areas count as white.
enum class QrReader { ZXing, Zbar };
inline constexpr std::array<QrReader, 2> kQrReaders{QrReader::ZXing, QrReader::Zbar};

const char* qrReaderName(QrReader reader);

// The bytes of the one QR code the reader finds in the picture; none when it finds none.
std::optional<QByteArray> readQrBytes(const QImage& picture, QrReader reader);

// The code's text (ZXing decodes it by its character set, zbar's bytes are read as UTF-8);
// none when the reader finds no code.
std::optional<QString> readQrWith(QrReader reader, const QImage& picture);

// ZXing's reading; most tests need only one reader.
inline std::optional<QString> readQr(const QImage& picture) {
    return readQrWith(QrReader::ZXing, picture);
}

// True when every reader gives back exactly the UTF-8 bytes of `text`.
bool everyReaderReads(const QImage& picture, const QString& text);
