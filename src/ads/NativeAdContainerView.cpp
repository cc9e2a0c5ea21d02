/*
 * Paints pictures with rounded corners and builds the widget trees that native advertisements are
 * shown in. NativeAdLayouts::load picks a builder by name; the builder takes a common set of
 * widgets from makeParts and arranges them on the background. The finished view has no parent, so
 * the caller owns it until a container takes it. Other code reaches the parts through the view's
 * members, set in makeParts, and so does not depend on the arrangement.
 */
#include "NativeAdContainerView.h"
#include "platform/TextLabel.h"

#include "ui/StarRatingView.h"
#include "ui/Theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ImageView::ImageView(QWidget* parent, double cornerRadius)
    : QWidget(parent), radius_(cornerRadius) {}

void ImageView::setImage(const QImage& image) {
    image_ = image;
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    if (image_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A 100 by 50 picture in a 44 by 44 widget is scaled to 44 by 22 and starts 11 pixels from the
    // top. The clip follows this rectangle and not the widget, so the picture's own corners are
    // rounded even when it leaves bands free.
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2,
                        fitted.width(), fitted.height());
    QPainterPath clip;
    clip.addRoundedRect(target, radius_, radius_);
    p.setClipPath(clip);
    p.drawImage(target, image_);
}

NativeAdContainerView::NativeAdContainerView(QWidget* parent) : NativeAdView(parent) {
    setAccessibleName(QStringLiteral("Advertisement"));
}

