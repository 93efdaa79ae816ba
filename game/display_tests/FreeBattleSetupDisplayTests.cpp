#include "fakes/GlHarness.h"
#include "fakes/GoldenImage.h"
#include "fakes/Kiv9Encoder.h"
#include "fakes/LogCapture.h"
#include "fakes/ScreenPictureFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/models/model_loader.h"
#include "game/modes/free_battle/setup_art.h"
#include "game/modes/game_state.h"
#include "game/modes/stage_loader.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// Named rather than anonymous: the display tests are built in one unity batch.
namespace FreeBattleSetupPicture {

constexpr u32 kW = 640;
constexpr u32 kH = 480;
constexpr u16 kA = 0x8000;
constexpr u16 kDown = 0x0400;
constexpr size_t kRentalsRom = 0x3FFD60;
constexpr size_t kRentalsRomEnd = 0x400F70;
constexpr size_t kRomBytes = 0x430000;
constexpr u32 kMenuArenaUnits = 0x10000;
// One press every 48 frames: every window has opened or closed, and the icons shown rendered (one a frame), before
// the next.
constexpr size_t kFirstPress = 30;
constexpr size_t kPressEvery = 48;
constexpr u8 kPresetSpecies = 7;
constexpr u16 kPresetMaxHp = 0x0123;

constexpr Color_RGBA8 kPanel = {0, 0, 200, 255};
constexpr Color_RGBA8 kCell = {0, 160, 0, 255};
constexpr Color_RGBA8 kBorder = {248, 248, 0, 255};
constexpr Color_RGBA8 kPlayer1 = {200, 0, 0, 255};

void PutBe16(std::vector<u8>& bytes, size_t at, u16 value) {
    bytes[at] = static_cast<u8>(value >> 8);
    bytes[at + 1] = static_cast<u8>(value);
}

// Segment 10 as the console holds it: 73 rentals, then eight presets of six creatures each, big-endian.
std::vector<u8> RentalBlock() {
    std::vector<u8> block(FREE_BATTLE_SEGMENT_BYTES, 0);
    for (size_t i = 0; i < FREE_BATTLE_RENTALS_LV50 + FREE_BATTLE_RENTALS_LV1_30; i++) {
        block[i * sizeof(BattleCrin)] = static_cast<u8>(1 + i % 100);
        block[i * sizeof(BattleCrin) + offsetof(BattleCrin, level)] = 50;
    }
    for (size_t t = 0; t < FREE_BATTLE_PRESET_TEAMS; t++) {
        const size_t team = FREE_BATTLE_PRESET_OFFSET + t * sizeof(FreeBattlePresetTeam);
        for (size_t k = 0; k < TEAM_SLOT_COUNT; k++) {
            const size_t crin = team + offsetof(FreeBattlePresetTeam, crins) + k * sizeof(BattleCrin);
            block[crin] = static_cast<u8>(kPresetSpecies + k);
            block[crin + offsetof(BattleCrin, level)] = 50;
            PutBe16(block, crin + offsetof(BattleCrin, maxHp), kPresetMaxHp);
        }
    }
    return block;
}

std::vector<BattleCrin> Party(size_t count) {
    std::vector<BattleCrin> party(count);
    for (size_t k = 0; k < count; k++) {
        party[k].species.id = static_cast<u8>(20 + k);
        party[k].level = 40;
    }
    return party;
}

// The setup on the whole frame machinery, each submitted frame drawn by the real interpreter into an OpenGL window
// and read back; player 1's pad follows a script in lockstep with the frames.
class FreeBattleSetupDisplay : public ScreenTesting::ScreenPictureTest {
protected:
    FreeBattleSetupDisplay() : ScreenPictureTest("quenlow-free-battle-gl", kW, kH) {}

