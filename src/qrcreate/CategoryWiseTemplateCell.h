#pragma once

#include "qrcreate/CollectionView.h"

class ActivityIndicatorView;
class AnimatedImageView;

// A preview in the template grid: a rounded card holding the picture and, while the
// picture is still being made, a spinning indicator.
class CategoryWiseTemplateCell : public CollectionViewCell {
    Q_OBJECT
public:
    static inline const QString reuseIdentifier = QStringLiteral("CategoryWiseTemplateCell");
    static constexpr double kCornerRadius = 18;

    explicit CategoryWiseTemplateCell(QWidget* parent = nullptr);

    // The template number shown, or 0.
    qint64 number() const { return number_; }
    // Starts showing template `number`: no picture yet, indicator running.
    void begin(qint64 number);
    void prepareForReuse() override;

    // The card and its two layers.
    QWidget* vwTemplate = nullptr;
    AnimatedImageView* imageView = nullptr;
    ActivityIndicatorView* indicator = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    qint64 number_ = 0;
};
