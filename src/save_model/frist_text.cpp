/*
 * Converts Japanese text between the save's one-byte codes, UTF-8 and romaji. DecodeJp and
 * EncodeJpField share one table, built on first use, for both directions; bytes without a
 * character become escapes such as <00>, which encoding turns back into the byte. KanaToRomaji and
 * RomajiToKana share one syllable list, with small letters for hiragana and capitals for katakana,
 * and leave those escapes alone. Text typed in romaji has to pass through RomajiToKana before it
 * is encoded, because the character table has no ASCII letters.
 */
#include "save_model/frist_text.h"

#include "lumo/utils/StringHelper.h"
#include "lumo_box/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <utility>
#include <vector>

namespace tarvel_save {
namespace {

// UTF-8 to code points, leniently: a lead byte's following bytes are taken without a check.
std::vector<uint32_t> Cps(const std::string& text) {
    return Lumo::Utf8::CodePoints(text, Lumo::Utf8::Policy::SaveLenient);
}

// One code point to UTF-8.
std::string U8(uint32_t cp) {
    return Lumo::Utf8::Encode(cp);
}

constexpr uint8_t kEnd = 0x50;
constexpr uint32_t kHiraganaFirst = 0x3041;
constexpr uint32_t kHiraganaLast = 0x3096;
constexpr uint32_t kKatakanaFirst = 0x30A1;
constexpr uint32_t kKatakanaLast = 0x30F6;
// か is 0x304B and カ is 0x30AB; the same distance holds for the whole of both ranges.
constexpr uint32_t kKatakanaShift = 0x60;
// Lies outside both kana ranges, so ー is no kana to IsKana: ScriptAround looks past it and LookUp
// never takes it as part of a syllable.
constexpr uint32_t kLongMark = 0x30FC;

bool IsHiragana(uint32_t cp) {
    return cp >= kHiraganaFirst && cp <= kHiraganaLast;
}

bool IsKatakana(uint32_t cp) {
    return cp >= kKatakanaFirst && cp <= kKatakanaLast;
}

bool IsKana(uint32_t cp) {
    return IsHiragana(cp) || IsKatakana(cp);
}

uint32_t ToHiragana(uint32_t cp) {
    return IsKatakana(cp) ? cp - kKatakanaShift : cp;
}

// The four letters that the character set holds once, under their hiragana code.
bool IsShared(uint32_t cp) {
    return cp == 0x3078 || cp == 0x3079 || cp == 0x307A || cp == 0x308A;
}

// Both directions of the character set. A 0 in toCp marks a code without a character, a -1 in
// fromCp a character without a code.
struct Charset {
    std::array<uint32_t, 256> toCp{};
    std::vector<int16_t> fromCp = std::vector<int16_t>(0x10000, -1); // every character of the set is in the BMP

