/*
 * Runs the handheld emulator on two threads whose blocks come from the main pool, passes on its
 * exit code and takes everything down again. TobikPlayer_Start prepares both threads but starts
 * only the emulator's, which starts the output thread after its init hook. Each thread then waits
 * for scheduler messages and calls its hook. TobikPlayer_WaitForExit blocks until
 * TobikPlayer_PostExit delivers a code, and TobikPlayer_Stop has to follow, even after a failed
 * start, to release the pool state. The sLaunch record links these calls.
 */
#include "game/handheld/player/tobik_player_launch.h"

#include "game/gfx/display_worker.h"
#include "game/handheld/link/brel_access.h"
#include "game/handheld/player/dovel_io.h"
#include "game/handheld/player/tobik_emu_run.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include <spdlog/spdlog.h>

#include <cstring>

namespace {

constexpr u32 kLaunchTag = 0x544B454D; // "TKEM"
constexpr s32 kLaunchOverlaySlot = 0;

const TobikPlayerFrameHooks kLaunchDefaultHooks = {TobikEmu_Init, TobikEmu_RunFrame, TobikEmu_UpdateAudioOrBlankVideo};

// Seams, set by the game thread before the player's threads exist and read by them: the composition installs the
// port source, tests the hooks. Not run state; the reset leaves them.
TobikPlayerFrameHooks sLaunchHooks = kLaunchDefaultHooks;
s32 (*sLaunchPortSource)(void);

struct LaunchState {
    // Both blocks are set together and cleared together, so a non-null emu implies a valid output.
    TobikPlayerEmuBlock* emu = nullptr;
    TobikPlayerOutputBlock* output = nullptr;
    // The mask in force before TobikPlayer_Start set it to 0; TobikPlayer_Stop puts it back.
    s32 savedPollMask = 0;
    // The exit code of a start that could not run the emulator (TobikPlayer_WaitForExit returns it), or -1.
    s32 failedCode = -1;
    // Whether Start's pool state was pushed: a pop without it would take the caller's states down to the tag's
    // next.
    bool pushed = false;
    bool outputStarted = false;

    bool operator==(const LaunchState&) const = default;
};

LaunchState sLaunch;
[[maybe_unused]] const bool kLaunchRegistered = Lumo::StateRecords::Register("handheld player launch", sLaunch);

// Past this point of the console's reset countdown the threads still take their messages but run
// no more frames.
bool LaunchResetPastStop() {
    return gScheduler.D_800A9710.preNmiCounter > TOBIK_RESET_COUNTDOWN_STOP;
}

// Clearing the pointers makes TobikPlayer_WaitForExit return failedCode at once instead of
// blocking on a queue that was not created. The pushed pool state stays for TobikPlayer_Stop to
// pop.
void LaunchFail(const char* why) {
    SPDLOG_ERROR("Tobik Player: {}; the player ends with code {}", why, TOBIK_EXIT_FAILED);
    sLaunch.failedCode = TOBIK_EXIT_FAILED;
    sLaunch.emu = nullptr;
    sLaunch.output = nullptr;
}

} // namespace

