/*
 * Feeds the slot model renderer a tiny three-vertex template through the global D_80075A68 and
 * compares the display list words it emits with exact values. A hooked render is imitated by
 * opening it with ModelAnim_UpdateDisplayObjectAnimation, making draw calls, and closing it with
 * ModelAnim_FinalizeDisplayObjectAnimation. The progress of a slot sits in gModelRenderer and the
 * frame number in gGeoRender, both shared by the whole process, so tests set or reset what they
 * depend on. The last test reaches the same renderer through a scene graph and a flame callback.
 */
#include "fakes/SceneGraphFixture.h"
#include "fakes/StderrCapture.h"
#include "game/models/model_renderer.h"
#include "game/models/model_renderer_callbacks.h"
#include "port/gfx/gfx_translate.h"

#include <array>
#include <cstring>

using namespace SceneTesting;

namespace {

// A three-vertex flame whose vertices all follow the slot's matrix.
struct SlotTemplate {
    std::array<Vtx_t, 3> vertices{};
    std::array<s16, 3> triangles{0, 1, 2};
    std::array<s16, 6> neighbors{-1, -1, -1};
    std::array<s16, 3> labels{0, 0, 0};
    std::array<s16, 3> remap{0, 1, 2};
    // A display list holding just the end command, which gives the renderer a real address to
    // branch to without drawing anything.
    std::array<Gfx, 1> list{{{0xDF000000, 0}}};

    // The result holds raw addresses into this object's arrays, so the template must stay in place
    // for as long as the segment is used. The vertices end up at (0,0,0), (10,0,0) and (0,10,0).
    // vertexCount changes the count alone; the array keeps its three entries.
    ModelSegment Segment(u16 vertexCount = 3) {
        vertices[1].ob[0] = 10;
        vertices[2].ob[1] = 10;
        return {1,
                1,
                vertexCount,
                1,
                reinterpret_cast<uintptr_t>(triangles.data()),
                reinterpret_cast<uintptr_t>(neighbors.data()),
                reinterpret_cast<uintptr_t>(labels.data()),
                reinterpret_cast<uintptr_t>(remap.data()),
                reinterpret_cast<uintptr_t>(vertices.data()),
                reinterpret_cast<uintptr_t>(list.data())};
    }
};

class SlotModelTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // The template global is saved before it is replaced, because it would otherwise keep
        // pointing into this fixture after the test.
        mSaved = D_80075A68;
        D_80075A68 = mTemplate.Segment();
        GeoRender_InitMatrixStack();
        mObject = GeoNode_CreateModelPart(mNodes, nullptr, 4, &mZero, &mNoTurn, &mUnit);
        // The draw and colour functions take only a list pointer, so this global is how they learn
        // which object is being rendered.
        gGeoRender.D_8006049C = mObject;
    }
    void TearDown() override {
        D_80075A68 = mSaved;
        SceneTest::TearDown();
    }

    // One hooked render of the object with `calls` flame lists in it; the lists written.
    std::vector<std::vector<Words>> HookedRender(int calls) {
        // effectSlot is read from the object at both ends of the render, so a test changes it
        // before calling, not between the calls.
        ModelAnim_UpdateDisplayObjectAnimation(mObject->effectSlot);
        std::vector<std::vector<Words>> lists;
        for (int i = 0; i < calls; i++) {
            std::array<Gfx, 40> list{};
            // The returned pointer is one past the last command written. A call that draws nothing
            // returns the start of the list, which becomes an empty entry.
            Gfx* end = ModelRenderer_DrawSlotModel(list.data());
            std::vector<Words> words;
            for (Gfx* g = list.data(); g < end; g++) {
                words.emplace_back(g->w0, g->w1);
            }
            lists.push_back(words);
        }
        // A slot's progress moves in this bracket and not in the draw calls: HookedRender(0)
        // advances it too.
        ModelAnim_FinalizeDisplayObjectAnimation(mObject->effectSlot, mObject->objectType);
        return lists;
    }

    SlotTemplate mTemplate;
    ModelSegment mSaved{};
    DisplayObject* mObject = nullptr;
    Vec3f mZero = {0, 0, 0};
    Vec3s mNoTurn = {0, 0, 0};
    Vec3f mUnit = {1, 1, 1};
};

