#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

// A tool button of the home screen: the tool's symbol on a badge in its accent
// colour, with its caption. Three shapes: a tile (badge over caption, three to a
// row), a row (badge, caption and a detail line, chevron) and the wide hero card.
class ToolTile : public QPushButton {
    Q_OBJECT
public:
    enum class Shape { Tile, Row, Hero };

    ToolTile(Shape shape, const QString& symbol, const QString& caption, const QColor& accent,
             QWidget* parent = nullptr);

    // The number that tells buttons sharing one action apart; -1 for none.
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    void setDetail(const QString& detail);
    // A hairline over the row, between it and the row above.
    void setSeparatorAbove(bool on);

    QString caption() const { return caption_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void paintTile(QPainter& p);
    void paintRow(QPainter& p);
    void paintHero(QPainter& p);
    void paintBadge(QPainter& p, const QRectF& badge, const QColor& fill, const QColor& glyph);

    Shape shape_;
    QString symbol_;
    QString caption_;
    QString detail_;
    QColor accent_;
    int tag_ = -1;
    bool separatorAbove_ = false;
    bool keyboardFocus_ = false;
};
