#pragma once

// The log of the start-up, before the framework's logger exists: the run's first info lines and any error that
// ends the run early go to the log file, so that the file tells what happened even when composition never ran.
// Each such error also writes its own line to standard error. The framework's logger replaces this one.

#include <string>

namespace Port {

inline constexpr const char* kLogFileName = "logs/quenlow.log";

// Appends to the file (its folder made when missing); warnings go to the terminal only when it cannot be opened.
void OpenStartupLog(const std::string& path);

} // namespace Port
