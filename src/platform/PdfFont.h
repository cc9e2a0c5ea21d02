#pragma once

#include <QByteArray>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <Qt>
#include <array>
#include <map>
#include <memory>
#include <vector>

// A TrueType font read from its file, for text that is written into PDFs as text and shown on
// screen with exactly the same glyphs and places. It needs no font database, so it works in
// the command-line jobs and on any thread.
class TrueTypeFont {
public:
    // None when the file is missing or is not a TrueType font with outlines.
    static std::shared_ptr<const TrueTypeFont> load(const QString& path);
    // The text face of written overlays (DejaVu Sans) in the weight and slant asked for; none
    // when it is not installed.
    static std::shared_ptr<const TrueTypeFont> standard(bool bold, bool italic);

    QByteArray fileData() const { return data_; }
    QString postScriptName() const { return name_; }
    // Font units, from the horizontal header; descent is negative.
    int unitsPerEm() const { return unitsPerEm_; }
    double ascent() const { return double(ascent_) / unitsPerEm_; }   // of one em
    double descent() const { return double(descent_) / unitsPerEm_; } // of one em
    double lineGap() const { return double(lineGap_) / unitsPerEm_; }
    int glyphCount() const { return glyphCount_; }
    int advanceUnits(quint16 glyph) const;
    double advance(quint16 glyph) const { return double(advanceUnits(glyph)) / unitsPerEm_; }
    // The glyph of a character, 0 (the missing-glyph box) when the font has none.
    quint16 glyphFor(char32_t character) const;
    // xMin, yMin, xMax, yMax of all glyphs in font units.
    std::array<int, 4> boundingBox() const { return bbox_; }

    // A font file holding only `glyphs` (and the pieces of composite ones), renumbered from 1 in
    // the order given after the missing glyph 0. `renumbered` receives old → new numbers.
    QByteArray subset(const std::vector<quint16>& glyphs,
                      std::map<quint16, quint16>* renumbered) const;

private:
    QByteArray table(const char* tag) const;
    QByteArray glyphData(quint16 glyph) const;

    QByteArray data_;
    QString name_;
    std::map<QByteArray, std::pair<quint32, quint32>> tables_; // tag → offset, length
    int unitsPerEm_ = 1000;
    int ascent_ = 0, descent_ = 0, lineGap_ = 0;
    int glyphCount_ = 0;
    int hMetrics_ = 0;
    bool longLoca_ = false;
    std::array<int, 4> bbox_{};
    std::map<char32_t, quint16> cmap_;
};

// One line of laid-out text: its glyphs, the characters each stands for, where its baseline
// starts in the box (top-left origin, y down) and the advance of every glyph, all in points.
struct TextLine {
    std::vector<quint16> glyphs;
    std::vector<QString> characters;
    std::vector<double> advances;
    QPointF origin;
    double width = 0;
};

// Text in `font` at `size` points laid out in a box of `box` points: lines broken at line
// ends and, where a line would be wider than the box, between words; aligned left, centred or
// right, and the block centred in the box's height.
std::vector<TextLine> layoutText(const TrueTypeFont& font, const QString& text, double size,
                                 QSizeF box, Qt::Alignment alignment);
// The size of the text laid out without a width limit.
QSizeF measureText(const TrueTypeFont& font, const QString& text, double size);
// The height of one line of the font at `size`.
double lineHeight(const TrueTypeFont& font, double size);
