/*
 * Maps item ids from the decks to usage codes, gathers the rows that have one into a sorted list,
 * and works out which reasons bar each row for a given creature. LabPCList_BuildUsableItemList
 * fills the entries, LabPCList_UpdateItemUsability then sets their flags, and one of three apply
 * functions changes the creature. Entries point straight into the deck's rows, so consuming an
 * item edits the deck itself. The apply functions expect an entry whose flags are 0, as they do
 * not repeat all the checks.
 */
#include "game/modes/creature_list/item_use.h"

#include "game/modes/creature_list/creature_list.h"
#include "game/modes/lab_lists/lab_lists.h"
#include "game/modes/lab_terminal/crin_status.h"
#include "game/modes/services/link_calls.h"
#include "game/records/battle_data.h"
#include "game/records/tobik_data.h"
#include "port/text/text_format.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>

namespace LabItemUse {

constexpr s32 kVitaminFirst = 35;
constexpr s32 kLevelCandyId = 40;
constexpr s32 kMoveBoostId = 79;
constexpr s32 kFDiscFirst = 196;
constexpr s32 kFDiscLast = 200;
constexpr s32 kTDiscFirst = 201;
constexpr s32 kTDiscLast = 250;
constexpr s32 kTeachIndexCount = 55;
constexpr s32 kLearnsetBytes = 7;
constexpr s32 kFirstUnknownMove = 166;
constexpr u16 kStatExpCap = 25600;
constexpr u16 kVitaminStep = 2560;
// A move's MP byte keeps its boost count in the top two bits and the MP left in the low six, so a
// value from 0xC0 up means three boosts.
constexpr u8 kBoostsFull = 0xC0;
constexpr u8 kBoostUnit = 0x40;
constexpr u8 kMpMask = 0x3F;
constexpr s32 kSpecialEdition = 7;
constexpr s32 kDeckBag = 0x23;
constexpr s32 kDeckTobikItems = 0x22;

// The special edition teaches some species other discs than their species record says.
struct SpecialLearnset {
    s32 species;
    u8 bits[kLearnsetBytes];
};
constexpr SpecialLearnset kSpecialLearnsets[] = {
    {6, {0xb5, 0x43, 0x4f, 0xce, 0xe3, 0x08, 0x2e}},   {12, {0x2a, 0x43, 0x38, 0xf0, 0x43, 0x28, 0x42}},
    {48, {0x20, 0x03, 0x38, 0xd0, 0x03, 0x28, 0x42}},  {49, {0x2a, 0x43, 0x38, 0xf0, 0x43, 0x28, 0x42}},
    {50, {0xa0, 0x03, 0x08, 0xce, 0x02, 0x88, 0x06}},  {51, {0xa0, 0x43, 0x08, 0xce, 0x02, 0x88, 0x06}},
    {141, {0xb6, 0x7f, 0x0d, 0xc0, 0x83, 0x08, 0x16}}, {150, {0xb1, 0x7f, 0xaf, 0xf1, 0xaf, 0x38, 0x63}},
    {151, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x7f}},
};

bool ValidSpecies(s32 species) {
    return species >= 1 && species <= SPECIES_COUNT;
}

bool KnownMoveId(s32 move) {
    return move >= 1 && move < kFirstUnknownMove;
}

bool IsDisc(s32 kind) {
    return kind >= LAB_USE_T_DISC;
}

u16* StatField(BattleCrin& crin, s32 stat) {
    switch (stat) {
    case VORPLIN_STAT_HP:
        return &crin.maxHp;
    case VORPLIN_STAT_ATTACK:
        return &crin.attack;
    case VORPLIN_STAT_DEFENSE:
        return &crin.defense;
    case VORPLIN_STAT_SPEED:
        return &crin.speed;
    default:
        return &crin.special;
    }
}

bool CanTakeMoveBoost(const BattleCrin& crin, s32 slot) {
    return KnownMoveId(crin.moves[slot]) && crin.mp[slot] < kBoostsFull;
}

