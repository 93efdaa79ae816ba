// Queries and edits on a port's loaded cartridge save: identity and names, boxes and their entries, party and box
// creatures, the encyclopedia bitmaps, the snapshot kept by the tournament continue record, and the checksums.

#include "game/handheld/link/tobik_save_internal.h"
#include "game/records/tobik_data.h"
#include "port/tobik_save_convert/tobik_save_layout.h"

#include <spdlog/spdlog.h>

#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace TSL = TobikSaveLayout;

namespace {

constexpr u8 kEditCatalonBit = 0x20;

// Null means that no main data is loaded for the port; callers then return their empty result or
// leave everything unchanged.
u8* EditMain(s32 port) {
    return TSL::MainLoaded(port) ? gTobikSavePorts.D_800AD210[port].mainData : nullptr;
}

u8* EditParty(s32 port) {
    u8* main = EditMain(port);
    return main != nullptr ? main + TSL::kPartyAt : nullptr;
}

// Numbers start at 1 and fill each byte from its lowest bit: n = 1 is bit 0 of byte 0, and n = 10
// is bit 1 of byte 1. Passing 0 would give a negative shift, so callers check the range first.
bool EditBitSet(const u8* bitmap, s32 n) {
    return (bitmap[(n - 1) / 8] >> ((n - 1) % 8) & 1) != 0;
}

void EditSetBit(u8* bitmap, s32 n, bool on) {
    const u8 bit = static_cast<u8>(1 << ((n - 1) % 8));
    bitmap[(n - 1) / 8] = static_cast<u8>(on ? bitmap[(n - 1) / 8] | bit : bitmap[(n - 1) / 8] & ~bit);
}

// Walks the numbers rather than the bytes, so spare bits after the last species are not counted.
s32 EditCountBits(const u8* bitmap) {
    s32 count = 0;
    for (s32 n = 1; n <= TSL::kSpecies; ++n) {
        count += EditBitSet(bitmap, n) ? 1 : 0;
    }
    return count;
}

// The raw original-trainer bytes travel with the creature, so a creature written back keeps its exact name.
void EditNamesIn(BattleCrin* crin, const u8* ot, const u8* nick) {
    std::memcpy(crin->tobikOtNameHead, ot, 3);
    std::memcpy(crin->tobikOtNameTail, ot + 3, 3);
    Text_UntranscodeFixedName(crin->nickname, nick);
    Text_UntranscodeFixedName(crin->otName, ot);
}

// The trainer name is restored from the raw bytes, so a change to crin->otName alone does not
// reach the cartridge. The nickname is encoded afresh from its text.
void EditNamesOut(const BattleCrin* crin, u8* ot, u8* nick) {
    std::memcpy(ot, crin->tobikOtNameHead, 3);
    std::memcpy(ot + 3, crin->tobikOtNameTail, 3);
    TSL::PutName(nick, reinterpret_cast<const char*>(crin->nickname));
}

bool EditIndexOk(s32 i, s32 max, const char* what) {
    if (i >= 0 && i < max) {
        return true;
    }
    // Called for its warning only; the result is dropped because a bad index is refused, not moved
    // to another entry.
    TSL::ClampCount(i, max, what);
    return false;
}

} // namespace

// Brings a number read from the cartridge into 0 to max: with max 20, 25 becomes 20 and -1 becomes
// 0. A count equal to max is valid, since this checks counts rather than indexes.
s32 TobikSaveLayout::ClampCount(s32 count, s32 max, const char* what) {
    if (count >= 0 && count <= max) {
        return count;
    }
    // Each fault is told once per process, not once per session: kept out of the records, as a reset would repeat
    // the log line.
    static std::mutex logged;
    static std::set<std::string> said;
    std::lock_guard<std::mutex> guard(logged);
    // The set is keyed by the text alone, so a second bad value under the same text is clamped
    // without a log line, whatever its port. The lock covers both the lookup and the insertion.
    if (said.insert(what).second) {
        SPDLOG_WARN("[tobik] cartridge save {} {} is out of range 0-{}: taken as {}", what, count, max,
                    count < 0 ? 0 : max);
    }
    return count < 0 ? 0 : max;
}

