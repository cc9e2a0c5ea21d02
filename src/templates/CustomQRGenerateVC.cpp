/*
 * Renders a typed text as a QR code in a preview card and shows the listed templates below it in a
 * scrolling two-column grid. The screen reads the numbers from a bundled JSON file and releases
 * them in pages; the grid asks the screen for counts, sizes and cell content and reports taps
 * back. Only cells in view exist in the grid's index map, and those that leave it wait in a pool
 * for reuse. Cell pictures are drawn on a background queue and delivered on the main thread,
 * guarded by a flag for each render. A tap writes the number into the text field and then goes
 * through the same preview path as the Generate button.
 */
#include "CustomQRGenerateVC.h"
#include "platform/TextLabel.h"

#include "components/AnimatedImageView.h"
#include "platform/Dispatch.h"
#include "platform/Images.h"
#include "platform/Log.h"
#include "platform/Navigator.h"
#include "platform/ResourceBundle.h"
#include "templates/StyledRenderer.h"
#include "templates/TemplateManager.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

constexpr int kSideMargin = 20;
// The selection ring uses this radius plus 2, so its corners follow the card's from just outside.
constexpr double kCellRadius = 14;

// A rounded white card.
class Card : public QWidget {
public:
    explicit Card(QWidget* parent, double radius) : QWidget(parent), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0xE4, 0xE4, 0xEE), 1));
        p.setBrush(Qt::white);
        // The half-pixel inset centres the 1 px pen inside the widget; on the bare edge, half of
        // the outline would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    }

private:
    double radius_;
};

// The template list: {"id": [numbers...]}. None when the file is missing or holds no such
// list; an unreadable file or broken JSON is reported.
std::optional<std::vector<qint64>> readTemplateIDs() {
    const auto path =
        ResourceBundle::main().path(QStringLiteral("template_id"), QStringLiteral("json"));
    // A missing resource returns without a log line, unlike a file that exists but cannot be
    // opened.
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) {
        Log::line(QStringLiteral("❌ Error loading template IDs:"), file.errorString());
        return std::nullopt;
    }
    QString error;
    // The parser reports through two channels: `error` is logged when it is set, and an absent
    // result is passed on to the caller either way.
    auto numbers = parseTemplateIDs(file.readAll(), &error);
    if (!error.isEmpty())
        Log::line(QStringLiteral("❌ Error loading template IDs:"), error);
    return numbers;
}

} // namespace

// --- TemplateCell ---

TemplateCell::TemplateCell(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    vwTemplate = new QWidget(this);
    vwTemplate->setObjectName(QStringLiteral("vwTemplate"));
    // The preview and caption let the mouse through, so a press on them reaches the cell button
    // itself, where the click and the grid's event filter work.
    vwTemplate->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption_ = newLabel(this);
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    caption_->setAlignment(Qt::AlignCenter);
    caption_->setFont(Theme::font(12, QFont::DemiBold));
    caption_->setStyleSheet(QStringLiteral("color: #6B6E80;"));
}

// Cells are reused, so the visible caption and the accessible name are replaced together;
// otherwise a screen reader would announce an earlier template.
void TemplateCell::setNumber(qint64 number) {
    number_ = number;
    caption_->setText(QStringLiteral("No. ") + QString::number(number));
    setAccessibleName(QStringLiteral("Template ") + QString::number(number));
}

void TemplateCell::setChosen(bool chosen) {
    chosen_ = chosen;
    update();
}

// The 3 px margin leaves room for the ring: a 2.5 px pen centred 1.25 px inside the widget covers
// 0 to 2.5 px, and the card's outline starts at 3.
QRectF TemplateCell::cardRect() const {
    return QRectF(rect()).adjusted(3, 3, -3, -3);
}

