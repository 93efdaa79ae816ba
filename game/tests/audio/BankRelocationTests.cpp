/*
 * Builds small big-endian sound banks in memory and relocates them, then looks at the host-order
 * view that the port layer makes of each one. BankBuilder produces the bytes, the fixture's Read
 * copies them into an aligned buffer, and PortA_RelocateSoundBank swaps the loops and books in
 * that buffer and returns a view pointing into it. A mark bit inside the bank tells bytes already
 * swapped from freshly read ones, so reading a bank again clears the mark and relocating it twice
 * without a read does not swap it twice. The last tests cover the effect block head and the two
 * entry points that take a bank with its samples in memory.
 */
#include "fakes/StderrCapture.h"

#include "game/audio/audio_port.h"
#include "game/audio/block_relocate.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One wave of a test bank. The base is an offset into the samples, or a host address when its top
// byte is 0xFF; the two booleans decide whether the record gets a loop and a book, and without
// them its offset stays zero.
struct Wave {
    u32 base;
    u8 type;
    bool loop;
    bool book;
};

// A sound bank as the ROM holds it: big-endian words, offsets from its start. Each wave has its own record, loop
// and book unless `share` names an earlier wave whose record a list entry reuses.
class BankBuilder {
public:
    // A negative count writes the true number of list entries. Another value goes into the header
    // as given, so a bank can claim 4097 waves while holding none.
    explicit BankBuilder(std::vector<Wave> waves, std::vector<int> share = {}, s32 count = -1)
        : mWaves(std::move(waves)), mShare(std::move(share)),
          mCount(count < 0 ? static_cast<s32>(mWaves.size() + mShare.size()) : count) {}

    // Lays the bank out as a 48-byte header, the base notes, the detunes, the wave list, and then
    // each record followed by its own loop and book. Offsets go in with Put once the block they
    // point at has a place, which is why the header's three table offsets are written last.
    std::vector<u8> Build() const {
        const size_t n = mWaves.size() + mShare.size();
        std::vector<u8> b(48, 0);
        std::memcpy(b.data(), "TESTBANK", 8);
        Put(b, 32, static_cast<u32>(mCount));
        const size_t basenote = b.size();
        for (size_t i = 0; i < n; i++) {
            // Notes run 60, 61 and so on, and wrap at 256 in the very large bank, where only the
            // count is tested.
            b.push_back(static_cast<u8>(60 + i));
        }
        Align(b);
        const size_t detune = b.size();
        for (size_t i = 0; i < n; i++) {
            // 0xE7 is -25 as a signed byte. Three zero bytes fill each entry up to four.
            b.push_back(static_cast<u8>(i % 2 == 0 ? 25 : 0xE7)); // +0.25 or -0.25 semitones
            b.push_back(0);
            b.push_back(0);
            b.push_back(0);
        }
        const size_t list = b.size();
        // Reserves the list before any record exists; its entries are filled in after the loop,
        // when the record offsets are known.
        b.resize(b.size() + 4 * n, 0);
        std::vector<size_t> records;
        for (size_t i = 0; i < mWaves.size(); i++) {
            const Wave& w = mWaves[i];
            const size_t record = b.size();
            records.push_back(record);
            b.resize(b.size() + 20, 0);
            Put(b, record, w.base);
            Put(b, record + 4, 900);
            b[record + 8] = w.type;
            if (w.loop) {
                const size_t loop = b.size();
                b.resize(b.size() + 44, 0);
                Put(b, loop, 16);
                Put(b, loop + 4, 64);
                Put(b, loop + 8, 0xFFFFFFFF);
                for (int s = 0; s < 16; s++) {
                    b[loop + 12 + 2 * s] = 0x01;
                    // State word s holds 0x0100 + s, so its two bytes differ for every s but 1 and
                    // a missed swap shows: word 3 would read 0x0301 in place of 0x0103.
                    b[loop + 12 + 2 * s + 1] = static_cast<u8>(s);
                }
                Put(b, record + 12, static_cast<u32>(loop));
            }
            if (w.book) {
                const size_t book = b.size();
                // An 8-byte head and 16 coefficients of two bytes: order 2 x 1 predictor x 8.
                b.resize(b.size() + 8 + 2 * 16, 0);
                Put(b, book, 2);
                Put(b, book + 4, 1);
                for (int s = 0; s < 16; s++) {
                    b[book + 8 + 2 * s] = 0x08;
                    b[book + 8 + 2 * s + 1] = static_cast<u8>(s);
                }
                Put(b, record + 16, static_cast<u32>(book));
            }
        }
        for (size_t i = 0; i < mWaves.size(); i++) {
            Put(b, list + 4 * i, static_cast<u32>(records[i]));
        }
        for (size_t i = 0; i < mShare.size(); i++) {
            // Repeats the offset of an earlier record, so two list entries lead to the same loop
            // and book. The index must name one of mWaves.
            Put(b, list + 4 * (mWaves.size() + i), static_cast<u32>(records[static_cast<size_t>(mShare[i])]));
        }
        Put(b, 36, static_cast<u32>(basenote));
        Put(b, 40, static_cast<u32>(detune));
        Put(b, 44, static_cast<u32>(list));
        return b;
    }

private:
    // Writes the high byte first whatever the host's byte order: 900 (0x384) becomes 00 00 03 84.
    // The four bytes must already exist in the vector.
    static void Put(std::vector<u8>& b, size_t at, u32 v) {
        for (int i = 0; i < 4; i++) {
            b[at + i] = static_cast<u8>(v >> (24 - 8 * i));
        }
    }
    // Rounds the size up to a multiple of four with zeros: 50 bytes become 52, and 52 stay 52.
    static void Align(std::vector<u8>& b) { b.resize((b.size() + 3) & ~size_t{3}, 0); }

