/*
 * Reports how a scan ended: whichever outcome comes first sets the shared flag before running its
 * callback, so a later call, even from inside that callback, does nothing.
 */
#include "DocumentCamera.h"

void DocumentCameraViewController::finishWithScan(const DocumentCameraScan& scan) {
    if (finished_)
        return;
    finished_ = true;
    if (didFinishWithScan)
        didFinishWithScan(scan);
}

void DocumentCameraViewController::failWithError(const QString& error) {
    if (finished_)
        return;
    finished_ = true;
    if (didFailWithError)
        didFailWithError(error);
}

void DocumentCameraViewController::cancel() {
    if (finished_)
        return;
    finished_ = true;
    if (didCancel)
        didCancel();
}
