/*
 * Draws the team entry screen for whichever state entry_screen.cpp has set.
 * FreeBattle_DrawRentalScreen updates the window, then picks the parts that belong to the state:
 * the scrolling team list, or the taken team's six slots with panels, the rental grid or a dialog.
 * Team rows, the slot menu and the rental grid draw their crins through FreeBattle_DrawCrinCell.
 * Icons are shared by a key table in gFreeBattleSetup: a cell claims a slot, submits its crin when
 * the key has changed and shows that slot's image, while FbEntryDrawIcons renders what is pending.
 */
#include "game/modes/free_battle/free_battle_text.h"
#include "game/modes/free_battle/setup_art.h"
#include "game/modes/free_battle/setup_draw_kit.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/stage_loader.h"

#include <algorithm>

namespace {

// A row is 136 for the owner panel plus 396 for three cells of 132, and its height of 100 holds
// two rows of cells 50 high. Change these sizes together; entry_screen.cpp also passes 532, 100,
// 132 and 50 as literals when it sets up the lists.
constexpr s32 kFbEntryDrawRowWidth = 532;
constexpr s32 kFbEntryDrawOwnerWidth = 136;
constexpr s32 kFbEntryDrawCellsWidth = 396;
constexpr s32 kFbEntryDrawRowHeight = 100;
constexpr s32 kFbEntryDrawCellW = 132;
constexpr s32 kFbEntryDrawCellH = 50;
constexpr s32 kFbEntryDrawIconSize = 40;
// Icon slots 0 to 23 serve team slots, four teams of six at a time, and 24 to 39 serve rentals, so
// scrolling one list never takes icons from the other. The 24 is repeated as a literal where
// entry_rules.cpp and entry_screen.cpp void keys.
constexpr s32 kFbEntryDrawListSlots = 24;
constexpr s32 kFbEntryDrawRentalSlotBase = 24;
constexpr s32 kFbEntryDrawRentalSlots = 16;
// The reasons that put the ineligible mark on a filled slot; FreeBattle_MarkIneligibleSlots tests
// the same three.
constexpr s32 kFbEntryDrawSlotIneligible = TEAM_SLOT_NOT_LV50 | TEAM_SLOT_NOT_LV1_30 | TEAM_SLOT_BAD_SPECIES;
constexpr Color_RGBA8 kFbEntryDrawWhite = {255, 255, 255, 255};
constexpr Color_RGBA8 kFbEntryDrawBlack = {0, 0, 0, 255};
constexpr Color_RGBA8 kFbEntryDrawComGray = {102, 102, 102, 255};
constexpr Color_RGBA8 kFbEntryDrawTrainerLabel = {255, 200, 200, 255};
constexpr Color_RGBA8 kFbEntryDrawPromptPrim = {255, 100, 255, 255};

const Color_RGBA8& FbEntryDrawColor(s32 role) {
    using namespace FreeBattleDraw;
    return Art().colors[role];
}

void FbEntryDrawBorders(s32 x, s32 y, s32 bottom) {
    UiKit::FlatFill(x, y, kFbEntryDrawRowWidth, 1, FbEntryDrawColor(FREE_BATTLE_COLOR_BORDER));
    UiKit::FlatFill(x, y + bottom, kFbEntryDrawRowWidth, 1, FbEntryDrawColor(FREE_BATTLE_COLOR_BORDER));
}

// Icons render one pending slot a frame; the stage frame is begun again after the off-screen pass.
void FbEntryDrawIcons() {
    if (gFreeBattleSetup.freeBattleIconRenderer != nullptr) {
        VorpIcon_ProcessAllSlots(gFreeBattleSetup.freeBattleIconRenderer);
    }
    BgStage_DrawFrame();
}

// Fills the space under the slot rows, which end at f.y + 106. A height of 232 reaches f.y + 338;
// a height of 30 stops at f.y + 136, where the rental title starts.
void FbEntryDrawPanels(const WindowFrame& f, s32 h) {
    UiKit::FlatFill(f.x + 6, f.y + 106, kFbEntryDrawOwnerWidth, h, FbEntryDrawColor(FREE_BATTLE_COLOR_PANEL));
    UiKit::FlatFill(f.x + 142, f.y + 106, kFbEntryDrawCellsWidth, h, FbEntryDrawColor(FREE_BATTLE_COLOR_CELL));
}

void FbEntryDrawTeamList(FreeBattleEntryScreen* entry, const WindowFrame& f) {
    // The players' picks are handed on as extra data for the row callback, where
    // FreeBattle_DrawTeamRow compares them with the row's team.
    ScrollList_DrawItems(&entry->teamList, f.x + 6, f.y + 22, 0xFFF, entry->playerTeams);
}

void FbEntryDrawRentalSection(FreeBattleEntryScreen* entry, const WindowFrame& f, s32 mask) {
    using namespace FreeBattleDraw;
    FreeBattle_DrawRentalTitle(f.x + 6, f.y + 136, f.width - 12);
    UiKit::FlatFill(f.x + 6, f.y + 156, 2, 182, Art().separatorColor);
    // Without rentals the table view is empty, and only the title and the separator line are
    // drawn.
    if (entry->rentalItems.count > 0) {
        // With a start of 0 the key is the rental's own index: rental 20 takes slot 24 + 20 % 16 =
        // 28.
        FreeBattleIconArgs icons{gFreeBattleSetup.freeBattleIconKeys, kFbEntryDrawRentalSlotBase,
                                 kFbEntryDrawRentalSlots, 0};
        ScrollGrid_DrawItems(&entry->rentalGrid, f.x + 8, f.y + 172, mask, &icons);
    }
}

} // namespace

