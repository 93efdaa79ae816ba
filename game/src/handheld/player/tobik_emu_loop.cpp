// The emulator thread's frame: the handheld's emulation step with streaming, write-back and the speed tiers, and
// the rules of buttons, speeds and the flash guard it uses.

#include "game/handheld/player/tobik_emu_loop.h"

#include "game/handheld/tobik_emu_draw.h"
#include "game/handheld/tobik_emu_frame.h"

#include "port/os/port_os.h"

#include <spdlog/spdlog.h>

namespace {

// The index is the choice number 0-4 stored in the loop's choices, and the order follows the
// button icons (START, L, R, C-left, C-down); reordering one without the other would make the
// config screen show the wrong button.
constexpr u16 kLoopChoiceButtons[TOBIK_BUTTON_CHOICES] = {TOBIK_CHOICE_START, TOBIK_CHOICE_L, TOBIK_CHOICE_R,
                                                          TOBIK_CHOICE_C_LEFT, TOBIK_CHOICE_C_DOWN};
constexpr u32 kLoopBgp = 0xFF47;
constexpr s32 kLoopIoWaitBound = 100000;

// 0x1B is the normal palette 0xE4 with its four two-bit shades in reverse order; 0xE6 differs from
// 0xE4 in colour 0 alone, which goes from shade 0 to shade 2.
bool LoopInverted(u8 bgp) {
    return bgp == 0x1B || bgp == 0xE6;
}

void LoopAnimateAccess(TobikEmuLoop* loop) {
    TobikEmuScreen* screen = loop->screen;
    screen->accessFrame = static_cast<u8>((screen->accessFrame + 1) % TOBIK_ACCESS_FRAMES);
    TobikEmu_DrawAccessIcon(screen, screen->accessStrip, screen->accessDirection, screen->accessFrame);
}

// Returns the buttons that went down since the last read. It runs only on frames where the link
// step reaches the controllers, so held and prevHeld keep their old values on the others.
u16 LoopReadButtons(TobikEmuLoop* loop) {
    loop->prevHeld = loop->held;
    loop->held = loop->link.readButtons != nullptr ? loop->link.readButtons(loop->link.ctx) : 0;
    return static_cast<u16>(loop->held & ~loop->prevHeld);
}

// The buttons of this frame and the speed button; false when the link did not let the controllers be read.
void LoopReadHandheldButtons(TobikEmuLoop* loop) {
    const u16 pressed = LoopReadButtons(loop);
    // The check is posted without waiting, on every fourth frame number if the controllers were
    // read; LoopWaitForStatus collects its outcome later in the same frame.
    if (loop->link.postStatusCheck != nullptr && loop->frameCount % 4 == 0) {
        loop->link.postStatusCheck(loop->link.ctx);
    }
    loop->emu->buttons = TobikEmu_MapButtons(loop->held, loop->startMask, loop->selectMask);
    const u8 tier = loop->emu->unlockTier;
    if (tier > 0 && (pressed & TOBIK_BUTTON_C_RIGHT) != 0) {
        loop->held &= static_cast<u16>(~TOBIK_BUTTON_C_RIGHT);
        loop->emu->buttons &= ~static_cast<u32>(TOBIK_BUTTON_C_RIGHT);
        loop->speedFactor = TobikEmu_NextSpeed(loop->speedFactor, tier);
        loop->screen->speedFactor = loop->speedFactor;
        // Redraws the bar only while it is the strip on show, so an access overlay is not
        // disturbed.
        if (loop->screen->shownStrip == loop->screen->strip) {
            TobikEmu_DrawStatusBar(loop->screen);
        }
    }
}

// Turns a link failure into TOBIK_FRAME_CHECK when the link blames the cartridge check; otherwise
// the caller's own code stands.
s32 LoopLinkFailure(TobikEmuLoop* loop, s32 otherwise) {
    const bool probe = loop->link.probeFailed != nullptr && loop->link.probeFailed(loop->link.ctx) != 0;
    return probe ? TOBIK_FRAME_CHECK : otherwise;
}

// Steps 1-4: the stream, the write-back and the controllers. True when the controllers were read.
bool LoopLinkStep(TobikEmuLoop* loop, s32* result) {
    const TobikEmuLink& link = loop->link;
    // Streaming comes first: until it ends, neither the write-back nor the controllers get a turn.
    // Without a streamStep callback the flag is ignored.
    if (loop->streaming != 0 && link.streamStep != nullptr) {
        const s32 stream = link.streamStep(link.ctx);
        if (stream == TOBIK_STREAM_ERROR) {
            *result = LoopLinkFailure(loop, TOBIK_FRAME_LINK_READ);
            return false;
        }
        if (stream == TOBIK_STREAM_RUNNING) {
            LoopAnimateAccess(loop);
            loop->emu->buttons = 0;
            return false;
        }
        // DONE and OFF both end streaming. This frame still runs without input; the controllers
        // are first read on the next one.
        loop->streaming = 0;
        TobikEmu_DrawStatusBar(loop->screen);
        loop->emu->buttons = 0;
        return false;
    }
    const s32 wb = link.writeBackStep != nullptr ? link.writeBackStep(link.ctx) : TOBIK_WB_IDLE;
    if (wb == TOBIK_WB_ERROR) {
        *result = LoopLinkFailure(loop, TOBIK_FRAME_LINK_WRITE);
        loop->emu->buttons = 0;
        return false;
    }
    if (wb == TOBIK_WB_STARTED) {
        // A block write that starts while the indicator is still showing only refills the
        // countdown; the overlay is not drawn again.
        if (loop->emu->savingIndicator == 0) {
            TobikEmu_DrawAccessOverlay(loop->screen, 1);
        }
        loop->emu->savingIndicator = TOBIK_SAVING_INDICATOR_FRAMES;
    }
    // STARTED and BUSY both keep the controllers unread, so the buttons are cleared to stop the
    // previous frame's input from repeating.
    if (wb != TOBIK_WB_IDLE) {
        loop->emu->buttons = 0;
        return false;
    }
    LoopReadHandheldButtons(loop);
    return true;
}

// Counts down only on frames that read the controllers: set to 10, it survives busy frames
// unchanged and ends on the tenth read frame. It must run after LoopLinkStep, because it clears
// the buttons that step mapped, including on the last frame.
void LoopSavingIndicator(TobikEmuLoop* loop, bool read) {
    u8& saving = loop->emu->savingIndicator;
    if (saving == 0) {
        return;
    }
    if (read) {
        saving--;
    }
    if (saving == 0) {
        TobikEmu_DrawStatusBar(loop->screen);
    } else {
        LoopAnimateAccess(loop);
    }
    loop->emu->buttons = 0;
}

s32 LoopRunHandheld(TobikEmuLoop* loop) {
    TobikEmuMemory* mem = loop->emu->mem;
    mem->vars.speedFactor = loop->speedFactor;
    for (s32 j = 0; j < loop->speedFactor; j++) {
        // Each handheld frame of one console frame gets its own sound offset: at speed 4 these are
        // 0, 17248, 34496 and 51744.
        mem->vars.soundTimeBase = j * TOBIK_HANDHELD_FRAME_UNITS;
        if (TobikCpu_Run(loop->emu) != 0) {
            return TOBIK_FRAME_STOPPED;
        }
        // The guard sees the palette after each handheld frame and writes its answer back into
        // memory. At speed 1 it is not stepped and keeps its state.
        if (loop->speedFactor >= 2) {
            u8& bgp = mem->addressSpace[kLoopBgp];
            bgp = TobikEmu_FlashGuardStep(&loop->guard, bgp, loop->speedFactor);
        }
    }
    return TOBIK_FRAME_OK;
}

// Step 7: a status check posted this frame has to finish before the frame is shown.
s32 LoopWaitForStatus(TobikEmuLoop* loop, s32 result) {
    const TobikEmuLink& link = loop->link;
    if (link.ioIdle == nullptr) {
        return result;
    }
    s32 spins = 0;
    while (link.ioIdle(link.ctx) == 0) {
        if (++spins > kLoopIoWaitBound) {
            SPDLOG_ERROR("Tobik Player: the cartridge I/O thread stayed busy for {} waits", spins);
            return TOBIK_FRAME_LINK_READ;
        }
        Port_TobikIoSpin();
    }
    // The channel is asked only when nothing failed before, so an earlier error code is not
    // replaced.
    if (result == TOBIK_FRAME_OK && link.channelError != nullptr && link.channelError(link.ctx) != 0) {
        loop->exitCode = TOBIK_EXIT_CHECK;
        return LoopLinkFailure(loop, TOBIK_FRAME_LINK_READ);
    }
    return result;
}

} // namespace

