#pragma once

// What the string and character literals of a C++ source mean, read as the compiler reads them: escapes decoded
// (simple, octal, \x, \u and \U), adjacent string literals joined, prefixes (u8, u, U, L, R) and raw strings
// honoured, line splices removed. The font build step lists the characters the launcher's texts need with it, and a
// test holds the launcher's fonts to the same reading. Inline, as the UTF-8 codec is: the build step links nothing.
//
// The sources are taken as UTF-8 and the narrow execution character set as UTF-8 (the compiler's default); wchar_t
// is 32 bits wide, as on Linux. A splice inside a raw string is removed rather than kept.

#include "lumo/utils/StringHelper.h"
#include "lumo_box/Utf8.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Lumo::SourceLiterals {

struct Literal {
    // The literal's text as UTF-8; a narrow literal's bytes as they are, even where they are not UTF-8.
    std::string text;
    // The line its first piece starts on, from 1.
    size_t line = 0;
};

struct Reading {
    std::vector<Literal> literals;
    // "line N: what is wrong", one for each literal that could not be read; such a literal is left out.
    std::vector<std::string> errors;
};

namespace Detail {

enum class Encoding : uint8_t { Narrow, Utf16, Utf32 };

inline bool IsIdentifierByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u >= 0x80;
}

inline int HexValue(char c) {
    return StringHelper::HexDigitValue(static_cast<unsigned char>(c));
}

// The source with its line splices (a backslash at a line's end) removed, and the line of each character kept.
struct Spliced {
    std::string text;
    std::vector<size_t> lines;
};

inline Spliced Splice(std::string_view source) {
    Spliced out;
    out.text.reserve(source.size());
    out.lines.reserve(source.size());
    size_t line = 1;
    for (size_t i = 0; i < source.size(); i++) {
        if (source[i] == '\\' && i + 1 < source.size() &&
            (source[i + 1] == '\n' || (source[i + 1] == '\r' && i + 2 < source.size() && source[i + 2] == '\n'))) {
            i += source[i + 1] == '\r' ? 2 : 1;
            line++;
            continue;
        }
        out.text += source[i];
        out.lines.push_back(line);
        if (source[i] == '\n') {
            line++;
        }
    }
    return out;
}

// A literal's code units as it is being read: bytes for a narrow literal, code units of 16 or 32 bits otherwise.
class Units {
public:
    explicit Units(Encoding encoding) : mEncoding(encoding) {}

    bool Narrow() const { return mEncoding == Encoding::Narrow; }

    // A code unit given by an octal or \x escape; false when it does not fit the literal's code unit.
    bool AddUnit(uint64_t value) {
        const uint64_t limit = mEncoding == Encoding::Narrow  ? 0xFF
                               : mEncoding == Encoding::Utf16 ? 0xFFFF
                                                              : 0xFFFFFFFF;
        if (value > limit) {
            return false;
        }
        if (mEncoding == Encoding::Narrow) {
            mBytes += static_cast<char>(value);
        } else {
            mUnits.push_back(static_cast<uint32_t>(value));
        }
        return true;
    }

    // A character: a \u or \U escape, or one from the source.
    void AddCodePoint(uint32_t codePoint) {
        if (mEncoding == Encoding::Narrow) {
            Utf8::Append(mBytes, codePoint);
        } else if (mEncoding == Encoding::Utf16 && codePoint > 0xFFFF) {
            mUnits.push_back(0xD800 + ((codePoint - 0x10000) >> 10));
            mUnits.push_back(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        } else {
            mUnits.push_back(codePoint);
        }
    }

    // A byte of the source, copied as it is into a narrow literal.
    void AddSourceByte(char byte) { mBytes += byte; }

    std::string Text() const {
        if (mEncoding == Encoding::Narrow) {
            return mBytes;
        }
        std::string out;
        for (size_t i = 0; i < mUnits.size(); i++) {
            uint32_t unit = mUnits[i];
            if (mEncoding == Encoding::Utf16 && unit >= 0xD800 && unit <= 0xDBFF && i + 1 < mUnits.size() &&
                mUnits[i + 1] >= 0xDC00 && mUnits[i + 1] <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (mUnits[i + 1] - 0xDC00);
                i++;
            }
            Utf8::Append(out, unit);
        }
        return out;
    }

private:
    Encoding mEncoding;
    std::string mBytes;
    std::vector<uint32_t> mUnits;
};

class Reader {
public:
    explicit Reader(std::string_view source) : mSource(Splice(source)), mText(mSource.text) {}

