/*
 * Tests how a battle case, a text file named by the PORT_BATTLE switch, becomes the session that a
 * battle starts from. Each test passes its text to Build, which writes the file, resets the
 * harness, sets the switch and has the session built into the global `gSessionContext`, where the
 * checks read it. The fixture clears the harness switches first, so the surrounding environment
 * cannot steer a test, and restores them in reverse order afterwards. One test follows a full case
 * through to rosters and sides; the other runs a table of values in and out of range.
 */
#include "game/modes/battle_boot/battle_boot.h"

#include "fakes/BattleData.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "game/composition/game_modules.h"
#include "game/input/controller.h"
#include "game/records/session_context.h"
#include "port/harness/xcheck_hooks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using BattleTesting::kSpeciesFire;
using BattleTesting::kSpeciesGrass;
using BattleTesting::kSpeciesWater;

// The case fields these tests use, at their places in the creature record.
std::vector<Port::Xcheck::CrinField> BootTestFields() {
    auto at = [](size_t offset) { return static_cast<int>(offset); };
    // Name, byte offset and width in bytes of each field that a case may set; hp is the one that
    // takes two bytes.
    return {{"species", at(offsetof(BattleCrin, species.id)), 1},
            {"level", at(offsetof(BattleCrin, level)), 1},
            {"hp", at(offsetof(BattleCrin, hp)), 2}};
}

// The length is bounded by the field, so a nickname that fills it without a terminating zero is
// not read past its end.
std::string Nick(const BattleCrin& crin) {
    return std::string(reinterpret_cast<const char*>(crin.nickname),
                       strnlen(reinterpret_cast<const char*>(crin.nickname), sizeof crin.nickname));
}

class BattleBootSession : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        // An empty optional unsets the switch for the test; each ScopedEnv holds the earlier value
        // until it is destroyed.
        for (const char* name : {"PORT_XCHECK", "PORT_XCHECK_RNG", "PORT_XCHECK_CASE", "PORT_BATTLE"}) {
            mEnv.push_back(std::make_unique<Fakes::ScopedEnv>(name, std::nullopt));
        }
        Port::Xcheck::Reset();
        Port::Xcheck::SetGameSeams({.guRandomSeed = nullptr, .crinFields = BootTestFields()});
        mWorld = std::make_unique<BattleTesting::BattleWorld>();
        std::memset(&gSessionContext, 0, sizeof gSessionContext);
    }
    void TearDown() override {
        // The world was built last in SetUp, on top of the reset game and harness, so it goes
        // first.
        mWorld.reset();
        RestoreSwitches();
        Port::Xcheck::Reset();
        Game::Reset();
    }

    // Boots from `text` and builds its session.
    void Build(const std::string& text) {
        // The counter gives each call its own file, case0.txt, case1.txt and so on, as one test
        // may build several sessions.
        const std::string path = mFolder.File("case" + std::to_string(mCases++) + ".txt");
        Fakes::TemporaryFolder::Write(path, text);
        // Drops what the harness holds from the preceding case. The creature fields set in SetUp
        // are not set again here, so overrides such as hp=5 rely on them outliving this reset.
        Port::Xcheck::Reset();
        mEnv.push_back(std::make_unique<Fakes::ScopedEnv>("PORT_BATTLE", path));
        // A failed ASSERT returns from this function alone, which is why it has to return void.
        ASSERT_EQ(BattleBoot_IsActive(), 1);
        BattleBoot_BuildSession();
    }

    // Static, so that the lambdas in the case table can call these without capturing the fixture.
    static TeamRoster& Roster(int side) { return gSessionContext.trainerSlots[side]; }
    static BattleCrin& Crin(int side, int slot) { return Roster(side).vorplinPicked[slot]; }

    Fakes::TemporaryFolder mFolder{"quenlow-battle-boot"};
    // Last set, first restored: each switch gets back the value it had before the test.
    void RestoreSwitches() {
        // Popping one by one fixes the order. After two builds the second switch remembers the
        // first file's path; restoring it last would leave PORT_BATTLE pointing at that file.
        while (!mEnv.empty()) {
            mEnv.pop_back();
        }
    }

    std::vector<std::unique_ptr<Fakes::ScopedEnv>> mEnv;
    std::unique_ptr<BattleTesting::BattleWorld> mWorld;
    int mCases = 0;
};

