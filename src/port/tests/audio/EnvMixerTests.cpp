/*
 * Checks the envelope mixer, which scales the 184 samples at kMain by a volume ramp and a dry or
 * wet amount and adds them to the output buffers. SetUp fills the input with a constant, Volumes
 * queues the register writes, and the mixer command that follows reads them when its init flag is
 * set. Without that flag it continues from an EnvState, which is how a ramp crosses sub-frames.
 * Expected values come from Ramp for simple slopes and from the same integer arithmetic written
 * out in the randomized tests.
 */
#include "port/tests/audio/AcmdFixture.h"

#include <algorithm>
#include <random>

namespace {

using namespace AcmdTesting;
using Port::AudioHle::EnvState;
using Port::AudioHle::kDryLeft;
using Port::AudioHle::kDryRight;
using Port::AudioHle::kMain;
using Port::AudioHle::kWetLeft;
using Port::AudioHle::kWetRight;

// Half of full scale, so an output sample is half the gain, rounded down: gain 1000 gives 500.
constexpr int16_t kInput = 16384;

// The input is written after the base SetUp; tests that need other samples overwrite kMain
// themselves.
class EnvMixer : public AcmdTest {
protected:
    void SetUp() override {
        AcmdTest::SetUp();
        PutSamples(kMain, std::vector<int16_t>(184, kInput));
    }

    // The three volume commands the synthesizer writes before an envelope mixer with its init flag.
    static void Volumes(AcmdList& list, int16_t leftStart, int16_t leftTarget, int32_t leftRate, int16_t rightTarget,
                        int32_t rightRate, int16_t dry, int16_t wet) {
        // The uint16_t casts stop a negative volume from sign-extending into the flag and opcode
        // bits: -32768 must contribute 0x8000, not 0xFFFF8000.
        list.Add(A_SETVOL << 24 | static_cast<uint16_t>(leftTarget), static_cast<uint32_t>(leftRate));
        // Dry goes in the high half of the second word and wet in the low half. The right start
        // volume is not set here; it travels in the low 16 bits of the mixer command.
        list.Add(A_SETVOL << 24 | (A_VOL | A_LEFT) << 16 | static_cast<uint16_t>(leftStart),
                 static_cast<uint32_t>(static_cast<uint16_t>(dry)) << 16 | static_cast<uint16_t>(wet));
        list.Add(A_SETVOL << 24 | A_VOL << 16 | static_cast<uint16_t>(rightTarget), static_cast<uint32_t>(rightRate));
    }

    // Dry left when the left volume is lv and dry is 0x7FFF: the gain is lv itself.
    static std::vector<int16_t> Ramp(int first, int step, int target) {
        std::vector<int16_t> out;
        int v = first;
        for (int k = 0; k < 184; k++) {
            // The step comes before the output, so `first` itself is never heard: Ramp(0, 1, 100)
            // starts at volume 1 and stays at 100 from index 99 on.
            v = step > 0 ? std::min(v + step, target) : std::max(v + step, target);
            out.push_back(static_cast<int16_t>((v * kInput) >> 15));
        }
        return out;
    }

