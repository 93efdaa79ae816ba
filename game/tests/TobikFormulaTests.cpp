#include "battle_data.h"
#include "tobik_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

constexpr s32 kStarter = 1;         // bases 45/49/49/45/65, growth code 3
constexpr s32 kStrongest = 2;       // every base 255, growth code 0
constexpr s32 kFirstGrowthRow = 10; // species 10 to 15 have growth codes 0 to 5
constexpr s32 kOddGrowth = 20;      // growth code 9
constexpr u16 kMixedGenes = 0xA5C3; // attack 10, defense 5, speed 12, special 3: HP 0b0101

// Synthetic creature tables; the lifted tables are process-wide, so each test puts back what it found.
class TobikFormulas : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(mSpecies, gSpeciesData, sizeof mSpecies);
        std::memcpy(mMoves, gMoveData, sizeof mMoves);
        std::memcpy(mIndices, D_8006B8C4, sizeof mIndices);
        std::memset(gSpeciesData, 0, sizeof gSpeciesData);
        std::memset(gMoveData, 0, sizeof gMoveData);
        std::memset(D_8006B8C4, 0, sizeof D_8006B8C4);

        SpeciesData& starter = gSpeciesData[kStarter - 1];
        starter.baseHitPoints = 45;
        starter.baseAttack = 49;
        starter.baseDefense = 49;
        starter.baseSpeed = 45;
        starter.baseSpecial = 65;
        starter.growthRate = 3;

        SpeciesData& strongest = gSpeciesData[kStrongest - 1];
        strongest.baseHitPoints = strongest.baseAttack = strongest.baseDefense = 255;
        strongest.baseSpeed = strongest.baseSpecial = 255;

        for (u8 code = 0; code <= 5; ++code) {
            gSpeciesData[kFirstGrowthRow - 1 + code].growthRate = code;
        }
        gSpeciesData[kOddGrowth - 1].growthRate = 9;
    }
    void TearDown() override {
        std::memcpy(gSpeciesData, mSpecies, sizeof mSpecies);
        std::memcpy(gMoveData, mMoves, sizeof mMoves);
        std::memcpy(D_8006B8C4, mIndices, sizeof mIndices);
    }

private:
    SpeciesData mSpecies[SPECIES_COUNT]{};
    MoveData mMoves[MOVE_COUNT]{};
    u8 mIndices[TOBIK_INDEX_TABLE_SIZE]{};
};

TEST_F(TobikFormulas, SpeciesIndexTablesMapBothWays) {
    // A synthetic shuffle: catalogue number n has internal index (n * 7) % 191 + 1, and back.
    for (s32 number = 1; number <= 151; ++number) {
        const u8 internal = static_cast<u8>(number * 7 % 191 + 1);
        D_8006B8C4[55 + number] = internal;
        D_8006B8C4[207 + internal] = static_cast<u8>(number);
    }
    for (s32 number = 1; number <= 151; ++number) {
        const u8 internal = Species_ToInternalIndex(number);
        EXPECT_EQ(internal, number * 7 % 191 + 1) << number;
        EXPECT_EQ(Species_FromInternalIndex(internal), number) << number;
    }
}

TEST_F(TobikFormulas, SpeciesIndexTablesEndAtTheirOwnBytes) {
    // Every byte set, so that a look-up that strays into a neighbouring table would answer something.
    std::memset(D_8006B8C4, 0xEE, sizeof D_8006B8C4);
    D_8006B8C4[55] = 0x11;
    D_8006B8C4[55 + 151] = 0x12;
    D_8006B8C4[207] = 0x21;
    D_8006B8C4[207 + 191] = 0x22;
    EXPECT_EQ(Species_ToInternalIndex(0), 0x11);
    EXPECT_EQ(Species_ToInternalIndex(151), 0x12);
    EXPECT_EQ(Species_FromInternalIndex(0), 0x21);
    EXPECT_EQ(Species_FromInternalIndex(191), 0x22);
    for (s32 outside : {-1, 152, 255, 1000}) {
        EXPECT_EQ(Species_ToInternalIndex(outside), 0) << outside;
    }
    for (s32 outside : {-1, 192, 255, 1000}) {
        EXPECT_EQ(Species_FromInternalIndex(outside), 0) << outside;
    }
}

} // namespace
