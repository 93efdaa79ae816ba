/*
 * Plays the results after a battle as one blocking sequence: each step presents its own frames and
 * returns when it is finished. PlayShared loads the icons, zooms in, drains the HP bars, stamps
 * the faint crosses and runs the win or lose words; the free battle and tournament entries then
 * add their own endings and set the session's transition flags. HP bars and crosses are drawn into
 * images that the board's nodes show, so they must be drawn before the frame that displays them.
 */
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/models/model_animation_events.h"
#include "game/models/model_renderer.h"
#include "game/modes/services/audio_calls.h"
#include "game/modes/stage_loader.h"
#include "game/modes/vs_scene/vs_node_lists.h"
#include "game/modes/vs_scene/vs_scene_set.h"
#include "game/scene/geo_node.h"
#include "game/text/font.h"
#include "game/ui/ui_graphics.h"

#include <spdlog/spdlog.h>

namespace {

constexpr u32 kPlayResultsSound = 61;
constexpr s32 kPlayResultsFade = 32;
constexpr s32 kPlayBoardMusic = 13;
constexpr s32 kPlayFinalMusic = 16;
constexpr s32 kPlayWinLoseHold = 150;
constexpr s32 kPlayCrossSize = 64;
// The icon loader normally settles within a few frames; a loader that never does lets the board go on.
constexpr s32 kPlayIconWaitLimit = 600;

bool PlayTagTeam(const VsSceneSide& side) {
    return side.teamLayout == 2;
}

// Must keep the same cap and null rule as the board's slot test, or the icons loaded here would
// not match the slots shown.
s32 PlayBrought(const TeamRoster* roster) {
    if (roster == nullptr) {
        return 0;
    }
    return roster->numberOfVorplinBrought < 6 ? roster->numberOfVorplinBrought : 6;
}

// Any value of won other than 1 on side 0 counts as a loss.
bool PlayWon() {
    return gVsScene.scene.vsSession->battleSides[0].won == 1;
}

// A frame's draw function takes no arguments, so the percent reaches it through gVsScene. The bars
// come first because the frame then shows their images.
void PlayDrainFrame() {
    VsScene_DrawHpBars(gVsScene.playDrainPercent);
    VsScene_DrawFrame();
}

void PlayStampCross(u8* image) {
    VsScene_DrawFaintCross(image);
}

// The teams are prepared before their icons are loaded, and the session must already hold the
// battle's outcome, which picks the curve here and the sound later.
void PlayShared() {
    SessionContext& s = *gVsScene.scene.vsSession;
    VsScene_PrepareTeams();
    VsScene_LoadBroughtIcons(&gVsScene.scene.vsSides[0], 0);
    VsScene_LoadBroughtIcons(&gVsScene.scene.vsSides[1], 1);
    *VsSet::RoomTarget() = {-1200.0f, 300.0f, 0.0f};
    *VsSet::RoomEye() = {200.0f, 50.0f, 0.0f};
    VsSet::Frames().runFrames(2);
    const VsSceneData& d = gVsScene.vsSceneData;
    VsSet::ShowModel(&gVsScene.scene.vsStageObject, 1, gVsScene.scene.vsResultModel,
                     PlayWon() ? d.winCurve : d.loseCurve);
    // The words stay on their first frame until the board is done.
    gVsScene.scene.vsStageObject.node.renderFlags &= static_cast<u8>(~GEO_OBJECT_ANIMATE);
    StageFade_Start(kPlayResultsFade);
    // Round 8 outside a free battle is the final. This is read before the tournament steps can
    // raise the round number.
    const bool final = s.mode != SESSION_MODE_FREE_BATTLE && s.roundOrDemoId == 8;
    AudioService_Calls()->playMusicIfChanged(final ? kPlayFinalMusic : kPlayBoardMusic);
    // The bars are full when the camera reaches the board, so damage first shows during the drain.
    gVsScene.playDrainPercent = 100;
    VsScene_DrawHpBars(100);
    VsScene_ZoomIntoScreen();
    VsScene_PlayResultsBoard();
    VsScene_PlayWinLose();
}

} // namespace

