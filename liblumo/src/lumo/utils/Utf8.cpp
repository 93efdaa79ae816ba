#include "lumo/utils/Utf8.h"

namespace Lumo::Utf8 {

std::vector<uint32_t> CodePoints(std::string_view text, Policy policy) {
    std::vector<uint32_t> codePoints;
    codePoints.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const Decoded d = Decode(text.substr(at), policy);
        codePoints.push_back(d.codePoint);
        at += d.length;
    }
    return codePoints;
}

void Append(std::string& out, uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | codePoint >> 6);
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | codePoint >> 12);
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18 & 0x07));
        out += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

std::string Encode(uint32_t codePoint) {
    std::string out;
    Append(out, codePoint);
    return out;
}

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
        at += d.length;
    }
    return out;
}

} // namespace Lumo::Utf8
