/*
 * Checks the stream decoder and the container around a stream, using an encoder as well as streams
 * laid out token by token. Good input must give back its bytes with ok set, and spoiled input must
 * be refused with ok false. Several buffers are filled with 0xEE and made larger than the decoder
 * may use, so that a stray write shows. ParseContainer has to succeed before DecodeContainer,
 * which takes the header it fills. The later tests grow tokens and expected bytes side by side to
 * reach the paths for short and long streams.
 */
#include "port/lift/kiv9.h"
#include "port/lift/kiv9_internal.h"

#include "fakes/Kiv9Encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

using Port::Kiv9::Container;
using Port::Kiv9::Decode;
using Port::Kiv9::DecodeContainer;
using Port::Kiv9::ParseContainer;

namespace {

// Shrinks the result to what was written, so a caller comparing vectors checks the length as well
// as the bytes.
std::vector<uint8_t> Decoded(const std::vector<uint8_t>& stream, size_t capacity) {
    std::vector<uint8_t> out(capacity, 0xEE);
    const auto r = Decode(stream.data(), stream.size(), out.data(), out.size());
    EXPECT_TRUE(r.ok) << (r.error != nullptr ? r.error : "");
    out.resize(r.written);
    return out;
}

// `alphabet` is the number of different byte values, from 1 to 256; a small one gives many
// repeats.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed, int alphabet) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) {
        b = static_cast<uint8_t>(rng() % static_cast<uint32_t>(alphabet));
    }
    return v;
}

// Words come back in a shifting order, each followed by the low byte of the counter, so repeats
// are frequent but interrupted. The last word may overshoot n, and the final resize cuts it.
std::vector<uint8_t> Structured(size_t n) {
    std::vector<uint8_t> v;
    const std::string words[] = {"Vorplin ", "battle ", "arena ", "team of six ", "\x00\x00\x00\x01"};
    for (size_t i = 0; v.size() < n; i++) {
        const std::string& w = words[(i * 7 + i / 3) % 5];
        v.insert(v.end(), w.begin(), w.end());
        v.push_back(static_cast<uint8_t>(i));
    }
    v.resize(n);
    return v;
}

struct RoundTripCase {
    std::string name;
    std::vector<uint8_t> data;
};

class Kiv9RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(Kiv9RoundTrip, DecodesWhatTheEncoderMade) {
    const auto& data = GetParam().data;
    const auto stream = Fakes::Kiv9Encode(data);
    EXPECT_EQ(Port::Kiv9::DeclaredSize(stream.data(), stream.size()), data.size());
    EXPECT_EQ(Decoded(stream, data.size()), data);
}

// Noise over 256 values offers few repeats, three symbols and one repeated byte offer many. At
// 300000 bytes the data is far longer than 4096, the largest distance the tests here refer back.
INSTANTIATE_TEST_SUITE_P(Data, Kiv9RoundTrip,
                         ::testing::Values(RoundTripCase{"OneByte", {0x42}},
                                           RoundTripCase{"RandomNoise", RandomBytes(20000, 1, 256)},
                                           RoundTripCase{"RandomFewSymbols", RandomBytes(50000, 2, 3)},
                                           RoundTripCase{"OneRepeatedByte", std::vector<uint8_t>(9000, 0x7A)},
                                           RoundTripCase{"StructuredText", Structured(70000)},
                                           RoundTripCase{"LongerThanTheWindow", Structured(300000)}),
                         [](const auto& p) { return p.param.name; });

// Builds a stream by hand: literals "abc", then the given reference.
std::vector<uint8_t> AbcThen(size_t distance, size_t length, uint32_t size) {
    Fakes::Kiv9Tokens t;
    t.Literal('a');
    t.Literal('b');
    t.Literal('c');
    t.Reference(distance, length);
    // The declared size is independent of the tokens, so a caller can make it smaller or larger
    // than 3 + length.
    return t.Layout(size);
}

TEST(Kiv9, SizeZeroWritesNothing) {
    const auto stream = Fakes::Kiv9Tokens{}.Layout(0);
    uint8_t out[4] = {1, 2, 3, 4};
    const auto r = Decode(stream.data(), stream.size(), out, 0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.written, 0u);
    EXPECT_EQ(out[0], 1);
    // Nothing to write needs no destination.
    EXPECT_TRUE(Decode(stream.data(), stream.size(), nullptr, 0).ok);
}

