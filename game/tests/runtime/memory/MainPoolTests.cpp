/*
 * Checks the two-ended main pool, the arenas cut from it, the block pool, the small word and
 * string routines, and the bar that draws pool use. The main pool tests run on a private buffer
 * and count exact bytes: a block costs a 32-byte header plus its size rounded up to 16, and the
 * available count already leaves out the header of the next block. A static journal records which
 * release callbacks ran and in what order. The block pool fixture builds on the main pool one,
 * while the tests outside both fixtures set up what they need themselves.
 */
#include "game/runtime/memory/memory_main.h"
#include "game/screens/profiler_overlay.h"

#include "fakes/LogCapture.h"
#include "game/composition/game_modules.h"
#include "game/modes/stage_loader.h"
#include "port/gfx/gfx_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr u32 kPoolBytes = 64 * 1024;

// A main pool over a small buffer of the test's own; every test starts from an empty pool.
class MainPoolTest : public ::testing::Test {
protected:
    // The 64 spare bytes lie behind the pool's end, so a test can name an address outside the pool
    // that is still inside the buffer. The journal is static and outlives a test, so it is emptied
    // here.
    void SetUp() override {
        Game::Reset();
        mArea.assign(kPoolBytes + 64, 0);
        MainPool_Init(mArea.data(), mArea.data() + kPoolBytes);
        sJournal.clear();
    }

    // The pool calls a plain function that has no fixture object to write to, so the journal has
    // to be static. The argument given at allocation is what identifies the block in it.
    static s32 Record(void* data, u32 arg) {
        sJournal.push_back(arg);
        (void)data;
        return 0;
    }

    std::vector<u8> mArea;
    static inline std::vector<u32> sJournal;
};

TEST_F(MainPoolTest, StartsWithTheWholeRangeLessTwoHeaders) {
    // Two 32-byte sentinels bound the range, and the header that the next block would need is left
    // out as well: 65536 - 96 = 65440.
    EXPECT_EQ(MainPool_GetAvailable(), static_cast<s32>(kPoolBytes - 3 * 32));
}

