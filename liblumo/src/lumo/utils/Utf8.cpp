/*
 * Walks a byte string one decoded sequence at a time, either to reject it at the first malformed
 * sequence or to rebuild it with replacement characters.
 */
#include "lumo/utils/Utf8.h"

namespace Lumo::Utf8 {

bool IsValid(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        const Decoded d = Decode(text.substr(at), Policy::Strict);
        if (d.malformed) {
            return false;
        }
        at += d.length;
    }
    return true;
}

std::string Repaired(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const Decoded d = Decode(text.substr(at), Policy::Strict);
        if (d.malformed) {
            Append(out, kReplacement);
        } else {
            out.append(text.substr(at, d.length));
        }
        // Decode must give a nonzero length for malformed input too, or this loop would never end.
        at += d.length;
    }
    return out;
}

} // namespace Lumo::Utf8
