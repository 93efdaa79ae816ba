#pragma once

// The diagnostics report a user sends along when something goes wrong: which build runs with which renderer, and
// the tail of the program's logs with anything that could name the user, their files or their secrets removed.

#include <filesystem>
#include <string>

namespace Port {

// Writes "diagnostics/launcher-<unique>.txt" in `directory` (the application directory); `exported` receives its
// path. False with a sentence in `error`; no partial file is left.
bool ExportLauncherDiagnostics(const std::filesystem::path& directory, const std::string& build,
                               const std::string& requested, const std::string& active, std::string& exported,
                               std::string& error);
// The redaction of a log text, line by line; every line of the result ends with "\n".
std::string RedactDiagnosticLog(const std::string& text);
// The last 16 KiB of a log file from its first whole line, redacted; empty when it cannot be read or is empty.
std::string DiagnosticLogTail(const std::filesystem::path& file);

} // namespace Port
