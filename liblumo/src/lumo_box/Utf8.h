#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The one UTF-8 codec. Texts that come from outside as raw bytes (a legacy settings file) must be valid UTF-8
// before they reach a JSON document: the library refuses to write anything else, and one bad byte would stop every
// later save. Readers of text meant for the screen or the save editor are kinder to bad bytes, each in the way its
// users have always seen, so the decoder takes the rule for bytes that are not well-formed as a policy.
namespace Lumo::Utf8 {

inline constexpr uint32_t kReplacement = 0xFFFD;

// What the decoder makes of bytes that are not well-formed UTF-8.
enum class Policy : uint8_t {
    // RFC 3629 only: no stray continuation bytes, no truncated, overlong or surrogate sequences, nothing above
    // U+10FFFF. A byte that starts no well-formed sequence is one bad byte, read as U+FFFD.
    Strict,
    // Leads C0-FF open sequences by their top bits (F8-FF as F0-F7), without range checks, so overlong forms,
    // surrogates and values up to 0x1FFFFF pass; a sequence ends at the first byte that is not a continuation
    // byte. A stray continuation byte, or a sequence cut short, is U+FFFD and is passed over with the continuation
    // bytes it has.
    Replace,
    // As Replace, but a stray byte is a code point of its own value and a sequence cut short keeps the bits it has.
    Lenient,
    // The save model's lenient reader: leads C0-F7 take the next one to three bytes whatever they are; any other
    // byte is a code point of its own value, and a sequence cut short by the end of the text keeps the bits it has.
    SaveLenient,
    // The save model's replacement reader: as SaveLenient, but a byte above 0x7F that opens no sequence, and a
    // sequence cut short by the end of the text, are U+FFFD.
    SaveReplace,
};

struct Decoded {
    uint32_t codePoint;
    // Bytes read: at least one.
    size_t length;
    // True when the bytes broke the policy's rules and codePoint is what the policy puts in their place.
    bool malformed;
};

// The code point at the start of `text`, which must not be empty.
constexpr Decoded Decode(std::string_view text, Policy policy) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1, false};
    }
    const bool strict = policy == Policy::Strict;
    const bool checked = policy != Policy::SaveLenient && policy != Policy::SaveReplace;
    const bool keep = policy == Policy::Lenient || policy == Policy::SaveLenient;
    const uint8_t lastLead = strict ? 0xF4 : checked ? 0xFF : 0xF7;
    // Strict bounds on the second byte rule out overlong forms, surrogates and values above U+10FFFF.
    uint8_t low = 0x80;
    uint8_t high = 0xBF;
    size_t length = 0;
    if (lead >= (strict ? 0xC2 : 0xC0) && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = strict && lead == 0xE0 ? 0xA0 : 0x80;
        high = strict && lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= lastLead) {
        length = 4;
        low = strict && lead == 0xF0 ? 0x90 : 0x80;
        high = strict && lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {keep ? lead : kReplacement, 1, true};
    }
    uint32_t codePoint = lead & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
    size_t read = 1;
    for (; read < length && read < text.size(); read++) {
        const uint8_t next = byte(read);
        if (checked && (read == 1 ? next < low || next > high : (next & 0xC0) != 0x80)) {
            break;
        }
        codePoint = codePoint << 6 | (next & 0x3Fu);
    }
    if (read == length) {
        return {codePoint, length, false};
    }
    if (strict) {
        return {kReplacement, 1, true};
    }
    return {keep ? codePoint : kReplacement, read, true};
}

// Decoding and encoding are inline: the font build step uses them without linking lumo.

// Every code point of `text` by `policy`.
inline std::vector<uint32_t> CodePoints(std::string_view text, Policy policy) {
    std::vector<uint32_t> codePoints;
    codePoints.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const Decoded d = Decode(text.substr(at), policy);
        codePoints.push_back(d.codePoint);
        at += d.length;
    }
    return codePoints;
}

// Appends `codePoint` in one to four bytes by its size. Nothing is checked: a surrogate is written as it is, and a
// value above U+10FFFF (which the kinder policies can read) keeps its low 21 bits in the four-byte form.
inline void Append(std::string& out, uint32_t codePoint) {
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
inline std::string Encode(uint32_t codePoint) {
    std::string out;
    Append(out, codePoint);
    return out;
}

// Well-formed by Policy::Strict.
bool IsValid(std::string_view text);

// `text` with every byte that is not part of a well-formed sequence replaced by U+FFFD.
std::string Repaired(std::string_view text);

// Byte strings in a JSON document, kept whole (a file name in another encoding must name the same file when it is
// read back). A valid text that does not begin with NUL is stored as it is, so texts written before read the same;
// any other is stored as NUL followed by the bytes, each "%" and each byte outside a well-formed sequence written as
// "%" and two upper-case hex digits ("\u0000caf%E9.sra" in the file). Nothing else begins with NUL: console
// variables are C strings, and a file name cannot hold one.
std::string ToStoredText(std::string_view bytes);
// The bytes of a stored text: a text that does not begin with NUL, or whose escapes are malformed, is returned as it
// is.
std::string FromStoredText(std::string_view text);

// The longest start of `text` of at most `maxBytes` bytes that does not end inside a multi-byte sequence.
constexpr std::string_view Prefix(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    size_t cut = maxBytes;
    // Continuation bytes (10xxxxxx) belong to the character before them; a sequence is at most four bytes.
    for (int back = 0; back < 3 && cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80; ++back) {
        --cut;
    }
    return text.substr(0, cut);
}

} // namespace Lumo::Utf8