void TobikSaveLayout::PutName(u8* field, const char* text) {
    u8 codes[64];
    // Filling with the terminator first means that any code the transcoding leaves unwritten reads
    // as the end of the name.
    std::memset(codes, TOBIK_NAME_TERM, sizeof codes);
    // Transcoding writes a code per character: cut the text first so that it cannot outrun the buffer.
    char cut[sizeof codes / 2] = {};
    // At most 31 characters are copied into the zeroed 32-byte array, so the text stays
    // null-terminated.
    std::strncpy(cut, text, sizeof cut - 1);
    Text_TranscodeName(codes, cut);
    bool ended = false;
    for (u32 i = 0; i < kNameBytes; ++i) {
        // Once set, `ended` stays set, so everything after the first terminator is a terminator
        // too and no bytes of a longer old name survive. From kNameCodes on it is forced, however
        // long the text.
        ended = ended || i >= kNameCodes || codes[i] == TOBIK_NAME_TERM;
        field[i] = ended ? TOBIK_NAME_TERM : codes[i];
    }
}

s32 TobikSaveLayout::SelectedBox(const u8* mainData) {
    // The low seven bits hold the box number, so 0x83 selects box 3. A number past the last box is
    // taken as the last one, which lets callers index with the result.
    const s32 box = mainData[kCurrentBoxAt] & 0x7F;
    return box < TOBIK_BOXES ? box : ClampCount(box, TOBIK_BOXES - 1, "selected box");
}

bool TobikSaveLayout::BoxesSetUp(const u8* mainData) {
    return (mainData[kCurrentBoxAt] & kBoxesSetUp) != 0;
}

