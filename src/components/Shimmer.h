#pragma once

#include <QColor>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

// The shimmering placeholder: a grey shape over a view with a lighter band of
// gradient sweeping across it, shown while the view's real content loads.
namespace Shimmer {

struct Style {
    QColor tint = QColor(0xC8, 0xC9, 0xD0); // the placeholder's shape
    QColor gradientBase = QColor(0xC8, 0xC9, 0xD0);
    std::optional<QColor> secondaryColor; // the band; a lighter base when none
};

void setStyle(const Style& style);
Style style();

// Shows (or keeps) the animated placeholder over `view`, fading in over `crossfadeMs`.
void show(QWidget* view, int crossfadeMs = 250);
// Fades the placeholder of `view` out and removes it; nothing when there is none.
void hide(QWidget* view, int crossfadeMs = 250);
bool isShowing(const QWidget* view);

} // namespace Shimmer

// The overlay itself, a child of the view it covers.
class ShimmerOverlay : public QWidget {
    Q_OBJECT
public:
    explicit ShimmerOverlay(QWidget* view);
    void fadeTo(double opacity, int ms, bool removeAfter);
    bool leaving() const { return leaving_; }
    // Where the band is, 0 to 1 across the view (for a still frame in tests).
    void setPhase(double phase);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double phase_ = 0;
    double opacity_ = 0;
    bool leaving_ = false;
    QVariantAnimation* sweep_ = nullptr;
    QPointer<QVariantAnimation> fade_; // deletes itself when it stops
};
