/*
 * Takes the console over for good: it stores a port and a message number, sets up the pool,
 * display lists, font and assets, then draws the same frame in an endless loop. A frame is built
 * from back to front, and its callback reads the two numbers from the shared state. Textures are
 * named by their offset in segment 2, so the error asset has to be loaded there before the first
 * frame. The steps that switch the render state for pictures call the restore list before they
 * end.
 */
#include "game/screens/fatal_error_screen.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_rect.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "game/modes/services/text_calls.h"
#include "game/modes/services/ui_calls.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "game/ui/ui_graphics.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate.h"
#include "port/gfx/memmap.h"
#include "port/lift/frist_lift.h"

#include <cstdio>

using namespace GfxWords;

FatalErrorScreenState gFatalErrorScreen;
[[maybe_unused]] const bool kFatalErrorScreenRegistered =
    Lumo::StateRecords::Register("fatal error screen", gFatalErrorScreen);
u32 sFatalErrorMessages[FATAL_ERROR_MESSAGES] = {};
const s16 kFatalErrorPortX[FATAL_ERROR_PORTS] = {188, 198, 223, 233};

namespace {

constexpr u32 kTagFatal = 0x4641544C; // "FATL"
constexpr u32 kErrorAssetStart = 0x3FC1A0;
constexpr u32 kErrorAssetEnd = 0x3FEBD0;
constexpr s32 kCopyMode = 0x00200000;
constexpr s32 kOneCycle = 0;
constexpr uintptr_t kSegment2 = 0x02000000;

u8* Texture(u32 offset) {
    // A segmented address, not host memory: it has a meaning only in the display list and once
    // segment 2 holds the error asset.
    return reinterpret_cast<u8*>(kSegment2 + offset);
}

void Texture8(u32 offset, s32 x, s32 y, s32 cycle) {
    UiService_Calls()->drawTextureRgba16(x, y, 8, 8, Texture(offset), 8, cycle);
}

void CallList(Gfx* list) {
    TextureWords::AppendGameListCall(&gGfxBuffer.displayListHead, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(list)));
}

// The game's render-state lists: the restore after any of the others, copy-mode pictures and the one-cycle textured
// rectangles that the line pieces are.
void CallRestoreList() {
    CallList(D_80060398);
}

void CallPictureSetupList() {
    CallList(D_80060290);
}

void CallLineSetupList() {
    CallList(D_800602C8);
}

void CopyModeState() {
    // The sync goes first, so that primitives already in the pipe finish under the old modes.
    Gfx_Append(&gGfxBuffer.displayListHead, kPipeSync, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, kCycleType, kCopyMode);
    Gfx_Append(&gGfxBuffer.displayListHead, TextureWords::kTexturePersp, 0);
    Gfx_Append(&gGfxBuffer.displayListHead, TextureWords::kCombineTexel[0], TextureWords::kCombineTexel[1]);
    Gfx_Append(&gGfxBuffer.displayListHead, kRenderMode, 0);
}

// The message of that id: a text of the overlay's data, reached through the data lifting; none when its address
// leads to no host memory.
const char* MessageText(s32 messageId) {
    if (messageId < 0 || messageId >= FATAL_ERROR_MESSAGES || sFatalErrorMessages[messageId] == 0) {
        return nullptr;
    }
    // A result below 4 GiB is taken as unresolved: 0x80060000 shifted right by 32 gives 0, and no
    // text is returned.
    const uintptr_t host = FLift_Resolve(sFatalErrorMessages[messageId]);
    return host >> 32 != 0 ? reinterpret_cast<const char*>(host) : nullptr;
}

// A texture rectangle stretching one texel row or column of the current texture: steps in 5.10 fixed point.
void Stretch(s32 x1, s32 y1, s32 x2, s32 y2, s32 t, s32 stepS, s32 stepT) {
    // The current texture is the one loaded last, so the matching Texture8 call has to come just
    // before. t turns into 10.5 fixed point, 7 becoming 224; a step of 1 << 10 moves one texel per
    // pixel, while 0 repeats the same one.
    Gfx_Append(&gGfxBuffer.displayListHead, kTexRect | Corner(x2, y2), Corner(x1, y1));
    Gfx_Append(&gGfxBuffer.displayListHead, kTexRectCoords, static_cast<uintptr_t>(t * 32) & 0xFFFF);
    Gfx_Append(&gGfxBuffer.displayListHead, kTexRectSteps,
               (static_cast<uintptr_t>(stepS) & 0xFFFF) << 16 | (static_cast<uintptr_t>(stepT) & 0xFFFF));
}

} // namespace

