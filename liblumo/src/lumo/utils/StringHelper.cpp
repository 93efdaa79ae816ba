/*
 * Splits, joins, replaces, compares and checks text, and converts it to and from numbers and
 * hexadecimal. No state is kept between calls. The Split overloads meet in one template that
 * yields either owned strings or views, and the hex checks meet in the string_view form. Some
 * std::string overloads go through c_str(), so they look at nothing after an embedded NUL.
 */
#include "lumo/utils/StringHelper.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr char sHexChars[] = "0123456789abcdef";
constexpr size_t sSprintfBufferSize = 32768;

template <typename Piece, typename Text> std::vector<Piece> SplitInto(const Text& s, const std::string& delimiter) {
    std::vector<Piece> result;
    size_t start = 0;
    size_t pos;
    while ((pos = s.find(delimiter, start)) != Text::npos) {
        result.emplace_back(s.substr(start, pos - start));
        // Continues after the delimiter, so adjacent delimiters give an empty piece between them.
        start = pos + delimiter.size();
    }
    // The remainder is added even when empty: "a,b," split at "," gives "a", "b" and "", and an
    // empty text gives one empty piece.
    result.emplace_back(s.substr(start));
    return result;
}

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}
} // namespace

std::vector<std::string> StringHelper::Split(std::string s, const std::string& delimiter) {
    return SplitInto<std::string>(s, delimiter);
}

// The pieces point into the caller's text and are valid only as long as that text is.
std::vector<std::string_view> StringHelper::Split(std::string_view s, const std::string& delimiter) {
    return SplitInto<std::string_view>(s, delimiter);
}

std::vector<std::string> StringHelper::Split(const char* s, const std::string& delimiter) {
    return Split(std::string(s), delimiter);
}

std::string StringHelper::Strip(std::string s, const std::string& delimiter) {
    // Restarting at the front also removes occurrences that an erasure brings together.
    size_t pos;
    while ((pos = s.find(delimiter)) != std::string::npos) {
        s.erase(pos, delimiter.size());
    }
    return s;
}

std::string StringHelper::Replace(std::string str, const std::string& from, const std::string& to) {
    ReplaceOriginal(str, from, to);
    return str;
}

void StringHelper::ReplaceOriginal(std::string& str, const std::string& from, const std::string& to) {
    // An empty `from` would match at every position, and the loop would keep inserting `to`
    // without end.
    if (from.empty()) {
        return;
    }
    size_t pos = 0;
    while ((pos = str.find(from, pos)) != std::string::npos) {
        str.replace(pos, from.size(), to);
        // Steps over the inserted text so it is not searched again: replacing "a" with "aa" in
        // "aba" gives "aabaa" and ends, though `to` contains `from`.
        pos += to.size();
    }
}

bool StringHelper::StartsWith(const std::string& s, const std::string& input) {
    return std::string_view(s).starts_with(std::string_view(input.c_str()));
}

bool StringHelper::Contains(const std::string& s, const std::string& input) {
    return s.find(input) != std::string::npos;
}

bool StringHelper::EndsWith(const std::string& s, const std::string& input) {
    return std::string_view(s).ends_with(input);
}

std::string StringHelper::Sprintf(const char* format, ...) {
    // Takes 32 KiB of the calling thread's stack for the length of the call.
    char buffer[sSprintfBufferSize];
    va_list args;
    va_start(args, format);
    const int written = vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // A negative result is a formatting error, which comes back as an empty string.
    if (written < 0) {
        return {};
    }
    return std::string(buffer);
}

std::string StringHelper::Implode(const std::vector<std::string>& elements, const char* separator) {
    std::string result;
    for (const auto& element : elements) {
        if (!result.empty()) {
            result += separator;
        }
        result += element;
    }
    return result;
}

int64_t StringHelper::StrToL(const std::string& str, int32_t base) {
    // Parsing as unsigned keeps all 64 bits: "0xFFFFFFFFFFFFFFFF" in base 16 becomes -1 instead of
    // being clamped to the signed maximum. Text that starts with no number gives 0.
    return static_cast<int64_t>(std::strtoull(str.c_str(), nullptr, base));
}

std::string StringHelper::BoolStr(bool b) {
    return b ? "true" : "false";
}

bool StringHelper::HasOnlyDigits(const std::string& str) {
    for (const char c : str) {
        if (!IsDecimalDigit(c)) {
            return false;
        }
    }
    // Also reached for an empty string, which therefore counts as only digits.
    return true;
}

bool StringHelper::IsValidHex(std::string_view str) {
    // The prefix is required and at least one digit must follow it, so "0x" alone fails; the size
    // test also guards the two index reads.
    if (str.size() <= 2 || str[0] != '0' || (str[1] != 'x' && str[1] != 'X')) {
        return false;
    }
    for (size_t i = 2; i < str.size(); i++) {
        // The cast matters: isxdigit is undefined for a negative char other than EOF.
        if (!std::isxdigit(static_cast<unsigned char>(str[i]))) {
            return false;
        }
    }
    return true;
}

uint32_t StringHelper::LeadingHexValue(std::string_view str) {
    uint32_t value = 0;
    for (const char c : str) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            break;
        }
        // Each digit moves the earlier ones up four bits: "1fz" goes 0x1, 0x1f, then stops at 'z'
        // and returns 31.
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

bool StringHelper::IsValidHex(const std::string& str) {
    return IsValidHex(std::string_view(str.c_str()));
}

bool StringHelper::IsValidHex(const char* str) {
    return IsValidHex(std::string_view(str));
}

// One character must be a decimal digit; anything longer needs the 0x form. "7" and "0x10" pass,
// "10" and "a" do not.
bool StringHelper::IsValidOffset(std::string_view str) {
    if (str.size() == 1) {
        return IsDecimalDigit(str[0]);
    }
    return IsValidHex(str);
}

bool StringHelper::IsValidOffset(const std::string& str) {
    if (str.size() == 1) {
        return IsDecimalDigit(str[0]);
    }
    return IsValidHex(std::string_view(str.c_str()));
}

bool StringHelper::IsValidOffset(const char* str) {
    return IsValidOffset(std::string_view(str));
}

bool StringHelper::IEquals(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); i++) {
        // Compares byte by byte under the current C locale, so the letters of a multibyte UTF-8
        // sequence are not case-folded.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::vector<uint8_t> StringHelper::HexToBytes(const std::string& str) {
    std::vector<uint8_t> bytes;
    bytes.reserve((str.size() + 1) / 2);
    // Each pair is copied out with its own terminator so strtol never runs into the next pair
    // or past the end of an odd-length text.
    for (size_t i = 0; i < str.size(); i += 2) {
        // An odd last digit stands alone as a low nibble: "abc" gives 0xab, 0x0c. A pair that
        // starts with no hex digit gives 0, as strtol reports no error here.
        char pair[3] = {str[i], i + 1 < str.size() ? str[i + 1] : '\0', '\0'};
        bytes.push_back(static_cast<uint8_t>(std::strtol(pair, nullptr, 16)));
    }
    return bytes;
}

std::string StringHelper::BytesToHex(const std::vector<uint8_t>& data) {
    std::string result;
    result.reserve(data.size() * 2);
    for (const uint8_t byte : data) {
        // High nibble first, in lower case and always two characters: 0x0f becomes "0f", which
        // HexToBytes reads back as the same byte.
        result += sHexChars[byte >> 4];
        result += sHexChars[byte & 0x0F];
    }
    return result;
}
