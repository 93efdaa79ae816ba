/*
 * Tests the icon renderer and the model preview without a loader: the fixture places a ready model
 * in the load context, so slots and previews can be set up and drawn directly. It checks how
 * species records become scale, pose and position, how slots are marked, redrawn and refused, and
 * which commands a drawing adds between a marked list head and the current one. Input, idle spin
 * and image recolouring are checked on their own. The species table and the controller pointer are
 * globals that the fixture sets before each test and resets afterwards.
 */
#include "fakes/DisplayListWords.h"

#include "fakes/SceneGraphFixture.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/input/controller.h"
#include "game/models/model_animation_events.h"
#include "game/records/tobik_data.h"
#include "game/ui/vorp_icon.h"
#include "lumo/utils/ByteOrder.h"
#include "port/gfx/gfx_services.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace SceneTesting;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using UiTesting::ListCapture;
using UiTesting::OfOpcode;
using UiTesting::Word;

namespace {

constexpr s32 kIconWidth = 40;
constexpr s32 kIconHeight = 32;

// A species record with a model scale, a pose frame and a packed offset (x bits 21-31, y 11-20, z 0-10).
void PutSpeciesRecord(s32 species, s16 modelScale, u8 poseFrame, s32 x, s32 y, s32 z) {
    u8* record = D_80064C5C[species - 1];
    record[1] = poseFrame;
    std::memcpy(record + 2, &modelScale, sizeof modelScale);
    // The masks keep the low bits of a negative number in two's complement: y = -50 becomes 0x3CE
    // in its ten bits. That leaves x and z a range of -1024 to 1023 and y one of -512 to 511;
    // larger values would be cut without notice.
    const u32 packed =
        (static_cast<u32>(x) & 0x7FF) << 21 | (static_cast<u32>(y) & 0x3FF) << 11 | (static_cast<u32>(z) & 0x7FF);
    std::memcpy(record + 32, &packed, sizeof packed);
}

u16 PixelAt(const u8* pixels, int n) {
    return Lumo::LoadBe16(pixels + 2 * n);
}

void PutPixel(u8* pixels, int n, u16 v) {
    Lumo::StoreBe16(pixels + 2 * n, v);
}

// The icon renderer and preview over a model that the test hands to the load context itself: no loader runs, so
// only paths that find their model already loaded are taken here.
class VorpIconScene : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        std::memset(D_80064C5C, 0, sizeof D_80064C5C);
        for (s32 s = 1; s <= SPECIES_RECORD_COUNT; s++) {
            // Every species gets the same record: scale 2.5, pose frame 7, offset (100, -50, 30).
            // A test that needs to tell one record from another overwrites it.
            PutSpeciesRecord(s, 250, 7, 100, -50, 30);
        }
        mModelRoot = GeoNode_CreateContainer(mNodes, nullptr);
        mRoots[0] = mModelRoot;
        mModel.modelRoot = mRoots;
        mModel.nodeCount = 1;
        mContext.flags = MODEL_CONTEXT_MODELS;
        mContext.loadedModel = &mModel;
        // The global will point into this fixture object, so the old pointer is kept and put back
        // in TearDown before the object goes away.
        mSavedController = gPlayer1Controller;
        gPlayer1Controller = &mController;
    }
    void TearDown() override {
        gPlayer1Controller = mSavedController;
        std::memset(D_80064C5C, 0, sizeof D_80064C5C);
        SceneTest::TearDown();
    }

    // ASSERT macros return without a value and cannot be used in a function that returns a
    // pointer. A null renderer is therefore reported here but still handed to the caller.
    VorpIconRenderer* Renderer(s32 slots = 3) {
        VorpIconRenderer* r = VorpIcon_CreateRenderList(&mContext, slots, kIconWidth, kIconHeight);
        EXPECT_NE(r, nullptr);
        return r;
    }

    VorpModelPreview* Preview(u16* background = nullptr, s16 backgroundHeight = 80) {
        VorpModelPreview* p =
            VorpIcon_CreateModelPreview(&mContext, 128, 96, 10, 20, 100, backgroundHeight, background);
        EXPECT_NE(p, nullptr);
        EXPECT_NE(p->displayObject, nullptr);
        return p;
    }

    GraphNode* mModelRoot = nullptr;
    GraphNode* mRoots[2] = {};
    ModelLoadResult mModel{};
    ModelLoadContext mContext{};
    Controller mController{};
    Controller* mSavedController = nullptr;
};

