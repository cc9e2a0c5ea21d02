#pragma once

#include "platform/TextRecognizer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// The invisible text layer of a searchable PDF: every recognised word drawn over its picture
// in text render mode 3 (neither filled nor stroked), in a font whose glyphs are stretched so
// each word covers its box, with a map to Unicode so search, selection and copying give the
// words. The page's own drawing is left as it is.
namespace PdfTextLayer {

// What a PDF holds, read before recognising it.
struct Survey {
    int pageCount = 0;
    QList<bool> hasText; // per page: whether it draws any text (visible or not)
};

// None with `problem` set when the bytes are not a PDF that can be changed: encrypted,
// damaged, or not a PDF at all.
std::optional<Survey> survey(const QByteArray& pdf, QString* problem = nullptr);

// `pdf` with `layers[i]` laid over page i (a page without a layer, or beyond the list, is
// copied as it is). The words are placed by mapping the recognised picture onto the page's
// visible box, as a renderer draws it. With `replace`, text a page already draws invisibly
// (an earlier layer) goes first. Empty with `problem` set on failure.
QByteArray addLayers(const QByteArray& pdf,
                     const QList<std::optional<TextRecognizer::PageText>>& layers, bool replace,
                     QString* problem = nullptr);

} // namespace PdfTextLayer
