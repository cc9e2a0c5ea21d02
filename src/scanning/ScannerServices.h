#pragma once

#include <memory>

struct Services;
class Pasteboard;
class LinkOpener;
class SoundPlayer;
class CameraAccess;
class FrameSource;

// The scanners' outside services: what the storyboard's Services give, else the
// desktop's own.
namespace ScannerServices {
Pasteboard& pasteboard(const Services* services);
LinkOpener& linkOpener(const Services* services);
SoundPlayer& sounds(const Services* services);
CameraAccess& cameraAccess(const Services* services);
std::unique_ptr<FrameSource> cameraSource(const Services* services);
} // namespace ScannerServices