namespace {

// The parts every layout has; each layout arranges them its own way.
struct Parts {
    // Plain pointers for use while a layout is built; the view's widget tree owns the widgets, so
    // the end of a Parts frees nothing.
    NativeAdContainerView* view;
    QWidget* background;
    QLabel *badge, *headline, *body, *advertiser, *rating;
    ImageView *icon, *ratingImage;
    MediaView* media;
    StarRatingView* stars;
    QPushButton* action;
};

Parts makeParts() {
    Parts p{};
    p.view = new NativeAdContainerView;
    p.background = new QWidget(p.view);
    p.background->setObjectName(QStringLiteral("viewBackGround"));
    // applyColors sets the Window colour in this widget's palette, and auto fill is what paints
    // it.
    p.background->setAutoFillBackground(true);
    p.background->setAttribute(Qt::WA_StyledBackground);
    auto label = [&](const char* name, double points, QFont::Weight weight, int lines) {
        auto* l = newLabel(p.background);
        l->setObjectName(QLatin1String(name));
        l->setFont(Theme::font(points, weight));
        l->setWordWrap(lines > 1);
        // At 15 points this is int(19.5), so 19 pixels. `lines` only switches word wrap and does
        // not limit the lines shown.
        l->setMinimumHeight(int(points * 1.3));
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        return l;
    };
    p.badge = label("labelAd", 10, QFont::Bold, 1);
    p.badge->setText(QStringLiteral("Ad"));
    p.badge->setAlignment(Qt::AlignCenter);
    p.badge->setFixedSize(24, 16);
    p.headline = label("headlineView", 15, QFont::DemiBold, 1);
    p.body = label("bodyView", 12, QFont::Normal, 2);
    p.body->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    p.advertiser = label("advertiserView", 11, QFont::Normal, 1);
    p.rating = label("lblRating", 12, QFont::DemiBold, 1);
    p.icon = new ImageView(p.background, 8);
    p.icon->setObjectName(QStringLiteral("iconView"));
    p.icon->setFixedSize(44, 44);
    p.ratingImage = new ImageView(p.background);
    p.ratingImage->setObjectName(QStringLiteral("imgRating"));
    p.ratingImage->setFixedSize(14, 14);
    // The rating shows as stars; this picture slot is kept for layouts that want one.
    p.ratingImage->hide();
    p.media = new MediaView(p.background);
    p.media->setObjectName(QStringLiteral("mediaView"));
    p.stars = new StarRatingView(p.background);
    p.stars->setObjectName(QStringLiteral("ratingView"));
    p.stars->setBackgroundColor(Qt::transparent);
    p.stars->setFixedSize(84, 16);
    p.action = new QPushButton(p.background);
    p.action->setObjectName(QStringLiteral("callToActionView"));
    p.action->setFont(Theme::font(14, QFont::DemiBold));
    p.action->setMinimumHeight(36);
    p.action->setAccessibleName(QStringLiteral("Advertisement action"));

    p.view->viewBackGround = p.background;
    p.view->labelAd = p.badge;
    p.view->lblRating = p.rating;
    p.view->imgRating = p.ratingImage;
    p.view->ratingView = p.stars;
    p.view->headlineView = p.headline;
    p.view->bodyView = p.body;
    p.view->advertiserView = p.advertiser;
    p.view->iconView = p.icon;
    p.view->mediaView = p.media;
    p.view->callToActionView = p.action;
    auto* fill = new QVBoxLayout(p.view);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(p.background);
    return p;
}

QHBoxLayout* titleRow(const Parts& p, bool withRating) {
    // The row has no owner until the caller adds it to the background's layout.
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(p.icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* headline = new QHBoxLayout;
    headline->setSpacing(6);
    headline->addWidget(p.badge);
    headline->addWidget(p.headline, 1);
    texts->addLayout(headline);
    texts->addWidget(p.advertiser);
    if (withRating) {
        auto* rating = new QHBoxLayout;
        rating->setSpacing(4);
        rating->addWidget(p.rating);
        rating->addWidget(p.ratingImage);
        rating->addWidget(p.stars);
        rating->addStretch(1);
        texts->addLayout(rating);
    } else {
        // These widgets are in no layout here, so if left visible they would sit unplaced over the
        // other parts. The rating picture needs no call, as makeParts has hidden it.
        p.rating->hide();
        p.stars->hide();
    }
    row->addLayout(texts, 1);
    return row;
}

QVBoxLayout* column(const Parts& p) {
    // This installs the layout on the background, which holds only one, so it is called at most
    // once for a Parts.
    auto* column = new QVBoxLayout(p.background);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    return column;
}

NativeAdContainerView* smallLayout(bool buttonOnTop) {
    Parts p = makeParts();
    // No layout places the media view here, so it must stay hidden.
    p.media->hide();
    auto* c = column(p);
    if (buttonOnTop)
        c->addWidget(p.action);
    c->addLayout(titleRow(p, true));
    // The body has the only stretch in the column, so spare height goes to it and not to the
    // button.
    c->addWidget(p.body, 1);
    if (!buttonOnTop)
        c->addWidget(p.action);
    return p.view;
}

NativeAdContainerView* mediumLayout() {
    Parts p = makeParts();
    auto* c = column(p);
    // Only the small layouts are given the rating; empty stars here would misinform.
    c->addLayout(titleRow(p, false));
    p.media->setMinimumHeight(80);
    c->addWidget(p.media, 1);
    auto* foot = new QHBoxLayout;
    foot->addWidget(p.body, 1);
    foot->addWidget(p.action);
    c->addLayout(foot);
    return p.view;
}

NativeAdContainerView* sideBySideLayout() {
    Parts p = makeParts();
    // The stretches 2 and 3 share the width: a background 332 pixels wide leaves 300 after the
    // margins and the spacing, split into 120 for the media and 180 for the rest. Below that the
    // media keeps its minimum of 120 and the right side gives way.
    auto* row = new QHBoxLayout(p.background);
    row->setContentsMargins(10, 10, 12, 10);
    row->setSpacing(10);
    p.media->setMinimumWidth(120);
    row->addWidget(p.media, 2);
    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    right->addLayout(titleRow(p, false));
    right->addWidget(p.body, 1);
    right->addWidget(p.action);
    row->addLayout(right, 3);
    return p.view;
}

NativeAdContainerView* folderLayout() {
    Parts p = makeParts();
    auto* c = column(p);
    // The arrangement is that of mediumLayout with the media above the title and a minimum height
    // of 96 against 80.
    p.media->setMinimumHeight(96);
    c->addWidget(p.media, 1);
    c->addLayout(titleRow(p, false));
    auto* foot = new QHBoxLayout;
    foot->addWidget(p.body, 1);
    foot->addWidget(p.action);
    c->addLayout(foot);
    return p.view;
}

} // namespace

namespace NativeAdLayouts {

// Type 4 and any number outside 0 to 3 get the folder layout, so load knows each name returned
// here. setUpNativeAdView takes types below 2 as small, so renumbering must keep that split.
QString nameForType(int type) {
    switch (type) {
    case 0:
        return QStringLiteral("SmallNativeAdView");
    case 1:
        return QStringLiteral("SmallNativeAdViewUpbutton");
    case 2:
        return QStringLiteral("NativeAdView");
    case 3:
        return QStringLiteral("CustomNativeAdView");
    default:
        return QStringLiteral("CustomFolderNativeAdView");
    }
}

// The result is null when the name is none of the five; the comparison is case-sensitive.
NativeAdContainerView* load(const QString& name) {
    NativeAdContainerView* view = nullptr;
    if (name == QLatin1String("SmallNativeAdView"))
        view = smallLayout(false);
    else if (name == QLatin1String("SmallNativeAdViewUpbutton"))
        view = smallLayout(true);
    else if (name == QLatin1String("NativeAdView"))
        view = mediumLayout();
    else if (name == QLatin1String("CustomNativeAdView"))
        view = sideBySideLayout();
    else if (name == QLatin1String("CustomFolderNativeAdView"))
        view = folderLayout();
    if (view)
        view->setObjectName(name);
    return view;
}

} // namespace NativeAdLayouts
