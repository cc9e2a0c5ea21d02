#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <Qt>
#include <map>
#include <vector>

// Something laid over a page when it is written, in the page's own points as the page is
// shown (origin at the top left of its visible area, y downwards, its turn applied): a picture
// (a signature) or a text.
struct PdfStamp {
    enum class Kind { Picture, Text } kind = Kind::Picture;
    QPointF center;   // the middle of the box
    QSizeF size;      // the box before it is turned
    double angle = 0; // degrees, clockwise as shown
    QImage picture;   // drawn aspect-fit in the box
    QString text;     // laid out in the box, in the standard face
    double fontSize = 12;
    QColor color = Qt::black;
    bool bold = false;
    bool italic = false;
    Qt::Alignment alignment = Qt::AlignLeft;

    // The box's own coordinates (origin at its top left, y down) to the page's.
    QTransform toPage() const {
        QTransform t;
        t.translate(center.x(), center.y());
        t.rotate(angle);
        t.translate(-size.width() / 2, -size.height() / 2);
        return t;
    }
};

// The stamps of a document by page index.
using PdfStamps = std::map<int, std::vector<PdfStamp>>;
