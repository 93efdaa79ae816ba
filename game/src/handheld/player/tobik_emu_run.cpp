/*
 * Runs one handheld session on the emulator thread. TobikEmu_Init claims the memory, prepares
 * sound and video, starts the I/O thread, loads the cartridge and builds the frame loop.
 * TobikEmu_RunFrame then steps that loop, shows the picture composed by an earlier call and
 * composes the next into the other image, until the loop ends and RunExit posts the exit code. The
 * loader and the loop call back through tables of functions that work on sRun and gTobikEmu.
 * TobikEmu_UpdateAudioOrBlankVideo produces sound only once set-up has raised `running` and while
 * the emulator is not paused.
 */
#include "game/handheld/player/tobik_emu_run.h"

#include "game/handheld/player/dovel_io.h"
#include "game/handheld/player/tobik_cart_load.h"
#include "game/handheld/player/tobik_emu_art.h"
#include "game/handheld/sequence/audio_engine_output.h"
#include "game/handheld/tobik_audio_frame.h"
#include "game/handheld/tobik_emu_draw.h"
#include "game/input/controller.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/scheduler.h"
#include "lumo/utils/StateRecords.h"
#include "port/app/host_routines.h"
#include "port/handheld/tobik_apu.h"
#include "port/lift/frist_lift.h"
#include "port/os/port_os.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace {

// One full-screen image: 76800 pixels of two bytes, 153600 bytes.
constexpr u32 kRunImagePixels = 320 * 240;
constexpr u32 kRunImageBytes = kRunImagePixels * sizeof(u16);
// A frame's palette lies directly behind its picture in one allocation.
constexpr u32 kRunFrameBytes = TOBIK_FRAME_PICTURE_BYTES + TOBIK_FRAME_PALETTE_BYTES;
constexpr s32 kRunBlankDelay = 20;
constexpr u16 kRunNr52 = 0xFF26;
// Set-up gives the arena's start to the sound unit and the rest, from TOBIK_NOISE_BYTES on, to the
// loader; with unequal sizes the two areas would not meet exactly.
static_assert(TOBIK_NOISE_BYTES == TOBIK_APU_NOISE_BYTES, "the arena starts with the noise waveforms");

struct RunState {
    TobikEmuLoop loop{};
    TobikEmuScreen screen{};
    TobikEmuScreenArt art{};
    u16* images[2] = {};
    // Index of the image to show; 1 - current is the one that may be written next.
    s32 current = 0;
    // Taken once at set-up; the load and the stop of the I/O thread use this port.
    s32 port = 0;
    bool running = false;  // set up and not yet exited
    bool exited = false;   // the exit code was posted
    bool composed = false; // images[current] holds a composed picture

    bool operator==(const RunState&) const = default;
};

// The emulator thread's; the output thread reads only `running` and the emulator record's paused flag.
RunState sRun;
// The registration happens as this constant is initialised; its value is not read.
[[maybe_unused]] const bool kEmuRunRegistered = Lumo::StateRecords::Register("handheld emulator run", sRun);

bool RunResetUnderWay() {
    return gScheduler.D_800A9710.preNmiCounter != 0;
}

u16* RunShownImage() {
    return sRun.images[sRun.current];
}

// The screen's strips come from the cartridge's arena, carved by the load.
void RunSyncStrips() {
    TobikEmuScreen& screen = sRun.screen;
    // TobikEmu_ScreenInit runs before the load and so copies the strip pointers too early. Syncing
    // only when the pointer has changed keeps an access strip that is being shown from being
    // replaced by the status strip.
    if (screen.strip != gTobikEmu.framebuffer) {
        screen.strip = gTobikEmu.framebuffer;
        screen.accessStrip = gTobikEmu.accessStrip;
        screen.shownStrip = screen.strip;
    }
}