extern "C" {

// The high byte is Start's choice and the low byte is Select's choice minus one, so 0x0000 gives 0
// and 1 (START and L) and 0x01FF gives 1 and 0. 0x0100 would put both on choice 1 and falls back
// to 0 and 1.
s32 TobikEmu_DecodeButtonConfig(s16 buttonConfig, u8* start, u8* select) {
    const u32 raw = static_cast<u16>(buttonConfig);
    const u32 startChoice = raw >> 8;
    const u32 selectChoice = ((raw & 0xFF) + 1) & 0xFF;
    const bool valid =
        startChoice < TOBIK_BUTTON_CHOICES && selectChoice < TOBIK_BUTTON_CHOICES && startChoice != selectChoice;
    *start = valid ? static_cast<u8>(startChoice) : 0;
    *select = valid ? static_cast<u8>(selectChoice) : 1;
    return valid ? 1 : 0;
}

s16 TobikEmu_EncodeButtonConfig(u8 start, u8 select) {
    return static_cast<s16>((start << 8) | ((select - 1) & 0xFF));
}

u16 TobikEmu_ChoiceButton(s32 choice) {
    return choice >= 0 && choice < TOBIK_BUTTON_CHOICES ? kLoopChoiceButtons[choice] : 0;
}

// Tier 1 alternates 1, 2, 1; higher tiers cycle 1, 2, 4, 1. An unexpected speed returns to 1.
u8 TobikEmu_NextSpeed(u8 speed, u8 tier) {
    if (tier == 0) {
        return 1;
    }
    switch (speed) {
    case 1:
        return 2;
    case 2:
        return tier == 1 ? 1 : 4;
    default:
        return 1;
    }
}

// Bits 0x1000 and 0x2000 are cleared first, because the result uses them for Start and Select
// while the console uses them for START and Z. With L as Start, held 0x0020 becomes 0x1020; Z
// alone gives 0 unless a mask contains it.
u32 TobikEmu_MapButtons(u16 held, u16 startMask, u16 selectMask) {
    u32 buttons = held & 0xCFFFu;
    if ((held & startMask) != 0) {
        buttons |= 0x1000;
    }
    if ((held & selectMask) != 0) {
        buttons |= 0x2000;
    }
    return buttons;
}

// Follows swings between 0xE4 and an inverted palette: 0xE4, 0x1B, 0xE4, 0x1B, 0xE4, 0x1B walks
// states 1 to 6. From state 6 the answer is 0xE4 until the game sets 0x40 or hold runs out. The
// value that enters state 6 is itself still returned unchanged.
u8 TobikEmu_FlashGuardStep(TobikFlashGuard* guard, u8 bgp, s32 speed) {
    // Counted in handheld frames, so 40 at speed 2 and 80 at speed 4 both last 20 console frames.
    const s32 hold = 20 * speed;
    switch (guard->state) {
    case 0:
        guard->state = bgp == 0xE4 ? 1 : 0;
        break;
    case 1:
        guard->state = LoopInverted(bgp) ? 2 : bgp == 0xE4 ? 1 : 0;
        break;
    case 2:
    case 4:
        // A blank palette straight after an inverted one goes to state 6 at once, without waiting
        // for more swings.
        if (bgp == 0x00) {
            guard->state = 6;
            guard->hold = hold;
        } else if (bgp == 0xE4) {
            guard->state++;
            guard->hold = hold;
        } else if (!LoopInverted(bgp)) {
            guard->state = 0;
        }
        break;
    case 3:
    case 5:
        if (LoopInverted(bgp)) {
            guard->state++;
            guard->hold = hold;
        } else if (bgp == 0xE4) {
            // A normal palette that lasts the whole hold time was no flashing, so counting starts
            // over from state 1.
            if (--guard->hold <= 0) {
                guard->state = 1;
            }
        } else {
            guard->state = 0;
        }
        break;
    default:
        if (bgp == 0x40 || --guard->hold <= 0) {
            guard->state = 0;
        }
        return 0xE4;
    }
    return bgp;
}

void TobikEmu_LoopInit(TobikEmuLoop* loop, TobikEmuState* emu, TobikEmuScreen* screen, const TobikEmuLink* link,
                       s16 buttonConfig) {
    *loop = TobikEmuLoop{};
    loop->emu = emu;
    loop->screen = screen;
    // With no link every callback stays null; the frame code tests each one before calling it.
    if (link != nullptr) {
        loop->link = *link;
    }
    TobikEmu_DecodeButtonConfig(buttonConfig, &loop->choices[0], &loop->choices[1]);
    loop->startMask = TobikEmu_ChoiceButton(loop->choices[0]);
    loop->selectMask = TobikEmu_ChoiceButton(loop->choices[1]);
    loop->speedFactor = 1;
    loop->streaming = 1;
    loop->taskStrip = screen != nullptr ? screen->shownStrip : nullptr;
}

// The link step may clear or set buttons, so it precedes the handheld run, which is skipped after
// a link failure. The wait for the status check happens either way, and its failure replaces the
// result.
s32 TobikEmu_UpdateFrame(TobikEmuLoop* loop) {
    TobikEmuState* emu = loop->emu;
    TobikEmuMemory* mem = emu->mem;
    loop->frameCount++;
    if (loop->link.bootStep != nullptr) {
        loop->link.bootStep(loop->link.ctx);
    }
    s32 result = TOBIK_FRAME_OK;
    const bool read = LoopLinkStep(loop, &result);
    LoopSavingIndicator(loop, read);
    if (emu->paused != 0) {
        emu->paused = 0;
        if (loop->link.setMenuSound != nullptr) {
            loop->link.setMenuSound(loop->link.ctx, 0);
        }
    }
    if (result == TOBIK_FRAME_OK) {
        result = LoopRunHandheld(loop);
    }
    result = LoopWaitForStatus(loop, result);
    loop->taskStrip = TobikEmu_ShownStrip(loop->screen);
    // The strip rises as stripSlide grows: 31 puts it at row 194, 1 or 0 at row 209.
    loop->taskStripRow = 209 - emu->stripSlide / 2;
    loop->taskFade = mem->borderFade;
    const bool idle = loop->link.ioIdle == nullptr || loop->link.ioIdle(loop->link.ctx) != 0;
    if (idle && result == TOBIK_FRAME_OK && read) {
        // The comparison is exact, so C-up together with another button does not pause, nor does
        // it during the saving indicator, when buttons is 0.
        if (emu->buttons == TOBIK_BUTTON_C_UP && mem->borderFade == 0) {
            result = TOBIK_FRAME_PAUSE;
        } else if ((loop->held & ~loop->prevHeld & TOBIK_BUTTON_Z) != 0) {
            TobikEmu_CycleFramePicture(emu);
        }
    }
    if (emu->stripSlide >= 1 && emu->stripSlide <= 31) {
        emu->stripSlide--;
    }
    return result;
}

// Built from the decoded choices, so an invalid launch value comes back as 0, START and L.
s16 TobikEmu_LoopButtonConfig(const TobikEmuLoop* loop) {
    return TobikEmu_EncodeButtonConfig(loop->choices[0], loop->choices[1]);
}

} // extern "C"
