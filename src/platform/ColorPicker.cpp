/*
 * Builds a sheet where a colour is picked from a painted grid or typed as hex, and reports it
 * through two callbacks. Pointer, arrow keys and hex field all end in choose(), which stores the
 * colour, refreshes the field and swatch, then calls didSelectColor. The grid keeps just a row and
 * column and takes its colours from the static gridColor(), both to paint and to choose, so what
 * is shown and what is reported agree. done() ends the session once and passes the stored colour
 * to didFinish.
 */
#include "ColorPicker.h"
#include "TextLabel.h"

#include "Navigator.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// The grid of swatches; arrow keys move the choice, so it works without a pointer too.
class ColorGrid : public QWidget {
public:
    explicit ColorGrid(ColorPickerViewController* owner) : QWidget(owner), owner_(owner) {
        setAccessibleName(QStringLiteral("Colour grid"));
        setAccessibleDescription(QStringLiteral("Arrow keys move, the chosen colour applies"));
        setFocusPolicy(Qt::StrongFocus);
        setMinimumHeight(220);
        setCursor(Qt::PointingHandCursor);
    }
    // -1 means nothing has been chosen in the grid yet, so no ring is drawn; select() sets both
    // together.
    int row = -1, column = -1;

protected:
    QRectF cell(int r, int c) const {
        const double w = width() / double(ColorPickerViewController::kColumns);
        const double h = height() / double(ColorPickerViewController::kRows);
        return QRectF(c * w, r * h, w, h);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 8, 8);
        p.setClipPath(clip);
        // Cells have fractional sizes, so each is painted half a pixel larger to the right and
        // below to cover the seams antialiasing would leave.
        for (int r = 0; r < ColorPickerViewController::kRows; ++r)
            for (int c = 0; c < ColorPickerViewController::kColumns; ++c)
                p.fillRect(cell(r, c).adjusted(0, 0, 0.5, 0.5),
                           ColorPickerViewController::gridColor(r, c));
        // The ring is drawn unclipped, or the rounded outline would cut it in the corner cells.
        // Insetting it by half the pen width keeps the stroke inside the cell.
        p.setClipping(false);
        if (row >= 0) {
            p.setPen(QPen(Qt::white, 3));
            p.drawRoundedRect(cell(row, column).adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
        }
    }
    void mousePressEvent(QMouseEvent* e) override { pick(e->position()); }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton)
            pick(e->position());
    }
    void keyPressEvent(QKeyEvent* e) override {
        // With nothing chosen yet the move starts from the top left cell: a first Right lands on
        // row 0, column 1.
        int r = std::max(row, 0), c = std::max(column, 0);
        switch (e->key()) {
        case Qt::Key_Left:
            c = std::max(0, c - 1);
            break;
        case Qt::Key_Right:
            c = std::min(ColorPickerViewController::kColumns - 1, c + 1);
            break;
        case Qt::Key_Up:
            r = std::max(0, r - 1);
            break;
        case Qt::Key_Down:
            r = std::min(ColorPickerViewController::kRows - 1, r + 1);
            break;
        default:
            QWidget::keyPressEvent(e);
            return;
        }
        select(r, c);
    }

private:
    // Scales a position to a cell: x = 95 in a width of 360 gives 3.17, so column 3. A drag can
    // leave the widget, and x = 360 would give 12, hence the clamp to 0 … 11.
    void pick(QPointF at) {
        const int c = std::clamp(int(at.x() / width() * ColorPickerViewController::kColumns), 0,
                                 ColorPickerViewController::kColumns - 1);
        const int r = std::clamp(int(at.y() / height() * ColorPickerViewController::kRows), 0,
                                 ColorPickerViewController::kRows - 1);
        select(r, c);
    }
    void select(int r, int c) {
        row = r;
        column = c;
        update();
        owner_->choose(ColorPickerViewController::gridColor(r, c));
    }
    ColorPickerViewController* owner_;
};

