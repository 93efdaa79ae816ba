/*
 * Draws creature models into 16-bit memory images: a row of still icons, one per slot, and a
 * single larger preview that turns by itself or with the D-pad. A slot is first given a species or
 * a creature record and marked pending; a later processing call loads its model through the load
 * context, puts it on the display object of a small offscreen scene and appends the drawing to
 * gGfxBuffer.displayListHead. The slots of a renderer share that scene, its one display object and
 * one depth image, so they are drawn one after another. The preview has a scene, images and
 * display object of its own, and loads its model as soon as it is chosen. Both scenes come from
 * layouts whose callbacks pass the model node back through sVorpIcon while the layout is
 * processed.
 */
#include "game/ui/vorp_icon.h"

#include "game/gfx/display_worker.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/input/controller.h"
#include "game/models/display_object_textures.h"
#include "game/models/model_animation_events.h"
#include "game/models/model_renderer.h"
#include "game/records/tobik_data.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_layout.h"
#include "game/scene/geo_render.h"
#include "game/ui/ui_graphics.h"
#include "liblumo/libhexos/os_cache.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_services.h"
#include "port/os/port_os.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The nodes that the scene layouts' model nodes hand over while a scene is being built.
struct VorpIconState {
    // Set to null just before a scene is built and read right after, so a layout that installs no
    // node gives a null object instead of the previous scene's.
    DisplayObject* capturedIcon = nullptr;
    DisplayObject* capturedPreview = nullptr;
    bool operator==(const VorpIconState&) const = default;
};
VorpIconState sVorpIcon;
[[maybe_unused]] const bool kVorpIconRegistered = Lumo::StateRecords::Register("creature icons", sVorpIcon);

// Render modes of the two passes over an icon scene: the first only walks the tree (animation, matrices), the
// second submits the model's lists.
constexpr u32 kIconWalkMode = GEO_MODE_ICON_TRANSLUCENT | GEO_MODE_NO_SUBMIT;
constexpr u32 kIconDrawMode = GEO_MODE_ICON_TRANSLUCENT;

// The alpha bit of a 5-5-5-1 colour. Slot fill colours are stored without it, so 0xFFFF becomes
// 0xFFFE and the background around the model stays at alpha 0.
constexpr u16 kCoverageBit = 0x0001;
// Counted in preview updates: 120 of them pass without motion after the last D-pad input.
constexpr s16 kIdleDelayFrames = 120;
// Added to a 16-bit angle, which runs through its 65536 values in 256 updates at this speed.
constexpr s16 kFullSpinSpeed = 256;
// From rest, 16 updates reach the full speed: 16 x 16 = 256.
constexpr s16 kSpinAcceleration = 16;
constexpr s16 kPreviewDpadStep = 1024;
constexpr s32 kBackgroundBandRows = 8;
constexpr f32 kPreviewFieldOfView = 30.0f;
constexpr f32 kPreviewNear = 100.0f;
constexpr f32 kPreviewFar = 12800.0f;
constexpr s32 kIconAnimation = 0;
constexpr s32 kPreviewAnimation = 1;

constexpr u16 kPreviewDpadUp = 0x0800;
constexpr u16 kPreviewDpadDown = 0x0400;
constexpr u16 kPreviewDpadLeft = 0x0200;
constexpr u16 kPreviewDpadRight = 0x0100;

// What an icon needs of a species' record: the model's scale, the animation frame of its pose and its offset.
struct SpeciesPose {
    f32 scale = 1.0f;
    s32 poseFrame = 0;
    Vec3f offset = {0.0f, 0.0f, 0.0f};
};

// Species numbers start at 1, so 0 is outside the table. This test has to come before any use of
// species - 1 as an index.
bool IsTableSpecies(s32 species) {
    return species >= 1 && species <= SPECIES_RECORD_COUNT;
}

// The fallback model has no record in the 151-entry table: it keeps the neutral pose rather than reading past it.
SpeciesPose PoseOfSpecies(s32 species) {
    SpeciesPose pose;
    if (!IsTableSpecies(species)) {
        return pose;
    }
    const u8* record = D_80064C5C[species - 1];
    s16 modelScale = 0;
    u32 packed = 0;
    // The fields are copied out bytewise because they sit at fixed byte offsets. They are taken in
    // the host's byte order, unlike the image pixels below, which are read as big-endian.
    std::memcpy(&modelScale, record + 2, sizeof modelScale);
    std::memcpy(&packed, record + 32, sizeof packed);
    // The record holds a percentage: 250 gives a scale of 2.5.
    pose.scale = static_cast<f32>(modelScale) / 100.0f;
    pose.poseFrame = record[1];
    // x in bits 21-31, y in bits 11-20, z in bits 0-10, each signed.
    pose.offset.x = static_cast<f32>(static_cast<s32>(packed) >> 21);
    // Shifting left drops the bits above the field, and the signed shift right then extends its
    // sign. With bits 11 to 20 all set, the left shift gives 0xFFC00000 and the result is -1. The
    // range is -512 to 511 for y, and -1024 to 1023 for x and z.
    pose.offset.y = static_cast<f32>(static_cast<s32>(packed << 11) >> 22);
    pose.offset.z = static_cast<f32>(static_cast<s32>(packed << 21) >> 21);
    return pose;
}

