/*
 * Runs the frame loop of the active stage: it opens a display list, clears or keeps the render
 * target, closes the list with a 2D layer and hands it to the display worker. Callers draw into
 * the shared list at gGfxBuffer.displayListHead, then submit; submitting adds the fade, texts and
 * subtitles, queues the request, moves on to the next target and starts a new list in the other
 * buffer. The pointer stage selects the context that nearly everything here works on, and most
 * entry points do nothing while it is null. A context is allocated first and then activated, or
 * switched to while another is running. Fades advance by one step per closed frame, so they move
 * only while frames are submitted.
 */
#include "game/modes/stage_loader.h"

#include "game/audio/subtitles.h"
#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/runtime/memory/memory_main.h"
#include "game/text/text_renderer.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate.h"
#include "port/gfx/memmap.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include <spdlog/spdlog.h>

using namespace GfxWords;

// Stages are taken from the pool in blocks of this size.
static_assert(sizeof(StageContext) == 48);
// A frame field added must be compared by the loader's record.
static_assert(sizeof(DisplayFrame) == 32);

// Holds the display request and the 2D projection, both rebuilt for each frame. They are handed on
// by address, so they must outlive the call that fills them.
StageLoaderState gStageLoader;
// The variable exists for its initializer, which registers the record during static
// initialization.
[[maybe_unused]] const bool kStageLoaderRegistered = Lumo::StateRecords::Register("stage loader", gStageLoader);

// The identity: integer halves 1 on the diagonal (elements 0, 5, 10 and 15), every fraction 0.
Mtx gStage2DModelView = {{{0x00010000, 0, 0x00000001, 0}, {0, 0x00010000, 0, 0x00000001}, {0, 0, 0, 0}, {0, 0, 0, 0}}};
// Scale and centre are in quarter pixels: 320 / 2 * 4 = 640 and 240 / 2 * 4 = 480. The
// high-resolution viewport doubles both, so the same 320 x 240 coordinates fill either picture.
Vp gStageViewport320 = {{{640, 480, 511, 0}, {640, 480, 511, 0}}};
Vp gStageViewport640 = {{{1280, 960, 511, 0}, {1280, 960, 511, 0}}};

