/*
 * Checks the screen where trainers choose the order of their battlers, from the first pick to the
 * order written into the session. A test fills trainer slots with Trainer, puts them on a side
 * with Single or Tag, and calls Start, which builds the panels and sidebars in the global
 * gOrderSelect. Press then steps one panel with buttons on its own port, while a COM panel can be
 * fed from a script. BattleMenu_CommitOrderSelection finally copies the chosen order into the
 * rosters, where the tests recognise each battler by the letter in its nickname.
 */
#include "fakes/AudioServices.h"
#include "fakes/FrameArena.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/composition/game_modules.h"
#include "game/modes/order_select/order_select.h"
#include "game/modes/order_select/order_select_art.h"
#include "game/records/tobik_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr u8 kSpecies = 1;

// The experience must be worked out for the same species that is stored in the record, or the
// panel would arrive at another level. The tag goes into the nickname so that a test can follow
// the record through reordering.
BattleCrin OrderCrin(s32 level, u8 tag) {
    BattleCrin c{};
    c.species.id = kSpecies;
    // The panel recomputes the level from the experience, as the game does.
    c.exp = Vorplin_ExpForLevel(kSpecies, level);
    c.nickname[0] = tag;
    return c;
}

class OrderSelect : public ::testing::Test {
protected:
    // Some tests also call this by hand before each row of a table. It clears the globals and the
    // session but not the service log, so those tests look only at the last sound.
    void SetUp() override {
        Game::Reset();
        std::memset(&mSession, 0, sizeof mSession);
    }
    void TearDown() override { Game::Reset(); }

    // Trainer slot t with the given levels on port `port`; COM when com.
    TeamRoster* Trainer(s32 t, s32 port, bool com, const std::vector<s32>& levels) {
        TeamRoster& roster = mSession.trainerSlots[t];
        ExtendedRosterInfo& info = mSession.rosterInfo[t];
        // The field is not a plain yes or no: 3 marks a COM trainer and 1 a human one.
        roster.isHuman = com ? 3 : 1;
        roster.controllerPort = static_cast<u8>(port);
        roster.rosterInfo = &info;
        info.numberOfVorplinCanBePicked = static_cast<u8>(levels.size());
        for (size_t i = 0; i < levels.size(); i++) {
            info.battleCrin[i] = OrderCrin(levels[i], static_cast<u8>('A' + t * 8 + static_cast<s32>(i)));
        }
        return &roster;
    }
    void Single(s32 side, TeamRoster* roster) {
        mSession.battleSides[side].tagTeamSize = 1;
        mSession.battleSides[side].teamMember[0] = roster;
    }
    // The members are stored in the order given, which need not be the order of their ports; the
    // panels are laid out by port.
    void Tag(s32 side, TeamRoster* a, TeamRoster* b) {
        mSession.battleSides[side].tagTeamSize = 2;
        mSession.battleSides[side].teamMember[0] = a;
        mSession.battleSides[side].teamMember[1] = b;
    }
    // Sides and rosters must be in place before this call, because the panels are built from them
    // and from the rule category.
    void Start(s32 rules) {
        mSession.ruleCategory = static_cast<s8>(rules);
        BattleMenu_InitOrderSelectPanels(&mSession);
    }
    // One frame of a human panel with these newly pressed buttons on its port.
    static void Press(OrderSelectPanel& panel, u16 pressed, u16 released = 0) {
        // The press goes to the pad of the panel's own port, so one call acts for that trainer
        // only. Both fields are cleared afterwards, which keeps the press from reaching the
        // partner's panel or the next frame.
        Controller& c = gControllers.controllers[panel.controllerPort];
        c.buttonPressed = pressed;
        c.buttonReleased = released;
        BattleMenu_UpdateOrderSelectPanel(0, &panel);
        c.buttonPressed = 0;
        c.buttonReleased = 0;
    }

    SessionContext mSession{};
    // Must stay above mAudio, which is built from a reference to it: members are constructed in
    // the order they are declared.
    Fakes::ServiceLog mServices;
    Fakes::AudioServices mAudio{mServices};
};

