#include "port/handheld/tobik_apu.h"
#include "port/handheld/tobik_apu_internal.h"

#include "lumo/utils/StateRecords.h"
#include "port/engine/runtime.h"
#include "port/handheld/tobik_core.h"

#include "fakes/LogCapture.h"
#include "fakes/TobikProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A made-up level table: square levels twice the index, wave levels 0, 32, 16, 8, noise levels the index minus 20.
TobikApuTables MadeUpTables() {
    TobikApuTables tables{};
    for (int i = 0; i < 16; i++) {
        tables.levels[i] = static_cast<u8>(2 * i);
    }
    const u8 wave[4] = {0, 32, 16, 8};
    for (int i = 0; i < 4; i++) {
        tables.levels[16 + i] = wave[i];
    }
    for (int i = 20; i < TOBIK_APU_LEVELS; i++) {
        tables.levels[i] = static_cast<u8>(i - 20);
    }
    for (f32& rate : tables.noiseRates) {
        rate = 131072.0f; // one waveform step a sample
    }
    return tables;
}

class TobikSoundUnit : public ::testing::Test {
protected:
    void SetUp() override {
        TobikApu::Reset();
        mTables = MadeUpTables();
        TobikApu_SetTables(&mTables);
        // The noise waveforms: every byte 1, except the first of shift 0 / width 0, which counts 10, 20, 30, ...
        mNoise.assign(TOBIK_APU_NOISE_BYTES, 1);
        for (int i = 0; i < 16; i++) {
            mNoise[i] = static_cast<u8>(10 * (i + 1));
        }
        TobikApu_Reset(mNoise.data());
    }
    void TearDown() override { TobikApu::Reset(); }

    static void Write(u8 reg, u8 value) { TobikApu_WriteRegister(static_cast<u16>(0xFF00 | reg), value); }
    static void Queue(u8 reg, u8 value, u16 time) {
        TobikApu_QueueRegisterWrite(static_cast<u16>(0xFF00 | reg), value, time);
    }
    // Power on, full volume on both sides, every channel on both sides unless `routing` says otherwise.
    static void PowerOn(u8 routing = 0xFF, u8 volume = 0x77) {
        Write(0x26, 0x80);
        Write(0x24, volume);
        Write(0x25, routing);
    }
    static std::vector<s16> Render(int samples) {
        std::vector<s16> out(static_cast<size_t>(samples) * 2, 0x5555);
        TobikApu_RenderBuffer(samples, out.data());
        return out;
    }
    static std::vector<s16> Left(const std::vector<s16>& stereo) {
        std::vector<s16> left;
        for (size_t i = 0; i < stereo.size(); i += 2) {
            left.push_back(stereo[i]);
        }
        return left;
    }
    // Square 2 at 2048 Hz (frequency 1984: 89,478 position units a sample) with a half duty and steady volume 15.
    static void StartSquare2() {
        Write(0x16, 0x80);
        Write(0x17, 0xF0);
        Write(0x18, 1984 & 0xFF);
        Write(0x19, 0x80 | (1984 >> 8));
    }

    TobikApuTables mTables;
    std::vector<u8> mNoise;
};

TEST_F(TobikSoundUnit, StepsAreSinglePrecisionAndTruncated) {
    // (131072 / 64) / 1500 x 65536 = 89478.48; (65536 / 298) / 1500 x 65536 = 9608.3; f = 0 gives 2796.2.
    EXPECT_EQ(TobikApu_FreqToStep2x(1984), 89478u);
    EXPECT_EQ(TobikApu_FreqToStep2x(1750), 19216u);
    EXPECT_EQ(TobikApu_FreqToStep2x(0), 2796u);
    EXPECT_EQ(TobikApu_FreqToStep(2016), 89478u);
    EXPECT_EQ(TobikApu_FreqToStep(1750), 9608u);
}

TEST_F(TobikSoundUnit, EachDutyIsHighOnItsOwnSteps) {
    // Steps 4-7, 0-7, 0-15 and 8-31 of 32.
    const std::string expected[4] = {"....####........................", "########........................",
                                     "################................", "........########################"};
    for (int duty = 0; duty < 4; duty++) {
        std::string wave;
        for (u32 step = 0; step < 32; step++) {
            wave += TobikApu_GetWaveformSample(duty, step << 16) == 127 ? '#' : '.';
        }
        EXPECT_EQ(wave, expected[duty]) << "duty " << duty;
    }
}

