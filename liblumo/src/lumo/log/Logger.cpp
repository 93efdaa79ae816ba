#include "lumo/log/Logger.h"

#include "lumo/log/LogFileSink.h"
#include "lumo/utils/GuardedLog.h"

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/details/thread_pool.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ansicolor_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <thread>
#include <vector>

namespace Lumo {

namespace {

// Taken before main: later code may replace `stderr` with a stream that logs what passes through it.
std::FILE* const sTerminalStream = stderr;

// A crash handler reads the path from a signal handler, so it lives in fixed storage, out of the records; the logger
// that set it clears it.
char sActivePath[4096];
std::atomic<bool> sHasActivePath{false};

// The checkout's root as this file was compiled: its own path minus where it sits in the tree.
std::string_view SourceRoot() {
    constexpr std::string_view kSelf = __FILE__;
    constexpr std::string_view kInTree = "liblumo/src/lumo/log/Logger.cpp";
    return kSelf.size() >= kInTree.size() && kSelf.substr(kSelf.size() - kInTree.size()) == kInTree
               ? kSelf.substr(0, kSelf.size() - kInTree.size())
               : std::string_view();
}

// "%@" as file:line with the file relative to the checkout, so log lines do not carry the build machine's paths.
class TreeRelativeSource final : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        if (msg.source.empty()) {
            return;
        }
        std::string_view file = msg.source.filename;
        const std::string_view root = SourceRoot();
        if (!root.empty() && file.substr(0, root.size()) == root) {
            file.remove_prefix(root.size());
        }
        dest.append(file.data(), file.data() + file.size());
        dest.push_back(':');
        const std::string line = std::to_string(msg.source.line);
        dest.append(line.data(), line.data() + line.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<TreeRelativeSource>(); }
};

} // namespace

void Logger::FlushAndWait() {
    spdlog::logger* logger = DefaultLoggerOrNull();
    if (logger == nullptr) {
        return;
    }
    // The flush is queued behind every line: once the queue is empty, those lines are written and flushed.
    logger->flush();
    if (const auto pool = spdlog::thread_pool()) {
        for (int waited = 0; waited < 1000 && pool->queue_size() > 0; waited++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

std::FILE* Logger::TerminalStream() noexcept {
    return sTerminalStream;
}

void Logger::InstallTerminalFallback() {
    auto sink = MakeTerminalSink();
    auto fallback = std::make_shared<spdlog::logger>("", std::move(sink));
    fallback->set_level(spdlog::level::warn);
    fallback->flush_on(spdlog::level::info);
    fallback->set_formatter(MakeFormatter());
    spdlog::set_default_logger(std::move(fallback));
}

spdlog::sink_ptr Logger::MakeTerminalSink() {
    using TerminalSink = spdlog::sinks::ansicolor_sink<spdlog::details::console_mutex>;
    return std::make_shared<TerminalSink>(TerminalStream(), spdlog::color_mode::automatic);
}

spdlog::sink_ptr Logger::MakeFileSink(const std::string& path, spdlog::sink_ptr terminal) {
    return std::make_shared<LogFileSink>(path, kMaxFileSize, kRotatedFiles, std::move(terminal));
}

std::unique_ptr<spdlog::formatter> Logger::MakeFormatter() {
    auto formatter = std::make_unique<spdlog::pattern_formatter>(spdlog::pattern_time_type::local);
    formatter->add_flag<TreeRelativeSource>('@').set_pattern(kPattern);
    return formatter;
}

Logger::Logger(std::string appName, std::string logFilePath)
    : Component("Logger", nullptr), mAppName(std::move(appName)), mLogFilePath(std::move(logFilePath)) {}

Logger::~Logger() {
    // A logger whose initialisation failed leaves the working one alone.
    if (mLogger) {
        if (auto* current = DefaultLoggerOrNull()) {
            SPDLOG_LOGGER_TRACE(current, "destruct logger");
        }
        WithdrawActivePath();
        if (DefaultLoggerOrNull() != nullptr) {
            // Drops every logger and joins the logging thread once it has written what is queued.
            spdlog::shutdown();
            InstallTerminalFallback();
        } else {
            spdlog::drop(mAppName);
        }
    }
    mLogger.reset();
}

void Logger::OnInit(const nlohmann::json& initArgs) {
    std::string fileProblem;
    try {
        // A second logger of this name must fail before it touches the running one's thread pool.
        if (spdlog::get(mAppName) != nullptr) {
            throw spdlog::spdlog_ex("logger with name '" + mAppName + "' already exists");
        }
        spdlog::init_thread_pool(kQueueSlots, 1);

        std::vector<spdlog::sink_ptr> sinks;
        sinks.push_back(MakeTerminalSink());
        sinks.back()->set_level(spdlog::level::warn);
        const spdlog::sink_ptr terminal = sinks.back();

        // A log file that cannot be written must not keep the program from starting.
        std::error_code ec;
        const std::filesystem::path directory = std::filesystem::path(mLogFilePath).parent_path();
        if (!directory.empty()) {
            std::filesystem::create_directories(directory, ec);
        }
        if (ec) {
            fileProblem = ec.message();
        } else {
            try {
                sinks.push_back(MakeFileSink(mLogFilePath, terminal));
                sinks.back()->set_level(std::min(mFileLevel, spdlog::level::warn));
            } catch (const spdlog::spdlog_ex& e) {
                fileProblem = e.what();
            }
        }
        mHasLogFile = fileProblem.empty();

        auto logger = std::make_shared<spdlog::async_logger>(
            mAppName, sinks.begin(), sinks.end(), spdlog::thread_pool(), spdlog::async_overflow_policy::block);
        logger->set_level(std::min(mFileLevel, spdlog::level::warn));
        logger->flush_on(spdlog::level::info);
        logger->set_formatter(MakeFormatter());
        spdlog::register_logger(logger);
        spdlog::set_default_logger(logger);
        mLogger = std::move(logger);
    } catch (const spdlog::spdlog_ex& e) {
        mHasLogFile = false;
        std::cout << "Log initialization failed: " << e.what() << std::endl;
        throw;
    }

    if (mHasLogFile) {
        PublishActivePath();
    } else {
        SPDLOG_WARN("Cannot write the log file {} ({}); logging to the terminal only.", mLogFilePath, fileProblem);
    }
}

void Logger::PublishActivePath() {
    if (mLogFilePath.size() >= sizeof(sActivePath)) {
        return;
    }
    sHasActivePath.store(false, std::memory_order_release);
    std::memcpy(sActivePath, mLogFilePath.c_str(), mLogFilePath.size() + 1);
    sHasActivePath.store(true, std::memory_order_release);
}

void Logger::WithdrawActivePath() {
    if (sHasActivePath.load(std::memory_order_acquire) && mLogFilePath == sActivePath) {
        sHasActivePath.store(false, std::memory_order_release);
    }
}

const char* Logger::GetActiveLogFilePath() noexcept {
    return sHasActivePath.load(std::memory_order_acquire) ? sActivePath : "";
}

} // namespace Lumo
