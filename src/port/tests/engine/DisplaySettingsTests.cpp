/*
 * Checks how stored console variables and environment variables combine into the aspect,
 * resolution, upscale and sound settings, and what the renderer then reads from them. The tests
 * write variables with CVarSet, lay an environment value over them for one scope, and compare what
 * the Port getters return. Tests of SetResolutionSetting go the other way: they apply a setting
 * and look at the variables it wrote, partly through the renderer's own reader.
 */
#include "SettingsFixture.h"
#include "port/cvar_keys.h"
#include "port/engine/display_settings.h"
#include "rastra/CVarKeys.h"
#include "rastra/gui/GameViewport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

class DisplaySettings : public SettingsFixture {
protected:
    // What the game viewport reads of the variables the settings wrote.
    static Rastra::GameViewportSettings ViewportSettings() {
        // The lambdas only look variables up; names and defaults come from the reader, so a
        // setting written under a name the renderer doesn't read shows up as a default here.
        return Rastra::ReadGameViewportSettings(
            [](const char* name, int def) { return static_cast<int>(CVarGetInteger(name, def)); },
            [](const char* name, float def) { return CVarGetFloat(name, def); });
    }
};

TEST_F(DisplaySettings, EnvironmentAspectWinsOverTheVariable) {
    CVarSet(Port::kCVarAspect, 1);
    EXPECT_EQ(Port::AspectSetting(), 1);
    // Both texts give 0 while the variable holds 1: a set environment value decides alone, and
    // "wide" does not fall back to the variable.
    for (const char* narrow : {"4:3", "wide"}) {
        Fakes::ScopedEnv aspect("PORT_ASPECT", narrow);
        EXPECT_EQ(Port::AspectSetting(), 0) << narrow;
        EXPECT_EQ(Port_WideMarginQZX(), 0) << narrow;
    }
    CVarSet(Port::kCVarAspect, 0);
    Fakes::ScopedEnv aspect("PORT_ASPECT", "16:9");
    EXPECT_EQ(Port::AspectSetting(), 1);
    EXPECT_EQ(Port_WideMarginQZX(), 54);
}

TEST_F(DisplaySettings, FixedHeightWidths) {
    // 1080 * 16 / 9 is exactly 1920 and 720 * 4 / 3 exactly 960. A height of 1081 has no whole
    // 16:9 width, so that line pins the rounding.
    EXPECT_EQ(Port::WidthForHeight(1080, true), 1920);
    EXPECT_EQ(Port::WidthForHeight(1081, true), 1923);
    EXPECT_EQ(Port::WidthForHeight(720, false), 960);
}

TEST_F(DisplaySettings, ResolutionOverrides) {
    struct Case {
        const char* value;
        int mode;
        int multiple;
        int height;
        float scale;
    };
    // Stored: mode 2, multiple 2, height 720.
    const Case cases[] = {
        {"3x", Port::kResQZX, 3, 720, 1.0f},           {"12x", Port::kResQZX, 8, 720, 1.0f},
        {"200p", Port::kResHeight, 2, 720, 1.0f},      {"5000p", Port::kResHeight, 2, 4320, 1.0f},
        {"239p", Port::kResHeight, 2, 720, 1.0f},      {"240p", Port::kResHeight, 2, 240, 1.0f},
        {"window", Port::kResWindow, 2, 720, 1.0f},    {"window:10", Port::kResWindow, 2, 720, 0.25f},
        {"window:50", Port::kResWindow, 2, 720, 0.5f}, {"native", Port::kResQZX, 1, 720, 1.0f},
        {"x", Port::kResHeight, 2, 720, 1.0f},         {"huge", Port::kResHeight, 2, 720, 1.0f},
    };
    // A field that the text does not name must come through as stored here. "200p" and "239p" lie
    // under the lowest height, 240, and keep 720, while "5000p" is cut to 4320, "12x" to 8, and
    // "window:10" is raised to 0.25.
    CVarSet(Port::kCVarResolutionMode, 2);
    CVarSet(Port::kCVarResolutionMultiple, 2);
    CVarSet(Port::kCVarResolutionHeight, 720);
    for (const auto& c : cases) {
        Fakes::ScopedEnv resolution("PORT_RESOLUTION", c.value);
        const auto setting = Port::GetResolutionSetting();
        EXPECT_EQ(setting.mode, c.mode) << c.value;
        EXPECT_EQ(setting.multiple, c.multiple) << c.value;
        EXPECT_EQ(setting.height, c.height) << c.value;
        EXPECT_FLOAT_EQ(setting.scale, c.scale) << c.value;
    }
}

