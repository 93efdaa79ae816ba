/*
 * Checks the memory and the commands behind a frame: two display list arenas that are swapped,
 * images allocated from the main pool, and the commands that select, scissor and fill a render
 * target. In an arena, commands grow upwards from the start while frame data is taken downwards
 * from the top, and the gap between them is what remains. Command tests note the list head, make
 * the call and compare the words appended since. The arenas of the fixture are set up before each
 * test, with the second one current.
 */
#include "fakes/GameFrameFixture.h"

#include <vector>

using namespace FrameTesting;

// Commands compare and print by their two words (found by argument lookup, so beside Gfx).
bool operator==(const Gfx& a, const Gfx& b) {
    return a.w0 == b.w0 && a.w1 == b.w1;
}

void PrintTo(const Gfx& g, std::ostream* os) {
    *os << std::hex << "{0x" << g.w0 << ", 0x" << g.w1 << "}";
}

namespace {

constexpr u32 kBufferArenaUnits = 0x100; // 2 KiB arenas

// Arenas, images and render-target helpers on the test thread: no console thread is needed.
class GfxBuffers : public FrameTest {
protected:
    // The arenas take the pool's left side, which leaves the right end free for the images whose
    // position is checked.
    void SetUp() override {
        FrameTest::SetUp();
        Gfx_InitDisplayListBuffers(kBufferArenaUnits, MAIN_POOL_SIDE_LEFT);
    }

    // Copies the commands written since `from`. The arena must not be swapped in between, as both
    // pointers have to lie in the same one.
    static std::vector<Gfx> Appended(const Gfx* from) {
        return std::vector<Gfx>(from, static_cast<const Gfx*>(gGfxBuffer.displayListHead));
    }