    Reading Read() {
        bool lineStart = true;
        bool directive = false;
        while (mAt < mText.size()) {
            const char c = mText[mAt];
            if (c == '\n') {
                // A directive ends with its line: its literals join nothing after it.
                if (directive) {
                    Flush();
                    directive = false;
                }
                lineStart = true;
                mAt++;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                mAt++;
                continue;
            }
            if (Next("//")) {
                while (mAt < mText.size() && mText[mAt] != '\n') {
                    mAt++;
                }
                continue;
            }
            if (Next("/*")) {
                const size_t end = mText.find("*/", mAt + 2);
                mAt = end == std::string::npos ? mText.size() : end + 2;
                continue;
            }
            const bool first = lineStart;
            lineStart = false;
            if (c == '#' && first) {
                Flush();
                directive = true;
                SkipHeaderName();
                continue;
            }
            if (c == '"' || c == '\'') {
                ReadLiteral(Encoding::Narrow, false, c);
            } else if (IsIdentifierByte(c) && !(c >= '0' && c <= '9')) {
                ReadIdentifier();
            } else if ((c >= '0' && c <= '9') ||
                       (c == '.' && mAt + 1 < mText.size() && mText[mAt + 1] >= '0' && mText[mAt + 1] <= '9')) {
                SkipNumber();
                Flush();
            } else {
                mAt++;
                Flush();
            }
        }
        Flush();
        return std::move(mReading);
    }

private:
    bool Next(std::string_view text) const { return mText.compare(mAt, text.size(), text) == 0; }

    size_t LineAt(size_t at) const {
        return mSource.lines.empty() ? 1 : mSource.lines[at < mSource.lines.size() ? at : mSource.lines.size() - 1];
    }

    void Flush() {
        if (mPending) {
            mReading.literals.push_back(std::move(mJoined));
            mJoined = {};
            mPending = false;
        }
    }

    void Fail(size_t at, const std::string& what) {
        mReading.errors.push_back("line " + std::to_string(LineAt(at)) + ": " + what);
        mFailed = true;
    }

    // After "#": the file name of an include is no text of the program.
    void SkipHeaderName() {
        size_t at = mAt + 1;
        while (at < mText.size() && (mText[at] == ' ' || mText[at] == '\t')) {
            at++;
        }
        size_t end = at;
        while (end < mText.size() && IsIdentifierByte(mText[end])) {
            end++;
        }
        const std::string_view name(mText.data() + at, end - at);
        if (name == "include" || name == "include_next" || name == "import") {
            while (end < mText.size() && mText[end] != '\n') {
                end++;
            }
        }
        mAt = end;
    }

    // A pp-number, digit separators and exponent signs included.
    void SkipNumber() {
        mAt++;
        while (mAt < mText.size()) {
            const char c = mText[mAt];
            const char before = mText[mAt - 1];
            if (IsIdentifierByte(c) || c == '.') {
                mAt++;
            } else if (c == '\'' && mAt + 1 < mText.size() && IsIdentifierByte(mText[mAt + 1])) {
                mAt += 2;
            } else if ((c == '+' || c == '-') && (before == 'e' || before == 'E' || before == 'p' || before == 'P')) {
                mAt++;
            } else {
                break;
            }
        }
    }

    // An identifier, or the prefix of the literal that follows it at once.
    void ReadIdentifier() {
        const size_t start = mAt;
        while (mAt < mText.size() && IsIdentifierByte(mText[mAt])) {
            mAt++;
        }
        const std::string_view name(mText.data() + start, mAt - start);
        const char quote = mAt < mText.size() ? mText[mAt] : '\0';
        // A literal's user-defined suffix belongs to it: "a"_s "b" still joins.
        const bool suffix = start == mLiteralEnd;
        if (quote == '"' || quote == '\'') {
            const bool raw = quote == '"' && !name.empty() && name.back() == 'R';
            const std::string_view prefix = raw ? name.substr(0, name.size() - 1) : name;
            if (prefix == "u8" || prefix.empty()) {
                ReadLiteral(Encoding::Narrow, raw, quote);
                return;
            }
            if (prefix == "u") {
                ReadLiteral(Encoding::Utf16, raw, quote);
                return;
            }
            if (prefix == "U" || prefix == "L") {
                ReadLiteral(Encoding::Utf32, raw, quote);
                return;
            }
        }
        if (!suffix) {
            Flush();
        }
    }

    // From the opening quote (at mAt) past the closing one; a string joins the strings before it.
    void ReadLiteral(Encoding encoding, bool raw, char quote) {
        const size_t start = mAt;
        mFailed = false;
        Units units(encoding);
        mAt++;
        if (raw) {
            ReadRaw(start, units);
        } else {
            ReadEscaped(start, quote, units);
        }
        mLiteralEnd = mAt;
        if (quote == '\'') {
            Flush();
        }
        if (mFailed) {
            // The whole joined string is in doubt.
            mJoined = {};
            mPending = false;
            return;
        }
        if (!mPending) {
            mJoined.line = LineAt(start);
            mPending = true;
        }
        mJoined.text += units.Text();
        if (quote == '\'') {
            Flush();
        }
    }

