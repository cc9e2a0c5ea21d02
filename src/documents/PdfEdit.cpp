/*
 * Holds one open PDF with its page history and its list of overlays, and turns them into a file.
 * Page changes act on document_ at once, so a caller records the state first; undo and redo then
 * swap document_ and originalPages together with a snapshot from one of two stacks. Overlays stay
 * apart from both pages and history until output, when stamps() converts them for the PDF writer.
 * A save ends in the static write(), which reads no member and can add a text layer for picture
 * pages.
 */
#include "PdfEdit.h"

#include "platform/AtomicFile.h"
#include "platform/Log.h"
#include "platform/PdfTextLayer.h"
#include "platform/TextRecognizer.h"

#include <algorithm>

bool PdfEdit::open(const QString& path, QString* problem) {
    document_ = PdfDocument::open(path, problem);
    originalPages.clear();
    overlays_.clear();
    if (!document_)
        return false;
    for (int i = 0; i < document_->pageCount(); ++i)
        originalPages[i] = document_->pageAt(i);
    return true;
}

QSizeF PdfEdit::pageSize(int index) const {
    const PdfPagePtr page = document_ ? document_->pageAt(index) : nullptr;
    return page ? page->bounds().size() : QSizeF();
}

void PdfEdit::replacePage(int index, const PdfPagePtr& page) {
    if (!document_ || !page || index < 0 || index >= document_->pageCount())
        return;
    // The first original wins: a page replaced twice still keeps what stood there before the first
    // replacement.
    if (!originalPages.count(index))
        originalPages[index] = document_->pageAt(index);
    // Removing first keeps the index valid even for the last page: with 3 pages and index 2, the
    // count falls to 2 and inserting at 2 lands at the end again.
    document_->removePageAt(index);
    document_->insertPage(page, index);
}

void PdfEdit::appendPage(const PdfPagePtr& page) {
    if (!document_ || !page)
        return;
    document_->appendPage(page);
    // The count has already grown, so a page appended to 3 pages is entered under index 3, as its
    // own original.
    originalPages[document_->pageCount() - 1] = page;
}

PDFState PdfEdit::present(int currentPage) const {
    // A new document holding the same pages, so later changes leave the state as it was.
    return PDFState{std::make_shared<PdfDocument>(*document_), currentPage, originalPages};
}

void PdfEdit::take(const PDFState& state) {
    document_ = state.document;
    originalPages = state.originalPages;
}

void PdfEdit::recordState(int currentPage) {
    if (!document_ || currentPage < 0)
        return;
    undoStack.push_back(present(currentPage));
    // A fresh change starts a new branch, so the states undone before it can no longer be redone.
    redoStack.clear();
    // With 20 states held, the next push makes 21 and the oldest is dropped.
    while (int(undoStack.size()) > maxUndoStates)
        undoStack.erase(undoStack.begin());
}

std::optional<PDFState> PdfEdit::undo(int currentPage) {
    if (undoStack.empty())
        return std::nullopt;
    // The present document itself goes on the redo stack, as it is not changed any more.
    redoStack.push_back(PDFState{document_, currentPage, originalPages});
    // Copied out first, because pop_back() destroys the element.
    PDFState previous = undoStack.back();
    undoStack.pop_back();
    take(previous);
    return previous;
}

std::optional<PDFState> PdfEdit::redo(int currentPage) {
    if (redoStack.empty())
        return std::nullopt;
    if (document_) {
        // The redo stack is left alone here, unlike in recordState(), so several redos can follow
        // one another.
        undoStack.push_back(present(currentPage));
        while (int(undoStack.size()) > maxUndoStates)
            undoStack.erase(undoStack.begin());
    }
    PDFState next = redoStack.back();
    redoStack.pop_back();
    take(next);
    return next;
}

int PdfEdit::addOverlay(EditOverlay overlay) {
    // Any id the caller set is overwritten. Ids start at 1 and open() does not reset them, so the
    // default 0 matches no added overlay.
    overlay.id = nextId_++;
    overlays_.push_back(std::move(overlay));
    return overlays_.back().id;
}

