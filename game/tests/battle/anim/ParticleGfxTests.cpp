/*
 * Pins the exact display list words that the particle drawing helpers write. Each test calls a
 * helper, and Emitted() reads back the words between mFrom and the current list head, to be
 * compared whole, by position or by opcode. The list lives in the fixture's arena, and Rewind()
 * starts it again between cases of one test. The colour, texture and tile size tests need nothing
 * more, while the draw tests use a derived fixture that also fills the trig tables and allocates
 * the matrix pool, since transformed draws take their matrices from it.
 */
#include "fakes/DisplayListWords.h"
#include "fakes/FrameArena.h"
#include "fakes/TrigTables.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_draw.h"
#include "game/battle/anim/particle_gfx.h"
#include "game/battle/anim/particle_matrix.h"
#include "game/battle/anim/particle_texture.h"
#include "game/battle/battle_faults.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using UiTesting::ListCapture;
using UiTesting::OfOpcode;
using UiTesting::Word;

// These recur in the expected streams. Whole streams are compared in order, so a sync that is
// missing or out of place fails just as a wrong value does.
constexpr Word kPipe{0xE7000000, 0};
constexpr Word kLoadSync{0xE6000000, 0};
constexpr Word kTextureOff{0xD7000000, 0x00010001};

class ParticleGfxWords : public ::testing::Test {
protected:
    // Covers the state that the derived draw fixture sets too, so a matrix pool or filled trig
    // tables do not carry over into the next test.
    void TearDown() override {
        BattleFaults::Reset();
        gBattleAnimQueue.particleFrameCounter = 0;
        gParticleMatrices.particleMatrixPool = nullptr;
        gParticleMatrices.particleMatrixPoolIndex = 0;
        TrigTables::Clear();
    }
    std::vector<Word> Emitted() const { return ListCapture::Between(mFrom, gGfxBuffer.displayListHead); }

    Fakes::FrameArena mArena{8192};
    // Reads the global list head when the fixture is built. Members are initialised in the order
    // they are declared, so mArena has to stay above this line.
    Gfx* mFrom = gGfxBuffer.displayListHead;
    // The expected words hold addresses in this buffer and not its contents, so a test may name a
    // larger image: 128 by 64 in 16-bit texels would be 16384 bytes.
    std::array<u8, 4096> mTexels{};
    uintptr_t Tex() const { return reinterpret_cast<uintptr_t>(mTexels.data()); }
};

// ---- Colours and combiners ----

