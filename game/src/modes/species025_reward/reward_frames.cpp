/*
 * Runs the reward screen's frames through a replaceable table of display hooks. A frame polls the
 * input and notes whether the screen waits for the player, then updates the scene and presents it
 * with an optional drawing callback. OpenScene belongs before the first frame and CloseScene after
 * the last, as the default hooks create and free the buffers and font there.
 */
#include "game/gfx/gfx_buffer.h"
#include "game/input/controller.h"
#include "game/modes/game_state.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/species025_reward/reward_steps.h"
#include "game/modes/species025_reward/species025_reward.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"

namespace Species025Reward::Steps {

namespace {

constexpr u32 kFramesArenaUnits = 0x10000;
constexpr s32 kFramesFontBits = 6; // the 12- and 16-pixel fonts

void OwnOpenScene() {
    Gfx_InitDisplayListBuffers(kFramesArenaUnits, MAIN_POOL_SIDE_LEFT);
    StageContext* stage = StageContext_Allocate(0, 1, 3, 1, 2, 1);
    TextService_Calls()->fontInit(kFramesFontBits, MAIN_POOL_SIDE_LEFT);
    Species025Reward_LoadScene(gSpecies025Reward.species025PartyCrin);
    // The stage goes live only after the font and scene are loaded.
    StageContext_Activate(stage);
}

void OwnCloseScene() {
    StageContext_Deactivate();
    TextService_Calls()->fontFree();
    Gfx_FreeDisplayListBuffers();
}

void OwnPresent(void (*draw)(void)) {
    Species025Reward_DrawScene();
    // The callback draws after the scene but before the frame advances, so both land in the same
    // frame.
    if (draw != nullptr) {
        draw();
    }
    BgStage_AdvanceFrame();
}

constexpr Species025RewardFrames kOwnFrames = {OwnOpenScene, OwnCloseScene, Controller_PollInputs, OwnPresent,
                                               Game_ShutdownAndLoadFragment};
// The display seam tests put in: kept out of the record, the reset puts the scene's own back.
Species025RewardFrames sFrames = kOwnFrames;

struct RewardFramesState {
    bool waiting = false;

    bool operator==(const RewardFramesState&) const = default;
};
RewardFramesState sRewardFrames;
[[maybe_unused]] const bool kRewardFramesRegistered =
    Lumo::StateRecords::Register("Species025 reward, frames", sRewardFrames);

} // namespace

void Poll(bool waiting) {
    sRewardFrames.waiting = waiting;
    // Only this hook may be null; the others are called unchecked, so an installed table must fill
    // them.
    if (sFrames.poll != nullptr) {
        sFrames.poll();
    }
}

void Show(Draw draw) {
    Species025Reward_UpdateScene();
    sFrames.present(draw);
}

void Frame(Draw draw, bool waiting) {
    Poll(waiting);
    Show(draw);
}

u16 Pressed() {
    return gPlayer1Controller != nullptr ? gPlayer1Controller->buttonPressed : 0;
}

void OpenScene() {
    sFrames.openScene();
}

void CloseScene() {
    sFrames.closeScene();
}

void ShutdownUnwritable(s32 port) {
    sFrames.shutdown(port, GAME_FATAL_UNWRITABLE_SAVE);
}

void ResetFrames() {
    sFrames = kOwnFrames;
    sRewardFrames = {};
}

extern "C" {

void Species025Reward_SetFrames(const Species025RewardFrames* frames) {
    // The table is copied, so the caller's need not outlive the call.
    sFrames = frames != nullptr ? *frames : kOwnFrames;
}

s32 Species025Reward_IsWaitingForInput(void) {
    return sRewardFrames.waiting ? 1 : 0;
}

void Controller_PollInputs(void) {
    Cont_StartReadInputs();
    Cont_ReadInputs();
}

s32 Species025Reward_RenderFrame(void) {
    // Draws without polling, so the waiting mark keeps its last value.
    Show(nullptr);
    return 0;
}

} // extern "C"

} // namespace Species025Reward::Steps
