/*
 * Checks the display lists that draw textured particle models, word by word, and how the texture
 * pairs behind them are found. A pair may be a host object, used in place, or a console address,
 * whose big-endian bytes are decoded into a small ring of records. The list builder resolves the
 * pair, sets the particle's colours and emits two tiles; the node callbacks allocate a short
 * colour list from the frame's arena. The particle is reached through the global current display
 * object, so the fixture points that at its own object and puts the old one back afterwards.
 */
#include "fakes/BattleEffects.h"
#include "fakes/FrameArena.h"
#include "fakes/LogCapture.h"
#include "game/battle/anim/particle_texture.h"
#include "game/battle/effects/particle_models.h"
#include "game/scene/geo_render.h"
#include "port/gfx/memmap.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace BattleEffectTesting;

// First word of the command that closes a list: the last command of a full list, or the only one
// when there is nothing to draw.
constexpr uintptr_t kModelGfxEnd = 0xDF000000;

// A model node being drawn: its display object lent to a particle, as the scene graph runs the node callbacks.
class ParticleModelGfx : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedObject = gGeoRender.D_8006049C;
        // The code under test finds its particle through the current object's callbackArg, so both
        // links must be in place before a list is built.
        mObject.node.callbackArg = &mParticle;
        gGeoRender.D_8006049C = &mObject;
        // Distinct values, so the packed words show each channel's place: 11, 22, 33, 44 become
        // 0x0B16212C, and 55, 66, 77 become 0x37424D with an alpha of 0xFF.
        mParticle.prim_r = 11;
        mParticle.prim_g = 22;
        mParticle.prim_b = 33;
        mParticle.prim_a = 44;
        mParticle.env_r = 55;
        mParticle.env_g = 66;
        mParticle.env_b = 77;
    }
    void TearDown() override {
        gGeoRender.D_8006049C = mSavedObject;
        // The blobs point into mPairBytes, so they are released while that array is still alive.
        for (void* host : mBlobs) {
            Port_VFree(host);
        }
        gBattleAnimQueue.particleFrameCounter = 0;
    }

    // A console texture pair in a virtual blob: its console address.
    u32 ConsolePair(u32 a, u32 b, s16 variant) {
        // The storage is a fixed array because registered blobs need addresses that stay put. A
        // seventeenth pair makes at() throw.
        std::array<u8, 12>* bytes = &mPairBytes.at(mPairCount++);
        // Twelve bytes, high byte first: address a, address b, two zero bytes, then the 16-bit
        // variant at offset 10.
        const u8 raw[12] = {u8(a >> 24), u8(a >> 16), u8(a >> 8), u8(a), u8(b >> 24),      u8(b >> 16),
                            u8(b >> 8),  u8(b),       0,          0,     u8(variant >> 8), u8(variant)};
        std::memcpy(bytes->data(), raw, sizeof raw);
        mBlobs.push_back(bytes->data());
        return Port_VAlloc(bytes->data(), 12, 0);
    }

    EffectWorld mWorld;
    DisplayObject mObject{};
    DisplayObject* mSavedObject = nullptr;
    Particle mParticle{};
    std::array<std::array<u8, 12>, 16> mPairBytes{};
    size_t mPairCount = 0;
    std::vector<void*> mBlobs;
};

struct ModelGfxRow {
    u8 byteParam2;
    u8 lod;
    int shiftS0, shiftT0, shiftS1, shiftT1;
    int scroll0, scroll1;
};

