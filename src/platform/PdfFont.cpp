/*
 * Reads a TrueType file into memory, answers questions about its glyphs, writes cut-down copies of
 * it and sets text in lines. TrueTypeFont::load checks the table directory once and keeps the raw
 * bytes with each table's offset and length; advances, outlines and subsets are then read from
 * those bytes through the big-endian helpers. The layout functions build on that in points:
 * breakLines splits text into lines of glyphs and advances, layoutText places them in a box and
 * measureText sums up their size. Callers receive a shared pointer to a const font.
 */
#include "PdfFont.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringView>
#include <algorithm>
#include <mutex>
#include <set>

namespace {

// Fonts from outside are read with every offset checked: a short table answers zeros.
quint32 u32(const QByteArray& b, qsizetype at) {
    // A read that starts inside the data but runs over its end also gives zero. Callers lean on
    // this: a count read from an absent table is 0, so the loop over it does not run.
    if (at < 0 || at + 4 > b.size())
        return 0;
    // The bytes are taken as uchar because a signed char of 0x80 or more would spread its sign
    // into the higher bits. The bytes 00 01 00 00 give 65536.
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}
quint16 u16(const QByteArray& b, qsizetype at) {
    if (at < 0 || at + 2 > b.size())
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint16(p[0] << 8 | p[1]);
}
qint16 s16(const QByteArray& b, qsizetype at) {
    return qint16(u16(b, at));
}

// Unlike the readers, the put functions do not check the offset: the caller must know that the
// bytes exist. subset tests the table sizes before it patches them.
void put16(QByteArray& b, qsizetype at, quint16 v) {
    b[at] = char(v >> 8);
    b[at + 1] = char(v & 0xFF);
}
void put32(QByteArray& b, qsizetype at, quint32 v) {
    put16(b, at, quint16(v >> 16));
    put16(b, at + 2, quint16(v & 0xFFFF));
}
void append16(QByteArray& b, quint16 v) {
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}
void append32(QByteArray& b, quint32 v) {
    append16(b, quint16(v >> 16));
    append16(b, quint16(v & 0xFFFF));
}

// Sums the table as big-endian words, wrapping at 32 bits. The copy is padded with zeros first,
// since u32 would answer 0 for a last word that is cut short and lose its bytes.
quint32 checksum(const QByteArray& table) {
    QByteArray padded = table;
    while (padded.size() % 4)
        padded.append('\0');
    quint32 sum = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += u32(padded, i);
    return sum;
}

// The components of a composite glyph: the offset of each component's glyph number.
std::vector<qsizetype> componentOffsets(const QByteArray& glyph) {
    std::vector<qsizetype> offsets;
    // A glyph starts with a header of 10 bytes whose first word is the contour count; a negative
    // count marks a composite. Simple and empty glyphs give an empty list.
    if (glyph.size() < 10 || s16(glyph, 0) >= 0)
        return offsets;
    qsizetype at = 10;
    // The guard bounds the walk at 256 components, and the size test keeps the flags and glyph
    // number of each record inside the data, so subset can write to the offsets returned.
    for (int guard = 0; guard < 256 && at + 4 <= glyph.size(); ++guard) {
        const quint16 flags = u16(glyph, at);
        // The glyph number follows the flags. With flags 0x0021 at 10, the offset noted is 12, the
        // arguments take 14 to 17 and the next record starts at 18.
        offsets.push_back(at + 2);
        at += 4;
        at += (flags & 0x0001) ? 4 : 2; // arguments are words or bytes
        if (flags & 0x0008)             // one scale
            at += 2;
        else if (flags & 0x0040) // x and y scales
            at += 4;
        else if (flags & 0x0080) // a two by two
            at += 8;
        if (!(flags & 0x0020)) // no more components
            break;
    }
    return offsets;
}

} // namespace

