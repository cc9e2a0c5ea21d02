#pragma once

#include "PdfDocument.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <map>

class QPushButton;
class QVariantAnimation;

// Shows one page of a document at a time, scaled to fit, and pages horizontally:
// by dragging (a swipe), with the arrow, Page Up/Down, Home and End keys, and with
// the previous and next buttons at its sides. It is an ordinary widget: callers place
// overlays on the page as child widgets, in this widget's coordinates (origin at the
// top left, y downwards); pageRect() says where the page is.
class PdfView : public QWidget {
    Q_OBJECT
public:
    explicit PdfView(QWidget* parent = nullptr);
    ~PdfView() override;

    void setDocument(std::shared_ptr<PdfDocument> document);
    std::shared_ptr<PdfDocument> document() const { return document_; }

    // The page on screen, -1 when there is none.
    int currentPageIndex() const { return current_; }
    PdfPagePtr currentPage() const;
    void goToPage(int index);
    void goToNextPage();
    void goToPreviousPage();

    // Room kept around the page inside the view.
    void setPageBreakMargins(QMargins margins);
    QMargins pageBreakMargins() const { return margins_; }

    // Where the current page is drawn, in this widget's coordinates.
    QRectF pageRect() const;
    // View pixels per page point.
    qreal scaleFactor() const;

    // The document's pages were inserted, removed or replaced: draw them again and keep
    // the current index within the pages.
    void documentChanged();

    QPushButton* previousButton() const { return previous_; }
    QPushButton* nextButton() const { return next_; }

Q_SIGNALS:
    // The page on screen changed (also when a document is set).
    void pageChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF pageRectFor(int index) const;
    QImage renderedPage(int index);
    void prefetchAround(int index);
    void setCurrent(int index);
    void updateButtons();
    void settleDrag();

    std::shared_ptr<PdfDocument> document_;
    int current_ = -1;
    QMargins margins_;
    // Drawn pages at the current view size, by page.
    std::map<const PdfPage*, QImage> drawn_;
    std::map<const PdfPage*, bool> drawing_;
    int generation_ = 0;
    QSize drawnFor_;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    bool dragging_ = false;
    QPointF dragStart_;
    qreal dragOffset_ = 0;
    QPointer<QVariantAnimation> settle_;
};