TEST_F(TobikSoundUnit, SquareTwoPlaysAHalfDutyToneOfTheComputedPeriod) {
    PowerOn(0x22, 0x73);
    StartSquare2();
    const std::vector<s16> out = Render(26);
    // Volume 15 is level 30: a high step is 30 x 127 = 3810 on the left (volume 7, divided by 1) and 762 on the
    // right (volume 3, divided by 5). Positions 89,478 x i: steps 0-15 (high) for i = 0-11, 16-31 for i = 12-23,
    // and the period starts again at i = 24.
    for (int i = 0; i < 26; i++) {
        const bool high = i <= 11 || i >= 24;
        EXPECT_EQ(out[i * 2], high ? 3810 : 0) << "sample " << i;
        EXPECT_EQ(out[i * 2 + 1], high ? 762 : 0) << "sample " << i;
    }
}

TEST_F(TobikSoundUnit, TheWaveChannelSmoothsItsOwnOutput) {
    PowerOn(0x44);
    for (int i = 0; i < 16; i++) {
        Write(static_cast<u8>(0x30 + i), static_cast<u8>((2 * i) << 4 | (2 * i + 1)) & 0xFF);
    }
    Write(0x1A, 0x80);
    Write(0x1C, 0x20); // level 32
    Write(0x1D, 2016 & 0xFF);
    Write(0x1E, 0x80 | (2016 >> 8));
    const std::vector<s16> out = Render(4);
    // Wave steps 0, 1, 2, 4 (89,478 units a sample) hold samples 0, 1, 2, 4:
    // (32 x 0 + 0) / 2 = 0, (32 x 8 + 0) / 2 = 128, (32 x 16 + 128) / 2 = 320, (32 x 32 + 320) / 2 = 672.
    EXPECT_EQ(Left(out), (std::vector<s16>{0, 128, 320, 672}));
}

TEST_F(TobikSoundUnit, NoiseLoopsBetweenItsLoopStartAndEnd) {
    mTables.noiseLoopStarts[0] = 1;
    TobikApu_SetTables(&mTables);
    TobikApu_SetNoiseLoopBounds(0, 4);
    PowerOn(0x88);
    Write(0x21, 0xF0);
    Write(0x22, 0x00);
    Write(0x23, 0x80);
    // Level 15 of width 0 is table entry 35 = 15; the waveform bytes 10, 20, 30, 40 count twice.
    const std::vector<s16> out = Render(9);
    EXPECT_EQ(Left(out), (std::vector<s16>{300, 600, 900, 1200, 600, 900, 1200, 600, 900}));
}

// A unit left mid-song by one session: the runtime's resets return it to what the next session finds, whose own reset
// then plays the noise over its whole waveform.
TEST_F(TobikSoundUnit, TheRuntimesResetsLeaveTheUnitAsASessionFindsIt) {
    TobikApu_SetNoiseLoopBounds(0, 1);
    PowerOn(0x88);
    Write(0x21, 0xF0);
    Write(0x23, 0x80);
    Queue(0x14, 0x80, 5);
    Render(8);
    Queue(0x19, 0x80, 0);
    ASSERT_TRUE(Lumo::StateRecords::IsStale("handheld sound unit"));

    Port::ResetRuntime();
    EXPECT_FALSE(Lumo::StateRecords::IsStale("handheld sound unit"));
    EXPECT_EQ(TobikMem_ReadIoRegister(0xFF26), 0x00) << "no override and no channel outlives the reset";

    TobikApu_SetTables(&mTables);
    TobikApu_Reset(mNoise.data());
    TobikApu_ResetChannels();
    PowerOn(0x88);
    Write(0x21, 0xF0);
    Write(0x22, 0x00);
    Write(0x23, 0x80);
    // Level 15 times twice each byte (kept to 8 bits): the first waveform's counting bytes, then its ones.
    std::vector<s16> expected;
    for (int i = 1; i <= 16; i++) {
        expected.push_back(static_cast<s16>(15 * ((20 * i) & 0xFF)));
    }
    expected.insert(expected.end(), {30, 30});
    EXPECT_EQ(Left(Render(18)), expected);
}

TEST_F(TobikSoundUnit, MixingDividesByTheVolumeAndClampsEachSide) {
    mTables.levels[15] = 255;
    TobikApu_SetTables(&mTables);
    PowerOn(0x33, 0x70);
    Write(0x11, 0x40);
    Write(0x12, 0xF0);
    Write(0x13, 0x00);
    Write(0x14, 0x84);
    Write(0x16, 0x40);
    Write(0x17, 0xF0);
    Write(0x18, 0x00);
    Write(0x19, 0x84);
    const std::vector<s16> out = Render(1);
    // Two squares at 255 x 127 = 32385 each: 64770 is clamped on the left, divided by 8 on the right.
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[1], 8096);
}