    std::vector<Wave> mWaves;
    std::vector<int> mShare;
    s32 mCount;
};

// The port layer keeps its views between calls, so its module is reset on both sides of each test;
// otherwise a view from one test could be found by the next.
class BankRelocation : public ::testing::Test {
protected:
    void SetUp() override { AudioPort_ResetModule(); }
    void TearDown() override { AudioPort_ResetModule(); }

    // Reads the bank into the buffer, as the loader does after each ROM read.
    u8* Read(const std::vector<u8>& bytes) {
        // Words of 64 bits keep the bank aligned to 8 bytes, and the size rounds up with spare
        // room at the end. Assigning the same number of words again reuses the storage, so a
        // second read of an equally long bank lands at the same address, as it does in the game's
        // fixed buffers. Pointers from an earlier read then see the new bytes.
        mBuffer.assign(bytes.size() / 8 + 2, 0);
        std::memcpy(mBuffer.data(), bytes.data(), bytes.size());
        return reinterpret_cast<u8*>(mBuffer.data());
    }

    // Goes through the ADPCM member of the wave info, so it is meant for ADPCM waves that have a
    // loop.
    static const ALADPCMloop& LoopOf(const ALWaveTable* t) { return *t->waveInfo.adpcmWave.loop; }
    static const ALADPCMBook& BookOf(const ALWaveTable* t) { return *t->waveInfo.adpcmWave.book; }

    std::vector<uint64_t> mBuffer;
};

// The first wave has both a loop and a book, the second is raw and has a loop only, so both kinds
// of record are covered.
const std::vector<Wave> kTwoWaves = {{0x100, AL_ADPCM_WAVE, true, true}, {0x200, AL_RAW16_WAVE, true, false}};

