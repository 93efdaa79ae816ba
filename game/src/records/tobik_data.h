#ifndef GAME_TOBIK_DATA_H
#define GAME_TOBIK_DATA_H

/* Creature tables of the battle image that the handheld link and the model code share, the species names taken
 * from them, and the handheld game's formulas for a creature's level, experience and stats. */

#include "game/records/battle_crin.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SPECIES_RECORD_SIZE 48
#define SPECIES_RECORD_COUNT 151

/* Per-species records (game data), species 1 first: the address of the species' name (console text) in the 8
 * bytes at 8, the hue range of nickname colour variants as s16 at 28 (low) and 30 (high). */
extern u8 D_80064C5C[SPECIES_RECORD_COUNT][SPECIES_RECORD_SIZE];

/* The same records, typed. The three texts are address words: a host pointer, or a console address to resolve. */
typedef struct SpeciesInfo {
    u8 catalonNumber;
    u8 unk_01;      /* the icon pose's animation frame */
    s16 modelScale; /* percent */
    u8 pad04[4];
    u64 name;
    u64 category;
    u8 cupEligibilityFlags; /* SPECIES_ELIGIBLE_* */
    u8 heightTenths;
    s16 weightTenths;
    s16 nicknameHueMin;
    s16 nicknameHueMax;
    u32 unk_14; /* packed model offset */
    u8 pad24[4];
    u64 description;
} SpeciesInfo;

enum { SPECIES_ELIGIBLE_LV50 = 0x01, SPECIES_ELIGIBLE_LV1_30 = 0x02 };

/* Species n at n - 1: a view of D_80064C5C, not a table of its own. */
extern SpeciesInfo* const gSpeciesInfoTable;

#define TOBIK_INDEX_TABLE_SIZE 1056

/* Index tables of the handheld game (game data): the move each teaching item teaches (bytes 0-54), the internal
 * species index of each catalogue number 0-151 (from byte 55), the catalogue number of each internal index 0-191
 * (from byte 207), two species orders (from 399 and 551), the healing centres' map numbers (from 716) and the
 * cartridge swap watcher's per-port state (728-731). */
extern u8 D_8006B8C4[TOBIK_INDEX_TABLE_SIZE];

/* Catalogue number of internal species index 0-191, internal index of catalogue number 0-151; 0 for an argument
 * outside its table. */
u8 Species_FromInternalIndex(s32 index);
u8 Species_ToInternalIndex(s32 number);

/* The move that teaching index `index` teaches. The battle's legality check asks for 0 to 63, past the 55
 * teaching items, as the game does; those bytes are the next table's. */
u8 Move_GetIdFromTableIndex(s32 index);

/* The console text an address word of a species record points at (a host pointer or a console address to resolve);
 * null for an empty word. */
const char* SpeciesInfo_Text(u64 word);

/* The species' name in console text, at most 12 bytes and a 0, katakana look-alikes folded to hiragana; an empty
 * text for a species without a record or name. */
void Text_CopySpeciesName(char* out, s32 species);

/* ---- Handheld game data ---- */
#define TOBIK_ITEM_NAME_COUNT 84
#define TOBIK_CHARSET_SIZE 256

/* Item names (game data): address words of the console texts of items 1-84. */
extern u64 D_8006B570[TOBIK_ITEM_NAME_COUNT];
/* The console-text code (high byte first) of each Japanese handheld code (game data); the Western view extends it. */
extern u16 D_80076FD4_jp[TOBIK_CHARSET_SIZE];
/* Address word of the special word (console text, five characters) that handheld code 0x5D stands for. */
extern u64 D_80076FD0_jp;

/* ---- Big-endian fields of the handheld records ---- */
u16 TobikData_ReadU16BE(const u8* at);
u32 TobikData_ReadU24BE(const u8* at);
void TobikData_WriteU16BE(u8* at, u16 value);
void TobikData_WriteU24BE(u8* at, u32 value);

#define TOBIK_RECORD_SIZE 33
#define TOBIK_RECORD_EXT_SIZE 44

/* The 33-byte box record and the 44-byte party record to and from a creature; the species byte is the handheld's
 * internal index. */
void Vorplin_FromTobikRecord(BattleCrin* crin, const u8* record);
void Vorplin_FromTobikRecordExt(BattleCrin* crin, const u8* record);
void Vorplin_ToTobikRecord(const BattleCrin* crin, u8* record);
void Vorplin_ToTobikRecordExt(const BattleCrin* crin, u8* record);

