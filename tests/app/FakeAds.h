#pragma once

#include "components/AdsComponent.h"
#include "platform/Dispatch.h"

#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

// An ads component under the test's control: interstitials the test dismisses
// by hand, banners filled on request; app-open and native requests always fail.
class FakeAds : public AdsComponent {
public:
    class Ad : public FullScreenAd {
    public:
        explicit Ad(FakeAds* owner) : owner_(owner) {}
        void present(QWidget*, std::function<void()> dismissed,
                     std::function<void(QString)>) override {
            owner_->presented++;
            owner_->dismiss = std::move(dismissed);
        }

    private:
        FakeAds* owner_;
    };

    bool fill = true;
    int requests = 0;
    int presented = 0;
    std::function<void()> dismiss;

    void requestInterstitial(const QString&, FullScreenCallback done) override {
        ++requests;
        const bool ok = fill;
        Dispatch::onMain([this, ok, done] {
            if (ok)
                done(std::make_shared<Ad>(this), std::nullopt);
            else
                done(nullptr, QStringLiteral("no fill"));
        });
    }
    // An app-open advertisement the test closes by hand.
    class AppOpenAd : public FullScreenAd {
    public:
        explicit AppOpenAd(FakeAds* owner) : owner_(owner) {}
        void present(QWidget*, std::function<void()> dismissed,
                     std::function<void(QString)>) override {
            owner_->appOpenPresented++;
            owner_->appOpenDismiss = std::move(dismissed);
        }

    private:
        FakeAds* owner_;
    };
    int appOpenRequests = 0;
    int appOpenPresented = 0;
    // With `holdAppOpen`, app-open requests wait for `answerAppOpen` (an advertisement
    // still loading); otherwise they fail with "no fill".
    bool holdAppOpen = false;
    FullScreenCallback pendingAppOpen;
    std::function<void()> appOpenDismiss;
    void requestAppOpen(const QString&, FullScreenCallback done) override {
        ++appOpenRequests;
        if (holdAppOpen) {
            pendingAppOpen = std::move(done);
            return;
        }
        Dispatch::onMain([done] { done(nullptr, QStringLiteral("no fill")); });
    }
    void answerAppOpen() {
        auto done = std::move(pendingAppOpen);
        pendingAppOpen = nullptr;
        if (done)
            done(std::make_shared<AppOpenAd>(this), std::nullopt);
    }
    // With `bannerHeight` above 0, banners arrive as a flat picture of that height.
    int bannerHeight = 0;
    void loadBanner(BannerView* view) override {
        QPointer<BannerView> target(view);
        const int height = bannerHeight;
        Dispatch::onMain([target, height] {
            if (!target)
                return;
            if (height <= 0) {
                target->fail(QStringLiteral("no fill"));
                return;
            }
            target->setObjectName(QStringLiteral("fakeBanner"));
            target->resize(target->width(), height);
            QImage picture(target->size(), QImage::Format_ARGB32_Premultiplied);
            picture.fill(QColor(0xDD, 0xDE, 0xE8));
            target->receive(picture, {});
        });
    }
    void requestNative(const QString&, NativeCallback done) override {
        Dispatch::onMain([done] { done(nullptr, QStringLiteral("no fill")); });
    }
};
