#pragma once

#include <QImage>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AdsComponent;

// A full-screen advertisement handed out by the ads component.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    // Presents over `root`; exactly one of the callbacks runs afterwards.
    virtual void present(QWidget* root, std::function<void()> dismissed,
                         std::function<void(QString error)> failedToPresent) = 0;
};

// What a native advertisement carries. An asset the server did not send is absent
// (a headline sent as "" is present and empty).
struct NativeAd {
    std::optional<QString> headline, body, callToAction, advertiser;
    QImage icon;
    QImage media;
    bool mediaHasVideo = false;
    std::optional<double> starRating;
    QUrl target;
    // Opens the target (set by the component that made the advertisement).
    std::function<void()> open;
};

// The component's native advertisement view: the asset slots the layout fills
// and the advertisement registered with it. A click anywhere opens its target.
class NativeAdView : public QWidget {
    Q_OBJECT
public:
    explicit NativeAdView(QWidget* parent = nullptr);

    QPointer<QWidget> headlineView, bodyView, callToActionView, iconView, mediaView, advertiserView,
        starRatingView;

    void setNativeAd(std::shared_ptr<NativeAd> ad) { nativeAd_ = std::move(ad); }
    const std::shared_ptr<NativeAd>& nativeAd() const { return nativeAd_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<NativeAd> nativeAd_;
};

// The media slot: a picture filling its frame.
class MediaView : public QWidget {
    Q_OBJECT
public:
    explicit MediaView(QWidget* parent = nullptr);
    void setMediaContent(const QImage& picture);
    const QImage& mediaContent() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

// Receives what happens to a banner view, as the ads component reports it.
class BannerViewDelegate {
public:
    virtual ~BannerViewDelegate() = default;
    virtual void bannerViewDidReceiveAd(class BannerView* view) = 0;
    virtual void bannerViewDidFailToReceiveAd(BannerView* view, const QString& error) = 0;
    virtual void bannerViewDidRecordImpression(BannerView* view) = 0;
    virtual void bannerViewWillPresentScreen(BannerView* view) = 0;
    virtual void bannerViewWillDismissScreen(BannerView* view) = 0;
    virtual void bannerViewDidDismissScreen(BannerView* view) = 0;
    // The banner took a new adaptive size because its container's width changed.
    virtual void bannerViewDidChangeSize(BannerView*) {}
};

// A banner strip: made for a width, loaded by unit identifier, filled by the
// component with a picture and a target address.
class BannerView : public QWidget {
    Q_OBJECT
public:
    BannerView(AdsComponent* component, QSize size, QWidget* parent = nullptr);

    // The banner size for a width in portrait, and for the window's current orientation.
    static QSize anchoredAdaptivePortraitSize(int width);
    static QSize anchoredAdaptiveSizeForCurrentOrientation(int width);

    QString adUnitID;
    QPointer<QWidget> rootViewController;
    BannerViewDelegate* delegate = nullptr;

    void load();

    // The component's side.
    void receive(const QImage& picture, std::function<void()> open);
    void fail(const QString& error);
    const QImage& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followContainerWidth();

    AdsComponent* component_;
    QImage picture_;
    std::function<void()> open_;
    bool impressionPending_ = false;
};

// Asks the component for one native advertisement.
class NativeAdLoader : public QObject {
    Q_OBJECT
public:
    NativeAdLoader(AdsComponent* component, QString adUnitID, QWidget* rootViewController);

    std::function<void(NativeAdLoader*, std::shared_ptr<NativeAd>)> didReceive;
    std::function<void(NativeAdLoader*, QString error)> didFail;

    void load();
    QString description() const;
    const QString& adUnitID() const { return unit_; }

private:
    AdsComponent* component_;
    QString unit_;
    QPointer<QWidget> root_;
};

// The mobile advertising component: requests by unit identifier, answered
// asynchronously on the main thread with an advertisement or an error.
class AdsComponent {
public:
    using FullScreenCallback =
        std::function<void(std::shared_ptr<FullScreenAd> ad, std::optional<QString> error)>;
    using NativeCallback =
        std::function<void(std::shared_ptr<NativeAd> ad, std::optional<QString> error)>;
    virtual ~AdsComponent() = default;
    virtual void requestInterstitial(const QString& unitId, FullScreenCallback done) = 0;
    virtual void requestAppOpen(const QString& unitId, FullScreenCallback done) = 0;
    // Fills `view` (its unit and size set) with `receive` or `fail`, later.
    virtual void loadBanner(BannerView* view) = 0;
    virtual void requestNative(const QString& unitId, NativeCallback done) = 0;
};

// The ad source with no server: every request fails with a clear error.
class NoAdsComponent : public AdsComponent {
public:
    void requestInterstitial(const QString& unitId, FullScreenCallback done) override;
    void requestAppOpen(const QString& unitId, FullScreenCallback done) override;
    void loadBanner(BannerView* view) override;
    void requestNative(const QString& unitId, NativeCallback done) override;
    static QString errorText();
};
