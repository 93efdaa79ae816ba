/*
 * Draws the creature status boxes of both sides, in full and compact form, along with the acting
 * creature's nickname, the spectator panel and the time read-outs. The thumbnail's shown indices
 * lead to a roster and a creature, which feed the info box and trainer label; border tiles and
 * translucent shadows then go on top. The nickname's fade and the total frame count live in
 * gBattleHudBoxes, while each participant carries its own blink timer, which drawing the compact
 * box advances. Side marks written into the display list take effect by position, so they must be
 * issued before the drawing they cover.
 */
#include "game/battle/hud/status_boxes.h"

#include "game/battle/battle_scene.h"
#include "game/battle/hud/hud_primitives.h"
#include "game/battle/participants.h"
#include "game/battle/stage/strip_wipe.h"
#include "game/battle/turn_setup.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/math/vector_math.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/text/font.h"
#include "game/ui/ui_graphics.h"
#include "lumo/utils/StateRecords.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

// Holds the nickname's alpha and the total frame count, which persist from one draw to the next.
BattleHudBoxesState gBattleHudBoxes;
// The constant exists so that its initializer runs the registration at program start; its value is
// not read here.
[[maybe_unused]] const bool kBattleHudBoxesRegistered =
    Lumo::StateRecords::Register("battle HUD showcase alpha and time", gBattleHudBoxes);

namespace {

// No-op commands whose first word marks the HUD side of what follows.
constexpr uintptr_t kHudMarkLeft = 0x00520001;
// The low digit tells the sides apart: 1 left, 2 right, 0 neither.
constexpr uintptr_t kHudMarkRight = 0x00520002;
constexpr uintptr_t kHudMarkNeutral = 0x00520000;

constexpr s32 kBoxRosterSlots = 6;
constexpr s32 kBoxNicknameBytes = 13;
constexpr s32 kBoxTrainerNameBytes = 16;
// Untranslated, a name longer than this would spill out of the 70-pixel label: it is cut.
constexpr s32 kBoxTrainerLabelBytes = 10;
// Out of 255, so the scene shows faintly through the info box.
constexpr s32 kBoxInfoBoxAlpha = 178;
// One pixel less than the ball's width, so neighbouring balls overlap by a column.
constexpr s32 kBoxBallAdvance = 7;
constexpr s32 kBoxBallWidth = 8;
constexpr s32 kBoxBallHeight = 6;
// Blink timers above this value are at rest. That leaves 0xFF00-0xFFFF, where bit 0x100 is set
// throughout, so a resting box keeps one steady colour.
constexpr u16 kBoxBlinkStopped = 0xFEFF;
// Must not exceed 0x100, or a timer wrapping past 0 could land below the resting range and start
// flashing again.
constexpr u16 kBoxBlinkStep = 48;
constexpr s32 kBoxFramesPerSecond = 30;

// The second word is unused and stays 0.
void HudMark(uintptr_t word) {
    Gfx_Append(&gGfxBuffer.displayListHead, word, 0);
}

void HudTile(s32 x, s32 y, u32 texture) {
    BattleHud_DrawTileRun(texture, x, y, 0, 0, 1);
}

// Border tiles are 8 pixels apart, and BattleHud_TileCount turns the span from x0 to x1 into a
// number of tiles.
void HudEdgeRow(s32 x0, s32 x1, s32 y, u32 texture) {
    BattleHud_DrawTileRun(texture, x0, y, 8, 0, BattleHud_TileCount(x0, x1, 8));
}

void HudEdgeColumn(s32 x, s32 y0, s32 y1, u32 texture) {
    BattleHud_DrawTileRun(texture, x, y0, 0, 8, BattleHud_TileCount(y0, y1, 8));
}

s32 HudSideOf(const ActiveVorplin* participant) {
    return BattleScene_GetParticipantSideIndex(participant);
}

// A missing creature has no label at all, although BattleHud_StatusLabelIndex would give it index
// 1.
const BattleStatusLabel* HudLabelOf(const BattleCrin* creature) {
    if (creature == nullptr) {
        return nullptr;
    }
    return &gBattleStatusLabels[BattleHud_StatusLabelIndex(creature)];
}

u32 HudBallTexture(const BattleCrin& creature) {
    // Fainting is tested first, so a creature with no HP shows the fainted ball even if it still
    // has a status condition.
    if (creature.hp == 0) {
        return BATTLE_HUD_BALL_FAINTED;
    }
    return creature.statusCondition != 0 ? BATTLE_HUD_BALL_STATUS : BATTLE_HUD_BALL_HEALTHY;
}

// The creature shown, its label and the port colour: the full and compact boxes' info box.
void HudShownInfoBox(const ActiveVorplin* participant, s32 x, s32 y, const Color_RGB8& colour) {
    const BattleCrin* creature = BattleHud_ShownCrin(participant);
    BattleHud_DrawCrinInfoBox(participant, creature, HudLabelOf(creature), x, y, 70, 40, colour.r, colour.g, colour.b,
                              kBoxInfoBoxAlpha);
}

void HudCenteredName(s32 x, s32 y, const char* name, s32 offset, s32 left, s32 right) {
    char text[kBoxTrainerNameBytes + 1];
    // The fit applies to the next print, so nothing else may be printed before the name. Its
    // result also tells whether the text is translated, and so whether the full 16 bytes or only
    // 10 are copied.
    const bool translated = Port_Font_FitNext(left, right, 1) != 0;
    const s32 length = BattleHud_CopyName(text, name, translated ? kBoxTrainerNameBytes : kBoxTrainerLabelBytes);
    // Centres by moving left 5 pixels for each pair of bytes: with offset 30, a 10-byte name
    // starts at x + 5 and a 7-byte name at x + 15.
    BattleHud_PrintText(x - (length / 2) * 5 + offset, y, text);
}

void HudTimeReadout(s32 x, s32 y, const char* label, f32 frames, s32 valueX) {
    BattleHud_BeginText(BATTLE_FONT_1, 255, 255, 255, 255);
    BattleHud_PrintText(x + 3, y + 3, label);
    BattleHud_EndText();
    const f32 seconds = frames / kBoxFramesPerSecond;
    const s32 whole = static_cast<s32>(seconds);
    // Minutes, seconds and hundredths at 30 frames a second: 4545 frames are 151.5 seconds and
    // show as 02, 31 and 50.
    const s32 parts[3] = {whole / 60, whole % 60, static_cast<s32>((seconds - static_cast<f32>(whole)) * 100.0f)};
    for (s32 k = 0; k < 3; k++) {
        char digits[8];
        // The remainder keeps each part to two digits, so the minutes start again from 00 after
        // 99.
        std::snprintf(digits, sizeof digits, "%02d", parts[k] % 100);
        BattleHud_DrawSmallDigits(digits, x + valueX + 20 * k, y + 5);
    }
}

} // namespace

