/*
 * Builds the list of teams a player can pick from in free battle. Rows are appended to a
 * fixed-size table: cartridge parties first, then the console's registered teams, then either the
 * preset teams or one rental entry. FreeBattle_BuildTeamList runs the steps in the order they
 * need: the table is set up and loaded, the pointer list is made from the finished rows, and
 * creatures the rules don't allow are flagged. Teams are read through the link service's decks,
 * and unused slots carry a flag instead of shortening the team.
 */
#include "game/modes/free_battle/free_battle.h"
#include "game/modes/services/link_calls.h"

#include "game/modes/free_battle/free_battle_text.h"
#include "game/records/battle_data.h"
#include "game/records/tobik_data.h"
#include "port/lift/addrmap.h"

#include <algorithm>

namespace {

// Species ids count from 1 while the species tables count from 0, so this check has to pass before
// a table is read at id - 1.
bool FbTeamListIsTableSpecies(s32 species) {
    return species >= 1 && species <= SPECIES_RECORD_COUNT;
}

// The table's rows are addressed in bytes, so the index is scaled by the row size. The index is
// not checked here.
FreeBattleTeam* FbTeamListRowAt(ByteMatrix* table, s32 i) {
    return reinterpret_cast<FreeBattleTeam*>(table->rows + static_cast<size_t>(i) * sizeof(FreeBattleTeam));
}

// The next free row, zeroed; null once the table is full.
FreeBattleTeam* FbTeamListNextRow(ByteMatrix* table) {
    if (table->count >= table->capacity) {
        return nullptr;
    }
    // The old count is the new row's index. Clearing the row matters because the slot flags are
    // later only added to with OR.
    FreeBattleTeam* team = FbTeamListRowAt(table, table->count++);
    *team = FreeBattleTeam{};
    return team;
}

// If four creatures are read, the slots from index 4 on are marked empty. slotCount is the full
// size either way, so the flags tell which slots are used.
void FbTeamListReadDeckTeam(FreeBattleTeam* team, s32 deckType, s32 port, s32 index) {
    const s32 read = FreeBattle_ReadTeam(deckType, port, index, team->slots);
    FreeBattle_MarkEmptySlots(team->slots, read);
    team->slotCount = TEAM_SLOT_COUNT;
}

// The preset's name text, when its address lies inside a loaded segment.
const char* FbTeamListPresetName(u32 address) {
    // The segment number is in bits 24-27 and the offset in the low 24 bits: 0x02001234 is offset
    // 0x1234 in segment 2. The offset must lie below the segment's loaded size.
    const u32 segment = address >> 24 & 0xF;
    const u32 offset = address & 0xFFFFFF;
    // Segment 0 is no loaded block: a preset without a name (address 0) must not read through it.
    if (address > 0x0FFFFFFFu || segment == 0 || gSegments[segment].vaddr == 0 || offset >= gSegments[segment].size) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(Memmap_GetSegmentVaddr(address));
}

} // namespace

