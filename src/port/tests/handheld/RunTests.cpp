/*
 * Checks what one call of the core does from the caller's side: the buttons it passes on, the
 * cycles it runs, the reasons it stops and the program counter it hands back. Small programs are
 * loaded as opcode lists, run for some calls, and judged by their registers, counters and return
 * code. Scripted input and tracing are driven by environment variables set before the core is
 * brought up. The skipping of halted stretches is compared with a plain step-by-step model, so a
 * change to the order of work in a call has to be made in both.
 */
#include "port/tests/handheld/TobikCoreFixture.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/StderrCapture.h"
#include "lumo/utils/StateRecords.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace Fakes::Tobik;

// The select bits work inverted: 0x20 leaves bit 4 clear and picks the directions, 0x10 picks the
// buttons. A held key reads as 0 in the low four bits.
struct JoypadCase {
    const char* name;
    u8 select;
    u16 pad;
    int players;
    int player;
    u8 read;
};

void PrintTo(const JoypadCase& test, std::ostream* os) {
    *os << test.name;
}

class Joypad : public TobikCoreTest, public ::testing::WithParamInterface<JoypadCase> {};

TEST_P(Joypad, ReadsTheSelectedGroup) {
    const JoypadCase& test = GetParam();
    Load({});
    G().pad = test.pad;
    G().vexaPlayers = test.players;
    G().vexaPlayer = test.player;
    Port::TobikCore::Write(0xFF00, test.select);
    EXPECT_EQ(Port::TobikCore::Read(0xFF00), test.read);
}

