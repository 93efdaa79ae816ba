#include "port/harness/move_coverage.h"

#include <gtest/gtest.h>

#include <cstring>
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
    EXPECT_NE(text.find("R 0 1 26 101 1\n"), std::string::npos);
    EXPECT_NE(text.find("R 1 5 9 105 5\n"), std::string::npos);
    EXPECT_EQ(text.find("R 1 6 "), std::string::npos) << "at most six creatures";
    EXPECT_EQ(std::strlen(out), text.size());
}

// A buffer too small for side 0's first line: every later line must stay inside it.
TEST(MoveCoverageState, CutTextStaysInsideTheBuffer) {
    const Participant a = Side(25, 6);
    const Participant b = Side(4, 6);
    for (int size : {1, 16, 60, 200, 400}) {
        std::vector<char> buffer(static_cast<size_t>(size) + 256, 'Z');
        EXPECT_EQ(FormatState(&a, &b, buffer.data(), size), size - 1) << size;
        EXPECT_EQ(buffer[static_cast<size_t>(size) - 1], '\0') << size;
        for (size_t i = static_cast<size_t>(size); i < buffer.size(); i++) {
            ASSERT_EQ(buffer[i], 'Z') << "written past " << size << " at " << i;
        }
    }
}

} // namespace
