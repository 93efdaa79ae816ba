/*
 * Runs the scene graph's render handlers on small hand-built trees and compares the display-list
 * commands they append. A test builds nodes from mNodes, notes gGfxBuffer.displayListHead, calls a
 * handler and reads back the words written since. Drawing by layer has two stages:
 * GeoRender_SubmitLayerDisplayList queues entries on the open list, and GeoRender_DrawModelLayers
 * turns the queue into commands. Both depend on gGeoRender, the shared record of the current
 * object, list, matrix, colour and combiner, so tests set its fields before they call. The later
 * fixtures cover anchors, camera overlays and the culling of lists outside the 4:3 view.
 */
#include "fakes/SceneGraphFixture.h"

#include "fakes/StderrCapture.h"

#include <algorithm>
#include <cstring>

using namespace SceneTesting;

namespace {

// Command word of a display-list call that returns to its caller. A branch without return is
// 0xDE010000 and does not match, so counts built on this word see calls alone.
constexpr uintptr_t kGeoCallList = 0xDE000000;

Vec3f kGeoZero = {0, 0, 0};
Vec3s kGeoNoTurn = {0, 0, 0};
Vec3f kGeoUnit = {1, 1, 1};

// Base fixture for the tests here. It fills the render tables with predictable values and offers
// helpers to open a layer pass, read its queue and count calls.
class GeoRenderTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        for (int f = 0; f < 4; f++) {
            for (int l = 0; l < GEO_LAYER_COUNT; l++) {
                // Cells differ by row and layer, so a test can tell which one was read: row 3,
                // layer 7 holds 0x100000 + 0x3000 + 0x70 = 0x103070.
                D_800604A4[f][l] = 0x1000u * static_cast<u32>(f) + 0x10u * static_cast<u32>(l) + 0x100000u;
            }
        }
        for (int m = 0; m < GEO_COMBINE_MODES; m++) {
            for (int k = 0; k < 16; k++) {
                // Row m holds m to m + 15, so two neighbouring rows differ in each selector.
                D_80060534[m][k] = static_cast<u8>(m + k);
            }
        }
        // Texels in one 64-bit word of texture memory at 4, 8, 16 and 32 bits a texel.
        // GeoRenderTextures relies on these values: a width that is a multiple of its granule
        // fills whole words.
        const s16 granules[4] = {16, 8, 4, 2};
        std::memcpy(D_80060624, granules, sizeof granules);
    }

    // Makes a part at the origin, without turn and at unit scale, so that position and fade in a
    // test come from what the test sets afterwards.
    DisplayObject* Object() { return GeoNode_CreateModelPart(mNodes, nullptr, 1, &kGeoZero, &kGeoNoTurn, &kGeoUnit); }

    // A layer pass as the list handler opens it, for tests that submit by hand.
    GeoLayerListNode* OpenPass(s16 flags = 0) {
        GeoLayerListNode* list = GeoNode_CreatePerspective(mNodes, nullptr, flags);
        gGeoRender.D_800AB240 = MainPool_AllocState(16 * 1024, MAIN_POOL_SIDE_LEFT);
        // The submit call takes no list argument. This pointer is what sends its entries to the
        // list returned here, so a pass must be opened before anything is submitted by hand.
        gGeoRender.D_80060494 = list;
        GeoRender_InitMatrixStack();
        return list;
    }

    // Copies one layer's chain into a vector, in link order, so that a test can check the length
    // before it indexes. An empty layer gives an empty vector.
    static std::vector<GeoLayerEntry*> Layer(GeoLayerListNode* list, int layer) {
        std::vector<GeoLayerEntry*> out;
        for (GeoLayerEntry* e = list->layerHead[layer]; e != nullptr; e = e->next) {
            out.push_back(e);
        }
        return out;
    }

    // Matches calls by address and not by content. Two arrays with the same commands are counted
    // apart, which the culling tests use.
    static size_t CountCalls(const std::vector<Words>& words, const void* list) {
        return static_cast<size_t>(
            std::count(words.begin(), words.end(), Words{kGeoCallList, reinterpret_cast<uintptr_t>(list)}));
    }
};

// The mode is set to 3 first because a zero at the end would otherwise prove nothing. The reset
// has to happen even when the root is switched off and no command is written.
TEST_F(GeoRenderTest, DisabledRootAppendsNothingAndStillResetsTheMode) {
    GraphNode* root = GeoNode_CreateContainer(mNodes, nullptr);
    root->flags = 0;
    GeoRender_SetMode(3);
    const Gfx* start = gGfxBuffer.displayListHead;
    Geo_RenderRootNode(root);
    EXPECT_TRUE(Since(start).empty());
    EXPECT_EQ(gGeoRender.D_80060480, 0u);
}

// Compares the whole sequence, so an added, dropped or reordered command fails. The container has
// no children, which leaves just the commands the root writes itself.
TEST_F(GeoRenderTest, RootStartsWithTheRenderStateDefaults) {
    GraphNode* root = GeoNode_CreateContainer(mNodes, nullptr);
    const Gfx* start = gGfxBuffer.displayListHead;
    Geo_RenderRootNode(root);
    const std::vector<Words> expected = {{0xE7000000, 0},          {0xE3000F00, 0},          {0xE3001001, 0},
                                         {0xE3000D01, 0},          {0xE3000C00, 0x00080000}, {0xE3001201, 0x00002000},
                                         {0xE3001402, 0x00000C00}, {0xE3001700, 0},          {0xE2001E01, 0},
                                         {0xE3001801, 0},          {0xE3001A01, 0}};
    EXPECT_EQ(Since(start), expected);
}

struct GeoFogCase {
    s16 near, far;
    uintptr_t word;
};

class GeoRenderFog : public GeoRenderTest, public ::testing::WithParamInterface<GeoFogCase> {};