// The case's creatures in slot order at their levels with their names and overrides, the trainers' names, side 0 a
// human on pad 0 and side 1 the computer on port 1, the session mode, arena and computer player.
TEST_F(BattleBootSession, SessionHoldsTheCasesCreaturesAndNames) {
    Build("crin 0 0 species=4 level=30 nick=BLAZE\n"
          "crin 0 2 species=7 hp=5\n"
          "crin 1 0 species=1 level=12\n"
          "trainer 0 Nem\n"
          "trainer 1 Torv\n"
          "mode 2\n"
          "ai 3\n"
          "arena 2\n");
    const SessionContext& s = gSessionContext;
    EXPECT_EQ(s.mode, 2);
    EXPECT_EQ(BattleBoot_Arena(), 2);
    EXPECT_EQ(BattleBoot_Difficulty(), 3);
    ASSERT_EQ(Roster(0).numberOfVorplinBrought, 2) << "slot 1 is empty in the case";
    EXPECT_EQ(Roster(0).rosterInfo->numberOfVorplinCanBePicked, 2);
    EXPECT_EQ(Crin(0, 0).species.id, kSpeciesFire);
    EXPECT_EQ(Crin(0, 0).level, 30);
    // Without an override a creature starts at full hp.
    EXPECT_EQ(Crin(0, 0).hp, Crin(0, 0).maxHp);
    EXPECT_EQ(Nick(Crin(0, 0)), "BLAZE");
    // The case's slot 2 moves up to index 1: brought creatures are packed without gaps, in slot
    // order.
    EXPECT_EQ(Crin(0, 1).species.id, kSpeciesWater);
    EXPECT_EQ(Crin(0, 1).level, SESSION_DEFAULT_LEVEL);
    EXPECT_EQ(Crin(0, 1).hp, 5) << "the case's field override";
    EXPECT_EQ(Crin(0, 2).species.id, 0) << "nothing past the brought creatures";
    // All six entries are compared byte by byte, the empty ones included, so the pickable and the
    // picked team must match entirely.
    EXPECT_EQ(std::memcmp(Roster(0).rosterInfo->battleCrin, Roster(0).vorplinPicked, sizeof(BattleCrin) * 6), 0);
    ASSERT_EQ(Roster(1).numberOfVorplinBrought, 1);
    EXPECT_EQ(Crin(1, 0).species.id, kSpeciesGrass);
    EXPECT_EQ(Crin(1, 0).level, 12);
    EXPECT_STREQ(Roster(0).trainerName, "Nem");
    EXPECT_STREQ(Roster(1).trainerName, "Torv");
    EXPECT_EQ(Roster(0).isHuman, 1);
    EXPECT_EQ(Roster(0).controllerPort, 0);
    EXPECT_EQ(Roster(0).controller, &gControllers.controllers[0]);
    EXPECT_EQ(Roster(1).isHuman & 0x02, 0x02) << "the computer plays side 1";
    EXPECT_EQ(Roster(1).controllerPort, 1);
    // Compares addresses: the sides point at the rosters inside the session and do not hold
    // copies.
    EXPECT_EQ(s.battleSides[0].teamMember[0], &Roster(0));
    EXPECT_EQ(s.battleSides[1].teamMember[0], &Roster(1));
}

