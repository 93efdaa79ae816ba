/*
 * Checks the particle texture loads and draws by reading the display list they write. A test
 * rewinds the frame arena, runs a callback and scans the commands up to gGfxBuffer.displayListHead
 * by the opcode in the top byte of w0. The clock-driven loads pick their frame from counters in
 * gBattleAnimQueue, which is global, so the fixture zeroes them before and after each test.
 */
#include "game/battle/anim/anim_draw.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_matrix.h"
#include "game/battle/anim/particle_textures.h"

#include "fakes/FrameArena.h"
#include "fakes/TrigTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class ParticleTextures : public ::testing::Test {
protected:
    void SetUp() override {
        TrigTables::Fill();
        gBattleAnimQueue.particleFrameCounter = gBattleAnimQueue.particleFrameMod4 =
            gBattleAnimQueue.particleFrameMod8 = gBattleAnimQueue.particleFrameMod16 = 0;
        gBattleAnimQueue.particleFrameDiv2 = gBattleAnimQueue.particleFrameDiv4 = 0;
        ParticleGfx_AllocMatrixPool();
        mParticle.scale = 1.0f;
    }
    void TearDown() override {
        gBattleAnimQueue.particleFrameCounter = gBattleAnimQueue.particleFrameMod4 =
            gBattleAnimQueue.particleFrameMod8 = gBattleAnimQueue.particleFrameMod16 = 0;
        gBattleAnimQueue.particleFrameDiv2 = gBattleAnimQueue.particleFrameDiv4 = 0;
        // Cleared so that no later test starts with the pool of this one.
        gParticleMatrices.particleMatrixPool = nullptr;
        TrigTables::Clear();
    }

    // Commands appended since the arena was last rewound.
    std::vector<Gfx> Commands() { return std::vector<Gfx>(mArena.Start(), gGfxBuffer.displayListHead); }
    // Bytes from the texture's first frame to what the last load read.
    intptr_t LoadedOffset() {
        const std::vector<Gfx> list = Commands();
        // Searches from the end, so that the last image counts when a list names several.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            if ((it->w0 >> 24) == 0xFD) {
                return static_cast<intptr_t>(it->w1) - reinterpret_cast<intptr_t>(mTexels.data());
            }
        }
        ADD_FAILURE() << "no texture image command";
        // Only a filler: ClockFramesHoldForTheirShareOfEffectFrames divides it by the frame size,
        // which truncates -1 to frame 0, so the recorded failure is what makes the test fail.
        return -1;
    }
    intptr_t Load(ParticleSetupCallback callback) {
        mArena.Rewind();
        callback(&mParticle, reinterpret_cast<uintptr_t>(mTexels.data()));
        return LoadedOffset();
    }

    Fakes::FrameArena mArena{4096};
    // The checks compare addresses, not pixels, so the texels can stay zero.
    std::vector<u8> mTexels = std::vector<u8>(64 * 1024);
    Particle mParticle{};
};

TEST_F(ParticleTextures, AnimatedLoadsReadTheFrameTheirRulePicks) {
    struct Case {
        const char* name;
        ParticleSetupCallback callback;
        s8 textureFrame;
        s32 clock;
        intptr_t offset;
    };
    // An offset is the frame number times the bytes of one frame. I4 takes half a byte per texel,
    // so a 32x32 frame is 512 bytes and frame 3 starts at 1536; IA8 takes a whole byte, so frame 2
    // starts at 2048. Clock 23 mod 10 is frame 3, at 3 * 1024 = 3072. The still loads get frame 7
    // and clock 9, so one that wrongly used either would not stay at 0.
    const Case cases[] = {
        {"I4 32x32 frame 3", ParticleGfx_LoadTexCallbackI4FrameC3_32x32, 3, 0, 1536},
        {"I4 32x64 clock 23 mod 10", ParticleGfx_LoadTexCallbackI4FrameMod10_32x64, 0, 23, 3072},
        {"IA8 32x32 frame 2", ParticleGfx_LoadTexCallbackIa8FrameC3_32x32, 2, 0, 2048},
        {"IA8 32x64 frame 2", ParticleGfx_LoadTexCallbackIa8FrameC3_32x64, 2, 0, 4096},
        {"I4 32x64 frame 1", ParticleGfx_LoadTexCallbackI4FrameC3_32x64, 1, 0, 1024},
        {"I4 64x64 frame 2", ParticleGfx_LoadTexCallbackI4FrameC3_64x64, 2, 0, 4096},
        {"tile I4 24x24 frame 5", ParticleGfx_LoadTexCallbackTileI4FrameC3_24x24, 5, 0, 1440},
        {"I4 32x32 still", ParticleGfx_LoadTexCallbackI4_32x32, 7, 9, 0},
        {"IA8 32x32 still", ParticleGfx_LoadTexCallbackIa8_32x32, 7, 9, 0},
        {"I4 64x64 still", ParticleGfx_LoadTexCallbackI4_64x64, 7, 9, 0},
        {"I4 wrapped", ParticleGfx_LoadTexCallbackI4WrapST_64x64, 7, 9, 0},
        {"IA8 wrapped", ParticleGfx_LoadTexCallbackIa8WrapST_64x64, 7, 9, 0},
    };
    for (const Case& c : cases) {
        mParticle.textureFrame = c.textureFrame;
        gBattleAnimQueue.particleFrameCounter = c.clock;
        EXPECT_EQ(Load(c.callback), c.offset) << c.name;
    }
}

