#include "RegistrationDecks.h"

#include "fakes/ScreenFrameFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/models/model_loader.h"
#include "game/modes/game_state.h"
#include "game/modes/registration/registration.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace RegistrationTesting {

constexpr u16 kRegA = 0x8000;
constexpr u16 kRegB = 0x4000;
constexpr u16 kRegDown = 0x0400;
constexpr u16 kRegLeft = 0x0200;

// System sounds as "s N" and move sounds as "m MOVE", in the order the screen played them, with the morph's frame.
std::mutex sRegSoundLock;
std::vector<std::string> sRegSounds;

// The registration overlay on the whole frame machinery, player 1's pad scripted: each press held two frames, with
// room between presses for windows to open and the morph to run.
class RegistrationRun : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        sRegSounds.clear();
        mServices.audio.Table().audioFadeOutForShutdown = [] {};
        mServices.audio.Table().playSystemSound = [](s32 id) {
            std::lock_guard lock(sRegSoundLock);
            sRegSounds.push_back("s " + std::to_string(id));
            return 0;
        };
        mServices.audio.Table().playMoveSound = [](u32 move, u32, u32) {
            std::lock_guard lock(sRegSoundLock);
            sRegSounds.push_back("m " + std::to_string(move));
            return 0;
        };
        mServices.link.ports[1] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = 0x2345, .name = "RED"};
        mServices.link.ports[1].partyCount = 3;
        mServices.link.parties[1] = RegistrationDecks::Crins({25, 200, 0});
        gSessionSetup.activeTobikPort = 1;
    }
    static s32 RunRegistration() {
        VorpIcon_StartThread(); // the icons' model loads, as the game starts it at boot
        Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
        StageContext_Activate(StageContext_Allocate(1, 1, 2, 0, 2, 1));
        return Registration_Init(0, 0);
    }
    // Presses at the given frames, each held two frames. A screen still open long after the last has gone astray:
    // B is pressed every 20 frames until it leaves, so the test fails on what it finds instead of waiting for ever.
    static ScreenTesting::PadScript At(std::vector<std::pair<size_t, u16>> presses) {
        size_t last = 0;
        for (const auto& press : presses) {
            last = std::max(last, press.first);
        }
        return [presses = std::move(presses), astray = last + 600](size_t frame) -> u16 {
            for (const auto& [at, button] : presses) {
                if (frame >= at && frame < at + 2) {
                    return button;
                }
            }
            return frame >= astray && (frame - astray) % 20 < 2 ? kRegB : 0;
        };
    }
    static std::vector<std::string> Sounds() {
        std::lock_guard lock(sRegSoundLock);
        return sRegSounds;
    }

    RegistrationDecks mDecks{mServices};
};

// The player registers the cartridge's party, looks at it, deletes it and leaves; the save holds the team in record
// 1 after registering (record 0 was taken) and the remaining team moved back into record 0 after the delete.
TEST_F(RegistrationRun, RegisterViewAndDeleteLikeAPlayer) {
    mDecks.Register(0, "OLD", 5, {1, 2});
    s32 result = 0;
    // Register: A on the menu item, A on the team, A on yes; the morph; A on the message. View: down, A, B (the menu
    // comes back with its cursor on the first item). Delete: down twice, A, down to the new team, A, left to yes, A;
    // the morph back; A on the message. Then B leaves.
    RunScreens([&] { result = RunRegistration(); }, At({{30, kRegA},
                                                        {60, kRegA},
                                                        {90, kRegA},
                                                        {180, kRegA},
                                                        {220, kRegDown},
                                                        {240, kRegA},
                                                        {270, kRegB},
                                                        {300, kRegDown},
                                                        {315, kRegDown},
                                                        {330, kRegA},
                                                        {360, kRegDown},
                                                        {390, kRegA},
                                                        {420, kRegLeft},
                                                        {440, kRegA},
                                                        {540, kRegA},
                                                        {580, kRegB}}));
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(gGameLoop.D_800AF990.pending, 1);
    const std::vector<std::string> sounds = Sounds();
    // Registering: three steps of the morph at frames 0, 15 and 30, then the registered sound.
    const auto registered = std::find(sounds.begin(), sounds.end(), "s 30");
    ASSERT_NE(registered, sounds.end());
    ASSERT_GE(registered - sounds.begin(), 3);
    EXPECT_EQ(std::vector<std::string>(registered - 3, registered),
              (std::vector<std::string>{"m 144", "m 144", "m 144"}));
    // Deleting: the morph back, then the deleted sound.
    const auto deleted = std::find(sounds.begin(), sounds.end(), "s 31");
    ASSERT_NE(deleted, sounds.end());
    EXPECT_EQ(std::vector<std::string>(deleted - 3, deleted), (std::vector<std::string>{"m 144", "m 144", "m 144"}));
    EXPECT_EQ(sounds.back(), "s 3");
    // What the save went through and holds.
    ASSERT_GE(mDecks.steps.size(), 2u);
    EXPECT_EQ(mDecks.steps[0], "write 1 x3");
    EXPECT_EQ(mDecks.Records(), (std::vector<std::string>{"OLD"}));
    EXPECT_TRUE(std::find(mDecks.steps.begin(), mDecks.steps.end(), "reset 1") != mDecks.steps.end());
    EXPECT_EQ(mServices.link.registeredTeams[0].crins.size(), 2u);
}

// With all 16 records present the register item is refused even with a cartridge in; the view list opens.
TEST_F(RegistrationRun, FullRecordsRefuseRegistering) {
    for (s32 i = 0; i < 16; i++) {
        mDecks.Register(i, "T" + std::to_string(i), i, {1});
    }
    RunScreens([&] { RunRegistration(); }, At({{30, kRegA}, {60, kRegB}}));
    const std::vector<std::string> sounds = Sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "s 8"), sounds.end());
    EXPECT_TRUE(mDecks.steps.empty());
}

// No team registered: view and delete are refused; nothing is written.
TEST_F(RegistrationRun, ViewAndDeleteNeedARegisteredTeam) {
    RunScreens([&] { RunRegistration(); },
               At({{30, kRegDown}, {50, kRegA}, {70, kRegDown}, {90, kRegA}, {110, kRegB}}));
    const std::vector<std::string> sounds = Sounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "s 8"), 2);
    EXPECT_TRUE(mDecks.steps.empty());
}

} // namespace RegistrationTesting

namespace RegistrationTesting {

// Creatures come from saves: one whose species no table holds shows the placeholder name, never its stored one.
TEST_F(RegistrationRun, CreaturesOutsideTheTablesShowThePlaceholder) {
    const char* names[3] = {"PIKA", "BAD", "ZERO"};
    for (size_t i = 0; i < 3; i++) {
        std::snprintf(reinterpret_cast<char*>(mServices.link.parties[1][i].nickname), 13, "%s", names[i]);
    }
    gRegistrationData.unknownName = "???";
    RunScreens([&] { RunRegistration(); }, At({{30, kRegA}, {80, kRegB}, {110, kRegB}}));
    gRegistrationData.unknownName = nullptr;
    auto printed = [&](const std::string& text) {
        size_t n = 0;
        for (const std::string& c : mServices.Starting("print ")) {
            n += c.substr(c.rfind(' ') + 1) == text ? 1 : 0;
        }
        return n;
    };
    EXPECT_GT(printed("PIKA"), 0u);
    EXPECT_EQ(printed("BAD"), 0u);
    EXPECT_EQ(printed("ZERO"), 0u);
    EXPECT_EQ(printed("???"), 2 * printed("PIKA"));
}

} // namespace RegistrationTesting
