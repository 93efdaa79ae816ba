#include "lumo/debug/CrashHandler.h"

#include "lumo/core/Context.h"
#include "lumo/debug/CrashReportFormat.h"
#include "lumo/log/Logger.h"
#include "lumo/utils/GuardedLog.h"
#include "lumo/utils/MessageBox.h"
#include "lumo/utils/RegularFile.h"

#include <SDL.h>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <spdlog/spdlog.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Lumo {

namespace {

constexpr int kMaxFrames = 4096;

// What the signal handlers read and write below is atomic or fixed storage, as a handler needs: kept out of the
// records.
std::atomic<int64_t> sReportDeadlineMs{CrashHandler::kReportDeadline.count()};

// The signal handlers find the component through this; set by OnAdded.
std::weak_ptr<CrashHandler> sCrashHandler;

// The kernel thread id of the thread writing the report; 0 while none is.
std::atomic<pid_t> sReportingThread{0};
std::atomic<int> sHeldCrashes{0};
std::atomic<int> sQuitSignal{0};
std::atomic<bool> sQuitEventPushed{false};
std::atomic<CrashHandler::SecondQuitSignalHook> sSecondQuitSignalHook{nullptr};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<CrashHandler::SecondQuitSignalHook>::is_always_lock_free,
              "signal handlers need lock-free atomics");

// Static, so the backtrace needs no room on the small signal stack.
void* sFrames[kMaxFrames];

// Whether this thread has its signal stack; each thread's own, so not in a record.
thread_local bool tAltStackInstalled = false;

void WriteAllBestEffort(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

} // namespace

CrashHandler::CrashHandler() : Component("CrashHandler", nullptr), mOutBuffer(new char[gMaxBufferSize]()) {
    // backtrace loads the unwinder on first use, which allocates; do that now rather than in a crash.
    void* warmUp[1];
    backtrace(warmUp, 1);
    InstallAltStack();
    InstallSignalHandlers();
    MarkInitialized();
}

CrashHandler::CrashHandler(CrashHandlerCallback callback) : CrashHandler() {
    mCallback = callback;
}

CrashHandler::~CrashHandler() {
    SPDLOG_TRACE("destruct crash handler");
}

void CrashHandler::OnAdded(bool forced) {
    Part::OnAdded(forced);
    sCrashHandler = std::dynamic_pointer_cast<CrashHandler>(TryGetSharedComponent());
}

void CrashHandler::RegisterCallback(CrashHandlerCallback callback) {
    mCallback = callback;
}

// Report text

bool CrashHandler::CheckStrLen(const char* str) {
    return std::strlen(str) + mOutBuffersize < gMaxBufferSize;
}

void CrashHandler::AppendStrTrunc(const char* str) {
    char* out = mOutBuffer.get();
    while (*str != '\0' && mOutBuffersize < gMaxBufferSize - 1) {
        out[mOutBuffersize++] = *str++;
    }
    out[mOutBuffersize] = '\0';
}

void CrashHandler::AppendStr(const char* str) {
    // Whole when it fits, else as much as fits: both are what AppendStrTrunc does.
    AppendStrTrunc(str);
}

void CrashHandler::AppendLine(const char* str) {
    AppendStr(str);
    AppendStrTrunc("\n");
}

void CrashHandler::PrintRegisters(ucontext_t* ctx) {
    AppendLine("Registers:");
    char line[30];
    for (const auto& slot : CrashReportFormat::kRegisterOrder) {
        CrashReportFormat::FormatRegisterLine(line, sizeof(line), slot.label,
                                              static_cast<std::uint64_t>(ctx->uc_mcontext.gregs[slot.greg]));
        AppendLine(line);
    }
}

void CrashHandler::RunCallback() {
    if (mCallback != nullptr) {
        mCallback(mOutBuffer.get(), &mOutBuffersize);
        // The callback is trusted with the buffer, not with keeping it terminated within bounds.
        if (mOutBuffersize > gMaxBufferSize - 1) {
            mOutBuffersize = gMaxBufferSize - 1;
        }
        mOutBuffer[mOutBuffersize] = '\0';
    }
}

void CrashHandler::LogReport() {
    if (auto* logger = DefaultLoggerOrNull()) {
        SPDLOG_LOGGER_CRITICAL(logger, "{}", mOutBuffer.get());
    }
}

void CrashHandler::PrintCommon() {
    RunCallback();
    LogReport();
}