struct LevelSumCase {
    // The levels are the picks in the order they are made; the state and the sound are those
    // expected after the last of them.
    std::vector<s32> levels;
    s8 state;
    s32 lastSound;
};

TEST_F(OrderSelect, LevelSumLimitOfTheLv50Cup) {
    // Three picks may add up to 155 at most. The limit already shows at the second pick: 105
    // leaves room for a third at level 50, while 106 would end at 156.
    const LevelSumCase cases[] = {
        {{55, 51}, ORDER_PANEL_LEVEL_SUM, 8},     // 106 at the second pick
        {{50, 50, 55}, ORDER_PANEL_CONFIRM, 2},   // 155 is allowed
        {{50, 50, 56}, ORDER_PANEL_LEVEL_SUM, 8}, // 156 at the third
        {{53, 52}, ORDER_PANEL_PICKING, 2},       // 105 is allowed
    };
    for (const LevelSumCase& c : cases) {
        SetUp();
        std::vector<s32> levels = c.levels;
        // Fills the roster up to six with level 50, so there are always spare battlers beyond the
        // picks under test.
        levels.resize(6, 50);
        Single(0, Trainer(0, 0, false, levels));
        Single(1, Trainer(1, 1, true, {50, 50, 50, 50, 50, 50}));
        Start(1);
        OrderSelectPanel& panel = gOrderSelect.orderPanels[0];
        // These buttons stand for cells 0, 1 and 2, so the picks follow the order of the levels in
        // the row.
        const u16 cells[] = {B_BUTTON, L_CBUTTONS, U_CBUTTONS};
        for (size_t i = 0; i < c.levels.size(); i++) {
            Press(panel, cells[i]);
        }
        EXPECT_EQ(panel.state, c.state) << c.levels.size() << " picks";
        ASSERT_FALSE(mServices.Sounds().empty());
        EXPECT_EQ(mServices.Sounds().back(), c.lastSound);
        // The refused sum empties the whole selection: one press leads back to picking with no
        // picks left, not just without the last one.
        if (c.state == ORDER_PANEL_LEVEL_SUM) {
            Press(panel, B_BUTTON);
            EXPECT_EQ(panel.state, ORDER_PANEL_PICKING);
            EXPECT_EQ(panel.pickCount, 0);
            EXPECT_EQ(mServices.Sounds().back(), 3);
        }
    }
}

TEST_F(OrderSelect, PicksRequiredPerRuleAndTrainer) {
    struct Case {
        s32 rules;
        bool tagTeam;
        s32 humanCount;
        s32 comCount;
        s32 humanRequired;
        s32 comRequired;
    };
    // Rules 1 and 2 ask for three picks whatever the roster size. Under rules 0 a single human
    // orders the whole roster, and a human in a tag team picks three. The COM's number is the
    // smaller of its own count and the human's: 5 against 3 gives 3, and 6 against 5 gives 5.
    const Case cases[] = {
        {1, false, 6, 6, 3, 3}, {2, false, 4, 6, 3, 3}, {0, false, 6, 4, 6, 4},
        {0, false, 3, 5, 3, 3}, {0, true, 5, 6, 3, 5},  {0, true, 3, 6, 3, 3},
    };
    for (const Case& c : cases) {
        SetUp();
        TeamRoster* human = Trainer(0, 0, false, std::vector<s32>(static_cast<size_t>(c.humanCount), 30));
        if (c.tagTeam) {
            Tag(0, human, Trainer(2, 2, false, std::vector<s32>(static_cast<size_t>(c.humanCount), 30)));
        } else {
            Single(0, human);
        }
        Single(1, Trainer(1, 1, true, std::vector<s32>(static_cast<size_t>(c.comCount), 30)));
        Start(c.rules);
        // A tag team adds a panel, so the COM's panel is found as the last one and not at a fixed
        // index.
        const OrderSelectPanel& com = gOrderSelect.orderPanels[gOrderSelect.orderPanelCount - 1];
        EXPECT_EQ(BattleMenu_RequiredPicks(&gOrderSelect.orderPanels[0]), c.humanRequired)
            << c.rules << " " << c.humanCount;
        EXPECT_EQ(BattleMenu_RequiredPicks(&com), c.comRequired) << c.rules << " " << c.comCount;
    }
}

