/*
 * Creates a starter controller database when none is found, and loads the mappings of an existing
 * one into SDL. The two functions are independent and take their own paths; loading reads the file
 * into memory first and gives SDL that buffer instead of the path.
 */
#include "lumo/controller/physicaldevice/ControllerDatabase.h"

#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/GuardedLog.h"
#include "lumo/utils/RegularFile.h"

#include <SDL2/SDL.h>

#include <filesystem>
#include <system_error>

namespace Lumo {
namespace {
// The community database of every known controller is a few hundred kilobytes.
constexpr uint64_t kMaxDatabaseBytes = uint64_t{16} << 20;
} // namespace

std::string ControllerDatabaseHeader() {
    return "# SDL game controller mappings, one per line (https://github.com/mdqinc/SDL_GameControllerDB).\n"
           "# SDL knows the common controllers already: add a line here only for a controller it does not.\n";
}

bool CreateControllerDatabaseIfMissing(const std::string& locatedPath, const std::string& appDirectory) {
    std::error_code error;
    const auto status = std::filesystem::status(locatedPath, error);
    // A path whose status cannot be read is treated like a missing one; only a path that surely
    // exists ends the call here.
    if (!error && status.type() != std::filesystem::file_type::not_found) {
        return false;
    }
    const std::string path = (std::filesystem::path(appDirectory) / CONTROLLER_DATABASE_NAME).string();
    // The target may differ from the located path, so it is checked too and an existing file is
    // kept. The check follows links, so a link that points nowhere gets past it and is left to
    // WriteOwn.
    if (std::filesystem::exists(path, error)) {
        return false;
    }
    // The first copy is the program's own file: none is made where a link in its place points.
    const AtomicFile::Outcome written = AtomicFile::WriteOwn(path, ControllerDatabaseHeader());
    if (written.Result == AtomicFile::WriteResult::NotRegular && RegularFile::FirstRefusalOf(path)) {
        LUMO_LOG(SPDLOG_WARN, "No controller database is made at \"{}\": it {}", path, written.Why);
    }
    return written.Written();
}

int AddControllerMappings(const std::string& path) {
    const RegularFile::Contents text = RegularFile::Read(path, kMaxDatabaseBytes);
    if (!text.Ok()) {
        LUMO_LOG(SPDLOG_ERROR, "Failed add SDL game controller mappings from \"{}\" (it {})", path, text.Reason());
        return -1;
    }
    // SDL reads straight from this buffer without copying it, so `text` must outlive the load. The
    // size limit of 16 MiB keeps the cast to int in range. SDL refuses an empty buffer, so an
    // empty file ends in -1.
    SDL_RWops* memory = SDL_RWFromConstMem(text.Bytes.data(), static_cast<int>(text.Bytes.size()));
    // The 1 makes SDL free the stream, also on failure, so it must not be closed here.
    const int added = memory != nullptr ? SDL_GameControllerAddMappingsFromRW(memory, 1) : -1;
    if (added < 0) {
        LUMO_LOG(SPDLOG_ERROR, "Failed add SDL game controller mappings from \"{}\" ({})", path, SDL_GetError());
    }
    return added;
}

} // namespace Lumo
