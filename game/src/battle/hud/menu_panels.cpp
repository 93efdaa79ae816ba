/*
 * Draws the battle menus of either side and the text boxes for messages and captions. A side's
 * entry point passes its row of the layout table to DrawSideMenus, which draws the status box
 * beside the thumbnail camera's viewport and, once that viewport has reached its rest position,
 * picks one menu from the state value. The panels share helpers: MenuDrawPanel lays down gradient,
 * frame and shade, MenuText prints one white string, and MenuDrawCreatureEntry fills a row of both
 * the switch and the roster panel. Backgrounds must be issued before the icons and text that lie
 * on them.
 */
#include "game/battle/hud/menu_panels.h"

#include "game/battle/hud/hud_primitives.h"
#include "game/battle/hud/status_boxes.h"
#include "game/battle/participants.h"
#include "game/battle/stage/thumbnail.h"
#include "game/gfx/gfx_rect.h"
#include "game/modes/session_setup.h"
#include "game/text/font.h"
#include "game/ui/ui_graphics.h"
#include "port/text/text_lookup.h"

#include <cstdio>
#include <cstring>

namespace {

// Steps handed to BattleHud_DrawPanelFrame: the one-line bars and the switch and roster panels use
// 7, the move panel, forfeit prompts and text boxes use 8.
constexpr s32 kMenuFrameStep = 7;
constexpr s32 kPanelFrameStep = 8;
constexpr s32 kMenuBoxLineHeight = 16;
constexpr s32 kMenuBoxTextX = 10;
constexpr s32 kMenuBoxTextY = 5;
constexpr s32 kMenuRosterSlots = 6;
// Byte limits for BattleHud_CopyName; the buffers are declared one byte longer than these.
constexpr s32 kMenuNicknameBytes = 13;
constexpr s32 kMenuTrainerNameBytes = 16;
// Console text is about 5 pixels a byte: the right-aligned move names start that far left of their edge.
constexpr s32 kMenuPixelsPerByte = 5;
constexpr u8 kMenuMovesChangedInBattle = 0x08;

// Sizes and offsets are relative to the panel's corner. The shade usually starts at -2, -2: with a
// 200 x 18 frame and a 204 x 22 shade it reaches two pixels past the frame on each side.
struct MenuPanelShape {
    s32 panelW, panelH;
    s32 frameW, frameH, step;
    s32 shadeX, shadeY, shadeW, shadeH;
};

// Gradient one pixel inside the corner, the frame, then the shade over the extended area.
void MenuDrawPanel(s32 x, s32 y, const MenuPanelShape& shape, Color_RGB8* top, Color_RGB8* bottom) {
    Battle_DrawGradientRectWrapper(x + 1, y + 1, shape.panelW, shape.panelH, top, bottom);
    BattleHud_DrawPanelFrame(x, y, shape.frameW, shape.frameH, shape.step);
    BattleHud_DrawTranslucentShadowRect(x + shape.shadeX, y + shape.shadeY, shape.shadeW, shape.shadeH, 0);
}

// The usual way in, with the port's own colours; BattleMenu_DrawSurrenderPrompt goes straight to
// MenuDrawPanel when it needs palette colours instead.
void MenuDrawPortPanel(s32 x, s32 y, const MenuPanelShape& shape, s32 p) {
    MenuDrawPanel(x, y, shape, BattleHud_PortTopColor(p), BattleHud_PortBottomColor(p));
}

// Opens and closes the text state around a single print. Code that fits text to a width opens and
// closes it itself, so that Port_Font_FitNext can come directly before its print.
void MenuText(s32 mask, s32 x, s32 y, const char* text) {
    BattleHud_BeginText(mask, 255, 255, 255, 255);
    BattleHud_PrintText(x, y, text);
    BattleHud_EndText();
}

const char* MenuHudText(s32 id) {
    return gBattleHudTexts[id];
}

// Band k (0 the title, 1-3 the rows) of port p's set; the port's panel colours without a set.
Color_RGB8* MenuBandTop(s32 p, s32 k) {
    // A port outside 0-3 reads set 0, which keeps the index in bounds, while the fallback still
    // receives p unchanged.
    const s32 port = p >= 0 && p < 4 ? p : 0;
    return gBattleHudBandTops[port] != nullptr ? &gBattleHudBandTops[port][k] : BattleHud_PortTopColor(p);
}

Color_RGB8* MenuBandBottom(s32 p, s32 k) {
    const s32 port = p >= 0 && p < 4 ? p : 0;
    return gBattleHudBandBottoms[port] != nullptr ? &gBattleHudBandBottoms[port][k] : BattleHud_PortBottomColor(p);
}

// The title takes 15 rows from y + 1, and the three bands of 29 start at y + 16, y + 45 and y +
// 74, ending at y + 103, just inside the callers' 104-high frame. Creature entries are placed with
// the same 16 + 29 * k, so the two must change together.
void MenuDrawTitleAndBands(const TeamRoster* roster, s32 x, s32 y, s32 width, s32 p) {
    Battle_DrawGradientRectWrapper(x + 1, y + 1, width, 15, MenuBandTop(p, 0), MenuBandBottom(p, 0));
    for (s32 k = 0; k < 3; k++) {
        Battle_DrawGradientRectWrapper(x + 1, y + 16 + 29 * k, width, 29, MenuBandTop(p, k + 1),
                                       MenuBandBottom(p, k + 1));
    }
    const s32 port = p >= 0 && p < 4 ? p : 0;
    // The badge is optional, and its image state is closed before any text state opens.
    if (gBattleHudPlayerBadges[port] != nullptr) {
        BattleHud_BeginImages();
        Gfx_DrawTextureRgba16(x + 1, y, 24, 16, gBattleHudPlayerBadges[port], 24, GFX_CYCLE_COPY);
        BattleHud_EndImages();
    }
    // Without a roster the bands stay and only the name is left out. The name starts at x + 44,
    // clear of the badge, which ends at x + 25; in a 99-wide roster panel the fit leaves it 53
    // pixels.
    if (roster != nullptr) {
        char name[kMenuTrainerNameBytes + 1];
        BattleHud_CopyName(name, roster->trainerName, kMenuTrainerNameBytes);
        BattleHud_BeginText(BATTLE_FONT_1, 255, 255, 255, 255);
        Port_Font_FitNext(x + 44, x + width - 2, 0);
        BattleHud_PrintText(x + 44, y + 3, name);
        BattleHud_EndText();
    }
}

// A creature's level, HP, button icon, nickname and status icon in a switch or roster panel.
void MenuDrawCreatureEntry(const BattleCrin* creature, s32 x, s32 y, BattleHudIcon icon) {
    if (creature == nullptr) {
        return;
    }
    BattleHud_DrawLevelNumber(x + 3, y + 4, creature->level);
    Widget_DrawMeterBar(x + 30, y + 14, creature->hp, creature->maxHp);
    BattleHud_DrawHpFractionText(x + 38, y + 20, creature->hp, creature->maxHp);
    BattleHud_DrawIcon(icon, x + 8, y + 13);
    char nickname[kMenuNicknameBytes + 1];
    BattleHud_CopyName(nickname, creature->nickname, kMenuNicknameBytes);
    MenuText(BATTLE_FONT_1, x + 24, y + 2, nickname);
    // A creature with no HP gets label index 1 here, whatever its status condition.
    BattleHud_DrawStatusIcon(BattleHud_StatusLabelIndex(creature), x + 73, y + 2);
}

// Gives a pointer into the roster's own array, or null for a missing roster or an index outside
// 0-5; MenuDrawCreatureEntry accepts that null and draws nothing.
const BattleCrin* MenuRosterCrin(const TeamRoster* roster, s32 index) {
    return roster != nullptr && index >= 0 && index < kMenuRosterSlots ? &roster->vorplinPicked[index] : nullptr;
}

// Caps the count at the six roster slots so loops over it stay inside the array: 7 becomes 6. A
// missing roster counts as 0, which gives panels without rows.
s32 MenuBrought(const TeamRoster* roster) {
    if (roster == nullptr) {
        return 0;
    }
    return roster->numberOfVorplinBrought < kMenuRosterSlots ? roster->numberOfVorplinBrought : kMenuRosterSlots;
}

// Offsets are from the panel's corner except typeDx, which is added to the x returned by the MP
// drawing, so the type label follows the width of the MP text.
struct MenuMoveSlot {
    s32 mpX, mpY;
    bool rightToLeft;
    s32 typeDx, typeY;
    s32 nameLeft, nameRight, nameY;
    bool nameRightAligned;
};

// Slots 0-3 around the diamond of C buttons (up, right, down, left), offsets from the panel's corner.
constexpr MenuMoveSlot kMenuMoveSlots[4] = {
    {82, 15, true, -25, 14, 8, 90, 4, true},
    {124, 28, false, 0, 27, 124, 192, 17, false},
    {112, 48, false, 0, 47, 110, 192, 37, false},
    {68, 35, true, -24, 34, 8, 76, 24, true},
};

void MenuDrawMoveName(s32 x, s32 y, const MenuMoveSlot& slot, u8 move) {
    // Ids above MOVE_COUNT get the placeholder text. Id 0 has to be filtered out by the caller, as
    // BattleMenu_DrawMovePanel does.
    const char* name = move > MOVE_COUNT ? MenuHudText(BATTLE_HUD_TEXT_NO_MOVE) : Battle_MoveName(move);
    if (name == nullptr) {
        return;
    }
    BattleHud_BeginText(BATTLE_FONT_1, 255, 255, 255, 255);
    s32 at = x + slot.nameLeft;
    if (slot.nameRightAligned) {
        Port_Font_FitNext(x + slot.nameLeft, x + slot.nameRight, 2);
        // The start is worked back from the right edge: a 10-byte name in slot 0 begins at x + 90
        // - 50 = x + 40.
        at = x + slot.nameRight - kMenuPixelsPerByte * static_cast<s32>(std::strlen(name));
    } else {
        Port_Font_FitNext(x + slot.nameLeft, x + slot.nameRight, 0);
    }
    BattleHud_PrintText(at, y + slot.nameY, name);
    BattleHud_EndText();
}

// Shared by the message and caption boxes, which differ only in widths and shade height. A null
// text still draws the empty box.
void MenuDrawTextBox(u8 p, s32 x, s32 y, s32 panelW, s32 frameW, s32 shadeW, s32 shadeH, const char* text) {
    MenuDrawPortPanel(x, y, {panelW, 36, frameW, 38, kPanelFrameStep, -2, -1, shadeW, shadeH}, p);
    BattleHud_BeginText(BATTLE_FONT_2, 255, 255, 255, 255);
    // With 16 pixels between lines, a second line starts at y + 21.
    Font_SetLineHeight(kMenuBoxLineHeight);
    if (text != nullptr) {
        // The typewriter hands translated text over as UTF-8, the game's own as console text.
        if (Port_Text_GetLanguage() != PORT_LANG_ORIGINAL) {
            Port_Font_PrintUtf8(x + kMenuBoxTextX, y + kMenuBoxTextY, text);
        } else {
            // The text is passed as an argument to "%s" so that a percent sign in it is printed
            // and not read as a format.
            Font_Printf(x + kMenuBoxTextX, y + kMenuBoxTextY, "%s", text);
        }
    }
    BattleHud_EndText();
}

// Where one side draws its status box and menus: the two sides differ only in these places.
struct MenuPoint {
    s32 x, y;
};

struct SideMenuLayout {
    void (*statusBox)(const ActiveVorplin*, s32, s32, u16, s32);
    // Offsets from the viewport's corner to the status box's corner. On side 0, -58 puts the box's
    // lower window (y + 58) level with the viewport's top; on side 1, -32 and -2 put the upper
    // window (x + 30) two pixels left of and above the viewport.
    s32 statusDx, statusDy;
    // The viewport x at which the side's menu may appear.
    s32 restX;
    MenuPoint movePanel, backBar, surrender, confirm, rosterFirst, rosterSecond, rosterOnly, switchPanel, command;
};

// clang-format off
const SideMenuLayout kSideMenuLayouts[2] = {
    {BattleHud_DrawCrinStatusBoxPlayer,   -2, -58, THUMBNAIL_LEFT_REST_X,  {96, 15},  {96, 15},  {95, 14},  {96, 15},
                                         {96, 15},  {198, 15}, {96, 15},  {96, 15},  {96, 15}},
    {BattleHud_DrawCrinStatusBoxOpponent, -32, -2, THUMBNAIL_RIGHT_REST_X, {25, 166}, {98, 206}, {23, 187}, {154, 206},
                                         {22, 121}, {124, 121}, {124, 121}, {24, 121}, {24, 206}},
};
// clang-format on

// One side's status box and, once its thumbnail is at rest and it is not ready, its current menu.
void DrawSideMenus(ActiveVorplin* participant, s32 state, const SideMenuLayout& at) {
    // The camera is required because the status box is positioned from its viewport.
    if (participant == nullptr || participant->thumbnail.camera == nullptr) {
        return;
    }
    const CameraViewport& v = participant->thumbnail.camera->viewport;
    // The port comes from the roster being shown, so in a tag team the colours follow the partner
    // on display.
    const s32 p = BattleHud_RosterPort(BattleHud_ShownRoster(participant));
    const bool ready = state == BATTLE_MENU_READY;
    // The action delay timer serves as the blink phase of the ready label, so the label pulses as
    // the timer changes.
    at.statusBox(participant, v.x + at.statusDx, v.y + at.statusDy, participant->state.actionDelayTimer, ready ? 1 : 0);
    // The comparison is exact: while the thumbnail slides, the status box moves with it and the
    // menu is held back.
    if (ready || v.x != at.restX) {
        return;
    }
    const ActiveVorplinState& st = participant->state;
    const BattleSide* side = participant->side;
    // Chooses between a full panel and the small button bar in the move and switch states.
    const bool details = st.showingCommandOptions != 0;
    switch (state) {
    case BATTLE_MENU_MOVES:
        if (details) {
            BattleMenu_DrawMovePanel(participant, at.movePanel.x, at.movePanel.y, p);
        } else {
            BattleMenu_DrawBackConfirmBar(participant, at.backBar.x, at.backBar.y, p);
        }
        return;
    case BATTLE_MENU_FORFEIT:
        BattleMenu_DrawSurrenderPromptWithCursor(participant, at.surrender.x, at.surrender.y, p);
        return;
    case BATTLE_MENU_SWITCH:
        if (!details) {
            // A fainted creature has to be replaced, so this bar offers OK without Back.
            if (st.faintState == FAINT_WAITING_FOR_REPLACEMENT) {
                BattleMenu_DrawConfirmButton(participant, at.confirm.x, at.confirm.y, p);
            } else {
                BattleMenu_DrawBackConfirmBar(participant, at.backBar.x, at.backBar.y, p);
            }
        } else if (side != nullptr && MenuBrought(participant->teamRoster) == 3 && side->tagTeamSize == 2) {
            // Two partners with three creatures each get narrow panels side by side, 102 pixels
            // apart (96 and 198, or 22 and 124), each in its own port's colours.
            BattleMenu_DrawRosterPanel(side->teamMember[0], at.rosterFirst.x, at.rosterFirst.y,
                                       BattleHud_RosterPort(side->teamMember[0]));
            BattleMenu_DrawRosterPanel(side->teamMember[1], at.rosterSecond.x, at.rosterSecond.y,
                                       BattleHud_RosterPort(side->teamMember[1]));
        } else if (side != nullptr && MenuBrought(participant->teamRoster) == 3) {
            // A single trainer with three creatures needs just one narrow panel.
            BattleMenu_DrawRosterPanel(side->teamMember[0], at.rosterOnly.x, at.rosterOnly.y,
                                       BattleHud_RosterPort(side->teamMember[0]));
        } else {
            // Other team sizes, and a participant without a side, use the two-column panel with
            // room for six.
            BattleMenu_DrawSwitchPanel(participant, at.switchPanel.x, at.switchPanel.y, p);
        }
        return;
    default:
        // State values not handled above also land on the command menu.
        BattleMenu_DrawCommandMenu(participant, at.command.x, at.command.y, p);
        return;
    }
}

} // namespace