TEST_F(ParticleGfxWords, ColourOperationsSendTheirAlphasAndCombiners) {
    // The operations take different numbers of arguments, so each case wraps its call in a lambda
    // and the loop can run them all alike.
    struct Case {
        std::string name;
        std::function<void()> call;
        std::vector<Word> words;
    };
    // The arguments are small and distinct so that each byte shows where it went. For "prim env"
    // the call (1, 2, 3, 4, 5, 6, 7) gives 0x01020307 and 0x04050600: the seventh argument is the
    // alpha of the first colour, and the second colour gets alpha 0. "noise" sends 0xFF there
    // instead, and the lod cases put their first argument in the low byte of the command word, 128
    // as 0x80.
    const std::vector<Case> cases = {
        {"prim env",
         [] { ParticleGfx_SetPrimEnvColor(1, 2, 3, 4, 5, 6, 7); },
         {kPipe, {0xFA000000, 0x01020307}, {0xFB000000, 0x04050600}}},
        {"prim env combine",
         [] { ParticleGfx_SetPrimEnvColorCombine(1, 2, 3, 4, 5, 6, 7); },
         {kPipe, {0xFA000000, 0x01020307}, {0xFB000000, 0x04050600}, {0xFC3097FF, 0x5FFEFE38}}},
        {"noise",
         [] { ParticleGfx_SetPrimEnvNoiseCombine(1, 2, 3, 4, 5, 6, 7); },
         {kPipe, {0xFA000000, 0x01020307}, {0xFB000000, 0x040506FF}, {0xFC767E60, 0xF50FF37F}}},
        {"shade",
         [] { ParticleGfx_SetPrimEnvColorShadeCombine(1, 2, 3, 4, 5, 6, 7, 8); },
         {kPipe, {0xFA000000, 0x01020304}, {0xFB000000, 0x05060708}, {0xFC309604, 0x5F12FFFF}}},
        {"prim texture",
         [] { ParticleGfx_SetPrimColorTextureCombine(9, 8, 7, 6); },
         {kPipe, {0xFA000000, 0x09080706}, {0xFCFF97FF, 0xFFFDFE38}}},
        {"lod",
         [] { ParticleGfx_SetPrimEnvLodCombine(128, 1, 2, 3, 4, 5, 6, 7); },
         {kPipe, {0xFA000080, 0x01020304}, {0xFB000000, 0x05060700}, {0xFC272C60, 0x150C937F}}},
        {"lod texture",
         [] { ParticleGfx_SetPrimEnvLodTextureCombine(64, 1, 2, 3, 4, 5, 6, 7); },
         {kPipe, {0xFA000040, 0x01020304}, {0xFB000000, 0x05060700}, {0xFC277E60, 0x150CF37F}}},
        {"texture alpha",
         [] { ParticleGfx_SetTextureAlphaCombine(0x33); },
         {kPipe, {0xFA000000, 0xFFFFFF33}, {0xFC4097FF, 0xFFFFFE38}}},
        {"prim", [] { ParticleGfx_SetPrimColor(1, 2, 3, 4); }, {{0xFA000000, 0x01020304}}},
        {"fog", [] { ParticleGfx_SetFogColor(1, 2, 3, 4); }, {kPipe, {0xF8000000, 0x01020304}}},
        {"blend", [] { ParticleGfx_SetBlendColor(1, 2, 3, 4); }, {kPipe, {0xF9000000, 0x01020304}}},
        {"texture state", [] { ParticleGfx_SetTextureState(); }, {kPipe, {0xE3000A01, 0}, kTextureOff}},
        {"xlu", [] { ParticleGfx_SetRenderModeXlu(); }, {{0xE200001C, 0x0C185978}}},
    };
    for (const Case& c : cases) {
        // Puts the list back to its start, so Emitted() holds the words of this case alone.
        mArena.Rewind();
        c.call();
        EXPECT_EQ(Emitted(), c.words) << c.name;
    }
}

TEST_F(ParticleGfxWords, PaletteLoadTakesTheUpperHalfOfTextureMemory) {
    // The 0x100 in the third word is the halfway point of texture memory, which has 0x200 words of
    // 8 bytes. In 0x073FC000 the last of 256 entries is 255, stored in quarters as 255 * 4 =
    // 0x3FC.
    ParticleGfx_LoadTlut256(mTexels.data());
    EXPECT_EQ(Emitted(), (std::vector<Word>{{0xFD100000, Tex()},
                                            {0xE8000000, 0},
                                            {0xF5000100, 0x07000000},
                                            kLoadSync,
                                            {0xF0000000, 0x073FC000},
                                            kPipe}));
}

// ---- Texture loads ----

TEST_F(ParticleGfxWords, BlockLoadsCapTheirLastTexelAndSpreadRows) {
    // 64 * 64 is 4096 texels, so the last would be 4095, but the load word holds at most 2047, the
    // 0x7FF in 0x07FFF080. The 0x080 is the row step: a row is 64 * 2 / 8 = 16 words, and 2048 /
    // 16 = 128. The final word gives the tile's last texel in quarters, 63 * 4 = 0xFC.
    ParticleGfx_LoadTextureRgba16(mTexels.data(), 64, 64);
    EXPECT_EQ(Emitted(), (std::vector<Word>{{0xFD100000, Tex()},
                                            {0xF5100000, 0x07080200},
                                            kLoadSync,
                                            {0xF3000000, 0x07FFF080},
                                            kPipe,
                                            {0xF5102000, 0x00080200},
                                            {0xF2000000, 0x000FC0FC}}));
    mArena.Rewind();
    // Twice the width means 32 words to a row, so the row step halves to 2048 / 32 = 0x40 while
    // the last texel stays capped.
    ParticleGfx_LoadTextureRgba16(mTexels.data(), 128, 64);
    EXPECT_EQ(OfOpcode(Emitted(), 0xF3), (std::vector<Word>{{0xF3000000, 0x07FFF040}}));
}

