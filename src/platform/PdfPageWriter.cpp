/*
 * Writes text and picture stamps onto the pages of a PDF held by qpdf. addStamps runs in two
 * passes: it first gathers the glyphs that each face needs and embeds one subset per face, then
 * builds a content string for each stamped page and appends it after the page's own content.
 * Positions go from the stamp's box to the page as shown, and through shownToUser to PDF user
 * space. Both passes must lay the text out identically, because the second looks up the glyph
 * numbers that the first had embedded. Failures come back as a message, and an empty string means
 * success.
 */
#include "PdfPageWriter.h"

#include "PdfDocument.h"
#include "PdfFont.h"

#include <QBuffer>
#include <QCryptographicHash>

#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace PdfPageWriter {

namespace {

// The length is passed explicitly because fonts and JPEG data contain zero bytes, which would
// otherwise end the string early.
std::string str(const QByteArray& bytes) {
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// PDF reals are plain decimals: no exponent, a few places are plenty for points.
std::string num(double value) {
    // PDF has no way to write infinity or a non-number, so these become 0.
    if (!std::isfinite(value))
        value = 0;
    // Four fixed places are written and then trimmed: 12.5 goes from "12.5000" to "12.5", 3 ends
    // as "3", and -0.00001 comes out as "-0" and is turned into "0".
    QString text = QString::number(value, 'f', 4);
    while (text.contains(QLatin1Char('.')) && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text.toStdString();
}

// QTransform and PDF both multiply row vectors, so the six values go out in this order without
// transposing.
std::string matrix(const QTransform& t) {
    return num(t.m11()) + ' ' + num(t.m12()) + ' ' + num(t.m21()) + ' ' + num(t.m22()) + ' ' +
           num(t.dx()) + ' ' + num(t.dy()) + " cm\n";
}

// Whether every pixel is a shade of grey: such a page is written with one channel.
bool isGrey(const QImage& picture) {
    // The cheap answers come first; the rest are compared pixel by pixel after conversion to one
    // layout. Transparency is not considered, so a coloured pixel makes the picture coloured even
    // where it is fully transparent.
    if (picture.format() == QImage::Format_Grayscale8 ||
        picture.format() == QImage::Format_Grayscale16)
        return true;
    if (picture.isGrayscale() && picture.format() != QImage::Format_Indexed8)
        return true;
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = row[x];
            if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p))
                return false;
        }
    }
    return true;
}

QRectF boxOf(QPDFObjectHandle page, const char* key) {
    QPDFObjectHandle box = page.getKey(key);
    // A missing or malformed box gives a null rectangle, which visibleBox recognises by isValid.
    if (!box.isRectangle())
        return {};
    const QPDFObjectHandle::Rectangle r = box.getArrayAsRectangle();
    // PDF allows a rectangle to name either pair of opposite corners, so they are sorted: [612 792
    // 0 0] gives the same box as [0 0 612 792].
    return QRectF(QPointF(std::min(r.llx, r.urx), std::min(r.lly, r.ury)),
                  QPointF(std::max(r.llx, r.urx), std::max(r.lly, r.ury)));
}

// The visible box in user space: the crop box within the media box.
QRectF visibleBox(QPDFObjectHandle page) {
    const QRectF media = boxOf(page, "/MediaBox");
    const QRectF crop = boxOf(page, "/CropBox");
    if (crop.isValid() && media.isValid()) {
        // A crop box that lies wholly outside the media box leaves nothing to show, so the media
        // box is used instead.
        const QRectF both = crop.intersected(media);
        if (!both.isEmpty())
            return both;
    }
    return media.isValid() ? media : QRectF(0, 0, 612, 792);
}

int turn(QPDFObjectHandle page) {
    QPDFObjectHandle rotate = page.getKey("/Rotate");
    const int degrees = rotate.isInteger() ? int(rotate.getIntValue() % 360) : 0;
    // Brings negative turns into range and rounds down to a quarter turn: -90 gives 270, 450 gives
    // 90 and 100 gives 90.
    return ((degrees + 360) % 360) / 90 * 90;
}

