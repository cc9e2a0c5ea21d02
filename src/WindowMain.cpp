#include "ads/AdHooks.h"
#include "app/AppDelegate.h"
#include "app/FileOpenRouter.h"
#include "components/AdServerComponent.h"
#include "components/ConnectivityMonitor.h"
#include "components/RemoteConfigClient.h"
#include "components/Services.h"
#include "documents/DocumentScreens.h"
#include "idphoto/IdPhotoScreens.h"
#include "platform/AppInfo.h"
#include "platform/Log.h"
#include "platform/PhoneWindow.h"
#include "platform/PhotoLibrary.h"
#include "platform/Preferences.h"
#include "platform/ResourceBundle.h"
#include "platform/ShareSheet.h"
#include "platform/StartupProbe.h"
#include "qrcreate/QRCreateScreens.h"
#include "scanning/ScanningScreens.h"
#include "signatures/SignatureScreens.h"
#include "templates/TemplateScreens.h"

#include <QApplication>
#include <QIcon>
#include <QUrl>
#include <cstdio>

namespace {

bool displayAvailable() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

} // namespace

// The window's own program: `velunor` starts it (in the same process) when no job is named,
// so that the jobs never load the widgets, multimedia and the screens.
int main(int argc, char** argv) {
    if (!displayAvailable()) {
        std::fputs("velunor: no display found, so the app window cannot open.\n"
                   "  Run it under a virtual display:  xvfb-run -a ./run\n"
                   "  Or use a command-line job:        ./run help\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    // The start-up benchmark's end point, only when VELUNOR_QUIT_AT asks for it.
    StartupProbe::installFromEnvironment();
    QApplication::setApplicationName(QStringLiteral("Velunor"));
    // The desktop entry's name: docks and task bars find the entry's icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.velunor.qr"));
    if (auto icon = ResourceBundle::main().path(QStringLiteral("AppIcon"), QStringLiteral("svg"),
                                                QStringLiteral("icons")))
        QApplication::setWindowIcon(QIcon(*icon));

    // With no "AdServerURL" every request fails with a clear error, as without a network.
    AdServerComponent ads(QUrl(AppInfo::value(AppInfo::AdServerURL)));
    setAdsComponent(&ads);
    Services services;
    services.preferences = &Preferences::standard();
    services.remoteConfig = &RemoteConfigClient::shared();
    services.ads = &ads;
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
    registerScanningScreens();
    AppDelegate appDelegate;
    appDelegate.didFinishLaunching();
    SceneDelegate scene(&services);
    scene.sceneWillConnect();
    scene.sceneWillEnterForeground();
    scene.sceneDidBecomeActive();

    FileOpenRouter files(scene.window()->navigator());
    scene.window()->onFilesDropped = [&files](const QStringList& dropped) { files.open(dropped); };
    QStringList opened;
    // Qt has taken its own options out of argv; what is left and is not an option is a file.
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-')
            opened << QString::fromLocal8Bit(argv[i]);
    files.open(opened);
    return app.exec();
}
