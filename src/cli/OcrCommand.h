#pragma once

#include "cli/CommandLine.h"

// velunor ocr IN.pdf --out OUT.pdf: a searchable copy of a PDF.
class PdfDocument;

namespace OcrCommand {
CommandLine::Command command();

// `bytes` (the PDF of `document`) with a text layer over every page, read in `languages`;
// a progress bar on a terminal. Empty with `problem` set when it cannot be done.
QByteArray withTextLayer(const PdfDocument& document, const QByteArray& bytes,
                         const QString& languages, QString* problem);
} // namespace OcrCommand
