/*
 * Runs the tournament's steps after a round: the award models, the prompt to continue or suspend,
 * and the move to the next round. Tournament_PlayBadgeAward comes first and returns 1 if the
 * player suspends; on 0, Tournament_PlayNextRoundTitle either ends the series or stages the next
 * opponent. The prompt's state lives in gVsScene.stepPrompt, where its loop writes it and the
 * frame function and the two queries read it. The steps block, presenting frames until they are
 * done.
 */
#include "game/models/model_animation_events.h"
#include "game/models/model_renderer.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "game/modes/vs_scene/vs_scene_set.h"
#include "game/scene/geo_node.h"
#include "game/ui/ui_graphics.h"

namespace {

constexpr u32 kStepAwardSound = 80;
constexpr u32 kStepAwardSound2 = 81;
constexpr u32 kStepAwardSound3 = 82;
constexpr u32 kStepSuspendedSound = 86;
constexpr s32 kStepSuspendSystemSound = 29;
constexpr s32 kStepCursorSound = 1;
constexpr s32 kStepNextRoundMusic = 15;
constexpr u16 kStepA = 0x8000;
constexpr u16 kStepLeft = 0x0200;
constexpr u16 kStepRight = 0x0100;

bool StepWon() {
    return gVsScene.scene.vsSession->battleSides[0].won == 1;
}

// Stops or restarts the award and badge together, so both stand still while the prompt is up.
void StepSetAwardAnimation(bool on) {
    for (DisplayObject* object : {&gVsScene.scene.vsAwardObject, &gVsScene.scene.vsBadgeObject}) {
        if (on) {
            object->node.renderFlags |= GEO_OBJECT_ANIMATE;
        } else {
            object->node.renderFlags &= static_cast<u8>(~GEO_OBJECT_ANIMATE);
        }
    }
}

// The prompt's texts may be null when their data was not supplied; such a line is left out.
void StepPrint(s32 x, s32 y, const char* text) {
    if (text != nullptr) {
        TextService_Calls()->print(x, y, text);
    }
}

void StepPromptFrame() {
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const VsSceneData& d = gVsScene.vsSceneData;
    // The scene is drawn first so that the panel and its texts lie on top.
    VsScene_DrawFrame();
    Color_RGB8 top = {d.promptTop[0], d.promptTop[1], d.promptTop[2]};
    Color_RGB8 bottom = {d.promptBottom[0], d.promptBottom[1], d.promptBottom[2]};
    uiCalls.gradientPanel(30, 170, 260, 50, &top, &bottom);
    if (gVsScene.stepPrompt.suspended) {
        uiCalls.setEnvColor(255, 255, 255, 255);
        // The lines fall at y 175, 189 and 203, inside the panel, which runs from 170 to 220.
        for (s32 i = 0; i < 3; i++) {
            StepPrint(52, 175 + 14 * i, d.promptMessages[i]);
        }
        return;
    }
    uiCalls.setEnvColor(255, 255, 255, 255);
    StepPrint(75, 178, d.promptQuestion);
    for (s32 i = 0; i < 2; i++) {
        // Dropping blue to 0 turns the chosen option yellow, while the other stays white.
        uiCalls.setEnvColor(255, 255, gVsScene.stepPrompt.choice == i ? 0 : 255, 255);
        StepPrint(i == 0 ? 85 : 170, 198, d.promptOptions[i]);
    }
    if (d.cursorPicture != nullptr) {
        // The cursor stands 22 pixels left of its option: 63 for the text at 85, 148 for the one
        // at 170. Moving an option means moving its cursor too.
        Gfx_DrawTextureRgba16(gVsScene.stepPrompt.choice == 0 ? 63 : 148, 197, 24, 14, d.cursorPicture, 24, 0);
    }
}

} // namespace

