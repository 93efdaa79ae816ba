/*
 * Checks which sound commands, cries and announcer updates the battle's sound wrappers cause.
 * Commands and cries are read back from a log file named by PORT_SOUNDLOG, while hp and comments
 * are read from the announcer's own state. The fixture points the log at a temporary folder,
 * resets the game and builds a battle world, whose creatures the tests then change before calling
 * a wrapper.
 */
#include "game/battle/anim/anim_sound.h"

#include "fakes/BattleData.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "game/audio/announcer.h"
#include "game/composition/game_modules.h"
#include "port/app/game_hooks.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace BattleTesting;

// The battle's sound wrappers as the sound log sees them: one "<what> <a> <b>" line per command or cry.
class BattleSounds : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        Port::GameHooks::Reset();
        mWorld = std::make_unique<BattleWorld>();
    }
    void TearDown() override {
        // The world is destroyed before the game is reset, in the reverse of the order in SetUp.
        mWorld.reset();
        Port::GameHooks::Reset();
        Game::Reset();
    }

    std::vector<std::string> Logged() {
        std::istringstream in(Fakes::TemporaryFolder::Read(mFolder.File("sound.log")));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            // "S <tick> <what> <a> <b>": the tick is left out.
            const size_t what = line.find(' ', 2);
            // In "S 12 cmd 6 0" the search from index 2 finds the space after 12, which leaves
            // "cmd 6 0".
            lines.push_back(line.substr(what + 1));
        }
        return lines;
    }

    Fakes::TemporaryFolder mFolder;
    // Declared after mFolder because it uses its path. Members are built before SetUp, so the
    // variable is set by the time the game is reset.
    Fakes::ScopedEnv mLog{"PORT_SOUNDLOG", mFolder.File("sound.log")};
    std::unique_ptr<BattleWorld> mWorld;
};

TEST_F(BattleSounds, LandingSoundFollowsTheModelHeight) {
    // The heights sit around the two limits: 25 and above plays command 6, from 12.5 up to 25
    // plays 7, and anything lower plays 8.
    const f32 heights[] = {30.0f, 25.0f, 24.99f, 12.5f, 12.49f, 0.0f};
    ActiveVorplin& p = mWorld->P(0);
    p.displayObject.objectType = 60;
    for (const f32 height : heights) {
        sSpeciesModelDimensions[60].height = height;
        ActiveVorplin_PlayLandingSoundBySize(&p);
    }
    EXPECT_EQ(Logged(), (std::vector<std::string>{"cmd 6 0", "cmd 6 0", "cmd 7 0", "cmd 7 0", "cmd 8 0", "cmd 8 0"}));
}

TEST_F(BattleSounds, BattleSequencesPlayOnlyTheirIds) {
    ActiveVorplin& p = mWorld->P(1);
    p.displayObject.objectType = 25;
    // The ids run past the accepted ranges on both sides: 18 to 20 and 30 to 33 are logged with a
    // 0, 50 carries the model number 25, and 17, 21, 29, 34 and 51 stay silent.
    for (const s32 id : {17, 18, 19, 20, 21, 29, 30, 31, 32, 33, 34, 50, 51}) {
        BattleAnim_PlayBattleSequenceById(&p, id);
    }
    EXPECT_EQ(Logged(), (std::vector<std::string>{"cmd 18 0", "cmd 19 0", "cmd 20 0", "cmd 30 0", "cmd 31 0",
                                                  "cmd 32 0", "cmd 33 0", "cmd 50 25"}));
}

TEST_F(BattleSounds, CommandFiveAndTheCryPassTheirValues) {
    // The 99 does not reach the log; the 7 is what follows the command number.
    BattleSound_PlayCommand5(99, 7);
    BattleSound_PlayCry(42);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"cmd 5 7", "cry 42 2"}));
}

TEST_F(BattleSounds, SideHpGoesToTheAnnouncerUnlessTheDollStandsIn) {
    mWorld->PutCrin(1, 0, {.hp = 70, .maxHp = 120});
    ActiveVorplin& p = mWorld->P(1);
    // Lowered after the creature was put in with 70, so a 33 at the announcer shows that the
    // current hp was read.
    p.state.runtime.hp = 33;
    BattleSound_UpdateSideHp(&p);
    EXPECT_EQ(Announcer_GetHp(1), 33);
    EXPECT_EQ(Announcer_GetMaxHp(1), 120);
    p.displayObject.objectType = MODEL_DECOY_DOLL;
    // With the doll as the model this 5 must be ignored, and the announcer keeps the 33 from the
    // call before.
    p.state.runtime.hp = 5;
    BattleSound_UpdateSideHp(&p);
    EXPECT_EQ(Announcer_GetHp(1), 33);
}

TEST_F(BattleSounds, ACreatureThatCouldNotMoveGetsNoMoveComment) {
    struct Case {
        const char* what;
        u8 status;
        s32 outcome;
        s16 model;
        bool moveComment;
    };
    // Sleep and freezing are told by the status, storing energy and full paralysis by the outcome
    // of the move. Poison alone does not hold the comment back.
    const Case cases[] = {
        {"acted", 0, 0, kSpeciesNormal, true},
        {"poisoned and acted", CRIN_STATUS_POISONED, 0, kSpeciesNormal, true},
        {"asleep", 2, 0, kSpeciesNormal, false},
        {"frozen", CRIN_STATUS_FROZEN, 0, kSpeciesNormal, false},
        {"storing energy", 0, EFFECT_KIND_STORING, kSpeciesNormal, false},
        {"fully paralysed", CRIN_STATUS_PARALYSED, EFFECT_KIND_FULLY_PARALYSED, kSpeciesNormal, false},
        {"behind the doll", 0, 0, MODEL_DECOY_DOLL, false},
    };
    for (const Case& c : cases) {
        mWorld->PutCrin(0, 0, {.hp = 40, .maxHp = 80, .status = c.status});
        ActiveVorplin& p = mWorld->P(0);
        p.displayObject.objectType = c.model;
        mWorld->Scene().moveEffectKind = c.outcome;
        // Read anew for every case because the value carries over from the last one. A change
        // across the call is taken as a move comment.
        const u8 before = gAnnouncer.D_80077550;
        BattleSound_UpdateSideHpAndStatus(&p);
        EXPECT_EQ(Announcer_GetHp(0), 40) << c.what;
        EXPECT_EQ(gAnnouncer.D_80077550 != before, c.moveComment) << c.what;
    }
}

} // namespace