TEST_F(SlotModelTest, SlotIsReadyFromTheThirdHookedRender) {
    ModelRenderer_ResetSlot(0);
    EXPECT_EQ(ModelRenderer_IsSlotModelReady(4), 1) << "sides past the slots are always ready";
    std::vector<s32> ready;
    for (int render = 0; render < 4; render++) {
        // Readiness is sampled before each render and once after the last, so the five values
        // stand for 0, 1, 2, 3 and 4 finished renders. The change to 1 at the fourth value
        // therefore belongs to the third render.
        ready.push_back(ModelRenderer_IsSlotModelReady(0));
        HookedRender(0);
    }
    ready.push_back(ModelRenderer_IsSlotModelReady(0));
    EXPECT_EQ(ready, (std::vector<s32>{0, 0, 0, 1, 1}));
    EXPECT_EQ(ModelRenderer_IsSlotModelReady(4), 1);
    EXPECT_EQ(gModelRenderer.D_800AFB26, 4);
}

TEST_F(SlotModelTest, ObjectOutsideTheSlotsDrawsAndAdvancesNothing) {
    mObject->effectSlot = 5;
    const std::vector<std::vector<Words>> lists = HookedRender(2);
    EXPECT_TRUE(lists[0].empty());
    EXPECT_TRUE(lists[1].empty());
    EXPECT_EQ(gModelRenderer.D_800AFB30[0], 0);
    EXPECT_EQ(gModelRenderer.D_800AFB30[1], 0);
    // This counts the draw calls accepted in one render: it reaches 3 for an object in slot 0,
    // while calls from slot 5 leave it at 0.
    EXPECT_EQ(gModelRenderer.D_800AFB28, 0);
}

TEST_F(SlotModelTest, ResettingSlotTwoResetsSlotZerosStateButKeepsItsModels) {
    HookedRender(1); // sets model 0 up
    ASSERT_EQ(gModelRenderer.D_800B0338[0][0].model.isActive, 1);
    // A value that one render would not leave, so that the reset to 0 below is visible.
    gModelRenderer.D_800AFB30[0] = 3;
    // Slot 2 shares the state entry of slot 0, so its reset clears D_800AFB30[0]. Clearing the
    // models takes a reset of slot 0 itself.
    ModelRenderer_ResetSlot(2);
    EXPECT_EQ(gModelRenderer.D_800AFB30[0], 0);
    EXPECT_EQ(gModelRenderer.D_800B0338[0][0].model.isActive, 1);
    ModelRenderer_ResetSlot(0);
    EXPECT_EQ(gModelRenderer.D_800B0338[0][0].model.isActive, 0);
}

TEST_F(SlotModelTest, DefaultEnvironmentRedStepsDownOverEightFrames) {
    std::vector<u32> reds;
    // Red is 180 - 10 * (frame % 8): frame 3 gives 150, frame 7 gives 110, and the ninth pass,
    // frame 8, is back at 180.
    for (u16 frame = 0; frame < 9; frame++) {
        gGeoRender.D_80060484 = frame;
        std::array<Gfx, 4> list{};
        Gfx* end = ModelRenderer_SetSlotModelColor(list.data());
        ASSERT_EQ(end - list.data(), 2);
        EXPECT_EQ(list[1].w0, 0xFB000000u);
        // The colour is packed with red in the top byte, so the shift leaves red alone.
        reds.push_back(static_cast<u32>(list[1].w1 >> 24));
    }
    EXPECT_EQ(reds, (std::vector<u32>{180, 170, 160, 150, 140, 130, 120, 110, 180}));
}

TEST_F(SlotModelTest, TypeColourTables) {
    struct Case {
        s16 type;
        std::vector<Words> tail; // after the material call
        uintptr_t material;
    };
    const Case cases[] = {
        {126, {{0xFB000000, 0xFF200000}, {0xFA00FFFF, 0xFFFF05FF}}, SLOT_MODEL_MATERIAL_DL_ADDR},
        {146, {{0xFB000000, 0xFF200000}}, SLOT_MODEL_BLUE_MATERIAL_DL_ADDR},
    };
    for (const Case& c : cases) {
        mObject->objectType = c.type;
        std::array<Gfx, 4> list{};
        Gfx* end = ModelRenderer_SetSlotModelColor(list.data());
        std::vector<Words> words;
        // Starts at 1 because command 0, the material call, is checked separately below against
        // the translated address.
        for (Gfx* g = list.data() + 1; g < end; g++) {
            words.emplace_back(g->w0, g->w1);
        }
        EXPECT_EQ(list[0].w0, 0xDE000000u);
        EXPECT_EQ(list[0].w1, reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(c.material)));
        EXPECT_EQ(words, c.tail) << c.type;
    }
}

