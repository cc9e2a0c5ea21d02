/*
 * Runs the PDF editing screen: it shows a document, changes its pages through filters, crops and
 * added photos, lays text and signatures over them, and saves the result under a new name. The
 * edit object holds the document, the overlay models and the history, while pdfView and its child
 * widgets only display them, so a change goes to edit first and the view is then told. Slow
 * drawing and writing run on a worker and come back to the main thread, where a weak pointer to
 * the screen is tested before use. A page result is applied only if the page it was made from is
 * still in place. recordState has to run before a change that undo should take back.
 */
#include "PDFEditVC.h"

#include "MyDocument.h"
#include "PageOverlay.h"
#include "TextFormatting.h"
#include "ads/AdHooks.h"
#include "components/CropView.h"
#include "platform/ActivityIndicatorView.h"
#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/DisplayScale.h"
#include "platform/Images.h"
#include "platform/Locations.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/ParallelMap.h"
#include "platform/PdfView.h"
#include "platform/PhotoPicker.h"
#include "platform/Storyboard.h"
#include "platform/TextLabel.h"
#include "settings/TextReading.h"
#include "signatures/SignatureModel.h"
#include "ui/Theme.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

namespace {
// Undo and redo carry these tags as a property, by which updateUndoRedoButtons finds them. A
// button without the property reads as 0, so 0 cannot serve as a tag.
constexpr int kUndoTag = 101;
constexpr int kRedoTag = 102;
const char* kTag = "tag";
const QColor kCanvas(0x1C, 0x1C, 0x1E);

// Scrolls the filter strip sideways with the mouse wheel (either direction) and by dragging
// it, on its cells too; a drag that moved the strip is not a tap on the cell it began on.
class StripScroller : public QObject {
public:
    StripScroller(QScrollArea* strip) : QObject(strip), strip_(strip) {}

    // Events go to the widget under the pointer, so the viewport, the strip and each cell have to
    // be watched separately.
    void watch(QWidget* w) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only pointer events touch the strip: others come while it is being taken down too.
        auto bar = [this] { return strip_->horizontalScrollBar(); };
        switch (event->type()) {
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            const QPoint pixels = wheel->pixelDelta();
            const QPoint angle = wheel->angleDelta();
            // The pixel delta is used when there is one, else half the angle delta, and in both
            // cases the axis with the larger movement counts. A usual wheel notch of 120 thus
            // scrolls 60 pixels, and a sideways swipe works like a vertical one.
            int delta =
                !pixels.isNull()
                    ? (std::abs(pixels.x()) > std::abs(pixels.y()) ? pixels.x() : pixels.y())
                    : (std::abs(angle.x()) > std::abs(angle.y()) ? angle.x() : angle.y()) / 2;
            bar()->setValue(bar()->value() - delta);
            // Consuming the event keeps the scroll area from handling the same wheel turn a second
            // time.
            return true;
        }
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                // Global coordinates are needed because the cells move with the strip: a position
                // local to a cell would shift with each scroll and make the drag jitter.
                pressAt_ = mouse->globalPosition();
                startValue_ = bar()->value();
                dragging_ = false;
                pressed_ = true;
            }
            // The press still goes on to the cell, as it may turn out to be a tap.
            return false;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (!pressed_ || !(mouse->buttons() & Qt::LeftButton))
                return false;
            const double dx = mouse->globalPosition().x() - pressAt_.x();
            // Less than 6 pixels of sideways movement still counts as a tap. Once the drag has
            // begun the test no longer applies, so the strip can be dragged back to where it
            // started.
            if (!dragging_ && std::abs(dx) < 6)
                return false;
            dragging_ = true;
            // The value is worked out from the start of the drag, not from the previous move, so
            // rounding does not add up. Starting at 100, a drag of 30 pixels to the left gives dx
            // = -30 and the value 130; the scroll bar limits it to its range.
            bar()->setValue(startValue_ - int(std::lround(dx)));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            pressed_ = false;
            if (!dragging_)
                return false;
            dragging_ = false;
            // The cell under the press sees no release, so it does not count a tap; it is
            // told the press ended.
            if (auto* button = qobject_cast<QAbstractButton*>(watched))
                button->setDown(false);
            return true;
        }
        default:
            return false;
        }
    }

private:
    QScrollArea* strip_;
    QPointF pressAt_;
    int startValue_ = 0;
    bool pressed_ = false;
    bool dragging_ = false;
};

// Swallows presses while work runs on a worker, as a view with interaction off does.
class InteractionBlocker : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Accepting the events matters: an ignored mouse event would go on to the parent widget.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void wheelEvent(QWheelEvent* e) override { e->accept(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 60));
    }
};
} // namespace

// ---- filter cell

FilterCollectionViewCell::FilterCollectionViewCell(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(80, 100);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(4);
    filterImageView = newLabel(this);
    filterImageView->setAlignment(Qt::AlignCenter);
    // The sizes add up to the fixed cell: 72 plus two margins of 4 is the width of 80, and 70 plus
    // the margins and the spacing of 4 leaves 18 of the 100 for the name. reloadFilterStrip scales
    // its previews to the same 72 by 70.
    filterImageView->setFixedSize(72, 70);
    filterLabel = newLabel(this);
    filterLabel->setAlignment(Qt::AlignCenter);
    filterLabel->setFont(Theme::font(12));
    filterLabel->setStyleSheet(QStringLiteral("color: white;"));
    column->addWidget(filterImageView, 0, Qt::AlignHCenter);
    column->addWidget(filterLabel);
    // The cell can be reached with the Tab key, but a click does not move the focus to it.
    setFocusPolicy(Qt::TabFocus);
}

void FilterCollectionViewCell::setChosen(bool chosen) {
    chosen_ = chosen;
    // The ring is visible only, so the choice is also put into words for assistive tools.
    setAccessibleDescription(chosen ? QStringLiteral("Selected") : QString());
    update();
}

void FilterCollectionViewCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    if (chosen_) {
        // White ring with a soft white glow.
        for (int i = 3; i > 0; --i) {
            // The strokes are 8, 6 and 4 wide along the same line. All three overlap close to the
            // ring and only the widest reaches the outside, so the light fades outwards.
            p.setPen(QPen(QColor(255, 255, 255, 40), 2 + 2 * i));
            p.drawRoundedRect(box, 8, 8);
        }
        p.setPen(QPen(Qt::white, 2));
    } else {
        p.setPen(QPen(QColor(0xD3, 0xD3, 0xD3), 1));
    }
    p.drawRoundedRect(box, 8, 8);
}

