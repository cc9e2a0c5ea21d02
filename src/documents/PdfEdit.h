#pragma once

#include "TextFormatting.h"
#include "platform/PdfDocument.h"
#include "platform/PdfStamp.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// One snapshot of the page content for undo and redo; overlays are not part of it.
struct PDFState {
    std::shared_ptr<PdfDocument> document;
    int currentPage = 0;
    std::map<int, PdfPagePtr> originalPages;
};

// A signature or a text laid on one page, in that page's points as it is shown (origin at the
// top left of its visible area, y down).
struct EditOverlay {
    enum class Kind { Signature, Text } kind = Kind::Signature;
    int id = 0;
    int page = 0;
    QPointF center;
    QSizeF size;      // the box before it is turned
    double angle = 0; // degrees, clockwise
    QImage image;     // a signature, drawn aspect-fit in the box
    // A text: its look, with the size in page points.
    TextFormatting formatting;
};

// The edit of one PDF, apart from any screen: its pages (with each changed page's original),
// the overlays on them, the history of page changes and the save. The editor screen shows it
// and the edit job drives it.
class PdfEdit {
public:
    static constexpr int maxUndoStates = 20;

    // Opens `path`; false (with `problem`) when it cannot be read as a PDF, and the edit is then
    // empty. The history is kept.
    bool open(const QString& path, QString* problem = nullptr);

    std::shared_ptr<PdfDocument> document() const { return document_; }
    int pageCount() const { return document_ ? document_->pageCount() : 0; }
    // The size of a page as shown, in points; empty when there is no such page.
    QSizeF pageSize(int index) const;

    // Page changes. A replaced page keeps its original, so "Original" can bring it back.
    void replacePage(int index, const PdfPagePtr& page);
    void appendPage(const PdfPagePtr& page);

    // History: a state is recorded before a change; undo and redo swap the present for it.
    void recordState(int currentPage);
    std::optional<PDFState> undo(int currentPage);
    std::optional<PDFState> redo(int currentPage);

    // Overlays. Adding answers the new overlay's id.
    int addOverlay(EditOverlay overlay);
    void updateOverlay(const EditOverlay& overlay);
    void removeOverlay(int id);
    const EditOverlay* overlay(int id) const;
    const std::vector<EditOverlay>& overlays() const { return overlays_; }

    // What is written over the pages.
    PdfStamps stamps() const;
    // Writes the document with its overlays through a temporary file renamed over `path`, so
    // a failed save leaves an existing file whole. With `readTextIn` (languages such as
    // "eng+deu"), every page written as a picture (filtered, cropped, a photo) has its text
    // read again and laid over it invisibly; pages copied from the file keep their own text.
    bool save(const QString& path, QString* problem = nullptr,
              const QString& readTextIn = {}) const;
    // The same for a copy of the edit taken earlier, so a worker can write it while the edit
    // goes on. A page whose text cannot be read is written without it, never failing the save.
    static bool write(const PdfDocument& document, const PdfStamps& stamps, const QString& path,
                      const QString& readTextIn, QString* problem = nullptr);
    QByteArray data(QString* problem = nullptr) const;

    std::map<int, PdfPagePtr> originalPages;
    std::vector<PDFState> undoStack, redoStack;

private:
    PDFState present(int currentPage) const;
    void take(const PDFState& state);

    std::shared_ptr<PdfDocument> document_;
    std::vector<EditOverlay> overlays_;
    int nextId_ = 1;
};
