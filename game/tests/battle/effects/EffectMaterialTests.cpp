/*
 * Checks the display lists that effect material callbacks build for a model while it is drawn. The
 * fixture makes a particle and the model it owns, and points the renderer's current object at that
 * model, which is how a callback reaches the particle's colours. Run then calls one callback on a
 * fresh node and copies the list it left as word pairs, which the tests compare with expected
 * commands. Lists come from one small frame arena, so tests that run many callbacks rewind it
 * between them; the copied words stay valid after that. The last test draws two models through a
 * real scene graph instead of calling the callback itself.
 */
#include "fakes/BattleEffects.h"
#include "fakes/FrameArena.h"
#include "fakes/LogCapture.h"
#include "fakes/TrigTables.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/particle_lifecycle.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/effects/effect_materials.h"
#include "game/battle/scene/battle_stage.h"
#include "game/battle/stage/thumbnail.h"
#include "game/models/model_renderer.h"
#include "game/runtime/memory/memory_main.h"
#include "game/scene/geo_render.h"
#include "port/lift/addrmap.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace BattleEffectTesting;

using MaterialWords = std::vector<std::pair<uintptr_t, uintptr_t>>;
using MaterialCallback = s32 (*)(s32, GraphNode*);

// These are the first words of two commands. Many lists open with the sync, and the end is where
// Run stops copying, so it is counted in every list size below.
constexpr uintptr_t kMaterialSync = 0xE7000000;
constexpr uintptr_t kMaterialEnd = 0xDF000000;

// Packs red into the highest byte and alpha into the lowest, so (11, 22, 33, 44) becomes
// 0x0B16212C. Each argument has to fit in a byte, or it spills into its neighbour.
uintptr_t MaterialRgba(u32 r, u32 g, u32 b, u32 a) {
    return r << 24 | g << 16 | b << 8 | a;
}

// Every colour byte of the particle has its own value, so an expected word shows which field it
// was read from: 44 is prim_a, 55 is env_r, and so on. Keep the values distinct when changing
// them.
class EffectMaterials : public ::testing::Test {
protected:
    void SetUp() override {
        mParticle = Particle_New();
        ASSERT_NE(mParticle, PARTICLE_ALLOC_FAILED);
        mParticle->lifecycle = 2;
        mParticle->prim_r = 11;
        mParticle->prim_g = 22;
        mParticle->prim_b = 33;
        mParticle->prim_a = 44;
        mParticle->env_r = 55;
        mParticle->env_g = 66;
        mParticle->env_b = 77;
        // Only the low bytes, 0x88 and 0x99, turn up in expected colours, as alphas. The non-zero
        // high bytes would show if a callback failed to cut the value down.
        mParticle->scratchA = 0x1188;
        mParticle->scratchB = 0x2299;
        mModel = BattleAnim_AllocOwnerDisplayContext(mParticle);
        // Differs from prim_a (44), so a list that takes its alpha from the drawn object can be
        // told from one that takes it from the particle.
        mModel->alpha = 150;
        mSavedDrawn = gGeoRender.D_8006049C;
        gBattleStageEntry.side2VorplinThumbnailImage = mThumbnail.data();
        gGeoRender.D_8006049C = mModel;
        // The two texture addresses are made up. They only need to be recognisable when they come
        // out as words of a list.
        mPair = {reinterpret_cast<const void*>(uintptr_t{0x1111}),
                 reinterpret_cast<const void*>(uintptr_t{0x2222}),
                 {0, 0},
                 0};
    }
    void TearDown() override {
        gGeoRender.D_8006049C = mSavedDrawn;
        // The picture belongs to the fixture and is freed with it, so the global must not keep
        // pointing there. The queued move is cleared as well, because the reflective test leaves 7
        // in it.
        gBattleStageEntry.side2VorplinThumbnailImage = nullptr;
        gBattleAnimQueue.battleAnimQueuedMoveId = 0;
    }

