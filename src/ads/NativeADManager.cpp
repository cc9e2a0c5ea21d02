/*
 * Shows native advertisements in a host's container and colours them from the remote settings.
 * setUpNativeAdView builds and places a layout with shimmering slots; loadNativeAd then starts a
 * request whose answer reaches received or failed, and both end by calling the stored completion.
 * The two steps share nativeAdView and isSmallNative, so the set-up has to come first for the
 * advertisement to land in the placed layout. A host can refill the view through fillAgain, which
 * touches no manager state.
 */
#include "NativeADManager.h"

#include "AdHooks.h"
#include "NativeAdContainerView.h"
#include "settings/RemoteSettings.h"
#include "ui/StarRatingView.h"
#include "components/AdsComponent.h"
#include "components/Shimmer.h"
#include "platform/Log.h"

#include <QVBoxLayout>
#include <limits>

bool nativeAdIsSmall = false;

// For "#064B4B" the loop builds 0x064B4B, which splits into red 6, green 75 and blue 75. Only the
// low 24 bits count: "FF064B4B" gives the same colour, and the short form "FFF" is read as
// 0x000FFF, not as white.
QColor adColor(const QString& text) {
    QString digits = text.trimmed();
    digits.remove(QLatin1Char('#'));
    quint64 v = 0;
    for (const QChar c : digits) {
        const int d = c.isDigit()                                        ? c.unicode() - '0'
                      : (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ? c.unicode() - 'a' + 10
                      : (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ? c.unicode() - 'A' + 10
                                                                         : -1;
        if (d < 0)
            break;
        // A number too large for 64 bits reads as the largest, as a scanner does.
        if (v > (std::numeric_limits<quint64>::max() >> 4)) {
            // With all bits set the three low bytes are 255, so the result is white. The test
            // comes before the shift, which would otherwise push the top bits out.
            v = std::numeric_limits<quint64>::max();
            break;
        }
        v = (v << 4) | quint64(d);
    }
    return QColor(int((v >> 16) & 0xFF), int((v >> 8) & 0xFF), int(v & 0xFF));
}

// The fallback covers an absent member only. One that is present but unreadable, such as "red",
// goes through adColor and gives black.
QColor adColorOr(const std::optional<QString>& member, const char* fallback) {
    return adColor(member ? *member : QString::fromLatin1(fallback));
}

NativeADManager::NativeADManager() = default;

NativeADManager::~NativeADManager() = default;

NativeADManager& NativeADManager::shared() {
    static NativeADManager manager;
    return manager;
}

void NativeADManager::reset() {
    adLoader.reset();
    // A view inside a container belongs to that container and is left to it; only one without a
    // parent is deleted here.
    if (nativeAdView && !nativeAdView->parentWidget())
        delete nativeAdView.data();
    nativeAdView = nullptr;
    // A callable that does nothing, since received and failed call it untested and an empty
    // std::function would throw.
    adCompletion = [](bool, NativeAdContainerView*, std::shared_ptr<NativeAd>) {};
    isSmallNative = true;
}

// The QPointer turns null by itself when the container that owns the view is destroyed. A view
// created here is remembered, so the next call returns the same one.
NativeAdContainerView* NativeADManager::currentView() {
    // None set up yet, or its host is gone: an empty view stands in; the host completion
    // deletes it when no container takes it.
    if (!nativeAdView)
        nativeAdView = new NativeAdContainerView;
    return nativeAdView;
}

void NativeADManager::applyColors(NativeAdContainerView* view, int type) {
    const RemoteSettings& r = RemoteSettings::shared();
    const QColor buttonBackground = adColorOr(r.nativeAdButtonBackgroundColor, "#064B4B");
    const QColor background = adColorOr(r.nativeAdBackgroundColor, "#E3E3E3");
    const QColor text = adColorOr(r.nativeAdTextColor, "#000000");
    const QColor buttonText = adColorOr(r.nativeAdButtonTextColor, "#FFFFFF");
    if (type <= 2 && view->ratingView)
        view->ratingView->setTintColor(buttonBackground);
    if (view->viewBackGround) {
        QPalette palette = view->viewBackGround->palette();
        palette.setColor(QPalette::Window, background);
        view->viewBackGround->setPalette(palette);
    }
    for (QLabel* label : {view->headlineLabel(), view->lblRating.data(), view->bodyLabel()})
        if (label) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, text);
            label->setPalette(palette);
        }
    if (QPushButton* button = view->callToActionButton())
        button->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                           " border-radius: 8px; padding: 6px 14px; }")
                .arg(buttonText.name(), buttonBackground.name()));
}

