#pragma once

#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class QPDF;

// The work a PDF page may ask of the renderer, decided in one place for every page the
// program draws, in the window and in the jobs alike. The renderer cannot be stopped once it
// has started a page, and a small file can hold millions of drawing operations (218 KB of them
// kept a render busy for a quarter of an hour and took 1.2 GB), so a page is measured first
// with qpdf and a page past the budget is never handed to the renderer:
// - its drawing operations, its own and those of the forms it draws, each form counted at
//   every use;
// - how deep its forms nest;
// - the pixels of the pictures it holds (each picture once, with its soft mask), as the
//   renderer decodes a picture whole before it scales it;
// - the size of its decoded content streams.
// The drawing itself is bounded too: PdfPage::thumbnail lowers its scale to keep within
// kMaxDrawnSide and kMaxDrawnPixels, whatever size the page claims.
class PageBudget {
public:
    // The largest drawing of a page: far beyond any screen, and 256 MB.
    static constexpr double kMaxDrawnSide = 16384;
    static constexpr double kMaxDrawnPixels = 64.0 * 1024 * 1024;
    // A dense page of text or a detailed plan has tens of thousands; a million rectangles take
    // the renderer about a third of a second and 170 MB.
    static constexpr long long kMaxOperations = 1'000'000;
    // Forms inside forms: real documents nest a handful.
    static constexpr int kMaxFormDepth = 32;
    // A page scanned at 600 dpi holds 35 megapixels; the picture readers stop at 200.
    static constexpr long long kMaxPicturePixels = 200'000'000;
    // The decoded drawing instructions of a page and its forms, each stream on its own: a
    // million operations take some 10 MB.
    static constexpr long long kMaxContentBytes = 256'000'000;

    // The budget of the pages of the file at `path`.
    explicit PageBudget(const QString& path);
    // The same for a file's bytes (kept by the budget while it lives).
    static std::unique_ptr<PageBudget> ofData(const QByteArray& bytes);
    ~PageBudget();

    // Why page `index` (from 0) is not drawn, in words for a person ("it holds more than ...");
    // empty when it may be. Safe on any thread; one page is measured at a time, and a page is
    // measured once. Measuring is quick but not free (up to a second for a page at the
    // limit): the window asks on a worker.
    QString problemWith(int index);
    // The answer of problemWith when the page has been measured already; never waits.
    std::optional<QString> knownProblemWith(int index) const;

    // Why the file's page tree cannot be walked (a tree that holds itself would never end);
    // empty when it can, or when qpdf cannot read the file at all (the renderer recovers more
    // of a damaged file, and the budget then lets its pages through).
    QString pageTreeProblem() const { return treeProblem_; }

private:
    PageBudget() = default;
    void load(const QByteArray& bytes, const QString& path);

    std::mutex mutex_;
    std::unique_ptr<QPDF> pdf_;
    QByteArray bytes_;
    QString treeProblem_;
    mutable std::mutex knownMutex_;
    std::map<int, QString> known_;
};
