/*
 * Exercises display objects from attachment to clearing, the colour variant derived from a
 * nickname, and the step-by-step model load of a battle side. An object is attached hidden under
 * one of two roots, shown when a model is initialised on it and hidden again when it is cleared.
 * The tests share the renderer's global state and a species table, which they fill with raw bytes
 * and host pointers, so the fixture zeroes that table afterwards. The last test runs inside the
 * game's thread scheduling, because there the load has to wait for a graphics task to finish.
 */
#include "fakes/GameFrameFixture.h"
#include "fakes/SceneGraphFixture.h"
#include "fakes/Watchdog.h"
#include "game/models/display_object_textures.h"
#include "game/models/model_loader.h"
#include "game/models/model_renderer.h"
#include "game/records/session_context.h"
#include "game/records/tobik_data.h"
#include "game/runtime/scheduler.h"

#include <algorithm>
#include <cstring>

using namespace SceneTesting;

namespace {

class DisplayObjectTest : public SceneTest {
protected:
    // The table may hold addresses and hue ranges written by the test that just ran. It is zeroed
    // here so that the next test starts without recorded names.
    void TearDown() override {
        std::memset(D_80064C5C, 0, sizeof D_80064C5C);
        SceneTest::TearDown();
    }

    static std::vector<GraphNode*> RootChildren(GraphNode* root) { return Children(root); }
};

TEST_F(DisplayObjectTest, AttachPutsTheHiddenObjectUnderItsRoot) {
    ModelRenderer_InitDisplayRoots();
    DisplayObject primary{};
    DisplayObject secondary{};
    // The slot and type start nonzero so that the checks below prove that attaching resets them.
    primary.effectSlot = 7;
    primary.objectType = 12;
    ModelRenderer_AttachDisplayObject(&primary);
    ModelRenderer_AttachSecondaryDisplayObject(&secondary);
    EXPECT_EQ(RootChildren(&gModelRenderer.D_800AD1D0), std::vector<GraphNode*>{&primary.node});
    EXPECT_EQ(RootChildren(&gModelRenderer.D_800AD1E8), std::vector<GraphNode*>{&secondary.node});
    EXPECT_EQ(primary.node.type, GEO_NODE_DISPLAY_OBJECT);
    EXPECT_EQ(primary.effectSlot, 0);
    EXPECT_EQ(primary.objectType, 0);
    EXPECT_EQ(primary.node.flags & GEO_FLAG_ENABLED, 0);
    EXPECT_EQ(primary.scale.x, 1.0f);
    EXPECT_EQ(primary.position.y, D_80060450.y) << "the game's zero vector";
}

struct RenderFlagCase {
    u8 before;
    u8 after;
};

TEST_F(DisplayObjectTest, InitShowsTheModelWithFreshStateAndKeepsTwoRenderFlags) {
    // Every case fits (before & 0x91) | 0x60: bits 0x60 come out set, bits 0x0E come out clear,
    // and the rest carry over. So 0xFF gives 0xF1 and 0x10 gives 0x70.
    const RenderFlagCase cases[] = {{0x00, 0x60}, {0xFF, 0xF1}, {0x10, 0x70}, {0x0E, 0x60}};
    for (const RenderFlagCase& c : cases) {
        SCOPED_TRACE(c.before);
        DisplayObject object{};
        ModelRenderer_AttachDisplayObject(&object);
        object.node.renderFlags = c.before;
        // These three values differ from the fresh state, so the checks after the call show a real
        // reset and not leftover zeros.
        object.alpha = 3;
        object.textureMode = 2;
        object.transformAnim.animationId = 4;
        GraphNode model{};
        GeoNode_CreateContainer(nullptr, &model);
        Model_InitDisplayObject(&object, 5, 0, &model);
        EXPECT_EQ(object.node.renderFlags, c.after);
        EXPECT_EQ(object.node.children, &model);
        EXPECT_EQ(object.rootId, 5);
        EXPECT_EQ(object.alpha, 255);
        EXPECT_EQ(object.textureMode, 0);
        EXPECT_EQ(object.fogColor, 0xFFFFFF00u);
        EXPECT_EQ(object.textureTint, 0xFFFFFF00u);
        EXPECT_EQ(object.transformAnim.animationId, -1);
        EXPECT_EQ(object.eventTrack.trackId, -1);
        EXPECT_NE(object.node.flags & GEO_FLAG_ENABLED, 0);
        // Clearing takes the model off the object as well as hiding it, so the object no longer
        // points at a model that goes out of scope with this pass.
        ModelRenderer_ClearDisplayObject(&object);
        EXPECT_EQ(object.node.children, nullptr);
        EXPECT_EQ(object.node.flags & GEO_FLAG_ENABLED, 0);
    }
}

TEST_F(DisplayObjectTest, OnlyACreatureModelResetsTheObjectsSlot) {
    DisplayObject object{};
    ModelRenderer_AttachDisplayObject(&object);
    GraphNode model{};
    gModelRenderer.D_800AFB30[0] = 3;
    Model_InitDisplayObject(&object, 0, 0, &model);
    EXPECT_EQ(gModelRenderer.D_800AFB30[0], 3);
    ModelRenderer_ClearDisplayObject(&object);
    // Only the third argument changes between the two calls. With 0 the slot's entry keeps its 3;
    // with 25 it is reset to 0.
    Model_InitDisplayObject(&object, 0, 25, &model);
    EXPECT_EQ(gModelRenderer.D_800AFB30[0], 0);
}

TEST_F(DisplayObjectTest, MaterialSettersFillTheirFields) {
    DisplayObject object{};
    // The four bytes are packed with the first one highest, giving 0x12345678.
    Model_SetMaterialColor(&object, 0x12, 0x34, 0x56, 0x78);
    Model_SetMaterialAlpha(&object, 128);
    Model_SetMaterialTextureMode(&object, 1);
    EXPECT_EQ(object.fogColor, 0x12345678u);
    EXPECT_EQ(object.alpha, 128);
    EXPECT_EQ(object.textureMode, 1);
}

// The names are raw character bytes without a terminator; the zero-filled record they are copied
// into supplies it. lo and hi bound the species' hue range, and hue is the expected shift, in
// 64ths of their unit.
struct VariantCase {
    const char* name;
    u16 otId;
    std::vector<u8> nickname;
    std::vector<u8> otName;
    s16 lo, hi;
    s16 hue;
};

TEST_F(DisplayObjectTest, NicknameVariantPicksAHueInTheSpeciesRange) {
    // Species 4's name: a katakana that folds to its hiragana look-alike, then one more character.
    static const u8 kName[] = {0xA5, 0xEA, 0xA5, 0xA2, 0};
    const uint64_t address = reinterpret_cast<uintptr_t>(kName);
    // The record index is the species number minus one, and the name pointer sits at byte 8 as a
    // full 64-bit host address. The array is static, so that address stays valid for as long as
    // the table holds it.
    std::memcpy(&D_80064C5C[3][8], &address, sizeof address);
    // The two bytes of otId and all bytes of both names are added modulo 256. In the fourth case 1
    // + 2 + 0xA4 + 0xA2 + 0x41 = 394 leaves 138, so the hue is 640 + 640 * 138 / 255 = 986. In the
    // falling range the offset is -346.35, cut to -346, so 1280 - 346 = 934. The first nickname
    // equals the species name after folding, so it gets no shift.
    const VariantCase cases[] = {
        {"the species' own name", 0x1234, {0xA4, 0xEA, 0xA5, 0xA2}, {0x41}, 10, 20, 0},
        {"a sum of 0 gives lo", 0, {0x80, 0x80}, {}, 10, 20, 640},
        {"a sum of 255 gives hi", 0x00FF, {0x80, 0x80}, {}, 10, 20, 1280},
        {"between", 0x0102, {0xA4, 0xA2}, {0x41}, 10, 20, 986},
        {"a falling range truncates toward 0", 0x0102, {0xA4, 0xA2}, {0x41}, 20, 10, 934},
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::memcpy(&D_80064C5C[3][28], &c.lo, 2);
        std::memcpy(&D_80064C5C[3][30], &c.hi, 2);
        BattleCrin crin{};
        crin.species.id = 4;
        crin.otId = c.otId;
        std::copy(c.nickname.begin(), c.nickname.end(), crin.nickname);
        std::copy(c.otName.begin(), c.otName.end(), crin.otName);
        ModelColorVariant variant;
        // All bits start set so that a shift the function failed to write would not read as 0.
        variant.raw = 0xFFFFFFFF;
        EXPECT_EQ(Model_ComputeNicknameColorVariant(&variant, &crin), &variant);
        EXPECT_EQ(variant.hueShift, c.hue);
        EXPECT_EQ(variant.saturationShift, 0);
        EXPECT_EQ(variant.valueShift, 0);
    }
}

TEST_F(DisplayObjectTest, SpeciesNameFoldsLookAlikeKatakana) {
    static const u8 kName[] = {0xA5, 0xD8, 0xA5, 0xD9, 0xA5, 0xA2, 0};
    const uint64_t address = reinterpret_cast<uintptr_t>(kName);
    std::memcpy(&D_80064C5C[0][8], &address, sizeof address);
    char out[16];
    Text_CopySpeciesName(out, 1);
    // The first two characters change their lead byte from 0xA5 to 0xA4, while 0xA5 0xA2 must stay
    // as it is: only some characters are folded.
    EXPECT_STREQ(out, "\xA4\xD8\xA4\xD9\xA5\xA2");
    Text_CopySpeciesName(out, 0);
    EXPECT_STREQ(out, "");
    Text_CopySpeciesName(out, 2); // no name recorded
    EXPECT_STREQ(out, "");
}

struct SideCase {
    u8 before;
    u8 after;
    bool stored;
};

TEST_F(DisplayObjectTest, SideLoadActsOnlyWhenAskedAndNotRunning) {
    // Bit 0x80 asks for a load and bit 0x40 marks one as running, which makes the call do nothing.
    // 0x80 alone starts a load and adds 0x40. With 0x20 also set, the loaded model is stored and
    // both 0x80 and 0x20 are cleared, so 0xA3 ends as 0x03. The low bits pass through unchanged.
    const SideCase cases[] = {{0xC0, 0xC0, false}, {0x00, 0x00, false}, {0x80, 0xC0, false}, {0x8F, 0xCF, false},
                              {0xA0, 0x00, true},  {0xA3, 0x03, true},  {0xE0, 0xE0, false}};
    for (const SideCase& c : cases) {
        SCOPED_TRACE(c.before);
        ModelLoadContext ctx{};
        ctx.flags = MODEL_CONTEXT_DOUBLE_BUFFERED;
        // The context's own address serves as a distinct non-null pointer; the test only compares
        // it.
        ctx.loadedModel = reinterpret_cast<ModelLoadResult*>(&ctx);
        BattleSide side{};
        side.modelLoadContext = &ctx;
        side.modelFlags = c.before;
        side.displayModel = 25;
        BattleSide_RequestModelLoad(&side);
        EXPECT_EQ(side.modelFlags, c.after);
        EXPECT_EQ(side.loadedModel, c.stored ? ctx.loadedModel : nullptr);
    }
}

// One console thread runs at a time: a wait for the frame that does not go through the OS would keep the
// scheduler and the task pump from ever finishing it.
class SideLoadWaitTest : public FrameTesting::FrameTest {};

TEST_F(SideLoadWaitTest, WaitsForAPendingFrameThroughTheOs) {
    Fakes::Watchdog watchdog("side model load behind a pending frame");
    SchedTask gfx{};
    gfx.task.t.type = M_GFXTASK;
    gfx.task.t.data_ptr = reinterpret_cast<u64*>(0x1000);
    port_osCreateMesgQueue(&gfx.queue, &gfx.mesg, 1);
    ModelLoadContext ctx{};
    BattleSide side{};
    side.modelLoadContext = &ctx;
    side.modelFlags = 0x80;
    // Both flags start at the opposite of what is expected, so the test fails if the game function
    // never runs.
    bool pendingBefore = false;
    bool pendingAfter = true;
    RunGame([&] {
        Sched_SubmitTask(&gfx, 0);
        pendingBefore = Sched_IsGfxTaskPending() != 0;
        // The graphics task submitted above is still pending here. The request has to let it
        // finish before it returns, which is why the task is no longer pending on the next line.
        BattleSide_RequestModelLoad(&side);
        pendingAfter = Sched_IsGfxTaskPending() != 0;
    });
    EXPECT_TRUE(pendingBefore);
    EXPECT_FALSE(pendingAfter);
    EXPECT_EQ(side.modelFlags, 0xC0);
    EXPECT_FALSE(Draws().empty());
}

} // namespace
