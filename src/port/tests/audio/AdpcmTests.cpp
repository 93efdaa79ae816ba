/*
 * Decodes hand-made ADPCM frames through the audio command interpreter and compares the samples
 * with values worked out by rule. A test loads a book, puts frames at the start of DMEM, queues
 * A_ADPCM with a state buffer, runs the list and reads the samples back. The output starts with
 * the 16 samples of the starting state, so the first decoded frame lies 32 bytes after kOut. Book,
 * frames and list are separate runs on one interpreter, which the base fixture resets around each
 * test.
 */
#include "port/tests/audio/AcmdFixture.h"

#include <algorithm>
#include <random>

namespace {

using namespace AcmdTesting;

using AdpcmDecode = AcmdTest;

constexpr uint32_t kOut = 0x170; // command offset of the decoded samples
constexpr uint32_t kOutAbsolute = kBase + kOut;

// A book whose predictor 0 adds each residual to the previous sample: b1 all 0, b2 all 1.0 (2048 in Q11).
std::vector<int16_t> IntegratorBook() {
    // A book row is 16 coefficients, b1 then b2. With b2 all 1.0, sample j is the previous sample
    // plus residuals 0 to j, so residuals of 1 give 1, 2, 3 and so on.
    std::vector<int16_t> book(16, 0);
    for (int j = 8; j < 16; j++) {
        book[j] = 2048;
    }
    return book;
}

// Frames of header `header` whose 16 residuals are all `nibble`.
std::vector<uint8_t> Frames(int count, uint8_t header, int nibble) {
    std::vector<uint8_t> bytes;
    // The mask turns a negative residual into its four-bit form: -8 becomes 8, and each data byte
    // is then 0x88. A frame takes 9 bytes, one header and 16 residuals packed in 8.
    const auto n = static_cast<uint8_t>(nibble & 0xF);
    for (int f = 0; f < count; f++) {
        bytes.push_back(header);
        for (int b = 0; b < 8; b++) {
            bytes.push_back(static_cast<uint8_t>(n << 4 | n));
        }
    }
    return bytes;
}

uint32_t DecodeWord(uint32_t flags, uint32_t bytesOut, uint32_t inOffset, uint32_t out) {
    // Flags take the top 4 bits, then 12 bits of output byte count, 4 of input offset and 12 of
    // output offset. DecodeWord(0, 32, 5, 0x170) gives 0x00205170.
    return flags << 28 | (bytesOut & 0xFFF) << 16 | (inOffset & 0xF) << 12 | (out & 0xFFF);
}

std::vector<int16_t> Range(int first, int count) {
    std::vector<int16_t> values;
    for (int i = 0; i < count; i++) {
        values.push_back(static_cast<int16_t>(first + i));
    }
    return values;
}

class Adpcm : public AdpcmDecode {
protected:
    void LoadBook(const std::vector<int16_t>& book) {
        // The command carries the address of the coefficients, so the book is copied into a member
        // that stays alive while the list runs. The length is in bytes, two for each entry.
        mBook = book;
        AcmdList list;
        list.AddAddress(A_LOADADPCM << 24 | static_cast<uint32_t>(mBook.size() * 2), mBook.data());
        list.Run();
    }

