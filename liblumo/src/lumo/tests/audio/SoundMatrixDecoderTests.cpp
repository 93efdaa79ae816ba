/*
 * Feeds generated tones, silence and steady levels through Lumo::SoundMatrixDecoder and checks the
 * six-channel result sample by sample or by level. MatrixTestTone builds the stereo input,
 * DecodeAll runs it through a decoder and copies the output, and ChannelRms and
 * ChannelCorrelationSign reduce one channel or a pair to a single figure. A decoder carries
 * filters, delays and phase sweeps from one Process call to the next, so tests that need a known
 * start construct their own. Checks made with ChannelRms skip the first tenth of a second, because
 * the delayed surrounds and the filters need time to settle.
 */
#include "lumo/audio/SoundMatrixDecoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Offsets of the channels within an interleaved output frame of six samples. The enum is unscoped,
// so a value adds straight to a sample index: the centre of frame 2 is sample 2 * 6 + 2 = 14.
enum MatrixChannel { kFrontLeft, kFrontRight, kCentre, kLowFrequency, kSurroundLeft, kSurroundRight };

// Interleaved stereo frames: left = leftGain * tone, right = rightGain * tone.
std::vector<int16_t> MatrixTestTone(double hz, int rate, int frames, double amplitude, double leftGain,
                                    double rightGain) {
    std::vector<int16_t> out;
    out.reserve(static_cast<size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate);
        // lround rounds halves away from zero, so gains of 1 and -1 give exact negatives and the
        // two samples sum to 0, which the anti-phase test relies on. The cast does not clamp:
        // amplitude times gain must stay within 16 bits.
        out.push_back(static_cast<int16_t>(std::lround(v * leftGain)));
        out.push_back(static_cast<int16_t>(std::lround(v * rightGain)));
    }
    return out;
}

std::vector<int16_t> DecodeAll(Lumo::SoundMatrixDecoder& decoder, const std::vector<int16_t>& stereo) {
    const auto decoded =
        decoder.Process(reinterpret_cast<const uint8_t*>(stereo.data()), stereo.size() * sizeof(int16_t));
    // Copies the samples out, so the result does not depend on the memory behind Samples once
    // Process runs again. ByteCount is in bytes; halving it gives the number of 16-bit samples.
    return {decoded.Samples, decoded.Samples + decoded.ByteCount / 2};
}

double ChannelRms(const std::vector<int16_t>& six, MatrixChannel channel, size_t fromFrame) {
    double sum = 0.0;
    size_t count = 0;
    for (size_t i = fromFrame * 6 + channel; i < six.size(); i += 6) {
        sum += static_cast<double>(six[i]) * six[i];
        ++count;
    }
    // A start beyond the end leaves count at 0 and reads as silence instead of dividing by zero.
    return count == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(count));
}

// The sign of the correlation of two channels over the frames from fromFrame.
int ChannelCorrelationSign(const std::vector<int16_t>& six, MatrixChannel a, MatrixChannel b, size_t fromFrame) {
    double sum = 0.0;
    // The i + 5 bound keeps the whole frame inside the vector, whichever two channels are
    // compared.
    for (size_t i = fromFrame * 6; i + 5 < six.size(); i += 6) {
        sum += static_cast<double>(six[i + a]) * six[i + b];
    }
    return sum > 0.0 ? 1 : (sum < 0.0 ? -1 : 0);
}

TEST(SoundMatrixDecoder, DecodesWholeFramesOnly) {
    struct Case {
        size_t Bytes;
        int32_t DecodedBytes;
    };
    // A stereo frame takes 4 bytes and a six-channel frame 12, so 42 bytes hold 10 whole frames
    // and give 120 bytes; the 2 left over yield nothing.
    const Case cases[] = {{0, 0}, {1, 0}, {3, 0}, {4, 12}, {6, 12}, {4 * 10 + 2, 12 * 10}, {4 * 10 + 3, 12 * 10}};
    const std::vector<uint8_t> input(64, 0x11);
    for (const Case& c : cases) {
        Lumo::SoundMatrixDecoder decoder(48000);
        EXPECT_EQ(decoder.Process(input.data(), c.Bytes).ByteCount, c.DecodedBytes) << c.Bytes << " bytes";
    }
}

