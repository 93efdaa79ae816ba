/*
 * Loads assets, code overlays and archive files from a small hand-built ROM image and checks where
 * they land and what is given back. The fixture writes each kind of asset at a fixed address and
 * then loads the image; tests call the loaders inside RunGame. They share the main pool, the
 * fragment slots and the segment table, so many checks compare free space or table entries before
 * and after a call. The handle test needs none of this and only resets the archive state.
 */
#include "fakes/GameStorageFixture.h"

#include "fakes/LogCapture.h"
#include "game/runtime/port_fragments.h"
#include "lumo/utils/ByteOrder.h"
#include "port/gfx/memmap.h"

using namespace StorageTesting;

namespace {

// Only the address of this function matters: the overlay test expects it back from Fragment_Load,
// and no test calls it.
s32 AssetOverlayEntry(s32 arg, intptr_t) {
    return arg + 1;
}

// The first row ties the overlay at 0x1800, linked at 0x81300000, to a host function. The row of
// zeros ends the table, which is passed without a count.
const PortFragmentEntry kOverlayEntries[] = {
    {0x1800, 0x81300000, reinterpret_cast<void*>(&AssetOverlayEntry), "fragment000"}, {0, 0, nullptr, nullptr}};
const Port::Fragments::Tables kFragmentTables{kOverlayEntries, nullptr, 0, nullptr, 0};

// The size is tested first so that memcmp cannot read past a short input. Success returns the
// number of bytes written, 40, from which the loader can size the block.
s32 FakeJpeg(const u8* jpeg, u32 size, u8* out, u32 outSize) {
    if (size < 4 || std::memcmp(jpeg, "jpeg", 4) != 0 || outSize < 40) {
        return -1;
    }
    std::memset(out, 0x33, 40);
    return 40;
}

class Assets : public StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        Port::Fragments::SetTables(&kFragmentTables);
        // 0x1000: plain bytes.
        // 0x1800: an overlay whose header jumps into 0x81300000.
        std::vector<uint8_t> overlay(0x80, 0);
        // This is a MIPS jump: the low 26 bits times 4 give 0x01300020, which in the 0x80000000
        // region is 0x81300020, 32 bytes past the link address.
        Fakes::PutBe32(overlay, 0, 0x084C0008);
        std::memcpy(overlay.data() + 8, "FRAGMENT", 8);
        Fakes::PutBe32(overlay, 16, 32);
        Fakes::PutBe32(overlay, 24, 0x80);
        // The overlay occupies 0x80 bytes in the image, but its slot and pool block are expected
        // to have this larger size.
        Fakes::PutBe32(overlay, 28, 0x100);
        Put(0x1800, overlay);
        // 0x2000: a file archive of two files, the second a data blob linked at 0x80400000.
        PutBe(0x2000, 0x00000005);
        PutBe(0x2004, 0);
        PutBe(0x2008, 0x100);
        PutBe(0x200C, 2);
        // File entries are 16 bytes apart and begin with an offset from the archive's start and a
        // size: file 0 is 0x20 bytes at 0x2040, file 1 is 0x80 bytes at 0x2080.
        PutBe(0x2010, 0x40);
        PutBe(0x2014, 0x20);
        PutBe(0x2018, 0);
        PutBe(0x2020, 0x80);
        PutBe(0x2024, 0x80);
        PutBe(0x2028, 0);
        PutText(0x2040, "the first file of the archive..");
        std::vector<uint8_t> blob(0x80, 0);
        Fakes::PutBe32(blob, 0, 0x08100008); // j 0x80400020
        std::memcpy(blob.data() + 8, "FRAGMENT", 8);
        Fakes::PutBe32(blob, 16, 32);
        Fakes::PutBe32(blob, 20, 0x70);
        Fakes::PutBe32(blob, 24, 0x80);
        Fakes::PutBe32(blob, 28, 0x80);
        // This word points at the blob's own offset 0x50. The list at 0x70, whose position is
        // stored at offset 20, has one entry, and its low part 0x40 marks this word for
        // relocation.
        Fakes::PutBe32(blob, 0x40, 0x80400050);
        Fakes::PutBe32(blob, 0x70, 1);
        Fakes::PutBe32(blob, 0x74, 0x02000040);
        Put(0x2080, blob);
        // 0x2800: a picture.
        PutText(0x2800, "PRESJPEG");
        PutBe(0x2808, 16);
        PutBe(0x280C, 100);
        PutText(0x2810, "jpeg data");
        // 0x3000: a compressed asset of 200 bytes occupying 256; 0x3400: one whose sizes disagree.
        mPlain.resize(200);
        for (size_t i = 0; i < mPlain.size(); i++) {
            mPlain[i] = static_cast<uint8_t>(i % 13);
        }
        const auto stream = Fakes::Kiv9Encode(mPlain);
        mPackedSize = static_cast<u32>(Fakes::PersSzp(stream, 200, 256).size());
        Put(0x3000, Fakes::PersSzp(stream, 200, 256));
        // The same stream, but the header claims 0x1000 decoded bytes in a space of only 0x10.
        Put(0x3400, Fakes::PersSzp(stream, 0x1000, 0x10));
        // Comes last so that the image is complete when it is loaded.
        LoadRom();
    }

    std::vector<uint8_t> mPlain;
    u32 mPackedSize = 0;
};