void TemplateCell::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    // The preview above, the number in a strip along the bottom of the card.
    const QRect card = cardRect().toRect();
    constexpr int kCaption = 24;
    // The bottom inset reserves the caption strip plus a gap. In a 160 × 160 cell the card is 154
    // × 154 at (3, 3), the preview becomes 138 × 114, and the caption takes 24 px from y = 128.
    vwTemplate->setGeometry(card.adjusted(8, 8, -8, -8 - kCaption));
    caption_->setGeometry(card.left(), card.bottom() - 4 - kCaption, card.width(), kCaption);
}

void TemplateCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xE4, 0xE4, 0xEE), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(cardRect().adjusted(0.5, 0.5, -0.5, -0.5), kCellRadius, kCellRadius);
    if (chosen_ || hasFocus()) {
        // The brand colour wins when a cell is both chosen and focused; the secondary ink shows
        // for keyboard focus alone.
        p.setPen(QPen(chosen_ ? Theme::brandStart : Theme::secondaryInk, 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1.25, 1.25, -1.25, -1.25), kCellRadius + 2,
                          kCellRadius + 2);
    }
}

// --- TemplateGridView ---

TemplateGridView::TemplateGridView(CustomQRGenerateVC* owner, QWidget* parent)
    : QScrollArea(parent), owner_(owner) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is hidden, but its value still holds the scroll position, which dragging,
    // scrollToItem and layoutCells all go through.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The content widget keeps the size layoutCells gives it; a resizable one would be fitted to
    // the viewport instead.
    setWidgetResizable(false);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("gridContent"));
    setWidget(content_);
    // The screen's background shows through the grid.
    setStyleSheet(QStringLiteral("QScrollArea, QWidget#gridContent { background: transparent; }"));
    viewport()->setAutoFillBackground(false);
    content_->setAutoFillBackground(false);
    // Watching the content as well as each cell lets a drag begin in the gaps between cells.
    content_->installEventFilter(this);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutCells(); });
}

// Counts how many items and gaps fit the width. For a grid 335 wide an item is 162.5, so (335 +
// 10) / (162.5 + 10) gives 2. The result is at least 1, which callers rely on because they divide
// by it.
int TemplateGridView::columns() const {
    const QSizeF side = owner_->sizeForItemAtIndexPath(0);
    const QMarginsF insets = owner_->insetForSection();
    const double spacing = owner_->minimumInteritemSpacingForSection();
    const double available = width() - insets.left() - insets.right();
    if (side.width() <= 0)
        return 1;
    // A hair of tolerance: two cells of (w - 10) / 2 and one gap fill the width exactly.
    return std::max(1, int(std::floor((available + spacing + 1e-6) / (side.width() + spacing))));
}

// Computes the frame from the index alone, so items need no stored positions. In a grid 335 wide,
// item 3 is row 1, column 1: x = 162.5 + 10 = 172.5 and y = 10 + 172.5 = 182.5.
QRectF TemplateGridView::frameForItem(int index) const {
    const QSizeF side = owner_->sizeForItemAtIndexPath(index);
    const QMarginsF insets = owner_->insetForSection();
    const int perRow = columns();
    const double available = width() - insets.left() - insets.right();
    const double spare = available - perRow * side.width() -
                         (perRow - 1) * owner_->minimumInteritemSpacingForSection();
    // Like a flow layout, a full row spreads its spare width between its items.
    const double gap = owner_->minimumInteritemSpacingForSection() +
                       (perRow > 1 ? std::max(0.0, spare) / (perRow - 1) : 0.0);
    const int row = index / perRow, column = index % perRow;
    return QRectF(insets.left() + column * (side.width() + gap),
                  insets.top() + row * (side.height() + owner_->minimumLineSpacingForSection()),
                  side.width(), side.height());
}

// Rows have equal height, so the last item's bottom edge plus the inset gives the total. With 12
// items in a 335 wide grid the sixth row ends at 1035, and the height is 1045.
double TemplateGridView::contentHeight() const {
    const int count = owner_->numberOfItemsInSection();
    if (count == 0)
        return 0;
    const QMarginsF insets = owner_->insetForSection();
    return frameForItem(count - 1).bottom() + insets.bottom();
}