    // Runs a callback on a node with `arg`; the words of the list it left (up to its end), or none.
    MaterialWords Run(MaterialCallback cb, uintptr_t arg, s32 phase = GEO_CALLBACK_RENDER) {
        mNode = {};
        mNode.node.callbackArg = reinterpret_cast<void*>(arg);
        // The sentinel is a list no callback would produce. It lets a test tell a node that was
        // left alone from one whose list was set to null, although Run returns no words for
        // either.
        mNode.displayList = mSentinel;
        cb(phase, &mNode.node);
        MaterialWords words;
        if (mNode.displayList == nullptr || mNode.displayList == mSentinel) {
            return words;
        }
        // The bound of 64 stops the copy when a list has no end command. A caller that needs the
        // end therefore checks the last word or the exact size.
        for (int i = 0; i < 64; i++) {
            words.emplace_back(mNode.displayList[i].w0, mNode.displayList[i].w1);
            if (mNode.displayList[i].w0 == kMaterialEnd) {
                break;
            }
        }
        return words;
    }
    uintptr_t PairArg() { return reinterpret_cast<uintptr_t>(&mPair); }

    EffectWorld mWorld;
    Fakes::FrameArena mArena{4096};
    Particle* mParticle = nullptr;
    DisplayObject* mModel = nullptr;
    DisplayObject* mSavedDrawn = nullptr;
    EffectTexturePair mPair{};
    GeoDisplayListNode mNode{};
    Gfx mSentinel[1] = {};
    std::vector<u16> mThumbnail = std::vector<u16>(THUMBNAIL_IMAGE_SIZE * THUMBNAIL_IMAGE_SIZE);
};

// `pair` says that the callback's argument is the address of an EffectTexturePair; `bytes` is the
// room the callback is expected to reserve for its list.
struct MaterialCallbackRow {
    const char* name;
    MaterialCallback cb;
    bool pair;
    s32 bytes = EFFECT_MATERIAL_LIST_BYTES;
    // Callbacks without a pair get this arbitrary value. The portrait row overrides it with 3
    // because its argument picks a band of the picture, and a band past the end would leave a list
    // with nothing but its end.
    uintptr_t arg = 0x1234;
};

std::vector<MaterialCallbackRow> AllMaterialCallbacks() {
    return {
        {"ReflectiveTexture", BattleAnim_AllocateReflectiveTextureDisplayList, false},
        {"Simple", ParticleEffect_CreateSimpleDL, false},
        {"Node", ParticleEffect_CreateNodeDL, true},
        {"NodeVariant", ParticleEffect_CreateNodeVariantDL, true},
        {"SimpleOffsetTile", ParticleEffect_CreateSimpleOffsetTileNoCameraDL, false},
        {"Alpha", Particle_CreateDisplayList_Alpha, true},
        {"CyanEnv", Particle_CreateDisplayList_CyanEnv, true},
        {"BluePrim", Particle_CreateDisplayList_BluePrim, true},
        {"CustomColors", Particle_CreateDisplayList_CustomColors, true},
        {"TempColors", Particle_CreateDisplayList_TempColors, true},
        {"Diagonal4", Particle_CreateDisplayList_DualTileDiagonal4, false},
        {"AntiDiagonal1", Particle_CreateDisplayList_DualTileAntiDiagonal1, false},
        {"TextureTile", Gfx_ParticleTextureTileAllocCallback, true},
        {"SimpleNode", Gfx_SimpleNodeDLCallback, true},
        {"Effect125", BattleAnim_AllocateEffect125DisplayList, false, EFFECT_MATERIAL_EFFECT125_LIST_BYTES},
        {"Effect63", BattleAnim_AllocateEffect63DisplayList, false},
        {"Effect49", BattleAnim_AllocateEffect49DisplayList, false},
        {"Effect75", BattleAnim_AllocateEffect75DisplayList, false},
        {"RedPrim", Gfx_ParticleRedPrimAllocCallback, false},
        {"PaletteColorOnly", Gfx_ParticlePaletteColorOnlyCallback, false},
        {"WaterPrimEnv", Gfx_WaterAnimPrimEnvDLCallback, false},
        {"Texture4b", Particle_CreateDisplayList_Texture4b, false},
        {"GreenPrim", Particle_CreateDisplayList_GreenPrim, false},
        {"PaletteTexture", Gfx_ParticlePaletteCallback, false},
        {"Water", Gfx_WaterAnimDLCallback, false},
        {"Portrait", Gfx_VorplinPortraitAllocCallback, false, EFFECT_MATERIAL_LIST_BYTES, 3},
        {"TwoLayerQuad", ParticleEffect_AllocateDisplayList, true},
        {"PsychedelicLayers", Gfx_PaletteParticleDLCallback, false},
    };
}

