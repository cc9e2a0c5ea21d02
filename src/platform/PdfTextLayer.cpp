#include "platform/PdfTextLayer.h"

#include <QHash>
#include <QLineF>
#include <QTransform>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <set>

namespace PdfTextLayer {

namespace {

using TextRecognizer::PageText;

// Glyphs advance half an em: close to a letter's width, so most words need little stretch.
constexpr int kGlyphWidth = 500;
// Codes 1..255 of one simple font; a page with more distinct characters gets more fonts.
constexpr int kCodesPerFont = 255;
const std::string kFontPrefix = "/VelunorText";

std::string number(double value) {
    if (!std::isfinite(value))
        value = 0;
    QString text = QString::number(value, 'f', 3);
    while (text.contains(QLatin1Char('.')) && (text.endsWith('0') || text.endsWith('.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text.toStdString();
}

std::string hex(uint value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper().toStdString();
}

std::string utf16Hex(char32_t c) {
    const QString s = QString::fromUcs4(&c, 1);
    std::string out;
    for (QChar unit : s)
        out += hex(unit.unicode(), 4);
    return out;
}

// Watches content for text-showing operators and, when asked, drops the text objects that
// draw in render mode 3 (an earlier invisible layer). Everything else passes unchanged.
class TextFilter : public QPDFObjectHandle::TokenFilter {
public:
    explicit TextFilter(bool dropInvisible) : dropInvisible_(dropInvisible) {}
    bool sawText = false;
    bool dropped = false;

    void handleToken(const QPDFTokenizer::Token& token) override {
        const bool word = token.getType() == QPDFTokenizer::tt_word;
        const std::string& value = token.getValue();
        if (word && (value == "Tj" || value == "TJ" || value == "'" || value == "\""))
            sawText = true;
        if (!dropInvisible_) {
            return;
        }
        if (word && value == "BT") {
            inText_ = true;
            invisible_ = false;
            held_.clear();
        }
        if (!inText_) {
            writeToken(token);
            return;
        }
        held_.push_back(token);
        if (word && value == "Tr")
            invisible_ = lastNumber_ == "3";
        if (token.getType() != QPDFTokenizer::tt_space &&
            token.getType() != QPDFTokenizer::tt_comment)
            lastNumber_ = token.getType() == QPDFTokenizer::tt_integer ? value : std::string();
        if (word && value == "ET") {
            inText_ = false;
            if (invisible_) {
                dropped = true;
                write("\n");
            } else {
                for (const auto& kept : held_)
                    writeToken(kept);
            }
            held_.clear();
        }
    }
    void handleEOF() override {
        for (const auto& kept : held_)
            writeToken(kept);
        held_.clear();
    }

private:
    bool dropInvisible_;
    bool inText_ = false;
    bool invisible_ = false;
    std::string lastNumber_;
    std::vector<QPDFTokenizer::Token> held_;
};

bool drawsText(QPDFPageObjectHelper page) {
    TextFilter watch(false);
    page.filterContents(&watch);
    if (watch.sawText)
        return true;
    bool found = false;
    page.forEachFormXObject(true,
                            [&](QPDFObjectHandle& form, QPDFObjectHandle&, const std::string&) {
                                if (found)
                                    return;
                                TextFilter inForm(false);
                                QPDFPageObjectHelper(form).filterContents(&inForm);
                                found = inForm.sawText;
                            });
    return found;
}

std::string filtered(QPDFPageObjectHelper content, bool* dropped) {
    TextFilter filter(true);
    Pl_Buffer out("filtered content");
    content.filterContents(&filter, &out);
    *dropped = filter.dropped;
    std::unique_ptr<Buffer> buffer(out.getBuffer());
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// Takes an earlier invisible layer off the page and out of its forms.
void dropInvisibleText(QPDF& pdf, QPDFPageObjectHelper page) {
    bool dropped = false;
    std::string content = filtered(page, &dropped);
    if (dropped)
        page.getObjectHandle().replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content));
    page.forEachFormXObject(
        true, [&](QPDFObjectHandle& form, QPDFObjectHandle&, const std::string&) {
            bool formDropped = false;
            std::string formContent = filtered(QPDFPageObjectHelper(form), &formDropped);
            if (formDropped)
                form.replaceStreamData(formContent, QPDFObjectHandle::newNull(),
                                       QPDFObjectHandle::newNull());
        });
}

// From the recognised picture's pixels to the page's user space: the picture shows the
// visible box, turned by the page's /Rotate as a renderer turns it.
QTransform pictureToPage(QPDFPageObjectHelper page, QSize picture) {
    QPDFObjectHandle::Rectangle box = page.getCropBox(false, false).getArrayAsRectangle();
    const double x0 = std::min(box.llx, box.urx), x1 = std::max(box.llx, box.urx);
    const double y0 = std::min(box.lly, box.ury), y1 = std::max(box.lly, box.ury);
    const double w = x1 - x0, h = y1 - y0;
    QPDFObjectHandle rotateKey = page.getAttribute("/Rotate", false);
    int rotate = rotateKey.isInteger() ? int(rotateKey.getIntValue() % 360) : 0;
    if (rotate < 0)
        rotate += 360;
    const bool sideways = rotate == 90 || rotate == 270;
    // Shown size in points, then pixels to points.
    const double shownW = sideways ? h : w, shownH = sideways ? w : h;
    const QTransform toShown = QTransform::fromScale(shownW / std::max(1, picture.width()),
                                                     shownH / std::max(1, picture.height()));
    // Shown (u right, v down) to user space: QTransform(m11, m12, m21, m22, dx, dy) maps
    // x = m11 u + m21 v + dx, y = m12 u + m22 v + dy.
    QTransform toUser;
    switch (rotate) {
    case 90:
        toUser = QTransform(0, 1, 1, 0, x0, y0);
        break;
    case 180:
        toUser = QTransform(-1, 0, 0, 1, x1, y0);
        break;
    case 270:
        toUser = QTransform(0, -1, -1, 0, x1, y1);
        break;
    default:
        toUser = QTransform(1, 0, 0, -1, x0, y1);
        break;
    }
    return toShown * toUser;
}

// One page's characters as codes of its fonts.
struct Charset {
    QHash<char32_t, int> codes; // character -> index over all fonts (code = index % 255 + 1)
    std::vector<char32_t> order;
    int codeOf(char32_t c) {
        auto found = codes.find(c);
        if (found != codes.end())
            return *found;
        const int index = int(order.size());
        codes.insert(c, index);
        order.push_back(c);
        return index;
    }
};

QPDFObjectHandle makeFont(QPDF& pdf, const std::vector<char32_t>& characters,
                          QPDFObjectHandle emptyGlyph) {
    const int count = int(characters.size());
    std::string differences = "[1";
    std::string widths = "[";
    QPDFObjectHandle procs = QPDFObjectHandle::newDictionary();
    for (int i = 0; i < count; ++i) {
        const std::string name = "/g" + std::to_string(i + 1);
        differences += " " + name;
        widths += std::to_string(kGlyphWidth) + " ";
        procs.replaceKey(name, emptyGlyph);
    }
    differences += "]";
    widths += "]";

    std::string cmap = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                       "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> "
                       "def\n/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                       "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    for (int start = 0; start < count; start += 100) {
        const int n = std::min(100, count - start);
        cmap += std::to_string(n) + " beginbfchar\n";
        for (int i = start; i < start + n; ++i)
            cmap += "<" + hex(uint(i + 1), 2) + "> <" + utf16Hex(characters[size_t(i)]) + ">\n";
        cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

    QPDFObjectHandle font = QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 " + std::to_string(kGlyphWidth) +
        " 1000] /FontMatrix [0.001 0 0 0.001 0 0] /FirstChar 1 /LastChar " + std::to_string(count) +
        " /Widths " + widths + " /Encoding << /Type /Encoding /Differences " + differences +
        " >> /Resources << >> >>");
    font.replaceKey("/CharProcs", procs);
    font.replaceKey("/ToUnicode", QPDFObjectHandle::newStream(&pdf, cmap));
    return pdf.makeIndirectObject(font);
}

// Lays `text` over `page` as invisible words, each stretched over its box on the picture.
void addLayer(QPDF& pdf, QPDFPageObjectHelper page, const PageText& text,
              QPDFObjectHandle emptyGlyph) {
    if (text.words.isEmpty())
        return;
    const QTransform toPage = text.toPicture * pictureToPage(page, text.pictureSize);
    Charset charset;
    std::string content = "BT\n3 Tr\n";
    for (const TextRecognizer::Word& word : text.words) {
        const QList<uint> characters = word.text.toUcs4();
        if (characters.isEmpty())
            continue;
        // Words stay level, each centred where it lies on the tilted picture: text
        // extraction reads a line of level words in order, where turned glyphs would split
        // words apart; at the few degrees a page leans the boxes still cover the words.
        const QLineF along(toPage.map(word.box.bottomLeft()), toPage.map(word.box.bottomRight()));
        const QLineF up(toPage.map(word.box.bottomLeft()), toPage.map(word.box.topLeft()));
        const double width = along.length(), size = up.length();
        if (width <= 0 || size <= 0)
            continue;
        const QPointF centre = toPage.map(word.box.center());
        const QPointF ux = along.unitVector().p2() - along.p1(),
                      uy = up.unitVector().p2() - up.p1();
        const double levelX = std::abs(ux.x()) >= std::abs(ux.y()) ? (ux.x() < 0 ? -1 : 1) : 0;
        const double levelY = levelX == 0 ? (ux.y() < 0 ? -1 : 1) : 0;
        // The level reading direction (or a quarter turn of it on a sideways page).
        const QPointF right(levelX, levelY);
        const QPointF upward = std::abs(uy.y()) >= std::abs(uy.x())
                                   ? QPointF(0, uy.y() < 0 ? -1 : 1)
                                   : QPointF(uy.x() < 0 ? -1 : 1, 0);
        const QPointF origin = centre - right * (width / 2) - upward * (size / 2);
        // Each run of characters sharing a font is shown apart; one font holds 255.
        std::vector<std::pair<int, std::string>> runs;
        for (uint c : characters) {
            const int index = charset.codeOf(char32_t(c));
            const int font = index / kCodesPerFont;
            if (runs.empty() || runs.back().first != font)
                runs.emplace_back(font, std::string());
            runs.back().second += hex(uint(index % kCodesPerFont + 1), 2);
        }
        const double stretch =
            100.0 * width / (double(characters.size()) * size * kGlyphWidth / 1000.0);
        content += number(right.x()) + " " + number(right.y()) + " " + number(upward.x()) + " " +
                   number(upward.y()) + " " + number(origin.x()) + " " + number(origin.y()) +
                   " Tm\n" + number(stretch) + " Tz\n";
        for (const auto& [font, codes] : runs) {
            content += kFontPrefix + std::to_string(font) + " " + number(size) + " Tf <" + codes +
                       "> Tj\n";
        }
    }
    content += "ET\n";

    QPDFObjectHandle pageObject = page.getObjectHandle();
    QPDFObjectHandle resources = page.getAttribute("/Resources", false);
    resources =
        resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
    QPDFObjectHandle fonts = resources.getKey("/Font");
    fonts = fonts.isDictionary() ? fonts.shallowCopy() : QPDFObjectHandle::newDictionary();
    for (size_t start = 0, font = 0; start < charset.order.size(); start += kCodesPerFont, ++font) {
        const size_t end = std::min(charset.order.size(), start + kCodesPerFont);
        fonts.replaceKey(kFontPrefix + std::to_string(font),
                         makeFont(pdf,
                                  std::vector<char32_t>(charset.order.begin() + long(start),
                                                        charset.order.begin() + long(end)),
                                  emptyGlyph));
    }
    resources.replaceKey("/Font", fonts);
    pageObject.replaceKey("/Resources", resources);
    // The page's own drawing is closed in q ... Q so whatever state it leaves behind (a
    // scale, a clip) does not move the words.
    pageObject.addPageContents(QPDFObjectHandle::newStream(&pdf, "q\n"), true);
    pageObject.addPageContents(QPDFObjectHandle::newStream(&pdf, "Q\n" + content), false);
}

const QString kEncrypted = QStringLiteral(
    "the PDF is encrypted; remove its password first (qpdf --decrypt) and try again");

std::unique_ptr<QPDF> openForChange(const QByteArray& bytes, QString* problem) {
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    // A damaged file is refused rather than mended on a guess.
    pdf->setAttemptRecovery(false);
    try {
        pdf->processMemoryFile("input", bytes.constData(), size_t(bytes.size()));
        if (pdf->isEncrypted()) {
            if (problem)
                *problem = kEncrypted;
            return nullptr;
        }
        QPDFPageDocumentHelper(*pdf).pushInheritedAttributesToPage();
        if (pdf->getAllPages().empty()) {
            if (problem)
                *problem = QStringLiteral("the PDF has no pages");
            return nullptr;
        }
    } catch (const QPDFExc& error) {
        if (problem)
            *problem = error.getErrorCode() == qpdf_e_password
                           ? kEncrypted
                           : QStringLiteral("not a readable PDF file (%1)")
                                 .arg(QString::fromStdString(error.getMessageDetail()));
        return nullptr;
    } catch (const std::exception& error) {
        if (problem)
            *problem = QStringLiteral("not a readable PDF file (%1)")
                           .arg(QString::fromStdString(error.what()));
        return nullptr;
    }
    return pdf;
}

} // namespace

std::optional<Survey> survey(const QByteArray& bytes, QString* problem) {
    std::unique_ptr<QPDF> pdf = openForChange(bytes, problem);
    if (!pdf)
        return std::nullopt;
    Survey survey;
    try {
        for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*pdf).getAllPages()) {
            survey.hasText.append(drawsText(page));
            ++survey.pageCount;
        }
        if (pdf->anyWarnings()) {
            if (problem)
                *problem = QStringLiteral("not a readable PDF file (it is damaged)");
            return std::nullopt;
        }
    } catch (const std::exception& error) {
        if (problem)
            *problem = QStringLiteral("not a readable PDF file (%1)")
                           .arg(QString::fromStdString(error.what()));
        return std::nullopt;
    }
    return survey;
}

QByteArray addLayers(const QByteArray& bytes, const QList<std::optional<PageText>>& layers,
                     bool replace, QString* problem) {
    std::unique_ptr<QPDF> pdf = openForChange(bytes, problem);
    if (!pdf)
        return {};
    try {
        // Every glyph draws nothing; one procedure serves them all.
        QPDFObjectHandle emptyGlyph =
            QPDFObjectHandle::newStream(pdf.get(), std::to_string(kGlyphWidth) + " 0 0 0 0 0 d1\n");
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(*pdf).getAllPages();
        for (size_t i = 0; i < pages.size() && i < size_t(layers.size()); ++i) {
            const std::optional<PageText>& layer = layers.at(qsizetype(i));
            if (!layer)
                continue;
            if (replace)
                dropInvisibleText(*pdf, pages[i]);
            addLayer(*pdf, pages[i], *layer, emptyGlyph);
        }
        QPDFWriter writer(*pdf);
        writer.setOutputMemory();
        writer.setCompressStreams(true);
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.write();
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()),
                          qsizetype(buffer->getSize()));
    } catch (const std::exception& error) {
        if (problem)
            *problem = QStringLiteral("the text layer could not be written (%1)")
                           .arg(QString::fromStdString(error.what()));
    }
    return {};
}

} // namespace PdfTextLayer
