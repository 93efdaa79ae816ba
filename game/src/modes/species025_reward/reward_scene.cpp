/*
 * Builds, moves and draws the stage behind the messages: the creature in sceneObjects[0] and the
 * question marks in the objects after it. Loading brings in the overlays, shared asset and model
 * and then runs the setup, which makes the scene graph and places the objects. After that, one
 * update and one draw belong to each frame. The sequence steers the scene by setting an animation,
 * questionMarkTimer or hideSpecies025WhenAnimDone, and the next update acts on it.
 */
#include "game/audio/audio_effects.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/models/fragment_loader.h"
#include "game/models/model_animation_events.h"
#include "game/models/model_loader.h"
#include "game/models/model_renderer.h"
#include "game/modes/species025_reward/reward_compare.h"
#include "game/modes/species025_reward/species025_reward.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_layout.h"
#include "game/scene/geo_render.h"
#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

Species025RewardSceneData gSpecies025RewardSceneData = {};
Species025RewardSceneState gSpecies025RewardScene;
[[maybe_unused]] const bool kSpecies025RewardSceneDataRegistered =
    Lumo::StateRecords::Register("Species025 reward, scene data", gSpecies025RewardSceneData);
[[maybe_unused]] const bool kSpecies025RewardSceneRegistered =
    Lumo::StateRecords::Register("Species025 reward, scene", gSpecies025RewardScene);

namespace {

constexpr s32 kSceneIdleEvent = 10;
constexpr s32 kSceneIdlePeriod = 60;
constexpr u16 kSceneFill = 1;
constexpr f32 kSceneCreatureScale = 16.0f;
constexpr f32 kSceneMarkScale = 1.5f;
constexpr u8 kSceneHiddenFlag = 0x40;

void SceneLoadOverlay(const Species025RewardOverlay& overlay, const char* what) {
    // A zero start or an end not past the start counts as no range. The load is skipped with a
    // warning, and the rest of the scene goes on.
    if (overlay.romStart == 0 || overlay.romEnd <= overlay.romStart) {
        SPDLOG_WARN("[reward] the {} overlay has no ROM range; the scene is drawn without it", what);
        return;
    }
    Fragment_Load(overlay.slot, overlay.romStart, overlay.romEnd);
}

CameraNode* SceneCamera() {
    return GeoNode_RootCamera(gSpecies025RewardScene.sceneRootNode);
}

// Takes mark 0 to 2; the 1 skips the creature's object. Just the enabled flag changes, so a hidden
// mark keeps its place, scale and curve.
void SceneShowMark(s32 mark, bool shown) {
    DisplayObject& object = gSpecies025RewardScene.sceneObjects[1 + mark];
    if (shown) {
        object.node.flags |= GEO_FLAG_ENABLED;
    } else {
        object.node.flags &= static_cast<u8>(~GEO_FLAG_ENABLED);
    }
}

} // namespace