    static u8* ArenaEnd(int index) {
        return reinterpret_cast<u8*>(gGfxBuffer.D_800AA158.buffers[index]) + kBufferArenaUnits * 8;
    }
};

TEST_F(GfxBuffers, SecondArenaIsCurrentAfterSetUpAndEverySwapGivesTheOtherOneWhole) {
    EXPECT_EQ(gGfxBuffer.displayListHead, gGfxBuffer.D_800AA158.buffers[1]);
    EXPECT_EQ(Gfx_GetDisplayListRemaining(), static_cast<s32>(kBufferArenaUnits * 8));
    // Uses up space at both ends, data at the top and three commands at the bottom, so a swap that
    // failed to reset either end would show in the remaining size.
    Gfx_AllocDisplayList(64);
    gGfxBuffer.displayListHead += 3;
    Gfx_SwapDisplayListBuffer();
    EXPECT_EQ(gGfxBuffer.displayListHead, gGfxBuffer.D_800AA158.buffers[0]);
    EXPECT_EQ(Gfx_GetDisplayListRemaining(), static_cast<s32>(kBufferArenaUnits * 8));
    Gfx_SwapDisplayListBuffer();
    EXPECT_EQ(gGfxBuffer.displayListHead, gGfxBuffer.D_800AA158.buffers[1]);
    EXPECT_EQ(Gfx_GetDisplayListRemaining(), static_cast<s32>(kBufferArenaUnits * 8))
        << "the frame's data was given up";
}

struct AllocCase {
    const char* name;
    s32 size;
    s32 taken; // -1: refused
};

class GfxBufferAlloc : public GfxBuffers, public ::testing::WithParamInterface<AllocCase> {};

// The returned block is also the new top. A size of 13 is rounded up to 16, so the block starts 16
// bytes below the old top; a size of 0 gives back the top unchanged.
TEST_P(GfxBufferAlloc, FrameDataComesFromTheTopInWholeEightByteUnits) {
    const AllocCase& c = GetParam();
    u8* const topBefore = gGfxBuffer.D_800AA158.top;
    void* block = Gfx_AllocDisplayList(c.size);
    // A refused request must leave the top where it was, so the frame can go on with smaller ones.
    if (c.taken < 0) {
        EXPECT_EQ(block, nullptr);
        EXPECT_EQ(gGfxBuffer.D_800AA158.top, topBefore);
        return;
    }
    EXPECT_EQ(block, topBefore - c.taken);
    EXPECT_EQ(Gfx_GetDisplayListRemaining(), static_cast<s32>(kBufferArenaUnits * 8) - c.taken);
}

INSTANTIATE_TEST_SUITE_P(Cases, GfxBufferAlloc,
                         ::testing::Values(AllocCase{"OneByteTakesEight", 1, 8}, AllocCase{"NothingTakesNothing", 0, 0},
                                           AllocCase{"ThirteenTakeSixteen", 13, 16},
                                           AllocCase{"TheWholeArena", kBufferArenaUnits * 8, kBufferArenaUnits * 8},
                                           AllocCase{"MoreThanTheArena", kBufferArenaUnits * 8 + 1, -1},
                                           AllocCase{"Negative", -8, -1}),
                         OsTesting::CaseName<AllocCase>);

// The commands leave 2,048 - 1,600 = 448 bytes. A request for 449 is rounded up to 456 and
// refused, 448 fits exactly, and after that even one byte, rounded up to 8, finds no room.
TEST_F(GfxBuffers, FrameDataNeverReachesBelowTheCommands) {
    gGfxBuffer.displayListHead += 100; // 1,600 of 2,048 bytes
    EXPECT_EQ(Gfx_AllocDisplayList(449), nullptr);
    EXPECT_NE(Gfx_AllocDisplayList(448), nullptr);
    EXPECT_EQ(Gfx_GetDisplayListRemaining(), 0);
    EXPECT_EQ(Gfx_AllocDisplayList(1), nullptr);
}

TEST_F(GfxBuffers, ListRangeIsTheCurrentArenasStartAndTheBytesWritten) {
    Gfx_SwapDisplayListBuffer();
    gGfxBuffer.displayListHead += 3;
    Gfx* start = nullptr;
    // Typed as a pointer but filled with a byte count: three commands of 16 bytes give 48.
    Gfx* size = nullptr;
    Gfx_GetDisplayListRange(&start, &size);
    EXPECT_EQ(start, gGfxBuffer.D_800AA158.buffers[0]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(size), 3 * sizeof(Gfx));
}

TEST_F(GfxBuffers, FreeingTheArenasGivesTheirMemoryBack) {
    // Gives up the arenas of SetUp first, so that the size measured next is that of a pool without
    // any.
    Gfx_FreeDisplayListBuffers();
    const s32 available = MainPool_GetAvailable();
    Gfx_InitDisplayListBuffers(kBufferArenaUnits, MAIN_POOL_SIDE_RIGHT);
    // Strictly less than the 4,096 bytes of the two arenas, because the pool's own bookkeeping
    // takes some as well.
    EXPECT_LT(MainPool_GetAvailable(), available - static_cast<s32>(2 * kBufferArenaUnits * 8));
    Gfx_FreeDisplayListBuffers();
    EXPECT_EQ(MainPool_GetAvailable(), available);
}

struct ImageCase {
    const char* name;
    s32 size;
    s32 width;
    s32 height;
    // For the 16-bit line, 640 x 2 = 1,280 pixel bytes and 88 make 1,368. The 88 leave room for
    // the 24 bytes ahead of the pixels and up to 64 for their alignment. Nine 4-bit pixels take
    // 4.5 bytes, counted as 5, which gives 93.
    u32 requested; // pixel bytes + 88
};

class GfxImageAllocate : public GfxBuffers, public ::testing::WithParamInterface<ImageCase> {};

TEST_P(GfxImageAllocate, OneBlockFromThePoolsRightEndHoldsRecordAndAlignedPixels) {
    const ImageCase& c = GetParam();
    GfxImage* image = GfxImage_Allocate(0, c.size, c.width, c.height, MAIN_POOL_SIDE_RIGHT);
    ASSERT_NE(image, nullptr);
    // The pool's header lies directly before the address handed out, so stepping back over it must
    // lead to the newest block of the right side.
    EXPECT_EQ(reinterpret_cast<u8*>(image) - MAIN_POOL_HEADER_SIZE,
              reinterpret_cast<u8*>(MainPool_GetPool()->listHeadR));
    // Blocks are whole multiples of 16 bytes: 1,368 becomes 1,376, and 97 becomes 112 where 96
    // would have stayed 96.
    EXPECT_EQ(MainPool_GetBlockDist(image), (c.requested + 15u) & ~15u);
    const auto offset = image->img_p - reinterpret_cast<u8*>(image);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image->img_p) % 64, 0u);
    // The pixels start at the first multiple of 64 at or after byte 24, so the offset depends on
    // where the block lies and only its range can be checked.
    EXPECT_GE(offset, 24);
    EXPECT_LT(offset, 24 + 64);
    EXPECT_EQ(image->width, c.width);
    EXPECT_EQ(image->height, c.height);
    EXPECT_EQ(image->depth_p, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, GfxImageAllocate,
                         ::testing::Values(ImageCase{"SixteenBitLine", IMAGE_SIZE_BITS_16, 640, 1, 1368},
                                           ImageCase{"ThirtyTwoBit", IMAGE_SIZE_BITS_32, 10, 10, 488},
                                           ImageCase{"EightBit", IMAGE_SIZE_BITS_8, 10, 10, 188},
                                           ImageCase{"FourBitOddCount", IMAGE_SIZE_BITS_4, 3, 3, 93},
                                           // The half byte rounded up takes the block past 96 bytes.
                                           ImageCase{"FourBitOddCountPastABlock", IMAGE_SIZE_BITS_4, 17, 1, 97}),
                         OsTesting::CaseName<ImageCase>);