// All of the source cleared, whichever member is read next.
VorpIconSource NoIconSource() {
    VorpIconSource source;
    source.crin = nullptr;
    return source;
}

// Numbers outside the table, such as 0 or a negative one, select the fallback model, so a load is
// requested for every input.
s32 ModelOfSpecies(s32 species) {
    return IsTableSpecies(species) ? species : VORP_ICON_FALLBACK_MODEL;
}

// A record slot reads its species through the stored pointer at the time of the call, both for the
// load request and for the drawing. The record therefore has to stay valid until the slot has been
// rendered, and its species should not change in between: the slot's scale was fixed when it was
// set.
s32 SlotSpecies(const VorpIconSlot& slot) {
    if ((slot.flags & VORP_SLOT_FROM_CRIN) != 0) {
        return slot.source.crin != nullptr ? slot.source.crin->species.id : VORP_ICON_FALLBACK_MODEL;
    }
    return slot.source.species;
}

// Two bytes a pixel, so this holds for the 16-bit images allocated here. The width is widened
// first to keep the product out of int arithmetic.
size_t IconImageBytes(const GfxImage* image) {
    return static_cast<size_t>(image->width) * image->height * 2;
}

void ClearIconImage(GfxImage* image) {
    if (image != nullptr) {
        std::memset(image->img_p, 0, IconImageBytes(image));
    }
}

bool IsIconSlot(const VorpIconRenderer* renderer, s32 slot) {
    return renderer != nullptr && slot >= 0 && slot < renderer->slotCount;
}

// Wraps at the end: with 6 slots, 4 is followed by 5 and 5 by 0.
s8 FollowingSlot(const VorpIconRenderer* renderer, s32 slot) {
    return static_cast<s8>(slot + 1 >= renderer->slotCount ? 0 : slot + 1);
}

// The first pending slot from nextSlot on, each looked at once; -1 when none is.
s32 FindPendingSlot(const VorpIconRenderer* renderer) {
    // With 6 slots and nextSlot at 4 the order is 4, 5, 0, 1, 2, 3. With no slots the loop body is
    // skipped, so the remainder by zero is not reached.
    const s32 count = renderer->slotCount;
    for (s32 i = 0; i < count; i++) {
        const s32 slot = (renderer->nextSlot + i) % count;
        if ((renderer->slots[slot].flags & VORP_SLOT_PENDING) != 0) {
            return slot;
        }
    }
    return -1;
}

// One console thread runs at a time: the display pipeline advances only while this thread gives the others a turn.
void WaitForFrameReady() {
    while (Display_IsFrameReady() == 0) {
        Port_SpinWait();
    }
}

// A scene built from a layout into an arena of all free left-side memory, shrunk to what it used.
GraphNode* BuildOffscreenScene(const uintptr_t* layout) {
    // The arena takes the pool's free memory while the layout is processed.
    // MainPool_FinalizeAllocation below has to run before the next allocation, or that would find
    // the space still claimed.
    MainPoolState* arena = MainPool_AllocState(static_cast<u32>(MainPool_GetAvailable()), MAIN_POOL_SIDE_LEFT);
    if (arena == nullptr) {
        return nullptr;
    }
    GraphNode* root = GeoLayout_Process(arena, reinterpret_cast<uintptr_t>(layout));
    MainPool_FinalizeAllocation(arena);
    return root;
}

// The type is checked before the cast because the layout decides what the first child is. On null
// the callers leave the viewport alone.
CameraNode* OffscreenSceneCamera(GraphNode* root) {
    GraphNode* first = root != nullptr ? root->children : nullptr;
    return first != nullptr && first->type == GEO_NODE_CAMERA ? reinterpret_cast<CameraNode*>(first) : nullptr;
}

// Shows the context's current model on the object in the species' pose; the object stays empty without a model.
void PoseDisplayObject(DisplayObject* object, const ModelLoadContext* ctx, s32 species, s32 animation) {
    // Clearing comes before the model check, so after a failed load the object shows nothing
    // instead of the previous slot's model.
    ModelRenderer_ClearDisplayObject(object);
    ModelAnim_ClearTransformChannel(object);
    const ModelLoadResult* model = ctx != nullptr ? ctx->loadedModel : nullptr;
    if (model == nullptr || model->modelRoot == nullptr || model->modelRoot[0] == nullptr) {
        return;
    }
    Model_InitDisplayObject(object, 0, species, model->modelRoot[0]);
    ModelAnim_SetAnimation(object, animation);
    object->node.renderFlags =
        static_cast<u8>((object->node.renderFlags | GEO_OBJECT_TRANSFORMED_TRANSLATION) & ~GEO_OBJECT_SHADOW);
}