// ---- editor

PDFEditVC::PDFEditVC() {
    buildViews();
}

PDFEditVC::~PDFEditVC() {
    // The overlays tell the edit when they go: they go while the edit is still here.
    delete pdfView.data();
}

// Builds one toolbar button with an icon above a caption. The action is a pointer to a member
// function that is called on this screen at each click, which lets buildViews describe its tools
// in a table.
QPushButton* PDFEditVC::toolButton(const QString& symbol, const QString& caption,
                                   void (PDFEditVC::*action)()) {
    auto* button = new QPushButton(toolbar_);
    button->setAccessibleName(caption);
    button->setToolTip(caption);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(50, 58);
    auto* column = new QVBoxLayout(button);
    column->setContentsMargins(0, 6, 0, 4);
    column->setSpacing(3);
    // The icon label has to be created before the caption label. updateUndoRedoButtons takes the
    // button's labels in child order, the first as the icon and the second as the text, and would
    // otherwise recolour the wrong ones.
    auto* icon = newLabel(button);
    if (auto image = Images::tinted(symbol, QSize(24, 24), Qt::white))
        icon->setPixmap(QPixmap::fromImage(*image));
    icon->setAlignment(Qt::AlignCenter);
    auto* text = newLabel(caption, button);
    text->setFont(Theme::font(10));
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("color: white;"));
    // The labels cover much of the button, so they let the mouse through; presses then reach the
    // button itself.
    for (QLabel* l : {icon, text})
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(icon);
    column->addWidget(text);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 10px; }"
                       "QPushButton:pressed { background: rgba(255,255,255,0.15); }"));
    connect(button, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
    return button;
}

// Creates the fixed widgets once, from the constructor. Positions come later from layoutViews, the
// filter cells from setupFilterStrip and the page view from loadPDF, so pdfView is still unset
// while this runs.
void PDFEditVC::buildViews() {
    backButton_ = Theme::iconButton(QStringLiteral("chevron.left"), QStringLiteral("Back"), this);
    backButton_->setObjectName(QStringLiteral("BackBtn"));
    connect(backButton_, &QPushButton::clicked, this, [this] { BackBtn(); });
    saveButton_ = Theme::iconButton(QStringLiteral("square.and.arrow.down"),
                                    QStringLiteral("Save PDF"), this);
    saveButton_->setObjectName(QStringLiteral("SaveBtn"));
    connect(saveButton_, &QPushButton::clicked, this, [this] { SaveBtn(); });
    title_ = newLabel(QStringLiteral("Edit PDF"), this);
    title_->setFont(Theme::font(20, QFont::Bold));
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(QStringLiteral("color: white;"));

    pageNum = newLabel(QStringLiteral("--/--"), this);
    pageNum->setObjectName(QStringLiteral("pageNum"));
    pageNum->setAlignment(Qt::AlignCenter);
    pageNum->setFont(Theme::font(13, QFont::DemiBold));
    pageNum->setStyleSheet(
        QStringLiteral("color: white; background: rgba(255,255,255,0.14); border-radius: 11px;"));

    openPDFView = new QWidget(this);
    openPDFView->setObjectName(QStringLiteral("openPDFView"));
    emptyHint_ = newLabel(QStringLiteral("Open a PDF to edit its pages"), openPDFView);
    emptyHint_->setAlignment(Qt::AlignCenter);
    emptyHint_->setStyleSheet(QStringLiteral("color: #8E8E93; font-size: 15px;"));

    OpenPDF = new QPushButton(QStringLiteral("Open PDF"), this);
    OpenPDF->setObjectName(QStringLiteral("OpenPDF"));
    OpenPDF->setAccessibleName(QStringLiteral("Open PDF"));
    OpenPDF->setIcon(Images::icon(QStringLiteral("folder"), QSize(20, 20), Qt::white));
    OpenPDF->setStyleSheet(Theme::primaryButtonStyle());
    OpenPDF->setCursor(Qt::PointingHandCursor);
    connect(OpenPDF, &QPushButton::clicked, this, [this] { OpenPDFTapped(); });

    FilterCollectionView = new QScrollArea(this);
    FilterCollectionView->setObjectName(QStringLiteral("FilterCollectionView"));
    FilterCollectionView->setAccessibleName(QStringLiteral("Filters"));
    FilterCollectionView->setFrameShape(QFrame::NoFrame);
    FilterCollectionView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FilterCollectionView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FilterCollectionView->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // It has no parent here because setWidget below hands it to the scroll area, which then owns
    // it.
    auto* strip = new QWidget();
    strip->setStyleSheet(QStringLiteral("background: transparent;"));
    stripRow_ = new QHBoxLayout(strip);
    FilterCollectionView->setWidget(strip);
    // The strip is stretched to the viewport when the cells need less room and keeps their minimum
    // width when they need more, which is what makes it scroll.
    FilterCollectionView->setWidgetResizable(true);
    auto* scroller = new StripScroller(FilterCollectionView);
    scroller->watch(FilterCollectionView->viewport());
    scroller->watch(strip);
    stripScroller_ = scroller;

    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    auto* row = new QHBoxLayout(toolbar_);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(0);
    struct Tool {
        const char* symbol;
        const char* caption;
        void (PDFEditVC::*action)();
        int tag;
        const char* objectName;
    };
    const Tool tools[] = {
        {"arrow.uturn.backward", "Undo", &PDFEditVC::UndoBtn, kUndoTag, "UndoBtn"},
        {"arrow.uturn.forward", "Redo", &PDFEditVC::redoBtn, kRedoTag, "redoBtn"},
        {"camera.filters", "Filters", &PDFEditVC::FilterBtn, 0, "FilterBtn"},
        {"crop", "Crop", &PDFEditVC::CropBtn, 0, "CropBtn"},
        {"doc.badge.plus", "Add Page", &PDFEditVC::AddPageBtn, 0, "AddPageBtn"},
        {"textformat", "Text", &PDFEditVC::AddTxtBtn, 0, "AddTxtBtn"},
        {"signature", "Sign", &PDFEditVC::AddsignatureBtn, 0, "AddsignatureBtn"},
    };
    for (const Tool& t : tools) {
        QPushButton* b =
            toolButton(QString::fromLatin1(t.symbol), QString::fromLatin1(t.caption), t.action);
        b->setObjectName(QString::fromLatin1(t.objectName));
        // The tag decides who switches a button on and off. Undo and redo follow their stacks in
        // updateUndoRedoButtons; the untagged tools go into documentTools_ and follow the presence
        // of a document in updateToolStates.
        if (t.tag)
            b->setProperty(kTag, t.tag);
        else
            documentTools_.push_back(b);
        row->addWidget(b, 1, Qt::AlignCenter);
    }

    blocker_ = new InteractionBlocker(this);
    blocker_->hide();
    activityIndicator = new ActivityIndicatorView(this, Qt::white);
    activityIndicator->setObjectName(QStringLiteral("activityIndicator"));
    activityIndicator->setFixedSize(56, 56);
    activityIndicator->hide();
}

