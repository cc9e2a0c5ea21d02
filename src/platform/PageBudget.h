#pragma once

#include <QString>
#include <memory>
#include <mutex>

class QPDF;

// The work a PDF page may ask of the renderer. The renderer cannot be stopped once it has
// started a page, and a small file can hold millions of drawing operations (218 KB of them
// kept a render busy for a quarter of an hour), so a page's operations are counted first,
// its own and those of the forms it draws, and a page past the budget is not rendered.
// The pixels of a drawing are bounded apart (PdfPage::thumbnail keeps to 64 megapixels).
class PageBudget {
public:
    // A dense page of text or a detailed plan has tens of thousands.
    static constexpr long long kMaxOperations = 1'000'000;

    explicit PageBudget(const QString& path);
    ~PageBudget();

    // Why page `index` (from 0) is not drawn, in words for a person; empty when it may be.
    // Safe on any thread (one page is counted at a time).
    QString problemWith(int index);

private:
    std::mutex mutex_;
    std::unique_ptr<QPDF> pdf_;
    QString openProblem_;
};