TEST_F(VorpIconScene, IconSceneHasACameraOverTheWholeImageAndHandsOverItsModelNode) {
    VorpIconRenderer* r = Renderer();
    ASSERT_NE(r->rootNode, nullptr);
    EXPECT_EQ(r->rootNode->type, GEO_NODE_SCENE_ROOT);
    ASSERT_NE(r->rootNode->children, nullptr);
    ASSERT_EQ(r->rootNode->children->type, GEO_NODE_CAMERA);
    const auto* camera = reinterpret_cast<CameraNode*>(r->rootNode->children);
    EXPECT_EQ(camera->viewport.width, kIconWidth);
    EXPECT_EQ(camera->viewport.height, kIconHeight);
    ASSERT_NE(r->displayObject, nullptr);
    EXPECT_EQ(r->displayObject->node.type, GEO_NODE_DISPLAY_OBJECT);
    EXPECT_EQ(r->lastRenderedSlot, -1);
    EXPECT_EQ(r->nextSlot, 0);
    for (s32 i = 0; i < 3; i++) {
        // One depth image serves all slots, so they depend on being rendered one after another
        // with the depth cleared in between. The colour images are separate and keep their
        // contents.
        EXPECT_EQ(r->slots[i].image->depth_p, r->depthImage) << "every slot shares the one depth image";
        EXPECT_EQ(r->slots[i].image->width, kIconWidth);
    }
    EXPECT_NE(r->slots[0].image->img_p, r->slots[1].image->img_p);
}

TEST_F(VorpIconScene, PreviewSceneTakesItsViewportAndPerspectiveAndPlacesTheModelBelowTheCamera) {
    VorpModelPreview* p = Preview();
    EXPECT_EQ(p->flags, VORP_PREVIEW_DPAD | VORP_PREVIEW_IDLE_SPIN);
    ASSERT_EQ(p->rootNode->children->type, GEO_NODE_CAMERA);
    const auto* camera = reinterpret_cast<CameraNode*>(p->rootNode->children);
    EXPECT_EQ(camera->viewport.x, 10);
    EXPECT_EQ(camera->viewport.y, 20);
    EXPECT_EQ(camera->viewport.width, 100);
    EXPECT_EQ(camera->viewport.height, 80);
    EXPECT_FLOAT_EQ(camera->perspective.verticalFieldOfView, 30.0f);
    EXPECT_FLOAT_EQ(camera->perspective.nearPlane, 100.0f);
    EXPECT_FLOAT_EQ(camera->perspective.farPlane, 12800.0f);
    const Vec3f& eye = camera->view.eyePosition;
    // The eye is 1250 from the origin; its direction is checked by sign alone.
    EXPECT_NEAR(std::sqrt(eye.x * eye.x + eye.y * eye.y + eye.z * eye.z), 1250.0f, 1.0f);
    EXPECT_GT(eye.y, 0.0f) << "looking down at 10 degrees";
    EXPECT_FLOAT_EQ(p->displayObject->position.y, -250.0f);
    EXPECT_FLOAT_EQ(p->displayObject->scale.x, 1.0f);
    EXPECT_EQ(p->colorImage->depth_p, p->depthImage);
}

// The species asked for, and the model, scale, pose and offset that the slot must end up with.
struct FallbackCase {
    const char* name;
    s32 species;
    s32 model;
    f32 scale;
    s32 poseFrame;
    Vec3f offset;
};

class VorpIconFallback : public VorpIconScene, public ::testing::WithParamInterface<FallbackCase> {};