TEST_F(OrderSelect, RefusedPicksAndEmptyUndoChangeNothing) {
    Single(0, Trainer(0, 0, false, {30, 30, 30, 30}));
    Single(1, Trainer(1, 1, true, {30, 30, 30, 30}));
    Start(0);
    OrderSelectPanel& panel = gOrderSelect.orderPanels[0];
    Press(panel, L_TRIG); // nothing to undo: silent
    EXPECT_TRUE(mServices.Sounds().empty());
    Press(panel, R_CBUTTONS); // cell 5 is empty
    Press(panel, B_BUTTON);
    Press(panel, B_BUTTON); // already picked
    // Three sounds for four presses: the empty undo made none, the empty cell and the repeated
    // pick were both refused with 8, and only the first B counted.
    EXPECT_EQ(mServices.Sounds(), (std::vector<int>{8, 2, 8}));
    EXPECT_EQ(panel.pickCount, 1);
    EXPECT_EQ(gOrderSelect.orderSidebars[0].iconCount, 1);
    Press(panel, L_TRIG);
    EXPECT_EQ(panel.pickCount, 0);
    EXPECT_EQ(gOrderSelect.orderSidebars[0].iconCount, 0);
    // The count drops at once, but the icon is not removed yet: a growth of -1 makes its ball
    // shrink over the next frames.
    EXPECT_EQ(gOrderSelect.orderSidebars[0].slotIconGrowth[0], -1);
    EXPECT_EQ(mServices.Sounds().back(), 3);
}

TEST_F(OrderSelect, NoInputDuringTheFade) {
    Single(0, Trainer(0, 0, false, {30, 30, 30}));
    Single(1, Trainer(1, 1, true, {30, 30, 30}));
    Start(0);
    // The pad is written directly because Press always steps the panel with a first argument of 0,
    // and this test needs the 1 that stands for a running fade.
    gControllers.controllers[0].buttonPressed = B_BUTTON;
    EXPECT_EQ(BattleMenu_UpdateOrderSelectPanel(1, &gOrderSelect.orderPanels[0]), 0);
    EXPECT_EQ(gOrderSelect.orderPanels[0].pickCount, 0);
    gOrderSelect.orderPanels[1].state = ORDER_PANEL_READY;
    EXPECT_EQ(BattleMenu_UpdateOrderSelectPanel(1, &gOrderSelect.orderPanels[1]), 0);
    // The same ready panel reports 1 as soon as the fade argument is 0, so the 0 before it came
    // from the fade and not from the panel.
    EXPECT_EQ(BattleMenu_UpdateOrderSelectPanel(0, &gOrderSelect.orderPanels[1]), 1);
}

