/*
 * Runs the cup clear scene without a display and checks what each frame draws. The scene is given
 * replacement frame callbacks; the presenting one runs the frame's draw function and cuts the new
 * calls out of the shared service log. A global pointer links those callbacks to the running
 * test's script, so it must be set before the scene runs. The camera's pull-back formula is tested
 * separately, without the fixture.
 */
#include "fakes/ScreenServices.h"

#include "game/composition/game_modules.h"
#include "game/modes/cup_clear/cup_clear.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The frames the scene handed over, each with what its step drew through the service calls.
struct CupScript {
    Fakes::ScreenServices* services = nullptr;
    std::vector<std::vector<std::string>> frames;
    s32 bareFrames = 0;
    // Number of log entries already assigned to frames. If the log grows from 5 to 8 entries, the
    // next frame receives entries 5 to 7.
    size_t seen = 0;
};
CupScript* sCupScript = nullptr;

void CupScriptPresent(CupClearDraw draw) {
    if (draw != nullptr) {
        draw();
    }
    const auto calls = sCupScript->services->Calls();
    sCupScript->frames.emplace_back(calls.begin() + static_cast<std::ptrdiff_t>(sCupScript->seen), calls.end());
    sCupScript->seen = calls.size();
}

class CupClearScene : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        Memory_InitPools();
        sCupScript = &mScript;
        mScript.services = &mServices;
        // These callbacks capture nothing, so they reach the current test through sCupScript.
        const CupClearFrames frames = {[] {}, [] {}, [] {}, CupScriptPresent,
                                       [](s32 n) { sCupScript->bareFrames += n; }};
        CupClear_SetFrames(&frames);
        CupClearData& d = gCupClear.cupClearData;
        d.titles[0] = "VORP";
        d.titles[1] = "BRISK";
        d.titles[2] = "ORVEL";
        d.titles[3] = "ZENITH";
        d.titles[4] = "TOURNAMENT";
        d.clearText = "CLEAR";
        d.exclamationText = "!";
    }
    void TearDown() override {
        sCupScript = nullptr;
        Game::Reset();
    }
    static bool Drew(const std::vector<std::string>& frame, const std::string& call) {
        return std::find(frame.begin(), frame.end(), call) != frame.end();
    }

    Fakes::ScreenServices mServices;
    CupScript mScript;
};

TEST_F(CupClearScene, ShowsTheCupsTitleAndTrophy) {
    struct Case {
        s32 cup;
        const char* title; // null: none written
        s32 trophy;
    };
    // Cup 4 shares trophy 3 with cup 3, and cup 5 has a trophy but no title.
    const Case cases[] = {{0, "print 193,378 VORP", 0},
                          {1, "print 205,378 BRISK", 1},
                          {3, "print 205,378 ZENITH", 3},
                          {4, "print 251,378 TOURNAMENT", 3},
                          {5, nullptr, 5}};
    for (const Case& c : cases) {
        // The script and the log must be reset together: a leftover seen count would point past
        // the end of the emptied log.
        mScript = CupScript{&mServices};
        mServices.Clear();
        EXPECT_EQ(CupClear_Main(0, c.cup), 0);
        EXPECT_EQ(gCupClear.cupClearTrophyIndex, c.trophy) << c.cup;
        GeoSwitchCaseNode trophies{};
        CupClear_SelectTrophyCallback(GEO_CALLBACK_RENDER, &trophies.node);
        EXPECT_EQ(trophies.selectedChild, c.trophy) << c.cup;
        // 30 pull-back frames, 8 of the growing banner, 100 + 40 of text; 2 + 2 of the bare stage.
        ASSERT_EQ(mScript.frames.size(), 178u) << c.cup;
        EXPECT_EQ(mScript.bareFrames, 4);
        const auto& last = mScript.frames.back();
        EXPECT_TRUE(Drew(last, "panel 171,370,298,72 0,0,50 0,0,200")) << c.cup;
        EXPECT_TRUE(Drew(last, "print 261,410 CLEAR")) << c.cup;
        // Looks for text at any of the three title positions, so cup 5 fails if it writes any
        // title at all.
        bool titled = false;
        for (const std::string& call : last) {
            titled = titled || call.rfind("print 193,378", 0) == 0 || call.rfind("print 205,378", 0) == 0 ||
                     call.rfind("print 251,378", 0) == 0;
        }
        EXPECT_EQ(titled, c.title != nullptr) << c.cup;
        if (c.title != nullptr) {
            EXPECT_TRUE(Drew(last, c.title)) << c.cup;
        }
    }
    EXPECT_TRUE(mServices.Has("command 81,0,0"));
    EXPECT_TRUE(mServices.Has("stopmusic 500"));
}

TEST_F(CupClearScene, BannerGrowsThenTheClearLineBlinksOnlyInTheFirstPhase) {
    CupClear_Main(0, 2);
    ASSERT_EQ(mScript.frames.size(), 178u);
    // Frames 0 to 29 are the pull-back, so 30 and 37 are the banner's first and last growing
    // steps. Over those seven steps the width gains 30 and the height 6 each time, from 58 by 24
    // to 268 by 66, centred on (320, 406).
    EXPECT_TRUE(Drew(mScript.frames[30], "panel 291,394,58,24 0,0,50 0,0,200"));
    EXPECT_TRUE(Drew(mScript.frames[37], "panel 186,373,268,66 0,0,50 0,0,200"));
    for (s32 i = 0; i < 140; i++) {
        const bool shown = Drew(mScript.frames[38 + i], "print 261,410 CLEAR");
        // The line is hidden for text frames 0 to 9, 20 to 24 and 35 to 39, then stays on from 40.
        const bool expected = i >= 100 || (i >= 10 && i <= 19) || (i >= 25 && i <= 34) || i >= 40;
        EXPECT_EQ(shown, expected) << "text frame " << i;
    }
}

TEST(CupClearCamera, PullsBackFromAboveTheTrophy) {
    EXPECT_EQ(CupClear_PullBackHeight(0), 220);
    EXPECT_EQ(CupClear_PullBackHeight(1), 209); // -350 / 30 truncates towards zero
    // -350 * 29 / 30 truncates to -338, and 220 - 338 = -118.
    EXPECT_EQ(CupClear_PullBackHeight(29), -118);
}

} // namespace