TEST(Kiv9, DistanceOneRepeatsTheLastByte) {
    const auto out = Decoded(AbcThen(1, 20, 23), 23);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abc" + std::string(20, 'c'));
}

// Only three bytes exist when the reference starts, so it has to read bytes it has itself just
// written. Copying all 100 as one block would pick up bytes not yet decoded.
TEST(Kiv9, OverlappingReferenceRepeatsEarlierBytes) {
    const auto out = Decoded(AbcThen(3, 100, 103), 103);
    for (size_t i = 0; i < out.size(); i++) {
        ASSERT_EQ(out[i], "abc"[i % 3]) << i;
    }
}

// After three literals only 7 of the 273 bytes fit in the declared size of 10; the reference is
// cut there and the stream still counts as good.
TEST(Kiv9, ReferencePastTheSizeStopsAtIt) {
    const auto out = Decoded(AbcThen(3, 273, 10), 10);
    EXPECT_EQ(std::string(out.begin(), out.end()), "abcabcabca");
}

// Three literals and 200 copied bytes make 203. With distance 2 the output goes on as b, c, b, c,
// so positions 200 and 202 are both c.
TEST(Kiv9, LongLengthComesFromTheByteStream) {
    const auto out = Decoded(AbcThen(2, 200, 203), 203);
    EXPECT_EQ(out.size(), 203u);
    EXPECT_EQ(out[202], out[200]);
}

TEST(Kiv9, LimitDecodesOnlyThatMuch) {
    const auto stream = Fakes::Kiv9Encode(Structured(1000));
    std::vector<uint8_t> out(100);
    // The last argument lets a stream of 1000 bytes decode into room for 100. Without it a
    // declared size above the capacity is refused, as the SizeLargerThanTheDestination case shows.
    const auto r = Decode(stream.data(), stream.size(), out.data(), out.size(), 100);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.written, 100u);
}

struct CorruptCase {
    std::string name;
    std::vector<uint8_t> stream;
    size_t capacity;
    size_t writtenAtMost;
};

class Kiv9Corrupt : public ::testing::TestWithParam<CorruptCase> {};

// The decoder is told only c.capacity, while the 64 bytes behind it act as a guard. Bytes decoded
// before the fault was met may stay, up to writtenAtMost.
TEST_P(Kiv9Corrupt, IsRefusedWithoutWritingPastTheOutput) {
    const auto& c = GetParam();
    std::vector<uint8_t> out(c.capacity + 64, 0xEE);
    const auto r = Decode(c.stream.data(), c.stream.size(), out.data(), c.capacity);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error, nullptr);
    EXPECT_LE(r.written, c.writtenAtMost);
    for (size_t i = c.capacity; i < out.size(); i++) {
        ASSERT_EQ(out[i], 0xEE) << "wrote past the destination at " << i;
    }
}

// Takes its vector by value, so the shared streams stay intact. n must not exceed the size, or
// resize would append zeros.
std::vector<uint8_t> Truncated(std::vector<uint8_t> v, size_t n) {
    v.resize(n);
    return v;
}

std::vector<uint8_t> WithWord(std::vector<uint8_t> v, size_t at, uint32_t value) {
    Fakes::PutBe32(v, at, value);
    return v;
}

const std::vector<uint8_t> kGood = Fakes::Kiv9Encode(Structured(5000));

