#pragma once

#include "qrcreate/CollectionView.h"

class QLabel;

// A category chip: the name on one line in a pill.
class CategoryCell : public CollectionViewCell {
    Q_OBJECT
public:
    static inline const QString reuseIdentifier = QStringLiteral("CategoryCell");
    static constexpr double kHeight = 40;
    static constexpr double kFontSize = 15;

    explicit CategoryCell(QWidget* parent = nullptr);

    // The chip's width for `name`: the text in the chip's font, plus 32.
    static QSizeF sizeFor(const QString& name);

    void setTitle(const QString& title);
    void setCellSelected(bool selected) override;
    bool isCellSelected() const { return selected_; }

    QLabel* lblTitle = nullptr;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool selected_ = false;
};