// Species outside the 151-entry table show model 152 with its own neutral pose, never values read past the table.
TEST_P(VorpIconFallback, SlotTakesTheModelScalePoseAndOffsetOfItsSpecies) {
    const FallbackCase& c = GetParam();
    // The last table entry differs from all others, so a clamp of 152 or 200 to the final record
    // would show up as scale 4.0 and pose 9 in the fallback cases.
    PutSpeciesRecord(SPECIES_RECORD_COUNT, 400, 9, 11, 12, 13);
    VorpIconRenderer* r = Renderer();
    VorpIcon_SetSpeciesSlot(r, 1, c.species, 0x8421);
    const VorpIconSlot& slot = r->slots[1];
    EXPECT_EQ(slot.source.species, c.model);
    EXPECT_FLOAT_EQ(slot.scale, c.scale);
    EXPECT_EQ(slot.flags, VORP_SLOT_PENDING);

    VorpIcon_RenderSlot(r, 1);
    DisplayObject* object = r->displayObject;
    EXPECT_EQ(object->objectType, c.model);
    EXPECT_EQ(object->node.children, mModelRoot);
    EXPECT_FLOAT_EQ(object->position.x, c.offset.x);
    EXPECT_FLOAT_EQ(object->position.y, c.offset.y);
    EXPECT_FLOAT_EQ(object->position.z, c.offset.z);
    EXPECT_FLOAT_EQ(object->scale.y, c.scale);
    // Frames are 16.16 fixed point. Only the sum of frame and speed is fixed: the next advance of
    // the animation must land on the pose frame, 7 << 16 for species 3, so the stored frame may
    // lie one step before it.
    EXPECT_EQ(object->transformAnim.frameFixed + object->transformAnim.speedFixed, c.poseFrame << 16);
    EXPECT_EQ(object->node.renderFlags & (GEO_OBJECT_TRANSFORMED_TRANSLATION | GEO_OBJECT_SHADOW),
              GEO_OBJECT_TRANSFORMED_TRANSLATION);
}