TEST_F(Assets, PlainRangeIsReadRoundedUpToSixteen) {
    void* block = nullptr;
    RunGame([&] { block = Asset_LoadCompressed(0x1000, 0x1005, 0, 0); });
    ASSERT_NE(block, nullptr);
    // Five bytes were asked for; the block and the bytes read both grow to 16.
    EXPECT_EQ(MainPool_GetBlockDist(block), 16u);
    EXPECT_EQ(std::memcmp(block, mRom.data() + 0x1000, 16), 0);
}

TEST_F(Assets, CompressedAssetDecodesAndEndsInZeros) {
    void* block = nullptr;
    s32 before = 0;
    RunGame([&] {
        before = MainPool_GetAvailable();
        block = Asset_LoadCompressed(0x3000, 0x3000 + mPackedSize, 0, 0);
    });
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(MainPool_GetBlockDist(block), 256u);
    EXPECT_EQ(std::memcmp(block, mPlain.data(), 200), 0);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<u8*>(block) + 200, static_cast<u8*>(block) + 256),
              std::vector<uint8_t>(56, 0));
    // The pool is down by the 256-byte block and 32 bytes more, so the memory that held the packed
    // input has been returned.
    EXPECT_EQ(MainPool_GetAvailable(), before - 256 - 32);
}

TEST_F(Assets, CorruptContainerGivesNullAndReleasesItsStaging) {
    Fakes::LogCapture log;
    // Starts as a non-null value, so the null checked below must come from the loader.
    void* block = reinterpret_cast<void*>(1);
    s32 before = 0;
    RunGame([&] {
        before = MainPool_GetAvailable();
        block = Asset_LoadCompressed(0x3400, 0x3400 + mPackedSize, 1, 0);
    });
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(MainPool_GetAvailable(), before);
    EXPECT_TRUE(log.Contains("PERS-SZP asset refused"));
}

TEST_F(Assets, PictureAtTheLeftEndShrinksToTheDecodedBytes) {
    Asset_SetJpegDecoder(FakeJpeg);
    void* left = nullptr;
    void* right = nullptr;
    RunGame([&] {
        left = Asset_LoadCompressed(0x2800, 0x2830, 0, 0);
        right = Asset_LoadCompressed(0x2800, 0x2830, 1, 0);
    });
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // At the left end the block is cut to the 40 decoded bytes, rounded up to 48. The one at the
    // right end keeps its full 368 bytes.
    EXPECT_EQ(MainPool_GetBlockDist(left), 48u);
    EXPECT_EQ(MainPool_GetBlockDist(right), 368u);
    EXPECT_EQ(static_cast<u8*>(left)[39], 0x33);
}

TEST_F(Assets, PictureWithoutADecoderFails) {
    void* block = reinterpret_cast<void*>(1);
    // Nothing is installed here, so the null result needs the decoder to be unset when the test
    // begins.
    RunGame([&] { block = Asset_LoadCompressed(0x2800, 0x2830, 0, 0); });
    EXPECT_EQ(block, nullptr);
}

TEST_F(Assets, OverlayLandsInTheSlotItsHeaderNames) {
    RunGame([&] {
        // The result is the host function from the fixture's table and not an address in the
        // loaded bytes. Slot 0 must stay empty although 0 is passed as the first argument.
        EXPECT_EQ(Fragment_Load(0, 0x1800, 0x1880), reinterpret_cast<void*>(&AssetOverlayEntry));
        // Inside the lambda a failed ASSERT leaves only the lambda; the test itself goes on after
        // RunGame.
        ASSERT_NE(gFragments[3].vaddr, 0u);
        EXPECT_EQ(gFragments[3].size, 0x100u);
        EXPECT_EQ(gFragments[0].vaddr, 0u);
        EXPECT_EQ(Port_SlotRom(3), 0x1800u);
        EXPECT_EQ(Port_SlotIsDataBlob(3), 0);
        void* block = reinterpret_cast<void*>(gFragments[3].vaddr);
        EXPECT_EQ(MainPool_GetBlockDist(block), 0x100u);
        // The overlay is named by its ROM address, cast to a pointer, and not by the pool block it
        // was loaded into.
        Port_FragmentFree(reinterpret_cast<u8*>(uintptr_t{0x1800}));
        EXPECT_EQ(gFragments[3].vaddr, 0u);
    });
}

TEST_F(Assets, FreeingAnOverlayLoadedTwiceReleasesOnlyTheNewerBlock) {
    RunGame([&] {
        Fragment_Load(0, 0x1800, 0x1880);
        // The order of the three loads matters: this block lies between the two copies of the
        // overlay, so it would be lost if the older copy were freed.
        void* between = Asset_LoadToSegment(6, 0x1000, 0x1040, 0);
        ASSERT_NE(between, nullptr);
        Fragment_Load(0, 0x1800, 0x1880);
        ASSERT_NE(gFragments[3].vaddr, 0u);
        Port_FragmentFree(reinterpret_cast<u8*>(uintptr_t{0x1800}));
        EXPECT_EQ(gFragments[3].vaddr, 0u);
        // Freeing the older block would take every later block of the pool with it.
        EXPECT_EQ(gSegments[6].vaddr, reinterpret_cast<uintptr_t>(between));
    });
}