    void SetUp() override {
        ScreenTest::SetUp();
        OpenPictureWindow();
        if (IsSkipped()) {
            return;
        }
        ShowTextAsBlocks();

        const std::vector<u8> packed =
            Fakes::PersSzp(Fakes::Kiv9Encode(RentalBlock()), FREE_BATTLE_SEGMENT_BYTES, FREE_BATTLE_SEGMENT_BYTES);
        ASSERT_LE(packed.size(), kRentalsRomEnd - kRentalsRom);
        mRom.resize(kRomBytes, 0);
        std::copy(packed.begin(), packed.end(), mRom.begin() + kRentalsRom);
        LoadRom();

        for (s32 s = 0; s < SPECIES_RECORD_COUNT; s++) {
            gSpeciesInfoTable[s].cupEligibilityFlags = SPECIES_ELIGIBLE_LV50;
        }
        gFreeBattleArt.colors[FREE_BATTLE_COLOR_PANEL] = kPanel;
        gFreeBattleArt.colors[FREE_BATTLE_COLOR_CELL] = kCell;
        gFreeBattleArt.colors[FREE_BATTLE_COLOR_BORDER] = kBorder;
        gFreeBattleArt.bannerColors[0] = kPlayer1;
        mServices.link.ports[0].saveState = 0;
        mServices.link.ports[0].name = "RED";
        mServices.link.parties[0] = Party(3);
    }

    void TearDown() override {
        gFreeBattleArt = FreeBattleArt{};
        std::memset(D_80064C5C, 0, sizeof D_80064C5C);
        ScreenPictureTest::TearDown();
    }

    // The setup as the menu state runs it after the main menu: on the menu state's display lists and stage.
    static s32 RunSetup(u8 fadeMode = STAGE_FADE_CLEAR) {
        VorpIcon_StartThread(); // the creature icons' model loads, as the game starts it at boot
        Gfx_InitDisplayListBuffers(kMenuArenaUnits, MAIN_POOL_SIDE_LEFT);
        StageContext* menuStage = StageContext_Allocate(1, 1, 2, 0, 2, 1);
        menuStage->fadeMode = fadeMode; // the main menu leaves its stage uncovered, a battle's end covered
        StageContext_Activate(menuStage);
        return FreeBattle_Main(0, 0);
    }

