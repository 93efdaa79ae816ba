/*
 * Queues register writes to the sound unit, renders, and checks the samples that land in the cry
 * ring. A queued write changes the sound only at the next rendering, so the tests set up a whole
 * note first and then render. The unit's own registers are in D_800FD7E8, while
 * TobikAudio_GetRegisterValue reads a shadow of what was queued, and the two can differ. The
 * module's state is global, so it is reset around each test, and also within a test that compares
 * several runs.
 */
#include "fakes/ByteVectors.h"
#include "fakes/GameStorageFixture.h"
#include "fakes/StderrCapture.h"

#include "game/audio/cries/tobik_audio_render.h"
#include "game/audio/synth/n_libaudio.h"
#include "game/runtime/rom_device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// Fifteen volume steps of 2048 make 30720; shifted right by 5 that is 960, and times 8 it is 7680.
constexpr s16 kFullPulse = (30720 >> 5) * 8; // volume 15, master volume 7

void Write(u32 reg, u8 value) {
    TobikAudio_QueueRegisterWrite(reg, value, 0);
}

// Power on, pulse 1 routed, master volume 7, then pulse 1 at 11-bit frequency f with the duty and envelope given.
void StartPulse1(u8 duty, u8 envelope, u32 f) {
    Write(0xFF26, 0x80);
    Write(0xFF25, 0x01);
    Write(0xFF24, 0x77);
    Write(0xFF10, 0x08);
    Write(0xFF11, static_cast<u8>(duty << 6));
    Write(0xFF12, envelope);
    Write(0xFF13, static_cast<u8>(f & 0xFF));
    // Bit 7 starts the note, so this write comes after the duty, envelope and low frequency byte.
    // Frequency 1000 is 0x3E8: 0xE8 goes to 0xFF13 and 0x83 here.
    Write(0xFF14, static_cast<u8>(0x80 | (f >> 8)));
}

class SoundUnit : public ::testing::Test {
protected:
    // The power register as the unit keeps it, with a status bit for each channel that sounds.
    static u8 PowerRegister() { return gTobikAudioRender.D_800FD7E8[0xFF26 - TOBIK_REG_FIRST].value; }

    void SetUp() override {
        TobikAudioRender_ResetModule();
        gTobikAudioRender.D_800FDED0 = 0;
        TobikAudio_Reset(32000, 0, 0);
    }
    void TearDown() override {
        TobikAudioRender_ResetModule();
        gTobikAudioRender.D_800FDED0 = 0;
    }

    // The next `count` rendered samples (each sits twice in the cry ring), frame by frame as the audio manager asks.
    static std::vector<s16> Render(size_t count) {
        std::vector<s16> samples;
        while (samples.size() < count) {
            s32 at = gTobikAudioRender.D_800FDED4;
            TobikAudio_RenderSamples(534);
            // Walks from the old write position to the new one, wrapping at the ring's end. A
            // rendering that filled exactly one ring would look as if it had written nothing.
            while (at != gTobikAudioRender.D_800FDED4) {
                samples.push_back(D_800B41EC[at]);
                EXPECT_EQ(D_800B41EC[at + 1], D_800B41EC[at]);
                at = (at + 2) % TOBIK_CRY_RING;
            }
            // The synthesizer reads as fast as the unit writes.
            gTobikAudioRender.D_800FDED0 = gTobikAudioRender.D_800FDED4;
        }
        // Samples beyond the count are dropped although the unit has moved past them, so a second
        // call does not continue exactly where the first result ended.
        samples.resize(count);
        return samples;
    }
};

struct DutyCase {
    u8 duty;
    // The share of a period in which the wave is above zero.
    double high;
};

TEST_F(SoundUnit, SquareWaveHasTheRightPeriodAndDuty) {
    const DutyCase cases[] = {{0, 0.125}, {1, 0.25}, {2, 0.5}, {3, 0.75}};
    for (const DutyCase& c : cases) {
        // Starts each duty from a fresh unit, so that no phase or register carries over from the
        // one before.
        SetUp();
        // 2048 - f = 1024: 128 Hz, 125 samples at the render rate of 16 kHz.
        StartPulse1(c.duty, 0xF0, 1024);
        const auto samples = Render(3000);
        std::vector<size_t> rises;
        for (size_t i = 1; i < samples.size(); i++) {
            ASSERT_EQ(std::abs(samples[i]), kFullPulse) << "duty " << int(c.duty) << " at " << i;
            if (samples[i - 1] < 0 && samples[i] > 0) {
                rises.push_back(i);
            }
        }
        ASSERT_GE(rises.size(), 20u);
        // Averages over whole periods, from the first rise to the last. 3000 samples hold 24
        // periods of 125, hence the demand for at least 20 rises.
        const double period = static_cast<double>(rises.back() - rises.front()) / static_cast<double>(rises.size() - 1);
        EXPECT_NEAR(period, 125.0, 0.1) << "duty " << int(c.duty);
        size_t high = 0;
        // Counting between two rises covers whole periods only, so the cut-off ones at either end
        // cannot shift the share.
        for (size_t i = rises.front(); i < rises.back(); i++) {
            high += samples[i] > 0 ? 1 : 0;
        }
        EXPECT_NEAR(static_cast<double>(high) / static_cast<double>(rises.back() - rises.front()), c.high, 0.01)
            << "duty " << int(c.duty);
    }
}

