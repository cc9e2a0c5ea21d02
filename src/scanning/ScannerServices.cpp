/*
 * Picks the service to use: the one set in Services, or the platform's default when the pointer is
 * null or that member is unset. The references returned stay owned elsewhere.
 */
#include "ScannerServices.h"

#include "components/Services.h"
#include "platform/CameraAccess.h"
#include "platform/CameraSource.h"
#include "platform/LinkOpener.h"
#include "platform/Pasteboard.h"
#include "platform/SystemSounds.h"

namespace ScannerServices {

Pasteboard& pasteboard(const Services* s) {
    return s && s->pasteboard ? *s->pasteboard : SystemPasteboard::shared();
}
LinkOpener& linkOpener(const Services* s) {
    return s && s->linkOpener ? *s->linkOpener : DesktopLinkOpener::shared();
}
SoundPlayer& sounds(const Services* s) {
    return s && s->sounds ? *s->sounds : SystemSoundPlayer::shared();
}
CameraAccess& cameraAccess(const Services* s) {
    return s && s->cameraAccess ? *s->cameraAccess : DesktopCameraAccess::shared();
}
// Unlike the functions above, this hands the caller ownership of the source, made by the factory
// when one is set.
std::unique_ptr<FrameSource> cameraSource(const Services* s) {
    if (s && s->makeCameraSource)
        return s->makeCameraSource();
    return CameraSource::makeDefault();
}

} // namespace ScannerServices
