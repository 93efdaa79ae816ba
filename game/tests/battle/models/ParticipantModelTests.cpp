/*
 * Checks how a participant's body, portrait, afterimages and ball are set up, and how a later
 * model swap treats what is already there. Each side's displayModel names the model to load, and
 * the set-up and reload calls carry it into the display objects' objectType. The tests put
 * recognisable values into place, scale, flags and alpha first, so what a reload resets can be
 * told from what it keeps. The fixture supplies dimensions for the models used and one focus
 * offset per side.
 */
#include "game/battle/models/participant_models.h"

#include "fakes/BattleData.h"
#include "game/composition/game_modules.h"
#include "game/records/session_context.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace BattleTesting;

constexpr s16 kReloadTestSpecies = 25;
// Reload tests show the first species and ask for this one, so finding it in objectType proves
// that the reload took place.
constexpr s16 kReloadTestOtherSpecies = 64;

// Models are not initialised here; SetUp only names them, and each test makes the set-up or reload
// calls it is about.
class ParticipantModels : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        mWorld = std::make_unique<BattleWorld>();
        sSpeciesModelDimensions[kReloadTestSpecies] = {10.0f, 20.0f, 0.0f, 0.0f};
        sSpeciesModelDimensions[kReloadTestOtherSpecies] = {10.0f, 30.0f, 0.0f, 0.0f};
        sSpeciesModelDimensions[BATTLE_MODEL_DECOY_DOLL] = {5.0f, 10.0f, 0.0f, 0.0f};
        // All six numbers differ, so taking the wrong side's record or the wrong axis shows up in
        // the comparison.
        sParticipantFocusOffsets[0] = {3.0f, 4.0f, 5.0f, {}};
        sParticipantFocusOffsets[1] = {6.0f, 7.0f, 8.0f, {}};
        for (int side = 0; side < BATTLE_SIDES; side++) {
            mWorld->Side(side).displayModel = kReloadTestSpecies;
        }
    }
    // The world is destroyed first, while the game state it was built on still stands.
    void TearDown() override {
        mWorld.reset();
        Game::Reset();
    }

    ActiveVorplin& P(int side) { return mWorld->P(side); }

    std::unique_ptr<BattleWorld> mWorld;
};

TEST_F(ParticipantModels, BodySetUpPlacesTheModelOnItsSideAndFocusesByFacing) {
    // Replaces the species from SetUp on side 1 only, so that one pass covers both a lit and an
    // unlit model. The model needs its own dimensions row, given next.
    mWorld->Side(1).displayModel = 51;
    sSpeciesModelDimensions[51] = {10.0f, 20.0f, 0.0f, 0.0f};
    for (int side = 0; side < BATTLE_SIDES; side++) {
        BattleScene_InitializeParticipantModel(&P(side));
    }
    const ActiveVorplin& p0 = P(0);
    EXPECT_EQ(p0.displayObject.objectType, kReloadTestSpecies);
    // Bodies take the slot of their side, 0 or 1. Portraits and afterimages use 2 + side, as the
    // next test checks.
    EXPECT_EQ(p0.displayObject.effectSlot, 0);
    EXPECT_EQ(p0.displayObject.position.x, -150.0f);
    EXPECT_EQ(p0.displayObject.rotation.y, 0x4000);
    // Bit 0x40 is the lit bit. It is set for this species and must be missing for model 51 on the
    // other side.
    EXPECT_EQ(p0.displayObject.node.renderFlags & 0x40, 0x40);
    EXPECT_EQ(p0.modelTransform.focusOffset.x, 3.0f);
    // Compares addresses: the side has to point at the first picked roster entry itself, so that
    // later changes to that entry are seen through it.
    EXPECT_EQ(mWorld->Side(0).displayCrin, &mWorld->Roster(0).vorplinPicked[0]);

    const ActiveVorplin& p1 = P(1);
    EXPECT_EQ(p1.displayObject.objectType, 51);
    EXPECT_EQ(p1.displayObject.effectSlot, 1);
    EXPECT_EQ(p1.displayObject.position.x, 150.0f);
    EXPECT_EQ(p1.displayObject.rotation.y, static_cast<s16>(0xC000));
    EXPECT_EQ(p1.displayObject.node.renderFlags & 0x40, 0) << "model 51 is drawn unlit";
    // Only x follows the facing: 6 times -1 is -6, while y and z keep their 7 and 8.
    EXPECT_EQ(p1.modelTransform.focusOffset.x, -6.0f) << "mirrored by the facing";
    EXPECT_EQ(p1.modelTransform.focusOffset.y, 7.0f);
    EXPECT_EQ(p1.modelTransform.focusOffset.z, 8.0f);
}

