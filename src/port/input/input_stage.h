#pragma once

// The lockstep clock's input stage: replayed and recorded pads, replay sync points, the planner pipe through which
// an outside script presses buttons and follows a battle, and the feature switches whose defaults follow the
// replayed recording. Everything counts in route ticks: the retrace number less the lag the sync points added.

#include "liblumo/libhexos/os_compare.h"
#include "liblumo/libhexos/os_types.h"
#include "lumo_box/Env.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" {

// ---- Feature switches (each computed once) ----
int Port_GameAudio(void);
int Port_LoadWaits(void);
int Port_DovkTiming(void);
int Port_PacedLogoHold(void);
int Port_FristLogoHold(void);

// ---- Events from game code ----
// Marks the next sync point reached when its event is `name`; with the planner open, "cmd" leads to an exchange and
// "move" to a report line.
void Port_SyncEvent(const char* name);
// With the planner open, reports "kind route side move".
void Port_PlannerEvent(const char* kind, int side, int move);

// ---- Route and end ----
uint64_t Port_RouteTick(void);
// Writes the recording's end line (every way the program ends calls it).
void Port_InputFinish(void);

} // extern "C"

namespace Port::Input {

// ---- Switches that the engine and the entry read too ----

// The input recording written during the run (unset: last_input.rec in the application folder; empty: none).
inline constinit Lumo::EnvSwitch sRecordPathSwitch("PORT_RECORD");
// Presses Start on pad 1 for 150 ms in every period of this many milliseconds (5000 when not positive), from 8 s on.
inline constinit Lumo::EnvSwitch sAutoStartSwitch("PORT_AUTOSTART");
// Adds A to the automatic Start presses.
inline constinit Lumo::EnvSwitch sAutoASwitch("PORT_AUTOA");

// ---- Recordings ----
// The pads of one recording line, from its route tick until the next line.
struct PadFrame {
    uint64_t tick;
    OSContPad pads[MAXCONTROLLERS];
    bool operator==(const PadFrame&) const = default;
};
struct Recording {
    std::vector<PadFrame> frames; // in the order of the file
    uint64_t end = 0;             // the last "# end" value, or the last line's tick when that is larger
};
// The pad lines and the end of a recording's text; lines that do not read are skipped.
Recording ParseRecording(std::string_view text);
// Whether a line of the recording begins with the feature tag (read, as always, in pieces of 255 characters).
bool RecordingHasTag(std::string_view text, std::string_view tag);

// ---- Composition ----
// Fills the OS hooks of the input stage; set while no console or clock thread runs.
void InstallHooks();
// The battle state the planner's exchanges send: writes at most `size` bytes (with the NUL) into `out` and returns
// the length. Empty: no state lines.
using BattleStateSource = int (*)(char* out, int size);
void SetBattleStateSource(BattleStateSource source);

// ---- Steps of the lockstep clock (what the hooks run) ----
// Replay, recording and sync points, once when the clock starts.
void Setup();
// Sync-point step and planner poll of the new retrace.
void SyncAndPlanner(uint64_t retrace);
// Auto-start, replay and recording of the pads about to be latched at `route`.
void FilterLatchedPads(uint64_t route, OSContPad pads[MAXCONTROLLERS]);

// Closes the files and forgets the replay, recording, sync points, planner and feature switches.
void Reset();

} // namespace Port::Input