// Draws with the model and pose the object already has, without the walking pass or a step of the
// frame counter. The caller must make sure that the object still belongs to this slot.
void DrawIconScene(VorpIconRenderer* renderer, const VorpIconSlot& slot) {
    GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, slot.image);
    GfxImage_FillCurrent(&gGfxBuffer.displayListHead, slot.fillColor);
    GeoRender_SetMode(kIconDrawMode);
    Geo_RenderRootNode(renderer->rootNode);
}

// Loads a model on the calling thread's behalf and waits for it; a reply still owed is taken first.
void LoadModelBlocking(ModelLoadContext* ctx, s32 model, ModelColorVariant variant) {
    if ((ctx->pendingLoads & MODEL_PENDING_MODEL) != 0) {
        VorpIcon_WaitFrameLoad(ctx);
    }
    // A refused request brings no reply, so waiting for one is skipped. The context's loadedModel
    // is then used as it stands, and PoseDisplayObject copes with a null one.
    if (VorpIcon_RequestFrameLoad(ctx, model, variant) != 0) {
        VorpIcon_WaitFrameLoad(ctx);
    }
}

// Renders the first pending slot with a blocking load; recolourAfter leaves a record slot's variant to the image.
s32 RenderPendingSlotBlocking(VorpIconRenderer* renderer, bool recolourAfter) {
    // A request left by VorpIcon_ProcessNextSlot is completed but its result is not drawn. Its
    // slot is still pending and nextSlot points at it, so the search below finds that slot first
    // and loads it again, this time with the variant wanted here.
    if ((renderer->flags & VORP_ICON_REQUEST_IN_FLIGHT) != 0) {
        VorpIcon_WaitFrameLoad(renderer->loadContext);
        renderer->flags &= static_cast<u8>(~VORP_ICON_REQUEST_IN_FLIGHT);
    }
    const s32 slot = FindPendingSlot(renderer);
    if (slot < 0) {
        return -1;
    }
    VorpIconSlot& s = renderer->slots[slot];
    ModelColorVariant variant = s.colorVariant;
    if (recolourAfter) {
        WaitForFrameReady();
        // The model is loaded in its plain colours, and the flag makes the next
        // VorpIcon_ProcessAllSlots call tint the finished picture. A raw variant of 0 means no
        // tint, so nothing is owed for it.
        if ((s.flags & VORP_SLOT_FROM_CRIN) != 0 && variant.raw != 0) {
            s.flags |= VORP_SLOT_RECOLOR_OWED;
        }
        variant.raw = 0;
    }
    LoadModelBlocking(renderer->loadContext, SlotSpecies(s), variant);
    s.flags &= ~VORP_SLOT_PENDING;
    VorpIcon_RenderSlot(renderer, slot);
    // Records whose model the shared display object now holds; VorpIcon_RedrawSlot and the delayed
    // recolouring depend on it.
    renderer->lastRenderedSlot = static_cast<s8>(slot);
    renderer->nextSlot = FollowingSlot(renderer, slot);
    return slot;
}

// Declared ahead because the layout it returns is made with the macro further down.
const uintptr_t* PreviewSceneLayout();

// Also used to build the scene again. The viewport is a rectangle inside the preview's colour
// image, and the perspective set here replaces the layout's own, which the icon scene keeps.
GraphNode* BuildPreviewScene(VorpModelPreview* preview, s32 x, s32 y, s32 w, s32 h) {
    sVorpIcon.capturedPreview = nullptr;
    GraphNode* root = BuildOffscreenScene(PreviewSceneLayout());
    preview->rootNode = root;
    preview->displayObject = sVorpIcon.capturedPreview;
    if (CameraNode* camera = OffscreenSceneCamera(root)) {
        GeoCamera_SetViewport(camera, static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(w),
                              static_cast<s16>(h));
        GeoCamera_SetPerspective(camera, kPreviewFieldOfView, kPreviewNear, kPreviewFar);
    }
    return root;
}