extern "C" {

// The words' model is cleared after the zoom out, so it stays in place while the camera leaves.
// The flag is added with |=, which keeps the others.
void VsScene_PlayFreeBattleResults(void) {
    PlayShared();
    AudioService_Calls()->stopSoundByCategory(kPlayResultsSound, 0);
    VsScene_ZoomOutOfScreen();
    ModelRenderer_ClearDisplayObject(&gVsScene.scene.vsStageObject);
    gVsScene.scene.vsSession->transitionFlags |= SESSION_TRANSITION_SERIES_OVER;
}

// An award result of 1 means the player chose to suspend, so the series ends and goes to the
// title. A loss, a cleared final and a choice to continue all return 0, and
// Tournament_PlayNextRoundTitle tells them apart.
void VsScene_PlayTournamentResults(void) {
    PlayShared();
    if (Tournament_PlayBadgeAward() == 1) {
        gVsScene.scene.vsSession->transitionFlags |= SESSION_TRANSITION_SERIES_OVER | SESSION_TRANSITION_TO_TITLE;
    } else {
        Tournament_PlayNextRoundTitle();
    }
    AudioService_Calls()->stopSoundByCategory(kPlayResultsSound, 0);
    VsScene_ZoomOutOfScreen();
    ModelRenderer_ClearDisplayObject(&gVsScene.scene.vsStageObject);
}

// Icons and bars use one run of 12 slots, six to a side. For side 1 of a tag team, member 1's
// creature 2 has index 3 * 1 + 2 = 5 and slot 6 + 5 = 11.
void VsScene_LoadBroughtIcons(VsSceneSide* side, s32 s) {
    VorpIconRenderer* icons = VsSet::Icons();
    const bool tagTeam = PlayTagTeam(*side);
    const s32 members = tagTeam ? 2 : 1;
    const s32 perMember = tagTeam ? 3 : 6;
    for (s32 m = 0; m < members; m++) {
        TeamRoster* member = side->teamMember[m];
        const s32 brought = PlayBrought(member);
        for (s32 k = 0; k < perMember; k++) {
            const s32 index = perMember * m + k;
            const s32 slot = 6 * s + index;
            // k < brought also guards the pointer: a null member has brought 0, so it is never
            // dereferenced.
            if (k < brought && icons != nullptr) {
                VorpIcon_SetCrinSlot(icons, slot, &member->vorplinPicked[k], 1);
            }
            // Slots without a creature get image pointers too; the board's callbacks keep them
            // hidden.
            side->iconImages[index] = icons != nullptr ? VorpIcon_GetImage(icons, slot) : nullptr;
            GfxImage* bar = VsSet::HpBarImage(slot);
            side->hpBarImages[index] = bar != nullptr ? bar->img_p : nullptr;
        }
    }
}

// Each bar image becomes the render target in turn, so its bar is drawn from its own origin. Slots
// without an image or a creature are skipped, and the rest keep their numbers.
void VsScene_DrawHpBars(s32 percent) {
    if (gGfxBuffer.displayListHead == nullptr) {
        return;
    }
    for (s32 s = 0; s < 2; s++) {
        for (s32 k = 0; k < 6; k++) {
            BattleCrin* crin = nullptr;
            GfxImage* bar = VsSet::HpBarImage(6 * s + k);
            if (bar == nullptr || VsScene_SlotCrin(&gVsScene.scene.vsSides[s], k, &crin) == 0) {
                continue;
            }
            GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, bar);
            BattleHud_DrawHpBarTexture(0, 0, VS_SCENE_HP_BAR_WIDTH, VsScene_HpBarValue(crin->hp, crin->maxHp, percent),
                                       crin->maxHp);
        }
    }
}

void VsScene_MarkFaintedBatch(s32 batch) {
    VsScene_MarkFaintedBatchWith(batch, PlayStampCross);
}