void RunPauseAndBlank() {
    TobikAudio_SetMenuSoundMode(0);
    // Set before the wait, so that the output thread's frame returns early while the screen goes
    // dark.
    gTobikEmu.paused = 1;
    port_osViBlack(1);
    TobikEmu_Delay(kRunBlankDelay);
    port_osViSetXScale(1.0f);
    port_osViSwapBuffer(RunShownImage());
    // Cleared after the video is black, so the old picture is not seen being erased.
    std::memset(RunShownImage(), 0, kRunImageBytes);
}

// Frame picture n (0 the default, 1-2 the unlockable ones) from the game's data; black where it is missing.
void RunDecodeFrame(s32 n, u8* picture, u8* palette) {
    const auto* kiv9 = reinterpret_cast<const void*>(FLift_Resolve(TOBIK_FRAME_PICTURE_ADDR(n)));
    if (kiv9 == nullptr) {
        SPDLOG_WARN("Tobik Player: frame picture {} is not in the game's data; it stays black", n);
        std::memset(picture, 0, TOBIK_FRAME_PICTURE_BYTES);
    } else {
        TobikEmu_DecodeFramePicture(kiv9, picture);
    }
    const auto* palettes = reinterpret_cast<const u8*>(FLift_Resolve(TOBIK_FRAME_PALETTES_ADDR));
    // Palettes are stored back to back: n = 2 starts two palettes in, and the data must hold three
    // for the copy to go ahead. Otherwise the palette is zeroed, whether or not the picture was
    // found.
    const size_t at = static_cast<size_t>(n) * TOBIK_FRAME_PALETTE_BYTES;
    if (palettes != nullptr && Port::BufferExtentOf(palettes) >= at + TOBIK_FRAME_PALETTE_BYTES) {
        std::memcpy(palette, palettes + at, TOBIK_FRAME_PALETTE_BYTES);
    } else {
        std::memset(palette, 0, TOBIK_FRAME_PALETTE_BYTES);
    }
}

// The callbacks capture nothing and reach the session through sRun and gTobikEmu. Those that draw
// on a strip sync first, because the load may have just carved it.
TobikLoadView RunLoadView() {
    TobikLoadView view{};
    view.drawLoadingScreen = [](u16* image, const u16* icons, s32 port, s32 version) {
        RunSyncStrips();
        TobikEmu_DrawLoadingScreen(&sRun.screen, image, icons, port, version);
        port_osViSwapBuffer(image);
    };
    view.animateLoadingScreen = [] { TobikEmu_AnimateLoadingScreen(&sRun.screen, RunShownImage(), port_osGetCount()); };
    view.drawStatusBar = [] {
        RunSyncStrips();
        TobikEmu_DrawStatusBar(&sRun.screen);
    };
    view.drawAccessOverlay = [](s32 direction) {
        RunSyncStrips();
        TobikEmu_DrawAccessOverlay(&sRun.screen, direction);
    };
    view.pauseAndBlankScreen = RunPauseAndBlank;
    view.decodeUnlockableFrames = [] {
        // Slot i holds frame i + 1, as frame 0 is the default one that set-up decodes.
        for (s32 i = 0; i < 2; ++i) {
            RunDecodeFrame(i + 1, gTobikEmu.frameImages[i], gTobikEmu.framePalettes[i]);
        }
    };
    return view;
}

// ---- The frame loop's link ----

DovelChannel* RunChannel() {
    // Looks up the active port on each call instead of using sRun.port.
    return Dovel_Channel(Dovel_ActivePort());
}

s32 RunStreamStep(void* /*ctx*/) {
    DovelIoFlags* io = Dovel_IoFlags();
    if (io->streamState == 0) {
        return TOBIK_STREAM_OFF;
    }
    DovelChannel* ch = RunChannel();
    Dovel_QueueNextBankLoad(ch);
    if (ch->error != 0) {
        return TOBIK_STREAM_ERROR;
    }
    // The state is read again because it can drop to 0 during this step. DONE is returned only
    // when that happens between the two reads; a later call finds 0 at the top and returns OFF. An
    // error on the channel wins over both.
    return io->streamState != 0 ? TOBIK_STREAM_RUNNING : TOBIK_STREAM_DONE;
}