s32 Usability(const LabUsableItem& item, const BattleCrin& crin) {
    const s32 kind = item.kind;
    if (IsDisc(kind)) {
        const s32 teach = LabPCList_GetTeachIndex(kind);
        const s32 move = Move_GetIdFromTableIndex(teach);
        s32 flags = 0;
        for (const u8 known : crin.moves) {
            // An empty slot holds 0 and must not match a disc whose move id comes out as 0.
            if (known != 0 && known == move) {
                flags |= LAB_USE_MOVE_KNOWN;
            }
        }
        // A disc whose move the game data leaves unknown is never taught: its move has no record to read.
        if (!KnownMoveId(move) || LabPCList_CanLearnMoveByLevelUp(crin.species.id, teach) == 0) {
            flags |= LAB_USE_CANNOT_LEARN;
        }
        return flags;
    }
    // Kinds 0 to 4 double as indices into statExp; this bound keeps Level Candy's 5 from being
    // used as one.
    if (kind < LAB_USE_LEVEL_CANDY) {
        return crin.statExp[kind] >= kStatExpCap ? LAB_USE_STAT_EXP_FULL : 0;
    }
    if (kind == LAB_USE_LEVEL_CANDY) {
        return crin.level >= VORPLIN_MAX_LEVEL ? LAB_USE_LEVEL_MAX : 0;
    }
    for (s32 slot = 0; slot < 4; slot++) {
        if (CanTakeMoveBoost(crin, slot)) {
            return 0;
        }
    }
    return LAB_USE_NO_BOOSTABLE_MOVE;
}

void MarkChanged(LabPCEntry* entry) {
    if (entry->box != nullptr) {
        entry->box->changed = 1;
    }
}

// Names start at index 0 and move ids at 1, so id 1 reads moveNames[0]. Callers must allow for
// null.
const char* MoveNameOf(s32 move) {
    const LabCrinStatusArt& art = gLabCrinStatusArt;
    const s32 index = move - 1;
    if (art.moveNames == nullptr || index < 0 || index >= art.moveCount) {
        return nullptr;
    }
    return art.moveNames[index];
}

} // namespace LabItemUse

