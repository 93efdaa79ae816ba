#include "DemoTesting.h"

#include "game/battle/turn_input/command_input.h"

#include <set>

namespace {

using DemoTesting::DemoWorld;

class AttractMode : public DemoWorld {
protected:
    void SetUp() override {
        DemoWorld::SetUp();
        Scene().mode = SCENE_MODE_ATTRACT_CHOOSE;
        for (int side = 0; side < 2; side++) {
            for (int i = 0; i < 4; i++) {
                sParticipantFocusOffsets[side].moves[i] = static_cast<u8>(10 * (side + 1) + i);
            }
            P(side).thumbnail.showing = 0;
        }
    }
};

struct AttractCase {
    const char* name;
    u16 buttons;
    s32 thumbnails; // both sides' `showing` afterwards
    bool turnStarted;
    bool rewound;
    s32 winner;
};

// Each button alone, then all five in one record: they are tested L, R, Start, Z, A and every pressed one acts (R
// after L leaves the thumbnails hidden; Z after the record's load leaves the script at its start).
TEST_F(AttractMode, PressedButtonsActInTheirOrder) {
    const AttractCase cases[] = {
        {"L", L_TRIG, 1, false, false, 0},
        {"R", R_TRIG, 0, false, false, 0},
        {"Start", START_BUTTON, 0, true, false, 0},
        {"Z", Z_TRIG, 0, false, true, 0},
        {"A", A_BUTTON, 0, false, false, 3},
        {"all", L_TRIG | R_TRIG | START_BUTTON | Z_TRIG | A_BUTTON, 0, true, true, 3},
    };
    for (const AttractCase& c : cases) {
        SCOPED_TRACE(c.name);
        DemoBattle_ResetState();
        Scene().winner = 0;
        for (int side = 0; side < 2; side++) {
            P(side).thumbnail.showing = 0;
            P(side).state.selectedCommandOption = BATTLE_MENU_COMMAND;
            P(side).state.moveSelectionLocked = 0;
        }
        sAttractScript[0] = {5, c.buttons, c.buttons};
        BattleScene_TickAttractModeInput();
        EXPECT_EQ(P(0).thumbnail.showing, c.thumbnails);
        EXPECT_EQ(P(1).thumbnail.showing, c.thumbnails);
        EXPECT_EQ(P(0).state.selectedCommandOption == BATTLE_MENU_READY, c.turnStarted);
        EXPECT_EQ(P(1).state.selectedCommandOption == BATTLE_MENU_READY, c.turnStarted);
        EXPECT_EQ(gDemoModes.attractScriptIndex[0], c.rewound ? 0 : 1);
        EXPECT_EQ(gDemoModes.attractScriptFramesLeft[0], c.rewound ? 0 : 4);
        EXPECT_EQ(Scene().winner, c.winner);
    }
}

// Both sides use the same pair: side 0's move i and side 1's move i, and never the pair of the turn before.
TEST_F(AttractMode, StartNeverPicksTheSamePairTwiceInARow) {
    sAttractScript[0] = {1, START_BUTTON, 0};
    sAttractScript[1] = {1, Z_TRIG, 0};
    std::vector<s32> pairs;
    for (int frame = 0; frame < 160; frame++) {
        for (int side = 0; side < 2; side++) {
            P(side).state.moveSelectionLocked = 0;
            P(side).state.runtime.usedMove = 0;
        }
        BattleScene_TickAttractModeInput();
        if (P(0).state.runtime.usedMove != 0) {
            const s32 pair = P(0).state.runtime.usedMove - 10;
            ASSERT_TRUE(pair >= 0 && pair < 4) << int(P(0).state.runtime.usedMove);
            EXPECT_EQ(P(1).state.runtime.usedMove, 20 + pair);
            EXPECT_EQ(gDemoModes.attractLastPair, pair);
            pairs.push_back(pair);
        }
    }
    ASSERT_EQ(pairs.size(), 80u);
    for (size_t i = 1; i < pairs.size(); i++) {
        EXPECT_NE(pairs[i], pairs[i - 1]) << "turn " << i;
    }
    EXPECT_EQ(std::set<s32>(pairs.begin(), pairs.end()).size(), 4u);
}

// A record's frames include the one it is loaded on; its pressed word lasts that frame only, its held word stays.
TEST_F(AttractMode, ARecordLastsItsFramesAndPressesOnItsFirst) {
    sAttractScript[0] = {3, R_TRIG, 0x0101};
    sAttractScript[1] = {2, L_TRIG, 0x0202};
    sAttractScript[2] = {0, 0, 0};
    std::vector<u16> pressed;
    std::vector<u16> held;
    for (int frame = 0; frame < 8; frame++) {
        BattleScene_TickAttractModeInput();
        pressed.push_back(gDemoModes.attractPads[0].buttonPressed);
        held.push_back(gDemoModes.attractPads[0].buttonDown);
    }
    EXPECT_EQ(pressed, (std::vector<u16>{R_TRIG, 0, 0, L_TRIG, 0, 0, 0, 0}));
    EXPECT_EQ(held, (std::vector<u16>{0x0101, 0x0101, 0x0101, 0x0202, 0x0202, 0x0202, 0x0202, 0x0202}));
    EXPECT_EQ(gDemoModes.attractScriptIndex[0], 2) << "the 0-frame record holds the script";
    EXPECT_EQ(P(0).thumbnail.showing, 1);
}

// A script whose nine records all run stops after the last one (logged) instead of reading past them.
TEST_F(AttractMode, AScriptWithoutItsEndStopsAfterItsNineRecords) {
    for (AttractScriptRecord& record : sAttractScript) {
        record = {1, 0, 0};
    }
    for (int frame = 0; frame < 30; frame++) {
        BattleScene_TickAttractModeInput();
    }
    EXPECT_EQ(gDemoModes.attractScriptIndex[0], ATTRACT_SCRIPT_RECORDS);
    EXPECT_TRUE(Reported(BattleFault::DemoScript));
}

// A side locked into its action (recharging) is not given the pair's move; the other is.
TEST_F(AttractMode, ALockedSideKeepsItsMove) {
    P(1).state.runtime.volatileStatusFlags = VOLATILE_MUST_RECHARGE;
    P(1).state.runtime.usedMove = 99;
    sAttractScript[0] = {1, START_BUTTON, 0};
    BattleScene_TickAttractModeInput();
    EXPECT_NE(P(1).state.runtime.usedMove, 20 + gDemoModes.attractLastPair);
    EXPECT_EQ(P(0).state.runtime.usedMove, 10 + gDemoModes.attractLastPair);
}

} // namespace
