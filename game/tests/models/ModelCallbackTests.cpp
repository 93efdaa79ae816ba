/*
 * Model callbacks are run here against a hand-built scene node, and the display-list words they
 * write are compared with expected ones. The fixture points the node's callback argument at a
 * table of recognisable addresses and makes one object current in the renderer's global state. A
 * test then changes that object's type, texture mode or frame to steer a callback, and Run hands
 * back the node's list up to its end command. The particle tests build on the same fixture and
 * wrap the callback between the animation update and finalize calls, since spawning depends on
 * state kept across one render.
 */
#include "fakes/SceneGraphFixture.h"
#include "fakes/StderrCapture.h"
#include "game/models/model_callbacks.h"
#include "game/models/model_renderer.h"
#include "game/models/model_renderer_callbacks.h"
#include "lumo/utils/ByteOrder.h"
#include "port/gfx/gfx_translate.h"
#include "port/gfx/memmap.h"

#include <array>
#include <cstring>

using namespace SceneTesting;

namespace {

// Two lists and fourteen textures with addresses that say which word they are.
std::array<u32, 16> AddressWords() {
    std::array<u32, 16> w{};
    for (u32 i = 0; i < 16; i++) {
        // Word 5 becomes 0x06000500, so a wrong table index shows up directly in a failed
        // comparison.
        w[i] = 0x06000000u + 0x100u * i;
    }
    return w;
}

class ModelCallbackTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        mWords = AddressWords();
        mNode = GeoNode_CreateDisplayList(mNodes, nullptr, 1, nullptr);
        // The callbacks read their lists and textures through this pointer, so mWords must stay in
        // place for the whole test; a test that needs other data swaps the pointer.
        mNode->node.callbackArg = mWords.data();
        mObject = GeoNode_CreateModelPart(mNodes, nullptr, 4, &mZero, &mNoTurn, &mUnit);
        GeoRender_InitMatrixStack();
        // Makes mObject the current object. Callbacks and particle functions are not handed an
        // object, so this is how a test's changes to objectType or textureMode reach them.
        gGeoRender.D_8006049C = mObject;
    }
    void TearDown() override {
        // These tables are globals that one test fills in; clearing them keeps its spawn frames
        // out of the tests that run afterwards.
        std::memset(sModelSmokeSpawnFrames, 0, sizeof sModelSmokeSpawnFrames);
        std::memset(sModelSmokeSpawnFrameSets, 0, sizeof sModelSmokeSpawnFrameSets);
        SceneTest::TearDown();
    }

    // The node's list after the callback, up to and including its end.
    std::vector<Words> Run(GraphNodeCallback callback) {
        callback(GEO_CALLBACK_RENDER, &mNode->node);
        std::vector<Words> out;
        // A null list gives an empty vector, while a list that draws nothing still gives one
        // entry, because the end command is stored before the loop stops. The list must contain
        // that end command, as nothing else bounds the walk.
        for (const Gfx* g = mNode->displayList; g != nullptr; g++) {
            out.emplace_back(g->w0, g->w1);
            if (g->w0 == 0xDF000000) {
                break;
            }
        }
        return out;
    }

    // A display-list address is translated before it is written to a command, so expected words
    // must go through the same translation. Texture addresses are compared untranslated.
    static uintptr_t List(u32 address) { return reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(address)); }

    static std::vector<Words> Block(std::initializer_list<uintptr_t> w, u32 texture) {
        // Seven values are consumed in order and give seven commands; the iterator is not checked,
        // so a caller must supply all seven.
        auto it = w.begin();
        std::vector<Words> out;
        out.emplace_back(*it++, texture);
        // Taken into a local first because C++ does not fix the order in which function arguments
        // are evaluated; two increments in one call could swap the words. The same holds for
        // renderTile below.
        const uintptr_t loadTile = *it++;
        out.emplace_back(loadTile, *it++);
        out.emplace_back(0xE6000000, 0);
        out.emplace_back(0xF3000000, *it++);
        out.emplace_back(0xE7000000, 0);
        const uintptr_t renderTile = *it++;
        out.emplace_back(renderTile, *it++);
        out.emplace_back(0xF2000000, *it++);
        return out;
    }

    static std::vector<Words> Join(std::vector<std::vector<Words>> parts) {
        std::vector<Words> out;
        for (auto& p : parts) {
            out.insert(out.end(), p.begin(), p.end());
        }
        return out;
    }

    std::array<u32, 16> mWords{};
    GeoDisplayListNode* mNode = nullptr;
    DisplayObject* mObject = nullptr;
    Vec3f mZero = {0, 0, 0};
    Vec3s mNoTurn = {0, 0, 0};
    Vec3f mUnit = {1, 1, 1};
};

