#include "port/launcher/home_defaults.h"

#include "lumo/core/Context.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Port {

void UseLumoHomeDefaults() {
    if (std::getenv("PORT_RECORD") == nullptr) {
        ::setenv("PORT_RECORD", Lumo::Context::GetPathRelativeToAppDirectory("last_input.rec").c_str(), 1);
    }
    if (std::getenv("PORT_SRAM_FILE") != nullptr || std::getenv("PORT_FLASH_FILE") != nullptr) {
        return;
    }
    const std::filesystem::path save = Lumo::Context::GetPathRelativeToAppDirectory("saves/tarvel.sra");
    std::error_code error;
    std::filesystem::create_directories(save.parent_path(), error);
    if (error) {
        // The save writer creates the folder again when it first saves, and reports it if it still cannot.
        SPDLOG_WARN("Cannot create the save folder {}: {}", save.parent_path().string(), error.message());
    }
    ::setenv("PORT_SRAM_FILE", save.c_str(), 1);
}

} // namespace Port