TEST(SoundMatrixDecoder, SilenceStaysSilentOnEveryChannel) {
    Lumo::SoundMatrixDecoder decoder(48000);
    const auto out = DecodeAll(decoder, std::vector<int16_t>(2 * 4800, 0));
    for (const int16_t sample : out) {
        ASSERT_EQ(sample, 0);
    }
}

// A 1 kHz tone at 48 kHz sits inside every band-pass and far above the low-frequency channel's 120 Hz corner. The
// gains are relative to the tone's amplitude; the surround signs tell whether the two surrounds move together.
TEST(SoundMatrixDecoder, TonesLandOnTheChannelsOfTheirPosition) {
    struct Case {
        const char* Position;
        double LeftGain, RightGain;
        double Front[2], Centre, Surround[2];
        int SurroundCorrelation;
    };
    // The last two rows follow from the first two by adding signals. A left tone gives the left
    // surround 0.4359 and a right tone gives it 0.2449 with the opposite sign: equal inputs leave
    // 0.4359 - 0.2449 = 0.1910, opposite inputs add up to 0.6808. The centre takes 0.35355 of each
    // side, hence 0.70711 or 0.
    const Case cases[] = {
        {"left", 1.0, 0.0, {0.5, 0.0}, 0.35355, {0.4359, 0.2449}, 1},
        {"right", 0.0, 1.0, {0.0, 0.5}, 0.35355, {0.2449, 0.4359}, 1},
        {"centre", 1.0, 1.0, {0.5, 0.5}, 0.70711, {0.1910, 0.1910}, -1},
        {"surround", 1.0, -1.0, {0.5, 0.5}, 0.0, {0.6808, 0.6808}, 1},
    };
    constexpr int kRate = 48000;
    constexpr double kAmplitude = 16000.0;
    const double toneRms = kAmplitude / std::numbers::sqrt2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Position);
        Lumo::SoundMatrixDecoder decoder(kRate);
        const auto out =
            DecodeAll(decoder, MatrixTestTone(1000.0, kRate, kRate / 2, kAmplitude, c.LeftGain, c.RightGain));
        const size_t settled = kRate / 10;
        const auto gain = [&](MatrixChannel channel) { return ChannelRms(out, channel, settled) / toneRms; };
        // The fronts are expected to be the input halved, so little more than rounding can move
        // them; the centre and surrounds also pass filters and get ten times the tolerance.
        EXPECT_NEAR(gain(kFrontLeft), c.Front[0], 0.002);
        EXPECT_NEAR(gain(kFrontRight), c.Front[1], 0.002);
        EXPECT_NEAR(gain(kCentre), c.Centre, 0.02);
        EXPECT_LT(gain(kLowFrequency), 0.01);
        EXPECT_NEAR(gain(kSurroundLeft), c.Surround[0], 0.02);
        EXPECT_NEAR(gain(kSurroundRight), c.Surround[1], 0.02);
        EXPECT_EQ(ChannelCorrelationSign(out, kSurroundLeft, kSurroundRight, settled), c.SurroundCorrelation);
    }
}

// The two surrounds are built with opposite signs from identical paths, so a centred sound cancels exactly
// between them.
TEST(SoundMatrixDecoder, ACentredSoundGivesMirroredSurrounds) {
    Lumo::SoundMatrixDecoder decoder(48000);
    const auto out = DecodeAll(decoder, MatrixTestTone(440.0, 48000, 9600, 20000.0, 1.0, 1.0));
    for (size_t i = 0; i < out.size(); i += 6) {
        ASSERT_EQ(out[i + kSurroundLeft], -out[i + kSurroundRight]) << "frame " << i / 6;
    }
}

TEST(SoundMatrixDecoder, AnAntiPhaseSoundLeavesTheCentreAndLowFrequencySilent) {
    Lumo::SoundMatrixDecoder decoder(48000);
    // 60 Hz lies below the low-frequency channel's 120 Hz corner, so only the cancelling of left
    // against right can silence that channel; a high tone would be filtered out of it anyway.
    const auto out = DecodeAll(decoder, MatrixTestTone(60.0, 48000, 9600, 20000.0, 1.0, -1.0));
    for (size_t i = 0; i < out.size(); i += 6) {
        ASSERT_EQ(out[i + kCentre], 0) << "frame " << i / 6;
        ASSERT_EQ(out[i + kLowFrequency], 0) << "frame " << i / 6;
    }
    // Guards against a decoder that is silent everywhere, which would pass the loop above.
    EXPECT_GT(ChannelRms(out, kSurroundLeft, 4800), 1000.0);
}

