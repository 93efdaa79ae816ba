/*
 * Checks how particle colours are taken from gParticlePalette, either at once by a recolour or in
 * steps by an approach that answers 1 on arrival. The fixture fills the global palette with
 * colours that can be told apart, and the tests compare the prim and env channels of mParticle
 * with the entry expected. Lookups go through two levels: setA, setB, pairs and randomSet hold
 * colour numbers, and colors holds the channels.
 */
#include "game/battle/anim/particle_palette.h"
#include "game/battle/battle_faults.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace {

using Rgb = std::array<u8, 3>;

class ParticlePaletteTest : public ::testing::Test {
protected:
    void SetUp() override {
        gParticlePalette = {};
        // Colour n is (n, 2n, 3n) and ends with the colour used by the approach case.
        for (int n = 0; n < PARTICLE_PALETTE_COLORS; n++) {
            gParticlePalette.colors[n][0] = static_cast<u8>(n);
            gParticlePalette.colors[n][1] = static_cast<u8>(2 * n);
            gParticlePalette.colors[n][2] = static_cast<u8>(3 * n);
        }
        // These replace ramp entries, so they must follow the loop. From colour 5 to colour 6 red
        // rises by 255, green stays and blue falls by 255, so one approach covers all three
        // directions.
        SetColour(5, {0, 128, 255});
        SetColour(6, {255, 128, 0});
        SetColour(63, {9, 9, 9});
        // Table entries that are not set here stay 0 and so name colour 0, which is black.
        gParticlePalette.setA[2] = 10;
        gParticlePalette.setA[7] = 11;
        gParticlePalette.setB[3] = 12;
        gParticlePalette.pairs[4][0] = 20;
        gParticlePalette.pairs[4][1] = 21;
        gParticlePalette.pairs[PARTICLE_PALETTE_PAIRS - 1][0] = 30;
        gParticlePalette.pairs[PARTICLE_PALETTE_PAIRS - 1][1] = 31;
        const std::array<u8, 5> random = {40, 41, 42, 43, 44};
        for (int i = 0; i < 5; i++) {
            gParticlePalette.randomSet[i] = random[i];
        }
        mParticle = {};
        // A marker value: a recolour that wrote alpha would replace it.
        mParticle.prim_a = 77;
    }
    // The palette is a global that outlives the fixture, so it is emptied for whatever test runs
    // next.
    void TearDown() override {
        gParticlePalette = {};
        BattleFaults::Reset();
    }
    static void SetColour(int n, Rgb c) {
        for (int i = 0; i < 3; i++) {
            gParticlePalette.colors[n][i] = c[i];
        }
    }
    static Rgb Colour(int n) {
        return {gParticlePalette.colors[n][0], gParticlePalette.colors[n][1], gParticlePalette.colors[n][2]};
    }
    Rgb Prim() const { return {mParticle.prim_r, mParticle.prim_g, mParticle.prim_b}; }
    Rgb Env() const { return {mParticle.env_r, mParticle.env_g, mParticle.env_b}; }
    Particle mParticle{};
};

TEST_F(ParticlePaletteTest, AnApproachStepsEveryChannelAndArrivesWhenAllHave) {
    ParticleGfx_RecolorPrim(&mParticle, 5);
    std::vector<s32> results;
    // Red goes 64, 128, 192 and then stops at 255 instead of passing it at 256, while blue mirrors
    // it down to 0. That makes the fourth call the first to answer 1.
    for (int i = 0; i < 4; i++) {
        results.push_back(ParticleGfx_ApproachPrimPalette(&mParticle, 6, 64));
    }
    EXPECT_EQ(results, (std::vector<s32>{0, 0, 0, 1}));
    EXPECT_EQ(Prim(), Colour(6));
    EXPECT_EQ(mParticle.prim_a, 77) << "alpha is never touched";
}

TEST_F(ParticlePaletteTest, AZeroStepArrivesOnlyWhereItAlreadyIs) {
    ParticleGfx_RecolorEnv(&mParticle, 5);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(ParticleGfx_ApproachEnvPalette(&mParticle, 6, 0), 0);
    }
    EXPECT_EQ(Env(), Colour(5));
    // The target is now the colour already held, so even a step of 0 counts as arrived.
    EXPECT_EQ(ParticleGfx_ApproachEnvPalette(&mParticle, 5, 0), 1);
}

