#include "FuzzSupport.h"
#include "platform/PdfDocument.h"

// A PDF file opened as the library and the editor open one: its pages counted and measured
// against the drawing budget, the first drawn at its own size (the editor's page view) and
// every page as a small thumbnail. A page the budget refuses is never drawn (the seeds hold
// pages asking too much in each way the budget knows).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Fuzz::ensureApplication();
    const auto document = PdfDocument::fromData(Fuzz::bytes(data, size));
    if (!document)
        return 0;
    const int count = document->pageCount();
    for (int i = 0; i < count && i < 4; ++i) {
        const PdfPagePtr page = document->pageAt(i);
        if (!page)
            std::abort();
        const QString problem = page->drawProblem();
        if (page->knownDrawProblem() != problem)
            std::abort(); // measured once, the answer is kept
        const QImage thumb = page->thumbnail(QSizeF(100, 100), 2.0);
        if (!problem.isEmpty() && !thumb.isNull())
            std::abort(); // a refused page reached the renderer
        if (i == 0)
            (void)page->thumbnail(page->bounds().size(), 2.0);
    }
    return 0;
}
