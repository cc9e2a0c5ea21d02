#pragma once

#include "PdfStamp.h"

#include <QImage>
#include <QString>
#include <QTransform>
#include <string>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

// Lays pictures and text over pages that are already in a PDF being written. The page's own
// content and resources stay as they are: what is added is wrapped content of its own on top,
// pictures as image objects and text as text in an embedded subset of the standard face, so
// it can be selected and searched.
namespace PdfPageWriter {

// From a page's points as shown (top-left origin of its visible area, y down, its /Rotate
// applied) to its PDF user space.
QTransform shownToUser(QPDFObjectHandle page);
// The page's size as shown: its visible box, turned by its /Rotate.
QSizeF shownSize(QPDFObjectHandle page);

// Adds every page's stamps (by index among `pdf`'s pages). Empty when done, else what went
// wrong; qpdf's own errors are caught.
QString addStamps(QPDF& pdf, const PdfStamps& stamps);

// A picture as an image object: JPEG when opaque, else lossless with its alpha as a soft mask;
// grey (one channel) when it has no colour. Null with `problem` set when it cannot be made.
QPDFObjectHandle imageObject(QPDF& pdf, const QImage& picture, QString* problem);

// An 8-bit image stream of `width` × `height` in `colourSpace` holding `data` as `filter`
// says it is encoded.
QPDFObjectHandle imageStream(QPDF& pdf, int width, int height, const char* colourSpace,
                             const std::string& data, QPDFObjectHandle filter);

} // namespace PdfPageWriter
