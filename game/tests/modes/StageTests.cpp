/*
 * Tests the stage record from its allocation in the main pool to the display list that a closed
 * frame hands on. The fixture sets up small display list arenas and a blank line image; a test
 * then makes a stage current through the global `stage`, calls the function under test and reads
 * the commands written between the saved and the new `gGfxBuffer.displayListHead`. Clipping,
 * fades, texture rectangles and arena overflow run from tables of cases. The overflow test depends
 * on its order: start the frame, take frame data, clear, draw, close, then free and compare the
 * pool with its starting size.
 */
#include "fakes/GameFrameFixture.h"

#include "fakes/LogCapture.h"

#include <vector>

using namespace FrameTesting;
using ::testing::ElementsAre;

namespace {

// Small enough that a hundred fill rectangles overflow an arena: 100 * 96 bytes is 9600, more than
// 8192.
constexpr u32 kStageArenaUnits = 0x400; // 8 KiB arenas

// Stage records, fades, clipping and the frame close on the test thread: nothing is submitted.
class Stage : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // Read before the fixture takes its own blocks, so that StageOverflow can expect exactly
        // this amount once it has freed them.
        mAvailableAtStart = MainPool_GetAvailable();
        Gfx_InitDisplayListBuffers(kStageArenaUnits, MAIN_POOL_SIDE_LEFT);
        // The line is 640 pixels long, the width of a high resolution stage, and is taken from the
        // right end before any stage puts its render targets there.
        gDisplayWorker.D_800870D0.blankLineImage =
            GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, 640, 1, MAIN_POOL_SIDE_RIGHT);
        // A new stage takes its clear colour from here, and the test without a stage expects this
        // value to be unchanged at its end.
        Display_ClearFramebufferLine(0x0001);
    }

    // Allocation leaves the global `stage` alone, so this helper assigns it; the functions under
    // test read the stage from there and not from an argument.
    static StageContext* Current(s8 zoom = 0, s8 targets = 2) {
        stage = StageContext_Allocate(zoom, 1, targets, 0, 2, 1);
        return stage;
    }

    s32 mAvailableAtStart = 0;
};

