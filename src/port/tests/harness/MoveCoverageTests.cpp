/*
 * Checks the text form of a battle state and the way move animations reach the sync points and the
 * planner. The first tests build two participants by hand and format them straight into a buffer,
 * with no battle running. The MoveAnimation tests step the tick counter themselves and run the
 * sync and planner hook after each step, so one animation call can be followed both into the route
 * tick and into the planner's output file.
 */
#include "fakes/ScriptedGameThreads.h"
#include "fakes/TemporaryFolder.h"
#include "port/harness/move_coverage.h"
#include "port/input/input_stage.h"
#include "port/os/os_clock.h"
#include "port/os/os_hooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Port::MoveCoverage::FormatState;
using Port::MoveCoverage::Participant;

Participant Side(int species, int brought) {
    Participant p;
    p.species = species;
    p.hp = 120;
    p.maxHp = 150;
    p.moves[0] = 33;
    p.mp[0] = 35;
    p.level = 50;
    p.rosterCount = brought;
    // Row values follow from the species, so a test can predict them: Side(4, 8) gives row 5 the
    // values 9, 105 and 5. The loop stops at six rows while rosterCount keeps the 8, which is how
    // a count larger than the roster reaches FormatState.
    for (int i = 0; i < brought && i < 6; i++) {
        p.roster[i][0] = species + i;
        p.roster[i][1] = 100 + i;
        p.roster[i][2] = i;
    }
    return p;
}

TEST(MoveCoverageState, OutsideABattleWritesNothing) {
    char out[16] = "untouched";
    EXPECT_EQ(Port_MoveCoverageState(out, sizeof(out)), 0);
    EXPECT_EQ(FormatState(nullptr, nullptr, out, sizeof(out)), 0);
}

TEST(MoveCoverageState, NamesBothSidesAndTheirRosters) {
    const Participant a = Side(25, 2);
    const Participant b = Side(4, 8);
    char out[4096];
    const int length = FormatState(&a, &b, out, sizeof(out));
    const std::string text(out, static_cast<size_t>(length));
    EXPECT_EQ(text.substr(0, text.find('\n')),
              "S 0 sp=25 hp=120 mhp=150 st=0 vol=0 imm=0 uniq=0 conf=0 sub=0 m=33,0,0,0 pp=35,0,0,0 ri=0 faint=0 "
              "opt=0 cmd=0 t=0,0 lv=50 tr=0 disabled=0");
    // Side, row, then the three roster values: row 1 of Side(25, 2) holds 25 + 1, 100 + 1 and 1.
    EXPECT_NE(text.find("R 0 1 26 101 1\n"), std::string::npos);
    EXPECT_NE(text.find("R 1 5 9 105 5\n"), std::string::npos);
    EXPECT_EQ(text.find("R 1 6 "), std::string::npos) << "at most six creatures";
    // The returned length leaves out the terminator and must agree with the first null byte in the
    // buffer.
    EXPECT_EQ(std::strlen(out), text.size());
}

// A buffer too small for side 0's first line: every later line must stay inside it.
TEST(MoveCoverageState, CutTextStaysInsideTheBuffer) {
    const Participant a = Side(25, 6);
    const Participant b = Side(4, 6);
    for (int size : {1, 16, 60, 200, 400}) {
        // The 256 bytes after the stated size are a guard area. A write past the size changes a
        // 'Z' there but still lands inside the vector, so the test can report it by position.
        std::vector<char> buffer(static_cast<size_t>(size) + 256, 'Z');
        EXPECT_EQ(FormatState(&a, &b, buffer.data(), size), size - 1) << size;
        EXPECT_EQ(buffer[static_cast<size_t>(size) - 1], '\0') << size;
        for (size_t i = static_cast<size_t>(size); i < buffer.size(); i++) {
            ASSERT_EQ(buffer[i], 'Z') << "written past " << size << " at " << i;
        }
    }
}

// Two participant records of the test's own: the harness only compares their addresses.
alignas(8) char sSideRecords[2][8];

ActiveVorplin* SideRecord(int side) {
    return reinterpret_cast<ActiveVorplin*>(sSideRecords[side]);
}

// Move animations met by the replay's sync points and the planner pipe, the retraces stepped by hand.
class MoveAnimation : public OsTesting::OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        Env("LUMO_HOME", mFolder.Path().string());
        for (const char* name :
             {"PORT_REPLAY", "PORT_SYNC_LOG", "PORT_AUTOSTART", "PORT_PLANNER_IDLE", "PORT_REALTIME"}) {
            Env(name, std::nullopt);
        }
        Env("PORT_RECORD", "");
        Env("PORT_PLANNER_OUT", mFolder.File("plan.out"));
        Env("PORT_PLANNER_IN", mFolder.File("plan.in"));
        // The input file has to exist for the planner to open. It stays empty, so no reply ever
        // comes from it.
        std::ofstream(mFolder.File("plan.in"));
        Port::Input::InstallHooks();
        Port::MoveCoverage::SetBattleSeams({.participant = &SideRecord, .read = nullptr});
    }
    void TearDown() override {
        Port::MoveCoverage::SetBattleSeams({});
        OsTest::TearDown();
    }

    static void Retraces(int count) {
        for (int i = 0; i < count; i++) {
            const uint64_t retrace = Port::Os::gTick.load() + 1;
            // The new tick is stored first, so that the hook finds the counter already at the
            // retrace it is given.
            Port::Os::gTick.store(retrace);
            Port::Hooks().syncAndPlanner(retrace);
        }
    }

    Fakes::TemporaryFolder mFolder;
};

TEST_F(MoveAnimation, OnlySideZerosAnimationMeetsTheSyncPointAndBothReachThePlanner) {
    Env("PORT_SYNC", "3:anim1");
    Port::Input::Setup();
    // Without the sync point six retraces would bring the route tick to 6; the point at 3 stops it
    // there.
    Retraces(6);
    ASSERT_EQ(Port_RouteTick(), 3u) << "held at the sync point";
    Port_MoveCoverageAnim(SideRecord(1), 33, 0);
    Retraces(2);
    EXPECT_EQ(Port_RouteTick(), 3u) << "side 1's animation is not the point's event";
    Port_MoveCoverageAnim(SideRecord(0), 44, 1);
    Retraces(1);
    EXPECT_EQ(Port_RouteTick(), 4u);
    Port::Input::Reset();
    std::ifstream out(mFolder.File("plan.out"));
    std::stringstream text;
    text << out.rdbuf();
    // Event, route tick, side and move. The last argument of the call picks the word: 0 gives
    // anim, 1 gives charge. Both lines carry tick 3 because side 0's call comes before the retrace
    // that moves the route on to 4.
    EXPECT_EQ(text.str(), "anim 3 1 33\ncharge 3 0 44\n");
}

} // namespace