// The first command packs two values cut to 16 bits: 128000 / (far - near) in the upper half and
// (500 - near) * 256 / (far - near) in the lower. For 996 and 1000 these are 32000 = 0x7D00 and
// -31744 = 0x8400.
TEST_P(GeoRenderFog, FogWordFromNearAndFar) {
    const GeoFogCase c = GetParam();
    GeoFogNode* fog = GeoNode_CreateFog(mNodes, nullptr, c.near, c.far, 1, 2, 3, 4);
    const Gfx* start = gGfxBuffer.displayListHead;
    GeoRender_SetFog(&fog->node);
    const std::vector<Words> words = Since(start);
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[0], (Words{0xDB080000, c.word}));
    // Switches fog on in the geometry mode. The mask 0xFFFFFF keeps the bits that are already set.
    EXPECT_EQ(words[1], (Words{0xD9FFFFFF, 0x00010000}));
    EXPECT_EQ(words[2], (Words{0xF8000000, 0x01020304}));
}

// Swapped planes flip both signs: 1000 and 996 give -32000 = 0x8300 and 32000 = 0x7D00. With 900
// twice the divisor becomes 1, so 128000 and -102400 no longer fit and keep their low halves,
// 0xF400 and 0x7000.
INSTANTIATE_TEST_SUITE_P(Planes, GeoRenderFog,
                         ::testing::Values(GeoFogCase{0, 1000, 0x00800080}, GeoFogCase{996, 1000, 0x7D008400},
                                           GeoFogCase{1000, 996, 0x83007D00},
                                           // A far plane on the near one: one unit, not a division by zero.
                                           GeoFogCase{900, 900, 0xF4007000}));

// Each light adds a percentage of its colour to the ambient, given by its last argument: 200 and
// 100 at 50 percent add 100 and 50, and 10 at 100 percent adds 10. Eight lights are appended and
// seven count, so the sums hold six tens. Neither the eighth light nor the white ambient node
// behind it shows in them.
TEST_F(GeoRenderTest, LightsAddToTheAmbientAndAnEighthIsIgnored) {
    GeoModelRootNode* root = GeoNode_CreateType4(mNodes, nullptr, 0);
    GraphNode_AppendChild(&root->node, &GeoNode_CreateLight(mNodes, nullptr, 0, 0, 200, 100, 0, 50)->node);
    for (int i = 0; i < 7; i++) {
        GraphNode_AppendChild(&root->node, &GeoNode_CreateLight(mNodes, nullptr, 0, 0, 10, 10, 10, 100)->node);
    }
    GraphNode_AppendChild(&root->node, &GeoNode_CreateAmbientLight(mNodes, nullptr, 255, 255, 255)->node);
    const Gfx* start = gGfxBuffer.displayListHead;
    Geo_NodeModelRoot(&root->node);
    EXPECT_EQ(root->lightCount, 7);
    const Light_t& ambient = root->lights->ambient.l;
    EXPECT_EQ(ambient.colc[0], 100 + 6 * 10);
    EXPECT_EQ(ambient.colc[1], 50 + 6 * 10);
    EXPECT_EQ(ambient.colc[2], 0 + 6 * 10);
    const std::vector<Words> words = Since(start);
    // The light count is sent as a byte size, 24 for each light, so seven lights give 168.
    EXPECT_NE(std::find(words.begin(), words.end(), Words{0xDB020000, 7 * 24}), words.end());
    // The ambient colour goes in the slot after the last light. A slot is 24 bytes, written as 3
    // units of 8 in the second lowest byte, hence 0x300 for each of the seven lights.
    EXPECT_NE(
        std::find(words.begin(), words.end(), Words{0xDC08060A + 0x300 * 7, reinterpret_cast<uintptr_t>(root->lights)}),
        words.end());
    EXPECT_EQ(root->lastRenderFrame, gGeoRender.D_80060484);
}

// The frame number is set to 77 so that a match cannot come from a default. The stamp is written
// even though the root has nothing to draw and adds no commands.
TEST_F(GeoRenderTest, ModelRootWithoutChildrenOnlyRecordsTheFrame) {
    GeoModelRootNode* root = GeoNode_CreateType4(mNodes, nullptr, 0);
    gGeoRender.D_80060484 = 77;
    const Gfx* start = gGfxBuffer.displayListHead;
    Geo_NodeModelRoot(&root->node);
    EXPECT_TRUE(Since(start).empty());
    EXPECT_EQ(root->lastRenderFrame, 77);
}

// Anchors recorded under a display object tell which children drew.
class GeoRenderAnchors : public GeoRenderTest {
protected:
    // Anchors are recorded on the current object, so it must be set before a handler runs. The
    // matrix stack is reset as well, because handlers work from the matrix at its top.
    void SetUp() override {
        GeoRenderTest::SetUp();
        mObject = Object();
        gGeoRender.D_8006049C = mObject;
        GeoRender_InitMatrixStack();
    }
    // Returns the recorded ids in the order they were drawn, so a comparison checks both which
    // children were visited and their order.
    std::vector<u16> Recorded() const {
        std::vector<u16> ids;
        for (int i = 0; i < mObject->anchorCount; i++) {
            ids.push_back(mObject->anchors[i].id);
        }
        return ids;
    }
    // Ids start at 1 and follow the child order, so a recorded id names the child's position. A
    // second call starts again at 1, which is why tests that add further anchors pick other ids.
    GraphNode* WithAnchors(GraphNode* parent, int count) {
        for (int i = 0; i < count; i++) {
            GraphNode_AppendChild(parent, &GeoNode_CreateAnchor(mNodes, nullptr, static_cast<s16>(i + 1))->node);
        }
        return parent;
    }
    DisplayObject* mObject = nullptr;
};

// Index 4 with three children wraps to 4 - 3 = 1, the second child, whose anchor has id 2. The
// counter is static because a lambda that captures nothing is needed for the callback pointer, and
// it is cleared first since statics outlive a test run.
TEST_F(GeoRenderAnchors, SwitchDrawsOnlyTheSelectedChildCountingAroundTheRing) {
    static int sCalls;
    sCalls = 0;
    GeoSwitchCaseNode* sw = GeoNode_CreateSwitchCase(mNodes, nullptr, 0, 4);
    WithAnchors(&sw->node, 3);
    for (GraphNode* child : Children(&sw->node)) {
        child->callback = [](s32, GraphNode*) -> s32 { return ++sCalls; };
    }
    Geo_NodeSwitchCase(&sw->node);
    EXPECT_EQ(Recorded(), std::vector<u16>{2});
    EXPECT_EQ(sCalls, 0) << "the chosen child is drawn without its callback";
}