// Each variable goes to its nearest bound. This differs from the environment text: a stored height
// of 100 becomes 240, whereas "200p" is dropped in favour of the stored height.
TEST_F(DisplaySettings, OutOfRangeVariablesAreClamped) {
    CVarSet(Port::kCVarResolutionMode, 7);
    CVarSet(Port::kCVarResolutionMultiple, 0);
    CVarSet(Port::kCVarResolutionHeight, 100);
    CVarSet(Port::kCVarResolutionUpscale, -3);
    const auto setting = Port::GetResolutionSetting();
    EXPECT_EQ(setting.mode, 2);
    EXPECT_EQ(setting.multiple, 1);
    EXPECT_EQ(setting.height, 240);
    EXPECT_EQ(setting.upscale, 0);
    // The upscale variable still holds -3, which reads as 0, so the results 1 and 2 can only come
    // from PORT_UPSCALE.
    for (const auto& [value, upscale] : {std::pair{"exact", 0}, std::pair{"sharp", 1}, std::pair{"soft", 2}}) {
        Fakes::ScopedEnv env("PORT_UPSCALE", value);
        EXPECT_EQ(Port::GetResolutionSetting().upscale, upscale) << value;
    }
}

TEST_F(DisplaySettings, WideDoubleMultipleLabelsAndAppliesItsSize) {
    CVarSet(Port::kCVarAspect, 1);
    Port::ResolutionSetting setting;
    setting.mode = Port::kResQZX;
    setting.multiple = 2;
    setting.upscale = Port::kUpscaleExact;
    Port::SetResolutionSetting(setting);
    // 852 is 2 * 426, a multiple of a whole width. Taking 16:9 of the final height would give 480
    // * 16 / 9, about 853.3, so label and viewport must share the same rounding.
    EXPECT_EQ(Port::ResolutionLabel(Port::kResQZX, 2), "2x 852 x 480");
    const Rastra::GameViewportSettings viewport = ViewportSettings();
    EXPECT_EQ(viewport.AspectX, 852.0f);
    EXPECT_EQ(viewport.AspectY, 480.0f);
    // Each default passed to CVarGet differs from the expected value, so a variable that was never
    // written fails the check instead of passing by its default.
    EXPECT_EQ(CVarGet(Rastra::kCVarVerticalPixelCount, 0), 480);
    EXPECT_EQ(CVarGet(Rastra::kCVarVerticalResolutionToggle, 0), 1);
    EXPECT_EQ(CVarGet(Rastra::kCVarPixelPerfectMode, 0), 1);
    EXPECT_EQ(CVarGet(Rastra::kCVarNearestUpscale, 0), 1);
    EXPECT_EQ(CVarGet(Rastra::kCVarMatchPixels, 1), 0);
}

TEST_F(DisplaySettings, MatchWindowKeepsTheAspectOnly) {
    Port::ResolutionSetting setting;
    setting.mode = Port::kResWindow;
    Port::SetResolutionSetting(setting);
    const Rastra::GameViewportSettings viewport = ViewportSettings();
    // Here the pair is a bare ratio, 4 to 3, and not a size in pixels as in the multiple mode.
    EXPECT_EQ(viewport.AspectX, 4.0f);
    EXPECT_EQ(viewport.AspectY, 3.0f);
    EXPECT_EQ(CVarGet(Rastra::kCVarVerticalResolutionToggle, 1), 0);
    EXPECT_EQ(CVarGet(Rastra::kCVarMatchPixels, 0), 1);
    EXPECT_EQ(CVarGet(Rastra::kCVarNearestUpscale, 1), 0);
}

TEST_F(DisplaySettings, Labels) {
    // The second argument is read according to the mode: ignored for the window, a multiple for
    // kResQZX, a height in lines for kResHeight.
    EXPECT_EQ(Port::ResolutionLabel(Port::kResWindow, 3), "Match window");
    EXPECT_EQ(Port::ResolutionLabel(Port::kResQZX, 1), "Native 320 x 240");
    EXPECT_EQ(Port::ResolutionLabel(Port::kResHeight, 720), "720p 960 x 720");
}

TEST_F(DisplaySettings, WidescreenHelpersFollowTheAspect) {
    EXPECT_EQ(Port_WidenViewAngle(4096), 4096);
    EXPECT_FLOAT_EQ(Port_WidenViewSpan(3.0f), 3.0f);
    CVarSet(Port::kCVarAspect, 1);
    EXPECT_EQ(Port_WidenViewAngle(0), 0);
    // 22.5 degrees widened by 4/3 in its tangent: atan(tan(22.5) * 4/3) is 28.9 degrees.
    EXPECT_EQ(Port_WidenViewAngle(4096), 5263);
    EXPECT_FLOAT_EQ(Port_WidenViewSpan(3.0f), 3.0f * 1.3333334f);
    // The grid has a factor of its own: 4/3 would turn 2.0 into about 2.67, not 2.9.
    EXPECT_FLOAT_EQ(Port_WidenEffectGridX(2.0f), 2.9f);
}

TEST_F(DisplaySettings, SoundSettingsReachTheSink) {
    CVarSet(Port::kCVarSoundMusic, 40);
    CVarSet(Port::kCVarSoundOn, 0);
    // A stored 2 must arrive as true. Master is not written by this test and is expected at 100.
    CVarSet(Port::kCVarSoundMuteInBackground, 2);
    Port::ApplySoundSettings();
    const auto sound = Port::LastSoundSettings();
    EXPECT_EQ(sound.master, 100);
    EXPECT_EQ(sound.music, 40);
    EXPECT_FALSE(sound.on);
    EXPECT_TRUE(sound.muteInBackground);
}

} // namespace