// Resets the motion so that a new model turns at full speed at once, with no idle wait. Without a
// display object the load is skipped altogether. The scale is kept on the preview and reaches the
// object in VorpIcon_UpdatePreview.
void ChoosePreviewModel(VorpModelPreview* preview, s32 species, ModelColorVariant variant, u16 fillColor) {
    const SpeciesPose pose = PoseOfSpecies(species);
    preview->idleTimer = 0;
    preview->spinSpeed = kFullSpinSpeed;
    preview->fillColor = fillColor;
    preview->scale = pose.scale;
    DisplayObject* object = preview->displayObject;
    if (object == nullptr) {
        return;
    }
    object->position = pose.offset;
    // Replaces the angle the previous model was turned to, so that it does not carry over.
    object->rotation = D_8006045C;
    LoadModelBlocking(preview->loadContext, ModelOfSpecies(species), variant);
    PoseDisplayObject(object, preview->loadContext, ModelOfSpecies(species), kPreviewAnimation);
}

} // namespace

// Scene root, camera, model root with a light, the ambient light and a perspective list, and one model node whose
// callback hands the node over; angles in degrees, as layouts give them.
#define VORP_SCENE_LAYOUT(capture)                                                                                     \
    0x0C00FFFFu, 0x05000000u, 0x0B00001Eu, 0x00000000u, 0x010000E0u, 0x00000000u, 0x0000000Au, 0x015404E2u,            \
        0x05000000u, 0x0D000000u, 0x05000000u, 0x14000000u, 0x002D013Bu, 0xFFFFFF32u, 0x16FFFFFFu, 0x0F000001u,        \
        0x05000000u, 0x1F000000u, 0x00000000u, 0x00000000u, 0xFF060000u, 0x00640064u, 0x00640000u, 0x08000000u,        \
        reinterpret_cast<uintptr_t>(&(capture)), 0u, 0x06000000u, 0x06000000u, 0x06000000u, 0x06000000u, 0x01000000u

// The entries are pointer-sized because one of them is the address of the callback; the others are
// plain layout words.
extern "C" const uintptr_t D_80060740[] = {VORP_SCENE_LAYOUT(VorpIcon_CaptureGeoNode)};

namespace {

// The same scene with another callback, so building a preview leaves the captured icon node alone.
const uintptr_t* PreviewSceneLayout() {
    static const uintptr_t sPreviewSceneLayout[] = {VORP_SCENE_LAYOUT(VorpIcon_CapturePreviewGeoNode)};
    return sPreviewSceneLayout;
}

} // namespace

#undef VORP_SCENE_LAYOUT

extern "C" {

// The slot count is kept in a u8, hence the limit of 255. Returns null as soon as one of the
// checked allocations fails. The load context is kept by pointer and has to outlive the renderer.
VorpIconRenderer* VorpIcon_CreateRenderList(ModelLoadContext* loadContext, s32 slotCount, s32 width, s32 height) {
    if (slotCount < 0 || slotCount > 0xFF) {
        return nullptr;
    }
    auto* renderer = static_cast<VorpIconRenderer*>(MainPool_Alloc(sizeof(VorpIconRenderer), MAIN_POOL_SIDE_LEFT));
    if (renderer == nullptr) {
        return nullptr;
    }
    *renderer = VorpIconRenderer{};
    renderer->lastRenderedSlot = -1;
    renderer->slotCount = static_cast<u8>(slotCount);
    renderer->loadContext = loadContext;
    renderer->slots = static_cast<VorpIconSlot*>(
        MainPool_Alloc(static_cast<u32>(sizeof(VorpIconSlot) * static_cast<size_t>(slotCount)), MAIN_POOL_SIDE_LEFT));
    // One depth image serves all slots, which works because a slot's picture is drawn completely
    // before the next one begins.
    renderer->depthImage = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, width, height, MAIN_POOL_SIDE_RIGHT);
    if (renderer->slots == nullptr || renderer->depthImage == nullptr) {
        return nullptr;
    }
    for (s32 i = 0; i < slotCount; i++) {
        VorpIconSlot& slot = renderer->slots[i];
        slot = VorpIconSlot{};
        slot.source = NoIconSource();
        slot.image = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, width, height, MAIN_POOL_SIDE_LEFT);
        if (slot.image == nullptr) {
            return nullptr;
        }
        GfxImage_AttachDepthBuffer(slot.image, renderer->depthImage);
        // Zeroed pixels, so a slot that has not been rendered yet shows no leftover memory
        // contents.
        ClearIconImage(slot.image);
    }
    VorpIcon_CreateScene(renderer, width, height);
    return renderer;
}

// The viewport covers the whole icon image. If the scene cannot be built, the display object stays
// null and VorpIcon_RenderSlot returns without drawing.
void VorpIcon_CreateScene(VorpIconRenderer* renderer, s32 width, s32 height) {
    sVorpIcon.capturedIcon = nullptr;
    renderer->rootNode = BuildOffscreenScene(D_80060740);
    renderer->displayObject = sVorpIcon.capturedIcon;
    if (CameraNode* camera = OffscreenSceneCamera(renderer->rootNode)) {
        GeoCamera_SetViewport(camera, 0, 0, static_cast<s16>(width), static_cast<s16>(height));
    }
}

