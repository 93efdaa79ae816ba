#include "fakes/ByteVectors.h"
#include "fakes/GameFrameFixture.h"
#include "fakes/JpegDirectDecode.h"
#include "fakes/JpegFiles.h"

#include "game/gfx/jpeg/jpeg_decoder.h"
#include "port/os/jpeg_task.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// One task over the blocks at `blocks`, every component with the quantization table `q`.
void RunTask(s16* blocks, uintptr_t macroblocks, uintptr_t mode, const u16* q) {
    JpegTaskData task{reinterpret_cast<uintptr_t>(blocks),
                      macroblocks,
                      mode,
                      reinterpret_cast<uintptr_t>(q),
                      reinterpret_cast<uintptr_t>(q),
                      reinterpret_cast<uintptr_t>(q)};
    Port_RunJpegTask(&task);
}

struct Rgb5 {
    int r, g, b;
};

// Pixel (x, y) of a picture laid out as slots of 16 x rows pixels in raster order of macroblocks.
Rgb5 SlotPixel(const std::vector<uint8_t>& slots, int width, int rows, int x, int y) {
    const int perBand = (width + 15) / 16;
    const int slotBytes = rows * 32;
    const size_t at = static_cast<size_t>((y / rows) * perBand + x / 16) * slotBytes + ((y % rows) * 16 + x % 16) * 2;
    const int p = Fakes::GetBe16(slots, at);
    EXPECT_EQ(p & 1, 1) << "alpha bit at " << x << "," << y;
    return {p >> 11 & 31, p >> 6 & 31, p >> 1 & 31};
}

// The largest difference, in 5-bit steps, between the slots and libjpeg's decoding of the same file.
int LargestDifference(const std::vector<uint8_t>& slots, const std::vector<uint8_t>& file, int rows) {
    int width = 0;
    int height = 0;
    const std::vector<uint8_t> reference = JpegFiles::Decode(file, &width, &height);
    int worst = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            const Rgb5 ours = SlotPixel(slots, width, rows, x, y);
            const uint8_t* ref = &reference[(static_cast<size_t>(y) * width + x) * 3];
            worst = std::max(
                {worst, std::abs(ours.r - ref[0] / 8), std::abs(ours.g - ref[1] / 8), std::abs(ours.b - ref[2] / 8)});
        }
    }
    return worst;
}

struct PictureCase {
    int width;
    int height;
    int quality;
    bool twoLumaBlocks;
};

class JpegPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(JpegPicture, MatchesLibjpegWithinOneStep) {
    const PictureCase c = GetParam();
    const auto file =
        JpegFiles::Encode(JpegFiles::SyntheticRgb(c.width, c.height), c.width, c.height, c.quality, c.twoLumaBlocks);
    JpegFiles::DirectDecode decode;
    const std::vector<uint8_t> slots = decode.Run(file);
    ASSERT_FALSE(slots.empty());
    const int rows = c.twoLumaBlocks ? 8 : 16;
    EXPECT_EQ(slots.size(), static_cast<size_t>((c.width / 16) * (c.height / rows)) * rows * 32);
    EXPECT_LE(LargestDifference(slots, file, rows), 1);
}

INSTANTIATE_TEST_SUITE_P(Pictures, JpegPicture,
                         ::testing::Values(PictureCase{32, 16, 90, false}, PictureCase{64, 48, 75, false},
                                           PictureCase{320, 240, 85, false}, PictureCase{48, 32, 60, true},
                                           PictureCase{16, 16, 100, false}));

// FNV-1a over every byte: a short name for a whole decoded picture.
uint64_t PictureDigest(const std::vector<uint8_t>& bytes) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const uint8_t b : bytes) {
        hash = (hash ^ b) * 0x100000001B3ull;
    }
    return hash;
}

struct KnownPicture {
    int width;
    int height;
    int quality;
    bool twoLumaBlocks;
    uint64_t fileDigest;
    uint64_t digest;
};