TEST_F(MainPoolTest, ZeroBytesTakeOneHeaderAndGiveNoUsableBytes) {
    const s32 before = MainPool_GetAvailable();
    void* block = MainPool_Alloc(0, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(MainPool_GetBlockDist(block), 0u);
    EXPECT_EQ(MainPool_GetAvailable(), before - 32);
}

TEST_F(MainPoolTest, ExactlyTheAvailableBytesSucceedAndLeaveMinusOneHeader) {
    void* block = MainPool_Alloc(static_cast<u32>(MainPool_GetAvailable()), 1);
    ASSERT_NE(block, nullptr);
    // The block and its header fill the gap to the last byte. Taking the next header off the 0
    // bytes left gives -32, so the count must stay signed: a negative value means that not even an
    // empty block fits.
    EXPECT_EQ(MainPool_GetAvailable(), -32);
    EXPECT_EQ(MainPool_Alloc(1, 0), nullptr);
}

TEST_F(MainPoolTest, SizesRoundUpToSixteen) {
    void* block = MainPool_Alloc(17, 0);
    EXPECT_EQ(MainPool_GetBlockDist(block), 32u);
    EXPECT_EQ(Port_PoolBlockSize(block), 32u);
}

TEST_F(MainPoolTest, RefusesASideThatIsNeitherEnd) {
    EXPECT_EQ(MainPool_Alloc(16, 2), nullptr);
    EXPECT_EQ(MainPool_Alloc(16, -1), nullptr);
}

TEST_F(MainPoolTest, RefusesASizeWhoseRoundingWouldWrapWithALogLine) {
    Fakes::LogCapture log;
    const s32 before = MainPool_GetAvailable();
    // This size is already a multiple of 16, but adding the 32-byte header in 32 bits would give
    // 0x10. The next one wraps earlier, while it is being rounded up. Unchecked, either would look
    // like a tiny request.
    EXPECT_EQ(MainPool_Alloc(0xFFFFFFF0u, 0), nullptr);
    EXPECT_EQ(MainPool_Alloc(0xFFFFFFFFu, 1), nullptr);
    EXPECT_EQ(MainPool_GetAvailable(), before);
    EXPECT_EQ(log.Count("would wrap"), 2u);
}

TEST_F(MainPoolTest, RefusesARangeTooSmallForItsSentinelsWithALogLine) {
    Fakes::LogCapture log;
    std::vector<u8> tiny(80);
    // The range is 40 bytes and the two sentinels need 64. The refusal also drops the pool made in
    // SetUp, so the allocation below fails instead of being served from the old range.
    MainPool_Init(tiny.data(), tiny.data() + 40);
    EXPECT_TRUE(log.Contains("main pool: refused the range"));
    EXPECT_EQ(MainPool_Alloc(0, 0), nullptr);
}

TEST_F(MainPoolTest, FreeingTheThirdNewestLeftBlockFreesNewerOnesNewestFirst) {
    const s32 before = MainPool_GetAvailable();
    void* a = MainPool_AllocWithFunc(40, 0, 1, Record);
    MainPool_AllocWithFunc(40, 0, 2, Record);
    MainPool_AllocWithFunc(40, 0, 3, Record);
    // Blocks on one side form a stack, so freeing the oldest releases the ones above it first: 3,
    // then 2, then 1. All three blocks of 48 + 32 bytes come back.
    MainPool_TryFree(a);
    EXPECT_EQ(sJournal, (std::vector<u32>{3, 2, 1}));
    EXPECT_EQ(MainPool_GetAvailable(), before);
}

TEST_F(MainPoolTest, FreeWithoutCallbacksRunsNone) {
    void* a = MainPool_AllocWithFunc(40, 1, 1, Record);
    MainPool_AllocWithFunc(40, 1, 2, Record);
    const s32 before = MainPool_GetAvailable();
    // The second argument 0 turns the callbacks off. Both right blocks are still released, and the
    // return value is the new available count.
    EXPECT_EQ(MainPool_Free(a, 0), before + 2 * 80);
    EXPECT_TRUE(sJournal.empty());
}

TEST_F(MainPoolTest, FreeingARightBlockFreesNewerRightBlocks) {
    const s32 before = MainPool_GetAvailable();
    void* a = MainPool_AllocWithFunc(16, 1, 1, Record);
    MainPool_AllocWithFunc(16, 1, 2, Record);
    void* left = MainPool_AllocWithFunc(16, 0, 9, Record);
    // The left block is newer than both right blocks but sits on the other stack, so it survives
    // and its argument 9 stays out of the journal. Its 16 + 32 bytes are the 48 still missing
    // below.
    MainPool_TryFree(a);
    EXPECT_EQ(sJournal, (std::vector<u32>{2, 1}));
    EXPECT_EQ(MainPool_GetAvailable(), before - 48);
    EXPECT_EQ(MainPool_Search(left, nullptr), left);
}

TEST_F(MainPoolTest, FreeingAnAddressBetweenTheTopsChangesNothing) {
    void* a = MainPool_Alloc(64, 0);
    void* b = MainPool_Alloc(64, 1);
    const s32 before = MainPool_GetAvailable();
    // The left side ends 64 bytes after a and the right side begins near the end of the 64 KiB, so
    // this address lies in the unused gap and belongs to neither stack.
    auto* gap = static_cast<u8*>(a) + 4096;
    MainPool_TryFree(gap);
    EXPECT_EQ(MainPool_GetAvailable(), before);
    EXPECT_EQ(MainPool_Search(a, nullptr), a);
    EXPECT_EQ(MainPool_Search(b, nullptr), b);
}

TEST_F(MainPoolTest, PopWithZeroPopsExactlyOneLevel) {
    const s32 start = MainPool_GetAvailable();
    MainPool_PushState(POOL_TAG('G', 'A', 'M', 'E'));
    MainPool_Alloc(100, 0);
    const s32 afterGame = MainPool_PushState(POOL_TAG('L', 'O', 'G', 'O'));
    MainPool_Alloc(100, 1);
    MainPool_Alloc(100, 0);
    // The push returned the count after its own record was stored, and that record takes 64 bytes
    // of the pool. The pop also undoes both allocations made since, one on each side.
    EXPECT_EQ(MainPool_PopState(0), afterGame + 64);
    EXPECT_EQ(MainPool_PopState(0), start);
}

TEST_F(MainPoolTest, PopWithATagReleasesBackToThatState) {
    const s32 start = MainPool_GetAvailable();
    MainPool_PushState(POOL_TAG('G', 'A', 'M', 'E'));
    const s32 beforeTitle = MainPool_GetAvailable();
    MainPool_PushState(POOL_TAG('T', 'I', 'T', 'L'));
    MainPool_AllocWithFunc(10, 1, 7, Record);
    MainPool_PushState(POOL_TAG('C', 'O', 'M', 'P'));
    MainPool_AllocWithFunc(10, 0, 8, Record);
    // A tag pops through newer states up to and including the named one, so COMP goes as well as
    // TITL. The journal shows the newer left block released before the older right block.
    EXPECT_EQ(MainPool_PopState(POOL_TAG('T', 'I', 'T', 'L')), beforeTitle);
    EXPECT_EQ(sJournal, (std::vector<u32>{8, 7}));
    // No state carries this tag, so the search runs to the bottom of the stack and releases the
    // remaining GAME state too.
    EXPECT_EQ(MainPool_PopState(POOL_TAG('N', 'O', 'N', 'E')), start);
    EXPECT_EQ(MainPool_GetPool()->mainState, nullptr);
}

TEST_F(MainPoolTest, PushWithoutRoomPushesNothingAndTheNextPopTakesTheOlderState) {
    const s32 start = MainPool_GetAvailable();
    MainPool_PushState(POOL_TAG('G', 'A', 'M', 'E'));
    // Leaves a gap of 16 bytes, which is a count of -16 and too small even for a header, so the
    // next push cannot store its record.
    MainPool_Alloc(static_cast<u32>(MainPool_GetAvailable() - 16), 0);
    const s32 full = MainPool_GetAvailable();
    EXPECT_EQ(MainPool_PushState(POOL_TAG('F', 'A', 'T', 'L')), full);
    // The failed push left no level behind. A caller that pairs pushes with pops would release
    // GAME here, one level more than it meant to.
    EXPECT_EQ(MainPool_PopState(0), start);
}

TEST_F(MainPoolTest, PopWithNoStateDoesNothing) {
    void* a = MainPool_Alloc(64, 0);
    const s32 before = MainPool_GetAvailable();
    EXPECT_EQ(MainPool_PopState(0), before);
    EXPECT_EQ(MainPool_Search(a, nullptr), a);
}

TEST_F(MainPoolTest, ReallocChangesOnlyTheNewestLeftBlockInPlace) {
    void* older = MainPool_Alloc(32, 0);
    auto* newest = static_cast<u8*>(MainPool_AllocWithFunc(32, 0, 5, Record));
    void* right = MainPool_Alloc(32, 1);
    std::memset(newest, 0x5A, 32);
    const s32 before = MainPool_GetAvailable();
    // The older block has a neighbour directly behind it and the right block grows from the other
    // end, so neither can be resized where it stands. A refusal changes nothing.
    EXPECT_EQ(MainPool_Realloc(older, 64), nullptr);
    EXPECT_EQ(MainPool_Realloc(right, 64), nullptr);
    EXPECT_EQ(MainPool_GetAvailable(), before);
    ASSERT_EQ(MainPool_Realloc(newest, 200), newest);
    // 200 rounds up to 208. The address, the old contents and the callback argument survive the
    // growth, and an offset of 100, which was outside the old 32 bytes, now belongs to the block.
    EXPECT_EQ(MainPool_GetBlockDist(newest), 208u);
    EXPECT_EQ(newest[31], 0x5A);
    s32 arg = 0;
    EXPECT_EQ(MainPool_Search(newest + 100, &arg), newest);
    EXPECT_EQ(arg, 5);
    EXPECT_EQ(MainPool_Realloc(newest, 1u << 30), nullptr);
}

TEST_F(MainPoolTest, SearchNamesTheBlockAndItsArgumentOnEitherSide) {
    auto* left = static_cast<u8*>(MainPool_AllocWithFunc(64, 0, 11, nullptr));
    auto* right = static_cast<u8*>(MainPool_AllocWithFunc(64, 1, 22, nullptr));
    s32 arg = 0;
    EXPECT_EQ(MainPool_Search(left + 63, &arg), left);
    EXPECT_EQ(arg, 11);
    EXPECT_EQ(MainPool_Search(right, &arg), right);
    EXPECT_EQ(arg, 22);
    // The byte after the last one belongs to no block, and a null argument pointer is accepted.
    // The address below lies in the spare bytes behind the pool and gives size 0, not a failure.
    EXPECT_EQ(MainPool_Search(left + 64, nullptr), nullptr);
    EXPECT_EQ(Port_PoolBlockSize(mArea.data() + kPoolBytes + 8), 0u);
}

TEST_F(MainPoolTest, HandedOutMemoryIsReportedToTheRenderer) {
    // Empties the queue of ranges first, so that the single entry expected below comes from this
    // allocation.
    Rastra::RenderTargets::Reset();
    void* block = MainPool_Alloc(100, 0);
    const auto ranges = Rastra::RttQueuedForgetsForTesting();
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].first, reinterpret_cast<uintptr_t>(block));
    // 100 rounds up to 112. The range starts at the data, not at the header, yet its length
    // includes the header's 32 bytes, so it reaches that far past the data.
    EXPECT_EQ(ranges[0].second - ranges[0].first, 112u + 32u);
}

