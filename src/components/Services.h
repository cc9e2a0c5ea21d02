#pragma once

#include <functional>
#include <memory>

class QUrl;

class Navigator;
class Storyboard;
class Preferences;
class ConnectivityMonitor;
class RemoteConfigClient;
class AdsComponent;
class PhotoLibrary;
class ShareSheet;
class ImagePicker;
class Pasteboard;
class LinkOpener;
class SoundPlayer;
class CameraAccess;
class FrameSource;

// What screens reach of the outside world. The storyboard hands this to every
// screen it creates; tests fill it with fakes for the network and hardware.
struct Services {
    Preferences* preferences = nullptr;
    RemoteConfigClient* remoteConfig = nullptr;
    AdsComponent* ads = nullptr;
    PhotoLibrary* photoLibrary = nullptr;
    ShareSheet* shareSheet = nullptr;
    ImagePicker* imagePicker = nullptr; // none: the desktop's file dialog
    // Opens a link in the desktop's handler; QDesktopServices when unset.
    std::function<bool(const QUrl&)> openURL;
    // A new connectivity monitor; may answer nullptr when none can be made.
    std::function<std::unique_ptr<ConnectivityMonitor>()> makeConnectivityMonitor;
    // Scanning. Unset ones fall back to the desktop's own (clipboard, xdg links,
    // sounds, camera access, and the camera source setting or the system camera).
    Pasteboard* pasteboard = nullptr;
    LinkOpener* linkOpener = nullptr;
    SoundPlayer* sounds = nullptr;
    CameraAccess* cameraAccess = nullptr;
    // A new camera frame source; may answer nullptr when there is no camera.
    std::function<std::unique_ptr<FrameSource>()> makeCameraSource;
};