extern "C" {

/* ---- The shown creature ---- */

TeamRoster* BattleHud_ShownRoster(const ActiveVorplin* participant) {
    if (participant == nullptr || participant->side == nullptr) {
        return nullptr;
    }
    // A side has two team places, and any other index counts as nothing shown.
    const s32 member = participant->thumbnail.shownTeamMemberIndex;
    return member == 0 || member == 1 ? participant->side->teamMember[member] : nullptr;
}

// Gives a pointer into the roster itself, or null when there is no participant, no shown roster or
// an index outside 0-5. Drawing code relies on the null to leave a box empty.
BattleCrin* BattleHud_ShownCrin(const ActiveVorplin* participant) {
    TeamRoster* roster = BattleHud_ShownRoster(participant);
    const s32 index = participant != nullptr ? participant->thumbnail.shownRosterIndex : -1;
    return roster != nullptr && index >= 0 && index < kBoxRosterSlots ? &roster->vorplinPicked[index] : nullptr;
}

// A missing creature and one without HP share index 1; only a creature with HP left is looked up
// by its status condition.
s32 BattleHud_StatusLabelIndex(const BattleCrin* creature) {
    if (creature == nullptr || creature->hp == 0) {
        return 1;
    }
    return LabPC_StatusToIconIndex(creature->statusCondition);
}

/* ---- Status drawings ---- */

void BattleHud_DrawCrinInfoBox(const ActiveVorplin* /*participant*/, const BattleCrin* creature,
                               const BattleStatusLabel* label, s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b,
                               s32 alpha) {
    // The background is drawn even without a creature, so the frame around it does not enclose a
    // hole.
    BattleHud_DrawFlatRect(x, y, w, h, r, g, b, alpha);
    if (creature == nullptr) {
        return;
    }
    BattleHud_DrawLevelNumber(x + 3, y + 16, creature->level);
    Widget_DrawMeterBar(x + 2, y + 25, creature->hp, creature->maxHp);
    BattleHud_DrawHpFractionText(x + 12, y + 31, creature->hp, creature->maxHp);

    char nickname[kBoxNicknameBytes + 1];
    const s32 length = BattleHud_CopyName(nickname, creature->nickname, kBoxNicknameBytes);
    BattleHud_BeginText(BATTLE_FONT_2, 255, 255, 255, 255);
    Port_Font_FitNext(x + 2, x + w - 2, 1);
    // Centred by the same rule as the trainer name: an 8-byte nickname starts at x + 9.
    BattleHud_PrintText(x - (length / 2) * 5 + 29, y + 2, nickname);
    BattleHud_EndText();
    // A label without text is skipped before the text state opens, so no fit is left pending for a
    // later print.
    if (label != nullptr && label->text != nullptr) {
        BattleHud_BeginText(BATTLE_FONT_1, label->r, label->g, label->b, 255);
        Port_Font_FitNext(x + 31, x + w - 2, 0);
        BattleHud_PrintText(x + 31, y + 14, label->text);
        BattleHud_EndText();
    }
}

void BattleHud_DrawTrainerNameLabel(s32 x, s32 y, s32 port, const char* name, s32 illegal) {
    Battle_DrawGradientRectWrapper(x, y, 70, 17, BattleHud_PortTopColor(port), BattleHud_PortBottomColor(port));
    // An illegal move set lowers green from 255 to 100, which tints the name.
    BattleHud_BeginText(BATTLE_FONT_2, 255, illegal != 0 ? 100 : 255, 255, 255);
    HudCenteredName(x, y + 2, name, 30, x + 2, x + 68);
    BattleHud_EndText();
}

void BattleHud_DrawTrainerNameLabelBlink(s32 x, s32 y, s32 port, const char* name, u16 phase, s32 illegal) {
    Battle_DrawGradientRectWrapper(x, y, 70, 17, BattleHud_PortTopColor(port), BattleHud_PortBottomColor(port));
    // The phase's top 12 bits pick one of 4096 cosine steps. The sign chooses the text and the
    // size its opacity: 0.5 gives 127 and a half-visible ready text, -1 gives -255 and an opaque
    // name. The switch happens near 0, where both are almost invisible.
    const auto w = static_cast<s16>(gCosineTable[phase >> 4] * 255.0f);
    BattleHud_BeginText(BATTLE_FONT_2, 255, illegal != 0 ? 100 : 255, 255, std::abs(static_cast<s32>(w)));
    if (w < 1) {
        HudCenteredName(x, y + 2, name, 30, x + 2, x + 68);
    } else if (const char* readyText = gBattleHudTexts[BATTLE_HUD_TEXT_READY]; readyText != nullptr) {
        // Fitted only when there is a text to print: an unused fit would squeeze the next print.
        Port_Font_FitNext(x + 14, x + 68, 0);
        BattleHud_PrintText(x + 14, y + 2, readyText);
    }
    BattleHud_EndText();
}

void BattleHud_DrawTrainerNameLabelAuto(const ActiveVorplin* participant, const TeamRoster* roster, s32 x, s32 y,
                                        s32 port, u16 phase, s32 ready) {
    if (participant == nullptr || roster == nullptr) {
        return;
    }
    s32 illegal = 0;
    for (u8 slot : participant->state.moveSlotIllegality) {
        // One slot marked 1 is enough to tint the whole name; other values are ignored.
        illegal |= slot == 1 ? 1 : 0;
    }
    if (ready != 0) {
        BattleHud_DrawTrainerNameLabelBlink(x, y, port, roster->trainerName, phase, illegal);
    } else {
        BattleHud_DrawTrainerNameLabel(x, y, port, roster->trainerName, illegal);
    }
}

// Balls run right from x on side 0 and left on the other side, so each row grows away from its
// starting edge. Tag partners share one unbroken row: three creatures each give balls from x to x
// + 35.
void BattleHud_DrawPartyBallRow(const ActiveVorplin* participant, s32 x, s32 y) {
    if (participant == nullptr || participant->side == nullptr) {
        return;
    }
    const s32 step = HudSideOf(participant) == 0 ? kBoxBallAdvance : -kBoxBallAdvance;
    const s32 rosters = participant->side->tagTeamSize == 2 ? 2 : 1;
    s32 at = x;
    for (s32 r = 0; r < rosters; r++) {
        const TeamRoster* roster = participant->side->teamMember[r];
        if (roster == nullptr) {
            // A missing partner takes no space, since the position only moves on when a ball is
            // drawn.
            continue;
        }
        const s32 count =
            roster->numberOfVorplinBrought < kBoxRosterSlots ? roster->numberOfVorplinBrought : kBoxRosterSlots;
        for (s32 i = 0; i < count; i++) {
            BattleHud_DrawBorderTile(at, y, kBoxBallWidth, kBoxBallHeight, HudBallTexture(roster->vorplinPicked[i]));
            at += step;
        }
    }
}

void BattleHud_DrawCrinStatusBoxPlayer(const ActiveVorplin* participant, s32 x, s32 y, u16 phase, s32 ready) {
    const TeamRoster* roster = BattleHud_ShownRoster(participant);
    const s32 port = BattleHud_RosterPort(roster);
    // The info box covers y + 18 to y + 58 and the label y + 1 to y + 18. Both are filled before
    // the border tiles, which would otherwise be painted over.
    HudShownInfoBox(participant, x + 1, y + 18, *BattleHud_PortTopColor(port));
    BattleHud_DrawTrainerNameLabelAuto(participant, roster, x + 1, y + 1, port, phase, ready);

    HudTile(x, y, BATTLE_HUD_TILE_TOP_LEFT);
    HudTile(x + 65, y, BATTLE_HUD_TILE_TOP_RIGHT);
    // The top edge, the divider under the label and the edge under the info box.
    for (s32 row : {0, 18, 51}) {
        HudEdgeRow(x + 8, x + 65, y + row, BATTLE_HUD_TILE_TOP);
    }
    HudEdgeColumn(x, y + 8, y + 48, BATTLE_HUD_TILE_LEFT);
    HudEdgeColumn(x + 65, y + 8, y + 48, BATTLE_HUD_TILE_RIGHT);
    HudTile(x, y + 15, BATTLE_HUD_TILE_T_LEFT);
    HudTile(x, y + 54, BATTLE_HUD_TILE_T_LEFT);
    HudTile(x + 65, y + 15, BATTLE_HUD_TILE_T_RIGHT);
    // The thumbnail window below: x to x + 33, y + 58 to y + 89.
    HudEdgeColumn(x, y + 58, y + 89, BATTLE_HUD_TILE_LEFT);
    HudEdgeColumn(x + 26, y + 58, y + 89, BATTLE_HUD_TILE_RIGHT);
    HudTile(x, y + 89, BATTLE_HUD_TILE_BOTTOM_LEFT);
    HudTile(x + 26, y + 89, BATTLE_HUD_TILE_BOTTOM_RIGHT);
    HudEdgeRow(x + 8, x + 26, y + 89, BATTLE_HUD_TILE_BOTTOM);

    // Two shadows, because the box is 78 wide but the thumbnail window below it only 45.
    BattleHud_DrawTranslucentShadowRect(x - 3, y - 2, 78, 63, 0);
    BattleHud_DrawTranslucentShadowRect(x - 3, y + 58, 45, 41, 0);
    BattleHud_DrawPartyBallRow(participant, x, y + 98);
}

void BattleHud_DrawCrinStatusBoxOpponent(const ActiveVorplin* participant, s32 x, s32 y, u16 phase, s32 ready) {
    const TeamRoster* roster = BattleHud_ShownRoster(participant);
    const s32 port = BattleHud_RosterPort(roster);
    // Upside down compared with the player's box: the thumbnail window is on top, the info box at
    // y + 40 and the trainer label at y + 80.
    HudShownInfoBox(participant, x, y + 40, *BattleHud_PortTopColor(port));
    BattleHud_DrawTrainerNameLabelAuto(participant, roster, x, y + 80, port, phase, ready);

    // The thumbnail window on top: x + 30 to x + 63, y to y + 39.
    HudTile(x + 30, y, BATTLE_HUD_TILE_TOP_LEFT);
    HudTile(x + 56, y, BATTLE_HUD_TILE_TOP_RIGHT);
    HudEdgeRow(x + 38, x + 56, y, BATTLE_HUD_TILE_TOP);
    HudEdgeColumn(x + 30, y + 8, y + 39, BATTLE_HUD_TILE_LEFT);
    HudEdgeColumn(x + 56, y + 8, y + 36, BATTLE_HUD_TILE_RIGHT);
    // Around the info box and the label.
    HudTile(x, y + 39, BATTLE_HUD_TILE_TOP_LEFT);
    HudTile(x + 63, y + 36, BATTLE_HUD_TILE_TOP_RIGHT);
    HudEdgeRow(x + 8, x + 30, y + 39, BATTLE_HUD_TILE_TOP);
    HudEdgeColumn(x, y + 47, y + 91, BATTLE_HUD_TILE_LEFT);
    HudEdgeColumn(x + 63, y + 44, y + 91, BATTLE_HUD_TILE_RIGHT);
    HudTile(x, y + 76, BATTLE_HUD_TILE_T_LEFT);
    HudTile(x + 63, y + 76, BATTLE_HUD_TILE_T_RIGHT);
    HudEdgeRow(x + 8, x + 63, y + 91, BATTLE_HUD_TILE_BOTTOM);
    HudTile(x, y + 91, BATTLE_HUD_TILE_BOTTOM_LEFT);
    HudTile(x + 63, y + 91, BATTLE_HUD_TILE_BOTTOM_RIGHT);

    BattleHud_DrawTranslucentShadowRect(x + 27, y - 2, 47, 42, 0);
    BattleHud_DrawTranslucentShadowRect(x - 4, y + 38, 77, 61, 0);
    // Starts at the right end, as the row runs left for this side.
    BattleHud_DrawPartyBallRow(participant, x + 65, y - 7);
}

void BattleHud_DrawCompactCrinStatusBox(ActiveVorplin* participant, s32 x, s32 y, s32 port) {
    if (participant == nullptr) {
        return;
    }
    u16& blink = participant->state.infoBoxBlinkTimer;
    // The timer moves on with each draw, so the flash lasts a number of draws: from 1536 it
    // reaches 0 after 32 and comes to rest at 0xFFD0 on the next. A zeroed timer comes to rest on
    // its first draw.
    if (blink <= kBoxBlinkStopped) {
        // Counting down wraps past 0 into the stopped range, which ends the flash.
        blink = static_cast<u16>(blink - kBoxBlinkStep);
    }
    // Bit 0x100 changes about every five draws (256 / 48), alternating the two colours. It is set
    // in the resting range, which leaves the port's top colour.
    const Color_RGB8& colour =
        (blink & 0x100) == 0 ? *BattleHud_PortAlternateColor(port) : *BattleHud_PortTopColor(port);
    HudShownInfoBox(participant, x + 1, y + 1, colour);

    for (s32 row : {0, 34}) {
        HudTile(x, y + row, row == 0 ? BATTLE_HUD_TILE_TOP_LEFT : BATTLE_HUD_TILE_BOTTOM_LEFT);
        HudTile(x + 64, y + row, row == 0 ? BATTLE_HUD_TILE_TOP_RIGHT : BATTLE_HUD_TILE_BOTTOM_RIGHT);
    }
    HudEdgeRow(x + 8, x + 64, y, BATTLE_HUD_TILE_TOP);
    HudEdgeRow(x + 8, x + 64, y + 34, BATTLE_HUD_TILE_BOTTOM);
    HudEdgeColumn(x, y + 8, y + 34, BATTLE_HUD_TILE_LEFT);
    HudEdgeColumn(x + 64, y + 8, y + 34, BATTLE_HUD_TILE_RIGHT);
    BattleHud_DrawTranslucentShadowRect(x - 2, y - 2, 76, 45, 0);
}

// Marks are written even for a side without a participant, and the neutral mark at the end keeps
// later drawing from being counted as the right side's.
void BattleHud_DrawCompactBoxes(void) {
    BattleHud_MarkLeft();
    if (ActiveVorplin* left = gBattleParticipants.activeVorplin[0]; left != nullptr) {
        BattleHud_DrawCompactCrinStatusBox(left, 21, 15, BattleHud_RosterPort(BattleHud_ShownRoster(left)));
    }
    BattleHud_MarkRight();
    if (ActiveVorplin* right = gBattleParticipants.activeVorplin[1]; right != nullptr) {
        BattleHud_DrawCompactCrinStatusBox(right, 225, 15, BattleHud_RosterPort(BattleHud_ShownRoster(right)));
    }
    BattleHud_MarkNeutral();
}

/* ---- Modes 5, 6 and 7, the strip wipe and the time read-outs ---- */

void BattleHud_DrawActingVorplinNickname(void) {
    // The acting side is checked against BATTLE_SIDES because it indexes the participant array
    // next.
    if (gBattleSceneRecord.battleScene == nullptr || gBattleSceneRecord.battleScene->actingSide >= BATTLE_SIDES) {
        return;
    }
    const ActiveVorplin* participant = gBattleParticipants.activeVorplin[gBattleSceneRecord.battleScene->actingSide];
    if (participant == nullptr || participant->side == nullptr || participant->side->teamMember[0] == nullptr) {
        return;
    }
    const s32 index = participant->state.rosterIndex;
    // Without a font there is nothing to print (and its two-cycle switch needs one).
    if (index < 0 || index >= kBoxRosterSlots || gBitmapFont.D_800AD200 == nullptr) {
        return;
    }
    // Fades in by 5 a draw, taking 51 draws from 0 to 255, where it stays until Reset.
    gBattleHudBoxes.battleHudNicknameAlpha =
        gBattleHudBoxes.battleHudNicknameAlpha + 5 < 255 ? gBattleHudBoxes.battleHudNicknameAlpha + 5 : 255;
    const s32 alpha = gBattleHudBoxes.battleHudNicknameAlpha;
    char nickname[kBoxNicknameBytes + 1];
    const s32 length = BattleHud_CopyName(nickname, participant->side->teamMember[0]->vorplinPicked[index].nickname,
                                          kBoxNicknameBytes);
    BattleHud_BeginText(BATTLE_FONT_16, 255, 255, 255, alpha);
    // Two-cycle texturing is switched off again before the text ends, so later prints do not
    // inherit it. The colour set in between has the same alpha, so the fade still applies.
    Font_EnableTwoCycleTexturing();
    Gfx_SetPrimColor(255, 255, 15, alpha);
    // Centred on x = 154 at 6 pixels a byte, with odd lengths rounded down: both 6 and 7 bytes
    // start at 136.
    BattleHud_PrintText(154 - (length & ~1) * 3, 190, nickname);
    Font_DisableTwoCycleTexturing();
    BattleHud_EndText();
}

// The picture is copied in 28 strips of one row. A row is 104 * 4 = 416 bytes, while the whole
// picture is 11,648, more than the console's 4 KB of texture memory.
void Battle_DrawSpectatorModeBackgroundPanel(void) {
    constexpr s32 kWidth = 104;
    constexpr s32 kRowBytes = kWidth * 4;
    BattleHud_BeginImages();
    for (s32 row = 0; row < 28; row++) {
        // Row 3, for instance, starts 1248 bytes into the panel's image and is drawn at y = 26.
        Gfx_DrawTextureRgba32(
            30, 23 + row, kWidth, 1,
            reinterpret_cast<u8*>(static_cast<uintptr_t>(BATTLE_HUD_SPECTATOR_PANEL + kRowBytes * row)), kWidth,
            GFX_CYCLE_COPY);
    }
    BattleHud_EndImages();
}

void BattleScene_DrawStripWipeIfActive(void) {
    if (BattleScene_GetStripWipeState() != STRIP_WIPE_NONE) {
        BattleScene_DrawStripWipe();
    }
}

void BattleHud_DrawBattleTime(s32 x, s32 y) {
    // The digits start 50 pixels from x here and 110 in the total time, leaving room for each
    // label.
    HudTimeReadout(x, y, gBattleHudTexts[BATTLE_HUD_TEXT_TIME], gBattleCommandInput.commandTimer, 50);
}

void BattleHud_DrawTotalTime(s32 x, s32 y) {
    HudTimeReadout(x, y, gBattleHudTexts[BATTLE_HUD_TEXT_TOTAL], static_cast<f32>(gBattleHudBoxes.battleHudTotalFrames),
                   110);
}

void BattleHud_UnusedNopA(void) {}

void BattleHud_UnusedNopB(void) {}

void ParticleEffect_InitNoop(void) {}

/* ---- HUD side marks ---- */

void BattleHud_MarkLeft(void) {
    HudMark(kHudMarkLeft);
}

void BattleHud_MarkRight(void) {
    HudMark(kHudMarkRight);
}

void BattleHud_MarkNeutral(void) {
    HudMark(kHudMarkNeutral);
}

} // extern "C"

namespace BattleHudBoxes {

// Clears the alpha and the total frame count together, so the next nickname fades in from the
// start.
void Reset() {
    gBattleHudBoxes = {};
}

} // namespace BattleHudBoxes