namespace {

template <class T> bool is(QWidget* w) {
    return qobject_cast<T*>(w) != nullptr;
}

// The placeholder parts in the order they are shown or hidden; `withImgRating` says
// whether the rating picture is among them.
QList<QWidget*> placeholderSlots(NativeAdContainerView* v, bool small, bool withImgRating) {
    QList<QWidget*> parts;
    parts << v->labelAd.data();
    if (small) {
        parts << v->lblRating.data();
        if (withImgRating)
            parts << v->imgRating.data();
        parts << v->ratingView.data();
    }
    if (is<QLabel>(v->advertiserView))
        parts << v->advertiserView.data();
    parts << v->mediaView.data();
    if (is<QLabel>(v->headlineView))
        parts << v->headlineView.data();
    if (is<QLabel>(v->bodyView))
        parts << v->bodyView.data();
    if (is<QPushButton>(v->callToActionView))
        parts << v->callToActionView.data();
    if (is<ImageView>(v->iconView))
        parts << v->iconView.data();
    if (is<ImageView>(v->starRatingView))
        parts << v->starRatingView.data();
    parts.removeAll(nullptr);
    return parts;
}

// A rating of 4.5 reads "4.5" and 4.0 reads "4"; for an absent one received also hides the label.
QString ratingText(const std::optional<double>& rating) {
    return rating ? QString::number(*rating) : QStringLiteral("0");
}

// Text or picture set, slot hidden when the asset is absent.
void fillAssets(NativeAdContainerView* v, const NativeAd& ad) {
    // Absence decides, not emptiness: a body that is present but has no text leaves its label
    // shown and blank.
    if (QLabel* body = v->bodyLabel()) {
        body->setText(ad.body.value_or(QString()));
        body->setHidden(!ad.body);
    }
    if (QPushButton* action = v->callToActionButton()) {
        action->setText(ad.callToAction.value_or(QString()));
        action->setHidden(!ad.callToAction);
        // The whole advertisement takes the tap, the button included.
        action->setAttribute(Qt::WA_TransparentForMouseEvents);
        action->setFocusPolicy(Qt::NoFocus);
    }
    if (ImageView* icon = v->iconImageView()) {
        icon->setImage(ad.icon);
        icon->setHidden(ad.icon.isNull());
    }
}

} // namespace