void VsScene_PlayResultsBoard(void) {
    const AudioServiceCalls& audioCalls = *AudioService_Calls();
    audioCalls.playSoundCommand(kPlayResultsSound, 0, 0);
    VsScene_Hold(5, VsScene_DrawFrame);
    // Damage decides the sound alone: the drain below runs its full 26 frames even when nobody is
    // hurt, which keeps the timing the same.
    if (VsScene_AnyCrinDamaged() != 0) {
        audioCalls.playSoundCommand(kPlayResultsSound, 1, 0);
    }
    for (s32 step = 0; step < VS_SCENE_DRAIN_STEPS; step++) {
        gVsScene.playDrainPercent = VsScene_DrainPercent(step);
        VsScene_PresentFrame(PlayDrainFrame);
    }
    VorpIconRenderer* icons = VsSet::Icons();
    // A cross is painted into the icon's own pixels, so an icon that finished loading later would
    // cover it. Each pass presents a frame, and without a renderer there is nothing to wait for.
    for (s32 waited = 0; icons != nullptr && VorpIcon_AreSlotsIdle(icons) == 0; waited++) {
        if (waited >= kPlayIconWaitLimit) {
            SPDLOG_WARN("[vs scene] creature icons still loading after {} frames; crosses stamped anyway", waited);
            break;
        }
        VsScene_PresentFrame(VsScene_DrawFrame);
    }
    s32 batches = 0;
    s32 hold = 0;
    VsScene_CrossBatchPlan(gVsScene.scene.vsSession, &batches, &hold);
    // Batches count from 1, so a creature whose faintBatch is 0 or above the plan gets no cross. A
    // batch that marks nobody is still held for its frames.
    for (s32 batch = 1; batch <= batches; batch++) {
        VsScene_MarkFaintedBatch(batch);
        VsScene_Hold(hold, VsScene_DrawFrame);
    }
    VsScene_Hold(30, VsScene_DrawFrame);
}

// Paints over the icon image itself, so the cross stays in later frames without being redrawn. If
// the display list, icon or texture is missing it draws nothing, though the caller still plays the
// sound.
void VsScene_DrawFaintCross(u8* iconImage) {
    u8* texture = gVsScene.vsSceneData.crossTexture;
    if (gGfxBuffer.displayListHead == nullptr || iconImage == nullptr || texture == nullptr) {
        return;
    }
    // One descriptor serves all icons and is pointed at the current one on each call.
    GfxImage_Initialize(&gVsScene.playCrossTarget, 0, IMAGE_SIZE_BITS_16, kPlayCrossSize, kPlayCrossSize, iconImage);
    GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, &gVsScene.playCrossTarget);
    // The setup list has to come before the colour and the texture, and the restore list after
    // them. Either is left out when it cannot be resolved.
    if (void* setup = VsNodeLists::ResolveList(gVsScene.vsSceneData.setup2dDL)) {
        Gfx_Append(&gGfxBuffer.displayListHead, 0xDE000000, reinterpret_cast<uintptr_t>(setup));
    }
    Gfx_SetEnvColor(255, 50, 20, 255);
    // Two halves of 32 rows: 1024 bytes of 4-bit texels each.
    Gfx_DrawTextureI4(0, 0, kPlayCrossSize, 32, texture, kPlayCrossSize, 0);
    Gfx_DrawTextureI4(0, 32, kPlayCrossSize, 32, texture + 1024, kPlayCrossSize, 0);
    if (void* restore = VsNodeLists::ResolveList(gVsScene.vsSceneData.restoreDL)) {
        Gfx_Append(&gGfxBuffer.displayListHead, 0xDE000000, reinterpret_cast<uintptr_t>(restore));
    }
}

// Sets the words moving again after PlayShared froze them on their first frame, then holds the
// scene for 150 frames.
void VsScene_PlayWinLose(void) {
    AudioService_Calls()->playSoundCommand(kPlayResultsSound, PlayWon() ? 3 : 4, 0);
    gVsScene.scene.vsStageObject.node.renderFlags |= GEO_OBJECT_ANIMATE;
    if (gVsScene.vsSceneData.resultEventTrack != 0) {
        ModelAnim_BindEventTrack(&gVsScene.scene.vsStageObject, 1, gVsScene.vsSceneData.resultEventTrack);
    }
    VsScene_Hold(kPlayWinLoseHold, VsScene_DrawFrame);
}

} // extern "C"
