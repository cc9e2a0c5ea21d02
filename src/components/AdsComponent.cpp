/*
 * Draws banners, native advertisements and their media slot, turns clicks into opened targets, and
 * carries load requests to an ads component. A banner's load() hands the view itself to the
 * component, which answers through receive() or fail(), and these pass the outcome on to the
 * delegate. The first visible paint after receive() reports the impression, and a click runs the
 * opener that came with the picture. The native loader works through callbacks instead of a
 * delegate. Views and loaders that may be destroyed before an answer arrives are captured as
 * QPointer and checked before use.
 */
#include "AdsComponent.h"

#include "platform/Dispatch.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

// Native views

NativeAdView::NativeAdView(QWidget* parent) : QWidget(parent) {}

void NativeAdView::mousePressEvent(QMouseEvent* event) {
    // Taken, so the release comes here too, wherever on the advertisement it began.
    event->setAccepted(nativeAd_ != nullptr);
}

// Opens the target on release, not on press, so dragging off the view before letting go cancels
// the click.
void NativeAdView::mouseReleaseEvent(QMouseEvent* event) {
    if (nativeAd_ && nativeAd_->open && rect().contains(event->position().toPoint()))
        nativeAd_->open();
    QWidget::mouseReleaseEvent(event);
}

MediaView::MediaView(QWidget* parent) : QWidget(parent) {}

void MediaView::setMediaContent(const QImage& picture) {
    picture_ = picture;
    update();
}

void MediaView::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    p.setClipPath(clip);
    // Aspect fill: the picture covers the slot, centred, its overflow cut.
    const QSizeF scaled =
        QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    // The offsets go negative on the side that overflows: a 100 x 50 picture in a 60 x 60 slot
    // scales to 120 x 60 and starts at x = -30, so the clip cuts 30 from each end.
    const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2,
                        scaled.width(), scaled.height());
    p.drawImage(target, picture_);
}

// Banner

BannerView::BannerView(AdsComponent* component, QSize size, QWidget* parent)
    : QWidget(parent), component_(component) {
    resize(size);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("Advertisement"));
}

QSize BannerView::anchoredAdaptivePortraitSize(int width) {
    // A strip about 15 % as tall as it is wide, within the usual 50 to 90 points.
    const int height = std::clamp(int(std::lround(width * 0.15)), 50, 90);
    // Widths of 320, 400 and 800 give 48, 60 and 120 before the clamp, hence heights of 50, 60 and
    // 90. A negative width becomes 0 but still gets the least height.
    return QSize(std::max(width, 0), height);
}

QSize BannerView::anchoredAdaptiveSizeForCurrentOrientation(int width) {
    // The phone window only stands upright.
    return anchoredAdaptivePortraitSize(width);
}

bool BannerView::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange && parentWidget()) {
        // The filter reports later resizes of the new container; its present width is taken over
        // at once, since it may already have been laid out.
        parentWidget()->installEventFilter(this);
        followContainerWidth();
    }
    return QWidget::event(event);
}

bool BannerView::eventFilter(QObject* watched, QEvent* event) {
    // A former parent keeps the filter installed, so the comparison with the current parent is
    // what makes its resizes count for nothing.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        followContainerWidth();
    return QWidget::eventFilter(watched, event);
}

void BannerView::followContainerWidth() {
    // A screen lays its banner area out after asking for the banner: the strip keeps
    // the container's width and the adaptive height for it.
    const int width = parentWidget()->width();
    // A container not yet laid out, or one whose height alone changed, stops here, so the delegate
    // hears of real width changes only.
    if (width <= 0 || width == this->width())
        return;
    resize(anchoredAdaptiveSizeForCurrentOrientation(width));
    // Before a picture has arrived the strip changes size silently.
    if (!picture_.isNull() && delegate)
        delegate->bannerViewDidChangeSize(this);
}

// Without a component nothing happens at all: the delegate gets neither an advertisement nor a
// failure.
void BannerView::load() {
    if (component_)
        component_->loadBanner(this);
}

// Stores everything before telling the delegate, which may therefore read picture() in its
// callback. Each call arms the impression again, so a refreshed banner is counted anew.
void BannerView::receive(const QImage& picture, std::function<void()> open) {
    picture_ = picture;
    open_ = std::move(open);
    impressionPending_ = true;
    update();
    if (delegate)
        delegate->bannerViewDidReceiveAd(this);
}

