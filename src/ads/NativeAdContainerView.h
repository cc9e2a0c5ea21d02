#pragma once

#include "components/AdsComponent.h"

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

class StarRatingView;

// A picture view: the picture fitted into its frame, corners rounded.
class ImageView : public QWidget {
    Q_OBJECT
public:
    explicit ImageView(QWidget* parent = nullptr, double cornerRadius = 0);
    void setImage(const QImage& image);
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    double radius_;
};

// The application's native advertisement view: the component's view with its
// background, the "Ad" badge and the rating views.
class NativeAdContainerView : public NativeAdView {
    Q_OBJECT
public:
    explicit NativeAdContainerView(QWidget* parent = nullptr);

    QPointer<QWidget> viewBackGround;
    QPointer<QLabel> labelAd;
    QPointer<QLabel> lblRating;
    QPointer<ImageView> imgRating;
    QPointer<StarRatingView> ratingView;

    // Typed views of the asset slots the layouts fill.
    QLabel* headlineLabel() const { return qobject_cast<QLabel*>(headlineView.data()); }
    QLabel* bodyLabel() const { return qobject_cast<QLabel*>(bodyView.data()); }
    QLabel* advertiserLabel() const { return qobject_cast<QLabel*>(advertiserView.data()); }
    QPushButton* callToActionButton() const {
        return qobject_cast<QPushButton*>(callToActionView.data());
    }
    ImageView* iconImageView() const { return qobject_cast<ImageView*>(iconView.data()); }
    MediaView* media() const { return qobject_cast<MediaView*>(mediaView.data()); }
};

// The native layouts by name ("SmallNativeAdView", "SmallNativeAdViewUpbutton",
// "NativeAdView", "CustomNativeAdView", "CustomFolderNativeAdView"); nullptr for
// any other name.
namespace NativeAdLayouts {
NativeAdContainerView* load(const QString& name);
QString nameForType(int type);
} // namespace NativeAdLayouts