// A private name in a resource dictionary, clear of the names the page already uses.
std::string freeName(QPDFObjectHandle dict, const std::string& stem) {
    // The name is not reserved. The caller must add it to the dictionary before asking again, or
    // it gets the same one.
    for (int i = 0;; ++i) {
        const std::string name = "/" + stem + std::to_string(i);
        if (!dict.hasKey(name))
            return name;
    }
}

// The page's resources with their pictures and fonts, made the page's own so that what is
// added does not reach other pages sharing them.
struct OwnResources {
    QPDFObjectHandle xobjects, fonts;
};
OwnResources ownResources(QPDFObjectHandle page) {
    QPDFObjectHandle resources = page.getKey("/Resources");
    // A shallow copy is enough here, since the two dictionaries that get new entries are copied in
    // turn below.
    resources =
        resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
    OwnResources own;
    for (auto [kind, into] :
         {std::pair{"/XObject", &own.xobjects}, std::pair{"/Font", &own.fonts}}) {
        QPDFObjectHandle sub = resources.getKey(kind);
        sub = sub.isDictionary() ? sub.shallowCopy() : QPDFObjectHandle::newDictionary();
        // Indirect, so the handle kept here is the very dictionary the page holds.
        *into = page.getOwningQPDF()->makeIndirectObject(sub);
        resources.replaceKey(kind, *into);
    }
    page.replaceKey("/Resources", resources);
    return own;
}

// One face as embedded: its subset, the new glyph numbers and the font object.
struct EmbeddedFace {
    std::shared_ptr<const TrueTypeFont> font;
    // Glyph numbers of the original font, which addStamps sorts and rids of repeats before
    // embedding.
    std::vector<quint16> glyphs;
    // The text behind each original glyph number. When several characters share a glyph, the first
    // one met is kept.
    std::map<quint16, QString> characters;
    // Original to subset numbers. Filled by fontObject, and needed by both toUnicode and
    // textContent.
    std::map<quint16, quint16> renumbered;
    QPDFObjectHandle object;
};

std::string hex16(quint16 v) {
    char buffer[5];
    std::snprintf(buffer, sizeof buffer, "%04X", v);
    return buffer;
}

// Builds the map from character codes back to text, which lets readers search and copy what was
// stamped. The codes are the subset's glyph numbers, the same ones that textContent writes.
QPDFObjectHandle toUnicode(QPDF& pdf, const EmbeddedFace& face) {
    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                       "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<std::pair<quint16, QString>> entries;
    // The missing glyph stands for whatever the face lacks, so it stands for no one text.
    for (const auto& [glyph, text] : face.characters)
        if (glyph != 0 && face.renumbered.count(glyph) && !text.isEmpty())
            entries.emplace_back(face.renumbered.at(glyph), text);
    // A bfchar block may hold at most 100 entries, so 250 entries are written as blocks of 100,
    // 100 and 50.
    for (size_t start = 0; start < entries.size(); start += 100) {
        const size_t end = std::min(entries.size(), start + 100);
        cmap += std::to_string(end - start) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i) {
            cmap += "<" + hex16(entries[i].first) + "> <";
            // The text goes out as UTF-16 units, so a character outside the basic plane becomes
            // its surrogate pair: U+1F600 is written as D83DDE00.
            for (QChar c : entries[i].second)
                cmap += hex16(c.unicode());
            cmap += ">\n";
        }
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return pdf.makeIndirectObject(QPDFObjectHandle::newStream(&pdf, cmap));
}

