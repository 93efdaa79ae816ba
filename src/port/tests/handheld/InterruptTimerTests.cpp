/*
 * Checks the parts of the core that act between or alongside instructions: interrupt dispatch, the
 * timer, the divider and the serial port. The tests load a short program, set the I/O registers
 * and then call Step a counted number of times, so elapsed time is the sum of the instruction
 * cycles. Many of them stop one Step before an event and then take that Step, which pins the exact
 * cycle.
 */
#include "port/tests/handheld/TobikCoreFixture.h"

#include "lumo/utils/ByteOrder.h"

#include <string>

namespace {

using namespace Fakes::Tobik;
using Port::TobikCore::Step;

// Reads the word on top of the stack, low byte at sp, which after a dispatch is the return
// address.
u16 StackWord(u16 sp) {
    return Lumo::LoadLe16(Port::TobikCore::G.mem + sp);
}

class Interrupts : public TobikCoreTest {
protected:
    // A source is taken only when its bit is set in both masks. The master enable is left alone,
    // so a test sets ime itself or runs EI.
    void Pending(u8 enabled, u8 requested) {
        G().mem[0xFFFF] = enabled;
        G().io[0x0F] = requested;
    }
};

TEST_F(Interrupts, EiThenHaltTakesThePendingInterruptAtTheStepAfterHalt) {
    Load({Op::EI, Op::HALT, Op::NOP});
    Pending(0x01, 0x01);
    Step();
    EXPECT_EQ(G().pc, 0x101);
    Step();
    EXPECT_EQ(G().pc, 0x102);
    EXPECT_TRUE(G().halted);
    // The dispatch is a Step of its own and runs no instruction. It pushes 0x102, the address
    // after HALT, so the handler returns past it.
    EXPECT_EQ(Step(), 20u);
    EXPECT_EQ(G().pc, 0x40);
    EXPECT_FALSE(G().halted);
    EXPECT_FALSE(G().ime);
    EXPECT_EQ(G().io[0x0F] & 0x01, 0);
    EXPECT_EQ(StackWord(G().sp), 0x102);
}

TEST_F(Interrupts, EiEnablesAfterTheFollowingInstruction) {
    Load({Op::EI, Op::INC_A, Op::INC_A});
    Pending(0x04, 0x04);
    Step();
    EXPECT_FALSE(G().ime);
    Step();
    EXPECT_EQ(G().pc, 0x102);
    EXPECT_EQ(G().a, 0x02);
    // The third Step goes to the vector instead of running the second INC A, so A stays at 2.
    Step();
    EXPECT_EQ(G().pc, 0x50);
}

// Four Steps run all four bytes in order. Had the EI still taken effect, pc would be in the
// handler near 0x40.
TEST_F(Interrupts, DiCancelsAnEiThatHasNotTakenEffect) {
    Load({Op::EI, Op::DI, Op::NOP, Op::NOP});
    Pending(0x01, 0x01);
    for (int i = 0; i < 4; i++) {
        Step();
    }
    EXPECT_EQ(G().pc, 0x104);
    EXPECT_FALSE(G().ime);
    EXPECT_FALSE(G().imeDelay);
}

TEST_F(Interrupts, LowestPendingBitIsTakenFirst) {
    Load({Op::NOP});
    G().ime = 1;
    // Requests bits 2 and 3. Bit 2 wins and only its request is cleared, which leaves 0x08.
    Pending(0x1F, 0x0C);
    EXPECT_EQ(Step(), 20u);
    EXPECT_EQ(G().pc, 0x50);
    EXPECT_EQ(G().io[0x0F] & 0x1F, 0x08);
}

TEST_F(Interrupts, EachSourceHasItsVector) {
    for (int bit = 0; bit < 5; bit++) {
        Load({Op::NOP});
        G().ime = 1;
        Pending(0x1F, static_cast<u8>(1 << bit));
        Step();
        // Vectors are 8 bytes apart, so bit 4 goes to 0x60.
        EXPECT_EQ(G().pc, 0x40 + 8 * bit);
    }
}

TEST_F(Interrupts, DisabledSourceIsNotTaken) {
    Load({Op::NOP});
    G().ime = 1;
    Pending(0x01, 0x02);
    EXPECT_EQ(Step(), 4u);
    EXPECT_EQ(G().pc, 0x101);
}

// Unlike EI, RETI turns ime on within the same Step.
TEST_F(Interrupts, RetiReturnsWithInterruptsOnAtOnce) {
    Load({Op::RETI});
    G().sp = 0xDFEE;
    G().mem[0xDFEE] = 0x34;
    G().mem[0xDFEF] = 0x12;
    EXPECT_EQ(Step(), 16u);
    EXPECT_EQ(G().pc, 0x1234);
    EXPECT_TRUE(G().ime);
    EXPECT_EQ(G().sp, 0xDFF0);
}

// Bit 2 of tac starts the timer and the low two bits pick the rate. 256 NOPs are 1024 cycles,
// which is one count at 0x04 and 64 counts at 0x05. 0x03 leaves the timer stopped.
struct TimerCase {
    u8 tac;
    u32 nops;
    u8 tima;
};

void PrintTo(const TimerCase& test, std::ostream* os) {
    *os << "TAC " << int(test.tac) << ", " << test.nops << " NOPs";
}

class TimerPeriods : public TobikCoreTest, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(TimerPeriods, CountAtTheSelectedRate) {
    Load({});
    G().io[0x07] = GetParam().tac;
    for (u32 i = 0; i < GetParam().nops; i++) {
        Step();
    }
    EXPECT_EQ(G().io[0x05], GetParam().tima);
}

INSTANTIATE_TEST_SUITE_P(Tobik, TimerPeriods,
                         ::testing::Values(TimerCase{0x04, 256, 1}, TimerCase{0x04, 255, 0}, TimerCase{0x05, 256, 64},
                                           TimerCase{0x06, 256, 16}, TimerCase{0x07, 256, 4}, TimerCase{0x03, 256, 0}));

TEST_F(TobikCoreTest, TimerOverflowReloadsAndRequestsItsInterrupt) {
    Load({});
    G().io[0x05] = 0xFF;
    G().io[0x06] = 0xAB;
    G().io[0x07] = 0x05;
    // At this rate a count takes 16 cycles, so three Steps reach 12 and the fourth overflows.
    for (int i = 0; i < 3; i++) {
        Step();
    }
    EXPECT_EQ(G().io[0x05], 0xFF);
    EXPECT_EQ(G().io[0x0F] & 0x04, 0);
    Step();
    EXPECT_EQ(G().io[0x05], 0xAB);
    EXPECT_EQ(G().io[0x0F] & 0x04, 0x04);
}

// LDH (DIV),A takes 12 cycles, the NOPs 4 each, and the read sees the divider before its own cycles.
std::vector<u8> DivProgram(int nops) {
    std::vector<u8> program = {Op::LDH_N_A, Io::DIV};
    program.insert(program.end(), static_cast<size_t>(nops), Op::NOP);
    program.insert(program.end(), {Op::LDH_A_N, Io::DIV});
    return program;
}

TEST_F(TobikCoreTest, DivWriteResetsTheDividerAndItCountsOneEvery256Cycles) {
    // The write's own 12 cycles count after the reset: 12 + 61 * 4 is 256 and reads 1, while 60
    // NOPs reach only 252.
    for (const auto& [nops, expected] : {std::pair{61, 1}, std::pair{60, 0}}) {
        Load(DivProgram(nops));
        // DIV is the upper byte of this counter. Starting away from zero makes the reset visible.
        G().divCounter = 0xABCD;
        EXPECT_EQ(Port::TobikCore::ReadIo(0x04), 0xAB);
        for (int i = 0; i < nops + 2; i++) {
            Step();
        }
        EXPECT_EQ(G().a, expected) << nops;
    }
}

class Serial : public TobikCoreTest {
protected:
    void SetUp() override {
        TobikCoreTest::SetUp();
        Load({});
        TobikCoreSeams seams;
        seams.context = &mSent;
        // The lambda captures nothing and reaches the string through context, so mSent must
        // outlive its use by the core.
        seams.serialSent = [](void* context, u8 value) { static_cast<std::string*>(context)->push_back(char(value)); };
        Port_TobikCoreSetSeams(seams);
    }
    std::string mSent;
};

TEST_F(Serial, InternalClockTransferEndsAfter4096CyclesWithNoPartner) {
    Port::TobikCore::Write(0xFF01, 'h');
    Port::TobikCore::Write(0xFF02, 0x81);
    EXPECT_EQ(mSent, "h");
    // 1023 Steps are 4092 cycles, one Step short of the end.
    for (int i = 0; i < 1023; i++) {
        Step();
    }
    EXPECT_EQ(G().io[0x02], 0x81);
    EXPECT_EQ(G().io[0x0F] & 0x08, 0);
    Step();
    // With no partner, ones are shifted in. Bit 7 of the control register clears at the end, and
    // Read returns its unused bits as ones.
    EXPECT_EQ(G().io[0x01], 0xFF);
    EXPECT_EQ(G().io[0x02], 0x01);
    EXPECT_EQ(G().io[0x0F] & 0x08, 0x08);
    EXPECT_EQ(Port::TobikCore::Read(0xFF02), 0x7F);
}

TEST_F(Serial, ExternalClockTransferNeverEnds) {
    Port::TobikCore::Write(0xFF01, 'x');
    Port::TobikCore::Write(0xFF02, 0x80);
    // 8000 cycles, well past the 4096 an internally clocked transfer takes.
    for (int i = 0; i < 2000; i++) {
        Step();
    }
    EXPECT_EQ(G().io[0x01], 'x');
    EXPECT_EQ(G().io[0x02], 0x80);
    EXPECT_EQ(mSent, "");
}

TEST_F(Serial, WritingScRestartsTheCount) {
    Port::TobikCore::Write(0xFF02, 0x81);
    for (int i = 0; i < 1000; i++) {
        Step();
    }
    Port::TobikCore::Write(0xFF02, 0x81);
    // The two runs add up to 8000 cycles, so the transfer is still active only because the second
    // write restarted the count.
    for (int i = 0; i < 1000; i++) {
        Step();
    }
    EXPECT_EQ(G().io[0x02], 0x81);
}

} // namespace
