#include "ads/AdHooks.h"
#include "app/AppDelegate.h"
#include "cli/CommandLine.h"
#include "components/AdsComponent.h"
#include "components/ConnectivityMonitor.h"
#include "components/RemoteConfigClient.h"
#include "components/Services.h"
#include "documents/DocumentScreens.h"
#include "idphoto/IdPhotoScreens.h"
#include "platform/Log.h"
#include "platform/PhotoLibrary.h"
#include "platform/Preferences.h"
#include "platform/ShareSheet.h"
#include "qrcreate/QRCreateScreens.h"
#include "signatures/SignatureScreens.h"
#include "templates/TemplateScreens.h"

#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

namespace {

bool displayAvailable() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

int runCommandLine(int argc, char** argv) {
    // Command-line jobs paint on QImage with QPainter and draw no text, which needs no
    // platform plugin and no font database: a core application starts several times faster.
    QCoreApplication app(argc, argv);
    // Standard output carries the job's result alone.
    Log::setEchoToStderr(true);
    // The raw bytes, not QCoreApplication::arguments(), which has already replaced what is
    // not UTF-8.
    return CommandLine::run(argc, argv);
}

int runApp(int argc, char** argv) {
    if (!displayAvailable()) {
        std::fputs("velunor: no display found, so the app window cannot open.\n"
                   "  Run it under a virtual display:  xvfb-run -a ./run\n"
                   "  Or use a command-line job:        ./run help\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velunor"));

    NoAdsComponent noAds;
    setAdsComponent(&noAds);
    Services services;
    services.preferences = &Preferences::standard();
    services.remoteConfig = &RemoteConfigClient::shared();
    services.ads = &noAds;
    FolderPhotoLibrary photoLibrary;
    services.photoLibrary = &photoLibrary;
    DesktopShareSheet shareSheet;
    services.shareSheet = &shareSheet;
    services.makeConnectivityMonitor = [] { return SystemConnectivityMonitor::create(); };
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { Preferences::standard().flush(); });

    registerShellScreens();
    registerDocumentScreens();
    registerTemplateScreens();
    registerQRCreateScreens();
    registerSignatureScreens();
    registerIdPhotoScreens();
    AppDelegate appDelegate;
    appDelegate.didFinishLaunching();
    SceneDelegate scene(&services);
    scene.sceneWillConnect();
    scene.sceneWillEnterForeground();
    scene.sceneDidBecomeActive();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    CommandLine::registerBuiltInCommands();
    if (argc > 1 && CommandLine::wantsCommandLine(argv[1]))
        return runCommandLine(argc, argv);
    return runApp(argc, argv);
}