TEST_F(ParticipantModels, ThumbnailAfterimagesAndBallStartWhereTheirSideWantsThem) {
    for (int side = 0; side < BATTLE_SIDES; side++) {
        ActiveVorplin& p = P(side);
        BattleScene_InitializeParticipantOwnerModel(&p);
        // The afterimages are passed separately from their participant, here as the participant's
        // own array.
        BattleScene_InitializeParticipantSecondaryModels(&p, p.afterimages);
        BattleScene_InitializeParticipantAuxiliaryModel(&p);
        EXPECT_EQ(p.thumbnail.displayObject.rootId, side == 0 ? 1 : 2);
        EXPECT_EQ(p.thumbnail.displayObject.effectSlot, 2 + side);
        for (const VorplinAfterimage& copy : p.afterimages) {
            // The copies share the slot of their side's portrait, not that of the body they trail.
            EXPECT_EQ(copy.displayObject.effectSlot, 2 + side);
            EXPECT_EQ(copy.displayObject.node.flags & 1, 0) << "afterimages start hidden";
            EXPECT_EQ(copy.displayObject.node.renderFlags & 0x40, 0);
        }
        const DisplayObject& ball = p.vorpBall;
        EXPECT_EQ(ball.objectType, BATTLE_MODEL_BALL);
        // Slot 2 for both sides: unlike the portraits and afterimages, the ball does not add its
        // side.
        EXPECT_EQ(ball.effectSlot, 2);
        EXPECT_EQ(ball.node.flags & 1, 0);
        EXPECT_EQ(ball.node.renderFlags & 0x20, 0);
        // The ball starts on its owner's side but nearer the middle, at 50 where the bodies stand
        // at 150.
        EXPECT_EQ(ball.position.x, side == 0 ? -50.0f : 50.0f);
        EXPECT_EQ(ball.position.y, 2.0f);
    }
}

