#pragma once

// The entry's signal handling: a 64 KiB alternate stack for the main thread, the fatal-signal report and the
// two-step quit on SIGTERM, SIGINT and SIGHUP.

#include <csignal>
#include <cstddef>
#include <string>

namespace Port {

// Takes 64 KiB from the heap once and installs it as the calling thread's alternate signal stack; false (and no
// alternate stack) when the allocation fails.
bool InstallAltSignalStack();

// SIGSEGV, SIGBUS, SIGABRT, SIGTRAP and SIGILL: the crash report on the alternate stack (its frames named by a
// child process, crash_symbols.h), then the process ends with 128 + the signal. SIGTERM, SIGINT and SIGHUP (the
// terminal closed; left ignored when the run was started so, as nohup does): the first asks the main loop to quit
// normally (configuration and log saved), a second ends the process at once with 128 + the signal; the kernel's repeat
// of a hang-up is no second signal (Lumo::CrashHandler::InstallHangUpQuitHandler). SIGXFSZ is ignored, so that a write
// past a file-size limit fails like any other. Installed again after composition, whose crash handler puts its own in
// place.
void InstallEntrySignalHandlers();
// SIGXFSZ alone, first thing at the start: the tool options and the log's first lines write before the handlers
// above are installed.
void IgnoreFileSizeSignal();

// The log file the crash report and the end line of a second quit signal are appended to (the terminal alone is
// lost with the window it ran in).
void SetCrashLogFile(const std::string& path);

// Called by the crash report after it has been written, so that an input recording gets its end line. It runs
// inside a signal handler: it may use only async-signal-safe calls (write(2) on a descriptor opened earlier).
using SignalSafeHook = void (*)();
void SetCrashInputFinish(SignalSafeHook hook);

// The report's text, formatted without allocating or locking into `out` (NUL-terminated, at most `capacity`
// bytes); returns its length. `frames` are the backtrace's return addresses.
size_t FormatCrashReport(char* out, size_t capacity, int sig, const void* faultAddress, unsigned long imageSlide,
                         unsigned long long gameFrame, bool hasInstruction, unsigned long long instruction,
                         void* const* frames, int frameCount);

// The handler itself, exposed for the death tests.
void EntryCrashHandler(int sig, siginfo_t* info, void* context);

} // namespace Port