namespace {

// Filled when the game is composed and kept across resets, like the other seams the game fills.
StageDebugOverlay sDebugOverlay = {};

constexpr u32 kConsoleMemoryBase = 0x80000000;
// The fade quad: the environment colour blended over the picture by its alpha, both faces drawn.
constexpr uintptr_t kXluSurface = 0x00504240;
constexpr uintptr_t kCombineEnv[2] = {kCombine | 0xFFFFFF, 0xFFFEFB7D};
constexpr uintptr_t kGeometryNoCulling = kGeometryMode | 0xFFF9FF;
constexpr uintptr_t kFourVertices = 0x01004008;

// The 2D layer's whole picture in its 320 x 240 coordinates.
const Vtx kFadeQuad[4] = {
    {.v = {{0, 0, 0}, 0, {0, 0}, {0, 0, 0, 255}}},
    {.v = {{320, 0, 0}, 0, {0, 0}, {0, 0, 0, 255}}},
    {.v = {{320, 240, 0}, 0, {0, 0}, {0, 0, 0, 255}}},
    {.v = {{0, 240, 0}, 0, {0, 0}, {0, 0, 0, 255}}},
};

uintptr_t Triangle(u32 a, u32 b, u32 c) {
    // Vertex indices are stored doubled, one to a byte: Triangle(0, 2, 3) gives 0x05000406.
    return 0x05000000u | a * 2 << 16 | b * 2 << 8 | c * 2;
}

// The default state after the segment table: render state, a pipe sync, geometry state.
constexpr Gfx kDefaultRenderState[] = {
    {kPipeSync, 0},
    {kPipelineMode, 0x00800000},
    {kTextureLodTile, 0},
    {kTextureLut, 0},
    {kTextureDetailClamp, 0},
    {kTexturePersp, 0x00080000},
    {kTextureFilter, 0x00002000},
    {kTextureConvert, 0x00000C00},
    {kCombineKeyOff, 0},
    {kAlphaCompare, 0},
    {kColorDitherMagicSquare, 0},
    {kAlphaDitherPattern, 0},
    {kCycleType, kCycleOne},
    {kRenderMode, kOpaqueSurface},
    {kCombine | 0xFFFFFF, 0xFFFE793C},
};
constexpr Gfx kDefaultGeometryState[] = {
    {kGeometryMode | 0xC0F9FB, 0},
    {kGeometrySet, 0x00200404},
    {kTexture, 0},
};

void AppendAll(const Gfx* commands, size_t count) {
    for (size_t i = 0; i < count; i++) {
        Gfx_Append(&gGfxBuffer.displayListHead, commands[i].w0, commands[i].w1);
    }
}

GfxImage* CurrentTarget() {
    // Reads stage without a check, so callers test it first. The result is also null for a slot
    // that was never allocated.
    const s32 index = stage->renderTargetIndex;
    return index >= 0 && index < STAGE_MAX_TARGETS ? stage->renderTargets[index] : nullptr;
}

// Each 5-bit channel v becomes v * 8 + v / 4.
u32 Expand5(u32 v) {
    // Adding v / 4 makes the range reach both ends: 0 stays 0 and 31 becomes 248 + 7 = 255.
    return v * 8 + v / 4;
}

// Targets taken in turn: 1 to 3.
s32 TargetCount(s32 count) {
    // The lower bound keeps the modulo in SubmitFrame from dividing by zero, and the upper one
    // keeps the index inside renderTargets. The context itself keeps the unclamped count.
    return count < 1 ? 1 : (count > STAGE_MAX_TARGETS ? STAGE_MAX_TARGETS : count);
}

// A list that ran into its frame's data or past its arena has overwritten what it points at: the frame is shown
// cleared instead, from a list that starts over.
void EndOverflowedList() {
    const s32 remaining = Gfx_GetDisplayListRemaining();
    if (remaining >= 0) {
        return;
    }
    SPDLOG_ERROR("stage: the frame's display list ran {} bytes past its room in an arena of {} bytes; the frame is "
                 "shown cleared",
                 -remaining, gGfxBuffer.D_800AA158.sizeUnits * 8);
    // The discarded list took its segment table and default state with it, so they are appended
    // again before the fill. The fade has already taken its step for this frame and does not take
    // another.
    Gfx_DiscardDisplayList();
    StageLoader_ResetGraphicsState();
    StageLoader_FillFrame();
    Gfx_Append(&gGfxBuffer.displayListHead, kFullSync, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, kEndList, 0);
}

// Closes the frame and hands it to the display worker; back once the worker has taken it.
void SubmitFrame(bool swap) {
    if (stage == nullptr) {
        return;
    }
    StageLoader_BeginFrame();
    // Steps only after StageLoader_BeginFrame has put the current target in the request, so the
    // worker gets the picture just drawn and the next list draws into the following one. With
    // three targets the index runs 0, 1, 2, 0.
    stage->renderTargetIndex = static_cast<s8>((stage->renderTargetIndex + 1) % TargetCount(stage->renderTargetCount));
    Display_QueueFramebufferRequest(&gStageLoader.D_800AA170);
    // The same request record is refilled for the next frame, so this wait has to come before any
    // further StageLoader_BeginFrame.
    Display_WaitForCompletion();
    if (swap) {
        StageLoader_SwapDisplayListAndReset();
    }
}

// Starts a fade only from a resting state the caller allows: opaque leads to a fade in, clear to a
// fade out. A fade already running is left alone and the answer is 0.
s32 StartFade(s32 frames, bool fromOpaque, bool fromClear) {
    if (stage == nullptr) {
        return 0;
    }
    if (stage->fadeMode == STAGE_FADE_OPAQUE && fromOpaque) {
        stage->fadeMode = STAGE_FADE_IN;
    } else if (stage->fadeMode == STAGE_FADE_CLEAR && fromClear) {
        stage->fadeMode = STAGE_FADE_OUT;
    } else {
        return 0;
    }
    stage->fadeFrame = 0;
    // Only the low 8 bits are kept, so 300 frames would run as 44.
    stage->fadeDuration = static_cast<u8>(frames);
    return 1;
}

} // namespace