TEST_F(ModelCallbackTest, TextureCallbacksWriteTheirGoldenLists) {
    // 11 & 7 is 3, and so is 3 & 7, which makes the expected texture words 2 + 3 = 5 for the
    // indexed callback and 1 + 3 = 4 for the selected one.
    gGeoRender.D_80060484 = 11;
    gModelRenderer.D_800AFB26 = 3;
    const Words end = {0xDF000000, 0};
    const Words call0 = {0xDE000000, List(mWords[0])};
    const Words call1 = {0xDE000000, List(mWords[1])};
    struct Case {
        const char* name;
        GraphNodeCallback callback;
        std::vector<Words> expected;
    };
    const Case cases[] = {
        {"indexed: I8 texture 2 + (frame & 7)", ModelCallback_IndexedTexture,
         Join({{call0},
               Block({0xFD900000, 0xF5900000, 0x07080200, 0x073FF200, 0xF5880800, 0x00080200, 0x0007C0FC}, mWords[5]),
               {call1, end}})},
        {"two segments", ModelCallback_TwoSegments, {call0, call1, end}},
        {"default mode", ModelCallback_DefaultModeSegment, {call0, end}},
        {"base and default mode", ModelCallback_BaseAndDefaultModeSegments, {call0, call1, end}},
        {"selected: RGBA16 texture 1 + (frame & 7)", ModelCallback_SelectedTexture,
         Join({Block({0xFD100000, 0xF5100000, 0x07080200, 0x073FF100, 0xF5101000, 0x00080200, 0x0007C07C}, mWords[4]),
               {end}})},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the trace names
    // the one that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(c.callback), c.expected);
    }
}

TEST_F(ModelCallbackTest, SpecialTextureModeLeavesOnlyWhatItMustDraw) {
    // Mode 1 drops the call to word 0. The first callback is left with its end command alone,
    // while the second keeps its call to word 1.
    mObject->textureMode = 1;
    EXPECT_EQ(Run(ModelCallback_DefaultModeSegment), (std::vector<Words>{{0xDF000000, 0}}));
    EXPECT_EQ(Run(ModelCallback_BaseAndDefaultModeSegments),
              (std::vector<Words>{{0xDE000000, List(mWords[1])}, {0xDF000000, 0}}));
}

TEST_F(ModelCallbackTest, RawAddressTableIsReadBigEndian) {
    std::array<u8, 64> blob{};
    for (size_t i = 0; i < 16; i++) {
        // Stores the bytes in console order whatever the host's order is: 0x06000500 becomes 06 00
        // 05 00.
        Lumo::StoreBe32(blob.data() + 4 * i, mWords[i]);
    }
    const u32 address = Port_VAlloc(blob.data(), blob.size(), 0x80500000u);
    ASSERT_NE(address, 0u);
    // The argument is a console address dressed up as a pointer, not a host pointer. The function
    // has to resolve it and swap each word for the result to equal mWords.
    const u32* host = ModelCallback_HostAddresses(reinterpret_cast<void*>(static_cast<uintptr_t>(address)), 16);
    ASSERT_NE(host, nullptr);
    EXPECT_TRUE(std::equal(mWords.begin(), mWords.end(), host));
    // The mapping refers to a local array, so it must be removed before that array goes out of
    // scope.
    Port_VFree(blob.data());
}

TEST_F(ModelCallbackTest, AddressBuffersRotateAndCopyOnlyWhatIsAsked) {
    // Words beyond the requested count read as zero: asking for 3 fills indexes 0 to 2 and leaves
    // index 3 at 0. A count of 99 still delivers the sixteenth word.
    const u32* a = ModelCallback_HostAddresses(mWords.data(), 3);
    EXPECT_EQ(a[2], mWords[2]);
    EXPECT_EQ(a[3], 0u);
    const u32* b = ModelCallback_HostAddresses(mWords.data(), 0);
    EXPECT_EQ(b[0], 0u);
    const u32* c = ModelCallback_HostAddresses(mWords.data(), 99);
    EXPECT_EQ(c[15], mWords[15]);
    const u32* d = ModelCallback_HostAddresses(mWords.data(), 16);
    EXPECT_EQ(a[2], mWords[2]) << "four results held at once";
    // The fifth call gets the first buffer back, so a result may be held across three further
    // calls but not four.
    const u32* e = ModelCallback_HostAddresses(mWords.data(), 16);
    EXPECT_NE(a, b);
    EXPECT_NE(c, d);
    EXPECT_EQ(a, e);
    EXPECT_EQ(ModelCallback_HostAddresses(nullptr, 16), nullptr);
}

