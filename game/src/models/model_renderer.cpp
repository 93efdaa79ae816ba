/*
 * Hangs model instances under two display roots and runs the flame models that an object's
 * display-list callbacks draw while it renders. ModelAnim_UpdateDisplayObjectAnimation has to run
 * ahead of those callbacks, because it rewinds the index of the next model and advances the slot's
 * state. ModelRenderer_DrawSlotModel then sets up, draws or passes over one model a call and moves
 * the index on. The slot, the object type and the matrices come from the render in progress,
 * through gGeoRender and the matrix stack, so none of them are passed in.
 */
#include "game/models/model_renderer.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/models/display_object_textures.h"
#include "game/models/model_callbacks.h"
#include "game/models/model_loader.h"
#include "game/records/session_context.h"
#include "game/runtime/scheduler.h"
#include "game/scene/geo_render.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate.h"
#include "port/os/port_os.h"

#include <cstdio>

// Game data, not state: the reset leaves them.
Vec3s D_8006045C = {0, 0, 0};
ModelSegment D_80075C10 = {};
ModelSegment D_80075A68 = {};

ModelRendererState gModelRenderer;
[[maybe_unused]] const bool kModelRendererRegistered =
    Lumo::StateRecords::Register("display objects and slot models", gModelRenderer);

namespace {

constexpr uintptr_t kSlotPrimColor = GfxWords::kPrimColor | 0xFFFF;
constexpr s32 kSlotVertexBytes = 16 * TARVEL_SLOT_VERTICES;

void AttachTo(GraphNode* root, DisplayObject* object) {
    GeoNode_CreateModelPart(nullptr, object, 0, &D_80060450, &D_8006045C, &D_80060464);
    GraphNode_AppendChild(root, &object->node);
    object->effectSlot = 0;
    object->node.flags &= static_cast<u8>(~GEO_FLAG_ENABLED);
}

// 0xFF stands for no current object. It lies above the limits of 1 and 3 that the slot functions
// test, so they leave the slots alone.
s32 CurrentSlot() {
    return gGeoRender.D_8006049C != nullptr ? gGeoRender.D_8006049C->effectSlot : 0xFF;
}

s32 CurrentObjectType() {
    return gGeoRender.D_8006049C != nullptr ? gGeoRender.D_8006049C->objectType : 0;
}

// Modes 2 and 3 share the progress of slots 0 and 1 through the mask, so mode 3 reads
// D_800AFB30[1].
bool SlotRunning(s32 slot) {
    const u16 state = gModelRenderer.D_800AFB30[slot & 1];
    return state == 2 || state == 3;
}

// The current slot model, or null once the object's render has used all three: nothing guards the index in the
// game's code, and a fourth flame callback in one render would run past the slot.
TarvelModelSlot* CurrentSlotModel(s32 slot) {
    if (gModelRenderer.D_800AFB28 < 0 || gModelRenderer.D_800AFB28 >= SLOT_MODELS_PER_SLOT) {
        if (!gModelRenderer.reportedFourthModel) {
            gModelRenderer.reportedFourthModel = true;
            std::fprintf(stderr, "[geo] slot models: a call past the third in one object's render is ignored\n");
        }
        return nullptr;
    }
    return &gModelRenderer.D_800B0338[slot & 1][gModelRenderer.D_800AFB28];
}

// The current slot model when it is to be drawn, else null; an inactive one is passed over as if drawn.
TarvelModelSlot* DrawableSlotModel(s32 slot) {
    TarvelModelSlot* model = CurrentSlotModel(slot);
    if (model != nullptr && model->model.isActive == 0) {
        gModelRenderer.D_800AFB28++;
        return nullptr;
    }
    return model;
}

// The slot's placement for the current object: its matrix with the rotation dropped, turned to face the viewer.
MtxF* PlaceSlot(s32 slot) {
    // Each step needs the one before: the first stores the object's matrix, the second strips its
    // rotation and the third multiplies in the facing taken from the view. Rebuilding last would
    // strip the facing again. The returned matrix is slot storage, overwritten by the slot's next
    // placement.
    ModelRenderer_CacheSlotMatrices(slot);
    ModelRenderer_RebuildSlotMatrix(slot);
    ModelRenderer_ApplySlotScale(slot);
    return &gModelRenderer.D_800AFB38[slot].matrix;
}

} // namespace

namespace ModelRenderer {

void Reset() {
    Lumo::StateRecords::Reset(gModelRenderer);
}

} // namespace ModelRenderer