// Called with the node while GeoLayout_Process runs; other codes are ignored. The cast relies on
// the layout attaching this callback to its model node.
s32 VorpIcon_CaptureGeoNode(s32 code, GraphNode* node) {
    if (code == GEO_CALLBACK_INSTALLED) {
        sVorpIcon.capturedIcon = reinterpret_cast<DisplayObject*>(node);
    }
    return 0;
}

// An outstanding reply is taken before the flags are cleared; otherwise the context would still
// owe a reply that the renderer no longer knows about. With lastRenderedSlot at -1 no slot counts
// as being on the display object. Fill colour, scale and variant keep their old values until the
// slot is set again.
void VorpIcon_ResetSlots(VorpIconRenderer* renderer) {
    if ((renderer->flags & VORP_ICON_REQUEST_IN_FLIGHT) != 0) {
        VorpIcon_WaitFrameLoad(renderer->loadContext);
        ModelRenderer_ClearDisplayObject(renderer->displayObject);
    }
    renderer->flags = 0;
    renderer->nextSlot = 0;
    renderer->lastRenderedSlot = -1;
    for (s32 i = 0; i < renderer->slotCount; i++) {
        VorpIconSlot& slot = renderer->slots[i];
        slot.flags = 0;
        slot.source = NoIconSource();
        ClearIconImage(slot.image);
    }
}

void VorpIcon_SetSpeciesSlot(VorpIconRenderer* renderer, s32 slot, s32 species, u16 fillColor) {
    if (!IsIconSlot(renderer, slot)) {
        return;
    }
    VorpIconSlot& s = renderer->slots[slot];
    ClearIconImage(s.image);
    // Assigned, not combined, so a recolouring still owed to the slot's previous picture is
    // dropped with it.
    s.flags = VORP_SLOT_PENDING;
    s.fillColor = static_cast<u16>(fillColor & ~kCoverageBit);
    s.source = NoIconSource();
    s.source.species = static_cast<u16>(ModelOfSpecies(species));
    s.scale = PoseOfSpecies(s.source.species).scale;
    s.colorVariant.raw = 0;
}

// A null record, or one whose species is outside the table, turns into a plain species slot with
// the fallback model. The colour variant and the scale are worked out here, while the species is
// read again through the pointer when the slot is rendered.
void VorpIcon_SetCrinSlot(VorpIconRenderer* renderer, s32 slot, BattleCrin* crin, u16 fillColor) {
    if (!IsIconSlot(renderer, slot)) {
        return;
    }
    if (crin == nullptr || !IsTableSpecies(crin->species.id)) {
        VorpIcon_SetSpeciesSlot(renderer, slot, VORP_ICON_FALLBACK_MODEL, fillColor);
        return;
    }
    VorpIconSlot& s = renderer->slots[slot];
    ClearIconImage(s.image);
    s.flags = VORP_SLOT_PENDING | VORP_SLOT_FROM_CRIN;
    s.fillColor = static_cast<u16>(fillColor & ~kCoverageBit);
    s.source.crin = crin;
    s.scale = PoseOfSpecies(crin->species.id).scale;
    Model_ComputeNicknameColorVariant(&s.colorVariant, crin);
}

// Expects the load context to hold this slot's model already; the callers load it first. Setting
// one fixed frame of the animation is what makes the icon a still picture.
void VorpIcon_RenderSlot(VorpIconRenderer* renderer, s32 slot) {
    if (!IsIconSlot(renderer, slot) || renderer->displayObject == nullptr) {
        return;
    }
    VorpIconSlot& s = renderer->slots[slot];
    DisplayObject* object = renderer->displayObject;
    const s32 species = SlotSpecies(s);
    const SpeciesPose pose = PoseOfSpecies(species);
    PoseDisplayObject(object, renderer->loadContext, species, kIconAnimation);
    ModelAnim_SetFrame(object, pose.poseFrame);
    object->position = pose.offset;
    object->scale = {s.scale, s.scale, s.scale};

    GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, s.image);
    GeoRender_AdvanceFrameCounter();
    GeoRender_SetMode(kIconWalkMode);
    Geo_RenderRootNode(renderer->rootNode);
    // The walking pass submits no model lists, so the fill can follow it and still lie beneath the
    // model, which the second pass draws.
    GfxImage_FillCurrent(&gGfxBuffer.displayListHead, s.fillColor);
    GeoRender_SetMode(kIconDrawMode);
    Geo_RenderRootNode(renderer->rootNode);
}

