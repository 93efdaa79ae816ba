// The battle fragment's data the battle turns into host form at its set-up, read from a synthetic lifting table
// that keeps the console's big-endian bytes.

#include "fakes/LiftedBytes.h"
#include "fakes/LogCapture.h"
#include "game/battle/anim/particle_descriptor_table.h"
#include "game/battle/anim/particle_palette.h"
#include "game/battle/anim/particle_pool.h"
#include "game/battle/anim/particle_textures.h"
#include "game/battle/battle_faults.h"
#include "game/battle/battle_fragment_bytes.h"
#include "game/battle/camera/scene_camera.h"
#include "game/battle/camera/scene_camera_framing.h"
#include "game/battle/scene/battle_fragment_data.h"
#include "lumo/utils/ByteOrder.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

namespace {

// The test blocks start 0x1000 apart so that they stay clear of one another, and each test adds
// only the ones it needs.
constexpr u32 kFragmentPalette = 0x80400000;
constexpr u32 kFragmentQuads = 0x80401000;
constexpr u32 kFragmentConstants = 0x80402000;
constexpr u32 kFragmentDescriptors = 0x80403000;
// No test adds a block here. The address is not zero, so the loaders take it as given and then
// find no bytes behind it, which is a different case from an address left at 0.
constexpr u32 kFragmentUnlifted = 0x80409000;

// Floats go in as their bit patterns through std::bit_cast, so one list can mix float and integer
// words.
std::vector<u8> FragmentWords(const std::vector<u32>& words) {
    std::vector<u8> bytes(words.size() * 4);
    for (size_t i = 0; i < words.size(); i++) {
        Lumo::StoreBe32(bytes.data() + i * 4, words[i]);
    }
    return bytes;
}

// Four console vertices: (x, y, z) = (-10 - v, 20 + v, -30), flag 1, (s, t) = (-64, 512), colour (v, 2, 3, 255).
std::vector<u8> FragmentQuad() {
    std::vector<u8> bytes(4 * PARTICLE_QUAD_VERTEX_CONSOLE_BYTES);
    for (int v = 0; v < 4; v++) {
        u8* at = bytes.data() + v * PARTICLE_QUAD_VERTEX_CONSOLE_BYTES;
        // The cast to u16 keeps the two's complement bits: for v = 3, -13 is stored as 0xFFF3 and
        // has to come back as -13, which shows that the loader sign-extends.
        Lumo::StoreBe16(at, static_cast<u16>(-10 - v));
        Lumo::StoreBe16(at + 2, static_cast<u16>(20 + v));
        Lumo::StoreBe16(at + 4, static_cast<u16>(-30));
        Lumo::StoreBe16(at + 6, 1);
        Lumo::StoreBe16(at + 8, static_cast<u16>(-64));
        Lumo::StoreBe16(at + 10, 512);
        at[12] = static_cast<u8>(v);
        at[13] = 2;
        at[14] = 3;
        at[15] = 255;
    }
    return bytes;
}

// The palette's head (colour c = (c, 255 - c, c * 2), sets and random set counting up) and `pairs` pairs (p, 63 - p).
std::vector<u8> FragmentPalette(int pairs) {
    // Two bytes follow the head for each pair, so a caller picks how far the data reaches; 0 pairs
    // would leave just the head.
    std::vector<u8> bytes(PARTICLE_PALETTE_HEAD_BYTES + static_cast<size_t>(pairs) * 2);
    for (int c = 0; c < PARTICLE_PALETTE_COLORS; c++) {
        bytes[c * 3] = static_cast<u8>(c);
        bytes[c * 3 + 1] = static_cast<u8>(255 - c);
        bytes[c * 3 + 2] = static_cast<u8>(c * 2);
    }
    // The colours fill bytes 0 to 191, three each, and the sets follow. Each byte here holds its
    // distance from 192, so a value read back names its source: setB[0] is 8 from byte 200,
    // randomSet[4] is 20 from byte 212.
    for (int i = 192; i < 213; i++) {
        bytes[i] = static_cast<u8>(i - 192);
    }
    for (int p = 0; p < pairs; p++) {
        bytes[PARTICLE_PALETTE_HEAD_BYTES + p * 2] = static_cast<u8>(p);
        bytes[PARTICLE_PALETTE_HEAD_BYTES + p * 2 + 1] = static_cast<u8>(63 - p);
    }
    return bytes;
}

// The loaders write to globals that outlive a test, so these are cleared on both sides of each
// one; otherwise a value left by an earlier load could satisfy an expectation or leak into another
// suite.
class BattleFragmentDataLoad : public ::testing::Test {
protected:
    void SetUp() override { FragmentClear(); }
    void TearDown() override { FragmentClear(); }

