/*
 * Checks how the interpreter turns loaded vertices into batches of floats and drawing calls.
 * Vertices are written straight into the vertex table, GfxSpTri1 queues a triangle, and Flush
 * sends what is still pending to mApi, whose log and copied buffers are then compared with
 * worked-out values. State set through Zsp() and Zdp() has to be in place before the triangle is
 * submitted, since that is when it is taken up. One fixture gives shaded triangles, and a second
 * derives from it to add a tile and a loaded texture for the coordinate cases.
 */
#include "InterpreterFixture.h"

#include "fakes/LogCapture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

using namespace RastraTest;
using ::testing::ElementsAre;

namespace {

// With the shade combine set here a batch holds seven floats a vertex: x, y, z, w, then red, green
// and blue as fractions of 255. Alpha is not among them, so the offsets in the shaded cases are
// multiples of 7. Cases that turn on fog or force more inputs get a different stride.
class Triangles : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        mGfx->SpReset();
        Zdp().combine_mode = kShadeCombine;
    }

    // Fills one table slot without going through a vertex load, so positions are taken as they
    // stand, with no matrix applied. The slot is cleared first so that nothing, such as texture
    // coordinates, survives from an earlier use; a case that needs u, v or a different ortho must
    // set them after this call.
    void Put(int slot, float x, float y, float z, float w, Rastra::RGBA color = {255, 128, 0, 255}) {
        Rastra::LoadedVertex& v = Zsp().loaded_vertices[slot];
        v = {};
        v.x = x;
        v.y = y;
        v.z = z;
        v.w = w;
        v.color = color;
        v.ortho = true;
        v.x_edge = NAN;
        // Comes after the position is stored, because the codes are worked out from the slot's
        // contents. Moving a vertex by hand later would leave stale codes behind.
        Rastra::SetPositionCodes(Zsp(), slot);
    }
};

TEST_F(Triangles, EqualStateTrianglesShareOneDraw) {
    Put(0, 0, 0, 0, 1);
    Put(1, 0.5f, 0, 0, 1);
    Put(2, 0, 0.5f, 0, 1, {0, 0, 255, 255});
    mGfx->GfxSpTri1(0, 1, 2, false);
    // The same corners in reverse order: with no culling asked for, a change of winding must
    // neither drop the triangle nor split the batch.
    mGfx->GfxSpTri1(2, 1, 0, false);
    mGfx->Flush();
    // The shader is created once for both triangles, and 42 is 2 triangles × 3 corners × 7 floats.
    EXPECT_THAT(mApi.mLog, ElementsAre("UnloadShader(null)", "CreateAndLoadNewShader(0x10001000, 0xfffffffffffe0000)",
                                       "SetCurrentPrimDepth(0)", "DrawTriangles(42, 2)"));
    ASSERT_EQ(mApi.mDraws.size(), 1u);
    const std::vector<float>& b = mApi.mDraws[0];
    EXPECT_THAT(std::vector<float>(b.begin(), b.begin() + 7), ElementsAre(0, 0, 0, 1, 1.0f, 128 / 255.0f, 0.0f));
    // Floats 14 to 20 are the third corner, 2 × 7 in, which was given its own blue colour to show
    // that colours are taken per vertex.
    EXPECT_THAT(std::vector<float>(b.begin() + 14, b.begin() + 21), ElementsAre(0, 0.5f, 0, 1, 0, 0, 1.0f));
}