// Spreads a slot over two calls: one sends the load request, a later one takes the reply and
// draws. With slots 0 and 2 pending, the first call requests 0 and returns -1; once the reply is
// in, a call draws 0 and returns 0; the next one requests 2. A nonzero block waits for an
// outstanding reply, but the call that sends a request still returns -1.
s32 VorpIcon_ProcessNextSlot(VorpIconRenderer* renderer, s32 block) {
    ModelLoadContext* ctx = renderer->loadContext;
    if ((renderer->flags & VORP_ICON_REQUEST_IN_FLIGHT) != 0) {
        const s32 replied = block != 0 ? VorpIcon_WaitFrameLoad(ctx) : VorpIcon_PollFrameLoad(ctx);
        if (replied == 0) {
            return -1;
        }
        // While a request is in flight nextSlot names the slot it was made for, so it must not be
        // moved until the flag is cleared.
        const s32 slot = renderer->nextSlot;
        renderer->flags &= static_cast<u8>(~VORP_ICON_REQUEST_IN_FLIGHT);
        renderer->slots[slot].flags &= ~VORP_SLOT_PENDING;
        VorpIcon_RenderSlot(renderer, slot);
        renderer->lastRenderedSlot = static_cast<s8>(slot);
        renderer->nextSlot = FollowingSlot(renderer, slot);
        return slot;
    }
    const s32 slot = FindPendingSlot(renderer);
    if (slot < 0) {
        return -1;
    }
    const VorpIconSlot& s = renderer->slots[slot];
    // A refused request (another load of this context in flight) leaves the slot pending for the next call.
    if (VorpIcon_RequestFrameLoad(ctx, SlotSpecies(s), s.colorVariant) != 0) {
        renderer->flags |= VORP_ICON_REQUEST_IN_FLIGHT;
        renderer->nextSlot = static_cast<s8>(slot);
    }
    return -1;
}

// Handles at most one new slot a call, after tinting the one before it. With two record slots that
// have variants, the first call draws 0 plain, the second tints 0 and draws 1, and the third tints
// 1 and returns -1. Callers therefore go on until VorpIcon_AreSlotsIdle reports 1, not just until
// the last slot is drawn.
s32 VorpIcon_ProcessAllSlots(VorpIconRenderer* renderer) {
    const s32 last = renderer->lastRenderedSlot;
    if (last >= 0 && last < renderer->slotCount && (renderer->slots[last].flags & VORP_SLOT_RECOLOR_OWED) != 0) {
        VorpIconSlot& s = renderer->slots[last];
        // The previous call merely appended the drawing commands, so the wait has to come before
        // the pixels are read and changed.
        WaitForFrameReady();
        VorpIcon_AdjustImageColors(s.image, s.colorVariant);
        s.flags &= ~VORP_SLOT_RECOLOR_OWED;
    }
    return RenderPendingSlotBlocking(renderer, true);
}

// The variant goes along with the load, so the picture needs no tinting afterwards.
s32 VorpIcon_RenderNextSlotBlocking(VorpIconRenderer* renderer) {
    return RenderPendingSlotBlocking(renderer, false);
}

// If the slot's model is still on the display object it is drawn again at once. Otherwise the slot
// is queued, but only when no slot is pending; with others waiting the call changes nothing and
// has to be repeated later. The old picture is not cleared in the meantime.
void VorpIcon_RedrawSlot(VorpIconRenderer* renderer, s32 slot) {
    if (!IsIconSlot(renderer, slot)) {
        return;
    }
    if (slot == renderer->lastRenderedSlot) {
        if (renderer->displayObject != nullptr) {
            DrawIconScene(renderer, renderer->slots[slot]);
        }
        return;
    }
    if (FindPendingSlot(renderer) < 0) {
        renderer->slots[slot].flags |= VORP_SLOT_PENDING;
    }
}

// Gives the slot's own pixel buffer, not a copy, so later rendering or a reset changes what the
// caller sees.
u8* VorpIcon_GetImage(VorpIconRenderer* renderer, s32 slot) {
    return IsIconSlot(renderer, slot) && renderer->slots[slot].image != nullptr ? renderer->slots[slot].image->img_p
                                                                                : nullptr;
}

// A slot whose load is in flight counts as busy too, because its pending flag stays set until the
// reply is taken. With no slots the answer is 1.
s32 VorpIcon_AreSlotsIdle(VorpIconRenderer* renderer) {
    for (s32 i = 0; i < renderer->slotCount; i++) {
        if ((renderer->slots[i].flags & (VORP_SLOT_PENDING | VORP_SLOT_RECOLOR_OWED)) != 0) {
            return 0;
        }
    }
    return 1;
}