// Two bounds are checked from the arena's free space: the words written must fit in the row's
// bytes, and at least that many bytes must have been taken. A list that outgrows its reservation
// would run into the next allocation.
TEST_F(EffectMaterials, EveryCallbackWritesItsListOnlyInPhaseTwoAndWithinItsBytes) {
    for (const MaterialCallbackRow& row : AllMaterialCallbacks()) {
        SCOPED_TRACE(row.name);
        const uintptr_t arg = row.pair ? PairArg() : row.arg;
        for (s32 phase : {0, 1, 3, 5}) {
            const s32 before = Gfx_GetDisplayListRemaining();
            EXPECT_TRUE(Run(row.cb, arg, phase).empty());
            // An empty result from Run could also mean a null list, so the node itself is compared
            // to show that the callback did not touch it.
            EXPECT_EQ(mNode.displayList, mSentinel) << "phase " << phase;
            EXPECT_EQ(Gfx_GetDisplayListRemaining(), before) << "phase " << phase;
        }
        const s32 before = Gfx_GetDisplayListRemaining();
        const MaterialWords words = Run(row.cb, arg);
        const s32 taken = before - Gfx_GetDisplayListRemaining();
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words.back().first, kMaterialEnd);
        EXPECT_LE(words.size() * sizeof(Gfx), static_cast<size_t>(row.bytes));
        // The reflective lists also take the reflection's matrix and look-at.
        EXPECT_GE(taken, row.bytes);
        EXPECT_GT(words.size(), 1u) << "draws something besides its end";
        mArena.Rewind();
    }
}

// `prefix` is compared with the start of the list only. A row whose prefix finishes with
// kMaterialEnd pins the whole list, since nothing is copied after the end.
struct MaterialColourRow {
    const char* name;
    MaterialCallback cb;
    MaterialWords prefix;
};