extern "C" {

void ModelRenderer_InitDisplayRoots(void) {
    GeoNode_CreateContainer(nullptr, &gModelRenderer.D_800AD1D0);
    GeoNode_CreateContainer(nullptr, &gModelRenderer.D_800AD1E8);
}

void ModelRenderer_AttachDisplayObject(DisplayObject* object) {
    if (object != nullptr) {
        AttachTo(&gModelRenderer.D_800AD1D0, object);
    }
}

void ModelRenderer_AttachSecondaryDisplayObject(DisplayObject* object) {
    if (object != nullptr) {
        AttachTo(&gModelRenderer.D_800AD1E8, object);
    }
}

// effectSlot must hold its final value before this call: attaching sets it to 0, and a positive
// objectType resets whichever slot it names here. An objectType of 0 or less leaves the slots'
// progress untouched.
void Model_InitDisplayObject(DisplayObject* object, s32 rootId, s32 objectType, GraphNode* model) {
    if (object == nullptr) {
        return;
    }
    GraphNode_AppendChild(&object->node, model);
    MtxF_Identity(&object->matrix);
    object->rootId = static_cast<s16>(rootId);
    object->objectType = static_cast<s16>(objectType);
    object->textureMode = 0;
    object->alpha = 255;
    object->node.flags |= GEO_FLAG_ENABLED;
    object->fogColor = 0xFFFFFF00;
    object->textureTint = 0xFFFFFF00;
    object->transformAnim.animationId = -1;
    object->transformAnim.data = nullptr;
    object->eventTrack.trackId = -1;
    object->eventTrack.data = nullptr;
    object->node.renderFlags = static_cast<u8>((object->node.renderFlags & 0x91) | 0x60);
    if (objectType > 0) {
        ModelRenderer_ResetSlot(object->effectSlot);
    }
}

void ModelRenderer_ClearDisplayObject(DisplayObject* object) {
    if (object != nullptr) {
        object->node.children = nullptr;
        object->node.flags &= static_cast<u8>(~GEO_FLAG_ENABLED);
    }
}

void BattleSide_RequestModelLoad(BattleSide* side) {
    if (side == nullptr || (side->modelFlags & 0xC0) != SIDE_LOAD_WANTED || side->modelLoadContext == nullptr) {
        return;
    }
    const u8 asked = side->modelFlags;
    ModelColorVariant variant{};
    if (side->displayCrin != nullptr) {
        Model_ComputeNicknameColorVariant(&variant, side->displayCrin);
    }
    ModelLoadContext* ctx = side->modelLoadContext;
    if ((ctx->flags & MODEL_CONTEXT_DOUBLE_BUFFERED) == 0) {
        // The frame being drawn may still read the model buffer; let the scheduler run until it is done.
        while (Sched_IsGfxTaskPending() != 0) {
            Port_SpinWait();
        }
    }
    VorpIcon_RequestFrameLoad(ctx, side->displayModel, variant);
    // Clears the in-flight and done bits, keeps wanted and wait, then marks the load in flight:
    // 0xA1 becomes 0xE1. If waiting was asked for, the mask 0x1F below drops wanted, in flight and
    // wait, leaving 0x01; otherwise the side is still marked in flight on return.
    side->modelFlags = static_cast<u8>((side->modelFlags & 0xAF) | SIDE_LOAD_IN_FLIGHT);
    if ((asked & SIDE_LOAD_WAIT) != 0) {
        VorpIcon_WaitFrameLoad(ctx);
        side->loadedModel = ctx->loadedModel;
        side->modelFlags &= 0x1F;
    }
}

// D_800AFB26 restarts whatever the slot. Slots 2 and 3 also restart the progress of slot 0 or 1,
// but leave its models and particles as they are.
void ModelRenderer_ResetSlot(s32 slot) {
    gModelRenderer.D_800AFB26 = 0;
    gModelRenderer.D_800AFB30[slot & 1] = 0;
    if (slot == 0 || slot == 1) {
        ModelRenderer_ClearSlotModels(slot);
        ModelParticle_ResetEffectSlot(slot);
    }
}

// After a reset the state goes to 1 on the first render, which sets the models up, to 2 on the
// second, the first that draws them, and to 3 on the third, where it stays. Modes 2 and 3 rewind
// the model index without advancing the state they read.
void ModelAnim_UpdateDisplayObjectAnimation(s32 effectSlot) {
    gModelRenderer.D_800AFB28 = 0;
    ModelParticle_ResetFrameCounters();
    if ((effectSlot == 0 || effectSlot == 1) && gModelRenderer.D_800AFB30[effectSlot] < 3) {
        gModelRenderer.D_800AFB30[effectSlot]++;
    }
}

// The u16 wraps from 65535 to 0 without a jump in the scroll strip, which uses it modulo 8 and in
// a product cut to 16 bits.
void ModelAnim_FinalizeDisplayObjectAnimation(s32 /*effectSlot*/, s32 /*objectType*/) {
    gModelRenderer.D_800AFB26++;
}

s32 ModelRenderer_GetActiveMode(void) {
    return CurrentSlot();
}

s32 ModelRenderer_IsSlotModelReady(s32 side) {
    if (side > 3) {
        return 1;
    }
    return gModelRenderer.D_800AFB30[side & 1] == 3 ? 1 : 0;
}

void ModelRenderer_ClearSlotModels(s32 slot) {
    if (slot != 0 && slot != 1) {
        return;
    }
    for (TarvelModelSlot& m : gModelRenderer.D_800B0338[slot]) {
        m.model.isActive = 0;
    }
}

void ModelRenderer_UpdateSlotModel(void) {
    const s32 slot = CurrentSlot();
    if (slot > 1) {
        return;
    }
    TarvelModelSlot* model = CurrentSlotModel(slot);
    if (model == nullptr) {
        return;
    }
    ModelSegment* segment = CurrentObjectType() == 146 ? &D_80075C10 : &D_80075A68;
    // The shared normal accumulators have TARVEL_SLOT_VERTICES entries, as the slot does, so a
    // larger template would not fit either. Its model is marked inactive instead, and
    // DrawableSlotModel passes over it.
    if (segment->vertexCount > TARVEL_SLOT_VERTICES) {
        if (!gModelRenderer.reportedLargeTemplate) {
            gModelRenderer.reportedLargeTemplate = true;
            std::fprintf(stderr, "[geo] slot models: a template of %u vertices does not fit a slot of %d\n",
                         segment->vertexCount, TARVEL_SLOT_VERTICES);
        }
        model->model.isActive = 0;
        model->model.segment.type = 0xFFFF;
        return;
    }
    Model_InitSkinned(&model->model, gModelRenderer.D_800B3218, PlaceSlot(slot), segment);
}

void ModelRenderer_UpdateSlotVertices(void) {
    const s32 slot = CurrentSlot();
    if (slot > 1 || !SlotRunning(slot)) {
        return;
    }
    TarvelModelSlot* model = CurrentSlotModel(slot);
    if (model != nullptr) {
        Model_UpdateVertexPositions(&model->model, PlaceSlot(slot));
    }
}

// The material list is called first so that the colours appended after it are the ones in force.
// Type 126 sets both the environment and the primitive colour; the other types set the environment
// colour alone.
Gfx* ModelRenderer_SetSlotModelColor(Gfx* gfx) {
    const s32 type = CurrentObjectType();
    const uintptr_t material = type == 146 ? SLOT_MODEL_BLUE_MATERIAL_DL_ADDR : SLOT_MODEL_MATERIAL_DL_ADDR;
    Gfx_Append(&gfx, GfxWords::kCallList, reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(material)));
    if (type == 126) {
        Gfx_Append(&gfx, GfxWords::kEnvColor, 0xFF200000);
        Gfx_Append(&gfx, kSlotPrimColor, 0xFFFF05FF);
    } else if (type == 146) {
        Gfx_Append(&gfx, GfxWords::kEnvColor, 0xFF200000);
    } else {
        // The red channel steps down by 10 a frame over an eight-frame cycle.
        Gfx_Append(&gfx, GfxWords::kEnvColor, 0xB4200000u - (gGeoRender.D_80060484 & 7u) * 0x0A000000u);
    }
    return gfx;
}