TEST_F(TobikSoundUnit, WritesWhilePoweredOffChangeNothing) {
    for (int reg = 0x10; reg <= 0x23; reg++) {
        Write(static_cast<u8>(reg), 0xFF);
    }
    const u8* regs = reinterpret_cast<const u8*>(&TobikApu::gState.regs);
    for (int reg = 0x10; reg <= 0x23; reg++) {
        EXPECT_EQ(regs[reg - 0x10], 0) << "register 0x" << std::hex << reg;
    }
    EXPECT_FALSE(gTobikApuSquare1.enabled);
    EXPECT_FALSE(gTobikApuNoise.enabled);
    Write(0x24, 0x77);
    EXPECT_EQ(regs[0x24 - 0x10], 0x77) << "NR50 is taken while powered off";
    for (const s16 sample : Render(32)) {
        ASSERT_EQ(sample, 0);
    }
}

TEST_F(TobikSoundUnit, ASquareTriggeredWithAZeroEnvelopeStaysSilent) {
    PowerOn();
    Write(0x11, 0x80);
    Write(0x12, 0x00);
    Write(0x13, 0x00);
    Write(0x14, 0x84);
    for (const s16 sample : Render(64)) {
        ASSERT_EQ(sample, 0);
    }
}

TEST_F(TobikSoundUnit, AZeroEnvelopeStopsAPlayingSquareWhichThenFadesOut) {
    PowerOn(0x22);
    Write(0x16, 0x40); // duty 1: high for the first 8 of 32 steps
    Write(0x17, 0xF0);
    Write(0x18, 0x00);
    Write(0x19, 0x80); // frequency 0: 2796 units a sample, so the first 8 steps last 187 samples
    Render(2);
    // Volume 0 that rises keeps the channel; falling, it stops it.
    Write(0x17, 0x08);
    EXPECT_TRUE(gTobikApuSquare2.enabled);
    Write(0x17, 0x00);
    EXPECT_FALSE(gTobikApuSquare2.enabled);
    const std::vector<s16> left = Left(Render(31));
    for (int i = 0; i < 31; i++) {
        EXPECT_EQ(left[i], (29 - std::min(i, 29)) * 127) << "sample " << i;
    }
}

TEST_F(TobikSoundUnit, AFallingSweepFrom1000Gives499) {
    PowerOn();
    Write(0x10, 0x19); // time 1, falling, shift 1
    Write(0x12, 0xF0);
    Write(0x13, 1000 & 0xFF);
    Write(0x14, 0x80 | (1000 >> 8));
    Render(399);
    EXPECT_EQ(gTobikApuSquare1.freq, 1000u);
    Render(1);
    EXPECT_EQ(gTobikApuSquare1.freq, 499u);
    EXPECT_EQ(gTobikApuSquare1.step, TobikApu_FreqToStep2x(499));
}

TEST_F(TobikSoundUnit, ARisingSweepPast2047StopsTheChannel) {
    PowerOn();
    Write(0x10, 0x11); // time 1, rising, shift 1
    Write(0x12, 0xF0);
    Write(0x13, 1500 & 0xFF);
    Write(0x14, 0x80 | (1500 >> 8));
    Render(400);
    EXPECT_EQ(gTobikApuSquare1.freq, 2047u);
    EXPECT_FALSE(gTobikApuSquare1.enabled);
}

TEST_F(TobikSoundUnit, TheLengthCounterStopsTheChannel) {
    PowerOn();
    // Each square: its length, envelope and trigger registers.
    const struct {
        u8 length, envelope, trigger;
        const TobikApuChannel& channel;
    } squares[] = {{0x11, 0x12, 0x14, gTobikApuSquare1}, {0x16, 0x17, 0x19, gTobikApuSquare2}};
    for (const auto& square : squares) {
        Write(square.length, 0x3F); // one length unit: 200 samples
        Write(square.envelope, 0xF0);
        Write(square.trigger, 0xC0);
        Render(199);
        EXPECT_TRUE(square.channel.enabled) << std::hex << int{square.length};
        Render(1);
        EXPECT_FALSE(square.channel.enabled) << std::hex << int{square.length};
    }
}

