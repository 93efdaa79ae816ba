/*
 * Checks that a rental data block in the console's big-endian layout is turned into host
 * structures. The fixture writes rentals and preset teams whose fields are computed from a seed,
 * the swap converts the block in place, and binding it makes the global tables point into it. The
 * same formulas then give the expected host values. The swap must run before the tables are read.
 */
#include "game/modes/free_battle/free_battle.h"

#include "lumo/utils/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One creature as the console stores it: its multi-byte fields big-endian, distinct per creature.
void WriteConsoleCrin(u8* at, u32 seed) {
    std::memset(at, 0, sizeof(BattleCrin));
    at[0] = static_cast<u8>(1 + seed % 151);
    Lumo::StoreBe16(at + 2, static_cast<u16>(0x0100 + seed));  // hp
    at[36] = static_cast<u8>(50 + seed % 6);                   // level
    Lumo::StoreBe16(at + 14, static_cast<u16>(0x1200 + seed)); // otId
    Lumo::StoreBe32(at + 16, 0x00012300u + seed);              // exp
    for (u32 k = 0; k < 5; k++) {
        // Steps of 16 per seed leave room for the five values of k, so neighbouring creatures
        // never share a number: seed 3 with k = 2 gives 0x2032.
        Lumo::StoreBe16(at + 20 + 2 * k, static_cast<u16>(0x2000 + 16 * seed + k)); // statExp
    }
    Lumo::StoreBe16(at + 30, static_cast<u16>(0xA000 + seed)); // genes
    for (u32 k = 0; k < 5; k++) {
        Lumo::StoreBe16(at + 38 + 2 * k, static_cast<u16>(0x0300 + 8 * seed + k)); // maxHp ... special
    }
    at[48] = 'N';
}

// These formulas mirror those of WriteConsoleCrin, so a change to one needs the same change in the
// other.
void ExpectHostCrin(const BattleCrin& c, u32 seed) {
    EXPECT_EQ(c.species.id, 1 + seed % 151);
    EXPECT_EQ(c.hp, 0x0100 + seed);
    EXPECT_EQ(c.level, 50 + seed % 6);
    EXPECT_EQ(c.otId, 0x1200 + seed);
    EXPECT_EQ(c.exp, 0x00012300u + seed);
    for (u32 k = 0; k < 5; k++) {
        EXPECT_EQ(c.statExp[k], 0x2000 + 16 * seed + k);
    }
    EXPECT_EQ(c.genes, 0xA000 + seed);
    const u16 stats[] = {c.maxHp, c.attack, c.defense, c.speed, c.special};
    for (u32 k = 0; k < 5; k++) {
        EXPECT_EQ(stats[k], 0x0300 + 8 * seed + k);
    }
    EXPECT_EQ(c.nickname[0], 'N');
}

class FreeBattleRentalBlock : public ::testing::Test {
protected:
    void SetUp() override {
        mBlock.assign(FREE_BATTLE_SEGMENT_BYTES, 0);
        // The 73 records are the 40 rentals of Lv 50-55 followed directly by the 33 of Lv 1-30, 80
        // bytes each.
        for (u32 i = 0; i < 73; i++) {
            WriteConsoleCrin(mBlock.data() + 80 * i, i);
        }
        for (u32 t = 0; t < 8; t++) {
            // A preset team takes 496 bytes: a 16-byte header and six creatures of 80.
            u8* team = mBlock.data() + FREE_BATTLE_PRESET_OFFSET + 496 * t;
            Lumo::StoreBe16(team, static_cast<u16>(0x0A00 + t));
            Lumo::StoreBe16(team + 2, static_cast<u16>(40000 + t));
            team[4] = 0x5A;
            Lumo::StoreBe32(team + 12, 0x0A001F00u + 16 * t);
            for (u32 k = 0; k < 6; k++) {
                // Seeds start at 100, beyond the rentals' 0 to 72, so a preset read from the wrong
                // place cannot match by chance.
                WriteConsoleCrin(team + 16 + 80 * k, 100 + 6 * t + k);
            }
        }
    }
    // The bound tables point into mBlock, which is freed with the fixture, so they are unbound
    // first.
    void TearDown() override { FreeBattle_BindRentalData(nullptr); }

    std::vector<u8> mBlock;
};

TEST_F(FreeBattleRentalBlock, ConsoleOrderBlockBecomesHostRentalsAndPresets) {
    ASSERT_EQ(Port_SwapFreeBattleRentals(mBlock.data(), mBlock.size()), 1);
    FreeBattle_BindRentalData(mBlock.data());

    for (u32 i = 0; i < 40; i++) {
        ExpectHostCrin(sRentalsLv50To55[i], i);
    }
    for (u32 i = 0; i < 33; i++) {
        ExpectHostCrin(sRentalsLv1To30[i], 40 + i);
    }
    for (u32 t = 0; t < 8; t++) {
        const FreeBattlePresetTeam& team = sPresetTeams[t];
        EXPECT_EQ(team.unk_00, 0x0A00 + t);
        EXPECT_EQ(team.trainerId, 40000 + t);
        EXPECT_EQ(team.unk_04[0], 0x5A);
        EXPECT_EQ(team.name, 0x0A001F00u + 16 * t);
        for (u32 k = 0; k < 6; k++) {
            ExpectHostCrin(team.crins[k], 100 + 6 * t + k);
        }
    }
}

TEST_F(FreeBattleRentalBlock, BlockTooShortForThePresetsIsLeftAsLoaded) {
    const std::vector<u8> before = mBlock;
    // One missing byte makes the swap refuse with 0. Comparing the whole block proves that it gave
    // up before converting the rentals that would have fitted.
    EXPECT_EQ(Port_SwapFreeBattleRentals(mBlock.data(), mBlock.size() - 1), 0);
    EXPECT_EQ(mBlock, before);
    EXPECT_EQ(Port_SwapFreeBattleRentals(nullptr, FREE_BATTLE_SEGMENT_BYTES), 0);
}

} // namespace