// Modes 0 and 1 set up or draw their own slot's model; modes 2 and 3 draw a model of slot 0 or 1
// from its stored vertices. In modes 0 and 1 a call uses up one model index even when nothing is
// drawn, up to the third, so the second callback of a render keeps meeting the second model.
Gfx* ModelRenderer_DrawSlotModel(Gfx* gfx) {
    const s32 mode = CurrentSlot();
    if (mode > 3) {
        return gfx;
    }
    if (mode <= 1) {
        const u16 state = gModelRenderer.D_800AFB30[mode];
        if (state == 2 || state == 3) {
            TarvelModelSlot* model = DrawableSlotModel(mode);
            if (model == nullptr) {
                return gfx;
            }
            auto* vertices = static_cast<Vtx*>(Gfx_AllocDisplayList(kSlotVertexBytes));
            if (vertices == nullptr) {
                if (!gModelRenderer.reportedArenaShort) {
                    gModelRenderer.reportedArenaShort = true;
                    std::fprintf(stderr, "[geo] slot models: the frame's arena has no room for the vertices\n");
                }
                gModelRenderer.D_800AFB28++;
                return gfx;
            }
            // The slot's placement already went into the vertex positions, so the object's matrix
            // must not apply a second time. The pop after the draw brings it back for the rest of
            // the model.
            Gfx_Append(&gfx, GfxWords::kPushAndLoadModelView,
                       reinterpret_cast<uintptr_t>(Port_GfxPrepareMtx(&gIdentityMtx)));
            gfx = ModelRenderer_SetSlotModelColor(gfx);
            gfx = Model_Draw(gfx, &model->model, vertices);
            Gfx_Append(&gfx, GfxWords::kPopModelView, GfxWords::kOneMatrixBytes);
            Gfx_Append(&gfx, GfxWords::kCallList,
                       reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(SLOT_MODEL_END_DL_ADDR)));
        } else if (state == 1) {
            if (CurrentSlotModel(mode) == nullptr) {
                return gfx;
            }
            ModelRenderer_UpdateSlotModel();
        } else if (CurrentSlotModel(mode) == nullptr) {
            return gfx;
        }
        gModelRenderer.D_800AFB28++;
        return gfx;
    }
    if (!SlotRunning(mode)) {
        return gfx;
    }
    TarvelModelSlot* model = DrawableSlotModel(mode);
    if (model == nullptr) {
        return gfx;
    }
    const ModelSegment& segment = model->model.segment;
    gfx = ModelRenderer_SetSlotModelColor(gfx);
    // Modes 2 and 3 get no vertex update and no identity matrix: the stored vertices go out under
    // the object's own matrix. Segment 14 is set ahead of the model's list, so that it is in place
    // when the list runs.
    void* vertices = segment.vertexSegment != 0
                         ? Port_GfxPrepareVtx(reinterpret_cast<void*>(segment.vertexSegment), segment.vertexCount)
                         : nullptr;
    Gfx_Append(&gfx, GfxWords::kSetSegment14, reinterpret_cast<uintptr_t>(vertices));
    Gfx_Append(&gfx, GfxWords::kCallList, reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(segment.displayList)));
    Gfx_Append(&gfx, GfxWords::kCallList, reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(SLOT_MODEL_END_DL_ADDR)));
    gModelRenderer.D_800AFB28++;
    return gfx;
}

