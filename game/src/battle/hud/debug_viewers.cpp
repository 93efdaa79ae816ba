/*
 * Draws the battle's debug viewers: small dark panels of labels and numbers, placed by their top
 * left corner. The public functions read the participants or the scene camera, take the rest as
 * arguments, and build their rows from the shared helpers at the top. Labels come from two text
 * tables looked up by id, and a missing text is skipped while the numbers beside it are still
 * drawn. Nothing here changes battle state.
 */
#include "game/battle/battle_scene.h"
#include "game/battle/hud/hud_primitives.h"
#include "game/battle/hud/menu_panels.h"
#include "game/battle/participants.h"
#include "game/models/model_animation_events.h"
#include "game/records/tobik_data.h"
#include "game/text/font.h"
#include "lumo/utils/ByteOrder.h"
#include "port/lift/frist_lift.h"

#include <cstdio>

extern "C" {
// Both tables start out as null pointers, so an entry that has not been filled draws nothing.
const char* gBattleDebugTexts[BATTLE_DEBUG_TEXT_COUNT];
const char* gBattleDebugCameraNames[BATTLE_DEBUG_CAMERA_NAME_COUNT];
}

namespace {

constexpr s32 kDebugAlpha = 60;
constexpr s32 kDebugRow = 10;
constexpr s32 kDebugValueX = 60;
constexpr s32 kDebugModeCount = 4;

void DebugPanel(s32 x, s32 y, s32 w, s32 h) {
    BattleHud_DrawFlatRect(x, y, w, h, 0, 0, 0, kDebugAlpha);
}

// The null check comes before BeginText, so the begin and end calls stay paired. The other helpers
// count on it and pass null for "no text".
void DebugLabel(s32 x, s32 y, const char* text, s32 alpha = 255) {
    if (text == nullptr) {
        return;
    }
    BattleHud_BeginText(BATTLE_FONT_1, 255, 255, 255, alpha);
    BattleHud_PrintText(x, y, text);
    BattleHud_EndText();
}

// An id outside the table becomes null and draws nothing, so callers may compute ids by adding an
// offset.
void DebugText(s32 x, s32 y, s32 id, s32 alpha = 255) {
    DebugLabel(x, y, id >= 0 && id < BATTLE_DEBUG_TEXT_COUNT ? gBattleDebugTexts[id] : nullptr, alpha);
}

void DebugNumber(s32 x, s32 y, s32 value) {
    // The longest value, -2147483648, takes 11 characters and the terminator, so 16 is enough.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    BattleHud_DrawSmallDigits(digits, x, y);
}

// A labelled number on row `row` of a viewer at (x, y).
void DebugRow(s32 x, s32 y, s32 row, s32 label, s32 value) {
    // Row 2 of a viewer at (20, 30) puts its label at (24, 54) and its number at (80, 56).
    DebugText(x + 4, y + 4 + kDebugRow * row, label);
    DebugNumber(x + kDebugValueX, y + 6 + kDebugRow * row, value);
}

// Gives null for any side but 0 and 1, and may also give a null entry, so each caller has to
// check.
const ActiveVorplin* DebugSide(s32 side) {
    return side == 0 || side == 1 ? gBattleParticipants.activeVorplin[side] : nullptr;
}

// The end frame of side 0's model animation; the animation data may still be the ROM's big-endian bytes.
s32 DebugEndFrame() {
    const ActiveVorplin* participant = DebugSide(0);
    if (participant == nullptr || participant->displayObject.transformAnim.data == nullptr) {
        return 0;
    }
    const TransformAnimData* data = participant->displayObject.transformAnim.data;
    // Raw data needs its bytes swapped on a little-endian host: the bytes 00 1E mean 30 but would
    // be read there as 7680.
    return FLift_IsRaw(data) != 0 ? Lumo::LoadBe16(&data->endFrame) : data->endFrame;
}

s32 DebugAnimationTimer() {
    const ActiveVorplin* participant = DebugSide(0);
    return participant != nullptr ? participant->animationTimer : 0;
}

// Returns out so that the call can stand inside a DebugLabel argument; without a participant or
// roster it is an empty string. The copy is given the size of the roster's name field, not of out,
// so the caller's buffer must be large enough for that field.
const char* DebugTrainerName(s32 side, char* out) {
    const ActiveVorplin* participant = DebugSide(side);
    out[0] = '\0';
    if (participant != nullptr && participant->teamRoster != nullptr) {
        BattleHud_CopyName(out, participant->teamRoster->trainerName, sizeof participant->teamRoster->trainerName);
    }
    return out;
}

// The move viewers' shared top: the debug move's name and number, and the mode's name.
void DebugMoveHeader(s32 x, s32 y, s32 move, s32 mode, s32 firstModeText, bool dimModeThree) {
    DebugText(x + 4, y + 4, BATTLE_DEBUG_TEXT_MOVE);
    // A number outside 1 to MOVE_COUNT gets no name, but the number itself is still drawn, which
    // shows what was asked for.
    DebugLabel(x + 4, y + 4 + kDebugRow,
               move >= 1 && move <= MOVE_COUNT ? Battle_MoveName(static_cast<u8>(move)) : nullptr);
    DebugNumber(x + 130, y + 6 + kDebugRow, move);
    if (mode >= 0 && mode < kDebugModeCount) {
        // The four mode names must have consecutive ids from firstModeText. Mode 3 can be dimmed
        // to alpha 120, which only the effect viewer asks for.
        DebugText(x + 4, y + 4 + 2 * kDebugRow, firstModeText + mode, dimModeThree && mode == 3 ? 120 : 255);
    }
}

} // namespace

