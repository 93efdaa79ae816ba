/*
 * Decides whether a chosen team may enter and which entry screen state comes next.
 * FreeBattle_CheckEntryRules looks for a repeated species, then for flagged slots, then, under the
 * Lv 50 rules, for a trio light enough, and stops at the first problem; the screen runs it again
 * after the player has dealt with that one. Findings travel as slot flags on the working team and
 * as cell flags for the menus, which the helpers set and clear. FreeBattle_ClaimIconSlot stands
 * apart and shares out icon slots by key.
 */
#include "game/modes/free_battle/free_battle.h"

namespace {

bool FbEntryRuleUsable(const TeamCrinSlot& slot) {
    return (slot.flags & TEAM_SLOT_UNUSABLE) == 0;
}

// Levels 50, 50 and 55 make 155 and pass; 51, 52 and 53 make 156 and are too much.
constexpr s32 kFbEntryRuleLevelSumLimit = 155;

} // namespace

extern "C" {

// Reports one group per call. For usable slots with species A B A C A B it flags slots 0, 2 and 4,
// stores 0 in index and returns 3; the B pair is left for a later call. Without a repeat it
// returns 0 and does not write index.
s32 FreeBattle_CountDuplicateSpecies(TeamCrinSlot* slots, s32* index) {
    for (s32 i = 0; i < TEAM_SLOT_COUNT - 1; i++) {
        if (!FbEntryRuleUsable(slots[i])) {
            continue;
        }
        s32 marked = 0;
        for (s32 j = i + 1; j < TEAM_SLOT_COUNT; j++) {
            if (FbEntryRuleUsable(slots[j]) && slots[j].crin.species.id == slots[i].crin.species.id) {
                slots[j].flags |= TEAM_SLOT_DUPLICATE_GROUP;
                marked++;
            }
        }
        if (marked > 0) {
            slots[i].flags |= TEAM_SLOT_DUPLICATE_GROUP;
            *index = i;
            return marked + 1;
        }
    }
    return 0;
}

// Dissolves the flagged group: one slot stays and the others become left out. keep must lie in the
// group, or the whole group is left out; FbEntryScrOnDuplicates accepts only such a slot.
void FreeBattle_KeepChosenDuplicate(TeamCrinSlot* slots, s32 keep) {
    for (s32 i = 0; i < TEAM_SLOT_COUNT; i++) {
        if ((slots[i].flags & TEAM_SLOT_DUPLICATE_GROUP) == 0) {
            continue;
        }
        slots[i].flags &= ~TEAM_SLOT_DUPLICATE_GROUP;
        if (i != keep) {
            slots[i].flags |= TEAM_SLOT_LEFT_OUT;
        }
    }
}

s32 FreeBattle_FindFlaggedSlot(const TeamCrinSlot* slots, s32* count) {
    s32 first = -1;
    *count = 0;
    for (s32 i = 0; i < TEAM_SLOT_COUNT; i++) {
        if (slots[i].flags != 0) {
            (*count)++;
            first = first < 0 ? i : first;
        }
    }
    return first;
}

// All twenty trios: the order select may pick any three, so a team is refused only when no trio is light enough.
s32 FreeBattle_AllTriosOverLevelLimit(const TeamCrinSlot* slots) {
    // Levels are read without a look at the slot flags. FreeBattle_CheckEntryRules gets this far
    // only once no slot is flagged.
    for (s32 a = 0; a < TEAM_SLOT_COUNT; a++) {
        for (s32 b = a + 1; b < TEAM_SLOT_COUNT; b++) {
            for (s32 c = b + 1; c < TEAM_SLOT_COUNT; c++) {
                if (slots[a].crin.level + slots[b].crin.level + slots[c].crin.level <= kFbEntryRuleLevelSumLimit) {
                    return 0;
                }
            }
        }
    }
    return 1;
}

void FreeBattle_MarkIneligibleSlots(const TeamCrinSlot* slots, u16* cellFlags) {
    for (s32 i = 0; i < TEAM_SLOT_COUNT; i++) {
        if ((slots[i].flags & TEAM_SLOT_EMPTY) == 0 &&
            (slots[i].flags & (TEAM_SLOT_NOT_LV50 | TEAM_SLOT_NOT_LV1_30 | TEAM_SLOT_BAD_SPECIES)) != 0) {
            cellFlags[i] |= ENTRY_CELL_INELIGIBLE;
        }
    }
}

void FreeBattle_MarkSlotsToReplace(const TeamCrinSlot* slots, u16* cellFlags) {
    for (s32 i = 0; i < TEAM_SLOT_COUNT; i++) {
        // Testing both bits at once demands left out and not empty, as an empty cell has no crin
        // to mark.
        if ((slots[i].flags & (TEAM_SLOT_LEFT_OUT | TEAM_SLOT_EMPTY)) == TEAM_SLOT_LEFT_OUT) {
            cellFlags[i] |= ENTRY_CELL_LEFT_OUT;
        }
    }
}

void FreeBattle_DisableNonDuplicateRows(const TeamCrinSlot* slots, u16* cellFlags) {
    for (s32 i = 0; i < TEAM_SLOT_COUNT; i++) {
        if ((slots[i].flags & TEAM_SLOT_DUPLICATE_GROUP) == 0) {
            cellFlags[i] |= ENTRY_CELL_DISABLED;
        }
    }
}

void FreeBattle_EnableNonDuplicateRows(const TeamCrinSlot* slots, u16* cellFlags) {
    for (s32 i = 0; i < TEAM_SLOT_COUNT; i++) {
        if ((slots[i].flags & TEAM_SLOT_DUPLICATE_GROUP) == 0) {
            cellFlags[i] &= static_cast<u16>(~ENTRY_CELL_DISABLED);
        }
    }
}

s32 FreeBattle_CheckEntryRules(FreeBattleEntryCheck* check) {
    check->replacing = 0;
    if (check->ruleCategory == FREE_BATTLE_RULES_FREE) {
        return ENTRY_STATE_CONFIRM;
    }
    TeamCrinSlot* slots = check->team->slots;
    s32 first = 0;
    const s32 group = FreeBattle_CountDuplicateSpecies(slots, &first);
    if (group > 0) {
        check->warningValue = group;
        check->slotCursor = first;
        FreeBattle_DisableNonDuplicateRows(slots, check->slotCellFlags);
        return ENTRY_STATE_DUPLICATES;
    }
    s32 flagged = 0;
    const s32 slot = FreeBattle_FindFlaggedSlot(slots, &flagged);
    if (slot >= 0) {
        // Tells the rental state that a flagged slot must be filled, so B there leads to the team
        // list and not to the slot choice.
        check->replacing = 1;
        check->slotCursor = slot;
        // A team built from rentals goes straight to the rental list.
        if ((check->teamFlags & FREE_BATTLE_ENTRY_BUILT) != 0) {
            return ENTRY_STATE_RENTALS;
        }
        check->warningValue = flagged;
        return ENTRY_STATE_SHORTAGE;
    }
    if (check->ruleCategory == FREE_BATTLE_RULES_LV50 && FreeBattle_AllTriosOverLevelLimit(slots) != 0) {
        // Once the player has accepted the level-sum warning it is not shown again for this team;
        // the slot choice comes back until some trio fits.
        return (check->teamFlags & FREE_BATTLE_ENTRY_LEVEL_SUM_ACCEPTED) != 0 ? ENTRY_STATE_PICK_SLOT
                                                                              : ENTRY_STATE_LEVEL_SUM;
    }
    return ENTRY_STATE_CONFIRM;
}

void FreeBattle_RentSelectedCrin(FreeBattleEntryCheck* check, const BattleCrin* rental, s32 listCursor, s32* iconKeys) {
    const s32 slot = check->slotCursor;
    if (slot < 0 || slot >= TEAM_SLOT_COUNT) {
        return;
    }
    check->teamChanged = 1;
    check->teamFlags |= FREE_BATTLE_ENTRY_BUILT;
    check->team->slots[slot].crin = *rental;
    check->team->slots[slot].flags = 0;
    check->slotCellFlags[slot] = 0;
    // No cell has the key -1, so the next claim is stale and the new crin gets rendered. Slot 2 of
    // list row 5 is entry (2 + 30) % 24 = 8, the one FreeBattle_ClaimIconSlot finds for it.
    iconKeys[(slot + listCursor * TEAM_SLOT_COUNT) % 24] = -1;
}

void FreeBattle_MarkPickedRentals(const BattleCrin* rentals, u16* rentalFlags, s32 count, const TeamCrinSlot* slots,
                                  s32 exceptSpecies) {
    for (s32 r = 0; r < count; r++) {
        rentalFlags[r] = 0;
    }
    for (s32 i = 0; i < TEAM_SLOT_COUNT; i++) {
        const s32 species = slots[i].crin.species.id;
        // Flagged slots are due for replacement, so their species stay free. exceptSpecies does
        // the same for the slot being swapped by choice.
        if (slots[i].flags != 0 || species == exceptSpecies) {
            continue;
        }
        for (s32 r = 0; r < count; r++) {
            if (rentals[r].species.id == species) {
                rentalFlags[r] |= ENTRY_CELL_DISABLED | ENTRY_CELL_IN_TEAM;
            }
        }
    }
}

// Keys that differ by a multiple of count share a slot: with base 0 and count 24, keys 2 and 26
// both use slot 2, and each claim makes the other stale. count must not be 0, which
// FreeBattle_DrawCrinCell tests beforehand.
s32 FreeBattle_ClaimIconSlot(const FreeBattleIconArgs* args, s32 index, s32* stale) {
    const s32 key = index + args->start;
    const s32 slot = args->base + key % args->count;
    *stale = args->keys[slot] != key ? 1 : 0;
    args->keys[slot] = key;
    return slot;
}

} // extern "C"