TEST_F(OrderSelect, ComScriptPressesEachStepForOneFrame) {
    Single(0, Trainer(0, 0, false, {30, 30, 30, 30, 30, 30}));
    Single(1, Trainer(1, 1, true, {30, 30, 30, 30}));
    Start(0);
    // Each step gives the frames it lasts and the button it presses on the first of them. B with 3
    // frames is pressed on frame 0, so C-left follows on frame 3, C-up on 5, and A on 6 and 10.
    // The step with 0 frames ends the script.
    const OrderComScriptStep script[] = {{3, B_BUTTON}, {2, L_CBUTTONS}, {1, U_CBUTTONS},
                                         {4, A_BUTTON}, {6, A_BUTTON},   {0, 0}};
    std::memcpy(&sPortComOrderScripts[10], script, sizeof script);
    // The starts are looked up by the number of battlers: entry 4 serves this COM with four, and
    // the test with three uses entry 3.
    sComScriptStarts[4] = &sPortComOrderScripts[10];
    std::vector<u16> pressed;
    for (s32 frame = 0; frame < 20; frame++) {
        // The script is fed before the panel is stepped, so a button takes effect in the frame it
        // is pressed. The A of frame 6 picks cell 3 as the fourth battler; the A of frame 10 then
        // answers the confirmation.
        BattleMenu_FeedScriptedComOrderInput();
        pressed.push_back(gOrderSelect.comController.buttonPressed);
        BattleMenu_UpdateOrderSelectPanel(0, &gOrderSelect.orderPanels[1]);
    }
    const std::vector<u16> expected = {B_BUTTON, 0, 0, L_CBUTTONS, 0, U_CBUTTONS, A_BUTTON, 0, 0, 0,
                                       A_BUTTON, 0, 0, 0,          0, 0,          0,        0, 0, 0};
    EXPECT_EQ(pressed, expected);
    EXPECT_EQ(gOrderSelect.orderPanels[1].state, ORDER_PANEL_READY);
    EXPECT_EQ(gOrderSelect.orderPanels[1].pickCount, 4);
}

TEST_F(OrderSelect, ComScriptThatRunsOffThePoolStops) {
    Single(0, Trainer(0, 0, false, {30, 30, 30}));
    Single(1, Trainer(1, 1, true, {30, 30, 30}));
    Start(1);
    // Fills the whole pool with steps that press a button, so there is no end step and only the
    // pool's own limit can stop the script.
    for (OrderComScriptStep& step : sPortComOrderScripts) {
        step = {1, B_BUTTON};
    }
    // Two steps are left from here to the end of the pool, which gives two presses in the ten
    // frames and nothing after them.
    sComScriptStarts[3] = &sPortComOrderScripts[ORDER_SELECT_COM_SCRIPT_STEPS - 2];
    s32 presses = 0;
    for (s32 frame = 0; frame < 10; frame++) {
        BattleMenu_FeedScriptedComOrderInput();
        presses += gOrderSelect.comController.buttonPressed != 0;
    }
    EXPECT_EQ(presses, 2);
    sComScriptStarts[3] = &sPortComOrderScripts[ORDER_SELECT_COM_SCRIPT_STEPS]; // one past the pool
    // Starts the script from its first step again, so the absence of a press comes from the start
    // pointer and not from the earlier run being over.
    gOrderSelect.comScriptPos = 0;
    BattleMenu_FeedScriptedComOrderInput();
    EXPECT_EQ(gOrderSelect.comController.buttonPressed, 0);
}

TEST_F(OrderSelect, FreeRulesHumanOrdersAllAndComKeepsItsStoredOrder) {
    Single(0, Trainer(0, 0, false, {30, 31, 32, 33, 34, 35}));
    Single(1, Trainer(1, 1, true, {40, 41, 42, 43}));
    Start(0);
    OrderSelectPanel& human = gOrderSelect.orderPanels[0];
    const u16 order[] = {R_CBUTTONS, B_BUTTON, A_BUTTON, U_CBUTTONS, D_CBUTTONS, L_CBUTTONS}; // cells 5 0 3 2 4 1
    for (const u16 b : order) {
        Press(human, b);
    }
    EXPECT_EQ(human.state, ORDER_PANEL_CONFIRM);
    Press(human, A_BUTTON);
    EXPECT_EQ(human.state, ORDER_PANEL_READY);
    gOrderSelect.orderPanels[1].pickCount = 2; // the COM's on-screen picks are not used
    gOrderSelect.orderPanels[1].pickedSlots[0] = 3;
    // The human's order comes from the panel. For the COM the picks planted above would put slot 3
    // first, yet its roster must come out as I, J, K, L with all four brought.
    BattleMenu_CommitOrderSelection();
    const TeamRoster& h = mSession.trainerSlots[0];
    EXPECT_EQ(h.numberOfVorplinBrought, 6);
    const u8 expected[] = {'A' + 5, 'A' + 0, 'A' + 3, 'A' + 2, 'A' + 4, 'A' + 1};
    for (s32 i = 0; i < 6; i++) {
        EXPECT_EQ(h.vorplinPicked[i].nickname[0], expected[i]) << i;
    }
    const TeamRoster& com = mSession.trainerSlots[1];
    EXPECT_EQ(com.numberOfVorplinBrought, 4);
    for (s32 i = 0; i < 4; i++) {
        EXPECT_EQ(com.vorplinPicked[i].nickname[0], 'I' + i) << i;
    }
}