    int Byte(uint32_t cp) const { return cp < fromCp.size() ? fromCp[cp] : -1; }
};

const Charset& TheCharset() {
    static const Charset charset = [] {
        Charset c;
        // Each row starts at the given code and its characters take the codes that follow: in the
        // last row ォ is 0xF4, ０ is 0xF6 and ９ is 0xFF, so one more character there would run past
        // the table. kEnd has no character.
        const std::pair<uint8_t, const char*> rows[] = {
            {0x05, "ガギグゲゴザジズゼゾダヂヅデド"},
            {0x19, "バビブボ"},
            {0x26, "がぎぐげござじずぜぞだぢづでど"},
            {0x3A, "ばびぶべぼ"},
            {0x40, "パピプポぱぴぷぺぽ"},
            {0x60, "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮぃぅＱＲＳＴＵＶぁぇぉＺ"},
            {0x7F, "\u3000"},
            {0x80,
             "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフホマミムメモヤユヨラルレロワヲンッャュョィ"},
            {0xB1, "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれろわをんっゃゅ"
                   "ょー。．？！、ァゥェ"},
            {0xEF, "\u2642"},
            {0xF4, "ォ\u2640０１２３４５６７８９"},
        };
        for (const auto& [first, characters] : rows) {
            size_t at = first;
            for (uint32_t cp : Cps(characters)) {
                c.toCp[at++] = cp;
            }
        }
        for (size_t b = 0; b < 256; b++) {
            if (c.toCp[b] != 0) {
                c.fromCp.at(c.toCp[b]) = static_cast<int16_t>(b);
            }
        }
        // The katakana look-alikes share the hiragana codes; the ASCII space is the ideographic one.
        for (uint32_t shared : {0x3078u, 0x3079u, 0x307Au, 0x308Au}) {
            // ヘ (0x30D8) gets the code of へ, 0xCD, so both spellings encode to the same byte;
            // DecodeJp picks the script again from the neighbours.
            c.fromCp.at(shared + kKatakanaShift) = c.fromCp.at(shared);
        }
        c.fromCp.at(' ') = 0x7F;
        return c;
    }();
    return charset;
}

using Syllable = std::pair<const char*, const char*>; // romaji, kana

// Each romaji and each kana occurs once, so the list can be read both ways: じ is ji, ぢ is dji. ん
// is left out because both converters treat n themselves. A spelling of more than four letters
// would not be found, as RomajiToKana looks at four bytes at most.
const std::vector<Syllable>& Syllables() {
    static const std::vector<Syllable> syllables = {
        {"kya", "きゃ"}, {"kyu", "きゅ"}, {"kyo", "きょ"}, {"sha", "しゃ"}, {"shu", "しゅ"}, {"sho", "しょ"},
        {"she", "しぇ"}, {"cha", "ちゃ"}, {"chu", "ちゅ"}, {"cho", "ちょ"}, {"che", "ちぇ"}, {"nya", "にゃ"},
        {"nyu", "にゅ"}, {"nyo", "にょ"}, {"hya", "ひゃ"}, {"hyu", "ひゅ"}, {"hyo", "ひょ"}, {"mya", "みゃ"},
        {"myu", "みゅ"}, {"myo", "みょ"}, {"rya", "りゃ"}, {"ryu", "りゅ"}, {"ryo", "りょ"}, {"gya", "ぎゃ"},
        {"gyu", "ぎゅ"}, {"gyo", "ぎょ"}, {"ja", "じゃ"},  {"ju", "じゅ"},  {"jo", "じょ"},  {"je", "じぇ"},
        {"bya", "びゃ"}, {"byu", "びゅ"}, {"byo", "びょ"}, {"pya", "ぴゃ"}, {"pyu", "ぴゅ"}, {"pyo", "ぴょ"},
        {"fa", "ふぁ"},  {"fi", "ふぃ"},  {"fe", "ふぇ"},  {"fo", "ふぉ"},  {"ti", "てぃ"},  {"di", "でぃ"},
        {"tu", "とぅ"},  {"du", "どぅ"},  {"wi", "うぃ"},  {"we", "うぇ"},  {"shi", "し"},   {"chi", "ち"},
        {"tsu", "つ"},   {"dji", "ぢ"},   {"dzu", "づ"},   {"ka", "か"},    {"ki", "き"},    {"ku", "く"},
        {"ke", "け"},    {"ko", "こ"},    {"sa", "さ"},    {"su", "す"},    {"se", "せ"},    {"so", "そ"},
        {"ta", "た"},    {"te", "て"},    {"to", "と"},    {"na", "な"},    {"ni", "に"},    {"nu", "ぬ"},
        {"ne", "ね"},    {"no", "の"},    {"ha", "は"},    {"hi", "ひ"},    {"fu", "ふ"},    {"he", "へ"},
        {"ho", "ほ"},    {"ma", "ま"},    {"mi", "み"},    {"mu", "む"},    {"me", "め"},    {"mo", "も"},
        {"ya", "や"},    {"yu", "ゆ"},    {"yo", "よ"},    {"ra", "ら"},    {"ri", "り"},    {"ru", "る"},
        {"re", "れ"},    {"ro", "ろ"},    {"wa", "わ"},    {"wo", "を"},    {"ga", "が"},    {"gi", "ぎ"},
        {"gu", "ぐ"},    {"ge", "げ"},    {"go", "ご"},    {"za", "ざ"},    {"ji", "じ"},    {"zu", "ず"},
        {"ze", "ぜ"},    {"zo", "ぞ"},    {"da", "だ"},    {"de", "で"},    {"do", "ど"},    {"ba", "ば"},
        {"bi", "び"},    {"bu", "ぶ"},    {"be", "べ"},    {"bo", "ぼ"},    {"pa", "ぱ"},    {"pi", "ぴ"},
        {"pu", "ぷ"},    {"pe", "ぺ"},    {"po", "ぽ"},    {"a", "あ"},     {"i", "い"},     {"u", "う"},
        {"e", "え"},     {"o", "お"},     {"xa", "ぁ"},    {"xi", "ぃ"},    {"xu", "ぅ"},    {"xe", "ぇ"},
        {"xo", "ぉ"},    {"xya", "ゃ"},   {"xyu", "ゅ"},   {"xyo", "ょ"},   {"xtsu", "っ"},
    };
    return syllables;
}

// Hiragana text -> its romaji.
const std::map<std::string, std::string>& RomajiOfKana() {
    static const std::map<std::string, std::string> table = [] {
        std::map<std::string, std::string> t;
        for (const auto& [romaji, kana] : Syllables()) {
            t.emplace(kana, romaji);
        }
        return t;
    }();
    return table;
}

// ASCII characters and their Japanese forms.
const std::vector<std::pair<uint32_t, uint32_t>>& Wide() {
    // Read in both directions: EncodeJpField widens, KanaToRomaji narrows. The full stop is 。
    // here, which is why ． needs the form {.} in romaji.
    static const std::vector<std::pair<uint32_t, uint32_t>> wide = {
        {'?', 0xFF1F}, {'!', 0xFF01}, {'.', 0x3002}, {',', 0x3001}, {' ', 0x3000}};
    return wide;
}

// Looks left (step -1) or right (+1) from position j for the nearest character that decides the script of a shared
// letter: 1 katakana, -1 hiragana, 0 nothing decided.
int ScriptAround(const std::vector<uint32_t>& cps, size_t j, int step) {
    // The index is signed so that a step left from 0 gives -1 and ends the loop. Shared letters,
    // ー, digits and codes without a character are passed over.
    for (auto k = static_cast<std::ptrdiff_t>(j) + step; k >= 0 && k < static_cast<std::ptrdiff_t>(cps.size());
         k += step) {
        const uint32_t cp = cps[static_cast<size_t>(k)];
        if (IsKatakana(cp)) {
            return 1;
        }
        if (IsHiragana(cp) && !IsShared(cp)) {
            return -1;
        }
    }
    return 0;
}

// The text is empty and used is 0 when nothing was found; used counts code points, not bytes.
struct Romaji {
    std::string text;
    size_t used = 0;
};

// The syllable at position j: two kana, then one.
Romaji LookUp(const std::vector<uint32_t>& cps, size_t j) {
    const auto& table = RomajiOfKana();
    // Two come first so that きゃ is read as kya and not as ki followed by xya.
    for (size_t length : {size_t{2}, size_t{1}}) {
        if (j + length > cps.size()) {
            continue;
        }
        std::string kana;
        bool allKana = true;
        for (size_t k = j; k < j + length; k++) {
            allKana = allKana && IsKana(cps[k]);
            kana += U8(ToHiragana(cps[k]));
        }
        if (!allKana) {
            continue;
        }
        if (const auto it = table.find(kana); it != table.end()) {
            return {it->second, length};
        }
    }
    return {};
}

std::string UpperAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 0x20);
        }
    }
    return text;
}

