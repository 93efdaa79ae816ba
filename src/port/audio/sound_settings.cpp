/*
 * Keeps the current sound settings in process-wide atomics and turns them into the figures the
 * audio paths use: a squared output gain, a queue delay and a linear Q15 gain for one part. Values
 * are brought into range when stored, so the readers can rely on it. Gains and delay are worked
 * out anew on every call, so a change takes effect the next time an output asks.
 */
#include "port/audio/sound_settings.h"

#include "lumo/utils/StateRecords.h"

#include <algorithm>
#include <atomic>

namespace Port {

namespace {

// Lone atomics, no lock: writers are the runtime shell, readers the audio threads.
struct SoundSettingsState {
    // These initial values must match the defaults of SoundSettings, or the registered check
    // reports a changed state at start.
    std::atomic<int> gMaster{100};
    std::atomic<int> gMusic{100};
    std::atomic<int> gEffects{100};
    std::atomic<int> gVoices{100};
    std::atomic<int> gTobik{100};
    std::atomic<bool> gOn{true};
    std::atomic<bool> gMuteInBackground{false};
    std::atomic<int> gDelay{0};
    // Not part of SoundSettings, so storing settings leaves the focus as it was.
    std::atomic<bool> gFocused{true};
};

// Trivially destructible in effect (atomics of plain values): safe to read during static destruction.
SoundSettingsState sSoundSettings;

// Atomics cannot be gathered in a copyable record: the register compares what they hold with the defaults.
[[maybe_unused]] const bool kSoundSettingsRegistered = Lumo::StateRecords::Register(
    "sound settings", &sSoundSettings, [] { return GetSoundSettings() == SoundSettings{} && SoundWindowFocused(); });

// The gains divide by 100 without another check; this clamp keeps them from exceeding full scale
// or going negative.
int Percent(int value) {
    return std::clamp(value, 0, 100);
}

} // namespace

void StoreSoundSettings(const SoundSettings& settings) {
    sSoundSettings.gMaster.store(Percent(settings.master));
    sSoundSettings.gMusic.store(Percent(settings.music));
    sSoundSettings.gEffects.store(Percent(settings.effects));
    sSoundSettings.gVoices.store(Percent(settings.voices));
    sSoundSettings.gTobik.store(Percent(settings.tobik));
    sSoundSettings.gOn.store(settings.on);
    sSoundSettings.gMuteInBackground.store(settings.muteInBackground);
    // Relies on automatic being the lowest constant and safe the highest: 7 is stored as safe, -1
    // as automatic.
    sSoundSettings.gDelay.store(std::clamp(settings.delay, kSoundDelayAutomatic, kSoundDelaySafe));
}

SoundSettings GetSoundSettings() {
    SoundSettings settings;
    settings.master = sSoundSettings.gMaster.load();
    settings.music = sSoundSettings.gMusic.load();
    settings.effects = sSoundSettings.gEffects.load();
    settings.voices = sSoundSettings.gVoices.load();
    settings.tobik = sSoundSettings.gTobik.load();
    settings.on = sSoundSettings.gOn.load();
    settings.muteInBackground = sSoundSettings.gMuteInBackground.load();
    settings.delay = sSoundSettings.gDelay.load();
    return settings;
}

void StoreSoundWindowFocus(bool focused) {
    sSoundSettings.gFocused.store(focused);
}

bool SoundWindowFocused() {
    return sSoundSettings.gFocused.load();
}

float SoundOutputGain(bool tobik) {
    if (!sSoundSettings.gOn.load() || (sSoundSettings.gMuteInBackground.load() && !sSoundSettings.gFocused.load())) {
        return 0.0f;
    }
    float m = static_cast<float>(sSoundSettings.gMaster.load()) / 100.0f;
    if (tobik) {
        m *= static_cast<float>(sSoundSettings.gTobik.load()) / 100.0f;
    }
    // Both volumes fall under the square: master 50 alone gives 0.25, with handheld 50 as well
    // 0.0625.
    return m * m;
}

double SoundQueueTarget(double autoTarget) {
    switch (sSoundSettings.gDelay.load()) {
    case kSoundDelaySafe:
        // A floor, not a fixed delay: an automatic target of 0.15 stays 0.15.
        return std::max(autoTarget, 0.12);
    case kSoundDelayLow:
        // 0.05 becomes 0.03, while 0.03 would give 0.018 and is held at 0.02.
        return std::max(autoTarget * 0.6, 0.02);
    default:
        return autoTarget;
    }
}

void ResetSoundSettings() {
    StoreSoundSettings(SoundSettings{});
    StoreSoundWindowFocus(true);
}

} // namespace Port

extern "C" int Port_SoundPartGainQ15(int part) {
    int volume = 100;
    switch (part) {
    case 0:
        volume = Port::sSoundSettings.gMusic.load();
        break;
    case 1:
        volume = Port::sSoundSettings.gEffects.load();
        break;
    case 2:
        volume = Port::sSoundSettings.gVoices.load();
        break;
    default:
        break;
    }
    // Full volume is 32768, one more than a signed 16-bit value holds, so callers need the int.
    // Below it the scale is linear: 50 gives 16384.
    if (volume >= 100) {
        return 0x8000;
    }
    return volume * 0x8000 / 100;
}

extern "C" float Port_SoundOutputGain(int handheld) {
    return Port::SoundOutputGain(handheld != 0);
}