TEST_F(SoundUnit, EnvelopeOfEightIsOffAndNineRises) {
    StartPulse1(2, 0x08, 1024);
    for (const s16 s : Render(600)) {
        ASSERT_EQ(s, 0);
    }
    EXPECT_EQ(PowerRegister() & 1, 0) << "pulse 1 reports itself off";
    SetUp();
    // Volume 0, rising one step (2048) every 1/64 s (250 samples).
    StartPulse1(2, 0x09, 1024);
    const auto samples = Render(1300);
    EXPECT_EQ(PowerRegister() & 1, 1) << "pulse 1 reports itself on";
    auto loudest = [&](size_t from, size_t to) {
        int peak = 0;
        for (size_t i = from; i < to; i++) {
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        }
        return peak;
    };
    // The windows stay ten samples clear of the steps at 250, 500, 1000 and 1250. One step gives
    // 64 * 8 = 512, four give 256 * 8 = 2048.
    EXPECT_EQ(loudest(0, 240), 0);
    EXPECT_EQ(loudest(260, 490), (2048 >> 5) * 8);
    EXPECT_EQ(loudest(1010, 1240), (4 * 2048 >> 5) * 8);
}

TEST_F(SoundUnit, HighestFrequencyFallsBackToTheShortestPhases) {
    StartPulse1(2, 0xF0, 0x7FF);
    const auto samples = Render(100);
    // With 2048 - f = 1 the true pitch lies far above what 16 kHz can carry, so the wave is
    // expected to flip at every sample.
    for (size_t i = 2; i < samples.size(); i++) {
        ASSERT_EQ(samples[i], -samples[i - 1]) << "at " << i;
    }
}

TEST_F(SoundUnit, WritesOfAFrameTakeEffectTogetherBeforeTheNextRendering) {
    StartPulse1(2, 0xF0, 1024);
    Render(300);
    Write(0xFF25, 0x00);
    // Unrouting the channel must silence this rendering from its very first sample, with no rest
    // of the old note.
    const auto samples = Render(300);
    for (const s16 s : samples) {
        ASSERT_EQ(s, 0);
    }
    EXPECT_EQ(TobikAudio_GetRegisterValue(0xFF25), 0);
    EXPECT_EQ(TobikAudio_GetRegisterValue(0x25), 0) << "registers are read by their low byte";
}

TEST_F(SoundUnit, PowerOffIsSilence) {
    StartPulse1(2, 0xF0, 1024);
    Write(0xFF26, 0x00);
    for (const s16 s : Render(300)) {
        ASSERT_EQ(s, 0);
    }
}

TEST_F(SoundUnit, LengthCounterEndsTheNote) {
    Write(0xFF26, 0x80);
    Write(0xFF25, 0x01);
    Write(0xFF24, 0x77);
    Write(0xFF11, 0x80 | 0x30); // length 64 - 48 = 16 steps of 1/256 s: 1000 samples
    Write(0xFF12, 0xF0);
    Write(0xFF13, 0x00);
    // 0xC4 starts the note (0x80), turns the length counter on (0x40) and gives the high frequency
    // bits (4). The samples at 990 and 1010 then lie on either side of the end at 1000.
    Write(0xFF14, 0xC4);
    const auto samples = Render(1200);
    EXPECT_NE(samples[990], 0);
    EXPECT_EQ(samples[1010], 0);
    EXPECT_EQ(TobikAudio_GetRegisterValue(0xFF26) & 1, 0) << "the shadow keeps what was queued";
    EXPECT_EQ(gTobikAudioRender.D_800FD7E8[0xFF26 - TOBIK_REG_FIRST].value & 1, 0) << "status bit cleared";
}