extern "C" {

void TobikSave_CopyPlayerIdentity(s32 port, TobikPlayerIdentity* out) {
    *out = TobikPlayerIdentity{};
    if (TSL::ValidPort(port)) {
        // Read from the port's identity copy, not from the main data. TobikSave_SetTrainerId and
        // TobikSave_SetPlayerName write only the main data, so their changes do not show here.
        out->trainerId = gTobikSavePorts.D_800AD210[port].identity.playerId;
        std::memcpy(out->name, gTobikSavePorts.D_800AD210[port].identity.playerName, sizeof out->name);
    }
}

void TobikSave_SetTrainerId(s32 port, s32 id) {
    if (u8* main = EditMain(port)) {
        // Only the low 16 bits are kept: 0x12345 is stored as 0x2345.
        TobikData_WriteU16BE(main + TSL::kPlayerIdAt, static_cast<u16>(id));
    }
}

s32 TobikSave_GetPlayerName(s32 port, char* text) {
    const u8* main = EditMain(port);
    if (main == nullptr) {
        return 0;
    }
    Text_UntranscodeFixedName(reinterpret_cast<u8*>(text), main + TSL::kNameAt);
    return 1;
}

s32 TobikSave_GetRivalName(s32 port, char* text) {
    const u8* main = EditMain(port);
    if (main == nullptr) {
        return 0;
    }
    Text_UntranscodeFixedName(reinterpret_cast<u8*>(text), main + TSL::kRivalAt);
    return 1;
}

void TobikSave_SetPlayerName(s32 port, const char* text) {
    if (u8* main = EditMain(port)) {
        TSL::PutName(main + TSL::kNameAt, text);
    }
}

void TobikSave_SetRivalName(s32 port, const char* text) {
    if (u8* main = EditMain(port)) {
        TSL::PutName(main + TSL::kRivalAt, text);
    }
}

// Gives the selected box's number counted from 1, not how many boxes there are: selected box 3
// gives 4. 0 means that the boxes were never set up, and -1 that no save is loaded.
s32 TobikSave_GetBoxCount(s32 port) {
    const u8* main = EditMain(port);
    if (main == nullptr) {
        return -1;
    }
    return TSL::BoxesSetUp(main) ? TSL::SelectedBox(main) + 1 : 0;
}

u8* TobikSave_GetBoxEntry(s32 port, s32 box) {
    u8* main = EditMain(port);
    if (main == nullptr || !EditIndexOk(box, TOBIK_BOXES, "box number")) {
        return nullptr;
    }
    // Once the boxes are set up, the selected box is worked on in the main data and its block in
    // boxData is passed over. Before that, even the selected number leads to boxData.
    if (TSL::BoxesSetUp(main) && box == TSL::SelectedBox(main)) {
        return main + TSL::kSelectedBoxAt;
    }
    return TSL::BoxesLoaded(port) ? gTobikSavePorts.D_800AD210[port].boxData + TSL::BoxDataOffset(box) : nullptr;
}

s32 TobikSave_GetBoxEntryCount(s32 port, s32 box) {
    const u8* block = TobikSave_GetBoxEntry(port, box);
    return block != nullptr ? TSL::ClampCount(block[0], TSL::kBoxMax, "box count") : 0;
}

void TobikSave_SetBoxEntryCount(s32 port, s32 box, s32 count) {
    u8* block = TobikSave_GetBoxEntry(port, box);
    if (block == nullptr) {
        return;
    }
    // Clamped before use, because the count also places the end marker: count 4 puts it at
    // block[5]. The entries themselves are not touched.
    count = TSL::ClampCount(count, TSL::kBoxMax, "box count");
    block[0] = static_cast<u8>(count);
    block[1 + count] = TSL::kListEnd;
}

void TobikSave_LoadMainVorplin(BattleCrin* crin, s32 port, s32 i) {
    const u8* party = EditParty(port);
    // The index is checked against the party's capacity, not its current count, so callers must
    // keep to the count themselves. When refused, crin is left as it was.
    if (party == nullptr || !EditIndexOk(i, TSL::kPartyMax, "party index")) {
        return;
    }
    Vorplin_FromTobikRecordExt(crin, party + TSL::kPartyRecordsAt + TOBIK_RECORD_EXT_SIZE * i);
    // Names lie in arrays of their own, apart from the records, and so are fetched separately with
    // the same index.
    EditNamesIn(crin, party + TSL::kPartyOtAt + TSL::kNameBytes * i, party + TSL::kPartyNickAt + TSL::kNameBytes * i);
}

void TobikSave_SaveMainVorplin(BattleCrin* crin, s32 port, s32 i) {
    u8* party = EditParty(port);
    if (party == nullptr || !EditIndexOk(i, TSL::kPartyMax, "party index")) {
        return;
    }
    u8* record = party + TSL::kPartyRecordsAt + TOBIK_RECORD_EXT_SIZE * i;
    Vorplin_ToTobikRecordExt(crin, record);
    EditNamesOut(crin, party + TSL::kPartyOtAt + TSL::kNameBytes * i, party + TSL::kPartyNickAt + TSL::kNameBytes * i);
    // The species list repeats the first byte of each record and must follow it, since
    // TobikSave_RebuildHeldSpecies reads the list and not the records. The party count is not
    // changed here.
    party[1 + i] = record[0];
}

void TobikSave_LoadBoxVorplin(BattleCrin* crin, s32 port, s32 box, s32 i) {
    const u8* main = EditMain(port);
    const u8* block = TobikSave_GetBoxEntry(port, box);
    // The block is tested first for a reason: a block that is not null proves that the main data
    // is loaded, so BoxesSetUp can read it.
    if (block == nullptr || !TSL::BoxesSetUp(main) || !EditIndexOk(i, TSL::kBoxMax, "box index")) {
        return;
    }
    Vorplin_FromTobikRecord(crin, block + TSL::kBoxRecordsAt + TOBIK_RECORD_SIZE * i);
    // Box entries use the plain record, not the party's extended one, so the stats are calculated
    // again once the record has filled the creature.
    Vorplin_RecalcStats(crin);
    EditNamesIn(crin, block + TSL::kBoxOtAt + TSL::kNameBytes * i, block + TSL::kBoxNickAt + TSL::kNameBytes * i);
}

void TobikSave_SaveBoxVorplin(BattleCrin* crin, s32 port, s32 box, s32 i) {
    u8* block = TobikSave_GetBoxEntry(port, box);
    if (block == nullptr || !EditIndexOk(i, TSL::kBoxMax, "box index")) {
        return;
    }
    // Must come before the conversion so that the record is built with the current level. It
    // changes the caller's creature as well.
    crin->boxLevel = crin->level;
    u8* record = block + TSL::kBoxRecordsAt + TOBIK_RECORD_SIZE * i;
    Vorplin_ToTobikRecord(crin, record);
    EditNamesOut(crin, block + TSL::kBoxOtAt + TSL::kNameBytes * i, block + TSL::kBoxNickAt + TSL::kNameBytes * i);
    block[1 + i] = record[0];
}

s32 TobikSave_SavedAtVorplinCenter(s32 port) {
    return TSL::ValidPort(port) && (gTobikSavePorts.D_800AD210[port].flags & TOBIK_SAVE_FLAG_CENTER) != 0 ? 1 : 0;
}

s32 TobikSave_HasCatalon(s32 port) {
    const u8* main = EditMain(port);
    return main != nullptr && (main[TSL::kCatalonEventsAt] & kEditCatalonBit) != 0 ? 1 : 0;
}

s32 TobikSave_UnusedTestFlag513(s32 port) {
    const u8* main = EditMain(port);
    return main != nullptr && (main[TSL::kTestFlagAt] & 1) != 0 ? 1 : 0;
}

s32 TobikSave_CopyPortSnapshot(s32 port, TobikSavePortSnapshot* snapshot) {
    const u8* party = EditParty(port);
    if (party == nullptr) {
        return 0;
    }
    const TobikSavePort& save = gTobikSavePorts.D_800AD210[port];
    snapshot->gameType = save.gameType;
    snapshot->checksum = save.checksum;
    snapshot->playerId = save.identity.playerId;
    std::memcpy(snapshot->playerName, save.identity.playerName, sizeof snapshot->playerName);
    // The party is copied as one raw block with its count, species list, records and names, so the
    // snapshot's field must have exactly that size.
    static_assert(sizeof snapshot->party == TSL::kPartyBytes);
    std::memcpy(&snapshot->party, party, TSL::kPartyBytes);
    return 1;
}

s32 TobikSave_GetSpeciesProgressLevel(s32 port, s32 n) {
    const u8* main = EditMain(port);
    if (main == nullptr || n < 1 || n > TSL::kSpecies) {
        return 0;
    }
    // Adds one for each of the seen, owned and held bits: a species seen and owned but not held
    // gives 2.
    return (EditBitSet(main + TSL::kSeenAt, n) ? 1 : 0) + (EditBitSet(main + TSL::kOwnedAt, n) ? 1 : 0) +
           (EditBitSet(gTobikSavePorts.D_800AD210[port].heldSpecies, n) ? 1 : 0);
}

// Levels build on each other: 1 is seen, 2 adds owned and 3 adds held. Bits above the level are
// cleared, so level 2 also removes a held mark and level 0 removes all three.
void TobikSave_SetSeenOwnedBits(s32 port, s32 n, s32 level) {
    u8* main = EditMain(port);
    if (main == nullptr || n < 1 || n > TSL::kSpecies) {
        return;
    }
    EditSetBit(main + TSL::kSeenAt, n, level >= 1);
    EditSetBit(main + TSL::kOwnedAt, n, level >= 2);
    EditSetBit(gTobikSavePorts.D_800AD210[port].heldSpecies, n, level >= 3);
}

s32 TobikSave_CountSeenSpecies(s32 port) {
    const u8* main = EditMain(port);
    return main != nullptr ? EditCountBits(main + TSL::kSeenAt) : 0;
}

s32 TobikSave_CountOwnedSpecies(s32 port) {
    const u8* main = EditMain(port);
    return main != nullptr ? EditCountBits(main + TSL::kOwnedAt) : 0;
}

s32 TobikSave_CountHeldSpecies(s32 port) {
    // The held bitmap lies in the port's record outside the main data, so a valid port number is
    // enough here.
    return TSL::ValidPort(port) ? EditCountBits(gTobikSavePorts.D_800AD210[port].heldSpecies) : 0;
}

void TobikSave_MarkSpeciesHeld(u8* bitmap, s32 count, const u8* species) {
    for (s32 i = 0; i < count; ++i) {
        // The lists hold internal indexes while the bitmap goes by encyclopedia number. An index
        // that converts to nothing in range is skipped, and a repeated species just sets its bit
        // again.
        const s32 n = Species_FromInternalIndex(species[i]);
        if (n >= 1 && n <= TSL::kSpecies) {
            EditSetBit(bitmap, n, true);
        }
    }
}

void TobikSave_RebuildHeldSpecies(s32 port) {
    const u8* main = EditMain(port);
    // Both parts must be loaded; otherwise the old bitmap stays whole instead of being replaced by
    // a partial one.
    if (main == nullptr || !TSL::BoxesLoaded(port)) {
        return;
    }
    TobikSavePort& save = gTobikSavePorts.D_800AD210[port];
    // Marking only sets bits, so without this clearing a species that has left the save would
    // still count as held.
    std::memset(save.heldSpecies, 0, sizeof save.heldSpecies);
    const u8* party = main + TSL::kPartyAt;
    TobikSave_MarkSpeciesHeld(save.heldSpecies, TSL::ClampCount(party[0], TSL::kPartyMax, "party count"), party + 1);
    const u8* selected = main + TSL::kSelectedBoxAt;
    // The selected box has a block in the main data, which the loop over boxData below does not
    // reach.
    TobikSave_MarkSpeciesHeld(save.heldSpecies, TSL::ClampCount(selected[0], TSL::kBoxMax, "box count"), selected + 1);
    for (s32 box = 0; box < TOBIK_BOXES; ++box) {
        const u8* block = save.boxData + TSL::BoxDataOffset(box);
        TobikSave_MarkSpeciesHeld(save.heldSpecies, TSL::ClampCount(block[0], TSL::kBoxMax, "box count"), block + 1);
    }
}

s32 TobikSave_HasPlayerNameMarker(const u8* name) {
    return Port::TobikLayout::JapaneseNameTerminated(name) ? 1 : 0;
}

// `first` must point at the player name, as the name check reads from there. `last` is included in
// the sum and is the checksum byte itself.
s32 TobikSave_VerifyChecksum(const u8* first, const u8* last) {
    if (!TobikSave_HasPlayerNameMarker(first)) {
        return 0;
    }
    u32 sum = 0;
    for (const u8* at = first; at <= last; ++at) {
        sum += *at;
    }
    // The stored byte is the complement of the data's sum, so together they end in 0xFF: data
    // summing to 0x134 stores 0xCB, and 0x34 + 0xCB = 0xFF.
    return (sum & 0xFF) == 0xFF ? 1 : 0;
}

// `end` is left out of the sum and receives the result, so it is the address that
// TobikSave_VerifyChecksum takes as `last`. The setters above do not update the checksum, so this
// has to run after the last edit in the range.
void TobikSave_ComputeChecksum(const u8* first, u8* end) {
    u32 sum = 0;
    for (const u8* at = first; at < end; ++at) {
        sum += *at;
    }
    *end = static_cast<u8>(~sum);
}

} // extern "C"
