/*
 * Draws the battle backdrop, updates the stage model's light, scale and tint as it renders, and
 * numbers the creatures that faint together. The drawing side works from one shared state record:
 * the stage index picks the backdrop texture, while the scale both sizes the model and decides
 * whether the backdrop is drawn at all. The tint comes from the animation colours and goes to
 * model and backdrop alike. The geometry callbacks act on the render event alone and return 0 in
 * every case. The faint numbering walks the session's rosters and uses only the batch counter of
 * that record.
 */
#include "game/battle/stage/stage_shell.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_render.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/math/vector_math.h"
#include "game/records/session_context.h"
#include "game/scene/geo_render.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate.h"
#include "port/lift/addrmap.h"

BattleStageShellState gBattleStageShell;
// The initializer is there for its side effect: it registers the state during static
// initialization, so nothing needs to read the flag.
[[maybe_unused]] const bool kBattleStageShellRegistered =
    Lumo::StateRecords::Register("battle stage shell", gBattleStageShell);

namespace {

constexpr u16 kStageFillBlack = 1;
// The port's marker: what follows is the 3D scene.
constexpr uintptr_t kStageSceneMarker = 0x00530001;
constexpr s16 kStageLightOffset = 0x2000;
// Colour = texel 0 x primitive colour, alpha = primitive alpha, in both cycles.
constexpr uintptr_t kStageCombineTexelPrimAlphaPrim[2] = {0xFC11FE23, 0xFFFFF7FB};
// Clears lighting and z-buffering.
constexpr uintptr_t kStageClearLightingAndDepth = GfxWords::kClearDepthAndLighting;
constexpr s32 kStageBackdropTexWidth = 4;
constexpr s32 kStageBackdropTexHeight = 64;
constexpr s32 kStageFullWidth = 320;
constexpr s32 kStageFullHeight = 240;

// The backdrop texture of the stage, or null for a stage without one.
const void* StageBackdropTexture(s32 stage) {
    // Stages count from 1 and the table from 0, so stage 3 reads entry 2. The range test has to
    // come first, since stage 0 or 4 would index outside the three entries.
    if (stage < 1 || stage > BATTLE_STAGE_BACKDROP_COUNT) {
        return nullptr;
    }
    const void* texture = gBattleStageShell.stageBackdropTextures[stage - 1];
    return reinterpret_cast<const void*>(Memmap_GetFragmentVaddr(reinterpret_cast<uintptr_t>(texture)));
}

void StageFillBlack() {
    GfxImage_FillCurrent(&gGfxBuffer.displayListHead, kStageFillBlack);
}

// Side 0 then side 1, each roster of the tag team in order, each brought creature in order.
template <typename Visit> void StageForEachBrought(Visit visit) {
    for (BattleSide& side : gSessionContext.battleSides) {
        // Session data: never past the two rosters of a side or the six creatures of a roster.
        if (side.tagTeamSize > 2) {
            // An oversized team is reported and then cut down, so the walk still covers the first
            // two rosters.
            Battle_ReportFault(BattleFault::RosterIndex, "faint batches: a tag team of {} rosters; 2 are read",
                               side.tagTeamSize);
        }
        const s32 rosters = side.tagTeamSize < 2 ? side.tagTeamSize : 2;
        for (s32 r = 0; r < rosters; r++) {
            TeamRoster* roster = side.teamMember[r];
            if (roster == nullptr) {
                continue;
            }
            // With 7 brought, the fault is reported and the first six are visited. The visitor
            // gets the roster's own entry, so what it writes stays in the session data.
            if (roster->numberOfVorplinBrought > 6) {
                Battle_ReportFault(BattleFault::RosterIndex, "faint batches: {} creatures brought; 6 are read",
                                   roster->numberOfVorplinBrought);
            }
            const s32 brought = roster->numberOfVorplinBrought < 6 ? roster->numberOfVorplinBrought : 6;
            for (s32 i = 0; i < brought; i++) {
                visit(roster->vorplinPicked[i]);
            }
        }
    }
}

} // namespace

