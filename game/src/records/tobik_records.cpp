/*
 * Converts creature records, names and species orders between the handheld's byte layout and the
 * game's own form. The box and party conversions share one reader and one writer, and the party
 * variants add the level and five stats behind the 33 box bytes. Names go both ways through the
 * character table and the special word, which start as zeros here and need the game data before a
 * name can convert. Item and disc names are written to the caller's buffer, and the text layer is
 * then told where they came from.
 */
#include "game/records/tobik_data.h"

#include "port/gfx/memmap.h"
#include "port/text/text_format.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

u64 D_8006B570[TOBIK_ITEM_NAME_COUNT] = {};
u16 D_80076FD4_jp[TOBIK_CHARSET_SIZE] = {};
// While this word is 0 the special word plays no part: encoding skips the comparison with it, and
// decoding adds no text for code 0x5D.
u64 D_80076FD0_jp = 0;

namespace {

// Both orders hold 152 bytes, for positions 0 to 151, so the second begins at 399 + 152 = 551.
constexpr s32 kRecordsKanaOrderAt = 399;
constexpr s32 kRecordsAltOrderAt = 551;
constexpr s32 kRecordsOrderEntries = 152;
constexpr size_t kRecordsHandheldNameCodes = 6;
constexpr size_t kRecordsFixedNameCodes = 5;
constexpr size_t kRecordsSpecialWordBytes = 10;
// BattleCrin names and the callers' buffers: 12 bytes of text and the terminator.
constexpr size_t kRecordsUntranscodedTextBytes = 13;
constexpr size_t kRecordsDiscNameBytes = 16;
constexpr s32 kRecordsItemNamed = 7;

// A game-data address word: a host pointer, or a console address that resolves to one.
const char* TobikRecordsResolveText(u64 word) {
    // A word that fits in 32 bits counts as a console address, so a host pointer passes through
    // only when it lies above 0xFFFFFFFF. 0 skips the conversion and ends as null, as does an
    // address whose converted form still fits in 32 bits.
    if (word != 0 && word <= 0xFFFFFFFFu) {
        word = reinterpret_cast<uintptr_t>(Util_ConvertAddrToVirtAddr(static_cast<uintptr_t>(word)));
    }
    return word > 0xFFFFFFFFu ? reinterpret_cast<const char*>(static_cast<uintptr_t>(word)) : nullptr;
}

const char* TobikRecordsSpecialWord() {
    return TobikRecordsResolveText(D_80076FD0_jp);
}

// Clears the creature first, so what the box record does not carry, such as the level and the five
// stats, stays 0 until the party reader or a recalculation fills it.
void TobikRecordsReadBox(BattleCrin* crin, const u8* record) {
    std::memset(crin, 0, sizeof *crin);
    crin->species.id = Species_FromInternalIndex(record[0]);
    crin->species.isRental = 0;
    crin->hp = TobikData_ReadU16BE(record + 1);
    crin->boxLevel = record[3];
    crin->statusCondition = record[4];
    crin->type1 = record[5];
    crin->type2 = record[6];
    crin->catchRate = record[7];
    std::memcpy(crin->moves, record + 8, 4);
    crin->otId = TobikData_ReadU16BE(record + 12);
    crin->exp = TobikData_ReadU24BE(record + 14);
    // Five two-byte values fill bytes 17 to 26, which puts the genes at 27.
    for (size_t i = 0; i < 5; ++i) {
        crin->statExp[i] = TobikData_ReadU16BE(record + 17 + 2 * i);
    }
    crin->genes = TobikData_ReadU16BE(record + 27);
    std::memcpy(crin->mp, record + 29, 4);
}

// Mirrors TobikRecordsReadBox byte for byte, so an offset changed in one must change in the other.
// The level and stats have no place here, and the experience keeps only its low 24 bits.
void TobikRecordsWriteBox(const BattleCrin* crin, u8* record) {
    record[0] = Species_ToInternalIndex(crin->species.id);
    TobikData_WriteU16BE(record + 1, crin->hp);
    record[3] = crin->boxLevel;
    record[4] = crin->statusCondition;
    record[5] = crin->type1;
    record[6] = crin->type2;
    record[7] = crin->catchRate;
    std::memcpy(record + 8, crin->moves, 4);
    TobikData_WriteU16BE(record + 12, crin->otId);
    TobikData_WriteU24BE(record + 14, crin->exp);
    for (size_t i = 0; i < 5; ++i) {
        TobikData_WriteU16BE(record + 17 + 2 * i, crin->statExp[i]);
    }
    TobikData_WriteU16BE(record + 27, crin->genes);
    std::memcpy(record + 29, crin->mp, 4);
}

// Folds the katakana that the handheld's charset draws like hiragana, as both copies do.
void TobikRecordsFoldKana(u8& lead, u8 trail) {
    // Only the lead byte changes, since the trail byte picks the same syllable in both kana rows.
    // Other characters pass unchanged.
    if (lead == 0xA5 && (trail == 0xEA || trail == 0xD8 || trail == 0xD9)) {
        lead = 0xA4;
    }
}

// Untranscodes at most `limit` codes into text of at most kRecordsUntranscodedTextBytes - 1 bytes, whole characters
// only.
void TobikRecordsUntranscode(u8* text, const u8* codes, size_t limit) {
    size_t out = 0;
    const auto put = [&](u8 lead, u8 trail) {
        // Keeps one byte for the terminator: with 10 bytes written, 12 is below 13 and a sixth
        // character fits; with 12 written the next is refused, and the 0 goes to text[12].
        if (out + 2 >= kRecordsUntranscodedTextBytes) {
            return false;
        }
        text[out++] = lead;
        text[out++] = trail;
        return true;
    };
    for (size_t i = 0; i < limit && codes[i] != TOBIK_NAME_TERM; ++i) {
        if (codes[i] == TOBIK_SPECIAL_WORD_CODE) {
            const char* word = TobikRecordsSpecialWord();
            bool fits = true;
            // The word expands by at most five two-byte characters. After one ordinary code it
            // just fits (2 + 10 = 12 bytes); after two, its first four characters are kept and
            // decoding stops.
            for (size_t k = 0; word != nullptr && fits && k + 1 < kRecordsSpecialWordBytes && word[k] != 0; k += 2) {
                fits = put(static_cast<u8>(word[k]), static_cast<u8>(word[k + 1]));
            }
            if (!fits) {
                break;
            }
            continue;
        }
        const u16 entry = D_80076FD4_jp[codes[i]];
        if (!put(static_cast<u8>(entry >> 8), static_cast<u8>(entry))) {
            break;
        }
    }
    text[out] = 0;
}

} // namespace