/* The species at 1-based `position` of the species sorted by translated name (a name without translation sorts as
 * empty, equal names in number order); 0 for the game's own text, Japanese, with the name-order option off, or for a
 * position outside 1-151. Built once per language. */
u8 CatalonNameOrder_Entry(s32 position);
/* 1 when the name order stands in for the kana order: a translated language and the option on. */
s32 CatalonNameOrder_Active(void);

/* Species orders for the encyclopedia, 1-based positions: the name order of the text language, else the kana order;
 * the second order. 0 outside the table. */
u8 Species_GetKanaOrderEntry(s32 position);
u8 Species_GetAltOrderEntry(s32 position);

/* ---- Names in the handheld's Japanese codes ---- */
#define TOBIK_NAME_TERM 0x50
#define TOBIK_SPECIAL_WORD_CODE 0x5D

/* Console text to handheld codes, ended by 0x50; a code the table lacks is dropped. The caller keeps the text to the
 * field (at most 5 characters for a 6-byte field). */
void Text_TranscodeName(u8* codes, const char* text);
/* At most 6 handheld codes (or up to 0x50) to console text ended by 0; `text` holds at least 13 bytes, and a name
 * that would not fit is cut at a whole character. Returns text. */
u8* Text_UntranscodeName(u8* text, const u8* codes);
/* The same for a 5-code field: only the first 5 codes count. */
void Text_UntranscodeFixedName(u8* text, const u8* codes);
/* Copies console text, folding look-alike katakana to hiragana, and tells the text layer where the copy came from. */
void Text_CopyString(char* dst, const char* src);
/* The name of handheld item `item` (console text; dst holds at least 16 bytes). */
void Text_GetDiscName(s32 item, char* dst);
/* Formats a disc name and tells the text layer its format and number. */
void Text_NoteFormattedDisc(char* dst, const char* format, ...);
void TobikData_UnusedStub(void);

/* ---- Formulas ----
 * Stats are numbered 1 HP, 2 attack, 3 defense, 4 speed, 5 special. A species outside 1-151 has base stats 0 and
 * growth code 0, as has a growth code above 5. */
enum { VORPLIN_STAT_HP = 1, VORPLIN_STAT_ATTACK, VORPLIN_STAT_DEFENSE, VORPLIN_STAT_SPEED, VORPLIN_STAT_SPECIAL };

#define VORPLIN_MAX_LEVEL 100
#define VORPLIN_STAT_CAP 999
#define VORPLIN_NO_STAT_EXP 0xFFFF

/* 0-15; the HP gene is made of the lowest bits of the other four. 0 for another stat number. */
u8 Vorplin_GetGene(s32 stat, u16 genes);
/* The smallest root r >= 1 with r * r >= value, 255 past 254 * 254. */
u8 Vorplin_StatExpSqrt(u16 value);
/* At most 999. */
u16 Vorplin_CalcStat(s32 stat, s32 species, u16 statExp, s32 level, u16 genes);
/* Unsigned 32-bit, as stored creatures were made with: growth codes 1 to 3 wrap below 0 at level 1. */
u32 Vorplin_ExpForLevel(s32 species, s32 level);
/* 1-100. */
s32 Vorplin_LevelFromExp(s32 species, u32 exp);
/* The first s of 3, 5, 7, ... 0xFFFF whose stat exceeds `target`, less 2; 0xFFFF when none does. */
u16 Vorplin_StatExpForTarget(s32 stat, s32 species, u16 target, s32 level, u16 genes);
/* The level from the experience, then the five stats. */
void Vorplin_RecalcStats(BattleCrin* crin);
/* Recalculated, healed, status cleared, and each move's MP filled with its Move Boosts (at most 63). */
void Vorplin_PrepareBattleCrin(BattleCrin* crin);

#ifdef __cplusplus
}

namespace CatalonNameOrder {
// The name order is built again at the next ask, as after start-up.
void Reset();
// The collation the order sorts with (Port_Collate's contract); null for the text system's own.
using CollateFunc = int (*)(const char* a, const char* b, int language);
void SetCollation(CollateFunc collate);
} // namespace CatalonNameOrder

static_assert(sizeof(SpeciesInfo) == SPECIES_RECORD_SIZE);
static_assert(offsetof(SpeciesInfo, name) == 8 && offsetof(SpeciesInfo, cupEligibilityFlags) == 24);
static_assert(offsetof(SpeciesInfo, nicknameHueMin) == 28 && offsetof(SpeciesInfo, unk_14) == 32);
#endif

#endif