    void ReadRaw(size_t start, Units& units) {
        const size_t open = mText.find('(', mAt);
        const size_t lineEnd = mText.find('\n', mAt);
        if (open == std::string::npos || (lineEnd != std::string::npos && open > lineEnd) || open - mAt > 16) {
            Fail(start, "raw string without a delimiter");
            mAt = lineEnd == std::string::npos ? mText.size() : lineEnd;
            return;
        }
        const std::string close = ")" + mText.substr(mAt, open - mAt) + "\"";
        const size_t end = mText.find(close, open + 1);
        if (end == std::string::npos) {
            Fail(start, "raw string not closed");
            mAt = mText.size();
            return;
        }
        for (size_t i = open + 1; i < end;) {
            i += AddSourceCharacter(i, units);
        }
        mAt = end + close.size();
    }

    // One character of the source at `at` into the literal; the bytes it took.
    size_t AddSourceCharacter(size_t at, Units& units) {
        const Utf8::Decoded d = Utf8::Decode(std::string_view(mText).substr(at), Utf8::Policy::Lenient);
        if (units.Narrow()) {
            for (size_t k = 0; k < d.length; k++) {
                units.AddSourceByte(mText[at + k]);
            }
        } else {
            units.AddCodePoint(d.codePoint);
        }
        return d.length;
    }

    void ReadEscaped(size_t start, char quote, Units& units) {
        while (true) {
            if (mAt >= mText.size() || mText[mAt] == '\n') {
                Fail(start, std::string(quote == '"' ? "string" : "character") + " literal not closed on its line");
                return;
            }
            const char c = mText[mAt];
            if (c == quote) {
                mAt++;
                return;
            }
            if (c != '\\') {
                mAt += AddSourceCharacter(mAt, units);
                continue;
            }
            ReadEscape(units);
        }
    }

    void ReadEscape(Units& units) {
        const size_t start = mAt;
        mAt++;
        const char c = mAt < mText.size() ? mText[mAt] : '\0';
        mAt++;
        switch (c) {
        case '\'':
        case '"':
        case '?':
        case '\\':
            units.AddUnit(static_cast<unsigned char>(c));
            return;
        case 'a':
            units.AddUnit(0x07);
            return;
        case 'b':
            units.AddUnit(0x08);
            return;
        case 'f':
            units.AddUnit(0x0C);
            return;
        case 'n':
            units.AddUnit(0x0A);
            return;
        case 'r':
            units.AddUnit(0x0D);
            return;
        case 't':
            units.AddUnit(0x09);
            return;
        case 'v':
            units.AddUnit(0x0B);
            return;
        case 'x': {
            uint64_t value = 0;
            size_t digits = 0;
            bool big = false;
            for (; mAt < mText.size() && HexValue(mText[mAt]) >= 0; mAt++, digits++) {
                value = value << 4 | static_cast<uint64_t>(HexValue(mText[mAt]));
                big = big || value > 0xFFFFFFFF;
            }
            if (digits == 0) {
                Fail(start, "\\x without hex digits");
            } else if (big || !units.AddUnit(value)) {
                Fail(start, "\\x escape " + mText.substr(start, mAt - start) + " out of range for its literal");
            }
            return;
        }
        case 'u':
        case 'U': {
            const size_t want = c == 'u' ? 4 : 8;
            uint32_t value = 0;
            size_t digits = 0;
            for (; digits < want && mAt < mText.size() && HexValue(mText[mAt]) >= 0; mAt++, digits++) {
                value = value << 4 | static_cast<uint32_t>(HexValue(mText[mAt]));
            }
            if (digits < want) {
                Fail(start, std::string("\\") + c + " needs " + std::to_string(want) + " hex digits");
            } else if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
                Fail(start, mText.substr(start, mAt - start) + " names no character");
            } else {
                units.AddCodePoint(value);
            }
            return;
        }
        default:
            break;
        }
        if (c >= '0' && c <= '7') {
            uint64_t value = static_cast<uint64_t>(c - '0');
            for (int more = 0; more < 2 && mAt < mText.size() && mText[mAt] >= '0' && mText[mAt] <= '7'; more++) {
                value = value << 3 | static_cast<uint64_t>(mText[mAt++] - '0');
            }
            if (!units.AddUnit(value)) {
                Fail(start, "octal escape " + mText.substr(start, mAt - start) + " out of range for its literal");
            }
            return;
        }
        Fail(start, "unknown escape \\" + std::string(1, c));
    }

    Spliced mSource;
    const std::string& mText;
    size_t mAt = 0;
    // Where the last literal ended: an identifier right there is its suffix.
    size_t mLiteralEnd = std::string::npos;
    bool mFailed = false;
    // The string being joined from adjacent pieces.
    Literal mJoined;
    bool mPending = false;
    Reading mReading;
};

} // namespace Detail

// Every literal of `source` in order, adjacent string literals joined into one; a character literal is one of its
// own. Comments, include file names and everything outside literals are left out.
inline Reading Read(std::string_view source) {
    return Detail::Reader(source).Read();
}

} // namespace Lumo::SourceLiterals
