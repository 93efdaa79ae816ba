#pragma once

// The logging component: sets up where the whole program's log lines go, once, at start-up.

#include "lumo/core/Component.h"

#include <spdlog/formatter.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/sink.h>

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace Lumo {

// Sets up the process-wide logging service: spdlog's default logger becomes one asynchronous logger named after
// the program, writing warnings to standard error in colour and to a rotating log file (LogFileSink). Everything else
// logs through the SPDLOG_* macros and never holds this component.
class Logger : public Component {
public:
    // Each slot is a message buffer made when the logger starts (8192 of them took a twentieth of the launcher's
    // start); a full queue makes the writer wait, so fewer slots lose no line.
    static constexpr std::size_t kQueueSlots = 1024;
    static constexpr std::size_t kMaxFileSize = 10 * 1024 * 1024;
    // The live file plus nine rotated ones: ten files at most.
    static constexpr std::size_t kRotatedFiles = 9;
    static constexpr const char* kPattern = "[%Y-%m-%d %H:%M:%S.%e] [%@] [%l] %v";

    // kPattern, with the source file given relative to the checkout.
    static std::unique_ptr<spdlog::formatter> MakeFormatter();
    // Coloured lines on TerminalStream (standard error): warnings are diagnostics, not the program's output.
    static spdlog::sink_ptr MakeTerminalSink();
    // The log file at `path`, rotated at kMaxFileSize into kRotatedFiles older files and never written through a link
    // (LogFileSink); what goes wrong with it later is told on `terminal`. Throws spdlog::spdlog_ex with the reason
    // when it cannot be opened.
    static spdlog::sink_ptr MakeFileSink(const std::string& path, spdlog::sink_ptr terminal);
    // A synchronous default logger of warnings on the terminal alone: before a log file is opened (spdlog's own
    // default writes to standard output), and once the logger is shut down (the SPDLOG_* macros would otherwise
    // dereference a null default logger).
    static void InstallTerminalFallback();

    Logger(std::string appName, std::string logFilePath);
    ~Logger() override;

    // Before Init: the lowest level the file receives (warning unless set; the components' construction and
    // destruction lines stay out whatever it is); the terminal stays at warning.
    void SetFileLevel(spdlog::level::level_enum level) { mFileLevel = level; }

    // The asynchronous logger; empty before OnInit.
    std::shared_ptr<spdlog::logger> Get() { return mLogger; }
    const std::string& GetLogFilePath() const { return mLogFilePath; }
    // False until OnInit, and when the log file could not be opened (the terminal is used alone then).
    bool HasLogFile() const { return mHasLogFile; }

    // Flushes the default logger and waits (a second at most) until its thread has written what was queued: for a
    // process about to end at once, without the logger's teardown.
    static void FlushAndWait();

    // Standard error as the program started with it: the terminal sink writes there even when the program later
    // puts a stream of its own in `stderr`'s place.
    static std::FILE* TerminalStream() noexcept;

    // The path of the log file that the installed logger writes, for code that must append to it without the
    // logger (a crash report written from a signal handler); "" when no logger writes a file. Never allocates.
    static const char* GetActiveLogFilePath() noexcept;

protected:
    void OnInit(const nlohmann::json& initArgs) override;

private:
    void PublishActivePath();
    void WithdrawActivePath();

    std::string mAppName;
    std::string mLogFilePath;
    std::shared_ptr<spdlog::logger> mLogger;
    bool mHasLogFile = false;
    spdlog::level::level_enum mFileLevel = spdlog::level::warn;
};

} // namespace Lumo
