/*
 * Converts names, raw byte blobs and integers between their form in the save and their form in
 * JSON text. The Tobik decoder writes a byte that has no character as a hex group such as <00>,
 * Tokens keeps such a group in one piece, and the encoders turn it back into the byte, so a
 * decoded name can be encoded again. Both Tobik directions and the console encoder share Tables,
 * which is built on first use from TOBIK_TO_QZX with QzxText supplying the characters. ParseInt
 * does the digit work for PyInt and for hex groups, and FromHex does it for blobs that are not a
 * fill.
 */
#include "save_model/tarvel_save_text.h"

#include "lumo/utils/StringHelper.h"
#include "lumo_box/Utf8.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>

namespace tarvel_save {

namespace gamedata {

namespace {

// The table is built in layers: 0x20 everywhere, then letters, punctuation and digits on top. A
// byte that no later step sets keeps 0x20, which Tables takes to mean that it has no character.
constexpr std::array<uint8_t, 256> MakeTobikToQzx() {
    std::array<uint8_t, 256> table{};
    for (auto& code : table) {
        code = 0x20;
    }
    // Writes the codes to consecutive bytes from first on: row(0xE6, {0x3F, 0x21}) sets byte 0xE6
    // to 0x3F and byte 0xE7 to 0x21.
    const auto row = [&table](int first, std::initializer_list<uint8_t> codes) {
        for (uint8_t code : codes) {
            table[static_cast<size_t>(first++)] = code;
        }
    };
    // Bytes 0x80 to 0x99 become A to Z and 0xA0 to 0xB9 become a to z; the rows at 0x9A and 0xBA
    // continue directly behind them.
    for (int i = 0; i < 26; i++) {
        table[static_cast<size_t>(0x80 + i)] = static_cast<uint8_t>(0x41 + i);
        table[static_cast<size_t>(0xA0 + i)] = static_cast<uint8_t>(0x61 + i);
    }
    row(0x9A, {0x28, 0x29, 0x3A, 0x3B, 0x5B, 0x5D});
    row(0xBA, {0xE0, 0xE8, 0xE9, 0xF9, 0xDF, 0xE7});
    row(0xC0, {0xC4, 0xD6, 0xDC, 0xE4, 0xF6, 0xFC, 0xEB, 0xEF, 0xE2, 0xF4, 0xFB, 0xEA, 0xEE});
    row(0xE0, {0x27, 0xBC, 0xBD, 0x2D, 0x2B});
    row(0xE6, {0x3F, 0x21});
    row(0xEF, {0xA9});
    row(0xF0, {0xA5, 0xD7, 0x2E, 0x2F, 0x2C, 0xBE});
    // The digits 0 to 9 take the last ten bytes, 0xF6 to 0xFF.
    for (int i = 0; i < 10; i++) {
        table[static_cast<size_t>(0xF6 + i)] = static_cast<uint8_t>(0x30 + i);
    }
    return table;
}

} // namespace

const std::array<uint8_t, 256> TOBIK_TO_QZX = MakeTobikToQzx();

} // namespace gamedata

namespace {

constexpr uint8_t kTobikEnd = 0x50;
constexpr uint8_t kTobikPlayer = 0x5D;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The console code's text: the four special codes by name, every other one as its Latin-1 character.
std::string QzxText(uint8_t code) {
    switch (code) {
    case 0xA9:
        return "\u2642";
    case 0xBE:
        return "\u2640";
    case 0xBC:
        return "<VP>";
    case 0xBD:
        return "<CN>";
    default:
        return Lumo::Utf8::Encode(code);
    }
}

// An empty string in toChr marks a byte without a character, which DecodeTobik writes as a hex
// group. fromChr is the inverse of toChr, and qzxRev holds just the console codes that QzxText
// spells in a special way.
struct TobikTables {
    std::array<std::string, 256> toChr;
    std::map<std::string, uint8_t> fromChr;
    std::map<std::string, uint8_t> qzxRev;
};

const TobikTables& Tables() {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const TobikTables tables = [] {
        TobikTables t;
        for (size_t b = 0; b < 256; b++) {
            const uint8_t code = gamedata::TOBIK_TO_QZX[b];
            // In the source table 0x20 stands for "none", so the byte for a real space cannot be
            // read from it and is set by hand.
            if (b == 0x7F) {
                t.toChr[b] = " ";
            } else if (code != 0x20) {
                t.toChr[b] = QzxText(code);
            }
        }
        // Empty entries stay out, or the empty string would become a key. emplace keeps an
        // existing entry, so if two bytes shared a character the lower byte would win.
        for (size_t b = 0; b < 256; b++) {
            if (!t.toChr[b].empty()) {
                t.fromChr.emplace(t.toChr[b], static_cast<uint8_t>(b));
            }
        }
        // These four pairs must match the special cases in QzxText, or a decoded console name
        // would not encode back to the same bytes.
        t.qzxRev = {{"\u2642", 0xA9}, {"\u2640", 0xBE}, {"<VP>", 0xBC}, {"<CN>", 0xBD}};
        return t;
    }();
    return tables;
}

// A "<" with a ">" somewhere after it starts a group running to that ">"; any other code point is a token.
std::vector<std::string> Tokens(const std::string& text) {
    const std::vector<uint32_t> cps = CodePoints(text);
    std::vector<std::string> tokens;
    for (size_t i = 0; i < cps.size(); i++) {
        if (cps[i] == '<') {
            size_t close = i + 1;
            while (close < cps.size() && cps[close] != '>') {
                close++;
            }
            // Without a closing bracket the "<" is an ordinary token: "A<3C>B" gives A, <3C> and
            // B, while "A<B" gives A, < and B.
            if (close < cps.size()) {
                std::string group;
                for (size_t k = i; k <= close; k++) {
                    group += Lumo::Utf8::Encode(cps[k]);
                }
                tokens.push_back(group);
                // The loop's own increment then steps past the ">".
                i = close;
                continue;
            }
        }
        tokens.push_back(Lumo::Utf8::Encode(cps[i]));
    }
    return tokens;
}

// Gives the table's spelling of a look-alike character, or an empty string when there is none.
// Group keys are upper case here because the Tobik encoder folds them before it asks.
std::string Alias(const std::string& token) {
    static const std::map<std::string, std::string> aliases = {
        {"`", "'"},        {"\u00B4", "'"}, {"\u2019", "'"}, {"\u2018", "'"}, {"<M>", "\u2642"},
        {"<F>", "\u2640"}, {"\u2013", "-"}, {"\u2014", "-"}, {"\u2212", "-"}, {"\u2715", "\u00D7"},
    };
    const auto it = aliases.find(token);
    return it == aliases.end() ? std::string() : it->second;
}

// Drops the brackets and reads the rest as hex: "<3C>" gives 0x3C. The argument must be a
// bracketed group; an empty one, or one that is not hex, makes ParseInt throw.
uint8_t GroupByte(const std::string& group) {
    const int64_t value = ParseInt(group.substr(1, group.size() - 2), 16);
    if (value < 0 || value > 255) {
        throw Error("byte must be in range(0, 256)");
    }
    return static_cast<uint8_t>(value);
}

std::string Repr(const std::string& text) {
    return "'" + text + "'";
}

// Appends the terminator and pads to the field, or fails when the text does not fit.
Bytes Terminate(Bytes codes, uint8_t terminator, const std::string& text, size_t size, uint8_t pad) {
    // The terminator counts towards size, so a field of 11 bytes takes at most 10 codes.
    codes.push_back(terminator);
    if (codes.size() > size) {
        throw Error("text " + Repr(text) + " needs " + std::to_string(codes.size()) + " bytes, field has " +
                    std::to_string(size));
    }
    codes.resize(size, pad);
    return codes;
}

// A lone "<" is a token of one byte and is not a group. A longer token from Tokens that starts
// with "<" also ends in ">".
bool StartsGroup(const std::string& token) {
    return token.size() >= 2 && token[0] == '<';
}

} // namespace

std::string Strip(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsSpace(text[begin])) {
        begin++;
    }
    while (end > begin && IsSpace(text[end - 1])) {
        end--;
    }
    return text.substr(begin, end - begin);
}

