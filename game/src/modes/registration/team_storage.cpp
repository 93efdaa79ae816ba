/*
 * Moves teams between the save's team records, the cartridge parties and the in-memory rows that
 * the registration list shows. The loaders fill a table of RegisteredTeam rows, and a pointer list
 * built over that table gives the order in which teams are written back. Each row carries a small
 * creature table pointing into the row's own slots, so rows must be copied with
 * Registration_CopyTeam. That table's count is what the drawing and writing code takes as the
 * team's size.
 */
#include "game/modes/registration/team_storage.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/services/save_calls.h"

#include "game/handheld/link/decks.h"
#include "game/modes/free_battle/free_battle_text.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>

namespace {

// Steps by sizeof(RegisteredTeam), so the table must have been initialized with that row size.
RegisteredTeam* RegStorageRow(ByteMatrix* table, s32 i) {
    return reinterpret_cast<RegisteredTeam*>(table->rows + static_cast<size_t>(i) * sizeof(RegisteredTeam));
}

// The next free row, zeroed with its creature table bound; null once the table is full.
RegisteredTeam* RegStorageNextRow(ByteMatrix* table) {
    if (table->count >= table->capacity) {
        return nullptr;
    }
    RegisteredTeam* row = RegStorageRow(table, table->count++);
    *row = RegisteredTeam{};
    row->team.slotCount = TEAM_SLOT_COUNT;
    // The creature table points back into this same row with a count of 0, so a row whose read
    // fails later is simply an empty team.
    TableView_Initialize(&row->crins, row->team.slots, sizeof(TeamCrinSlot), TEAM_SLOT_COUNT, 0);
    return row;
}

} // namespace