TEST_F(GfxBuffers, ImageAllocationFailsWhenThePoolIsFull) {
    // Leaves at most 200 bytes, far too few for the 153,600 pixel bytes asked for below.
    ASSERT_NE(MainPool_Alloc(static_cast<u32>(MainPool_GetAvailable() - 200), MAIN_POOL_SIDE_LEFT), nullptr);
    const s32 available = MainPool_GetAvailable();
    EXPECT_EQ(GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, 320, 240, MAIN_POOL_SIDE_RIGHT), nullptr);
    // A failed allocation must not keep any part of the pool.
    EXPECT_EQ(MainPool_GetAvailable(), available);
}

struct DepthCase {
    const char* name;
    s32 size;
    s32 width;
    s32 height;
    bool attached;
};

class GfxImageDepth : public GfxBuffers, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(GfxImageDepth, OnlyASixteenBitImageOfTheSameSizeBecomesTheDepthImage) {
    const DepthCase& c = GetParam();
    // The arrays are much smaller than the 1,536 bytes of a 32 x 24 image. That is enough here
    // because the images are only described and compared; nothing may draw into them.
    alignas(64) static u8 pixels[2][64];
    GfxImage image{};
    GfxImage depth{};
    GfxImage_Initialize(&image, 0, IMAGE_SIZE_BITS_16, 32, 24, pixels[0]);
    GfxImage_Initialize(&depth, 0, c.size, c.width, c.height, pixels[1]);
    GfxImage_AttachDepthBuffer(&image, &depth);
    // A depth image that does not match is ignored without an error, and the pointer stays null.
    EXPECT_EQ(image.depth_p, c.attached ? &depth : nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, GfxImageDepth,
                         ::testing::Values(DepthCase{"SameSize", IMAGE_SIZE_BITS_16, 32, 24, true},
                                           DepthCase{"OtherWidth", IMAGE_SIZE_BITS_16, 33, 24, false},
                                           DepthCase{"OtherHeight", IMAGE_SIZE_BITS_16, 32, 23, false},
                                           DepthCase{"ThirtyTwoBit", IMAGE_SIZE_BITS_32, 32, 24, false}),
                         OsTesting::CaseName<DepthCase>);

struct SetTargetCase {
    const char* name;
    bool depth;
    // The addresses are known only once the images are allocated, so the table leaves them at zero
    // and Resolve fills them in.
    std::vector<Gfx> setTarget; // null pixel addresses stand for the images'
};

class GfxRenderTarget : public GfxBuffers, public ::testing::WithParamInterface<SetTargetCase> {
protected:
    // The commands with the images' pixel addresses put in.
    static std::vector<Gfx> Resolve(std::vector<Gfx> commands, const GfxImage* image) {
        for (Gfx& g : commands) {
            // The top byte names the command: 0xFF sets the colour image and 0xFE the depth image.
            // Other commands with a zero second word, such as kSync, have to stay as they are.
            if ((g.w0 >> 24) == 0xFF && g.w1 == 0) {
                g.w1 = reinterpret_cast<uintptr_t>(image->img_p);
            } else if ((g.w0 >> 24) == 0xFE && g.w1 == 0) {
                // Needs an attached depth image, so a list with an 0xFE command belongs only in a
                // case with `depth` set.
                g.w1 = reinterpret_cast<uintptr_t>(image->depth_p->img_p);
            }
        }
        return commands;
    }
};

TEST_P(GfxRenderTarget, ImageBecomesTheColourImageWithItsDepthAndAWholeScissor) {
    const SetTargetCase& c = GetParam();
    GfxImage* image = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, 320, 240, MAIN_POOL_SIDE_RIGHT);
    if (c.depth) {
        GfxImage_AttachDepthBuffer(image, GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, 320, 240, MAIN_POOL_SIDE_LEFT));
    }
    // Noted after the allocations and right before the call, so that only the commands of the call
    // are compared.
    Gfx* const from = gGfxBuffer.displayListHead;
    GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, image);
    EXPECT_EQ(Appended(from), Resolve(c.setTarget, image));
    EXPECT_EQ(GfxImage_GetCurrent(), image);
}