    static void FragmentClear() {
        ::ParticleDescriptorTable::Reset();
        gParticlePalette = {};
        // This serves as the quads' reset: no address is given and the reader returns null, so no
        // bytes can come in.
        ParticleQuadData::Load({}, [](u32, u32) -> const u8* { return nullptr; });
        sBattleCameraFramingFactors = {};
        sBattleCameraWedgeLengths[0] = sBattleCameraWedgeLengths[1] = 0.0f;
        sBattleCameraBattleMode = 0;
        sBattleFragmentDataAddresses = {};
        // The missing-data line is logged once until this reset, so a report from an earlier test
        // would keep it out of a later test's log.
        BattleFaults::Reset();
    }

    // Blocks are added first and then installed. GoogleTest builds a new fixture object for each
    // test, so every test starts with its own table.
    Fakes::LiftedBytes mLifted;
};

TEST_F(BattleFragmentDataLoad, ThePaletteTakesItsHeadAndThePairsTheDataHolds) {
    mLifted.Add(kFragmentPalette, FragmentPalette(3));
    mLifted.Install();
    ASSERT_TRUE(ParticlePaletteData::Load(kFragmentPalette, BattleFragment_ConsoleBytes));

    EXPECT_EQ(gParticlePalette.colors[40][0], 40);
    EXPECT_EQ(gParticlePalette.colors[40][1], 215);
    EXPECT_EQ(gParticlePalette.colors[63][2], 126);
    EXPECT_EQ(gParticlePalette.setA[0], 0);
    EXPECT_EQ(gParticlePalette.setB[0], 8);
    EXPECT_EQ(gParticlePalette.randomSet[4], 20);
    EXPECT_EQ(gParticlePalette.pairs[2][0], 2);
    EXPECT_EQ(gParticlePalette.pairs[2][1], 61);
    EXPECT_EQ(gParticlePalette.pairs[3][0], 0) << "past the pairs the data holds";
    EXPECT_EQ(gParticlePalette.pairs[3][1], 0);

    Particle p{};
    p.prim_a = 77;
    // Pair 1 is (1, 62): its first index picks the primitive colour (red 1) and its second the
    // environment colour (red 62, green 255 - 62 = 193). The alpha set above must survive, as the
    // palette holds three bytes a colour.
    ParticleGfx_RecolorPrimEnvFromPalettePair(&p, 1);
    EXPECT_EQ(p.prim_r, 1);
    EXPECT_EQ(p.env_r, 62);
    EXPECT_EQ(p.env_g, 255 - 62);
    EXPECT_EQ(p.prim_a, 77);
}

TEST_F(BattleFragmentDataLoad, APaletteWithoutItsHeadIsAllZero) {
    // One byte short of a head. The 0xAB filler would show up in the colours if the loader copied
    // what there is before checking the length.
    mLifted.Add(kFragmentPalette, std::vector<u8>(PARTICLE_PALETTE_HEAD_BYTES - 1, 0xAB));
    mLifted.Install();
    // A leftover value, to show that a failed load also clears what an earlier one put there.
    gParticlePalette.colors[5][0] = 9;
    EXPECT_FALSE(ParticlePaletteData::Load(kFragmentPalette, BattleFragment_ConsoleBytes));
    EXPECT_EQ(gParticlePalette.colors[5][0], 0);
    EXPECT_EQ(gParticlePalette.colors[0][0], 0) << "nothing of the short block is taken";
}

TEST_F(BattleFragmentDataLoad, QuadsTakeTheirSignedVerticesAndAMissingOneStaysEmpty) {
    mLifted.Add(kFragmentQuads, FragmentQuad());
    mLifted.Install();
    u32 addrs[PARTICLE_QUAD_COUNT] = {};
    addrs[1] = kFragmentQuads;    // sParticleQuadE50
    addrs[8] = kFragmentUnlifted; // sParticleQuad17C0
    // Planted so that the 0 expected below proves that an address without bytes clears its quad.
    sParticleQuad17C0[0].v.ob[0] = 99;
    EXPECT_EQ(ParticleQuadData::Load(addrs, BattleFragment_ConsoleBytes), 1);

    const Vtx_t& v3 = sParticleQuadE50[3].v;
    EXPECT_EQ(v3.ob[0], -13);
    EXPECT_EQ(v3.ob[1], 23);
    EXPECT_EQ(v3.ob[2], -30);
    EXPECT_EQ(v3.flag, 1);
    EXPECT_EQ(v3.tc[0], -64);
    EXPECT_EQ(v3.tc[1], 512);
    EXPECT_EQ(v3.cn[0], 3);
    EXPECT_EQ(v3.cn[3], 255);
    EXPECT_EQ(sParticleQuad17C0[0].v.ob[0], 0);
    EXPECT_EQ(sParticleQuadD90[2].v.cn[3], 0);
}

TEST_F(BattleFragmentDataLoad, CameraConstantsAreReadWordByWord) {
    mLifted.Add(kFragmentConstants, FragmentWords({std::bit_cast<u32>(0.25f), std::bit_cast<u32>(1.5f),
                                                   std::bit_cast<u32>(-2.0f), std::bit_cast<u32>(900.0f), 5u}));
    mLifted.Install();
    // Both start at 7 to tell two cases apart: wideFraction has an address that cannot be read and
    // drops to 0, while heightFraction has no address and keeps its 7.
    sBattleCameraFramingFactors.wideFraction = 7.0f;
    sBattleCameraFramingFactors.heightFraction = 7.0f;
    BattleCameraConstantAddresses addrs{};
    addrs.framingFactors[0] = kFragmentConstants;     // F1
    addrs.framingFactors[7] = kFragmentConstants + 4; // the low-shot factor
    addrs.framingFactors[8] = kFragmentConstants + 8; // the from-below factor
    addrs.framingFactors[3] = kFragmentUnlifted;      // F4: given, not there
    addrs.wedgeLengths[1] = kFragmentConstants + 12;
    addrs.battleMode = kFragmentConstants + 16;
    // The result counts the addresses that were given but could not be read, here F4's alone; the
    // factors left at 0 do not add to it.
    EXPECT_EQ(BattleCameraData::Load(addrs, BattleFragment_ConsoleBytes), 1);

    EXPECT_FLOAT_EQ(sBattleCameraFramingFactors.targetFraction, 0.25f);
    EXPECT_FLOAT_EQ(sBattleCameraFramingFactors.lowShotHeightFactor, 1.5f);
    EXPECT_FLOAT_EQ(sBattleCameraFramingFactors.fromBelowHeightFactor, -2.0f);
    EXPECT_FLOAT_EQ(sBattleCameraFramingFactors.wideFraction, 0.0f) << "given but not there";
    EXPECT_FLOAT_EQ(sBattleCameraFramingFactors.heightFraction, 7.0f) << "not given: kept";
    EXPECT_FLOAT_EQ(sBattleCameraWedgeLengths[1], 900.0f);
    EXPECT_FLOAT_EQ(sBattleCameraWedgeLengths[0], 0.0f);
    EXPECT_EQ(sBattleCameraBattleMode, 5);
}

TEST_F(BattleFragmentDataLoad, TheSetUpReadsEverythingGivenAndLogsWhatIsMissingOnce) {
    std::vector<u8> table(PARTICLE_DESCRIPTOR_CONSOLE_BYTES * PARTICLE_DESCRIPTOR_TABLE_ENTRIES);
    Lumo::StoreBe16(table.data() + 2, 1);                                      // the default descriptor, chained
    // Entry 0 is the default descriptor, so table entry 85 lands in
    // battleAnimParticleDescriptors[84].
    Lumo::StoreBe16(table.data() + 85 * PARTICLE_DESCRIPTOR_CONSOLE_BYTES, 7); // the last one's kind
    mLifted.Add(kFragmentDescriptors, table);
    mLifted.Add(kFragmentPalette, FragmentPalette(64));
    mLifted.Add(kFragmentQuads, FragmentQuad());
    mLifted.Install();
    sBattleFragmentDataAddresses.particleDescriptors = kFragmentDescriptors;
    // No block is added for this address: the expectation below finds the number itself kept in
    // the pointer.
    sBattleFragmentDataAddresses.particleRenderModeDL1 = 0x80404000;
    sBattleFragmentDataAddresses.particlePalette = kFragmentPalette;
    for (u32& addr : sBattleFragmentDataAddresses.particleQuads) {
        addr = kFragmentQuads;
    }
    // The capture starts before the set-up and covers both loads, so the counts below take in the
    // second battle too.
    const Fakes::LogCapture log;
    BattleScene_LoadFragmentData();

    EXPECT_EQ(gParticleDescriptors.defaultParticleDescriptor.chained, 1);
    EXPECT_EQ(gParticleDescriptors.battleAnimParticleDescriptors[84].kind, 7);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(gParticleDescriptors.particleRenderModeDL1), 0x80404000u);
    EXPECT_EQ(gParticlePalette.pairs[63][1], 0);
    // Pair 63 is (63, 0), and its 0 could also mean that nothing was read; the 1 of pair 62
    // cannot.
    EXPECT_EQ(gParticlePalette.pairs[62][1], 1);
    EXPECT_EQ(sParticleQuad17C0[1].v.ob[0], -11);
    EXPECT_EQ(log.Count("camera constants"), 1u) << log.Text();
    EXPECT_FALSE(log.Contains("palette")) << log.Text();