// Covers two cases at once: a disabled container with an enabled anchor below it, and a disabled
// anchor directly in the group. Ids 9 and 8 must both be missing, which leaves id 1 from the
// enabled sibling.
TEST_F(GeoRenderAnchors, DisabledChildIsSkippedWithItsSubtreeAndCallback) {
    static int sCalls;
    sCalls = 0;
    GraphNode* group = WithAnchors(GeoNode_CreateContainer(mNodes, nullptr), 1);
    GraphNode* hidden = GeoNode_CreateContainer(mNodes, nullptr);
    GraphNode_AppendChild(hidden, &GeoNode_CreateAnchor(mNodes, nullptr, 9)->node);
    hidden->callback = [](s32, GraphNode*) -> s32 { return ++sCalls; };
    hidden->flags &= static_cast<u8>(~GEO_FLAG_ENABLED);
    GraphNode_AppendChild(group, hidden);
    GeoAnchorNode* off = GeoNode_CreateAnchor(mNodes, nullptr, 8);
    off->node.flags &= static_cast<u8>(~GEO_FLAG_ENABLED);
    GraphNode_AppendChild(group, &off->node);
    Geo_ProcessNodeChildren(group);
    EXPECT_EQ(Recorded(), std::vector<u16>{1});
    EXPECT_EQ(sCalls, 0);
}

// The thirteenth anchor is dropped and does not replace an earlier one, so the last recorded id is
// still 12.
TEST_F(GeoRenderAnchors, ThirteenAnchorsRecordTwelve) {
    GraphNode* group = WithAnchors(GeoNode_CreateContainer(mNodes, nullptr), 13);
    Geo_ProcessNodeChildren(group);
    EXPECT_EQ(mObject->anchorCount, MODEL_ANCHOR_MAX);
    EXPECT_EQ(Recorded().back(), 12);
}

struct GeoZRangeCase {
    f32 z;
    bool drawn;
};

class GeoRenderDepth : public GeoRenderAnchors, public ::testing::WithParamInterface<GeoZRangeCase> {};

TEST_P(GeoRenderDepth, DepthRangeTruncatesTheTranslation) {
    GeoCullDistanceNode* range = GeoNode_CreateCullDistance(mNodes, nullptr, -100, 100);
    WithAnchors(&range->node, 1);
    // Writes the z translation straight into the bottom matrix, which is also the current one
    // after the reset in SetUp.
    gGeoRender.D_800AB460.mtx[0].mf[3][2] = GetParam().z;
    Geo_NodeDepthRange(&range->node);
    EXPECT_EQ(mObject->anchorCount, GetParam().drawn ? 1 : 0);
}

// The depth is cut toward zero before it is compared, and the range includes -100 but not 100. So
// -100.5 becomes -100 and draws, 99.9 becomes 99 and draws, while 100 and -101 fall outside.
INSTANTIATE_TEST_SUITE_P(Depths, GeoRenderDepth,
                         ::testing::Values(GeoZRangeCase{-100.0f, true}, GeoZRangeCase{99.9f, true},
                                           GeoZRangeCase{100.0f, false}, GeoZRangeCase{-100.5f, true},
                                           GeoZRangeCase{-101.0f, false}));

struct GeoShadowCase {
    f32 height;
    uintptr_t alpha;
};

class GeoRenderShadow : public GeoRenderTest, public ::testing::WithParamInterface<GeoShadowCase> {};

// A shadow is queued as an entry of layer 5 whose list begins by setting the environment colour.
// That colour word equals the alpha alone, so red, green and blue are zero. The entry also asks
// for state to be restored after it, and an anchor lookup for 100 on the object must succeed once
// the shadow has been handled.
TEST_P(GeoRenderShadow, ShadowFadesWithHeight) {
    GeoLayerListNode* list = OpenPass();
    DisplayObject* object = Object();
    gGeoRender.D_8006049C = object;
    gGeoRender.D_800AB460.mtx[0].mf[3][1] = GetParam().height;
    GeoShadowNode* shadow = GeoNode_CreateShadow(mNodes, nullptr, 0, 100, 100, 0);
    Geo_NodeShadow(&shadow->node);
    const std::vector<GeoLayerEntry*> entries = Layer(list, 5);
    ASSERT_EQ(entries.size(), 1u);
    const auto* commands = reinterpret_cast<const Gfx*>(entries[0]->dl);
    EXPECT_EQ(commands[0].w0, 0xFB000000u);
    EXPECT_EQ(commands[0].w1, GetParam().alpha);
    EXPECT_EQ(entries[0]->restoreAfter, 1);
    ASSERT_NE(GeoRender_FindAnchorPosition(object, 100, nullptr), nullptr);
}

// The cases fit a fall of 0.15 a unit from 150 that stops at 75: height 250 gives 150 - 37.5, cut
// to 112, while 600 would reach 60 without the stop. A negative height does not raise the alpha
// above 150.
INSTANTIATE_TEST_SUITE_P(Heights, GeoRenderShadow,
                         ::testing::Values(GeoShadowCase{250.0f, 112}, GeoShadowCase{600.0f, 75},
                                           GeoShadowCase{-40.0f, 150}));

struct GeoLayerCase {
    u8 alpha;
    s16 layer;
    int landed; // -1: not submitted
    u8 lod;
    u8 textureMode; // the entry's, under an object of texture mode 1
};

class GeoRenderLayers : public GeoRenderTest, public ::testing::WithParamInterface<GeoLayerCase> {};

// The object's alpha both picks the layer and travels on in the entry's lodFraction. Every layer
// is looked at, so an entry that lands in two places or in the wrong one fails. A landed value of
// -1 matches no layer and makes the loop expect all of them empty.
TEST_P(GeoRenderLayers, TranslucentObjectsMoveToTheTranslucentLayers) {
    const GeoLayerCase c = GetParam();
    GeoLayerListNode* list = OpenPass();
    DisplayObject* object = Object();
    object->alpha = c.alpha;
    object->textureMode = 1;
    gGeoRender.D_8006049C = object;
    GeoRender_SubmitLayerDisplayList(c.layer, 0x06000000, 0, 0);
    for (int l = 0; l < GEO_LAYER_COUNT; l++) {
        const std::vector<GeoLayerEntry*> entries = Layer(list, l);
        if (l == c.landed) {
            ASSERT_EQ(entries.size(), 1u) << "layer " << l;
            EXPECT_EQ(entries[0]->lodFraction, c.lod);
            EXPECT_EQ(entries[0]->textureMode, c.textureMode);
            // The tail must point at the new entry, since a list that grows at its tail would
            // otherwise lose what is submitted next.
            EXPECT_EQ(list->layerTail[l], entries[0]);
        } else {
            EXPECT_TRUE(entries.empty()) << "layer " << l;
        }
    }
}