TEST_F(BankRelocation, ViewPointsIntoTheBankWithLoopsAndBooksInHostOrder) {
    u8* bank = Read(BankBuilder(kTwoWaves).Build());
    PortSoundBank* view = PortA_RelocateSoundBank(bank, 0x400000);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->count, 2);
    EXPECT_EQ(view->basenote[1], 61);
    const ALWaveTable* adpcm = view->wave_list[0];
    // Sample base 0x400000 plus the wave's offset 0x100.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(adpcm->base), 0x400100u);
    EXPECT_EQ(adpcm->len, 900);
    EXPECT_EQ(adpcm->flags, 1);
    EXPECT_EQ(LoopOf(adpcm).start, 16u);
    EXPECT_EQ(LoopOf(adpcm).end, 64u);
    EXPECT_EQ(LoopOf(adpcm).count, 0xFFFFFFFFu);
    EXPECT_EQ(LoopOf(adpcm).state[3], 0x0103);
    EXPECT_EQ(BookOf(adpcm).order, 2);
    EXPECT_EQ(BookOf(adpcm).npredictors, 1);
    EXPECT_EQ(BookOf(adpcm).book[15], 0x080F);
    const ALWaveTable* raw = view->wave_list[1];
    EXPECT_EQ(raw->waveInfo.rawWave.loop->end, 64u);
    EXPECT_EQ(PortA_Bank(bank), view);
    // The mark is bit 0 of byte 16, which the builder leaves zero.
    EXPECT_EQ(bank[16] & 1, 1) << "marked relocated";
}

// Views built of two banks, one of them current: the module's reset leaves it as at program start.
TEST_F(BankRelocation, ResetLeavesTheModuleAsAtProgramStart) {
    ASSERT_NE(PortA_RelocateSoundBank(Read(BankBuilder(kTwoWaves).Build()), 0x400000), nullptr);
    ASSERT_NE(PortA_RelocateSoundBank(Read(BankBuilder(kTwoWaves).Build()), 0x500000), nullptr);
    // Shows that the two relocations did change the module's state; without this the test after
    // the reset could pass for no reason.
    ASSERT_THAT(Lumo::StateRecords::Stale(), ::testing::Contains("audio port"));

    AudioPort_ResetModule();
    EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::Not(::testing::Contains("audio port")));
}

TEST_F(BankRelocation, SecondRelocationOfTheSameBytesDoesNothing) {
    u8* bank = Read(BankBuilder(kTwoWaves).Build());
    PortSoundBank* view = PortA_RelocateSoundBank(bank, 0x400000);
    // Null means that nothing was done, not that the bank is unusable: the current view is still
    // found below. A second swap would have turned the loop end 64 (0x40) into 0x40000000.
    EXPECT_EQ(PortA_RelocateSoundBank(bank, 0x400000), nullptr);
    EXPECT_EQ(PortA_Bank(bank), view);
    EXPECT_EQ(LoopOf(view->wave_list[0]).end, 64u) << "not swapped back";
}

TEST_F(BankRelocation, BankReadAgainReusesItsViewAndIsSwappedAgain) {
    const auto bytes = BankBuilder(kTwoWaves).Build();
    PortSoundBank* view = PortA_RelocateSoundBank(Read(bytes), 0x400000);
    // The fresh copy is big-endian again and its mark bit is clear, so this relocation has to do
    // the swapping once more, yet hand out the same view.
    u8* again = Read(bytes);
    EXPECT_EQ(PortA_RelocateSoundBank(again, 0x400000), view);
    EXPECT_EQ(LoopOf(view->wave_list[0]).end, 64u);
    EXPECT_EQ(BookOf(view->wave_list[0]).book[15], 0x080F);
}

TEST_F(BankRelocation, AnotherSampleBaseMakesANewCurrentView) {
    const auto bytes = BankBuilder(kTwoWaves).Build();
    PortSoundBank* first = PortA_RelocateSoundBank(Read(bytes), 0x400000);
    u8* again = Read(bytes);
    // Same address and same bytes, so only the sample base can tell the two views apart. The
    // lookup by address must then give the newer one.
    PortSoundBank* second = PortA_RelocateSoundBank(again, 0x500000);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(second->wave_list[0]->base), 0x500100u);
    EXPECT_EQ(PortA_Bank(again), second);
}