// Case values are outside input: each one outside its range falls back (and is logged), the others are taken.
TEST_F(BattleBootSession, CaseValuesOutsideTheirRangesFallBack) {
    struct Case {
        const char* text;
        std::function<void()> check;
    };
    // Each text is built into a cleared session and then checked. The texts sit on both sides of a
    // limit where they can, such as species 151 and 152 or level 100 and 101.
    const Case cases[] = {
        {"crin 0 0 species=0\ncrin 0 1 species=152\ncrin 0 2 species=151\ncrin 1 0 species=7\n",
         [] {
             ASSERT_EQ(Roster(0).numberOfVorplinBrought, 1) << "species 0 and 152 leave their slots empty";
             EXPECT_EQ(Crin(0, 0).species.id, 151);
         }},
        {"crin 0 0 species=4\ncrin 1 0 species=7\ncrin 1 1 species=1\n",
         [] {
             EXPECT_EQ(Roster(0).numberOfVorplinBrought, 1);
             EXPECT_EQ(Roster(1).numberOfVorplinBrought, 2);
         }},
        {"crin 0 0 species=4 level=0\ncrin 0 1 species=4 level=101\ncrin 0 2 species=4 level=100\n"
         "crin 0 3 species=4 level=1\ncrin 0 4 species=4 level=300\n",
         [] {
             EXPECT_EQ(Crin(0, 0).level, SESSION_DEFAULT_LEVEL);
             EXPECT_EQ(Crin(0, 1).level, SESSION_DEFAULT_LEVEL);
             EXPECT_EQ(Crin(0, 2).level, 100);
             EXPECT_EQ(Crin(0, 3).level, 1);
             // Cut to a byte, 300 would be 300 - 256 = 44, a valid level that would hide the bad
             // input.
             EXPECT_EQ(Crin(0, 4).level, SESSION_DEFAULT_LEVEL) << "not the override's 300 cut to a byte";
         }},
        {"crin 1 0 species=7\ntrainer 0 ABCDEFGHIJKL\ntrainer 1 ABCDEFGHIJKLM\n",
         [] {
             EXPECT_STREQ(Roster(0).trainerName, "ABCDEFGHIJKL") << "12 bytes fit";
             // A name that is too long is replaced as a whole by the side's default and not
             // shortened.
             EXPECT_STREQ(Roster(1).trainerName, "COM") << "13 do not";
         }},
        {"crin 0 0 species=4\n",
         [] {
             EXPECT_EQ(Roster(1).numberOfVorplinBrought, 1) << "a side without creatures keeps the default one";
             EXPECT_NE(Crin(1, 0).species.id, 0);
             EXPECT_STREQ(Roster(0).trainerName, "1P");
         }},
        {"arena 4\nmode 3\nai 4\n",
         [] {
             // -1 stands for no chosen arena, the same result as a case without an arena line;
             // mode and difficulty fall back to 0.
             EXPECT_EQ(BattleBoot_Arena(), -1);
             EXPECT_EQ(gSessionContext.mode, 0);
             EXPECT_EQ(BattleBoot_Difficulty(), 0);
         }},
        {"arena -2\nmode -1\nai -1\n",
         [] {
             EXPECT_EQ(BattleBoot_Arena(), -1);
             EXPECT_EQ(gSessionContext.mode, 0);
             EXPECT_EQ(BattleBoot_Difficulty(), 0);
         }},
        {"arena 3\nmode 1\nai 2\n",
         [] {
             EXPECT_EQ(BattleBoot_Arena(), 3);
             EXPECT_EQ(gSessionContext.mode, 1);
             EXPECT_EQ(BattleBoot_Difficulty(), 2);
         }},
        {"crin 0 0 species=4\n", [] { EXPECT_EQ(BattleBoot_Arena(), -1) << "no arena named"; }},
        {"act 1 m0\nact 0 s1\n",
         [] {
             EXPECT_EQ(Roster(1).isHuman & 0x02, 0) << "a scripted side is not the computer's";
             EXPECT_EQ(Roster(0).isHuman & 0x02, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Cleared before each build, so that a value left by the preceding case cannot satisfy a
        // check.
        std::memset(&gSessionContext, 0, sizeof gSessionContext);
        Build(c.text);
        // A failed ASSERT inside a check leaves just that lambda, so the remaining cases still
        // run.
        c.check();
    }
}

} // namespace