// At alpha 128, layers 1, 2, 3 and 4 become 8, 6, 7 and 5, while layer 0 stays. In 0x84 the bit
// 0x80 is removed before the layer is used; at alpha 255 such an entry keeps the object's texture
// mode, where a plain 4 gets 0. Alpha 0 submits nothing.
INSTANTIATE_TEST_SUITE_P(Alphas, GeoRenderLayers,
                         ::testing::Values(GeoLayerCase{128, 1, 8, 128, 0}, GeoLayerCase{128, 4, 5, 128, 0},
                                           GeoLayerCase{128, 2, 6, 128, 0}, GeoLayerCase{128, 3, 7, 128, 0},
                                           GeoLayerCase{128, 0, 0, 128, 0}, GeoLayerCase{255, 1, 1, 255, 1},
                                           GeoLayerCase{0, 1, -1, 0, 0}, GeoLayerCase{255, 3, 3, 255, 1},
                                           GeoLayerCase{255, 4, 4, 255, 0}, GeoLayerCase{255, 0x84, 4, 255, 1},
                                           GeoLayerCase{128, 0x84, 5, 128, 0}, GeoLayerCase{255, 0, 0, 255, 0}));

// The pass is open and the object state is valid, so an empty layer can only come from the mode.
TEST_F(GeoRenderTest, NoSubmitModeWalksButCollectsNothing) {
    GeoLayerListNode* list = OpenPass();
    GeoRender_SetMode(GEO_MODE_NO_SUBMIT);
    GeoRender_SubmitLayerDisplayList(1, 0x06000000, 0, 0);
    EXPECT_TRUE(Layer(list, 1).empty());
}

// Two equal submissions must still give two calls, but the state and matrix between them are left
// out. The second call therefore follows the first directly, and the closing commands come
// straight after it.
TEST_F(GeoRenderTest, IdenticalEntriesDrawBackToBack) {
    static const Gfx kList[1] = {{0xDF000000, 0}};
    GeoLayerListNode* list = OpenPass();
    GeoRender_SubmitLayerDisplayList(0, reinterpret_cast<uintptr_t>(kList), 0, 0);
    GeoRender_SubmitLayerDisplayList(0, reinterpret_cast<uintptr_t>(kList), 0, 0);
    const Gfx* start = gGfxBuffer.displayListHead;
    GeoRender_DrawModelLayers(list);
    const std::vector<Words> words = Since(start);
    const Words call{kGeoCallList, reinterpret_cast<uintptr_t>(kList)};
    const auto first = std::find(words.begin(), words.end(), call);
    ASSERT_NE(first, words.end());
    EXPECT_EQ(*(first + 1), call);
    EXPECT_EQ(first[-1].first, 0xDA380003u) << "the matrix loads once, before the first";
    const std::vector<Words> tail = {{0xE7000000, 0}, {0xE3001001, 0}, {0xD7000000, 0xFFFFFFFF}};
    EXPECT_EQ(std::vector<Words>(first + 2, words.end()), tail);
}

// The two lists have the same content but separate addresses, which lets the words be split at
// each call. Colour and combiner change between the submissions, because an entry takes them from
// gGeoRender when it is queued.
TEST_F(GeoRenderTest, StateChangesOfAPassShareOnePipeSync) {
    static const Gfx kFirst[1] = {{0xDF000000, 0}};
    static const Gfx kSecond[1] = {{0xDF000000, 0}};
    GeoLayerListNode* list = OpenPass();
    gGeoRender.D_800AB450 = 0x112233FF;
    GeoRender_SubmitLayerDisplayList(0, reinterpret_cast<uintptr_t>(kFirst), 0, 0);
    gGeoRender.D_800AB450 = 0x445566FF;
    gGeoRender.D_800AB448 = 2;
    GeoRender_SubmitLayerDisplayList(0, reinterpret_cast<uintptr_t>(kSecond), 0, 0);
    const Gfx* start = gGfxBuffer.displayListHead;
    GeoRender_DrawModelLayers(list);
    const std::vector<Words> words = Since(start);
    const auto first = std::find(words.begin(), words.end(), Words{kGeoCallList, reinterpret_cast<uintptr_t>(kFirst)});
    const auto second = std::find(first, words.end(), Words{kGeoCallList, reinterpret_cast<uintptr_t>(kSecond)});
    ASSERT_NE(second, words.end());
    // Counting starts at the render mode command, so a sync written earlier, before the layer's
    // first state change, is not included.
    const auto mode = std::find_if(words.begin(), first, [](const Words& w) { return w.first == 0xE200001C; });
    ASSERT_NE(mode, first);
    const Words sync{0xE7000000, 0};
    EXPECT_EQ(std::count(mode, first, sync), 1) << "one sync before the first change";
    EXPECT_EQ(std::count(first, second, sync), 0) << "none for the colour and combiner changes after it";
    EXPECT_NE(std::find(first, second, Words{0xFA0000FF, 0x445566FF}), second);
}

struct GeoIconModeCase {
    s16 flags;
    u8 layer;
    uintptr_t mode;
};