TEST_F(Stage, NewLowResolutionStageIsCoveredWithTwoTargetsFromTheRightEndAndTheBlankScreenColour) {
    Display_ClearFramebufferLine(0x07C1);
    // Blocks taken from the right end lie below the old right head. A render target must therefore
    // be under this address and above the left head.
    u8* const rightBefore = reinterpret_cast<u8*>(MainPool_GetPool()->listHeadR);
    StageContext* s = StageContext_Allocate(0, 1, 2, 0, 2, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(stage, nullptr) << "not made current";
    EXPECT_EQ(s->width, 320);
    EXPECT_EQ(s->height, 240);
    EXPECT_EQ(s->clearLeft, 0);
    EXPECT_EQ(s->clearRight, 319);
    EXPECT_EQ(s->clearTop, 0);
    EXPECT_EQ(s->clearBottom, 239);
    EXPECT_EQ(s->fadeMode, STAGE_FADE_OPAQUE);
    EXPECT_EQ(s->clearColor, 0x07C1);
    EXPECT_EQ(s->renderTargetIndex, 0);
    EXPECT_EQ(s->antiAlias, 1);
    EXPECT_EQ(s->retracesPerFrame, 2);
    for (int i = 0; i < 2; i++) {
        ASSERT_NE(s->renderTargets[i], nullptr);
        EXPECT_LT(reinterpret_cast<u8*>(s->renderTargets[i]), rightBefore);
        EXPECT_GT(reinterpret_cast<u8*>(s->renderTargets[i]), reinterpret_cast<u8*>(MainPool_GetPool()->listHeadL));
        EXPECT_EQ(s->renderTargets[i]->width, 320);
        EXPECT_EQ(s->renderTargets[i]->depth_p, nullptr);
    }
    EXPECT_EQ(s->renderTargets[2], nullptr);
}

TEST_F(Stage, HighResolutionStageWithDepthSharesOneDepthImageFromTheLeftEnd) {
    // The left head moves up as blocks are taken, so an image allocated from the left lies between
    // this address and the head's new position.
    u8* const leftBefore = reinterpret_cast<u8*>(MainPool_GetPool()->listHeadL);
    StageContext* s = StageContext_Allocate(1, 0, 3, 1, 3, 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 640);
    EXPECT_EQ(s->height, 480);
    GfxImage* depth = s->renderTargets[0]->depth_p;
    ASSERT_NE(depth, nullptr);
    EXPECT_GT(reinterpret_cast<u8*>(depth), leftBefore);
    EXPECT_LT(reinterpret_cast<u8*>(depth), reinterpret_cast<u8*>(MainPool_GetPool()->listHeadL));
    EXPECT_EQ(s->renderTargets[1]->depth_p, depth);
    EXPECT_EQ(s->renderTargets[2]->depth_p, depth);
}

TEST_F(Stage, AllocationInAFullPoolGivesNullAndTakesNothing) {
    // Leaves at most 64 bytes, far too little for a stage with two 320 by 240 targets.
    ASSERT_NE(MainPool_Alloc(static_cast<u32>(MainPool_GetAvailable() - 64), MAIN_POOL_SIDE_LEFT), nullptr);
    const s32 available = MainPool_GetAvailable();
    EXPECT_EQ(StageContext_Allocate(0, 1, 2, 0, 2, 1), nullptr);
    // A stage needs several blocks; the unchanged amount shows that a failed allocation keeps none
    // of them.
    EXPECT_EQ(MainPool_GetAvailable(), available);
}

// Rectangles are left, top, right, bottom with inclusive edges. Left and top are only raised to
// the clear area's minimum, right and bottom only lowered to its maximum, so a rectangle outside
// comes out inverted: {330, 0, 340, 10} becomes {330, 0, 319, 10}, and left > right gives result
// 0.
struct ClipCase {
    const char* name;
    s32 in[4];
    s32 out[4];
    s32 result;
};

class StageClip : public Stage, public ::testing::WithParamInterface<ClipCase> {};

TEST_P(StageClip, RectangleIsClampedToTheClearRectangle) {
    const ClipCase& c = GetParam();
    Current();
    s32 r[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    // The four edges are clamped in place through the pointers, so `r` holds the result even when
    // the return value is 0.
    EXPECT_EQ(Stage_ClipRectToClearArea(&r[0], &r[1], &r[2], &r[3]), c.result);
    EXPECT_THAT(r, ElementsAre(c.out[0], c.out[1], c.out[2], c.out[3]));
}

INSTANTIATE_TEST_SUITE_P(Cases, StageClip,
                         ::testing::Values(ClipCase{"LargerThanThePicture", {-5, -5, 400, 300}, {0, 0, 319, 239}, 1},
                                           ClipCase{"Inside", {10, 20, 30, 40}, {10, 20, 30, 40}, 1},
                                           ClipCase{"RightOfThePicture", {330, 0, 340, 10}, {330, 0, 319, 10}, 0},
                                           ClipCase{
                                               "OnePixelAtTheCorner", {319, 239, 500, 500}, {319, 239, 319, 239}, 1},
                                           ClipCase{"AbovePicture", {0, -20, 10, -1}, {0, 0, 10, -1}, 0}),
                         OsTesting::CaseName<ClipCase>);

// With `stage` null every call here must return without effect: the rectangle is not even clamped,
// no command is written, and the colour 0xFFFF does not replace the one set in SetUp.
TEST_F(Stage, WithoutAStageNothingIsClippedFadedOrDrawn) {
    s32 r[4] = {-5, -5, 400, 300};
    EXPECT_EQ(Stage_ClipRectToClearArea(&r[0], &r[1], &r[2], &r[3]), 0);
    EXPECT_THAT(r, ElementsAre(-5, -5, 400, 300));
    EXPECT_EQ(StageFade_Start(10), 0);
    EXPECT_EQ(StageContext_GetCurrentImage(), nullptr);
    EXPECT_EQ(StageContext_IsHighResolution(), 0);
    Gfx* const from = gGfxBuffer.displayListHead;
    StageLoader_FillFrame();
    BgStage_DrawFrame();
    StageContext_SetClearColor(0xFFFF);
    StageContext_Deactivate();
    Gfx_DrawTexturedRect(0, 0, 10, 10, 1024, 1024, 0);
    EXPECT_EQ(gGfxBuffer.displayListHead, from);
    EXPECT_EQ(Display_GetFramebufferClearColor(), 0x0001);
}

// One attempt to start a fade: the mode before it, the function called, its return value and the
// mode afterwards.
struct FadeStartCase {
    const char* name;
    u8 mode;
    s32 (*start)(s32);
    s32 result;
    u8 after;
};

class StageFadeStart : public Stage, public ::testing::WithParamInterface<FadeStartCase> {};

TEST_P(StageFadeStart, FadeStartsOnlyFromTheStateItLeaves) {
    const FadeStartCase& c = GetParam();
    Current();
    stage->fadeMode = c.mode;
    // Nonzero values, so that a refused start can be told from one that resets the frame to 0 and
    // stores a new duration.
    stage->fadeFrame = 5;
    stage->fadeDuration = 9;
    // 300 does not fit the byte that holds the duration: an accepted start stores 300 & 0xFF = 44.
    EXPECT_EQ(c.start(300), c.result);
    EXPECT_EQ(stage->fadeMode, c.after);
    EXPECT_EQ(stage->fadeFrame, c.result ? 0 : 5);
    EXPECT_EQ(stage->fadeDuration, c.result ? 300 & 0xFF : 9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StageFadeStart,
    ::testing::Values(
        FadeStartCase{"FromOpaqueFadesIn", STAGE_FADE_OPAQUE, StageFade_Start, 1, STAGE_FADE_IN},
        FadeStartCase{"FromClearFadesOut", STAGE_FADE_CLEAR, StageFade_Start, 1, STAGE_FADE_OUT},
        FadeStartCase{"NotDuringAFadeIn", STAGE_FADE_IN, StageFade_Start, 0, STAGE_FADE_IN},
        FadeStartCase{"NotDuringAFadeOut", STAGE_FADE_OUT, StageFade_Start, 0, STAGE_FADE_OUT},
        FadeStartCase{"InFromOpaque", STAGE_FADE_OPAQUE, StageFade_StartFromOpaque, 1, STAGE_FADE_IN},
        FadeStartCase{"InNotFromClear", STAGE_FADE_CLEAR, StageFade_StartFromOpaque, 0, STAGE_FADE_CLEAR},
        FadeStartCase{"OutFromClear", STAGE_FADE_CLEAR, StageFade_StartFromTransparent, 1, STAGE_FADE_OUT},
        FadeStartCase{"OutNotFromOpaque", STAGE_FADE_OPAQUE, StageFade_StartFromTransparent, 0, STAGE_FADE_OPAQUE}),
    OsTesting::CaseName<FadeStartCase>);

// `alphas` lists the expected alpha of each quad in order. The values match 255 * frame / frames
// rounded down, counted up for a fade out and subtracted from 255 for a fade in: with 4 frames,
// frame 1 gives 63 going out and 255 - 63 = 192 coming in.
struct FadeDrawCase {
    const char* name;
    u8 mode;
    s32 frames;
    u16 clearColor;
    // The 5-5-5-1 clear colour widened to 8 bits a channel by repeating the top bits: 0x8421 has
    // 16 in each channel, and 16 << 3 | 16 >> 2 is 0x84.
    uint32_t rgb;
    std::vector<uint32_t> alphas;
    u8 after;
};

class StageFadeDraw : public Stage, public ::testing::WithParamInterface<FadeDrawCase> {};

TEST_P(StageFadeDraw, FadeOfNFramesDrawsNQuadsOfTheClearColour) {
    const FadeDrawCase& c = GetParam();
    Current();
    stage->clearColor = c.clearColor;
    stage->fadeMode = c.mode;
    stage->fadeFrame = 0;
    stage->fadeDuration = static_cast<u8>(c.frames);
    std::vector<uint32_t> alphas;
    // An opaque stage keeps drawing without end, so the loop also stops at the expected number of
    // quads; the limit of 10 bounds it in any case.
    for (int i = 0; i < 10 && stage->fadeMode != STAGE_FADE_CLEAR && alphas.size() < c.alphas.size(); i++) {
        Gfx* const from = gGfxBuffer.displayListHead;
        StageFade_Draw();
        // Each fade frame writes two commands: set the environment colour, with RGB in the upper
        // 24 bits and alpha in the low byte, then call the shared quad list.
        ASSERT_EQ(gGfxBuffer.displayListHead - from, 2);
        EXPECT_EQ(from[0].w0, 0xFB000000u);
        EXPECT_EQ(from[0].w1 >> 8, c.rgb);
        EXPECT_EQ(from[1].w0, 0xDE000000u);
        EXPECT_EQ(from[1].w1, reinterpret_cast<uintptr_t>(gStageFadeQuadDL));
        alphas.push_back(static_cast<uint32_t>(from[0].w1 & 0xFF));
    }
    EXPECT_EQ(alphas, c.alphas);
    EXPECT_EQ(stage->fadeMode, c.after);
    Gfx* const from = gGfxBuffer.displayListHead;
    StageFade_Draw();
    // A finished fade in writes nothing more, while a finished fade out leaves the stage opaque
    // and must go on covering the picture.
    EXPECT_EQ(gGfxBuffer.displayListHead - from, c.after == STAGE_FADE_CLEAR ? 0 : 2)
        << "the frame after the last quad";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StageFadeDraw,
    ::testing::Values(
        FadeDrawCase{"InOverFourFrames", STAGE_FADE_IN, 4, 0x0001, 0x000000, {255, 192, 128, 64}, STAGE_FADE_CLEAR},
        FadeDrawCase{"OutOverFourFrames", STAGE_FADE_OUT, 4, 0xF801, 0xFF0000, {0, 63, 127, 191}, STAGE_FADE_OPAQUE},
        FadeDrawCase{"InOverOneFrame", STAGE_FADE_IN, 1, 0x07C1, 0x00FF00, {255}, STAGE_FADE_CLEAR},
        // A length of 0, or 256 stored as 0, runs as one frame instead of dividing by zero.
        FadeDrawCase{"InOfZeroFrames", STAGE_FADE_IN, 0, 0x003F, 0x0000FF, {255}, STAGE_FADE_CLEAR},
        FadeDrawCase{"OutOf256Frames", STAGE_FADE_OUT, 256, 0x8421, 0x848484, {0}, STAGE_FADE_OPAQUE},
        FadeDrawCase{
            "OpaqueStaysCovered", STAGE_FADE_OPAQUE, 3, 0xFFFF, 0xFFFFFF, {255, 255, 255, 255}, STAGE_FADE_OPAQUE}),
    OsTesting::CaseName<FadeDrawCase>);

// The fade state, clear colour and target index are copied from the current stage to the next one,
// so a fade under way continues at the same frame.
TEST_F(Stage, SwitchingStagesCarriesTheFadeAndTheColourOver) {
    StageContext* first = Current(0, 3);
    first->fadeMode = STAGE_FADE_OUT;
    first->fadeFrame = 3;
    first->fadeDuration = 7;
    first->clearColor = 0xF801;
    first->renderTargetIndex = 2;
    // It has three targets, so index 2 stays valid for it; `narrow` has two and must start again
    // at index 0.
    StageContext* wide = StageContext_Allocate(0, 1, 3, 0, 2, 0);
    StageContext* narrow = StageContext_Allocate(0, 1, 2, 0, 2, 0);
    StageContext_SaveAndSwitch(wide);
    EXPECT_EQ(stage, wide);
    EXPECT_EQ(wide->fadeMode, STAGE_FADE_OUT);
    EXPECT_EQ(wide->fadeFrame, 3);
    EXPECT_EQ(wide->fadeDuration, 7);
    EXPECT_EQ(wide->clearColor, 0xF801);
    EXPECT_EQ(wide->renderTargetIndex, 2);
    StageContext_SaveAndSwitch(narrow);
    EXPECT_EQ(narrow->renderTargetIndex, 0) << "index 2 is not one of its targets";
}

TEST_F(Stage, TextureRectangleClippedOnTheLeftStartsItsTextureFurtherIn) {
    Current();
    Gfx* const from = gGfxBuffer.displayListHead;
    Gfx_DrawTexturedRect(-10, 0, 9, 9, 1024, 1024, 0);
    ASSERT_EQ(gGfxBuffer.displayListHead - from, 3);
    // The rectangle's lower right corner in quarter pixels, x shifted up by 12 more bits: 10 << 2
    // << 12 is 10 << 14. The inclusive edge 9 became 10 because one-cycle mode excludes the end.
    EXPECT_EQ(from[0].w0, 0xE4000000u | 10u << 14 | 10u << 2);
    EXPECT_EQ(from[0].w1, 0u) << "upper left (0, 0), tile 0";
    EXPECT_EQ(from[1].w0, 0xE1000000u);
    // Texture coordinates have 5 fraction bits. Ten pixels were cut off at a step of 1024, which
    // is 1.0 texel, so s starts at 10 * 32 = 320.
    EXPECT_EQ(from[1].w1, 320u << 16) << "s at 10 texels, t at 0";
    EXPECT_EQ(from[2].w0, 0xF1000000u);
    EXPECT_EQ(from[2].w1, 1024u << 16 | 1024u);
}

// `lower` is the expected lower right corner in whole pixels and `st` the packed start coordinate,
// s in the upper and t in the lower 16 bits. Copy mode includes the last pixel, so 19 stays 19,
// while one-cycle mode needs 20. Four rows cut at the top give t = 4 * 32 = 128, or 0 when the
// vertical step is 0.
struct TexRectCase {
    const char* name;
    s32 rect[4];
    s32 stepX;
    s32 stepY;
    s32 cycleMode;
    s32 lower[2]; // -1: nothing drawn
    uintptr_t st;
};

class StageTexRect : public Stage, public ::testing::WithParamInterface<TexRectCase> {};

TEST_P(StageTexRect, RectangleEndsByItsModeAndStartsItsTextureAtTheClippedCorner) {
    const TexRectCase& c = GetParam();
    Current();
    Gfx* const from = gGfxBuffer.displayListHead;
    Gfx_DrawTexturedRect(c.rect[0], c.rect[1], c.rect[2], c.rect[3], c.stepX, c.stepY, c.cycleMode);
    if (c.lower[0] < 0) {
        EXPECT_EQ(gGfxBuffer.displayListHead, from);
        return;
    }
    ASSERT_EQ(gGfxBuffer.displayListHead - from, 3);
    // The mask drops the command byte and keeps the two corner coordinates.
    EXPECT_EQ(from[0].w0 & 0x00FFFFFF, static_cast<uintptr_t>(c.lower[0]) << 14 | static_cast<uintptr_t>(c.lower[1])
                                                                                      << 2);
    EXPECT_EQ(from[1].w1, c.st);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StageTexRect,
    ::testing::Values(TexRectCase{"CopyModeEndsOnTheLastPixel", {10, 0, 19, 9}, 4096, 1024, GFX_CYCLE_COPY, {19, 9}, 0},
                      TexRectCase{"OneCycleEndsPastIt", {10, 0, 19, 9}, 1024, 1024, 0, {20, 10}, 0},
                      TexRectCase{"ClippedAtTheTopWithoutVerticalStep", {0, -4, 9, 9}, 1024, 0, 0, {10, 10}, 0},
                      TexRectCase{"ClippedAtTheTopWithVerticalStep", {0, -4, 9, 9}, 1024, 1024, 0, {10, 10}, 128},
                      TexRectCase{"WhollyOutside", {320, 0, 330, 10}, 1024, 1024, 0, {-1, -1}, 0}),
    OsTesting::CaseName<TexRectCase>);

// A frame's load on its arena. `Fits` takes 768 + 30 * 96 + 512 = 4160 of 8192 bytes; 6000 bytes
// of frame data raise that to 10160, and 100 rectangles without data need 10880.
struct OverflowCase {
    const char* name;
    int commands;  // drawn by the frame itself
    s32 dataBytes; // frame data taken from the top first
    bool overflows;
};

class StageOverflow : public Stage, public ::testing::WithParamInterface<OverflowCase> {};

TEST_P(StageOverflow, ListThatRunsOutOfItsArenaIsShownClearedAndLeavesThePoolWhole) {
    const OverflowCase& c = GetParam();
    Current();
    Fakes::LogCapture log;
    StageLoader_SwapDisplayListAndReset();
    // Frame data comes from the top of the same arena that the commands fill from below, so it
    // shortens the room left for them.
    ASSERT_NE(Gfx_AllocDisplayList(c.dataBytes), nullptr);
    StageLoader_FillFrame();
    for (int i = 0; i < c.commands; i++) {
        GfxImage_FillRectangle(&gGfxBuffer.displayListHead, i % 300, 0, 4, 4, 0x07C1);
    }
    StageLoader_BeginFrame();

    EXPECT_EQ(log.Contains("display list ran"), c.overflows);
    const Gfx* list = gStageLoader.D_800AA170.dlist;
    // The field has a pointer type but holds the list's length in bytes.
    const size_t bytes = reinterpret_cast<uintptr_t>(gStageLoader.D_800AA170.dlistSize);
    ASSERT_EQ(bytes % sizeof(Gfx), 0u);
    const size_t count = bytes / sizeof(Gfx);
    EXPECT_LE(bytes, kStageArenaUnits * 8) << "the list handed on fits its arena";
    // Even a list that ran out must finish with a full sync (0xE9) and then the end command
    // (0xDF).
    EXPECT_EQ(list[count - 1].w0, 0xDF000000u);
    EXPECT_EQ(list[count - 2].w0, 0xE9000000u);
    size_t fills = 0;
    for (size_t i = 0; i < count; i++) {
        // 0xF6 is the fill rectangle command; the frame clear contributes one and each drawn
        // rectangle another.
        fills += (list[i].w0 >> 24) == 0xF6 ? 1 : 0;
    }
    EXPECT_EQ(fills, c.overflows ? 1u : 1u + c.commands) << "cleared only, or everything the frame drew";

    // The pool's blocks around the arena are intact: freeing everything gives all of it back.
    stage = nullptr;
    Gfx_FreeDisplayListBuffers();
    // The stage is not freed separately. Its targets were taken from the right end after this
    // image, so the total below is reached only if freeing the image releases them too.
    MainPool_TryFree(gDisplayWorker.D_800870D0.blankLineImage);
    EXPECT_EQ(MainPool_GetAvailable(), mAvailableAtStart);
}

// 8 KiB arenas: the reset and the clear take 768 bytes, each fill rectangle 96, the close 512.
INSTANTIATE_TEST_SUITE_P(Cases, StageOverflow,
                         ::testing::Values(OverflowCase{"Fits", 30, 0, false},
                                           OverflowCase{"RunsIntoItsFrameData", 30, 6000, true},
                                           OverflowCase{"RunsPastTheArena", 100, 0, true}),
                         OsTesting::CaseName<OverflowCase>);

} // namespace