void CrashHandler::AppendTraceback(void* const* frames, int count) {
    // Allocates (demangling, symbol texts); the report so far is already on disk. Frugal with the stack: the
    // handler runs on the 64 KiB signal stack, so no 32 KiB format buffer and no symbol table for all frames at once.
    for (int i = 1; i < count && mOutBuffersize < gMaxBufferSize - 1; i++) {
        const std::size_t start = mOutBuffersize;
        std::string frameText;
        Dl_info info{};
        if (dladdr(frames[i], &info) != 0 && info.dli_sname != nullptr) {
            int status = 0;
            char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            const auto offset =
                reinterpret_cast<std::uintptr_t>(frames[i]) - reinterpret_cast<std::uintptr_t>(info.dli_saddr);
            char suffix[24];
            std::snprintf(suffix, sizeof(suffix), " (+0x%X)", static_cast<unsigned>(offset & 0xFFFFFFFFu));
            frameText = (status == 0 && demangled != nullptr) ? demangled : info.dli_sname;
            frameText += suffix;
            std::free(demangled);
        } else if (char** symbol = backtrace_symbols(&frames[i], 1)) {
            frameText = symbol[0];
            std::free(symbol);
        }
        char index[16];
        CrashReportFormat::FormatFrameIndex(index, sizeof(index), i);
        AppendStr(index);
        AppendLine(frameText.c_str());
        EmitRaw(start);
    }
}

void CrashHandler::EmitRaw(std::size_t from) {
    if (from >= mOutBuffersize) {
        return;
    }
    WriteAllBestEffort(STDERR_FILENO, mOutBuffer.get() + from, mOutBuffersize - from);
    if (mLogFd >= 0) {
        WriteAllBestEffort(mLogFd, mOutBuffer.get() + from, mOutBuffersize - from);
    }
}

std::string CrashHandler::GetCrashAppName() {
    if (auto context = GetContext()) {
        return context->GetName();
    }
    return "Application";
}

// Message box

std::string CrashHandler::CrashBoxTitle(const std::string& appName) {
    return appName + " has crashed";
}

std::string CrashHandler::CrashBoxText(const std::string& appName) {
    return appName + " has crashed. Please attach logs/quenlow.log when you report the problem.";
}

// Signals

void CrashHandler::InstallAltStack() {
    if (tAltStackInstalled) {
        return;
    }
    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0 &&
        current.ss_size >= kAltStackSize) {
        tAltStackInstalled = true;
        return;
    }
    // Mapped, never unmapped: the kernel may switch to it for as long as the thread lives.
    void* memory = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) {
        return;
    }
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, nullptr) == 0) {
        tAltStackInstalled = true;
    } else {
        munmap(memory, kAltStackSize);
    }
}

void CrashHandler::InstallSignalHandlers() {
    struct sigaction error {};
    error.sa_sigaction = &CrashHandler::ErrorHandler;
    // NODEFER: a fault inside the report re-enters the handler, which then ends the process, instead of the
    // kernel killing it with the signal blocked.
    error.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&error.sa_mask);
    // Reads the box switches now, so that a handler takes no lock to read them.
    MessageBox::Allowed();
    for (int sig : {SIGILL, SIGABRT, SIGFPE, SIGSEGV}) {
        sigaction(sig, &error, nullptr);
    }
    InstallQuitSignalHandlers();
}

struct sigaction CrashHandler::QuitAction() {
    struct sigaction shutdown {};
    shutdown.sa_sigaction = &CrashHandler::ShutdownHandler;
    shutdown.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&shutdown.sa_mask);
    return shutdown;
}

void CrashHandler::InstallQuitSignalHandlers() {
    const struct sigaction shutdown = QuitAction();
    // SIGKILL cannot be caught; the refusal is expected and ignored.
    for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGKILL}) {
        sigaction(sig, &shutdown, nullptr);
    }
    // Nobody may be there to answer a box when the quit request comes: it takes the box away.
    MessageBox::SetStopRequest(&CrashHandler::IsQuitRequested);
}

void CrashHandler::InstallHangUpQuitHandler() {
    struct sigaction current {};
    if (sigaction(SIGHUP, nullptr, &current) != 0 ||
        ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN)) {
        return;
    }
    const struct sigaction shutdown = QuitAction();
    sigaction(SIGHUP, &shutdown, nullptr);
}