// Builds the chain of objects PDF wants for a font with two-byte codes: the Type0 font, its
// descendant, the descriptor and the font file. Subsetting has to come first, because the widths
// and the text map are written by the new numbers it hands out. Returns null when no subset could
// be made.
QPDFObjectHandle fontObject(QPDF& pdf, EmbeddedFace& face) {
    const QByteArray file = face.font->subset(face.glyphs, &face.renumbered);
    if (file.isEmpty())
        return QPDFObjectHandle::newNull();
    // Subset fonts are named with a tag of six capitals made from what they hold.
    const QByteArray digest = QCryptographicHash::hash(file, QCryptographicHash::Sha1);
    std::string tag;
    // Six digest bytes are each reduced to a letter, so 27 gives B. The same subset gets the same
    // tag, and a different one very likely gets another.
    for (int i = 0; i < 6; ++i)
        tag += char('A' + uchar(digest[i]) % 26);
    const std::string name = "/" + tag + "+" + face.font->postScriptName().toStdString();
    const double units = face.font->unitsPerEm();

    QPDFObjectHandle fontFile = QPDFObjectHandle::newStream(&pdf, str(file));
    fontFile.getDict().replaceKey("/Length1", QPDFObjectHandle::newInteger(file.size()));
    const auto box = face.font->boundingBox();
    // Turns font units into thousandths of an em: with 2048 units per em, 1024 becomes 500.
    auto scaled = [&](double v) { return QPDFObjectHandle::newReal(v * 1000.0 / units, 2, true); };
    QPDFObjectHandle descriptor = QPDFObjectHandle::newDictionary();
    descriptor.replaceKey("/Type", QPDFObjectHandle::newName("/FontDescriptor"));
    descriptor.replaceKey("/FontName", QPDFObjectHandle::newName(name));
    descriptor.replaceKey("/Flags", QPDFObjectHandle::newInteger(32));
    descriptor.replaceKey("/FontBBox",
                          QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                              scaled(box[0]), scaled(box[1]), scaled(box[2]), scaled(box[3])}));
    descriptor.replaceKey("/ItalicAngle", QPDFObjectHandle::newInteger(0));
    // ascent and descent are given in ems, so they are brought back to font units before scaling.
    descriptor.replaceKey("/Ascent", scaled(face.font->ascent() * units));
    descriptor.replaceKey("/Descent", scaled(face.font->descent() * units));
    descriptor.replaceKey("/CapHeight", scaled(face.font->ascent() * units));
    descriptor.replaceKey("/StemV", QPDFObjectHandle::newInteger(80));
    descriptor.replaceKey("/FontFile2", pdf.makeIndirectObject(fontFile));

    // Widths by new number, in thousandths of an em.
    std::vector<std::pair<quint16, quint16>> byNumber; // new → old
    // The map is ordered by original number, so the pairs are turned round and sorted to bring the
    // widths into the new order.
    for (const auto& [old, now] : face.renumbered)
        byNumber.emplace_back(now, old);
    std::sort(byNumber.begin(), byNumber.end());
    std::vector<QPDFObjectHandle> widths;
    for (const auto& [now, old] : byNumber)
        widths.push_back(
            QPDFObjectHandle::newReal(face.font->advanceUnits(old) * 1000.0 / units, 3, true));
    QPDFObjectHandle cid = QPDFObjectHandle::newDictionary();
    cid.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    cid.replaceKey("/Subtype", QPDFObjectHandle::newName("/CIDFontType2"));
    cid.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    QPDFObjectHandle info = QPDFObjectHandle::newDictionary();
    info.replaceKey("/Registry", QPDFObjectHandle::newString("Adobe"));
    info.replaceKey("/Ordering", QPDFObjectHandle::newString("Identity"));
    info.replaceKey("/Supplement", QPDFObjectHandle::newInteger(0));
    cid.replaceKey("/CIDSystemInfo", info);
    cid.replaceKey("/FontDescriptor", pdf.makeIndirectObject(descriptor));
    // Code, character identifier and glyph number in the subset are one and the same, so no
    // translation table is needed.
    cid.replaceKey("/CIDToGIDMap", QPDFObjectHandle::newName("/Identity"));
    // One run of widths starting at 0. This works because subset numbers its glyphs without gaps,
    // so the position in the array is the glyph number.
    cid.replaceKey("/W", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                             QPDFObjectHandle::newInteger(0), QPDFObjectHandle::newArray(widths)}));

    QPDFObjectHandle type0 = QPDFObjectHandle::newDictionary();
    type0.replaceKey("/Type", QPDFObjectHandle::newName("/Font"));
    type0.replaceKey("/Subtype", QPDFObjectHandle::newName("/Type0"));
    type0.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    type0.replaceKey("/Encoding", QPDFObjectHandle::newName("/Identity-H"));
    type0.replaceKey("/DescendantFonts", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                             pdf.makeIndirectObject(cid)}));
    type0.replaceKey("/ToUnicode", toUnicode(pdf, face));
    face.object = pdf.makeIndirectObject(type0);
    return face.object;
}

