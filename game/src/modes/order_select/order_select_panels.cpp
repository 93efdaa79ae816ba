/*
 * Runs the picking of battle orders: it sets up a panel per trainer and a sidebar per side, turns
 * button presses into picks, and writes the chosen order back to the rosters.
 * BattleMenu_InitOrderSelectPanels comes first and fills gOrderSelect, which the other functions
 * and the drawing share. In each frame the scripted COM input has to be fed before the panels are
 * updated, because COM panels read it as their controller. A panel goes from picking to the
 * confirm prompt or the level notice, and from the prompt to ready or back to picking.
 * BattleMenu_CommitOrderSelection closes the work, using the picks and the sidebar balls.
 */
#include "game/modes/order_select/order_select.h"
#include "game/modes/services/audio_calls.h"
#include "game/records/tobik_data.h"
#include "lumo/utils/StateRecords.h"

#include <cstring>

// One pool of steps for the scripts; sComScriptStarts points into it, indexed by the number of
// picks to make.
OrderComScriptStep sPortComOrderScripts[ORDER_SELECT_COM_SCRIPT_STEPS] = {};
OrderComScriptStep* sComScriptStarts[ORDER_SELECT_COM_SCRIPTS] = {};
u16 sPortBorderColors[4] = {};

OrderSelectState gOrderSelect;
[[maybe_unused]] const bool kOrderSelectRegistered = Lumo::StateRecords::Register("order select", gOrderSelect);