std::shared_ptr<const TrueTypeFont> TrueTypeFont::load(const QString& path) {
    QFile file(path);
    // Font files are a few megabytes at most; anything far bigger is not one.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() > (64 << 20) ||
        !file.open(QIODevice::ReadOnly))
        return nullptr;
    auto font = std::make_shared<TrueTypeFont>();
    font->data_ = file.readAll();
    const QByteArray& d = font->data_;
    const quint32 version = u32(d, 0);
    if (version != 0x00010000 && version != 0x74727565) // 'true'
        return nullptr;
    const int count = u16(d, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = 12 + 16 * i;
        const quint32 offset = u32(d, entry + 8), length = u32(d, entry + 12);
        // Both values are widened before they are added, so on a 64-bit build two large 32-bit
        // numbers cannot wrap round to a small sum and pass.
        if (qsizetype(offset) + qsizetype(length) > d.size())
            return nullptr;
        font->tables_[d.mid(entry, 4)] = {offset, length};
    }
    for (const char* needed : {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cmap"})
        if (!font->tables_.count(QByteArray(needed)))
            return nullptr;
    const QByteArray head = font->table("head"), hhea = font->table("hhea"),
                     maxp = font->table("maxp");
    // The floor of 16 keeps the divisions by unitsPerEm_ away from zero.
    font->unitsPerEm_ = std::max<int>(16, u16(head, 18));
    font->bbox_ = {s16(head, 36), s16(head, 38), s16(head, 40), s16(head, 42)};
    font->longLoca_ = s16(head, 50) == 1;
    font->ascent_ = s16(hhea, 4);
    font->descent_ = s16(hhea, 6);
    font->lineGap_ = s16(hhea, 8);
    // At least one metric is assumed, because advanceUnits uses hMetrics_ - 1 as an index.
    font->hMetrics_ = std::max<int>(1, u16(hhea, 34));
    font->glyphCount_ = u16(maxp, 4);

    // Unicode mappings: format 4 (the basic plane) and format 12 (all planes).
    const QByteArray cmap = font->table("cmap");
    const int subtables = u16(cmap, 2);
    for (int i = 0; i < subtables; ++i) {
        const int platform = u16(cmap, 4 + 8 * i), encoding = u16(cmap, 6 + 8 * i);
        const quint32 at = u32(cmap, 8 + 8 * i);
        if (!(platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))))
            continue;
        const int format = u16(cmap, at);
        if (format == 4) {
            const int segments = u16(cmap, at + 6) / 2;
            const qsizetype ends = at + 14, starts = ends + 2 * segments + 2;
            const qsizetype deltas = starts + 2 * segments, ranges = deltas + 2 * segments;
            for (int s = 0; s < segments; ++s) {
                const quint16 end = u16(cmap, ends + 2 * s), start = u16(cmap, starts + 2 * s);
                const quint16 delta = u16(cmap, deltas + 2 * s), range = u16(cmap, ranges + 2 * s);
                // The counter is wider than 16 bits so that a segment ending at 0xFFFF can finish;
                // a 16-bit counter would wrap to 0. The code 0xFFFF itself is left out.
                for (quint32 c = start; c <= end && c != 0xFFFF; ++c) {
                    quint16 glyph;
                    if (range == 0) {
                        // The sum is meant to wrap at 16 bits: character 0x41 with delta 0xFFE3
                        // gives 0x10024, which is cut to glyph 0x24.
                        glyph = quint16(c + delta);
                    } else {
                        // The range is a byte distance counted from its own place in the table,
                        // hence ranges + 2 * s in the sum. A zero found there means no glyph and
                        // must not have the delta added.
                        glyph = u16(cmap, ranges + 2 * s + range + 2 * (c - start));
                        if (glyph)
                            glyph = quint16(glyph + delta);
                    }
                    // emplace keeps a mapping that is already there, whereas format 12 below
                    // overwrites it.
                    if (glyph)
                        font->cmap_.emplace(char32_t(c), glyph);
                }
            }
        } else if (format == 12) {
            // The group count comes from the file, so it is capped at 65536, as is the length of
            // each group below, to bound the work a damaged table can cause.
            const quint32 groups = std::min<quint32>(u32(cmap, at + 12), 1 << 16);
            for (quint32 g = 0; g < groups; ++g) {
                const qsizetype group = at + 16 + 12 * qsizetype(g);
                const quint32 start = u32(cmap, group),
                              end = std::min<quint32>(u32(cmap, group + 4), 0x10FFFF);
                const quint32 first = u32(cmap, group + 8);
                for (quint32 c = start; c <= end && c - start < 0x10000; ++c)
                    font->cmap_[char32_t(c)] = quint16(first + (c - start));
            }
        }
    }
    if (font->cmap_.empty())
        return nullptr;

    // The PostScript name from the naming table (Macintosh Roman or Windows Unicode entry).
    const QByteArray names = font->table("name");
    const int records = u16(names, 2);
    const qsizetype strings = u16(names, 4);
    // The search stops at the first record that yields a name. A font without a naming table has
    // zero records and ends up with the fallback name.
    for (int i = 0; i < records && font->name_.isEmpty(); ++i) {
        const qsizetype r = 6 + 12 * i;
        if (u16(names, r + 6) != 6)
            continue;
        const QByteArray raw = names.mid(strings + u16(names, r + 10), u16(names, r + 8));
        if (u16(names, r) == 1) {
            font->name_ = QString::fromLatin1(raw);
        } else if (u16(names, r) == 3) {
            for (qsizetype k = 0; k + 1 < raw.size(); k += 2)
                font->name_ += QChar(u16(raw, k));
        }
    }
    // The name goes into a PDF name object later, so characters outside letters, digits and hyphen
    // are dropped.
    font->name_.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9-]")));
    if (font->name_.isEmpty())
        font->name_ = QStringLiteral("Font");
    return font;
}