TEST(SoundMatrixDecoder, SurroundsStartAfterTenMillisecondsCappedAt1024Frames) {
    struct Case {
        int Rate;
        size_t DelayFrames;
    };
    // 10 ms is rate / 100 frames: 44100 gives 441, 102400 gives 1024 and just meets the cap, while
    // 110000 would give 1100 and is held at 1024.
    const Case cases[] = {{48000, 480}, {44100, 441}, {32000, 320}, {102400, 1024}, {110000, 1024}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Rate);
        Lumo::SoundMatrixDecoder decoder(c.Rate);
        auto stereo = MatrixTestTone(3000.0, c.Rate, 2048, 20000.0, 1.0, -1.0);
        // A sine starts at 0; the first frame must reach the surrounds.
        stereo[0] = 20000;
        stereo[1] = -20000;
        const auto out = DecodeAll(decoder, stereo);
        // Frames count from 0, so a delay of 480 keeps frames 0 to 479 silent, and frame 480 is
        // the first to carry the opening sample.
        for (size_t frame = 0; frame < c.DelayFrames; ++frame) {
            ASSERT_EQ(out[frame * 6 + kSurroundLeft], 0) << "frame " << frame;
            ASSERT_EQ(out[frame * 6 + kSurroundRight], 0) << "frame " << frame;
        }
        EXPECT_NE(out[c.DelayFrames * 6 + kSurroundLeft], 0);
        EXPECT_NE(out[c.DelayFrames * 6 + kSurroundRight], 0);
    }
}

TEST(SoundMatrixDecoder, ASteadyLevelReachesOnlyTheFrontsAndTheLowFrequencyChannel) {
    Lumo::SoundMatrixDecoder decoder(48000);
    std::vector<int16_t> steady;
    for (int i = 0; i < 96000; ++i) {
        steady.push_back(8000);
        steady.push_back(4000);
    }
    const auto out = DecodeAll(decoder, steady);
    // Only the last frame counts, two seconds in, when the filters that block a constant level
    // have let it die away.
    const size_t last = out.size() - 6;
    EXPECT_EQ(out[last + kFrontLeft], 4000);
    EXPECT_EQ(out[last + kFrontRight], 2000);
    EXPECT_LE(std::abs(out[last + kCentre]), 1);
    EXPECT_LE(std::abs(out[last + kSurroundLeft]), 1);
    EXPECT_LE(std::abs(out[last + kSurroundRight]), 1);
    // (8000 + 4000) / (2 * sqrt 2)
    EXPECT_NEAR(out[last + kLowFrequency], 4242, 1);
}

// At 32 kHz the centre's low-pass moves down to 0.475 of the rate, where a Linkwitz-Riley filter passes half the
// amplitude.
TEST(SoundMatrixDecoder, TheCentreLowPassFollowsALowRate) {
    Lumo::SoundMatrixDecoder decoder(32000);
    const auto out = DecodeAll(decoder, MatrixTestTone(15200.0, 32000, 16000, 16000.0, 1.0, 1.0));
    // Both sides at 16000 sum to 32000; times 0.35355 that is a peak of about 11314, or an RMS of
    // 8000 when nothing is filtered. About half of it, 4000, is expected at 15200 Hz, which is
    // 0.475 * 32000.
    const double monoRms = 2.0 * 16000.0 * 0.35355 / std::numbers::sqrt2;
    EXPECT_NEAR(ChannelRms(out, kCentre, 3200) / monoRms, 0.5, 0.03);
}

TEST(SoundMatrixDecoder, ConsecutiveBuffersFormOneSignal) {
    std::vector<int16_t> signal = MatrixTestTone(220.0, 48000, 24000, 12000.0, 1.0, 0.3);
    const auto other = MatrixTestTone(3100.0, 48000, 24000, 9000.0, -0.2, 1.0);
    for (size_t i = 0; i < signal.size(); ++i) {
        signal[i] = static_cast<int16_t>(signal[i] + other[i]);
    }
    Lumo::SoundMatrixDecoder whole(48000);
    const auto expected = DecodeAll(whole, signal);

    Lumo::SoundMatrixDecoder pieces(48000);
    std::vector<int16_t> joined;
    // The sizes run from a single frame to about ten times the 480-frame surround delay, so chunk
    // borders fall at many points of it. The 24000 frames take three full rounds of 6575, then
    // 1511 more, and a final 2764 cut short by std::min.
    const size_t chunkFrames[] = {1, 7, 480, 1023, 5000, 64};
    // Counts samples, not frames, hence the halving and doubling below.
    size_t at = 0;
    for (size_t n = 0; at < signal.size(); ++n) {
        const size_t frames = std::min(chunkFrames[n % std::size(chunkFrames)], (signal.size() - at) / 2);
        const std::vector<int16_t> chunk(signal.begin() + static_cast<long>(at),
                                         signal.begin() + static_cast<long>(at + frames * 2));
        const auto decoded = DecodeAll(pieces, chunk);
        joined.insert(joined.end(), decoded.begin(), decoded.end());
        at += frames * 2;
    }
    EXPECT_EQ(joined, expected);
}