std::vector<uint32_t> CodePoints(const std::string& text) {
    return Lumo::Utf8::CodePoints(text, Lumo::Utf8::Policy::SaveReplace);
}

// Covers ASCII and Latin-1 letters; other code points pass through unchanged. The result can be
// longer than the input, since U+00DF becomes two letters.
std::string Upper(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (uint32_t cp : CodePoints(text)) {
        if (cp >= 'a' && cp <= 'z') {
            out += static_cast<char>(cp - 0x20);
        } else if (cp == 0xDF) {
            // In Latin-1 a capital sits 0x20 below its small letter, except that 0xF7 is the
            // division sign. The capitals of 0xFF and 0xB5 lie outside Latin-1 and are given
            // directly.
            out += "SS";
        } else if (cp >= 0xE0 && cp <= 0xFE && cp != 0xF7) {
            out += Lumo::Utf8::Encode(cp - 0x20);
        } else if (cp == 0xFF) {
            out += Lumo::Utf8::Encode(0x178);
        } else if (cp == 0xB5) {
            out += Lumo::Utf8::Encode(0x39C);
        } else {
            out += Lumo::Utf8::Encode(cp);
        }
    }
    return out;
}

std::string TextOf(const nlohmann::json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_object()) {
        const auto it = value.find("text");
        if (it != value.end() && it->is_string()) {
            return it->get<std::string>();
        }
    }
    return {};
}

