/*
 * Slides five horizontal bands over the screen and away again, driven by one edge value that runs
 * from 320 (clear) to 0 (covered). Setting a state also sets the edge it starts from, each update
 * moves the edge and ends the slide, and drawing turns the current edge into rectangles without
 * changing it. Bands alternate between two mirrored kinds, one entering from the right and one
 * from the left. An update must run once per step, while drawing may be skipped freely.
 */
#include "game/battle/stage/strip_wipe.h"

#include "game/gfx/gfx_buffer.h"
#include "game/gfx/gfx_words.h"
#include "game/gfx/texture_words.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate.h"

#include <algorithm>

StripWipeState gStripWipe;
[[maybe_unused]] const bool kStripWipeRegistered = Lumo::StateRecords::Register("battle strip wipe", gStripWipe);

namespace {

// The port's marker: the rectangles between on and off span the whole window width.
constexpr uintptr_t kWipeWideOn = 0x00500001;
constexpr uintptr_t kWipeWideOff = 0x00500000;
constexpr s32 kWipeBandCount = 5;
constexpr s32 kWipeBandRows = 48;
constexpr s32 kWipeHalfRows = 24;
// The load counts 16-bit units: 288 bytes make 144.
constexpr u32 kWipeLoadWords = STRIP_WIPE_TEXTURE_BYTES / 2;
constexpr s32 kWipeTileWidth = 12;
constexpr s32 kWipeTileHeight = 48;
constexpr uintptr_t kWipeClampS = 2 << 8;
// s5.10 steps of +-1/16 texel a pixel.
constexpr uintptr_t kWipeStepRight = 0x0040;
constexpr uintptr_t kWipeStepLeft = 0xFFC0;
constexpr s32 kWipeKindBStartTexel = 40;

struct WipeBand {
    s32 left;      // unclipped, in pixels
    s32 right;     // in pixels
    s32 s;         // 10.5 texture start at the unclipped left edge
    s32 sPerPixel; // 10.5 texels the start moves for each pixel clipped
    uintptr_t step;
};

// The band is 640 pixels wide. At e = 320 it spans 320 to 960, just off the right side; at e = 0
// it spans -320 to 320 and covers the screen.
WipeBand WipeKindA(s32 e) {
    return {2 * e - 320, 2 * e + 320, 0, 2, kWipeStepRight};
}

// The mirror image: at e = 320 it spans -640 to 0, at e = 0 it spans 0 to 640. The start of 40
// texels is 640 pixels at 1/16 texel each, so the texture runs down to 0 at the right, leading
// edge.
WipeBand WipeKindB(s32 e) {
    return {-2 * e, 640 - 2 * e, kWipeKindBStartTexel * 32, -2, kWipeStepLeft};
}

// Quarter-pixel x made non-negative and kept to whole 2-pixel steps, as the rectangle command takes it.
uintptr_t WipeX(s32 pixels) {
    // Band edges are even pixel counts, so the mask drops no part of a visible position.
    return static_cast<uintptr_t>(std::max(0, pixels * 4)) & 0xFF8;
}

// Rectangle coordinates cannot be negative, so the part left of the screen is cut and the texture
// start moved by the same distance; without that the texture would slide within the band. For the
// first kind at e = 100, left is -120 and s becomes 240, which is 7.5 texels.
void WipeAppendRect(Gfx** list, const WipeBand& band, s32 top, s32 bottom) {
    const s32 clipped = band.left < 0 ? -band.left : 0;
    const s32 s = band.s + clipped * band.sPerPixel;
    const auto yTop = static_cast<uintptr_t>(top * 4) & 0xFFF;
    const auto yBottom = static_cast<uintptr_t>(bottom * 4) & 0xFFF;
    Gfx_Append(list, GfxWords::kTexRect | WipeX(band.right) << 12 | yBottom, WipeX(band.left) << 12 | yTop);
    Gfx_Append(list, GfxWords::kTexRectCoords, (static_cast<uintptr_t>(s) & 0xFFFF) << 16);
    Gfx_Append(list, GfxWords::kTexRectSteps, band.step << 16 | TextureWords::kStepOne);
}

// Both halves start at texture row 0, so the 24-row pattern appears twice in a band.
void WipeAppendBand(Gfx** list, const WipeBand& band, s32 k) {
    const s32 top = k * kWipeBandRows;
    WipeAppendRect(list, band, top, top + kWipeHalfRows);
    WipeAppendRect(list, band, top + kWipeHalfRows, top + kWipeBandRows);
}

void WipeAppendTextureLoad(Gfx** list) {
    using namespace TextureWords;
    Gfx_Append(list, TextureImage(kI, k16Bit), reinterpret_cast<uintptr_t>(gStripWipe.stripWipeTexture));
    // The 4-bit texture is loaded as 16-bit data through the load tile, then described again as
    // 4-bit on tile 0 for drawing. Clamping in s repeats the last column, which fills the band
    // beyond its 12-texel edge.
    Gfx_Append(list, SetTile(kI, k16Bit, 0, 0), kLoadTile << 24 | kWipeClampS);
    Gfx_Append(list, kLoadSync, 0);
    Gfx_Append(list, kLoadBlock, LoadBlockOperand(kWipeLoadWords, 1));
    Gfx_Append(list, GfxWords::kPipeSync, 0);
    Gfx_Append(list, SetTile(kI, k4Bit, 1, 0), kWipeClampS);
    AppendTileSize(list, 0, kWipeTileWidth, kWipeTileHeight);
    Gfx_Append(list, GfxWords::kPipeSync, 0);
}

void WipeCallGameList(Gfx** list, const void* dl) {
    if (dl != nullptr) {
        TextureWords::AppendGameListCall(list, Port_GfxPrepareDL(reinterpret_cast<uintptr_t>(dl)));
    }
}

} // namespace