TEST_F(SlotModelTest, ThreeFlameCallsFillModelsInOrderAndAFourthIsRefused) {
    ModelRenderer_ResetSlot(0);
    Fakes::StderrCapture err;
    // One call more than a slot has models, all inside one render, so the fourth meets a full
    // slot.
    const std::vector<std::vector<Words>> setUp = HookedRender(4);
    for (int m = 0; m < 3; m++) {
        EXPECT_EQ(gModelRenderer.D_800B0338[0][m].model.isActive, 1) << m;
        EXPECT_TRUE(setUp[static_cast<size_t>(m)].empty()) << "set-up renders draw nothing";
    }
    EXPECT_EQ(gModelRenderer.D_800AFB28, 3);
    EXPECT_EQ(err.Count("[geo] slot models: a call past the third in one object's render is ignored\n"), 1u);

    // Frame 2 fixes the environment red at 180 - 20 = 160, the 0xA0 at the front of words[2]
    // below.
    gGeoRender.D_80060484 = 2;
    // The call count still reads 3 from the previous render, yet calls are accepted again: opening
    // a render starts the count over.
    const std::vector<std::vector<Words>> drawn = HookedRender(3);
    ASSERT_EQ(drawn[1].size(), 9u);
    const std::vector<Words>& words = drawn[1];
    EXPECT_EQ(words[0], Words(0xDA380002, reinterpret_cast<uintptr_t>(Port_GfxPrepareMtx(&gIdentityMtx))));
    EXPECT_EQ(words[2], Words(0xFB000000, 0xA0200000));
    // Offset 0x38 is 14 * 4, so this points segment 14 at the vertices of this model.
    EXPECT_EQ(words[3].first, 0xDB060038u);
    EXPECT_EQ(words[4], Words(0xDA380000, reinterpret_cast<uintptr_t>(&gModelVertex.D_800B35C8)));
    EXPECT_EQ(words[5], Words(0xDE000000, reinterpret_cast<uintptr_t>(mTemplate.list.data())));
    // The matrix commands at words 0 and 4 each push, so two pops of 64 bytes, one matrix each,
    // bring the stack back to where it was.
    EXPECT_EQ(words[6], Words(0xD8380002, 64));
    EXPECT_EQ(words[7], Words(0xD8380002, 64));
    EXPECT_EQ(words[8], Words(0xDE000000, reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(SLOT_MODEL_END_DL_ADDR))));
    // The vertices come from the frame's arena, moved by the slot's matrix.
    const auto* vertices = reinterpret_cast<const Vtx*>(words[3].second);
    // The template has 10 here, so 100 shows that the transformed copy is drawn and not the
    // template's own vertices.
    EXPECT_EQ(vertices[1].v.ob[0], 100);
}

TEST_F(SlotModelTest, MirrorObjectRedrawsTheSlotWithoutUpdating) {
    HookedRender(1);
    HookedRender(1);
    mObject->effectSlot = 2;
    // Placed elsewhere, the mirror would move the slot's vertices if it updated them.
    gGeoRender.D_800AB460.mtx[0].mf[3][0] = 50.0f;
    const TarvelModelSlot before = gModelRenderer.D_800B0338[0][0];
    // Cleared by hand because the next call is made outside a hooked render, which would otherwise
    // have done it.
    gModelRenderer.D_800AFB28 = 0;
    ModelRenderer_UpdateSlotVertices();
    EXPECT_EQ(std::memcmp(&before, &gModelRenderer.D_800B0338[0][0], sizeof before), 0);
    const std::vector<std::vector<Words>> lists = HookedRender(1);
    // Five commands instead of the nine of an object in slot 0: the segment and the model's list
    // come at 2 and 3 rather than 3 and 5.
    ASSERT_EQ(lists[0].size(), 5u);
    EXPECT_EQ(lists[0][2].first, 0xDB060038u);
    EXPECT_EQ(lists[0][3], Words(0xDE000000, reinterpret_cast<uintptr_t>(mTemplate.list.data())));
    EXPECT_EQ(gModelRenderer.D_800AFB30[0], 2) << "slot 2 advances no state";
}