// Some sources are not the obvious field. Texture4b takes its alpha from prim_r (11) and GreenPrim
// from prim_g (22), SimpleNode uses env_r (55) as its red, Effect125 takes the model's alpha
// (150), and CustomColors uses the low byte of scratchB, 0x2299, as env alpha 0x99.
TEST_F(EffectMaterials, ColourCommandsComeFromTheParticleOrTheirConstants) {
    const std::vector<MaterialColourRow> rows = {
        {"Node", ParticleEffect_CreateNodeDL, {{kMaterialSync, 0}, {0xFA000080, MaterialRgba(255, 255, 255, 44)}}},
        {"Alpha",
         Particle_CreateDisplayList_Alpha,
         {{kMaterialSync, 0},
          {0xFA0000C8, MaterialRgba(255, 255, 255, 44)},
          {0xFB000000, MaterialRgba(255, 155, 0, 255)}}},
        {"CyanEnv",
         Particle_CreateDisplayList_CyanEnv,
         {{kMaterialSync, 0}, {0xFB000000, MaterialRgba(155, 255, 255, 255)}}},
        {"BluePrim",
         Particle_CreateDisplayList_BluePrim,
         {{kMaterialSync, 0},
          {0xFA000080, MaterialRgba(255, 255, 255, 44)},
          {0xFB000000, MaterialRgba(0, 255, 255, 255)}}},
        {"CustomColors",
         Particle_CreateDisplayList_CustomColors,
         {{kMaterialSync, 0},
          {0xFA000078, MaterialRgba(11, 22, 33, 44)},
          {0xFB000000, MaterialRgba(55, 66, 77, 0x99)},
          {0xFC272C60, 0x150C937D}}},
        {"TempColors",
         Particle_CreateDisplayList_TempColors,
         {{kMaterialSync, 0}, {0xFA000000, MaterialRgba(11, 22, 33, 44)}, {0xFB000000, MaterialRgba(55, 66, 77, 0)}}},
        {"SimpleNode", Gfx_SimpleNodeDLCallback, {{kMaterialSync, 0}, {0xFA000080, MaterialRgba(55, 255, 255, 44)}}},
        {"Effect125",
         BattleAnim_AllocateEffect125DisplayList,
         {{kMaterialSync, 0}, {0xFA000080, MaterialRgba(255, 255, 255, 150)}}},
        {"Effect49",
         BattleAnim_AllocateEffect49DisplayList,
         {{kMaterialSync, 0},
          {0xFA000000, MaterialRgba(11, 22, 33, 44)},
          {0xFB000000, MaterialRgba(55, 66, 77, 0)},
          {kMaterialEnd, 0}}},
        {"Effect75",
         BattleAnim_AllocateEffect75DisplayList,
         {{kMaterialSync, 0},
          {0xFA000080, MaterialRgba(255, 255, 255, 44)},
          {0xFB000000, MaterialRgba(255, 255, 100, 255)},
          {kMaterialEnd, 0}}},
        {"RedPrim",
         Gfx_ParticleRedPrimAllocCallback,
         {{kMaterialSync, 0}, {0xFA000000, MaterialRgba(255, 0, 0, 44)}, {kMaterialEnd, 0}}},
        {"Texture4b",
         Particle_CreateDisplayList_Texture4b,
         {{kMaterialSync, 0},
          {0xFA000000, MaterialRgba(255, 255, 255, 11)},
          {0xFB000000, MaterialRgba(255, 155, 0, 255)},
          {0xFC3097FF, 0x5FFEFE38},
          {0xE3001001, 0},
          {0xD7000002, 0xFFFFFFFF},
          {0xFD900000, 0x1234}}},
        {"GreenPrim",
         Particle_CreateDisplayList_GreenPrim,
         {{kMaterialSync, 0},
          {0xFA000000, MaterialRgba(255, 255, 255, 22)},
          {0xFB000000, MaterialRgba(255, 255, 0, 255)}}},
        {"Water",
         Gfx_WaterAnimDLCallback,
         {{kMaterialSync, 0}, {0xFA000080, MaterialRgba(255, 255, 255, 44)}, {0xFD88000F, 0x1234}}},
    };
    for (const MaterialColourRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The callbacks named here read their argument as a texture pair, matching the `pair` flag
        // in AllMaterialCallbacks. A new row for such a callback must be added to this condition
        // too, or it gets 0x1234 as the address of its pair.
        const MaterialWords words =
            Run(row.cb, row.cb == ParticleEffect_CreateNodeDL || row.cb == Gfx_SimpleNodeDLCallback ||
                                row.cb == Particle_CreateDisplayList_Alpha ||
                                row.cb == Particle_CreateDisplayList_CyanEnv ||
                                row.cb == Particle_CreateDisplayList_BluePrim ||
                                row.cb == Particle_CreateDisplayList_CustomColors ||
                                row.cb == Particle_CreateDisplayList_TempColors
                            ? PairArg()
                            : 0x1234);
        // Checked with ASSERT because the next line forms an iterator at begin + prefix size,
        // which would run past the end of a shorter list.
        ASSERT_GE(words.size(), row.prefix.size());
        EXPECT_EQ(MaterialWords(words.begin(), words.begin() + static_cast<long>(row.prefix.size())), row.prefix);
        mArena.Rewind();
    }
}

TEST_F(EffectMaterials, Effect63ScrollsItsTilesBeforeItsColours) {
    const MaterialWords words = Run(BattleAnim_AllocateEffect63DisplayList, 0);
    // Two tile scrolls come first, the colours sit at index 3 and 4, and the end is the sixth.
    // Index 2 is not compared.
    ASSERT_EQ(words.size(), 6u);
    // The shift by 24 leaves just the command byte, so the scroll offsets in the lower bits are
    // not pinned.
    EXPECT_EQ(words[0].first >> 24, 0xF2u);
    EXPECT_EQ(words[1].first >> 24, 0xF2u);
    EXPECT_EQ(words[1].second >> 24, 1u) << "the second scrolls tile 1";
    EXPECT_EQ(words[3], std::make_pair(uintptr_t{0xFA000080}, MaterialRgba(255, 255, 255, 44)));
    EXPECT_EQ(words[4], std::make_pair(uintptr_t{0xFB000000}, MaterialRgba(255, 55, 100, 255)));
}

