#include "port/entry/crash_signals.h"

#include "lumo/debug/CrashHandler.h"
#include "lumo/utils/RegularFile.h"
#include "port/entry/crash_symbols.h"
#include "port/os/address_space.h"
#include "port/os/os_hooks.h"
#include "port/os/port_os.h"
#include "port/userfiles/run_journal.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <execinfo.h>
#include <ucontext.h>
#include <unistd.h>

namespace Port {

namespace {

constexpr size_t kAltStackBytes = 65'536;
constexpr int kMaxFrames = 48;
// How long the child that names the frames may take before the report keeps their bare addresses.
constexpr int kNamingDeadlineMs = 3000;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGTRAP, SIGILL};

// Read by the signal handlers, so lock-free atomics only; trivially destructible, since a signal may come while
// the process exits.
struct CrashSignalsState {
    std::atomic<SignalSafeHook> inputFinish{nullptr};
    std::atomic<bool> reporting{false};
    // Read once at installation: the handler must not look it up.
    std::atomic<unsigned long> imageSlide{0};
    // logFile holds a path once hasLogFile is set; written before the handlers can run.
    char logFile[4096] = {};
    std::atomic<bool> hasLogFile{false};
    // The report, kept off the 64 KiB signal stack; only the thread that set `reporting` writes it.
    char report[16384] = {};
};
constinit CrashSignalsState sCrashSignals;

// Appends to a fixed buffer, dropping what does not fit; no allocation, no locale, no stdio.
class SafeText {
public:
    SafeText(char* out, size_t capacity) : mOut(out), mCapacity(capacity) {
        if (mCapacity > 0) {
            mOut[0] = '\0';
        }
    }

    void Text(const char* text) {
        for (; *text != '\0'; ++text) {
            Char(*text);
        }
    }
    void Decimal(unsigned long long value) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0) {
            Char(digits[--count]);
        }
    }
    void Hex(unsigned long long value) {
        char digits[20];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (count > 0) {
            Char(digits[--count]);
        }
    }
    // As %p prints it: "(nil)" for a null pointer, else "0x" and the hex digits.
    void Pointer(const void* pointer) {
        if (pointer == nullptr) {
            Text("(nil)");
            return;
        }
        Text("0x");
        Hex(reinterpret_cast<uintptr_t>(pointer));
    }
    size_t Length() const { return mLength; }

private:
    void Char(char c) {
        if (mLength + 1 < mCapacity) {
            mOut[mLength++] = c;
            mOut[mLength] = '\0';
        }
    }

    char* mOut;
    size_t mCapacity;
    size_t mLength = 0;
};

void WriteAll(int fd, const char* text, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, text, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
}

// Writes `text` to standard error and appends it to the log file (when there is one).
void WriteOut(const char* text, size_t length) {
    WriteAll(STDERR_FILENO, text, length);
    if (!sCrashSignals.hasLogFile.load()) {
        return;
    }
    // The log is the program's own: a link in its place, symbolic or hard, is not appended through.
    const int log = Lumo::RegularFile::OpenToAppend(sCrashSignals.logFile, false);
    if (log >= 0) {
        WriteAll(log, text, length);
        ::close(log);
    }
}

// The run's end line, to the log file and the run journal (the terminal has seen why).
void LogEndLine(int status, const char* why, int sig) {
    char end[128];
    SafeText line(end, sizeof(end));
    line.Text("Quenlow ends with status ");
    line.Decimal(static_cast<unsigned long long>(status));
    line.Text(" (");
    line.Text(why);
    if (const char* name = QuitSignalName(sig)) {
        line.Text(name);
    } else {
        line.Text("signal ");
        line.Decimal(static_cast<unsigned long long>(sig));
    }
    line.Text(")");
    RunJournal::AppendFromSignal(end);
    line.Text("\n");
    const int log =
        sCrashSignals.hasLogFile.load() ? Lumo::RegularFile::OpenToAppend(sCrashSignals.logFile, false) : -1;
    if (log >= 0) {
        WriteAll(log, end, line.Length());
        ::close(log);
    }
}

void SecondQuitSignal(int sig) {
    if (ClaimRunEndLine()) {
        LogEndLine(128 + sig, "a second ", sig);
    }
}

} // namespace

