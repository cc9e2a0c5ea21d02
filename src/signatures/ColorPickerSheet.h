#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QFrame;
class QPushButton;
class Navigator;

// A colour chooser drawn inside the window: swatches over a dimmed screen and a Done
// button. Every choice and the closing report the selected colour.
class ColorPickerSheet : public QWidget {
    Q_OBJECT
public:
    struct Swatch {
        QString name;
        QColor color;
    };
    static const QList<Swatch>& swatches();

    ColorPickerSheet(Navigator* navigator, QColor selected);

    // Shown over `navigator`'s window, if any.
    static ColorPickerSheet* current(Navigator* navigator);

    std::function<void(const QColor&)> didSelectColor;
    std::function<void(const QColor&)> didFinish;

    QColor selectedColor() const { return selected_; }
    // Chooses the swatch named `name`; false when there is none.
    bool choose(const QString& name);
    void finish();

    QList<QPushButton*> swatchButtons() const { return buttons_; }
    QPushButton* doneButton() const { return done_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void select(const QColor& color);
    void place();

    QPointer<Navigator> navigator_;
    QColor selected_;
    QFrame* card_ = nullptr;
    QPushButton* done_ = nullptr;
    QList<QPushButton*> buttons_;
};
