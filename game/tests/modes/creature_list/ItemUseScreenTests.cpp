#include "fakes/LabDecks.h"
#include "fakes/ScreenFrameFixture.h"

#include "game/gfx/gfx_buffer.h"
#include "game/modes/creature_list/creature_list.h"
#include "game/modes/game_state.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

// Named rather than anonymous: the tests are built in unity batches.
namespace CreatureItemUseScreenTesting {

constexpr s32 kPort = 1;
constexpr u16 kA = 0x8000;
constexpr u16 kB = 0x4000;
constexpr u16 kDown = 0x0400;
constexpr u16 kLeft = 0x0200;
constexpr u16 kRight = 0x0100;
constexpr u16 kR = 0x0010;
constexpr u16 kCLeft = 0x0002;
constexpr size_t kFirst = 30;
constexpr size_t kGap = 16;         // every window and popup has opened by the next press
constexpr size_t kAstraySteps = 40; // gaps after the last press before a screen still open counts as astray
constexpr u8 kVitaminA = 35;

// The creature list overlay as the main menu runs it, on the whole frame machinery over in-memory decks of the
// active port 1, player 1's pad pressing one button every kGap frames.
class CreatureItemUseScreen : public ScreenTesting::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        LinkTrainerCartridge(kPort);
        std::vector<u8>& party = mDecks.decks[{0x20, kPort, 0}];
        for (const u8 species : {25, 26}) {
            BattleCrin crin{};
            crin.species.id = species;
            crin.level = 20;
            crin.statExp[0] = 1000;
            const auto* raw = reinterpret_cast<const u8*>(&crin);
            party.insert(party.end(), raw, raw + sizeof crin);
        }
        mDecks.decks[{0x11, 0, 0}] = {};
    }
    static s32 RunList() {
        Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
        StageContext_Activate(StageContext_Allocate(1, 1, 2, 0, 2, 1));
        return LabPCList_Init(0, 0);
    }
    // The presses, kGap frames apart. A screen still open long after them has gone astray: B is pressed until it
    // leaves, so the test fails on what it finds instead of waiting for ever.
    static ScreenTesting::PadScript Every(std::vector<u16> buttons) {
        return [buttons = std::move(buttons)](size_t frame) -> u16 {
            if (frame < kFirst) {
                return 0;
            }
            const size_t step = (frame - kFirst) / kGap;
            const bool down = (frame - kFirst) % kGap < 2;
            if (step < buttons.size()) {
                return down ? buttons[step] : 0;
            }
            return step >= buttons.size() + kAstraySteps && down ? kB : 0;
        };
    }
    BattleCrin PartyCrin(size_t i) {
        BattleCrin crin{};
        const std::vector<u8>& bytes = mDecks.decks[{0x20, kPort, 0}];
        if (bytes.size() >= (i + 1) * sizeof crin) {
            std::memcpy(&crin, bytes.data() + i * sizeof crin, sizeof crin);
        }
        return crin;
    }

    LabTesting::LabDecks mDecks{mServices};
};

// A player's visit: OK on the source selection, the creature menu of the party's first creature, use an item, the
// bag's only Vitamin A, confirm; the result window; leave and save. The creature keeps 2560 more HP stat
// experience, the bag is written without the vitamin, and the cartridge is written once.
TEST_F(CreatureItemUseScreen, APlayerGivesAVitaminAndSaves) {
    mDecks.SetItems(0x23, kPort, 0, {{kVitaminA, 1}, {20, 3}});
    const std::vector<u16> presses = {kA /* sources OK */,
                                      kA /* creature menu */,
                                      kDown,
                                      kDown,
                                      kDown,
                                      kA /* use an item */,
                                      kA /* Vitamin A */,
                                      kA /* confirm */,
                                      kA /* result window */,
                                      kB /* leave */,
                                      kA /* save */};
    s32 result = 0;
    RunScreens([&] { result = RunList(); }, Every(presses));
    EXPECT_EQ(result, GAME_STATE_MAIN_MENU);
    EXPECT_EQ(PartyCrin(0).statExp[0], 1000 + 2560);
    EXPECT_EQ(PartyCrin(1).statExp[0], 1000) << "only the creature under the cursor";
    EXPECT_EQ(mDecks.Items(0x23, kPort, 0), (std::vector<std::pair<int, int>>{{20, 3}}));
    const std::vector<std::string> steps = mDecks.Steps();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "write 1"), 1);
    EXPECT_FALSE(mDecks.HasStep("commit")) << "nothing of the console changed";
    const std::vector<int> sounds = mServices.Sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), 34), sounds.end()) << "the vitamin's sound";
}

using CreatureFilterWindowScreen = CreatureItemUseScreen;

// The level range entered in its window as 80 then 20 reaches the list's filter: levels 20 to 80, entered
// reversed, sorted by level descending.
TEST_F(CreatureFilterWindowScreen, TheLevelWindowsNumbersReachTheFilter) {
    const std::vector<u16> presses = {kA /* sources OK */, kCLeft /* page 2 */, kR /* its first column: level */,
                                      kA /* column menu */, kDown, kDown, kA /* level range */,
                                      // First number 1: down wraps to 100, then its tens down twice: 80.
                                      kDown, kLeft, kDown, kDown,
                                      // Second number 100: its tens down eight times: 20.
                                      kRight, kRight, kRight, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown,
                                      // To the buttons and gather; then leave.
                                      kRight, kRight, kA, kB};
    RunScreens([&] { RunList(); }, Every(presses));
    const LabPCListScreen& screen = LabPCList_Get()->listScreen;
    EXPECT_EQ(screen.activeFilters & LAB_PC_FILTER_LEVEL, LAB_PC_FILTER_LEVEL);
    EXPECT_EQ(screen.levelFilterMin, 20);
    EXPECT_EQ(screen.levelFilterMax, 80);
    EXPECT_EQ(screen.levelRangeReversed, 1);
    EXPECT_EQ(screen.sortKey, 2);
}

// Two types chosen in the type window (the first two rows) reach the type filter in slot order.
TEST_F(CreatureFilterWindowScreen, TheTypeWindowsChoicesReachTheFilter) {
    const std::vector<u16> presses = {kA /* sources OK */,
                                      kR /* the columns */,
                                      kRight,
                                      kRight,
                                      kRight,
                                      kRight /* the type columns */,
                                      kA /* type window */,
                                      kA /* slot 0 */,
                                      kA /* row 1 */,
                                      kA /* slot 1 */,
                                      kDown,
                                      kA /* row 2 */,
                                      kA /* gather */,
                                      kB};
    RunScreens([&] { RunList(); }, Every(presses));
    const LabPCListScreen& screen = LabPCList_Get()->listScreen;
    EXPECT_EQ(screen.activeFilters & LAB_PC_FILTER_TYPES, LAB_PC_FILTER_TYPES);
    ASSERT_EQ(screen.typeFilter.count, 2);
    EXPECT_EQ(screen.typeFilter.types[0], LabPCList_ListIndexToTypeId(0));
    EXPECT_EQ(screen.typeFilter.types[1], LabPCList_ListIndexToTypeId(1));
}

} // namespace CreatureItemUseScreenTesting