TEST_F(ParticleGfxWords, FourBitLoadsGoInAsSixteenBitBlocksOrEightBitTiles) {
    // Four 4-bit texels fit one 16-bit unit, so 32 * 32 / 4 = 256 units load and the last is
    // 0x0FF. A row is 2 words, which makes the step 2048 / 2 = 0x400. The tile set after the load
    // describes the texels as 4-bit again.
    ParticleGfx_LoadTextureI4(mTexels.data(), 32, 32);
    EXPECT_EQ(Emitted(), (std::vector<Word>{{0xFD900000, Tex()},
                                            {0xF5900000, 0x07080200},
                                            kLoadSync,
                                            {0xF3000000, 0x070FF400},
                                            kPipe,
                                            {0xF5800400, 0x00080200},
                                            {0xF2000000, 0x0007C07C}}));
    mArena.Rewind();
    // Loaded as 8-bit texels the image is 16 wide, hence the 0x00F in the first word. The load's
    // last column is halved to match, 31 * 2 = 0x3E, while the row keeps 31 * 4 = 0x7C.
    ParticleGfx_LoadTextureTileI4(mTexels.data(), 32, 32);
    EXPECT_EQ(Emitted(), (std::vector<Word>{{0xFD88000F, Tex()},
                                            {0xF5880400, 0x07080200},
                                            kLoadSync,
                                            {0xF4000000, 0x0703E07C},
                                            kPipe,
                                            {0xF5800400, 0x00080200},
                                            {0xF2000000, 0x0007C07C}}));
}

// The low bits of the mode word hold the wrap mode and size mask of each axis. In "mirror st" with
// 32 by 16 the horizontal mask is 5, as 2^5 = 32, and the vertical one 4, as 2^4 = 16. An axis
// that does not repeat has mask 0. A width of 48 gets mask 5, so it repeats every 32 texels.
TEST_F(ParticleGfxWords, MirroredAndWrappedLoadsMaskBothTilesBySize) {
    struct Case {
        std::string name;
        void (*load)(const void*, s32, s32);
        s32 w, h;
        uintptr_t modes; // tile 7's word without the tile number
    };
    const std::vector<Case> cases = {
        {"mirror s", &ParticleGfx_LoadTextureI4WrapS, 32, 16, 0x00080150},
        {"mirror st", &ParticleGfx_LoadTextureI4WrapST, 32, 16, 0x00050150},
        {"wrap st", &ParticleGfx_LoadTextureI4WrapSTNoMirror, 32, 16, 0x00010050},
        {"rgba mirror t", &ParticleGfx_LoadTextureRgba16WrapT, 32, 16, 0x00050200},
        {"48 wide masks as 32", &ParticleGfx_LoadTextureIa8WrapST, 48, 64, 0x00058150},
    };
    for (const Case& c : cases) {
        mArena.Rewind();
        c.load(mTexels.data(), c.w, c.h);
        const std::vector<Word> tiles = OfOpcode(Emitted(), 0xF5);
        ASSERT_EQ(tiles.size(), 2u) << c.name;
        // Tile 7 does the loading and tile 0 the drawing. Both must carry the same modes, so they
        // differ here by the tile number alone.
        EXPECT_EQ(tiles[0].w1, 0x07000000 | c.modes) << c.name;
        EXPECT_EQ(tiles[1].w1, c.modes) << c.name;
    }
}