void PDFEditVC::viewDidLoad() {
    // loadPDF goes first because it creates the page view, which layoutViews then places together
    // with the rest.
    loadPDF();
    setupFilterStrip();
    updateUndoRedoButtons();
    layoutViews();
}

void PDFEditVC::layoutViews() {
    const int top = safeAreaInsets().top();
    const int bottom = safeAreaInsets().bottom();
    const int w = width(), h = height();
    backButton_->move(16, top + 4);
    saveButton_->move(w - 16 - 44, top + 4);
    title_->setGeometry(70, top + 4, w - 140, 44);
    pageNum->setGeometry((w - 76) / 2, top + 54, 76, 22);
    // The lower parts are stacked up from the bottom edge. With a height of 800 and no insets the
    // toolbar starts at 738 and the strip at 626, and the page area runs from 84 for 626 - 6 - 84
    // = 536.
    const int toolbarTop = h - bottom - 62;
    toolbar_->setGeometry(0, toolbarTop, w, 60);
    const int stripTop = toolbarTop - 112;
    FilterCollectionView->setGeometry(0, stripTop, w, 110);
    // The Open PDF button lies inside the strip's area, so only one of the two may be visible at a
    // time; FilterBtn takes care of that.
    OpenPDF->setGeometry(60, stripTop + 30, w - 120, 50);
    openPDFView->setGeometry(0, top + 84, w, stripTop - 6 - (top + 84));
    emptyHint_->setGeometry(openPDFView->rect());
    if (pdfView) {
        // A new size can change the page's scale and origin in the view, so the overlays are
        // placed again from their page coordinates.
        pdfView->setGeometry(openPDFView->rect());
        placeOverlays();
    }
    blocker_->setGeometry(rect());
    activityIndicator->move((w - activityIndicator->width()) / 2,
                            (h - activityIndicator->height()) / 2);
}

void PDFEditVC::resizeEvent(QResizeEvent* event) {
    Screen::resizeEvent(event);
    layoutViews();
}

void PDFEditVC::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kCanvas);
}

// ---- loading and the page label

void PDFEditVC::loadPDF() {
    // A new view: overlays of the previous one go with it.
    if (pdfView)
        pdfView->deleteLater();
    // A fresh view is made even when no file opens, which leaves an empty view and no leftover
    // page. Without a pdfURL the edit is not asked to open anything.
    pdfView = new PdfView(openPDFView);
    pdfView->setObjectName(QStringLiteral("pdfView"));
    pdfView->setGeometry(openPDFView->rect());
    pdfView->setPageBreakMargins(QMargins(4, 4, 4, 4));
    pdfView->show();
    const bool opened = pdfURL && edit.open(pdfURL->toLocalFile());
    // The hint stands in front of the empty view.
    emptyHint_->setVisible(!opened);
    // The new view was created after the hint and would otherwise cover it.
    emptyHint_->raise();
    updateToolStates();
    if (!opened) {
        pageNum->setText(QStringLiteral("--/--"));
        return;
    }
    pdfView->setDocument(edit.document());
    // Connected after setDocument, so page changes during the setup are not handled here and the
    // label is updated by hand below. The connection belongs to this view and ends with it.
    connect(pdfView, &PdfView::pageChanged, this, [this] { handlePageChange(); });
    updatePageLabel();
}

std::shared_ptr<PdfDocument> PDFEditVC::document() const {
    // The edit's document is given out only while the view shows one. After a failed load the
    // callers therefore get nullptr and stop.
    return pdfView && pdfView->document() ? edit.document() : nullptr;
}

void PDFEditVC::updateToolStates() {
    // Without a document the page tools have nothing to work on.
    const bool open = edit.document() != nullptr;
    for (QPushButton* tool : documentTools_)
        tool->setEnabled(open);
}

int PDFEditVC::currentPageIndex() const {
    // The answer is -1 when no document is shown, and callers test for a negative index before
    // they use it.
    return pdfView && pdfView->document() ? pdfView->currentPageIndex() : -1;
}

void PDFEditVC::updatePageLabel() {
    const auto doc = document();
    const int index = currentPageIndex();
    if (!doc || index < 0) {
        pageNum->setText(QStringLiteral("--/--"));
        return;
    }
    // Indexes count from 0 and the label from 1: index 0 of five pages reads "1/5".
    pageNum->setText(QStringLiteral("%1/%2").arg(index + 1).arg(doc->pageCount()));
}

void PDFEditVC::handlePageChange() {
    updatePageLabel();
    // Overlays of the page just left are hidden here and those of the new page are shown.
    placeOverlays();
}

void PDFEditVC::BackBtn() {
    if (navigator())
        navigator()->pop(true);
}

// ---- filters

void PDFEditVC::setupFilterStrip() {
    stripRow_->setContentsMargins(5, 5, 5, 5);
    stripRow_->setSpacing(10);
    // Position k links a filter, its cell and its preview. The cells must keep the order of
    // filters, or a tap would apply a different filter from the one it shows.
    for (size_t k = 0; k < filters.size(); ++k) {
        auto* cell = new FilterCollectionViewCell(FilterCollectionView->widget());
        cell->setObjectName(QStringLiteral("filter_") + QString::number(k));
        cell->filterLabel->setText(filters[k].name);
        cell->setAccessibleName(filters[k].name);
        connect(cell, &QAbstractButton::clicked, this, [this, k] { didSelectFilter(int(k)); });
        static_cast<StripScroller*>(stripScroller_)->watch(cell);
        stripRow_->addWidget(cell);
        cells_.push_back(cell);
    }
    // The stretch takes up spare width, so a few cells stay together at the left.
    stripRow_->addStretch(1);
    FilterCollectionView->hide();
    currentFilterIndex = 0;
    selectFilterCell(0);
    FilterCollectionView->horizontalScrollBar()->setValue(0);
}