    static size_t PressFrame(size_t press) { return kFirstPress + kPressEvery * press; }
};

// Player 1 takes the free battle without level rule against the COM, enters the own cartridge party and the COM
// the first preset: the rows show the owner panels and creature cells, the banner takes each chooser's colour,
// and the battle is set up with both rosters.
TEST_F(FreeBattleSetupDisplay, PlayerAndComChooseTeamsAndTheBattleIsSetUp) {
    // Mode card, rule set, battle item, the COM, own party, enter; the COM: down to the preset, choose, enter.
    const std::vector<u16> presses = {kA, kA, kA, kA, kA, kA, kDown, kA, kA};
    const size_t playerList = PressFrame(4) - 2;
    const size_t comList = PressFrame(7) - 2;
    mWanted = {playerList, comList};
    s32 result = 0;
    RunScreens([&] { result = RunSetup(); },
               [&presses](size_t frame) -> u16 {
                   if (frame < kFirstPress) {
                       return 0;
                   }
                   const size_t step = (frame - kFirstPress) / kPressEvery;
                   return step < presses.size() && (frame - kFirstPress) % kPressEvery < 2 ? presses[step] : 0;
               });

    EXPECT_EQ(result, GAME_STATE_BATTLE);
    EXPECT_TRUE(mServices.Has("command 83,0,0")) << "the ready sound";
    EXPECT_TRUE(mServices.Has("stopmusic 15"));
    const SessionContext& s = gSessionContext;
    EXPECT_EQ(s.mode, 0);
    const TeamRoster& player = s.trainerSlots[0];
    EXPECT_EQ(player.isHuman, 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(player.trainerName), "RED");
    ASSERT_EQ(player.numberOfVorplinBrought, 3);
    EXPECT_EQ(player.vorplinPicked[2].species.id, 22);
    const TeamRoster& com = s.trainerSlots[2];
    EXPECT_EQ(com.isHuman, 2);
    ASSERT_EQ(com.numberOfVorplinBrought, 6);
    EXPECT_EQ(com.vorplinPicked[0].species.id, kPresetSpecies);
    EXPECT_EQ(com.vorplinPicked[0].maxHp, kPresetMaxHp) << "the preset was turned from the console's byte order";
    EXPECT_EQ(s.battleSides[0].tagTeamSize, 1);
    EXPECT_EQ(s.battleSides[1].tagTeamSize, 1);

    ASSERT_EQ(mPictures.count(playerList), 1u);
    ASSERT_EQ(mPictures.count(comList), 1u);
    // The entry window at (48, 92); the list's first row at (54, 114): its owner panel, a creature cell and an
    // empty cell of the party of three, and the row's bottom border.
    const GlTest::Picture& list = mPictures.at(playerList);
    EXPECT_TRUE(GlTest::Near(list.At(54 + 130, 114 + 90), 0, 0, 200)) << "owner panel";
    EXPECT_TRUE(GlTest::Near(list.At(54 + 136 + 60, 114 + 45), 0, 160, 0)) << "first cell";
    EXPECT_TRUE(GlTest::Near(list.At(54 + 136 + 264 + 60, 114 + 75), 0, 160, 0)) << "an empty cell";
    EXPECT_TRUE(GlTest::Near(list.At(54 + 300, 114 + 99), 248, 248, 0)) << "row border";
    EXPECT_TRUE(GlTest::Near(list.At(48 + 297 + 150, 92 - 16 + 8), 200, 0, 0)) << "player 1's banner";
    EXPECT_TRUE(GlTest::Near(mPictures.at(comList).At(48 + 297 + 150, 92 - 16 + 8), 102, 102, 102))
        << "the COM's banner";
    EXPECT_TRUE(Fakes::MatchesGolden("FreeBattleEntryList", list.Rgba(), GlTest::PictureTolerance(kW, kH)));
}

// B on the first window: the setup fades out and the main menu is queued again.
TEST_F(FreeBattleSetupDisplay, BackingOutOfTheModeWindowReturnsToTheMainMenu) {
    gGameLoop.D_800AF990.pending = 0;
    s32 result = 0;
    RunScreens([&] { result = RunSetup(); }, ScreenTesting::Sequence({0x4000}, kFirstPress));
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(gGameLoop.D_800AF990.pending, 1);
    EXPECT_EQ(gGameLoop.D_800AF990.slot, kOverlayMainMenu.slot);
    EXPECT_EQ(gGameLoop.D_800AF990.arg, 0u);
    EXPECT_FALSE(mServices.Has("command 83,0,0"));
    EXPECT_LT(mFrames, kFirstPress + 40);
}

// The setup's windows in their synthetic art, each taken two frames before the press that leaves it.
class FreeBattleSetupWindows : public FreeBattleSetupDisplay {
protected:
    void SetUp() override {
        FreeBattleSetupDisplay::SetUp();
        gFreeBattleArt.menuFill = {40, 40, 120, 255};
        gFreeBattleArt.menuGradient[0] = {200, 120, 0, 255};
        gFreeBattleArt.menuGradient[1] = {120, 60, 0, 255};
        gFreeBattleArt.modeGradient[0] = {0, 180, 180, 255};
        gFreeBattleArt.modeGradient[1] = {0, 90, 90, 255};
        gFreeBattleArt.panelGradient[0] = {180, 0, 180, 255};
        gFreeBattleArt.panelGradient[1] = {90, 0, 90, 255};
        gFreeBattleArt.gridCellColors[0] = {240, 240, 240, 255};
        gFreeBattleArt.gridCellColors[1] = {60, 60, 60, 255};
        gFreeBattleArt.buttonColor = {250, 120, 120, 255};
        mSavedPopupColor = gFreeBattlePopupColor;
        gFreeBattlePopupColor = {30, 200, 90, 255};
        // Two topics of the first rule set: the last opens the usable-creature grid.
        gFreeBattleRuleTopics[0] = {kTopics, 2, nullptr};
        gFreeBattleTopicItems[0][0] = {kTopicLines, 1, nullptr};
    }
    void TearDown() override {
        gFreeBattleRuleTopics[0] = {};
        gFreeBattleTopicItems[0][0] = {};
        gFreeBattlePopupColor = mSavedPopupColor;
        FreeBattleSetupDisplay::TearDown();
    }