TEST_F(ParticleGfxWords, MultiBlockLoadsIntoTheSecondTileAndHalf) {
    // The last two arguments are the horizontal and vertical shifts, seen as the 2 and the 0x400
    // in 0x8462. Both tiles point at 0x100, the second half of texture memory, which leaves the
    // first half to another texture.
    ParticleGfx_LoadTextureI4MultiBlockWrapSTWithShift(mTexels.data(), 64, 64, 2, 1);
    const std::vector<Word> words = Emitted();
    const std::vector<Word> tiles = OfOpcode(words, 0xF5);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0], (Word{0xF5900100, 0x07018462}));
    EXPECT_EQ(tiles[1], (Word{0xF5800900, 0x01018462}));
    EXPECT_EQ(words.back(), (Word{0xF2000000, 0x010FC0FC}));
}

TEST_F(ParticleGfxWords, SizeLogCountsHalvings) {
    // Sizes between powers of two round down. 48 halves to 24, 12, 6 and 3 and gives 5, the same
    // as 32.
    EXPECT_EQ(ParticleGfx_TextureSizeLog2(2), 1);
    EXPECT_EQ(ParticleGfx_TextureSizeLog2(3), 1);
    EXPECT_EQ(ParticleGfx_TextureSizeLog2(32), 5);
    EXPECT_EQ(ParticleGfx_TextureSizeLog2(48), 5);
    EXPECT_EQ(ParticleGfx_Log2(256), 8);
}

// Halving 0 or 1 never reaches 2 or 3: the size is refused instead of the draw never ending.
TEST_F(ParticleGfxWords, SizeWithoutALogIsRefusedAndNothingLoads) {
    for (s32 size : {1, 0, -4}) {
        EXPECT_EQ(ParticleGfx_Log2(size), -1) << size;
        EXPECT_EQ(ParticleGfx_TextureSizeLog2(size), -1) << size;
    }
    // One bad side is enough to refuse the whole load: here the width of 32 is fine and the height
    // of 1 is not. Not even a sync may be written, or the empty check below fails.
    ParticleGfx_LoadTextureI4WrapST(mTexels.data(), 32, 1);
    ParticleGfx_LoadTextureRgba16WrapS(mTexels.data(), 0, 32);
    ParticleGfx_LoadTextureI4MultiBlockWrapST(mTexels.data(), 1, 1);
    EXPECT_TRUE(Emitted().empty());
    // Claim gives false once a fault has been taken, so false here means that the refused loads
    // reported it first.
    EXPECT_FALSE(BattleFaults::Claim(BattleFault::TextureSize)) << "the refusal is logged";
}

TEST_F(ParticleGfxWords, TwoTextureLoadEndsWithColourOnTileZeroAndAlphaOnTileOne) {
    ParticleGfx_LoadTextureDualRgba16I8(mTexels.data(), mTexels.data() + 2048, 32, 32);
    const std::vector<Word> words = Emitted();
    // Must stop the test on failure, because the checks below index up to word 16.
    ASSERT_EQ(words.size(), 17u);
    // The alpha image, at offset 2048, loads first into the upper half, and this word describes it
    // on tile 0 for the moment. The colour load then takes tile 0 over in word 13, so word 15 has
    // to describe the alpha again on tile 1. Swapping the two loads would leave the wrong image on
    // tile 0.
    EXPECT_EQ(words[6], (Word{0xF5880900, 0x000C0300}));
    EXPECT_EQ(words[0], (Word{0xFCFFFFFF, 0xFFFCF438}));
    EXPECT_EQ(words[1], (Word{0xFD900000, Tex() + 2048}));
    EXPECT_EQ(words[2], (Word{0xF5900100, 0x070C0300}));
    EXPECT_EQ(words[8], (Word{0xFD100000, Tex()}));
    EXPECT_EQ(words[13], (Word{0xF5101000, 0x000C0300}));
    EXPECT_EQ(words[15], (Word{0xF5880900, 0x01000000}));
    EXPECT_EQ(words[16], (Word{0xF2000000, 0x0107C07C}));
}