// The callback's argument is the mode. Mode 0 uses prim_a (44), 0x101 uses the low byte of
// scratchA (0x1188 gives 0x88), and 2 leaves out both the sync and the prim colour, so its list
// begins with env.
TEST_F(EffectMaterials, WaterPrimEnvTakesItsAlphaByMode) {
    const auto lit = std::make_pair(uintptr_t{0xFC3097FF}, uintptr_t{0x5FFEFE38});
    const auto env = std::make_pair(uintptr_t{0xFB000000}, MaterialRgba(55, 66, 77, 0));
    EXPECT_EQ(
        Run(Gfx_WaterAnimPrimEnvDLCallback, 0),
        (MaterialWords{{kMaterialSync, 0}, {0xFA000000, MaterialRgba(11, 22, 33, 44)}, env, lit, {kMaterialEnd, 0}}));
    mArena.Rewind();
    EXPECT_EQ(
        Run(Gfx_WaterAnimPrimEnvDLCallback, 0x101),
        (MaterialWords{{kMaterialSync, 0}, {0xFA000000, MaterialRgba(11, 22, 33, 0x88)}, env, lit, {kMaterialEnd, 0}}));
    mArena.Rewind();
    EXPECT_EQ(Run(Gfx_WaterAnimPrimEnvDLCallback, 2), (MaterialWords{env, lit, {kMaterialEnd, 0}}));
}

// byteParam1 picks the row in both callbacks. The model list puts the drawn object's alpha, 150,
// into its prim colour, while the texture list uses a fixed 255. Variant 9 has no colours of its
// own and comes out black in both, with the alphas unchanged.
TEST_F(EffectMaterials, SlimeColoursOfTheModelAndOfTheTextureDiffer) {
    struct Row {
        u8 variant;
        uintptr_t modelPrim, modelEnv, texturePrim, textureEnv;
    };
    const Row rows[] = {
        {0, MaterialRgba(255, 150, 50, 150), MaterialRgba(0, 0, 0, 255), MaterialRgba(150, 50, 50, 255),
         MaterialRgba(0, 0, 0, 255)},
        {1, MaterialRgba(255, 255, 255, 150), MaterialRgba(150, 180, 0, 255), MaterialRgba(120, 150, 0, 255),
         MaterialRgba(100, 120, 0, 255)},
        {2, MaterialRgba(255, 255, 255, 150), MaterialRgba(150, 0, 200, 255), MaterialRgba(70, 0, 120, 255),
         MaterialRgba(100, 0, 150, 255)},
        {3, MaterialRgba(100, 255, 255, 150), MaterialRgba(200, 255, 255, 255), MaterialRgba(100, 150, 150, 255),
         MaterialRgba(100, 150, 150, 255)},
        {9, MaterialRgba(0, 0, 0, 150), MaterialRgba(0, 0, 0, 255), MaterialRgba(0, 0, 0, 255),
         MaterialRgba(0, 0, 0, 255)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.variant);
        mParticle->byteParam1 = row.variant;
        const MaterialWords model = Run(Gfx_ParticlePaletteColorOnlyCallback, 0);
        // Four words are a leading command, prim, env and the end. The texture list has its image
        // first, and its colours come as late as index 8 and 9.
        ASSERT_EQ(model.size(), 4u);
        EXPECT_EQ(model[1], std::make_pair(uintptr_t{0xFA0000FF}, row.modelPrim)) << "alpha of the drawn object";
        EXPECT_EQ(model[2], std::make_pair(uintptr_t{0xFB000000}, row.modelEnv));
        const MaterialWords texture = Run(Gfx_ParticlePaletteCallback, 0x4321);
        ASSERT_EQ(texture.size(), 11u);
        EXPECT_EQ(texture[0], std::make_pair(uintptr_t{0xFD100000}, uintptr_t{0x4321}));
        EXPECT_EQ(texture[8], std::make_pair(uintptr_t{0xFA0000FF}, row.texturePrim));
        EXPECT_EQ(texture[9], std::make_pair(uintptr_t{0xFB000000}, row.textureEnv));
        mArena.Rewind();
    }
}