// Every channel value reaches the batch as exactly its quotient by 255, nine to a triangle (three channels of three
// corners).
TEST_F(Triangles, EveryChannelValueReachesTheBatchAsItsQuotientBy255) {
    const auto channel = [](int value) { return static_cast<uint8_t>(std::min(value, 255)); };
    // Rounds up: 264 / 9 gives 29 triangles, which hold 261 channel values. The last five, 256 to
    // 260, go past a byte and are held at 255 by the lambda.
    constexpr int kTriangles = (256 + 8) / 9;
    for (int t = 0; t < kTriangles; t++) {
        for (int k = 0; k < 3; k++) {
            // Nine values to a triangle and three to a corner, so corner 1 of triangle 2 starts at
            // 21. The checking loop gets the same number from its running corner count, 3 × 7.
            const int first = 9 * t + 3 * k;
            Put(k, 0.5f * static_cast<float>(k == 1), 0.5f * static_cast<float>(k == 2), 0, 1,
                {channel(first), channel(first + 1), channel(first + 2), 255});
        }
        mGfx->GfxSpTri1(0, 1, 2, false);
    }
    mGfx->Flush();
    ASSERT_EQ(mApi.mDraws.size(), 1u);
    const std::vector<float>& b = mApi.mDraws[0];
    ASSERT_EQ(b.size(), size_t{kTriangles} * 3 * 7);
    for (int corner = 0; corner < kTriangles * 3; corner++) {
        for (int c = 0; c < 3; c++) {
            const int value = channel(3 * corner + c);
            // Compared exactly, not within a tolerance: multiplying by a rounded 1/255 could
            // differ from the true quotient in the last bit.
            EXPECT_EQ(b[static_cast<size_t>(corner) * 7 + 4 + static_cast<size_t>(c)],
                      static_cast<float>(value) / 255.0f)
                << value;
        }
    }
}

TEST_F(Triangles, StateChangesFlushFirstAndAreSentOnce) {
    Put(0, 0, 0, 0, 1);
    Put(1, 0.5f, 0, 0, 1);
    Put(2, 0, 0.5f, 0, 1);
    mGfx->GfxSpTri1(0, 1, 2, false);
    // Changed while the first triangle is still waiting in the batch, which must go out under the
    // old state before the new state is sent.
    Zdp().other_mode_l = 0x30 | 0xC00; // depth compare and update, decal
    Zsp().geometry_mode = 1;           // depth buffer
    mGfx->GfxSpTri1(0, 1, 2, false);
    mGfx->GfxSpTri1(0, 1, 2, false);
    mGfx->Flush();
    // Three triangles make two draws. The primitive depth is sent for each draw, while the depth
    // and decal states are sent once, as the third triangle finds them already set.
    EXPECT_THAT(mApi.Calls("Set"), ElementsAre("SetCurrentPrimDepth(0)", "SetDepthTestAndMask(true, true)",
                                               "SetZmodeDecal(true)", "SetCurrentPrimDepth(0)"));
    EXPECT_THAT(mApi.mDrawTriangles, ElementsAre(1u, 2u));
}

TEST_F(Triangles, BatchOf256DrawsAtOnceAndThe257thStartsANewOne) {
    Put(0, 0, 0, 0, 1);
    Put(1, 0.5f, 0, 0, 1);
    Put(2, 0, 0.5f, 0, 1);
    for (int i = 0; i < 257; i++) {
        mGfx->GfxSpTri1(0, 1, 2, false);
    }
    // Checked before Flush, so the draw can only have come from the batch filling up. The 257th
    // triangle is still pending at this point.
    EXPECT_THAT(mApi.mDrawTriangles, ElementsAre(256u));
    mGfx->Flush();
    EXPECT_THAT(mApi.mDrawTriangles, ElementsAre(256u, 1u));
}

