#include "port/entry/startup_log.h"

#include "lumo/core/AppDirectory.h"
#include "lumo/log/Logger.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace Port {

void OpenStartupLog(const std::string& path) {
    std::vector<spdlog::sink_ptr> sinks;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    // Warnings reach the terminal when the file cannot be written (the framework's logger reports it once it is
    // composed), and so does what goes wrong with the file later.
    spdlog::sink_ptr terminal = Lumo::Logger::MakeTerminalSink();
    terminal->set_level(spdlog::level::warn);
    terminal->set_formatter(Lumo::Logger::MakeFormatter());
    try {
        // The log file's own sink: a link in its place, or a FIFO, is refused, and it is never opened by spdlog's
        // file sinks, which follow links and wait on a FIFO.
        sinks.push_back(Lumo::Logger::MakeFileSink(path, terminal));
    } catch (const spdlog::spdlog_ex&) {
        sinks.push_back(std::move(terminal));
    }
    // Not the framework logger's name: that one registers itself later and replaces this one.
    auto logger = std::make_shared<spdlog::logger>("quenlow-startup", sinks.begin(), sinks.end());
    logger->set_level(spdlog::level::info);
    logger->flush_on(spdlog::level::info);
    logger->set_formatter(Lumo::Logger::MakeFormatter());
    spdlog::set_default_logger(std::move(logger));
    // The application folder was chosen before there was a file to tell: the next look-up tells it here.
    Lumo::AppDirectory::Reset();
}

} // namespace Port