void ModelRenderer_CacheSlotMatrices(s32 slot) {
    MtxF* current = GeoRender_GetRelativeMatrix(0);
    MtxF* below = GeoRender_GetRelativeMatrix(-1);
    SlotMatrixBlock& block = gModelRenderer.D_800AFB38[slot & 1];
    if (current != nullptr) {
        block.matrix = *current;
    } else {
        MtxF_Identity(&block.matrix);
    }
    if (below != nullptr) {
        block.parentMatrix = *below;
    } else {
        MtxF_Identity(&block.parentMatrix);
    }
}

void ModelRenderer_ApplySlotScale(s32 slot) {
    MtxF* view = GeoRender_GetCurrentViewMatrix();
    MtxF facing;
    if (view != nullptr) {
        MtxF_ExtractScale(&facing, view);
    } else {
        MtxF_Identity(&facing);
    }
    MtxF& matrix = gModelRenderer.D_800AFB38[slot & 1].matrix;
    MtxF placed;
    MtxF_Multiply(&placed, &facing, &matrix);
    matrix = placed;
}

// Keeps the scale and the point that the origin maps to, and builds a scale followed by a move
// from those two. A matrix that turns, doubles and moves by (10, 0, 5) becomes one that doubles
// and moves by (10, 0, 5).
void ModelRenderer_RebuildSlotMatrix(s32 slot) {
    MtxF& matrix = gModelRenderer.D_800AFB38[slot & 1].matrix;
    Vec3f scale;
    MtxF_GetScaleVector(&matrix, &scale);
    Vec3f origin;
    guMtxXFMF(matrix.mf, 0.0f, 0.0f, 0.0f, &origin.x, &origin.y, &origin.z);
    MtxF scaling;
    MtxF moving;
    guScaleF(scaling.mf, scale.x, scale.y, scale.z);
    guTranslateF(moving.mf, origin.x, origin.y, origin.z);
    MtxF_Multiply(&matrix, &scaling, &moving);
}

void ModelRenderer_UnusedSlotLoop(s32 /*side*/) {}

s32 ModelPhase_IsIdle(void) {
    return 0;
}

void ModelAnim_UpdateFrameChangeState(void) {
    // The comparison comes before the store, so a second call within one frame sets frameChanged
    // back to false.
    gModelRenderer.frameChanged = gGeoRender.D_80060484 != gModelRenderer.lastFrame;
    gModelRenderer.lastFrame = gGeoRender.D_80060484;
}

} // extern "C"