// With z = -2 and w = 1, z + w is -1 for the first vertex and 1 for the other two, so both edges
// that meet there are cut halfway, at z = -1. Two cuts and two kept corners make four vertices,
// drawn as two triangles.
TEST_F(Triangles, VertexBehindTheNearPlaneMakesAQuadrilateral) {
    Put(0, 0, 0, -2.0f, 1.0f);
    Put(1, 0.5f, 0, 0, 1.0f);
    Put(2, 0, 0.5f, 0, 1.0f);
    // Put marks vertices as ortho, so the cases about clipping clear it on a corner before
    // drawing.
    Zsp().loaded_vertices[0].ortho = false;
    mGfx->GfxSpTri1(0, 1, 2, false);
    mGfx->Flush();
    ASSERT_THAT(mApi.mDrawTriangles, ElementsAre(2u));
    // The clipped outline is read back from slots 68 to 71 of the same table, in order round the
    // polygon: cut, B, C, cut.
    const auto& lv = Zsp().loaded_vertices;
    EXPECT_NEAR(lv[68].z + lv[68].w, 0.0f, 1e-6); // the cut on the near plane
    EXPECT_FLOAT_EQ(lv[69].x, 0.5f);              // B
    EXPECT_FLOAT_EQ(lv[70].y, 0.5f);              // C
    EXPECT_NEAR(lv[71].z + lv[71].w, 0.0f, 1e-6);
    EXPECT_TRUE(std::isnan(lv[68].x_edge));
    const std::vector<float>& b = mApi.mDraws[0];
    // Fan (68, 69, 70), (68, 70, 71): the fourth vertex written is 68 again.
    EXPECT_FLOAT_EQ(b[3 * 7 + 2], lv[68].z);
    // The sixth vertex in the batch closes the second fan triangle, and index 2 within its seven
    // floats is z.
    EXPECT_FLOAT_EQ(b[5 * 7 + 2], lv[71].z);
}

// Here z + w is -1, -2 and -3, so no part of the triangle is in front of the near plane.
TEST_F(Triangles, TriangleWhollyOutsideOnePlaneIsDropped) {
    Put(0, 0, 0, -2.0f, 1.0f);
    Put(1, 0.5f, 0, -3.0f, 1.0f);
    Put(2, 0, 0.5f, -4.0f, 1.0f);
    Zsp().loaded_vertices[0].ortho = false;
    mGfx->GfxSpTri1(0, 1, 2, false);
    mGfx->Flush();
    EXPECT_TRUE(mApi.mDraws.empty());
    // An empty log is stricter than no draws: a dropped triangle must not load a shader or send
    // any state either.
    EXPECT_TRUE(mApi.mLog.empty());
}

// The rows share one triangle and vary the cull bits. 0x400 keeps this winding, 0x200 drops it and
// both together drop it. A negative w on the third corner turns the 0x400 result round, and extra
// mode 1 turns it back.
TEST_F(Triangles, CullingFollowsWindingSignOfWAndTheExtraMode) {
    struct Row {
        uint32_t cull;
        float w3;
        uint32_t extra;
        bool drawn;
    };
    const Row rows[] = {
        {0x400, 1, 0, true},   {0x200, 1, 0, false}, {0x600, 1, 0, false},
        {0x400, -1, 0, false}, {0x400, -1, 1, true}, {0, 1, 0, true},
    };
    for (const Row& row : rows) {
        // The rows share one mApi, so the count has to start from zero for each.
        mApi.mTrianglesDrawn = 0;
        Put(0, 0, 0, 0, 1);
        Put(1, 1, 0, 0, 1);
        // Dividing by w gives y = 1 in either case, as 1 / 1 and as -1 / -1.
        Put(2, 0, row.w3, 0, row.w3); // same screen position, w sign varies
        Zsp().geometry_mode = row.cull;
        Zsp().extra_geometry_mode = row.extra;
        mGfx->GfxSpTri1(0, 1, 2, false);
        mGfx->Flush();
        EXPECT_EQ(mApi.mTrianglesDrawn == 1, row.drawn) << std::hex << row.cull << " w3 " << row.w3;
    }
}

TEST_F(Triangles, TriangleOutsideTheVertexTableIsRejected) {
    // Must exist before the call whose message it is to catch.
    Fakes::LogCapture log;
    mGfx->GfxSpTri1(0, 1, 200, false);
    mGfx->Flush();
    EXPECT_TRUE(mApi.mDraws.empty());
    EXPECT_TRUE(log.Contains("outside the vertex table"));
}

