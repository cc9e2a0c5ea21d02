#pragma once

#include "PdfDocument.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <map>

class ActivityIndicatorView;
class QPushButton;
class QVariantAnimation;

// Shows one page of a document at a time, scaled to fit, and pages horizontally:
// by dragging (a swipe), with the arrow, Page Up/Down, Home and End keys, and with
// the previous and next buttons at its sides. It is an ordinary widget: callers place
// overlays on the page as child widgets, in this widget's coordinates (origin at the
// top left, y downwards); pageRect() says where the page is.
// Pages are drawn on the thread pool, never while painting: a page that takes long to draw
// shows a spinning indicator and the window stays live; a page past the drawing budget
// (PageBudget) shows why it is not drawn in its place. Page sizes are those read at open, so
// the view never asks the renderer anything itself.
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

    // Whether the page on screen is still being drawn (the indicator spins meanwhile).
    bool isDrawingCurrentPage() const;
    // Why the page on screen is not shown, as it says in the page's place; empty when it is.
    QString currentPageProblem() const;
    // What the view says in place of a page past the budget.
    static QString tooComplexTitle() { return QStringLiteral("This page is too complex to show"); }
    ActivityIndicatorView* activityIndicator() const { return indicator_; }

Q_SIGNALS:
    // The page on screen changed (also when a document is set).
    void pageChanged(int index);
    // A page was drawn, or found past the budget, for the view as it is now.
    void pageDrawn(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Drawn {
        QImage image;
        QString problem; // why the page is not drawn; empty when it is
    };
    QRectF pageRectFor(int index) const;
    // The page as drawn for the view now; none when it is not drawn yet (drawing it is asked).
    const Drawn* drawnPage(int index);
    void draw(int index);
    void prefetchAround(int index);
    void forgetDrawings();
    void noteWanted();
    void placeIndicator();
    void paintProblem(QPainter& painter, const QRectF& target, const QString& problem);
    void setCurrent(int index);
    void updateButtons();
    void settleDrag();

    std::shared_ptr<PdfDocument> document_;
    int current_ = -1;
    QMargins margins_;
    // Drawn pages at the current view size, by page.
    std::map<const PdfPage*, Drawn> drawn_;
    std::map<const PdfPage*, bool> drawing_;
    int generation_ = 0;
    // The page on screen and the generation, for the workers: a drawing asked for a page the
    // view has left by then is not done.
    std::shared_ptr<std::atomic<long long>> wanted_ = std::make_shared<std::atomic<long long>>(0);
    QSize drawnFor_;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    ActivityIndicatorView* indicator_ = nullptr;
    bool dragging_ = false;
    QPointF dragStart_;
    qreal dragOffset_ = 0;
    QPointer<QVariantAnimation> settle_;
};
