/*
 * Manages the picture around the handheld screen as a small state machine stepped once per
 * handheld frame. A new picture and palette are first prepared in nextBorder and the staging
 * palette, by the core or by the player's choice, while the old ones stay visible. The fade then
 * darkens to its limit, the prepared set is swapped in, and the fade runs back. A choice is
 * accepted only when idle, so it cannot overwrite a prepared picture that still waits for its
 * swap.
 */
#include "game/handheld/tobik_emu_draw.h"

#include "port/app/host_routines.h"
#include "port/lift/kiv9.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

static_assert(TOBIK_FRAME_PICTURE_BYTES == kVexaBorderBytes, "a frame picture is a Vexa border's size");

constexpr u8 kPhaseIdle = 0;
constexpr u8 kPhaseFadeOut = 1;
constexpr u8 kPhaseFadeIn = 2;
// Bit 6 of the fade value marks darkening and the low six bits hold the amount.
constexpr u8 kFadeDarkening = 0x40;
constexpr u8 kFadeAmount = 0x3F;
// The darkest step of the change-over: amount 60 with the darkening bit.
constexpr u8 kFadeSwap = kFadeDarkening | 60;
// A reset handheld shows the default frame with the first 22 colours of its palette; the rest of the first 64
// colours stays black until a border arrives.
constexpr size_t kResetColourBytes = 44;
constexpr size_t kResetClearedBytes = 128;
constexpr s32 kUnlockableFrames = sizeof(TobikEmuState::frameImages) / sizeof(TobikEmuState::frameImages[0]);

// Choices above 0 index the unlocked frames from 1, so frameChoice must not exceed the number of
// frames in the table.
void ShowChoice(TobikEmuState* emu, u8* image, u8* palette) {
    const u8* picture = emu->frameChoice == 0 ? emu->defaultFrameImage : emu->frameImages[emu->frameChoice - 1];
    const u8* colours = emu->frameChoice == 0 ? emu->defaultFramePalette : emu->framePalettes[emu->frameChoice - 1];
    std::memcpy(image, picture, TOBIK_FRAME_PICTURE_BYTES);
    std::memcpy(palette, colours, TOBIK_FRAME_PALETTE_BYTES);
}

// The darkest frame: the prepared picture becomes the shown one. The first cartridge border becomes frame
// choice 0; a player who chose an unlocked frame keeps seeing it.
void SwapPictures(TobikEmuState* emu) {
    TobikEmuMemory& mem = *emu->mem;
    // The picture buffers trade places by pointer, while the shown palette has one fixed place and
    // is copied.
    std::swap(emu->curBorder, emu->nextBorder);
    std::memcpy(mem.borderPalette, mem.stagingPalette, sizeof(mem.borderPalette));
    // Only the untouched start value is changed, so later swaps do not restart a slide.
    if (emu->stripSlide == TOBIK_STRIP_SLIDE_START) {
        emu->stripSlide = TOBIK_STRIP_SLIDE_START - 1;
    }
    if (!mem.borderSaved) {
        mem.borderSaved = 1;
        // The border has to be saved before the player's choice is drawn over it in curBorder.
        std::memcpy(emu->defaultFrameImage, emu->curBorder, TOBIK_FRAME_PICTURE_BYTES);
        std::memcpy(emu->defaultFramePalette, mem.borderPalette, TOBIK_FRAME_PALETTE_BYTES);
        if (emu->frameChoice == 1 || emu->frameChoice == 2) {
            ShowChoice(emu, emu->curBorder, reinterpret_cast<u8*>(mem.borderPalette));
        }
    }
}

} // namespace