std::shared_ptr<const TrueTypeFont> TrueTypeFont::standard(bool bold, bool italic) {
    static std::mutex mutex;
    static std::map<int, std::shared_ptr<const TrueTypeFont>> loaded;
    static std::set<int> tried;
    const int key = (bold ? 1 : 0) | (italic ? 2 : 0);
    std::lock_guard lock(mutex);
    if (!tried.count(key)) {
        // The key is noted before the search, so a face that is not installed is looked for once
        // per process and later calls return null without touching the disk. The lock is held
        // while loading, so a second thread waits for the result.
        tried.insert(key);
        static const char* const files[] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf",
                                            "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"};
        for (const char* folder : {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/dejavu/",
                                   "/usr/share/fonts/TTF/", "/usr/local/share/fonts/"}) {
            if (auto font = load(QString::fromLatin1(folder) + QString::fromLatin1(files[key]))) {
                loaded[key] = font;
                break;
            }
        }
    }
    const auto found = loaded.find(key);
    return found == loaded.end() ? nullptr : found->second;
}

// Returns a copy of the table's bytes, which subset can patch without changing the font. An absent
// tag gives an empty array.
QByteArray TrueTypeFont::table(const char* tag) const {
    const auto found = tables_.find(QByteArray(tag));
    if (found == tables_.end())
        return {};
    return data_.mid(found->second.first, found->second.second);
}

int TrueTypeFont::advanceUnits(quint16 glyph) const {
    const auto& [offset, length] = tables_.at("hmtx");
    // Glyphs past the last full metric share its advance: with 3 metrics, glyph 7 reads entry 2.
    const int index = std::min<int>(glyph, hMetrics_ - 1);
    if (qsizetype(index) * 4 + 2 > qsizetype(length))
        return 0;
    return u16(data_, offset + 4 * index);
}

quint16 TrueTypeFont::glyphFor(char32_t character) const {
    const auto found = cmap_.find(character);
    return found == cmap_.end() || found->second >= glyphCount_ ? 0 : found->second;
}

QByteArray TrueTypeFont::glyphData(quint16 glyph) const {
    if (glyph >= glyphCount_)
        return {};
    const auto& [locaOffset, locaLength] = tables_.at("loca");
    const auto& [glyfOffset, glyfLength] = tables_.at("glyf");
    quint32 start, end;
    if (longLoca_) {
        start = u32(data_, locaOffset + 4 * glyph);
        end = u32(data_, locaOffset + 4 * (glyph + 1));
    } else {
        // Short offsets are stored halved, so an entry of 100 means byte 200. The entry after the
        // glyph's own gives its end.
        start = 2 * quint32(u16(data_, locaOffset + 2 * glyph));
        end = 2 * quint32(u16(data_, locaOffset + 2 * (glyph + 1)));
    }
    // Equal offsets are how a glyph without an outline, such as a space, is stored; it has no data
    // but still has an advance.
    if (end <= start || end > glyfLength)
        return {};
    return data_.mid(glyfOffset + start, end - start);
}