// Each colour channel is scaled from 0-31 to 0-255 and the lowest bit becomes an alpha of 0 or
// 255. The middle value tells the rounding: 16 × 255 / 31 is 131.6, cut down to 131, where
// repeating the top bits would give 132.
TEST_F(Triangles, FillColourExpandsFiveBitChannels) {
    struct Row {
        uint32_t packed;
        Rastra::RGBA rgba;
    };
    for (const Row row : {Row{0xFFFF, {255, 255, 255, 255}}, Row{0x0001, {0, 0, 0, 255}},
                          Row{16u << 11 | 16u << 6 | 16u << 1, {131, 131, 131, 0}}}) {
        mGfx->GfxDpSetFillColor(row.packed);
        EXPECT_EQ(Zdp().fill_color.r, row.rgba.r);
        EXPECT_EQ(Zdp().fill_color.g, row.rgba.g);
        EXPECT_EQ(Zdp().fill_color.b, row.rgba.b);
        EXPECT_EQ(Zdp().fill_color.a, row.rgba.a);
    }
}

TEST_F(Triangles, FogColourAndAlphaFollowTheBlenderSelectors) {
    struct Row {
        uint32_t otherModeL;
        bool rect;
        float r;
        float a;
    };
    Zdp().fog_color = {10, 20, 30, 40};
    // Its alpha of 0 differs from the fog colour's 40, so the blend colour row shows that only the
    // colour comes from here and the alpha still comes from the fog colour.
    Zdp().blend_color = {200, 0, 0, 0};
    const Row rows[] = {
        {0xC0000000u, false, 10 / 255.0f, 99 / 255.0f},              // fog alpha from the vertex
        {0xC0000000u, true, 10 / 255.0f, 0.0f},                      // rectangles get 0
        {0x80000000u, false, 200 / 255.0f, 40 / 255.0f},             // blend colour selector
        {0xC0000000u | (1u << 26), false, 10 / 255.0f, 40 / 255.0f}, // fog colour's own alpha
    };
    for (const Row& row : rows) {
        // Without this the draws of earlier rows would pile up, and mDraws[0] would stay the first
        // row's batch.
        mApi.Clear();
        Zdp().other_mode_l = row.otherModeL;
        Put(0, 0, 0, 0, 1, {1, 2, 3, 99});
        Put(1, 0.5f, 0, 0, 1, {1, 2, 3, 99});
        Put(2, 0, 0.5f, 0, 1, {1, 2, 3, 99});
        mGfx->GfxSpTri1(0, 1, 2, row.rect);
        mGfx->Flush();
        ASSERT_EQ(mApi.mDraws.size(), 1u);
        // Fog takes four floats right after the position, so fog[3] is its alpha.
        const float* fog = mApi.mDraws[0].data() + 4;
        EXPECT_FLOAT_EQ(fog[0], row.r) << std::hex << row.otherModeL;
        EXPECT_FLOAT_EQ(fog[3], row.a) << std::hex << row.otherModeL;
        // With fog on (and not the blend selector) the shade input's alpha is not sent as alpha here: no alpha.
    }
}

TEST_F(Triangles, EmptyCustomShaderStackSetsEveryIdBit) {
    Put(0, 0, 0, 0, 1);
    Put(1, 0.5f, 0, 0, 1);
    Put(2, 0, 0.5f, 0, 1);
    mGfx->GfxSpTri1(0, 1, 2, false);
    static const char kPath[] = "__KZR__shaders/custom";
    // The same path pushed twice makes two stack entries but one registered shader, as the sizes
    // at the end show.
    mGfx->PushShader(kPath);
    mGfx->PushShader(kPath);
    mGfx->GfxSpTri1(0, 1, 2, false);
    // There is no Flush after the second triangle, so its shader must be created when the triangle
    // is submitted. The combine half of the id stays the same; only the second half changes, from
    // bits 17 to 63 all set to 0.
    EXPECT_THAT(mApi.Calls("CreateAndLoadNewShader"),
                ElementsAre("CreateAndLoadNewShader(0x10001000, 0xfffffffffffe0000)",
                            "CreateAndLoadNewShader(0x10001000, 0x0)"));
    EXPECT_EQ(mGfx->mShading.mShaderStack.size(), 2u);
    EXPECT_EQ(mGfx->mShading.mShaders.size(), 1u);
}