TEST_F(OrderSelect, TagTeamOrderAppendsUnpickedAndFirstBallLeads) {
    TeamRoster* low = Trainer(0, 0, false, {30, 30, 30, 30});
    TeamRoster* high = Trainer(2, 1, false, {30, 30, 30, 30});
    Tag(0, low, high);
    Single(1, Trainer(1, 3, true, {30, 30, 30}));
    Start(0);
    ASSERT_EQ(gOrderSelect.orderPanelCount, 3);
    OrderSelectPanel& first = gOrderSelect.orderPanels[0];
    OrderSelectPanel& second = gOrderSelect.orderPanels[1];
    EXPECT_EQ(first.roster, low);
    EXPECT_EQ(first.y, 33);
    EXPECT_EQ(second.roster, high);
    EXPECT_EQ(second.y, 129);
    EXPECT_EQ(second.partnerPanelIndex, 0);
    // The panel takes cells 2, 0 and 3, and its third pick brings up the confirmation. The
    // partner's picks in between do not count towards it.
    Press(second, U_CBUTTONS); // the higher port places the first ball
    Press(first, B_BUTTON);
    Press(second, B_BUTTON);
    Press(second, A_BUTTON);
    Press(first, L_CBUTTONS);
    Press(first, A_BUTTON);
    EXPECT_EQ(second.state, ORDER_PANEL_CONFIRM);
    BattleMenu_CommitOrderSelection();
    // The trainer on the higher port began as the second member but placed the first ball, so the
    // commit swaps the two.
    EXPECT_EQ(mSession.battleSides[0].teamMember[0], high);
    EXPECT_EQ(mSession.battleSides[0].teamMember[1], low);
    EXPECT_EQ(high->numberOfVorplinBrought, 3);
    // The three picks come first and the unpicked cell 1 is added behind them. The record is kept
    // in fourth place although only three count as brought.
    const u8 expected[] = {'Q' + 2, 'Q' + 0, 'Q' + 3, 'Q' + 1};
    for (s32 i = 0; i < 4; i++) {
        EXPECT_EQ(high->vorplinPicked[i].nickname[0], expected[i]) << i;
    }
}

TEST_F(OrderSelect, UndoAndNoStartThePartnerAgain) {
    TeamRoster* a = Trainer(0, 2, false, {30, 30, 30, 30});
    TeamRoster* b = Trainer(2, 0, false, {30, 30, 30, 30});
    Single(0, Trainer(1, 1, true, {30, 30, 30}));
    Tag(1, a, b);
    Start(0);
    ASSERT_EQ(gOrderSelect.orderPanelCount, 3);
    OrderSelectPanel& upper = gOrderSelect.orderPanels[1]; // port 0 gets the upper panel
    OrderSelectPanel& lower = gOrderSelect.orderPanels[2];
    EXPECT_EQ(upper.roster, b);
    EXPECT_EQ(upper.y, 230);
    EXPECT_EQ(lower.y, 326);
    EXPECT_EQ(gOrderSelect.orderSidebars[1].firstPort, 0);
    EXPECT_EQ(gOrderSelect.orderSidebars[1].secondPort, 2);
    // A has two meanings here. During picking it would choose cell 3, but after the third pick the
    // panel is asking for confirmation, so it means yes.
    for (const u16 button : {B_BUTTON, L_CBUTTONS, U_CBUTTONS, A_BUTTON}) {
        Press(upper, button);
    }
    EXPECT_EQ(upper.state, ORDER_PANEL_READY);
    Press(lower, B_BUTTON);
    // The partner had already finished, but taking back a ball here sends it back to picking with
    // nothing chosen and has it redrawn for two frames.
    Press(lower, L_TRIG);
    EXPECT_EQ(upper.state, ORDER_PANEL_PICKING);
    EXPECT_EQ(upper.pickCount, 0);
    EXPECT_EQ(upper.redrawFrames, 2);
}