// Two triangles sharing the diagonal 0-2 cover the picture. The list carries no colour or alpha:
// StageFade_Draw sets the environment colour just before calling it, so the list never has to be
// rebuilt.
Gfx gStageFadeQuadDL[] = {
    {kPipeSync, 0},
    {kCycleType, kCycleOne},
    {kRenderMode, kXluSurface},
    {kCombineEnv[0], kCombineEnv[1]},
    {kGeometryNoCulling, 0},
    {kFourVertices, reinterpret_cast<uintptr_t>(kFadeQuad)},
    {Triangle(0, 1, 2), 0},
    {Triangle(0, 2, 3), 0},
    {kPipeSync, 0},
    {kEndList, 0},
};

extern "C" {

// Returns null when the pool has no room for the context. A target that cannot be allocated leaves
// its slot null and is not reported. The new context is not made current, and it starts opaque so
// that the first fade is a fade in.
StageContext* StageContext_Allocate(s8 zoom, s8 antiAlias, s8 renderTargetCount, s8 hasDepthBuffer, s8 retracesPerFrame,
                                    s32 allocateRenderTargets) {
    auto* context = static_cast<StageContext*>(MainPool_Alloc(sizeof(StageContext), MAIN_POOL_SIDE_LEFT));
    if (context == nullptr) {
        return nullptr;
    }
    const bool high = zoom == 1;
    *context = StageContext{};
    context->width = high ? 640 : 320;
    context->height = high ? 480 : 240;
    context->clearLeft = 0;
    // The clear bounds are inclusive: 0 to 319 and 0 to 239 at the low resolution.
    context->clearRight = static_cast<s16>(context->width - 1);
    context->clearTop = 0;
    context->clearBottom = static_cast<s16>(context->height - 1);
    context->zoom = zoom;
    context->antiAlias = antiAlias;
    context->renderTargetCount = renderTargetCount;
    context->hasDepthBuffer = hasDepthBuffer;
    context->retracesPerFrame = retracesPerFrame;
    context->fadeMode = STAGE_FADE_OPAQUE;
    context->clearColor = Display_GetFramebufferClearColor();
    context->renderTargetIndex = 0;
    if (allocateRenderTargets == 0) {
        return context;
    }
    const s32 count = TargetCount(renderTargetCount);
    for (s32 i = 0; i < count; i++) {
        context->renderTargets[i] =
            GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, context->width, context->height, MAIN_POOL_SIDE_RIGHT);
    }
    // One depth image serves all targets, since only one of them is drawn at a time. It comes from
    // the left side of the pool like the context, while the colour targets come from the right.
    if (hasDepthBuffer == 1) {
        GfxImage* depth =
            GfxImage_Allocate(0, IMAGE_SIZE_BITS_16, context->width, context->height, MAIN_POOL_SIDE_LEFT);
        for (s32 i = 0; i < count && depth != nullptr; i++) {
            if (context->renderTargets[i] != nullptr) {
                GfxImage_AttachDepthBuffer(context->renderTargets[i], depth);
            }
        }
    }
    return context;
}

// The context must not be null, as its clear colour is read here. The closing swap gives the stage
// a list that already holds the segment table and default state.
void StageContext_Activate(StageContext* context) {
    stage = context;
    Display_QueueFramebufferRequest(nullptr);
    Display_WaitForCompletion();
    Display_ClearFramebufferLine(context->clearColor);
    StageLoader_SwapDisplayListAndReset();
}

void StageContext_Deactivate(void) {
    if (stage == nullptr) {
        return;
    }
    // The last picture is a cleared one, and two more frames pass before the stage is dropped. The
    // list is not swapped here; the next StageContext_Activate does that. Neither the context nor
    // its targets are released.
    StageLoader_FillFrame();
    SubmitFrame(false);
    Display_WaitForFrames(2);
    stage = nullptr;
}