extern "C" {

s32 TobikEmu_DecodeFramePicture(const void* kiv9, u8* picture) {
    const auto* stream = static_cast<const u8*>(kiv9);
    const size_t available = Port::BufferExtentOf(kiv9);
    if (available < Port::Kiv9::kStreamHeaderSize) {
        SPDLOG_ERROR("Tobik Player: a frame picture's data lies outside known memory; it is left black");
        std::memset(picture, 0, TOBIK_FRAME_PICTURE_BYTES);
        return 0;
    }
    const u32 declared = Port::Kiv9::DeclaredSize(stream, available);
    if (declared != TOBIK_FRAME_PICTURE_BYTES) {
        SPDLOG_ERROR("Tobik Player: a frame picture declares {} bytes, not {}; it is left black", declared,
                     TOBIK_FRAME_PICTURE_BYTES);
        std::memset(picture, 0, TOBIK_FRAME_PICTURE_BYTES);
        return 0;
    }
    const Port::Kiv9::Result result = Port::Kiv9::Decode(stream, available, picture, TOBIK_FRAME_PICTURE_BYTES);
    if (!result.ok) {
        SPDLOG_ERROR("Tobik Player: a frame picture could not be decoded ({}); it is left black", result.error);
        // Clears whatever a failed decode may have written before it stopped.
        std::memset(picture, 0, TOBIK_FRAME_PICTURE_BYTES);
        return 0;
    }
    return 1;
}

void TobikEmu_ResetFramePicture(TobikEmuState* emu) {
    u8* picture = emu->curBorder;
    // Relies on curBorder pointing at the picture inside its larger buffer, with the spare bytes
    // on both sides.
    std::memset(picture - TOBIK_FRAME_SPARE_BYTES, 0, TOBIK_FRAME_SPARE_BYTES);
    std::memset(picture + TOBIK_FRAME_PICTURE_BYTES, 0, TOBIK_FRAME_SPARE_BYTES);
    for (size_t i = 0; i < TOBIK_FRAME_PICTURE_BYTES; i++) {
        // Halving folds pairs of indices together: 0 to 43 land on the 22 colours copied below,
        // and 44 to 127 on the blackened entries up to 63.
        picture[i] = static_cast<u8>(emu->defaultFrameImage[i] >> 1);
    }
    auto* palette = reinterpret_cast<u8*>(emu->mem->borderPalette);
    std::memset(palette, 0, kResetClearedBytes);
    std::memcpy(palette, emu->defaultFramePalette, kResetColourBytes);
}

void TobikEmu_StepFrameChangeOver(TobikEmuState* emu) {
    TobikEmuMemory& mem = *emu->mem;
    if (mem.borderPhase == kPhaseIdle) {
        // Once a border is taken, control falls through to the darkening below, so the first step
        // happens in the same call.
        if (!Port_TobikCoreTakeBorder(emu->nextBorder, reinterpret_cast<u8*>(mem.stagingPalette))) {
            mem.borderFade = 0;
            return;
        }
        mem.borderPhase = kPhaseFadeOut;
    } else if (mem.borderPhase == kPhaseFadeIn) {
        mem.borderFade--;
        // The amount falls from 60 to 0 over 60 calls. The value then still has the darkening bit
        // set, which the next idle step clears if no new border arrives.
        if ((mem.borderFade & kFadeAmount) == 0) {
            mem.borderPhase = kPhaseIdle;
        }
        return;
    }
    // The OR sets the darkening bit whether the fade starts at 0 or at 0x40: the first step gives
    // 0x41 and the sixtieth 0x7C, which triggers the swap.
    mem.borderFade = static_cast<u8>((mem.borderFade + 1) | kFadeDarkening);
    if (mem.borderFade == kFadeSwap) {
        SwapPictures(emu);
        mem.borderPhase = kPhaseFadeIn;
    }
}

// Out-of-range tiers are clamped: 5 grants two frames and selects frame 2, while -1 grants none
// and selects 0.
void TobikEmu_SetUnlockedFrames(TobikEmuState* emu, s32 tier) {
    // frameChoice indexes frameImages from 1, so the tier never names a frame past the last.
    emu->unlockTier = static_cast<u8>(std::clamp<s32>(tier, 0, kUnlockableFrames));
    emu->frameChoice = emu->unlockTier;
}

s32 TobikEmu_CycleFramePicture(TobikEmuState* emu) {
    TobikEmuMemory& mem = *emu->mem;
    if (emu->unlockTier == 0 || mem.borderPhase != kPhaseIdle || !mem.borderSaved) {
        return 0;
    }
    // Wraps past the highest granted frame: tier 2 goes 0, 1, 2, 0, and tier 1 alternates between
    // 0 and 1.
    emu->frameChoice = emu->frameChoice >= emu->unlockTier ? 0 : static_cast<u8>(emu->frameChoice + 1);
    ShowChoice(emu, emu->nextBorder, reinterpret_cast<u8*>(mem.stagingPalette));
    // Entering the fade-out directly makes the next step darken without asking the core for a
    // border.
    mem.borderPhase = kPhaseFadeOut;
    return 1;
}

} // extern "C"
