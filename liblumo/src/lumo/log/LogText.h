#pragma once

// Makes outside text safe to quote in a log line, so that a hostile file cannot garble the terminal or the log.

#include <string>
#include <string_view>

namespace Lumo {

// Text from outside (a file's bytes quoted in a parser's message) made safe for a terminal and a log line: control
// characters, DEL and bytes outside printable ASCII become \xNN.
std::string EscapeForLog(std::string_view text);

} // namespace Lumo
