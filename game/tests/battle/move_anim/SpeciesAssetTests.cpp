#include "game/battle/participant_cues.h"

#include "fakes/BattleData.h"
#include "fakes/GameStorageFixture.h"
#include "fakes/LogCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>

namespace {

// The species segment of a synthetic ROM: model m's cue record at its own offset, its placement record and its four
// asset words, all big-endian as the ROM holds them.
class SpeciesAssets : public StorageTesting::StorageTest {
protected:
    static constexpr u32 kSegment = SPECIES_SEGMENT_ROM;
    static constexpr u32 kRomSize = kSegment + SPECIES_ASSET_WORD_TABLE + 0x1000;

    void SetUp() override {
        StorageTest::SetUp();
        mRom.assign(kRomSize, 0);
        mWorld = std::make_unique<BattleTesting::BattleWorld>();
    }
    void TearDown() override {
        mWorld.reset();
        ::SpeciesAssets::Reset();
        StorageTest::TearDown();
    }

    // Cue record of model m at segment offset `at`: byte i is (i * 13 + m) & 0xFF.
    void PutCues(s32 model, u32 at) {
        gSpeciesCueRecordOffsets[model - 1] = 0x7F000000u | at; // the high byte is not part of the offset
        for (u32 i = 0; i < SPECIES_CUE_READ_BYTES; i++) {
            mRom[kSegment + at + i] = static_cast<u8>(i * 13 + static_cast<u32>(model));
        }
    }
    void PutTransform(u32 record, f32 x, f32 y, f32 z, s16 rx, s16 ry, s16 mirror, u16 idle) {
        const size_t at = kSegment + SPECIES_TRANSFORM_TABLE + record * 32u;
        PutBe(at, std::bit_cast<u32>(x));
        PutBe(at + 4, std::bit_cast<u32>(y));
        PutBe(at + 8, std::bit_cast<u32>(z));
        Fakes::PutBe16(mRom, at + 12, static_cast<u16>(rx));
        Fakes::PutBe16(mRom, at + 14, static_cast<u16>(ry));
        Fakes::PutBe16(mRom, at + 16, static_cast<u16>(mirror));
        Fakes::PutBe16(mRom, at + 18, idle);
    }
    void PutAssetWords(u32 record, u32 first) {
        for (u32 i = 0; i < 4; i++) {
            PutBe(kSegment + SPECIES_ASSET_WORD_TABLE + record * 16u + i * 4u, first + i);
        }
    }

    void Load(int side, s16 model) {
        ActiveVorplin& p = mWorld->P(side);
        p.displayObject.objectType = model;
        RunGame([&] { ActiveVorplin_LoadSpeciesModelAssets(&p); });
    }
    const u8* CueBytes(int side) { return reinterpret_cast<const u8*>(gBattleParticipants.sideBattleCues[side]); }
    const SpeciesModelTransform& Transform(int side) { return *gSpeciesAssets.sidePresentationTransform[side]; }