TEST_F(ParticleGfxWords, SplitLoadsSetTilesThenLoadTheImage) {
    // The first call writes the tile set-up without any image address and the second adds the
    // image and its load, so one set-up can come before the load as a separate step. Together they
    // must give this single stream.
    ParticleGfx_SetTilesRgba16Tile(32, 16);
    ParticleGfx_LoadRgba16Tile(mTexels.data(), 32, 16);
    EXPECT_EQ(Emitted(), (std::vector<Word>{kPipe,
                                            {0xE8000000, 0},
                                            {0xF5101000, 0x07080200},
                                            {0xE8000000, 0},
                                            {0xF5101000, 0x00080200},
                                            {0xF2000000, 0x0007C03C},
                                            {0xFD10001F, Tex()},
                                            kLoadSync,
                                            {0xF4000000, 0x0707C03C}}));
}

// ---- Scrolling tile sizes ----

TEST_F(ParticleGfxWords, TileSizesScrollWithTheFrameCounter) {
    // With the counter at 3, speeds 2 and 1 move the tile by 2 * 3 = 6 across and -(1 * 3) = -3
    // down, the vertical speed being negated. The start corner holds these as 0x006 and 0xFFD,
    // which is -3 in 12 bits. The end corner adds them as whole texels: (31 + 6) * 4 = 0x094 and
    // (31 - 3) * 4 = 0x070.
    gBattleAnimQueue.particleFrameCounter = 3;
    ParticleGfx_SetAnimatedTileSize(2, 1, 32, 32);
    ParticleGfx_SetAnimatedAuxTileSize(0, -2, 64, 64);
    // This variant writes into the command it is given and not to the list, so Emitted() below
    // shows two words and not three. Its first value is a fixed offset: 5 stays 5 whatever the
    // counter says, and the second still scrolls to -3.
    Gfx slot{};
    ParticleGfx_SetPartiallyAnimatedTileSize(&slot, 5, 1, 32, 32);
    EXPECT_EQ(Emitted(), (std::vector<Word>{{0xF2006FFD, 0x00094070}, {0xF2000006, 0x010FC114}}));
    EXPECT_EQ((Word{slot.w0, slot.w1}), (Word{0xF2005FFD, 0x00090070}));
}

// ---- Draws ----

class ParticleGfxDraws : public ParticleGfxWords {
protected:
    void SetUp() override {
        TrigTables::Fill();
        ParticleGfx_AllocMatrixPool();
        // Taken again after the pool is allocated, so Emitted() starts with what the test body
        // writes.
        mFrom = gGfxBuffer.displayListHead;
    }
    std::array<Vtx, 16> mVtx{};
    uintptr_t VtxAt(size_t i) const { return reinterpret_cast<uintptr_t>(&mVtx[i]); }
    static uintptr_t QuadList() { return reinterpret_cast<uintptr_t>(sParticleQuadDisplayList); }
};

TEST_F(ParticleGfxDraws, SharedListsDrawAQuadAndATriangle) {
    // Vertex numbers are stored doubled. 00 02 04 is the triangle 0, 1, 2 and 00 04 06 is 0, 2, 3,
    // which together make the quad.
    EXPECT_EQ(ListCapture::Until(sParticleQuadDisplayList, 0xDF),
              (std::vector<Word>{{0x06000204, 0x00000406}, {0xDF000000, 0}}));
    EXPECT_EQ(ListCapture::Until(sParticleTriangleDisplayList, 0xDF),
              (std::vector<Word>{{0x05000204, 0}, {0xDF000000, 0}}));
}

TEST_F(ParticleGfxDraws, TransformedDrawsPushThenDrawTheSharedGeometry) {
    Vec3f p{1, 2, 3};
    Vec3s r{0, 0x4000, 0};
    // Each transformed draw takes the next matrix of the pool, so the quad refers to entry 0 and
    // the triangle to entry 1. Their vertex words hold the count and the doubled end, 4 with 8 and
    // 3 with 6.
    ParticleGfx_DrawTransformedQuad(&p, &r, 2.0f, mVtx.data());
    ParticleGfx_DrawTransformedTriangle(&p, &r, 1.0f, mVtx.data() + 4);
    EXPECT_EQ(Emitted(),
              (std::vector<Word>{{0xDA380003, reinterpret_cast<uintptr_t>(&gParticleMatrices.particleMatrixPool[0])},
                                 {0x01004008, VtxAt(0)},
                                 {0xDE000000, QuadList()},
                                 {0xDA380003, reinterpret_cast<uintptr_t>(&gParticleMatrices.particleMatrixPool[1])},
                                 {0x01003006, VtxAt(4)},
                                 {0xDE000000, reinterpret_cast<uintptr_t>(sParticleTriangleDisplayList)}}));
}