// With Right and Up held the low bits are 1010, so 0x20 reads as 0xEA, and A does not show because
// its group is not selected. With no group selected and several players, the low bits are 0xF
// minus the player's index: index 3 gives 0xFC.
INSTANTIATE_TEST_SUITE_P(Tobik, Joypad,
                         ::testing::Values(JoypadCase{"NoGroupOnePlayer", 0x30, 0xFF00, 1, 0, 0xFF},
                                           JoypadCase{"NoGroupFirstOfTwoPlayers", 0x30, 0, 2, 0, 0xFF},
                                           JoypadCase{"NoGroupSecondOfTwoPlayers", 0x30, 0, 2, 1, 0xFE},
                                           JoypadCase{"NoGroupFourthOfFourPlayers", 0xF0, 0, 4, 3, 0xFC},
                                           JoypadCase{"Directions", 0x20, kTobikRight | kTobikUp | kTobikA, 1, 0, 0xEA},
                                           JoypadCase{"Buttons", 0x10, kTobikA | kTobikStart | kTobikDown, 1, 0, 0xD6},
                                           JoypadCase{"BothGroupsCombine", 0x00, kTobikLeft | kTobikB, 1, 0, 0xCD},
                                           JoypadCase{"AllDirections", 0x20,
                                                      kTobikRight | kTobikLeft | kTobikUp | kTobikDown, 1, 0, 0xE0},
                                           JoypadCase{"OtherPlayerAddressedReadsReleased", 0x10, kTobikA, 2, 1, 0xDF}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(TobikCoreTest, ButtonsOfTheCallReachTheProgramWithoutAnInterrupt) {
    // Select the buttons and read them into B, then spin.
    Load({Op::LD_A_N, 0x10, Op::LDH_N_A, Io::P1, Op::LDH_A_N, Io::P1, Op::LD_B_A, Op::JR, 0xFE});
    // Enables the joypad interrupt, yet the request bit must stay clear after the call. B held
    // with the buttons selected reads as 0xDD.
    G().mem[0xFFFF] = 0x10;
    EXPECT_EQ(RunFrame(kTobikB), kTobikRunFrame);
    EXPECT_EQ(G().b, 0xDD);
    EXPECT_EQ(G().io[0x0F] & 0x10, 0);
}

// A core that ran with scripted input and was then unset: as at program start, its seams and line drawing kept.
TEST_F(TobikCoreTest, ResetLeavesTheCoreAsAtProgramStart) {
    // Must be set before Load, because the script is read during the reset.
    Fakes::ScopedEnv input("PORT_TOBIK_INPUT", "2:A");
    Load({Op::JR, 0xFE});
    ASSERT_EQ(RunFrame(), kTobikRunFrame);
    void (*const serialSent)(void*, u8) = [](void*, u8) {};
    Port_TobikCoreSetSeams(TobikCoreSeams{.serialSent = serialSent});
    // The run has to leave the core listed as stale first, or its absence after the reset would
    // prove nothing.
    ASSERT_THAT(Lumo::StateRecords::Stale(), ::testing::Contains("handheld core"));

    Port::TobikCore::Reset();
    EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::Not(::testing::Contains("handheld core")));
    // The variable is still set, so 0 here shows that the parsed script was dropped and is not
    // read again on demand.
    EXPECT_EQ(Port::TobikCore::ScriptedInput(2), 0);
    EXPECT_EQ(Port::TobikCore::gSeams.serialSent, serialSent) << "the seams stay";
    u16 pc = 0x100;
    EXPECT_EQ(Port_TobikCoreRun(&pc, 0), kTobikRunNotReset);
}

TEST_F(TobikCoreTest, ScriptedInputHoldsEachEntryForSixCalls) {
    Fakes::ScopedEnv input("PORT_TOBIK_INPUT", "10:A+Start 30:Down");
    Load({Op::JR, 0xFE});
    for (u32 call = 0; call < 40; call++) {
        ASSERT_EQ(RunFrame(kTobikSelect), kTobikRunFrame);
        u16 expected = kTobikSelect;
        // Calls count from 0 after the reset. An entry for call 10 holds for calls 10 to 15 and is
        // added to the buttons the caller passes, not put in their place.
        if (call >= 10 && call < 16) {
            expected |= kTobikA | kTobikStart;
        }
        if (call >= 30 && call < 36) {
            expected |= kTobikDown;
        }
        EXPECT_EQ(G().pad, expected) << call;
    }
}

struct ScriptCase {
    const char* text;
    u32 call;
    u16 buttons;
};

void PrintTo(const ScriptCase& test, std::ostream* os) {
    *os << '"' << test.text << "\" at call " << test.call;
}

class InputScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(InputScript, ParsesUpToTheFirstBadEntry) {
    Fakes::ScopedEnv input("PORT_TOBIK_INPUT", GetParam().text);
    auto mem = std::make_unique<TobikEmuMemory>();
    const auto rom = MakeRom({});
    Port_TobikCoreReset(mem->addressSpace, rom.data(), static_cast<u32>(rom.size()), nullptr, 0);
    EXPECT_EQ(Port::TobikCore::ScriptedInput(GetParam().call), GetParam().buttons);
}

// Entries may overlap: 5:Up lasts to call 10 and 7:Select starts at 7, so call 7 has both. An
// unknown name is skipped but the rest of its entry counts, whereas an entry of the wrong form
// ends the script, so 9:A gives nothing at call 12. A number too large for a call gives nothing
// even at the highest one.
INSTANTIATE_TEST_SUITE_P(Tobik, InputScript,
                         ::testing::Values(ScriptCase{"0:Left+Right", 0, kTobikLeft | kTobikRight},
                                           ScriptCase{"0:Left+Right", 6, 0}, ScriptCase{"3:Jump+B", 4, kTobikB},
                                           ScriptCase{"  5:Up\t\t7:Select  ", 7, kTobikUp | kTobikSelect},
                                           ScriptCase{"5:B 7 9:A", 12, 0}, ScriptCase{"5:B x:A 9:A", 12, 0},
                                           ScriptCase{"5:B 7 9:A", 5, kTobikB}, ScriptCase{"2:", 2, 0},
                                           ScriptCase{"99999999999999999999:A", 0xFFFFFFFF, 0}, ScriptCase{"", 0, 0}));

// A malformed entry was dropped without a word: "10:Nope" held nothing, "-5:A" ended the list silently.
TEST(InputScriptWarnings, EachMalformedEntryGetsOneWarningNamingIt) {
    struct Case {
        const char* text;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"10:A+Start 30:Down", {}},
        {"10:Nope 20:A", {"\"10:Nope\" holds unknown buttons: Nope"}},
        {"3:Jump+B+Fly", {"\"3:Jump+B+Fly\" holds unknown buttons: Jump, Fly"}},
        {"2:", {"\"2:\" holds no button"}},
        {"5:B -5:A 9:A", {"\"-5:A\" is not FRAME:KEY+KEY; it and the entries after it are ignored"}},
        {"7", {"\"7\" is not FRAME:KEY+KEY"}},
    };
    for (const Case& c : cases) {
        Fakes::ScopedEnv input("PORT_TOBIK_INPUT", c.text);
        auto mem = std::make_unique<TobikEmuMemory>();
        const auto rom = MakeRom({});
        // Opened before the reset, since the warnings are written while the reset parses the
        // script.
        Fakes::LogCapture log;
        Port_TobikCoreReset(mem->addressSpace, rom.data(), static_cast<u32>(rom.size()), nullptr, 0);
        // The exact count matters as much as the texts: after "-5:A" ends the script, the dropped
        // 9:A gets no warning of its own.
        EXPECT_EQ(log.Count("PORT_TOBIK_INPUT: "), c.warnings.size()) << c.text << "\n" << log.Text();
        for (const std::string& warning : c.warnings) {
            EXPECT_TRUE(log.Contains("[warning] PORT_TOBIK_INPUT: " + warning)) << c.text << "\n" << log.Text();
        }
    }
}