// Carries the running fade, clear colour and target index over to the new context, so a fade
// continues across the switch; size, zoom and targets remain the new context's own. Unlike
// StageContext_Activate it leaves the display and the current list alone.
void StageContext_SaveAndSwitch(StageContext* context) {
    if (stage != nullptr) {
        context->fadeMode = stage->fadeMode;
        context->fadeDuration = stage->fadeDuration;
        context->fadeFrame = stage->fadeFrame;
        context->clearColor = stage->clearColor;
        // An index the new context has no target for starts over: 2 becomes 0 when it has two
        // targets.
        context->renderTargetIndex =
            stage->renderTargetIndex < context->renderTargetCount ? stage->renderTargetIndex : 0;
    }
    stage = context;
}

void StageContext_SetClearColor(u16 colour) {
    if (stage == nullptr) {
        return;
    }
    // The fade quad takes its colour from here too, so a change during a fade shows in the next
    // frame.
    stage->clearColor = colour;
    Display_ClearFramebufferLine(colour);
}

void StageLoader_FillFrame(void) {
    if (stage == nullptr) {
        return;
    }
    Gfx** list = &gGfxBuffer.displayListHead;
    GfxImage_SetRenderTarget(list, CurrentTarget());
    // The scissor's lower right corner is exclusive, hence the + 1, while the fill rectangle below
    // is inclusive in fill mode. For a width of 320 they end at 320 and 319.
    Gfx_Append(list, kScissor | Corner(stage->clearLeft, stage->clearTop),
               Corner(stage->clearRight + 1, stage->clearBottom + 1));
    Gfx_Append(list, kCycleType, kCycleOne);
    Gfx_Append(list, kPipeSync, 0);
    Gfx_Append(list, kRenderMode, kOpaqueSurface);
    Gfx_Append(list, kCycleType, kCycleFill);
    Gfx_Append(list, kFillColor, FillWord(stage->clearColor));
    // The command takes the lower right corner in its first word and the upper left in its second.
    Gfx_Append(list, kFillRect | Corner(stage->clearRight, stage->clearBottom),
               Corner(stage->clearLeft, stage->clearTop));
    Gfx_Append(list, kPipeSync, 0);
    // Leaves fill mode, so that what the caller draws next goes through the normal one-cycle
    // pipeline.
    Gfx_Append(list, kCycleType, kCycleOne);
}

// The counterpart of StageLoader_FillFrame without the fill: the target keeps its earlier
// contents, so the caller has to cover whatever must not show through.
void BgStage_DrawFrame(void) {
    if (stage == nullptr) {
        return;
    }
    Gfx** list = &gGfxBuffer.displayListHead;
    GfxImage_SetRenderTarget(list, CurrentTarget());
    Gfx_Append(list, kScissor | Corner(stage->clearLeft, stage->clearTop),
               Corner(stage->clearRight + 1, stage->clearBottom + 1));
    Gfx_Append(list, kCycleType, kCycleOne);
}