TEST_F(Triangles, WideVerticesNeverOverrunTheBatchBuffer) {
    // Makes the fake report seven shader inputs, so that a vertex grows to 46 floats and 256
    // triangles need 256 × 138 = 35328.
    mApi.mForcedInputs = 7;
    Zdp().other_mode_l = 0xC0000000u | 0x100000u; // fog and alpha
    Zdp().grayscale = true;
    Zdp().texture_tile[0].cms = Zdp().texture_tile[0].cmt = 3; // clamped in the shader
    Zdp().texture_tile[1].cms = Zdp().texture_tile[1].cmt = 3;
    Zdp().combine_mode = 0xF | 0xF << 4 | 0x1F << 8 | 1 << 13 | uint64_t{7 | 7 << 3 | 7 << 6 | 2 << 9} << 16;
    Put(0, 0, 0, 0, 1);
    Put(1, 0.5f, 0, 0, 1);
    Put(2, 0, 0.5f, 0, 1);
    for (int i = 0; i < 256; i++) {
        mGfx->GfxSpTri1(0, 1, 2, false);
    }
    mGfx->Flush();
    size_t triangles = 0;
    for (size_t i = 0; i < mApi.mDraws.size(); i++) {
        EXPECT_LE(mApi.mDraws[i].size(), Rastra::kVboFloats);
        EXPECT_EQ(mApi.mDraws[i].size(),
                  mApi.mDrawTriangles[i] * 3 * 46); // 4 + 4 (texel 0, clamped) + 2 + 4 + 4 + 7 × 4
        triangles += mApi.mDrawTriangles[i];
    }
    // The triangles may be spread over several draws, but none may be lost or drawn twice where
    // one batch ends and the next begins.
    EXPECT_EQ(triangles, 256u);
}

// Adds a 32 by 32 texture in slot 0, 64 bytes a line at two bytes a texel. A vertex becomes
// position, then S and T at floats 4 and 5, then any clamp limits from float 6.
class TexturedTriangles : public Triangles {
protected:
    void SetUp() override {
        Triangles::SetUp();
        Zdp().combine_mode = kTexelCombine;
        Rastra::TileState& tile = Zdp().texture_tile[0];
        tile.siz = 2;
        tile.line_size_bytes = 64;
        tile.uls = 0;
        tile.lrs = 124; // W = 32
        tile.ult = 0;
        tile.lrt = 124;
        tile.cms = tile.cmt = 0;
        Rastra::LoadedTextureState& tex = Zdp().loaded_texture[0];
        tex.line_size_bytes = 64;
        tex.full_image_line_size_bytes = 64;
        tex.size_bytes = tex.orig_size_bytes = 64 * 32;
    }

    // Two cycles, the first texel 0 times texel 1 (which one cycle would read as texel 0 again), the second what the
    // first combined.
    static constexpr uint64_t kBothTexels =
        1 | 0xF << 4 | 2 << 8 | 7 << 13 | uint64_t{7 | 7 << 3 | 7 << 6 | 1 << 9} << 16 |
        uint64_t{0xF | 0xF << 4 | 0x1F << 8 | 0 << 13 | uint64_t{7 | 7 << 3 | 7 << 6} << 16} << 28;

