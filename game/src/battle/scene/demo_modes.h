#ifndef GAME_BATTLE_SCENE_DEMO_MODES_H
#define GAME_BATTLE_SCENE_DEMO_MODES_H

/* The demo battle with the staff roll (scene modes 9 and 10): six stages, each a scripted exchange of demo moves
 * between two given species, read from two tables of input scripts in the battle overlay's image; the battle view
 * shrinks into a window while pages of credits fade in beside it, and the last stage shows the closing pictures.
 * Mode 9's camera runs the idle camera's shots. Game-state thread only. */

#include "game/battle/battle_records.h"
#include "game/battle/demo_state.h"
#include "game/scene/geo_node.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- ROM battle data ---- */

#define DEMO_STAGE_COUNT 6
#define DEMO_CLOSING_STAGE 5

/* One demo stage (14 console bytes; the data lifting fills them). */
typedef struct DemoStageRecord {
    s16 windowX; /* where the window goes */
    s16 windowY;
    s16 textX;
    s16 textY;
    u8 unused8[2];
    u8 move0; /* the demo moves of side 0 and side 1 */
    u8 move1;
    u8 model0; /* the species each side shows */
    u8 model1;
    u8 unused12[2];
} DemoStageRecord;

extern DemoStageRecord sDemoStageRecords[DEMO_STAGE_COUNT];

/* Console addresses of the two tables of 4-byte big-endian script pointers, one per stage; side 1's follows. */
#define DEMO_SCRIPT_TABLE_SIDE0 0x8218B42Cu
#define DEMO_SCRIPT_TABLE_SIDE_STRIDE 396u
/* A script record: u16 frames big-endian, the buttons' high and low bytes, two bytes not used. */
#define DEMO_SCRIPT_RECORD_BYTES 6
/* The side-0 species of the stage after stage 4, whatever its record says. */
#define DEMO_STAGE4_NEXT_MODEL 150

/* ---- Modes 9 and 10 ---- */

/* The frame of the demo battle, after the view update. */
void DemoBattle_Update(void);
void DemoBattle_StepScriptedInputSide0(void);
void DemoBattle_StepScriptedInputSide1(void);
void DemoBattle_Setup(void);
void DemoBattle_ClearStatus(ActiveVorplin* participant);
void DemoBattle_CopyHpToFirstMember(ActiveVorplin* participant);

/* Mode 9's camera: the idle camera's running step of `phaseStep`, with the orbit's end (25), the 440-frame wait
 * (27), the exit button (29) and the next shot (50). */
void Rental_TeamSlotsUpdate(CameraNode* camera);

#ifdef __cplusplus
}

namespace DemoModes {
// Console bytes of the battle overlay's image (FLift_ImageData unless a test hands in its own reader).
using ImageReader = const u8* (*)(u32 addr, u32 len);
void SetImageReaderForTesting(ImageReader reader);
// The real reader, idle pads and the demo state as at a battle's start; the ROM data stays.
void Reset();
} // namespace DemoModes
#endif

#endif