extern "C" {

s32 Registration_FindFreeSlot(void) {
    for (s32 i = 0; i < REGISTRATION_TEAM_RECORDS; i++) {
        if (LinkService_Calls()->deckIsSaveEntryPresent(DECK_CONSOLE_TEAM, i) == 0) {
            return i;
        }
    }
    return -1;
}

void Registration_ReadTeam(s32 deck, s32 brel, s32 slot, ByteMatrix* crins) {
    // Cleared before any check, so each early return leaves an empty team rather than the previous
    // contents.
    crins->count = 0;
    if (crins->rows == nullptr || crins->rowSize < static_cast<s32>(sizeof(TeamCrinSlot))) {
        SPDLOG_ERROR("registration: a team table of {}-byte rows cannot hold creatures", crins->rowSize);
        return;
    }
    DeckHandle* handle = LinkService_Calls()->deckOpen(deck, brel, slot, DECK_MODE_READ);
    // No handle when the link is short of memory: an empty team.
    if (handle == nullptr) {
        return;
    }
    const s32 rows = std::min(crins->capacity, TEAM_SLOT_COUNT);
    for (s32 i = 0; i < rows; i++) {
        auto* row = reinterpret_cast<TeamCrinSlot*>(crins->rows + static_cast<size_t>(i) * crins->rowSize);
        row->flags = 0;
        if (LinkService_Calls()->deckReadEntries(&row->crin, 1, handle) <= 0) {
            break;
        }
        // Raised after each successful read, so a failure at the fourth creature keeps the first
        // three.
        crins->count = i + 1;
    }
    LinkService_Calls()->deckCloseAndFlush(handle);
}

// The team must not be null, since its name is read before anything is checked. An empty team
// still opens and closes the record, with no creatures written.
void Registration_WriteTeam(const RegisteredTeam* team, s32 slot) {
    // The name goes where the save's name reader finds it again; the trainer id keeps its low 16 bits.
    DeckHandle* handle = LinkService_Calls()->deckOpenAndSetName(DECK_CONSOLE_TEAM, 0, slot,
                                                                 reinterpret_cast<const u8*>(team->team.name), nullptr,
                                                                 team->team.trainerId & 0xFFFF);
    if (handle == nullptr) {
        SPDLOG_ERROR("registration: team record {} could not be opened for writing", slot);
        return;
    }
    const s32 count = Registration_TeamCount(team);
    for (s32 i = 0; i < count; i++) {
        if (LinkService_Calls()->deckWriteEntries(&team->team.slots[i].crin, 1, handle) <= 0) {
            SPDLOG_WARN("registration: team record {} keeps {} of {} creatures", slot, i, count);
            // A failed write ends the loop but still reaches the close below, so the handle is
            // released and the creatures written so far are kept.
            break;
        }
    }
    LinkService_Calls()->deckCloseAndFlush(handle);
}

// Works from rows already in memory, so writing record i cannot disturb a team still waiting to be
// written. With 3 teams and a capacity of 16, records 0 to 2 are written and any present record
// from 3 to 15 is reset. The list must hold every team to be kept, because whatever is not in it
// is erased up to its capacity.
void Registration_WriteAllTeams(const PointerList* teams) {
    const s32 count = std::clamp(teams->count, 0, REGISTRATION_TEAM_RECORDS);
    for (s32 i = 0; i < count; i++) {
        Registration_WriteTeam(static_cast<const RegisteredTeam*>(teams->items[i]), i);
    }
    const s32 capacity = std::clamp(teams->capacity, 0, REGISTRATION_TEAM_RECORDS);
    for (s32 i = count; i < capacity; i++) {
        if (LinkService_Calls()->deckIsSaveEntryPresent(DECK_CONSOLE_TEAM, i) != 0) {
            SaveService_Calls()->resetAndCommitTypedRecord(DECK_CONSOLE_TEAM, i);
        }
    }
}

s32 Registration_LoadRegisteredTeams(ByteMatrix* table) {
    table->count = 0;
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    for (s32 i = 0; i < REGISTRATION_TEAM_RECORDS; i++) {
        // A record that is present but holds no creatures is left out of the list, yet
        // Registration_FindFreeSlot still counts it as taken.
        if (linkCalls.deckIsSaveEntryPresent(DECK_CONSOLE_TEAM, i) == 0 ||
            linkCalls.deckGetSaveEntryCount(DECK_CONSOLE_TEAM, i) <= 0) {
            continue;
        }
        RegisteredTeam* row = RegStorageNextRow(table);
        if (row == nullptr) {
            break;
        }
        row->team.source = TEAM_SOURCE_REGISTERED;
        // Row and record numbers can differ when records are skipped, so the record number is
        // stored with the team.
        row->team.index = static_cast<u8>(i);
        Registration_ReadTeam(DECK_CONSOLE_TEAM, 0, i, &row->crins);
        row->team.trainerId = linkCalls.deckGetSaveEntryTrainerId(DECK_CONSOLE_TEAM, i);
        u8 decoded[FreeBattleText::kDecodedNameBytes] = {};
        const u8* text = linkCalls.deckGetSaveEntryName(DECK_CONSOLE_TEAM, i, decoded);
        // The name is copied into the row while the local decode buffer is still alive.
        FreeBattleText::CopyBounded(row->team.name, sizeof row->team.name, reinterpret_cast<const char*>(text));
    }
    return table->count;
}

s32 Registration_LoadTobikTeams(ByteMatrix* table) {
    table->count = 0;
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    for (s32 port = 0; port < REGISTRATION_CARTRIDGE_TEAMS; port++) {
        // Ports that are not ready are skipped without leaving a gap: with ports 1 and 3 ready,
        // rows 0 and 1 hold them, and team.port keeps the real number for the cartridge icon.
        if (linkCalls.tobikEnsureMainDataLoaded(port) == 0) {
            continue;
        }
        RegisteredTeam* row = RegStorageNextRow(table);
        if (row == nullptr) {
            break;
        }
        row->team.source = TEAM_SOURCE_CARTRIDGE;
        row->team.port = static_cast<u8>(port);
        Registration_ReadTeam(DECK_TOBIK_PARTY, port, 0, &row->crins);
        row->team.trainerId = linkCalls.tobikGetTrainerId(port);
        char name[FreeBattleText::kDecodedNameBytes] = {};
        linkCalls.tobikGetPlayerName(port, name);
        FreeBattleText::CopyBounded(row->team.name, sizeof row->team.name, name);
    }
    return table->count;
}

void Registration_BuildTeamPointers(PointerList* pointers, const ByteMatrix* table) {
    const s32 n = std::min(table->count, pointers->capacity);
    for (s32 i = 0; i < n; i++) {
        // The pointers refer to the table's rows and own nothing, so they must be rebuilt after
        // the table is loaded again.
        pointers->items[i] = table->rows + static_cast<size_t>(i) * table->rowSize;
    }
    pointers->count = n;
}

void Registration_CopyTeam(RegisteredTeam* to, const RegisteredTeam* from) {
    to->team = from->team;
    // The plain assignment copies just the team; the creature table is bound afresh to the copy's
    // slots, as copying it would leave it pointing at the source's.
    TableView_Initialize(&to->crins, to->team.slots, sizeof(TeamCrinSlot), TEAM_SLOT_COUNT,
                         Registration_TeamCount(from));
}

s32 Registration_TeamCount(const RegisteredTeam* team) {
    // A null team counts as empty, and the clamp keeps callers' loops within the six slots.
    return team != nullptr ? std::clamp(team->crins.count, 0, TEAM_SLOT_COUNT) : 0;
}

} // extern "C"