namespace {

constexpr s32 kOrderSoundCursor = 1;
constexpr s32 kOrderSoundConfirm = 2;
constexpr s32 kOrderSoundCancel = 3;
constexpr s32 kOrderSoundBuzzer = 8;
constexpr s32 kOrderSoundReady = 9;
// Tested against the roster's isHuman field: when this bit is set, the trainer is played by the
// computer.
constexpr u8 kOrderComBit = 0x02;
constexpr s32 kOrderCupPicks = 3;
constexpr s32 kOrderTagTeamPicks = 3;
// Highest level sums allowed under rule category 1, for two and for three picks. The limit itself
// is still allowed.
constexpr s32 kOrderPairLimit = 105;
constexpr s32 kOrderTrioLimit = 155;
constexpr s32 kOrderPorts = 4;
constexpr s16 kOrderPanelX = 80;
// The upper and lower grids of a side are 96 apart, just over the 94 pixels that a grid is high.
constexpr s16 kOrderSide0Upper = 33;
constexpr s16 kOrderSide0Lower = 129;
constexpr s16 kOrderSide1Upper = 230;
constexpr s16 kOrderSide1Lower = 326;

// Grid cells in the order the pick buttons are tested: cells 0-2 are the top row, 3-5 the bottom row.
struct OrderPickButton {
    u16 button;
    s32 cell;
};
constexpr OrderPickButton kOrderPickButtons[] = {{B_BUTTON, 0}, {L_CBUTTONS, 1}, {U_CBUTTONS, 2},
                                                 {A_BUTTON, 3}, {D_CBUTTONS, 4}, {R_CBUTTONS, 5}};

// Read by no port: a roster whose port lies outside 0-3 gets no input rather than another record.
Controller sOrderNoController = {};

void OrderSound(s32 id) {
    AudioService_Calls()->playSystemSound(id);
}

s32 OrderRuleCategory() {
    return gOrderSelect.orderSession != nullptr ? gOrderSelect.orderSession->ruleCategory : 0;
}

// Gives null for a team outside the sidebars; callers check for it.
OrderSidebarIcons* OrderSidebarOf(s32 team) {
    return team >= 0 && team < ORDER_SELECT_SIDEBARS ? &gOrderSelect.orderSidebars[team] : nullptr;
}

// The index is checked against the panels really added, so both -1 and a partner that was not
// added give null.
OrderSelectPanel* OrderPartnerOf(const OrderSelectPanel* panel) {
    const s32 partner = panel->partnerPanelIndex;
    return partner >= 0 && partner < gOrderSelect.orderPanelCount ? &gOrderSelect.orderPanels[partner] : nullptr;
}

// The sidebar is shared, so a partner's balls shrink too. Undo and the "no" answer therefore also
// call OrderResetPartner.
void OrderClearPicks(OrderSelectPanel* panel) {
    panel->pickCount = 0;
    BattleMenu_ShrinkSidebarPickBalls(panel->sidebarTeam);
}

// Undo and "no" start both members of a tag team again: they share the sidebar.
void OrderResetPartner(OrderSelectPanel* panel) {
    OrderSelectPanel* partner = OrderPartnerOf(panel);
    if (partner == nullptr) {
        return;
    }
    // Even a partner who is already ready goes back to picking. Its balls need no work here, as
    // OrderClearPicks has shrunk them by then.
    partner->state = ORDER_PANEL_PICKING;
    partner->redrawFrames = 2;
    partner->pickCount = 0;
    partner->highlightPicks = 0;
}

// The highlight lasts as long as R is held. Both edges ask for two redraws, because the names
// change colour.
void OrderHandleHighlight(const Controller* controller, OrderSelectPanel* panel) {
    if ((controller->buttonPressed & R_TRIG) != 0) {
        panel->highlightPicks = 1;
        panel->redrawFrames = 2;
    }
    if ((controller->buttonReleased & R_TRIG) != 0) {
        panel->highlightPicks = 0;
        panel->redrawFrames = 2;
    }
}

// COM panels share one scripted controller, whatever port their roster names.
const Controller* OrderControllerOf(const OrderSelectPanel* panel) {
    if (BattleMenu_IsComPanel(panel)) {
        return &gOrderSelect.comController;
    }
    const s32 port = panel->controllerPort;
    return port >= 0 && port < kOrderPorts ? &gControllers.controllers[port] : &sOrderNoController;
}

s8 OrderPortOf(const TeamRoster* roster) {
    return static_cast<s8>(roster->controllerPort);
}

// A tag team's lower controller port leads its pair of panels; on a tie the second member does.
void OrderOrderPair(const BattleSide& side, TeamRoster** upper, TeamRoster** lower) {
    TeamRoster* a = side.teamMember[0];
    TeamRoster* b = side.teamMember[1];
    if (a->controllerPort < b->controllerPort) {
        *upper = a;
        *lower = b;
    } else {
        *upper = b;
        *lower = a;
    }
}

// Both members have to be present; a side marked as a pair with one missing is handled as a single
// trainer.
bool OrderSideIsTagTeam(const BattleSide& side) {
    return side.tagTeamSize == 2 && side.teamMember[0] != nullptr && side.teamMember[1] != nullptr;
}

} // namespace

