#include "game/battle/messages/battle_hud.h"

#include "game/battle/battle_scene.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/participants.h"
#include "game/battle/stage/strip_wipe.h"
#include "game/gfx/gfx_buffer.h"
#include "game/text/font.h"
#include "port/app/game_hooks.h"
#include "port/text/text_lookup.h"

namespace {

// No-op commands whose first word marks the HUD side of what follows.
constexpr uintptr_t kHudMarkLeft = 0x00520001;
constexpr uintptr_t kHudMarkRight = 0x00520002;
constexpr uintptr_t kHudMarkNeutral = 0x00520000;
// The message font: size code 2 (12 pixels) with lines 16 apart.
constexpr s32 kMessageFontMask = 0x04;
constexpr s32 kMessageLineHeight = 16;
constexpr s32 kBoxTextX = 10;
constexpr s32 kBoxTextY = 5;

void HudMark(uintptr_t word) {
    Gfx_Append(&gDisplayListHead, word, 0);
}

// The panel, frame and shade of the boxes come with the menus; the text is drawn here.
void DrawBoxText(s32 x, s32 y, const char* text) {
    Font_SetActive(kMessageFontMask, 0);
    Font_SetLineHeight(kMessageLineHeight);
    if (Port_Text_GetLanguage() != PORT_LANG_ORIGINAL) {
        Port_Font_PrintUtf8(x + kBoxTextX, y + kBoxTextY, text);
    } else {
        Font_Printf(x + kBoxTextX, y + kBoxTextY, "%s", text);
    }
}

void TickCaptionOf(ActiveVorplin* participant) {
    if (participant != nullptr) {
        ActiveVorplin_TickCaptionTypewriter(participant);
    }
}

const void* ThumbnailCamera(s32 side) {
    const ActiveVorplin* participant = sActiveVorplin[side];
    return participant != nullptr ? participant->thumbnail.camera : nullptr;
}

} // namespace

extern "C" {

void BattleHud_MarkLeft(void) {
    HudMark(kHudMarkLeft);
}

void BattleHud_MarkRight(void) {
    HudMark(kHudMarkRight);
}

void BattleHud_MarkNeutral(void) {
    HudMark(kHudMarkNeutral);
}

void BattleMessage_DrawBox(u8 /*port*/, s32 x, s32 y, const char* text) {
    DrawBoxText(x, y, text);
}

void BattleHud_DrawCaptionBox(u8 /*port*/, s32 x, s32 y, const char* text) {
    DrawBoxText(x, y, text);
}

void Battle_DrawCompactStatusBoxesIfVisible(void) {
    if (sBattleScene == nullptr || sBattleScene->transitionStep != 0) {
        return;
    }
    BattleHud_MarkLeft();
    BattleHud_MarkRight();
    BattleHud_MarkNeutral();
    BattleMessage_TickTypewriter();
}

void Battle_RenderHud(void) {
    Port_SetHudAnchorCameras(ThumbnailCamera(0), ThumbnailCamera(1));
    if (sBattleScene == nullptr) {
        return;
    }
    switch (sBattleScene->mode) {
    case SCENE_MODE_CHOOSE:
        BattleHud_MarkLeft();
        BattleHud_MarkRight();
        BattleHud_MarkNeutral();
        TickCaptionOf(sActiveVorplin[0]);
        TickCaptionOf(sActiveVorplin[1]);
        break;
    case SCENE_MODE_TURN:
        Battle_DrawCompactStatusBoxesIfVisible();
        break;
    case SCENE_MODE_INTRO:
    case SCENE_MODE_OPENING:
        BattleMessage_TickTypewriter();
        break;
    default:
        break;
    }
    // Last, above everything else of the frame.
    BattleScene_DrawStripWipe();
}

} // extern "C"
