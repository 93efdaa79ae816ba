/*
 * Feeds ramps through StreamConverter and checks gain, speed and the joins between buffers.
 * Convert appends to its output vector and the converter keeps its position between calls, so one
 * converter has to serve a whole stream. A ramp makes a lost, repeated or misplaced frame visible
 * as a wrong step.
 */
#include "port/audio/stream_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using Port::AudioOut::StreamConverter;

// Interleaved stereo: count frames give 2 x count values, the right channel being the left one
// negated.
std::vector<int16_t> Ramp(int first, int count) {
    std::vector<int16_t> frames;
    for (int i = 0; i < count; i++) {
        frames.push_back(static_cast<int16_t>(first + i));
        frames.push_back(static_cast<int16_t>(-(first + i)));
    }
    return frames;
}

TEST(StreamConvert, NormalSpeedPassesTheSamplesUnchanged) {
    StreamConverter converter;
    std::vector<int16_t> out;
    const auto a = Ramp(0, 100);
    const auto b = Ramp(100, 100);
    converter.Convert(a.data(), 100, out);
    converter.Convert(b.data(), 100, out);
    EXPECT_EQ(out, Ramp(0, 200));
}

struct GainCase {
    float gain;
    int16_t in;
    int16_t out;
};

// 2.0 x 20000 = 40000 is held at 32767 and does not wrap to a negative sample.
TEST(StreamConvert, GainSaturates) {
    const GainCase cases[] = {{0.25f, 1000, 250}, {2.0f, 20000, 32767}, {2.0f, -20000, -32768}, {0.0f, 123, 0}};
    for (const GainCase& c : cases) {
        StreamConverter converter;
        converter.SetGain(c.gain);
        const int16_t frame[2] = {c.in, c.in};
        std::vector<int16_t> out;
        converter.Convert(frame, 1, out);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0], c.out) << c.gain << " x " << c.in;
    }
}

TEST(StreamConvert, FasterPlaybackShortensTheStreamWithoutSeams) {
    StreamConverter converter;
    converter.SetRatio(1.03);
    std::vector<int16_t> out;
    for (int buffer = 0; buffer < 50; buffer++) {
        const auto frames = Ramp(buffer * 200, 200);
        converter.Convert(frames.data(), 200, out);
    }
    const size_t produced = out.size() / 2;
    // 10000 / 1.03 is about 9708.7. Rounding each buffer down by itself would give 50 x 194 = 9700
    // and fail, so the fraction must carry over.
    EXPECT_NEAR(static_cast<double>(produced), 10000 / 1.03, 2.0);
    // The input is a ramp: resampled, it stays a ramp of slope 1.03 across every buffer boundary.
    for (size_t i = 2; i < produced; i++) {
        const int step = out[2 * i] - out[2 * (i - 1)];
        EXPECT_LE(std::abs(step - 1), 1) << "at output frame " << i;
        // Holds only if both channels are read at the same position and rounding is symmetric
        // about zero.
        EXPECT_EQ(out[2 * i + 1], -out[2 * i]);
    }
}

TEST(StreamConvert, SlowerPlaybackLengthensTheStream) {
    StreamConverter converter;
    converter.SetRatio(0.97);
    std::vector<int16_t> out;
    const auto frames = Ramp(0, 1000);
    for (int i = 0; i < 10; i++) {
        converter.Convert(frames.data(), 1000, out);
    }
    // About 10309.3 frames. The ramp restarts with each buffer, so only the length is checked.
    EXPECT_NEAR(static_cast<double>(out.size() / 2), 10000 / 0.97, 2.0);
}

TEST(StreamConvert, BackToNormalSpeedContinuesWithoutARepeat) {
    StreamConverter converter;
    std::vector<int16_t> out;
    converter.SetRatio(0.5);
    const auto a = Ramp(0, 4);
    converter.Convert(a.data(), 4, out);
    converter.SetRatio(1.0);
    const auto b = Ramp(4, 4);
    converter.Convert(b.data(), 4, out);
    for (size_t i = 1; i < out.size() / 2; i++) {
        // Rising by half a step, then by one (rounded to even): never back, never a jump.
        EXPECT_GE(out[2 * i], out[2 * (i - 1)]) << "at output frame " << i;
        // Two is allowed because positions halfway between samples round to even: 4.5 gives 4 and
        // 5.5 gives 6.
        EXPECT_LE(out[2 * i], out[2 * (i - 1)] + 2) << "at output frame " << i;
    }
}

} // namespace