    std::vector<int16_t> mBook;
    // The decoder reads this before a decode, unless A_INIT or A_LOOP picks another start, and
    // writes the last 16 samples back into it.
    int16_t mState[16] = {};
};

TEST_F(Adpcm, SyntheticBookAndSampleDecodeToKnownPcm) {
    LoadBook(IntegratorBook());
    PutBytes(kBase, Frames(2, 0x00, 1));
    AcmdList list;
    // 64 output bytes are two frames of 16 samples. The state written ahead of them is not part of
    // that count.
    list.AddState(A_ADPCM, mState, DecodeWord(A_INIT, 64, 0, kOut));
    list.Run();
    EXPECT_EQ(Samples(kOutAbsolute, 16), std::vector<int16_t>(16, 0)) << "the state it started from";
    EXPECT_EQ(Samples(kOutAbsolute + 32, 32), Range(1, 32));
    EXPECT_EQ(std::vector<int16_t>(mState, mState + 16), Range(17, 16)) << "the last 16 samples are kept";
}

TEST_F(Adpcm, DecodeGoesOnFromTheKeptState) {
    LoadBook(IntegratorBook());
    AcmdList list;
    list.AddState(A_ADPCM, mState, DecodeWord(A_INIT, 32, 0, kOut));
    list.AddState(A_ADPCM, mState, DecodeWord(0, 32, 0, kOut));
    // Queued commands do nothing until Run, so the frame can still be placed here. PutBytes runs a
    // list of its own. Both decodes read this same frame.
    PutBytes(kBase, Frames(1, 0x00, 1));
    list.Run();
    // The second decode writes the kept state (1-16) where the first wrote its start, then goes on with 17-32.
    EXPECT_EQ(Samples(kOutAbsolute, 32), Range(1, 32));
    EXPECT_EQ(std::vector<int16_t>(mState, mState + 16), Range(17, 16));
}

TEST_F(Adpcm, LoopFlagStartsFromTheLoopState) {
    LoadBook(IntegratorBook());
    int16_t loop[16] = {};
    // Entry 15 is the sample just before the frame, so the sums start at 100 + 1. Starting from
    // the all-zero mState would give 1 instead.
    loop[15] = 100;
    PutBytes(kBase, Frames(1, 0x00, 1));
    AcmdList list;
    list.AddAddress(A_SETLOOP << 24, loop);
    list.AddState(A_ADPCM, mState, DecodeWord(A_LOOP, 32, 0, kOut));
    list.Run();
    EXPECT_EQ(Samples(kOutAbsolute + 32, 16), Range(101, 16));
}

TEST_F(Adpcm, InputOffsetSkipsBytesAtTheStartOfDmem) {
    LoadBook(IntegratorBook());
    // Five filler bytes precede the frame. If the offset were ignored, the first 0x77 would be
    // taken for the header.
    std::vector<uint8_t> bytes(5, 0x77);
    const auto frames = Frames(1, 0x00, 2);
    bytes.insert(bytes.end(), frames.begin(), frames.end());
    PutBytes(kBase, bytes);
    AcmdList list;
    list.AddState(A_ADPCM, mState, DecodeWord(A_INIT, 32, 5, kOut));
    list.Run();
    EXPECT_EQ(Samples(kOutAbsolute + 32, 4), (std::vector<int16_t>{2, 4, 6, 8}));
}

TEST_F(Adpcm, OutputCountRoundsUpToWholeFrames) {
    LoadBook(IntegratorBook());
    PutBytes(kBase, Frames(2, 0x00, 1));
    // The -7 samples lie right behind the first decoded frame (32 bytes of state and 32 of
    // samples), so a second frame would overwrite them.
    PutSamples(kOutAbsolute + 64, std::vector<int16_t>(16, -7));
    AcmdList list;
    list.AddState(A_ADPCM, mState, DecodeWord(A_INIT, 1, 0, kOut));
    list.Run();
    EXPECT_EQ(Samples(kOutAbsolute + 32, 16), Range(1, 16));
    EXPECT_EQ(Samples(kOutAbsolute + 64, 16), std::vector<int16_t>(16, -7)) << "one frame only";
}

struct ScaleCase {
    const char* name;
    uint8_t header;
    int nibble;
    int16_t sample;
};

TEST_F(Adpcm, HeaderScalesTheResiduals) {
    // The high half of the header is the exponent and the low half the predictor. A residual is
    // multiplied by 2 to the exponent, so header 0xB5 with nibble 7 gives 7 x 2048 = 14336.
    // Exponents 13 to 15 count as 12, which makes 4096 the largest factor.
    const ScaleCase cases[] = {
        {"exponent 0", 0x05, 7, 7},
        {"exponent 2 multiplies by 4", 0x25, 1, 4},
        {"exponent 11", 0xB5, 7, 14336},
        {"from 0xC0 on the shift is 0", 0xC5, 1, 4096},
        {"negative residual", 0xC5, -8, -32768},
        {"largest residual", 0xC5, 7, 28672},
        {"an exponent above 12 is read as 12", 0xD5, 1, 4096},
        {"the highest header too", 0xFF, -1, -4096},
    };
    for (const ScaleCase& c : cases) {
        // Predictor 5 of an empty book: each sample is its residual alone.
        LoadBook(std::vector<int16_t>(256, 0));
        // The 256 entries are 16 rows, so header 0xFF, which names predictor 15, also finds a row
        // of zeros.
        PutBytes(kBase, Frames(1, c.header, c.nibble));
        AcmdList list;
        list.AddState(A_ADPCM, mState, DecodeWord(A_INIT, 32, 0, kOut));
        list.Run();
        EXPECT_EQ(Samples(kOutAbsolute + 32, 16), std::vector<int16_t>(16, c.sample)) << c.name;
    }
}

TEST_F(Adpcm, SecondHalfPredictsFromTheFirstHalfsLastTwoSamples) {
    // Predictor 1: b1[j] = 1.0 for the sample two back, b2 = 0, so each half repeats prev2 plus its residual.
    std::vector<int16_t> book(32, 0);
    for (int j = 0; j < 8; j++) {
        // Row 1 starts at entry 16, and its first eight entries are b1.
        book[16 + j] = 2048;
    }
    LoadBook(book);
    mState[14] = 50;
    // The 60 is a decoy: predicting from the wrong sample would give 61 in the first half instead
    // of 50 + 1 = 51. The second half takes decoded sample 6, so it gets 51 + 1 = 52.
    mState[15] = 60;
    PutBytes(kBase, Frames(1, 0x01, 1));
    AcmdList list;
    list.AddState(A_ADPCM, mState, DecodeWord(0, 32, 0, kOut));
    list.Run();
    const std::vector<int16_t> firstHalf(8, 51);
    const std::vector<int16_t> secondHalf(8, 52);
    auto expected = firstHalf;
    expected.insert(expected.end(), secondHalf.begin(), secondHalf.end());
    EXPECT_EQ(Samples(kOutAbsolute + 32, 16), expected);
}

TEST_F(Adpcm, SumsBeyond32BitsAreExact) {
    // Predictor 0 with both coefficients of every sample at -16.0, after two samples at the bottom: each sum is
    // 2^31, so only exact arithmetic clamps it to the top instead of wrapping to the bottom.
    LoadBook(std::vector<int16_t>(16, -32768));
    mState[14] = -32768;
    mState[15] = -32768;
    // Residuals of 0 keep the feedback terms out, so each sum is the two state products alone: 2 x
    // 2^30 = 2^31. Shifted down by 11 that is 2^20, far above 32767.
    PutBytes(kBase, Frames(1, 0x00, 0));
    AcmdList list;
    list.AddState(A_ADPCM, mState, DecodeWord(0, 32, 0, kOut));
    list.Run();
    // The second half starts from the first half's top samples: its sums lie far below, clamped to the bottom.
    std::vector<int16_t> expected(8, 32767);
    // Here a sum is 2 x -32768 x 32767, which is -1048544 after the shift.
    expected.resize(16, -32768);
    EXPECT_EQ(Samples(kOutAbsolute + 32, 16), expected);
}

TEST_F(Adpcm, StateIsStoredEvenWhenNothingIsDecoded) {
    // The 99 must be gone afterwards: A_INIT starts from zeros, and a count of 0 still writes that
    // start back.
    mState[0] = 99;
    AcmdList list;
    list.AddState(A_ADPCM, mState, DecodeWord(A_INIT, 0, 0, kOut));
    list.Run();
    EXPECT_EQ(std::vector<int16_t>(mState, mState + 16), std::vector<int16_t>(16, 0));
}

TEST_F(Adpcm, BookLoadStopsAt256Entries) {
    // 44 entries more than the table holds. Header 0x0F below has exponent 0 and predictor 15,
    // which uses entries 240 to 255, the last row that fits.
    std::vector<int16_t> big(300, 2048);
    big[256] = 1;
    LoadBook(big);
    PutBytes(kBase, Frames(1, 0x0F, 1));
    AcmdList list;
    list.AddState(A_ADPCM, mState, DecodeWord(A_INIT, 32, 0, kOut));
    list.Run();
    // Predictor 15 is the book's last row, all 1.0: sample j sums residuals 0..j and b2[j] x 0.
    EXPECT_EQ(Samples(kOutAbsolute + 32, 4), (std::vector<int16_t>{1, 2, 3, 4}));
}

TEST_F(Adpcm, VariedBookAndFramesDecodeByTheRule) {
    // Coefficients of the size real books have, every predictor, exponent and residual: each output sample is
    // checked against the rule taken one sample at a time.
    std::mt19937 random(36);
    std::uniform_int_distribution<int> coefficient(-6000, 6000);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<int16_t> book(64);
    for (int16_t& c : book) {
        c = static_cast<int16_t>(coefficient(random));
    }
    LoadBook(book);
    constexpr int kFrames = 8;
    std::vector<uint8_t> frames;
    for (int f = 0; f < kFrames; f++) {
        // The remainder by 13 keeps exponents within 0 to 12, and f % 4 stays within the four rows
        // that 64 coefficients make.
        frames.push_back(static_cast<uint8_t>((byte(random) % 13) << 4 | (f % 4)));
        for (int b = 0; b < 8; b++) {
            frames.push_back(static_cast<uint8_t>(byte(random)));
        }
    }
    PutBytes(kBase, frames);
    for (int k = 0; k < 16; k++) {
        mState[k] = static_cast<int16_t>(coefficient(random));
    }
    // Copied before the run, because the decode overwrites mState with its own last samples.
    std::vector<int16_t> last(mState, mState + 16);
    AcmdList list;
    list.AddState(A_ADPCM, mState, DecodeWord(0, 32 * kFrames, 0, kOut));
    list.Run();

    std::vector<int16_t> expected;
    for (int f = 0; f < kFrames; f++) {
        const uint8_t* frame = &frames[9 * f];
        // The shift is 12 minus the exponent. Header 0x21 gives 10, so a residual of 1 becomes
        // 4096 >> 10 = 4.
        const int shift = frame[0] < 0xC0 ? 12 - (frame[0] >> 4) : 0;
        const int16_t* b1 = &book[(frame[0] & 15) * 16];
        const int16_t* b2 = b1 + 8;
        int32_t ins[16];
        for (int i = 0; i < 16; i++) {
            // The high half of a byte comes first; values from 8 up stand for -8 to -1.
            const int nibble = i % 2 == 0 ? frame[1 + i / 2] >> 4 : frame[1 + i / 2] & 15;
            ins[i] = ((nibble >= 8 ? nibble - 16 : nibble) * 4096) >> shift;
        }
        std::vector<int16_t> decoded(16);
        for (int half = 0; half < 2; half++) {
            // Each half predicts from the two samples just before it: the end of the previous
            // frame for the first half, samples 6 and 7 of this frame for the second.
            const int64_t prev2 = half == 0 ? last[14] : decoded[6];
            const int64_t prev1 = half == 0 ? last[15] : decoded[7];
            const int32_t* r = ins + 8 * half;
            for (int j = 0; j < 8; j++) {
                // The coefficients carry 11 fraction bits, so the residual is raised by 11 to
                // match the products before the sum is shifted back down.
                int64_t sum = b1[j] * prev2 + b2[j] * prev1 + (int64_t{r[j]} << 11);
                for (int k = 0; k < j; k++) {
                    // Earlier residuals of the same half feed back through b2. For j = 2 this adds
                    // b2[1] x r[0] and b2[0] x r[1]. The raw residuals are used, not the clamped
                    // samples.
                    sum += int64_t{b2[j - 1 - k]} * r[k];
                }
                decoded[8 * half + j] = static_cast<int16_t>(std::clamp<int64_t>(sum >> 11, -32768, 32767));
            }
        }
        expected.insert(expected.end(), decoded.begin(), decoded.end());
        // The next frame predicts from the clamped samples, so an overflow carries on in its
        // clamped form.
        last = decoded;
    }
    EXPECT_EQ(Samples(kOutAbsolute + 32, 16 * kFrames), expected);
    EXPECT_EQ(std::vector<int16_t>(mState, mState + 16), last);
}

} // namespace