struct SelectedCase {
    s32 frame;
    size_t word;
};

TEST_F(ModelCallbackTest, TypeEightyEightFollowsItsAnimationWithinTheTable) {
    mObject->objectType = 88;
    // The word follows frame - 65: frame 70 gives 5 and frame 80 gives 15. Frames 0 and 65 both
    // give word 1, and frame 81, which would be index 16, is held at 15 like frame 400.
    const SelectedCase cases[] = {{0, 1}, {65, 1}, {70, 5}, {80, 15}, {81, 15}, {400, 15}};
    Fakes::StderrCapture err;
    for (const SelectedCase& c : cases) {
        SCOPED_TRACE(c.frame);
        // The frame number sits in the upper 16 bits of a fixed-point value, with the fraction
        // below it.
        mObject->transformAnim.frameFixed = c.frame << 16;
        const std::vector<Words> list = Run(ModelCallback_SelectedTexture);
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list[0], Words(0xFD100000, mWords[c.word]));
    }
    // Frame 81 is the one that asks for texture 16, and the message for it must appear exactly
    // once.
    EXPECT_EQ(err.Count("[geo] model callback: texture 16 of a 16-word table is past its end"), 1u);
}

TEST_F(ModelCallbackTest, ScrollStripSlidesItsTileBySpeedPerRender) {
    ModelScrollStrip strip{};
    strip.scrollSpeed = 0x100;
    for (int i = 0; i < 8; i++) {
        strip.textures[i] = 0x07000000 + i;
    }
    mNode->node.callbackArg = &strip;
    // The counter is used twice: it picks textures[2] and multiplies the speed. With v = 0x3E00
    // the masks cut off the high bits, so the expected tile command is 0xF2E00000 with 0x008FC07C.
    gModelRenderer.D_800AFB26 = 2;
    const std::vector<Words> list = Run(ModelCallback_ScrollStrip);
    ASSERT_EQ(list.size(), 9u);
    EXPECT_EQ(list[0], Words(0xFD100000, 0x07000002));
    // v = 0x4000 - 2 * 0x100 = 0x3E00
    EXPECT_EQ(list[7],
              Words(0xF2000000 | ((0x3E00u << 12) & 0xFFF000), (((0x3E00u << 2) + 0xFC) << 12 & 0xFFC000) | 0x7C));
    // In this mode only the end command remains, with neither the texture nor the tile commands
    // before it.
    mObject->textureMode = 1;
    EXPECT_EQ(Run(ModelCallback_ScrollStrip).size(), 1u);
}

TEST_F(ModelCallbackTest, DualScrollListEndsWhereItStarts) {
    Fakes::StderrCapture err;
    EXPECT_EQ(Run(ModelCallback_DualScrollTexture), (std::vector<Words>{{0xDF000000, 0}}));
}

TEST_F(ModelCallbackTest, FireScrollOverlayOffsetRunsDownAndWraps) {
    std::vector<uintptr_t> offsets;
    // The offset lives on between calls and counts 128 down to 0, a cycle of 129 values, so 131
    // calls pass the wrap. The test relies on the count standing at its start when it begins.
    for (int i = 0; i < 131; i++) {
        std::array<Gfx, 12> list{};
        FireFx_BuildScrollOverlayDisplayList(list.data(), 0);
        // The offset is read from bits 12 to 23 of the ninth command's first word.
        offsets.push_back((list[8].w0 >> 12) & 0xFFF);
    }
    EXPECT_EQ(offsets[0], 128u);
    EXPECT_EQ(offsets[1], 127u);
    EXPECT_EQ(offsets[128], 0u);
    EXPECT_EQ(offsets[129], 128u);
}

class ModelParticleTest : public ModelCallbackTest {
protected:
    void SetUp() override {
        ModelCallbackTest::SetUp();
        mObject->effectSlot = 0;
    }

