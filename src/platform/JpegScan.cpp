#include "JpegScan.h"

#include <algorithm>
#include <cstring>

namespace JpegScan {

namespace {

int be16(const uchar* p) {
    return (p[0] << 8) | p[1];
}

// The orientation tag (0x0112) of an Exif block ("Exif\0\0" then a TIFF header); 1 when absent.
int exifOrientation(const uchar* p, qsizetype n) {
    if (n < 14 ||
        QByteArrayView(reinterpret_cast<const char*>(p), 6) != QByteArrayView("Exif\0\0", 6))
        return 1;
    const uchar* tiff = p + 6;
    const qsizetype size = n - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
        return 1;
    auto u16 = [&](qsizetype at) -> int {
        return little ? tiff[at] | (tiff[at + 1] << 8) : (tiff[at] << 8) | tiff[at + 1];
    };
    auto u32 = [&](qsizetype at) -> quint32 {
        return little ? quint32(tiff[at]) | quint32(tiff[at + 1]) << 8 |
                            quint32(tiff[at + 2]) << 16 | quint32(tiff[at + 3]) << 24
                      : quint32(tiff[at]) << 24 | quint32(tiff[at + 1]) << 16 |
                            quint32(tiff[at + 2]) << 8 | quint32(tiff[at + 3]);
    };
    const quint32 ifd = u32(4);
    if (qint64(ifd) + 2 > size)
        return 1;
    const int entries = u16(ifd);
    for (int e = 0; e < entries; ++e) {
        const qsizetype at = qsizetype(ifd) + 2 + qsizetype(e) * 12;
        if (at + 12 > size)
            return 1;
        if (u16(at) == 0x0112) {
            const int value = u16(at + 8);
            return value >= 1 && value <= 8 ? value : 1;
        }
    }
    return 1;
}

} // namespace

namespace {

// A decoder refuses a Huffman segment whose tables do not fill it exactly ("bogus Huffman
// table"): each is a class and number, 16 counts, then as many symbols as they add up to.
bool huffmanTablesHold(const uchar* body, int length) {
    int at = 0;
    while (at < length) {
        if (length - at < 17 || (body[at] >> 4) > 1 || (body[at] & 15) > 3)
            return false;
        int symbols = 0;
        for (int k = 1; k <= 16; ++k)
            symbols += body[at + k];
        if (symbols > 256 || symbols > length - at - 17)
            return false;
        at += 17 + symbols;
    }
    return true;
}

// The same for quantisation tables: a precision and number, then 64 values of 1 or 2 bytes.
bool quantisationTablesHold(const uchar* body, int length) {
    int at = 0;
    while (at < length) {
        const int precision = body[at] >> 4;
        if (precision > 1 || (body[at] & 15) > 3)
            return false;
        const int size = 1 + 64 * (precision + 1);
        if (size > length - at)
            return false;
        at += size;
    }
    return true;
}

} // namespace

std::optional<Info> scan(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.data());
    const qsizetype n = bytes.size();
    if (n < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return std::nullopt;
    Info info;
    bool frame = false;
    qint64 blocks = 0;     // 8 × 8 blocks of all components the frame claims
    qint64 codedBytes = 0; // entropy-coded bytes of all scans
    int scans = 0;
    uchar componentIds[3] = {};
    bool progressive = false;
    bool inEarlierScan[3] = {}; // a sequential frame codes each component in one scan only
    qsizetype i = 2;
    while (i + 2 <= n) {
        if (p[i] != 0xFF)
            return std::nullopt;
        const uchar marker = p[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (marker == 0xD9) { // end of image
            if (!frame || scans == 0)
                return std::nullopt;
            // Each block needs at least one bit in the first scan that covers it.
            if (codedBytes * 8 < blocks)
                return std::nullopt;
            return info;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (i + 4 > n)
            return std::nullopt;
        const int length = be16(p + i + 2);
        if (length < 2 || i + 2 + length > n)
            return std::nullopt;
        const uchar* body = p + i + 4;
        const int bodyLength = length - 2;
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            if (frame || bodyLength < 6)
                return std::nullopt;
            info.height = be16(body + 1);
            info.width = be16(body + 3);
            info.components = body[5];
            if (body[0] != 8 || info.width <= 0 || info.height <= 0 ||
                (info.components != 1 && info.components != 3) ||
                bodyLength != 6 + 3 * info.components)
                return std::nullopt;
            int hMax = 1, vMax = 1;
            progressive = marker == 0xC2;
            for (int c = 0; c < info.components; ++c) {
                componentIds[c] = body[6 + 3 * c];
                if (std::find(componentIds, componentIds + c, componentIds[c]) !=
                    componentIds + c)
                    return std::nullopt; // two components of one name
                const int h = body[7 + 3 * c] >> 4, v = body[7 + 3 * c] & 15;
                if (h < 1 || h > 4 || v < 1 || v > 4)
                    return std::nullopt;
                hMax = std::max(hMax, h);
                vMax = std::max(vMax, v);
            }
            for (int c = 0; c < info.components; ++c) {
                const int h = body[7 + 3 * c] >> 4, v = body[7 + 3 * c] & 15;
                const qint64 w = (qint64(info.width) * h + hMax - 1) / hMax;
                const qint64 hh = (qint64(info.height) * v + vMax - 1) / vMax;
                blocks += ((w + 7) / 8) * ((hh + 7) / 8);
            }
            frame = true;
        } else if (marker >= 0xC3 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                   marker != 0xCC) {
            return std::nullopt; // lossless, hierarchical or arithmetic: not for PDF readers
        } else if (marker == 0xC4) {
            if (!huffmanTablesHold(body, bodyLength))
                return std::nullopt;
        } else if (marker == 0xDB) {
            if (!quantisationTablesHold(body, bodyLength))
                return std::nullopt;
        } else if (marker == 0xE1 && info.orientation == 1) {
            info.orientation = exifOrientation(body, bodyLength);
        } else if (!(marker >= 0xE0 && marker <= 0xEF) && marker != 0xFE && marker != 0xDA &&
                   marker != 0xDD && marker != 0xDC) {
            // A marker a decoder does not know stops it; arithmetic-coding conditions (DAC)
            // belong to files refused above and are not checked, so are refused too.
            return std::nullopt;
        }
        i += 2 + length;
        if (marker == 0xDA) { // start of scan: the coded data runs to the next marker
            // The header names 1 to (the frame's) components, two bytes each, then three.
            if (!frame || bodyLength < 1 || body[0] < 1 || body[0] > info.components ||
                bodyLength != 1 + 2 * body[0] + 3)
                return std::nullopt;
            // Each component it names is one of the frame's, named once.
            for (int c = 0; c < body[0]; ++c) {
                const uchar id = body[1 + 2 * c];
                const uchar* named = std::find(componentIds, componentIds + info.components, id);
                if (named == componentIds + info.components)
                    return std::nullopt;
                for (int d = 0; d < c; ++d)
                    if (body[1 + 2 * d] == id)
                        return std::nullopt;
                bool& earlier = inEarlierScan[named - componentIds];
                if (earlier && !progressive)
                    return std::nullopt;
                earlier = true;
            }
            ++scans;
            const qsizetype start = i;
            while (i + 1 < n) {
                const void* ff = std::memchr(p + i, 0xFF, size_t(n - i - 1));
                if (!ff) {
                    i = n;
                    break;
                }
                i = static_cast<const uchar*>(ff) - p;
                if (p[i + 1] != 0x00 && !(p[i + 1] >= 0xD0 && p[i + 1] <= 0xD7))
                    break;
                ++i;
            }
            if (i + 1 >= n)
                return std::nullopt; // cut short: no end of image
            codedBytes += i - start;
        }
    }
    return std::nullopt;
}

} // namespace JpegScan