TEST_F(OrderSelect, CupSidebarsShowMarkersAndBallsAnimate) {
    Single(0, Trainer(0, 0, false, {30, 30, 30}));
    Single(1, Trainer(1, 1, true, {30, 30, 30}));
    Start(2);
    OrderSidebarIcons& bar = gOrderSelect.orderSidebars[0];
    // Cup rules ask for three picks, so the sidebar places beyond them hold markers that are no
    // battler's icon.
    EXPECT_EQ(bar.slotIcons[3], ORDER_SIDEBAR_MARKER);
    EXPECT_EQ(bar.slotIcons[5], ORDER_SIDEBAR_MARKER);
    EXPECT_EQ(gOrderSelect.orderSidebars[1].isCom, 1);
    Press(gOrderSelect.orderPanels[0], B_BUTTON);
    std::vector<s32> frames;
    for (s32 f = 0; f < 4; f++) {
        frames.push_back(BattleMenu_StepSidebarPickBall(&bar, 0));
    }
    Press(gOrderSelect.orderPanels[0], L_TRIG);
    for (s32 f = 0; f < 3; f++) {
        frames.push_back(BattleMenu_StepSidebarPickBall(&bar, 0));
    }
    // The ball grows through 1 and 2 to 3 and rests there. After the undo it shrinks through 2 and
    // 1, and -1 reports that nothing is left to draw; by then the place has been emptied.
    EXPECT_EQ(frames, (std::vector<s32>{1, 2, 3, 3, 2, 1, -1}));
    EXPECT_EQ(bar.slotIcons[0], 0);
    EXPECT_EQ(BattleMenu_StepSidebarPickBall(&bar, 3), -1);
}

TEST_F(OrderSelect, BallPutBackWhileShrinkingKeepsItsFrame) {
    Single(0, Trainer(0, 0, false, {30, 30, 30}));
    Single(1, Trainer(1, 1, true, {30, 30, 30}));
    Start(0);
    OrderSidebarIcons& bar = gOrderSelect.orderSidebars[0];
    Press(gOrderSelect.orderPanels[0], B_BUTTON);
    BattleMenu_StepSidebarPickBall(&bar, 0);
    BattleMenu_StepSidebarPickBall(&bar, 0); // frame 2
    Press(gOrderSelect.orderPanels[0], L_TRIG);
    EXPECT_EQ(BattleMenu_StepSidebarPickBall(&bar, 0), 1);
    Press(gOrderSelect.orderPanels[0], B_BUTTON);
    // The ball was at frame 1 when it was picked again, so it goes on to 2. Starting over would
    // have given 1.
    EXPECT_EQ(BattleMenu_StepSidebarPickBall(&bar, 0), 2);
}

