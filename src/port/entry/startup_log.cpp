#include "port/entry/startup_log.h"

#include "lumo/core/AppDirectory.h"
#include "lumo/log/Logger.h"
#include "lumo/utils/RegularFile.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>
#include <vector>

namespace Port {

void OpenStartupLog(const std::string& path) {
    std::vector<spdlog::sink_ptr> sinks;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    try {
        // Judged first: spdlog's own open would wait for ever on a FIFO in the log's place.
        if (!Lumo::RegularFile::CanHoldFile(path)) {
            throw spdlog::spdlog_ex("not a regular file");
        }
        sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false));
    } catch (const spdlog::spdlog_ex&) {
        // Warnings reach the terminal then; the framework's logger reports the file once it is composed.
        sinks.push_back(Lumo::Logger::MakeTerminalSink());
        sinks.back()->set_level(spdlog::level::warn);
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
