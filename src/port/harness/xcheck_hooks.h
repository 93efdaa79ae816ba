#pragma once

// The cross-check and battle-boot harness: forced random streams, an event log, case files, move-animation and
// battle pictures, pacing to a reference run. Game code calls these hooks unconditionally; with none of the
// PORT_XCHECK / PORT_BATTLE switches set they answer "off" (0 or null) and no file appears.

#include "liblumo/libhexos/hexos_types.h"
#include "lumo_box/Env.h"
#include "port/harness/xcheck_case.h"

#include <cstdint>
#include <vector>

extern "C" {

// Non-zero: every guRandom call is reported to Port_XcheckGuRandomCalled.
extern s32 gPortXcheckTraceGuRandom;

// ---- Switches and the case ----
int Port_XcheckEnabled(void);
int Port_XcheckForcingRandom(void);
int Port_XcheckCom(void);
int Port_XcheckNoMusic(void);
int Port_XcheckHasCase(void);

// ---- Forced random streams ----
// Stream `fn` (0 battle, 1 computer player): 1 with the forced value in *out, else 0 (the caller uses its own).
int Port_XcheckRandom(int fn, int arg, int* out, const void* caller);
u64 Port_XcheckOsGetTime(void);
int Port_XcheckBattleStart(void);
void Port_XcheckMoveStart(void);

// ---- Battle events ----
void Port_XcheckMoveAnim(int side, int move);
int Port_XcheckLoadWait(void);
void Port_XcheckPatchCrin(int side, int slot, void* battleCrin);
// state0 and state1 hold 200 readable bytes, scene 220, messageQueues 1152 or null.
void Port_XcheckWriteEvent(const char* name, const void* state0, const void* state1, const void* scene, unsigned damage,
                           const void* messageQueues);
void Port_XcheckSfx(int kind, unsigned a, int b, int c);
void Port_XcheckGameFrame(void);
// One guRandom call, with the return address of the code that drew the number.
void Port_XcheckGuRandomCalled(const void* caller);

// ---- Pictures the debug captures write for the harness ----
int Port_XcheckAnimActive(void);
// The file for this game frame's animation picture, or null.
const char* Port_XcheckFramePath(void);
int Port_XcheckWantDraw(void);
unsigned long long Port_CamlogGameFrameNo(void);
unsigned long long Port_CamlogAnimFrame(void);

// ---- Battle boot (these read the state as the first hook left it) ----
int Port_BattleBootActive(void);
int Port_BattleBootArena(void);
int Port_BattleBootMode(int* rule, int* ai);
int Port_BattleBootThink(void);
const char* Port_BattleBootTrainer(int side);
int Port_BattleBootScripted(int side);
int Port_BattleBootNextAction(int side, int consume, int* arg);
int Port_BattleBootCrin(int side, int slot, int* species, int* level, char* nick);
int Port_BattleBootHasField(int side, int slot, const char* name);
void Port_BattleBootPhase(int phase);
void Port_BattleBootFinished(void);
// The file for this game frame's battle picture with the size wanted (below 1: the picture's own), or null.
const char* Port_BattleFramePath(int* width, int* height);
void Port_BattleFrameWritten(void);

} // extern "C"

namespace Port::Xcheck {

// ---- Battle-boot switches, which the command line sets and the composition reads too ----

// Boots straight into the battle that this case file describes.
inline constinit Lumo::EnvSwitch sBattleSwitch("PORT_BATTLE");
// Writes pictures of the booted battle into this folder.
inline constinit Lumo::EnvSwitch sBattleFramesSwitch("PORT_BATTLE_FRAMES");
// Takes a battle picture every this many game frames (unset: 1).
inline constinit Lumo::EnvSwitch sBattleEverySwitch("PORT_BATTLE_EVERY");
// The battle pictures' size, WIDTHxHEIGHT, which the window takes too.
inline constinit Lumo::EnvSwitch sBattleResSwitch("PORT_BATTLE_RES");
// Ends the booted battle's run after this many game frames.
inline constinit Lumo::EnvSwitch sBattleMaxFramesSwitch("PORT_BATTLE_MAX_FRAMES");

// What the harness needs from the game, which sits above it; filled at the game's composition.
struct GameSeams {
    // Port_GuRandomSeed.
    void (*guRandomSeed)(uint32_t seed) = nullptr;
    // The battle creature record's fields that case files may set.
    std::vector<CrinField> crinFields;
};
void SetGameSeams(GameSeams seams);

// The value k of a forced stream: SplitMix64's output of the seed, stream key and index.
uint32_t StreamValue(uint32_t seed, uint32_t key, uint32_t k);

// Closes the log and forgets the switches, the case and the counters; the switches are read again at next use.
void Reset();

} // namespace Port::Xcheck