void CrashHandler::ShutdownHandler(int sig, siginfo_t* info, void* context) {
    int expected = 0;
    if (!sQuitSignal.compare_exchange_strong(expected, sig)) {
        if (sig == SIGHUP && info != nullptr && info->si_code == SI_KERNEL) {
            // The terminal's hang-up again, from the kernel as the shell that passed it on ends.
            return;
        }
        // The user insists: the normal quit is taking too long or hangs.
        if (const SecondQuitSignalHook hook = sSecondQuitSignalHook.load()) {
            hook(sig);
        }
        _exit(128 + sig);
    }
}

void CrashHandler::ErrorHandler(int sig, siginfo_t* info, void* context) {
    const auto self = static_cast<pid_t>(syscall(SYS_gettid));
    pid_t expected = 0;
    if (!sReportingThread.compare_exchange_strong(expected, self)) {
        if (expected == self) {
            // A fault while writing the report: what is written stays.
            _exit(1);
        }
        // Another thread is reporting and will end the process.
        sHeldCrashes.fetch_add(1);
        for (;;) {
            pause();
        }
    }
    std::shared_ptr<CrashHandler> handler = sCrashHandler.lock();
    if (!handler) {
        _exit(1);
    }
    // Captured here, so that frame 0 is this handler.
    const int frameCount = backtrace(sFrames, kMaxFrames);
    handler->ReportAndExit(sig, static_cast<ucontext_t*>(context), frameCount);
}

void CrashHandler::ReportAndExit(int sig, ucontext_t* ctx, int frameCount) {
    // The traceback, the callback and the logger allocate and lock; a fault inside the allocator (heap corruption)
    // would leave the report waiting for a lock forever. Past the deadline the process ends with what is written.
    struct sigaction deadline {};
    deadline.sa_handler = [](int) { _exit(1); };
    sigemptyset(&deadline.sa_mask);
    sigaction(SIGALRM, &deadline, nullptr);
    const int64_t deadlineMs = sReportDeadlineMs.load();
    itimerval timer{};
    timer.it_value.tv_sec = static_cast<time_t>(deadlineMs / 1000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(deadlineMs % 1000 * 1000);
    setitimer(ITIMER_REAL, &timer, nullptr);

    const char* logPath = Logger::GetActiveLogFilePath();
    // The log is the program's own: never appended through a link, symbolic or hard, put in its place meanwhile.
    mLogFd = *logPath != '\0' ? RegularFile::OpenToAppend(logPath, true, 0644) : -1;

    char line[16];
    CrashReportFormat::FormatSignalLine(line, sizeof(line), sig);
    AppendLine(line);
    if (const char* name = CrashReportFormat::SignalName(sig)) {
        AppendLine(name);
    }
    PrintRegisters(ctx);
    AppendLine("Traceback:");
    EmitRaw(0);

    AppendTraceback(sFrames, frameCount);
    const std::size_t beforeCallback = mOutBuffersize;
    RunCallback();
    EmitRaw(beforeCallback);
    if (mLogFd >= 0) {
        close(mLogFd);
        mLogFd = -1;
    }

    // A thread held above may be the logging thread: waiting for it to drain would never end, and the report is
    // in the log file already.
    if (sHeldCrashes.load() == 0) {
        LogReport();
        if (auto* logger = DefaultLoggerOrNull()) {
            logger->flush();
        }
        spdlog::shutdown();
    }

    // The deadline holds until the box is up (its box program started): the user reads the box at leisure.
    const std::string appName = GetCrashAppName();
    MessageBox::Show({MessageBox::Kind::Error, CrashBoxTitle(appName), CrashBoxText(appName), {}, {}}, []() noexcept {
        const itimerval off{};
        setitimer(ITIMER_REAL, &off, nullptr);
    });
    _exit(1);
}

// Quit requests

bool CrashHandler::IsQuitRequested() noexcept {
    return sQuitSignal.load() != 0;
}

int CrashHandler::GetQuitSignal() noexcept {
    return sQuitSignal.load();
}

bool CrashHandler::PushQuitEventIfRequested() {
    if (!IsQuitRequested() || sQuitEventPushed.load()) {
        return false;
    }
    SDL_Event event{};
    event.type = SDL_QUIT;
    if (SDL_PushEvent(&event) != 1) {
        return false;
    }
    sQuitEventPushed.store(true);
    return true;
}

void CrashHandler::SetSecondQuitSignalHook(SecondQuitSignalHook hook) noexcept {
    sSecondQuitSignalHook.store(hook);
}

void CrashHandler::SetReportDeadlineForTesting(std::chrono::milliseconds deadline) {
    sReportDeadlineMs.store(deadline.count());
}

int CrashHandler::GetHeldCrashCount() noexcept {
    return sHeldCrashes.load();
}

} // namespace Lumo