TEST_F(ParticleGfxDraws, DrawWithAFullPoolKeepsThePreviousMatrix) {
    // At the limit no matrix word is written and the index is not used to reach past the pool. The
    // vertices and the shared list still go out, so the quad is drawn with whatever matrix was
    // loaded before.
    gParticleMatrices.particleMatrixPoolIndex = PARTICLE_MATRIX_PUSH_LIMIT;
    Vec3f p{};
    Vec3s r{};
    ParticleGfx_DrawTransformedQuadXYScaled(&p, &r, 1.0f, 2.0f, mVtx.data());
    EXPECT_EQ(Emitted(), (std::vector<Word>{{0x01004008, VtxAt(0)}, {0xDE000000, QuadList()}}));
}

TEST_F(ParticleGfxDraws, AtlasDrawsEachWholeTileThenTurnsTexturingOff) {
    // 64 by 32 cut into 32 by 32 gives two tiles. Each uses the next 4 vertices and the next 32 *
    // 32 / 2 = 512 bytes, two 4-bit texels sharing a byte.
    ParticleGfx_DrawI4TextureAtlas(mTexels.data(), mVtx.data(), 64, 32, 32, 32);
    const std::vector<Word> words = Emitted();
    EXPECT_EQ(OfOpcode(words, 0x01), (std::vector<Word>{{0x01004008, VtxAt(0)}, {0x01004008, VtxAt(4)}}));
    EXPECT_EQ(OfOpcode(words, 0xFD), (std::vector<Word>{{0xFD900000, Tex()}, {0xFD900000, Tex() + 512}}));
    EXPECT_EQ(words.back(), kTextureOff);

    struct Empty {
        s32 totalW, totalH, w, h;
    };
    // Smaller than one tile, and tiles of no size (which would divide by 0).
    for (const Empty& e : {Empty{64, 16, 32, 32}, Empty{64, 64, 0, 32}, Empty{64, 64, 32, 0}}) {
        mArena.Rewind();
        ParticleGfx_DrawIa16TextureAtlas(mTexels.data(), mVtx.data(), e.totalW, e.totalH, e.w, e.h);
        EXPECT_EQ(Emitted(), (std::vector<Word>{kTextureOff}));
    }
}

TEST_F(ParticleGfxDraws, BillboardDrawsFaceTheCamera) {
    CameraNode cam{};
    // An identity view matrix stands for a camera without any turn.
    for (int i = 0; i < 4; i++) {
        cam.view.floatMatrix.mf[i][i] = 1.0f;
    }
    Vec3f p{10, 0, 0};
    ParticleGfx_DrawModelQuadRotated(&cam, &p, 1.0f, mVtx.data(), 0);
    MtxF expected;
    // The expected matrix comes from the builder itself, so this checks that the draw passes the
    // camera, position, scale and angle on correctly and stores the result in entry 0, not the
    // matrix arithmetic.
    ParticleGfx_BuildBillboardRotatedMatrix(&expected, &cam.view.floatMatrix, &p, 1.0f, 0);
    Mtx fixed;
    MtxF_ToFixed(&fixed, &expected);
    // Compared as bytes after the same conversion to fixed point, so no tolerance is needed.
    EXPECT_EQ(0, std::memcmp(&gParticleMatrices.particleMatrixPool[0], &fixed, sizeof fixed));
    EXPECT_EQ(OfOpcode(Emitted(), 0xDE).size(), 1u);
}

} // namespace