    // A second battle with nothing lifted: said once, and what is not given keeps its value.
    sBattleFragmentDataAddresses = {};
    sBattleCameraFramingFactors.targetFraction = 0.5f;
    // Here addresses left at 0 do count as missing, unlike in the camera loader's own result: each
    // quad, framing factor and side's wedge length adds one, and so does the battle mode.
    EXPECT_EQ(BattleFragmentData::Load(sBattleFragmentDataAddresses, BattleFragment_ConsoleBytes),
              2 + PARTICLE_QUAD_COUNT + BATTLE_CAMERA_FRAMING_FACTORS + BATTLE_SIDES + 1);
    EXPECT_FLOAT_EQ(sBattleCameraFramingFactors.targetFraction, 0.5f);
    // A palette that is not given keeps the colours of the first load, whereas one that is given
    // but too short is zeroed.
    EXPECT_EQ(gParticlePalette.colors[3][0], 3);
    EXPECT_EQ(log.Count("battle fragment data"), 1u) << "logged once until the faults are reset";
}

TEST_F(BattleFragmentDataLoad, WithoutTablesNoAddressIsReadAsAHostPointer) {
    // No lifting tables: an address would resolve to itself; nothing may be read through it.
    EXPECT_EQ(BattleFragment_ConsoleBytes(0x80001000, 4), nullptr);
    EXPECT_EQ(BattleFragment_ConsoleBytes(0, 4), nullptr);
    mLifted.Add(kFragmentConstants, FragmentWords({1u}));
    mLifted.Install();
    EXPECT_NE(BattleFragment_ConsoleBytes(kFragmentConstants, 4), nullptr);
    // The block is one word long, so its start resolves for 4 bytes but not for 5: the whole range
    // asked for has to lie inside the block.
    EXPECT_EQ(BattleFragment_ConsoleBytes(kFragmentConstants, 5), nullptr) << "past the block";
}

} // namespace