// Adds the 2D layer over the finished scene and ends the list; nothing may be appended to this
// frame afterwards.
void StageLoader_SetupFrame(void) {
    // Without a stage there is no target, size or fade to close the frame with.
    if (stage == nullptr) {
        return;
    }
    Gfx** list = &gGfxBuffer.displayListHead;
    GfxImage_SetRenderTarget(list, CurrentTarget());
    guOrtho(&gStageLoader.D_800AA188, 0.0f, 320.0f, 0.0f, 240.0f, -2.0f, 2.0f, 1.0f);
    // The scene may have left any render or geometry state behind, so both defaults are set again
    // before the 2D layer.
    Gfx_SetDefaultRenderState();
    Gfx_Append(list, kPipeSync, 0);
    Gfx_SetDefaultGeometryState();
    Gfx_Append(list, kLoadModelView, reinterpret_cast<uintptr_t>(Port_GfxPrepareMtx(&gStage2DModelView)));
    Gfx_Append(list, kLoadProjection, reinterpret_cast<uintptr_t>(Port_GfxPrepareMtx(&gStageLoader.D_800AA188)));
    Gfx_Append(list, kPerspNorm, 0x0000FFFF);
    Gfx_Append(list, kViewport,
               reinterpret_cast<uintptr_t>(stage->zoom == 1 ? &gStageViewport640 : &gStageViewport320));
    // Widens the scissor from the clear bounds to the whole picture, so the 2D layer may draw in
    // the borders.
    Gfx_Append(list, kScissor, Corner(stage->width, stage->height));
    // The fade comes before the texts and subtitles, which therefore stay readable on a fully
    // covered picture.
    StageFade_Draw();
    // Runs before the flush so that the strings it queues appear in this same frame.
    if (sDebugOverlay.queueText != nullptr) {
        sDebugOverlay.queueText();
    }
    TextRenderer_FlushQueuedStrings(list, stage->zoom == 1 ? 1 : 0);
    Subtitles_Draw();
    if (sDebugOverlay.draw != nullptr) {
        sDebugOverlay.draw(list);
    }
    Gfx_Append(list, kFullSync, 0);
    Gfx_Append(list, kEndList, 0);
    // Checked after the last append, so the end commands count towards the overflow as well.
    EndOverflowedList();
}

void StageLoader_BeginFrame(void) {
    if (stage == nullptr) {
        return;
    }
    // The range is read only after this call, so it includes the closing commands, or the
    // replacement list if the frame overflowed.
    StageLoader_SetupFrame();
    Gfx* start = nullptr;
    Gfx* size = nullptr;
    Gfx_GetDisplayListRange(&start, &size);
    Display_SetBufferConfig(&gStageLoader.D_800AA170, static_cast<u8>(stage->zoom), static_cast<u8>(stage->antiAlias),
                            static_cast<u8>(stage->retracesPerFrame), static_cast<u8>(stage->renderTargetIndex), start,
                            size, CurrentTarget());
}

void BgStage_AdvanceFrame(void) {
    SubmitFrame(true);
}

// Shows cleared frames, still with any fade step and queued text. A count of 0 or less shows none.
void StageLoader_RunFrames(s32 count) {
    for (s32 i = 0; i < count; i++) {
        StageLoader_FillFrame();
        SubmitFrame(true);
    }
}

// Calls the callback to draw each frame, and shows that frame even when the result ends the loop.
// A limit of 0 means no limit; with 3, the callback runs at most three times and 0 is returned.
// The stage must stay set between passes, as its fade mode is read each time.
s32 BgStage_RunUntilCondition(u32 frames, StageFrameCallback callback) {
    if (stage == nullptr) {
        return 0;
    }
    for (u32 run = 1;; run++) {
        const s32 result = callback(stage->fadeMode);
        SubmitFrame(true);
        if (result != 0) {
            return result;
        }
        if (frames > 0 && run >= frames) {
            return 0;
        }
    }
}

// Fades in, keeps the callback's first non-zero result as the answer, then goes on drawing through
// the fade out; later results are ignored. The fade out starts only from STAGE_FADE_CLEAR, a state
// the callback can tell from its argument.
s32 BgStage_WaitForCondition(StageFrameCallback callback, s32 fadeInFrames, s32 fadeOutFrames) {
    if (stage == nullptr) {
        return 0;
    }
    StageFade_StartFromOpaque(fadeInFrames);
    s32 answer = 0;
    for (;;) {
        const u8 modeBefore = stage->fadeMode;
        const s32 result = callback(modeBefore);
        if (answer == 0) {
            if (result != 0) {
                answer = result;
                StageFade_StartFromTransparent(fadeOutFrames);
            }
            SubmitFrame(true);
            continue;
        }
        SubmitFrame(true);
        // Tests the mode from before the submit, so one fully covered frame is shown before
        // returning. With a fade out of 2 frames the alphas are 0, 127 and then 255.
        if (modeBefore == STAGE_FADE_OPAQUE) {
            return answer;
        }
    }
}

void StageLoader_WaitForRetrace(void) {
    while (Display_IsFrameReady() == 0) {
        Port_SpinWait();
    }
}