bool IsVowel(char c) {
    return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o';
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string ToKatakana(const std::string& hiragana) {
    std::string out;
    for (uint32_t cp : Cps(hiragana)) {
        out += U8(IsHiragana(cp) ? cp + kKatakanaShift : cp);
    }
    return out;
}

} // namespace

std::string DecodeJp(const uint8_t* bytes, size_t length) {
    const Charset& charset = TheCharset();
    // Every creature has two names decoded and encoded again: sized once, not grown a code at a time.
    std::vector<uint32_t> cps;
    cps.reserve(length);
    for (size_t i = 0; i < length && bytes[i] != kEnd; i++) {
        cps.push_back(charset.toCp[bytes[i]]);
    }
    for (size_t j = 0; j < cps.size(); j++) {
        // A katakana on either side is enough: 0x9C 0xD8 becomes ホリ, while 0xB1 0xD8 stays あり.
        // When no neighbour decides, as in ぺりー (0x47 0xD8 0xE3), the letters stay hiragana.
        if (IsShared(cps[j]) && (ScriptAround(cps, j, -1) == 1 || ScriptAround(cps, j, +1) == 1)) {
            cps[j] += kKatakanaShift;
        }
    }
    std::string text;
    // Four bytes per code are enough: an escape is four characters long and every character of the
    // set takes at most three bytes.
    text.reserve(4 * cps.size());
    for (size_t j = 0; j < cps.size(); j++) {
        if (cps[j] == 0) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "<%02X>", bytes[j]); // cps[j] came from bytes[j]
            text += escape;
        } else {
            Lumo::Utf8::Append(text, cps[j]);
        }
    }
    return text;
}