    // Draws one triangle under the current state and returns the S coordinate of its first vertex.
    // A u of 320 is 10 texels in units of 1/32, which is 0.3125 of a 32-texel width. The batch
    // remains in mDraws for callers to look at further.
    float FirstU(bool rect = false) {
        Put(0, 0, 0, 0, 1);
        Put(1, 0.5f, 0, 0, 1);
        Put(2, 0, 0.5f, 0, 1);
        Zsp().loaded_vertices[0].u = 320;
        mGfx->GfxSpTri1(0, 1, 2, rect);
        mGfx->Flush();
        if (mApi.mDraws.empty() || mApi.mDraws.back().size() < 8) {
            // ASSERT macros need a function returning void, so this records the failure and
            // returns a value that equals nothing.
            ADD_FAILURE() << "no textured triangle was drawn";
            return NAN;
        }
        // Takes the latest draw, since a case may call this several times without clearing the
        // earlier ones.
        return mApi.mDraws.back()[4];
    }
};

TEST_F(TexturedTriangles, CoordinatesFollowFilterShiftAndRectangles) {
    Zdp().other_mode_h = 2u << 12; // bilinear
    // Bilinear filtering adds half a texel, 10.5 / 32, but a rectangle does not get it, 10 / 32.
    EXPECT_FLOAT_EQ(FirstU(), 0.328125f);
    EXPECT_FLOAT_EQ(FirstU(true), 0.3125f);
    Zdp().other_mode_h = 0; // point sampling
    EXPECT_FLOAT_EQ(FirstU(), 0.3125f);
    Zdp().texture_tile[0].shifts = 10;
    // Shifts up to 10 divide by that power of two; from 11 on they multiply by 2 to the power of
    // 16 minus the shift, so 11 means × 32 and 15 means × 2.
    EXPECT_FLOAT_EQ(FirstU(), 10.0f / 1024 / 32);
    Zdp().texture_tile[0].shifts = 11;
    EXPECT_FLOAT_EQ(FirstU(), 10.0f * 32 / 32);
    Zdp().texture_tile[0].shifts = 15;
    EXPECT_FLOAT_EQ(FirstU(), 10.0f * 2 / 32);
}

TEST_F(TexturedTriangles, ClampedTileWiderThanTheLoadedLineClampsInTheShader) {
    Zdp().texture_tile[0].cms = 2;
    Zdp().loaded_texture[0].line_size_bytes = 32; // 16 texels a line
    Zdp().loaded_texture[0].full_image_line_size_bytes = 32;
    FirstU();
    EXPECT_THAT(mApi.Calls("CreateAndLoadNewShader"),
                ElementsAre("CreateAndLoadNewShader(0x80008000, 0xfffffffffffe0100)"));
    ASSERT_FALSE(mApi.mDraws.empty());
    ASSERT_GT(mApi.mDraws.back().size(), 6u);
    // The limit is the middle of the tile's last texel measured in widths of the loaded texture,
    // 31.5 / 16 = 1.96875. It is above 1 because the tile is twice as wide as the line.
    EXPECT_FLOAT_EQ(mApi.mDraws.back()[6], (32 - 0.5f) / 16);
}

TEST_F(TexturedTriangles, LineEqualToTheLoadGivesOneRow) {
    Rastra::LoadedTextureState& tex = Zdp().loaded_texture[0];
    // One line of 64 bytes taken from an image whose full line is 128. Dividing by the full line
    // would give 64 / 128 = 0 rows, whereas the expected limit of -0.5 needs a height of 1.
    tex.line_size_bytes = tex.size_bytes = 64;
    tex.full_image_line_size_bytes = 128;
    Zdp().texture_tile[0].cmt = 2;
    Zdp().texture_tile[0].lrt = 0; // H = 0
    FirstU();
    ASSERT_FALSE(mApi.mDraws.empty());
    ASSERT_GT(mApi.mDraws.back().size(), 6u);
    // Height one line: T clamps against a one-texel texture (H 0 differs from 1).
    EXPECT_FLOAT_EQ(mApi.mDraws.back()[6], (0 - 0.5f) / 1);
}