extern "C" {

void Species025Reward_LoadScene(const BattleCrin* record) {
    const Species025RewardSceneData& d = gSpecies025RewardSceneData;
    SceneLoadOverlay(d.flames, "flame effect");
    SceneLoadOverlay(d.reward, "reward");
    if (d.sharedAsset[0] != 0 && d.sharedAsset[1] > d.sharedAsset[0]) {
        Asset_LoadToSegment(1, d.sharedAsset[0], d.sharedAsset[1], MAIN_POOL_SIDE_LEFT);
    }
    VorpIcon_OpenModelArchives();
    // A null record, a failed load or a model without roots all end as a null species025Model,
    // which the setup accepts.
    ModelLoadResult* model = record != nullptr ? Model_LoadForVorplin(record) : nullptr;
    gSpecies025RewardScene.species025Model =
        model != nullptr && model->modelRoot != nullptr ? model->modelRoot[0] : nullptr;
    // Must come last: the setup asks for an arena as large as all the memory the pool still has
    // available, so the overlays, the asset and the model need theirs before it.
    Species025Reward_SetupScene();
}

void Species025Reward_SetupScene(void) {
    const Species025RewardSceneData& d = gSpecies025RewardSceneData;
    MainPoolState* arena = MainPool_AllocState(static_cast<u32>(MainPool_GetAvailable()), MAIN_POOL_SIDE_LEFT);
    if (arena == nullptr) {
        SPDLOG_ERROR("[reward] no room for the stage; only the messages are drawn");
    }
    // Without an arena or a layout address the pointer is null. DrawScene then leaves the graph
    // out and the mark setup skips its model.
    gSpecies025RewardScene.sceneRootNode =
        arena != nullptr && d.sceneLayout != 0 ? GeoLayout_Process(arena, d.sceneLayout) : nullptr;
    gSpecies025RewardScene.questionMarkGeo =
        arena != nullptr && d.questionMarkLayout != 0 ? GeoLayout_Process(arena, d.questionMarkLayout) : nullptr;
    // Closes the arena after both layouts have been processed, since both are built in it.
    if (arena != nullptr) {
        MainPool_FinalizeAllocation(arena);
    }
    ModelRenderer_InitDisplayRoots();
    for (DisplayObject& object : gSpecies025RewardScene.sceneObjects) {
        ModelRenderer_AttachDisplayObject(&object);
    }
    DisplayObject& creature = gSpecies025RewardScene.sceneObjects[0];
    // Only the model's own setup depends on the model; scale, animation and flags are set on the
    // object either way.
    if (gSpecies025RewardScene.species025Model != nullptr) {
        Model_InitDisplayObject(&creature, 0, 0, gSpecies025RewardScene.species025Model);
    }
    creature.scale = {kSceneCreatureScale, kSceneCreatureScale, kSceneCreatureScale};
    ModelAnim_SetAnimation(&creature, 0);
    creature.node.renderFlags &= static_cast<u8>(~kSceneHiddenFlag);
    Species025Reward_SetupQuestionMarkModel(0, -80, 380, 0x1800);
    Species025Reward_SetupQuestionMarkModel(1, 0, 380, 0);
    // 0xE800 as s16 is -0x1800, so the outer marks lean by equal amounts in opposite directions
    // around the upright middle one.
    Species025Reward_SetupQuestionMarkModel(2, 80, 380, static_cast<s16>(0xE800));
    gSpecies025RewardScene.questionMarkTimer = -1;
    gSpecies025RewardScene.hideSpecies025WhenAnimDone = 0;
}

void Species025Reward_SetupQuestionMarkModel(s32 mark, s32 x, s32 y, s16 rotationZ) {
    DisplayObject& object = gSpecies025RewardScene.sceneObjects[1 + mark];
    if (gSpecies025RewardScene.questionMarkGeo != nullptr) {
        Model_InitDisplayObject(&object, 0, 0, gSpecies025RewardScene.questionMarkGeo);
    }
    if (gSpecies025RewardSceneData.markCurve != 0) {
        ModelAnim_BindTransformCurve(&object, 0, gSpecies025RewardSceneData.markCurve, 0x10000);
    }
    // A mark starts hidden and waits for the timer in Species025Reward_UpdateQuestionMarks to show
    // it.
    SceneShowMark(mark, false);
    object.scale = {kSceneMarkScale, kSceneMarkScale, kSceneMarkScale};
    object.position = {static_cast<f32>(x), static_cast<f32>(y), 0.0f};
    object.rotation.z = rotationZ;
}

void Species025Reward_UpdateSpecies025Animation(void) {
    DisplayObject& creature = gSpecies025RewardScene.sceneObjects[0];
    const s32 animation = creature.transformAnim.animationId;
    // Animations 5 and 9 belong to the two endings, which start event tracks of their own. The
    // idle track is held back there so that it does not replace them; otherwise it is set again on
    // every 60th update.
    if (animation != 5 && animation != 9) {
        if (++gSpecies025RewardScene.sceneIdleFrames >= kSceneIdlePeriod) {
            gSpecies025RewardScene.sceneIdleFrames = 0;
            ModelAnim_SetEventTrack(&creature, -1);
            ModelAnim_SetEventTrack(&creature, kSceneIdleEvent);
        }
        // Animation 0 is the resting state the others return to, so its end needs no handling.
        if (animation == 0) {
            return;
        }
    }
    if (ModelAnim_IsAnimationDone(&creature) == 0) {
        return;
    }
    // The flag takes effect when the running animation ends, not when it is set. Without it the
    // creature falls back to animation 0, as after the intro.
    if (gSpecies025RewardScene.hideSpecies025WhenAnimDone == 1) {
        creature.node.flags &= static_cast<u8>(~GEO_FLAG_ENABLED);
    } else {
        ModelAnim_SetAnimation(&creature, 0);
    }
}

// Timer -1 keeps the marks hidden and 0 starts a run. Marks appear at 0, 8 and 16 and go at 70, 78
// and 86, so each stays for 70 updates. The timer then rests at 87 until the sequence sets it
// again.
void Species025Reward_UpdateQuestionMarks(void) {
    const s32 t = gSpecies025RewardScene.questionMarkTimer;
    if (t == -1) {
        for (s32 mark = 0; mark < 3; mark++) {
            SceneShowMark(mark, false);
        }
        return;
    }
    if (t > 86) {
        return;
    }
    if (t == 0 || t == 8 || t == 16) {
        // The division turns the time into the mark's number: 16 / 8 is mark 2, and below (78 -
        // 70) / 8 is mark 1.
        SceneShowMark(t / 8, true);
    } else if (t == 70 || t == 78 || t == 86) {
        SceneShowMark((t - 70) / 8, false);
    }
    gSpecies025RewardScene.questionMarkTimer = t + 1;
}

s32 Species025Reward_SpinSunburst(s32 event, GraphNode* node) {
    if (event != GEO_CALLBACK_RENDER || node == nullptr) {
        return 0;
    }
    auto* sunburst = reinterpret_cast<GeoAnimatedPartNode*>(node);
    // The cast wraps the angle, so at 128 a frame it is back at its starting value after 512
    // rendered frames. The cast of the node above requires that this callback be attached to an
    // animated part node.
    sunburst->rotation.z = static_cast<s16>(sunburst->rotation.z - 128);
    // Copies the creature's place on each render, 70 units higher, so the sunburst stays behind it
    // if it moves.
    sunburst->translation.x = static_cast<s16>(gSpecies025RewardScene.sceneObjects[0].position.x);
    sunburst->translation.y = static_cast<s16>(gSpecies025RewardScene.sceneObjects[0].position.y + 70.0f);
    return 0;
}

// The timers count calls and not time, so this must run once for each frame shown.
void Species025Reward_UpdateScene(void) {
    GeoRender_AdvanceFrameCounter();
    Species025Reward_UpdateSpecies025Animation();
    Species025Reward_UpdateQuestionMarks();
}

void Species025Reward_DrawScene(void) {
    BgStage_DrawFrame();
    GfxImage_FillCurrent(&gGfxBuffer.displayListHead, kSceneFill);
    // With no scene graph the background and fill are still drawn, which leaves a ground for the
    // messages.
    if (gSpecies025RewardScene.sceneRootNode != nullptr) {
        Geo_RenderRootNode(gSpecies025RewardScene.sceneRootNode);
    }
}

// Eye and target get the same height, so the view sinks level instead of tilting. The creature
// turns by 0x200 per call, even if there is no camera.
void Species025Reward_PlaceIntroCamera(s32 n) {
    if (CameraNode* camera = SceneCamera()) {
        camera->view.eyePosition.y = static_cast<f32>(n);
        camera->view.targetPosition.y = static_cast<f32>(n);
    }
    gSpecies025RewardScene.sceneObjects[0].rotation.y =
        static_cast<s16>(gSpecies025RewardScene.sceneObjects[0].rotation.y + 0x200);
}

void Species025Reward_PlayAnimation(s32 animation) {
    ModelAnim_SetAnimation(&gSpecies025RewardScene.sceneObjects[0], animation);
}

void Species025Reward_PlayEventTrack(s32 track) {
    ModelAnim_SetEventTrack(&gSpecies025RewardScene.sceneObjects[0], track);
}

} // extern "C"

namespace Species025Reward {

// Drops the pointers to graphs and model from an earlier visit, whose pool memory is no longer
// theirs.
void ResetScene() {
    gSpecies025RewardScene = {};
}

} // namespace Species025Reward
