#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

// A full-screen advertisement handed out by the ads component.
class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    // Presents over `root`; exactly one of the callbacks runs afterwards.
    virtual void present(QWidget* root, std::function<void()> dismissed,
                         std::function<void(QString error)> failedToPresent) = 0;
};

// The mobile advertising component: requests by unit identifier, answered
// asynchronously on the main thread with an advertisement or an error.
class AdsComponent {
public:
    using FullScreenCallback =
        std::function<void(std::shared_ptr<FullScreenAd> ad, std::optional<QString> error)>;
    virtual ~AdsComponent() = default;
    virtual void requestInterstitial(const QString& unitId, FullScreenCallback done) = 0;
    virtual void requestAppOpen(const QString& unitId, FullScreenCallback done) = 0;
    // A banner view of `width` points, or an error.
    using ViewCallback = std::function<void(QWidget* view, std::optional<QString> error)>;
    virtual void requestBanner(const QString& unitId, int width, ViewCallback done) = 0;
    virtual void requestNative(const QString& unitId, bool small, ViewCallback done) = 0;
};

// The only ad source on the desktop for now: every request fails with a clear error.
class NoAdsComponent : public AdsComponent {
public:
    void requestInterstitial(const QString& unitId, FullScreenCallback done) override;
    void requestAppOpen(const QString& unitId, FullScreenCallback done) override;
    void requestBanner(const QString& unitId, int width, ViewCallback done) override;
    void requestNative(const QString& unitId, bool small, ViewCallback done) override;
    static QString errorText();
};
