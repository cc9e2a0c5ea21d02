#pragma once

#include <QString>

// System sounds by number, as the phone plays them. The desktop has no vibration
// motor, so the vibration "sound" plays nothing.
class SoundPlayer {
public:
    static constexpr int vibrate = 4095;
    static constexpr int scanTone = 1103;

    virtual ~SoundPlayer() = default;
    virtual void play(int systemSoundId) = 0;
};

class SystemSoundPlayer final : public SoundPlayer {
public:
    void play(int systemSoundId) override;
    static SystemSoundPlayer& shared();
};
