#pragma once

#include "platform/Screen.h"

#include <QPointer>

class LottieView;
class ActivityIndicatorView;
class RemoteConfigClient;

// Plays the splash animation while the remote configuration is fetched, gives
// the app-open advertisement its chance, checks the connection and routes.
class SplashVC : public Screen {
    Q_OBJECT
public:
    SplashVC();

    void awakeFromStoryboard() override;
    void viewDidLoad() override;
    void viewWillAppear() override;

    QPointer<QWidget> AnimationImageView;
    LottieView* animationView = nullptr;
    QPointer<QWidget> LoaderView;
    ActivityIndicatorView* activityIndicator = nullptr;
    RemoteConfigClient* remoteConfig = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void fetchCompleted(bool success);
    void checkConnectivity();
    void route();
};