extern "C" {

void BattleMenu_InitOrderSidebar(OrderSidebarIcons* sidebar, const BattleSide* side, s32 ruleCategory) {
    sidebar->iconCount = 0;
    sidebar->isCom = 0;
    for (s32 k = 0; k < ORDER_SELECT_MAX_PICKS; k++) {
        // Zero means an empty slot with no port and no frame; a growth of 1 lets the first ball
        // grow.
        sidebar->slotIcons[k] = 0;
        sidebar->slotIconGrowth[k] = 1;
    }
    if (ruleCategory != 0) {
        // With a nonzero rule category three picks are made, so the last three places show markers
        // instead of balls.
        for (s32 k = kOrderCupPicks; k < ORDER_SELECT_MAX_PICKS; k++) {
            sidebar->slotIcons[k] = ORDER_SIDEBAR_MARKER;
        }
    }
    // A second port of -1 tells the drawing that the side has a single trainer.
    sidebar->firstPort = -1;
    sidebar->secondPort = -1;
    if (OrderSideIsTagTeam(*side)) {
        TeamRoster* upper = nullptr;
        TeamRoster* lower = nullptr;
        OrderOrderPair(*side, &upper, &lower);
        sidebar->firstPort = OrderPortOf(upper);
        sidebar->secondPort = OrderPortOf(lower);
    } else if (side->teamMember[0] != nullptr) {
        sidebar->firstPort = OrderPortOf(side->teamMember[0]);
        // Set for a single trainer only; a tag team is shown by its pair of ports.
        sidebar->isCom = static_cast<s8>((side->teamMember[0]->isHuman & kOrderComBit) != 0);
    }
}

// Adds nothing when the panels are full or the roster is null, so the caller cannot count on an
// index being used. The panel keeps pointers to the roster and its records, which have to stay
// valid until the commit.
void BattleMenu_AddOrderSelectPanel(s16 x, s16 y, TeamRoster* roster, s8 sidebarTeam, s8 partnerPanelIndex) {
    if (gOrderSelect.orderPanelCount >= ORDER_SELECT_MAX_PANELS || roster == nullptr) {
        return;
    }
    const s32 index = gOrderSelect.orderPanelCount;
    OrderSelectPanel& panel = gOrderSelect.orderPanels[index];
    std::memset(&panel, 0, sizeof panel);
    panel.panelIndex = static_cast<s8>(index);
    panel.controllerPort = OrderPortOf(roster);
    panel.partnerPanelIndex = partnerPanelIndex;
    panel.sidebarTeam = sidebarTeam;
    panel.state = ORDER_PANEL_PICKING;
    // Asks for two draws, so the new panel appears without any input.
    panel.redrawFrames = 2;
    panel.x = x;
    panel.y = y;
    panel.roster = roster;
    ExtendedRosterInfo* info = roster->rosterInfo;
    // The roster's count indexes six records: a larger one is cut to them.
    const s32 count = info != nullptr ? info->numberOfVorplinCanBePicked : 0;
    // Without roster info the count is 0 and the candidates are null, which makes every pick end
    // in the buzzer.
    panel.candidateCount = static_cast<s8>(count < ORDER_SELECT_MAX_PICKS ? count : ORDER_SELECT_MAX_PICKS);
    panel.candidates = info != nullptr ? info->battleCrin : nullptr;
    const s32 port = panel.controllerPort;
    const u16 fill = port >= 0 && port < kOrderPorts ? sPortBorderColors[port] : 0;
    for (s32 i = 0; i < panel.candidateCount; i++) {
        // Works on the roster's own record, before the icon is made from it.
        Vorplin_PrepareBattleCrin(&panel.candidates[i]);
        if (gOrderSelect.orderIconRenderer != nullptr) {
            // The slot is the panel number plus four times the candidate number, as DrawPartyGrid
            // reads it: panel 1, candidate 2 uses slot 9.
            VorpIcon_SetCrinSlot(gOrderSelect.orderIconRenderer, index + 4 * i, &panel.candidates[i], fill);
        }
    }
    gOrderSelect.orderPanelCount++;
}

// The session is used at once, so it must not be null; it has to outlive the screen because the
// commit writes to it. The script position and the scroll go back to the start.
void BattleMenu_InitOrderSelectPanels(SessionContext* session) {
    gOrderSelect.orderSession = session;
    gOrderSelect.orderPanelCount = 0;
    gOrderSelect.orderRedrawFrames = 2;
    gOrderSelect.instructionScroll = 0;
    gOrderSelect.comScriptPos = 0;
    gOrderSelect.comScriptWait = 0;
    gOrderSelect.comController.buttonPressed = 0;
    for (s32 s = 0; s < ORDER_SELECT_SIDEBARS; s++) {
        BattleMenu_InitOrderSidebar(&gOrderSelect.orderSidebars[s], &session->battleSides[s], session->ruleCategory);
    }
    const BattleSide& side0 = session->battleSides[0];
    if (OrderSideIsTagTeam(side0)) {
        TeamRoster* upper = nullptr;
        TeamRoster* lower = nullptr;
        OrderOrderPair(side0, &upper, &lower);
        // Side 0 fills the list first, so its pair is known to be panels 0 and 1 and each can name
        // the other.
        BattleMenu_AddOrderSelectPanel(kOrderPanelX, kOrderSide0Upper, upper, 0, 1);
        BattleMenu_AddOrderSelectPanel(kOrderPanelX, kOrderSide0Lower, lower, 0, 0);
    } else {
        // A missing trainer adds no panel, and the next side then starts at a lower index.
        BattleMenu_AddOrderSelectPanel(kOrderPanelX, kOrderSide0Upper, side0.teamMember[0], 0, -1);
    }
    const BattleSide& side1 = session->battleSides[1];
    if (OrderSideIsTagTeam(side1)) {
        TeamRoster* upper = nullptr;
        TeamRoster* lower = nullptr;
        OrderOrderPair(side1, &upper, &lower);
        // Taken from the count because side 0 may have added no, one or two panels. After two, the
        // pair here is 2 and 3.
        const s8 first = static_cast<s8>(gOrderSelect.orderPanelCount);
        BattleMenu_AddOrderSelectPanel(kOrderPanelX, kOrderSide1Upper, upper, 1, static_cast<s8>(first + 1));
        BattleMenu_AddOrderSelectPanel(kOrderPanelX, kOrderSide1Lower, lower, 1, first);
    } else {
        // A single trainer of side 1 uses the lower place, which leaves room for the popup above
        // the grid.
        BattleMenu_AddOrderSelectPanel(kOrderPanelX, kOrderSide1Lower, side1.teamMember[0], 1, -1);
    }
}

s32 BattleMenu_IsComPanel(const OrderSelectPanel* panel) {
    return panel->roster != nullptr && (panel->roster->isHuman & kOrderComBit) != 0 ? 1 : 0;
}

// How many picks finish the order: three under a nonzero rule category; otherwise it depends on
// who is picking.
s32 BattleMenu_RequiredPicks(const OrderSelectPanel* panel) {
    if (OrderRuleCategory() != 0) {
        return kOrderCupPicks;
    }
    if (BattleMenu_IsComPanel(panel)) {
        // The computer picks no more than the first panel has candidates: 4 there and 6 here gives
        // 4.
        const s32 first = gOrderSelect.orderPanels[0].candidateCount;
        return first < panel->candidateCount ? first : panel->candidateCount;
    }
    if (panel->partnerPanelIndex == -1) {
        return panel->candidateCount;
    }
    // A tag-team member brings three at most: 5 candidates give 3 picks, 2 give 2.
    return panel->candidateCount < 4 ? panel->candidateCount : kOrderTagTeamPicks;
}

s32 BattleMenu_IsOrderComplete(const OrderSelectPanel* panel) {
    return panel->pickCount >= BattleMenu_RequiredPicks(panel) ? 1 : 0;
}

s32 BattleMenu_OrderExceedsLevelSumLimit(const OrderSelectPanel* panel) {
    // Holds for rule category 1 and human trainers; in other cases no sum is too high.
    if (OrderRuleCategory() != 1 || BattleMenu_IsComPanel(panel)) {
        return 0;
    }
    s32 sum = 0;
    for (s32 i = 0; i < panel->pickCount; i++) {
        sum += panel->candidates[panel->pickedSlots[i]].level;
    }
    // Checked at two picks already, so a hopeless pair is refused before the third. Levels 50 and
    // 55 give 105 and pass, 50 and 56 are refused.
    return (panel->pickCount == 2 && sum > kOrderPairLimit) || (panel->pickCount == 3 && sum > kOrderTrioLimit) ? 1 : 0;
}

s32 BattleMenu_IsSlotAlreadySelected(const OrderSelectPanel* panel, s32 slot) {
    // Looks at the first pickCount entries only; what lies behind them is left over or filled in
    // at the commit.
    for (s32 i = 0; i < panel->pickCount; i++) {
        if (panel->pickedSlots[i] == slot) {
            return 1;
        }
    }
    return 0;
}

void BattleMenu_AddSidebarPickBall(s32 sidebarTeam, s32 controllerPort) {
    OrderSidebarIcons* sidebar = OrderSidebarOf(sidebarTeam);
    if (sidebar == nullptr || sidebar->iconCount < 0 || sidebar->iconCount >= ORDER_SELECT_MAX_PICKS) {
        return;
    }
    const s32 k = sidebar->iconCount;
    // The new ball starts from the frame the slot showed, so a ball put back while shrinking does not jump.
    const u8 old = static_cast<u8>(sidebar->slotIcons[k]);
    // Stores the port plus one in the high half. Port 2 on an old frame of 2 gives 0x22 + 16 =
    // 0x32, and an empty slot gives 0x30.
    sidebar->slotIcons[k] = static_cast<s8>((((controllerPort << 4) | (old & 0x0F)) + 16) & 0xFF);
    sidebar->slotIconGrowth[k] = 1;
    sidebar->iconCount++;
}

// Starts the shrinking and nothing more: BattleMenu_StepSidebarPickBall clears the icons over the
// next draws.
void BattleMenu_ShrinkSidebarPickBalls(s32 sidebarTeam) {
    OrderSidebarIcons* sidebar = OrderSidebarOf(sidebarTeam);
    if (sidebar == nullptr) {
        return;
    }
    for (s8& growth : sidebar->slotIconGrowth) {
        growth = -1;
    }
    // New picks fill the sidebar from the first slot again, even while old balls are still
    // shrinking there.
    sidebar->iconCount = 0;
}

void BattleMenu_PickOrderSlot(OrderSelectPanel* panel, s32 slot) {
    // A cell without a candidate, a repeated pick and a full list are refused with the buzzer and
    // change nothing.
    if (slot >= panel->candidateCount || BattleMenu_IsSlotAlreadySelected(panel, slot) ||
        panel->pickCount >= ORDER_SELECT_MAX_PICKS) {
        OrderSound(kOrderSoundBuzzer);
        return;
    }
    panel->pickedSlots[panel->pickCount] = static_cast<s8>(slot);
    panel->pickCount++;
    BattleMenu_AddSidebarPickBall(panel->sidebarTeam, panel->controllerPort);
    // The picked name changes colour only while the highlight is on; otherwise the grid looks the
    // same and needs no redraw.
    if (panel->highlightPicks != 0) {
        panel->redrawFrames = 2;
    }
    // Tested before completeness, so a third pick that breaks the limit leads to the notice and
    // not to the confirm prompt.
    if (BattleMenu_OrderExceedsLevelSumLimit(panel)) {
        OrderSound(kOrderSoundBuzzer);
        panel->state = ORDER_PANEL_LEVEL_SUM;
        panel->redrawFrames = 2;
        return;
    }
    OrderSound(kOrderSoundConfirm);
    if (BattleMenu_IsOrderComplete(panel)) {
        panel->state = ORDER_PANEL_CONFIRM;
        panel->redrawFrames = 2;
        panel->confirmCursor = 0;
    }
}

void BattleMenu_UndoSelections(OrderSelectPanel* panel) {
    // With nothing picked there is no sound, and the partner keeps its picks.
    if (panel->pickCount <= 0) {
        return;
    }
    OrderClearPicks(panel);
    if (panel->highlightPicks != 0) {
        panel->redrawFrames = 2;
    }
    OrderSound(kOrderSoundCancel);
    OrderResetPartner(panel);
}

void BattleMenu_HandleOrderSelectPanel_PartyInput(const Controller* controller, OrderSelectPanel* panel) {
    OrderHandleHighlight(controller, panel);
    const u16 pressed = controller->buttonPressed;
    // Undo wins over a pick pressed in the same frame.
    if ((pressed & L_TRIG) != 0) {
        BattleMenu_UndoSelections(panel);
        return;
    }
    // One pick per frame: with several buttons down, the first in the table counts.
    for (const OrderPickButton& pick : kOrderPickButtons) {
        if ((pressed & pick.button) != 0) {
            BattleMenu_PickOrderSlot(panel, pick.cell);
            return;
        }
    }
}

void BattleMenu_HandleOrderSelectPanel_ConfirmInput(const Controller* controller, OrderSelectPanel* panel) {
    // The highlight is followed here too, so letting go of R during the prompt is not missed.
    OrderHandleHighlight(controller, panel);
    const u16 pressed = controller->buttonPressed;
    // Left and right both switch between the two answers, and an A pressed in the same frame is
    // ignored.
    if ((pressed & (L_JPAD | R_JPAD)) != 0) {
        panel->confirmCursor = static_cast<s8>(panel->confirmCursor == 0 ? 1 : 0);
        panel->redrawFrames = 2;
        OrderSound(kOrderSoundCursor);
        return;
    }
    if ((pressed & A_BUTTON) == 0) {
        return;
    }
    panel->redrawFrames = 2;
    if (panel->confirmCursor == 0) {
        panel->state = ORDER_PANEL_READY;
        // The blink starts at its invisible point and fades in.
        panel->readyBlinkTimer = 0;
        OrderSound(kOrderSoundReady);
        return;
    }
    panel->state = ORDER_PANEL_PICKING;
    // Back in the grid the names start white, even if R is still held; it has to be pressed again.
    panel->highlightPicks = 0;
    OrderClearPicks(panel);
    OrderSound(kOrderSoundCancel);
    OrderResetPartner(panel);
}

// The picks cannot stand, so A and B do the same: the order is cleared and picking starts again.
void BattleMenu_HandleLevelSumNoticeInput(const Controller* controller, OrderSelectPanel* panel) {
    if ((controller->buttonPressed & (A_BUTTON | B_BUTTON)) == 0) {
        return;
    }
    panel->state = ORDER_PANEL_PICKING;
    panel->redrawFrames = 2;
    panel->highlightPicks = 0;
    OrderClearPicks(panel);
    OrderSound(kOrderSoundCancel);
}

// Returns 1 when the panel is ready and no fade is running. A partner's undo can send a ready
// panel back to picking, so the answer holds for this frame only.
s32 BattleMenu_UpdateOrderSelectPanel(u8 fadeMode, OrderSelectPanel* panel) {
    // Input is ignored during a fade, and even a ready panel reports 0.
    if (fadeMode != 0) {
        return 0;
    }
    const Controller* controller = OrderControllerOf(panel);
    switch (panel->state) {
    case ORDER_PANEL_PICKING:
        BattleMenu_HandleOrderSelectPanel_PartyInput(controller, panel);
        break;
    case ORDER_PANEL_CONFIRM:
        BattleMenu_HandleOrderSelectPanel_ConfirmInput(controller, panel);
        break;
    case ORDER_PANEL_LEVEL_SUM:
        BattleMenu_HandleLevelSumNoticeInput(controller, panel);
        break;
    default:
        return 1;
    }
    return 0;
}

// Plays the script for the shared COM controller. It has to run once per frame, because the waits
// are counted in calls.
void BattleMenu_FeedScriptedComOrderInput(void) {
    s32 picks = kOrderCupPicks;
    if (OrderRuleCategory() == 0) {
        const s32 a = gOrderSelect.orderPanels[0].candidateCount;
        const s32 b = gOrderSelect.orderPanels[1].candidateCount;
        // Without special rules the script is chosen by the smaller of the first two panels'
        // candidate counts: 4 and 6 use script 4.
        picks = a < b ? a : b;
    }
    // Cleared first, so a scripted press lasts one frame and is not taken as several picks.
    gOrderSelect.comController.buttonPressed = 0;
    if (picks < 0 || picks >= ORDER_SELECT_COM_SCRIPTS) {
        return;
    }
    if (gOrderSelect.comScriptWait == 0) {
        const OrderComScriptStep* start = sComScriptStarts[picks];
        const OrderComScriptStep* poolEnd = sPortComOrderScripts + ORDER_SELECT_COM_SCRIPT_STEPS;
        // A script that runs off the pool stops there; its panel then waits like a script that has ended.
        if (start == nullptr || start < sPortComOrderScripts || start >= poolEnd || gOrderSelect.comScriptPos < 0 ||
            gOrderSelect.comScriptPos >= poolEnd - start) {
            return;
        }
        const OrderComScriptStep& step = start[gOrderSelect.comScriptPos];
        gOrderSelect.comScriptWait = step.frames;
        // A step of 0 frames ends the script: the position stays, so the same step is read again
        // and nothing is pressed. A step of 3 presses in its first frame, waits two more, and the
        // next step follows in the fourth.
        if (gOrderSelect.comScriptWait != 0) {
            gOrderSelect.comController.buttonPressed = step.buttons;
            gOrderSelect.comScriptPos++;
            gOrderSelect.comScriptWait--;
        }
    } else if (gOrderSelect.comScriptWait > 0) {
        gOrderSelect.comScriptWait--;
    }
}

// Completes the order with the missing slots in rising order: 4, 1 with a count of 2 becomes 4, 1,
// 0, 2, 3, 5. The array needs room for ORDER_SELECT_MAX_PICKS entries.
void BattleMenu_AppendUnpickedSlots(s8* order, s32 count) {
    s32 n = count < 0 ? 0 : count;
    for (s32 value = 0; value < ORDER_SELECT_MAX_PICKS && n < ORDER_SELECT_MAX_PICKS; value++) {
        bool found = false;
        for (s32 i = 0; i < n; i++) {
            found = found || order[i] == value;
        }
        if (!found) {
            order[n++] = static_cast<s8>(value);
        }
    }
}

// The member who made the side's first pick becomes member 0.
void BattleMenu_SetLeadTagTeamMember(BattleSide* side, const OrderSidebarIcons* sidebar) {
    TeamRoster* second = side->teamMember[1];
    if (second == nullptr) {
        return;
    }
    const s32 firstBallPort = static_cast<u8>(sidebar->slotIcons[0]) >> 4;
    // The ball stores the port plus one, hence the + 1 here. With an empty first slot the value is
    // 0 and matches no port from 0 up.
    if (firstBallPort == second->controllerPort + 1) {
        side->teamMember[1] = side->teamMember[0];
        side->teamMember[0] = second;
    }
}

// The panels are written before the tag-team members are swapped; they hold roster pointers of
// their own, so the swap does not disturb them.
void BattleMenu_CommitOrderSelection(void) {
    for (s32 p = 0; p < gOrderSelect.orderPanelCount; p++) {
        OrderSelectPanel& panel = gOrderSelect.orderPanels[p];
        TeamRoster* roster = panel.roster;
        ExtendedRosterInfo* info = roster->rosterInfo;
        if (info == nullptr) {
            continue;
        }
        // A computer trainer brings its whole party in its stored order; the scripted picks are
        // for show and do not reach the roster.
        if (BattleMenu_IsComPanel(&panel)) {
            roster->numberOfVorplinBrought = info->numberOfVorplinCanBePicked;
            std::memcpy(roster->vorplinPicked, info->battleCrin, sizeof roster->vorplinPicked);
            continue;
        }
        BattleMenu_AppendUnpickedSlots(panel.pickedSlots, panel.pickCount);
        // Counts the picks alone, while the loop below also stores the unpicked candidates behind
        // them.
        roster->numberOfVorplinBrought = static_cast<u8>(panel.pickCount);
        for (s32 i = 0; i < panel.candidateCount; i++) {
            // Picks lie below candidateCount and the rest follows in rising order, so the first
            // candidateCount entries name real candidates. With 4 candidates and picks 3, 1 they
            // are 3, 1, 0, 2.
            roster->vorplinPicked[i] = panel.candidates[panel.pickedSlots[i]];
        }
    }
    if (gOrderSelect.orderSession == nullptr) {
        return;
    }
    for (s32 s = 0; s < ORDER_SELECT_SIDEBARS; s++) {
        BattleSide& side = gOrderSelect.orderSession->battleSides[s];
        if (side.tagTeamSize == 2) {
            BattleMenu_SetLeadTagTeamMember(&side, &gOrderSelect.orderSidebars[s]);
        }
    }
}

} // extern "C"
