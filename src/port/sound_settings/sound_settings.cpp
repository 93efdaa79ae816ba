/*
 * Holds the volume settings and the window focus as separate atomics and turns them into gains and
 * a queue target for the audio side. StoreSoundSettings clamps the volumes it is given, so the
 * functions that compute gains can rely on 0 to 100. Focus is stored apart from the settings and
 * affects the gain only when muting in the background is on.
 */
#include "port/sound_settings/sound_settings.h"

#include <algorithm>
#include <atomic>

namespace Port {

namespace {

// Lone atomics, no lock: writers are the runtime shell, readers the audio threads.
struct SoundSettingsState {
    std::atomic<int> gMaster{100};
    std::atomic<int> gMusic{100};
    std::atomic<int> gEffects{100};
    std::atomic<int> gVoices{100};
    std::atomic<int> gTobik{100};
    std::atomic<bool> gOn{true};
    std::atomic<bool> gMuteInBackground{false};
    std::atomic<int> gDelay{0};
    std::atomic<bool> gFocused{true};
};

// Trivially destructible in effect (atomics of plain values): safe to read during static destruction.
SoundSettingsState sState;

int Percent(int value) {
    return std::clamp(value, 0, 100);
}

} // namespace

// Each store is atomic by itself but the group is not: a reader in between may see the new master
// with the old music volume.
void StoreSoundSettings(const SoundSettings& settings) {
    sState.gMaster.store(Percent(settings.master));
    sState.gMusic.store(Percent(settings.music));
    sState.gEffects.store(Percent(settings.effects));
    sState.gVoices.store(Percent(settings.voices));
    sState.gTobik.store(Percent(settings.tobik));
    sState.gOn.store(settings.on);
    sState.gMuteInBackground.store(settings.muteInBackground);
    sState.gDelay.store(std::clamp(settings.delay, kSoundDelayAutomatic, kSoundDelaySafe));
}

SoundSettings GetSoundSettings() {
    SoundSettings settings;
    settings.master = sState.gMaster.load();
    settings.music = sState.gMusic.load();
    settings.effects = sState.gEffects.load();
    settings.voices = sState.gVoices.load();
    settings.tobik = sState.gTobik.load();
    settings.on = sState.gOn.load();
    settings.muteInBackground = sState.gMuteInBackground.load();
    settings.delay = sState.gDelay.load();
    return settings;
}

void StoreSoundWindowFocus(bool focused) {
    sState.gFocused.store(focused);
}

bool SoundWindowFocused() {
    return sState.gFocused.load();
}

float SoundOutputGain(bool tobik) {
    if (!sState.gOn.load() || (sState.gMuteInBackground.load() && !sState.gFocused.load())) {
        return 0.0f;
    }
    float m = static_cast<float>(sState.gMaster.load()) / 100.0f;
    if (tobik) {
        m *= static_cast<float>(sState.gTobik.load()) / 100.0f;
    }
    // The product is squared, so master 50 gives 0.25, and with a second factor of 50 percent
    // 0.0625.
    return m * m;
}

double SoundQueueTarget(double autoTarget) {
    switch (sState.gDelay.load()) {
    case kSoundDelaySafe:
        return std::max(autoTarget, 0.12);
    case kSoundDelayLow:
        // An automatic target of 0.1 becomes 0.06 here; 0.03 would give 0.018 and is raised to
        // 0.02.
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

// 0x8000 stands for full gain and the scale is linear: volume 50 gives 16384. An unknown part is
// left at full volume.
extern "C" int Port_SoundPartGainQ15(int part) {
    int volume = 100;
    switch (part) {
    case 0:
        volume = Port::sState.gMusic.load();
        break;
    case 1:
        volume = Port::sState.gEffects.load();
        break;
    case 2:
        volume = Port::sState.gVoices.load();
        break;
    default:
        break;
    }
    if (volume >= 100) {
        return 0x8000;
    }
    return volume * 0x8000 / 100;
}

extern "C" float Port_SoundOutputGain(int handheld) {
    return Port::SoundOutputGain(handheld != 0);
}
