#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Stateless text helpers shared by the framework; every member is static and thread-safe.
class StringHelper {
public:
    // Splitting, stripping and replacing
    static std::vector<std::string> Split(std::string s, const std::string& delimiter);
    static std::vector<std::string_view> Split(std::string_view s, const std::string& delimiter);
    // A literal would otherwise fit both forms above; it gets owned pieces.
    static std::vector<std::string> Split(const char* s, const std::string& delimiter);
    static std::string Strip(std::string s, const std::string& delimiter);
    static std::string Replace(std::string str, const std::string& from, const std::string& to);
    static void ReplaceOriginal(std::string& str, const std::string& from, const std::string& to);

    // Searching
    static bool StartsWith(const std::string& s, const std::string& input);
    static bool Contains(const std::string& s, const std::string& input);
    static bool EndsWith(const std::string& s, const std::string& input);

    // Formatting and joining. Output longer than the 32 KiB buffer is truncated.
    static std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static std::string Implode(const std::vector<std::string>& elements, const char* separator);

    // Conversions and checks
    static int64_t StrToL(const std::string& str, int32_t base);
    static std::string BoolStr(bool b);
    static bool HasOnlyDigits(const std::string& str);
    static bool IsValidHex(std::string_view str);
    static bool IsValidHex(const std::string& str);
    static bool IsValidHex(const char* str);
    // The value of one hexadecimal digit (0-9, a-f, A-F), or -1 for any other character or code point (a negative
    // char converts to a large value, so it is no digit either).
    static constexpr int HexDigitValue(uint32_t c) {
        if (c >= '0' && c <= '9') {
            return static_cast<int>(c - '0');
        }
        if (c >= 'a' && c <= 'f') {
            return static_cast<int>(c - 'a' + 10);
        }
        if (c >= 'A' && c <= 'F') {
            return static_cast<int>(c - 'A' + 10);
        }
        return -1;
    }
    // The hexadecimal digits that start str as a number, 0 when there are none; past eight digits the first ones
    // are shifted out.
    static uint32_t LeadingHexValue(std::string_view str);
    static bool IsValidOffset(std::string_view str);
    static bool IsValidOffset(const std::string& str);
    static bool IsValidOffset(const char* str);
    static bool IEquals(const std::string& a, const std::string& b);
    static std::vector<uint8_t> HexToBytes(const std::string& str);
    static std::string BytesToHex(const std::vector<uint8_t>& data);
};