TEST_F(GeoRenderTest, IconTranslucencyTakesOnlyLayerFiveOfADepthBufferedList) {
    static const Gfx kList[1] = {{0xDF000000, 0}};
    // Just the first case gets the replacement mode. Each of the others differs from it in one
    // property, the extra flag bit, the missing depth bit or the layer, and falls back to its
    // table cell, such as 0x103050 for row 3 and layer 5.
    const GeoIconModeCase cases[] = {{1, 5, 0x00107A58},
                                     {3, 5, D_800604A4[3][5]},
                                     {0, 5, D_800604A4[0][5]},
                                     {1, 6, D_800604A4[1][6]},
                                     {1, 4, D_800604A4[1][4]}};
    for (const GeoIconModeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " layer " << int{c.layer});
        GeoLayerListNode* list = OpenPass(c.flags);
        GeoRender_SubmitLayerDisplayList(c.layer, reinterpret_cast<uintptr_t>(kList), 0, 0);
        GeoRender_SetMode(GEO_MODE_ICON_TRANSLUCENT);
        const Gfx* start = gGfxBuffer.displayListHead;
        GeoRender_DrawModelLayers(list);
        const std::vector<Words> words = Since(start);
        // The value from the table or the replacement fills the lower part of the word, and
        // 0x0C080000 is added to it in either case.
        EXPECT_NE(std::find(words.begin(), words.end(), Words{0xE200001C, c.mode | 0x0C080000}), words.end());
    }
    GeoRender_SetMode(0);
}

// Flags 3 choose row 3, so layer 7 is expected to use 0x103070. The flag bit 1 also asks for the
// depth buffer, which is set once near the start and cleared again just before the last three
// commands.
TEST_F(GeoRenderTest, LayerRenderModeComesFromTheTableRowOfTheListFlags) {
    static const Gfx kList[1] = {{0xDF000000, 0}};
    GeoLayerListNode* list = OpenPass(3);
    GeoRender_SubmitLayerDisplayList(7, reinterpret_cast<uintptr_t>(kList), 0, 0);
    const Gfx* start = gGfxBuffer.displayListHead;
    GeoRender_DrawModelLayers(list);
    const std::vector<Words> words = Since(start);
    EXPECT_NE(std::find(words.begin(), words.end(), Words{0xE200001C, D_800604A4[3][7] | 0x0C080000}), words.end());
    EXPECT_EQ(words[4], (Words{0xD9FFFFFF, 1})) << "depth on for the whole pass";
    EXPECT_EQ(words[words.size() - 4], (Words{0xD9FFFFFE, 0}));
}

// Without the depth bit the clearing command comes at the start, in the place where a depth list
// switches it on. The count of one shows that it is not repeated at the end.
TEST_F(GeoRenderTest, ListWithoutDepthTurnsItOffOnce) {
    static const Gfx kList[1] = {{0xDF000000, 0}};
    GeoLayerListNode* list = OpenPass(0);
    GeoRender_SubmitLayerDisplayList(0, reinterpret_cast<uintptr_t>(kList), 0, 0);
    const Gfx* start = gGfxBuffer.displayListHead;
    GeoRender_DrawModelLayers(list);
    const std::vector<Words> words = Since(start);
    EXPECT_EQ(std::count(words.begin(), words.end(), Words{0xD9FFFFFE, 0}), 1);
    EXPECT_EQ(words[4], (Words{0xD9FFFFFE, 0}));
}

struct GeoTextureCase {
    u8 fmt, siz;
    s16 width;
    uintptr_t word;
};

class GeoRenderTextures : public GeoRenderTest, public ::testing::WithParamInterface<GeoTextureCase> {};

// Binding starts from an empty state, so nothing counts as already loaded and the full sequence of
// four commands is written. The third names the pixels and carries format, load size and width
// minus one.
TEST_P(GeoRenderTextures, TextureImageWordFollowsTheWidthGranule) {
    const GeoTextureCase c = GetParam();
    static u16 pixels[16];
    GeoTexture texture = {c.fmt, c.siz, c.width, 8, 0, pixels};
    GeoLayerEntry entry = {};
    entry.texture = reinterpret_cast<uintptr_t>(&texture);
    GeoLayerRenderState state = {};
    const Gfx* start = gGfxBuffer.displayListHead;
    GeoRender_BindTexture(&state, &entry);
    const std::vector<Words> words = Since(start);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[0], (Words{0xD7000002, 0xFFFFFFFF}));
    EXPECT_EQ(words[2], (Words{c.word, reinterpret_cast<uintptr_t>(pixels)}));
}

// Whole-word widths load as one block with width field 0, and 4 and 8 bit texels then count as 16
// bit. Other widths load as a rectangle: 24 texels of 4 bits are no multiple of 16, so they load
// as 8 bit with 24 / 2 - 1 = 11, and 20 texels of 8 bits give 19 = 0x13.
INSTANTIATE_TEST_SUITE_P(Widths, GeoRenderTextures,
                         ::testing::Values(GeoTextureCase{2, 0, 24, 0xFD48000B}, GeoTextureCase{2, 0, 32, 0xFD500000},
                                           GeoTextureCase{0, 1, 20, 0xFD080013}, GeoTextureCase{0, 1, 16, 0xFD100000},
                                           GeoTextureCase{0, 2, 6, 0xFD100005}, GeoTextureCase{0, 3, 4, 0xFD180000},
                                           GeoTextureCase{0, 3, 3, 0xFD180002}));

// Mode 1 ignores the node's own colour: white times the tint 0x808080FF is the tint itself. The
// second half runs mode 2 without a current object, where 10, 20, 30, 40 pass through as
// 0x0A141E28.
TEST_F(GeoRenderTest, MaterialModeOneIsWhiteTintedByTheObject) {
    GeoMaterialNode* material = GeoNode_CreateMaterial(mNodes, nullptr, 1, -1, nullptr, -1, -1, 10, 20, 30, 40);
    DisplayObject* object = Object();
    object->textureTint = 0x808080FF;
    gGeoRender.D_8006049C = object;
    Geo_NodeMaterial(&material->node);
    EXPECT_EQ(gGeoRender.D_800AB450, 0x808080FFu);
    EXPECT_EQ(gGeoRender.D_800AB448, 1);
    gGeoRender.D_8006049C = nullptr;
    GeoMaterialNode* plain = GeoNode_CreateMaterial(mNodes, nullptr, 2, -1, nullptr, -1, -1, 10, 20, 30, 40);
    Geo_NodeMaterial(&plain->node);
    EXPECT_EQ(gGeoRender.D_800AB450, 0x0A141E28u);
}