TemplateCell* TemplateGridView::cellForItem(int index) const {
    const auto it = visible_.find(index);
    return it == visible_.end() ? nullptr : it->second;
}

// The map is ordered by index, so the cells come back in grid order whatever order they were set
// up in.
QList<TemplateCell*> TemplateGridView::visibleCells() const {
    QList<TemplateCell*> cells;
    for (const auto& [index, cell] : visible_)
        cells << cell;
    return cells;
}

void TemplateGridView::reloadData() {
    layoutCells();
}

void TemplateGridView::scrollToItem(int index) {
    verticalScrollBar()->setValue(int(frameForItem(index).top()));
    // Setting the bar to the value it already has emits no signal, so the layout is also run
    // directly.
    layoutCells();
}

bool TemplateGridView::eventFilter(QObject* watched, QEvent* event) {
    // Dragging the grid scrolls it, as a finger does on a phone; a drag that started on a
    // cell does not tap it.
    auto* button = qobject_cast<QAbstractButton*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            // Global coordinates are needed because the cell moves under the pointer while the
            // grid scrolls; a position local to the cell would shift with it.
            dragStartY_ = press->globalPosition().y();
            dragStartValue_ = verticalScrollBar()->value();
            pressed_ = true;
            dragging_ = false;
        }
        // The press is not consumed, so the cell still shows its pressed state and a plain tap
        // still works.
        break;
    }
    case QEvent::MouseMove: {
        auto* move = static_cast<QMouseEvent*>(event);
        if (!pressed_ || !(move->buttons() & Qt::LeftButton))
            break;
        const double dy = move->globalPosition().y() - dragStartY_;
        // Movement below the platform's drag distance counts as part of a tap. Once crossed,
        // `dragging_` stays set until release, even if the pointer returns to its start.
        if (!dragging_ && std::abs(dy) >= QApplication::startDragDistance())
            dragging_ = true;
        if (dragging_) {
            // Dragging up gives a negative dy and raises the scroll value: from 100, a move of -30
            // px leads to 130. Working from the values at the press keeps rounding errors from
            // adding up.
            verticalScrollBar()->setValue(dragStartValue_ - int(std::lround(dy)));
            if (button)
                button->setDown(false);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        pressed_ = false;
        // Consuming the release keeps the button from seeing it, and so from emitting `clicked`
        // after a drag. Without a drag the release passes through and completes the tap.
        if (dragging_) {
            dragging_ = false;
            if (button)
                button->setDown(false);
            return true;
        }
        break;
    default:
        break;
    }
    // Events not consumed must go on to the base class: QScrollArea filters its content widget
    // too, and updates the scroll range when that widget is resized.
    return QScrollArea::eventFilter(watched, event);
}

void TemplateGridView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    layoutCells();
}

// Takes a cell from the pool or makes one as a child of `content_`, which owns it. Filter and
// click handler are connected once, at creation, and last through every reuse.
TemplateCell* TemplateGridView::dequeueReusableCell() {
    if (!reusable_.empty()) {
        TemplateCell* cell = reusable_.back();
        reusable_.pop_back();
        return cell;
    }
    auto* cell = new TemplateCell(content_);
    cell->setObjectName(TemplateCell::reuseIdentifier);
    cell->installEventFilter(this);
    // A reused cell changes index over time, so the handler looks up the current one in `visible_`
    // at the click. Capturing the index at creation would select the wrong template after
    // scrolling.
    connect(cell, &TemplateCell::clicked, this, [this, cell] {
        for (const auto& [index, shown] : visible_)
            if (shown == cell) {
                owner_->didSelectItemAtIndexPath(index);
                return;
            }
    });
    return cell;
}