// Where writtenAtMost is 0, the fault must be found before any output: a header of 6 bytes, a
// declared 5000 for 4999 bytes of room, or an offset past the end. AbcThen(4, 5, 8) reaches back
// four bytes when three exist, so just the literals are written. Cutting at 16 bytes leaves the
// header without flag words. An offset of 0xFFFFFF00 also catches a bounds check whose 32-bit sum
// would wrap back into range.
INSTANTIATE_TEST_SUITE_P(
    Streams, Kiv9Corrupt,
    ::testing::Values(CorruptCase{"ShorterThanItsHeader", {'K', 'i', 'v', '9', 0, 0}, 100, 0},
                      CorruptCase{"SizeLargerThanTheDestination", kGood, 4999, 0},
                      CorruptCase{"ReferenceBeforeTheStart", AbcThen(4, 5, 8), 8, 3},
                      CorruptCase{"FirstTokenIsAReference",
                                  [] {
                                      Fakes::Kiv9Tokens tokens;
                                      tokens.Reference(1, 5);
                                      return tokens.Layout(5);
                                  }(),
                                  5, 0},
                      CorruptCase{"FlagWordsEndEarly", Truncated(AbcThen(1, 3, 4000), 16), 4000, 0},
                      CorruptCase{"ByteStreamEndsEarly", Truncated(kGood, kGood.size() - 40), 5000, 5000},
                      CorruptCase{"ReferenceTableOffsetPastTheEnd", WithWord(kGood, 8, 0xFFFFFF00u), 5000, 0},
                      CorruptCase{"ByteStreamOffsetPastTheEnd", WithWord(kGood, 12, 0x7FFFFFFFu), 5000, 0},
                      CorruptCase{"ReferenceTableRunsIntoTheEnd", WithWord(AbcThen(1, 3, 6), 8, 0), 6, 6}),
    [](const auto& p) { return p.param.name; });

// The stream gives 200 bytes, the patch replaces bytes 16 to 19 after decoding, and the 56 bytes
// up to 256 must be written as zeros, which the 0xEE fill makes visible. `written` counts the
// whole asset, tail included.
TEST(Kiv9Container, DecodesPatchesAndZeroFillsTheTail) {
    const auto data = Structured(200);
    const auto container = Fakes::PersSzp(Fakes::Kiv9Encode(data), 200, 256, {{{{1, 2, 3, 4}}, 16}});
    Container header;
    const char* error = nullptr;
    ASSERT_TRUE(ParseContainer(container.data(), container.size(), header, &error)) << error;
    std::vector<uint8_t> out(256, 0xEE);
    const auto r = DecodeContainer(container.data(), container.size(), header, out.data(), out.size());
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.written, 256u);
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 16),
              std::vector<uint8_t>(data.begin(), data.begin() + 16));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 16, out.begin() + 20), (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 200, out.end()), std::vector<uint8_t>(56, 0));
}

struct ContainerCase {
    std::string name;
    std::vector<uint8_t> bytes;
};

class Kiv9BadContainer : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(Kiv9BadContainer, IsRefusedBeforeDecoding) {
    Container header;
    const char* error = nullptr;
    EXPECT_FALSE(ParseContainer(GetParam().bytes.data(), GetParam().bytes.size(), header, &error));
    EXPECT_NE(error, nullptr);
}

const std::vector<uint8_t> kStream = Fakes::Kiv9Encode(Structured(64));

// A header cut at 20 bytes lacks its word at 20. The word at 8 is the stream's offset: 9999 lies
// past the end and 4 inside the header. Setting the word at 20 to 1000 makes the patches reach
// into the stream.
INSTANTIATE_TEST_SUITE_P(
    Containers, Kiv9BadContainer,
    ::testing::Values(ContainerCase{"NotAContainer", std::vector<uint8_t>(40, 'x')},
                      ContainerCase{"HeaderCutShort", Truncated(Fakes::PersSzp(kStream, 64, 64), 20)},
                      // The stream would fill 4096 bytes into an asset of 64: decoding to one size into a buffer
                      // of the other.
                      ContainerCase{"StreamSizeAboveAssetSize", Fakes::PersSzp(kStream, 4096, 64)},
                      ContainerCase{"StreamOffsetPastTheEnd", WithWord(Fakes::PersSzp(kStream, 64, 64), 8, 9999)},
                      ContainerCase{"StreamOffsetInsideTheHeader", WithWord(Fakes::PersSzp(kStream, 64, 64), 8, 4)},
                      ContainerCase{"PatchesRunIntoTheStream", WithWord(Fakes::PersSzp(kStream, 64, 64), 20, 1000)}),
    [](const auto& p) { return p.param.name; });