TEST_F(ParticlePaletteTest, APairApproachArrivesOnlyWhenBothColoursHave) {
    ParticleGfx_RecolorPrim(&mParticle, 20);
    ParticleGfx_RecolorEnv(&mParticle, 0);
    EXPECT_EQ(ParticleGfx_ApproachPrimEnvPalettePair(&mParticle, 4, 200), 1) << "21 x 3 = 63 is one step from 0";
    // Back to black for the second half: a step of 10 towards (21, 42, 63) leaves env short, and
    // the pair answers 0 although prim already holds colour 20.
    ParticleGfx_RecolorEnv(&mParticle, 0);
    EXPECT_EQ(ParticleGfx_ApproachPrimEnvPalettePair(&mParticle, 4, 10), 0);
    EXPECT_EQ(Prim(), Colour(20));
    EXPECT_EQ(Env(), (Rgb{10, 10, 10}));
}

TEST_F(ParticlePaletteTest, RecoloursReadTheirTablesAndLeaveAlpha) {
    struct Case {
        void (*recolor)(Particle*, s16);
        bool prim;
        bool env;
        s16 index;
        int colour;
    };
    const Case cases[] = {
        {ParticleGfx_RecolorPrimFromPaletteSetA, true, false, 2, 10},
        {ParticleGfx_RecolorEnvFromPaletteSetA, false, true, 2, 10},
        {ParticleGfx_RecolorPrimFromPaletteSetB, true, false, 3, 12},
        {ParticleGfx_RecolorEnvFromPaletteSetB, false, true, 3, 12},
        {ParticleGfx_RecolorPrimEnvFromPaletteSetA, true, true, 2, 10},
        {ParticleGfx_RecolorPrimEnvFromPaletteSetB, true, true, 3, 12},
    };
    for (const Case& c : cases) {
        // No expected colour contains a 1, so a channel group that should be left alone can be
        // told from one that was written.
        mParticle.prim_r = mParticle.prim_g = mParticle.prim_b = 1;
        mParticle.env_r = mParticle.env_g = mParticle.env_b = 1;
        c.recolor(&mParticle, c.index);
        EXPECT_EQ(Prim(), c.prim ? Colour(c.colour) : (Rgb{1, 1, 1})) << c.colour;
        EXPECT_EQ(Env(), c.env ? Colour(c.colour) : (Rgb{1, 1, 1})) << c.colour;
        EXPECT_EQ(mParticle.prim_a, 77);
    }
    // The pair calls stay out of the table because they give prim and env different colours, and a
    // Case holds just one.
    ParticleGfx_RecolorPrimEnvFromPalettePair(&mParticle, 4);
    EXPECT_EQ(Prim(), Colour(20));
    EXPECT_EQ(Env(), Colour(21));
    u8 prim[3];
    u8 env[3];
    ParticleGfx_CopyPalettePairRgb(prim, env, 4);
    EXPECT_EQ((Rgb{prim[0], prim[1], prim[2]}), Colour(20));
    EXPECT_EQ((Rgb{env[0], env[1], env[2]}), Colour(21));
}

TEST_F(ParticlePaletteTest, ARandomRecolourAlwaysTakesARandomSetColour) {
    std::set<Rgb> allowed;
    for (int n = 40; n <= 44; n++) {
        allowed.insert(Colour(n));
    }
    // The draw is random, so membership in the set is checked over many rounds, not a particular
    // colour or order.
    for (int i = 0; i < 200; i++) {
        ParticleGfx_RecolorPrimRandomPalette(&mParticle);
        ParticleGfx_RecolorEnvRandomPalette(&mParticle);
        EXPECT_EQ(allowed.count(Prim()), 1u);
        EXPECT_EQ(allowed.count(Env()), 1u);
    }
}

TEST_F(ParticlePaletteTest, IndicesPastThePaletteAreBoundedToItsLastEntries) {
    ParticleGfx_RecolorPrim(&mParticle, 200);
    EXPECT_EQ(Prim(), Colour(63));
    ParticleGfx_RecolorPrimEnvFromPalettePair(&mParticle, 900);
    EXPECT_EQ(Prim(), Colour(30));
    EXPECT_EQ(Env(), Colour(31));
    ParticleGfx_RecolorPrimFromPaletteSetA(&mParticle, 40);
    EXPECT_EQ(Prim(), Colour(11));
    // A negative index goes to entry 0, the opposite end from the large ones above.
    ParticleGfx_RecolorEnvFromPaletteSetB(&mParticle, -4);
    EXPECT_EQ(Env(), Colour(gParticlePalette.setB[0]));
    // 0xFFFF lands on the last colour, not the first as -4 did. A step of 255 spans the widest gap
    // a channel can have, so one call arrives.
    EXPECT_EQ(ParticleGfx_ApproachPrimPalette(&mParticle, 0xFFFF, 255), 1);
    EXPECT_EQ(Prim(), Colour(63));
}

} // namespace