TEST_F(Assets, FreeingASegmentAssetClearsTheSegmentOnlyIfItStillPointsThere) {
    std::vector<uint8_t> elsewhere(64);
    RunGame([&] {
        void* a = Asset_LoadToSegment(6, 0x1000, 0x1040, 0);
        EXPECT_EQ(gSegments[6].vaddr, reinterpret_cast<uintptr_t>(a));
        EXPECT_EQ(gSegments[6].size, 0x40u);
        MainPool_TryFree(a);
        EXPECT_EQ(gSegments[6].vaddr, 0u);
        void* b = Asset_LoadToSegment(7, 0x1000, 0x1040, 0);
        // Segment 7 is pointed elsewhere before b is freed. Clearing it without comparing
        // addresses would wipe out the newer mapping.
        Memmap_SetSegmentMap(7, reinterpret_cast<uintptr_t>(elsewhere.data()), 64);
        MainPool_TryFree(b);
        EXPECT_EQ(gSegments[7].vaddr, reinterpret_cast<uintptr_t>(elsewhere.data()));
    });
}

TEST_F(Assets, ArchiveFilesAreReusedUnlessTheArchiveSaysNot) {
    RunGame([&] {
        BinArchive* archive = BinArchive_Open(0x2000, 0x2100, 1, 0);
        ASSERT_NE(archive, nullptr);
        EXPECT_EQ(archive->num_files, 2u);
        EXPECT_EQ(archive->flags, BINARCHIVE_TABLE_ONLY);
        void* first = BinArchive_GetFile(archive, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(std::string(static_cast<char*>(first), 9), "the first");
        // The second request returns the pointer of the first, so callers share one copy and a
        // change made through one pointer is seen through the other.
        EXPECT_EQ(BinArchive_GetFile(archive, 0), first);
        EXPECT_EQ(BinArchive_GetCachedFile(archive, 0), first);
        // The archive has two files, so index 2 is the first one out of range.
        EXPECT_EQ(BinArchive_GetFile(archive, 2), nullptr);

        // A nonzero last argument adds the no-reuse flag, and each request for file 0 then gets a
        // block of its own. The third argument selects the mode, and 3 is refused with null.
        BinArchive* fresh = BinArchive_Open(0x2000, 0x2100, 1, 1);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->flags, BINARCHIVE_TABLE_ONLY | BINARCHIVE_NO_REUSE);
        void* a = BinArchive_GetFile(fresh, 0);
        EXPECT_NE(BinArchive_GetFile(fresh, 0), a);
        EXPECT_EQ(BinArchive_Open(0x2000, 0x2100, 3, 0), nullptr);
    });
}

TEST_F(Assets, ArchiveDataBlobsAreRegisteredAndRelocated) {
    RunGame([&] {
        BinArchive* archive = BinArchive_Open(0x2000, 0x2100, 0, 0);
        ASSERT_NE(archive, nullptr);
        EXPECT_EQ(archive->flags & BINARCHIVE_IN_MEMORY, BINARCHIVE_IN_MEMORY);
        BinArchive* table = BinArchive_Open(0x2000, 0x2100, 2, 0);
        auto* blob = static_cast<u8*>(BinArchive_GetFile(table, 1));
        ASSERT_NE(blob, nullptr);
        EXPECT_EQ(gFragments[5].vaddr, reinterpret_cast<uintptr_t>(blob));
        // The stored link address 0x80400050 has been replaced by a 32-bit virtual address in the
        // blob range, since a host pointer may not fit the word. Resolving it must lead to the
        // same place, offset 0x50 of the loaded blob.
        const u32 word = Lumo::LoadBe32(blob + 0x40);
        EXPECT_EQ(word & 0xFFF00000u, PORT_VBLOB_BASE);
        EXPECT_EQ(Port_VResolve(word), blob + 0x50);
    });
}

TEST(Handles, NameTheirPointersAndRunOutCleanly) {
    // The test expects exact handle numbers, so numbering has to start afresh. Handles count up
    // from 1, and 0 stands for null in both directions.
    AssetArchive::Reset();
    int a = 0;
    int b = 0;
    EXPECT_EQ(Port_PtrToHandle(nullptr), 0u);
    const u32 ha = Port_PtrToHandle(&a);
    EXPECT_EQ(ha, 1u);
    EXPECT_EQ(Port_PtrToHandle(&b), 2u);
    // Asking again for a known pointer returns its old handle and uses up no new number, so 3 has
    // not been given out and resolves to null.
    EXPECT_EQ(Port_PtrToHandle(&a), ha);
    EXPECT_EQ(Port_HandleToPtr(ha), &a);
    EXPECT_EQ(Port_HandleToPtr(0), nullptr);
    EXPECT_EQ(Port_HandleToPtr(3), nullptr);
}

} // namespace
