#include "AdsComponent.h"

#include "platform/Dispatch.h"

QString NoAdsComponent::errorText() { return QStringLiteral("No ad available"); }

void NoAdsComponent::requestInterstitial(const QString&, FullScreenCallback done) {
    Dispatch::onMain([done] { done(nullptr, errorText()); });
}

void NoAdsComponent::requestAppOpen(const QString&, FullScreenCallback done) {
    Dispatch::onMain([done] { done(nullptr, errorText()); });
}

void NoAdsComponent::requestBanner(const QString&, int, ViewCallback done) {
    Dispatch::onMain([done] { done(nullptr, errorText()); });
}

void NoAdsComponent::requestNative(const QString&, bool, ViewCallback done) {
    Dispatch::onMain([done] { done(nullptr, errorText()); });
}