TEST_F(TobikCoreTest, CallTakesTheCallersProgramCounterAndLeavesHalt) {
    mRom = MakeRom({Op::HALT, Op::JR, 0xFE});
    // This code is outside the path of the halted program, so it can run only if the core takes
    // the caller's address. One INC_A then turns the 1 left by the reset into 2.
    mRom[0x150] = Op::INC_A;
    mRom[0x151] = Op::JR;
    mRom[0x152] = 0xFE;
    Reset();
    RunFrame();
    EXPECT_TRUE(G().halted);
    u16 pc = 0x150;
    EXPECT_EQ(Port_TobikCoreRun(&pc, 0), kTobikRunFrame);
    EXPECT_FALSE(G().halted);
    EXPECT_EQ(G().a, 0x02);
}

TEST_F(TobikCoreTest, SteadyFrameIsExactly70224Cycles) {
    Load({Op::JR, 0xFE});
    RunFrame();
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(RunFrame(), kTobikRunFrame);
        EXPECT_EQ(G().frameCycles, kTobikFrameCycles);
        EXPECT_EQ(G().io[0x44], 144);
    }
    EXPECT_EQ(G().frameCount, 4u);
}

TEST_F(TobikCoreTest, DisplayOffFrameStillEndsAfter70224Cycles) {
    Load({Op::LD_A_N, 0x11, Op::LDH_N_A, Io::LCDC, Op::JR, 0xFE});
    // This call contains the switch-off itself; only the next one is a whole frame without the
    // display.
    RunFrame();
    EXPECT_EQ(RunFrame(), kTobikRunFrame);
    EXPECT_EQ(G().frameCycles, kTobikFrameCycles);
    EXPECT_EQ(G().io[0x44], 0);
}

TEST_F(TobikCoreTest, InstructionCapEndsACallThatNeverReachesVerticalBlank) {
    // The display goes off and on again and again, so that neither the line count nor the off-frame completes.
    Load({Op::LD_A_N, 0x11, Op::LDH_N_A, Io::LCDC, Op::LD_A_N, 0x91, Op::LDH_N_A, Io::LCDC, Op::JR, 0xF6});
    EXPECT_EQ(RunFrame(), kTobikRunFrame);
    EXPECT_FALSE(G().frameDone);
    // The jump of -10 closes a loop of five instructions and 52 cycles. The product counts whole
    // loops, so it matches only while the cap is a multiple of 5.
    EXPECT_EQ(G().frameCycles, kTobikInstructionCap / 5 * (8 + 12 + 8 + 12 + 12));
}

TEST_F(TobikCoreTest, CappedCallsStopAfterTheirInstructionsAndGoOnFromThere) {
    Load({Op::JR, 0xFE});
    RunFrame();
    u16 pc = G().pc;
    for (u32 call = 0; call < 2; call++) {
        // 1,000 jumps of 12 cycles, from where the last call stopped.
        const u32 lines = (G().dot + 12000) / 456;
        const u32 line = Io()[0x44];
        EXPECT_EQ(Port_TobikCoreRunCapped(&pc, 0, 1000), kTobikRunFrame);
        EXPECT_FALSE(G().frameDone);
        EXPECT_EQ(G().frameCycles, 12000u);
        EXPECT_EQ(Io()[0x44], (line + lines) % 154);
    }
    EXPECT_EQ(G().frameCount, 3u);
    // A cap above the built-in one is the built-in one: the frame ends at its vertical blank.
    EXPECT_EQ(Port_TobikCoreRunCapped(&pc, 0, 0xFFFFFFFFu), kTobikRunFrame);
    EXPECT_TRUE(G().frameDone);
    EXPECT_EQ(Io()[0x44], 144);
}

// What a call does with every halted step taken alone: the model the core's skipping of halted stretches must match.
void RunTestsCallStepByStep(u32 cap) {
    // Works on the core's own program counter and steps past the entry point under test. Counters
    // are cleared before the steps, and FrameEnd runs even when the cap stopped the loop.
    TobikCoreState& g = Port::TobikCore::G;
    g.frameCount++;
    g.error = 0;
    g.frameCycles = 0;
    g.frameDone = 0;
    for (u32 i = 0; i < cap && !g.crashed; i++) {
        Port::TobikCore::Step();
        if (g.frameDone || g.error || g.crashed) {
            break;
        }
    }
    Port::TobikCore::FrameEnd();
}