nlohmann::json Get(const nlohmann::json& object, const std::string& key, const nlohmann::json& fallback) {
    if (object.is_object()) {
        if (const auto it = object.find(key); it != object.end()) {
            return *it;
        }
    }
    return fallback;
}

// The result refers into object or to fallback, so a temporary passed for either must not die
// before the result is used.
const nlohmann::json& Member(const nlohmann::json& object, const char* key, const nlohmann::json& fallback) {
    if (object.is_object()) {
        if (const auto it = object.find(key); it != object.end()) {
            return *it;
        }
    }
    return fallback;
}

std::string Hex(const uint8_t* bytes, size_t length) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out(length * 2, '0');
    for (size_t i = 0; i < length; i++) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    return out;
}

// Spaces may stand between pairs but not inside one: "0a 1B" gives 0x0A and 0x1B, while "0 a"
// fails at position 0. An odd digit at the end fails too, because its missing partner counts as
// -1.
Bytes FromHex(const std::string& text) {
    Bytes bytes;
    bytes.reserve(text.size() / 2);
    for (size_t p = 0; p < text.size();) {
        if (text[p] == ' ') {
            p++;
            continue;
        }
        const int high = StringHelper::HexDigitValue(text[p]);
        const int low = p + 1 < text.size() ? StringHelper::HexDigitValue(text[p + 1]) : -1;
        if (high < 0 || low < 0) {
            throw Error("non-hexadecimal number found in fromhex() arg at position " + std::to_string(p));
        }
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
        p += 2;
    }
    return bytes;
}

// A single byte also counts as uniform: one 0x00 becomes "fill:00*1".
std::string RawToJson(const uint8_t* bytes, size_t length) {
    if (length == 0) {
        return {};
    }
    for (size_t i = 1; i < length; i++) {
        if (bytes[i] != bytes[0]) {
            return Hex(bytes, length);
        }
    }
    char fill[48];
    std::snprintf(fill, sizeof fill, "fill:%02x*%zu", bytes[0], length);
    return fill;
}

// Reads both forms that RawToJson writes: "fill:ff*3" gives three 0xFF bytes, and other text is
// read as hex. Empty text gives no bytes.
Bytes RawFromJson(const std::string& text, long long expectedSize) {
    // No blob the model carries is longer than the save image; a longer fill is refused before it is allocated.
    constexpr long long kLongestBlob = 1 << 24;
    const auto sizeError = [expectedSize](long long got) {
        return Error("raw field must be " + std::to_string(expectedSize) + " bytes, got " + std::to_string(got));
    };
    Bytes bytes;
    if (text.size() >= 5 && text.compare(0, 5, "fill:") == 0) {
        const size_t star = text.find('*');
        if (star == std::string::npos) {
            throw Error("bad fill value " + text);
        }
        const long long value = std::stoll(text.substr(5, star - 5), nullptr, 16);
        const long long count = std::stoll(text.substr(star + 1), nullptr, 10);
        const long long length = count < 1 ? 0 : count;
        // Checked before the assign below, so a fill with the wrong count costs no allocation.
        if (expectedSize >= 0 && length != expectedSize) {
            throw sizeError(length);
        }
        if (length > kLongestBlob) {
            throw Error("bad fill value " + text);
        }
        bytes.assign(static_cast<size_t>(length), static_cast<uint8_t>(value & 0xFF));
    } else {
        bytes = FromHex(text);
    }
    if (expectedSize >= 0 && static_cast<long long>(bytes.size()) != expectedSize) {
        throw sizeError(static_cast<long long>(bytes.size()));
    }
    return bytes;
}