// The match is by id and the overlay keeps its place in the list; an unknown id changes nothing.
void PdfEdit::updateOverlay(const EditOverlay& overlay) {
    for (EditOverlay& o : overlays_)
        if (o.id == overlay.id)
            o = overlay;
}

void PdfEdit::removeOverlay(int id) {
    overlays_.erase(std::remove_if(overlays_.begin(), overlays_.end(),
                                   [id](const EditOverlay& o) { return o.id == id; }),
                    overlays_.end());
}

// The pointer leads into the vector, so adding or removing an overlay can leave it dangling. Look
// it up again after such a change.
const EditOverlay* PdfEdit::overlay(int id) const {
    for (const EditOverlay& o : overlays_)
        if (o.id == id)
            return &o;
    return nullptr;
}

PdfStamps PdfEdit::stamps() const {
    PdfStamps stamps;
    for (const EditOverlay& o : overlays_) {
        // An overlay with no valid page or no area is left out of the output but stays in the
        // list.
        if (o.page < 0 || o.page >= pageCount() || o.size.isEmpty())
            continue;
        PdfStamp s;
        s.center = o.center;
        s.size = o.size;
        s.angle = o.angle;
        if (o.kind == EditOverlay::Kind::Signature) {
            if (o.image.isNull())
                continue;
            s.kind = PdfStamp::Kind::Picture;
            s.picture = o.image;
        } else {
            if (o.formatting.text.isEmpty())
                continue;
            s.kind = PdfStamp::Kind::Text;
            s.text = o.formatting.text;
            s.fontSize = o.formatting.fontSize;
            s.color = o.formatting.color;
            s.bold = o.formatting.isBold;
            s.italic = o.formatting.isItalic;
            s.alignment = o.formatting.alignment;
        }
        stamps[o.page].push_back(s);
    }
    return stamps;
}

QByteArray PdfEdit::data(QString* problem) const {
    if (!document_) {
        if (problem)
            *problem = QStringLiteral("no document is open");
        return {};
    }
    return document_->data(stamps(), problem);
}

bool PdfEdit::save(const QString& path, QString* problem, const QString& readTextIn) const {
    if (!document_) {
        if (problem)
            *problem = QStringLiteral("no document is open");
        return false;
    }
    return write(*document_, stamps(), path, readTextIn, problem);
}

bool PdfEdit::write(const PdfDocument& document, const PdfStamps& stamps, const QString& path,
                    const QString& readTextIn, QString* problem) {
    const QList<PdfPagePtr> pages = document.pages();
    const bool anyPicture = std::any_of(pages.begin(), pages.end(),
                                        [](const PdfPagePtr& p) { return p && p->isPicture(); });
    if (readTextIn.isEmpty() || !anyPicture)
        return document.write(path, stamps, problem);
    // Asked before the slow reading of text, so an unusable target fails early.
    if (const QString target = AtomicFile::problemWith(path); !target.isEmpty()) {
        if (problem)
            *problem = target;
        return false;
    }
    QByteArray bytes = document.data(stamps, problem);
    if (bytes.isEmpty())
        return false;
    // Only pictures are read: a page copied from the file keeps whatever text it has, and a
    // picture page has none to lose. The overlays are left out, as their text is real text.
    QString why;
    const auto read = TextRecognizer::recognizePages(
        document.pageCount(),
        [&document](int i) {
            // A page that is not a picture yields a null image, which keeps the indexes in step
            // with the page numbers.
            const PdfPagePtr page = document.pageAt(i);
            return page && page->isPicture() ? page->picture() : QImage();
        },
        readTextIn, {}, &why);
    if (read) {
        // The plain bytes are replaced only by a non-empty result, so a failed text layer still
        // leaves a complete PDF to write.
        const QByteArray searchable = PdfTextLayer::addLayers(bytes, *read, false, &why);
        if (!searchable.isEmpty())
            bytes = searchable;
    }
    // The reason goes to the log and not to the caller's problem, since the save itself goes on.
    if (!why.isEmpty())
        Log::line(QStringLiteral("Text recognition skipped: ") + why);
    // An empty string means the file was written.
    const QString written = AtomicFile::write(path, bytes);
    if (!written.isEmpty() && problem)
        *problem = written;
    return written.isEmpty();
}