    // Runs the setup with the presses, one each kPressEvery frames, keeping the pictures two frames before the
    // presses named.
    s32 RunPresses(const std::vector<u16>& presses, const std::vector<size_t>& before, u8 fadeMode = STAGE_FADE_CLEAR) {
        for (const size_t press : before) {
            mWanted.insert(PressFrame(press) - 2);
        }
        s32 result = 0;
        RunScreens([&] { result = RunSetup(fadeMode); },
                   [&presses](size_t frame) -> u16 {
                       if (frame < kFirstPress) {
                           return 0;
                       }
                       const size_t step = (frame - kFirstPress) / kPressEvery;
                       return step < presses.size() && (frame - kFirstPress) % kPressEvery < 2 ? presses[step] : 0;
                   });
        return result;
    }

    // The picture before a press, compared with its golden one.
    void ExpectGolden(size_t press, const char* name) {
        const auto found = mPictures.find(PressFrame(press) - 2);
        ASSERT_NE(found, mPictures.end()) << name;
        EXPECT_TRUE(Fakes::MatchesGolden(name, found->second.Rgba(), GlTest::PictureTolerance(kW, kH))) << name;
    }
    const GlTest::Picture& Before(size_t press) { return mPictures.at(PressFrame(press) - 2); }

    static constexpr u16 kB = 0x4000;
    static constexpr u16 kUp = 0x0800;
    static inline const char* const kTopics[] = {"AABB", "CCDD"};
    static inline const char* const kTopicLines[] = {"EEFF"};
    Color_RGBA8 mSavedPopupColor{};
};

// Player 1 walks the free battle's windows: mode cards, rule sets, the free battle menu, the opponent window, the
// rules popup, a topic and the usable-creature grid, then backs out to the main menu.
TEST_F(FreeBattleSetupWindows, FreeBattleWindowsPopupsAndGridAreDrawn) {
    const std::vector<u16> presses = {kA, kA, kA, kB, kDown, kA, kA, kB, kDown, kA, kB, kB, kB, kB};
    const s32 result = RunPresses(presses, {0, 1, 2, 3, 6, 7, 10});
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    EXPECT_FALSE(mServices.Has("command 83,0,0")) << "no battle was set up";
    // The art's colours where the windows fill with them (five bits a channel on the console).
    EXPECT_TRUE(GlTest::Near(Before(0).At(320, 360), 0, 176, 176)) << "mode card gradient";
    EXPECT_TRUE(GlTest::Near(Before(0).At(230, 210), 40, 40, 120)) << "menu fill";
    EXPECT_TRUE(GlTest::Near(Before(3).At(400, 160), 176, 0, 176)) << "opponent panel gradient";
    EXPECT_TRUE(GlTest::Near(Before(3).At(130, 250), 200, 120, 0)) << "rule menu gradient behind it";
    EXPECT_TRUE(GlTest::Near(Before(6).At(80, 150), 24, 200, 88)) << "rules popup";
    // The usable-creature grid: seven by six cells in the two cell colours by turns. Only the cells' left parts are
    // looked at: a creature's icon comes when its model has loaded, on a thread of its own.
    for (u32 row = 0; row < 6; row++) {
        for (u32 column = 0; column < 7; column++) {
            const bool light = (row + column) % 2 == 0;
            const int value = light ? 240 : 56;
            EXPECT_TRUE(GlTest::Near(Before(10).At(53 + 79 * column, 116 + 60 * row), value, value, value))
                << "grid cell " << row << "," << column;
        }
    }
    ExpectGolden(0, "FreeBattleModeWindow");
    ExpectGolden(1, "FreeBattleRuleSetWindow");
    ExpectGolden(2, "FreeBattleMenuWindow");
    ExpectGolden(3, "FreeBattleOpponentWindow");
    ExpectGolden(6, "FreeBattleRulesPopup");
    ExpectGolden(7, "FreeBattleTopicPopup");
}

// Entering with the menu-direct flag after a tournament battle reopens the tournament list with the cup line under
// the cursor; A twice opens the cup window, and backing out ends at the main menu.
TEST_F(FreeBattleSetupWindows, ReopenedTournamentListLeadsToTheCupWindow) {
    gSessionContext.transitionFlags = SESSION_TRANSITION_MENU_DIRECT;
    gSessionContext.mode = 2;
    const std::vector<u16> presses = {kA, kA, kB, kB, kB, kB};
    const s32 result = RunPresses(presses, {0, 1, 2}, STAGE_FADE_OPAQUE);
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(gSessionContext.transitionFlags & SESSION_TRANSITION_MENU_DIRECT, 0) << "the flag is taken once";
    // The cup window at (96, 164), 348 x 168, filled in the menu fill below its rows.
    EXPECT_TRUE(GlTest::Near(Before(2).At(96 + 200, 164 + 100), 40, 40, 120)) << "cup window fill";
    ExpectGolden(0, "FreeBattleReopenedTournaments");
    ExpectGolden(1, "FreeBattleCupsMenu");
    ExpectGolden(2, "FreeBattleCupWindow");
}

// The cartridge's creatures take their levels from their experience when the party is read.
void SetLevels(std::vector<BattleCrin>& party, const std::vector<s32>& levels) {
    for (size_t k = 0; k < party.size(); k++) {
        party[k].exp = Vorplin_ExpForLevel(party[k].species.id, levels[k]);
    }
}

// Under the level-50 rules player 1's party of three brings one species twice: the duplicate warning opens over the
// party's slots; A on the first of the pair asks whether to keep it (the status window), yes leaves the other one
// out, and the shortage warning that follows leads to the rental grid; B backs out all the way.
TEST_F(FreeBattleSetupWindows, DuplicateKeptThenShortageLeadsToTheRentals) {
    gFreeBattleArt.colors[FREE_BATTLE_COLOR_STATUS_STRIP] = {90, 90, 200, 255};
    gFreeBattleArt.markColors[0] = {250, 250, 250, 255};
    gFreeBattleArt.markColors[1] = {250, 0, 250, 255};
    gFreeBattleArt.warningColors[0] = {220, 40, 40, 255};
    gFreeBattleArt.warningColors[1] = {110, 20, 20, 255};
    gFreeBattleArt.shortageColors[0] = {220, 220, 40, 255};
    gFreeBattleArt.shortageColors[1] = {110, 110, 20, 255};
    mServices.link.parties[0] = Party(3);
    mServices.link.parties[0][1].species.id = mServices.link.parties[0][0].species.id;
    SetLevels(mServices.link.parties[0], {50, 52, 54});
    // Mode card, the third rule set (level 50), battle, the COM, own party; the slot of the pair under the cursor,
    // keep it, rent for the shortage; then back out.
    const std::vector<u16> presses = {kA, kDown, kDown, kA, kA, kA, kA, kA, kA, kA, kB, kB, kB, kB, kB, kB, kB, kB};
    const s32 result = RunPresses(presses, {6, 7, 8, 9, 10});
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    EXPECT_FALSE(mServices.Has("command 83,0,0")) << "no battle was set up";
    // Eight choices confirmed: the five windows', the duplicate slot's, the keep and the shortage answers.
    const std::vector<std::string> calls = mServices.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "sound 2"), 8);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "sound 8"), 0) << "the slot taken was one of the pair";
    // The duplicate warning at (156, 261), 328 x 104, filled with the warning's gradient from red to dark red.
    const GlTest::Rgb5 warning = Before(7).At(156 + 164, 261 + 60);
    EXPECT_TRUE(warning.r > 100 && warning.g < 48 && warning.b < 48) << "duplicate warning gradient";
    // The status window at (105, 125), 430 x 292: its header and bottom strip in the status-strip colour.
    EXPECT_TRUE(GlTest::Near(Before(8).At(105 + 200, 125 + 20), 88, 88, 200)) << "status window header";
    EXPECT_TRUE(GlTest::Near(Before(8).At(105 + 100, 125 + 270), 88, 88, 200)) << "status window bottom strip";
    EXPECT_FALSE(GlTest::Near(Before(7).At(105 + 200, 125 + 20), 88, 88, 200)) << "not before the slot is taken";
    ExpectGolden(6, "FreeBattleLevel50TeamList");
    ExpectGolden(7, "FreeBattleDuplicateWarning");
    ExpectGolden(8, "FreeBattleKeepDuplicateQuestion");
    ExpectGolden(9, "FreeBattleShortageWarning");
    ExpectGolden(10, "FreeBattleRentalGrid");
}