s32 RunWriteBackStep(void* /*ctx*/) {
    switch (TobikEmu_WriteBackStep()) {
    case DOVEL_WB_NOTHING:
        return TOBIK_WB_IDLE;
    case DOVEL_WB_STARTED:
        return TOBIK_WB_STARTED;
    case DOVEL_WB_ERROR:
        return TOBIK_WB_ERROR;
    // A result other than the three above counts as work still in progress.
    default:
        return TOBIK_WB_BUSY;
    }
}

u16 RunReadButtons(void* /*ctx*/) {
    Cont_StartReadInputs();
    Cont_ReadInputs();
    // Reads the first controller, whichever port the cartridge is on.
    return gControllers.controllers[0].buttonDown;
}

TobikEmuLink RunLink() {
    TobikEmuLink link{};
    link.streamStep = RunStreamStep;
    link.writeBackStep = RunWriteBackStep;
    link.hasUnsavedBlocks = [](void*) { return Dovel_HasUnsavedSramBlocks(); };
    // Idle needs both: the I/O side not busy and no request standing on the channel.
    link.ioIdle = [](void*) -> s32 { return Dovel_IsBusy() == 0 && RunChannel()->request == 0 ? 1 : 0; };
    link.postStatusCheck = [](void*) { Dovel_PostRequest(RunChannel(), DOVEL_REQ_STATUS); };
    link.checkConnection = [](void*) { return Dovel_CheckConnectionBlocking(); };
    link.cartridgeInserted = [](void*) { return Dovel_IsCartridgeInserted(); };
    link.reidentify = [](void*) { return Dovel_ReidentifyCartridge(); };
    link.verifyBlocks = [](void*) { return Dovel_VerifyRamBlocks(Dovel_ActivePort()); };
    link.channelError = [](void*) -> s32 { return RunChannel()->error != 0 ? 1 : 0; };
    link.probeFailed = [](void*) -> s32 { return RunChannel()->probeStage != 0 ? 1 : 0; };
    link.powerOff = [](void*) { Dovel_PowerOff(); };
    link.readButtons = RunReadButtons;
    link.playSound = [](void*, s32 id) { TobikAudio_PlayMenuSound(id); };
    link.setMenuSound = [](void*, s32 on) { TobikAudio_SetMenuSoundMode(on); };
    link.bootStep = [](void*) { TobikEmu_StepBoot(); };
    // Hands over the counter itself, not a 0 or 1; non-zero means a reset is under way.
    link.consoleReset = [](void*) -> s32 { return gScheduler.D_800A9710.preNmiCounter; };
    link.blackVideo = [](void*) { port_osViBlack(1); };
    return link;
}

// The default frame (decoded now) and the unlockable ones (black until the cartridge is in).
bool RunAllocateFramePictures() {
    u8* frames[3];
    for (u8*& frame : frames) {
        frame = static_cast<u8*>(MainPool_Alloc(kRunFrameBytes, MAIN_POOL_SIDE_LEFT));
        // Returns before gTobikEmu gets a pointer, so its frame pointers are set together or not
        // at all.
        if (frame == nullptr) {
            return false;
        }
        std::memset(frame, 0, kRunFrameBytes);
    }
    gTobikEmu.defaultFrameImage = frames[0];
    gTobikEmu.defaultFramePalette = frames[0] + TOBIK_FRAME_PICTURE_BYTES;
    for (s32 i = 0; i < 2; ++i) {
        gTobikEmu.frameImages[i] = frames[i + 1];
        gTobikEmu.framePalettes[i] = frames[i + 1] + TOBIK_FRAME_PICTURE_BYTES;
    }
    return true;
}