QByteArray TrueTypeFont::subset(const std::vector<quint16>& glyphs,
                                std::map<quint16, quint16>* renumbered) const {
    // The glyphs in their new order: the missing glyph, those asked for, then the pieces
    // composite glyphs are made of.
    std::vector<quint16> order{0};
    std::map<quint16, quint16> number{{0, 0}};
    auto add = [&](quint16 g) {
        if (g < glyphCount_ && !number.count(g)) {
            number[g] = quint16(order.size());
            order.push_back(g);
        }
    };
    for (quint16 g : glyphs)
        add(g);
    // The list grows while it is walked, so pieces of pieces are found too. If glyphs 36 and 68
    // are asked for and 68 uses 120, they become 1, 2 and 3.
    for (size_t i = 0; i < order.size() && order.size() < 65535; ++i)
        for (qsizetype at : componentOffsets(glyphData(order[i])))
            add(u16(glyphData(order[i]), at));
    if (renumbered)
        *renumbered = number;

    QByteArray glyf, loca, hmtx;
    for (quint16 g : order) {
        append32(loca, quint32(glyf.size()));
        QByteArray data = glyphData(g);
        // Component numbers are rewritten to the new order in this glyph's copy. A number that was
        // not taken in, being beyond the glyph count, points to the missing glyph.
        for (qsizetype at : componentOffsets(data))
            put16(data, at, number.count(u16(data, at)) ? number[u16(data, at)] : 0);
        glyf += data;
        while (glyf.size() % 4)
            glyf.append('\0');
        const auto& [hmtxOffset, hmtxLength] = tables_.at("hmtx");
        append16(hmtx, quint16(advanceUnits(g)));
        // Left side bearing: in the long metrics, or in the list that follows them.
        const qsizetype lsbAt = g < hMetrics_ ? hmtxOffset + 4 * g + 2
                                              : hmtxOffset + 4 * hMetrics_ + 2 * (g - hMetrics_);
        append16(hmtx, u16(data_, lsbAt));
    }
    // One offset more than there are glyphs, so that the last glyph has an end as well.
    append32(loca, quint32(glyf.size()));

    QByteArray head = table("head"), hhea = table("hhea"), maxp = table("maxp");
    // These are the smallest sizes that hold the fields patched below. An empty result tells the
    // caller that no subset could be made.
    if (head.size() < 54 || hhea.size() < 36 || maxp.size() < 6)
        return {};
    put32(head, 8, 0);  // checksum adjustment, set below
    put16(head, 50, 1); // long offsets
    put16(hhea, 34, quint16(order.size()));
    put16(maxp, 4, quint16(order.size()));

    std::map<QByteArray, QByteArray> out{{"head", head}, {"hhea", hhea}, {"maxp", maxp},
                                         {"hmtx", hmtx}, {"loca", loca}, {"glyf", glyf}};
    // The hinting programs keep the glyphs' instructions working.
    for (const char* tag : {"cvt ", "fpgm", "prep", "OS/2"})
        if (tables_.count(QByteArray(tag)))
            out[QByteArray(tag)] = table(tag);

    const int count = int(out.size());
    // The directory header holds the largest power of two within the table count. Ten tables give
    // 8 and log 3, so the fields become 128, 3 and 32.
    int power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    QByteArray file;
    append32(file, 0x00010000);
    append16(file, quint16(count));
    append16(file, quint16(power * 16));
    append16(file, quint16(log));
    append16(file, quint16(count * 16 - power * 16));
    quint32 offset = quint32(12 + 16 * count);
    QByteArray body;
    qsizetype headAt = 0;
    for (const auto& [tag, data] : out) { // tags in ascending order, as readers expect
        file += tag;
        append32(file, checksum(data));
        append32(file, offset + quint32(body.size()));
        append32(file, quint32(data.size()));
        if (tag == "head")
            headAt = offset + body.size();
        body += data;
        while (body.size() % 4)
            body.append('\0');
    }
    file += body;
    // The adjustment is worked out over the finished file while its own field is still zero, so
    // this has to be the last change.
    put32(file, headAt + 8, 0xB1B0AFBA - checksum(file));
    return file;
}

