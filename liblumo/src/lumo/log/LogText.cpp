/*
 * Works byte by byte, so a two-byte UTF-8 character becomes two escapes.
 */
#include "lumo/log/LogText.h"

namespace Lumo {

std::string EscapeForLog(std::string_view text) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // A signed char could give a negative table index; as unsigned, 0xE9 yields 14 and 9,
        // hence \xe9.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            escaped.push_back(c);
        } else {
            escaped += "\\x";
            escaped.push_back(kHexDigits[byte >> 4]);
            escaped.push_back(kHexDigits[byte & 0xF]);
        }
    }
    return escaped;
}

} // namespace Lumo