TEST_F(MainPoolTest, ArenaHandsOutAlignedPiecesAndFinalizesToWhatWasUsed) {
    MainPoolState* arena = MainPool_AllocState(1024, 0);
    ASSERT_NE(arena, nullptr);
    // The arena's own record takes the first 32 bytes of its block, and pieces start right behind
    // it.
    EXPECT_EQ(arena->freeSpace, 1024 - 32);
    auto* base = reinterpret_cast<u8*>(arena) + 32;
    EXPECT_EQ(MainPool_AllocAligned(arena, 3, 0), base);
    auto* aligned = static_cast<u8*>(MainPool_AllocAligned(arena, 8, 8));
    EXPECT_EQ(aligned, base + 8);
    // In an arena this field holds the number of bytes used, not a pointer. The second piece was
    // moved from just behind the first up to offset 8 and is 8 long: 8 + 8 = 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(arena->listHeadL), 16u);
    EXPECT_EQ(MainPool_AllocAligned(arena, 2000, 0), nullptr);
    MainPool_FinalizeAllocation(arena);
    // Finalizing gives the unused tail back to the main pool. The block shrinks from 1024 to 32 +
    // 16 = 48 bytes, so the arena has no room left until it is reset.
    EXPECT_EQ(arena->freeSpace, 48 - 32);
    EXPECT_EQ(MainPool_GetBlockDist(arena), 48u);
    // A reset to an offset keeps the bytes before it, so the next piece starts at 4. The full
    // reset further down returns the start of the usable bytes.
    MainPool_ResetStateToOffset(arena, 4);
    EXPECT_EQ(MainPool_AllocAligned(arena, 4, 0), base + 4);
    EXPECT_EQ(MainPool_ResetState(arena), base);
}