// The arguments come as colour a, b, c, d and alpha a, b, c, d for the first cycle, then the same
// for the second. Setting each to its largest value fills all the bits and shows that no field is
// missing.
TEST_F(GeoRenderTest, CombineWordPacksTheSixteenSelectors) {
    Gfx g;
    Gfx_SetCombineMode(&g, 15, 15, 31, 7, 7, 7, 7, 7, 15, 15, 31, 7, 7, 7, 7, 7);
    EXPECT_EQ(g.w0, 0xFCFFFFFFu);
    EXPECT_EQ(g.w1, 0xFFFFFFFFu);
    // Small differing values show where each argument lands, which the all-ones check cannot. For
    // example the third argument, 3, goes to bit 15 of the first word and the fourth, 4, to bit 15
    // of the second.
    Gfx_SetCombineMode(&g, 1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7, 1, 2);
    EXPECT_EQ(g.w0, 0xFC000000u | 1u << 20 | 3u << 15 | 5u << 12 | 7u << 9 | 2u << 5 | 4u);
    EXPECT_EQ(g.w1, 2u << 28 | 3u << 24 | 6u << 21 | 1u << 18 | 4u << 15 | 6u << 12 | 1u << 9 | 5u << 6 | 7u << 3 | 2u);
}

// Overlays: the alpha of the quad each draw loads.
class GeoOverlays : public GeoRenderTest {
protected:
    void SetUp() override {
        GeoRenderTest::SetUp();
        mCamera = GeoNode_CreateCamera(mNodes, nullptr, 0, 0, 320, 240);
        // The overlay is drawn directly here, without the camera handler running first, so the
        // test supplies the projection matrix. It is a member and lives as long as the camera that
        // points to it.
        mCamera->orthographic.projectionMatrix = &mOrtho;
    }
    // The first vertex block the draw loaded, or null.
    const Vtx* DrawnVertices() {
        const Gfx* start = gGfxBuffer.displayListHead;
        // Each call also advances the overlay by one step. Calling this helper twice to look at
        // the same state would shift the animation.
        GeoOverlay_Draw(&mCamera->overlay, &mCamera->orthographic);
        for (const Words& w : Since(start)) {
            // The top byte 0x01 marks a vertex load, and the second word is the address of the
            // vertices.
            if ((w.first >> 24) == 0x01) {
                return reinterpret_cast<const Vtx*>(w.second);
            }
        }
        return nullptr;
    }
    CameraNode* mCamera = nullptr;
    Mtx mOrtho{};
};

// Four steps give 255 * i / 4 cut down: 63, 127, 191, 255. The fade then switches to mode 1, the
// solid overlay, so a fifth draw is still 255.
TEST_F(GeoOverlays, FadeToColourEndsSolid) {
    GeoCamera_SetBackground(mCamera, 3, 4, 10, 20, 30);
    std::vector<int> alphas;
    for (int i = 0; i < 5; i++) {
        const Vtx* v = DrawnVertices();
        ASSERT_NE(v, nullptr);
        alphas.push_back(v[0].v.cn[3]);
    }
    EXPECT_EQ(alphas, (std::vector<int>{63, 127, 191, 255, 255}));
    EXPECT_EQ(mCamera->overlay.mode, 1);
}

// The same steps are taken away from 255: 192, 128, 64. The fourth would be fully clear, so the
// overlay turns itself off after the third draw and the next call loads no vertices.
TEST_F(GeoOverlays, FadeFromColourEndsClear) {
    GeoCamera_SetBackground(mCamera, 2, 4, 10, 20, 30);
    std::vector<int> alphas;
    for (int i = 0; i < 3; i++) {
        alphas.push_back(DrawnVertices()[0].v.cn[3]);
    }
    EXPECT_EQ(alphas, (std::vector<int>{192, 128, 64}));
    EXPECT_EQ(mCamera->overlay.mode, 0);
    EXPECT_EQ(DrawnVertices(), nullptr);
}

// With size 200 over 10 steps, draw i puts the inner edge at 20 * i. The tenth step is not drawn,
// since the mode is back to 0 after nine.
TEST_F(GeoOverlays, WipeGrowsStepByStepAndTurns) {
    GeoCamera_SetBackground(mCamera, 4, 10, 0, 0, 0);
    GeoCamera_SetBackgroundTexture(mCamera, 0, 200);
    for (int i = 1; i <= 9; i++) {
        const Vtx* v = DrawnVertices();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v[1].v.ob[0], 20 * i) << "draw " << i;
        // The texture coordinate does not change with the size: 2016 is 63 texels in units of
        // 1/32. The outer vertex also stays put at 2000, so the inner edge is what moves.
        EXPECT_EQ(v[1].v.tc[0], 2016);
        EXPECT_EQ(v[5].v.ob[0], 2000);
    }
    EXPECT_EQ(mCamera->overlay.mode, 0);
    GeoCamera_SetBackground(mCamera, 5, 4, 0, 0, 0);
    // Set after the mode has been chosen and before the draw, which adds it to the angle once.
    mCamera->overlay.angleStep = 0x400;
    DrawnVertices();
    EXPECT_EQ(mCamera->overlay.angle, 0x400);
}

// The first pass proves that the child is reached at all. After that a solid overlay must keep the
// count at 1 and load a quad with full alpha in place of the children.
TEST_F(GeoOverlays, SolidOverlayIsDrawnInsteadOfTheCamerasChildren) {
    static int sDrawn;
    sDrawn = 0;
    GraphNode* child = GeoNode_CreateContainer(mNodes, nullptr);
    // Counts render calls alone, so other callback codes, if they arrive, do not disturb the
    // total.
    child->callback = [](s32 code, GraphNode*) -> s32 { return code == GEO_CALLBACK_RENDER ? ++sDrawn : 0; };
    GraphNode_AppendChild(&mCamera->node, child);
    Geo_NodeCamera(&mCamera->node);
    EXPECT_EQ(sDrawn, 1);
    GeoCamera_SetBackground(mCamera, 1, 1, 10, 20, 30);
    const Gfx* start = gGfxBuffer.displayListHead;
    Geo_NodeCamera(&mCamera->node);
    EXPECT_EQ(sDrawn, 1) << "no child under a solid overlay";
    const std::vector<Words> words = Since(start);
    const auto load = std::find_if(words.begin(), words.end(), [](const Words& w) { return (w.first >> 24) == 0x01; });
    ASSERT_NE(load, words.end());
    EXPECT_EQ(reinterpret_cast<const Vtx*>(load->second)[0].v.cn[3], 255);
}

