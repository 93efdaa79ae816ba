#include "game/composition/main.h"

#include "game/audio/audio_manager.h"
#include "game/gfx/display_worker.h"
#include "game/modes/game_state.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/scheduler.h"
#include "game/runtime/storage_thread.h"
#include "game/screens/crash_screen.h"
#include "liblumo/libhexos/os_compare.h"
#include "lumo/utils/StateRecords.h"
#include "port/app/host_routines.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

namespace {

constexpr OSPri kViManagerPri = 254;

// Each thread record heads a block whose rest is the thread's nominal console stack; the console-thread layer
// gives every thread a host stack of its own, so only the block's end is passed on.
template <size_t StackBytes> struct ThreadBlock {
    OSThread thread;
    u8 stack[StackBytes];
    void* End() { return stack + StackBytes; }
    bool operator==(const ThreadBlock&) const = default;
};

struct GameEntryState {
    ThreadBlock<1000> idle;
    ThreadBlock<8168> audio;
    ThreadBlock<8168> gameState;
    bool operator==(const GameEntryState&) const = default;
};
GameEntryState sEntry;
[[maybe_unused]] const bool kGameEntryRegistered = Lumo::StateRecords::Register("game entry", sEntry);

} // namespace

extern "C" {

void* Idle_ThreadEntry(void* /*arg*/) {
    func_8005BD80(kViManagerPri);
    DpIntro_SetViMode(0, 1);
    port_osViBlack(1);
    CrashScreen_Init();
    Storage_StartThread();
    Sched_Init();
    osCreateThread(&sEntry.audio.thread, GAME_THREAD_AUDIO, Audio_ThreadEntry, nullptr, sEntry.audio.End(),
                   GAME_PRI_AUDIO);
    osStartThread(&sEntry.audio.thread);
    DisplayWorker_Initialize();
    osCreateThread(&sEntry.gameState.thread, GAME_THREAD_GAME_STATE, Game_RunStateLoop, nullptr, sEntry.gameState.End(),
                   GAME_PRI_GAME_STATE);
    osStartThread(&sEntry.gameState.thread);
    // The console-thread layer parks the idle thread once it lowers itself to 0; should it resume, it idles.
    osSetThreadPri(nullptr, 0);
    for (;;) {
        Port_SpinWait();
    }
}

int Main(void) {
    osInitialize();
    func_800093C0(0);
    Memory_InitPools();
    osCreateThread(&sEntry.idle.thread, GAME_THREAD_IDLE, Idle_ThreadEntry, nullptr, sEntry.idle.End(), GAME_PRI_IDLE);
    osStartThread(&sEntry.idle.thread);
    return 0;
}

} // extern "C"

namespace GameEntry {

void Reset() {
    Lumo::StateRecords::Reset(sEntry);
}

} // namespace GameEntry
