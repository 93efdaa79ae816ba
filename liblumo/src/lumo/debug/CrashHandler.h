#pragma once

// The crash handler component: a report of every fatal signal in the log, and a clean quit on interrupt or
// termination.

#include "lumo/core/Component.h"

#include <chrono>
#include <csignal>
#include <cstddef>
#include <memory>
#include <string>
#include <ucontext.h>

namespace Lumo {

// Gets the report text and a pointer to its length; it may append to the report and must update the length.
typedef void (*CrashHandlerCallback)(char* report, std::size_t* length);

// Turns a fatal signal (illegal instruction, abort, arithmetic error, segmentation fault) into a report of the
// signal, the registers and the backtrace, which goes to standard error and the log file, to the log, and to a
// message box; then the process ends with status 1. Interrupt, termination and quit signals become a quit request
// that the main loop polls.
//
// The report is written with write(2) before anything that allocates or locks, so a crash inside the allocator or
// the logger still leaves the signal, the registers and "Traceback:" in the log file. Only one thread reports: a
// second thread that faults meanwhile is held until the first ends the process, and a fault inside the report
// itself ends the process at once. The handlers run on a 64 KiB alternate signal stack (installed for the thread
// that makes the handler), so a stack overflow is reported too.
class CrashHandler : public Component {
public:
    static constexpr std::size_t gMaxBufferSize = 32768;
    static constexpr std::size_t kAltStackSize = 64 * 1024;

    CrashHandler();
    explicit CrashHandler(CrashHandlerCallback callback);
    ~CrashHandler() override;

    // Registration: only a handler that has been added to a component list reports.
    void OnAdded(bool forced) override;
    void RegisterCallback(CrashHandlerCallback callback);

    // Building the report; none of these allocates, so they run inside the signal handler. The report holds at
    // most gMaxBufferSize - 1 characters and stays NUL-terminated.
    void AppendStr(const char* str);
    void AppendLine(const char* str);
    void AppendStrTrunc(const char* str);
    bool CheckStrLen(const char* str);
    void PrintRegisters(ucontext_t* ctx);
    // Hands the report to the callback, then logs it at critical level.
    void PrintCommon();
    const char* GetReport() const { return mOutBuffer.get(); }
    std::size_t GetReportLength() const { return mOutBuffersize; }

    // Quit requests. The signal handler only sets a flag (async-signal-safe); the main loop polls it, or calls
    // PushQuitEventIfRequested once per frame to see the request as an ordinary SDL quit event, then saves and
    // ends normally. A second quit signal while one is pending ends the process at once with 128 + the signal.
    // The request also takes away a message box that is up (lumo/utils/MessageBox.h). Installed by the constructor;
    // the program may call it earlier (before the framework exists) so that interrupt and termination never end it
    // abruptly.
    static void InstallQuitSignalHandlers();
    // Makes the terminal's hang-up (SIGHUP, the terminal closed) a quit signal too, after InstallQuitSignalHandlers,
    // unless the process was started with it ignored (nohup). Closing a terminal sends it twice, from the shell that
    // passes it on to its jobs and then from the kernel as that shell ends: the kernel's, once a quit is under way, is
    // the same hang-up again and not a second signal.
    static void InstallHangUpQuitHandler();
    static bool IsQuitRequested() noexcept;
    static int GetQuitSignal() noexcept;
    // Main thread: pushes one SDL_QUIT event for a pending request; true when it pushed it now.
    static bool PushQuitEventIfRequested();
    // Called inside the handler of a second quit signal, just before the process ends with 128 + the signal, so that
    // the program can write its last line; it may use async-signal-safe calls only.
    using SecondQuitSignalHook = void (*)(int sig);
    static void SetSecondQuitSignalHook(SecondQuitSignalHook hook) noexcept;

    // The program's name in the box: the context's name, or "Application" without a context.
    std::string GetCrashAppName();
    // The message box texts for the given program name.
    static std::string CrashBoxTitle(const std::string& appName);
    static std::string CrashBoxText(const std::string& appName);

    // How long the report may take before the process ends without the rest of it.
    static constexpr std::chrono::milliseconds kReportDeadline{5000};
    // Tests shorten the deadline so that a report that cannot finish does not hold them up; the program keeps
    // kReportDeadline.
    static void SetReportDeadlineForTesting(std::chrono::milliseconds deadline);

    // Threads that faulted while another thread was writing the report and are held until the process ends.
    static int GetHeldCrashCount() noexcept;

private:
    static void InstallSignalHandlers();
    static void InstallAltStack();
    static void ErrorHandler(int sig, siginfo_t* info, void* context);
    static void ShutdownHandler(int sig, siginfo_t* info, void* context);
    // The action of every quit signal: ShutdownHandler, restarting interrupted calls.
    static struct sigaction QuitAction();

    [[noreturn]] void ReportAndExit(int sig, ucontext_t* ctx, int frameCount);
    void AppendTraceback(void* const* frames, int count);
    void RunCallback();
    void LogReport();
    // Writes the report from `from` to its end to standard error and the log file, with write(2) only.
    void EmitRaw(std::size_t from);

    CrashHandlerCallback mCallback = nullptr;
    std::unique_ptr<char[]> mOutBuffer;
    std::size_t mOutBuffersize = 0;
    // The log file, opened by the report itself; -1 when there is none.
    int mLogFd = -1;
};

} // namespace Lumo