// The patch covers bytes 62 to 65 of a 64-byte asset. Parsing accepts it, so DecodeContainer has
// to refuse it and leave the 16 guard bytes alone.
TEST(Kiv9Container, PatchOutsideTheAssetIsRefused) {
    const auto container = Fakes::PersSzp(kStream, 64, 64, {{{{1, 2, 3, 4}}, 62}});
    Container header;
    ASSERT_TRUE(ParseContainer(container.data(), container.size(), header, nullptr));
    std::vector<uint8_t> out(64 + 16, 0xEE);
    const auto r = DecodeContainer(container.data(), container.size(), header, out.data(), 64);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 64, out.end()), std::vector<uint8_t>(16, 0xEE));
}

// 100 bytes would hold the 64 the stream gives but not the asset of 128, and the asset's size is
// what counts.
TEST(Kiv9Container, DestinationSmallerThanTheAssetIsRefused) {
    const auto container = Fakes::PersSzp(kStream, 64, 128);
    Container header;
    ASSERT_TRUE(ParseContainer(container.data(), container.size(), header, nullptr));
    std::vector<uint8_t> out(100);
    EXPECT_FALSE(DecodeContainer(container.data(), container.size(), header, out.data(), out.size()).ok);
}

// Distinct leading bytes, one reference, then a few literals or none: the output follows the reference rule byte by
// byte, and nothing past the declared size changes, however much room the destination has.
struct ReferenceCase {
    size_t distance;
    size_t length;
    size_t trailingLiterals;
};

class Kiv9Reference : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(Kiv9Reference, CopiesEachByteFromDistanceBackAndStopsAtTheSize) {
    const auto& c = GetParam();
    Fakes::Kiv9Tokens tokens;
    std::vector<uint8_t> expected;
    for (size_t i = 0; i < 4096; i++) {
        // Without i / 256 the pattern would repeat every 256 bytes, since 256 * 131 is a multiple
        // of 256, and a copy from 256 bytes too far would pass. With it, byte 0 is 0 and byte 256
        // is 1.
        expected.push_back(static_cast<uint8_t>(i * 131 + i / 256));
        tokens.Literal(expected.back());
    }
    tokens.Reference(c.distance, c.length);
    for (size_t i = 0; i < c.length; i++) {
        // Appending one byte at a time lets a reference longer than its distance read its own
        // output, which is the rule the decoder must match.
        expected.push_back(expected[expected.size() - c.distance]);
    }
    for (size_t i = 0; i < c.trailingLiterals; i++) {
        expected.push_back(static_cast<uint8_t>(0xA0 + i));
        tokens.Literal(expected.back());
    }
    const auto stream = tokens.Layout(static_cast<uint32_t>(expected.size()));
    std::vector<uint8_t> out(expected.size() + 64, 0xEE);
    const auto r = Decode(stream.data(), stream.size(), out.data(), out.size());
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.written, expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
    for (size_t i = expected.size(); i < out.size(); i++) {
        ASSERT_EQ(out[i], 0xEE) << "wrote past the declared size at " << i;
    }
}

// The distances lie on both sides of 8 and 16, where a copy in wider steps starts to overlap
// itself. With no trailing literals the reference ends right at the declared size, so a wide copy
// that overshoots lands in the guard bytes.
INSTANTIATE_TEST_SUITE_P(Distances, Kiv9Reference,
                         ::testing::Values(ReferenceCase{2, 273, 0}, ReferenceCase{2, 100, 8},
                                           ReferenceCase{3, 100, 12}, ReferenceCase{7, 40, 0}, ReferenceCase{7, 40, 20},
                                           ReferenceCase{8, 17, 0}, ReferenceCase{8, 200, 30}, ReferenceCase{12, 18, 0},
                                           ReferenceCase{15, 100, 5}, ReferenceCase{16, 16, 0},
                                           ReferenceCase{16, 273, 40}, ReferenceCase{17, 3, 0},
                                           ReferenceCase{100, 250, 0}, ReferenceCase{4096, 273, 16}));

