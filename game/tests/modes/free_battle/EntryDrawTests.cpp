#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/composition/game_modules.h"
#include "game/gfx/gfx_buffer.h"
#include "game/modes/free_battle/setup_art.h"
#include "game/modes/free_battle/setup_draw_kit.h"
#include "game/runtime/memory/memory_main.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Rows drawn into a display list of their own, their texts recorded by the service fake.
class FreeBattleEntryDraw : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        Memory_InitPools();
        Gfx_InitDisplayListBuffers(0x4000, MAIN_POOL_SIDE_LEFT);
        gFreeBattleArt.rentalLabel = "RENTAL";
        gFreeBattleArt.rentalPrompt = "PICK SIX";
        gFreeBattleArt.trainerLabel = "TR";
        FreeBattle_ClearIndices(gFreeBattleSetup.freeBattleIconKeys, 0, FREE_BATTLE_ICON_SLOTS);
    }
    void TearDown() override {
        gFreeBattleArt = FreeBattleArt{};
        Gfx_FreeDisplayListBuffers();
        Game::Reset();
    }

    static FreeBattleTeam Team(s32 creatures) {
        FreeBattleTeam team{};
        team.source = TEAM_SOURCE_REGISTERED;
        std::strcpy(team.name, "OWNER");
        team.slotCount = TEAM_SLOT_COUNT;
        for (s32 k = 0; k < TEAM_SLOT_COUNT; k++) {
            TeamCrinSlot& slot = team.slots[k];
            slot.flags = k < creatures ? 0 : TEAM_SLOT_EMPTY;
            slot.crin.species.id = static_cast<u8>(10 + k);
            slot.crin.level = 50;
            std::snprintf(reinterpret_cast<char*>(slot.crin.nickname), sizeof slot.crin.nickname, "CRIN%d", k);
        }
        return team;
    }

    std::vector<std::string> Prints() const { return mServices.Starting("print "); }

    Fakes::ServiceLog mServices;
    Fakes::UiServices mUi{mServices};
    Fakes::TextServices mText{mServices};
};

TEST_F(FreeBattleEntryDraw, RentalEntryRowShowsItsLabelAndPromptAndNoCells) {
    FreeBattleTeam rental{};
    rental.flags = TEAM_RENTAL_ENTRY;
    FreeBattle_DrawTeamRow(54, 114, &rental, 0, 0, nullptr);
    EXPECT_EQ(Prints(), (std::vector<std::string>{"print 58,179 RENTAL", "print 228,128 PICK SIX"}));
    EXPECT_TRUE(std::all_of(std::begin(gFreeBattleSetup.freeBattleIconKeys),
                            std::end(gFreeBattleSetup.freeBattleIconKeys), [](s32 key) { return key == -1; }))
        << "no cell took an icon slot";
}

// A party of three: the owner's line, three cells with their nicknames at their places, the empty cells
// neither named nor given an icon slot.
TEST_F(FreeBattleEntryDraw, TeamRowNamesItsCreaturesAndClaimsIconSlotsForThem) {
    FreeBattleTeam team = Team(3);
    FreeBattle_DrawTeamRow(54, 114, &team, 2, 0, nullptr);
    EXPECT_EQ(Prints(), (std::vector<std::string>{"print 58,179 TR", "print 110,179 OWNER", "print 194,118 CRIN0",
                                                  "print 326,118 CRIN1", "print 458,118 CRIN2"}));
    for (s32 slot = 0; slot < 24; slot++) {
        const bool held = slot >= 12 && slot < 15; // row 2's first three cells
        EXPECT_EQ(gFreeBattleSetup.freeBattleIconKeys[slot], held ? slot : -1) << slot;
    }
}

// Scrolling the list a row at a time: only the row that comes into view takes slots whose key changes.
TEST_F(FreeBattleEntryDraw, ScrollingRendersOnlyTheIconsOfRowsComingIntoView) {
    std::array<FreeBattleTeam, 5> teams{};
    teams.fill(Team(6));
    auto drawRows = [&](s32 top) {
        for (s32 r = top; r < top + 3; r++) {
            FreeBattle_DrawTeamRow(54, 114 + 100 * (r - top), &teams[static_cast<size_t>(r)], r, 0, nullptr);
        }
    };
    drawRows(0);
    const std::vector<s32> before(std::begin(gFreeBattleSetup.freeBattleIconKeys),
                                  std::end(gFreeBattleSetup.freeBattleIconKeys));
    drawRows(0);
    EXPECT_EQ(std::vector<s32>(std::begin(gFreeBattleSetup.freeBattleIconKeys),
                               std::end(gFreeBattleSetup.freeBattleIconKeys)),
              before)
        << "redrawing the same rows renders nothing";
    drawRows(1);
    drawRows(2);
    s32 changed = 0;
    for (s32 slot = 0; slot < 24; slot++) {
        changed += gFreeBattleSetup.freeBattleIconKeys[slot] != before[static_cast<size_t>(slot)] ? 1 : 0;
    }
    EXPECT_EQ(changed, 12) << "rows 3 and 4 came into view";
    EXPECT_EQ(gFreeBattleSetup.freeBattleIconKeys[0], 24) << "row 4 reuses row 0's slots";
}

// A nickname read from a save may fill its 13 bytes without an end: the cell shows those 13 and nothing after them.
TEST_F(FreeBattleEntryDraw, NicknameFillingItsFieldEndsAtTheField) {
    BattleCrin crin{};
    std::memset(crin.nickname, 'A', sizeof crin.nickname);
    std::memset(crin.tobikOtNameHead, 'B', sizeof crin.tobikOtNameHead);
    std::memset(crin.otName, 'C', sizeof crin.otName);
    FreeBattle_DrawCrinCell(0, 0, &crin, 0, 0, nullptr);
    EXPECT_EQ(Prints(), std::vector<std::string>{"print 4,4 " + std::string(13, 'A')});
}

// The overlay's formats are data: only %d, %s and %% are filled in; anything else stays as written.
TEST(FreeBattleDrawFormats, OnlyNumbersTextAndPercentAreFilledIn) {
    struct Case {
        const char* format;
        const char* want;
    };
    const Case cases[] = {
        {"No.%d", "No.7"}, {"%d of %d", "7 of 9"},         {"%s%n%x%p", "%n%x%p"}, {"100%%", "100%"}, {nullptr, ""},
        {"%", "%"},        {"ABCDEFGHIJKLMNOP", "ABCDEFG"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format != nullptr ? c.format : "null");
        char out[8];
        EXPECT_STREQ(FreeBattleDraw::Formatted(out, c.format, 7, 9), c.want);
    }
    char named[32];
    EXPECT_STREQ(FreeBattleDraw::FormattedText(named, "%s's turn %d", "RED"), "RED's turn 0");
}

} // namespace
