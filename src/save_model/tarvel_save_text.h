#pragma once

// The save model's small helpers: its one error type, the hex and "fill" forms of raw byte blobs, integers read the
// way a script language's int() reads them, upper-casing and UTF-8 code points, and the Western handheld (Tobik)
// and console Latin-1 name codecs. Every failure throws tarvel_save::Error, whose text reaches the user as it is.

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvel_save {

using Bytes = std::vector<uint8_t>;

// The save model's one exception; its message is shown to the user unchanged.
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- Text ----
// Without leading and trailing space, tab, line feed, vertical tab, form feed and carriage return.
std::string Strip(const std::string& text);
std::string Upper(const std::string& text);
// The save model's replacement reading of UTF-8 (Lumo::Utf8::Policy::SaveReplace).
std::vector<uint32_t> CodePoints(const std::string& text);
// A string's text, or the "text" member of an object; else empty.
std::string TextOf(const nlohmann::json& value);
// A copy of object[key] when object is an object that has key, else a copy of fallback.
nlohmann::json Get(const nlohmann::json& object, const std::string& key, const nlohmann::json& fallback);
// object[key] when object is an object that has key, else fallback; no copies.
const nlohmann::json& Member(const nlohmann::json& object, const char* key, const nlohmann::json& fallback);

// ---- Byte blobs ----
std::string Hex(const uint8_t* bytes, size_t length);
Bytes FromHex(const std::string& text);
// "fill:%02x*%zu" when every byte is the same, else hex; empty for no bytes.
std::string RawToJson(const uint8_t* bytes, size_t length);
// expectedSize < 0 takes any length.
Bytes RawFromJson(const std::string& text, long long expectedSize);

// ---- Integers ----
int64_t PyInt(const nlohmann::json& value);
// base is 0 (from the prefix), 2, 8, 10 or 16.
int64_t ParseInt(const std::string& text, int base);

// ---- Western handheld names ----
std::string DecodeTobik(const uint8_t* bytes, size_t length);
// Exactly size bytes: the codes, 0x50, then pad bytes.
Bytes EncodeTobik(const std::string& text, size_t size, uint8_t pad);
// EncodeTobik's bytes in codes, or false where EncodeTobik throws.
bool TryEncodeTobik(const std::string& text, size_t size, uint8_t pad, Bytes& codes);
bool TobikEncodable(const std::string& text, size_t size, std::string* error = nullptr);

// ---- Console Latin-1 names ----
std::string DecodeQZX(const uint8_t* bytes, size_t length);
Bytes EncodeQZX(const std::string& text, size_t size);

namespace gamedata {
// For each handheld byte, the console code of the same character (0x20: none).
extern const std::array<uint8_t, 256> TOBIK_TO_QZX;
} // namespace gamedata

} // namespace tarvel_save