// The colours hang on the queued move id and not on the particle: all three rows expect alpha 255
// although prim_a is 44.
TEST_F(EffectMaterials, ReflectiveColoursFollowTheQueuedMove) {
    struct Row {
        s32 move;
        MaterialWords colours;
    };
    const Row rows[] = {
        {112,
         {{kMaterialSync, 0},
          {0xFA000080, MaterialRgba(255, 255, 255, 255)},
          {0xFB000000, MaterialRgba(155, 255, 255, 255)}}},
        {113,
         {{kMaterialSync, 0},
          {0xFA000080, MaterialRgba(255, 255, 255, 255)},
          {0xFB000000, MaterialRgba(255, 255, 100, 255)}}},
        {115,
         {{kMaterialSync, 0},
          {0xFA000080, MaterialRgba(255, 255, 100, 255)},
          {0xFB000000, MaterialRgba(255, 100, 0, 255)}}},
    };
    for (const Row& row : rows) {
        gBattleAnimQueue.battleAnimQueuedMoveId = row.move;
        const MaterialWords words = Run(BattleAnim_AllocateReflectiveTextureDisplayList, 0x1234);
        ASSERT_GE(words.size(), 3u);
        EXPECT_EQ(MaterialWords(words.begin(), words.begin() + 3), row.colours) << row.move;
        mArena.Rewind();
    }
    gBattleAnimQueue.battleAnimQueuedMoveId = 7;
    // Move 7 still gets a list, but one that starts straight away with something other than the
    // sync and colours.
    const MaterialWords plain = Run(BattleAnim_AllocateReflectiveTextureDisplayList, 0x1234);
    ASSERT_FALSE(plain.empty());
    EXPECT_NE(plain[0].first, kMaterialSync) << "other moves set no colours";
}

// Both images are set in one list, textureA at index 2 and textureB at index 9, and the variant
// changes only how they are used. Variant 5 gives its two tiles different settings (0x14051 and
// 0x18060 below the top byte), while 1 and 9 give both tiles the same.
TEST_F(EffectMaterials, TwoLayerQuadRowsFollowThePairsVariant) {
    struct Row {
        s16 variant;
        uintptr_t prim;
        uintptr_t tile0Bits, tile1Bits;
    };
    const Row rows[] = {
        {1, 0xFA000096, 0x00014450u, 0x01014450u},
        {5, 0xFA000078, 0x00014051u, 0x01018060u},
        {9, 0xFA000096, 0x00014050u, 0x01014050u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.variant);
        mPair.variant = row.variant;
        const MaterialWords words = Run(ParticleEffect_AllocateDisplayList, PairArg());
        // The length is the same for every variant, which is what makes the fixed indexes below
        // valid. Adding a command to the callback shifts them.
        ASSERT_EQ(words.size(), 17u);
        EXPECT_EQ(words[1].first, row.prim);
        EXPECT_EQ(words[2], std::make_pair(uintptr_t{0xFD88000F}, uintptr_t{0x1111}));
        EXPECT_EQ(words[7].second, row.tile0Bits);
        EXPECT_EQ(words[9].second, uintptr_t{0x2222});
        EXPECT_EQ(words[14].second, row.tile1Bits);
        mArena.Rewind();
    }
}

TEST_F(EffectMaterials, TwoLayerQuadReadsAConsolePairBigEndian) {
    // A blob the address map knows: textureA, textureB, two unused bytes, variant 6.
    std::array<u8, 12> bytes = {0x80, 0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60, 0xEE, 0xEE, 0x00, 0x06};
    Port::AddressMap::SetVBlob(3, {bytes.data(), static_cast<u32>(bytes.size()), 0});
    // Each blob slot covers one window of addresses, so the start of slot 3 lies three windows
    // above the base. The callback has to resolve this address through the map, as it is no host
    // pointer.
    const uintptr_t address = PORT_VBLOB_BASE + 3 * PORT_VBLOB_WINDOW;
    const MaterialWords words = Run(ParticleEffect_AllocateDisplayList, address);
    // `bytes` is a local array, so the slot is emptied before it goes out of scope. The result is
    // unaffected because Run has already copied the words.
    Port::AddressMap::SetVBlob(3, {nullptr, 0, 0});
    ASSERT_EQ(words.size(), 17u);
    // The variant is the last two bytes, 00 06. Read in little-endian order they would give
    // 0x0600, and textureA would come out as 0x30201080 instead of 0x80102030.
    EXPECT_EQ(words[1].first, uintptr_t{0xFA000078}) << "variant 6";
    EXPECT_EQ(words[2].second, uintptr_t{0x80102030});
    EXPECT_EQ(words[9].second, uintptr_t{0x80405060});
}