// Goes whichever way the resting state allows, in from opaque or out from clear.
s32 StageFade_Start(s32 frames) {
    return StartFade(frames, true, true);
}

s32 StageFade_StartFromOpaque(s32 frames) {
    return StartFade(frames, true, false);
}

s32 StageFade_StartFromTransparent(s32 frames) {
    return StartFade(frames, false, true);
}

void StageFade_Draw(void) {
    if (stage == nullptr || stage->fadeMode == STAGE_FADE_CLEAR) {
        return;
    }
    // A length of 0 (or 256, which is stored as 0) has no alpha of its own: it runs as a fade of one frame.
    const u32 duration = stage->fadeDuration != 0 ? stage->fadeDuration : 1;
    u32 alpha = 255;
    if (stage->fadeMode == STAGE_FADE_IN) {
        // Over 4 frames the alphas are 255, 192, 128 and 64. The fade then becomes clear and no
        // quad is drawn. A fade out gives 0, 63, 127 and 191, then rests at 255.
        alpha = 255 - stage->fadeFrame * 255u / duration;
    } else if (stage->fadeMode == STAGE_FADE_OUT) {
        alpha = stage->fadeFrame * 255u / duration;
    }
    const u32 colour = stage->clearColor;
    // The clear colour is 5-5-5-1: the three channels are widened to 8 bits, and its lowest bit is
    // dropped in favour of the fade's alpha.
    const uintptr_t env = Expand5(colour >> 11 & 31) << 24 | Expand5(colour >> 6 & 31) << 16 |
                          Expand5(colour >> 1 & 31) << 8 | (alpha & 0xFF);
    Gfx_Append(&gGfxBuffer.displayListHead, kEnvColor, env);
    Gfx_Append(&gGfxBuffer.displayListHead, kCallList,
               reinterpret_cast<uintptr_t>(Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(gStageFadeQuadDL))));
    if (stage->fadeMode == STAGE_FADE_OPAQUE) {
        return;
    }
    // Drawing is what moves the fade on, so a second call in one frame would make it run twice as
    // fast. An opaque stage returns above and keeps its quad until a new fade starts.
    stage->fadeFrame++;
    if (stage->fadeFrame >= duration) {
        stage->fadeMode = stage->fadeMode == STAGE_FADE_IN ? STAGE_FADE_CLEAR : STAGE_FADE_OPAQUE;
    }
}

// Needed at the start of each list, because a new one holds neither the segment table nor any
// state.
void StageLoader_ResetGraphicsState(void) {
    GfxImage_ResetCurrent();
    Memmap_SetSegmentMap(0, kConsoleMemoryBase, osMemSize);
    Memmap_SetSegments(&gGfxBuffer.displayListHead);
    Gfx_SetDefaultRenderState();
    Gfx_Append(&gGfxBuffer.displayListHead, kPipeSync, 0);
    Gfx_SetDefaultGeometryState();
}

// Puts the current segment table into the running list without resetting its render state.
void StageLoader_UpdateSegments(void) {
    Memmap_SetSegments(&gGfxBuffer.displayListHead);
}

void StageLoader_SwapDisplayListAndReset(void) {
    // The swap comes first, so that the setup commands land in the new list and not behind the end
    // of the submitted one.
    Gfx_SwapDisplayListBuffer();
    StageLoader_ResetGraphicsState();
}

void Gfx_SetDefaultRenderState(void) {
    AppendAll(kDefaultRenderState, sizeof(kDefaultRenderState) / sizeof(kDefaultRenderState[0]));
}

void Gfx_SetDefaultGeometryState(void) {
    AppendAll(kDefaultGeometryState, sizeof(kDefaultGeometryState) / sizeof(kDefaultGeometryState[0]));
}

} // extern "C"

void StageLoader_SetDebugOverlay(StageDebugOverlay overlay) {
    // Replaces both hooks together; a null one is skipped when the frame is closed, so an empty
    // overlay turns them off.
    sDebugOverlay = overlay;
}

void StageLoader::Reset() {
    // Only forgets the stage: nothing is released and the display is not waited for.
    stage = nullptr;
    gStageLoader = {};
}