extern "C" {

s32 LabPCList_IsVitaminItemId(s32 id) {
    return id >= LabItemUse::kVitaminFirst && id <= LabItemUse::kLevelCandyId ? id - LabItemUse::kVitaminFirst : 0;
}

s32 LabPCList_IsMoveBoostItemId(s32 id) {
    return id == LabItemUse::kMoveBoostId ? LAB_USE_MOVE_BOOST : 0;
}

s32 LabPCList_IsDiscItemId(s32 id) {
    using namespace LabItemUse;
    // T discs have the higher item ids but the lower codes: 201 becomes 100, while 196 becomes
    // 200. Sorting by code puts T discs first.
    if (id >= kTDiscFirst && id <= kTDiscLast) {
        return id - 101;
    }
    return id >= kFDiscFirst && id <= kFDiscLast ? id + 4 : 0;
}

s32 LabPCList_ClassifyItem(s32 id) {
    using namespace LabItemUse;
    // Vitamin A gives 0 like any unusable id, so the ranges decide, not the codes.
    if (id >= kVitaminFirst && id <= kLevelCandyId) {
        return LabPCList_IsVitaminItemId(id);
    }
    if (id == kMoveBoostId) {
        return LabPCList_IsMoveBoostItemId(id);
    }
    const s32 disc = LabPCList_IsDiscItemId(id);
    return disc != 0 ? disc : -1;
}

// Code 203 gives 50 + 203 - 200 = 53. The -1 for other kinds is refused by the range check in
// LabPCList_CanLearnMoveForGame.
s32 LabPCList_GetTeachIndex(s32 kind) {
    if (kind >= LAB_USE_F_DISC && kind < LAB_USE_F_DISC + 5) {
        return 50 + kind - LAB_USE_F_DISC;
    }
    if (kind >= LAB_USE_T_DISC && kind < LAB_USE_T_DISC + 50) {
        return kind - LAB_USE_T_DISC;
    }
    return -1;
}

s32 LabPCList_CompareUsableItems(void* a, void* b) {
    const LabUsableItem* x = static_cast<const LabUsableItem*>(a);
    const LabUsableItem* y = static_cast<const LabUsableItem*>(b);
    if (x->kind != y->kind) {
        return x->kind - y->kind;
    }
    if (x->deckOrder != y->deckOrder) {
        return x->deckOrder - y->deckOrder;
    }
    // Rows of one item in one deck keep their deck order: the sort is not stable.
    return x->row < y->row ? -1 : (x->row > y->row ? 1 : 0);
}

// The entries array needs room for list->capacity elements and must outlive the list, which stores
// only pointers to them.
void LabPCList_BuildUsableItemList(PointerList* list, LabUsableItem* entries, LabItemDeck* decks, s32 deckCount) {
    using namespace LabItemUse;
    list->count = 0;
    s32 n = 0;
    for (s32 d = 0; d < deckCount; d++) {
        LabItemDeck& deck = decks[d];
        if (deck.present == 0 || deck.items.rows == nullptr) {
            continue;
        }
        const s32 rows = std::min(deck.items.count, deck.items.capacity);
        for (s32 r = 0; r < rows; r++) {
            u8* row = deck.items.rows + r * deck.items.rowSize;
            const s32 kind = LabPCList_ClassifyItem(row[0]);
            if (kind < 0) {
                continue;
            }
            if (n >= list->capacity) {
                SPDLOG_WARN("Creature list: more usable items than the list's {} rows; the rest are left out",
                            list->capacity);
                d = deckCount;
                break;
            }
            const s32 order = deck.deckKind == kDeckBag ? 0 : (deck.deckKind == kDeckTobikItems ? 1 : 2);
            entries[n] = {row, &deck, kind, order, 0};
            list->items[n] = &entries[n];
            n++;
        }
    }
    list->count = n;
    PointerList_Sort(list, LabPCList_CompareUsableItems);
}

s32 LabPCList_CanLearnMoveForGame(s32 species, s32 teachIndex, s32 game) {
    using namespace LabItemUse;
    if (!ValidSpecies(species) || teachIndex < 0 || teachIndex >= kTeachIndexCount) {
        return 0;
    }
    const u8* bits = gSpeciesData[species - 1].discLearnset;
    if (game == kSpecialEdition) {
        // Only species in the table are overridden; the rest keep their record's bits even in the
        // special edition.
        for (const SpecialLearnset& special : kSpecialLearnsets) {
            if (special.species == species) {
                bits = special.bits;
            }
        }
    }
    // Teach index 0 is the lowest bit of the first byte. Index 53 is read from byte 6, bit 5.
    return (bits[teachIndex / 8] >> (teachIndex % 8)) & 1;
}

s32 LabPCList_CanLearnMoveByLevelUp(s32 species, s32 teachIndex) {
    const s32 port = LabPCList_GetPort();
    const s32 game = port >= 0 ? LinkService_Calls()->tobikGetPortGame(port) : -1;
    return LabPCList_CanLearnMoveForGame(species, teachIndex, game);
}

void LabPCList_UpdateItemUsability(PointerList* list, const LabPCEntry* crin) {
    for (s32 i = 0; i < list->count; i++) {
        LabUsableItem* item = static_cast<LabUsableItem*>(list->items[i]);
        item->flags = crin != nullptr ? LabItemUse::Usability(*item, crin->crin) : LAB_USE_REASONS;
    }
}

// Lowers a quantity above 1, otherwise removes the row. A removal sets item->row to null, and
// other entries of the same deck still hold addresses taken before it, so the list has to be
// gathered again before they are used.
void LabPCList_ConsumeUsedItem(LabUsableItem* item) {
    LabItemDeck* deck = item->deck;
    if (deck == nullptr || item->row == nullptr) {
        return;
    }
    const s32 row = static_cast<s32>((item->row - deck->items.rows) / deck->items.rowSize);
    if (LabItem_IsQuantitylessItemForOperation(item->row[0]) == 0 && item->row[1] > 1) {
        item->row[1]--;
    } else if (row >= 0 && row < deck->items.count) {
        ByteMatrix_RemoveRow(&deck->items, row);
        item->row = nullptr;
    }
    deck->dirty = 1;
}

void LabPCList_ApplyVitaminItem(LabPCEntry* entry, LabUsableItem* item, LabItemResult* result) {
    using namespace LabItemUse;
    BattleCrin& crin = entry->crin;
    // The name is read before the item is consumed, since that can clear item->row. The title
    // lives in a shared buffer, so the next use of an item overwrites the text of an earlier
    // result.
    Text_GetDiscName(item->row != nullptr ? item->row[0] : 0, gLabPCListState.itemUseResultTitle);
    result->title = gLabPCListState.itemUseResultTitle;
    result->kind = 0;
    if (item->kind < LAB_USE_LEVEL_CANDY) {
        const s32 stat = item->kind + 1;
        u16* field = StatField(crin, stat);
        result->left.number = *field;
        // Stat experience of 24000 becomes 26560 and is cut to 25600. For a usable item the old
        // value is below the cap, so the sum cannot overflow 16 bits.
        const u16 exp = static_cast<u16>(crin.statExp[item->kind] + kVitaminStep);
        crin.statExp[item->kind] = std::min(exp, kStatExpCap);
        *field = Vorplin_CalcStat(stat, crin.species.id, crin.statExp[item->kind], crin.level, crin.genes);
        result->right.number = *field;
    } else {
        const u16 oldMaxHp = crin.maxHp;
        result->left.number = crin.level;
        // The level is not set here: experience moves to the next level's threshold, and the level
        // is read back after Vorplin_RecalcStats.
        crin.exp = Vorplin_ExpForLevel(crin.species.id, std::min<s32>(crin.level + 1, VORPLIN_MAX_LEVEL));
        Vorplin_RecalcStats(&crin);
        // Current HP rises by as much as maximum HP: 20 of 50 becomes 23 of 53.
        crin.hp = static_cast<u16>(crin.hp + static_cast<u16>(crin.maxHp - oldMaxHp));
        result->right.number = crin.level;
    }
    LabPCList_ConsumeUsedItem(item);
    MarkChanged(entry);
}

void LabPCList_ApplyMoveBoostItem(LabPCEntry* entry, LabUsableItem* item, s32 slot, LabItemResult* result) {
    using namespace LabItemUse;
    BattleCrin& crin = entry->crin;
    // A refusal leaves creature, item and result untouched. The slot range is tested first because
    // CanTakeMoveBoost indexes with it.
    if (slot < 0 || slot >= 4 || !CanTakeMoveBoost(crin, slot)) {
        SPDLOG_WARN("Creature list: Move Boost refused for move slot {}", slot);
        return;
    }
    const s32 move = crin.moves[slot];
    const char* head = MoveNameOf(move);
    const char* tail = gLabItemUseData.boostSuffix;
    std::snprintf(gLabPCListState.itemUseResultTitle, sizeof gLabPCListState.itemUseResultTitle, "%s%s",
                  head != nullptr ? head : "", tail != nullptr ? tail : "");
    Port_Text_NoteJoined(gLabPCListState.itemUseResultTitle, head != nullptr ? head : "", tail != nullptr ? tail : "");
    result->title = gLabPCListState.itemUseResultTitle;
    result->kind = 0;
    const s32 base = gMoveData[move - 1].mp;
    // The step stops at 7 so that three boosts fit in six bits: base 40 gives 40 + 21 = 61,
    // whereas steps of 8 would give 64.
    const s32 step = base > 34 ? 7 : base / 5;
    const s32 ups = crin.mp[slot] >> 6;
    // Both numbers are maximum MP, not MP left: base 15 with one boost shows 18 and 21.
    result->left.number = base + ups * step;
    result->right.number = base + (ups + 1) * step;
    // The MP left may not carry into the Move Boost count: a damaged record's MP stops at the field's top.
    const s32 mpLeft = std::min<s32>((crin.mp[slot] & kMpMask) + step, kMpMask);
    // With base 15, a byte of 0x4A (one boost, 10 left) becomes 0x8D (two boosts, 13 left). The
    // old count was at most 2, so the new one fits its two bits.
    crin.mp[slot] = static_cast<u8>(((ups + 1) << 6) | mpLeft);
    LabPCList_ConsumeUsedItem(item);
    MarkChanged(entry);
}

// The learnset is not looked at again here, so item->flags must have been clear. Whatever the slot
// held is overwritten.
void LabPCList_TeachDiscMove(LabPCEntry* entry, LabUsableItem* item, s32 slot) {
    using namespace LabItemUse;
    const s32 move = Move_GetIdFromTableIndex(LabPCList_GetTeachIndex(item->kind));
    if (slot < 0 || slot >= 4 || !KnownMoveId(move)) {
        SPDLOG_WARN("Creature list: disc move {} not taught into slot {}", move, slot);
        return;
    }
    BattleCrin& crin = entry->crin;
    crin.moves[slot] = static_cast<u8>(move);
    // The top two bits stay clear, so boosts of the replaced move do not pass to the new one.
    crin.mp[slot] = static_cast<u8>(gMoveData[move - 1].mp & kMpMask);
    const s32 id = item->row != nullptr ? item->row[0] : 0;
    // F disc ids 196 to 200 lie below this bound and are kept; so is an entry without a row, whose
    // id reads 0.
    if (id >= kTDiscFirst) {
        LabPCList_ConsumeUsedItem(item);
    }
    MarkChanged(entry);
}

void LabPCList_UnusedStub2(void) {}

} // extern "C"
