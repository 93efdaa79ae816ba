// The command input's steps on their own: the timer, the ready indicator, the locked choices, the commit, the
// cancel with L, the move and switch checks and the takeover of a tag team's menus.

#include "CommandInputTesting.h"

#include <gtest/gtest.h>

#include <string>

using namespace CommandTesting;

namespace {

// Google Test builds a new fixture for each test, but the rows of a table inside one test share
// the same world. The loops below therefore set the fields they depend on again for each row.
class CommandSteps : public ::testing::Test, public CommandWorld {
protected:
    // Returns a reference to the live state, so a write through it is what the function under test
    // reads, and a later read shows what that function left behind.
    ActiveVorplinState& St(int side) { return P(side).state; }
};

TEST_F(CommandSteps, TheTimerCountsOneFrameAtATimeAndSaysWhenItStopsAt150) {
    struct Row {
        f32 before;
        f32 after;
        s32 stopped;
    };
    // The call that brings the timer from 149 to 150 already answers 1. From 150 it answers 1
    // again without counting on, so the value stays at 150. Whole numbers this small are exact in
    // an f32, which is why plain equality is enough.
    for (const Row row : {Row{0.0f, 1.0f, 0}, Row{148.0f, 149.0f, 0}, Row{149.0f, 150.0f, 1}, Row{150.0f, 150.0f, 1}}) {
        gBattleCommandInput.commandTimer = row.before;
        EXPECT_EQ(BattleMenu_TickCommandTimer(), row.stopped) << row.before;
        EXPECT_EQ(gBattleCommandInput.commandTimer, row.after) << row.before;
    }
}

TEST_F(CommandSteps, TheReadyIndicatorStepsOnlyWhileTheChoiceIsMade) {
    for (const u32 menu :
         {BATTLE_MENU_COMMAND, BATTLE_MENU_MOVES, BATTLE_MENU_SWITCH, BATTLE_MENU_READY, BATTLE_MENU_FORFEIT}) {
        St(0).selectedCommandOption = menu;
        // The start value is chosen so that the step overflows the 16-bit timer: 65000 + 910 =
        // 65910, which wraps to 374. The cast in the expectation does the same wrap, since the sum
        // itself is an int.
        St(0).actionDelayTimer = 65000;
        BattleScene_ApplyForcedActionDelay(&P(0));
        EXPECT_EQ(St(0).actionDelayTimer, menu == BATTLE_MENU_READY ? u16(65000 + 910) : 65000) << menu;
    }
}

// The flags and the reason are what the participant starts with; immobilizedAfter is what must be
// left of the reason, so a row shows both the answer and whether the flinch was dropped.
struct LockCase {
    const char* name;
    u8 volatileFlags;
    u8 immobilized;
    s32 locked;
    u8 immobilizedAfter;
};

TEST_F(CommandSteps, AForcedRepeatIsRechargingOrRagingOrOnceTheFlinchIsDroppedRampagingOrCharging) {
    // The volatile flags decide first: a recharging creature is locked with its flinch still set.
    // Without those flags the flinch is cleared before the reason is looked at, so rampaging plus
    // flinched leaves rampaging and locks, while flinched alone leaves 0 and does not.
    const LockCase cases[] = {
        {"free", 0, 0, 0, 0},
        {"recharging", VOLATILE_MUST_RECHARGE, IMMOBILIZED_FLINCHED, 1, IMMOBILIZED_FLINCHED},
        {"raging", VOLATILE_RAGING, 0, 1, 0},
        {"rampaging", 0, IMMOBILIZED_RAMPAGING | IMMOBILIZED_FLINCHED, 1, IMMOBILIZED_RAMPAGING},
        {"charging", 0, IMMOBILIZED_CHARGING, 1, IMMOBILIZED_CHARGING},
        {"flinched only", 0, IMMOBILIZED_FLINCHED, 0, 0},
        {"trapping is no repeat", 0, IMMOBILIZED_TRAPPING, 0, IMMOBILIZED_TRAPPING},
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rt(0).volatileStatusFlags = c.volatileFlags;
        Rt(0).immobilizedReason = c.immobilized;
        // Set again for each row because the call may clear it, and the last check needs a flinch
        // that could be dropped.
        Rt(1).immobilizedReason = IMMOBILIZED_FLINCHED;
        EXPECT_EQ(BattleScene_ConfirmForcedMoveRepeat(&P(0), &P(1)), c.locked);
        EXPECT_EQ(Rt(0).immobilizedReason, c.immobilizedAfter);
        // With volatile flags set, the call answers before it gets to the flinches, so the foe
        // keeps its own. In the other rows both are cleared, even when the answer is 0.
        EXPECT_EQ(Rt(1).immobilizedReason, c.volatileFlags != 0 ? IMMOBILIZED_FLINCHED : 0)
            << "the foe's flinch goes with the own";
    }
}

// The human's locked step keeps the command it had; the computer's makes it a fight.
TEST_F(CommandSteps, ALockedChoiceIsReadyWithTheSlotAlreadyFixed) {
    for (const bool computer : {false, true}) {
        for (const u32 menu : {BATTLE_MENU_COMMAND, BATTLE_MENU_READY}) {
            SCOPED_TRACE(std::string(computer ? "computer" : "human") + (menu == BATTLE_MENU_READY ? ", ready" : ""));
            St(0).selectedCommandOption = menu;
            // Starting from a switch lets the last check tell the two paths apart: the human's
            // leaves it as it is, the computer's overwrites it with a fight.
            St(0).selectedCommand = BATTLE_COMMAND_SWITCH;
            St(0).moveSelectionLocked = 0;
            // The two indices start out different, so a 2 in selectedMoveIndex can only have been
            // copied from moveIndex.
            St(0).moveIndex = 2;
            St(0).selectedMoveIndex = 0;
            St(0).actionDelayTimer = 100;
            if (computer) {
                BattleScene_CompleteCpuForcedAction(&P(0));
            } else {
                BattleScene_HandlePlayerMoveSelectionLocked(&P(0));
            }
            EXPECT_EQ(St(0).selectedCommandOption, static_cast<u32>(BATTLE_MENU_READY));
            EXPECT_EQ(St(0).moveSelectionLocked, 1);
            EXPECT_EQ(St(0).selectedMoveIndex, 2);
            // The indicator steps only if the choice was already made on entry: 100 + 910 = 1010.
            // The call that makes the choice ready leaves the timer at 100.
            EXPECT_EQ(St(0).actionDelayTimer, menu == BATTLE_MENU_READY ? 1010 : 100);
            EXPECT_EQ(St(0).selectedCommand, static_cast<u32>(computer ? BATTLE_COMMAND_FIGHT : BATTLE_COMMAND_SWITCH));
        }
    }
}

// Index 4 lies past the four move slots and asks for the fallback move. A usedMove of 99 in a row
// means that the commit must not write the field.
struct MoveCommitCase {
    const char* name;
    s32 moveIndex;
    u8 locked;
    u8 immobilized;
    s32 moveIndexAfter;
    s32 selected;
    u8 usedMove;
};

TEST_F(CommandSteps, CommittingAMoveTakesTheSlotOrTheFallbackMove) {
    // A locked move still has its slot copied, but usedMove stays untouched. The fallback turns
    // index 4 into 0 and sets the move itself; while trapping, the 4 is kept in both indices and
    // no move is set.
    const MoveCommitCase cases[] = {
        {"slot 2", 2, 0, 0, 2, 2, kMoveWaterGun},
        {"slot 2, move locked", 2, 1, 0, 2, 2, 99},
        {"fallback", 4, 0, 0, 0, 0, MOVE_STRUGGLE},
        {"fallback while trapping", 4, 0, IMMOBILIZED_TRAPPING, 4, 4, 99},
    };
    for (const MoveCommitCase& c : cases) {
        SCOPED_TRACE(c.name);
        St(0).moveIndex = c.moveIndex;
        // Neither a slot nor the fallback gives -1, so even the 0 that the fallback row expects
        // shows that the field was written.
        St(0).selectedMoveIndex = -1;
        St(0).moveSelectionLocked = c.locked;
        Rt(0).immobilizedReason = c.immobilized;
        Rt(0).usedMove = 99;
        BattleMenu_CommitMoveSelection(&P(0));
        EXPECT_EQ(St(0).moveIndex, c.moveIndexAfter);
        EXPECT_EQ(St(0).selectedMoveIndex, c.selected);
        EXPECT_EQ(Rt(0).usedMove, c.usedMove);
    }
}

TEST_F(CommandSteps, CommittingASwitchTakesTheSlotAndMarksIt) {
    for (const u8 faint : {u8{0}, u8{FAINT_WAITING_FOR_REPLACEMENT}}) {
        // The chosen roster slot arrives in actionChosen and is copied to rosterIndex. A faint
        // state of 0 becomes the switch mark, while a participant already waiting for a
        // replacement keeps its state, so the replacement is not mistaken for an ordinary switch.
        St(0).actionChosen = 3;
        St(0).faintState = faint;
        BattleMenu_CommitSwitchSelection(&P(0));
        EXPECT_EQ(St(0).rosterIndex, 3);
        EXPECT_EQ(St(0).faintState, faint == 0 ? FAINT_SWITCH_CHOSEN : FAINT_WAITING_FOR_REPLACEMENT);
    }
}

struct WaitCase {
    const char* name;
    u32 menu;
    u8 foeFaint;
    u16 pressed;
    s32 waits;
    u32 menuAfter;
    u16 timerAfter;
};

TEST_F(CommandSteps, AReadyChoiceWaitsForLUnlessTheFoeIsBeingReplaced) {
    // Waiting steps the indicator, 100 + 910 = 1010, and answers 1. L goes back to the command
    // menu without that step. While the foe is being replaced, L is ignored and the choice stays
    // ready, but the answer is 0, so the caller does not wait.
    const WaitCase cases[] = {
        {"choosing", BATTLE_MENU_MOVES, 0, L_TRIG, 0, BATTLE_MENU_MOVES, 100},
        {"ready", BATTLE_MENU_READY, 0, A_BUTTON, 1, BATTLE_MENU_READY, 1010},
        {"ready, L", BATTLE_MENU_READY, 0, L_TRIG, 0, BATTLE_MENU_COMMAND, 100},
        {"ready, foe replaced", BATTLE_MENU_READY, FAINT_WAITING_FOR_REPLACEMENT, L_TRIG, 0, BATTLE_MENU_READY, 100},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        St(0).selectedCommandOption = c.menu;
        St(0).actionDelayTimer = 100;
        P(1).state.faintState = c.foeFaint;
        Press({{0, 0, c.pressed}}, 0);
        EXPECT_EQ(BattleMenu_WaitForLAfterCommit(&P(0), &P(1)), c.waits);
        EXPECT_EQ(St(0).selectedCommandOption, c.menuAfter);
        EXPECT_EQ(St(0).actionDelayTimer, c.timerAfter);
    }
}

// A switch choice cancelled by L hands the menus back to the roster that had them before the takeover.
TEST_F(CommandSteps, CancellingASwitchHandsTheMenusBack) {
    Side(0).tagTeamSize = 2;
    Roster(0, 1).controllerPort = 2;
    St(0).selectedCommandOption = BATTLE_MENU_READY;
    St(0).selectedCommand = BATTLE_COMMAND_SWITCH;
    // The partner's roster 1 holds the menus and took them from roster 0. The L press therefore
    // comes from pad 2, and the cancel has to restore both the roster index and the controller
    // pointer.
    St(0).menuTeamMemberIndex = 1;
    St(0).prevMenuTeamMemberIndex = 0;
    St(0).controller = &gControllers.controllers[2];
    Press({{0, 2, L_TRIG}}, 0);
    EXPECT_EQ(BattleMenu_WaitForLAfterCommit(&P(0), &P(1)), 0);
    EXPECT_EQ(St(0).menuTeamMemberIndex, 0);
    EXPECT_EQ(St(0).controller, &gControllers.controllers[0]);
}

struct ConfirmCase {
    const char* name;
    s32 moveIndex;
    u8 mp;
    u8 disabledState;
    s32 confirmed;
    const char* caption;
};

TEST_F(CommandSteps, AMoveIsConfirmedUnlessItHasNoMpOrIsDisabled) {
    // The low six bits of the MP byte count, so 0xC0 is an empty move. The disabled state holds
    // the slot in its high four bits and the turns left in its low four: 0x13 is slot 1 for three
    // turns, 0x23 is slot 2, and 0x10 is slot 1 with no turns left.
    const ConfirmCase cases[] = {
        {"with MP", 1, 5, 0, 1, ""},
        {"MP in the high bits only", 1, 0xC0, 0, 0, "No MP left for this move!"},
        {"disabled", 1, 5, 0x13, 0, "This move is disabled!"},
        {"another slot disabled", 1, 5, 0x23, 1, ""},
        {"disabled but its turns are over", 1, 5, 0x10, 1, ""},
        {"the fallback is no slot", 4, 5, 0, 0, ""},
    };
    for (const ConfirmCase& c : cases) {
        SCOPED_TRACE(c.name);
        ActiveVorplin_ClearCaption(&P(0));
        St(0).selectedCommandOption = BATTLE_MENU_MOVES;
        St(0).showingCommandOptions = 1;
        St(0).actionDelayTimer = 100;
        St(0).moveIndex = c.moveIndex;
        Rt(0).mp[1] = c.mp;
        Rt(0).disabledMoveState = c.disabledState;
        EXPECT_EQ(BattleMenu_TryConfirmMove(&P(0)), c.confirmed);
        EXPECT_EQ(Menu(0), static_cast<u32>(c.confirmed ? BATTLE_MENU_READY : BATTLE_MENU_MOVES));
        // Confirming resets the indicator's timer to 0 and closes the options. A refusal must
        // leave the menu, the timer and the options as they were, so that the player can pick
        // again.
        EXPECT_EQ(St(0).actionDelayTimer, c.confirmed ? 0 : 100);
        EXPECT_EQ(St(0).showingCommandOptions, c.confirmed ? 0 : 1);
        EXPECT_EQ(Caption(0), c.caption);
    }
}

TEST_F(CommandSteps, NoSlotWithMpLeftMeansTheFallbackMove) {
    for (u8& mp : Rt(0).mp) {
        mp = 0xC0;
    }
    EXPECT_EQ(BattleMenu_MustUseMove165(&P(0)), 1);
    Rt(0).mp[3] = 1;
    EXPECT_EQ(BattleMenu_MustUseMove165(&P(0)), 0);
    // 0x31 disables slot 3 for one more turn. That was the one slot with MP left, so the answer
    // goes back to 1.
    Rt(0).disabledMoveState = 0x31;
    EXPECT_EQ(BattleMenu_MustUseMove165(&P(0)), 1) << "the disabled slot's MP does not count";
}

// Slots of the roster the menus speak for: a creature with HP passes; one without says so.
TEST_F(CommandSteps, ASwitchTargetNeedsHpInTheMenuRoster) {
    Side(0).tagTeamSize = 2;
    for (int slot = 0; slot < 6; slot++) {
        PutCrin(0, slot, {}, 1);
    }
    // The empty slots differ between the rosters, 4 in the first and 2 in the second, so the same
    // slot number must give opposite answers when menuTeamMemberIndex changes.
    Roster(0).vorplinPicked[4].hp = 0;
    Roster(0, 1).vorplinPicked[2].hp = 0;
    struct Row {
        u8 menuRoster;
        s32 slot;
        s32 valid;
    };
    for (const Row row : {Row{0, 2, 1}, Row{0, 4, 0}, Row{1, 4, 1}, Row{1, 2, 0}, Row{0, 6, 0}, Row{0, -1, 0}}) {
        SCOPED_TRACE(testing::Message() << "roster " << int(row.menuRoster) << " slot " << row.slot);
        ActiveVorplin_ClearCaption(&P(0));
        St(0).menuTeamMemberIndex = row.menuRoster;
        EXPECT_EQ(BattleScene_ValidateSelectedPartyMember(&P(0), row.slot), row.valid);
        // Slots 6 and -1 lie outside the roster and are refused without a caption; the text is for
        // a real slot whose creature has no HP.
        const bool refused = row.valid == 0 && row.slot >= 0 && row.slot < 6;
        EXPECT_EQ(Caption(0), refused ? "No will to fight!" : "");
    }
}

TEST_F(CommandSteps, TheCreatureAlreadyOutIsNamed) {
    BattleMenu_ShowNicknameCaption(&P(0));
    EXPECT_EQ(Caption(0), "NICK is already out");
}

struct TakeoverCase {
    const char* name;
    int rosters;
    int brought; // team roster 0's
    int port;
    u16 pressed;
    s32 byB, byC;        // what each rule answers
    u8 menuRosterAfterB; // after the B rule
};

// Pad 0 is team roster 0's, pad 2 team roster 1's.
TEST_F(CommandSteps, APadTakesTheMenusOverWithBOrTheButtonsOfItsRosterSize) {
    // The B rule looks at B alone, whatever the roster size. The other rule takes A or B when six
    // were brought, but C-up or C-down when three were; A and C-left do nothing there.
    const TakeoverCase cases[] = {
        {"B on pad 1", 1, 6, 0, B_BUTTON, 1, 1, 0},
        {"B on the partner's pad", 2, 6, 2, B_BUTTON, 1, 1, 1},
        {"B on an unused pad", 1, 6, 2, B_BUTTON, 0, 0, 0},
        {"A in a roster of six", 1, 6, 0, A_BUTTON, 0, 1, 0},
        {"A in a roster of three", 1, 3, 0, A_BUTTON, 0, 0, 0},
        {"C-up in a roster of three", 1, 3, 0, U_CBUTTONS, 0, 1, 0},
        {"C-left in a roster of three", 1, 3, 0, L_CBUTTONS, 0, 0, 0},
        {"C-down on the partner's pad", 2, 3, 2, D_CBUTTONS, 0, 1, 0},
    };
    for (const TakeoverCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The partner's roster gets pad 2 in every row, so it is the team size that decides
        // whether that pad counts: with one roster, B on pad 2 is ignored.
        Side(0).tagTeamSize = static_cast<u8>(c.rosters);
        Roster(0, 1).controllerPort = 2;
        Bring(0, c.brought);
        Press({{0, c.port, c.pressed}}, 0);
        for (const bool byB : {true, false}) {
            St(0).menuTeamMemberIndex = 0;
            // Neither roster has index 7, and the controller starts as null, so the checks can
            // tell a takeover, which stores the old index 0, from a call that changed nothing.
            St(0).prevMenuTeamMemberIndex = 7;
            St(0).controller = nullptr;
            const s32 took = byB ? BattleMenu_TakeControlOnBPress(&P(0)) : BattleMenu_TakeControlOnCButtonPress(&P(0));
            EXPECT_EQ(took, byB ? c.byB : c.byC) << (byB ? "B rule" : "C rule");
            if (took != 0) {
                const u8 roster = c.port == 2 ? 1 : 0;
                EXPECT_EQ(St(0).menuTeamMemberIndex, roster);
                EXPECT_EQ(St(0).prevMenuTeamMemberIndex, 0);
                EXPECT_EQ(St(0).controller, &gControllers.controllers[c.port]);
            } else {
                EXPECT_EQ(St(0).prevMenuTeamMemberIndex, 7) << "nothing taken over";
                EXPECT_EQ(St(0).controller, nullptr);
            }
            // The refusal branch above does not look at the menu roster itself, so this also
            // checks that a refused B press leaves it at 0.
            if (byB) {
                EXPECT_EQ(St(0).menuTeamMemberIndex, c.menuRosterAfterB);
            }
        }
    }
}

} // namespace
