#include "port/entry/terminal_log.h"

#include "lumo/log/LogText.h"
#include "lumo/utils/GuardedLog.h"

#include <spdlog/spdlog.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace Port {

namespace {

// A line longer than this is logged in pieces rather than held back.
constexpr size_t kMaxHeldLine = 16 * 1024;
constexpr size_t kMaxTagLength = 24;

// The copy of the terminal into the log is installed once and lives as long as the process; it holds a lock, so it
// is kept out of the records, and a reset would lose half a line.
struct TerminalCopy {
    std::mutex lock;
    std::string partial; // guarded by lock: the start of a line not ended yet
};

TerminalCopy& TheTerminalCopy() {
    static TerminalCopy sCopy;
    return sCopy;
}

void LogLine(std::string_view line) {
    if (IsTaggedLine(line)) {
        LUMO_LOG(SPDLOG_INFO, "{}", Lumo::EscapeForLog(line));
    }
}

// The stream's writes: to the terminal first and unchanged, then each finished tagged line to the log. The
// logger's own terminal output goes to the standard error stream the program started with, never through here.
ssize_t WriteThrough(void*, const char* data, size_t size) {
    size_t written = 0;
    while (written < size) {
        const ssize_t got = ::write(STDERR_FILENO, data + written, size - written);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        written += static_cast<size_t>(got);
    }
    // Logged after the lock is let go: the logger may wait for its thread, which must never wait for this one.
    std::vector<std::string> lines;
    {
        TerminalCopy& copy = TheTerminalCopy();
        std::lock_guard guard(copy.lock);
        copy.partial.append(data, size);
        size_t start = 0;
        for (size_t end; (end = copy.partial.find('\n', start)) != std::string::npos; start = end + 1) {
            lines.emplace_back(copy.partial, start, end - start);
        }
        copy.partial.erase(0, start);
        if (copy.partial.size() > kMaxHeldLine) {
            lines.push_back(std::move(copy.partial));
            copy.partial.clear();
        }
    }
    for (const std::string& line : lines) {
        LogLine(line);
    }
    // stdio takes a short count as an error: the terminal going away must not stop the program.
    return static_cast<ssize_t>(size);
}

} // namespace

bool IsTaggedLine(std::string_view line) {
    if (line.size() < 3 || line[0] != '[') {
        return false;
    }
    const size_t close = line.find(']');
    if (close == std::string_view::npos || close < 2 || close > kMaxTagLength) {
        return false;
    }
    for (size_t i = 1; i < close; i++) {
        const char c = line[i];
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9' && i > 1) || c == '-' || c == '_';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

void CopyTaggedTerminalLinesToLog() {
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        cookie_io_functions_t functions{};
        functions.write = &WriteThrough;
        std::FILE* stream = ::fopencookie(nullptr, "w", functions);
        if (stream == nullptr) {
            return;
        }
        std::setvbuf(stream, nullptr, _IONBF, 0);
        std::fflush(stderr);
        stderr = stream;
    });
}

} // namespace Port