size_t FormatCrashReport(char* out, size_t capacity, int sig, const void* faultAddress, unsigned long imageSlide,
                         unsigned long long gameFrame, bool hasInstruction, unsigned long long instruction,
                         void* const* frames, int frameCount) {
    SafeText text(out, capacity);
    text.Text("\n*** crash: signal ");
    text.Decimal(static_cast<unsigned long long>(sig));
    text.Text(", fault address ");
    text.Pointer(faultAddress);
    text.Text(", image slide 0x");
    text.Hex(imageSlide);
    text.Text(", game frame ");
    text.Decimal(gameFrame);
    text.Text("\n");
    if (hasInstruction) {
        text.Text("  0x");
        text.Hex(instruction);
        text.Text("\n");
    }
    for (int i = 0; i < frameCount; ++i) {
        text.Text("  ");
        text.Pointer(frames[i]);
        text.Text("\n");
    }
    return text.Length();
}

void EntryCrashHandler(int sig, siginfo_t* info, void* context) {
    if (sCrashSignals.reporting.exchange(true)) {
        // A second fault, on this thread inside the report or on another: the first report ends the process.
        _exit(128 + sig);
    }
    void* frames[kMaxFrames];
    const int frameCount = ::backtrace(frames, kMaxFrames);
    bool hasInstruction = false;
    unsigned long long instruction = 0;
#if defined(__x86_64__)
    if (context != nullptr) {
        hasInstruction = true;
        instruction = static_cast<unsigned long long>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
    }
#endif
    char* report = sCrashSignals.report;
    const size_t capacity = sizeof(sCrashSignals.report);
    // The signal, the addresses and the frame go out first: whatever the naming does, they are written.
    size_t length = FormatCrashReport(report, capacity, sig, info != nullptr ? info->si_addr : nullptr,
                                      sCrashSignals.imageSlide.load(), static_cast<unsigned long long>(Port_ViTick()),
                                      hasInstruction, instruction, frames, 0);
    WriteOut(report, length);
    length = NameFramesInChild(frames, frameCount, reinterpret_cast<const void*>(instruction), report, capacity,
                               kNamingDeadlineMs);
    if (length == 0) {
        SafeText bare(report, capacity);
        for (int i = 0; i < frameCount; ++i) {
            bare.Text("  ");
            bare.Pointer(frames[i]);
            bare.Text("\n");
        }
        length = bare.Length();
    }
    WriteOut(report, length);
    ClaimRunEndLine();
    LogEndLine(128 + sig, "", sig);
    if (const SignalSafeHook hook = sCrashSignals.inputFinish.load()) {
        hook();
    }
    _exit(128 + sig);
}

bool InstallAltSignalStack() {
    // A plain static buffer: it stays the main thread's signal stack until the process ends.
    alignas(16) static char sStack[kAltStackBytes];
    stack_t stack{};
    stack.ss_sp = sStack;
    stack.ss_size = kAltStackBytes;
    stack.ss_flags = 0;
    return ::sigaltstack(&stack, nullptr) == 0;
}

void InstallEntrySignalHandlers() {
    // backtrace loads its unwinder on first use, which allocates: do that now, not inside the handler.
    void* warmUp[1];
    ::backtrace(warmUp, 1);
    sCrashSignals.imageSlide.store(static_cast<unsigned long>(ProgramSlide()));

    struct sigaction fatal {};
    fatal.sa_sigaction = &EntryCrashHandler;
    fatal.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&fatal.sa_mask);
    for (const int sig : kFatalSignals) {
        ::sigaction(sig, &fatal, nullptr);
    }
    // A first SIGTERM, SIGINT or SIGHUP (the terminal closed) becomes a quit request that the main loop turns into a
    // normal end; a second ends the process with 128 + the signal, after the log's end line.
    Lumo::CrashHandler::InstallQuitSignalHandlers();
    Lumo::CrashHandler::InstallHangUpQuitHandler();
    Lumo::CrashHandler::SetSecondQuitSignalHook(&SecondQuitSignal);
    IgnoreFileSizeSignal();
}

void IgnoreFileSizeSignal() {
    // A write past a file-size limit (ulimit -f) then fails with EFBIG like any failed write, which every writer of
    // the user's files survives with the file whole; the signal's default would end the program in the middle.
    ::signal(SIGXFSZ, SIG_IGN);
}

void SetCrashLogFile(const std::string& path) {
    if (path.size() >= sizeof(sCrashSignals.logFile)) {
        return;
    }
    sCrashSignals.hasLogFile.store(false);
    std::memcpy(sCrashSignals.logFile, path.c_str(), path.size() + 1);
    sCrashSignals.hasLogFile.store(true);
}

void SetCrashInputFinish(SignalSafeHook hook) {
    sCrashSignals.inputFinish.store(hook);
}

} // namespace Port