extern "C" {

/* ---- One side's status box and current menu ---- */

void BattleMenu_DrawSide0Menus(ActiveVorplin* participant, s32 state) {
    DrawSideMenus(participant, state, kSideMenuLayouts[0]);
}

void BattleMenu_DrawSide1Menus(ActiveVorplin* participant, s32 state) {
    DrawSideMenus(participant, state, kSideMenuLayouts[1]);
}

/* ---- Panels ---- */

void BattleMenu_DrawCommandMenu(const ActiveVorplin* /*participant*/, s32 x, s32 y, s32 p) {
    MenuDrawPortPanel(x, y, {198, 16, 200, 18, kMenuFrameStep, -2, -2, 204, 22}, p);
    BattleHud_DrawIcon(BATTLE_ICON_A, x + 7, y + 3);
    MenuText(BATTLE_FONT_1, x + 22, y + 4, MenuHudText(BATTLE_HUD_TEXT_FIGHT));
    BattleHud_DrawIcon(BATTLE_ICON_B, x + 70, y + 3);
    MenuText(BATTLE_FONT_1, x + 86, y + 4, MenuHudText(BATTLE_HUD_TEXT_VORPLIN));
    BattleHud_DrawIcon(BATTLE_ICON_START, x + 134, y + 3);
    MenuText(BATTLE_FONT_1, x + 150, y + 4, MenuHudText(BATTLE_HUD_TEXT_RUN));
}

void BattleMenu_DrawBackConfirmBar(const ActiveVorplin* /*participant*/, s32 x, s32 y, s32 p) {
    MenuDrawPortPanel(x, y, {125, 16, 127, 18, kMenuFrameStep, -2, -2, 131, 22}, p);
    BattleHud_DrawIcon(BATTLE_ICON_BACK, x + 7, y + 3);
    MenuText(BATTLE_FONT_1, x + 24, y + 4, MenuHudText(BATTLE_HUD_TEXT_BACK));
    BattleHud_DrawIcon(BATTLE_ICON_OK, x + 64, y + 3);
    MenuText(BATTLE_FONT_1, x + 81, y + 4, MenuHudText(BATTLE_HUD_TEXT_OK));
}

void BattleMenu_DrawConfirmButton(const ActiveVorplin* /*participant*/, s32 x, s32 y, s32 p) {
    MenuDrawPortPanel(x, y, {71, 16, 73, 18, kMenuFrameStep, -2, -2, 74, 22}, p);
    BattleHud_DrawIcon(BATTLE_ICON_OK, x + 7, y + 3);
    MenuText(BATTLE_FONT_1, x + 24, y + 4, MenuHudText(BATTLE_HUD_TEXT_OK));
}

// The top two bits of the MP byte hold 0-3 boosts; the low six are ignored here. Base 35 with byte
// 0xC5 gives 35 + 3 * 7 = 56. Above 39 a boost is fixed at 7, so base 40 reaches 61 instead of 64
// and still fits the six bits that hold the current MP.
s32 BattleMenu_MoveMaxMp(s32 baseMp, u8 mpByte) {
    const s32 boosts = mpByte >> 6;
    return baseMp + boosts * (baseMp > 39 ? 7 : baseMp / 5);
}

void BattleMenu_DrawMovePanel(const ActiveVorplin* participant, s32 x, s32 y, s32 p) {
    if (participant == nullptr) {
        return;
    }
    MenuDrawPortPanel(x, y, {199, 56, 200, 60, kPanelFrameStep, -2, -2, 205, 62}, p);
    const BattleCrinRuntime& runtime = participant->state.runtime;
    const u8* moves = runtime.moves;
    const u8* mp = runtime.mp;
    // Moves and MP normally come from the shown creature's roster record; with the flag set, the
    // runtime copy is used because it differs from the record.
    if ((runtime.uniqueStatusFlags & kMenuMovesChangedInBattle) == 0) {
        const BattleCrin* shown = BattleHud_ShownCrin(participant);
        if (shown == nullptr) {
            // The background is already drawn at this point, so without a shown creature the panel
            // appears empty.
            return;
        }
        moves = shown->moves;
        mp = shown->mp;
    }
    BattleHud_DrawIcon(BATTLE_ICON_C_UP, x + 93, y + 6);
    BattleHud_DrawIcon(BATTLE_ICON_C_RIGHT, x + 108, y + 22);
    BattleHud_DrawIcon(BATTLE_ICON_C_DOWN, x + 93, y + 38);
    BattleHud_DrawIcon(BATTLE_ICON_C_LEFT, x + 78, y + 22);
    for (s32 k = 0; k < 4; k++) {
        const MenuMoveSlot& slot = kMenuMoveSlots[k];
        const u8 move = moves[k];
        // Stays at the slot's MP position when no MP is drawn, so the type label still has an
        // anchor.
        s32 mpEnd = x + slot.mpX;
        if (move >= 1 && move <= MOVE_COUNT) {
            const s32 base = gMoveData[move - 1].mp;
            const s32 maxMp = BattleMenu_MoveMaxMp(base, mp[k]);
            // The low six bits are the current MP: byte 0xC5 shows 5, with its three boosts
            // already counted in maxMp.
            mpEnd = slot.rightToLeft ? BattleHud_DrawMoveMpTextRTL(x + slot.mpX, y + slot.mpY, mp[k] & 0x3F, maxMp)
                                     : BattleHud_DrawMoveMpTextLTR(x + slot.mpX, y + slot.mpY, mp[k] & 0x3F, maxMp);
        }
        // The type is read from the runtime moves whichever arrays were chosen above.
        const u8 typeMove = runtime.moves[k];
        if (typeMove >= 1 && typeMove <= MOVE_COUNT) {
            BattleHud_DrawTypeLabel(gMoveData[typeMove - 1].type, mpEnd + slot.typeDx, y + slot.typeY);
        }
        if (move >= 1) {
            MenuDrawMoveName(x, y, slot, move);
        }
    }
}

void BattleMenu_DrawSurrenderPromptWithCursor(const ActiveVorplin* participant, s32 x, s32 y, s32 p) {
    MenuDrawPortPanel(x, y, {200, 36, 202, 38, kPanelFrameStep, -2, -2, 205, 40}, p);
    MenuText(BATTLE_FONT_2, x + 40, y + 5, MenuHudText(BATTLE_HUD_TEXT_FORFEIT));
    MenuText(BATTLE_FONT_2, x + 50, y + 20, MenuHudText(BATTLE_HUD_TEXT_NO));
    MenuText(BATTLE_FONT_2, x + 122, y + 20, MenuHudText(BATTLE_HUD_TEXT_YES));
    // Cursor 0 puts the hand at x + 27, beside No; cursor 1 puts it at x + 100, beside Yes.
    // Without a participant it rests on No.
    const s32 cursor = participant != nullptr ? participant->state.surrenderCursor : 0;
    BattleHud_DrawIcon(BATTLE_ICON_HAND, x + 27 + 73 * cursor, y + 20);
}

void BattleMenu_DrawSurrenderPrompt(const ActiveVorplin* /*participant*/, s32 x, s32 y, s32 p) {
    const MenuPanelShape shape{198, 40, 200, 42, kPanelFrameStep, -2, -2, 205, 44};
    const TeamRoster* slots = Trainer_GetSlots();
    // The range check on p has to come before it indexes the trainer slots; a port outside 0-3
    // takes the port colours.
    const bool computer = slots != nullptr && p >= 0 && p < 4 && (slots[p].isHuman & 0x02) != 0;
    if (computer) {
        MenuDrawPanel(x, y, shape, BattleHud_PaletteColor(4), BattleHud_PaletteColor(8));
    } else {
        MenuDrawPortPanel(x, y, shape, p);
    }
    MenuText(BATTLE_FONT_2, x + 46, y + 6, MenuHudText(BATTLE_HUD_TEXT_FORFEIT));
    MenuText(BATTLE_FONT_2, x + 56, y + 24, MenuHudText(BATTLE_HUD_TEXT_NO));
    MenuText(BATTLE_FONT_2, x + 129, y + 24, MenuHudText(BATTLE_HUD_TEXT_YES));
    BattleHud_DrawIcon(BATTLE_ICON_HAND, x + 33, y + 23);
}

void BattleMenu_DrawSwitchPanel(const ActiveVorplin* participant, s32 x, s32 y, s32 p) {
    if (participant == nullptr) {
        return;
    }
    // The title names the shown roster, while the rows below list the participant's own team.
    MenuDrawTitleAndBands(BattleHud_ShownRoster(participant), x, y, 200, p);
    const TeamRoster* team = participant->teamRoster;
    const s32 count = MenuBrought(team);
    for (s32 slot = 0; slot < count; slot++) {
        // Slots 0-2 fill the left column and 3-5 the right: slot 4 lands at x + 102, y + 45.
        const s32 column = slot < 3 ? x + 1 : x + 102;
        BattleMenu_DrawSwitchPanelEntry(team, MenuRosterCrin(team, slot), column, y + 16 + 29 * (slot % 3), slot);
    }
    // Frame and shade come after the rows, so they lie over the edges of the bands.
    BattleHud_DrawPanelFrame(x, y, 201, 104, kMenuFrameStep);
    BattleHud_DrawTranslucentShadowRect(x - 2, y - 2, 206, 106, 0);
}

void BattleMenu_DrawSwitchPanelEntry(const TeamRoster* /*roster*/, const BattleCrin* creature, s32 x, s32 y, s32 slot) {
    // Indexed by slot, so the first three are the left column from top to bottom and the last
    // three the right.
    static constexpr BattleHudIcon kSwitchIcons[kMenuRosterSlots] = {
        BATTLE_ICON_C_UP, BATTLE_ICON_C_LEFT, BATTLE_ICON_B, BATTLE_ICON_C_RIGHT, BATTLE_ICON_C_DOWN, BATTLE_ICON_A};
    if (slot < 0 || slot >= kMenuRosterSlots) {
        return;
    }
    MenuDrawCreatureEntry(creature, x, y, kSwitchIcons[slot]);
}

void BattleMenu_DrawRosterPanel(const TeamRoster* roster, s32 x, s32 y, s32 p) {
    MenuDrawTitleAndBands(roster, x, y, 99, p);
    // The panel has three bands, so further creatures are not listed; a null roster gives 0 rows
    // but keeps the frame.
    const s32 count = MenuBrought(roster) < 3 ? MenuBrought(roster) : 3;
    for (s32 slot = 0; slot < count; slot++) {
        BattleMenu_DrawRosterMemberDetails(roster, MenuRosterCrin(roster, slot), x + 1, y + 16 + 29 * slot, slot);
    }
    BattleHud_DrawPanelFrame(x, y, 100, 104, kMenuFrameStep);
    BattleHud_DrawTranslucentShadowRect(x - 2, y - 2, 105, 106, 0);
}

void BattleMenu_DrawRosterMemberDetails(const TeamRoster* /*roster*/, const BattleCrin* creature, s32 x, s32 y,
                                        s32 slot) {
    static constexpr BattleHudIcon kRosterIcons[3] = {BATTLE_ICON_C_UP, BATTLE_ICON_C_RIGHT, BATTLE_ICON_C_DOWN};
    if (slot < 0 || slot >= 3) {
        return;
    }
    MenuDrawCreatureEntry(creature, x, y, kRosterIcons[slot]);
}

/* ---- Message and caption boxes ---- */

void BattleMessage_DrawBox(u8 p, s32 x, s32 y, const char* text) {
    MenuDrawTextBox(p, x, y, 238, 240, 244, 41, text);
}

void BattleHud_DrawCaptionBox(u8 p, s32 x, s32 y, const char* text) {
    MenuDrawTextBox(p, x, y, 200, 202, 205, 40, text);
}

} // extern "C"
