#pragma once

// The program's own terminal lines in the log: trace and diagnostic lines go to standard error with a bracketed tag
// ("[lift] ...", "[text] ..."), and a log attached to a bug report should hold them too.

#include <string_view>

namespace Port {

// From now on every line written to standard error through stdio that starts with a "[tag]" is also logged (info
// level, so the log file gets it and the terminal once). Output reaches the terminal as before, unbuffered.
void CopyTaggedTerminalLinesToLog();

// True for a line that starts with a bracketed tag of lower-case letters, digits, '-' or '_' ("[lift] ...").
bool IsTaggedLine(std::string_view line);

} // namespace Port
