#include "DemoTesting.h"

#include "game/battle/scene/demo_cuts.h"
#include "game/battle/scene/showcase_mode.h"
#include "game/models/model_loader.h"

#include <optional>

namespace {

using DemoTesting::DemoWorld;

constexpr u8 kUnattendedLoaded = 0x10;
constexpr u8 kUnattendedReload = 0x80;
constexpr int kFrameBudget = 3000;

// Runs a mode's frames as the stage would, with side 0's model loader answering each reload a frame later. Notes the
// model of every reload asked for (and answers the resource list's load at once); stops at the winner, at `untilStep`,
// or when the budget runs out.
class UnattendedMode : public DemoWorld {
protected:
    std::vector<int> Run(void (*update)(CameraNode*), std::optional<s32> untilStep = std::nullopt) {
        std::vector<int> loads;
        for (mFrames = 0; mFrames < kFrameBudget && Scene().winner == 0; mFrames++) {
            if (untilStep && Scene().phaseStep == *untilStep) {
                break;
            }
            if ((Side(0).modelFlags & kUnattendedReload) != 0 && (Side(0).modelFlags & kUnattendedLoaded) == 0) {
                Side(0).modelFlags |= kUnattendedLoaded;
            }
            if (Side(0).backgroundLoadFlags >= SIDE_LOAD_IN_FLIGHT) {
                Side(0).backgroundLoadFlags = SIDE_LOAD_DONE;
            }
            const u8 before = Side(0).modelFlags;
            update(&mCamera);
            if ((Side(0).modelFlags & kUnattendedReload) != 0 && (before & kUnattendedReload) == 0) {
                loads.push_back(Side(0).displayModel);
            }
        }
        return loads;
    }
    int mFrames = 0;
};

using Showcase = UnattendedMode;
using DemoCut = UnattendedMode;

// The showcase walks side 0's roster slots 1 to 5 after slot 0, each loaded in turn, and leaves after slot 5.
TEST_F(Showcase, WalksTheRosterSlotsAndEndsAfterSlotFive) {
    const u8 species[6] = {BattleTesting::kSpeciesFire, BattleTesting::kSpeciesWater,  BattleTesting::kSpeciesGrass,
                           BattleTesting::kSpeciesRock, BattleTesting::kSpeciesNormal, BattleTesting::kSpeciesFast};
    for (int slot = 0; slot < 6; slot++) {
        mWorld->PutCrin(0, slot, {.species = species[slot]});
    }
    Scene().mode = SCENE_MODE_SHOWCASE;
    const std::vector<int> loads = Run(&SceneMode7_Update);
    EXPECT_EQ(loads, (std::vector<int>{species[1], species[2], species[3], species[4], species[5]}));
    EXPECT_EQ(Scene().winner, 3);
    EXPECT_EQ(P(0).state.rosterIndex, SHOWCASE_LAST_SLOT);
    EXPECT_EQ(Side(0).displayCrin, &Side(0).teamMember[0]->vorplinPicked[5]);
    EXPECT_EQ(Scene().phaseStep, 7);
    EXPECT_FALSE(Reported(BattleFault::ShowcaseSlot));
}

// A slot without a creature asks for no load, so waiting for one would never end: it is stepped over (logged).
TEST_F(Showcase, StepsOverASlotWithoutACreature) {
    mWorld->PutCrin(0, 0, {.species = BattleTesting::kSpeciesFire});
    mWorld->PutCrin(0, 3, {.species = BattleTesting::kSpeciesRock});
    Side(0).teamMember[0]->vorplinPicked[1] = {};
    Side(0).teamMember[0]->vorplinPicked[2] = {};
    Side(0).teamMember[0]->vorplinPicked[4] = {};
    Side(0).teamMember[0]->vorplinPicked[5] = {};
    Scene().mode = SCENE_MODE_SHOWCASE;
    const std::vector<int> loads = Run(&SceneMode7_Update);
    EXPECT_EQ(loads, (std::vector<int>{BattleTesting::kSpeciesRock}));
    EXPECT_EQ(Scene().winner, 3);
    EXPECT_LT(mFrames, kFrameBudget);
    EXPECT_TRUE(Reported(BattleFault::ShowcaseSlot));
}

// The cuts change side 0's model from the cut species list, entry n for cut n, and cut 5 starts the demo path.
TEST_F(DemoCut, EachCutLoadsItsSpeciesUpToThePathCut) {
    const u8 list[DEMO_CUT_SPECIES_BYTES] = {1, 4, 7, 19, 74, 101, DEMO_CUT_LIST_END};
    std::memcpy(sDemoCutSpecies, list, sizeof list);
    Scene().mode = 11;
    const std::vector<int> loads = Run(&SceneMode11_Update, 2);
    EXPECT_TRUE(loads.empty());
    std::vector<int> all;
    for (int cut = 1; cut <= 5; cut++) {
        // Through the hold and the fade-out to the next cut's fade-in.
        Scene().phaseStep = 3;
        const std::vector<int> more = Run(&SceneMode11_Update, 2);
        all.insert(all.end(), more.begin(), more.end());
    }
    EXPECT_EQ(all, (std::vector<int>{4, 7, 19, 74, 101}));
    EXPECT_EQ(gDemoModes.battleDemoCut, 5);
    EXPECT_EQ(gDemoModes.battleDemoStage, 10) << "cut 5 plays the demo path";
    EXPECT_EQ(gDemoModes.featuredVorplin, &P(0));
    EXPECT_EQ(Scene().winner, 0);
}

// A list that ends after its first species ends the cuts after the first one, and leaves the battle.
TEST_F(DemoCut, AListEndingAfterItsFirstSpeciesEndsAfterTheFirstCut) {
    const u8 list[DEMO_CUT_SPECIES_BYTES] = {1, DEMO_CUT_LIST_END, 7, 19, 74, 101, DEMO_CUT_LIST_END};
    std::memcpy(sDemoCutSpecies, list, sizeof list);
    Scene().mode = 11;
    const std::vector<int> loads = Run(&SceneMode11_Update);
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(gDemoModes.battleDemoCut, 1);
    EXPECT_EQ(Scene().phaseStep, 6);
    EXPECT_EQ(Scene().winner, 3);
    EXPECT_LT(mFrames, 100);
}

// The fade-in steps by 30 to 255 with the model behind black at 255 - fade; the fade-out by 40 back to 0.
TEST_F(DemoCut, TheCutFadesInByThirtyAndOutByForty) {
    std::memset(sDemoCutSpecies, DEMO_CUT_LIST_END, sizeof sDemoCutSpecies);
    Scene().mode = 11;
    Run(&SceneMode11_Update, 2);
    std::vector<s32> fades;
    for (int i = 0; i < 10; i++) {
        SceneMode11_Update(&mCamera);
        fades.push_back(gDemoModes.cutFadeAlpha);
    }
    EXPECT_EQ(fades, (std::vector<s32>{30, 60, 90, 120, 150, 180, 210, 240, 255, 255}));
    Scene().phaseStep = 4;
    SceneMode11_Update(&mCamera);
    EXPECT_EQ(gDemoModes.cutFadeAlpha, 215);
}

} // namespace