extern "C" {

void FatalError_DrawBackground(void) {
    CopyModeState();
    for (s32 row = 0; row < 15; row++) {
        for (s32 column = 0; column < 5; column++) {
            // One 64 x 16 strip takes 64 * 16 * 2 = 0x800 bytes. Four strips make a tile 64 high,
            // so row 5 uses strip 1 at 0x800, and 5 columns by 15 rows cover 320 x 240.
            UiService_Calls()->drawTextureRgba16(64 * column, 16 * row, 64, 16, Texture((row % 4) * 0x800), 64,
                                                 kCopyMode);
        }
    }
    CallRestoreList();
}

void FatalError_DrawWarningIcon(s32 x, s32 y) {
    CopyModeState();
    UiService_Calls()->drawTextureRgba16(x, y, 24, 24, Texture(0x2000), 24, kCopyMode);
    CallRestoreList();
}

void FatalError_DrawMessagePanel(s32 messageId) {
    const UiServiceCalls& uiCalls = *UiService_Calls();
    const TextServiceCalls& textCalls = *TextService_Calls();
    uiCalls.borderedPanel(22, 16, 276, 118, 0x11C5);
    FatalError_DrawWarningIcon(39, 34);
    textCalls.beginText();
    textCalls.fontSetActive(2, 0);
    textCalls.fontSetLineHeight(16);
    const char* text = MessageText(messageId);
    if (text != nullptr) {
        textCalls.print(82, 33, text);
    }
    textCalls.endText();
}

void FatalError_DrawPortDiagram(s32 port) {
    const UiServiceCalls& uiCalls = *UiService_Calls();
    // An unusable port falls back to the first, as in FatalError_Main, which keeps the index
    // inside the table for direct callers.
    const s32 px = kFatalErrorPortX[port >= 0 && port < FATAL_ERROR_PORTS ? port : 0];
    CallLineSetupList();
    Texture8(0x69A0, 152, 161, kOneCycle);
    // Pulls the first texel column of the piece just drawn at x 152 leftwards to x 114; the
    // vertical step of one keeps its 8 rows.
    Stretch(114, 161, 152, 169, 0, 0, 1 << 10);
    CallPictureSetupList();
    uiCalls.drawTextureRgba16(77, 148, 64, 32, Texture(0x2900), 64, kCopyMode);
    uiCalls.drawTextureRgba16(77, 180, 64, 32, Texture(0x3900), 64, kCopyMode);
    uiCalls.drawTextureRgba16(77, 212, 64, 6, Texture(0x4900), 64, kCopyMode);
    uiCalls.drawTextureRgba16(93, 152, 24, 24, Texture(0x2480), 24, kCopyMode);
    uiCalls.drawTextureRgba16(170, 170, 100, 18, Texture(0x4C00), 100, kCopyMode);
    uiCalls.drawTextureRgba16(170, 188, 100, 18, Texture(0x5A10), 100, kCopyMode);
    CallLineSetupList();
    Texture8(0x68A0, 155, 212, kOneCycle);
    Stretch(155, 169, 163, 212, 0, 1 << 10, 0);
    Texture8(0x6920, px, 212, kOneCycle);
    Stretch(163, 212, px, 220, 0, 0, 1 << 10);
    Texture8(0x6820, px, 192, kOneCycle);
    // Row 7, the last of the 8, is repeated from y 200 to 212 and so joins the piece above to the
    // bend below.
    Stretch(px, 200, px + 8, 212, 7, 1 << 10, 0);
    CallRestoreList();
}

s32 FatalError_DrawFrame(u8 /*fadeMode*/) {
    BgStage_DrawFrame();
    FatalError_DrawBackground();
    FatalError_DrawMessagePanel(gFatalErrorScreen.fatalErrorMessageId);
    FatalError_DrawPortDiagram(gFatalErrorScreen.fatalErrorPort);
    return 0;
}

s32 FatalError_Main(s32 port, intptr_t messageId) {
    // The callers check both; an overlay entry can still be reached with anything, so they are checked here too.
    gFatalErrorScreen.fatalErrorPort = port >= 0 && port < FATAL_ERROR_PORTS ? port : 0;
    // The full-width value is tested before the cast: 0x100000001 becomes message 0 here, where
    // narrowing first would have let it pass as 1.
    gFatalErrorScreen.fatalErrorMessageId =
        messageId >= 0 && messageId < FATAL_ERROR_MESSAGES ? static_cast<s32>(messageId) : 0;
    // The state is not popped again, since the loop below does not end and what is allocated from
    // here on stays in use.
    MainPool_PushState(kTagFatal);
    Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
    StageContext* screen = StageContext_Allocate(0, 1, 2, 0, 2, 1);
    TextService_Calls()->fontInit(6, MAIN_POOL_SIDE_LEFT);
    Asset_LoadToSegment(1, kCommonMenu1Ui, MAIN_POOL_SIDE_LEFT);
    Asset_LoadToSegment(2, kErrorAssetStart, kErrorAssetEnd, MAIN_POOL_SIDE_LEFT);
    StageContext_Activate(screen);
    for (;;) {
        BgStage_WaitForCondition(FatalError_DrawFrame, 8, 8);
    }
}

} // extern "C"

void FatalErrorScreen::Reset() {
    gFatalErrorScreen = {};
}
