/*
 * Plays pad scripts and scripted computer decisions through the command phase of a battle and
 * checks which menu, caption and choice come out. Most tests run whole frames through the
 * fixture's Frames, which presses the pads, lets the game collect input and stops at the frame
 * that commits both sides' choices. Others set up one menu state and call its update function
 * directly, so no timer or second side takes part. Decisions have to be scripted before the frames
 * run, and the globals are reset when the fixture is built and again when it is destroyed.
 */
#include "CommandInputTesting.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "game/battle/demo_state.h"

#include <gtest/gtest.h>

#include <string>

using namespace CommandTesting;

namespace {

constexpr u16 kA = A_BUTTON;
constexpr u16 kB = B_BUTTON;
constexpr u16 kL = L_TRIG;
constexpr u16 kStart = START_BUTTON;
constexpr u16 kCUp = U_CBUTTONS;
constexpr u16 kCDown = D_CBUTTONS;
constexpr u16 kCLeft = L_CBUTTONS;
constexpr u16 kCRight = R_CBUTTONS;

// GoogleTest builds a new fixture for each test, so the CommandWorld constructor gives each of
// them a fresh battle. The parameterized fixtures below derive from this one and add only their
// table row.
class CommandInput : public ::testing::Test, public CommandWorld {};

// ---- The computer's schedule ----

struct ComScheduleCase {
    const char* name;
    int humanReadyFrame; // the frame the human picks its move (A opens the menu the frame before), -1 never
    int confirmFrame;    // the frame the computer's menu becomes 3
    u32 menuBeforeConfirm;
};

class ComSchedule : public CommandInput, public ::testing::WithParamInterface<ComScheduleCase> {};

TEST_P(ComSchedule, DecidesAtOneShowsAtThirtyConfirmsAtTenOrNinety) {
    const ComScheduleCase& c = GetParam();
    sDecisions.answers = {2};
    std::vector<PadStep> script;
    if (c.humanReadyFrame >= 0) {
        // Two presses are needed, one to open the move menu and one to pick, and they have to fall
        // on different frames. For a human ready at frame 2 that is A on frame 1 and C-down on
        // frame 2.
        script = {{c.humanReadyFrame - 1, 0, kA}, {c.humanReadyFrame, 0, kCDown}};
    }
    std::vector<u32> menus;
    const int committed = Frames(script, 120, [&](int) { menus.push_back(Menu(1)); });

    ASSERT_EQ(sDecisions.timers.size(), 1u) << "one decision per phase";
    EXPECT_EQ(sDecisions.timers[0], 1.0f) << "decided when the timer reads 1";
    // Finds the first frame on which the computer is ready. Later frames would not do, because a
    // slow human leaves the computer ready from frame 90 to the end of the run.
    int confirm = -1;
    for (size_t f = 0; f < menus.size(); f++) {
        if (menus[f] == BATTLE_MENU_READY) {
            confirm = static_cast<int>(f);
            break;
        }
    }
    EXPECT_EQ(confirm, c.confirmFrame);
    ASSERT_GT(confirm, 0);
    EXPECT_EQ(menus[confirm - 1], c.menuBeforeConfirm);
    // The guard also keeps the indexes valid: a run that commits at 10 or 20 stops there and has
    // no entry 29 or 30. In those runs the computer goes from the command menu straight to ready
    // without showing its moves.
    if (c.confirmFrame > 30) {
        EXPECT_EQ(menus[29], static_cast<u32>(BATTLE_MENU_COMMAND));
        EXPECT_EQ(menus[30], static_cast<u32>(BATTLE_MENU_MOVES)) << "the menu shows from frame 30";
    }
    if (c.humanReadyFrame >= 0) {
        // The choices are committed once both sides are ready, so the later of the two frames
        // decides. A human ready at 2 still waits for the computer at 10, while one ready at 40 is
        // joined in the same frame.
        EXPECT_EQ(committed, std::max(c.humanReadyFrame, c.confirmFrame));
        EXPECT_EQ(Rt(1).usedMove, kMoveWaterGun);
        EXPECT_EQ(P(1).state.selectedMoveIndex, 2);
    } else {
        EXPECT_EQ(committed, -1) << "the timer never forces the human";
        EXPECT_EQ(Menu(0), static_cast<u32>(BATTLE_MENU_COMMAND));
    }
}

// The computer confirms together with the human, but not before frame 10 and not later than frame
// 90: ready at 2 gives 10, 20 gives 20, 40 gives 40, and a human who never chooses gives 90.
INSTANTIATE_TEST_SUITE_P(Frames, ComSchedule,
                         ::testing::Values(ComScheduleCase{"HumanReadyFirst", 2, 10, BATTLE_MENU_COMMAND},
                                           ComScheduleCase{"HumanReadyAt20", 20, 20, BATTLE_MENU_COMMAND},
                                           ComScheduleCase{"HumanReadyAt40", 40, 40, BATTLE_MENU_MOVES},
                                           ComScheduleCase{"SlowHuman", -1, 90, BATTLE_MENU_MOVES}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(CommandInput, ComputerReplacesItsFaintedCreatureAtSixtyExactly) {
    P(1).state.faintState = FAINT_WAITING_FOR_REPLACEMENT;
    // Decisions from 4 up name a roster slot, counted from 4, so 4 + 3 sends in slot 3. Values 0
    // to 3 are move slots.
    sDecisions.answers = {4 + 3};
    std::vector<u32> menus;
    const int committed = Frames({}, 100, [&](int) { menus.push_back(Menu(1)); });

    EXPECT_EQ(committed, 60);
    EXPECT_EQ(menus[59], static_cast<u32>(BATTLE_MENU_SWITCH));
    EXPECT_EQ(P(0).state.selectedCommand, static_cast<u32>(BATTLE_COMMAND_FIGHT)) << "the human is parked";
    // A single call at 60 also shows that the usual decision at timer 1 is not made for a creature
    // waiting to be replaced.
    ASSERT_EQ(sDecisions.timers.size(), 1u);
    EXPECT_EQ(sDecisions.timers[0], 60.0f);
    EXPECT_EQ(P(1).state.rosterIndex, 3) << "the commit takes the creature chosen";
    EXPECT_EQ(P(1).state.faintState, FAINT_WAITING_FOR_REPLACEMENT) << "a replacement keeps its faint state";
    EXPECT_EQ(Scene().sideCurrentlySwitching, 1);
    EXPECT_EQ(Scene().modeAfterTransition, SCENE_MODE_TURN);
}

TEST_F(CommandInput, ReplacementMissedWhileTheTimerPassedSixtyWaitsForTheNextPhase) {
    // The creature is only waiting from frame 61 on: the pick at 60 is gone for this phase.
    sDecisions.answers = {0};
    SetHuman(0);
    const int committed = Frames({}, 150, [&](int frame) {
        // The callback runs after the frame has been processed, so frame 61 is the first to see
        // the faint state. The computer still gets as far as the switch menu, but makes no choice
        // in the remaining frames.
        if (frame == 60) {
            P(1).state.faintState = FAINT_WAITING_FOR_REPLACEMENT;
            P(1).state.selectedCommandOption = BATTLE_MENU_COMMAND;
        }
    });
    EXPECT_EQ(committed, -1);
    EXPECT_EQ(Menu(1), static_cast<u32>(BATTLE_MENU_SWITCH));
}

// ---- Fallback move ----

struct FallbackCase {
    const char* name;
    u8 immobilized;
    s32 selectedMoveIndex;
    u8 usedMove; // 0: not looked at
};

class FallbackMove : public CommandInput, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(FallbackMove, NoMpLeftCommitsMove165UnlessTrapping) {
    const FallbackCase& c = GetParam();
    for (u8& mp : Rt(0).mp) {
        mp = 0;
    }
    Rt(0).immobilizedReason = c.immobilized;
    sDecisions.answers = {0};
    std::vector<std::string> captions;
    // The first A tries to open the move menu and gets the caption instead, joined from two
    // caption texts with a line break. The A on frame 3 dismisses it and leaves the side ready,
    // well before the computer's confirmation at frame 10.
    const int committed = Frames({{0, 0, kA}, {3, 0, kA}}, 40, [&](int) { captions.push_back(Caption(0)); });

    EXPECT_EQ(captions[0], "NICK has no moves\nleft to use!");
    EXPECT_EQ(committed, 10) << "the computer confirms at 10 once the human is ready";
    EXPECT_EQ(P(0).state.selectedMoveIndex, c.selectedMoveIndex);
    if (c.usedMove != 0) {
        EXPECT_EQ(Rt(0).usedMove, c.usedMove);
    }
    EXPECT_EQ(Caption(0), "") << "A clears the caption";
}

// A free creature gets index 0 with the fallback move as the move used. A trapping one gets index
// 4, which lies past the move slots 0 to 3, and its 0 in the last column skips the check of the
// move used.
INSTANTIATE_TEST_SUITE_P(Kinds, FallbackMove,
                         ::testing::Values(FallbackCase{"Free", 0, 0, MOVE_STRUGGLE},
                                           FallbackCase{"Trapping", IMMOBILIZED_TRAPPING, 4, 0}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// ---- Move captions ----

TEST_F(CommandInput, MoveWithoutMpOrDisabledShowsItsCaptionAndStaysInTheMenu) {
    struct Case {
        const char* name;
        u16 button;
        const char* caption;
        u32 menu;
    };
    const Case cases[] = {{"no MP", kCRight, "No MP left for this move!", BATTLE_MENU_MOVES},
                          {"disabled", kCDown, "This move is disabled!", BATTLE_MENU_MOVES},
                          {"free", kCLeft, "", BATTLE_MENU_READY}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the state also drops the controller pointer, so it has to be set again before
        // the menu can read a pad. The moves, MP and selected menu are set up again as well, so no
        // case depends on the one before it.
        P(0).state = {};
        P(0).captionState = {};
        P(0).state.controller = &gControllers.controllers[0];
        Rt(0).moves[0] = kMoveTackle;
        Rt(0).moves[1] = kMoveEmber;
        Rt(0).moves[2] = kMoveWaterGun;
        Rt(0).moves[3] = kMoveThunder;
        Rt(0).mp[0] = Rt(0).mp[2] = Rt(0).mp[3] = 10;
        Rt(0).mp[1] = 0xC0; // the high bits are not MP
        // The other slots have 10 MP, so the refusal of C-down can come only from this value and
        // not from missing MP.
        Rt(0).disabledMoveState = 2 * 16 + 3;
        P(0).state.selectedCommand = BATTLE_COMMAND_FIGHT;
        P(0).state.selectedCommandOption = BATTLE_MENU_MOVES;
        Press({{0, 0, c.button}}, 0);
        BattleMenu_UpdateMoveMenu(&P(0));
        EXPECT_EQ(Caption(0), c.caption);
        EXPECT_EQ(Menu(0), c.menu);
    }
}

// ---- Switch buttons ----

struct SwitchCase {
    const char* name;
    int brought;
    u16 pressed;
    int chosen; // -1: nothing chosen
    const char* caption;
};

class SwitchButtons : public CommandInput, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchButtons, ChooseTheSlotOfTheRosterSize) {
    const SwitchCase& c = GetParam();
    SetHuman(1);
    P(0).state.rosterIndex = 3; // out of the way of the slots tried
    Bring(0, c.brought);
    // Slot 1 is the fainted one, which C-left names in a roster of six. With three brought, C-left
    // names no slot: the expected caption is empty, so the press is ignored and not refused.
    Roster(0).vorplinPicked[1].hp = 0;
    P(0).state.selectedCommand = BATTLE_COMMAND_SWITCH;
    P(0).state.selectedCommandOption = BATTLE_MENU_SWITCH;
    Press({{0, 0, c.pressed}}, 0);
    // Called directly, so the press is read by the switch menu itself and not used up by the
    // command menu first.
    BattleMenu_UpdateSwitchMenu(&P(0));
    if (c.chosen >= 0) {
        EXPECT_EQ(Menu(0), static_cast<u32>(BATTLE_MENU_READY));
        EXPECT_EQ(P(0).state.actionChosen, static_cast<u32>(c.chosen));
    } else {
        EXPECT_EQ(Menu(0), static_cast<u32>(BATTLE_MENU_SWITCH));
    }
    EXPECT_EQ(Caption(0), c.caption);
}

// The same button means different slots by roster size: C-down is slot 4 with six brought and slot
// 2 with three. When two buttons are pressed together one wins, A over C-up with six and C-up over
// C-down with three. A button whose slot was not brought chooses nothing and shows no caption.
INSTANTIATE_TEST_SUITE_P(
    Rosters, SwitchButtons,
    ::testing::Values(SwitchCase{"SixCUpAndA", 6, kCUp | kA, 5, ""}, SwitchCase{"SixB", 6, kB, 2, ""},
                      SwitchCase{"SixCLeftFainted", 6, kCLeft, -1, "No will to fight!"},
                      SwitchCase{"SixCDown", 6, kCDown, 4, ""}, SwitchCase{"ThreeCUpAndCDown", 3, kCUp | kCDown, 0, ""},
                      SwitchCase{"ThreeCDown", 3, kCDown, 2, ""}, SwitchCase{"ThreeA", 3, kA, -1, ""},
                      SwitchCase{"ThreeCLeft", 3, kCLeft, -1, ""}, SwitchCase{"FourSlotFiveNotBrought", 4, kA, -1, ""}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(CommandInput, SwitchToTheCreatureAlreadyOutNamesIt) {
    SetHuman(1);
    // B stands for slot 2 in the switch menu, so making slot 2 the active creature turns the press
    // into a request for itself. The choice is refused and the menu stays open for another one.
    P(0).state.rosterIndex = 2;
    P(0).state.selectedCommand = BATTLE_COMMAND_SWITCH;
    P(0).state.selectedCommandOption = BATTLE_MENU_SWITCH;
    Press({{0, 0, kB}}, 0);
    BattleMenu_UpdateSwitchMenu(&P(0));
    EXPECT_EQ(Caption(0), "NICK is already out");
    EXPECT_EQ(Menu(0), static_cast<u32>(BATTLE_MENU_SWITCH));
}

TEST_F(CommandInput, BOpensTheSwitchMenuWithoutChoosingSlotTwo) {
    SetHuman(1);
    // B both opens this menu and names slot 2 inside it. If one press were read by both menus in
    // the same frame, the player would switch without having seen the roster.
    Frames({{0, 0, kB}}, 1);
    EXPECT_EQ(Menu(0), static_cast<u32>(BATTLE_MENU_SWITCH));
    EXPECT_EQ(P(0).state.selectedCommand, static_cast<u32>(BATTLE_COMMAND_SWITCH));
}

// ---- Cancelling ----

TEST_F(CommandInput, LCancelsAReadyChoiceExceptWhileTheFoeIsReplaced) {
    // The foe is unready in both rounds, so the phase is still open and only the faint state
    // differs. During a replacement the waiting side is parked as ready without having chosen, and
    // L must not bring it back to the command menu.
    for (bool foeFainted : {false, true}) {
        SCOPED_TRACE(foeFainted ? "foe being replaced" : "foe choosing");
        SetHuman(1);
        P(0).state.selectedCommand = BATTLE_COMMAND_FIGHT;
        P(0).state.selectedCommandOption = BATTLE_MENU_READY;
        P(1).state.selectedCommandOption = BATTLE_MENU_COMMAND;
        P(1).state.faintState = foeFainted ? FAINT_WAITING_FOR_REPLACEMENT : 0;
        Press({{0, 0, kL}}, 0);
        BattleScene_CollectPlayerAction(&P(0), &P(1));
        EXPECT_EQ(Menu(0), foeFainted ? static_cast<u32>(BATTLE_MENU_READY) : static_cast<u32>(BATTLE_MENU_COMMAND));
    }
}

// ---- Forfeit ----

TEST_F(CommandInput, OnlyOneSideAtATimeIsInTheForfeitPrompt) {
    SetHuman(1);
    // Side 0 enters the prompt one frame earlier and keeps it. Side 1 is not held in a queue: its
    // command is cleared and it has to press Start again later.
    Frames({{0, 0, kStart}, {1, 1, kStart}}, 2);
    EXPECT_EQ(Menu(0), static_cast<u32>(BATTLE_MENU_FORFEIT));
    EXPECT_EQ(Menu(1), static_cast<u32>(BATTLE_MENU_COMMAND)) << "side 1 is sent back";
    EXPECT_EQ(P(1).state.selectedCommand, static_cast<u32>(BATTLE_COMMAND_NONE));

    // Frame numbers in a script start from 0 on each call, while the battle carries on from where
    // the last call left it. Right moves off the default answer and A confirms. The winner is
    // stored as the side number plus one, so 2 is side 1.
    Frames({{0, 0, R_JPAD}, {1, 0, kA}}, 2);
    EXPECT_EQ(Scene().winner, 2) << "side 0 forfeits: side 1 wins";
}

TEST_F(CommandInput, ForfeitPromptStayIsTheDefaultAnswer) {
    SetHuman(1);
    Frames({{0, 0, kStart}, {1, 0, kA}}, 2);
    // A winner of 0 means that nobody has won, so the battle goes on.
    EXPECT_EQ(Scene().winner, 0);
    EXPECT_EQ(Menu(0), static_cast<u32>(BATTLE_MENU_COMMAND));
}

// ---- Tag teams ----

TEST_F(CommandInput, BOnThePartnersPadHandsOverTheSwitchMenuAndLHandsItBack) {
    SetHuman(1);
    Side(0).tagTeamSize = 2;
    // The partner listens on pad 2, since pad 1 already belongs to the other side. The partner's
    // roster also has to be filled, because the switch menu works on the roster of the member who
    // holds it.
    Roster(0, 1).controllerPort = 2;
    for (int slot = 0; slot < 6; slot++) {
        PutCrin(0, slot, {}, 1);
    }
    Frames({{0, 2, kB}}, 1);
    EXPECT_EQ(P(0).state.menuTeamMemberIndex, 1);
    EXPECT_EQ(P(0).state.prevMenuTeamMemberIndex, 0);
    EXPECT_EQ(P(0).state.controller, &gControllers.controllers[2]);

    // The side now reads pad 2, so L has to come from there. Cancelling returns the side to its
    // first member and to pad 0, so the partner doesn't keep control of the command menu.
    Frames({{0, 2, kL}}, 1);
    EXPECT_EQ(Menu(0), static_cast<u32>(BATTLE_MENU_COMMAND));
    EXPECT_EQ(P(0).state.menuTeamMemberIndex, 0);
    EXPECT_EQ(P(0).state.controller, &gControllers.controllers[0]);
}

TEST_F(CommandInput, PartnersPadTakesOverAFaintedReplacement) {
    SetHuman(1);
    Side(0).tagTeamSize = 2;
    Roster(0, 1).controllerPort = 2;
    for (int slot = 0; slot < 6; slot++) {
        PutCrin(0, slot, {}, 1);
    }
    P(0).state.faintState = FAINT_WAITING_FOR_REPLACEMENT;
    // One press does everything here: it hands the menu to the partner and is also read as slot 4.
    // That differs from B in the command menu, which opens the switch menu without choosing. With
    // the foe parked as ready, nothing is left to wait for and the commit follows at once.
    Frames({{0, 2, kCDown}}, 1);
    EXPECT_EQ(P(0).state.menuTeamMemberIndex, 1);
    EXPECT_EQ(Menu(1), static_cast<u32>(BATTLE_MENU_READY)) << "the foe is parked";
    EXPECT_EQ(Menu(0), static_cast<u32>(BATTLE_MENU_READY)) << "slot 4 of the partner's roster chosen";
    EXPECT_EQ(P(0).state.rosterIndex, 4) << "and committed in the same frame";
}

// ---- Locked choices ----

TEST_F(CommandInput, ARampagingCreatureIsReadyWithoutInput) {
    SetHuman(1);
    // Two reasons are set together to show that clearing the flinch is a matter of one bit and
    // doesn't stop the rampage from locking the choice. The locked side repeats move index 3, the
    // one from the turn before the choice.
    Rt(0).immobilizedReason = IMMOBILIZED_RAMPAGING | IMMOBILIZED_FLINCHED;
    P(0).state.moveIndex = 3;
    Frames({}, 1);
    EXPECT_EQ(Menu(0), static_cast<u32>(BATTLE_MENU_READY));
    EXPECT_EQ(P(0).state.selectedMoveIndex, 3);
    EXPECT_EQ(P(0).state.moveSelectionLocked, 1);
    EXPECT_EQ(Rt(0).immobilizedReason & IMMOBILIZED_FLINCHED, 0) << "the flinch is over";
}

// ---- Debug option ----

TEST_F(CommandInput, WeakComCutsOnlyAComputerFoesCreaturesWhileAHumanChooses) {
    Fakes::ScopedEnv weak("PORT_DEBUG_WEAK_COM", "1");
    for (bool computerFoe : {true, false}) {
        SCOPED_TRACE(computerFoe ? "computer foe" : "human foe");
        Roster(1).isHuman = computerFoe ? 0x02 : 1;
        Rt(1).hp = 80;
        for (BattleCrin& crin : Roster(1).vorplinPicked) {
            crin.hp = 80;
        }
        // The creature shown is deliberately not slot 0, so the two can be told apart: the one
        // shown is cut to 1 hp and can still fight, while slot 0 drops to 0.
        P(1).thumbnail.shownRosterIndex = 2;
        // The second round needs a fresh command phase. The decision source is set again after the
        // reset, in the same order as in the fixture's constructor.
        BattleCommandInput::Reset();
        BattleCpuCommands::SetDecisionSourceForTesting(&ScriptedDecision);
        Frames({}, 1);
        EXPECT_EQ(Rt(1).hp, computerFoe ? 1 : 80);
        EXPECT_EQ(Roster(1).vorplinPicked[2].hp, computerFoe ? 1 : 80) << "the creature shown";
        EXPECT_EQ(Roster(1).vorplinPicked[0].hp, computerFoe ? 0 : 80);
        EXPECT_EQ(Roster(0).vorplinPicked[0].hp, 100) << "the human's own creatures stay";
    }
}

// ---- Battle start ----

TEST_F(CommandInput, InitBothParticipantsRebuildsBothRuntimeCopiesAndTheDemoState) {
    // The runtime copy and the roster disagree on purpose. Ending with 77 shows that hp is taken
    // from the roster, and the confusion on the other side shows that old conditions don't
    // survive.
    Rt(0).hp = 1;
    Rt(1).immobilizedReason = IMMOBILIZED_CONFUSED;
    Roster(0).vorplinPicked[0].hp = 77;
    gDemoModes.battleDemoStage = 4;
    Battle_InitBothParticipants();
    EXPECT_EQ(Rt(0).hp, 77);
    EXPECT_EQ(Rt(1).immobilizedReason, 0);
    EXPECT_EQ(gDemoModes.battleDemoStage, 0);
}

// ---- Faults mended ----

TEST_F(CommandInput, ControllerPortOutsideTheFourPadsCommandsWithNoPad) {
    // The capture has to exist before the pad is looked up, or the message about port 7 would be
    // missed.
    Fakes::LogCapture log;
    SetHuman(1);
    Roster(0).controllerPort = 7;
    P(0).state.controller = nullptr;
    EXPECT_EQ(BattleMenu_RosterPad(&Roster(0)), nullptr);
    // Pressing the buttons on all the pads shows that the bad port isn't quietly mapped to some
    // valid one: side 0 stays in the command menu whichever pad is pressed.
    std::vector<PadStep> everyPad;
    for (int port = 0; port < MAXCONTROLLERS; port++) {
        everyPad.push_back({0, port, kA | kB | kStart});
    }
    Frames(everyPad, 1);
    EXPECT_EQ(Menu(0), static_cast<u32>(BATTLE_MENU_COMMAND));
    EXPECT_TRUE(log.Contains("controller port 7"));
}

struct DecisionCase {
    const char* name;
    s32 decision;
    std::array<u8, 4> mp;
    s32 moveIndex; // what the commit sees
};

class ComDecisionFallback : public CommandInput, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(ComDecisionFallback, ADecisionNamingNothingUsesTheFirstSlotWithMp) {
    const DecisionCase& c = GetParam();
    Fakes::LogCapture log;
    // Slots 2 and 3 become empty and three creatures are brought, so a decision can fail by naming
    // an empty move slot, a creature that was not brought, the creature already out, or a negative
    // number.
    Rt(1).moves[2] = 0;
    Rt(1).moves[3] = 0;
    for (int slot = 0; slot < 4; slot++) {
        Rt(1).mp[slot] = c.mp[slot];
    }
    Bring(1, 3);
    sDecisions.answers = {c.decision};
    // The human never chooses, so the computer confirms at frame 90 and 95 frames are enough to
    // see it.
    Frames({}, 95);
    EXPECT_EQ(Menu(1), static_cast<u32>(BATTLE_MENU_READY));
    EXPECT_EQ(P(1).state.selectedCommand, static_cast<u32>(BATTLE_COMMAND_FIGHT));
    EXPECT_EQ(P(1).state.moveIndex, c.moveIndex);
    EXPECT_TRUE(log.Contains("names no move or creature"));
}

// The replacement is the first slot with MP: {0, 5, 0, 0} gives 1 and {5, 5, 0, 0} gives 0. With
// no MP in any slot the index is 4, past the real move slots.
INSTANTIATE_TEST_SUITE_P(Decisions, ComDecisionFallback,
                         ::testing::Values(DecisionCase{"EmptyMoveSlot", 2, {0, 5, 0, 0}, 1},
                                           DecisionCase{"SwitchPastTheBrought", 4 + 5, {5, 5, 0, 0}, 0},
                                           DecisionCase{"SwitchToItself", 4 + 0, {0, 5, 0, 0}, 1},
                                           DecisionCase{"Negative", -3, {0, 5, 0, 0}, 1},
                                           DecisionCase{"NoMpAnywhere", 3, {0, 0, 0, 0}, 4}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

} // namespace