// The pixels are part of what the game shows: any change to the transform, the rounding or the bit reader, however
// close to libjpeg it stays, changes these pictures, whose digests were taken from a decoding checked against libjpeg.
// The files come from the system's libjpeg encoder: other files say nothing about the decoder.
TEST(JpegPictureDigest, DecodedPicturesStayByteForByteTheSame) {
    const KnownPicture pictures[] = {
        {320, 240, 85, false, 0x254c19b4d6cafdf1ull, 0x1ac8a594768741b3ull},
        {96, 64, 20, false, 0x1fef6a78559d75a9ull, 0x4ee32906b0388ad6ull},
        {96, 64, 100, true, 0x2c9233ad809bd356ull, 0x8bd0053417e21b2dull},
        {48, 32, 60, true, 0x422b5c6595360d8bull, 0xae6720e207e0ea80ull},
    };
    for (const KnownPicture& p : pictures) {
        const auto file = JpegFiles::Encode(JpegFiles::SyntheticRgb(p.width, p.height, 7), p.width, p.height, p.quality,
                                            p.twoLumaBlocks);
        if (PictureDigest(file) != p.fileDigest) {
            GTEST_SKIP() << "this libjpeg encodes the pictures otherwise";
        }
        JpegFiles::DirectDecode decode;
        const std::vector<uint8_t> slots = decode.Run(file);
        ASSERT_FALSE(slots.empty());
        const uint64_t digest = PictureDigest(slots);
        EXPECT_EQ(digest, p.digest) << p.width << "x" << p.height << " q" << p.quality << ": 0x" << std::hex << digest;
    }
}

TEST(JpegTask, DcOnlyBlocksGiveGreyWithAlpha) {
    std::array<s16, 6 * 64> coefficients{};
    std::array<u16, 64> q{};
    q.fill(1);
    RunTask(coefficients.data(), 1, 2, q.data());
    const auto* bytes = reinterpret_cast<const uint8_t*>(coefficients.data());
    for (int i = 0; i < 256; i++) {
        ASSERT_EQ(bytes[2 * i], 0x84) << i;
        ASSERT_EQ(bytes[2 * i + 1], 0x21) << i;
    }
}

TEST(JpegTask, LuminanceBeyondTheRangeClamps) {
    // DC of 1,376 with q 1 adds 172 (1376 / 8) to every sample: 300; -1,064 gives -5.
    struct Case {
        s16 dc;
        uint8_t hi;
        uint8_t lo;
    };
    for (const Case c : {Case{1376, 0xFF, 0xFF}, Case{-1064, 0x00, 0x01}}) {
        std::array<s16, 6 * 64> coefficients{};
        for (int b = 0; b < 4; b++) {
            coefficients[64 * b] = c.dc;
        }
        std::array<u16, 64> q{};
        q.fill(1);
        RunTask(coefficients.data(), 1, 2, q.data());
        const auto* bytes = reinterpret_cast<const uint8_t*>(coefficients.data());
        EXPECT_EQ(bytes[0], c.hi) << c.dc;
        EXPECT_EQ(bytes[1], c.lo) << c.dc;
    }
}