void PDFEditVC::selectFilterCell(int k) {
    for (size_t i = 0; i < cells_.size(); ++i)
        cells_[i]->setChosen(int(i) == k);
}

void PDFEditVC::reloadFilterStrip() {
    const auto doc = document();
    const int index = currentPageIndex();
    if (!doc || index < 0)
        return;
    // Previews start from the kept original when the page has one, so an already filtered page
    // does not show filters on top of its present filter.
    const auto original = originalPages.find(index);
    const PdfPagePtr source =
        original != originalPages.end() ? original->second : doc->pageAt(index);
    if (!source)
        return;
    // The previews are drawn on a worker: the page may take long to draw, or be past the
    // budget, and the strip must not hold up the window. The last strip asked for wins.
    const int generation = ++stripGeneration_;
    QPointer<PDFEditVC> self(this);
    // The filter kinds and the display scale are copied here, so the worker needs nothing from the
    // screen while it draws.
    std::vector<std::optional<ImageFilters::Kind>> kinds;
    for (const Filter& f : filters)
        kinds.push_back(f.filter);
    const qreal scale = DisplayScale::scale();
    Dispatch::onGlobal([self, source, kinds, scale, generation] {
        const QImage thumb = source->thumbnail(QSizeF(100, 100), scale);
        std::vector<QImage> previews;
        for (const auto& kind : kinds) {
            QImage preview = kind ? ImageFilters::apply(*kind, thumb) : thumb;
            if (!preview.isNull()) {
                // At a display scale of 2 the preview is fitted into 144 by 140 device pixels.
                // Setting the ratio below makes it take up 72 by 70 at most in the cell while
                // keeping the full sharpness.
                preview = preview.scaled(QSize(72, 70) * scale, Qt::KeepAspectRatio,
                                         Qt::SmoothTransformation);
                preview.setDevicePixelRatio(scale);
            }
            // A failed preview still takes its slot, which keeps the indexes in step with the
            // cells. When the first preview exists, an empty one leaves its cell as it was; when
            // the first is empty too, the cells are overwritten.
            previews.push_back(preview);
        }
        Dispatch::onMain([self, previews, generation] {
            if (!self || self->stripGeneration_ != generation)
                return;
            // A page that is not drawn (past the budget) leaves the previews empty, not showing
            // another page.
            for (size_t k = 0; k < previews.size() && k < self->cells_.size(); ++k)
                if (!previews[k].isNull() || previews[0].isNull())
                    self->cells_[k]->filterImageView->setPixmap(QPixmap::fromImage(previews[k]));
            if (self->onStripDrawn)
                self->onStripDrawn();
        });
    });
}

void PDFEditVC::FilterBtn() {
    isFilterViewVisible = !isFilterViewVisible;
    // Button and strip share the same area, so one is shown as the other is hidden. Previews are
    // drawn only for a visible strip, which is why showing it starts a reload.
    OpenPDF->setVisible(!isFilterViewVisible);
    FilterCollectionView->setVisible(isFilterViewVisible);
    if (isFilterViewVisible)
        reloadFilterStrip();
}

// Draws the page at its own size for the display's scale. It uses nothing of the screen object and
// is called on workers; a missing page gives a null image.
QImage PDFEditVC::pageImage(const PdfPagePtr& page) {
    if (!page)
        return {};
    return page->thumbnail(page->bounds().size(), DisplayScale::scale());
}

void PDFEditVC::didSelectFilter(int k) {
    if (k < 0 || k >= int(filters.size()) || isBusy())
        return;
    selectFilterCell(k);
    // The state is recorded before the worker starts, while the page is still unchanged, so that
    // undo leads back to it.
    recordState();
    const auto doc = document();
    const int i = currentPageIndex();
    if (!doc || i < 0)
        return;
    // The page is remembered by pointer as well as by index. On return the pointer shows whether
    // index i still holds the page that was worked on.
    const PdfPagePtr current = doc->pageAt(i);
    const auto found = originalPages.find(i);
    const PdfPagePtr original = found != originalPages.end() ? found->second : nullptr;
    const std::optional<ImageFilters::Kind> kind = filters[size_t(k)].filter;
    startBusy();
    QPointer<PDFEditVC> self(this);
    Dispatch::onGlobal([self, current, original, kind, i, k] {
        // A page past the budget cannot be re-toned: it is never drawn.
        if (const QString why = current->drawProblem(); !why.isEmpty()) {
            Dispatch::onMain([self, why] {
                if (!self)
                    return;
                // The busy state is ended on each way back, this one included; a missed call would
                // leave the blocker over the screen.
                self->stopBusy();
                self->sayPageNotDrawn(why);
                if (self->onWorkFinished)
                    self->onWorkFinished();
            });
            return;
        }
        QImage result;
        if (!kind) {
            // The original drawn at the present page's size (after a crop, the cropped size).
            result = original ? original->thumbnail(current->bounds().size(), DisplayScale::scale())
                              : pageImage(current);
        } else {
            result = ImageFilters::apply(*kind, pageImage(current));
        }
        const PdfPagePtr page = PdfPage::fromImage(result);
        Dispatch::onMain([self, current, page, i, k] {
            if (!self)
                return;
            self->stopBusy();
            const auto doc = self->document();
            // If the page was replaced or the document changed in the meantime, the result belongs
            // to something no longer shown and is dropped. currentFilterIndex moves only when the
            // new page is really put in.
            if (page && doc && doc->pageAt(i) == current) {
                self->replacePage(i, page);
                self->currentFilterIndex = k;
            }
            if (self->onWorkFinished)
                self->onWorkFinished();
        });
    });
}