// ---- layout

double lineHeight(const TrueTypeFont& font, double size) {
    // Descent is negative, so subtracting it adds the part below the baseline.
    return (font.ascent() - font.descent() + font.lineGap()) * size;
}

namespace {

struct Word {
    std::vector<quint16> glyphs;
    std::vector<QString> characters;
    std::vector<double> advances;
    double width = 0;
};

void appendCharacters(const TrueTypeFont& font, double size, QStringView text, Word& into) {
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair becomes one character and one glyph, and its text keeps both code
        // units. The three lists therefore stay equally long, with one entry per glyph.
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : char32_t(text.at(i).unicode());
        const qsizetype length = c > 0xFFFF ? 2 : 1;
        const quint16 glyph = font.glyphFor(c);
        into.glyphs.push_back(glyph);
        into.characters.push_back(text.mid(i, length).toString());
        into.advances.push_back(font.advance(glyph) * size);
        into.width += into.advances.back();
        i += length;
    }
}

void appendWord(TextLine& line, const Word& word) {
    line.glyphs.insert(line.glyphs.end(), word.glyphs.begin(), word.glyphs.end());
    line.characters.insert(line.characters.end(), word.characters.begin(), word.characters.end());
    line.advances.insert(line.advances.end(), word.advances.begin(), word.advances.end());
    line.width += word.width;
}

std::vector<TextLine> breakLines(const TrueTypeFont& font, const QString& text, double size,
                                 double maxWidth) {
    std::vector<TextLine> lines;
    const QStringList paragraphs = QString(text)
                                       .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                       .split(QLatin1Char('\n'));
    for (const QString& paragraph : paragraphs) {
        TextLine line;
        bool empty = true;
        // Words keep the space before them, so a line joined from words shows them as typed.
        qsizetype start = 0;
        // The test for empty lets a blank paragraph pass once, so it still yields a line and takes
        // up height.
        while (start < paragraph.size() || empty) {
            // Searching from start + 1 skips the space the word begins with: "ab cd" is cut into
            // "ab" and " cd".
            qsizetype end = paragraph.indexOf(QLatin1Char(' '), start + 1);
            if (end < 0)
                end = paragraph.size();
            Word word;
            appendCharacters(font, size, QStringView(paragraph).mid(start, end - start), word);
            // The first word of a line is placed even if it is wider than the limit, as words are
            // not split. A limit of 0 means no wrapping, which measureText relies on.
            if (!empty && maxWidth > 0 && line.width + word.width > maxWidth) {
                lines.push_back(line);
                line = TextLine();
                // The space that broke the line is not drawn at the start of the next.
                Word trimmed;
                appendCharacters(font, size,
                                 QStringView(paragraph).mid(start, end - start).trimmed(), trimmed);
                word = trimmed;
            }
            appendWord(line, word);
            empty = false;
            start = end;
            if (start >= paragraph.size())
                break;
        }
        lines.push_back(line);
    }
    return lines;
}

} // namespace

std::vector<TextLine> layoutText(const TrueTypeFont& font, const QString& text, double size,
                                 QSizeF box, Qt::Alignment alignment) {
    std::vector<TextLine> lines = breakLines(font, text, size, box.width());
    const double step = lineHeight(font, size);
    // Text taller than the box gives a negative top, so it sticks out equally above and below.
    const double top = (box.height() - step * double(lines.size())) / 2;
    for (size_t i = 0; i < lines.size(); ++i) {
        TextLine& line = lines[i];
        double x = 0;
        if (alignment & Qt::AlignHCenter)
            x = (box.width() - line.width) / 2;
        else if (alignment & Qt::AlignRight)
            x = box.width() - line.width;
        line.origin = QPointF(x, top + step * double(i) + font.ascent() * size);
    }
    return lines;
}

QSizeF measureText(const TrueTypeFont& font, const QString& text, double size) {
    const std::vector<TextLine> lines = breakLines(font, text, size, 0);
    double width = 0;
    for (const TextLine& line : lines)
        width = std::max(width, line.width);
    return QSizeF(width, lineHeight(font, size) * double(lines.size()));
}