void NativeADManager::placeInContainer(QWidget* container, QWidget* view) {
    // The view fills the container, however its height constraint changes later.
    auto* fill = qobject_cast<QVBoxLayout*>(container->layout());
    if (!fill) {
        // A widget holds one layout at a time, so another kind has to go first. Deleting it leaves
        // its widgets, which the loop below removes.
        delete container->layout();
        fill = new QVBoxLayout(container);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    for (QWidget* child : container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child != view) {
            // Hidden at once so that it takes no room in the layout, but deleted from the event
            // loop, so that a call still running in the child can finish.
            child->hide();
            child->deleteLater();
        }
    view->setGeometry(container->rect());
    fill->addWidget(view);
    view->show();
    // Clear background; the container's size comes from its constraint alone.
    container->setAutoFillBackground(false);
}

void NativeADManager::setUpNativeAdView(QWidget* container, int type) {
    isSmallNative = type < 2;
    NativeAdContainerView* view = NativeAdLayouts::load(NativeAdLayouts::nameForType(type));
    if (!view)
        return;
    nativeAdView = view;
    applyColors(view, type);
    placeInContainer(container, view);
    Shimmer::setStyle({QColor(Qt::gray), QColor(Qt::gray), std::nullopt});
    // The outer layout goes first because it sizes the background, whose own layout then places
    // the parts. Otherwise the slots could still have their old geometry when the shimmer starts.
    if (QLayout* layout = view->layout())
        layout->activate();
    if (view->viewBackGround && view->viewBackGround->layout())
        view->viewBackGround->layout()->activate();
    for (QWidget* slot : placeholderSlots(view, isSmallNative, true))
        Shimmer::show(slot, 250);
}

// Storing the new loader destroys the previous one, and the new completion replaces the old, so
// the manager tracks one request at a time.
void NativeADManager::loadNativeAd(QWidget* root, Completion completion) {
    auto loader = std::make_unique<NativeAdLoader>(&adsComponent(),
                                                   RemoteSettings::shared().nativeAdUnit, root);
    loader->didReceive = [this](NativeAdLoader* l, std::shared_ptr<NativeAd> ad) {
        received(l, std::move(ad));
    };
    loader->didFail = [this](NativeAdLoader* l, QString error) { failed(l, error); };
    loader->load();
    adLoader = std::move(loader);
    adCompletion = std::move(completion);
}

void NativeADManager::received(NativeAdLoader*, std::shared_ptr<NativeAd> ad) {
    // An empty headline counts as a failure, while an absent one goes on and shows blank text. The
    // completion gets a new view and a blank advertisement, so its pointers are not null on
    // failure either.
    if (ad->headline && ad->headline->isEmpty()) {
        adCompletion(false, new NativeAdContainerView, std::make_shared<NativeAd>());
        return;
    }
    NativeAdContainerView* v = currentView();
    if (QLabel* headline = v->headlineLabel())
        headline->setText(ad->headline.value_or(QString()));
    if (MediaView* media = v->media())
        media->setMediaContent(ad->media);
    // In the other layouts titleRow has hidden the rating, and setHidden(false) here would bring
    // it back.
    if (isSmallNative) {
        if (v->lblRating) {
            v->lblRating->setText(ratingText(ad->starRating));
            v->lblRating->setHidden(!ad->starRating);
        }
        if (v->ratingView) {
            v->ratingView->setSpacing(0.5);
            v->ratingView->setValue(ad->starRating.value_or(0));
            v->ratingView->setHidden(!ad->starRating);
        }
    }
    fillAssets(v, *ad);
    v->setNativeAd(ad);
    for (QWidget* slot : placeholderSlots(v, isSmallNative, false))
        Shimmer::hide(slot, 250);
    adCompletion(true, v, ad);
}

void NativeADManager::failed(NativeAdLoader* loader, const QString& error) {
    Log::line(loader->description() + QStringLiteral(" failed with error: ") + error);
    adCompletion(false, new NativeAdContainerView, std::make_shared<NativeAd>());
}

void NativeADManager::fillAgain(NativeAdContainerView* v, std::shared_ptr<NativeAd> registered,
                                bool small) {
    const NativeAd& ad = *registered;
    if (v->labelAd) {
        v->labelAd->setStyleSheet(
            QStringLiteral("QLabel { border: 1px solid gray; border-radius: 4px; color: black; }"));
    }
    if (small && v->lblRating) {
        QPalette palette = v->lblRating->palette();
        palette.setColor(QPalette::WindowText, Qt::gray);
        v->lblRating->setPalette(palette);
        v->lblRating->setText(ratingText(ad.starRating));
    }
    // The small layouts keep their media view hidden, so it is not refreshed for them.
    if (!small)
        if (MediaView* media = v->media())
            media->setMediaContent(ad.media);
    if (QLabel* headline = v->headlineLabel()) {
        headline->setText(ad.headline.value_or(QString()));
        headline->setHidden(!ad.headline);
    }
    fillAssets(v, ad);
    // This has to stay last: `ad` refers to the object `registered` keeps alive, and the move
    // gives that hold away.
    v->setNativeAd(std::move(registered));
}