namespace {

// The field's bytes for text, or false with the reason in error when one is given. Without an exception: the
// decoder's round-trip check meets a name that does not encode in most damaged records.
bool EncodeJpField(const std::string& text, size_t size, uint8_t pad, Bytes& codes, std::string* error) {
    const Charset& charset = TheCharset();
    const std::vector<uint32_t> cps = Cps(text);
    // The codes are appended, so the vector must be empty on entry; the extra place is for the end
    // mark.
    codes.reserve(std::max(size, cps.size() + 1));
    for (size_t i = 0; i < cps.size(); i++) {
        uint32_t cp = cps[i];
        // An escape that is not understood, or has no closing bracket, falls through and is
        // refused as '<', which the set lacks.
        if (cp == '<') {
            size_t close = i + 1;
            while (close < cps.size() && cps[close] != '>') {
                close++;
            }
            if (close < cps.size()) {
                const size_t inner = close - i - 1;
                if (inner == 2 && StringHelper::HexDigitValue(cps[i + 1]) >= 0 &&
                    StringHelper::HexDigitValue(cps[i + 2]) >= 0) {
                    // For <7F>, 7 shifted up four bits and joined with 15 gives 0x7F. Any byte can
                    // be written this way, which is how codes without a character survive decoding
                    // and encoding.
                    codes.push_back(static_cast<uint8_t>(StringHelper::HexDigitValue(cps[i + 1]) << 4 |
                                                         StringHelper::HexDigitValue(cps[i + 2])));
                    i = close;
                    continue;
                }
                if (inner == 1 && (cps[i + 1] == 'M' || cps[i + 1] == 'm')) {
                    codes.push_back(0xEF);
                    i = close;
                    continue;
                }
                if (inner == 1 && (cps[i + 1] == 'F' || cps[i + 1] == 'f')) {
                    codes.push_back(0xF5);
                    i = close;
                    continue;
                }
            }
        }
        if (cp >= '0' && cp <= '9') {
            // '7' (0x37) becomes ７ (0xFF17), whose code is 0xFD.
            cp += 0xFEE0;
        }
        for (const auto& [ascii, japanese] : Wide()) {
            if (cp == ascii) {
                cp = japanese;
                break;
            }
        }
        if (cp == '-') {
            cp = kLongMark;
        }
        const int code = charset.Byte(cp);
        if (code < 0) {
            if (error != nullptr) {
                *error = "'" + U8(cp) + "' is not in the Japanese Tobik character set";
            }
            return false;
        }
        codes.push_back(static_cast<uint8_t>(code));
    }
    // Added before the length is judged, so a field of size 6 takes five characters.
    codes.push_back(kEnd);
    if (codes.size() > size) {
        if (error != nullptr) {
            *error = "'" + text + "' is too long: " + std::to_string(size - 1) + " characters at most";
        }
        return false;
    }
    // The codes already fit, so this only lengthens them: アイ in a field of 6 with pad 0 becomes 80
    // 81 50 00 00 00.
    codes.resize(size, pad);
    return true;
}

} // namespace