TEST_F(BankRelocation, WavesSharingARecordShareATableSwappedOnce) {
    u8* bank = Read(BankBuilder(kTwoWaves, {0}).Build());
    PortSoundBank* view = PortA_RelocateSoundBank(bank, 0);
    ASSERT_EQ(view->count, 3);
    // The list reads record 0, record 1, record 0. The third entry must not swap the first
    // record's tables back.
    EXPECT_EQ(view->wave_list[2], view->wave_list[0]);
    EXPECT_EQ(LoopOf(view->wave_list[0]).end, 64u);
    EXPECT_EQ(BookOf(view->wave_list[0]).order, 2);
}

TEST_F(BankRelocation, EmptyBankHasOneNullEntry) {
    u8* bank = Read(BankBuilder({}, {}, 0).Build());
    PortSoundBank* view = PortA_RelocateSoundBank(bank, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->count, 0);
    EXPECT_EQ(view->wave_list[0], nullptr);
}

TEST_F(BankRelocation, HostBaseWordsAreTakenAsTheyAre) {
    u8* bank = Read(
        BankBuilder({{0xFF001000, AL_RAW16_WAVE, false, false}, {0xFF000000, AL_RAW16_WAVE, false, false}}).Build());
    PortSoundBank* view = PortA_RelocateSoundBank(bank, 0x400000);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(view->wave_list[0]->base), 0xFF001000u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(view->wave_list[1]->base), 0xFF000000u);
}

TEST_F(BankRelocation, BankWithTooManyWavesIsRefusedAndStaysMarked) {
    // Only the header claims 4097 waves; there is no list behind it, so the count has to be
    // refused before any entry is followed.
    u8* bank = Read(BankBuilder({}, {}, 4097).Build());
    Fakes::StderrCapture err;
    EXPECT_EQ(PortA_RelocateSoundBank(bank, 0), nullptr);
    EXPECT_TRUE(err.Contains("(count 4097)\n"));
    // The mark is set although no view was made, and the lookup by address finds nothing.
    EXPECT_EQ(bank[16] & 1, 1);
    EXPECT_EQ(PortA_Bank(bank), nullptr);

    // 4096 waves are the most a bank may have.
    u8* largest = Read(BankBuilder({{0x100, AL_RAW16_WAVE, false, false}}, std::vector<int>(4095, 0)).Build());
    // One record and 4095 entries that reuse it make 4096 list entries.
    PortSoundBank* view = PortA_RelocateSoundBank(largest, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->count, 4096);
}