extern "C" {

const char* gFreeBattlePlayerNames[5] = {};

// Reads creatures one at a time until the deck runs out or the slots are full, and returns how
// many were read. That number is also the index of the first unused slot, which is what
// FreeBattle_MarkEmptySlots takes as its start. Slots after the first failed read are not touched.
s32 FreeBattle_ReadTeam(s32 deckType, s32 port, s32 index, TeamCrinSlot* slots) {
    DeckHandle* deck = LinkService_Calls()->deckOpen(deckType, port, index, 0);
    // No handle when the link is short of memory: an empty party.
    if (deck == nullptr) {
        return 0;
    }
    s32 read = 0;
    for (; read < TEAM_SLOT_COUNT; read++) {
        slots[read].flags = 0;
        if (LinkService_Calls()->deckReadEntries(&slots[read].crin, 1, deck) <= 0) {
            break;
        }
        BattleCrin& crin = slots[read].crin;
        if (FbTeamListIsTableSpecies(crin.species.id)) {
            Vorplin_PrepareBattleCrin(&crin);
            // The types come from the species table and are written after the prepare call, so
            // these values stand. A creature with an id outside the table keeps its data as read.
            crin.type1 = gSpeciesData[crin.species.id - 1].type1;
            crin.type2 = gSpeciesData[crin.species.id - 1].type2;
        }
    }
    LinkService_Calls()->deckCloseAndFlush(deck);
    return read;
}

// A negative start marks every slot; a start at or past TEAM_SLOT_COUNT marks none.
void FreeBattle_MarkEmptySlots(TeamCrinSlot* slots, s32 start) {
    for (s32 i = std::max(start, 0); i < TEAM_SLOT_COUNT; i++) {
        slots[i].flags |= TEAM_SLOT_EMPTY;
    }
}

// Resets the count, so it has to run before the calls that append rentals or presets. Ports
// without loaded data and absent save entries take no row, which is why port and index are stored
// in the team. A full table ends the loading at once.
void FreeBattle_LoadTobikTeams(ByteMatrix* table) {
    table->count = 0;
    char name[FreeBattleText::kDecodedNameBytes];
    for (s32 port = 0; port < 4; port++) {
        if (LinkService_Calls()->tobikEnsureMainDataLoaded(port) == 0) {
            continue;
        }
        FreeBattleTeam* team = FbTeamListNextRow(table);
        if (team == nullptr) {
            return;
        }
        team->source = TEAM_SOURCE_CARTRIDGE;
        team->port = static_cast<u8>(port);
        FbTeamListReadDeckTeam(team, DECK_TOBIK_PARTY, port, 0);
        team->trainerId = LinkService_Calls()->tobikGetTrainerId(port);
        // Ends the string up front, so the previous port's name can't carry over if the call
        // writes nothing.
        name[0] = '\0';
        LinkService_Calls()->tobikGetPlayerName(port, name);
        FreeBattleText::CopyBounded(team->name, sizeof team->name, name);
    }
    for (s32 i = 0; i < 16; i++) {
        if (LinkService_Calls()->deckIsSaveEntryPresent(DECK_CONSOLE_TEAM, i) == 0) {
            continue;
        }
        FreeBattleTeam* team = FbTeamListNextRow(table);
        if (team == nullptr) {
            return;
        }
        team->source = TEAM_SOURCE_REGISTERED;
        team->index = static_cast<u8>(i);
        FbTeamListReadDeckTeam(team, DECK_CONSOLE_TEAM, 0, i);
        team->trainerId = LinkService_Calls()->deckGetSaveEntryTrainerId(DECK_CONSOLE_TEAM, i);
        u8 decoded[FreeBattleText::kDecodedNameBytes] = {};
        const u8* text = LinkService_Calls()->deckGetSaveEntryName(DECK_CONSOLE_TEAM, i, decoded);
        // Copies from the returned pointer, which need not be the decoded buffer.
        FreeBattleText::CopyBounded(team->name, sizeof team->name, reinterpret_cast<const char*>(text));
    }
}

// The row holds nothing but its flag. Its zeroed slots are not marked empty, so
// FreeBattle_MarkIneligibleCrins gives them the bad species flag.
void FreeBattle_AddRentalEntry(ByteMatrix* table) {
    if (FreeBattleTeam* team = FbTeamListNextRow(table)) {
        team->flags = TEAM_RENTAL_ENTRY;
    }
}

// Adds nothing while no preset table is set. Otherwise the creatures are copied into the rows, so
// later flags and changes don't reach the presets.
void FreeBattle_AddPresetTeams(ByteMatrix* table) {
    if (sPresetTeams == nullptr) {
        return;
    }
    for (s32 i = 0; i < FREE_BATTLE_PRESET_TEAMS; i++) {
        FreeBattleTeam* team = FbTeamListNextRow(table);
        if (team == nullptr) {
            return;
        }
        const FreeBattlePresetTeam& preset = sPresetTeams[i];
        team->flags = TEAM_PRESET;
        team->index = static_cast<u8>(i);
        team->trainerId = preset.trainerId;
        FreeBattleText::CopyBounded(team->name, sizeof team->name, FbTeamListPresetName(preset.name));
        team->slotCount = TEAM_SLOT_COUNT;
        for (s32 k = 0; k < TEAM_SLOT_COUNT; k++) {
            team->slots[k].flags = 0;
            team->slots[k].crin = preset.crins[k];
        }
    }
}

// The pointers lead into the table's own rows, so they go stale when the table is refilled. The
// smaller of row count and list capacity limits the list.
void FreeBattle_BuildTeamPointers(PointerList* list, ByteMatrix* table) {
    const s32 n = std::min(table->count, list->capacity);
    for (s32 i = 0; i < n; i++) {
        list->items[i] = FbTeamListRowAt(table, i);
    }
    list->count = n;
}

// Players count from 1; a number outside 1-5 gets a null name. Every slot starts marked empty.
void FreeBattle_InitNamedTeam(FreeBattleTeam* team, s32 player) {
    *team = FreeBattleTeam{};
    team->flags = TEAM_BUILT;
    const char* name = player >= 1 && player <= 5 ? gFreeBattlePlayerNames[player - 1] : nullptr;
    FreeBattleText::CopyBounded(team->name, sizeof team->name, name);
    team->slotCount = TEAM_SLOT_COUNT;
    FreeBattle_MarkEmptySlots(team->slots, 0);
}

// Flags are only added, never cleared, so checking against other rules needs a freshly built
// table. For levels 1-30, level 30 passes and 31 is flagged; for level 50 rules, 50-55 pass. Any
// other rules check the species alone, so an eligible level 60 creature passes.
void FreeBattle_MarkIneligibleCrins(ByteMatrix* table, s32 rules) {
    for (s32 row = 0; row < table->count; row++) {
        for (TeamCrinSlot& slot : FbTeamListRowAt(table, row)->slots) {
            if ((slot.flags & TEAM_SLOT_EMPTY) != 0) {
                continue;
            }
            const s32 species = slot.crin.species.id;
            if (!FbTeamListIsTableSpecies(species)) {
                slot.flags |= TEAM_SLOT_BAD_SPECIES;
                continue;
            }
            const u8 allowed = gSpeciesInfoTable[species - 1].cupEligibilityFlags;
            const s32 level = slot.crin.level;
            if (rules == FREE_BATTLE_RULES_LV1_30) {
                if ((allowed & SPECIES_ELIGIBLE_LV1_30) == 0 || level < 1 || level > 30) {
                    slot.flags |= TEAM_SLOT_NOT_LV1_30;
                }
            } else if (rules == FREE_BATTLE_RULES_LV50) {
                if ((allowed & SPECIES_ELIGIBLE_LV50) == 0 || level < 50 || level > 55) {
                    slot.flags |= TEAM_SLOT_NOT_LV50;
                }
            } else if ((allowed & SPECIES_ELIGIBLE_LV50) == 0) {
                slot.flags |= TEAM_SLOT_NOT_LV50;
            }
        }
    }
}

// Start 2 with count 3 sets keys 2, 3 and 4 to -1. The caller's array must reach that far.
void FreeBattle_ClearIndices(s32* keys, s32 start, s32 count) {
    for (s32 i = 0; i < count; i++) {
        keys[start + i] = -1;
    }
}

// Returns 1 when the list got the rental entry and 0 when it got the presets, which happens only
// in mode 0 under the free rules. Both arrays need room for FREE_BATTLE_TEAM_CAPACITY entries.
s32 FreeBattle_BuildTeamList(ByteMatrix* table, FreeBattleTeam* teams, PointerList* list, FreeBattleTeam** pointers,
                             s32 mode, s32 rules) {
    const bool presets = mode == 0 && rules == FREE_BATTLE_RULES_FREE;
    TableView_Initialize(table, teams, sizeof(FreeBattleTeam), FREE_BATTLE_TEAM_CAPACITY, 0);
    FreeBattle_LoadTobikTeams(table);
    if (presets) {
        FreeBattle_AddPresetTeams(table);
    } else {
        FreeBattle_AddRentalEntry(table);
    }
    PointerList_Initialize(list, reinterpret_cast<void**>(pointers), FREE_BATTLE_TEAM_CAPACITY, 0);
    FreeBattle_BuildTeamPointers(list, table);
    FreeBattle_MarkIneligibleCrins(table, rules);
    return presets ? 0 : 1;
}

} // extern "C"