const Gfx kSync = {0xE7000000, 0};
// The low bits hold the width less one: 0x13F is 319.
const Gfx kColour = {0xFF10013F, 0}; // RGBA, 16 bits, 320 wide
// Scissor edges count quarter pixels, hence the extra shift by 2 in both: x sits 12 bits above y,
// so 320 is shifted by 14 and 240 by 2.
const Gfx kScissor = {0xED000000, 320u << 14 | 240u << 2};

INSTANTIATE_TEST_SUITE_P(
    Cases, GfxRenderTarget,
    ::testing::Values(SetTargetCase{"WithoutDepth", false, {kSync, kColour, kScissor}},
                      SetTargetCase{"WithDepth", true, {kSync, {0xE2001D00, 0}, {0xFE000000, 0}, kColour, kScissor}}),
    OsTesting::CaseName<SetTargetCase>);

TEST_F(GfxBuffers, FillsDrawNothingWithoutARenderTarget) {
    // Without a current image, none of the four calls below may append a command, so the head must
    // not move.
    GfxImage_ResetCurrent();
    Gfx* const from = gGfxBuffer.displayListHead;
    GfxImage_FillRectangle(&gGfxBuffer.displayListHead, 0, 0, 10, 10, 0xFFFF);
    GfxImage_ClearDepthRectangle(&gGfxBuffer.displayListHead, 0, 0, 10, 10);
    GfxImage_FillCurrent(&gGfxBuffer.displayListHead, 0xFFFF);
    Gfx_ApplyScissorRect(&gGfxBuffer.displayListHead);
    EXPECT_EQ(gGfxBuffer.displayListHead, from);
}

// The depth image is first made the colour image itself and filled with 0xFFFC, then the real
// colour image is put back and filled. Without that last switch, the colour would land in the
// depth image.
TEST_F(GfxBuffers, FillClearsTheDepthImageToTheFarthestDepthBeforeFillingTheColour) {
    GfxImage* image = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, 320, 240, MAIN_POOL_SIDE_RIGHT);
    GfxImage* depth = GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, 320, 240, MAIN_POOL_SIDE_LEFT);
    GfxImage_AttachDepthBuffer(image, depth);
    GfxImage_SetRenderTarget(&gGfxBuffer.displayListHead, image);
    Gfx* const from = gGfxBuffer.displayListHead;
    GfxImage_FillRectangle(&gGfxBuffer.displayListHead, 10, 20, 30, 40, 0xF801);
    // The last column is 10 + 30 - 1 = 39 and the last row 20 + 40 - 1 = 59; the same rectangle
    // serves both fills.
    const uintptr_t rect = 0xF6000000u | 39u << 14 | 59u << 2; // (10, 20) to (39, 59), inclusive
    const uintptr_t corner = 10u << 14 | 20u << 2;
    // A fill word holds two 16-bit pixels, so the colour 0xF801 appears twice, as 0xF801F801.
    const std::vector<Gfx> expected = {
        kSync,
        {0xE200001C, 0x0F0A4000},
        {0xE3000A01, 0x00300000},
        {0xFF10013F, reinterpret_cast<uintptr_t>(depth->img_p)},
        {0xF7000000, 0xFFFCFFFC},
        {rect, corner},
        kSync,
        {0xFF10013F, reinterpret_cast<uintptr_t>(image->img_p)},
        kSync,
        {0xF7000000, 0xF801F801},
        {rect, corner},
    };
    EXPECT_EQ(Appended(from), expected);
}

} // namespace