// Coordinates are divided by the texture's sizes: multiplied by the inverse where a size is a power of two, divided
// where it is not, in either coordinate, with or without a clamp limit after them; in the first slot, or in the second
// after a first of powers of two.
TEST_F(TexturedTriangles, CoordinatesDivideBySizesOfEveryKind) {
    struct Row {
        const char* name;
        uint32_t line; // bytes of a loaded line, two to a texel
        uint32_t rows;
        uint8_t cms;
        float width, height;
        bool clamped;
    };
    const Row rows[] = {
        {"both powers of two", 64, 32, 0, 32, 32, false},
        {"width not", 48, 32, 0, 24, 32, false},
        {"height not", 64, 20, 0, 32, 20, false},
        {"neither", 48, 20, 0, 24, 20, false},
        {"clamped, powers of two", 32, 32, 2, 16, 32, true},
        {"clamped, height not", 32, 20, 2, 16, 20, true},
    };
    const Rastra::TileState plainTile = Zdp().texture_tile[0];
    const Rastra::LoadedTextureState plainTexture = Zdp().loaded_texture[0];
    for (const int slot : {0, 1}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << row.name << ", slot " << slot);
            mApi.mDraws.clear();
            Zdp().combine_mode = slot == 0 ? kTexelCombine : kBothTexels;
            Zdp().other_mode_h = slot == 0 ? 0 : 1u << 20;
            Zdp().texture_tile[0] = Zdp().texture_tile[1] = plainTile;
            // Points the second tile at loaded_texture[1], so each slot can have sizes of its own.
            Zdp().texture_tile[1].tmem_index = 1;
            Zdp().loaded_texture[0] = Zdp().loaded_texture[1] = plainTexture;
            Zdp().texture_tile[slot].cms = row.cms;
            Rastra::LoadedTextureState& tex = Zdp().loaded_texture[slot];
            tex.line_size_bytes = tex.full_image_line_size_bytes = row.line;
            tex.size_bytes = tex.orig_size_bytes = row.line * row.rows;
            // The tile and texture states are written directly here, so the flags are raised by
            // hand for the next draw to take up the new sizes.
            Zdp().textures_changed[0] = Zdp().textures_changed[1] = true;
            Put(0, 0, 0, 0, 1);
            Put(1, 0.5f, 0, 0, 1);
            Put(2, 0, 0.5f, 0, 1);
            Zsp().loaded_vertices[0].u = 320;
            Zsp().loaded_vertices[0].v = 160;
            Zsp().loaded_vertices[1].v = 96;
            mGfx->GfxSpTri1(0, 1, 2, false);
            mGfx->Flush();
            ASSERT_EQ(mApi.mDraws.size(), 1u);
            const std::vector<float>& b = mApi.mDraws.back();
            const size_t stride = b.size() / 3;
            // Four floats of position and two of coordinates, one more for the S limit, and two
            // more when texel 0's coordinates come before those of slot 1.
            ASSERT_EQ(stride, (row.clamped ? 7u : 6u) + 2 * slot);
            const size_t at = 4 + 2 * slot;
            if (slot == 1) {
                // Slot 0 keeps the plain 32 by 32 texture while slot 1 varies, so its coordinates
                // must not pick up the other slot's sizes.
                EXPECT_EQ(b[4], 10 / 32.0f);
                EXPECT_EQ(b[5], 5 / 32.0f);
            }
            // Exact comparison again: 10 × (1 / 24) may round differently from 10 / 24, while for
            // a power of two both ways agree.
            EXPECT_EQ(b[at], 10 / row.width);
            EXPECT_EQ(b[at + 1], 5 / row.height);
            EXPECT_EQ(b[stride + at], 0.0f);
            EXPECT_EQ(b[stride + at + 1], 3 / row.height);
            if (row.clamped) {
                EXPECT_EQ(b[at + 2], (32 - 0.5f) / row.width);
                EXPECT_EQ(b[stride + at + 2], (32 - 0.5f) / row.width);
            }
        }
    }
}

