/*
 * Draws one template preview as a button-like cell and switches it between waiting, filled and
 * empty. The constructor nests a white card, a picture and a spinner. begin() starts the waiting
 * state for a number, whoever holds the public imageView and indicator completes it, and
 * prepareForReuse() empties the cell for the pool.
 */
#include "qrcreate/CategoryWiseTemplateCell.h"

#include "ui/Theme.h"
#include "components/AnimatedImageView.h"
#include "platform/ActivityIndicatorView.h"

#include <QPainter>

namespace {

// The white card behind a preview, drawn with a hairline instead of a shadow so that
// scrolling stays cheap.
class TemplateCard : public QWidget {
public:
    explicit TemplateCard(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("vwTemplate"));
        // The card covers the whole cell, so without this attribute it would take the clicks meant
        // for the button beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double r = CategoryWiseTemplateCell::kCornerRadius;
        p.setPen(QPen(Theme::hairline, 1));
        p.setBrush(Qt::white);
        // A one-pixel pen is centred on its path, so the half-pixel inset keeps the line whole: in
        // a 100-wide card it covers 0 to 1 and 99 to 100.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }
};

} // namespace

CategoryWiseTemplateCell::CategoryWiseTemplateCell(QWidget* parent)
    : CollectionViewCell(parent) {
    setObjectName(reuseIdentifier);
    vwTemplate = new TemplateCard(this);
    imageView = new AnimatedImageView(vwTemplate);
    imageView->setObjectName(QStringLiteral("imageView"));
    imageView->setContentMode(AnimatedImageView::ContentMode::AspectFit);
    imageView->setCornerRadius(kCornerRadius);
    imageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    indicator = new ActivityIndicatorView(vwTemplate, Theme::secondaryInk);
    indicator->setObjectName(QStringLiteral("indicator"));
}

void CategoryWiseTemplateCell::begin(qint64 number) {
    number_ = number;
    imageView->stopAnimating();
    imageView->setImage(QImage());
    imageView->setContentMode(AnimatedImageView::ContentMode::AspectFit);
    indicator->startAnimating();
    setAccessibleName(QStringLiteral("Template ") + QString::number(number));
    setAccessibleDescription(QStringLiteral("Opens the code creator with this style"));
}

void CategoryWiseTemplateCell::prepareForReuse() {
    number_ = 0;
    imageView->stopAnimating();
    imageView->setImage(QImage());
    indicator->stopAnimating();
}

void CategoryWiseTemplateCell::resizeEvent(QResizeEvent*) {
    vwTemplate->setGeometry(rect());
    imageView->setGeometry(vwTemplate->rect());
    const int side = 37;
    // The card starts at the cell's origin, so cell coordinates serve here: a 165-wide cell puts
    // the spinner at x = 64.
    indicator->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
}