// Uses the style asked for, not the font found: when bold falls back to the regular font, it keeps
// its own entry and is embedded separately.
int faceKey(const PdfStamp& s) {
    return (s.bold ? 1 : 0) | (s.italic ? 2 : 0);
}

std::string textContent(const PdfStamp& stamp, const EmbeddedFace& face,
                        const std::string& fontName, const QTransform& toUser) {
    const std::vector<TextLine> lines =
        layoutText(*face.font, stamp.text, stamp.fontSize, stamp.size, stamp.alignment);
    const QColor colour = stamp.color.toRgb();
    // The transforms apply from left to right: box to shown page, then shown page to user space.
    // The save at the start and the restore at the end keep the matrix and colour from reaching
    // the next stamp.
    std::string out = "q\n" + matrix(stamp.toPage() * toUser) + num(colour.redF()) + ' ' +
                      num(colour.greenF()) + ' ' + num(colour.blueF()) + " rg\nBT\n" + fontName +
                      ' ' + num(stamp.fontSize) + " Tf\n";
    for (const TextLine& line : lines) {
        // Blank lines are already accounted for in the origins of the others. Tm sets an absolute
        // position, so skipping a line moves nothing else.
        if (line.glyphs.empty())
            continue;
        // The box's y runs down: the text matrix turns the glyphs upright again.
        out += "1 0 0 -1 " + num(line.origin.x()) + ' ' + num(line.origin.y()) + " Tm\n<";
        // Each glyph is written as four hex digits, the two-byte code that Identity-H expects.
        for (quint16 g : line.glyphs)
            out += hex16(face.renumbered.count(g) ? face.renumbered.at(g) : 0);
        out += "> Tj\n";
    }
    return out + "ET\nQ\n";
}

std::string pictureContent(const PdfStamp& stamp, const std::string& imageName,
                           const QTransform& toUser) {
    QSizeF fitted = QSizeF(stamp.picture.size());
    // The picture keeps its proportions and is centred: 400 by 200 in a box of 100 by 100 becomes
    // 100 by 50, placed at (0, 25).
    fitted.scale(stamp.size, Qt::KeepAspectRatio);
    const QPointF at((stamp.size.width() - fitted.width()) / 2,
                     (stamp.size.height() - fitted.height()) / 2);
    // The image's unit square, y up, into the fitted box, y down.
    const QTransform unit(fitted.width(), 0, 0, -fitted.height(), at.x(), at.y() + fitted.height());
    return "q\n" + matrix(unit * stamp.toPage() * toUser) + imageName + " Do\nQ\n";
}

} // namespace

// Wraps samples of 8 bits per channel, or data that is already encoded, as an image object. The
// filter must describe the data as passed: a null one means plain samples, and /DCTDecode means a
// finished JPEG.
QPDFObjectHandle imageStream(QPDF& pdf, int width, int height, const char* colourSpace,
                             const std::string& data, QPDFObjectHandle filter) {
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(height));
    dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName(colourSpace));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    stream.replaceStreamData(data, filter, QPDFObjectHandle::newNull());
    return stream;
}

