/*
 * Answers with a fixed false, without looking for any hardware.
 */
#include "DocumentCamera.h"

namespace DocumentCamera {

bool isSupported() {
    return false;
}

} // namespace DocumentCamera