TEST_F(ParticipantModels, ReloadsKeepOnlyTheDecoyBitsAndTheAirborneCreaturesPlace) {
    // One table serves both reload functions, which differ only in the faint state: the species
    // reload keeps the 2 set below, the switch-in clears it to 0.
    struct Case {
        const char* what;
        void (*reload)(ActiveVorplin*);
        u16 flags;
        bool keepsPlace;
        // The bits that survive are those in 0x3800: 0xFDFE becomes 0x3800, 0x2804 becomes 0x2800
        // and 0x1200 becomes 0x1000. Bit 0x0200 marks the airborne creature; it decides whether
        // the place is kept and is then cleared itself.
        u16 flagsAfter;
        u8 faintAfter;
    };
    const Case cases[] = {
        {"species reload", Battle_LoadOwnerModelForSpecies, 0xC5FE, false, 0x0000, 2},
        {"species reload keeps the decoy bits", Battle_LoadOwnerModelForSpecies, 0xFDFE, false, 0x3800, 2},
        {"switch-in clears the faint state", Battle_LoadOwnerModelForSwitchIn, 0x2804, false, 0x2800, 0},
        {"an airborne creature stays where it flew", Battle_LoadOwnerModelForSpecies, 0x0200, true, 0x0000, 2},
        {"airborne switch-in", Battle_LoadOwnerModelForSwitchIn, 0x1200, true, 0x1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int side = 0; side < BATTLE_SIDES; side++) {
            ActiveVorplin& p = P(side);
            mWorld->Side(side).displayModel = kReloadTestOtherSpecies;
            p.displayObject.objectType = kReloadTestSpecies;
            // Place, yaw and scale are all set to values no reload would produce, so a field that
            // was not touched is easy to tell from one that was reset.
            p.displayObject.position = {12.0f, 200.0f, -7.0f};
            p.displayObject.rotation = {0, 0x1234, 0};
            p.displayObject.scale = {0.5f, 0.5f, 0.5f};
            p.state.flags = c.flags;
            p.state.faintState = 2;
            c.reload(&p);
            EXPECT_EQ(p.displayObject.objectType, kReloadTestOtherSpecies);
            EXPECT_EQ(p.state.flags, c.flagsAfter);
            EXPECT_EQ(p.state.faintState, c.faintAfter);
            // The scale returns to 1 in every case, also for the airborne creature that keeps its
            // place and yaw.
            EXPECT_EQ(p.displayObject.scale.y, 1.0f);
            if (c.keepsPlace) {
                EXPECT_EQ(p.displayObject.position.y, 200.0f);
                EXPECT_EQ(p.displayObject.position.x, 12.0f);
                EXPECT_EQ(p.displayObject.rotation.y, 0x1234);
            } else {
                EXPECT_EQ(p.displayObject.position.x, side == 0 ? -150.0f : 150.0f);
                EXPECT_EQ(p.displayObject.position.y, 0.0f);
                EXPECT_EQ(p.displayObject.rotation.y, static_cast<s16>(side == 0 ? 0x4000 : 0xC000));
            }
            // The copies go to the side's standing place even when the body stays in the air, so
            // the two can be apart after a reload.
            for (const VorplinAfterimage& copy : p.afterimages) {
                EXPECT_EQ(copy.displayObject.objectType, kReloadTestOtherSpecies);
                EXPECT_EQ(copy.displayObject.position.x, side == 0 ? -150.0f : 150.0f);
                EXPECT_EQ(copy.displayObject.node.flags & 1, 0);
            }
            EXPECT_EQ(p.state.modelEventTrackState, 0);
        }
    }
}

TEST_F(ParticipantModels, DecoyDollRemembersTheModelAndComesBackToTheShownOne) {
    ActiveVorplin& p = P(1);
    p.displayObject.objectType = kReloadTestSpecies;
    // Dimmed beforehand, so the 255 below has to come from the swap.
    p.state.alpha = 40;
    p.state.flags = 0x2800;
    Battle_ResetOwnerModelToDecoyDoll(&p);
    // The swap stores the model shown until now in state.model before the doll takes its place.
    EXPECT_EQ(p.state.model, kReloadTestSpecies);
    EXPECT_EQ(p.displayObject.objectType, BATTLE_MODEL_DECOY_DOLL);
    EXPECT_EQ(p.afterimages[2].displayObject.objectType, BATTLE_MODEL_DECOY_DOLL);
    EXPECT_EQ(p.state.alpha, 255);
    EXPECT_EQ(p.state.flags, 0x2800) << "the swap itself keeps the flags";

    // Changed while the doll is shown. The reload has to follow the side's current displayModel,
    // 64, and not the 25 remembered by the swap.
    mWorld->Side(1).displayModel = kReloadTestOtherSpecies;
    // Dimmed a second time, since the swap has already raised alpha to 255 and would hide a reload
    // that leaves it alone.
    p.state.alpha = 40;
    Battle_ReloadDisplayModel(&p);
    EXPECT_EQ(p.displayObject.objectType, kReloadTestOtherSpecies);
    EXPECT_EQ(p.state.alpha, 255);
    EXPECT_EQ(p.displayObject.position.x, 150.0f);
}

} // namespace