ColorPickerViewController::ColorPickerViewController() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 24);
    column->setSpacing(12);

    auto* header = new QHBoxLayout();
    auto* title = newLabel(QStringLiteral("Colours"), this);
    QFont bold = title->font();
    bold.setPixelSize(17);
    bold.setBold(true);
    title->setFont(bold);
    auto* doneButton = new QPushButton(QStringLiteral("Done"), this);
    doneButton->setObjectName(QStringLiteral("colorPickerDone"));
    doneButton->setAccessibleName(QStringLiteral("Done"));
    doneButton->setFlat(true);
    doneButton->setStyleSheet(QStringLiteral("color: #007AFF; font-size: 17px; font-weight: 600;"));
    connect(doneButton, &QPushButton::clicked, this, [this] { done(); });
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(doneButton);
    column->addLayout(header);

    grid_ = new ColorGrid(this);
    column->addWidget(grid_, 1);

    auto* row = new QHBoxLayout();
    swatch_ = new QWidget(this);
    swatch_->setFixedSize(44, 44);
    auto* hexLabel = newLabel(QStringLiteral("Hex"), this);
    hex_ = new QLineEdit(this);
    hex_->setObjectName(QStringLiteral("colorPickerHex"));
    hex_->setAccessibleName(QStringLiteral("Hex colour"));
    hex_->setPlaceholderText(QStringLiteral("#RRGGBB"));
    hex_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("#?[0-9A-Fa-f]{0,6}")), hex_));
    // The validator accepts short input such as "#12", so this runs for it too and puts the stored
    // colour back. The length test also refuses "#RGB", which QColor would take. showSelected()
    // cannot loop back here, as setText() does not emit editingFinished.
    connect(hex_, &QLineEdit::editingFinished, this, [this] {
        QString text = hex_->text().trimmed();
        if (!text.startsWith(QLatin1Char('#')))
            text.prepend(QLatin1Char('#'));
        const QColor color(text);
        if (text.size() == 7 && color.isValid())
            choose(color);
        else
            showSelected();
    });
    row->addWidget(swatch_);
    row->addSpacing(8);
    row->addWidget(hexLabel);
    row->addWidget(hex_, 1);
    column->addLayout(row);
    showSelected();
}

// For rows 1 to 9, t runs from 0 to 1 in eighths. Row 1 has saturation 0.25 at full value, row 5
// (t = 0.5) has both at 1.0, where the two halves meet, and row 9 has value 0.35. Hue is divided
// by kColumns, not kColumns - 1, because hue is a circle and the last column would repeat the red
// of the first.
QColor ColorPickerViewController::gridColor(int row, int column) {
    if (row == 0) // white to black
        return QColor::fromHsvF(0, 0, 1.0 - column / double(kColumns - 1));
    // Hue by column; rows go from pale through full to deep.
    const double hue = column / double(kColumns);
    const double t = (row - 1) / double(kRows - 2); // 0 … 1
    const double saturation = t < 0.5 ? 0.25 + 1.5 * t : 1.0;
    const double value = t < 0.5 ? 1.0 : 1.0 - (t - 0.5) * 1.3;
    return QColor::fromHsvF(float(hue), float(saturation), float(value));
}

// Shows a colour without reporting it; an invalid one becomes black, so selected_ stays valid for
// the callbacks.
void ColorPickerViewController::setSelectedColor(const QColor& color) {
    selected_ = color.isValid() ? color : QColor(Qt::black);
    showSelected();
}

void ColorPickerViewController::choose(const QColor& color) {
    setSelectedColor(color);
    if (didSelectColor)
        didSelectColor(selected_);
}

void ColorPickerViewController::done() {
    if (finished_)
        return;
    finished_ = true;
    QPointer<ColorPickerViewController> self(this);
    // Colour and callback are copied into the closure, so it reads no member of the picker when it
    // runs after the dismissal.
    auto finish = [self, color = selected_, callback = didFinish] {
        if (callback)
            callback(color);
    };
    if (navigator())
        navigator()->dismiss(true, finish);
    else
        finish();
}

void ColorPickerViewController::showSelected() {
    hex_->setText(selected_.name(QColor::HexRgb).toUpper());
    swatch_->setStyleSheet(
        QStringLiteral("background: %1; border: 1px solid #C8C8CC; border-radius: 8px;")
            .arg(selected_.name()));
}

void ColorPickerViewController::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0xF2, 0xF2, 0xF7));
}
