#ifndef GAME_TOBIK_DATA_H
#define GAME_TOBIK_DATA_H

/* Creature tables of the battle image that the handheld link and the model code share, the species names taken
 * from them, and the handheld game's formulas for a creature's level, experience and stats. */

#include "game/records/battle_crin.h"
#include "liblumo/libhexos/ultratypes.h"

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

/* The species' name in console text, at most 12 bytes and a 0, katakana look-alikes folded to hiragana; an empty
 * text for a species without a record or name. */
void Text_CopySpeciesName(char* out, s32 species);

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
static_assert(sizeof(SpeciesInfo) == SPECIES_RECORD_SIZE);
static_assert(offsetof(SpeciesInfo, name) == 8 && offsetof(SpeciesInfo, cupEligibilityFlags) == 24);
static_assert(offsetof(SpeciesInfo, nicknameHueMin) == 28 && offsetof(SpeciesInfo, unk_14) == 32);
#endif

#endif