TEST(Kiv9, LiteralRunCutByTheByteStreamKeepsEveryByteItHad) {
    Fakes::Kiv9Tokens tokens;
    for (int i = 0; i < 70; i++) {
        tokens.Literal(static_cast<uint8_t>(i + 1));
    }
    // Keeps the 16-byte header, 12 bytes of flags, which is 70 bits rounded up to three 32-bit
    // words, and 45 of the 70 literals. The values start at 1, so a byte never written stays 0 and
    // can be told apart.
    const auto stream = Truncated(tokens.Layout(70), 16 + 12 + 45);
    std::vector<uint8_t> out(70, 0);
    const auto r = Decode(stream.data(), stream.size(), out.data(), out.size());
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.written, 45u);
    for (size_t i = 0; i < 45; i++) {
        ASSERT_EQ(out[i], i + 1) << i;
    }
    EXPECT_EQ(out[45], 0);
}

} // namespace

// Long streams of mixed tokens, so whole flag words are decoded on the unchecked path: every length with distances
// of each copy width, literal runs of every length, and a reference before the output's start late in the stream.
struct Kiv9MixCase {
    std::string name;
    std::vector<size_t> distances;
};

// Keeps `tokens` and `expected` in step: Literal and Round add to both, and ExpectDecoded lays out
// the one and compares with the other. Start has to come first, or Round would reach back before
// the first expected byte.
class Kiv9LongMix : public ::testing::TestWithParam<Kiv9MixCase> {
protected:
    // 4096 random literals first, so that every distance has bytes to reach.
    void Start() {
        // The generator is not seeded again, so when one test starts several streams their
        // literals differ.
        tokens = {};
        expected.clear();
        for (size_t i = 0; i < 4096; i++) {
            Literal(static_cast<uint8_t>(rng()));
        }
    }
    void Literal(uint8_t b) {
        expected.push_back(b);
        tokens.Literal(b);
    }
    // A reference of each distance with this length, each followed by 0 to 39 literals.
    void Round(size_t length) {
        for (size_t distance : GetParam().distances) {
            tokens.Reference(distance, length);
            for (size_t i = 0; i < length; i++) {
                expected.push_back(expected[expected.size() - distance]);
            }
            const size_t run = rng() % 40;
            for (size_t i = 0; i < run; i++) {
                Literal(static_cast<uint8_t>(rng()));
            }
        }
    }
    // Every byte as written, and nothing past the declared size, by the decoder given.
    using Decoder = Port::Kiv9::Result (*)(const uint8_t*, size_t, uint8_t*, size_t, size_t);
    void ExpectDecoded(Decoder decode = Decode) {
        const auto stream = tokens.Layout(static_cast<uint32_t>(expected.size()));
        std::vector<uint8_t> out(expected.size() + 64, 0xEE);
        // Default arguments do not carry over to a function pointer, so the limit is passed here;
        // SIZE_MAX leaves the declared size in charge.
        const auto r = decode(stream.data(), stream.size(), out.data(), out.size(), SIZE_MAX);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.written, expected.size());
        for (size_t i = 0; i < expected.size(); i++) {
            ASSERT_EQ(out[i], expected[i]) << "at " << i;
        }
        for (size_t i = expected.size(); i < out.size(); i++) {
            ASSERT_EQ(out[i], 0xEE) << "wrote past the declared size at " << i;
        }
    }

    // Each test gets a new fixture and so the same sequence, which means the two long tests decode
    // identical streams with different decoders.
    std::mt19937 rng{11};
    Fakes::Kiv9Tokens tokens;
    std::vector<uint8_t> expected;
};

TEST_P(Kiv9LongMix, DecodesEveryTokenAsWrittenAndNothingPastTheSize) {
    Start();
    for (size_t length = 3; length <= 273; length++) {
        Round(length);
    }
    ExpectDecoded();
}

// Long streams take byte shuffles where the processor has them; the steps without them, which the others take, make
// the same bytes.
TEST_P(Kiv9LongMix, DecodesEveryTokenAsWrittenWithoutByteShuffles) {
    Start();
    for (size_t length = 3; length <= 273; length++) {
        Round(length);
    }
    ExpectDecoded(Port::Kiv9::detail::DecodePortable);
}