// The state a halted stretch moves: the clocks, the picture unit, the interrupts and where the program is.
std::vector<long long> RunTestsClockState() {
    const TobikCoreState& g = Port::TobikCore::G;
    std::vector<long long> state = {g.pc,          g.b,          g.halted,       g.ime,
                                    g.frameCycles, g.frameDone,  g.dot,          g.divCounter,
                                    g.timaCounter, g.windowLine, g.io[Io::LCDC], g.io[Io::STAT],
                                    g.io[Io::LY],  g.io[Io::IF], g.io[0x05]};
    // The picture is part of the state: a skip that jumped over a line's drawing would leave the
    // clocks right and the shades wrong.
    for (const auto& line : g.shades) {
        state.insert(state.end(), std::begin(line), std::end(line));
    }
    return state;
}

TEST_F(TobikCoreTest, HaltedStretchesEndAsStepsOneAtATimeEndThem) {
    // Each loop: halt, clear IF, count the wake-up in B.
    const std::vector<u8> wakeLoop = {Op::HALT, Op::XOR_A, Op::LDH_N_A, Io::IF, Op::INC_B, Op::JR, 0xF9};
    const auto with = [&wakeLoop](std::vector<u8> setUp) {
        setUp.insert(setUp.end(), wakeLoop.begin(), wakeLoop.end());
        return setUp;
    };
    const struct {
        const char* name;
        std::vector<u8> program;
        u32 cap;
    } cases[] = {
        {"woken by the line compare and the vertical blank",
         with({Op::LD_A_N, 0x03, Op::LDH_N_A, Io::IE, Op::LD_A_N, 0x40, Op::LDH_N_A, Io::STAT, Op::LD_A_N, 50,
               Op::LDH_N_A, Io::LYC}),
         kTobikInstructionCap},
        {"woken by mode 0 in a capped call",
         with({Op::LD_A_N, 0x02, Op::LDH_N_A, Io::IE, Op::LD_A_N, 0x08, Op::LDH_N_A, Io::STAT}), 700},
        {"woken by the timer", with({Op::LD_A_N, 0x05, Op::LDH_N_A, Io::TAC, Op::LD_A_N, 0x04, Op::LDH_N_A, Io::IE}),
         kTobikInstructionCap},
        {"halted for good", {Op::HALT}, kTobikInstructionCap},
        {"halted for good in a capped call", {Op::HALT}, 1000},
        {"halted for good with the display off",
         {Op::LD_A_N, 0x11, Op::LDH_N_A, Io::LCDC, Op::HALT},
         kTobikInstructionCap},
    };
    for (const auto& c : cases) {
        Load(c.program);
        for (u32 call = 0; call < 3; call++) {
            RunTestsCallStepByStep(c.cap);
        }
        // Taken before the second Load, which resets the same core that the model has just used.
        const std::vector<long long> expected = RunTestsClockState();
        Load(c.program);
        // Handed back unchanged from call to call, so a halted program has to stay halted between
        // calls; waking it would move the program counter on and break the comparison.
        u16 pc = G().pc;
        for (u32 call = 0; call < 3; call++) {
            EXPECT_EQ(Port_TobikCoreRunCapped(&pc, 0, c.cap), kTobikRunFrame) << c.name;
        }
        EXPECT_EQ(RunTestsClockState(), expected) << c.name;
    }
}

class Traps : public TobikCoreTest, public ::testing::WithParamInterface<u8> {};

TEST_P(Traps, StopTheCoreForGood) {
    Load({Op::NOP, GetParam(), Op::NOP});
    u16 pc = 0x100;
    EXPECT_EQ(Port_TobikCoreRun(&pc, 0), kTobikRunCrashed);
    EXPECT_TRUE(G().crashed);
    // The NOP and the trap take 4 cycles each, so the NOP after them did not run.
    EXPECT_EQ(G().frameCycles, 8u);
    // Once the core has crashed, a call returns at once and leaves the caller's program counter
    // alone, whatever it holds.
    pc = 0x1234;
    EXPECT_EQ(Port_TobikCoreRun(&pc, 0), kTobikRunCrashed);
    EXPECT_EQ(pc, 0x1234);
    EXPECT_EQ(RunFrame(), kTobikRunCrashed);
}