extern "C" {

// The dispatch is made even without a battle scene; the camera argument is then null.
s32 Battle_StageGeoDispatchCallback(s32 event, GraphNode* /*node*/) {
    if (event == GEO_CALLBACK_RENDER) {
        BattleAnim_DispatchPresentation(
            5, gBattleSceneRecord.battleScene != nullptr ? gBattleSceneRecord.battleScene->camera : nullptr);
    }
    return 0;
}

// Keeps the light at a fixed angular offset from the camera: the angles are measured from the
// camera's target to its eye at each render, then shifted by the same amount in opposite
// directions.
s32 Battle_StageLightAngleCallbackA(s32 event, GeoLightNode* light) {
    CameraNode* camera = gGeoRender.D_80060488;
    if (event != GEO_CALLBACK_RENDER || light == nullptr || camera == nullptr) {
        return 0;
    }
    f32 distance = 0.0f;
    s16 pitch = 0;
    s16 yaw = 0;
    Vec3f_CalculateDistanceAngles(&camera->view.targetPosition, &camera->view.eyePosition, &distance, &pitch, &yaw);
    // The sum is narrowed back to 16 bits and so wraps around: a pitch of 0x7000 becomes 0x9000,
    // stored as -0x7000.
    light->rotationX = static_cast<s16>(static_cast<u16>(pitch) + kStageLightOffset);
    light->rotationY = static_cast<s16>(static_cast<u16>(yaw) - kStageLightOffset);
    return 0;
}

// Copies the shared scale and tint into the object at render time, so a change to either shows at
// the next render without touching the model elsewhere.
s32 Battle_StageMaterialTintCallback(s32 event, DisplayObject* object) {
    if (event == GEO_CALLBACK_RENDER && object != nullptr) {
        Vec3f_SetComponentsDuplicate(&object->scale, gBattleStageShell.stageScale, gBattleStageShell.stageScale,
                                     gBattleStageShell.stageScale);
        object->textureTint = gBattleAnimColors.stageTintColor;
    }
    return 0;
}

// Any value other than exactly 1 also turns the backdrop black, because the drawing code compares
// the scale for equality.
void Battle_SetStageScale(f32 scale) {
    gBattleStageShell.stageScale = scale;
}

void Battle_DrawStageBackdrop(void) {
    using namespace GfxWords;
    using namespace TextureWords;
    // No stage or a scaled stage is a normal case and fills black without a fault, unlike the
    // missing camera, flat viewport or missing texture below.
    if (gBattleStageShell.battleStageIndex <= 0 || gBattleStageShell.stageScale != 1.0f) {
        StageFillBlack();
        return;
    }
    const CameraNode* camera =
        gBattleSceneRecord.battleScene != nullptr ? gBattleSceneRecord.battleScene->camera : nullptr;
    const void* texture = StageBackdropTexture(gBattleStageShell.battleStageIndex);
    // The console divides by half the viewport height and loads stage 4 and up from address 0: both draw black.
    if (camera == nullptr || camera->viewport.height < 2 || texture == nullptr) {
        Battle_ReportFault(BattleFault::StageBackdrop, "battle backdrop: stage {} with a viewport {} rows high: black",
                           gBattleStageShell.battleStageIndex, camera != nullptr ? camera->viewport.height : 0);
        StageFillBlack();
        return;
    }
    const s32 x = camera->viewport.x;
    const s32 y = camera->viewport.y;
    const s32 w = camera->viewport.width;
    const s32 h = camera->viewport.height;
    const s32 half = h / 2;
    // The vertical texture step in 5.10 fixed point: 64 rows x 1024 = 65536, shared out over the
    // upper half. A 240-row viewport gives half = 120 and step = 546, about 0.53 texture rows per
    // screen row. The height check above keeps half from being 0 here.
    const s32 step = 65536 / half;

    Gfx** list = &gGfxBuffer.displayListHead;
    Gfx_Append(list, kStageSceneMarker, 0);
    // The backdrop covers only the viewport, so a smaller one needs the black fill around it. At
    // full size the backdrop paints every pixel itself and only depth is cleared.
    if (w < kStageFullWidth || h < kStageFullHeight) {
        StageFillBlack();
    } else {
        GfxImage_ClearDepthRectangle(list, 0, 0, kStageFullWidth, kStageFullHeight);
    }
    Gfx_Append(list, kPipeSync, 0);
    Gfx_Append(list, kCycleType, kCycleOne);
    Gfx_Append(list, kTexturePersp, 0);
    Gfx_Append(list, kStageCombineTexelPrimAlphaPrim[0], kStageCombineTexelPrimAlphaPrim[1]);
    // The tint's low byte is replaced by full alpha, since the combiner takes its alpha from this
    // colour: 0x80604020 is sent as 0x806040FF.
    Gfx_Append(list, kPrimColor, (static_cast<uintptr_t>(gBattleAnimColors.stageTintColor) & 0xFFFFFF00u) | 0xFF);
    Gfx_Append(list, kStageClearLightingAndDepth, 0);
    AppendImageLoad(list, kRgba32Texels, reinterpret_cast<uintptr_t>(texture), kStageBackdropTexWidth,
                    kStageBackdropTexHeight, 0, 0);
    // The 64 rows spread over the upper half; the lower half repeats the last row.
    AppendTexRect(list, x, y, x + w, y + half, 0, 0, 0, static_cast<uintptr_t>(step));
    // Both steps are 0, so row 63 is held all the way down. With an odd height this half is one
    // row taller than the upper one.
    AppendTexRect(list, x, y + half, x + w, y + h, 0, kStageBackdropTexHeight - 1, 0, 0);
    if (gBattleStageShell.stageRenderResetDL != nullptr) {
        AppendGameListCall(list, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(gBattleStageShell.stageRenderResetDL)));
    }
}

// Clears the stamps but leaves the counter, so later batches go on from the current number.
void Battle_ResetFaintBatches(void) {
    StageForEachBrought([](BattleCrin& crin) { crin.faintBatch = 0; });
}

// Creatures found at 0 hp in the same call share one number. If two are down while the counter is
// 1, both get 1 and the next batch gets 2. A stamp of 0 means not yet numbered, so a creature
// keeps its first number until the stamps are reset.
void Battle_UpdateFaintBatches(void) {
    bool stamped = false;
    StageForEachBrought([&stamped](BattleCrin& crin) {
        if (crin.faintBatch == 0 && crin.hp == 0) {
            crin.faintBatch = static_cast<u8>(gBattleStageShell.faintBatchCounter);
            stamped = true;
        }
    });
    // Raised after the walk and once per call; raising it inside the visitor would give creatures
    // of the same batch different numbers.
    if (stamped) {
        gBattleStageShell.faintBatchCounter++;
    }
}

void BattleStage_UnusedNopA(void) {}

void BattleStage_UnusedNopB(void) {}

} // extern "C"

// This also drops the texture and list pointers, so they must be set again before a stage index
// can bring back a backdrop.
void BattleStage::Reset() {
    gBattleStageShell = {};
}