// The same tokens cut into streams of at most 16 KiB, which take the path for short streams.
TEST_P(Kiv9LongMix, ShortStreamsDecodeEveryTokenAsWritten) {
    size_t length = 3;
    while (length <= 273) {
        Start();
        const size_t first = length;
        // A round adds at most 8 distances * (273 + 39) = 2496 bytes, so a stream last checked
        // just below 12 KiB stays under 16 KiB. Start leaves 4096 bytes, so each pass runs at
        // least one round and the outer loop ends.
        for (; length <= 273 && expected.size() < (12 << 10); length++) {
            Round(length);
        }
        ASSERT_LE(expected.size(), size_t{16} << 10);
        // A failed ASSERT in ExpectDecoded leaves only that helper; this wrapper ends the test as
        // well and names the lengths in the stream.
        ASSERT_NO_FATAL_FAILURE(ExpectDecoded()) << "lengths " << first << " to " << length - 1;
    }
}

// One group each for distances below 8, from 8 to 15 and from 16 up, then a mixture. 4096 is as
// far back as the literals from Start allow.
INSTANTIATE_TEST_SUITE_P(Distances, Kiv9LongMix,
                         ::testing::Values(Kiv9MixCase{"Byte", {1, 2, 3, 4, 5, 6, 7}},
                                           Kiv9MixCase{"Word", {8, 9, 10, 11, 12, 13, 14, 15}},
                                           Kiv9MixCase{"Wide", {16, 17, 31, 100, 4095, 4096}},
                                           Kiv9MixCase{"Mixed", {1, 4, 8, 16, 300}}),
                         [](const auto& p) { return p.param.name; });

TEST(Kiv9, ReferenceBeforeTheStartIsRefusedOnTheWordPath) {
    Fakes::Kiv9Tokens tokens;
    for (size_t i = 0; i < 20; i++) {
        tokens.Literal(static_cast<uint8_t>(i));
    }
    // Twenty bytes are out, so distance 21 points just one byte before the start, the narrowest
    // miss. The literals before it must stay, which is why 20 are written.
    tokens.Reference(21, 10);
    // Enough tokens after it that the tables are long enough for the word path.
    for (size_t i = 0; i < 100; i++) {
        tokens.Reference(1, 3);
        tokens.Literal(static_cast<uint8_t>(i));
    }
    const auto stream = tokens.Layout(20000);
    std::vector<uint8_t> out(20000 + 64, 0xEE);
    const auto r = Decode(stream.data(), stream.size(), out.data(), 20000);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.written, 20u);
    for (size_t i = 20000; i < out.size(); i++) {
        ASSERT_EQ(out[i], 0xEE) << "wrote past the destination at " << i;
    }
}

// The same early reference in a stream whose tables are long enough that many steps fit at once: it is still refused
// where it stands, reading and writing nothing outside the destination.
TEST(Kiv9, ReferenceBeforeTheStartIsRefusedInALongStream) {
    Fakes::Kiv9Tokens tokens;
    for (size_t i = 0; i < 20; i++) {
        tokens.Literal(static_cast<uint8_t>(i));
    }
    // With 20 bytes out, distance 100 points 80 bytes before the destination, which the 128 bytes
    // kept in front of it cover.
    tokens.Reference(100, 10);
    for (size_t i = 0; i < 3000; i++) {
        // Distances run from 1 to 16 and lengths from 3 to 16, so the tokens after the bad one are
        // valid and mix narrow and wide copies.
        tokens.Reference(1 + i % 16, 3 + i % 14);
        tokens.Literal(static_cast<uint8_t>(i));
    }
    const auto stream = tokens.Layout(40000);
    // Room before the destination, so that a step that read there would still read inside the buffer.
    constexpr size_t kBefore = 128;
    // Guard bytes lie on both sides: 128 before the destination and 64 after its 40000.
    std::vector<uint8_t> buffer(kBefore + 40000 + 64, 0xEE);
    const auto r = Decode(stream.data(), stream.size(), buffer.data() + kBefore, 40000);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.written, 20u);
    for (size_t i = 0; i < kBefore; i++) {
        ASSERT_EQ(buffer[i], 0xEE) << "wrote before the destination at " << i;
    }
    for (size_t i = kBefore + 40000; i < buffer.size(); i++) {
        ASSERT_EQ(buffer[i], 0xEE) << "wrote past the destination at " << i;
    }
}