// STOP, the restarts other than the one to 0x38, the undefined opcodes, and the loads of a
// register into itself.
INSTANTIATE_TEST_SUITE_P(Tobik, Traps,
                         ::testing::Values(0x10, 0xC7, 0xCF, 0xD7, 0xDF, 0xE7, 0xEF, 0xF7, 0xD3, 0xDB, 0xDD, 0xE3, 0xE4,
                                           0xEB, 0xEC, 0xED, 0xF4, 0xFC, 0xFD, 0x40, 0x49, 0x52, 0x5B, 0x64, 0x6D,
                                           0x7F),
                         [](const auto& testCase) {
                             char name[8];
                             // Test names allow only letters, digits and underscores and must
                             // differ, so the opcode is spelled in hexadecimal.
                             std::snprintf(name, sizeof name, "Op%02X", testCase.param);
                             return std::string(name);
                         });

TEST_F(TobikCoreTest, RestartToThe38VectorRunsNormally) {
    mRom = MakeRom({Op::RST_38});
    mRom[0x38] = Op::INC_A;
    mRom[0x39] = Op::JR;
    mRom[0x3A] = 0xFE;
    Reset();
    EXPECT_EQ(RunFrame(), kTobikRunFrame);
    EXPECT_EQ(G().a, 0x02);
}

class WildProgramCounter : public TobikCoreTest, public ::testing::WithParamInterface<u16> {};

TEST_P(WildProgramCounter, StopsTheCoreWithoutRunningThere) {
    Load({Op::JP, Lo(GetParam()), Hi(GetParam())});
    EXPECT_EQ(RunFrame(), kTobikRunCrashed);
    EXPECT_EQ(G().pc, GetParam());
    // 16 cycles is the jump alone: the target is refused before anything is fetched and run from
    // it.
    EXPECT_EQ(G().frameCycles, 16u);
}

// Video RAM, the echo, OAM, the unusable area and the I/O page, mostly at their edges: 0xFF7F is
// the last address before high RAM.
INSTANTIATE_TEST_SUITE_P(Tobik, WildProgramCounter,
                         ::testing::Values(0x8000, 0x9FFF, 0xE000, 0xFDFF, 0xFE00, 0xFEA0, 0xFF00, 0xFF7F));

TEST_F(TobikCoreTest, CodeRunsFromWorkRamHighRamAndBatteryRam) {
    // Writing 0x0A to ROM address 0 opens the battery RAM; without it the last jump would not find
    // its code there.
    mRom = MakeRom({Op::LD_A_N, 0x0A, Op::LD_NN_A, 0x00, 0x00, Op::JP, 0x00, 0xC0}, 2, 0x03);
    mSram.assign(0x2000, 0);
    // Work RAM jumps to high RAM, which jumps to battery RAM, which spins.
    Reset();
    const u8 work[] = {Op::INC_A, Op::JP, 0x80, 0xFF};
    const u8 high[] = {Op::INC_A, Op::JP, 0x00, 0xA0};
    std::copy(std::begin(work), std::end(work), G().mem + 0xC000);
    std::copy(std::begin(high), std::end(high), G().mem + 0xFF80);
    // Written after the reset and still executed, so the core works on the caller's buffer and not
    // on a copy. That buffer must stay in place while the core runs.
    mSram[0] = Op::INC_A;
    mSram[1] = Op::JR;
    mSram[2] = 0xFE;
    EXPECT_EQ(RunFrame(), kTobikRunFrame);
    // The 0x0A loaded at the start plus one INC_A in each of the three areas.
    EXPECT_EQ(G().a, 0x0D);
    EXPECT_EQ(G().pc, 0xA001);
}

TEST_F(TobikCoreTest, TraceLineEveryThirtiethCall) {
    Fakes::ScopedEnv trace("PORT_TRACE_TOBIK", "1");
    Load({Op::JR, 0xFE});
    Fakes::StderrCapture err;
    // Lines come at frames 1 and 31, so 31 calls is the smallest number that shows two of them.
    for (int i = 0; i < 31; i++) {
        RunFrame();
    }
    EXPECT_EQ(err.Count("[tobik] "), 2u);
    EXPECT_TRUE(err.Contains("[tobik] frame 1 pc 0100 bank 1 lcdc 91 ly 144 ie 00 if 01 ime 0 halt 0 err 0\n"))
        << err.Text();
    EXPECT_TRUE(err.Contains("[tobik] frame 31 pc "));
}

TEST_F(TobikCoreTest, NoTraceWithoutTheSwitch) {
    Fakes::ScopedEnv trace("PORT_TRACE_TOBIK", std::nullopt);
    Load({Op::JR, 0xFE});
    Fakes::StderrCapture err;
    RunFrame();
    EXPECT_EQ(err.Text(), "");
}

} // namespace
