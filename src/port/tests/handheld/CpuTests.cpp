/*
 * Runs single instructions of the handheld CPU core and compares the whole result with an expected
 * state. Most of the checks are tables: a case is loaded at 0x100, its registers and memory bytes
 * are set, one Step runs, and registers, cycles, pc and memory are compared. The instruction
 * families share one fixture and differ only in their alias, which gives each its own suite name.
 * After the tables come loops over the whole opcode space, which check cycle counts and the
 * decoding of register loads, and a test of how HALT ends. They all work on the one global core
 * state, so each test or loop pass starts with a Load.
 */
#include "port/tests/handheld/TobikCoreFixture.h"

#include <cstdio>
#include <string>

namespace {

// Masks for the flags in the upper four bits of F. Cases combine them with |, so Z | C is 0x90,
// and an expected F also states that the flags it leaves out are clear.
constexpr u8 Z = 0x80;
constexpr u8 N = 0x40;
constexpr u8 H = 0x20;
constexpr u8 C = 0x10;

// The defaults are part of the tables. A case names only the fields that matter to it, and the
// rest keep these values, so HL points at 0xC000 and sp is 0xDFF0 unless stated. The expected
// state starts from the same defaults and not from the case's own starting state, so a register
// set before the instruction must be named again after it, as LdCB does with b = 0x55. Changing a
// default changes the meaning of many cases.
struct Regs {
    u8 a = 0x00, f = 0x00, b = 0x01, c = 0x02, d = 0x03, e = 0x04, h = 0xC0, l = 0x00;
    u16 sp = 0xDFF0;
    // Compares all the fields, so an instruction that disturbs a register the case does not
    // mention fails too.
    bool operator==(const Regs&) const = default;
};

// GoogleTest finds this by argument type and uses it when a comparison fails, which shows the
// registers in hex. The text is always 47 characters, well inside the buffer.
void PrintTo(const Regs& r, std::ostream* os) {
    char text[96];
    std::snprintf(text, sizeof text, "a=%02X f=%02X b=%02X c=%02X d=%02X e=%02X h=%02X l=%02X sp=%04X", r.a, r.f, r.b,
                  r.c, r.d, r.e, r.h, r.l, r.sp);
    *os << text;
}

// The address is the full 16-bit one and indexes the core's memory array directly, so no read or
// write handler runs for these bytes.
struct MemByte {
    u16 address;
    u8 value;
};

// One instruction at 0x100: the registers and memory before, and what it leaves. pcAfter -1 means the byte after
// the instruction.
struct CpuCase {
    // Becomes the last part of the test name, so it must be unique within its suite and hold only
    // letters, digits and underscores.
    const char* name;
    // The opcode and its operands, with 16-bit operands low byte first. Its size also gives the
    // expected pc when pcAfter is left at -1, so it must hold exactly one instruction.
    std::vector<u8> code;
    Regs before;
    Regs after;
    // Clock cycles as Step returns them, where the shortest instructions take 4.
    u32 cycles;
    std::vector<MemByte> memBefore = {};
    // Only the bytes listed here are compared. A stray write elsewhere in memory goes unnoticed by
    // the case.
    std::vector<MemByte> memAfter = {};
    // Signed and wider than an address, so that -1 cannot be mistaken for a real pc. A jump that
    // is taken has to state its target here.
    int pcAfter = -1;
};

// Keeps the test listing to the case name, where GoogleTest would otherwise print the contents of
// the struct.
void PrintTo(const CpuCase& test, std::ostream* os) {
    *os << test.name;
}

// Without this the cases would be numbered. With it a test is called, for example,
// Tobik/Loads.LeaveRegistersMemoryAndCycles/LdBN.
std::string CpuCaseName(const ::testing::TestParamInfo<CpuCase>& info) {
    return info.param.name;
}

class CpuFamily : public TobikCoreTest, public ::testing::WithParamInterface<CpuCase> {
protected:
    // Sets up the case after Load, so that its registers and memory bytes are what the instruction
    // sees, then runs exactly one Step. The checks are EXPECT and not ASSERT, so one run reports
    // all the mismatches of a case together.
    void Check() {
        const CpuCase& test = GetParam();
        Load(test.code);
        TobikCoreState& g = G();
        g.a = test.before.a;
        g.f = test.before.f;
        g.b = test.before.b;
        g.c = test.before.c;
        g.d = test.before.d;
        g.e = test.before.e;
        g.h = test.before.h;
        g.l = test.before.l;
        g.sp = test.before.sp;
        for (const MemByte& m : test.memBefore) {
            g.mem[m.address] = m.value;
        }
        const u32 cycles = Port::TobikCore::Step();
        // Filled by position, so the order must match the fields of Regs. Eight of them share one
        // type, and a swapped pair would still compile.
        const Regs after{g.a, g.f, g.b, g.c, g.d, g.e, g.h, g.l, g.sp};
        EXPECT_EQ(after, test.after);
        EXPECT_EQ(cycles, test.cycles);
        // A three-byte instruction such as LdBCNN ends at 0x103 unless the case gives another
        // address.
        const int pc = test.pcAfter >= 0 ? test.pcAfter : 0x100 + static_cast<int>(test.code.size());
        EXPECT_EQ(g.pc, pc);
        // The core raises this flag for opcodes it traps, so a case also shows that its opcode is
        // implemented.
        EXPECT_FALSE(g.crashed);
        for (const MemByte& m : test.memAfter) {
            EXPECT_EQ(g.mem[m.address], m.value) << "at " << std::hex << m.address;
        }
    }
};

using Loads = CpuFamily;
TEST_P(Loads, LeaveRegistersMemoryAndCycles) {
    Check();
}
// The HL step forms use the old address: LdHLIncrementA writes 0xC000 and then leaves HL at
// 0xC001, and LdADecrementHL reads 0xC000 and borrows into H, giving 0xBFFF. The LDH forms add
// their operand or C to 0xFF00. A push from 0xDFF0 stores the high byte at 0xDFEF and the low byte
// at 0xDFEE. Popping 0xFF into F leaves 0xF0, because the low four bits of F do not exist.
INSTANTIATE_TEST_SUITE_P(
    Tobik, Loads,
    ::testing::Values(
        CpuCase{"LdBN", {0x06, 0x42}, {}, {.b = 0x42}, 8},
        CpuCase{"LdCB", {0x48}, {.b = 0x55}, {.b = 0x55, .c = 0x55}, 4},
        CpuCase{"LdAFromHL", {0x7E}, {}, {.a = 0x99}, 8, {{0xC000, 0x99}}},
        CpuCase{"LdHLFromA", {0x77}, {.a = 0x12}, {.a = 0x12}, 8, {}, {{0xC000, 0x12}}},
        CpuCase{"LdHLN", {0x36, 0x5A}, {}, {}, 12, {}, {{0xC000, 0x5A}}},
        CpuCase{"LdAFromBC", {0x0A}, {.b = 0xC0, .c = 0x10}, {.a = 0x77, .b = 0xC0, .c = 0x10}, 8, {{0xC010, 0x77}}},
        CpuCase{"LdDEFromA",
                {0x12},
                {.a = 0x31, .d = 0xC0, .e = 0x20},
                {.a = 0x31, .d = 0xC0, .e = 0x20},
                8,
                {},
                {{0xC020, 0x31}}},
        CpuCase{"LdHLIncrementA", {0x22}, {.a = 0x44}, {.a = 0x44, .l = 0x01}, 8, {}, {{0xC000, 0x44}}},
        CpuCase{"LdADecrementHL", {0x3A}, {}, {.a = 0x66, .h = 0xBF, .l = 0xFF}, 8, {{0xC000, 0x66}}},
        CpuCase{"LdBCNN", {0x01, 0x34, 0x12}, {}, {.b = 0x12, .c = 0x34}, 12},
        CpuCase{"LdSPNN", {0x31, 0x00, 0xD0}, {}, {.sp = 0xD000}, 12},
        CpuCase{"LdNNSP", {0x08, 0x00, 0xC1}, {}, {}, 20, {}, {{0xC100, 0xF0}, {0xC101, 0xDF}}},
        CpuCase{"LdSPHL", {0xF9}, {.h = 0xC1, .l = 0x23}, {.h = 0xC1, .l = 0x23, .sp = 0xC123}, 8},
        CpuCase{"LdhNA", {0xE0, 0x80}, {.a = 0x5C}, {.a = 0x5C}, 12, {}, {{0xFF80, 0x5C}}},
        CpuCase{"LdhAN", {0xF0, 0x81}, {}, {.a = 0x3C}, 12, {{0xFF81, 0x3C}}},
        CpuCase{"LdCA", {0xE2}, {.a = 0x11, .c = 0x82}, {.a = 0x11, .c = 0x82}, 8, {}, {{0xFF82, 0x11}}},
        CpuCase{"LdAC", {0xF2}, {.c = 0x83}, {.a = 0x22, .c = 0x83}, 8, {{0xFF83, 0x22}}},
        CpuCase{"LdNNA", {0xEA, 0x00, 0xC2}, {.a = 0x09}, {.a = 0x09}, 16, {}, {{0xC200, 0x09}}},
        CpuCase{"LdANN", {0xFA, 0x00, 0xC2}, {}, {.a = 0xAB}, 16, {{0xC200, 0xAB}}},
        CpuCase{"PushBC",
                {0xC5},
                {.b = 0x12, .c = 0x34},
                {.b = 0x12, .c = 0x34, .sp = 0xDFEE},
                16,
                {},
                {{0xDFEF, 0x12}, {0xDFEE, 0x34}}},
        CpuCase{"PushAF",
                {0xF5},
                {.a = 0x12, .f = 0xB0},
                {.a = 0x12, .f = 0xB0, .sp = 0xDFEE},
                16,
                {},
                {{0xDFEF, 0x12}, {0xDFEE, 0xB0}}},
        CpuCase{"PopBC", {0xC1}, {.sp = 0xDFEE}, {.b = 0x56, .c = 0x78}, 12, {{0xDFEE, 0x78}, {0xDFEF, 0x56}}},
        CpuCase{"PopAFKeepsUpperFlagBits",
                {0xF1},
                {.sp = 0xDFEE},
                {.a = 0x12, .f = 0xF0},
                12,
                {{0xDFEE, 0xFF}, {0xDFEF, 0x12}}}),
    CpuCaseName);

using Alu = CpuFamily;
// For 8-bit operations H is the carry or borrow across bit 3 and C the one across bit 7, and the
// incoming carry counts in both.
TEST_P(Alu, SetsHalfCarryAndCarry) {
    Check();
}
// AdcCarryIn shows the carry inside the nibble sum: 0x0E + 0x01 + 1 is 0x10, so H is set although
// E + 1 alone would not reach it. The 8-bit INC and DEC leave C as it was, and CP sets the flags
// of a subtraction but keeps A. ADD HL takes H from bit 11 and C from bit 15 and leaves Z alone:
// 0xC000 + 0xDFF0 is 0x19FF0, so AddHLSP ends at 0x9FF0 with C set, and without H because the low
// twelve bits only reach 0xFF0.
INSTANTIATE_TEST_SUITE_P(
    Tobik, Alu,
    ::testing::Values(
        CpuCase{"AddHalfCarry", {0x80}, {.a = 0x0F, .b = 0x01}, {.a = 0x10, .f = H, .b = 0x01}, 4},
        CpuCase{"AddLowNibbleFullNoHalfCarry", {0x80}, {.a = 0x0E, .b = 0x01}, {.a = 0x0F, .b = 0x01}, 4},
        CpuCase{"AddCarryToZero", {0x80}, {.a = 0xF0, .b = 0x10}, {.a = 0x00, .f = Z | C, .b = 0x10}, 4},
        CpuCase{"AddAllCarries", {0x80}, {.a = 0xFF, .b = 0x01}, {.a = 0x00, .f = Z | H | C, .b = 0x01}, 4},
        CpuCase{"AdcCarryIn", {0x88}, {.a = 0x0E, .f = C, .b = 0x01}, {.a = 0x10, .f = H, .b = 0x01}, 4},
        CpuCase{"AdcCarryOut", {0x88}, {.a = 0xFF, .f = C, .b = 0x00}, {.a = 0x00, .f = Z | H | C, .b = 0x00}, 4},
        CpuCase{"SubHalfBorrow", {0x90}, {.a = 0x10, .b = 0x01}, {.a = 0x0F, .f = N | H, .b = 0x01}, 4},
        CpuCase{"SubBorrow", {0x90}, {.a = 0x00, .b = 0x01}, {.a = 0xFF, .f = N | H | C, .b = 0x01}, 4},
        CpuCase{"SubToZero", {0x90}, {.a = 0x42, .b = 0x42}, {.a = 0x00, .f = Z | N, .b = 0x42}, 4},
        CpuCase{"SbcCarryIn", {0x98}, {.a = 0x10, .f = C, .b = 0x0F}, {.a = 0x00, .f = Z | N | H, .b = 0x0F}, 4},
        CpuCase{"SbcUnderflow", {0x98}, {.a = 0x00, .f = C, .b = 0x00}, {.a = 0xFF, .f = N | H | C, .b = 0x00}, 4},
        CpuCase{"AndSetsHalfCarry", {0xA0}, {.a = 0xF0, .b = 0x0F}, {.a = 0x00, .f = Z | H, .b = 0x0F}, 4},
        CpuCase{"XorAClearsCarry", {0xAF}, {.a = 0x55, .f = C}, {.a = 0x00, .f = Z}, 4},
        CpuCase{"OrClearsFlags", {0xB0}, {.a = 0x50, .f = C | H, .b = 0x05}, {.a = 0x55, .f = 0, .b = 0x05}, 4},
        CpuCase{"CpEqualKeepsA", {0xB8}, {.a = 0x42, .b = 0x42}, {.a = 0x42, .f = Z | N, .b = 0x42}, 4},
        CpuCase{"CpLess", {0xB8}, {.a = 0x10, .b = 0x20}, {.a = 0x10, .f = N | C, .b = 0x20}, 4},
        CpuCase{"AddAFromHL", {0x86}, {.a = 0x01}, {.a = 0x02}, 8, {{0xC000, 0x01}}},
        CpuCase{"AddAN", {0xC6, 0x08}, {.a = 0x08}, {.a = 0x10, .f = H}, 8},
        CpuCase{"SbcAN", {0xDE, 0x01}, {.a = 0x01, .f = C}, {.a = 0xFF, .f = N | H | C}, 8},
        CpuCase{"CpN", {0xFE, 0x90}, {.a = 0x90}, {.a = 0x90, .f = Z | N}, 8},
        CpuCase{"IncHalfCarryKeepsC", {0x04}, {.f = C, .b = 0x0F}, {.f = H | C, .b = 0x10}, 4},
        CpuCase{"IncWraps", {0x04}, {.b = 0xFF}, {.f = Z | H, .b = 0x00}, 4},
        CpuCase{"DecHalfBorrow", {0x05}, {.b = 0x10}, {.f = N | H, .b = 0x0F}, 4},
        CpuCase{"DecToZeroKeepsC", {0x05}, {.f = C, .b = 0x01}, {.f = Z | N | C, .b = 0x00}, 4},
        CpuCase{"IncFromHL", {0x34}, {}, {.f = Z | H}, 12, {{0xC000, 0xFF}}, {{0xC000, 0x00}}},
        CpuCase{"DecFromHL", {0x35}, {}, {.f = N | H}, 12, {{0xC000, 0x00}}, {{0xC000, 0xFF}}},
        CpuCase{"AddHLHalfCarryFromBit11KeepsZ",
                {0x09},
                {.f = Z, .b = 0x00, .c = 0x01, .h = 0x0F, .l = 0xFF},
                {.f = Z | H, .b = 0x00, .c = 0x01, .h = 0x10, .l = 0x00},
                8},
        CpuCase{"AddHLCarry",
                {0x09},
                {.b = 0x00, .c = 0x01, .h = 0xFF, .l = 0xFF},
                {.f = H | C, .b = 0x00, .c = 0x01, .h = 0x00, .l = 0x00},
                8},
        CpuCase{"AddHLSP", {0x39}, {}, {.f = C, .h = 0x9F, .l = 0xF0}, 8},
        CpuCase{"IncBCLeavesFlags", {0x03}, {.b = 0x00, .c = 0xFF}, {.b = 0x01, .c = 0x00}, 8},
        CpuCase{"DecSPWraps", {0x3B}, {.sp = 0x0000}, {.sp = 0xFFFF}, 8},
        CpuCase{"Cpl", {0x2F}, {.a = 0x35, .f = Z | C}, {.a = 0xCA, .f = Z | N | H | C}, 4},
        CpuCase{"Scf", {0x37}, {.f = Z | N | H}, {.f = Z | C}, 4},
        CpuCase{"Ccf", {0x3F}, {.f = N | H | C}, {.f = 0}, 4}),
    CpuCaseName);

using StackOffset = CpuFamily;
// The operand is signed for the result, but H and C come from adding it as an unsigned byte to the
// low byte of sp. Z and N end up clear whatever the result is.
TEST_P(StackOffset, TakesFlagsFromTheLowByte) {
    Check();
}
// Adding 0xFF, which is -1, to 0x0001 gives 0x0000 with H and C set, since 0x01 + 0xFF carries out
// of both nibbles, and Z is cleared despite the zero. From 0x0000 the same operand gives 0xFFFF
// with no flags, since 0x00 + 0xFF does not carry.
INSTANTIATE_TEST_SUITE_P(
    Tobik, StackOffset,
    ::testing::Values(CpuCase{"AddSpPositive", {0xE8, 0x01}, {.sp = 0x00FF}, {.f = H | C, .sp = 0x0100}, 16},
                      CpuCase{"AddSpNegative", {0xE8, 0xFF}, {.f = Z, .sp = 0x0000}, {.f = 0, .sp = 0xFFFF}, 16},
                      CpuCase{
                          "AddSpNegativeCarries", {0xE8, 0xFF}, {.f = Z, .sp = 0x0001}, {.f = H | C, .sp = 0x0000}, 16},
                      CpuCase{"LdHlSpPlus", {0xF8, 0x02}, {}, {.h = 0xDF, .l = 0xF2}, 12},
                      CpuCase{"LdHlSpMinus", {0xF8, 0xFE}, {}, {.f = C, .h = 0xDF, .l = 0xEE}, 12}),
    CpuCaseName);

using Daa = CpuFamily;
// After an addition the correction depends on A as well as on H and C. After a subtraction, with N
// set, only the flags decide. H ends up clear in both.
TEST_P(Daa, AdjustsToDecimal) {
    Check();
}
// 0x3C has a low digit above 9, so 6 is added and gives 0x42. 0x9A is past 0x99 and needs both
// corrections: 0x9A + 0x66 is 0x100, which leaves 0x00 with Z and C. With C already set, 0x20
// gains 0x60 and C stays. After a subtraction, H takes 6 off 0x2D for 0x27, and C takes 0x60 off
// 0xF0 for 0x90.
INSTANTIATE_TEST_SUITE_P(
    Tobik, Daa,
    ::testing::Values(CpuCase{"AfterAdd", {0x27}, {.a = 0x3C}, {.a = 0x42}, 4},
                      CpuCase{"AfterAddHalfCarry", {0x27}, {.a = 0x10, .f = H}, {.a = 0x16}, 4},
                      CpuCase{"AfterAddPast99", {0x27}, {.a = 0x9A}, {.a = 0x00, .f = Z | C}, 4},
                      CpuCase{"AfterAdd99StaysAsItIs", {0x27}, {.a = 0x99}, {.a = 0x99}, 4},
                      CpuCase{"AfterAddCarry", {0x27}, {.a = 0x20, .f = C}, {.a = 0x80, .f = C}, 4},
                      CpuCase{"AfterSubHalfBorrow", {0x27}, {.a = 0x2D, .f = N | H}, {.a = 0x27, .f = N}, 4},
                      CpuCase{"AfterSubBorrow", {0x27}, {.a = 0xF0, .f = N | C}, {.a = 0x90, .f = N | C}, 4},
                      CpuCase{"ZeroAfterSub", {0x27}, {.a = 0x00, .f = N}, {.a = 0x00, .f = Z | N}, 4}),
    CpuCaseName);

using RotatesShifts = CpuFamily;
// The one-byte rotates of A clear Z even when the result is zero, while the 0xCB forms set Z from
// the result.
TEST_P(RotatesShifts, MoveBitsThroughCarry) {
    Check();
}
// RLA and RL D both turn 0x80 into 0x00 with C set, but only the second sets Z. RLCA moves bit 7
// into both bit 0 and C, so 0x85 becomes 0x0B. SRA keeps the sign bit, so 0x81 becomes 0xC0, where
// SRL gives 0x40. The forms on (HL) read and write memory, which makes them 16 cycles instead of
// 8.
INSTANTIATE_TEST_SUITE_P(
    Tobik, RotatesShifts,
    ::testing::Values(CpuCase{"RlcaClearsZ", {0x07}, {.a = 0x85, .f = Z}, {.a = 0x0B, .f = C}, 4},
                      CpuCase{"RlaZeroResultStillClearsZ", {0x17}, {.a = 0x80}, {.a = 0x00, .f = C}, 4},
                      CpuCase{"RlaCarryIn", {0x17}, {.a = 0x01, .f = C}, {.a = 0x03}, 4},
                      CpuCase{"Rrca", {0x0F}, {.a = 0x01}, {.a = 0x80, .f = C}, 4},
                      CpuCase{"Rra", {0x1F}, {.a = 0x01}, {.a = 0x00, .f = C}, 4},
                      CpuCase{"RlcZero", {0xCB, 0x00}, {.b = 0x00}, {.f = Z, .b = 0x00}, 8},
                      CpuCase{"RlcCarry", {0xCB, 0x00}, {.b = 0x80}, {.f = C, .b = 0x01}, 8},
                      CpuCase{"Rrc", {0xCB, 0x09}, {.c = 0x01}, {.f = C, .c = 0x80}, 8},
                      CpuCase{"RlToZero", {0xCB, 0x12}, {.d = 0x80}, {.f = Z | C, .d = 0x00}, 8},
                      CpuCase{"RrCarryIn", {0xCB, 0x1B}, {.f = C, .e = 0x01}, {.f = C, .e = 0x80}, 8},
                      CpuCase{"Sla", {0xCB, 0x24}, {.h = 0x81}, {.f = C, .h = 0x02}, 8},
                      CpuCase{"SraKeepsBit7", {0xCB, 0x2D}, {.l = 0x81}, {.f = C, .l = 0xC0}, 8},
                      CpuCase{"SwapClearsCarry", {0xCB, 0x37}, {.a = 0xF1, .f = C}, {.a = 0x1F}, 8},
                      CpuCase{"SwapZero", {0xCB, 0x37}, {.a = 0x00}, {.a = 0x00, .f = Z}, 8},
                      CpuCase{"Srl", {0xCB, 0x3F}, {.a = 0x81}, {.a = 0x40, .f = C}, 8},
                      CpuCase{"RlcFromHL", {0xCB, 0x06}, {}, {.f = C}, 16, {{0xC000, 0x80}}, {{0xC000, 0x01}}},
                      CpuCase{"SrlFromHL", {0xCB, 0x3E}, {}, {.f = Z | C}, 16, {{0xC000, 0x01}}, {{0xC000, 0x00}}}),
    CpuCaseName);

using Bits = CpuFamily;
TEST_P(Bits, TestClearAndSet) {
    Check();
}
// The second byte holds the operation in bits 6 and 7, the bit number in bits 3 to 5 and the
// operand in bits 0 to 2. 0x7C is therefore BIT 7 of H, which is set in the default 0xC0, so Z
// stays clear. BIT sets H, clears N and keeps C, while RES and SET touch no flags. BIT on (HL)
// takes 12 cycles because it does not write back.
INSTANTIATE_TEST_SUITE_P(
    Tobik, Bits,
    ::testing::Values(CpuCase{"BitSetKeepsCarry", {0xCB, 0x7C}, {.f = C}, {.f = H | C}, 8},
                      CpuCase{"BitClear", {0xCB, 0x47}, {.a = 0xFE}, {.a = 0xFE, .f = Z | H}, 8},
                      CpuCase{"BitFromHL", {0xCB, 0x5E}, {.f = Z | N}, {.f = H}, 12, {{0xC000, 0x08}}},
                      CpuCase{"ResLeavesFlags", {0xCB, 0x87}, {.a = 0xFF, .f = Z | C}, {.a = 0xFE, .f = Z | C}, 8},
                      CpuCase{"SetInHL", {0xCB, 0xFE}, {}, {}, 16, {{0xC000, 0x00}}, {{0xC000, 0x80}}},
                      CpuCase{"ResInHL", {0xCB, 0xBE}, {}, {}, 16, {{0xC000, 0xFF}}, {{0xC000, 0x7F}}},
                      CpuCase{"Set", {0xCB, 0xD8}, {.b = 0x00}, {.b = 0x08}, 8}),
    CpuCaseName);

using JumpsCalls = CpuFamily;
// A conditional jump, call or return costs more when taken, so the cycle count tells the two paths
// apart as well as the pc does.
TEST_P(JumpsCalls, TakenAndNotTaken) {
    Check();
}
// A relative jump counts from the byte after its two-byte instruction: an offset of 2 goes to
// 0x104, and 0xFE, which is -2, comes back to 0x100. A call at 0x100 pushes 0x0103, the address
// after its three bytes, and RST pushes 0x0101. A taken conditional return takes 20 cycles,
// against 16 for the plain one.
INSTANTIATE_TEST_SUITE_P(
    Tobik, JumpsCalls,
    ::testing::Values(
        CpuCase{"JrForward", {0x18, 0x02}, {}, {}, 12, {}, {}, 0x104},
        CpuCase{"JrBackward", {0x18, 0xFE}, {}, {}, 12, {}, {}, 0x100},
        CpuCase{"JrNzTaken", {0x20, 0x05}, {}, {}, 12, {}, {}, 0x107},
        CpuCase{"JrNzNotTaken", {0x20, 0x05}, {.f = Z}, {.f = Z}, 8},
        CpuCase{"JrCTaken", {0x38, 0x10}, {.f = C}, {.f = C}, 12, {}, {}, 0x112},
        CpuCase{"JrNcNotTaken", {0x30, 0x10}, {.f = C}, {.f = C}, 8},
        CpuCase{"Jp", {0xC3, 0x00, 0x02}, {}, {}, 16, {}, {}, 0x200},
        CpuCase{"JpZTaken", {0xCA, 0x00, 0x02}, {.f = Z}, {.f = Z}, 16, {}, {}, 0x200},
        CpuCase{"JpZNotTaken", {0xCA, 0x00, 0x02}, {}, {}, 12},
        CpuCase{"JpHL", {0xE9}, {.h = 0x12, .l = 0x34}, {.h = 0x12, .l = 0x34}, 4, {}, {}, 0x1234},
        CpuCase{"Call", {0xCD, 0x00, 0x02}, {}, {.sp = 0xDFEE}, 24, {}, {{0xDFEF, 0x01}, {0xDFEE, 0x03}}, 0x200},
        CpuCase{"CallNcNotTaken", {0xD4, 0x00, 0x02}, {.f = C}, {.f = C}, 12},
        CpuCase{"CallCTaken",
                {0xDC, 0x00, 0x02},
                {.f = C},
                {.f = C, .sp = 0xDFEE},
                24,
                {},
                {{0xDFEF, 0x01}, {0xDFEE, 0x03}},
                0x200},
        CpuCase{"Ret", {0xC9}, {.sp = 0xDFEE}, {}, 16, {{0xDFEE, 0x34}, {0xDFEF, 0x12}}, {}, 0x1234},
        CpuCase{
            "RetZTaken", {0xC8}, {.f = Z, .sp = 0xDFEE}, {.f = Z}, 20, {{0xDFEE, 0x34}, {0xDFEF, 0x12}}, {}, 0x1234},
        CpuCase{"RetZNotTaken", {0xC8}, {.sp = 0xDFEE}, {.sp = 0xDFEE}, 8},
        CpuCase{"RetNcTaken", {0xD0}, {.sp = 0xDFEE}, {}, 20, {{0xDFEE, 0x34}, {0xDFEF, 0x12}}, {}, 0x1234},
        CpuCase{"Rst38", {0xFF}, {}, {.sp = 0xDFEE}, 16, {}, {{0xDFEF, 0x01}, {0xDFEE, 0x01}}, 0x38}),
    CpuCaseName);

// The published cycle counts of every unprefixed opcode, run with F = 0 (NZ and NC taken, Z and C not); 0 marks a
// trap.
constexpr u8 kCycles[256] = {
    4,  12, 8,  8,  4,  4,  8,  4, 20, 8,  8,  8, 4,  4,  8, 4,  // 0x
    0,  12, 8,  8,  4,  4,  8,  4, 12, 8,  8,  8, 4,  4,  8, 4,  // 1x
    12, 12, 8,  8,  4,  4,  8,  4, 8,  8,  8,  8, 4,  4,  8, 4,  // 2x
    12, 12, 8,  8,  12, 12, 12, 4, 8,  8,  8,  8, 4,  4,  8, 4,  // 3x
    0,  4,  4,  4,  4,  4,  8,  4, 4,  0,  4,  4, 4,  4,  8, 4,  // 4x
    4,  4,  0,  4,  4,  4,  8,  4, 4,  4,  4,  0, 4,  4,  8, 4,  // 5x
    4,  4,  4,  4,  0,  4,  8,  4, 4,  4,  4,  4, 4,  0,  8, 4,  // 6x
    8,  8,  8,  8,  8,  8,  4,  8, 4,  4,  4,  4, 4,  4,  8, 0,  // 7x
    4,  4,  4,  4,  4,  4,  8,  4, 4,  4,  4,  4, 4,  4,  8, 4,  // 8x
    4,  4,  4,  4,  4,  4,  8,  4, 4,  4,  4,  4, 4,  4,  8, 4,  // 9x
    4,  4,  4,  4,  4,  4,  8,  4, 4,  4,  4,  4, 4,  4,  8, 4,  // Ax
    4,  4,  4,  4,  4,  4,  8,  4, 4,  4,  4,  4, 4,  4,  8, 4,  // Bx
    20, 12, 16, 16, 24, 16, 8,  0, 8,  16, 12, 8, 12, 24, 8, 0,  // Cx
    20, 12, 16, 0,  24, 16, 8,  0, 8,  16, 12, 0, 12, 0,  8, 0,  // Dx
    12, 12, 8,  0,  0,  16, 8,  0, 16, 4,  16, 0, 0,  0,  8, 0,  // Ex
    12, 12, 8,  4,  0,  16, 8,  0, 12, 8,  16, 4, 0,  0,  8, 16, // Fx
};

// Runs each first byte once. The entry for 0xCB is 8 because the operand byte 0x00 after it makes
// it RLC B.
TEST_F(TobikCoreTest, EveryOpcodeTakesItsPublishedCyclesOrTraps) {
    for (int op = 0; op < 256; op++) {
        // Operand bytes 0x00, 0xC0: immediate addresses land in work RAM.
        Load({static_cast<u8>(op), 0x00, 0xC0});
        // BC and DE point into work RAM, so the loads through them touch plain memory, and so do
        // pushes and pops around 0xDFF0.
        G().b = 0xC0;
        G().c = 0x10;
        G().d = 0xC0;
        G().e = 0x20;
        G().sp = 0xDFF0;
        const u32 cycles = Port::TobikCore::Step();
        // A trapped opcode must both raise the crash flag and still report 4 cycles. The table
        // marks the loads of a register into itself, 0x40 to 0x7F, as traps too.
        if (kCycles[op] == 0) {
            EXPECT_TRUE(G().crashed) << std::hex << op;
            EXPECT_EQ(cycles, 4u) << std::hex << op;
        } else {
            EXPECT_FALSE(G().crashed) << std::hex << op;
            EXPECT_EQ(cycles, kCycles[op]) << std::hex << op;
        }
    }
}

TEST_F(TobikCoreTest, EveryPrefixedOpcodeTakesItsPublishedCycles) {
    for (int op = 0; op < 256; op++) {
        Load({0xCB, static_cast<u8>(op)});
        // Operand field 6 stands for the byte at HL and the other seven for registers.
        const bool memory = (op & 7) == 6;
        // Registers take 8 cycles. On memory the BIT group, 0x40 to 0x7F, only reads and takes 12,
        // while the others also write back and take 16. For example 0x46 expects 12 and 0x86
        // expects 16.
        const u32 expected = !memory ? 8 : (op >> 6) == 1 ? 12 : 16;
        EXPECT_EQ(Port::TobikCore::Step(), expected) << std::hex << op;
        EXPECT_EQ(G().pc, 0x102);
    }
}

// B, C, D, E, H, L, (HL), A as the register fields number them.
u8 Operand(int index) {
    const TobikCoreState& g = Port::TobikCore::G;
    const u8 registers[8] = {g.b, g.c, g.d, g.e, g.h, g.l, g.mem[(g.h << 8) | g.l], g.a};
    return registers[index];
}

TEST_F(TobikCoreTest, RegisterLoadsDecodeBothFields) {
    // All eight values differ, so a wrong source or destination field cannot pass by chance.
    // Entries 4 and 5 make HL 0xC166, which is where entry 6 is stored.
    const u8 values[8] = {0x11, 0x22, 0x33, 0x44, 0xC1, 0x66, 0x77, 0x88};
    for (int op = 0x40; op < 0x80; op++) {
        // Opcode 0x41 splits into destination 0 and source 1, which loads B from C, so B must end
        // up as 0x22.
        const int destination = (op >> 3) & 7;
        const int source = op & 7;
        // 0x76 is HALT and takes the place of a load from (HL) to (HL). The loads of a register
        // into itself are marked as traps in kCycles.
        if (op == 0x76 || destination == source) {
            continue;
        }
        Load({static_cast<u8>(op)});
        TobikCoreState& g = G();
        g.b = values[0];
        g.c = values[1];
        g.d = values[2];
        g.e = values[3];
        g.h = values[4];
        g.l = values[5];
        g.mem[0xC166] = values[6];
        g.a = values[7];
        Port::TobikCore::Step();
        for (int r = 0; r < 8; r++) {
            // A load into H or L moves (HL) elsewhere.
            const bool movedHL = r == 6 && (destination == 4 || destination == 5);
            if (r == destination) {
                EXPECT_EQ(Operand(r), values[source]) << std::hex << op;
            } else if (!movedHL) {
                EXPECT_EQ(Operand(r), values[r]) << std::hex << op << " register " << r;
            }
        }
    }
}

// HALT waits as long as no enabled interrupt is requested. With interrupts off, a request ends the
// wait without a jump to a vector, and execution goes on after HALT.
TEST_F(TobikCoreTest, HaltEndsWithTheNextInstructionFetchedOnce) {
    Load({0x76, 0x3C, 0x00}); // HALT; INC A; NOP
    G().mem[0xFFFF] = 0x04;
    Port::TobikCore::Step();
    EXPECT_TRUE(G().halted);
    // Still waiting: the Step costs 4 cycles and pc does not move.
    EXPECT_EQ(Port::TobikCore::Step(), 4u);
    EXPECT_EQ(G().pc, 0x101);
    // Requests the source enabled in 0xFFFF above, which ends the wait.
    G().io[0x0F] = 0x04;
    Port::TobikCore::Step();
    EXPECT_FALSE(G().halted);
    // A starts at 1, so 2 means that INC A ran once. Fetching it twice would leave 3.
    EXPECT_EQ(G().a, 0x02);
    EXPECT_EQ(G().pc, 0x102);
}

} // namespace
