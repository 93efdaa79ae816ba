/*
 * Draws the battle's 2D layer by switching on the scene mode. Battle_RenderHud hands over the
 * thumbnail cameras, leaves if there is no scene, then calls the menus, boxes or text the mode
 * needs. Drawing also steps the typewriters, so a second call in one frame would reveal text twice
 * as fast. Modes that break out of the switch go on to the strip wipe; those that return skip it.
 */
#include "game/battle/messages/battle_hud.h"

#include "game/battle/battle_scene.h"
#include "game/battle/hud/demo_credits.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/participants.h"
#include "port/app/game_hooks.h"

namespace {

void TickCaptionOf(ActiveVorplin* participant) {
    if (participant != nullptr) {
        ActiveVorplin_TickCaptionTypewriter(participant);
    }
}

const void* ThumbnailCamera(s32 side) {
    const ActiveVorplin* participant = gBattleParticipants.activeVorplin[side];
    return participant != nullptr ? participant->thumbnail.camera : nullptr;
}

void DrawSideMenus(s32 side) {
    ActiveVorplin* participant = gBattleParticipants.activeVorplin[side];
    if (participant == nullptr) {
        return;
    }
    const auto state = static_cast<s32>(participant->state.selectedCommandOption);
    if (side == 0) {
        BattleMenu_DrawSide0Menus(participant, state);
    } else {
        BattleMenu_DrawSide1Menus(participant, state);
    }
}

} // namespace

extern "C" {

void Battle_DrawCompactStatusBoxesIfVisible(void) {
    // The typewriter is stepped below this check, so a running transition pauses the message's
    // reveal as well as hiding the boxes.
    if (gBattleSceneRecord.battleScene == nullptr || gBattleSceneRecord.battleScene->transitionStep != 0) {
        return;
    }
    BattleHud_DrawCompactBoxes();
    BattleMessage_TickTypewriter();
}

void Battle_RenderHud(void) {
    // Done before the scene check, so the anchors are handed over even without a scene; a side
    // without a participant gives null.
    Port_SetHudAnchorCameras(ThumbnailCamera(0), ThumbnailCamera(1));
    if (gBattleSceneRecord.battleScene == nullptr) {
        return;
    }
    switch (gBattleSceneRecord.battleScene->mode) {
    case SCENE_MODE_CHOOSE:
        BattleHud_MarkLeft();
        DrawSideMenus(0);
        BattleHud_MarkRight();
        DrawSideMenus(1);
        // Ends side 1's mark, so both captions are drawn under the neutral one.
        BattleHud_MarkNeutral();
        TickCaptionOf(gBattleParticipants.activeVorplin[0]);
        TickCaptionOf(gBattleParticipants.activeVorplin[1]);
        break;
    case SCENE_MODE_TURN:
        Battle_DrawCompactStatusBoxesIfVisible();
        break;
    case SCENE_MODE_INTRO:
    case SCENE_MODE_OPENING:
        BattleMessage_TickTypewriter();
        break;
    case SCENE_MODE_ATTRACT_CHOOSE:
    case SCENE_MODE_ATTRACT_TURN:
        Battle_DrawSpectatorModeBackgroundPanel();
        break;
    case SCENE_MODE_SHOWCASE:
        BattleHud_DrawActingVorplinNickname();
        return;
    case SCENE_MODE_DEMO_CHOOSE:
    case SCENE_MODE_DEMO_TURN:
        BattleText_DrawTextBox();
        BattleText_DrawTextBoxFrame();
        return;
    default:
        // Mode 3 and the rest draw nothing.
        return;
    }
    // Last, above everything else of the frame.
    BattleScene_DrawStripWipeIfActive();
}

} // extern "C"