TEST_F(SlotModelTest, TypeOneFortySixIsSetUpFromItsOwnTemplate) {
    const ModelSegment saved = D_80075C10;
    SlotTemplate own;
    D_80075C10 = own.Segment();
    // The type marks the template: 5 for this one, 1 for the fixture's, so the model built shows
    // which one it was copied from.
    D_80075C10.type = 5;
    for (s16 type : {s16{146}, s16{126}}) {
        SCOPED_TRACE(type);
        mObject->objectType = type;
        // A model that is already set up is not built again, so the second type needs a cleared
        // slot to show its own template.
        ModelRenderer_ResetSlot(0);
        HookedRender(1);
        EXPECT_EQ(gModelRenderer.D_800B0338[0][0].model.segment.type, type == 146 ? 5 : 1);
    }
    // TearDown restores only D_80075A68. This global points into a local, so it has to be put back
    // before the test returns.
    D_80075C10 = saved;
}

TEST_F(SlotModelTest, TemplateLargerThanASlotIsRefused) {
    // Real storage for all twelve vertices, so that the count given to the renderer matches the
    // memory behind it.
    std::array<Vtx_t, 12> many{};
    D_80075A68.vertexCount = 12;
    D_80075A68.vertexSegment = reinterpret_cast<uintptr_t>(many.data());
    Fakes::StderrCapture err;
    HookedRender(1);
    EXPECT_EQ(gModelRenderer.D_800B0338[0][0].model.isActive, 0);
    EXPECT_TRUE(err.Contains("[geo] slot models: a template of 12 vertices does not fit a slot of 10"));
    // A model that had been set up would draw on its second render, so an empty list here shows
    // the refusal lasts.
    EXPECT_TRUE(HookedRender(1)[0].empty());
}

} // namespace

namespace {

// A hooked scene: a scene root that asks for the slot hooks, the primary display root, one creature object and a
// flame node in its model.
TEST_F(SlotModelTest, FlameUnderAHookedObjectIsSetUpThenDrawnFromTheSecondRender) {
    std::array<u32, 16> words{};
    for (u32 i = 0; i < 16; i++) {
        // Each word differs, so the address found in the list tells which entry the callback
        // picked.
        words[i] = 0x06000000u + i;
    }
    GeoType3Node* scene = GeoNode_CreateType3(mNodes, nullptr, -1);
    ModelRenderer_InitDisplayRoots();
    GraphNode_AppendChild(&scene->node, &gModelRenderer.D_800AD1D0);
    DisplayObject object{};
    ModelRenderer_AttachDisplayObject(&object);
    GeoDisplayListNode* flame = GeoNode_CreateDisplayList(mNodes, nullptr, 1, nullptr);
    GeoNode_SetCallback(&flame->node, reinterpret_cast<uintptr_t>(&ModelCallback_FlameTexture), words.data());
    Model_InitDisplayObject(&object, 0, 4, &flame->node);

    std::vector<size_t> listLengths;
    std::vector<s32> ready;
    for (int render = 0; render < 3; render++) {
        Gfx_DiscardDisplayList();
        Geo_RenderRootNode(&scene->node);
        size_t n = 0;
        // Counts the commands in front of the end marker, so the marker itself is not part of the
        // length.
        while (flame->displayList[n].w0 != 0xDF000000) {
            n++;
        }
        listLengths.push_back(n);
        ready.push_back(ModelRenderer_IsSlotModelReady(0));
    }
    // The texture block alone while the model is set up, then the block and the slot model's nine commands.
    EXPECT_EQ(listLengths, (std::vector<size_t>{7, 16, 16}));
    EXPECT_EQ(ready, (std::vector<s32>{0, 0, 1}));
    EXPECT_EQ(flame->displayList[0].w0, 0xFD700000u);
    // The texture is chosen by the low three bits of the frame, after two leading words: frame 3
    // would give words[5].
    EXPECT_EQ(flame->displayList[0].w1, words[2 + (gGeoRender.D_80060484 & 7)])
        << "slot model 0 is the first of the render";
}

} // namespace