void PDFEditVC::replacePage(int index, const PdfPagePtr& page) {
    const auto doc = document();
    if (!doc)
        return;
    // The edit is changed first, then the view is told to read it again and sent back to the same
    // page, and only then are the label and previews renewed from it. No state is recorded here:
    // callers do that beforehand, because by now the old page is being replaced.
    edit.replacePage(index, page);
    pdfView->documentChanged();
    pdfView->goToPage(index);
    updatePageLabel();
    if (isFilterViewVisible)
        reloadFilterStrip();
}

// ---- history

void PDFEditVC::recordState() {
    // Stores the edit as it is together with the visible page. Callers use it just before a
    // change; called afterwards it would store the changed state and undo would seem to do
    // nothing. Without a shown page nothing is recorded.
    if (!document() || currentPageIndex() < 0)
        return;
    edit.recordState(currentPageIndex());
    updateUndoRedoButtons();
}

void PDFEditVC::show(const PDFState& state) {
    pdfView->setDocument(edit.document());
    // The stored page index is used only if it lies inside the state's own document, as page
    // counts can differ between states.
    if (state.document && state.currentPage >= 0 && state.currentPage < state.document->pageCount())
        pdfView->goToPage(state.currentPage);
    updatePageLabel();
    if (isFilterViewVisible)
        reloadFilterStrip();
}

void PDFEditVC::UndoBtn() {
    if (!pdfView || !document() || undoStack.empty() || isBusy())
        return;
    // The page now in view is passed along with the request. The result may be empty, and then the
    // display stays as it is while the buttons are still brought up to date.
    if (const auto previous = edit.undo(currentPageIndex()))
        show(*previous);
    updateUndoRedoButtons();
}

void PDFEditVC::redoBtn() {
    if (!pdfView || !document() || redoStack.empty() || isBusy())
        return;
    if (const auto next = edit.redo(currentPageIndex()))
        show(*next);
    updateUndoRedoButtons();
}

void PDFEditVC::updateUndoRedoButtons() {
    // The views tagged 101 and 102, when they are buttons: enabled with their stack, and
    // half transparent when not.
    for (auto* button : findChildren<QPushButton*>()) {
        const int tag = button->property(kTag).toInt();
        if (tag != kUndoTag && tag != kRedoTag)
            continue;
        const bool enabled = tag == kUndoTag ? !undoStack.empty() : !redoStack.empty();
        const double alpha = enabled ? 1.0 : 0.5;
        button->setEnabled(enabled);
        button->setProperty("alpha", alpha);
        const QList<QLabel*> parts = button->findChildren<QLabel*>();
        // Recolouring needs the icon and caption that toolButton creates; a button with fewer
        // labels only gets its enabled state.
        if (parts.size() < 2)
            continue;
        QColor tint = Qt::white;
        tint.setAlphaF(float(alpha));
        const QString symbol = tag == kUndoTag ? QStringLiteral("arrow.uturn.backward")
                                               : QStringLiteral("arrow.uturn.forward");
        if (auto image = Images::tinted(symbol, QSize(24, 24), tint))
            parts[0]->setPixmap(QPixmap::fromImage(*image));
        // HexArgb writes the alpha in front of the colour, so the style sheet dims the caption
        // just as the tint dims the icon.
        parts[1]->setStyleSheet(QStringLiteral("color: %1;").arg(tint.name(QColor::HexArgb)));
    }
}

// ---- pages: photos and crops

void PDFEditVC::AddPageBtn() {
    if (!document() || !navigator() || !storyboard() || isBusy())
        return;
    auto* picker =
        qobject_cast<PhotoPicker*>(storyboard()->instantiate(QStringLiteral("PhotoPicker")));
    if (!picker)
        return;
    picker->selectionLimit = 1;
    QPointer<PDFEditVC> self(this);
    picker->didFinishPicking = [self](QList<PhotoPickerResult> results) {
        if (!self || !self->navigator())
            return;
        // The picker is closed before the results are looked at, so cancelling with no picture
        // closes it as well.
        self->navigator()->dismiss(true);
        if (results.isEmpty())
            return;
        // The picture loads on a worker; the page is made from it there too.
        results.first().loadImage([self](std::optional<PhotoPickerResult::Image> image) {
            if (!image)
                return;
            // The screen may be touched on the main thread only. The weak pointer is tested there,
            // since the screen can close while the picture loads.
            Dispatch::onMain([self, picture = image->picture] {
                if (self)
                    self->imagePickerDidPick(picture);
            });
        });
    };
    navigator()->present(picker, PresentationStyle::Modal, true);
}

void PDFEditVC::imagePickerDidPick(const QImage& photo) {
    QPointer<PDFEditVC> self(this);
    Dispatch::onGlobal([self, photo] {
        if (photo.isNull())
            return;
        const QSizeF size = photo.deviceIndependentSize();
        // The smaller factor makes the longer side 2048 and keeps the proportions. A photo of 4000
        // by 3000 gives min(0.512, 0.683) and becomes 2048 by 1536; one of 1000 by 500 is enlarged
        // by 2.048 to 2048 by 1024.
        const double f = std::min(2048.0 / size.width(), 2048.0 / size.height());
        const QSize scaled(int(std::lround(size.width() * f)), int(std::lround(size.height() * f)));
        QImage page(scaled, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before a photo with transparent
        // parts is drawn on it.
        page.fill(Qt::transparent);
        {
            // The inner block ends the painter before the image is examined and converted.
            QPainter p(&page);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(QPointF(0, 0), QSizeF(scaled)), photo);
        }
        // An opaque picture gives up its alpha channel, so it goes into the page as a plain RGB
        // image.
        if (!PdfPictures::hasTransparency(page))
            page = page.convertToFormat(QImage::Format_RGB32);
        Dispatch::onMain([self, page] {
            if (!self)
                return;
            const auto doc = self->document();
            const PdfPagePtr made = PdfPage::fromImage(page);
            if (doc && made) {
                self->edit.appendPage(made);
                // The page is added at the end and the view is not moved to it; the new page count
                // in the label is what the user sees.
                self->pdfView->documentChanged();
                self->updatePageLabel();
            }
            if (self->onWorkFinished)
                self->onWorkFinished();
        });
    });
}