extern "C" {

// The void pointers let this serve as the rental grid's draw callback, with crinArg pointing at a
// BattleCrin. A team slot has to be unwrapped first, as FreeBattle_DrawSlotCell does. A null crin
// gives a bare cell without name, icon or mark.
void FreeBattle_DrawCrinCell(s32 x, s32 y, void* crinArg, s32 index, s32 flags, void* iconArgs) {
    using namespace FreeBattleDraw;
    const Color_RGBA8& cell = FbEntryDrawColor(FREE_BATTLE_COLOR_CELL);
    UiKit::FlatFill(x, y, kFbEntryDrawCellW, kFbEntryDrawCellH, cell);
    if (Highlighted(flags)) {
        Ui_FillRectHighlighted(x + 3, y + 3, 126, 44, &cell);
    }
    auto* crin = static_cast<BattleCrin*>(crinArg);
    if (crin == nullptr) {
        return;
    }
    FlaggedText(4, x + 4, y + 4, Nickname(*crin).text, flags);
    Picture(x + 44, y + 25, 8, 10, Art().levelLabel);
    Ui_DrawNumberUnpadded(x + 56, y + 23, crin->level);
    const auto* args = static_cast<const FreeBattleIconArgs*>(iconArgs);
    if (args != nullptr && args->keys != nullptr && args->count > 0) {
        s32 stale = 0;
        const s32 slot = FreeBattle_ClaimIconSlot(args, index, &stale);
        if (gFreeBattleSetup.freeBattleIconRenderer != nullptr) {
            // Stale means the slot last held another key, so the crin is submitted anew. The image
            // fetched below may need a later pass of FbEntryDrawIcons before it shows this crin.
            if (stale != 0) {
                VorpIcon_SetCrinSlot(gFreeBattleSetup.freeBattleIconRenderer, slot, crin, UiKit::To5551(cell));
            }
            Picture(x + 86, y + 6, kFbEntryDrawIconSize, kFbEntryDrawIconSize,
                    VorpIcon_GetImage(gFreeBattleSetup.freeBattleIconRenderer, slot));
        }
    }
    // Both marks use the same place, so a left-out slot shows only that mark even when it is
    // ineligible too.
    if ((flags & ENTRY_CELL_LEFT_OUT) != 0) {
        Picture(x + 4, y + 20, 28, 28, Art().leftOutMark);
    } else if ((flags & ENTRY_CELL_INELIGIBLE) != 0) {
        Picture(x + 4, y + 20, 28, 28, Art().ineligibleMark);
    }
}

void FreeBattle_DrawSlotCell(s32 x, s32 y, void* slotArg, s32 index, s32 flags, void* iconArgs) {
    auto* slot = static_cast<TeamCrinSlot*>(slotArg);
    const bool empty = slot == nullptr || (slot->flags & TEAM_SLOT_EMPTY) != 0;
    FreeBattle_DrawCrinCell(x, y, empty ? nullptr : &slot->crin, index, flags, iconArgs);
}

void FreeBattle_DrawRentalNameList(s32 x, s32 y, s32 flags, const FreeBattleTeam* team) {
    using namespace FreeBattleDraw;
    UiKit::FlatFill(x, y, kFbEntryDrawOwnerWidth, kFbEntryDrawRowHeight, FbEntryDrawColor(FREE_BATTLE_COLOR_PANEL));
    const FreeBattleArt& art = Art();
    // A plain team has flags of 0 and takes its picture from its source. Presets are told by their
    // flag, and their index is checked before it reads the image table.
    if (team->flags == 0 && team->source == TEAM_SOURCE_REGISTERED) {
        Picture(x + 4, y + 4, 24, 20, art.registeredTeamPicture);
        char number[16];
        // The stored index counts from 0, the shown number from 1.
        FlaggedText(8, x + 27, y + 26, Formatted(number, art.teamNumberFormat, team->index + 1), flags);
    } else if (team->flags == 0 && team->source == TEAM_SOURCE_CARTRIDGE) {
        TobikSave_DrawCartridgeIcon(x + 5, y + 4, team->port, LinkService_Calls()->tobikGetPortGame(team->port));
    } else if ((team->flags & TEAM_PRESET) != 0 && team->index < FREE_BATTLE_PRESET_TEAMS) {
        Picture(x + 22, y + 2, 64, 64, sPresetTrainerImages[team->index]);
    }
    // The rental entry stands for a team still to be built, so it gets a label in place of a
    // trainer's name and id.
    if ((team->flags & TEAM_RENTAL_ENTRY) != 0) {
        FlaggedText(4, x + 4, y + 65, art.rentalLabel, flags);
        return;
    }
    UiKit::BeginText(4, 255, kFbEntryDrawTrainerLabel);
    UiKit::Print(x + 4, y + 65, art.trainerLabel);
    UiKit::EndText();
    char name[TEAM_NAME_BYTES + 1];
    // The buffer has one byte beyond TEAM_NAME_BYTES, which leaves room for the terminator when a
    // name uses the full length.
    FreeBattleText::CopyBounded(name, sizeof name, team->name);
    Text(4, x + 56, y + 65, name, gUiTextColors[UI_TEXT_NORMAL]);
    // An id of 0 counts as none; others are shown with five digits, 123 as 00123.
    if (team->trainerId != 0) {
        Picture(x + 37, y + 86, 40, 10, art.idLabel);
        Ui_DrawNumberZeroPadded(x + 81, y + 84, team->trainerId, 5);
    }
}

void FreeBattle_DrawRentalPrompt(s32 x, s32 y) {
    using namespace FreeBattleDraw;
    UiKit::FlatFill(x + 136, y, kFbEntryDrawCellsWidth, kFbEntryDrawRowHeight,
                    FbEntryDrawColor(FREE_BATTLE_COLOR_CELL));
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    UiKit::BeginText(32, 0, kFbEntryDrawWhite);
    textCalls.fontSetLineHeight(42);
    textCalls.twoCycleTextOn();
    uiCalls.setPrimColor(kFbEntryDrawPromptPrim.r, kFbEntryDrawPromptPrim.g, kFbEntryDrawPromptPrim.b,
                         kFbEntryDrawPromptPrim.a);
    UiKit::Print(x + 174, y + 14, Art().rentalPrompt);
    textCalls.twoCycleTextOff();
    UiKit::EndText();
}

void FreeBattle_DrawTeamRow(s32 x, s32 y, void* teamArg, s32 row, s32 flags, void* markers) {
    using namespace FreeBattleDraw;
    const auto* team = static_cast<const FreeBattleTeam*>(teamArg);
    // A row without a team still paints both areas, so the list keeps its background there.
    if (team == nullptr) {
        UiKit::FlatFill(x, y, kFbEntryDrawOwnerWidth, kFbEntryDrawRowHeight, FbEntryDrawColor(FREE_BATTLE_COLOR_PANEL));
        UiKit::FlatFill(x + kFbEntryDrawOwnerWidth, y, kFbEntryDrawCellsWidth, kFbEntryDrawRowHeight,
                        FbEntryDrawColor(FREE_BATTLE_COLOR_CELL));
        return;
    }
    FreeBattle_DrawRentalNameList(x, y, flags, team);
    if ((team->flags & TEAM_RENTAL_ENTRY) != 0) {
        FreeBattle_DrawRentalPrompt(x, y);
    } else {
        // Keys number the slots through the whole list as row * 6 + k: slot 2 of row 5 is key 32,
        // which lands in icon slot 32 % 24 = 8.
        FreeBattleIconArgs icons{gFreeBattleSetup.freeBattleIconKeys, 0, kFbEntryDrawListSlots, row * TEAM_SLOT_COUNT};
        for (s32 k = 0; k < TEAM_SLOT_COUNT; k++) {
            const TeamCrinSlot& slot = team->slots[k];
            const bool empty = (slot.flags & TEAM_SLOT_EMPTY) != 0;
            const s32 cellFlags = (slot.flags & kFbEntryDrawSlotIneligible) != 0 ? ENTRY_CELL_INELIGIBLE : 0;
            // Three cells to a line: k = 4 is the second cell of the second line, at x + 136 + 132
            // and y + 50.
            FreeBattle_DrawCrinCell(x + kFbEntryDrawOwnerWidth + kFbEntryDrawCellW * (k % 3),
                                    y + kFbEntryDrawCellH * (k / 3),
                                    empty ? nullptr : const_cast<BattleCrin*>(&slot.crin), k, cellFlags, &icons);
        }
    }
    const auto* chosen = static_cast<FreeBattleTeam* const*>(markers);
    for (s32 p = 0; p < 4 && chosen != nullptr; p++) {
        // Compared by address, so the picks must point at the teams of the list and not at copies.
        // Several players can mark one team; their markers are stacked 14 apart.
        if (chosen[p] == team) {
            Picture(x + 96, y + 5 + 14 * p, 40, 14, Art().playerMarkers[p]);
        }
    }
    FbEntryDrawBorders(x, y, kFbEntryDrawRowHeight - 1);
}

void FreeBattle_DrawRentalListWindow(FreeBattleEntryScreen* entry, s32 cursorStyle) {
    const WindowFrame& f = entry->window.frame;
    FreeBattle_DrawRentalNameList(f.x + 6, f.y + 6, 2, &entry->team);
    // The mask lacks bit 0x10 in style 1, bit 0x2 in style 2 and both in another style.
    // FreeBattle_DrawRentalScreen passes 1 while the player moves among the slots, 2 while one
    // slot is fixed and something else is browsed or asked, and 0 when no single slot is meant.
    const s32 mask = cursorStyle == 1 ? 0xFFEF : cursorStyle == 2 ? 0xFFFD : 0xFFED;
    // The start is the list row of the taken team, so these cells claim the same keys as that row
    // and can reuse its icons. That is why FreeBattle_RentSelectedCrin has to void the key of a
    // slot it changes.
    FreeBattleIconArgs icons{gFreeBattleSetup.freeBattleIconKeys, 0, kFbEntryDrawListSlots,
                             entry->teamList.cursor * TEAM_SLOT_COUNT};
    GridMenu_DrawInlineItems(&entry->slotMenu, f.x + 142, f.y + 6, mask, &icons);
    FbEntryDrawBorders(f.x + 6, f.y + 6, 99);
}

void FreeBattle_DrawRentalTitle(s32 x, s32 y, s32 width) {
    using namespace FreeBattleDraw;
    // Only whole tiles are drawn: a width of 532 takes 66 tiles, which cover 528, and the last 4
    // units stay free.
    for (s32 dx = 0; dx + 8 <= width; dx += 8) {
        Picture(x + dx, y, 8, 20, Art().rentalTitleBar);
    }
    UiKit::FlatFill(x + 14, y, 132, 20, kFbEntryDrawBlack);
    Text(4, x + 16, y + 2, Art().rentalTitle, gUiTextColors[UI_TEXT_NORMAL]);
}

void FreeBattle_DrawChoosingLabel(FreeBattleEntryScreen* entry) {
    using namespace FreeBattleDraw;
    const WindowFrame& f = entry->window.frame;
    Ui_DrawTexturedFrameDecal(f.x + 295, f.y - 18, 166, 20, &gUiFrameStandard);
    const s32 player = entry->player;
    // The colour table is indexed only for players 1 to 4; other numbers get a fixed gray or
    // black. The fill is inset by 2 on each side of the 166 by 20 frame.
    const Color_RGBA8& fill = player >= 1 && player <= 4         ? Art().bannerColors[player - 1]
                              : player == FREE_BATTLE_PLAYER_COM ? kFbEntryDrawComGray
                                                                 : kFbEntryDrawBlack;
    UiKit::FlatFill(f.x + 297, f.y - 16, 162, 16, fill);
    const char* name = player >= 1 && player <= 5 ? gFreeBattlePlayerNames[player - 1] : nullptr;
    char banner[64];
    Text(4, f.x + 298, f.y - 16, FormattedText(banner, Art().bannerFormat, name), gUiTextColors[UI_TEXT_NORMAL]);
}

void FreeBattle_DrawRentalScreen(FreeBattleEntryScreen* entry) {
    if (Window_UpdateAndDrawFrame(&entry->window) != 0) {
        return;
    }
    const WindowFrame& f = entry->window.frame;
    FreeBattle_DrawChoosingLabel(entry);
    // While an animated switch waits, entry->state is still the old state, so the old dialog goes
    // on being drawn as its window closes. Within a case the dialog comes last, over the slots and
    // panels.
    switch (entry->state) {
    case ENTRY_STATE_TEAM_LIST:
        FbEntryDrawIcons();
        FbEntryDrawTeamList(entry, f);
        break;
    case ENTRY_STATE_DUPLICATES:
        FbEntryDrawIcons();
        FreeBattle_DrawRentalListWindow(entry, 1);
        FbEntryDrawPanels(f, 232);
        FreeBattle_DrawDuplicateWarning(&entry->duplicateWarning);
        break;
    // This state, ENTRY_STATE_REPLACE and ENTRY_STATE_RENT show the status window and skip
    // FbEntryDrawIcons, so icons submitted meanwhile wait for a state that calls it.
    case ENTRY_STATE_KEEP_DUPLICATE:
        FreeBattle_DrawRentalListWindow(entry, 2);
        FbEntryDrawPanels(f, 232);
        FreeBattle_DrawCrinStatusWindow(&entry->statusWindow);
        break;
    case ENTRY_STATE_SHORTAGE:
    case ENTRY_STATE_LEVEL_SUM:
    case ENTRY_STATE_CONFIRM:
        FbEntryDrawIcons();
        FreeBattle_DrawRentalListWindow(entry, 0);
        FbEntryDrawPanels(f, 232);
        if (entry->state == ENTRY_STATE_SHORTAGE) {
            FreeBattle_DrawShortageWarning(&entry->shortageWarning);
        } else if (entry->state == ENTRY_STATE_LEVEL_SUM) {
            FreeBattle_DrawLevelSumWarning(&entry->levelSumWarning);
        } else {
            FreeBattle_DrawEntryConfirm(&entry->entryConfirm);
        }
        break;
    case ENTRY_STATE_PICK_SLOT:
    case ENTRY_STATE_RENTALS:
        FbEntryDrawIcons();
        FreeBattle_DrawRentalListWindow(entry, entry->state == ENTRY_STATE_PICK_SLOT ? 1 : 2);
        // The grid's mask has 0x2 but not 0x10 while rentals are browsed, 0x10 but not 0x2 while
        // one awaits its answer, and neither while the player is still concerned with the team's
        // slot.
        FbEntryDrawRentalSection(entry, f, entry->state == ENTRY_STATE_PICK_SLOT ? 0xFED : 0xFEF);
        FbEntryDrawPanels(f, 30);
        break;
    case ENTRY_STATE_REPLACE:
    case ENTRY_STATE_RENT:
        FreeBattle_DrawRentalListWindow(entry, 2);
        FbEntryDrawRentalSection(entry, f, entry->state == ENTRY_STATE_REPLACE ? 0xFED : 0xFFD);
        FbEntryDrawPanels(f, 30);
        FreeBattle_DrawCrinStatusWindow(&entry->statusWindow);
        break;
    case ENTRY_STATE_CONFIRMED:
        FbEntryDrawIcons();
        FreeBattle_DrawRentalListWindow(entry, 0);
        FbEntryDrawPanels(f, 232);
        break;
    case ENTRY_STATE_MESSAGE:
        FbEntryDrawIcons();
        FbEntryDrawTeamList(entry, f);
        TextBox_Draw(&entry->textBox);
        break;
    default:
        break;
    }
}

} // extern "C"