// Booleans count as 0 or 1 and floats lose their fraction. Out-of-range values differ by kind: a
// number saturates at the 64-bit limit, while a string goes through ParseInt, which throws.
int64_t PyInt(const nlohmann::json& value) {
    switch (value.type()) {
    case nlohmann::json::value_t::number_integer:
        return value.get<int64_t>();
    case nlohmann::json::value_t::number_unsigned: {
        const uint64_t u = value.get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                              : static_cast<int64_t>(u);
    }
    case nlohmann::json::value_t::string:
        return ParseInt(value.get_ref<const std::string&>(), 10);
    case nlohmann::json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case nlohmann::json::value_t::number_float: {
        const double d = value.get<double>();
        // NaN has to be caught first: it compares false with both limits below and would reach the
        // integer conversion, which is undefined for it.
        if (std::isnan(d)) {
            throw Error("cannot convert float NaN to integer");
        }
        if (std::isinf(d)) {
            throw Error("cannot convert float infinity to integer");
        }
        // Beyond the 64-bit range the value saturates rather than wrapping through an undefined conversion.
        if (d >= 9223372036854775807.0) {
            return std::numeric_limits<int64_t>::max();
        }
        if (d <= -9223372036854775808.0) {
            return std::numeric_limits<int64_t>::min();
        }
        // The value is within range here, and the fraction is cut towards zero: -2.9 gives -2.
        return static_cast<int64_t>(std::trunc(d));
    }
    default:
        throw Error(std::string("int() argument must be a string or a number, not ") + value.type_name());
    }
}

// Works in the order space, sign, prefix, digits, so "-0x10" in base 16 gives -16.
int64_t ParseInt(const std::string& text, int base) {
    const auto fail = [&text]() { return Error("invalid literal for int(): '" + text + "'"); };
    std::string rest = Strip(text);
    bool negative = false;
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
        negative = rest[0] == '-';
        rest.erase(0, 1);
    }
    // Wants at least one character after the prefix and accepts either case. A bare "0x" is
    // therefore not stripped, and its x then fails as a digit.
    const auto prefixed = [&rest](char letter) {
        return rest.size() >= 3 && rest[0] == '0' && (rest[1] == letter || rest[1] == letter - 0x20);
    };
    // In base 16 just 0x is optional: "0b1" has no prefix there and reads as the hex digits 0, b
    // and 1, which is 177. Base 0 takes the base from the prefix and falls back to ten.
    if (base == 16 && prefixed('x')) {
        rest.erase(0, 2);
    } else if (base == 0) {
        base = 10;
        if (prefixed('x')) {
            base = 16;
        } else if (prefixed('o')) {
            base = 8;
        } else if (prefixed('b')) {
            base = 2;
        }
        if (base != 10) {
            rest.erase(0, 2);
        }
    }
    if (rest.empty()) {
        throw fail();
    }
    // Accumulated unsigned with an overflow check: a literal beyond the signed 64-bit range is refused.
    const uint64_t limit = negative ? uint64_t{1} << 63 : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t value = 0;
    for (char c : rest) {
        // Underscores are passed over, so "1_000" reads as 1000.
        if (c == '_') {
            continue;
        }
        const int digit = StringHelper::HexDigitValue(c);
        if (digit < 0 || digit >= base) {
            throw fail();
        }
        const auto b = static_cast<uint64_t>(base);
        const auto d = static_cast<uint64_t>(digit);
        // Tests value * b + d > limit without computing the product, which could wrap. With limit
        // 9223372036854775807 and value 922337203685477580 in base ten, a next digit of 7 passes
        // and 8 fails.
        if (value > (limit - d) / b) {
            throw fail();
        }
        value = value * b + d;
    }
    if (negative) {
        // The magnitude 2^63 has no positive int64_t counterpart to negate, so the minimum is
        // returned directly.
        return value == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(value);
    }
    return static_cast<int64_t>(value);
}

// Stops at 0x50 or after length bytes, so a field without a terminator is read whole. The bytes 80
// A1 50 give "Ab".
std::string DecodeTobik(const uint8_t* bytes, size_t length) {
    const TobikTables& tables = Tables();
    std::string text;
    for (size_t i = 0; i < length && bytes[i] != kTobikEnd; i++) {
        if (bytes[i] == kTobikPlayer) {
            text += "<PLAYER>";
        } else if (!tables.toChr[bytes[i]].empty()) {
            text += tables.toChr[bytes[i]];
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "<%02X>", bytes[i]);
            text += escape;
        }
    }
    return text;
}