// Throws Error with the reason when a character has no code or the text is too long; TryEncodeJp
// answers false in the same cases, and its codes are then partial and not a field.
Bytes EncodeJp(const std::string& text, size_t size, uint8_t pad) {
    Bytes codes;
    std::string error;
    if (!EncodeJpField(text, size, pad, codes, &error)) {
        throw Error(error);
    }
    return codes;
}

bool TryEncodeJp(const std::string& text, size_t size, uint8_t pad, Bytes& codes) {
    codes.clear();
    return EncodeJpField(text, size, pad, codes, nullptr);
}

std::string KanaToRomaji(const std::string& text) {
    const std::vector<uint32_t> cps = Cps(text);
    std::string out;
    for (size_t i = 0; i < cps.size();) {
        const uint32_t ch = cps[i];
        const bool hasNext = i + 1 < cps.size();
        Romaji found;
        if (ch == 0x3093 || ch == 0x30F3) { // ん, ン
            found = {"n", 1};
            if (hasNext) {
                const Romaji next = LookUp(cps, i + 1);
                // こんや becomes kon'ya: without the apostrophe RomajiToKana would read konya as こにゃ.
                if (!next.text.empty() && std::string("nyaiueo").find(next.text[0]) != std::string::npos) {
                    found.text = "n'";
                }
            }
        } else if ((ch == 0x3063 || ch == 0x30C3) && hasNext) { // っ, ッ
            const Romaji next = LookUp(cps, i + 1);
            // がっこ becomes gakko: the next syllable's first letter is doubled and both are used up
            // together. Before a vowel or something that is no syllable there is nothing to
            // double, so っ is written xtsu.
            if (!next.text.empty() && !IsVowel(next.text[0])) {
                found = {next.text.substr(0, 1) + next.text, 1 + next.used};
            } else {
                found = {"xtsu", 1};
            }
        } else {
            found = LookUp(cps, i);
        }
        if (!found.text.empty()) {
            // The first character's script sets the case of the whole syllable, so キャ is KYA.
            out += IsKatakana(ch) ? UpperAscii(found.text) : found.text;
            i += found.used;
            continue;
        }
        if (ch == kLongMark) {
            out += "-";
        } else if (ch >= 0xFF10 && ch <= 0xFF19) {
            out += static_cast<char>('0' + (ch - 0xFF10));
        } else if (ch >= 0xFF21 && ch <= 0xFF3A) {
            // Ａ becomes {A}, since a bare A would be read back as ア.
            out += std::string("{") + static_cast<char>('A' + (ch - 0xFF21)) + "}";
        } else if (ch == 0xFF0E) {
            out += "{.}";
        } else {
            // A character without an ASCII form is copied as it is, one code point at a time,
            // which also carries escapes over unchanged.
            std::string plain = U8(ch);
            for (const auto& [ascii, japanese] : Wide()) {
                if (ch == japanese) {
                    plain = std::string(1, static_cast<char>(ascii));
                    break;
                }
            }
            out += plain;
        }
        i++;
    }
    return out;
}