// A small scene: camera, model root, perspective list and display lists.
class GeoRenderScene : public GeoRenderTest {
protected:
    // Chains root, camera, model root and perspective list, and hands the last one back through
    // listParent for the tests to fill. The list has flags 1, so it uses depth.
    GraphNode* Build(GraphNode** listParent) {
        GraphNode* root = GeoNode_CreateContainer(mNodes, nullptr);
        CameraNode* camera = GeoNode_CreateCamera(mNodes, nullptr, 0, 0, 320, 240);
        GeoModelRootNode* model = GeoNode_CreateType4(mNodes, nullptr, 0);
        GeoLayerListNode* list = GeoNode_CreatePerspective(mNodes, nullptr, 1);
        GraphNode_AppendChild(root, &camera->node);
        GraphNode_AppendChild(&camera->node, &model->node);
        GraphNode_AppendChild(&model->node, &list->node);
        *listParent = &list->node;
        return root;
    }
    void AddList(GraphNode* parent, const Gfx* list) {
        GraphNode_AppendChild(parent, &GeoNode_CreateDisplayList(mNodes, nullptr, 1, const_cast<Gfx*>(list))->node);
    }
    // A part (mode 1: scale inside its matrix) at the origin.
    GraphNode* AddPart(GraphNode* parent) {
        Vec3s zero = {0, 0, 0};
        GeoAnimatedPartNode* part = GeoNode_CreateAnimatedPart(mNodes, nullptr, 0, 1, -1, &zero, &zero, &kGeoUnit);
        GraphNode_AppendChild(parent, &part->node);
        return &part->node;
    }

    // One vertex, far left, in the middle or far right of the default camera's view.
    Vtx mLeftV = {{{-30000, 0, 0}, 0, {0, 0}, {0, 0, 0, 255}}};
    Vtx mMidV = {{{0, 0, 0}, 0, {0, 0}, {0, 0, 0, 255}}};
    Vtx mRightV = {{{30000, 0, 0}, 0, {0, 0}, {0, 0, 0, 255}}};
    // The word loads one vertex: the count 1 sits at bit 12 and the end index 1, doubled, in the
    // low byte. The lists on the left share a vertex but are separate arrays, so that CountCalls
    // can tell them apart by address.
    Gfx mLeft[2] = {{0x01001002, reinterpret_cast<uintptr_t>(&mLeftV)}, {0xDF000000, 0}};
    Gfx mLeft2[2] = {{0x01001002, reinterpret_cast<uintptr_t>(&mLeftV)}, {0xDF000000, 0}};
    Gfx mMid[2] = {{0x01001002, reinterpret_cast<uintptr_t>(&mMidV)}, {0xDF000000, 0}};
    Gfx mRight[2] = {{0x01001002, reinterpret_cast<uintptr_t>(&mRightV)}, {0xDF000000, 0}};
    Gfx mLeft3[2] = {{0x01001002, reinterpret_cast<uintptr_t>(&mLeftV)}, {0xDF000000, 0}};
    // Vertices on both sides and none inside; and a list without vertices.
    Vtx mSpanV[2] = {{{{-30000, 0, 0}, 0, {0, 0}, {0, 0, 0, 255}}}, {{{30000, 0, 0}, 0, {0, 0}, {0, 0, 0, 255}}}};
    // Loads two vertices, so the count is 2 and the doubled end index is 4.
    Gfx mSpan[2] = {{0x01002004, reinterpret_cast<uintptr_t>(mSpanV)}, {0xDF000000, 0}};
    Gfx mEmpty[1] = {{0xDF000000, 0}};
};

// The same tree is rendered with culling off and on, so the first round proves that each list
// would be drawn. A list is dropped when its vertices lie on one side; one that spans the view may
// cross it and is kept.
TEST_F(GeoRenderScene, WideVersusSceneDropsListsOutsideTheFourByThreeView) {
    GraphNode* parent = nullptr;
    GraphNode* root = Build(&parent);
    AddList(parent, mLeft);
    AddList(parent, mMid);
    AddList(parent, mRight);
    AddList(parent, mSpan);
    for (int cull = 0; cull < 2; cull++) {
        gGeoRender.portCullOutside43 = cull;
        const Gfx* start = gGfxBuffer.displayListHead;
        Geo_RenderRootNode(root);
        const std::vector<Words> words = Since(start);
        EXPECT_EQ(CountCalls(words, mMid), 1u);
        EXPECT_EQ(CountCalls(words, mSpan), 1u) << "a list on both sides, judged alone, stays";
        EXPECT_EQ(CountCalls(words, mLeft), cull != 0 ? 0u : 1u) << "cull " << cull;
        EXPECT_EQ(CountCalls(words, mRight), cull != 0 ? 0u : 1u) << "cull " << cull;
    }
    gGeoRender.portCullOutside43 = 0;
}

// Lists under one part are judged together. The part "mixed" keeps its left list because the
// middle one is in view. The part "gone" loses both although they lie on opposite sides, since
// each list is outside by itself.
TEST_F(GeoRenderScene, PieceGoesOnlyWhenAllItsListsAreOutside) {
    GraphNode* parent = nullptr;
    GraphNode* root = Build(&parent);
    GraphNode* body = AddPart(parent);
    GraphNode* mixed = AddPart(body);
    AddList(mixed, mLeft);
    AddList(mixed, mMid);
    GraphNode* gone = AddPart(body);
    AddList(gone, mLeft2);
    AddList(gone, mRight);
    GraphNode* withEmpty = AddPart(body);
    AddList(withEmpty, mLeft3);
    AddList(withEmpty, mEmpty);
    gGeoRender.portCullOutside43 = 1;
    const Gfx* start = gGfxBuffer.displayListHead;
    Geo_RenderRootNode(root);
    // The switch sits in shared state, so it is turned off right after the render and before the
    // checks, whatever they find.
    gGeoRender.portCullOutside43 = 0;
    const std::vector<Words> words = Since(start);
    EXPECT_EQ(CountCalls(words, mLeft), 1u) << "a piece with one list in view keeps all its lists";
    EXPECT_EQ(CountCalls(words, mMid), 1u);
    EXPECT_EQ(CountCalls(words, mLeft2), 0u);
    EXPECT_EQ(CountCalls(words, mRight), 0u);
    EXPECT_EQ(CountCalls(words, mLeft3), 0u) << "a list without vertices does not keep its piece";
    EXPECT_EQ(CountCalls(words, mEmpty), 0u);
}

