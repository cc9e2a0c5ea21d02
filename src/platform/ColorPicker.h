#pragma once

#include "Screen.h"

#include <QColor>
#include <functional>

class QLineEdit;
class QPushButton;
class ColorGrid;

// The system colour picker: a sheet with a grid of colours (greys, then hues from light to
// deep), a hex field and Done. It reports every colour chosen and, once more, the colour it
// finished with.
class ColorPickerViewController : public Screen {
    Q_OBJECT
public:
    ColorPickerViewController();

    QColor selectedColor() const { return selected_; }
    void setSelectedColor(const QColor& color);

    // The delegate: a colour was chosen; the picker was closed.
    std::function<void(const QColor&)> didSelectColor;
    std::function<void(const QColor&)> didFinish;

    // Chooses a colour as the user would, reporting it.
    void choose(const QColor& color);
    // Done: closes the sheet, then reports the finish.
    void done();

    static QColor gridColor(int row, int column);
    static constexpr int kRows = 10;
    static constexpr int kColumns = 12;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showSelected();

    QColor selected_ = Qt::black;
    ColorGrid* grid_ = nullptr;
    QLineEdit* hex_ = nullptr;
    QWidget* swatch_ = nullptr;
    bool finished_ = false;
};