    std::unique_ptr<BattleTesting::BattleWorld> mWorld;
};

TEST_F(SpeciesAssets, CueRecordPlacementAndAssetWordsComeFromTheSpeciesSegment) {
    PutCues(25, 0x1230);
    PutTransform(24, 1.5f, -2.25f, 300.0f, 0x1234, -2, SPECIES_MIRROR_BY_SIDE, 77);
    PutAssetWords(24, 0xA1B2C3D0u);
    LoadRom();
    Load(0, 25);
    const u8* cues = CueBytes(0);
    ASSERT_NE(cues, nullptr);
    for (u32 i : {0u, 11u, 2024u, 2025u, 2067u}) {
        EXPECT_EQ(cues[i], static_cast<u8>(i * 13 + 25)) << "byte " << i;
    }
    EXPECT_EQ(gBattleParticipants.sideBattleCues[0]->trailer[BATTLE_CUE_WAKING_TRACK_BYTE],
              static_cast<u8>(2025 * 13 + 25));
    const SpeciesModelTransform& t = Transform(0);
    EXPECT_EQ(t.coordinates.x, 1.5f);
    EXPECT_EQ(t.coordinates.y, -2.25f);
    EXPECT_EQ(t.coordinates.z, 300.0f);
    EXPECT_EQ(t.rotationX, 0x1234);
    EXPECT_EQ(t.rotationY, -2);
    EXPECT_EQ(t.mirrorBySide, SPECIES_MIRROR_BY_SIDE);
    EXPECT_EQ(t.idleTimer, 77);
    for (u32 i = 0; i < 4; i++) {
        EXPECT_EQ(gSpeciesAssets.sideModelAssetWords[0][i], 0xA1B2C3D0u + i);
    }
}

// Side 1 takes record mirrorBySide - 2 of the table in place of its own, keeping its own mirror value; side 0 and a
// value of 255 keep their own. A record outside the table leaves the placement empty, said once.
TEST_F(SpeciesAssets, SideOneTakesTheMirroredPlacement) {
    struct Case {
        const char* what;
        int side;
        s16 mirror;
        f32 expectedX; // 0: left empty
        s16 expectedMirror;
    };
    const Case cases[] = {
        {"side 0 keeps its own", 0, 5, 10.0f, 5},
        {"255 mirrors by side", 1, SPECIES_MIRROR_BY_SIDE, 10.0f, SPECIES_MIRROR_BY_SIDE},
        {"side 1 takes record 3", 1, 5, 40.0f, 5},
        {"record -1 is refused", 1, 1, 0.0f, 0},
        {"a record past the table is refused", 1, 300, 0.0f, 0},
    };
    PutTransform(3, 40.0f, 4.0f, 4.0f, 4, 4, 99, 4);
    Fakes::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PutTransform(9, 10.0f, 1.0f, 1.0f, 1, 1, c.mirror, 1);
        LoadRom();
        Load(c.side, 10);
        EXPECT_EQ(Transform(c.side).coordinates.x, c.expectedX);
        EXPECT_EQ(Transform(c.side).mirrorBySide, c.expectedMirror);
    }
    EXPECT_EQ(log.Count("placement"), 1u) << "said once for both refused records";
}

// A model past the tables, or a cue record that runs past the ROM, leaves the buffer zeroed and is said once.
TEST_F(SpeciesAssets, RecordsOutsideTheRomOrTablesLeaveTheBuffersEmpty) {
    PutTransform(4, 7.0f, 1.0f, 1.0f, 1, 1, SPECIES_MIRROR_BY_SIDE, 1);
    PutAssetWords(4, 0x11u);
    // Model 5's cue record would start 16 bytes before the ROM's end.
    gSpeciesCueRecordOffsets[4] = kRomSize - kSegment - 16;
    Fakes::LogCapture log;
    LoadRom();
    Load(0, 5);
    const u8* cues = CueBytes(0);
    EXPECT_EQ(std::count(cues, cues + SPECIES_CUE_BUFFER_BYTES, 0), SPECIES_CUE_BUFFER_BYTES);
    EXPECT_EQ(Transform(0).coordinates.x, 7.0f) << "the placement still loads";
    EXPECT_EQ(gSpeciesAssets.sideModelAssetWords[0][0], 0x11u);
    EXPECT_EQ(log.Count("cue record"), 1u);

    BattleFaults::Reset();
    for (s16 model : {0, 161, 200}) {
        Load(1, model);
        EXPECT_EQ(Transform(1).coordinates.x, 0.0f);
        EXPECT_EQ(gSpeciesAssets.sideModelAssetWords[1][0], 0u);
    }
    EXPECT_EQ(log.Count("has no species data"), 1u);
}

// The conversion of one placement record, as the thumbnails call it on a record read from the ROM.
TEST(SpeciesPlacement, SwapReversesTheThreeWordsAndTheFourHalfWords) {
    u8 raw[32];
    for (int i = 0; i < 32; i++) {
        raw[i] = static_cast<u8>(i);
    }
    SpeciesModelTransform record;
    std::memcpy(&record, raw, 32);
    Port_SwapSpeciesModelTransform(&record);
    const auto* out = reinterpret_cast<const u8*>(&record);
    const u8 expected[20] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 13, 12, 15, 14, 17, 16, 19, 18};
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(out[i], expected[i]) << i;
    }
    for (int i = 20; i < 32; i++) {
        EXPECT_EQ(out[i], i) << "the 12 further bytes stay";
    }
}

} // namespace