// Texel 1 samples the tile after the first, unless the first is tile 2 or later: then it shares texel 0's tile.
TEST_F(TexturedTriangles, TexelOneOfAFirstTileOfTwoOrMoreSharesItsTile) {
    Zdp().combine_mode = kBothTexels;
    Zdp().other_mode_h = 1u << 20;
    Zdp().texture_tile[2] = Zdp().texture_tile[3] = Zdp().texture_tile[0];
    Zdp().texture_tile[3].tmem_index = 1;
    Rastra::LoadedTextureState& narrow = Zdp().loaded_texture[1];
    narrow = Zdp().loaded_texture[0];
    // Makes the two candidates distinguishable: reading tile 3 would give 10 / 24, sharing tile 2
    // gives 10 / 32.
    narrow.line_size_bytes = narrow.full_image_line_size_bytes = 48; // 24 texels
    narrow.size_bytes = narrow.orig_size_bytes = 48 * 32;
    Zdp().first_tile_index = 2;
    Zdp().textures_changed[0] = Zdp().textures_changed[1] = true;
    FirstU();
    ASSERT_EQ(mApi.mDraws.size(), 1u);
    ASSERT_GT(mApi.mDraws.back().size(), 6u);
    EXPECT_EQ(mApi.mDraws.back()[6], 10 / 32.0f);
}

// A slot's clamp limits follow its coordinates, S's before T's, and the next vertex starts right after them: the
// coordinates and limits go into the batch as one wider store, whose lanes past the slot's the next vertex overwrites.
TEST_F(TexturedTriangles, ClampLimitsFollowTheCoordinatesInOrder) {
    struct Row {
        const char* name;
        uint8_t cms, cmt;
        uint32_t line; // bytes of a loaded line: 32 makes 16 texels against the tile's 32
        std::vector<float> limits;
    };
    const Row rows[] = {
        {"none", 0, 0, 64, {}},
        {"s only", 2, 0, 32, {(32 - 0.5f) / 16}},
        {"t only", 0, 3, 64, {(32 - 0.5f) / 32}},
        {"both", 2, 3, 32, {(32 - 0.5f) / 16, (32 - 0.5f) / 32}},
    };
    for (const Row& row : rows) {
        mApi.mDraws.clear();
        Zdp().texture_tile[0].cms = row.cms;
        Zdp().texture_tile[0].cmt = row.cmt;
        Zdp().loaded_texture[0].line_size_bytes = row.line;
        Zdp().loaded_texture[0].full_image_line_size_bytes = row.line;
        Zdp().textures_changed[0] = true;
        FirstU();
        ASSERT_EQ(mApi.mDraws.size(), 1u) << row.name;
        const std::vector<float>& b = mApi.mDraws.back();
        ASSERT_EQ(b.size() % 3, 0u) << row.name;
        const size_t stride = b.size() / 3;
        ASSERT_GE(stride, 6 + row.limits.size()) << row.name;
        for (size_t i = 0; i < row.limits.size(); i++) {
            EXPECT_FLOAT_EQ(b[6 + i], row.limits[i]) << row.name << " limit " << i;
        }
        // The second vertex: its position first, then its own coordinates and the same limits.
        EXPECT_FLOAT_EQ(b[stride], 0.5f) << row.name;
        EXPECT_FLOAT_EQ(b[stride + 3], 1.0f) << row.name;
        EXPECT_FLOAT_EQ(b[stride + 4], 0.0f) << row.name;
        for (size_t i = 0; i < row.limits.size(); i++) {
            EXPECT_FLOAT_EQ(b[stride + 6 + i], row.limits[i]) << row.name << " second vertex's limit " << i;
        }
        // The third vertex's y, to show that the stride still holds after two vertices.
        EXPECT_FLOAT_EQ(b[2 * stride + 1], 0.5f) << row.name;
    }
}

} // namespace