INSTANTIATE_TEST_SUITE_P(Species, VorpIconFallback,
                         ::testing::Values(FallbackCase{"InTable", 3, 3, 2.5f, 7, {100, -50, 30}},
                                           FallbackCase{"LastInTable", 151, 151, 4.0f, 9, {11, 12, 13}},
                                           FallbackCase{"None", 0, 152, 1.0f, 0, {0, 0, 0}},
                                           FallbackCase{"FallbackItself", 152, 152, 1.0f, 0, {0, 0, 0}},
                                           FallbackCase{"PastTheTable", 200, 152, 1.0f, 0, {0, 0, 0}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(VorpIconScene, FillColourAlwaysLosesItsCoverageBit) {
    VorpIconRenderer* r = Renderer();
    BattleCrin crin{};
    crin.species.id = 5;
    VorpIcon_SetSpeciesSlot(r, 0, 4, 0xFFFF);
    VorpIcon_SetCrinSlot(r, 1, &crin, 0x0001);
    // Bit 0 of a 16-bit pixel is its coverage bit, so 0xFFFF becomes 0xFFFE and 0x0001 becomes 0.
    EXPECT_EQ(r->slots[0].fillColor, 0xFFFE);
    EXPECT_EQ(r->slots[1].fillColor, 0x0000);
    EXPECT_EQ(r->slots[1].flags, VORP_SLOT_PENDING | VORP_SLOT_FROM_CRIN);
    // The slot stores the address of the record, not a copy, so the record has to stay alive as
    // long as the slot refers to it.
    EXPECT_EQ(r->slots[1].source.crin, &crin);
}

TEST_F(VorpIconScene, RecordOfAnUnknownSpeciesBecomesAPlainFallbackSlot) {
    VorpIconRenderer* r = Renderer();
    BattleCrin crin{};
    crin.species.id = 190;
    VorpIcon_SetCrinSlot(r, 2, &crin, 0x1234);
    // The flag for a record is absent: the slot goes on as an ordinary species slot with no colour
    // change, and the record's colours are not used.
    EXPECT_EQ(r->slots[2].flags, VORP_SLOT_PENDING);
    EXPECT_EQ(r->slots[2].source.species, VORP_ICON_FALLBACK_MODEL);
    EXPECT_EQ(r->slots[2].colorVariant.raw, 0u);
}

TEST_F(VorpIconScene, SlotsAtOrBeyondTheCountAreIgnored) {
    VorpIconRenderer* r = Renderer(2);
    BattleCrin crin{};
    crin.species.id = 1;
    // With two slots, 2 is the first index past the end. Species 1 is valid, so the slot number is
    // the only ground for refusal.
    for (s32 slot : {2, 3, -1}) {
        VorpIcon_SetSpeciesSlot(r, slot, 1, 0);
        VorpIcon_SetCrinSlot(r, slot, &crin, 0);
        VorpIcon_RedrawSlot(r, slot);
        EXPECT_EQ(VorpIcon_GetImage(r, slot), nullptr) << slot;
    }
    EXPECT_EQ(VorpIcon_AreSlotsIdle(r), 1);
    EXPECT_EQ(VorpIcon_GetImage(r, 1), r->slots[1].image->img_p);
}

TEST_F(VorpIconScene, NextSlotWithNothingPendingAnswersMinusOneAndStaysPut) {
    VorpIconRenderer* r = Renderer();
    r->nextSlot = 2;
    EXPECT_EQ(VorpIcon_ProcessNextSlot(r, 0), -1);
    EXPECT_EQ(VorpIcon_ProcessNextSlot(r, 1), -1);
    EXPECT_EQ(r->nextSlot, 2);
    EXPECT_EQ(r->flags, 0);
    EXPECT_EQ(mContext.pendingLoads, 0) << "nothing asked of the loader";
}

// A refused request must not set the in-flight flag, since a later call would then wait for a load
// that was never posted. Both calls return -1 and the slot stays pending, so it can be tried again
// once the context is free.
TEST_F(VorpIconScene, RequestRefusedByABusyContextLeavesTheSlotPendingInsteadOfWaitingForNothing) {
    VorpIconRenderer* r = Renderer();
    VorpIcon_SetSpeciesSlot(r, 1, 3, 0);
    mContext.pendingLoads = MODEL_PENDING_MODEL; // another owner's load is in flight
    EXPECT_EQ(VorpIcon_ProcessNextSlot(r, 0), -1);
    EXPECT_EQ(r->flags, 0);
    EXPECT_EQ(r->slots[1].flags, VORP_SLOT_PENDING);
    EXPECT_EQ(VorpIcon_ProcessNextSlot(r, 1), -1);
    EXPECT_EQ(r->slots[1].flags, VORP_SLOT_PENDING);
}

TEST_F(VorpIconScene, ExhaustedPoolGivesNoRendererAndNoPreview) {
    // Takes every byte the pool still has, so the first allocation made for a renderer or preview
    // fails and null has to come back.
    ASSERT_NE(MainPool_Alloc(static_cast<u32>(MainPool_GetAvailable()), MAIN_POOL_SIDE_LEFT), nullptr);
    EXPECT_EQ(VorpIcon_CreateRenderList(&mContext, 3, kIconWidth, kIconHeight), nullptr);
    EXPECT_EQ(VorpIcon_CreateModelPreview(&mContext, 64, 48, 0, 0, 64, 48, nullptr), nullptr);
}

TEST_F(VorpIconScene, RenderingASlotDrawsIntoItsImageOverItsFillInTwoPasses) {
    VorpIconRenderer* r = Renderer();
    VorpIcon_SetSpeciesSlot(r, 1, 3, 0x0843);
    const u16 frame = gGeoRender.D_80060484;
    const Gfx* start = gGfxBuffer.displayListHead;
    VorpIcon_RenderSlot(r, 1);
    const std::vector<Word> words = ListCapture::Between(start, gGfxBuffer.displayListHead);
    ASSERT_GE(words.size(), 5u);
    const std::vector<Word> target = {{GfxWords::kPipeSync, 0},
                                      {GfxWords::kDepthSourcePixel, 0},
                                      {GfxWords::kDepthImage, reinterpret_cast<uintptr_t>(r->depthImage->img_p)}};
    EXPECT_THAT(std::vector<Word>(words.begin(), words.begin() + 3), ElementsAreArray(target));
    EXPECT_EQ(OfOpcode(words, 0xFF).front().w1, reinterpret_cast<uintptr_t>(r->slots[1].image->img_p));
    // The fill shows the slot's colour with bit 0 cleared, 0x0843 to 0x0842.
    EXPECT_THAT(OfOpcode(words, 0xF7), Contains(Word{GfxWords::kFillColor, GfxWords::FillWord(0x0842)}));
    // The cast keeps the comparison right when the 16-bit counter wraps from 65535 to 0.
    EXPECT_EQ(gGeoRender.D_80060484, static_cast<u16>(frame + 1)) << "one frame for both passes";
}

// The first pass only walks the scene; the model's lists go into the image once, after the fill.
TEST_F(VorpIconScene, ModelListsAreSubmittedOnlyByTheSecondPassAfterTheFill) {
    static Gfx modelList[] = {{GfxWords::kEndList, 0}};
    // Hangs a display list under the model root, so that walking the scene has something to submit
    // and its address can be looked for among the commands.
    GraphNode_AppendChild(mModelRoot, &GeoNode_CreateDisplayList(mNodes, nullptr, 1, modelList)->node);
    VorpIconRenderer* r = Renderer();
    VorpIcon_SetSpeciesSlot(r, 0, 3, 0x0843);
    const Gfx* start = gGfxBuffer.displayListHead;
    VorpIcon_RenderSlot(r, 0);
    const std::vector<Word> words = ListCapture::Between(start, gGfxBuffer.displayListHead);
    std::vector<size_t> calls;
    // One past the last index stands for not found; the ASSERT_LT below rejects it before the
    // order is judged.
    size_t fill = words.size();
    for (size_t i = 0; i < words.size(); i++) {
        // 0xDE is the command that calls another list. One call in total, although the scene is
        // walked twice, proves that the first pass submits nothing.
        if (words[i].w0 >> 24 == 0xDE && words[i].w1 == reinterpret_cast<uintptr_t>(modelList)) {
            calls.push_back(i);
        }
        if (words[i] == Word{GfxWords::kFillColor, GfxWords::FillWord(0x0842)}) {
            fill = i;
        }
    }
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_LT(fill, words.size());
    EXPECT_GT(calls[0], fill);
}

struct RedrawCase {
    const char* name;
    s32 pendingSlot; // -1: none
    s32 redraw;
    bool drawsNow;
    bool marksPending;
};

class VorpIconRedraw : public VorpIconScene, public ::testing::WithParamInterface<RedrawCase> {};

TEST_P(VorpIconRedraw, LastSlotIsRedrawnAtOnceAndAnotherWaitsItsTurn) {
    const RedrawCase& c = GetParam();
    VorpIconRenderer* r = Renderer();
    VorpIcon_SetSpeciesSlot(r, 0, 3, 0x1000);
    VorpIcon_RenderSlot(r, 0);
    // RenderSlot was called directly, so the test itself puts the renderer into the state of a
    // finished slot 0: no longer pending, and recorded as the last one rendered.
    r->slots[0].flags = 0;
    r->lastRenderedSlot = 0;
    if (c.pendingSlot >= 0) {
        r->slots[c.pendingSlot].flags = VORP_SLOT_PENDING;
    }
    const Gfx* start = gGfxBuffer.displayListHead;
    VorpIcon_RedrawSlot(r, c.redraw);
    const std::vector<Word> words = ListCapture::Between(start, gGfxBuffer.displayListHead);
    EXPECT_EQ(!words.empty(), c.drawsNow);
    if (c.drawsNow) {
        EXPECT_EQ(OfOpcode(words, 0xFF).front().w1, reinterpret_cast<uintptr_t>(r->slots[0].image->img_p));
        EXPECT_THAT(OfOpcode(words, 0xF7), Contains(Word{GfxWords::kFillColor, GfxWords::FillWord(0x1000)}));
    }
    EXPECT_EQ((r->slots[c.redraw].flags & VORP_SLOT_PENDING) != 0, c.marksPending || c.pendingSlot == c.redraw);
}

// Slot 0 is the last one rendered and is drawn at once even while slot 2 waits. Slot 1 is only
// marked, and only when nothing else is pending: with slot 2 waiting, the call neither draws nor
// marks it.
INSTANTIATE_TEST_SUITE_P(Cases, VorpIconRedraw,
                         ::testing::Values(RedrawCase{"LastRendered", -1, 0, true, false},
                                           RedrawCase{"LastRenderedWhileAnotherWaits", 2, 0, true, false},
                                           RedrawCase{"Other", -1, 1, false, true},
                                           RedrawCase{"OtherWhileAnotherWaits", 2, 1, false, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(VorpIconScene, RecolouringShiftsOpaquePixelsInTheConsolesOrderAndReportsTheBytes) {
    GfxImage* image = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, 3, 2, MAIN_POOL_SIDE_LEFT);
    u8* pixels = image->img_p;
    // Opaque and transparent pixels are mixed. 0xF801 and 0xF800 are the same red and differ only
    // in bit 0, so they show that this bit alone decides whether a pixel is changed.
    const u16 before[] = {0xF801, 0x0000, 0xF800, 0xFFFF, 0xF801, 0x07C1};
    for (int i = 0; i < 6; i++) {
        PutPixel(pixels, i, before[i]);
    }
    ModelColorVariant variant{};
    variant.hueShift = 120 * 64;
    // Empties the queue of reported ranges, so the single range found below must come from the
    // recolouring.
    Rastra::RenderTargets::Reset();
    VorpIcon_AdjustImageColors(image, variant);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(PixelAt(pixels, i), Color_AdjustRGB5551(before[i], variant)) << i;
    }
    EXPECT_EQ(PixelAt(pixels, 0), 0x07C1) << "red turned green";
    EXPECT_EQ(PixelAt(pixels, 2), 0xF800) << "transparent pixels stay";
    const auto ranges = Rastra::RttQueuedForgetsForTesting();
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].first, reinterpret_cast<uintptr_t>(pixels));
    // Three by two pixels of two bytes make 12 bytes: the reported range covers the image and
    // nothing beyond it.
    EXPECT_EQ(ranges[0].second - ranges[0].first, 12u);
}

struct DpadCase {
    const char* name;
    u16 held;
    s16 dx;
    s16 dy;
    s32 heldAny;
};

class VorpIconDpad : public VorpIconScene, public ::testing::WithParamInterface<DpadCase> {};

// Each direction adds or subtracts 1024 on one axis, and z is not touched. Left and right together
// cancel to 0, yet the result is still 1, because it tells whether a direction is held and not
// whether the model moved. The rotation starts away from zero to show that the change is added.
TEST_P(VorpIconDpad, DirectionsTurnTheModelByAQuarterOfAQuarterTurn) {
    const DpadCase& c = GetParam();
    mController.buttonDown = c.held;
    Vec3s rotation = {100, -200, 300};
    EXPECT_EQ(VorpIcon_HandlePreviewInput(&rotation), c.heldAny);
    EXPECT_EQ(rotation.x, 100 + c.dx);
    EXPECT_EQ(rotation.y, -200 + c.dy);
    EXPECT_EQ(rotation.z, 300);
}

INSTANTIATE_TEST_SUITE_P(Directions, VorpIconDpad,
                         ::testing::Values(DpadCase{"Up", 0x0800, 1024, 0, 1}, DpadCase{"Down", 0x0400, -1024, 0, 1},
                                           DpadCase{"Left", 0x0200, 0, 1024, 1}, DpadCase{"Right", 0x0100, 0, -1024, 1},
                                           DpadCase{"LeftAndRight", 0x0300, 0, 0, 1},
                                           DpadCase{"UpAndLeft", 0x0A00, 1024, 1024, 1},
                                           DpadCase{"OnlyOtherButtons", 0x8000, 0, 0, 0}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(VorpIconScene, HoldingLeftAndRightTurnsNothingButStopsTheSpinForTwoSeconds) {
    VorpModelPreview* p = Preview();
    p->spinSpeed = 256;
    p->scale = 1.5f;
    DisplayObject* object = p->displayObject;
    object->rotation = {0, 4000, 0};
    mController.buttonDown = 0x0300;
    VorpIcon_UpdatePreview(p);
    EXPECT_EQ(object->rotation.y, 4000);
    EXPECT_EQ(p->idleTimer, 120);
    EXPECT_EQ(p->spinSpeed, 0);
    EXPECT_FLOAT_EQ(object->scale.z, 1.5f);

    // The timer set by the last held frame counts down over 120 updates in which the model stands
    // still. The 121st update starts the spin from rest: speed 16, angle 4000 + 16 = 4016.
    mController.buttonDown = 0;
    for (int i = 0; i < 120; i++) {
        VorpIcon_UpdatePreview(p);
    }
    EXPECT_EQ(object->rotation.y, 4000) << "still for 120 frames";
    VorpIcon_UpdatePreview(p);
    EXPECT_EQ(p->spinSpeed, 16);
    EXPECT_EQ(object->rotation.y, 4016);
}

TEST_F(VorpIconScene, IdleSpinAcceleratesToItsFullSpeedAndLevelsTheTilt) {
    VorpModelPreview* p = Preview();
    DisplayObject* object = p->displayObject;
    object->rotation = {-3000, 0, 0};
    p->spinSpeed = 0;
    std::vector<s16> speeds;
    s16 lastX = object->rotation.x;
    for (int frame = 0; frame < 80; frame++) {
        const s16 y = object->rotation.y;
        VorpIcon_AdvancePreviewMotion(p);
        speeds.push_back(p->spinSpeed);
        EXPECT_EQ(static_cast<s16>(object->rotation.y - y), p->spinSpeed);
        const s16 x = object->rotation.x;
        EXPECT_LE(std::abs(x), std::abs(lastX));
        if (lastX != 0) {
            // The tilt shrinks by at least 8 units a frame, or by whatever is left. At 8 a frame,
            // 3000 units would take 375 frames, so levelling within 80 also needs larger steps
            // while the tilt is large.
            EXPECT_GE(std::abs(lastX) - std::abs(x), std::min<int>(8, std::abs(lastX))) << frame;
        }
        lastX = x;
    }
    EXPECT_EQ(speeds[0], 16);
    EXPECT_EQ(speeds[14], 240);
    // The speed grows by 16 a frame and reaches 256 on the sixteenth, index 15, where it stays.
    EXPECT_EQ(speeds[15], 256);
    EXPECT_EQ(speeds.back(), 256) << "no faster than 256";
    EXPECT_EQ(object->rotation.x, 0);
}

TEST_F(VorpIconScene, PreviewWithoutBackgroundFillsItsImage) {
    VorpModelPreview* p = Preview();
    p->fillColor = 0x39CE;
    // The preview draws into whatever target is current, so its own image is set first, and the
    // head is marked afterwards to leave that setup out of the captured words.
    GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, p->colorImage);
    const Gfx* start = gGfxBuffer.displayListHead;
    VorpIcon_DrawPreview(p);
    const std::vector<Word> words = ListCapture::Between(start, gGfxBuffer.displayListHead);
    EXPECT_THAT(OfOpcode(words, 0xF7), Contains(Word{GfxWords::kFillColor, GfxWords::FillWord(0x39CE)}));
    EXPECT_TRUE(OfOpcode(words, 0xE4).empty());
}

// The image height and the texture rectangle commands that must appear for it, in order from the
// top band down.
struct BackgroundCase {
    const char* name;
    s16 height;
    std::vector<Word> rectangles;
};

class VorpIconBackground : public VorpIconScene, public ::testing::WithParamInterface<BackgroundCase> {};

// The background goes down in copy mode in bands of eight rows of the preview's width, 100 pixels of each drawn.
TEST_P(VorpIconBackground, BackgroundIsCopiedInBandsOfEightRows) {
    const BackgroundCase& c = GetParam();
    // Rows lie 128 pixels apart, the width of the preview, although only 100 pixels of each are
    // shown.
    std::vector<u16> background(128 * 96, 0x1234);
    VorpModelPreview* p = Preview(background.data(), c.height);
    GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, p->colorImage);
    const Gfx* start = gGfxBuffer.displayListHead;
    VorpIcon_DrawPreview(p);
    const std::vector<Word> words = ListCapture::Between(start, gGfxBuffer.displayListHead);
    // Copy mode needs the pipeline idle before the switch. Perspective correction is turned off
    // because a flat rectangle has no depth to divide its texture coordinates by.
    const std::vector<Word> head = {{GfxWords::kPipeSync, 0},
                                    {GfxWords::kCycleType, GFX_CYCLE_COPY},
                                    {GfxWords::kRenderMode, 0},
                                    {TextureWords::kTexturePersp, 0}};
    ASSERT_GT(words.size(), head.size());
    EXPECT_THAT(std::vector<Word>(words.begin(), words.begin() + 4), ElementsAreArray(head));
    EXPECT_THAT(OfOpcode(words, 0xE4), ElementsAreArray(c.rectangles));
    const std::vector<Word> images = OfOpcode(words, 0xFD);
    ASSERT_EQ(images.size(), c.rectangles.size());
    for (size_t band = 0; band < images.size(); band++) {
        // Eight rows of 128 pixels are 1024 pixels, or 2048 bytes, so band 2 starts 2048 pixels
        // into the background. Taking 100 as the row length here would skew the picture.
        EXPECT_EQ(images[band].w1, reinterpret_cast<uintptr_t>(background.data() + band * 8 * 128)) << band;
    }
    // The search starts after the four setup words. A pipe sync has to stand right before
    // perspective is turned on again, and the depth fill has to come somewhere after it.
    const auto persp =
        std::find(words.begin() + 4, words.end(), Word{TextureWords::kTexturePersp, TextureWords::kPerspOn});
    ASSERT_NE(persp, words.end());
    EXPECT_EQ(*(persp - 1), (Word{GfxWords::kPipeSync, 0}));
    EXPECT_THAT(std::vector<Word>(persp, words.end()), Contains(Word{GfxWords::kFillColor, GfxWords::kFarthestDepth}))
        << "the depth under the background is cleared";
}

// The upper word of a rectangle that ends at x 99, in quarter pixels. Copy mode bounds are
// inclusive, so 0 to 99 gives 100 pixels and a band of eight rows ends at row 7: BandRect(7) holds
// 99 * 4 = 396 and 7 * 4 = 28.
constexpr uintptr_t BandRect(u32 bottom) {
    return GfxWords::kTexRect | (99u * 4) << 12 | bottom * 4;
}

// A height of 20 splits into 8 + 8 + 4, so its last band runs from row 16 to 19. A height of 3
// gives one band that ends at row 2; no band may reach past the image.
INSTANTIATE_TEST_SUITE_P(
    Heights, VorpIconBackground,
    ::testing::Values(BackgroundCase{"WholeBands", 16, {{BandRect(7), 0}, {BandRect(15), 8 * 4}}},
                      BackgroundCase{
                          "ShortLastBand", 20, {{BandRect(7), 0}, {BandRect(15), 8 * 4}, {BandRect(19), 16 * 4}}},
                      BackgroundCase{"OneShortBand", 3, {{BandRect(2), 0}}}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
