#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class NativeAdContainerView;
class NativeAdLoader;
class QWidget;
struct NativeAd;

// The height class last asked for by a native host.
extern bool nativeAdIsSmall;

// A colour text of "adColors": white space and line ends trimmed, every "#"
// dropped, the leading hex digits read as one number (0, black, when there are none).
QColor adColor(const QString& text);
// The member's colour when the remote settings have it, else `fallback` ("#064B4B").
QColor adColorOr(const std::optional<QString>& member, const char* fallback);

// Loads native advertisements into the application's layouts. Process-wide.
class NativeADManager {
public:
    using Completion = std::function<void(bool success, NativeAdContainerView* view,
                                          std::shared_ptr<NativeAd> ad)>;
    static NativeADManager& shared();
    ~NativeADManager();

    std::unique_ptr<NativeAdLoader> adLoader;
    // The layout of the latest set-up; none (an empty view when needed) before the first.
    QPointer<NativeAdContainerView> nativeAdView;
    Completion adCompletion = [](bool, NativeAdContainerView*, std::shared_ptr<NativeAd>) {};
    bool isSmallNative = true;

    // Puts the layout of `type` (0 to 4) into `container`, with placeholders shimmering.
    void setUpNativeAdView(QWidget* container, int type);
    void loadNativeAd(QWidget* root, Completion completion);

    // The fill a host makes once the advertisement is handed over.
    static void fillAgain(NativeAdContainerView* view, std::shared_ptr<NativeAd> ad, bool small);
    static void applyColors(NativeAdContainerView* view, int type);
    static void placeInContainer(QWidget* container, QWidget* view);
    // Back to the start state (a new process, for tests).
    void reset();

private:
    NativeADManager();
    void received(NativeAdLoader* loader, std::shared_ptr<NativeAd> ad);
    void failed(NativeAdLoader* loader, const QString& error);
    NativeAdContainerView* currentView();
};