TEST_F(MainPoolTest, ArenaSizeZeroPiecesCountOnlyTheAlignmentGap) {
    MainPoolState* arena = MainPool_AllocState(256, 1);
    auto* base = reinterpret_cast<u8*>(arena) + 32;
    // At offset 0 there is no gap to close, so the piece would take 0 bytes and the result is null
    // although nothing failed.
    EXPECT_EQ(MainPool_AllocAligned(arena, 0, 16), nullptr);
    MainPool_AllocAligned(arena, 1, 0);
    // Now the offset has to move up to 16. That gap is a non-zero cost, so the same zero-size
    // request returns an address.
    EXPECT_EQ(MainPool_AllocAligned(arena, 0, 16), base + 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(arena->listHeadL), 16u);
}

TEST_F(MainPoolTest, ArenaSmallerThanItsRecordIsRefusedWithALogLine) {
    Fakes::LogCapture log;
    u8 record[16];
    EXPECT_EQ(MainPool_InitState(record, sizeof record), nullptr);
    EXPECT_EQ(MainPool_AllocState(8, 0), nullptr);
    EXPECT_EQ(log.Count("refused an arena"), 2u);
}

class BlockPoolTest : public MainPoolTest {
protected:
    void SetUp() override {
        MainPoolTest::SetUp();
        mPool = MemPool_Init(mStore, sizeof mStore);
        ASSERT_NE(mPool, nullptr);
    }
    // The list head is a node of its own, so the first free block is its next. Call this while a
    // free block exists, since an empty list leaves next null.
    u32 FirstFreeSize() const { return mPool->freeList.next->size; }

    alignas(16) u8 mStore[4096];
    MemoryPool* mPool = nullptr;
};

TEST_F(BlockPoolTest, AFreeBlockSixteenBytesLargerIsGivenWhole) {
    const u32 free = FirstFreeSize();
    const u32 need = free - 16;
    // A block has a 16-byte header, so asking for need - 16 takes exactly need bytes. The 16 bytes
    // left over are too few for a separate free block and go to the caller, which empties the
    // list.
    void* p = MemPool_Alloc(mPool, need - 16);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(mPool->freeList.next, nullptr);
}