TEST(JpegTask, TwoLuminanceBlocksWriteHalfASlot) {
    // Two luminance, one Cb and one Cr block, all zero: 16 x 8 grey pixels over the first 256 bytes; the chroma
    // coefficients after them stay (zero) and so does what lies beyond.
    std::array<s16, 6 * 64> coefficients{};
    coefficients[300] = 0x1234;
    std::array<u16, 64> q{};
    q.fill(1);
    RunTask(coefficients.data(), 3, 0, q.data());
    const auto* bytes = reinterpret_cast<const uint8_t*>(coefficients.data());
    EXPECT_EQ(bytes[254], 0x84);
    EXPECT_EQ(bytes[255], 0x21);
    EXPECT_TRUE(std::all_of(bytes + 256, bytes + 512, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(coefficients[300], 0x1234);
}

TEST(JpegTask, MissingTablesOrNoMacroblockLeaveTheBuffer) {
    std::array<s16, 6 * 64> coefficients{};
    coefficients[0] = 77;
    std::array<u16, 64> q{};
    q.fill(1);
    const auto qp = reinterpret_cast<uintptr_t>(q.data());
    const auto at = reinterpret_cast<uintptr_t>(coefficients.data());
    for (const JpegTaskData task :
         {JpegTaskData{at, 0, 2, qp, qp, qp}, JpegTaskData{at, 1, 2, 0, qp, qp}, JpegTaskData{at, 1, 2, qp, qp, 0}}) {
        JpegTaskData copy = task;
        Port_RunJpegTask(&copy);
        EXPECT_EQ(coefficients[0], 77);
    }
}

// Random macroblocks, as wild as a stream may make them: both widths of arithmetic give the same pixels.
TEST(JpegTask, EightLanesGiveTheSameBitsAsFour) {
    if (!Port::Jpeg::EightLanesAvailable()) {
        GTEST_SKIP() << "this processor has no AVX2";
    }
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    std::array<u16, 64> qY{};
    std::array<u16, 64> qC{};
    for (int round = 0; round < 200; round++) {
        for (int i = 0; i < 64; i++) {
            qY[i] = static_cast<u16>(1 + next() % 255);
            qC[i] = static_cast<u16>(1 + next() % 255);
        }
        std::array<s16, 6 * 64> blocks{};
        // From sparse blocks to full ones, small values to the extremes.
        const uint32_t density = 1 + round % 8;
        for (s16& c : blocks) {
            if (next() % 8 < density) {
                c = static_cast<s16>(round % 3 == 0 ? next() % 65536 : next() % 200);
            }
        }
        for (uintptr_t mode : {uintptr_t{0}, uintptr_t{2}}) {
            const JpegTaskData task{reinterpret_cast<uintptr_t>(blocks.data()),
                                    1,
                                    mode,
                                    reinterpret_cast<uintptr_t>(qY.data()),
                                    reinterpret_cast<uintptr_t>(qC.data()),
                                    reinterpret_cast<uintptr_t>(qC.data())};
            std::array<uint8_t, 512> four{};
            std::array<uint8_t, 512> eight{};
            Port::Jpeg::ConvertMacroblock(task, false, four.data());
            Port::Jpeg::ConvertMacroblock(task, true, eight.data());
            const size_t bytes = Port::Jpeg::OutputBytes(mode);
            ASSERT_TRUE(std::equal(four.begin(), four.begin() + static_cast<long>(bytes), eight.begin()))
                << "round " << round << " mode " << mode;
        }
    }
}

// A task's data block holds a record per macroblock; one too short for a whole record still names its one.
TEST(JpegTask, EachRecordOfTheDataBlockIsConverted) {
    std::array<u16, 64> q{};
    q.fill(2);
    struct Case {
        uint32_t bytes;
        int converted;
    };
    for (const Case c : {Case{3 * sizeof(JpegTaskData), 3}, Case{2 * sizeof(JpegTaskData) + 5, 2}, Case{0, 1},
                         Case{sizeof(JpegTaskData) - 1, 1}}) {
        std::array<std::array<s16, 6 * 64>, 3> blocks{};
        std::array<JpegTaskData, 3> records{};
        for (size_t i = 0; i < records.size(); i++) {
            blocks[i][0] = static_cast<s16>(10 * (i + 1));
            records[i] = {reinterpret_cast<uintptr_t>(blocks[i].data()),
                          1,
                          2,
                          reinterpret_cast<uintptr_t>(q.data()),
                          reinterpret_cast<uintptr_t>(q.data()),
                          reinterpret_cast<uintptr_t>(q.data())};
        }
        Port_RunJpegTasks(records.data(), c.bytes);
        for (int i = 0; i < 3; i++) {
            // A converted macroblock's first pixel has its alpha bit; the coefficients' second byte is 0.
            EXPECT_EQ((reinterpret_cast<const uint8_t*>(blocks[i].data())[1] & 1) != 0, i < c.converted)
                << c.bytes << " bytes, record " << i;
        }
    }
}

TEST(JpegTask, TasksOnSeveralThreadsAtOnceAgree) {
    // The first tasks of a run may start together on the main thread and a game thread; the cosine table they share
    // must be whole for both.
    auto run = [](std::array<s16, 6 * 64>* out) {
        std::array<u16, 64> q{};
        q.fill(3);
        for (int i = 0; i < 6 * 64; i += 7) {
            (*out)[i] = static_cast<s16>(i % 50 - 25);
        }
        RunTask(out->data(), 1, 2, q.data());
    };
    std::array<std::array<s16, 6 * 64>, 4> results{};
    std::vector<std::thread> threads;
    for (auto& r : results) {
        threads.emplace_back(run, &r);
    }
    for (auto& t : threads) {
        t.join();
    }
    for (const auto& r : results) {
        EXPECT_EQ(r, results[0]);
    }
}

// A scan whose entropy data is the given bytes, with one-code tables: DC symbol 0 (code "0"), and AC symbols
// listed with 4-bit codes from 0000.
std::vector<uint8_t> HandMadeStream(const std::vector<uint8_t>& acSymbols, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> s = {0xFF, 0xD8};
    s.insert(s.end(), {0xFF, 0xDB, 0x00, 2 + 2 * 65});
    for (int t = 0; t < 2; t++) {
        s.push_back(static_cast<uint8_t>(t));
        s.insert(s.end(), 64, 1);
    }
    s.insert(s.end(), {0xFF, 0xC0, 0x00, 17, 8, 0x00, 0x10, 0x00, 0x10, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1});
    std::vector<uint8_t> tables;
    auto table = [&](uint8_t klass, int length, const std::vector<uint8_t>& symbols) {
        tables.push_back(klass);
        for (int l = 1; l <= 16; l++) {
            tables.push_back(l == length ? static_cast<uint8_t>(symbols.size()) : 0);
        }
        tables.insert(tables.end(), symbols.begin(), symbols.end());
    };
    table(0x00, 1, {0x00});
    table(0x01, 1, {0x00});
    table(0x10, 4, acSymbols);
    table(0x11, 4, acSymbols);
    s.insert(s.end(),
             {0xFF, 0xC4, static_cast<uint8_t>((tables.size() + 2) >> 8), static_cast<uint8_t>(tables.size() + 2)});
    s.insert(s.end(), tables.begin(), tables.end());
    s.insert(s.end(), {0xFF, 0xDA, 0x00, 12, 3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0});
    s.insert(s.end(), data.begin(), data.end());
    s.insert(s.end(), {0xFF, 0xD9});
    return s;
}

TEST(JpegStream, AnAcRunPastTheLastCoefficientFailsThePicture) {
    // DC "0", then symbol 0xF1 (run 15, one bit) four times: the fourth run passes coefficient 63.
    // Bits: 0 | 0000 1 | 0000 1 | 0000 1 | 0000 1 ...
    const auto file = HandMadeStream({0xF1, 0x00}, {0x04, 0x21, 0x08, 0x40, 0x00, 0x00, 0x00, 0x00});
    JpegFiles::DirectDecode decode;
    EXPECT_TRUE(decode.Run(file).empty());
}

// Entropy data from a bit string, padded with ones, every 0xFF byte followed by a stuffed 0x00.
std::vector<uint8_t> StuffedBytes(std::string bits) {
    while (bits.size() % 8 != 0) {
        bits += "1";
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < bits.size(); i += 8) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
        if (bytes.back() == 0xFF) {
            bytes.push_back(0x00);
        }
    }
    bytes.insert(bytes.end(), 8, 0);
    return bytes;
}

// The six blocks of the first macroblock of a hand-made stream.
std::array<s16, 6 * 64> FirstMacroblock(const std::vector<uint8_t>& file, s32* result) {
    std::array<s16, 6 * 64> blocks{};
    blocks.fill(99);
    JpegStreamInfo info{};
    JpegQuantizationTable quant[2]{};
    JpegHuffmanTable huffman[4]{};
    u8 lengths[272];
    u16 codes[264];
    *result = -1;
    if (Jpeg_ParseStreamMarkers(&info, file.data(), static_cast<u32>(file.size())) != 0 ||
        JpegUtils_ProcessQuantizationTable(info.quantization_table, quant, 2, info.end) != 0 ||
        JpegUtils_ProcessHuffmanTable(info.huffman_table, huffman, lengths, codes, 4, info.end) != 0) {
        return blocks;
    }
    JpegDecoder decoder{};
    Jpeg_BuildDspInput(&decoder, huffman, &info);
    JpegDecoderState state{};
    *result = Jpeg_DecodeMcus(&decoder, blocks.data(), 1, 0, &state);
    return blocks;
}

// Every coefficient of a picture's macroblocks, decoded with the tables as built and with their lookahead cleared
// (every code then found by the search by length alone); empty when a macroblock fails.
std::vector<s16> AllCoefficients(const std::vector<uint8_t>& file, bool withLookahead) {
    JpegStreamInfo info{};
    JpegHuffmanTable huffman[4]{};
    u8 lengths[272];
    u16 codes[264];
    if (Jpeg_ParseStreamMarkers(&info, file.data(), static_cast<u32>(file.size())) != 0 ||
        JpegUtils_ProcessHuffmanTable(info.huffman_table, huffman, lengths, codes, 4, info.end) != 0) {
        return {};
    }
    if (!withLookahead) {
        for (JpegHuffmanTable& table : huffman) {
            std::memset(table.lookahead, 0, sizeof table.lookahead);
        }
    }
    JpegDecoder decoder{};
    Jpeg_BuildDspInput(&decoder, huffman, &info);
    JpegDecoderState state{};
    const int bandLines = info.mode == 0 ? 8 : 16;
    const int blocks = info.mode == 0 ? 4 : 6;
    std::vector<s16> all;
    for (int line = 0; line < info.height; line += bandLines) {
        for (int column = 0; column < info.width; column += 16) {
            std::vector<s16> mcu(static_cast<size_t>(blocks) * 64);
            if (Jpeg_DecodeMcus(&decoder, mcu.data(), 1, all.empty() ? 0 : 1, &state) != 0) {
                return {};
            }
            all.insert(all.end(), mcu.begin(), mcu.end());
        }
    }
    return all;
}

TEST(JpegStream, LookaheadFindsTheCodesTheSearchFinds) {
    // From flat pictures with few long codes to noisy ones that use the AC tables' codes up to 16 bits.
    for (int quality : {20, 75, 100}) {
        for (bool twoLuma : {false, true}) {
            const auto file = JpegFiles::Encode(JpegFiles::SyntheticRgb(96, 64, 11), 96, 64, quality, twoLuma);
            const std::vector<s16> searched = AllCoefficients(file, false);
            ASSERT_FALSE(searched.empty()) << quality;
            EXPECT_EQ(AllCoefficients(file, true), searched) << quality << (twoLuma ? " 2x1" : " 2x2");
        }
    }
}

TEST(JpegStream, SixteenZerosAndEndOfBlockFillTheBlock) {
    // AC codes 0000: 0x01, 0001: 0xF0 (16 zeros), 0010: 0x00 (end of block). Each block: DC "0", 16 zeros, a
    // coefficient 1 at position 17, end of block.
    std::string bits;
    for (int b = 0; b < 6; b++) {
        bits += "0"
                "0001"
                "0000"
                "1"
                "0010";
    }
    s32 result = 0;
    const auto blocks = FirstMacroblock(HandMadeStream({0x01, 0xF0, 0x00}, StuffedBytes(bits)), &result);
    ASSERT_EQ(result, 0);
    for (int b = 0; b < 6; b++) {
        for (int i = 0; i < 64; i++) {
            EXPECT_EQ(blocks[64 * b + i], i == 17 ? 1 : 0) << b << ":" << i;
        }
    }
}

TEST(JpegStream, StuffedFfReachesTheBitReaderOnceAndDcPredictionsCarry) {
    // DC symbol 0x08: eight value bits. AC: fifteen 4-bit codes of other symbols, then 1111 ends the block. Every
    // block's DC difference is 255; the ones run into whole 0xFF bytes that the stream stuffs.
    auto file = HandMadeStream(
        {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x21, 0x22, 0x23, 0x24, 0x25, 0x00}, {});
    const uint8_t dcTable[] = {0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
    auto at = std::search(file.begin(), file.end(), std::begin(dcTable), std::end(dcTable));
    ASSERT_NE(at, file.end());
    at[17] = 0x08;
    at[18 + 17] = 0x08; // the chrominance DC table follows it
    std::string bits;
    for (int b = 0; b < 6; b++) {
        bits += "0"
                "11111111"
                "1111";
    }
    const auto data = StuffedBytes(bits);
    ASSERT_NE(std::find(data.begin(), data.end(), 0xFF), data.end());
    file.insert(file.end() - 2, data.begin(), data.end());
    s32 result = 0;
    const auto blocks = FirstMacroblock(file, &result);
    ASSERT_EQ(result, 0);
    const s16 dc[6] = {255, 510, 765, 1020, 255, 255};
    for (int b = 0; b < 6; b++) {
        EXPECT_EQ(blocks[64 * b], dc[b]) << b;
    }
}

struct RefusedTable {
    const char* why;
    std::vector<uint8_t> dht; // class byte, 16 counts, symbols
};

TEST(JpegTables, RefusedHuffmanTablesFailTheWholeSet) {
    auto counts = [](int length, int n) {
        std::vector<uint8_t> t(17, 0);
        t[length] = static_cast<uint8_t>(n);
        return t;
    };
    std::vector<RefusedTable> cases;
    cases.push_back({"no codes", counts(1, 0)});
    auto tooManyDc = counts(8, 17);
    tooManyDc.insert(tooManyDc.end(), 17, 0);
    cases.push_back({"more than 16 DC codes", tooManyDc});
    auto overfull = counts(1, 3);
    overfull.insert(overfull.end(), {1, 2, 3});
    cases.push_back({"three codes of one bit", overfull});
    auto cut = counts(4, 10);
    cut.insert(cut.end(), 4, 0);
    cases.push_back({"symbols past the stream's end", cut});
    for (const RefusedTable& c : cases) {
        JpegHuffmanTable tables[4]{};
        u8 lengths[272];
        u16 codes[264];
        EXPECT_EQ(JpegUtils_ProcessHuffmanTable(c.dht.data(), tables, lengths, codes, 1, c.dht.data() + c.dht.size()),
                  1)
            << c.why;
    }
}

TEST(JpegStream, MarkersPastTheStreamEndAreRefused) {
    const auto file = JpegFiles::Encode(JpegFiles::SyntheticRgb(16, 16), 16, 16, 80);
    for (size_t keep : {size_t{4}, size_t{40}, file.size() / 3}) {
        JpegStreamInfo info{};
        EXPECT_EQ(Jpeg_ParseStreamMarkers(&info, file.data(), static_cast<u32>(keep)), 1) << keep;
    }
}

TEST(JpegStream, DataEndingBeforeTheLastMacroblockFailsThePicture) {
    auto file = JpegFiles::Encode(JpegFiles::SyntheticRgb(64, 64), 64, 64, 90);
    file.resize(file.size() - file.size() / 4);
    file.insert(file.end(), {0xFF, 0xD9});
    JpegFiles::DirectDecode decode;
    EXPECT_TRUE(decode.Run(file).empty());
}

// The whole picture through the scheduler and the task queue, as a game thread loads it.
struct HandOver {
    std::thread::id thread;
    uint32_t bytes;
};
std::mutex sHandOversLock;
std::vector<HandOver> sHandOvers;

class JpegDecode : public FrameTesting::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        {
            std::lock_guard lock(sHandOversLock);
            sHandOvers.clear();
        }
        Port::OsHooks hooks = FrameTesting::Recorder::Hooks();
        hooks.runJpegTask = [](void* data, uint32_t bytes) {
            {
                std::lock_guard lock(sHandOversLock);
                sHandOvers.push_back({std::this_thread::get_id(), bytes});
            }
            Port_RunJpegTasks(data, bytes);
        };
        Port::SetOsHooks(hooks);
    }
    void TearDown() override {
        Jpeg_Reset();
        FrameTest::TearDown();
    }
};