void PDFEditVC::CropBtn() {
    const auto doc = document();
    const int index = currentPageIndex();
    if (!doc || index < 0 || !navigator() || isBusy())
        return;
    // The page image is drawn on a worker, then the crop view opens with it; a page past the
    // budget is said instead.
    const PdfPagePtr page = doc->pageAt(index);
    startBusy();
    QPointer<PDFEditVC> self(this);
    Dispatch::onGlobal([self, page, index] {
        // An empty answer means that the page can be drawn. The image is made only then, and the
        // reason travels to the main thread with it.
        const QString why = page->drawProblem();
        const QImage image = why.isEmpty() ? pageImage(page) : QImage();
        Dispatch::onMain([self, page, index, why, image] {
            if (!self)
                return;
            // The blocker has to go before the alert or the crop view appears.
            self->stopBusy();
            const auto doc = self->document();
            if (!why.isEmpty())
                self->sayPageNotDrawn(why);
            else if (doc && doc->pageAt(index) == page && !image.isNull())
                self->presentCrop(index, image);
        });
    });
}

void PDFEditVC::presentCrop(int index, const QImage& image) {
    if (!navigator())
        return;
    auto* crop = new CropViewController(image);
    // The page index travels with the crop view and is read back in cropViewDidCrop, because the
    // user may finish much later.
    crop->tag = index;
    QPointer<PDFEditVC> self(this);
    crop->didCropToImage = [self](CropViewController* c, const QImage& image) {
        if (self)
            self->cropViewDidCrop(c, image);
    };
    crop->didCancel = [self](CropViewController* c) {
        if (self)
            self->cropViewDidCancel(c);
    };
    navigator()->present(crop, PresentationStyle::FullScreen, true);
}

void PDFEditVC::sayPageNotDrawn(const QString& why) {
    QString reason = why;
    // The reason is made the start of a sentence: "page too large" becomes "Page too large", and
    // the period comes from the text added below. Both callers pass a reason that is not empty.
    if (!reason.isEmpty())
        reason[0] = reason[0].toUpper();
    alert(PdfView::tooComplexTitle(),
          reason + QStringLiteral(". Filters and cropping need the page drawn; it is kept as it "
                                  "is when the document is saved."));
}

void PDFEditVC::cropViewDidCancel(CropViewController*) {
    if (navigator())
        navigator()->dismiss(true);
}

void PDFEditVC::cropViewDidCrop(CropViewController* crop, const QImage& image) {
    // The index is read before the dismissal, after which the crop view should no longer be relied
    // on. A missing crop view gives -1, which the range test below turns away.
    const int index = crop ? crop->tag : -1;
    if (navigator())
        navigator()->dismiss(true);
    const auto doc = document();
    if (!doc || index < 0 || index >= doc->pageCount())
        return;
    // Recording only after the checks means that a cancelled or outdated crop adds no undo step.
    recordState();
    const PdfPagePtr current = doc->pageAt(index);
    startBusy();
    QPointer<PDFEditVC> self(this);
    // The image is captured by value, so it outlives the crop view that passed it by reference.
    Dispatch::onGlobal([self, image, index, current] {
        const PdfPagePtr page = PdfPage::fromImage(image);
        Dispatch::onMain([self, page, index, current] {
            if (!self)
                return;
            self->stopBusy();
            const auto doc = self->document();
            if (page && doc && doc->pageAt(index) == current)
                self->replacePage(index, page);
            if (self->onWorkFinished)
                self->onWorkFinished();
        });
    });
}

// ---- overlays

void PDFEditVC::attachGestures(PageOverlay* overlay) {
    // The overlay stores these handlers, so they hold the screen weakly and do nothing once it is
    // gone.
    QPointer<PDFEditVC> self(this);
    overlay->panRecognizer = [self](PageOverlay* o, QPointF t) {
        if (self)
            self->handlePan(o, t);
    };
    overlay->pinchRecognizer = [self](PageOverlay* o, double s) {
        if (self)
            self->handlePinch(o, s);
    };
}

void PDFEditVC::handlePan(PageOverlay* overlay, QPointF translation) {
    // The translation is a step added to the present centre, not a distance from where the drag
    // began.
    overlay->setCenter(overlay->center() + translation);
}

void PDFEditVC::handlePinch(PageOverlay* overlay, double scale) {
    // The factor multiplies the present scale: 1.5 followed by 2 gives 3. Both directions scale
    // alike, so a rotation already in the transform is kept.
    overlay->setTransform(QTransform::fromScale(scale, scale) * overlay->transform());
}

int PDFEditVC::overlayId(const PageOverlay* overlay) {
    // The answer is 0 for no overlay, and for one that addOverlay has not yet given its id.
    return overlay ? overlay->property("overlayId").toInt() : 0;
}

// Ties a widget to its model in the edit. The widget must already be a child of pdfView and have
// its starting place, because the model's geometry is read from it by overlayMoved. The id is
// stored as a property first, since that call looks the model up by it.
void PDFEditVC::addOverlay(PageOverlay* overlay, EditOverlay model) {
    model.page = currentPageIndex();
    const int id = edit.addOverlay(model);
    overlay->setProperty("overlayId", id);
    attachGestures(overlay);
    connect(overlay, &PageOverlay::changed, this, [this, overlay] { overlayMoved(overlay); });
    // The handler captures the id and not the widget, which is already being taken apart when
    // destroyed is sent. However the widget goes, its model goes too.
    connect(overlay, &QObject::destroyed, this, [this, id] { edit.removeOverlay(id); });
    overlayMoved(overlay);
    overlay->show();
}

void PDFEditVC::overlayMoved(PageOverlay* overlay) {
    const EditOverlay* known = edit.overlay(overlayId(overlay));
    // Changes are ignored while placeOverlays is at work, and so are those of an overlay on a
    // former view that is waiting for deletion: the new view's scale would give it a wrong place.
    if (placing_ || !known || !pdfView || overlay->parentWidget() != pdfView)
        return;
    const double points = pdfView->scaleFactor();
    if (!(points > 0))
        return;
    // The view shows the page at `points` view points a page point, in pageRect().
    EditOverlay o = *known;
    const QTransform t = overlay->transform();
    const double scale = std::hypot(t.m11(), t.m12());
    // View coordinates become page coordinates here. With the page's corner at (20, 40) and 2 view
    // points a page point, a centre at (260, 140) is stored as (120, 50). Bounds of 200 by 50
    // scaled by 1.5 are stored as 150 by 37.5.
    o.center = (overlay->center() - pdfView->pageRect().topLeft()) / points;
    o.size = overlay->boundsSize() * scale / points;
    o.angle = overlay->angle() * 180.0 / M_PI;
    if (auto* label = qobject_cast<DraggableTextLabel*>(overlay)) {
        o.formatting = label->formatting();
        // Pinching enlarges the label without changing its font setting, so the scale goes into
        // the stored size: a font of 20 at scale 1.5 and 2 view points a page point is stored as
        // 15.
        o.formatting.fontSize = label->fontSize() * scale / points;
    }
    edit.updateOverlay(o);
}