extern "C" {

// state[0] dims the whole list when nonzero, state[1] picks the line repeated in yellow at the
// bottom, and state[2] is the row of the hand. lines must have 8 entries, though any of them may
// be null. A state[1] or state[2] of 8 or more leaves out the repeat or the hand.
void BattleMenu_DrawListPanelUnused(s32 x, s32 y, const u8* state, const char* const* lines) {
    if (state == nullptr || lines == nullptr) {
        return;
    }
    DebugPanel(x, y, 100, 125);
    const s32 alpha = state[0] != 0 ? 120 : 255;
    for (s32 line = 0; line < 8; line++) {
        DebugLabel(x + 20, y + 4 + 12 * line, lines[line], alpha);
    }
    if (state[1] < 8 && lines[state[1]] != nullptr) {
        BattleHud_BeginText(BATTLE_FONT_1, 255, 255, 0, 255);
        BattleHud_PrintText(x + 20, y + 105, lines[state[1]]);
        BattleHud_EndText();
    }
    if (state[2] < 8) {
        BattleHud_DrawIcon(BATTLE_ICON_HAND, x, y + 4 + 12 * state[2]);
    }
}

void BattleDebug_DrawCameraParams(s32 x, s32 y) {
    const ActiveVorplin* participant = DebugSide(0);
    if (participant == nullptr) {
        return;
    }
    const ThumbnailState& t = participant->thumbnail;
    DebugPanel(x, y, 130, 80);
    DebugRow(x, y, 0, BATTLE_DEBUG_TEXT_X, static_cast<s32>(t.x));
    DebugRow(x, y, 1, BATTLE_DEBUG_TEXT_Y, static_cast<s32>(t.y));
    DebugRow(x, y, 2, BATTLE_DEBUG_TEXT_Z, static_cast<s32>(t.z));
    DebugRow(x, y, 3, BATTLE_DEBUG_TEXT_ROTATION_X, t.rotationX);
    DebugRow(x, y, 4, BATTLE_DEBUG_TEXT_ROTATION_Y, t.rotationY);
    DebugRow(x, y, 5, BATTLE_DEBUG_TEXT_IDLE_TIMER, t.idleTimer);
}

void BattleDebug_DrawCameraLabel(s32 x, s32 y, s32 index) {
    DebugPanel(x, y, 110, 30);
    DebugText(x + 4, y + 4, BATTLE_DEBUG_TEXT_CAMERA);
    // The panel and its heading are drawn for any index; only the name depends on the range.
    if (index >= 0 && index < BATTLE_DEBUG_CAMERA_NAME_COUNT) {
        DebugLabel(x + 4, y + 16, gBattleDebugCameraNames[index]);
    }
}

void BattleDebug_DrawStepMenu(s32 x, s32 y, s32 side, s32 number1, s32 number2) {
    char name[20];
    DebugPanel(x, y, 120, 130);
    DebugRow(x, y, 0, BATTLE_DEBUG_TEXT_SIDE, side);
    // Row 1 stays blank for a side without a participant, while the rest of the menu is still
    // drawn.
    DebugLabel(x + 4, y + 4 + kDebugRow, DebugTrainerName(side, name));
    DebugNumber(x + 4, y + 6 + 2 * kDebugRow, number1);
    DebugNumber(x + 4, y + 6 + 3 * kDebugRow, number2);
    for (s32 k = 0; k < 4; k++) {
        // The four option texts must have consecutive ids; they fill rows 4 to 7, below the two
        // numbers.
        DebugText(x + 4, y + 4 + (4 + k) * kDebugRow, BATTLE_DEBUG_TEXT_OPTION0 + k);
    }
}

void BattleDebug_DrawMoveEffectViewer(s32 x, s32 y, s32 move, s32 mode, s32 frame1, s32 frame2) {
    DebugPanel(x, y, 170, 112);
    DebugMoveHeader(x, y, move, mode, BATTLE_DEBUG_TEXT_EFFECT_MODE0, true);
    // The shared header uses rows 0 to 2, so the viewer's own rows begin at 3.
    DebugRow(x, y, 3, BATTLE_DEBUG_TEXT_TIMER, DebugAnimationTimer());
    DebugRow(x, y, 4, BATTLE_DEBUG_TEXT_FRAMES, frame1);
    // The second frame number sits 40 to the right of the first, on the same row; the two rows
    // must be kept equal if either moves.
    DebugNumber(x + kDebugValueX + 40, y + 6 + 4 * kDebugRow, frame2);
    DebugRow(x, y, 5, BATTLE_DEBUG_TEXT_END_FRAME, DebugEndFrame());
}

// Same layout as the effect viewer without the timer row, so the frames move up to row 3 and the
// panel is shorter.
void BattleDebug_DrawMoveCameraViewer(s32 x, s32 y, s32 move, s32 mode, s32 frame1, s32 frame2) {
    DebugPanel(x, y, 170, 90);
    DebugMoveHeader(x, y, move, mode, BATTLE_DEBUG_TEXT_CAMERA_MODE0, false);
    DebugRow(x, y, 3, BATTLE_DEBUG_TEXT_FRAMES, frame1);
    DebugNumber(x + kDebugValueX + 40, y + 6 + 3 * kDebugRow, frame2);
    DebugRow(x, y, 4, BATTLE_DEBUG_TEXT_END_FRAME, DebugEndFrame());
}

void BattleDebug_DrawEffectSoundTiming(s32 x, s32 y, s32 frame1, s32 frame2) {
    // There is no move header here, so the rows start at 0.
    DebugPanel(x, y, 170, 54);
    DebugRow(x, y, 0, BATTLE_DEBUG_TEXT_TIMER, DebugAnimationTimer());
    DebugRow(x, y, 1, BATTLE_DEBUG_TEXT_FRAMES, frame1);
    DebugNumber(x + kDebugValueX + 40, y + 6 + kDebugRow, frame2);
    DebugRow(x, y, 2, BATTLE_DEBUG_TEXT_END_FRAME, DebugEndFrame());
}

void BattleDebug_DrawVorpBallViewer(s32 x, s32 y, s32 side) {
    const ActiveVorplin* participant = DebugSide(side);
    if (participant == nullptr) {
        return;
    }
    char name[20];
    DebugPanel(x, y, 120, 60);
    const s32 species = BattleAnim_GetOwnerSpecies(participant);
    char speciesName[32] = {};
    // The name is looked up only for a valid species. Otherwise the label falls back to the "no
    // species" text, and the number below still shows the value that was out of range.
    if (species >= 1 && species <= SPECIES_COUNT) {
        Text_CopySpeciesName(speciesName, species);
    }
    DebugLabel(x + 4, y + 4,
               species >= 1 && species <= SPECIES_COUNT ? speciesName
                                                        : gBattleDebugTexts[BATTLE_DEBUG_TEXT_NO_SPECIES]);
    DebugNumber(x + 4, y + 18, species);
    DebugLabel(x + 4, y + 30, DebugTrainerName(side, name));
}

void BattleDebug_DrawCameraClipPlanes(s32 x, s32 y) {
    // The scene and its camera can each be absent, and both are checked before the panel is drawn.
    if (gBattleSceneRecord.battleScene == nullptr || gBattleSceneRecord.battleScene->camera == nullptr) {
        return;
    }
    DebugPanel(x, y, 80, 30);
    // Fractions are dropped: a near plane of 12.5 shows as 12.
    DebugRow(x, y, 0, BATTLE_DEBUG_TEXT_NEAR,
             static_cast<s32>(gBattleSceneRecord.battleScene->camera->perspective.nearPlane));
    DebugRow(x, y, 1, BATTLE_DEBUG_TEXT_FAR,
             static_cast<s32>(gBattleSceneRecord.battleScene->camera->perspective.farPlane));
}

} // extern "C"