// A reset silences what the filters and delays still hold, but the phase sweeps go on where they were: the
// surrounds then differ from a fresh decoder's while the other channels match it.
TEST(SoundMatrixDecoder, ResetClearsTheTailsButKeepsThePhaseSweep) {
    const auto tone = MatrixTestTone(500.0, 48000, 48000, 15000.0, 1.0, 0.0);
    Lumo::SoundMatrixDecoder used(48000);
    DecodeAll(used, tone);
    used.ResetState();
    // 2000 frames of silence outlast the 480-frame delay, so anything still held in it would
    // surface here.
    const auto afterReset = DecodeAll(used, std::vector<int16_t>(2 * 2000, 0));
    for (const int16_t sample : afterReset) {
        ASSERT_EQ(sample, 0);
    }

    Lumo::SoundMatrixDecoder fresh(48000);
    // This decoder has already run 50000 frames, 48000 of tone and 2000 of silence, so its sweeps
    // stand elsewhere than those of the fresh one.
    const auto again = DecodeAll(used, tone);
    const auto first = DecodeAll(fresh, tone);
    bool surroundsDiffer = false;
    for (size_t i = 0; i < first.size(); i += 6) {
        ASSERT_EQ(again[i + kFrontLeft], first[i + kFrontLeft]);
        ASSERT_EQ(again[i + kCentre], first[i + kCentre]);
        ASSERT_EQ(again[i + kLowFrequency], first[i + kLowFrequency]);
        surroundsDiffer = surroundsDiffer || again[i + kSurroundLeft] != first[i + kSurroundLeft];
    }
    EXPECT_TRUE(surroundsDiffer);
}

// Doubling a signal doubles every channel until it leaves the 16-bit range, where it stops at the limit instead
// of wrapping round to the other sign.
TEST(SoundMatrixDecoder, FullScaleClampsInsteadOfWrapping) {
    std::vector<int16_t> half;
    std::vector<int16_t> full;
    for (int i = 0; i < 9600; ++i) {
        const int sign = (i / 240) % 2 == 0 ? 1 : -1;
        half.push_back(static_cast<int16_t>(16383 * sign));
        half.push_back(static_cast<int16_t>(16383 * sign));
        full.push_back(static_cast<int16_t>(32766 * sign));
        full.push_back(static_cast<int16_t>(32766 * sign));
    }
    Lumo::SoundMatrixDecoder halfDecoder(48000);
    Lumo::SoundMatrixDecoder fullDecoder(48000);
    const auto halfOut = DecodeAll(halfDecoder, half);
    const auto fullOut = DecodeAll(fullDecoder, full);
    int clamped = 0;
    for (size_t i = 0; i < halfOut.size(); ++i) {
        const int doubled = 2 * halfOut[i];
        // halfOut is itself rounded, and doubling it doubles that error, so values near the limit
        // are not judged: a doubled 40000 must come out as 32767, but 32768 falls into none of the
        // three branches.
        if (doubled > 32767 + 4) {
            ASSERT_EQ(fullOut[i], 32767) << "sample " << i;
            ++clamped;
        } else if (doubled < -32768 - 4) {
            ASSERT_EQ(fullOut[i], -32768) << "sample " << i;
            ++clamped;
        } else if (std::abs(doubled) < 32760) {
            ASSERT_NEAR(fullOut[i], doubled, 4) << "sample " << i;
        }
    }
    // Without a single clamped sample the loop would have shown nothing about the limits.
    EXPECT_GT(clamped, 0);
    EXPECT_EQ(fullOut[kFrontLeft], 16383);
}

} // namespace