// Works on bytes from left to right; each branch that goes on uses up at least one byte, so the
// loop ends. Romaji that cannot be read throws Error and yields no partial text.
std::string RomajiToKana(const std::string& text) {
    std::string out;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if (byte >= 0x80) {
            // The lead byte gives the length, 3 for 0xE3; it is cut to what is left so that a
            // broken sequence at the end stays inside the text.
            const size_t length = byte >= 0xC0 && byte <= 0xDF ? 2 : byte >= 0xE0 && byte <= 0xEF ? 3 : 4;
            const size_t take = std::min(length, n - i);
            out.append(text, i, take);
            i += take;
            continue;
        }
        const char c = text[i];
        if (c == '-') {
            out += U8(kLongMark);
            i++;
            continue;
        }
        // Small letters are accepted too, so {a} is Ａ. A brace without its partner two places on
        // is copied as it stands.
        if (c == '{' && i + 2 < n && text[i + 2] == '}') {
            char letter = text[i + 1];
            if (letter >= 'a' && letter <= 'z') {
                letter = static_cast<char>(letter - 0x20);
            }
            if (letter >= 'A' && letter <= 'Z') {
                out += U8(0xFF21 + static_cast<uint32_t>(letter - 'A'));
            } else if (letter == '.') {
                out += U8(0xFF0E);
            } else {
                throw Error(std::string("{") + text[i + 1] + "} is not a full-width letter");
            }
            i += 3;
            continue;
        }
        if (c == '<') {
            const size_t close = text.find('>', i + 1);
            if (close != std::string::npos) {
                // Copied whole, since the letters in an escape such as <AB> would otherwise be
                // read as romaji.
                out.append(text, i, close - i + 1);
                i = close + 1;
                continue;
            }
        }
        // Digits and punctuation stay ASCII here; EncodeJpField widens the digits and the
        // characters listed in Wide.
        if (!IsAsciiLetter(c)) {
            out += c;
            i++;
            continue;
        }
        // The first letter alone decides the script: Ka is カ, kA is か.
        const bool katakana = c >= 'A' && c <= 'Z';
        std::string s = text.substr(i, 4);
        for (char& k : s) {
            if (k >= 'A' && k <= 'Z') {
                k = static_cast<char>(k + 0x20);
            }
        }
        // An n stands alone at the end of the text or before anything but a vowel or y: konya is
        // こにゃ, while kon'ya and kanna are こんや and かんな.
        if (s[0] == 'n' && (s.size() == 1 || s[1] == '\'' || !IsAsciiLetter(s[1]) ||
                            std::string("aiueoy").find(s[1]) == std::string::npos)) {
            out += katakana ? "ン" : "ん";
            i += s.size() > 1 && s[1] == '\'' ? 2 : 1;
            continue;
        }
        // kko gives っ and leaves ko for the next round. Only equal letters count, so maccha is
        // read and matcha is refused.
        if (s.size() > 1 && s[1] == s[0] && !IsVowel(s[0])) { // s[0] is not n here: that case ended above
            out += katakana ? "ッ" : "っ";
            i++;
            continue;
        }
        bool matched = false;
        // The window is shortened from the right until it equals a spelling: kana fails at 4 and
        // kan at 3, then ka matches and uses two bytes.
        for (size_t length = std::min<size_t>(4, s.size()); length >= 1 && !matched; length--) {
            for (const auto& [romaji, kana] : Syllables()) {
                if (s.compare(0, length, romaji) == 0 && std::char_traits<char>::length(romaji) == length) {
                    out += katakana ? ToKatakana(kana) : std::string(kana);
                    i += length;
                    matched = true;
                    break;
                }
            }
        }
        if (!matched) {
            throw Error("cannot read \"" + text.substr(i) +
                        "\" as romaji (capitals: katakana, small letters: hiragana)");
        }
    }
    return out;
}

} // namespace tarvel_save