TEST_F(TobikSoundUnit, TheWaveSwitchTurnedOffStopsTheWaveChannel) {
    PowerOn();
    Write(0x1A, 0x80);
    Write(0x1C, 0x20);
    Write(0x1E, 0x80);
    ASSERT_TRUE(gTobikApuWave.enabled);
    Write(0x1A, 0x00);
    EXPECT_FALSE(gTobikApuWave.enabled);
}

TEST_F(TobikSoundUnit, TheNoiseEnvelopeTakesItsLevelHalfFromTheDirectionBit) {
    PowerOn();
    Write(0x21, 0x81); // volume 8, falling, one step every 800 samples
    Write(0x22, 0x08); // width 1
    Write(0x23, 0x80);
    EXPECT_EQ(gTobikApuNoise.targetLevel, 16 + 8) << "the trigger uses the width: entry 16 + 8 + 20";
    Render(800);
    EXPECT_EQ(gTobikApuNoise.envIndex, 7);
    EXPECT_EQ(gTobikApuNoise.targetLevel, 7) << "the envelope uses the direction bit: entry 0 + 7 + 20";
}

TEST_F(TobikSoundUnit, PoweringOffClearsTheRegistersAndStopsEveryChannel) {
    PowerOn();
    StartSquare2();
    Write(0x1A, 0x80);
    Write(0x1E, 0x80);
    Write(0x26, 0x00);
    const u8* regs = reinterpret_cast<const u8*>(&TobikApu::gState.regs);
    for (int reg = 0x10; reg <= 0x23; reg++) {
        EXPECT_EQ(regs[reg - 0x10], 0) << "register 0x" << std::hex << reg;
    }
    EXPECT_FALSE(gTobikApuSquare2.enabled);
    EXPECT_FALSE(gTobikApuWave.enabled);
    EXPECT_EQ(TobikMem_ReadIoRegister(0xFF26), 0);
}

TEST_F(TobikSoundUnit, WritesOfTimeZeroComeBeforeTheFirstSample) {
    Queue(0x26, 0x80, 0);
    Queue(0x24, 0x77, 0);
    Queue(0x25, 0x22, 0);
    Queue(0x16, 0x40, 0);
    Queue(0x17, 0xF0, 0);
    Queue(0x19, 0x80, 0);
    const std::vector<s16> out = Render(64);
    EXPECT_EQ(out[0], 30 * 127);
}

TEST_F(TobikSoundUnit, FewerWritesThanSamplesTakeOneSampleEach) {
    PowerOn(0x22);
    Write(0x16, 0x40);
    Write(0x17, 0xF0);
    Write(0x19, 0x80);
    Queue(0x24, 0x07, 1);
    Queue(0x24, 0x03, 1);
    Queue(0x24, 0x00, 1);
    const std::vector<s16> out = Render(8);
    // The right side, 3810 divided by 1, then 5, then 8.
    EXPECT_EQ(out[1], 3810);
    EXPECT_EQ(out[3], 762);
    EXPECT_EQ(out[5], 476);
    EXPECT_EQ(out[7], 476);
}

TEST_F(TobikSoundUnit, MoreWritesThanSamplesAreAllAppliedWhenDue) {
    PowerOn(0x22);
    Write(0x16, 0x40);
    Write(0x17, 0xF0);
    Write(0x19, 0x80);
    Queue(0x24, 0x07, 1);
    Queue(0x24, 0x03, 1);
    Queue(0x24, 0x00, 8893); // the first sample sits at 8892 of 17784
    const std::vector<s16> out = Render(2);
    EXPECT_EQ(out[1], 762);
    EXPECT_EQ(out[3], 476);
}

TEST_F(TobikSoundUnit, TimesSitOnTheRenderersScaleOf17784AFrame) {
    // The CPU core stamps the end of a handheld frame 17,248; on the renderer's scale of 17,784 that is sample 775 of
    // 800 (776 x 17784 / 800 = 17251.4), not the last sample.
    PowerOn(0x22);
    Write(0x16, 0x80);
    Write(0x17, 0xF0);
    Write(0x19, 0x80);
    Queue(0x24, 0x73, 17248);
    const std::vector<s16> out = Render(800);
    EXPECT_EQ(out[774 * 2 + 1], 3810);
    EXPECT_EQ(out[775 * 2 + 1], 762);
}