struct QueueCase {
    const char* name;
    bool twoLumaBlocks;
    std::vector<uint32_t> macroblocksPerTask;
};

class JpegThroughTheMainThread : public JpegDecode, public ::testing::WithParamInterface<QueueCase> {};

// As real time runs them: every task goes to the main thread, a run of macroblocks per hand-over, and the picture
// ends byte for byte as converting each macroblock in place, one after another, leaves it (the last one's
// coefficients past the slots too).
TEST_P(JpegThroughTheMainThread, RunsOfMacroblocksLeaveThePictureAsConvertingInPlace) {
    const QueueCase& c = GetParam();
    Env("PORT_JPEG_ON_WINDOW_THREAD", "1");
    const auto file = JpegFiles::Encode(JpegFiles::SyntheticRgb(288, 144, 5), 288, 144, 80, c.twoLumaBlocks);
    const size_t capacity = 288 * 144 * 2 + 256;
    std::vector<uint8_t> out(capacity, 0xEE);
    s32 written = -1;
    RunGame([&] {
        written = Jpeg_DecodeImage(out.data(), static_cast<s32>(capacity), file.data(), static_cast<u32>(file.size()));
    });
    EXPECT_EQ(written, 288 * 144 * 2);
    JpegFiles::DirectDecode inPlace;
    EXPECT_EQ(out, inPlace.InPlace(file, capacity, 0xEE));
    std::vector<uint32_t> perTask;
    for (const HandOver& h : sHandOvers) {
        EXPECT_EQ(h.thread, std::this_thread::get_id());
        perTask.push_back(h.bytes / static_cast<uint32_t>(sizeof(JpegTaskData)));
    }
    EXPECT_EQ(perTask, c.macroblocksPerTask);
}