// A picture received earlier stays in place and clickable, because a failure touches only the
// delegate.
void BannerView::fail(const QString& error) {
    if (delegate)
        delegate->bannerViewDidFailToReceiveAd(this, error);
}

void BannerView::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 6, 6);
    p.setClipPath(clip);
    // Unlike the media slot, the banner stretches its picture to the strip, whatever its
    // proportions.
    p.drawImage(QRectF(rect()), picture_);
    // An impression counts once the advertisement has been drawn where it can be seen.
    if (impressionPending_ && isVisible()) {
        // Cleared before the report is dispatched, so further repaints do not count the same
        // advertisement again.
        impressionPending_ = false;
        QPointer<BannerView> self(this);
        Dispatch::onMain([self] {
            if (self && self->delegate)
                self->delegate->bannerViewDidRecordImpression(self);
        });
    }
}

void BannerView::mousePressEvent(QMouseEvent* event) {
    // With nothing to open the press is left unaccepted, and Qt offers it to the parent widget.
    event->setAccepted(bool(open_));
}

void BannerView::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (!open_ || !rect().contains(event->position().toPoint()))
        return;
    // Told before the opener runs, so the delegate can prepare while the app still has the focus.
    if (delegate)
        delegate->bannerViewWillPresentScreen(this);
    open_();
    // The advertiser's page opens in the browser; the "screen" is over once the app is
    // the active one again.
    QPointer<BannerView> self(this);
    auto finish = [self] {
        if (self && self->delegate) {
            self->delegate->bannerViewWillDismissScreen(self);
            self->delegate->bannerViewDidDismissScreen(self);
        }
    };
    if (QGuiApplication::applicationState() != Qt::ApplicationActive) {
        finish();
        return;
    }
    // One object per click, serving as the connection's context and as the mark that the screen is
    // still open. As a child of the banner it goes with it, which also drops the connection.
    auto* watch = new QObject(this);
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, watch,
                     [watch, finish, left = false](Qt::ApplicationState state) mutable {
                         // Becoming active counts only after the app has been inactive: a change
                         // to inactive sets `left`, and the next change to active ends the screen.
                         if (state != Qt::ApplicationActive) {
                             left = true;
                             return;
                         }
                         if (!left)
                             return;
                         finish();
                         watch->deleteLater();
                     });
    // A browser that never takes the focus (or none at all) still ends the screen.
    Dispatch::onMainAfter(3000, [self, watch = QPointer<QObject>(watch), finish] {
        // If the return to the app has already ended the screen, the watch is gone, and the
        // delegate is not told a second time.
        if (!watch)
            return;
        watch->deleteLater();
        finish();
    });
}

// Native loader

NativeAdLoader::NativeAdLoader(AdsComponent* component, QString adUnitID,
                               QWidget* rootViewController)
    : component_(component), unit_(std::move(adUnitID)), root_(rootViewController) {}

QString NativeAdLoader::description() const {
    return QStringLiteral("NativeAdLoader");
}

void NativeAdLoader::load() {
    QPointer<NativeAdLoader> self(this);
    // Needs a component: unlike the banner's load(), this one uses the pointer unchecked.
    component_->requestNative(
        unit_, [self](std::shared_ptr<NativeAd> ad, std::optional<QString> error) {
            if (!self)
                return;
            // An answer with neither advertisement nor error counts as a failure and gets a text
            // of its own.
            if (error || !ad) {
                if (self->didFail)
                    self->didFail(self, error.value_or(QStringLiteral("no advertisement")));
                return;
            }
            if (self->didReceive)
                self->didReceive(self, std::move(ad));
        });
}

// No server

QString NoAdsComponent::errorText() {
    return QStringLiteral("No ad available");
}

void NoAdsComponent::requestInterstitial(const QString&, FullScreenCallback done) {
    // The refusal goes through the dispatcher like a real answer, so callers need no separate path
    // for a missing server.
    Dispatch::onMain([done] { done(nullptr, errorText()); });
}

void NoAdsComponent::requestAppOpen(const QString&, FullScreenCallback done) {
    Dispatch::onMain([done] { done(nullptr, errorText()); });
}

void NoAdsComponent::loadBanner(BannerView* view) {
    // Held weakly, as the banner may be destroyed before the refusal is delivered.
    QPointer<BannerView> target(view);
    Dispatch::onMain([target] {
        if (target)
            target->fail(errorText());
    });
}

void NoAdsComponent::requestNative(const QString&, NativeCallback done) {
    Dispatch::onMain([done] { done(nullptr, errorText()); });
}
