#pragma once

// Seams through which the OS emulation calls the parts of the port that sit above it (the renderer's frame
// runner, the audio and JPEG task runners, input recording and replay, CPU-drawn frames, the freeze check, the
// cross-check harness). Composition fills them once before the game starts; an empty hook does nothing (or
// answers "no"). Tests fill them with fakes.

#include "liblumo/libhexos/os_types.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Port {

struct OsHooks {
    // ---- Task pump ----
    // Port_RunAudioTask: interprets one audio command list (8 bytes a command) on the main thread.
    void (*runAudioTask)(const void* commands, uint32_t bytes) = nullptr;
    // Port::AudioHle::CopyTask: a copy of an audio task's list, taken at submission, that the pump runs with
    // runAudioTaskCopy instead of the list (which the game may be refilling by then). Empty: the list is run.
    std::shared_ptr<const void> (*copyAudioTask)(const void* commands, uint32_t bytes) = nullptr;
    void (*runAudioTaskCopy)(const void* copy) = nullptr;
    // Port_RunJpegTasks: converts the macroblocks of one JPEG task (its data_ptr and data_size) on the calling thread.
    void (*runJpegTask)(void* data, uint32_t bytes) = nullptr;
    // Port::RunGameFrame: draws a game frame (with in-between pictures); capture asks for an exact picture.
    void (*runGameFrame)(void* displayList, bool capture) = nullptr;
    // Port::TrackFrame: lets the renderer account for a skipped frame; true when it must be drawn after all.
    bool (*trackFrame)(void* displayList) = nullptr;
    // Port::CancelInterpolation and Port::RunFrame: draw one frame exactly, without in-between pictures.
    void (*cancelInterpolation)() = nullptr;
    void (*runFrame)(void* displayList) = nullptr;
    // TryPresentCpuFrame: completes buffer swaps and shows CPU-drawn frames (called before and after the drain).
    void (*tryPresentCpuFrame)() = nullptr;
    // CheckCapture: whether this frame is the stop frame and whether a screenshot is due.
    void (*checkCapture)(bool* stopFrame, bool* shotFrame) = nullptr;
    // Port_XcheckWantDraw: the cross-check harness wants this frame drawn.
    bool (*xcheckWantDraw)() = nullptr;

    // ---- Input stage of the lockstep clock ----
    // Replay, recording and sync-point set-up, once when the lockstep clock starts.
    void (*inputSetup)() = nullptr;
    // Port_RouteTick: the retrace number less the replay's sync lag; empty means the retrace number.
    uint64_t (*routeTick)() = nullptr;
    // Sync-point step and planner poll of a new retrace, before the pads are latched.
    void (*syncAndPlanner)(uint64_t retrace) = nullptr;
    // Auto-start, replay and recording: may replace the four pads about to be latched.
    void (*filterLatchedPads)(uint64_t route, OSContPad pads[4]) = nullptr;
    // Port_DovkTiming: the Dovel link's timing waits are on (they are when this is empty).
    bool (*dovkTiming)() = nullptr;
    // Port_InputFinish: writes the recording's end line.
    void (*inputFinish)() = nullptr;

    // ---- Freeze check ----
    // Port_FreezeCheckEnabled and the check itself after each lockstep retrace's input stage.
    bool (*freezeCheckEnabled)() = nullptr;
    void (*freezeCheck)(uint64_t retrace) = nullptr;

    // ---- Process end ----
    // Ends the process at once with the status (the stop frame ends with 0); tests catch it.
    void (*exitProcess)(int status) = nullptr;
};

// The hooks in force. Set only while no console, clock or task thread runs.
const OsHooks& Hooks();
void SetOsHooks(const OsHooks& hooks);

// Port_RouteTick through the hook.
uint64_t RouteTick();
// Port_InputFinish through the hook.
void InputFinish();
// Flushes standard error and ends the process (through the hook when set), after the run's last log line.
[[noreturn]] void ExitProcessNow(int status);
// The run's last log line, "Quenlow ends with status N", with why the run ended in parentheses when it is given
// ("(SIGTERM)"), written once whichever way the run ends, after the count of ALSA's lines held back, then the log
// flushed; the callers that end the process themselves write it first.
void LogRunEnd(int status, std::string_view why = {});
// Why a run that ends normally ends, for its end line: the quit signal that asked for the end ("SIGTERM"), else
// `otherwise` (what the user did).
std::string NormalEndReason(std::string_view otherwise);
// "SIGTERM", "SIGINT", "SIGQUIT" or "SIGHUP"; null for any other signal. Async-signal-safe.
const char* QuitSignalName(int sig);
// For an end that cannot log (a signal handler writes its line itself): true the first time, and false once
// LogRunEnd has written the line. Async-signal-safe.
bool ClaimRunEndLine() noexcept;

} // namespace Port