TEST_F(BlockPoolTest, AFreeBlockTwentyFourBytesLargerIsSplit) {
    const u32 free = FirstFreeSize();
    void* p = MemPool_Alloc(mPool, free - 24 - 16);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(mPool->freeList.next, nullptr);
    EXPECT_EQ(FirstFreeSize(), 24u);
}

TEST_F(BlockPoolTest, NeighboursFreedInEitherOrderMergeIntoOneBlock) {
    for (int order = 0; order < 2; order++) {
        const u32 whole = FirstFreeSize();
        void* a = MemPool_Alloc(mPool, 100);
        void* b = MemPool_Alloc(mPool, 200);
        // The block b lies between a and the rest of the pool. Freeing a first leaves a hole that
        // b must join on both sides; freeing b first merges it with the rest, and a follows.
        MemPool_Free(mPool, order == 0 ? a : b);
        MemPool_Free(mPool, order == 0 ? b : a);
        EXPECT_EQ(FirstFreeSize(), whole) << order;
        EXPECT_EQ(mPool->freeList.next->next, nullptr) << order;
    }
}

TEST_F(BlockPoolTest, FirstFitReusesAFreedHole) {
    void* a = MemPool_Alloc(mPool, 64);
    // Kept in use so that the freed block stays a hole of its own and does not merge with the
    // remaining space.
    MemPool_Alloc(mPool, 64);
    MemPool_Free(mPool, a);
    EXPECT_EQ(MemPool_Alloc(mPool, 60), a);
    EXPECT_EQ(MemPool_Alloc(mPool, 100000), nullptr);
}

TEST_F(BlockPoolTest, AnAreaTooSmallIsRefusedWithALogLine) {
    Fakes::LogCapture log;
    u8 small[24];
    EXPECT_EQ(MemPool_Init(small, sizeof small), nullptr);
    EXPECT_TRUE(log.Contains("block pool: refused"));
}

TEST(MemoryPools, InitPoolsServesUtilMallocFromTheMainPool) {
    Game::Reset();
    Memory_InitPools();
    void* p = Util_Malloc(40);
    ASSERT_NE(p, nullptr);
    // The block pool itself lives in a main pool block, so the main pool can name the block that
    // holds p.
    EXPECT_NE(MainPool_Search(p, nullptr), nullptr);
    Util_Free(p);
    EXPECT_EQ(Util_Malloc(40), p);
    EXPECT_EQ(Util_Malloc(-1), nullptr);
}

TEST(WordRoutines, CopyFillAndStackCheck) {
    u32 src[3] = {1, 2, 3};
    u32 dst[3] = {};
    Util_Memcpy(dst, src, 3);
    EXPECT_EQ(dst[2], 3u);
    // Counts are in words and signed. A negative one must copy nothing; read as unsigned it would
    // run far past both arrays.
    Util_Memcpy(dst, src, -1);
    u64 stack[6] = {};
    Util_Memclear(stack, 4);
    // The fill marked four 8-byte words, and the check counts the marked bytes from the start: 4 *
    // 8 = 32. The two untouched words behind them are not counted.
    EXPECT_EQ(Util_CheckStubMemArea(stack), 32);
}

// Each rectangle of the memory bar: its fill colour and its corners as the fill command packs them.
struct BarRect {
    u16 colour;
    s32 ulx;
    s32 uly;
    s32 lrx;
    s32 lry;
};

// Walks the display list and pairs each fill rectangle with the last fill colour set before it, so
// the caller can compare pixels instead of packed commands.
std::vector<BarRect> ReadBar(const Gfx* from, const Gfx* to) {
    std::vector<BarRect> rects;
    u16 colour = 0;
    for (const Gfx* g = from; g < to; g++) {
        const uintptr_t w0 = g->w0;
        const uintptr_t w1 = g->w1;
        if ((w0 >> 24) == 0xF7) {
            EXPECT_EQ(w1 >> 16, w1 & 0xFFFF) << "the colour fills both halves";
            colour = static_cast<u16>(w1);
        } else if ((w0 >> 24) == 0xF6) {
            // A rectangle is three commands: sync, colour, fill. Looking two commands back needs
            // the fill to be at least the third in the list.
            EXPECT_EQ((g - 2)->w0 >> 24, 0xE7u) << "each rectangle starts with a pipe sync";
            // Corners are packed with two fraction bits: x in bits 12 to 23 and y in bits 0 to 11.
            // Shifting by 14 and by 2 drops the fraction. The lower right corner is in the first
            // word, the upper left in the second.
            rects.push_back({colour, static_cast<s32>(w1 >> 14 & 0x3FF), static_cast<s32>(w1 >> 2 & 0x3FF),
                             static_cast<s32>(w0 >> 14 & 0x3FF), static_cast<s32>(w0 >> 2 & 0x3FF)});
        }
    }
    return rects;
}