void TemplateGridView::layoutCells() {
    // Setting up a cell may load the next page, which asks for another layout: finish this
    // pass first, then run again.
    if (laying_) {
        layoutAgain_ = true;
        return;
    }
    laying_ = true;
    do {
        layoutAgain_ = false;
        const int count = owner_->numberOfItemsInSection();
        // The height is set before the scroll value is read, since a changed range can move that
        // value. The signal this may send re-enters here and only requests another pass.
        content_->resize(width(), int(std::ceil(contentHeight())));
        const QRectF inView(0, verticalScrollBar()->value(), width(), height());

        // Cells out of view are retired before new ones are requested, so a scroll can reuse them
        // in the same pass. Those that stay get their frame again in case the width changed.
        for (auto it = visible_.begin(); it != visible_.end();) {
            if (it->first >= count || !frameForItem(it->first).intersects(inView)) {
                it->second->hide();
                reusable_.push_back(it->second);
                it = visible_.erase(it);
            } else {
                it->second->setGeometry(frameForItem(it->first).toRect());
                ++it;
            }
        }
        // In a do-while loop `continue` goes to the condition, so a requested extra pass still
        // happens.
        if (count == 0 || width() <= 0)
            continue;
        const int perRow = columns();
        const double rowHeight =
            owner_->sizeForItemAtIndexPath(0).height() + owner_->minimumLineSpacingForSection();
        const double top = owner_->insetForSection().top();
        // Limits the search to rows that can be in view. With rows 172.5 apart, a scroll value of
        // 400 and a height of 350, the rows are floor(390 / 172.5) = 2 to floor(740 / 172.5) = 4,
        // so items 4 to 9 in two columns. At the very top the inset makes the quotient negative,
        // hence the lower limit of 0.
        const int firstRow = std::max(0, int(std::floor((inView.top() - top) / rowHeight)));
        const int lastRow = std::max(0, int(std::floor((inView.bottom() - top) / rowHeight)));
        for (int index = firstRow * perRow; index < std::min(count, (lastRow + 1) * perRow);
             ++index) {
            // Skips items already set up, so their pictures are not rendered again, and rows of
            // which only the gap below is in view.
            if (visible_.count(index) || !frameForItem(index).intersects(inView))
                continue;
            TemplateCell* cell = dequeueReusableCell();
            cell->setGeometry(frameForItem(index).toRect());
            visible_[index] = cell;
            // Showing comes before filling: on a visible grid it delivers the pending resize,
            // which places `vwTemplate` before the picture takes its size from it.
            cell->show();
            owner_->cellForItemAtIndexPath(cell, index);
        }
    } while (layoutAgain_);
    laying_ = false;
}

// --- CustomQRGenerateVC ---