// Works in place, so a second call would shift colours that are already shifted; the owed flag is
// cleared after one pass for that reason. Pixels are big-endian: the bytes F8 01 are read as
// 0xF801. The cache is invalidated first so that the loop reads what was drawn into memory.
void VorpIcon_AdjustImageColors(GfxImage* image, ModelColorVariant colorVariant) {
    if (image == nullptr) {
        return;
    }
    const size_t bytes = IconImageBytes(image);
    u8* p = image->img_p;
    osInvalDCache(p, static_cast<s32>(bytes));
    for (size_t i = 0; i < bytes; i += 2) {
        Lumo::StoreBe16(p + i, Color_AdjustRGB5551(Lumo::LoadBe16(p + i), colorVariant));
    }
    Port_GfxForgetRenderTargets(p, bytes);
}

// The images measure width x height, while the scene's viewport takes the background's size at
// (viewX, viewY). The background is kept by pointer and read on each render, so the caller must
// keep it alive; null selects a plain fill.
VorpModelPreview* VorpIcon_CreateModelPreview(ModelLoadContext* loadContext, s32 width, s32 height, s32 viewX,
                                              s32 viewY, s32 backgroundWidth, s32 backgroundHeight,
                                              u16* backgroundImage) {
    auto* preview = static_cast<VorpModelPreview*>(MainPool_Alloc(sizeof(VorpModelPreview), MAIN_POOL_SIDE_LEFT));
    if (preview == nullptr) {
        return nullptr;
    }
    *preview = VorpModelPreview{};
    preview->source = NoIconSource();
    preview->flags = VORP_PREVIEW_DPAD | VORP_PREVIEW_IDLE_SPIN;
    preview->loadContext = loadContext;
    preview->width = static_cast<s16>(width);
    preview->height = static_cast<s16>(height);
    preview->backgroundWidth = static_cast<s16>(backgroundWidth);
    preview->backgroundHeight = static_cast<s16>(backgroundHeight);
    preview->backgroundImage = backgroundImage;
    preview->colorImage = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, width, height, MAIN_POOL_SIDE_LEFT);
    preview->depthImage = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, width, height, MAIN_POOL_SIDE_LEFT);
    if (preview->colorImage == nullptr || preview->depthImage == nullptr) {
        return nullptr;
    }
    GfxImage_AttachDepthBuffer(preview->colorImage, preview->depthImage);
    BuildPreviewScene(preview, viewX, viewY, backgroundWidth, backgroundHeight);
    return preview;
}

// Replaces the display object with a new one that has been given no model, so a species or record
// has to be chosen again afterwards.
void VorpIcon_InitPreviewScene(VorpModelPreview* preview, s32 x, s32 y, s32 w, s32 h) {
    BuildPreviewScene(preview, x, y, w, h);
}

s32 VorpIcon_CapturePreviewGeoNode(s32 code, GraphNode* node) {
    if (code == GEO_CALLBACK_INSTALLED) {
        sVorpIcon.capturedPreview = reinterpret_cast<DisplayObject*>(node);
    }
    return 0;
}

// Species and colours are taken from the record during this call; later changes to it show up
// after the next one.
void VorpIcon_SetPreviewCrin(VorpModelPreview* preview, BattleCrin* crin, u16 fillColor) {
    if (crin == nullptr) {
        VorpIcon_SetPreviewSpecies(preview, VORP_ICON_FALLBACK_MODEL, fillColor);
        return;
    }
    preview->flags |= VORP_PREVIEW_FROM_CRIN;
    preview->source.crin = crin;
    ModelColorVariant variant{};
    Model_ComputeNicknameColorVariant(&variant, crin);
    ChoosePreviewModel(preview, crin->species.id, variant, fillColor);
}

void VorpIcon_SetPreviewSpecies(VorpModelPreview* preview, s32 species, u16 fillColor) {
    preview->flags &= static_cast<u16>(~VORP_PREVIEW_FROM_CRIN);
    preview->source = NoIconSource();
    // Keeps the number as it was asked for, where VorpIcon_SetSpeciesSlot stores the model after
    // the fallback.
    preview->source.species = static_cast<u16>(species);
    ChoosePreviewModel(preview, species, ModelColorVariant{}, fillColor);
}

// The order matters: the motion is updated before the scene is rendered, the target is set before
// the background because the fill paints the current target, and the background goes in before the
// model. The returned pixels hold the new picture once the display list has been run.
u8* VorpIcon_RenderPreview(VorpModelPreview* preview) {
    VorpIcon_UpdatePreview(preview);
    GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, preview->colorImage);
    VorpIcon_DrawPreview(preview);
    GeoRender_AdvanceFrameCounter();
    Geo_RenderRootNode(preview->rootNode);
    return preview->colorImage != nullptr ? preview->colorImage->img_p : nullptr;
}

