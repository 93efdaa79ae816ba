#pragma once

#include <string>
#include <string_view>

// Texts that come from outside as raw bytes (a legacy settings file) must be valid UTF-8 before they reach a JSON
// document: the library refuses to write anything else, and one bad byte would stop every later save.
namespace Lumo::Utf8 {

// Well-formed UTF-8: no stray continuation bytes, no truncated, overlong or surrogate sequences, nothing above
// U+10FFFF.
bool IsValid(std::string_view text);

// `text` with every byte that is not part of a well-formed sequence replaced by U+FFFD.
std::string Repaired(std::string_view text);

} // namespace Lumo::Utf8
