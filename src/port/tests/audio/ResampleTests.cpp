/*
 * Checks the resample command, which reads input at a DMEM offset, filters it with a table found
 * in the ROM and writes 184 samples. Tests load a ROM first, since the table is looked up when a
 * list runs, then place input at kInAbsolute and pack the operands with ResampleWord. mState
 * carries the last four inputs and the position fraction from one command to the next, unless the
 * init flag starts afresh.
 */
#include "port/tests/audio/AcmdFixture.h"

#include "fakes/StderrCapture.h"

namespace {

using namespace AcmdTesting;
using Port::AudioHle::kMain;
using Port::AudioHle::kMain2;

constexpr uint32_t kIn = 0x300; // command offset of the input
constexpr uint32_t kInAbsolute = kBase + kIn;

// Packs the second command word: init in bit 30, pitch in bits 14 to 29, input offset in bits 2 to
// 13, selector in the low two. Pitch 0x8000 means one input per output; (true, 0x8000, 0x300, 0)
// gives 0x60000C00.
uint32_t ResampleWord(bool init, uint32_t pitch, uint32_t in, uint32_t selector) {
    return (init ? 1u : 0u) << 30 | (pitch & 0xFFFF) << 14 | (in & 0xFFF) << 2 | (selector & 3);
}

class Resample : public AcmdTest {
protected:
    int16_t mState[16] = {};
};

TEST_F(Resample, UnitPitchWithAFreshStateFadesInFromZeros) {
    LoadRomWithTable(0x400, FlatTable());
    PutSamples(kInAbsolute, std::vector<int16_t>(400, 1000));
    Fakes::StderrCapture err;
    AcmdList list;
    list.AddState(A_RESAMPLE, mState, ResampleWord(true, 0x8000, kIn, 0));
    list.Run();
    EXPECT_EQ(err.Text(), "[audio] microcode data at ROM 0x400\n");
    std::vector<int16_t> expected(184, 1000);
    // Taps 3129, 26285, 3354, 0 over the four samples before each input position, the first four of them zero.
    expected[0] = 0;
    expected[1] = 0;
    // Only the third tap meets a real sample here: 3354 * 1000 >> 15 is 102. The next output adds
    // the second tap and gives 904. From index 4 the taps sum to 32768 and give exactly 1000,
    // which needs the products added before the shift; shifting each one would give 999.
    expected[2] = 102;
    expected[3] = 904;
    EXPECT_EQ(Samples(kMain, 184), expected);
    EXPECT_EQ(std::vector<int16_t>(mState, mState + 5), (std::vector<int16_t>{1000, 1000, 1000, 1000, 0}));
}

TEST_F(Resample, OutputSelectorOtherThanZeroWritesTheSecondBuffer) {
    LoadRomWithTable(0x400, FlatTable());
    PutSamples(kInAbsolute, std::vector<int16_t>(400, 1000));
    PutSamples(kMain, std::vector<int16_t>(184, -1));
    AcmdList list;
    list.AddState(A_RESAMPLE, mState, ResampleWord(true, 0x8000, kIn, 2));
    list.Run();
    EXPECT_EQ(Samples(kMain, 184), std::vector<int16_t>(184, -1));
    // The address is in bytes, so + 8 skips the four fade-in samples.
    EXPECT_EQ(Samples(kMain2 + 8, 176), std::vector<int16_t>(176, 1000));
}

TEST_F(Resample, DoublePitchTakesTwoInputsAnOutputAndCarriesItsPosition) {
    LoadRomWithTable(0x400, FlatTable());
    std::vector<int16_t> ramp;
    for (int i = 0; i < 800; i++) {
        ramp.push_back(static_cast<int16_t>(i * 10));
    }
    PutSamples(kInAbsolute, ramp);
    AcmdList list;
    list.AddState(A_RESAMPLE, mState, ResampleWord(true, 0xFFFF, kIn, 0));
    list.Run();
    // 0xFFFF x 2 is just below two inputs an output: the fraction falls back by 2 each output.
    const auto out = Samples(kMain, 184);
    // The first outputs still mix in the zeros of the fresh state, so the slope is checked from
    // index 8. Two inputs of 10 make 20 an output, and the tolerance allows one input more or
    // less.
    for (int k = 8; k < 184; k++) {
        EXPECT_NEAR(out[k] - out[k - 1], 20, 10) << "at " << k;
    }
    // The last four inputs it stopped at, and a fraction that is not 0.
    EXPECT_NE(mState[4], 0);
    EXPECT_EQ(mState[1] - mState[0], 10);
}

TEST_F(Resample, StateLetsTheNextSubFrameGoOnWithoutASeam) {
    LoadRomWithTable(0x400, FlatTable());
    std::vector<int16_t> ramp;
    for (int i = 0; i < 184; i++) {
        ramp.push_back(static_cast<int16_t>(i));
    }
    PutSamples(kInAbsolute, ramp);
    AcmdList first;
    first.AddState(A_RESAMPLE, mState, ResampleWord(true, 0x8000, kIn, 0));
    first.Run();
    const auto a = Samples(kMain, 184);
    for (int i = 0; i < 184; i++) {
        ramp[i] = static_cast<int16_t>(184 + i);
    }
    // The new input replaces the old at the same address, so the end of the first block survives
    // only in mState.
    PutSamples(kInAbsolute, ramp);
    AcmdList next;
    next.AddState(A_RESAMPLE, mState, ResampleWord(false, 0x8000, kIn, 0));
    next.Run();
    const auto b = Samples(kMain, 184);
    // Output k lags input k by about three samples; across the two sub-frames it keeps rising by one.
    EXPECT_EQ(b[0] - a[183], 1);
    for (int k = 1; k < 184; k++) {
        EXPECT_EQ(b[k] - b[k - 1], 1) << "at " << k;
    }
}

TEST_F(Resample, MissingTableMakesSilenceAndIsReportedOnce) {
    LoadRomBytes(std::vector<uint8_t>(0x2000, 0x5A));
    PutSamples(kInAbsolute, std::vector<int16_t>(400, 1000));
    // The 7s show that silence is really written, not that the buffer is merely left alone.
    PutSamples(kMain, std::vector<int16_t>(184, 7));
    Fakes::StderrCapture err;
    AcmdList list;
    list.AddState(A_RESAMPLE, mState, ResampleWord(true, 0x8000, kIn, 0));
    list.AddState(A_RESAMPLE, mState, ResampleWord(false, 0x8000, kIn, 0));
    list.Run();
    EXPECT_EQ(err.Text(), "[audio] resampler table not found in the ROM's microcode data\n");
    EXPECT_EQ(Samples(kMain, 184), std::vector<int16_t>(184, 0));
}

TEST_F(Resample, TableIsSearchedOnlyAtEightByteSteps) {
    // 0x404 is a multiple of 4 but not of 8, so the search steps over a table that is present.
    LoadRomWithTable(0x404, FlatTable());
    Fakes::StderrCapture err;
    AcmdList list;
    list.AddState(A_RESAMPLE, mState, ResampleWord(true, 0x8000, kIn, 0));
    list.Run();
    EXPECT_EQ(err.Text(), "[audio] resampler table not found in the ROM's microcode data\n");
}

TEST_F(Resample, ShortOrMissingRomHasNoTable) {
    // No ROM is loaded in this test, and the command must still finish with the same message.
    Fakes::StderrCapture err;
    AcmdList list;
    list.AddState(A_RESAMPLE, mState, ResampleWord(true, 0x8000, kIn, 0));
    list.Run();
    EXPECT_EQ(err.Text(), "[audio] resampler table not found in the ROM's microcode data\n");
}

} // namespace