// Slot 7 is not registered here, so the address has nothing behind it. The node still receives a
// list that is valid to draw, unlike with a full arena, where it is left with null.
TEST_F(EffectMaterials, AConsolePairNothingResolvesWritesOnlyTheEnd) {
    const uintptr_t unknown = PORT_VBLOB_BASE + 7 * PORT_VBLOB_WINDOW;
    EXPECT_EQ(Run(ParticleEffect_AllocateDisplayList, unknown), (MaterialWords{{kMaterialEnd, 0}}));
    mArena.Rewind();
    EXPECT_EQ(Run(Particle_CreateDisplayList_Alpha, unknown), (MaterialWords{{kMaterialEnd, 0}}))
        << "colours dropped too";
}

// Row 5 has a fixed alpha of 50 where the others use prim_a (44), and row 6 is the only one here
// with a different image word. Value 200 falls outside the coloured rows and gives black, but
// still a complete list of 17 words.
TEST_F(EffectMaterials, PsychedelicLayersTakeTheirRowFromByteZero) {
    struct Row {
        u8 b;
        uintptr_t prim;
        uintptr_t image;
    };
    const Row rows[] = {
        {2, MaterialRgba(0, 0, 255, 44), 0xFD88000F},
        {5, MaterialRgba(255, 255, 255, 50), 0xFD88000F},
        {6, MaterialRgba(255, 255, 255, 44), 0xFD88001F},
        {200, MaterialRgba(0, 0, 0, 44), 0xFD88000F},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.b);
        mParticle->byteParam0 = row.b;
        const MaterialWords words = Run(Gfx_PaletteParticleDLCallback, 0x5555);
        ASSERT_EQ(words.size(), 17u);
        EXPECT_EQ(words[1], std::make_pair(uintptr_t{0xFA000080}, row.prim));
        EXPECT_EQ(words[2], std::make_pair(row.image, uintptr_t{0x5555}));
        mArena.Rewind();
    }
}

TEST_F(EffectMaterials, PortraitBandsStayInsideTheThumbnail) {
    // 0x103 selects band 3, so the upper byte does not move the band.
    const MaterialWords band3 = Run(Gfx_VorplinPortraitAllocCallback, 0x103);
    ASSERT_EQ(band3.size(), 8u);
    EXPECT_EQ(band3[0].first, uintptr_t{0xFD10004B});
    // The pointer is turned into an integer before adding, so the offset counts bytes and not u16
    // texels: band 3 starts 3 * 2888 = 8664 bytes into the picture.
    EXPECT_EQ(band3[0].second, reinterpret_cast<uintptr_t>(mThumbnail.data()) + 3 * 2888);
    mArena.Rewind();
    Fakes::LogCapture log;
    EXPECT_EQ(Run(Gfx_VorplinPortraitAllocCallback, 4), (MaterialWords{{kMaterialEnd, 0}}))
        << "band 4 would read past the picture";
    EXPECT_EQ(log.Count("past the thumbnail"), 1u) << log.Text();
}

TEST_F(EffectMaterials, AFullArenaLeavesTheNodeWithoutAList) {
    Fakes::LogCapture log;
    // Takes all but 300 bytes of the arena. That is too little for the Alpha list but enough for
    // the smaller one of Effect125.
    ASSERT_NE(Gfx_AllocDisplayList(Gfx_GetDisplayListRemaining() - 300), nullptr);
    mNode = {};
    mNode.displayList = mSentinel;
    // The callbacks are called directly because Run returns the same empty result for null and for
    // the sentinel, and this test has to tell them apart.
    Particle_CreateDisplayList_Alpha(GEO_CALLBACK_RENDER, &mNode.node);
    // The old list must be replaced by null and not left in place, or the node would go on drawing
    // a list from earlier.
    EXPECT_EQ(mNode.displayList, nullptr);
    BattleAnim_AllocateEffect125DisplayList(GEO_CALLBACK_RENDER, &mNode.node);
    // This also shows that the refused request took nothing from the arena.
    EXPECT_NE(mNode.displayList, nullptr) << "160 bytes still fit";
}