TEST_F(TobikSoundUnit, AWriteThatRunsBackInTimeStartsTheNextFrame) {
    PowerOn(0x22);
    Queue(0x24, 0x77, 10);
    Queue(0x24, 0x73, 200);
    Queue(0x24, 0x71, 50); // the next frame
    Render(4);
    EXPECT_EQ(TobikApu::gState.regs.rightVolume, 3);
    Render(4);
    EXPECT_EQ(TobikApu::gState.regs.rightVolume, 1);
}

TEST_F(TobikSoundUnit, WithoutAnOlderFirstWriteTheWholeQueueIsOneFrame) {
    PowerOn(0x22);
    Queue(0x24, 0x77, 100);
    Queue(0x24, 0x73, 200);
    Queue(0x24, 0x71, 50);
    Render(4);
    EXPECT_EQ(TobikApu::gState.regs.rightVolume, 1);
}

TEST_F(TobikSoundUnit, AFullQueueDropsFurtherWritesWithALogLine) {
    Fakes::LogCapture log;
    PowerOn();
    for (int i = 0; i < TOBIK_APU_QUEUE_SIZE; i++) {
        Queue(0x24, 0x77, 0);
    }
    Queue(0x19, 0x80, 0);
    EXPECT_EQ(TobikMem_ReadIoRegister(0xFF26) & 0x02, 0) << "a dropped trigger does not read as on";
    Render(800);
    EXPECT_FALSE(gTobikApuSquare2.enabled);
    EXPECT_NE(log.Text().find("1 register writes did not fit"), std::string::npos) << log.Text();
}

TEST_F(TobikSoundUnit, Nr52ReadsQueuedTriggersAndStopsBeforeTheRender) {
    PowerOn();
    Queue(0x19, 0x80, 0);
    EXPECT_EQ(TobikMem_ReadIoRegister(0xFF26), 0x82);
    Render(8);
    EXPECT_EQ(TobikMem_ReadIoRegister(0xFF26), 0x82) << "now the channel plays";
    Queue(0x26, 0x8D, 0);
    EXPECT_EQ(TobikMem_ReadIoRegister(0xFF26), 0x80) << "bit 1 clear in the write reads square 2 off";
    Render(8);
    Queue(0x26, 0x00, 0);
    EXPECT_EQ(TobikMem_ReadIoRegister(0xFF26), 0x80) << "power off reads every channel off";
}

TEST_F(TobikSoundUnit, NoiseReadsStayInsideTheWaveformData) {
    // Waveform data followed by bytes that would show: with the loop bounds and the loop-start table out of
    // range, every byte read is still one of the last waveform's.
    std::vector<u8> guarded(TOBIK_APU_NOISE_BYTES + 65536, 0xFF);
    std::fill_n(guarded.begin(), TOBIK_APU_NOISE_BYTES, 1);
    TobikApu_Reset(guarded.data());
    for (s32& start : mTables.noiseLoopStarts) {
        start = 100000;
    }
    mTables.noiseRates[7] = 1.0e12f;
    TobikApu_SetTables(&mTables);
    TobikApu_SetNoiseLoopBounds(-5, 1 << 20);
    PowerOn(0x88);
    Write(0x21, 0xF0);
    Write(0x22, 0xFF); // shift 15, width 1, ratio 7: the last waveform at the highest rate
    Write(0x23, 0x80);
    for (const s16 sample : Left(Render(2000))) {
        ASSERT_EQ(sample, 2 * 31);
    }
}