// Six creatures of level 52: no three of them sum to 155 or less, so the level-sum warning opens; yes leads to the
// slot cursor over the rental grid, and B there goes back to the team list.
TEST_F(FreeBattleSetupWindows, LevelSumWarningLeadsToTheSlotCursor) {
    gFreeBattleArt.levelSumColors[0] = {40, 220, 40, 255};
    gFreeBattleArt.levelSumColors[1] = {20, 110, 20, 255};
    mServices.link.parties[0] = Party(6);
    SetLevels(mServices.link.parties[0], {52, 52, 52, 52, 52, 52});
    const std::vector<u16> presses = {kA, kDown, kDown, kA, kA, kA, kA, kA, kB, kB, kB, kB, kB, kB, kB, kB};
    const s32 result = RunPresses(presses, {7, 8, 9});
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    const std::vector<std::string> calls = mServices.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "sound 2"), 5) << "the warning's yes plays no sound";
    ExpectGolden(7, "FreeBattleLevelSumWarning");
    ExpectGolden(8, "FreeBattleSlotCursor");
    ExpectGolden(9, "FreeBattleTeamListAfterLevelSum");
}

// Levels 50, 54, 52, 52, 52, 52: slots 0, 2 and 3 sum to 154, a trio the player can bring, so the team goes
// straight to the final confirmation without the level-sum warning. Player 1 enters it, the COM takes the same
// party, and the battle is set up with both.
TEST_F(FreeBattleSetupWindows, TeamWithALightTrioAnywhereIsAccepted) {
    mServices.link.parties[0] = Party(6);
    SetLevels(mServices.link.parties[0], {50, 54, 52, 52, 52, 52});
    // Mode card, the level-50 rule set, battle, the COM, own party, enter; the COM: its party, enter. The setup has
    // ended by the time of the B presses: they would only back out of a refused team.
    const std::vector<u16> presses = {kA, kDown, kDown, kA, kA, kA, kA, kA, kA, kA,
                                      kB, kB,    kB,    kB, kB, kB, kB, kB, kB, kB};
    const s32 result = RunPresses(presses, {});
    EXPECT_EQ(result, GAME_STATE_BATTLE);
    EXPECT_TRUE(mServices.Has("command 83,0,0")) << "the ready sound";
    const TeamRoster& player = gSessionContext.trainerSlots[0];
    ASSERT_EQ(player.numberOfVorplinBrought, 6);
    EXPECT_EQ(player.vorplinPicked[0].level, 50);
    EXPECT_EQ(player.vorplinPicked[1].level, 54);
    const std::vector<std::string> calls = mServices.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "sound 8"), 0) << "nothing was refused";
}

// With the general heap used up there is no room for the setup's record: it says so once, gives back what it had
// set up, and the main menu is queued again without a window drawn.
TEST_F(FreeBattleSetupDisplay, WithoutRoomForItsRecordTheSetupGoesBackToTheMainMenu) {
    Fakes::LogCapture log;
    gGameLoop.D_800AF990.pending = 0;
    s32 result = 0;
    RunScreens(
        [&] {
            for (s32 size = 4096; size >= 16; size /= 2) {
                while (Util_Malloc(size) != nullptr) {
                }
            }
            result = RunSetup();
        },
        [](size_t) -> u16 { return kA; });
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(log.Count("[free battle] no room for the setup's"), 1u);
    EXPECT_TRUE(mServices.Has("fontfree")) << "what it had set up is given back";
    EXPECT_EQ(gGameLoop.D_800AF990.pending, 1);
    EXPECT_EQ(gGameLoop.D_800AF990.slot, kOverlayMainMenu.slot);
    EXPECT_FALSE(mServices.Has("command 83,0,0"));
}

} // namespace FreeBattleSetupPicture
