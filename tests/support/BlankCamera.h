#pragma once

#include "platform/CameraSource.h"

#include <memory>

// A camera that runs and shows nothing: scanner screens open as they do on a phone,
// without the not-supported alert, in tests that only pass through them.
class BlankCamera final : public FrameSource {
public:
    bool start() override { return running_ = true; }
    void stop() override { running_ = false; }
    bool isRunning() const override { return running_; }
    static std::unique_ptr<FrameSource> make() { return std::make_unique<BlankCamera>(); }

private:
    bool running_ = false;
};