TEST(MemoryBar, RectanglesOnTheBarLineAreDoubledAtHighResolution) {
    Game::Reset();
    StageContext highRes{};
    highRes.zoom = 1;
    // Without a stage the bar uses plain coordinates; with zoom 1 they double, so 40 to 90 becomes
    // 80 to 180 and the rows 15 to 17 become 30 to 34.
    for (StageContext* current : {static_cast<StageContext*>(nullptr), &highRes}) {
        stage = current;
        const s32 scale = current != nullptr ? 2 : 1;
        Gfx list[4] = {};
        Gfx* head = list;
        Util_DrawRect(&head, 40, 90, 0x2ABF);
        ASSERT_EQ(head, list + 3);
        const std::vector<BarRect> rects = ReadBar(list, head);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(rects[0].colour, 0x2ABF);
        EXPECT_EQ(rects[0].ulx, 40 * scale);
        EXPECT_EQ(rects[0].lrx, 90 * scale);
        EXPECT_EQ(rects[0].uly, 15 * scale);
        EXPECT_EQ(rects[0].lry, 17 * scale);
    }
    // The global still points at the local highRes, which ends with this test.
    stage = nullptr;
}

TEST(MemoryBar, ShowsBothEndsOfTheMainPoolInOrder) {
    Game::Reset();
    std::vector<u8> area(1 << 20);
    MainPool_Init(area.data(), area.data() + area.size());
    ASSERT_NE(MainPool_Alloc(200 * 1024, MAIN_POOL_SIDE_LEFT), nullptr);
    ASSERT_NE(MainPool_Alloc(100 * 1024, MAIN_POOL_SIDE_RIGHT), nullptr);
    Gfx list[16] = {};
    Gfx* head = list;
    Util_DrawMemoryProfiler(&head);
    const std::vector<BarRect> rects = ReadBar(list, head);
    ASSERT_EQ(rects.size(), 4u);
    // After a first stretch come the used left end, the free middle and the used right end. Both
    // used ends share one colour, so the order is what tells them apart.
    const u16 colours[4] = {0xFBCB, 0xFFCB, 0x2ABF, 0xFFCB};
    for (size_t i = 0; i < rects.size(); i++) {
        EXPECT_EQ(rects[i].colour, colours[i]) << i;
        if (i > 0) {
            EXPECT_EQ(rects[i].ulx, rects[i - 1].lrx) << "the rectangles join up";
        }
    }
    EXPECT_EQ(rects[0].ulx, 30);
    // 32 KiB per pixel: about 6 pixels used on the left, 3 on the right, of a 1 MiB pool.
    EXPECT_NEAR(rects[1].lrx - rects[1].ulx, 6, 1);
    EXPECT_NEAR(rects[3].lrx - rects[3].ulx, 3, 1);
    EXPECT_NEAR(rects[3].lrx - 30, 32, 1);
}

TEST(ByteStrings, BehaveAsTheGameExpects) {
    char buffer[16] = {};
    EXPECT_EQ(Vyn_Strcpy(buffer, "abc"), buffer);
    // Unlike the plain copy, this one returns the address behind the terminator: four characters
    // and the zero make 5.
    EXPECT_EQ(Vyn_Strcpy2(buffer, "abcd"), buffer + 5);
    EXPECT_EQ(Vyn_Strcmp("abc", "abc"), 0);
    // Bytes compare as unsigned, so the result is 240 - 16 = 224. As signed characters 0xF0 would
    // be negative and the order would turn round.
    EXPECT_EQ(Vyn_Strcmp("ab\xF0", "ab\x10"), 0xF0 - 0x10);
    EXPECT_LT(Vyn_Strcmp("ab", "abc"), 0);
    // Just the low byte of the value is stored: 0x141 becomes 0x41, the letter A.
    EXPECT_EQ(Vyn_Memset(buffer, 0x141, 3), buffer);
    EXPECT_EQ(std::string(buffer, 3), "AAA");
}

} // namespace