// The list lies as far left as the one that is dropped under a perspective list, and culling is
// on. It is still drawn once, because the orthographic list leaves it out of the test.
TEST_F(GeoRenderScene, OrthographicListsAreNeverCulled) {
    GraphNode* root = GeoNode_CreateContainer(mNodes, nullptr);
    CameraNode* camera = GeoNode_CreateCamera(mNodes, nullptr, 0, 0, 320, 240);
    GeoModelRootNode* model = GeoNode_CreateType4(mNodes, nullptr, 0);
    GeoLayerListNode* list = GeoNode_CreateOrtho(mNodes, nullptr, 1);
    GraphNode_AppendChild(root, &camera->node);
    GraphNode_AppendChild(&camera->node, &model->node);
    GraphNode_AppendChild(&model->node, &list->node);
    AddList(&list->node, mLeft);
    gGeoRender.portCullOutside43 = 1;
    const Gfx* start = gGfxBuffer.displayListHead;
    Geo_RenderRootNode(root);
    gGeoRender.portCullOutside43 = 0;
    EXPECT_EQ(CountCalls(Since(start), mLeft), 1u);
}

TEST_F(GeoRenderScene, ArenaRunningShortIsReportedNotWrittenThrough) {
    GraphNode* parent = nullptr;
    GraphNode* root = Build(&parent);
    AddList(parent, mMid);
    // Takes all but 400 of what remains, so the shortage arises inside the render and not during
    // the setup.
    ASSERT_NE(Gfx_AllocDisplayList(Gfx_GetDisplayListRemaining() - 400), nullptr);
    Fakes::StderrCapture err;
    Geo_RenderRootNode(root);
    EXPECT_TRUE(err.Contains("[geo] the frame's display-list arena has no room for")) << err.Text();
}

TEST_F(GeoRenderScene, EntryPoolRunningShortIsReportedNotWrittenThrough) {
    GraphNode* parent = nullptr;
    GraphNode* root = Build(&parent);
    for (int i = 0; i < 8; i++) {
        AddList(parent, mMid);
    }
    // Leaves 96 of the main pool for eight entries. The pool is filled after the tree has been
    // built, so the nodes themselves still fit.
    ASSERT_NE(MainPool_Alloc(static_cast<u32>(MainPool_GetAvailable() - 96), MAIN_POOL_SIDE_LEFT), nullptr);
    Fakes::StderrCapture err;
    Geo_RenderRootNode(root);
    EXPECT_TRUE(err.Contains("[geo] the main pool has no room for more layer entries")) << err.Text();
}

struct GeoSidesCase {
    const char* name;
    std::vector<s16> xs;
    s32 sides;
};

class GeoCullSides : public GeoRenderTest, public ::testing::WithParamInterface<GeoSidesCase> {};

// The result is a set of bits: 1 for a vertex on the left, 2 on the right, 4 inside, and 32 when
// no vertex was found. With the identity matrix w is 1, so the planes lie at x = -1 and x = 1.
TEST_P(GeoCullSides, VerticesAgainstTheViewVolume) {
    std::vector<Vtx> vertices;
    for (s16 x : GetParam().xs) {
        Vtx v = {};
        v.v.ob[0] = x;
        vertices.push_back(v);
    }
    const uintptr_t count = vertices.size();
    const Gfx list[2] = {{0x01000000 | count << 12, reinterpret_cast<uintptr_t>(vertices.data())}, {0xDF000000, 0}};
    MtxF identity;
    MtxF_Identity(&identity);
    // With no vertices the walk begins at the end command, which avoids a load of zero vertices
    // from an empty vector.
    const Gfx* walk = vertices.empty() ? &list[1] : list;
    EXPECT_EQ(Port_DlSides43(walk, &identity, 0), GetParam().sides);
}

// The values -5, 0 and 5 give 1 + 2 + 4 = 7, while -5 and 5 alone give 3. A vertex exactly on a
// plane counts as inside. The names become part of the test names, so they must be unique and free
// of spaces.
INSTANTIATE_TEST_SUITE_P(Cases, GeoCullSides,
                         ::testing::Values(GeoSidesCase{"Left", {-5, -3}, 1}, GeoSidesCase{"Right", {5, 2}, 2},
                                           GeoSidesCase{"BothSidesNoneInside", {-5, 5}, 3},
                                           GeoSidesCase{"Inside", {-5, 0, 5}, 7}, GeoSidesCase{"NoVertices", {}, 32},
                                           GeoSidesCase{"OnTheLeftPlane", {-1}, 4},
                                           GeoSidesCase{"OnTheRightPlane", {1}, 4}),
                         [](const auto& sides) { return std::string(sides.param.name); });

// Here w is -1, so comparing x with it would say nothing useful about the side. The vertex at x =
// -500 counts as inside, which keeps its list from being culled.
TEST_F(GeoRenderTest, VertexBehindTheEyeCountsAsInside) {
    Vtx v = {};
    v.v.ob[0] = -500;
    v.v.ob[2] = -1;
    const Gfx list[2] = {{0x01001000, reinterpret_cast<uintptr_t>(&v)}, {0xDF000000, 0}};
    MtxF m;
    MtxF_Identity(&m);
    m.mf[3][3] = 0.0f;
    m.mf[2][3] = 1.0f; // w = z
    EXPECT_EQ(Port_DlSides43(list, &m, 0), 4);
}

// The value 8 means that the walk was given up. One list calls itself and would never end. The
// other has 5000 commands and no end command, so the walker must stop by its own limit before it
// reads past the array.
TEST_F(GeoRenderTest, SelfCallingListAndRunawayListCannotBeWalked) {
    Gfx self[2] = {{0xDE000000, 0}, {0xDF000000, 0}};
    self[0].w1 = reinterpret_cast<uintptr_t>(self);
    MtxF m;
    MtxF_Identity(&m);
    EXPECT_EQ(Port_DlSides43(self, &m, 0), 8);
    std::vector<Gfx> runaway(5000, Gfx{0xE7000000, 0});
    EXPECT_EQ(Port_DlSides43(runaway.data(), &m, 0), 8);
}

} // namespace
