#include "lumo/controller/physicaldevice/ControllerDatabase.h"

#include "lumo/utils/AtomicFile.h"

#include <filesystem>
#include <system_error>

namespace Lumo {

std::string ControllerDatabaseHeader() {
    return "# SDL game controller mappings, one per line (https://github.com/mdqinc/SDL_GameControllerDB).\n"
           "# SDL knows the common controllers already: add a line here only for a controller it does not.\n";
}

bool CreateControllerDatabaseIfMissing(const std::string& locatedPath, const std::string& appDirectory) {
    std::error_code error;
    const auto status = std::filesystem::status(locatedPath, error);
    if (!error && status.type() != std::filesystem::file_type::not_found) {
        return false;
    }
    const std::string path = (std::filesystem::path(appDirectory) / CONTROLLER_DATABASE_NAME).string();
    if (std::filesystem::exists(path, error)) {
        return false;
    }
    return AtomicFile::Write(path, ControllerDatabaseHeader()).Written();
}

} // namespace Lumo
