/*
 * Checks how the sound settings are stored and turned into numbers for the mixer and the output:
 * clamped values, gain per part, overall gain and queue length. Settings go in through
 * StoreSoundSettings, directly or by way of the sink that SetSoundSettings calls, and are read
 * back through the getters. The store is shared by the whole process, so each test starts and ends
 * with a reset.
 */
#include "port/audio/sound_settings.h"
#include "port/engine/display_settings.h"

#include <gtest/gtest.h>

namespace {

class SoundSettings : public ::testing::Test {
protected:
    void SetUp() override { Port::ResetSoundSettings(); }
    void TearDown() override {
        // The sink outlives a test unless it is taken out here, and would go on receiving the
        // settings of later ones.
        Port::SetSoundSettingsSink(nullptr);
        Port::ResetSoundSettings();
    }
};

TEST_F(SoundSettings, TheShellsSettingsReachTheStoreClamped) {
    Port::SetSoundSettingsSink(&Port::StoreSoundSettings);
    Port::SoundSettings settings;
    settings.master = 140;
    settings.music = -5;
    settings.effects = 30;
    settings.voices = 100;
    settings.tobik = 0;
    settings.on = false;
    settings.muteInBackground = true;
    settings.delay = 7;
    // Goes through the sink to the store. Out-of-range values come back at the nearest limit: 140
    // as 100, -5 as 0, delay 7 as 2.
    Port::SetSoundSettings(settings);

    const Port::SoundSettings stored = Port::GetSoundSettings();
    EXPECT_EQ(stored.master, 100);
    EXPECT_EQ(stored.music, 0);
    EXPECT_EQ(stored.effects, 30);
    EXPECT_EQ(stored.voices, 100);
    EXPECT_EQ(stored.tobik, 0);
    EXPECT_FALSE(stored.on);
    EXPECT_TRUE(stored.muteInBackground);
    EXPECT_EQ(stored.delay, 2);
}

TEST_F(SoundSettings, TheWindowFocusIsReadBack) {
    // After a reset the window counts as focused.
    EXPECT_TRUE(Port::SoundWindowFocused());
    Port::NoteSoundWindowFocus(false);
    EXPECT_FALSE(Port::SoundWindowFocused());
    Port::NoteSoundWindowFocus(true);
    EXPECT_TRUE(Port::SoundWindowFocused());
}

// The gain is volume x 32768 / 100, rounded down: 99 gives 32440.32, so 32440, and 1 gives 327.
// Parts other than 0 to 2 have no volume and get full gain, 0x8000, which needs more than an
// int16_t.
struct PartGainCase {
    int part;
    int volume;
    int gain;
};

TEST_F(SoundSettings, PartGainsAreQ15) {
    const PartGainCase cases[] = {
        {0, 100, 0x8000}, {0, 50, 16384}, {1, 99, 32440}, {2, 0, 0}, {2, 1, 327}, {3, 10, 0x8000}, {-1, 10, 0x8000},
    };
    for (const PartGainCase& c : cases) {
        Port::SoundSettings settings;
        // All three volumes are equal, so the table does not show which part reads which setting.
        settings.music = settings.effects = settings.voices = c.volume;
        Port::StoreSoundSettings(settings);
        EXPECT_EQ(Port_SoundPartGainQ15(c.part), c.gain) << "part " << c.part << ", volume " << c.volume;
    }
}

struct SettingGainCase {
    const char* name;
    int master;
    int tobik;
    bool on;
    bool mute;
    bool focused;
    bool handheld;
    float gain;
};

TEST_F(SoundSettings, OutputGainIsTheSquareOfTheVolume) {
    // Half volume gives 0.5 x 0.5 = 0.25, and the handheld's own half takes it to 0.0625. Muting
    // needs both the setting and a window without focus.
    const SettingGainCase cases[] = {
        {"full", 100, 100, true, false, true, false, 1.0f},
        {"half master", 50, 100, true, false, true, false, 0.25f},
        {"half master unfocused, muted in background", 50, 100, true, true, false, false, 0.0f},
        {"unfocused without mute", 50, 100, true, false, false, false, 0.25f},
        {"sound off", 100, 100, false, false, true, false, 0.0f},
        {"handheld volume applies to the handheld", 50, 50, true, false, true, true, 0.0625f},
        {"handheld volume spares the game", 50, 50, true, false, true, false, 0.25f},
    };
    for (const SettingGainCase& c : cases) {
        Port::SoundSettings settings;
        settings.master = c.master;
        settings.tobik = c.tobik;
        settings.on = c.on;
        settings.muteInBackground = c.mute;
        Port::StoreSoundSettings(settings);
        Port::StoreSoundWindowFocus(c.focused);
        EXPECT_FLOAT_EQ(Port::SoundOutputGain(c.handheld), c.gain) << c.name;
        // The entry point that takes an int must agree with the C++ one.
        EXPECT_FLOAT_EQ(Port_SoundOutputGain(c.handheld ? 1 : 0), c.gain) << c.name;
    }
}

struct TargetCase {
    int delay;
    double automatic;
    double target;
};

TEST_F(SoundSettings, QueueTargetFollowsTheDelayChoice) {
    // Choice 0 keeps the automatic target. Choice 1 lowers 0.07 to 0.042 but leaves 0.02 alone;
    // choice 2 raises 0.07 to 0.12 but leaves 0.2 alone.
    const TargetCase cases[] = {
        {0, 0.07, 0.07}, {1, 0.07, 0.042}, {1, 0.02, 0.02}, {2, 0.07, 0.12}, {2, 0.2, 0.2},
    };
    for (const TargetCase& c : cases) {
        Port::SoundSettings settings;
        settings.delay = c.delay;
        Port::StoreSoundSettings(settings);
        EXPECT_DOUBLE_EQ(Port::SoundQueueTarget(c.automatic), c.target) << "delay " << c.delay;
    }
}

} // namespace