    // One hooked render of the object with `calls` particle callbacks.
    void Render(int calls) {
        // The frame's commands are dropped first so that tests with hundreds of renders do not
        // pile them up. Update must come before the callbacks and finalize after them, as in a
        // real render.
        Gfx_DiscardDisplayList();
        ModelAnim_UpdateDisplayObjectAnimation(mObject->effectSlot);
        for (int i = 0; i < calls; i++) {
            ModelCallback_Particles(GEO_CALLBACK_RENDER, &mNode->node);
        }
        ModelAnim_FinalizeDisplayObjectAnimation(mObject->effectSlot, mObject->objectType);
    }

    static int Alive(int slot) {
        int n = 0;
        for (const ModelParticle& p : gModelParticles.modelParticles[slot]) {
            n += p.active == 1 ? 1 : 0;
        }
        return n;
    }
};

TEST_F(ModelParticleTest, TypeNinetyTwoEmitsEveryEighthFrameAndKeepsThree) {
    mObject->objectType = 92;
    std::vector<int> spawnFrames;
    for (int frame = 0; frame < 40; frame++) {
        mObject->transformAnim.frameFixed = frame << 16;
        Render(1);
        EXPECT_LE(Alive(0), 3);
        // A particle spawned in this render has been drawn once.
        for (const ModelParticle& p : gModelParticles.modelParticles[0]) {
            // Age 1 holds only in the render that spawned the particle, so each spawn is recorded
            // once even though it stays alive over later frames.
            if (p.active == 1 && p.age == 1) {
                spawnFrames.push_back(frame);
            }
        }
    }
    EXPECT_EQ(spawnFrames, (std::vector<int>{0, 8, 16, 24, 32}));
}

TEST_F(ModelParticleTest, TypeNinetyTwoTakesOnlyTheFirstThreePlacesOfItsSlot) {
    mObject->objectType = 92;
    // Five spawns compete for three places; the last two find none and must leave the fourth entry
    // untouched. The limit comes from the current object's type, as the call receives only the
    // slot.
    for (int i = 0; i < 5; i++) {
        ModelParticle_Spawn(gModelParticles.modelParticles[0]);
    }
    EXPECT_EQ(Alive(0), 3);
    EXPECT_EQ(gModelParticles.modelParticles[0][3].active, 0);
}

TEST_F(ModelParticleTest, SmokeIsGoneAfterItsSixteenthDrawAndSlowsByATenthEachDraw) {
    mObject->objectType = 77;
    ModelParticle p{};
    p.active = 1;
    p.position = {0, 100, 0};
    p.velocity = {10, 0, 0};
    std::vector<f32> xs;
    int draws = 0;
    // Drawing also ages and moves the particle, so the loop counts its lifetime; the cap of 20
    // stops the test if it never ends.
    while (p.active == 1 && draws < 20) {
        std::array<Gfx, 16> list{};
        ModelParticle_Draw(list.data(), &p, mWords.data(), 0);
        xs.push_back(p.position.x);
        draws++;
    }
    EXPECT_EQ(draws, 16);
    ASSERT_GE(xs.size(), 3u);
    // The position moves before the speed drops by a tenth: 10, then 10 + 9 = 19, then 19 + 8.1 =
    // 27.1.
    EXPECT_FLOAT_EQ(xs[0], 10.0f);
    EXPECT_FLOAT_EQ(xs[1], 19.0f);
    EXPECT_FLOAT_EQ(xs[2], 27.1f);
}

TEST_F(ModelParticleTest, TypeSeventySevenKeepsAtMostTenAlive) {
    mObject->objectType = 77;
    int most = 0;
    for (int render = 0; render < 300; render++) {
        Render(1);
        most = std::max(most, Alive(0));
    }
    EXPECT_LE(most, 10);
    // Without this check the upper limit would also hold if nothing ever spawned.
    EXPECT_GT(most, 0);
}