TEST_F(OrderSelect, BadgeOfEachSidebar) {
    // The contents do not matter: each array only provides a distinct address, so that the test
    // can tell which badge was chosen.
    u8 player[3][4] = {};
    u8 pair[3][4][4] = {};
    u8 com[4] = {};
    for (s32 p = 0; p < 3; p++) {
        sPlayerBadgeTextures[p] = player[p];
        for (s32 q = 0; q < 4; q++) {
            sPairBadgeTextures[p][q] = pair[p][q];
        }
    }
    sOrderComBadgeTexture = com;
    struct Case {
        s8 isCom;
        s8 first;
        s8 second;
        u8* badge;
        s32 height;
    };
    // A second port of -1 means a single trainer with a badge 26 high; a pair uses the table by
    // both ports and is 45 high. Port 3 alone has no badge but keeps the height.
    const Case cases[] = {
        {1, 1, -1, com, 26},       {0, 2, -1, player[2], 26}, {0, 3, -1, nullptr, 26}, // no badge for port 3
        {0, 0, 2, pair[0][2], 45}, {0, 2, 3, pair[2][3], 45},
    };
    for (const Case& c : cases) {
        OrderSidebarIcons bar{};
        bar.isCom = c.isCom;
        bar.firstPort = c.first;
        bar.secondPort = c.second;
        s32 height = 0;
        EXPECT_EQ(BattleMenu_SidebarBadge(&bar, &height), c.badge) << static_cast<int>(c.first);
        EXPECT_EQ(height, c.height);
    }
    // The tables are globals that point at this test's local arrays, so they are cleared before
    // those arrays go out of scope.
    sOrderComBadgeTexture = nullptr;
    std::memset(sPlayerBadgeTextures, 0, sizeof sPlayerBadgeTextures);
    std::memset(sPairBadgeTextures, 0, sizeof sPairBadgeTextures);
}

TEST_F(OrderSelect, ReadyTextBlinksOverSixtyOneFrames) {
    // The alpha rises by 16 a frame, 240 at frame 15, and is capped at 255 from frame 16. It falls
    // the same way from frame 35, reaches 16 at frame 49 and stays at 0 from frame 50 to 60.
    const s32 t[] = {0, 15, 16, 34, 35, 49, 50, 60};
    const s32 a[] = {0, 240, 255, 255, 240, 16, 0, 0};
    for (size_t i = 0; i < std::size(t); i++) {
        EXPECT_EQ(BattleMenu_ReadyBlinkAlpha(t[i]), a[i]) << t[i];
    }
}

TEST_F(OrderSelect, RosterCountAboveSixIsCutToTheRecords) {
    TeamRoster* human = Trainer(0, 0, false, {30, 30, 30});
    // Overwrites the count that Trainer derived from the three levels. It has to happen before
    // Start, which reads it to set up the candidates.
    human->rosterInfo->numberOfVorplinCanBePicked = 200;
    Single(0, human);
    Single(1, Trainer(1, 1, true, {30, 30, 30}));
    Start(0);
    EXPECT_EQ(gOrderSelect.orderPanels[0].candidateCount, 6);
}

// The first glyph the instruction panel prints in a language with its own font; 0 when it prints none.
char FirstTranslatedGlyph() {
    // Each call brings its own fakes, so the log holds only this drawing's prints and text from an
    // earlier call cannot be mistaken for it.
    Fakes::ServiceLog services;
    Fakes::UiServices ui{services};
    Fakes::TextServices text{services};
    Fakes::FrameArena arena{4096};
    text.language = 1;
    BattleMenu_DrawScrollingInstructionPanel();
    const std::vector<std::string> prints = services.Starting("utf8 ");
    // A log entry ends with the glyph it printed, so the last character of the first entry is the
    // first glyph.
    return prints.empty() ? '\0' : prints.front().back();
}

// The translated instructions are cached by the text's address; a new session's text at the same address is
// decoded anew, not shown from the last session's cache.
TEST(OrderSelectInstructions, TheGamesResetForgetsTheLastSessionsTranslatedText) {
    Game::Reset();
    // Static storage keeps the address the same while the contents change from Q to Z. That is the
    // case a cache keyed by address cannot notice by itself.
    static u8 instructions[4] = {'Q', 'Q', 0, 0};
    sInstructionTexts[1] = instructions;
    EXPECT_EQ(FirstTranslatedGlyph(), 'Q');

    // This reset is what has to empty the cache; the text behind the pointer is changed only after
    // it.
    Game::Reset();
    instructions[0] = instructions[1] = 'Z';
    EXPECT_EQ(FirstTranslatedGlyph(), 'Z');

    sInstructionTexts[1] = nullptr;
    Game::Reset();
}

} // namespace