CustomQRGenerateVC::CustomQRGenerateVC() {
    backButton = new QPushButton(this);
    backButton->setObjectName(QStringLiteral("BackBtn"));
    backButton->setAccessibleName(QStringLiteral("Back"));
    backButton->setToolTip(QStringLiteral("Back"));
    backButton->setIcon(Images::icon(QStringLiteral("chevron.left"), QSize(20, 20), Theme::ink));
    backButton->setIconSize(QSize(20, 20));
    backButton->setCursor(Qt::PointingHandCursor);
    backButton->setStyleSheet(
        QStringLiteral("QPushButton { background: white; border: none; border-radius: 20px; }"
                       "QPushButton:pressed { background: #E8E8F0; }"));
    connect(backButton, &QPushButton::clicked, this, [this] { BackBtn(); });

    titleLabel_ = Theme::titleLabel(QStringLiteral("Custom QR"), this, 22);
    titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    textfield = new QLineEdit(this);
    textfield->setObjectName(QStringLiteral("textfield"));
    textfield->setAccessibleName(QStringLiteral("Text to encode"));
    textfield->setPlaceholderText(QStringLiteral("Text or template number"));
    textfield->setClearButtonEnabled(true);
    // The clear button is an internal child of the line edit and exists only once enabled, so it
    // is looked up after that call.
    for (auto* clear : textfield->findChildren<QAbstractButton*>())
        clear->setAccessibleName(QStringLiteral("Clear text"));
    textfield->setFont(Theme::font(15));
    textfield->setStyleSheet(
        QStringLiteral("QLineEdit { background: white; color: #14151F; border: 1px solid #E1E1EA;"
                       " border-radius: 14px; padding: 0 12px; }"
                       "QLineEdit:focus { border: 1.5px solid #5B5FEF; }"));
    connect(textfield, &QLineEdit::returnPressed, this, [this] { btnQRgenerateTap(); });

    btnQRgenerate = new QPushButton(QStringLiteral("Generate"), this);
    btnQRgenerate->setObjectName(QStringLiteral("btnQRgenerate"));
    btnQRgenerate->setAccessibleName(QStringLiteral("Generate QR code"));
    btnQRgenerate->setCursor(Qt::PointingHandCursor);
    btnQRgenerate->setStyleSheet(Theme::primaryButtonStyle() +
                                 QStringLiteral("QPushButton { font-size: 16px; }"));
    connect(btnQRgenerate, &QPushButton::clicked, this, [this] { btnQRgenerateTap(); });

    vwQR = new Card(this, 18);
    vwQR->setObjectName(QStringLiteral("vwQR"));
    emptyPreview_ =
        newLabel(QStringLiteral("Type a text and tap Generate,\nor pick a template below."), vwQR);
    emptyPreview_->setFont(Theme::font(14));
    emptyPreview_->setStyleSheet(QStringLiteral("color: #6B6E80;"));
    emptyPreview_->setAlignment(Qt::AlignCenter);

    sectionLabel_ = newLabel(QStringLiteral("Templates"), this);
    sectionLabel_->setFont(Theme::font(17, QFont::Bold));
    sectionLabel_->setStyleSheet(QStringLiteral("color: #14151F;"));
    countLabel_ = newLabel(this);
    countLabel_->setFont(Theme::font(13));
    countLabel_->setStyleSheet(QStringLiteral("color: #6B6E80;"));
    countLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    collTemplate = new TemplateGridView(this, this);
    collTemplate->setObjectName(QStringLiteral("collTemplate"));
    collTemplate->setAccessibleName(QStringLiteral("Templates"));
}

void CustomQRGenerateVC::viewDidLoad() {
    auto* image = new AnimatedImageView;
    image->setObjectName(QStringLiteral("qrImageView"));
    image->setContentMode(AnimatedImageView::ContentMode::AspectFit);
    // Picture and hint share one centred layout cell, and just one of them is shown: the hint
    // until the first preview, the picture from then on.
    auto* centre = new QGridLayout(vwQR);
    centre->setContentsMargins(0, 0, 0, 0);
    centre->addWidget(image, 0, 0, Qt::AlignCenter);
    centre->addWidget(emptyPreview_, 0, 0, Qt::AlignCenter);
    image->hide();
    qrImageView = image;

    // Frames are set before the numbers load, because item sizes come from the grid's width and a
    // grid without width sets up no cells.
    layoutViews();
    loadTemplateIDs();
}

void CustomQRGenerateVC::BackBtn() {
    if (navigator())
        navigator()->pop(true);
}

// The label counts the whole list, while the grid receives only its next page. Without a list, the
// templates and the label stay as they were.
void CustomQRGenerateVC::loadTemplateIDs() {
    Log::line(QStringLiteral("📍 Starting loadTemplateIDs"));
    const std::optional<std::vector<qint64>> numbers = readTemplateIDs();
    if (!numbers)
        return;
    templates = *numbers;
    countLabel_->setText(QStringLiteral("%1 templates").arg(templates.size()));
    loadMoreTemplates();
}