// A buffer is rendered a channel at a time over each stretch between two writes; the samples must be those of
// the four channels stepped together, one sample at a time, with every channel busy (sweep, envelopes, the wave's
// start fade, the noise glide and its level pacing) and the stretch crossing those events.
TEST_F(TobikSoundUnit, AStretchRenderedAChannelAtATimeMatchesSampleBySample) {
    TobikApu_SetNoiseLoopBounds(3, 700);
    PowerOn();
    Write(0x10, 0x11);
    Write(0x11, 0x40);
    Write(0x12, 0xA1);
    Write(0x13, 0x20);
    Write(0x14, 0xC5);
    StartSquare2();
    Write(0x17, 0x3A);
    Write(0x19, 0x87);
    for (int i = 0; i < 16; i++) {
        Write(static_cast<u8>(0x30 + i), static_cast<u8>(i * 0x23 + 0x51));
    }
    Write(0x1A, 0x80);
    Write(0x1C, 0x40);
    Write(0x1D, 0x80);
    Write(0x1E, 0x86);
    Write(0x21, 0x6F);
    Write(0x22, 0x51);
    Write(0x23, 0x80);
    Render(40);
    Write(0x22, 0x13); // a glide toward a new noise rate
    Write(0x1D, 0x40);
    Write(0x1E, 0x87); // the wave fades its note out before the new one

    constexpr int kSamples = 2500;
    const TobikApuChannel start[4] = {gTobikApuSquare1, gTobikApuSquare2, gTobikApuWave, gTobikApuNoise};
    const u32 startCounter = TobikApu::gState.sampleCounter;
    std::vector<u32> together;
    for (int i = 0; i < kSamples; i++) {
        together.push_back(TobikApu_UpdateSquare1Channel());
        together.push_back(TobikApu_UpdateSquare2Channel());
        together.push_back(TobikApu_UpdateWaveChannel());
        together.push_back(TobikApu_UpdateNoiseChannel());
    }
    const TobikApuChannel end[4] = {gTobikApuSquare1, gTobikApuSquare2, gTobikApuWave, gTobikApuNoise};
    const u32 endCounter = TobikApu::gState.sampleCounter;

    gTobikApuSquare1 = start[0];
    gTobikApuSquare2 = start[1];
    gTobikApuWave = start[2];
    gTobikApuNoise = start[3];
    TobikApu::gState.sampleCounter = startCounter;
    std::vector<u32> channels[4];
    for (auto& channel : channels) {
        channel.resize(kSamples);
    }
    TobikApu_RenderChannelSpan(kSamples, channels[0].data(), channels[1].data(), channels[2].data(),
                               channels[3].data());
    int differing = 0;
    for (int i = 0; i < kSamples; i++) {
        for (int c = 0; c < 4; c++) {
            differing += channels[c][i] != together[i * 4 + c];
        }
    }
    EXPECT_EQ(differing, 0);
    int silent = 0;
    for (int c = 0; c < 4; c++) {
        silent += std::all_of(channels[c].begin(), channels[c].end(), [](u32 v) { return v == 0; });
    }
    EXPECT_EQ(silent, 0) << "every channel plays in the stretch";
    EXPECT_EQ(std::memcmp(&gTobikApuSquare1, &end[0], sizeof(TobikApuChannel)), 0);
    EXPECT_EQ(std::memcmp(&gTobikApuSquare2, &end[1], sizeof(TobikApuChannel)), 0);
    EXPECT_EQ(std::memcmp(&gTobikApuWave, &end[2], sizeof(TobikApuChannel)), 0);
    EXPECT_EQ(std::memcmp(&gTobikApuNoise, &end[3], sizeof(TobikApuChannel)), 0);
    EXPECT_EQ(TobikApu::gState.sampleCounter, endCounter);
}

TEST_F(TobikSoundUnit, AHandheldProgramsWritesReachTheUnitThroughTheCore) {
    using namespace Fakes::Tobik;
    TobikCoreSeams seams;
    TobikApu_AttachToCore(&seams);
    Port_TobikCoreSetSeams(seams);
    // The core's reset queues power off, power on, NR50 and NR51; the program starts square 2 and spins.
    const std::vector<u8> rom = MakeRom({
        Op::LD_A_N,
        0x40,
        Op::LDH_N_A,
        0x16, //
        Op::LD_A_N,
        0xF0,
        Op::LDH_N_A,
        0x17, //
        Op::LD_A_N,
        0x80,
        Op::LDH_N_A,
        0x19, //
        Op::LDH_A_N,
        0x26,
        Op::LD_B_A, // NR52 as the program sees it
        Op::JR,
        0xFE,
    });
    auto block = std::make_unique<TobikEmuMemory>();
    Port_TobikCoreReset(block->addressSpace, rom.data(), static_cast<u32>(rom.size()), nullptr, 0);
    u16 pc = 0x100;
    ASSERT_EQ(Port_TobikCoreRun(&pc, 0), kTobikRunFrame);
    // Bit 7 is the unit's own power bit, which the reset's power-on sets only when it is rendered.
    EXPECT_EQ(Port_TobikCoreState().b, 0x72) << "the queued trigger reads as on before any render";
    // The reset's writes (times 0-48) and the program's (earlier times again) are two frames.
    Render(800);
    EXPECT_FALSE(gTobikApuSquare2.enabled);
    const std::vector<s16> out = Render(800);
    // Sample 50, in the high part of the first period on both sides.
    EXPECT_EQ(out[100], 30 * 127);
    EXPECT_EQ(out[101], 30 * 127);
    Port_TobikCoreSetSeams(TobikCoreSeams{});
}

} // namespace
