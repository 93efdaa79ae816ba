#pragma once

// The game's EUC-JP text as UTF-8, for strings that have no translation, and the UTF-8 helpers around it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Port::Text {

// Full-width letters and digits become ASCII, kana and a few symbols their Unicode forms, other pairs "?".
std::string EucToUtf8(const char* s);
// The length of the longest prefix of at most max bytes that does not end inside a UTF-8 sequence.
size_t Utf8Prefix(std::string_view text, size_t max);

} // namespace Port::Text
