/*
 * Checks, repairs and escapes byte strings by walking them with Decode under Policy::Strict. A
 * malformed result there covers exactly one byte, so a bad byte never swallows good text after it.
 * FromStoredText reverses ToStoredText, told by the leading NUL whether there is anything to undo.
 */
#include "lumo_box/Utf8.h"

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
            // One replacement per bad byte, three bytes each, so the result can outgrow the
            // reserve: a cut-short E2 82 becomes two.
            Append(out, kReplacement);
        } else {
            out.append(text.substr(at, d.length));
        }
        at += d.length;
    }
    return out;
}

std::string ToStoredText(std::string_view bytes) {
    // A valid text beginning with NUL is escaped too, or FromStoredText would drop that NUL as the
    // marker.
    if ((bytes.empty() || bytes.front() != '\0') && IsValid(bytes)) {
        return std::string(bytes);
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out(1, '\0');
    out.reserve(bytes.size() + 16);
    for (size_t at = 0; at < bytes.size();) {
        const Decoded d = Decode(bytes.substr(at), Policy::Strict);
        // A literal '%' becomes %25, or reading back would take it for an escape.
        if (d.malformed || bytes[at] == '%') {
            const auto byte = static_cast<uint8_t>(bytes[at]);
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
            at++;
            continue;
        }
        out.append(bytes.substr(at, d.length));
        at += d.length;
    }
    return out;
}

std::string FromStoredText(std::string_view text) {
    if (text.empty() || text.front() != '\0') {
        return std::string(text);
    }
    const auto hexValue = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    };
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t at = 1; at < text.size(); at++) {
        if (text[at] != '%') {
            bytes += text[at];
            continue;
        }
        // Both digits must lie inside the text: in NUL, '%', 'E', at + 2 equals the size 3, so the
        // text returns unchanged.
        const int high = at + 2 < text.size() ? hexValue(text[at + 1]) : -1;
        const int low = at + 2 < text.size() ? hexValue(text[at + 2]) : -1;
        if (high < 0 || low < 0) {
            return std::string(text);
        }
        bytes += static_cast<char>(high << 4 | low);
        at += 2;
    }
    return bytes;
}

} // namespace Lumo::Utf8