extern "C" {

// Gives -1 during the lines after suspending as well, although choice is still 1 then.
// Tournament_PromptIsUp reads choice alone and so still reports 1.
s32 Tournament_PromptChoiceShown(void) {
    return gVsScene.stepPrompt.suspended ? -1 : gVsScene.stepPrompt.choice;
}

s32 Tournament_PromptIsUp(void) {
    return gVsScene.stepPrompt.choice >= 0 ? 1 : 0;
}

// Returns 1 for a suspended tournament and 0 in all other cases, a loss included.
s32 Tournament_PlayBadgeAward(void) {
    SessionContext& s = *gVsScene.scene.vsSession;
    // Cleared on every path, a loss too, so a value from an earlier round does not carry over.
    gVsScene.scene.portCapParkedOffscreen = 0;
    VsScene_PortHideParkedCap();
    if (!StepWon()) {
        return 0;
    }
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    const VsSceneData& d = gVsScene.vsSceneData;
    VsSet::ShowModel(&gVsScene.scene.vsAwardObject, 1, gVsScene.scene.vsAwardModel,
                     VsSet::RoundCurve(d.awardCurves, s.roundOrDemoId));
    VsSet::ShowModel(&gVsScene.scene.vsBadgeObject, 1, gVsScene.scene.vsBadgeModel,
                     VsSet::RoundCurve(d.badgeCurves, s.roundOrDemoId));
    audioCalls.playSoundCommand(kStepAwardSound, 0, 0);
    // The sparkle's colour follows the round.
    gVsScene.scene.vsBadgeObject.node.callbackArg = reinterpret_cast<void*>(static_cast<intptr_t>(s.roundOrDemoId - 1));
    // The final has no next round to ask about, so the clear is recorded after 90 + 25 + 55 = 170
    // frames and the prompt is skipped.
    if (s.roundOrDemoId == 8) {
        VsScene_Hold(90, VsScene_DrawFrame);
        audioCalls.playSoundCommand(kStepAwardSound2, 0, 0);
        VsScene_Hold(25, VsScene_DrawFrame);
        audioCalls.playSoundCommand(kStepAwardSound3, 0, 0);
        VsScene_Hold(55, VsScene_DrawFrame);
        Tournament_RecordCupClear(&s);
        return 0;
    }
    VsScene_Hold(85, VsScene_DrawFrame);
    audioCalls.playSoundCommand(kStepAwardSound2, 0, 0);
    VsScene_Hold(15, VsScene_DrawFrame);
    const s32 choice = Tournament_RunContinuePrompt();
    // The flag is set when the player goes on to another round and stays 0 on suspending.
    gVsScene.scene.portCapParkedOffscreen = choice == 0 ? 1 : 0;
    return choice;
}

// Blocks until the player answers, then returns 0 to continue or 1 to suspend.
s32 Tournament_RunContinuePrompt(void) {
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    StepSetAwardAnimation(false);
    gVsScene.stepPrompt = VsStepPrompt{0, false};
    // The player answers in their own time: the prompt waits for A however long it takes.
    for (;;) {
        VsSet::Frames().poll();
        const u16 pressed = VsSet::Pressed();
        // Left and right do the same thing, flipping between 0 and 1, so the cursor wraps at both
        // ends. Pressing both in one frame flips it once.
        if ((pressed & (kStepLeft | kStepRight)) != 0) {
            audioCalls.playSystemSound(kStepCursorSound);
            gVsScene.stepPrompt.choice ^= 1;
        }
        // The frame is presented before A is tested, so a direction pressed together with A counts
        // and is seen before the prompt closes.
        VsSet::Frames().present(StepPromptFrame);
        if ((pressed & kStepA) != 0) {
            break;
        }
    }
    const s32 choice = gVsScene.stepPrompt.choice;
    if (choice == 1) {
        audioCalls.playSystemSound(kStepSuspendSystemSound);
        // The data is saved before the closing lines appear, so it does not depend on the player
        // dismissing them.
        Tournament_SaveContinueData();
        gVsScene.stepPrompt.suspended = true;
        for (;;) {
            VsSet::Frames().poll();
            const u16 pressed = VsSet::Pressed();
            VsSet::Frames().present(StepPromptFrame);
            // Any button dismisses the lines, unlike the prompt, which needs A.
            if (pressed != 0) {
                break;
            }
        }
        audioCalls.playSoundCommand(kStepSuspendedSound, 0, 0);
    }
    // The default state has choice -1, which is how the two queries know that no prompt is up.
    gVsScene.stepPrompt = VsStepPrompt{};
    StepSetAwardAnimation(true);
    return choice;
}

// Ends the series after a loss at once, and after round 8 following 32 more frames. In rounds 1 to
// 7 a win leaves the transition flags alone and stages the next round.
void Tournament_PlayNextRoundTitle(void) {
    SessionContext& s = *gVsScene.scene.vsSession;
    if (!StepWon()) {
        s.transitionFlags |= SESSION_TRANSITION_SERIES_OVER;
        return;
    }
    if (s.roundOrDemoId > 7) {
        VsScene_Hold(32, VsScene_DrawFrame);
        s.transitionFlags |= SESSION_TRANSITION_SERIES_OVER;
        return;
    }
    // The number rises first because the opponent call is handed the session and must find the new
    // round in it.
    s.roundOrDemoId = static_cast<s8>(s.roundOrDemoId + 1);
    ModelRenderer_ClearDisplayObject(&gVsScene.scene.vsStageObject);
    VsSet::PopTeams();
    VsSet::Frames().callOpponent(&s);
    // The sides are prepared again after the opponent call, and the icons are loaded from them
    // after that; the other order would load icons for the old teams.
    VsScene_PrepareTeams();
    VsScene_LoadTeamIcons(&gVsScene.scene.vsSides[0], 0);
    VsScene_LoadTeamIcons(&gVsScene.scene.vsSides[1], 1);
    gVsScene.scene.vsAwardObject.rootId = s.roundOrDemoId;
    gVsScene.scene.vsBadgeObject.rootId = s.roundOrDemoId;
    AudioService_Calls()->playMusicIfChanged(kStepNextRoundMusic);
    VsScene_PlayTitleAndRevealTeams();
}

} // extern "C"
