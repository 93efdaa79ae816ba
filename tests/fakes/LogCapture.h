#pragma once

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <sstream>
#include <string>

namespace Fakes {

// Makes a trace-level logger over a string the default logger for its lifetime, then puts the previous one back
// (which may be none). Lines read "[level] message".
class LogCapture {
public:
    LogCapture() : mPrevious(spdlog::default_logger()) {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(mStream);
        auto logger = std::make_shared<spdlog::logger>("lumo-test-capture", std::move(sink));
        logger->set_pattern("[%l] %v");
        logger->set_level(spdlog::level::trace);
        logger->flush_on(spdlog::level::trace);
        spdlog::set_default_logger(std::move(logger));
    }

    ~LogCapture() { spdlog::set_default_logger(mPrevious); }

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const { return mStream.str(); }
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
    size_t Count(const std::string& text) const {
        const std::string all = Text();
        size_t count = 0;
        for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) {
            ++count;
        }
        return count;
    }
    void Clear() { mStream.str(""); }

private:
    std::shared_ptr<spdlog::logger> mPrevious;
    std::ostringstream mStream;
};

// Removes the default logger for its lifetime, as the logger component's shutdown does.
class NoDefaultLogger {
public:
    NoDefaultLogger() : mPrevious(spdlog::default_logger()) { spdlog::set_default_logger(nullptr); }
    ~NoDefaultLogger() { spdlog::set_default_logger(mPrevious); }

    NoDefaultLogger(const NoDefaultLogger&) = delete;
    NoDefaultLogger& operator=(const NoDefaultLogger&) = delete;

private:
    std::shared_ptr<spdlog::logger> mPrevious;
};

} // namespace Fakes
