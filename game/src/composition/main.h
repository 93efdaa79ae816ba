#ifndef GAME_MAIN_H
#define GAME_MAIN_H

/* The game's entry: the emulated OS and the memory pools, then the idle thread, which starts every long-lived game
 * thread in a fixed order and lowers itself out of play. */

#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define GAME_THREAD_IDLE 1
#define GAME_THREAD_AUDIO 4
#define GAME_THREAD_GAME_STATE 6
#define GAME_PRI_IDLE 100
#define GAME_PRI_AUDIO 80
#define GAME_PRI_GAME_STATE 20

/* Called once on the host's main thread; returns while the idle thread goes on. */
int Main(void);
void* Idle_ThreadEntry(void* arg);

#ifdef __cplusplus
}

namespace GameEntry {
// The thread records back to program start (the console threads themselves are ended by their own layer).
void Reset();
} // namespace GameEntry
#endif

#endif