void PDFEditVC::placeOverlays() {
    if (!pdfView)
        return;
    const double points = pdfView->scaleFactor();
    const QPointF origin = pdfView->pageRect().topLeft();
    const int page = currentPageIndex();
    // Moving the widgets can report changes, and overlayMoved would then write half-placed
    // geometry back into the models. The flag holds that off until the loop is done.
    placing_ = true;
    // Each overlay belongs to the page it was put on and is shown only with it, at its place
    // on that page whatever the view's size.
    for (PageOverlay* overlay : pdfView->findChildren<PageOverlay*>(Qt::FindDirectChildrenOnly)) {
        const EditOverlay* o = edit.overlay(overlayId(overlay));
        if (!o)
            continue;
        const bool here = o->page == page && points > 0;
        if (here && !overlay->boundsSize().isEmpty()) {
            // This is overlayMoved in reverse. A stored width of 150 with bounds of 200 gives
            // scale 1.5 at 2 view points a page point, and 2.25 when the view grows to 3. Width
            // alone is enough because scaling is uniform; the test above avoids dividing by an
            // empty bounds.
            const double scale = o->size.width() * points / overlay->boundsSize().width();
            overlay->setCenter(origin + o->center * points);
            QTransform t;
            t.rotate(o->angle);
            t.scale(scale, scale);
            overlay->setTransform(t);
        }
        overlay->setVisible(here);
    }
    placing_ = false;
}

void PDFEditVC::AddTxtBtn() {
    if (!storyboard() || !navigator())
        return;
    Screen* input = storyboard()->instantiate(QStringLiteral("TextInputVC"));
    if (!input)
        return;
    QPointer<PDFEditVC> self(this);
    // The screen is known here only as a Screen, so the callback travels as a property. The name
    // and the TextCallback type must match what the input screen reads, as the compiler does not
    // check them.
    input->setProperty("textCallback",
                       QVariant::fromValue(TextCallback([self](const TextFormatting& f) {
                           if (self)
                               self->addText(f);
                       })));
    navigator()->push(input, true);
}

void PDFEditVC::addText(const TextFormatting& formatting) {
    if (!pdfView || !document())
        return;
    // Recorded before the label exists, so the stored state is the one without it.
    recordState();
    const QRectF b = pdfView->rect();
    // The label starts at 200 by 50 in the middle of the visible view, not of the page: in a view
    // of 400 by 600 its corner is at (100, 275).
    auto* label =
        new DraggableTextLabel(QRectF(b.center().x() - 100, b.center().y() - 25, 200, 50), pdfView);
    label->applyFormatting(formatting);
    QPointer<PDFEditVC> self(this);
    QPointer<DraggableTextLabel> weakLabel(label);
    // The label keeps this function, and the input screen keeps the callback set inside it. Both
    // the screen and the label are therefore held weakly: the label may be deleted while its text
    // is being edited.
    label->onEditTapped = [self, weakLabel] {
        if (!self || !weakLabel || !self->storyboard() || !self->navigator())
            return;
        Screen* input = self->storyboard()->instantiate(QStringLiteral("TextInputVC"));
        if (!input)
            return;
        // The formatting is read at the moment of the tap, so editing starts from the latest text
        // and style.
        input->setProperty("initialFormatting", QVariant::fromValue(weakLabel->formatting()));
        input->setProperty("textCallback", QVariant::fromValue(TextCallback(
                                               [self, weakLabel](const TextFormatting& f) {
                                                   if (self && weakLabel)
                                                       weakLabel->applyFormatting(f);
                                               })));
        self->navigator()->push(input, true);
    };
    EditOverlay model;
    model.kind = EditOverlay::Kind::Text;
    addOverlay(label, model);
}

void PDFEditVC::AddsignatureBtn() {
    if (!storyboard() || !navigator())
        return;
    Screen* library = storyboard()->instantiate(QStringLiteral("MySignatureVC"));
    if (!library)
        return;
    QPointer<PDFEditVC> self(this);
    library->setProperty("signatureCallback",
                         QVariant::fromValue(SignatureCallback([self](const QImage& image) {
                             if (self)
                                 self->addSignature(image);
                         })));
    navigator()->push(library, true);
}

void PDFEditVC::addSignature(const QImage& signature) {
    if (!pdfView || !document())
        return;
    recordState();
    const QRectF b = pdfView->rect();
    auto* view = new DraggableImageView(signature, pdfView);
    // The frame is 200 by 100 around the view's centre. addOverlay then turns it into page
    // coordinates.
    view->setFrame(QRectF(b.center().x() - 100, b.center().y() - 50, 200, 100));
    EditOverlay model;
    model.kind = EditOverlay::Kind::Signature;
    // The model keeps the signature picture itself, while place, size and angle come from the
    // widget.
    model.image = signature;
    addOverlay(view, model);
}

// ---- opening a file

void PDFEditVC::OpenPDFTapped() {
    QPointer<PDFEditVC> self(this);
    // The action may run later than the tap, so the screen, storyboard and navigator are tested
    // inside it and not before.
    runPacedAction([self] {
        if (!self || !self->storyboard() || !self->navigator())
            return;
        // The library offers its pick callback as a plain field, so the one screen it hands a
        // file to is reached by its type.
        auto* library = qobject_cast<MyDocument*>(
            self->storyboard()->instantiate(QStringLiteral("MyDocument")));
        if (!library)
            return;
        library->pdfSelectionCallback = [self](const QUrl& url) {
            if (self)
                self->documentPicked(url);
        };
        self->navigator()->push(library, true);
    });
}

void PDFEditVC::documentPicked(const QUrl& url) {
    pdfURL = url;
    loadPDF();
    // The view was replaced by loadPDF, so the layout is run again to fit the new one.
    layoutViews();
}

// ---- saving

