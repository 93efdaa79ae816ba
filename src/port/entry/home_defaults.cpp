#include "port/entry/home_defaults.h"

#include "lumo/core/Context.h"
#include "lumo/utils/Env.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Port {

namespace {
constinit Lumo::EnvSwitch sRecord("PORT_RECORD");
constinit Lumo::EnvSwitch sSramFile("PORT_SRAM_FILE");
constinit Lumo::EnvSwitch sFlashFile("PORT_FLASH_FILE");
} // namespace

void UseLumoHomeDefaults() {
    if (!sRecord.IsSet()) {
        Lumo::Env::Set(sRecord.Name(), Lumo::Context::GetPathRelativeToAppDirectory("last_input.rec"));
    }
    if (sSramFile.IsSet() || sFlashFile.IsSet()) {
        return;
    }
    const std::filesystem::path save = Lumo::Context::GetPathRelativeToAppDirectory("saves/tarvel.sra");
    std::error_code error;
    std::filesystem::create_directories(save.parent_path(), error);
    if (error) {
        // The save writer creates the folder again when it first saves, and reports it if it still cannot.
        SPDLOG_WARN("Cannot create the save folder {}: {}", save.parent_path().string(), error.message());
    }
    Lumo::Env::Set(sSramFile.Name(), save.string());
}

} // namespace Port