void RunExit(TobikPlayerEmuBlock* block) {
    // Lowered first, so that the output thread's frame stops updating the sound before the
    // teardown goes on.
    sRun.running = false;
    // The thread takes a mask of ports: port 2 gives 1 << 2 = 4.
    Dovel_StopIoThread(1 << sRun.port);
    port_osViBlack(1);
    TobikAudio_RampToSilence();
    TobikEmu_Delay(kRunBlankDelay);
    TobikEmu_ClearStatusBar(&sRun.screen);
    // Must be written before the exit code is posted, since the code tells the receiver that the
    // block's results are ready.
    block->params.buttonConfig = TobikEmu_LoopButtonConfig(&sRun.loop);
    sRun.exited = true;
    TobikPlayer_PostExit(block, sRun.loop.exitCode);
}

// For a failure before the I/O thread and the loop exist: it stops no thread and takes the code as
// an argument instead of from the loop. Setting `exited` makes later TobikEmu_RunFrame calls
// return at once.
void RunFailAtOnce(TobikPlayerEmuBlock* block, s32 code) {
    sRun.running = false;
    sRun.exited = true;
    port_osViBlack(1);
    TobikPlayer_PostExit(block, code);
}

} // namespace

extern "C" {

void TobikEmu_Delay(s32 n) {
    OSMesgQueue queue;
    OSMesg slot[1];
    OSTimer timer;
    port_osCreateMesgQueue(&queue, slot, 1);
    // A one-shot timer (interval 0) posts to a queue on this stack, and the receive below blocks
    // the calling thread until it does, so queue and timer outlive their use. Widening n first
    // keeps the product out of 32-bit arithmetic: n = 20 waits 20 * 21333 = 426660 ticks.
    port_osSetTimer(&timer, static_cast<OSTime>(n) * TOBIK_DELAY_UNIT_TICKS, 0, &queue, OSMesg{});
    u32 message = 0;
    port_osRecvMesgSz(&queue, &message, OS_MESG_BLOCK, sizeof message);
}

TobikEmuLoop* TobikEmu_Loop(void) {
    return &sRun.loop;
}

void TobikEmu_Init(TobikPlayerEmuBlock* block) {
    // Drops the state of an earlier session, including `exited`, which would otherwise make
    // TobikEmu_RunFrame do nothing.
    sRun = RunState{};
    gTobikEmu = TobikEmuState{};
    sRun.port = Dovel_ActivePort();
    sRun.images[0] = static_cast<u16*>(MainPool_Alloc(kRunImageBytes, MAIN_POOL_SIDE_LEFT));
    sRun.images[1] = static_cast<u16*>(MainPool_Alloc(kRunImageBytes, MAIN_POOL_SIDE_LEFT));
    auto* arena = static_cast<u8*>(MainPool_Alloc(TOBIK_EMU_ARENA_BYTES, MAIN_POOL_SIDE_LEFT));
    // The frame pictures are requested only if the first three allocations succeeded; nothing is
    // written to the memory before this check.
    if (sRun.images[0] == nullptr || sRun.images[1] == nullptr || arena == nullptr || !RunAllocateFramePictures()) {
        SPDLOG_ERROR("Tobik Player: the main pool has no room for the emulator's images and arena");
        RunFailAtOnce(block, TOBIK_EXIT_FAILED);
        return;
    }
    std::memset(sRun.images[0], 0, kRunImageBytes);
    std::memset(sRun.images[1], 0, kRunImageBytes);
    RunDecodeFrame(0, gTobikEmu.defaultFrameImage, gTobikEmu.defaultFramePalette);

    AudioLoad_Init();
    TobikApuTables tables;
    TobikEmu_LiftSoundTables(&tables);
    TobikApu_SetTables(&tables);
    // The waveforms go into the arena's start before the sound unit is reset onto the same
    // address.
    TobikEmu_LiftNoiseWaveforms(arena);
    TobikApu_Reset(arena);
    TobikApu_ResetChannels();

    // The same dark start as RunPauseAndBlank, without the clearing, as both images are already
    // zero.
    TobikAudio_SetMenuSoundMode(0);
    gTobikEmu.paused = 1;
    port_osViBlack(1);
    TobikEmu_Delay(kRunBlankDelay);
    port_osViSetXScale(1.0f);
    port_osViSwapBuffer(RunShownImage());

    Dovel_StartIoThread(TOBIK_IO_THREAD_ID, TOBIK_IO_THREAD_PRI, &gControllers.siEventMesgQueue);
    // A count above 2 falls back to no unlocked frames and is not capped: 3 gives tier 0.
    const u8 tier = block->params.framesUnlocked > 2 ? 0 : block->params.framesUnlocked;
    TobikEmu_SetUnlockedFrames(&gTobikEmu, tier);

    TobikEmu_LiftScreenArt(&sRun.art);
    TobikEmu_ScreenInit(&sRun.screen, &gTobikEmu, &sRun.art);
    // Fonts and ticker port have to follow TobikEmu_ScreenInit, which zeroes the whole screen
    // record.
    TobikEmu_ScreenSetFonts(&sRun.screen, block->font1Data, block->font1Bytes, block->font2Data, block->font2Bytes);
    sRun.screen.tickerPort = sRun.port;
    const TobikLoadView view = RunLoadView();
    // Stays negative unless the load asks for an exit; 0 already counts as a code.
    s32 exitCode = -1;
    const s32 loaded = TobikEmu_LoadCartridge(sRun.images[1 - sRun.current], arena + TOBIK_NOISE_BYTES,
                                              TOBIK_CART_ARENA_BYTES, sRun.port, block, &view, &exitCode);
    RunSyncStrips();
    const TobikEmuLink link = RunLink();
    TobikEmu_LoopInit(&sRun.loop, &gTobikEmu, &sRun.screen, &link, block->params.buttonConfig);
    // Raised last, when memory, sound and loop are ready, because it opens the sound path of the
    // output thread.
    sRun.running = true;
    if (loaded != 0 || exitCode >= 0) {
        // A failed load does not exit here. It marks the loop, after TobikEmu_LoopInit has set it
        // up, and RunExit later posts this code. The load's own code has priority: a non-zero
        // result with exitCode still -1 becomes TOBIK_EXIT_LINK.
        sRun.loop.quit = 1;
        sRun.loop.exitCode = exitCode >= 0 ? exitCode : TOBIK_EXIT_LINK;
    }
}

void TobikEmu_RunFrame(TobikPlayerEmuBlock* block) {
    if (sRun.exited) {
        return;
    }
    if (TobikEmu_StepScreens(&sRun.loop) != 0) {
        RunExit(block);
        return;
    }
    // A picture is shown one call after it was composed. Starting from current = 0, the first call
    // shows nothing and composes images[1]; the second shows images[1] and composes images[0].
    if (sRun.composed) {
        port_osViSwapBuffer(RunShownImage());
    }
    // During a reset `current` stays put, so the last composed picture is handed over again.
    if (!RunResetUnderWay()) {
        const s32 next = 1 - sRun.current;
        TobikEmu_ComposeFrame(&sRun.loop, sRun.images[next]);
        sRun.current = next;
        sRun.composed = true;
    }
}

void TobikEmu_UpdateAudioOrBlankVideo(TobikPlayerEmuBlock* /*block*/) {
    // Tested before `running`, so the video goes black on a reset even without a session.
    if (RunResetUnderWay()) {
        port_osViBlack(1);
        return;
    }
    if (!sRun.running || gTobikEmu.paused != 0 || gTobikEmu.mem == nullptr) {
        return;
    }
    TobikAudio_UpdateFrame();
    // Copies the register's value after the sound frame into the address space, so that direct
    // reads of the array find the current state.
    gTobikEmu.mem->addressSpace[kRunNr52] = TobikMem_ReadIoRegister(kRunNr52);
}

} // extern "C"

// Forgets the pointers only; the pool memory and gTobikEmu are left as they are. With `running`
// false the output thread's frame makes no sound.
void TobikEmuRun::Reset() {
    sRun = {};
}