void PDFEditVC::startBusy() {
    // Busy periods are counted because they can overlap: after two starts the first stop leaves 1
    // and the blocker stays until the second. Each start needs exactly one stop.
    ++busy_;
    blocker_->setGeometry(rect());
    blocker_->show();
    blocker_->raise();
    activityIndicator->show();
    // The indicator is raised after the blocker, or the dimming would lie over it.
    activityIndicator->raise();
    activityIndicator->startAnimating();
}

void PDFEditVC::stopBusy() {
    // A stop too many leaves the count at 0, so the next start still works.
    if (busy_ > 0)
        --busy_;
    if (busy_ > 0)
        return;
    activityIndicator->stopAnimating();
    activityIndicator->hide();
    blocker_->hide();
}

void PDFEditVC::alert(const QString& title, const QString& message) {
    if (!navigator())
        return;
    auto* a = new AlertController(title, message);
    a->addAction(QStringLiteral("OK"));
    navigator()->presentAlert(a);
}

QString PDFEditVC::proposedName() const {
    if (!pdfURL)
        return {};
    // Only the last suffix is dropped: "report.v2.pdf" gives "Modified_report.v2". saveNamed puts
    // ".pdf" back on.
    return QStringLiteral("Modified_") + QFileInfo(pdfURL->toLocalFile()).completeBaseName();
}

void PDFEditVC::SaveBtn() {
    QPointer<PDFEditVC> self(this);
    runPacedAction([self] {
        if (!self || !self->pdfView || !self->document() || self->isBusy())
            return;
        // What is saved is the edit as it stands now: its pages and overlays are copied, so
        // changes made while the name is asked for are not part of it.
        auto saved = std::make_shared<Saved>(
            Saved{std::make_shared<PdfDocument>(*self->edit.document()), self->edit.stamps()});
        self->startBusy();
        Dispatch::onGlobal([self, saved] {
            Dispatch::onMain([self, saved] {
                if (!self)
                    return;
                self->stopBusy();
                self->askName(saved);
            });
        });
    });
}

void PDFEditVC::askName(std::shared_ptr<Saved> saved) {
    if (!navigator())
        return;
    auto* a = new AlertController(QStringLiteral("Save PDF"),
                                  QStringLiteral("Enter a name for your PDF"));
    QLineEdit* field = a->addTextField(QStringLiteral("PDF Name"), proposedName());
    field->setAccessibleName(QStringLiteral("PDF Name"));
    a->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel);
    QPointer<PDFEditVC> self(this);
    // The text field belongs to the alert, so it is held weakly and read only when Save is chosen.
    // If it is gone the name is empty, and saveNamed turns that down.
    QPointer<QLineEdit> weakField(field);
    a->addAction(QStringLiteral("Save"), AlertController::ActionStyle::Default,
                 [self, weakField, saved] {
                     if (self)
                         self->saveNamed(weakField ? weakField->text() : QString(), saved);
                 });
    navigator()->presentAlert(a);
    if (onWorkFinished)
        onWorkFinished();
}

void PDFEditVC::saveNamed(const QString& name, std::shared_ptr<Saved> saved) {
    if (name.isEmpty()) {
        alert(QStringLiteral("Error"), QStringLiteral("Please enter a valid name"));
        return;
    }
    // The name becomes a file in the Documents folder and nowhere else.
    if (name.contains(QLatin1Char('/')) || name.contains(QStringLiteral(".."))) {
        alert(QStringLiteral("Error"),
              QStringLiteral(
                  "A PDF name cannot contain \"/\" or \"..\". Please choose another name."));
        return;
    }
    const QString folder = Locations::documentsFolder();
    // The folder is not created here; when it is missing the save ends with the alert.
    if (folder.isEmpty() || !QDir(folder).exists()) {
        alert(QStringLiteral("Error"), QStringLiteral("Failed to save PDF"));
        return;
    }
    const QString target = QDir(folder).filePath(name + QStringLiteral(".pdf"));
    QPointer<PDFEditVC> self(this);
    // The file system is asked on the worker, so a slow disk does not hold up the window. The
    // answer then decides between writing at once and asking first.
    Dispatch::onGlobal([self, target, saved] {
        const bool exists = QFileInfo::exists(target);
        Dispatch::onMain([self, target, saved, exists] {
            if (!self || !self->navigator())
                return;
            if (!exists) {
                self->write(target, saved);
                return;
            }
            auto* ask = new AlertController(
                QStringLiteral("File Exists"),
                QStringLiteral("A file with this name already exists. Do you want to replace it?"));
            ask->addAction(QStringLiteral("Cancel"), AlertController::ActionStyle::Cancel);
            ask->addAction(QStringLiteral("Replace"), AlertController::ActionStyle::Destructive,
                           [self, target, saved] {
                               if (self)
                                   self->write(target, saved);
                           });
            self->navigator()->presentAlert(ask);
        });
    });
}

void PDFEditVC::write(const QString& target, std::shared_ptr<Saved> saved) {
    startBusy();
    QPointer<PDFEditVC> self(this);
    // The language setting is read here on the main thread and passed to the worker as a plain
    // value.
    const QString languages = TextReading::languagesWhenSearchable();
    Dispatch::onGlobal([self, target, saved, languages] {
        QString problem;
        const bool written =
            PdfEdit::write(*saved->document, saved->stamps, target, languages, &problem);
        if (!written)
            Log::line(QStringLiteral("❌ Failed to save PDF:"), problem);
        // The detailed reason goes to the log and the user gets a general message. After a failure
        // the screen stays open with the edit intact; after a success, OK closes it.
        Dispatch::onMain([self, written] {
            if (!self)
                return;
            // The blocker is taken away before either alert is shown, so that it cannot cover the
            // screen after a failure.
            self->stopBusy();
            if (!written) {
                self->alert(QStringLiteral("Error"), QStringLiteral("Failed to save PDF"));
            } else if (self->navigator()) {
                auto* done = new AlertController(QStringLiteral("Success"),
                                                 QStringLiteral("PDF saved successfully"));
                done->addAction(QStringLiteral("OK"), AlertController::ActionStyle::Default,
                                [self] {
                                    if (self && self->navigator())
                                        self->navigator()->pop(true);
                                });
                self->navigator()->presentAlert(done);
            }
            if (self->onWorkFinished)
                self->onWorkFinished();
        });
    });
}