TEST_F(ParticleTextures, ClockFramesHoldForTheirShareOfEffectFrames) {
    struct Case {
        const char* name;
        ParticleSetupCallback callback;
        intptr_t frameBytes;
        std::vector<int> frames;
    };
    // The counters advance before each load, so the first entry belongs to tick 1: mod 4 begins
    // with frame 1, while div 2 gives 1 / 2 = 0, then frame 1 for ticks 2 and 3. At tick 8, div 2
    // mod 4 is back at 4 mod 4 = 0, where div 2 mod 8 goes on to frame 4.
    const Case cases[] = {
        {"mod 4", ParticleGfx_LoadTexCallbackI4FrameMod4_32x32, 512, {1, 2, 3, 0, 1, 2, 3, 0, 1}},
        {"div 2 mod 4", ParticleGfx_LoadTexCallbackI4FrameDiv2Mod4_32x32, 512, {0, 1, 1, 2, 2, 3, 3, 0, 0}},
        {"div 4 mod 4", ParticleGfx_LoadTexCallbackI4FrameDiv4Mod4_32x32, 512, {0, 0, 0, 1, 1, 1, 1, 2, 2}},
        {"div 2 mod 8", ParticleGfx_LoadTexCallbackI4FrameDiv2Mod8_32x32, 512, {0, 1, 1, 2, 2, 3, 3, 4, 4}},
        {"mod 8 64x64", ParticleGfx_LoadTexCallbackI4FrameMod8_64x64, 2048, {1, 2, 3, 4, 5, 6, 7, 0, 1}},
        {"div 2 mod 8 64x64", ParticleGfx_LoadTexCallbackI4FrameDiv2Mod8_64x64, 2048, {0, 1, 1, 2, 2, 3, 3, 4, 4}},
    };
    for (const Case& c : cases) {
        // Puts the counters back to zero for each case; without it the second case would start at
        // tick 10.
        TearDown();
        SetUp();
        std::vector<int> frames;
        for (size_t i = 0; i < c.frames.size(); i++) {
            BattleAnim_AdvanceFrameCounters();
            frames.push_back(static_cast<int>(Load(c.callback) / c.frameBytes));
        }
        EXPECT_EQ(frames, c.frames) << c.name;
    }
}

TEST_F(ParticleTextures, TheNopSetUpLoadsNothing) {
    mArena.Rewind();
    ParticleGfx_TextureCallbackNop(&mParticle, reinterpret_cast<uintptr_t>(mTexels.data()));
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ParticleTextures, ATransparentParticleDrawsWithAlphaZero) {
    CameraNode camera{};
    camera.view.eyePosition = Vec3f{0, 0, 100};
    mParticle.prim_a = 0;
    mArena.Rewind();
    ParticleGfx_DrawBillboardTextureAlphaRotatedQuad(&mParticle, &camera);
    // Keeps the test from passing on a list that sets no prim colour at all.
    bool sawPrim = false;
    for (const Gfx& g : Commands()) {
        if ((g.w0 >> 24) == 0xFA) {
            sawPrim = true;
            // Alpha is the low byte of w1, and each prim colour command in the list has to carry 0
            // there, not just the last.
            EXPECT_EQ(g.w1 & 0xFF, 0u);
        }
    }
    EXPECT_TRUE(sawPrim);
}

TEST_F(ParticleTextures, EveryDrawLeavesBackFaceCullingOn) {
    CameraNode camera{};
    camera.view.eyePosition = Vec3f{0, 0, 100};
    const ParticleDrawCallback draws[] = {
        ParticleGfx_DrawBillboardPrim,
        ParticleGfx_DrawBillboardPrimEnv,
        ParticleGfx_DrawBillboardQuadE50,
        ParticleGfx_DrawBillboardNoiseQuadE50,
        ParticleGfx_DrawBillboardPrimEnvRotatedQuad,
        ParticleGfx_DrawBillboardTextureAlphaRotatedQuad,
        ParticleGfx_DrawBillboardDefaultQuad,
        BattleAnim_Move083ParticleDraw,
        ParticleGfx_DrawBillboardQuad1040,
        ParticleGfx_DrawBillboardQuad1080,
        ParticleGfx_DrawBillboardQuad1440,
        ParticleGfx_DrawPrimEnvTransformedQuad,
        ParticleGfx_DrawDoubleSidedPrimEnvTransformedQuad,
        BattleAnim_Move086ParticleDraw,
    };
    int doubleSided = 0;
    for (ParticleDrawCallback draw : draws) {
        mArena.Rewind();
        draw(&mParticle, &camera);
        std::vector<u32> geometry;
        for (const Gfx& g : Commands()) {
            // Keeps the geometry mode commands in list order, so that the comparison below also
            // proves the order of off and on.
            if ((g.w0 >> 24) == 0xD9) {
                geometry.push_back(static_cast<u32>(g.w0));
            }
        }
        EXPECT_FALSE(Commands().empty());
        // A draw that leaves the geometry mode alone passes, since culling then stays as it was;
        // one that changes it must switch culling off once and on again once, with nothing else
        // between.
        if (!geometry.empty()) {
            doubleSided++;
            EXPECT_EQ(geometry, (std::vector<u32>{BATTLE_ANIM_CULL_OFF_W0, BATTLE_ANIM_CULL_ON_W0}));
        }
    }
    // Two of the 14 draws touch the geometry mode. Adding another double-sided draw to the list
    // means raising this number.
    EXPECT_EQ(doubleSided, 2);
}

} // namespace