QTransform shownToUser(QPDFObjectHandle page) {
    const QRectF b = visibleBox(page);
    // QRectF calls the smaller y its top, but in user space y runs up, so y0 is the lower edge of
    // the page.
    const double x0 = b.left(), y0 = b.top(), x1 = b.right(),
                 y1 = b.bottom(); // y0 < y1 in user space
    // Each case sends the shown top-left corner to the page corner that the turn brings there. For
    // a box from (0, 0) to (612, 792), the shown point (10, 20) goes to (10, 772) without a turn
    // and to (20, 10) at 90 degrees.
    switch (turn(page)) {
    case 90:
        return QTransform(0, 1, 1, 0, x0, y0);
    case 180:
        return QTransform(-1, 0, 0, 1, x1, y0);
    case 270:
        return QTransform(0, -1, -1, 0, x1, y1);
    default:
        return QTransform(1, 0, 0, -1, x0, y1);
    }
}

QSizeF shownSize(QPDFObjectHandle page) {
    const QSizeF size = visibleBox(page).size();
    // A quarter turn to either side swaps the sides, so 612 by 792 at 90 degrees is shown as 792
    // by 612.
    return turn(page) % 180 ? size.transposed() : size;
}

// Opaque pictures are stored as JPEG. JPEG has no transparency, so the others are stored as plain
// samples with a separate mask. On failure it returns null and writes the reason to problem, which
// must not be null.
QPDFObjectHandle imageObject(QPDF& pdf, const QImage& picture, QString* problem) {
    if (picture.isNull()) {
        *problem = QStringLiteral("a picture could not be decoded");
        return QPDFObjectHandle::newNull();
    }
    const bool grey = isGrey(picture);
    if (!PdfPictures::hasTransparency(picture)) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        const QImage flat = grey ? picture.convertToFormat(QImage::Format_Grayscale8)
                                 : picture.convertToFormat(QImage::Format_RGB888);
        if (!flat.save(&buffer, "JPEG", PdfDocument::kJpegQuality)) {
            *problem = QStringLiteral("a picture could not be encoded as JPEG");
            return QPDFObjectHandle::newNull();
        }
        return imageStream(pdf, picture.width(), picture.height(),
                           grey ? "/DeviceGray" : "/DeviceRGB", str(jpeg),
                           QPDFObjectHandle::newName("/DCTDecode"));
    }
    // This format has its bytes in the order red, green, blue, alpha on any machine and is not
    // premultiplied, so colour and alpha can be split byte by byte.
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    const int w = rgba.width(), h = rgba.height();
    const int channels = grey ? 1 : 3;
    std::string colour(size_t(w) * h * channels, '\0');
    std::string alpha(size_t(w) * h, '\0');
    size_t c = 0, a = 0;
    for (int y = 0; y < h; ++y) {
        const uchar* row = rgba.constScanLine(y);
        for (int x = 0; x < w; ++x, row += 4) {
            // For a grey picture the loop runs once and takes the red byte, which equals the other
            // two.
            for (int k = 0; k < channels; ++k)
                colour[c++] = char(row[k]);
            alpha[a++] = char(row[3]);
        }
    }
    // The writer compresses both with Flate.
    QPDFObjectHandle mask =
        imageStream(pdf, w, h, "/DeviceGray", alpha, QPDFObjectHandle::newNull());
    QPDFObjectHandle image = imageStream(pdf, w, h, grey ? "/DeviceGray" : "/DeviceRGB", colour,
                                         QPDFObjectHandle::newNull());
    image.getDict().replaceKey("/SMask", mask);
    return image;
}