    // Passed by address to the mixer command, which writes its progress here and reads it back
    // when run without the init flag.
    EnvState mState{};
};

TEST_F(EnvMixer, InitWithoutStateUsesTheVolumeRegisters) {
    AcmdList list;
    Volumes(list, 1000, 1000, 0, 0, 0, 0x7FFF, 0x7FFF);
    list.Add(A_ENVMIXER << 24 | A_INIT << 16 | 2000, 0);
    list.Run();
    EXPECT_EQ(Samples(kDryLeft, 184), std::vector<int16_t>(184, 500));
    EXPECT_EQ(Samples(kWetLeft, 184), std::vector<int16_t>(184, 500));
    // The right side starts from the command's own value; with a zero step it snaps down to its target only when
    // it lies below it, so 2000 stays.
    EXPECT_EQ(Samples(kDryRight, 184), std::vector<int16_t>(184, 1000));
    EXPECT_EQ(Samples(kWetRight, 184), std::vector<int16_t>(184, 1000));
}

TEST_F(EnvMixer, RampWithAPositiveStepStopsAtItsTarget) {
    AcmdList list;
    // Rate 8 << 16: one volume step a sample.
    Volumes(list, 0, 100, 8 << 16, 0, 0, 0x7FFF, 0);
    list.Add(A_ENVMIXER << 24 | A_INIT << 16, 0);
    list.Run();
    // Volume is held with 16 fraction bits and the rate is divided by 8, so 8 << 16 becomes a step
    // of 1 << 16.
    EXPECT_EQ(Samples(kDryLeft, 184), Ramp(0, 1, 100));
    EXPECT_EQ(Samples(kWetLeft, 184), std::vector<int16_t>(184, 0)) << "no wet amount";
}

TEST_F(EnvMixer, RampWithANegativeStepStopsAtItsTarget) {
    AcmdList list;
    Volumes(list, 300, 200, -(8 << 16), 0, 0, 0x7FFF, 0);
    list.Add(A_ENVMIXER << 24 | A_INIT << 16, 0);
    list.Run();
    EXPECT_EQ(Samples(kDryLeft, 184), Ramp(300, -1, 200));
}

TEST_F(EnvMixer, ZeroStepSnapsAValueBelowItsTargetOntoIt) {
    AcmdList list;
    Volumes(list, 10, 3000, 0, 0, 0, 0x7FFF, 0);
    list.Add(A_ENVMIXER << 24 | A_INIT << 16, 0);
    list.Run();
    // A zero step takes the same path as a downward one: a value at or below the target counts as
    // arrived, so 10 jumps to 3000 at the first sample.
    EXPECT_EQ(Samples(kDryLeft, 184), std::vector<int16_t>(184, 1500));
}

TEST_F(EnvMixer, StateCarriesTheRampIntoTheNextSubFrame) {
    AcmdList first;
    Volumes(first, 0, 1000, 8 << 16, 0, 0, 0x7FFF, 0);
    first.AddAddress(A_ENVMIXER << 24 | A_INIT << 16, &mState);
    first.Run();
    // The value and step keep their 16 fraction bits, while the target is stored as a plain
    // integer.
    EXPECT_EQ(mState.value0, 184 << 16);
    EXPECT_EQ(mState.step0, 1 << 16);
    EXPECT_EQ(mState.target0, 1000);
    EXPECT_EQ(mState.dry, 0x7FFF);
    EXPECT_EQ(mState.wet, 0);

    AcmdList clear;
    // The mixer adds to what its output buffers hold, so without this clear the second result
    // would include the first. 736 bytes are two buffers of 184 samples.
    clear.Clear(Port::AudioHle::kDryLeft - kBase, 736);
    clear.Run();
    AcmdList next;
    // Registers changed in between do not matter without the init flag.
    Volumes(next, 0, 0, 0, 0, 0, 0, 0);
    next.AddAddress(A_ENVMIXER << 24, &mState);
    next.Run();
    EXPECT_EQ(Samples(kDryLeft, 184), Ramp(184, 1, 1000));
    EXPECT_EQ(mState.value0, 368 << 16);
}

TEST_F(EnvMixer, GainIsCappedBelowOne) {
    // -32768 x -32768 would be a gain of 32768.
    AcmdList list;
    // The cap brings the gain to 32767, and 32767 * 16384 >> 15 is 16383; uncapped it would give
    // 16384.
    Volumes(list, -32768, -32768, 0, 0, 0, -32768, 0);
    list.Add(A_ENVMIXER << 24 | A_INIT << 16, 0);
    list.Run();
    EXPECT_EQ(Samples(kDryLeft, 184), std::vector<int16_t>(184, 16383));
}

TEST_F(EnvMixer, MixSaturates) {
    PutSamples(kMain, std::vector<int16_t>(184, 32767));
    PutSamples(kDryLeft, std::vector<int16_t>(184, 30000));
    AcmdList list;
    Volumes(list, 32767, 32767, 0, 0, 0, 0x7FFF, 0);
    list.Add(A_ENVMIXER << 24 | A_INIT << 16, 0);
    list.Run();
    // The gain is 32766, so the mix adds 32765 to 30000 and the sum is clamped.
    EXPECT_EQ(Samples(kDryLeft, 184), std::vector<int16_t>(184, 32767));
}

TEST_F(EnvMixer, MostNegativeVolumeOnTheMostNegativeSampleMixesExactly) {
    // Volume -32768 at dry 32767 is the gain -32767; on the sample -32768 the product shifted is 32767, the largest
    // one a mix can add.
    PutSamples(kMain, std::vector<int16_t>(184, -32768));
    // Starting at -100 keeps the sum below the clamp; from 0 an exact 32767 could not be told from
    // a saturated one.
    PutSamples(kDryLeft, std::vector<int16_t>(184, -100));
    AcmdList list;
    Volumes(list, -32768, -32768, 0, 0, 0, 0x7FFF, 0);
    list.Add(A_ENVMIXER << 24 | A_INIT << 16, 0);
    list.Run();
    EXPECT_EQ(Samples(kDryLeft, 184), std::vector<int16_t>(184, 32667));
}

TEST_F(EnvMixer, SteadyVolumesMixEverySampleByTheRule) {
    // A fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 random(36);
    std::uniform_int_distribution<int> any(-32768, 32767);
    for (int round = 0; round < 20; round++) {
        std::vector<int16_t> in(184);
        std::vector<int16_t> before(184);
        for (int k = 0; k < 184; k++) {
            in[k] = static_cast<int16_t>(any(random));
            before[k] = static_cast<int16_t>(any(random));
        }
        const auto left = static_cast<int16_t>(any(random));
        const auto dry = static_cast<int16_t>(any(random));
        PutSamples(kMain, in);
        PutSamples(kDryLeft, before);
        AcmdList list;
        // Start equals target and the rate is zero, so the volume holds still and only the gain
        // and mix arithmetic is tested.
        Volumes(list, left, left, 0, 0, 0, dry, 0);
        list.Add(A_ENVMIXER << 24 | A_INIT << 16, 0);
        list.Run();
        // The gain is rounded to nearest by adding 0x4000, whereas the mix below only shifts and
        // so rounds down.
        const int32_t gain = std::min((left * dry + 0x4000) >> 15, 0x7FFF);
        std::vector<int16_t> expected;
        for (int k = 0; k < 184; k++) {
            expected.push_back(static_cast<int16_t>(std::clamp(before[k] + ((gain * in[k]) >> 15), -32768, 32767)));
        }
        EXPECT_EQ(Samples(kDryLeft, 184), expected) << "volume " << left << " dry " << dry;
    }
}

TEST_F(EnvMixer, RampsOfEveryDirectionAndSizeFollowTheRuleSampleBySample) {
    std::mt19937 random(36);
    std::uniform_int_distribution<int> volume(-32768, 32767);
    std::uniform_int_distribution<int> rate(-(1 << 21), 1 << 21);
    for (int round = 0; round < 40; round++) {
        const auto start = static_cast<int16_t>(volume(random));
        const auto target = static_cast<int16_t>(volume(random));
        // Some ramps arrive within the sub-frame, some do not, some start beyond their target.
        const int32_t ramp = round % 4 == 0 ? rate(random) * 64 : rate(random);
        PutSamples(kDryLeft, std::vector<int16_t>(184, 0));
        AcmdList list;
        Volumes(list, start, target, ramp, 0, 0, 0x7FFF, 0);
        list.AddAddress(A_ENVMIXER << 24 | A_INIT << 16, &mState);
        list.Run();

        // 64 bits are needed because a step can overshoot before it is clamped: a target of 32767
        // << 16 plus a step of 1 << 24 no longer fits in 32.
        int64_t v = int64_t{start} << 16;
        // Division truncates towards zero, so rates from -7 to 7 give a zero step.
        int64_t step = ramp / 8;
        const int64_t end = int64_t{target} << 16;
        std::vector<int16_t> expected;
        for (int k = 0; k < 184; k++) {
            v += step;
            // A start already beyond the target meets this test at the first sample and snaps to
            // it. Arrival also zeroes the step, and the saved state must show that.
            if (step > 0 ? v >= end : v <= end) {
                v = end;
                step = 0;
            }
            const int32_t gain = std::min((static_cast<int32_t>(v >> 16) * 0x7FFF + 0x4000) >> 15, 0x7FFF);
            expected.push_back(static_cast<int16_t>(std::clamp((gain * kInput) >> 15, -32768, 32767)));
        }
        EXPECT_EQ(Samples(kDryLeft, 184), expected) << "from " << start << " to " << target << " rate " << ramp;
        EXPECT_EQ(mState.value0, static_cast<int32_t>(v)) << "from " << start << " to " << target << " rate " << ramp;
        EXPECT_EQ(mState.step0, step) << "from " << start << " to " << target << " rate " << ramp;
    }
}

} // namespace