extern "C" {

// Closing starts from a clear screen and opening from a covered one, so an opening begins fully
// covered whatever the edge was before. The sliding states need a positive speed to finish.
void BattleScene_SetStripWipeState(s16 state, s16 speed) {
    gStripWipe.stripWipeState = state;
    gStripWipe.stripWipeSpeed = speed;
    gStripWipe.stripWipeEdge = (state == STRIP_WIPE_NONE || state == STRIP_WIPE_CLOSING) ? STRIP_WIPE_START_EDGE : 0;
}

s32 BattleScene_GetStripWipeState(void) {
    return gStripWipe.stripWipeState;
}

void BattleScene_UpdateStripWipe(void) {
    switch (gStripWipe.stripWipeState) {
    case STRIP_WIPE_CLOSING:
        // The state changes one update after the edge gets to 0: at speed 20 the 16th update
        // reaches 0 and the 17th reports covered. The clamp below catches speeds that do not
        // divide 320.
        if (gStripWipe.stripWipeEdge > 0) {
            gStripWipe.stripWipeEdge = static_cast<s16>(gStripWipe.stripWipeEdge - gStripWipe.stripWipeSpeed);
        } else {
            gStripWipe.stripWipeState = STRIP_WIPE_COVERED;
        }
        gStripWipe.stripWipeEdge = std::max<s16>(gStripWipe.stripWipeEdge, 0);
        break;
    case STRIP_WIPE_OPENING:
        if (gStripWipe.stripWipeEdge >= STRIP_WIPE_START_EDGE) {
            gStripWipe.stripWipeState = STRIP_WIPE_NONE;
        } else {
            gStripWipe.stripWipeEdge = static_cast<s16>(gStripWipe.stripWipeEdge + gStripWipe.stripWipeSpeed);
        }
        break;
    default:
        break;
    }
}

void BattleScene_DrawStripWipe(void) {
    if (gStripWipe.stripWipeState != STRIP_WIPE_NONE) {
        gGfxBuffer.displayListHead = BattleScene_BuildStripWipeDisplayList(
            gGfxBuffer.displayListHead, gStripWipe.stripWipeState == STRIP_WIPE_OPENING ? 0 : 1);
    }
}

// Writes from `list` onward and returns the new end, which the caller must store as the list head.
// Set-up and restore lists are skipped while null.
Gfx* BattleScene_BuildStripWipeDisplayList(Gfx* list, s32 mode) {
    Gfx* at = list;
    const s32 e = gStripWipe.stripWipeEdge;
    WipeCallGameList(&at, gStripWipe.stripWipeSetupDL);
    Gfx_Append(&at, kWipeWideOn, 0);
    WipeAppendTextureLoad(&at);
    // Closing (and covered) brings bands 1 and 3 from the right; opening sends 0, 2 and 4 to the right.
    const s32 firstA = mode == 0 ? 0 : 1;
    for (s32 k = firstA; k < kWipeBandCount; k += 2) {
        WipeAppendBand(&at, WipeKindA(e), k);
    }
    for (s32 k = 1 - firstA; k < kWipeBandCount; k += 2) {
        WipeAppendBand(&at, WipeKindB(e), k);
    }
    Gfx_Append(&at, kWipeWideOff, 0);
    WipeCallGameList(&at, gStripWipe.stripWipeRestoreDL);
    return at;
}

} // extern "C"

void StripWipe::Reset() {
    gStripWipe = {};
}