TEST_F(ParticleModelGfx, TheTwoTextureListFollowsTheParticlesThirdByte) {
    const EffectTexturePair pair = {
        reinterpret_cast<const void*>(0x1111000), reinterpret_cast<const void*>(0x2222000), {}, 0};
    const std::vector<ModelGfxRow> rows = {
        {0, 150, 12, 0, 15, 0, 2, -2}, {1, 255, 15, 0, 14, 13, 0, 15}, {2, 255, 1, 1, 7, 1, 0, 1},
        {3, 128, 0, 0, 0, 0, 0, 0},    {200, 128, 0, 0, 0, 0, 0, 0},
    };
    // The scroll columns hold for this frame count only; a different counter would need different
    // numbers.
    gBattleAnimQueue.particleFrameCounter = 3;
    for (const ModelGfxRow& row : rows) {
        SCOPED_TRACE("byteParam2 " + std::to_string(row.byteParam2));
        mParticle.byteParam2 = row.byteParam2;
        std::array<Gfx, 24> list{};
        const Gfx* end = Gfx_DrawParticleTextureWithParams(list.data(), reinterpret_cast<uintptr_t>(&pair), 7);
        // Three commands, the sixteen of the tile builder, then the end. The builder's command i
        // is therefore list[i + 3]: the second texture is its command 8 and sits at index 11 here.
        ASSERT_EQ(end - list.data(), 20);
        EXPECT_EQ(list[1].w0, 0xFA000000u | row.lod);
        EXPECT_EQ(list[1].w1, 0x0B16212Cu);
        EXPECT_EQ(list[2].w1, 0x37424DFFu);
        EXPECT_EQ(list[3].w1, reinterpret_cast<uintptr_t>(pair.textureA));
        EXPECT_EQ(list[11].w1, reinterpret_cast<uintptr_t>(pair.textureB));
        // The load bounds for 32 texels: (32 - 1) * 2 = 0x3E across, because 4-bit texels are
        // loaded as bytes, and (32 - 1) * 4 = 0x7C down.
        EXPECT_EQ(list[6].w1, 0x0703E07Cu);
        EXPECT_EQ(list[9].w1, 0x0007C07Cu);
        EXPECT_EQ(list[12].w0 & 0x1FF, 256u);
        EXPECT_EQ(list[8].w1 & 0xF, static_cast<uintptr_t>(row.shiftS0));
        EXPECT_EQ(list[8].w1 >> 10 & 0xF, static_cast<uintptr_t>(row.shiftT0));
        EXPECT_EQ(list[16].w1 >> 24, 1u);
        EXPECT_EQ(list[16].w1 & 0xF, static_cast<uintptr_t>(row.shiftS1));
        EXPECT_EQ(list[16].w1 >> 10 & 0xF, static_cast<uintptr_t>(row.shiftT1));
        Gfx scroll0{};
        Gfx scroll1{};
        // The expected size words come from the scroll helpers themselves, written into scratch
        // commands, so only the scroll amount and the size are checked here.
        ParticleGfx_SetAnimatedTileSizeOnList(&scroll0, row.scroll0, 0, 32, 32);
        ParticleGfx_SetAnimatedAuxTileSizeOnList(&scroll1, row.scroll1, 0, 32, 32);
        EXPECT_EQ(list[10].w1, scroll0.w1);
        EXPECT_EQ(list[18].w1, scroll1.w1);
        EXPECT_EQ(list[19].w0, kModelGfxEnd);
    }
}

TEST_F(ParticleModelGfx, TheTileBuilderWritesSixteenCommandsAndNoEnd) {
    std::array<Gfx, 20> list{};
    const int texture = 0;
    const Gfx* end = BattleAnim_BuildAnimatedTileDisplayList(list.data(), &texture, 64, 6, 1, 2, 13, 14, -1, -2, 15, 3);
    ASSERT_EQ(end - list.data(), 16);
    // 64 4-bit texels a row, loaded as 32 bytes: width field 31, line 4.
    EXPECT_EQ(list[0].w0 & 0xFFF, 31u);
    EXPECT_EQ(list[1].w0 >> 9 & 0x1FF, 4u);
    EXPECT_EQ(list[3].w1, 0x0707E0FCu);
    EXPECT_EQ(list[6].w1, 0x000FC0FCu);
    // Mask 6 stands for 2^6 = 64 texels on both axes. The shifts, 13 and 14 here and 15 and 3 for
    // the second tile, sit in the low bits of their axis.
    EXPECT_EQ(list[5].w1, (6u << 14 | 14u << 10 | 6u << 4 | 13u));
    EXPECT_EQ(list[13].w1, (1u << 24 | 6u << 14 | 3u << 10 | 6u << 4 | 15u));
    EXPECT_EQ(list[9].w0 & 0x1FF, 256u);
    EXPECT_EQ(list[8].w1, reinterpret_cast<uintptr_t>(&texture));
    // The array starts zeroed, so a zero word here shows that nothing was written after the
    // sixteenth command. The caller has to close the list.
    EXPECT_EQ(list[16].w0, 0u);
}

TEST_F(ParticleModelGfx, ConsolePairsAreReadBigEndianAndTheNinthReusesTheFirstRecord) {
    EffectTexturePairRing ring{};
    std::vector<const EffectTexturePair*> got;
    // Each pair has its own addresses and variant, so a reused record can be told by its contents.
    for (u32 i = 0; i < 9; i++) {
        got.push_back(BattleAnim_ResolveTexturePair(
            &ring, ConsolePair(0x80100000 + i, 0x80200000 + i, static_cast<s16>(-2 - static_cast<int>(i)))));
        ASSERT_NE(got.back(), nullptr);
    }
    // The ring holds eight records. A returned pointer keeps its contents only until eight more
    // console pairs have been resolved: got[0] now reads as the ninth pair.
    EXPECT_EQ(got[8], got[0]);
    for (int i = 1; i < 8; i++) {
        EXPECT_NE(got[i], got[0]);
    }
    EXPECT_EQ(reinterpret_cast<uintptr_t>(got[8]->textureA), 0x80100008u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(got[8]->textureB), 0x80200008u);
    EXPECT_EQ(got[8]->variant, -10);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(got[7]->textureA), 0x80100007u);
}

