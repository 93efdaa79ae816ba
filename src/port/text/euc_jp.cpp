/*
 * Turns EUC-JP text into UTF-8 and cuts UTF-8 text to a byte limit without splitting a character.
 * EucToUtf8 first asks for a ready western name; failing that, it walks the bytes, copying ASCII
 * and passing two-byte pairs through MapPair.
 */
#include "port/text/euc_jp.h"

#include "lumo/utils/ByteOrder.h"
#include "lumo_box/Utf8.h"
#include "port/tobik_save_convert/tobik_save_convert.h"

namespace Port::Text {
namespace {

struct SymbolPair {
    uint16_t euc;
    uint32_t cp;
};

constexpr SymbolPair kSymbols[] = {
    {0xA1A1, 0x0020}, {0xA1A2, 0x3001}, {0xA1A3, 0x3002}, {0xA1A4, ','}, {0xA1A5, '.'}, {0xA1A6, 0x30FB},
    {0xA1A7, ':'},    {0xA1AA, '!'},    {0xA1BC, 0x30FC}, {0xA1BD, '-'}, {0xA1BF, '/'}, {0xA1C7, 0x0027},
    {0xA1CA, '('},    {0xA1CB, ')'},    {0xA1DC, '+'},    {0xA1DD, '-'}, {0xA1E1, '='}, {0xA1E3, '<'},
    {0xA1E4, '>'},    {0xA1E9, 0x2642}, {0xA1EA, 0x2640}, {0xA1F3, '%'}, {0xA1F4, '#'}, {0xA1F5, '&'},
    {0xA1F6, '*'},    {0xA1F7, 0x0040},
};

uint32_t MapPair(uint16_t euc) {
    // Here and in the next two ranges the codes differ from Unicode by a constant: 0xA3C1 - 0xA380
    // is 0x41, and 0xA4A2 - 0x7460 is 0x3042.
    if (euc >= 0xA3B0 && euc <= 0xA3FA) {
        return euc - 0xA380u;
    }
    if (euc >= 0xA4A1 && euc <= 0xA4F3) {
        return euc - 0x7460u;
    }
    if (euc >= 0xA5A1 && euc <= 0xA5F6) {
        return euc - 0x7500u;
    }
    for (const SymbolPair& pair : kSymbols) {
        if (pair.euc == euc) {
            return pair.cp;
        }
    }
    return '?';
}

} // namespace

std::string EucToUtf8(const char* s) {
    if (const char* western = Port_TobikWesternDisplayName(s)) {
        return western;
    }
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p != 0; p++) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
            continue;
        }
        // A lead byte with nothing after it ends the loop; stepping over it as a pair would skip
        // the terminator.
        if (p[1] == 0) {
            out += '?';
            break;
        }
        Lumo::Utf8::Append(out, MapPair(Lumo::LoadBe16(p)));
        p++;
    }
    return out;
}

size_t Utf8Prefix(std::string_view text, size_t max) {
    if (text.size() <= max) {
        return text.size();
    }
    size_t n = max;
    // text[n] is the first byte dropped. For 61 C3 A9 and max 2 it is A9, so n steps back to 1.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) {
        n--;
    }
    return n;
}

} // namespace Port::Text
