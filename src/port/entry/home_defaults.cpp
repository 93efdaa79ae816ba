#include "port/entry/home_defaults.h"

#include "lumo/core/Context.h"
#include "lumo_box/Env.h"
#include "port/devices/save_devices.h"
#include "port/input/input_stage.h"

#include <spdlog/spdlog.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Port {

void UseLumoHomeDefaults() {
    if (!Input::sRecordPathSwitch.IsSet()) {
        Lumo::Env::Set(Input::sRecordPathSwitch.Name(), Lumo::Context::GetPathRelativeToAppDirectory("last_input.rec"));
    }
    if (Os::sSramFile.IsSet() || Os::sFlashFile.IsSet()) {
        return;
    }
    const std::filesystem::path save = Lumo::Context::GetPathRelativeToAppDirectory("saves/tarvel.sra");
    std::error_code error;
    std::filesystem::create_directories(save.parent_path(), error);
    if (error) {
        // The save writer creates the folder again when it first saves, and reports it if it still cannot.
        SPDLOG_WARN("Cannot create the save folder {}: {}", save.parent_path().string(), error.message());
    }
    Lumo::Env::Set(Os::sSramFile.Name(), save.string());
}

} // namespace Port