// Moves the next page from `templates` to `displayedTemplates`. With 30 numbers the pages are
// 0–11, 12–23 and 24–29; after that the start is 36, past the end, and further calls do nothing.
void CustomQRGenerateVC::loadMoreTemplates() {
    if (isLoadingMore)
        return;
    const qint64 start = currentPage * itemsPerPage;
    if (start >= qint64(templates.size()))
        return;
    // reloadData can set up cells, and a cell near the end calls back here. The flag makes such a
    // nested call return, so a page is not added while another is still being laid out.
    isLoadingMore = true;
    const qint64 end = std::min<qint64>(start + itemsPerPage, qint64(templates.size()));
    displayedTemplates.insert(displayedTemplates.end(), templates.begin() + start,
                              templates.begin() + end);
    ++currentPage;
    collTemplate->reloadData();
    isLoadingMore = false;
}

int CustomQRGenerateVC::numberOfItemsInSection() const {
    return int(displayedTemplates.size());
}

// Half of the width left after one 10-point gap, which gives two square cells to a row; columns()
// and frameForItem() both build on this.
QSizeF CustomQRGenerateVC::sizeForItemAtIndexPath(int) const {
    const double side = (collTemplate->width() - 10) * 0.5;
    return QSizeF(side, side);
}

void CustomQRGenerateVC::cellForItemAtIndexPath(TemplateCell* cell, int index) {
    // Copied by value, since loading another page at the end of this method can reallocate the
    // vector.
    const qint64 number = displayedTemplates[size_t(index)];
    // Deleting the former picture also clears the QPointer held by any render still under way for
    // it, so a late result has nowhere to go.
    for (QWidget* child :
         cell->vwTemplate->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete child;
    // A widget accepts only one layout, so the old one must be gone before the new one is
    // installed. On a fresh cell this deletes null, which does nothing.
    delete cell->vwTemplate->layout();
    auto* picture = new AnimatedImageView(cell->vwTemplate);
    picture->setContentMode(AnimatedImageView::ContentMode::AspectFit);
    picture->setCornerRadius(6);
    auto* pin = new QVBoxLayout(cell->vwTemplate);
    pin->setContentsMargins(0, 0, 0, 0);
    pin->addWidget(picture);
    // The layout applies its geometry later, so the picture gets its size directly for now.
    picture->setGeometry(cell->vwTemplate->rect());
    cell->setNumber(number);
    cell->setChosen(number == chosenNumber_);
    renderCell(cell, picture, number);

    // Setting up the fourth item from the end requests the next page before the user reaches the
    // end: with 12 items shown, that is index 8.
    if (index == int(displayedTemplates.size()) - 4)
        loadMoreTemplates();
}

// Queues the picture for one cell and cancels the cell's earlier request by setting its flag. The
// job captures no pointer to the screen, only the number, the shared flag and a guarded view
// pointer.
void CustomQRGenerateVC::renderCell(TemplateCell* cell, AnimatedImageView* view, qint64 number) {
    if (auto previous = cellRenders_.find(cell); previous != cellRenders_.end())
        previous->second->store(true);
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    cellRenders_[cell] = dropped;
    QPointer<AnimatedImageView> target(view);
    cellQueue_.add([number, dropped, target](const OperationQueue::Token& cancelled) {
        // Checked before any work, so cells that were scrolled past quickly cost no template load
        // or drawing.
        if (dropped->load() || cancelled->load())
            return;
        // The cell profile's own steps (renderCustomCell), run here off the main thread.
        const std::optional<Template> t = TemplateManager::shared().loadTemplate(number);
        // On a failed load or render the cell keeps its caption and an empty picture.
        if (!t) {
            Log::line(QStringLiteral("❌ Failed to load template data for ID: ") +
                      QString::number(number));
            return;
        }
        const StyledRenderer::Outcome outcome = StyledRenderer::render(
            RenderProfile::customCell(), *t, number, QString::number(number));
        if (!outcome.result)
            return;
        // Widgets may be touched only on the main thread. The flag is checked again there because
        // the cell may have been given another number while the picture was drawn.
        Dispatch::onMain([target, dropped, image = outcome.result->image] {
            if (target && !dropped->load())
                target->setImage(image);
        });
    });
}

void CustomQRGenerateVC::didSelectItemAtIndexPath(int index) {
    if (index < 0 || index >= int(displayedTemplates.size()))
        return;
    chosenNumber_ = displayedTemplates[size_t(index)];
    // Only cells in view need repainting; the others get their ring from `chosenNumber_` when they
    // are set up.
    for (TemplateCell* cell : collTemplate->visibleCells())
        cell->setChosen(cell->number() == chosenNumber_);
    // The text must be in the field before rendering, because renderPreview reads it from there.
    textfield->setText(QString::number(chosenNumber_));
    renderPreview();
}

// Leaves `chosenNumber_` alone, so the ring stays on the last tapped template even when another
// text is rendered.
void CustomQRGenerateVC::btnQRgenerateTap() {
    renderPreview();
}

void CustomQRGenerateVC::renderPreview() {
    renderCustomQR(textfield->text(),
                   [this](const QImage& picture, QSizeF size) { showPreview(picture, size); });
}

// Uses the tighter of the two ratios, capped at 1. A 300 × 300 picture in a 335 × 230 area gets
// 230 / 300 and becomes 230 × 230, while a 100 × 100 one keeps its size. An empty picture returns
// early, before the division.
QSizeF CustomQRGenerateVC::fittedSize(QSizeF picture, QSizeF area) {
    if (picture.width() <= 0 || picture.height() <= 0)
        return QSizeF(0, 0);
    const double scale =
        std::min({area.height() / picture.height(), area.width() / picture.width(), 1.0});
    return picture * scale;
}

void CustomQRGenerateVC::showPreview(const QImage& picture, QSizeF pictureSize) {
    const QSizeF fitted = fittedSize(pictureSize, vwQR->size());
    qrImageView->setImage(picture);
    // A fixed size makes the centred layout cell hold the picture at exactly the fitted size,
    // rather than at its own size hint.
    qrImageView->setFixedSize(qRound(fitted.width()), qRound(fitted.height()));
    qrImageView->show();
    emptyPreview_->hide();
    Log::line(QStringLiteral("Scaled Image Size: Width = ") + formatNumber(fitted.width()) +
              QStringLiteral(", Height = ") + formatNumber(fitted.height()));
}

// Places everything from the top down, each block starting from the one above. At a width of 375
// the field spans x = 20 to 241 and the button 251 to 355, a 10 px gap apart.
void CustomQRGenerateVC::layoutViews() {
    const int w = width(), h = height();
    const int top = safeAreaInsets().top() + 8;
    backButton->setGeometry(16, top, 40, 40);
    titleLabel_->setGeometry(68, top, w - 84, 40);
    const int inputTop = top + 40 + 16;
    const int buttonWidth = 104;
    textfield->setGeometry(kSideMargin, inputTop, w - 2 * kSideMargin - buttonWidth - 10, 50);
    btnQRgenerate->setGeometry(w - kSideMargin - buttonWidth, inputTop, buttonWidth, 50);
    vwQR->setGeometry(kSideMargin, inputTop + 50 + 14, w - 2 * kSideMargin, 230);
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the edge before
    // the 18 px gap.
    const int sectionTop = vwQR->geometry().bottom() + 1 + 18;
    sectionLabel_->setGeometry(kSideMargin, sectionTop, 160, 24);
    countLabel_->setGeometry(w / 2, sectionTop, w / 2 - kSideMargin, 24);
    const int gridTop = sectionTop + 24 + 2;
    // The grid takes the remaining height; on a window too short for it the height becomes 0
    // instead of negative. A changed size triggers the grid's own resize handling, which lays out
    // the cells.
    collTemplate->setGeometry(kSideMargin, gridTop, w - 2 * kSideMargin, std::max(0, h - gridTop));
}

void CustomQRGenerateVC::resizeEvent(QResizeEvent* event) {
    layoutViews();
    Screen::resizeEvent(event);
}

void CustomQRGenerateVC::paintEvent(QPaintEvent*) {
    Theme::paintScreenBackground(this);
}