extern "C" {

u16 TobikData_ReadU16BE(const u8* at) {
    return static_cast<u16>(at[0] << 8 | at[1]);
}

u32 TobikData_ReadU24BE(const u8* at) {
    return static_cast<u32>(at[0]) << 16 | static_cast<u32>(at[1]) << 8 | at[2];
}

void TobikData_WriteU16BE(u8* at, u16 value) {
    at[0] = static_cast<u8>(value >> 8);
    at[1] = static_cast<u8>(value);
}

void TobikData_WriteU24BE(u8* at, u32 value) {
    at[0] = static_cast<u8>(value >> 16);
    at[1] = static_cast<u8>(value >> 8);
    at[2] = static_cast<u8>(value);
}

void Vorplin_FromTobikRecord(BattleCrin* crin, const u8* record) {
    TobikRecordsReadBox(crin, record);
}

// Bytes 0 to 32 are the box record. The level follows at 33 and the stats at 34 to 43, which makes
// the 44 bytes.
void Vorplin_FromTobikRecordExt(BattleCrin* crin, const u8* record) {
    TobikRecordsReadBox(crin, record);
    crin->level = record[33];
    // This order is the record's stat order, and Vorplin_ToTobikRecordExt must list the same one.
    u16* const stats[] = {&crin->maxHp, &crin->attack, &crin->defense, &crin->speed, &crin->special};
    for (size_t i = 0; i < 5; ++i) {
        *stats[i] = TobikData_ReadU16BE(record + 34 + 2 * i);
    }
}

void Vorplin_ToTobikRecord(const BattleCrin* crin, u8* record) {
    TobikRecordsWriteBox(crin, record);
}

void Vorplin_ToTobikRecordExt(const BattleCrin* crin, u8* record) {
    TobikRecordsWriteBox(crin, record);
    record[33] = crin->level;
    const u16 stats[] = {crin->maxHp, crin->attack, crin->defense, crin->speed, crin->special};
    for (size_t i = 0; i < 5; ++i) {
        TobikData_WriteU16BE(record + 34 + 2 * i, stats[i]);
    }
}

// A translated name order comes first. Its 0 means that it does not apply or has no such position,
// and the kana table then answers.
u8 Species_GetKanaOrderEntry(s32 position) {
    const u8 translated = CatalonNameOrder_Entry(position);
    if (translated != 0) {
        return translated;
    }
    return position >= 0 && position < kRecordsOrderEntries ? D_8006B8C4[kRecordsKanaOrderAt + position] : 0;
}

u8 Species_GetAltOrderEntry(s32 position) {
    return position >= 0 && position < kRecordsOrderEntries ? D_8006B8C4[kRecordsAltOrderAt + position] : 0;
}

void Text_TranscodeName(u8* codes, const char* text) {
    const char* word = TobikRecordsSpecialWord();
    // The whole text must equal the word to become the single code 0x5D. The test for an empty
    // word keeps an empty name from matching it.
    if (word != nullptr && word[0] != 0 && std::strcmp(text, word) == 0) {
        codes[0] = TOBIK_SPECIAL_WORD_CODE;
        codes[1] = TOBIK_NAME_TERM;
        return;
    }
    size_t out = 0;
    for (size_t i = 0; text[i] != 0 && text[i + 1] != 0; i += 2) {
        const u8 lead = static_cast<u8>(text[i]);
        const u8 trail = static_cast<u8>(text[i + 1]);
        // This pair has a fixed code and skips the table search.
        if (lead == 0xA1 && trail == 0xA1) {
            codes[out++] = 0x7F;
            continue;
        }
        const u16 code = static_cast<u16>(lead << 8 | trail);
        // The lowest matching code wins where the table holds a character twice. With no match
        // nothing is written, so the name gets shorter.
        for (size_t c = 0; c < TOBIK_CHARSET_SIZE; ++c) {
            if (D_80076FD4_jp[c] == code) {
                codes[out++] = static_cast<u8>(c);
                break;
            }
        }
    }
    codes[out] = TOBIK_NAME_TERM;
}

u8* Text_UntranscodeName(u8* text, const u8* codes) {
    TobikRecordsUntranscode(text, codes, kRecordsHandheldNameCodes);
    return text;
}

// Puts a terminator behind the five codes in a local copy, so the shared decoder stops there and
// the byte after the caller's field is never read.
void Text_UntranscodeFixedName(u8* text, const u8* codes) {
    u8 field[kRecordsHandheldNameCodes];
    std::memcpy(field, codes, kRecordsFixedNameCodes);
    field[kRecordsFixedNameCodes] = TOBIK_NAME_TERM;
    TobikRecordsUntranscode(text, field, kRecordsHandheldNameCodes);
}

void Text_CopyString(char* dst, const char* src) {
    size_t n = 0;
    for (; src[n] != 0 && src[n + 1] != 0; n += 2) {
        u8 lead = static_cast<u8>(src[n]);
        const u8 trail = static_cast<u8>(src[n + 1]);
        TobikRecordsFoldKana(lead, trail);
        dst[n] = static_cast<char>(lead);
        dst[n + 1] = src[n + 1];
    }
    // A last byte without a partner is copied as it is, so text of odd length keeps its end.
    if (src[n] != 0) {
        dst[n] = src[n];
        ++n;
    }
    dst[n] = 0;
    Port_Text_NoteCopy(dst, src);
}

void Text_NoteFormattedDisc(char* dst, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(dst, kRecordsDiscNameBytes, format, args);
    va_end(args);
    // The first use of the argument list leaves it spent, so it is started again before the text
    // layer reads the same arguments.
    va_start(args, format);
    Port_Text_NoteFormatted(dst, format, args);
    va_end(args);
}

void Text_GetDiscName(s32 item, char* dst) {
    // Items 196 to 200 become F discs 01 to 05, and 201 to 254 become T discs 01 to 54. Each name
    // takes 11 bytes and the terminator, within the 16 of the field.
    if (item >= 196 && item <= 200) {
        Text_NoteFormattedDisc(dst, "F\xA5\xC7\xA5\xA3\xA5\xB9\xA5\xAF%02d", item - 195);
        return;
    }
    if (item >= 201 && item <= 254) {
        Text_NoteFormattedDisc(dst, "T\xA5\xC7\xA5\xA3\xA5\xB9\xA5\xAF%02d", item - 200);
        return;
    }
    // A number that is neither a disc nor 1 to 83 takes the name of item 7; item 0 does, for
    // example.
    const s32 named = item >= 1 && item <= 83 ? item : kRecordsItemNamed;
    const char* name = TobikRecordsResolveText(D_8006B570[named - 1]);
    // Item names are short; a longer text would overrun the caller's field, so it is cut at a whole character.
    char bounded[kRecordsDiscNameBytes] = {};
    if (name != nullptr) {
        size_t n = 0;
        // Stops at 14 bytes at most, and the zero-filled buffer supplies the terminator.
        while (n + 2 < kRecordsDiscNameBytes && name[n] != 0 && name[n + 1] != 0) {
            n += 2;
        }
        std::memcpy(bounded, name, n);
    }
    Text_CopyString(dst, bounded);
    // Text_CopyString has just reported the local buffer as the source. This second note names the
    // table's own text, which outlives the call.
    if (name != nullptr) {
        Port_Text_NoteCopy(dst, name);
    }
}

void TobikData_UnusedStub(void) {}

} // extern "C"
