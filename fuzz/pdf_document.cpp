#include "FuzzSupport.h"
#include "platform/PdfDocument.h"

// A PDF file opened as the library and the editor open one: its pages counted, the first
// drawn at its own size (the editor's page view) and every page as a small thumbnail.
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
        (void)page->thumbnail(QSizeF(100, 100), 2.0);
        if (i == 0)
            (void)page->thumbnail(page->bounds().size(), 2.0);
    }
    return 0;
}