void VorpIcon_UpdatePreview(VorpModelPreview* preview) {
    DisplayObject* object = preview->displayObject;
    if (object == nullptr) {
        return;
    }
    // Held input restarts the wait and stops the spin, so after release the model rests and then
    // speeds up from 0. With the D-pad flag off the controller is not read and the spin goes on
    // undisturbed.
    if ((preview->flags & VORP_PREVIEW_DPAD) != 0 && VorpIcon_HandlePreviewInput(&object->rotation) != 0) {
        preview->idleTimer = kIdleDelayFrames;
        preview->spinSpeed = 0;
    } else if ((preview->flags & VORP_PREVIEW_IDLE_SPIN) != 0) {
        VorpIcon_AdvancePreviewMotion(preview);
    }
    object->scale = {preview->scale, preview->scale, preview->scale};
}

void VorpIcon_DrawPreview(VorpModelPreview* preview) {
    if (preview->backgroundImage == nullptr) {
        GfxImage_FillCurrent(&gGfxBuffer.displayListHead, preview->fillColor);
        return;
    }
    // Copy mode needs its own render state and no perspective correction. The sync and the
    // perspective setting after the loop prepare for the model, which is drawn next.
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kPipeSync, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kCycleType, GFX_CYCLE_COPY);
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kRenderMode, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, TextureWords::kTexturePersp, 0);
    auto* pixels = reinterpret_cast<u8*>(preview->backgroundImage);
    // Stored rows are width pixels long even if backgroundWidth draws fewer, so the step uses
    // width: 100 pixels give 1600 bytes a strip. A background 100 rows high takes 12 strips of 8
    // rows and a last one of 4.
    const size_t bandBytes = static_cast<size_t>(preview->width) * kBackgroundBandRows * 2;
    for (s32 y = 0; y < preview->backgroundHeight; y += kBackgroundBandRows) {
        const s32 rows = std::min(kBackgroundBandRows, preview->backgroundHeight - y);
        Gfx_DrawTextureRgba16(0, y, preview->backgroundWidth, rows, pixels, preview->width, GFX_CYCLE_COPY);
        pixels += bandBytes;
    }
    Gfx_Append(&gGfxBuffer.displayListHead, GfxWords::kPipeSync, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, TextureWords::kTexturePersp, TextureWords::kPerspOn);
    // The copied image writes colour but no depth, so the depth values are cleared separately;
    // otherwise the model would be tested against those of the previous picture.
    GfxImage_ClearDepthRectangle(&gGfxBuffer.displayListHead, 0, 0, preview->backgroundWidth,
                                 preview->backgroundHeight);
}

// Opposite directions held together cancel out, yet the result is still 1 and the idle wait
// restarts. The casts let the angles wrap round at 16 bits. Without a controller nothing counts as
// held.
s32 VorpIcon_HandlePreviewInput(Vec3s* rotation) {
    const u16 held = gPlayer1Controller != nullptr ? gPlayer1Controller->buttonDown : 0;
    if ((held & kPreviewDpadUp) != 0) {
        rotation->x = static_cast<s16>(rotation->x + kPreviewDpadStep);
    }
    if ((held & kPreviewDpadDown) != 0) {
        rotation->x = static_cast<s16>(rotation->x - kPreviewDpadStep);
    }
    if ((held & kPreviewDpadLeft) != 0) {
        rotation->y = static_cast<s16>(rotation->y + kPreviewDpadStep);
    }
    if ((held & kPreviewDpadRight) != 0) {
        rotation->y = static_cast<s16>(rotation->y - kPreviewDpadStep);
    }
    return (held & (kPreviewDpadUp | kPreviewDpadDown | kPreviewDpadLeft | kPreviewDpadRight)) != 0 ? 1 : 0;
}

void VorpIcon_AdvancePreviewMotion(VorpModelPreview* preview) {
    DisplayObject* object = preview->displayObject;
    if (object == nullptr) {
        return;
    }
    if (preview->idleTimer > 0) {
        preview->idleTimer--;
        return;
    }
    if (preview->spinSpeed < kFullSpinSpeed) {
        preview->spinSpeed = static_cast<s16>(preview->spinSpeed + kSpinAcceleration);
    }
    Vec3s& rotation = object->rotation;
    rotation.y = static_cast<s16>(rotation.y + preview->spinSpeed);
    // Brings the tilt back to level by a twelfth of what is left, but at least 8 and at most the
    // spin speed. At full speed a tilt of 6000 moves by 256 (500 capped), 2400 by 200 and 48 by 8.
    // The cap makes the levelling start as gently as the spin does.
    const s32 step = std::min<s32>(std::max<s32>(std::abs(static_cast<s32>(rotation.x)) / 12, 8), preview->spinSpeed);
    rotation.x = Math_StepToS(rotation.x, 0, static_cast<s16>(step));
}

} // extern "C"

namespace VorpIcon {

// Drops the captured node pointers. Renderers and previews already built hold their own copies and
// are not affected.
void Reset() {
    sVorpIcon = {};
}

} // namespace VorpIcon
