#pragma once

// The user-editable file of extra gamepad descriptions, so that controllers SDL does not know can still be used.

#include <string>

namespace Lumo {

// The controller-mapping database "gamecontrollerdb.txt": SDL mapping strings, one a line, that the user can add to.
inline constexpr const char* CONTROLLER_DATABASE_NAME = "gamecontrollerdb.txt";

// The two comment lines a new database starts with.
std::string ControllerDatabaseHeader();

// When no file exists at `locatedPath` (where the database was looked for), writes a database holding only the
// header to `appDirectory`/gamecontrollerdb.txt. Returns whether it wrote one; a file that cannot be written is
// skipped silently, as SDL knows the common controllers without it. A symbolic link there (one that points nowhere)
// is the user's: nothing is made where it points, with a warning.
bool CreateControllerDatabaseIfMissing(const std::string& locatedPath, const std::string& appDirectory);

// Hands the database's mappings to SDL: the number added, or -1 (with a log line saying why) when it could not be
// read. The file is judged and read here, within a size: SDL's own open would wait for ever on a FIFO.
int AddControllerMappings(const std::string& path);

} // namespace Lumo