TEST_F(ModelParticleTest, TypeOneThirtyFourGrowsFourDrawsShrinksEightAndIsGone) {
    mObject->objectType = 134;
    ModelParticle p{};
    p.active = 1;
    p.position = {0, 100, 0};
    p.scale = {0.5f, 0.5f, 0.5f};
    std::vector<f32> scales;
    int draws = 0;
    while (p.active == 1 && draws < 20) {
        std::array<Gfx, 16> list{};
        ModelParticle_Draw(list.data(), &p, mWords.data(), 0);
        scales.push_back(p.scale.x);
        draws++;
    }
    EXPECT_EQ(draws, 12);
    // Scales are recorded after each draw, so index 3 is the fourth: 0.5 + 0.6 = 1.1. Eight steps
    // of 0.075 then bring it back to 0.5 at index 11.
    EXPECT_FLOAT_EQ(scales[3], 0.5f + 4 * 0.15f);
    EXPECT_FLOAT_EQ(scales[11], 0.5f + 4 * 0.15f - 8 * 0.075f);

    ModelParticle low{};
    low.active = 1;
    low.position = {0, 1, 0};
    low.velocity = {0, -5, 0};
    std::array<Gfx, 16> list{};
    // The first draw sees y = 1 and then moves it to -4; the second draw sees -4 and ends the
    // particle.
    ModelParticle_Draw(list.data(), &low, mWords.data(), 0);
    EXPECT_EQ(low.active, 1) << "y is tested before the velocity moves it";
    ModelParticle_Draw(list.data(), &low, mWords.data(), 0);
    EXPECT_EQ(low.active, 0);
}

TEST_F(ModelParticleTest, ParticleDrawWritesItsGoldenWords) {
    mObject->objectType = 92;
    ModelParticle p{};
    p.active = 1;
    p.age = 4;
    p.scale = {20, 20, 20};
    std::array<Gfx, 16> list{};
    Gfx* end = ModelParticle_Draw(list.data(), &p, mWords.data(), 0);
    // The returned pointer is one past the last command written, so the difference is the command
    // count.
    ASSERT_EQ(end - list.data(), 13);
    EXPECT_EQ(list[0].w0, 0xDA380002u);
    EXPECT_EQ(list[1].w1, List(mWords[0]));
    EXPECT_EQ(list[2].w0, 0xFD900000u);
    EXPECT_EQ(list[2].w1, mWords[4]);
    EXPECT_EQ(list[9].w0, 0xFB000000u);
    EXPECT_EQ(list[9].w1, 0x32144600u);
    EXPECT_EQ(list[10].w0, 0xFA000000u);
    EXPECT_EQ(list[10].w1, 0x644682FFu);
    EXPECT_EQ(list[11].w1, List(mWords[1]));
    EXPECT_EQ(list[12].w0, 0xD8380002u);
    // The matrix pushed by the first command is popped by the last one; 64 is the size in bytes of
    // one matrix.
    EXPECT_EQ(list[12].w1, 64u);
    // Scale 20 x 0.1 on each axis, in the fixed-point matrix's integer half.
    const auto* m = reinterpret_cast<const Mtx*>(list[0].w1);
    // Each word of the integer half packs two elements, and the first is in the upper 16 bits.
    EXPECT_EQ(m->m[0][0] >> 16, 2);
}

TEST_F(ModelParticleTest, SecondCallbackOfARenderOnlyEndsButStillChecksTheNextSmokeSet) {
    mObject->objectType = 109;
    mObject->transformAnim.animationId = 7;
    // Set 0 spawns on frame 5, set 1 on frame 9.
    sModelSmokeSpawnFrameSets[0] = 0;
    // The set table holds a row number for the frame table, so entry 1 leads to row 1 and its
    // frame 9.
    sModelSmokeSpawnFrameSets[1] = 1;
    sModelSmokeSpawnFrames[0][0] = 5;
    sModelSmokeSpawnFrames[1][0] = 9;
    // Frame 9 misses set 0 and matches set 1. The first callback therefore spawns nothing, and the
    // second spawns one particle although its own list is only an end command.
    mObject->transformAnim.frameFixed = 9 << 16;
    ModelAnim_UpdateDisplayObjectAnimation(0);
    ModelCallback_Particles(GEO_CALLBACK_RENDER, &mNode->node);
    EXPECT_EQ(Alive(0), 0);
    ModelCallback_Particles(GEO_CALLBACK_RENDER, &mNode->node);
    EXPECT_EQ(Alive(0), 1);
    EXPECT_EQ(mNode->displayList[0].w0, 0xDF000000u);
    EXPECT_EQ(mNode->displayList[0].w1, 0u);
    EXPECT_EQ(gModelParticles.modelParticleCallbackCount, 2);
}

} // namespace