TEST_F(ParticleModelGfx, HostPairsAreUsedAsTheyAreEvenBelowFourGiB) {
    EffectTexturePairRing ring{};
    const EffectTexturePair onStack{};
    EXPECT_EQ(BattleAnim_ResolveTexturePair(&ring, reinterpret_cast<uintptr_t>(&onStack)), &onStack);
    // A host object below 4 GiB, outside the console's windows: not a console address any map knows.
    void* low = mmap(reinterpret_cast<void*>(0x60000000), 4096, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    // MAP_FIXED_NOREPLACE fails if the range is taken, and a kernel that does not know the flag
    // may place the page elsewhere, so the address is checked as well.
    if (low == MAP_FAILED || reinterpret_cast<uintptr_t>(low) > UINT32_MAX) {
        GTEST_SKIP() << "no page below 4 GiB";
    }
    auto* lowPair = new (low) EffectTexturePair{};
    EXPECT_EQ(BattleAnim_ResolveTexturePair(&ring, reinterpret_cast<uintptr_t>(lowPair)), lowPair);
    // Host pairs take no record, so the ring has not moved.
    EXPECT_EQ(ring.counter, 0u);
    munmap(low, 4096);
}

TEST_F(ParticleModelGfx, AConsolePairNothingHoldsDrawsOnlyTheEndAndIsLoggedOnce) {
    Fakes::LogCapture log;
    EffectTexturePairRing ring{};
    EXPECT_EQ(BattleAnim_ResolveTexturePair(&ring, 0x80400100), nullptr);
    EXPECT_EQ(BattleAnim_ResolveTexturePair(&ring, 0x30500000), nullptr);
    EXPECT_EQ(BattleAnim_ResolveTexturePair(&ring, 0), nullptr);
    std::array<Gfx, 24> list{};
    // The full builder still closes its list, so the caller can draw it. The struct variant below
    // writes nothing and returns the pointer it was given.
    EXPECT_EQ(Gfx_DrawParticleTextureWithParams(list.data(), 0x80400100, 0) - list.data(), 1);
    EXPECT_EQ(list[0].w0, kModelGfxEnd);
    EXPECT_EQ(BattleAnim_BuildAnimatedTileDisplayListFromStruct(list.data(), 0x80400100, 32, 5, 0, 0, 0, 0, 0, 0, 0, 0),
              list.data());
    // Five lookups fail in this test, yet they leave one log line.
    EXPECT_EQ(log.Count("texture pair"), 1u) << log.Text();
}

TEST_F(ParticleModelGfx, NodeCallbacksWriteOnlyInTheDrawPhaseAndWithinTheirBytes) {
    Fakes::FrameArena arena(256);
    GeoDisplayListNode node{};
    // A marker pointer that is only compared, never followed; the phases below must leave it
    // alone.
    node.displayList = reinterpret_cast<Gfx*>(0x1234);
    for (s32 phase : {0, 1, 3, 5}) {
        ParticleEffect_AllocateGfxIfNeeded(phase, &node.node);
        ParticleEffect_AllocateGfxAndDraw(phase, &node.node);
        EXPECT_EQ(node.displayList, reinterpret_cast<Gfx*>(0x1234));
    }
    ParticleEffect_AllocateGfxIfNeeded(2, &node.node);
    ASSERT_NE(node.displayList, nullptr);
    EXPECT_EQ(node.displayList[0].w0, 0xE7000000u);
    EXPECT_EQ(node.displayList[1].w0, 0xFA000000u);
    EXPECT_EQ(node.displayList[1].w1, 0x0B16212Cu);
    EXPECT_EQ(node.displayList[2].w1, 0x37424DFFu);
    EXPECT_EQ(node.displayList[3].w0, kModelGfxEnd);

    // A full frame buffer: the node draws no list this frame, never the last frame's.
    Fakes::FrameArena full(20);
    // Four commands do not fit in 20 bytes, so the allocation fails and the callback has to clear
    // the pointer itself.
    ParticleEffect_AllocateGfxIfNeeded(2, &node.node);
    EXPECT_EQ(node.displayList, nullptr);
    // The marker is put back so that the null below can only come from the second callback.
    node.displayList = reinterpret_cast<Gfx*>(0x1234);
    ParticleEffect_AllocateGfxAndDraw(2, &node.node);
    EXPECT_EQ(node.displayList, nullptr);
}

} // namespace