extern "C" {

// The hooks are copied, and null brings the defaults back.
void TobikPlayer_SetFrameHooks(const TobikPlayerFrameHooks* hooks) {
    sLaunchHooks = hooks != nullptr ? *hooks : kLaunchDefaultHooks;
}

void TobikPlayer_SetPortSource(s32 (*source)(void)) {
    sLaunchPortSource = source;
}

TobikPlayerEmuBlock* TobikPlayer_EmuBlock(void) {
    return sLaunch.emu;
}

// Hands the exit code to TobikPlayer_WaitForExit. The queue has one slot and the send does not
// block, so a second code posted before the first is received is dropped.
void TobikPlayer_PostExit(TobikPlayerEmuBlock* block, s32 code) {
    if (code < TOBIK_EXIT_QUIT || code > TOBIK_EXIT_FAILED) {
        SPDLOG_ERROR("Tobik Player: exit code {} is none of 0-3; it ends as {}", code, TOBIK_EXIT_FAILED);
        code = TOBIK_EXIT_FAILED;
    }
    port_osSendMesg(&block->exitQueue, Port::WordMesg(static_cast<u32>(code)), OS_MESG_NOBLOCK);
}

void* TobikPlayer_EmulatorThreadEntry(void* arg) {
    auto* block = static_cast<TobikPlayerEmuBlock*>(arg);
    __osSetFpcCsr(TOBIK_THREAD_FPC_CSR);
    port_osCreateMesgQueue(&block->client.queue, block->client.mesgBuf, 1);
    Sched_AddClient(&block->client);
    // The emulator thread works with its own copy, so hooks changed later do not reach it, while
    // the output thread reads sLaunchHooks for each frame.
    const TobikPlayerFrameHooks hooks = sLaunchHooks;
    if (hooks.init == nullptr || hooks.runFrame == nullptr) {
        SPDLOG_ERROR("Tobik Player: the emulator's frame loop is missing");
        TobikPlayer_PostExit(block, TOBIK_EXIT_FAILED);
        // The failure is already posted. The thread keeps emptying its client's queue until
        // TobikPlayer_Stop destroys it.
        for (;;) {
            SchedClient_WaitMessage(&block->client);
        }
    }
    hooks.init(block);
    // Started only after init has returned, so the output hook does not run on a block that is
    // still being set up.
    TobikPlayer_StartOutputThread();
    for (;;) {
        SchedClient_WaitMessage(&block->client);
        if (!LaunchResetPastStop()) {
            hooks.runFrame(block);
        }
    }
}

void* TobikPlayer_OutputThreadEntry(void* arg) {
    auto* output = static_cast<TobikPlayerOutputBlock*>(arg);
    __osSetFpcCsr(TOBIK_THREAD_FPC_CSR);
    port_osCreateMesgQueue(&output->client.queue, output->client.mesgBuf, 1);
    Sched_AddClient(&output->client);
    for (;;) {
        SchedClient_WaitMessage(&output->client);
        // Read again for each message because TobikPlayer_Stop clears the pointer before it
        // destroys this thread.
        TobikPlayerEmuBlock* block = sLaunch.emu;
        if (!LaunchResetPastStop() && block != nullptr && sLaunchHooks.outputFrame != nullptr) {
            sLaunchHooks.outputFrame(block);
        }
    }
}

// Does nothing without a block or on a second call, so the thread is started at most once per
// launch.
void TobikPlayer_StartOutputThread(void) {
    if (sLaunch.output == nullptr || sLaunch.outputStarted) {
        return;
    }
    sLaunch.outputStarted = true;
    osStartThread(&sLaunch.output->thread);
}

void TobikPlayer_Start(TobikPlayerLaunchParams* params) {
    sLaunch.failedCode = -1;
    sLaunch.outputStarted = false;
    const MainPoolState* before = MainPool_GetPool()->mainState;
    MainPool_PushState(kLaunchTag);
    // The push returns nothing that is used here, so its success is read from whether the pool's
    // current state changed.
    sLaunch.pushed = MainPool_GetPool()->mainState != before;
    sLaunch.emu = static_cast<TobikPlayerEmuBlock*>(MainPool_Alloc(sizeof(TobikPlayerEmuBlock), MAIN_POOL_SIDE_LEFT));
    sLaunch.output =
        static_cast<TobikPlayerOutputBlock*>(MainPool_Alloc(sizeof(TobikPlayerOutputBlock), MAIN_POOL_SIDE_LEFT));
    if (sLaunch.emu == nullptr || sLaunch.output == nullptr) {
        LaunchFail("the main pool has no room for the emulator's threads");
        return;
    }
    // Cleared before anything is filled in, so missing fonts or null params leave zeros behind.
    std::memset(sLaunch.emu, 0, sizeof *sLaunch.emu);
    std::memset(sLaunch.output, 0, sizeof *sLaunch.output);
    // The emulator's code is native and its data lifted: an overlay that does not load costs nothing it needs.
    if (Fragment_Load(kLaunchOverlaySlot, TOBIK_EMU_OVERLAY_ROM_START, TOBIK_EMU_OVERLAY_ROM_END) == nullptr) {
        SPDLOG_WARN("Tobik Player: the emulator overlay at ROM {:#x} did not load", TOBIK_EMU_OVERLAY_ROM_START);
    }
    BinArchive* fonts = BinArchive_Open(TOBIK_FONT_ARCHIVE_ROM_START, TOBIK_FONT_ARCHIVE_ROM_END, 1, 1);
    // Files 0 and 1 are both needed, hence at least two.
    if (fonts != nullptr && fonts->num_files >= 2) {
        sLaunch.emu->font1Data = static_cast<u8*>(BinArchive_GetFile(fonts, 0));
        sLaunch.emu->font2Data = static_cast<u8*>(BinArchive_GetFile(fonts, 1));
        sLaunch.emu->font1Bytes = sLaunch.emu->font1Data != nullptr ? Port_PoolBlockSize(sLaunch.emu->font1Data) : 0;
        sLaunch.emu->font2Bytes = sLaunch.emu->font2Data != nullptr ? Port_PoolBlockSize(sLaunch.emu->font2Data) : 0;
    } else {
        SPDLOG_WARN("Tobik Player: no font archive; the overlay texts are drawn without the game's glyphs");
    }
    if (params != nullptr) {
        sLaunch.emu->params = *params;
    }
    port_osCreateMesgQueue(&sLaunch.emu->exitQueue, &sLaunch.emu->exitMesg, 1);
    // The stack argument is the end of the array, as the stack grows downwards. Creating a thread
    // does not start it.
    osCreateThread(&sLaunch.output->thread, TOBIK_OUTPUT_THREAD_ID, TobikPlayer_OutputThreadEntry, sLaunch.output,
                   sLaunch.output->stack + TOBIK_THREAD_STACK_BYTES, TOBIK_OUTPUT_THREAD_PRI);
    osCreateThread(&sLaunch.emu->thread, TOBIK_EMU_THREAD_ID, TobikPlayer_EmulatorThreadEntry, sLaunch.emu,
                   sLaunch.emu->stack + TOBIK_THREAD_STACK_BYTES, TOBIK_EMU_THREAD_PRI);
    // The port and the poll mask are set before the emulator thread starts, so it does not run
    // with the old ones.
    Dovel_SetActivePort(sLaunchPortSource != nullptr ? sLaunchPortSource() : 0);
    sLaunch.savedPollMask = TobikPlayer_SetPollMask(0);
    osStartThread(&sLaunch.emu->thread);
}

// Blocks the calling thread until a code arrives. Without a running player it returns the failed
// start's code, or TOBIK_EXIT_FAILED when there is none.
s32 TobikPlayer_WaitForExit(void) {
    if (sLaunch.emu == nullptr) {
        return sLaunch.failedCode >= 0 ? sLaunch.failedCode : TOBIK_EXIT_FAILED;
    }
    u32 code = TOBIK_EXIT_FAILED;
    port_osRecvMesgSz(&sLaunch.emu->exitQueue, &code, OS_MESG_BLOCK, sizeof code);
    return static_cast<s32>(code);
}

void TobikPlayer_Stop(TobikPlayerLaunchParams* params) {
    TobikPlayerEmuBlock* block = sLaunch.emu;
    TobikPlayerOutputBlock* output = sLaunch.output;
    if (block != nullptr) {
        // The block's params are copied out while its memory still belongs to the player; the pop
        // below gives it up.
        if (params != nullptr) {
            *params = block->params;
        }
        // An emulator that never reached its exit still has the I/O thread running.
        Dovel_StopIoThread(0);
        TobikPlayer_SetPollMask(sLaunch.savedPollMask);
        port_osViBlack(1);
        Display_ApplyPendingVideoMode();
        // The clients live inside the blocks, so the scheduler must let go of them before the
        // threads end and the memory is released.
        Sched_RemoveClient(&block->client);
        Sched_RemoveClient(&output->client);
        sLaunch.emu = nullptr;
        sLaunch.output = nullptr;
        osDestroyThread(&output->thread);
        osDestroyThread(&block->thread);
    }
    // Outside the block test so that a failed start also gives back its memory. Clearing the flag
    // makes a second call harmless to the caller's own pool states.
    if (sLaunch.pushed) {
        MainPool_PopState(kLaunchTag);
        sLaunch.pushed = false;
    }
}

} // extern "C"

// Forgets the record only: it stops no thread and pops no pool state, so a running player has to
// go through TobikPlayer_Stop first.
void TobikPlayerLaunch::Reset() {
    sLaunch = {};
}