// The same callback gives 11, 22, 33, 44 for a model owned by the particle. Here the drawn object
// is a plain local one, so its callbackArg must not be read as a particle: the address 0xDEAD0 has
// nothing behind it. TearDown puts the saved object back once `body` is gone.
TEST_F(EffectMaterials, AModelDrawnOutsideTheEffectContextsIsDrawnWhite) {
    DisplayObject body{};
    gGeoRender.D_8006049C = &body;
    body.node.callbackArg = reinterpret_cast<void*>(uintptr_t{0xDEAD0}); // not a particle
    EXPECT_EQ(Run(BattleAnim_AllocateEffect49DisplayList, 0),
              (MaterialWords{{kMaterialSync, 0},
                             {0xFA000000, MaterialRgba(255, 255, 255, 255)},
                             {0xFB000000, MaterialRgba(255, 255, 255, 0)},
                             {kMaterialEnd, 0}}));
}

// Drawn by the scene graph, each model's callback sees the particle that owns that model, not another's.
TEST_F(EffectMaterials, ModelsDrawnByTheSceneGraphTakeTheirOwnParticlesColours) {
    TrigTables::Fill();
    // Holds just an end command. Both parts start out on this list, so a changed pointer after the
    // draw proves that the callback ran for that part.
    static const Gfx kPlain = {kMaterialEnd, 0};
    MainPoolState* nodes = MainPool_AllocState(64 * 1024, MAIN_POOL_SIDE_LEFT);
    GraphNode* root = GeoNode_CreateContainer(nodes, nullptr);
    CameraNode* camera = GeoNode_CreateCamera(nodes, nullptr, 0, 0, 320, 240);
    GeoModelRootNode* modelRoot = GeoNode_CreateType4(nodes, nullptr, 0);
    GeoLayerListNode* layers = GeoNode_CreatePerspective(nodes, nullptr, 1);
    // The renderer's own model node goes at the bottom of this chain, so models attached to it are
    // drawn under the camera and layer set up here.
    GraphNode_AppendChild(root, &camera->node);
    GraphNode_AppendChild(&camera->node, &modelRoot->node);
    GraphNode_AppendChild(&modelRoot->node, &layers->node);
    GraphNode_AppendChild(&layers->node, &gModelRenderer.D_800AD1D0);
    Particle* second = Particle_New();
    second->lifecycle = 2;
    // Only red and alpha are set. The 255 expected for green and blue below is what a new particle
    // starts with.
    second->prim_r = 200;
    second->prim_a = 90;
    DisplayObject* secondModel = BattleAnim_AllocOwnerDisplayContext(second);
    std::vector<GeoDisplayListNode*> parts;
    // Both parts use the same callback and differ only in the owner of their model. If the current
    // object were not updated for each model, both lists would carry the same colours.
    for (DisplayObject* d : {mModel, secondModel}) {
        GraphNode* model = GeoNode_CreateContainer(nodes, nullptr);
        GeoDisplayListNode* part = GeoNode_CreateDisplayList(nodes, nullptr, 1, const_cast<Gfx*>(&kPlain));
        GraphNode_AppendChild(model, &part->node);
        GeoNode_SetCallback(&part->node, reinterpret_cast<uintptr_t>(&BattleAnim_AllocateEffect49DisplayList), nullptr);
        Model_InitDisplayObject(d, 0, 0, model);
        d->scale = Vec3f{1, 1, 1};
        parts.push_back(part);
    }
    Geo_RenderRootNode(root);
    // The global node was linked into this test's tree and is reset so that nothing later follows
    // those links. This and the clearing of the tables come before the ASSERT lines, which leave
    // the test at once when they fail.
    gModelRenderer.D_800AD1D0 = {};
    TrigTables::Clear();
    ASSERT_NE(parts[0]->displayList, &kPlain);
    ASSERT_NE(parts[1]->displayList, &kPlain);
    // Index 0 is the sync and index 1 the prim colour, as in the Effect49 row of the colour test.
    EXPECT_EQ(parts[0]->displayList[1].w1, MaterialRgba(11, 22, 33, 44));
    EXPECT_EQ(parts[1]->displayList[1].w1, MaterialRgba(200, 255, 255, 90));
}

} // namespace
