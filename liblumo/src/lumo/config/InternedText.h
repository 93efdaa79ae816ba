#pragma once

// Text storage that is never freed, so that a console-variable text handed to another thread can never dangle.

#include <string_view>

namespace Lumo {

// Returns a NUL-terminated copy of the text that stays valid until the program exits. Equal texts share one
// copy, so memory grows only with the number of distinct texts ever stored. Thread-safe.
//
// Console-variable texts live here so that a text pointer handed to game code (CVarGetString) can never be
// freed by a concurrent set on another thread.
const char* InternText(std::string_view text);

} // namespace Lumo
