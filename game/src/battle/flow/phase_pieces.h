#ifndef GAME_BATTLE_FLOW_PHASE_PIECES_H
#define GAME_BATTLE_FLOW_PHASE_PIECES_H

/* The pieces the effect phases are built from: the opening and closing of a self-effect presentation, the waits,
 * the field-of-view ease, the HP-display steps and the random framing. phases.cpp defines them; only the phase
 * files use them. Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/battle/battle_scene.h"
#include "game/scene/geo_node.h"

namespace BattlePhasePieces {

struct OpeningOptions {
    bool captureOrbit = true;
    bool resetSubstepCounter = true;
};

// Field-of-view save, slot 1, the move's user shot, the orbit, state row 3, the pending status, the counters.
void Opening(CameraNode* camera, OpeningOptions options = {});
// The HP displays into the settled flags, the final pass when the other made no move, then the HP-settled
// transition. Runs every frame of the closing step.
void Closing(bool resetCounter = true);
// The field of view toward 60 after a user shot that asks for it.
void EaseFieldOfView(CameraNode* camera);
// Both HP displays stepped: the acting participant's into the first flag, the other's into the second.
void StepBothHpDisplays();
bool BothHpSettled();
// Slot `slot` shown for the acting side (or for the other side).
void ShowSlot(s32 slot);
void ShowSlotForOther(s32 slot);
// 0 to `range` (range only at the generator's largest value), framing 0 high, 1 above, 2 below, else the
// alternative front; the drawn value is returned.
s32 RandomFraming(ActiveVorplin* p, CameraNode* camera, s32 range);
// Counts one frame; 1 (and the counter back at 0) on the frame that makes n.
bool After(s32 frames);
// Counts up to n and stays there: 1 on every frame from the n-th on.
bool Reached(s32 frames);
// Counts up to n and stays there: 1 only on the frame that makes n.
bool OnFrame(s32 frame);
// The frame counter is at n (after this frame's count).
bool CounterIs(s32 frame);
// Effects of category 1 cleaned up (every list but the status ones).
void CleanupCategoryOneEffects();
// The phase flag cleared, the frame counter reset, the cursor cleared and the model swap step reset: what most
// phases do before their HP display transition.
void ResetForTransition();

} // namespace BattlePhasePieces

#endif
