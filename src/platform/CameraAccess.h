#pragma once

#include "CameraSource.h"

#include <functional>

// Camera access as the platform grants it.
class CameraAccess {
public:
    virtual ~CameraAccess() = default;
    virtual CameraSource::Permission status() const = 0;
    // Asks for access; `answer` may run on any thread.
    virtual void request(std::function<void(bool granted)> answer) = 0;
};

// Linux asks no one: access is whether this user may open the camera device.
class DesktopCameraAccess final : public CameraAccess {
public:
    CameraSource::Permission status() const override { return CameraSource::permission(); }
    void request(std::function<void(bool granted)> answer) override {
        answer(status() == CameraSource::Permission::Authorized);
    }
    static DesktopCameraAccess& shared() {
        static DesktopCameraAccess access;
        return access;
    }
};