namespace {

// The field's bytes for text, or false with the reason in error when one is given. Without an exception: the
// decoder's round-trip check meets a name that does not encode in most damaged saves.
bool EncodeTobikField(const std::string& text, size_t size, uint8_t pad, Bytes& codes, std::string* error) {
    const TobikTables& tables = Tables();
    codes.clear();
    for (const std::string& token : Tokens(text)) {
        std::string key = token;
        // Group names match in either case: "<vp>" becomes <VP> and encodes as 0xE1. Single
        // characters keep their case, since A and a are different bytes.
        if (StartsGroup(token)) {
            for (char& c : key) {
                if (c >= 'a' && c <= 'z') {
                    c = static_cast<char>(c - 0x20);
                }
            }
        }
        if (key == "<PLAYER>") {
            codes.push_back(kTobikPlayer);
            continue;
        }
        if (const auto it = tables.fromChr.find(key); it != tables.fromChr.end()) {
            codes.push_back(it->second);
            continue;
        }
        if (const std::string alias = Alias(key); !alias.empty()) {
            if (const auto it = tables.fromChr.find(alias); it != tables.fromChr.end()) {
                codes.push_back(it->second);
                continue;
            }
        }
        // Names and aliases are tried first; what is left may be a byte given as exactly two hex
        // digits, the form DecodeTobik writes.
        if (StartsGroup(token) && token.size() == 4 && StringHelper::HexDigitValue(token[1]) >= 0 &&
            StringHelper::HexDigitValue(token[2]) >= 0) {
            codes.push_back(GroupByte(token));
            continue;
        }
        // codes may hold a partial result after a false return, so callers must not use it then.
        if (error != nullptr) {
            *error = "character " + Repr(token) + " has no Tobik encoding";
        }
        return false;
    }
    codes.push_back(kTobikEnd);
    if (codes.size() > size) {
        if (error != nullptr) {
            *error = "text " + Repr(text) + " needs " + std::to_string(codes.size()) + " bytes, field has " +
                     std::to_string(size);
        }
        return false;
    }
    codes.resize(size, pad);
    return true;
}

} // namespace

Bytes EncodeTobik(const std::string& text, size_t size, uint8_t pad) {
    Bytes codes;
    std::string error;
    if (!EncodeTobikField(text, size, pad, codes, &error)) {
        throw Error(error);
    }
    return codes;
}

// Passing no error string also skips the work of building the message.
bool TryEncodeTobik(const std::string& text, size_t size, uint8_t pad, Bytes& codes) {
    return EncodeTobikField(text, size, pad, codes, nullptr);
}

// The pad value has no influence on whether the text fits, so 0 will do.
bool TobikEncodable(const std::string& text, size_t size, std::string* error) {
    Bytes codes;
    return EncodeTobikField(text, size, 0, codes, error);
}

std::string DecodeQZX(const uint8_t* bytes, size_t length) {
    std::string text;
    for (size_t i = 0; i < length && bytes[i] != 0x00; i++) {
        // A plain "<" could pair with a later ">" and be read back as a group, so it is written as
        // its own hex group.
        text += bytes[i] == '<' ? std::string("<3C>") : QzxText(bytes[i]);
    }
    return text;
}

// Unlike the Tobik encoder, this one neither folds case nor applies aliases: a group that is not
// in qzxRev must be a hex byte.
Bytes EncodeQZX(const std::string& text, size_t size) {
    const TobikTables& tables = Tables();
    Bytes codes;
    for (const std::string& token : Tokens(text)) {
        if (const auto it = tables.qzxRev.find(token); it != tables.qzxRev.end()) {
            codes.push_back(it->second);
        } else if (!StartsGroup(token)) {
            // A token that is not a group holds a single code point, and up to 255 that number is
            // itself the Latin-1 byte.
            const uint32_t cp = CodePoints(token).front();
            if (cp > 255) {
                throw Error("'latin-1' codec can't encode character " + Repr(token));
            }
            codes.push_back(static_cast<uint8_t>(cp));
        } else {
            codes.push_back(GroupByte(token));
        }
    }
    return Terminate(std::move(codes), 0x00, text, size, 0x00);
}

} // namespace tarvel_save