TEST_F(BankRelocation, FlaggedWavesAndOddBooksAreReportedAndRelocationGoesOn) {
    u8* bank = Read(BankBuilder(kTwoWaves).Build());
    // The offsets are followed while the bank is still big-endian, so this must come before the
    // relocation: word 44 leads to the list, its first word to the record, and word 16 of the
    // record to the book.
    const u8* list = bank + Lumo::LoadBe32(bank + 44);
    u8* first = bank + Lumo::LoadBe32(list);
    // The byte after the type holds the flags, which relocation normally finds at zero and sets to
    // 1.
    first[9] = 0x40;
    u8* book = bank + Lumo::LoadBe32(first + 16);
    book[3] = 17; // order 17
    Fakes::StderrCapture err;
    PortSoundBank* view = PortA_RelocateSoundBank(bank, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(err.Contains("wave 0 already flagged (0x40)\n"));
    EXPECT_TRUE(err.Contains(": odd ADPCM book 17 x 1\n"));
    EXPECT_EQ(BookOf(view->wave_list[0]).order, 17);
    // The bytes 08 0F stay in place and read as 0x0F08 on a little-endian host. The order and the
    // predictor count are swapped even so.
    EXPECT_EQ(static_cast<u16>(BookOf(view->wave_list[0]).book[15]), 0x0F08) << "coefficients left as they were";
}

TEST_F(BankRelocation, BooksOfUpToSixteenByOneAreSwapped) {
    std::vector<u8> bytes = BankBuilder({{0x100, AL_ADPCM_WAVE, false, true}}).Build();
    const u8* record = bytes.data() + Lumo::LoadBe32(bytes.data() + Lumo::LoadBe32(bytes.data() + 44));
    // Taken before the resize below, which may move the vector's storage and leave `record`
    // dangling.
    const size_t book = Lumo::LoadBe32(record + 16);
    bytes[book + 3] = 16; // order 16, one predictor: 128 coefficients, past the builder's 16
    // The book is the last thing in the bank, so growing the vector extends it: 16 x 1 x 8 = 128
    // coefficients of two bytes after the 8-byte head.
    bytes.resize(book + 8 + 2 * 128, 0x01);
    u8* bank = Read(bytes);
    Fakes::StderrCapture err;
    PortSoundBank* view = PortA_RelocateSoundBank(bank, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(err.Contains("odd ADPCM book")) << err.Text();
    EXPECT_EQ(static_cast<u16>(BookOf(view->wave_list[0]).book[15]), 0x080F) << "in host order";
}

TEST_F(BankRelocation, EffectBlockHeadComesInHostOrderMarked) {
    // Four big-endian words: count 5, flags 0, 0x10, and table 0x24, which is 36.
    u8 block[16] = {0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0, 0x24};
    auto* head = reinterpret_cast<AudioFxBlock*>(block);
    Block_RelocateSelf(head);
    EXPECT_EQ(head->count, 5u);
    EXPECT_EQ(head->flags, 1u);
    EXPECT_EQ(head->unk08, 16u);
    EXPECT_EQ(head->table, 36u);
    // On a little-endian host the low bit of the flags word lies in byte 4, so the mark can be
    // read from the raw bytes too.
    EXPECT_EQ(block[4] & 1, 1);
}

TEST_F(BankRelocation, BankInPlaceHasItsSamplesInsideAndDetunesAsPitchOffsets) {
    u8* bank = Read(BankBuilder(kTwoWaves).Build());
    Audio_RelocateSoundBankInPlace(reinterpret_cast<SoundBank*>(bank));
    PortSoundBank* view = PortA_Bank(bank);
    ASSERT_NE(view, nullptr);
    // The bank's own address serves as the sample base here. Only the pointer is compared; no
    // sample is read through it.
    EXPECT_EQ(view->wave_list[0]->base, bank + 0x100);
    // Base notes 60 and 61 (12 and 13 above 48), detunes +25 and -25 cents.
    EXPECT_FLOAT_EQ(view->detune[0], 12.25f);
    // 61 - 48 = 13, less a quarter semitone.
    EXPECT_FLOAT_EQ(view->detune[1], 12.75f);
    // A second relocation of the same bytes leaves the pitch offsets alone.
    Audio_RelocateSoundBankInPlace(reinterpret_cast<SoundBank*>(bank));
    EXPECT_FLOAT_EQ(view->detune[0], 12.25f);
}

TEST_F(BankRelocation, BankBehindAHeaderHasItsSamplesAtTheHeadersSize) {
    const auto bytes = BankBuilder(kTwoWaves).Build();
    std::vector<u8> withHeader(16, 0);
    withHeader.insert(withHeader.end(), bytes.begin(), bytes.end());
    u8* header = Read(withHeader);
    const s32 size = 0x2000;
    // The size is stored in host order, unlike the big-endian bank behind the header.
    std::memcpy(header, &size, sizeof size);
    SoundBank* bank = Audio_RelocateSoundBankHeader(reinterpret_cast<Unk8003A7AC*>(header));
    EXPECT_EQ(reinterpret_cast<u8*>(bank), header + 16);
    // The header carries a mark of its own in byte 4, apart from the bank's in byte 16.
    EXPECT_EQ(header[4] & 1, 1);
    // Samples are counted from the header, not from the bank 16 bytes further on: 0x2000 for the
    // size, then the wave's offset 0x100.
    EXPECT_EQ(PortA_Bank(bank)->wave_list[0]->base, header + 0x2000 + 0x100);
}

} // namespace