INSTANTIATE_TEST_SUITE_P(Pictures, JpegThroughTheMainThread,
                         ::testing::Values(QueueCase{"FourLuminanceBlocks", false, {128, 34}},
                                           QueueCase{"TwoLuminanceBlocks", true, {128, 128, 68}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(JpegDecode, PictureThroughTheTaskQueueMatchesTheDirectDecode) {
    const auto file = JpegFiles::Encode(JpegFiles::SyntheticRgb(32, 16), 32, 16, 90);
    std::vector<uint8_t> out(1024 + 256, 0xEE);
    s32 written = -1;
    s32 tooSmall = -1;
    RunGame([&] {
        written =
            Jpeg_DecodeImage(out.data(), static_cast<s32>(out.size()), file.data(), static_cast<u32>(file.size()));
        std::vector<uint8_t> exact(1024);
        tooSmall = Jpeg_DecodeImage(exact.data(), 1024, file.data(), static_cast<u32>(file.size()));
    });
    EXPECT_EQ(written, 1024);
    EXPECT_EQ(tooSmall, 0) << "the last macroblock needs room for its coefficients";
    JpegFiles::DirectDecode direct;
    const auto expected = direct.Run(file);
    ASSERT_EQ(expected.size(), 1024u);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()));
}

// Waiting for the display to be free gives the other threads their turn: the graphics task it waits for starts only
// at the next retrace, which the lockstep clock gives once every game thread is idle.
TEST_F(JpegDecode, WaitForTheDisplayLetsThePendingGraphicsTaskFinish) {
    static SchedTask graphics;
    s32 pendingBefore = -1;
    s32 pendingAfter = -1;
    RunGame([&] {
        graphics = SchedTask{};
        graphics.task.t.type = M_GFXTASK;
        port_osCreateMesgQueue(&graphics.queue, &graphics.mesg, 1);
        Sched_SubmitTask(&graphics, 0);
        pendingBefore = Sched_IsGfxTaskPending();
        Jpeg_WaitForControllerReady();
        pendingAfter = Sched_IsGfxTaskPending();
        Sched_WaitForTaskMessage(&graphics);
    });
    EXPECT_EQ(pendingBefore, 1);
    EXPECT_EQ(pendingAfter, 0);
}

} // namespace