QString addStamps(QPDF& pdf, const PdfStamps& stamps) {
    try {
        const std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
        // Every face's glyphs are gathered first, so each face is embedded once for the file.
        std::map<int, EmbeddedFace> faces;
        for (const auto& [index, list] : stamps) {
            for (const PdfStamp& s : list) {
                if (s.kind != PdfStamp::Kind::Text)
                    continue;
                EmbeddedFace& face = faces[faceKey(s)];
                // The font is looked up at the first stamp of a style. If that style is not
                // installed the regular one stands in, and the whole call fails only when that is
                // absent too.
                if (!face.font)
                    face.font = TrueTypeFont::standard(s.bold, s.italic);
                if (!face.font)
                    face.font = TrueTypeFont::standard(false, false);
                if (!face.font)
                    return QStringLiteral(
                        "no font to write the text with (DejaVu Sans is not installed)");
                for (const TextLine& line :
                     layoutText(*face.font, s.text, s.fontSize, s.size, s.alignment))
                    for (size_t i = 0; i < line.glyphs.size(); ++i) {
                        // Glyphs are added once per use, repeats included; they are thinned out
                        // after the gathering.
                        face.glyphs.push_back(line.glyphs[i]);
                        face.characters.emplace(line.glyphs[i], line.characters[i]);
                    }
            }
        }
        // Embedding has to wait until every stamp has been seen, as the subset is fixed once it is
        // written. A face whose stamps hold no text still gets a font with just the missing glyph.
        for (auto& [key, face] : faces) {
            std::sort(face.glyphs.begin(), face.glyphs.end());
            face.glyphs.erase(std::unique(face.glyphs.begin(), face.glyphs.end()),
                              face.glyphs.end());
            if (fontObject(pdf, face).isNull())
                return QStringLiteral("the text's font could not be embedded");
        }

        for (const auto& [index, list] : stamps) {
            // A page with an empty list is left as it is, without copied resources or added
            // streams.
            if (list.empty())
                continue;
            if (index < 0 || index >= int(pages.size()))
                return QStringLiteral("a page to write on is missing");
            QPDFObjectHandle page = pages[size_t(index)];
            const QTransform toUser = shownToUser(page);
            const OwnResources own = ownResources(page);
            QPDFObjectHandle xobjects = own.xobjects, fonts = own.fonts;
            // Names are per page, because each page has its own font dictionary. A face used by
            // several stamps on one page is entered there once.
            std::map<int, std::string> fontNames;
            std::string content;
            for (const PdfStamp& s : list) {
                if (s.kind == PdfStamp::Kind::Picture) {
                    // A picture that is null, or whose box has no area, draws nothing and is
                    // skipped without an error.
                    if (s.picture.isNull() || s.size.isEmpty())
                        continue;
                    QString problem;
                    QPDFObjectHandle image = imageObject(pdf, s.picture, &problem);
                    if (image.isNull())
                        return problem;
                    const std::string name = freeName(xobjects, "Stamp");
                    // The entry is added before the next picture asks for a name, which is what
                    // keeps the names apart.
                    xobjects.replaceKey(name, pdf.makeIndirectObject(image));
                    content += pictureContent(s, name, toUser);
                } else {
                    const int key = faceKey(s);
                    const EmbeddedFace& face = faces.at(key);
                    if (!fontNames.count(key)) {
                        fontNames[key] = freeName(fonts, "StampFont");
                        fonts.replaceKey(fontNames[key], face.object);
                    }
                    content += textContent(s, face, fontNames[key], toUser);
                }
            }
            // The page's content is closed in its own save and restore, so whatever state it
            // leaves behind does not move what is laid over it.
            QPDFPageObjectHelper helper(page);
            // True puts this stream before the page's content, and false below puts the other
            // after it. The newline ahead of Q keeps it from running into the last token of the
            // page's own stream.
            helper.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
            helper.addPageContents(QPDFObjectHandle::newStream(&pdf, "\nQ\n" + content), false);
        }
    } catch (const std::exception& error) {
        // Errors thrown by qpdf become the returned message. Pages that were already stamped are
        // not rolled back.
        return QString::fromStdString(error.what());
    }
    return {};
}

} // namespace PdfPageWriter