TEST_F(SoundUnit, EchoMixesInTheSampleTwiceTheDelayEarlier) {
    StartPulse1(3, 0xF0, 1000);
    const auto dry = Render(3600);
    SetUp();
    TobikAudio_Reset(32000, 120, 1600);
    StartPulse1(3, 0xF0, 1000);
    const auto wet = Render(3600);
    for (size_t i = 0; i < wet.size(); i++) {
        // The old sample comes from the wet signal, so echoes feed further echoes. Before 3200 it
        // is 0, and 7680 becomes 7680 - 3600 = 4080; later 7680 with an old 4080 becomes 7680 -
        // 1688 = 5992.
        const int old = i >= 3200 ? wet[i - 3200] : 0;
        ASSERT_EQ(wet[i], static_cast<s16>(dry[i] + (((old - dry[i]) * 120) >> 8))) << "at " << i;
    }
}

TEST_F(SoundUnit, FrameQueueingMoreWritesThanTheRingHoldsKeepsTheFirstOnes) {
    Fakes::StderrCapture err;
    StartPulse1(2, 0xF0, 1024);
    // The note took 8 writes, so of the 199 that fit, 191 come from this loop, with the values 0
    // to 190. The register belongs to another channel and leaves the pulse alone.
    for (int i = 0; i < 300; i++) {
        Write(0xFF1C, static_cast<u8>(i));
    }
    const auto samples = Render(200);
    EXPECT_EQ(std::abs(samples[10]), kFullPulse) << "the note queued first plays";
    EXPECT_EQ(err.Count("[audio] sound unit: 199 register writes queued in one frame; dropping the rest\n"), 1u);
    EXPECT_EQ(gTobikAudioRender.D_800FD7E8[0xFF1C - TOBIK_REG_FIRST].value, 190) << "the last write that fitted";
    EXPECT_EQ(TobikAudio_GetRegisterValue(0xFF1C), 190) << "dropped writes never reach the shadow either";
    // The next frame has room again.
    Write(0xFF1C, 7);
    Render(10);
    EXPECT_EQ(gTobikAudioRender.D_800FD7E8[0xFF1C - TOBIK_REG_FIRST].value, 7);
}

class NoiseChannel : public StorageTesting::StorageTest {};

TEST_F(NoiseChannel, PlaysItsSampleFromTheRomAtTheEnvelopeVolume) {
    // Sample 0: 32 big-endian samples 0, 100, 200, ... at ROM 0x1000.
    for (int i = 0; i < 32; i++) {
        Fakes::PutBe16(mRom, 0x1000 + 2 * i, static_cast<u16>(i * 100));
    }
    LoadRom();
    std::vector<s16> samples;
    RunGame([&] {
        TobikAudioRender_ResetModule();
        Rom_InitDevice(0);
        TobikAudio_Reset(32000, 0, 0);
        // The value 0x23 written to 0xFF22 below picks this entry, its low digit the row and its
        // high digit the column. Sample 0 at ratio 1.0 is played one ROM sample per rendered
        // sample.
        gTobikAudioRender.tobikNoiseTable[3][2] = {0, 1.0f};
        // The ROM address and the size in bytes: 32 samples of 2 bytes.
        D_800B41E4[0] = {0x1000, 64};
        TobikAudio_QueueRegisterWrite(0xFF26, 0x80, 0);
        TobikAudio_QueueRegisterWrite(0xFF25, 0x08, 0);
        TobikAudio_QueueRegisterWrite(0xFF24, 0x77, 0);
        TobikAudio_QueueRegisterWrite(0xFF21, 0xF0, 0);
        TobikAudio_QueueRegisterWrite(0xFF22, 0x23, 0); // row 3, column 2, narrow
        TobikAudio_QueueRegisterWrite(0xFF23, 0x80, 0);
        TobikAudio_RenderSamples(80);
        // Each rendered sample sits twice in the ring, so 40 entries give 20 samples.
        for (int i = 0; i < 40; i += 2) {
            samples.push_back(D_800B41EC[i]);
        }
        TobikAudioRender_ResetModule();
    });
    for (size_t i = 0; i < samples.size(); i++) {
        // The low five bits are lost before the master volume multiplies: for i = 10, 1000 * 0.75
        // = 750, shifted right by 5 is 23, and times 8 is 184.
        const int expected = (static_cast<int>(static_cast<f32>(i * 100) * 0.75f) >> 5) * 8;
        EXPECT_EQ(samples[i], expected) << "at " << i;
    }
}

} // namespace
