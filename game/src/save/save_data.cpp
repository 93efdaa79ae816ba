/*
 * Keeps a RAM image of the 32 KB save and gives typed access to its records: teams, boxes, item
 * boxes, a list, options and a continue record. Save_LoadSram reads the image and repairs it;
 * afterwards getters and setters work on the image alone, and setters mark a record dirty. A
 * commit writes a dirty record's footer, mirrors the record into the backup copy right behind it
 * and sends both to SRAM. Creature entries and names pass through conversion functions supplied by
 * Save_SetCrinLink. The shared state is gSaveData, and without its buffer the accessors do nothing
 * or return a fallback.
 */
#include "game/save/save_data.h"

#include "game/runtime/dma.h"
#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/devices/save_devices.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

// The structs are laid directly over the save bytes, so a changed size would make existing saves
// unreadable.
static_assert(sizeof(SaveTeamRecord) == 296 && sizeof(SaveBoxRecord) == 1376 && sizeof(SaveItemRecord) == 224 &&
                  sizeof(SaveListRecord) == 4512 && sizeof(SaveOptionsRecord) == 16 &&
                  sizeof(SaveContinueRecord) == 648 && sizeof(TobikSavePortSnapshot) == 354,
              "records as the SRAM file lays them out");
// The offsets follow from two copies of each record: 16 teams * 2 * 296 = 9472 for the boxes, then
// 4 * 2 * 1376 more gives 20480 for the item boxes.
static_assert(offsetof(SaveSram, boxes) == 9472 && offsetof(SaveSram, itemBoxes) == 20480 &&
                  offsetof(SaveSram, list) == 22272 && offsetof(SaveSram, options) == 31296 &&
                  offsetof(SaveSram, cont) == 31328 && offsetof(SaveSram, tail) == 32624 && sizeof(SaveSram) == 32768,
              "the SRAM image's layout");
// Pins inner fields too, because a shift inside the record could leave its total size unchanged.
// The six-byte footer begins at 642, just after the mask at 640 and one more byte.
static_assert(offsetof(SaveContinueRecord, tobikSnapshot) == 286 && offsetof(SaveContinueRecord, rentalMask) == 640,
              "the continue record's layout");

SaveDataState gSaveData;
// Registration happens as this constant is initialised, so it has to follow gSaveData in the file.
[[maybe_unused]] const bool kSaveDataRegistered = Lumo::StateRecords::Register("save data", gSaveData);

namespace {

// Marks the image's pool block, so that Save_OnBufferFreed can recognise it.
constexpr u32 kSaveTag = POOL_TAG('B', 'U', 'Q', 'Z');
constexpr u16 kMagicHigh = 0x564F; // "VO"
constexpr u16 kMagicLow = 0x5250;  // "RP"
// Stands in both magic words of a record that has been invalidated and awaits its next commit.
constexpr u16 kPendingMagic = 0x5858;
// Ends a name in handheld codes, as 0 ends console text.
constexpr u8 kTobikEnd = 0x50;
// The two six-code name fields lie back to back: 33 to 38 for the nickname, 39 to 44 for the other
// name.
constexpr size_t kCrinNicknameOff = 33;
constexpr size_t kCrinOtNameOff = 39;
constexpr size_t kNameCodes = 6;
constexpr size_t kConsoleNameBytes = 13;
constexpr s32 kContinueCrins = 6;

// One copy of a record. The backup starts at primary + size, and a null primary means there is no
// such record.
struct Record {
    u8* primary = nullptr;
    s32 size = 0;
};

// The primary copy of a kind's slot; nothing for an unknown kind or a slot outside the kind's range.
Record RecordOf(s32 kind, s32 slot) {
    // The typed functions rely on this check for their bounds, so a null primary is their signal
    // to do nothing. Team slot 3, for example, starts at 3 * 592 = 1776 in the image, with its
    // backup at 2072.
    SaveSram* image = gSaveData.saveBuffer;
    if (image == nullptr || slot < 0) {
        return {};
    }
    switch (kind) {
    case SAVE_KIND_TEAM:
        return slot < 16 ? Record{reinterpret_cast<u8*>(&image->teams[slot][0]), sizeof(SaveTeamRecord)} : Record{};
    case SAVE_KIND_BOX:
        return slot < 4 ? Record{reinterpret_cast<u8*>(&image->boxes[slot][0]), sizeof(SaveBoxRecord)} : Record{};
    case SAVE_KIND_ITEM_BOX:
        return slot < 4 ? Record{reinterpret_cast<u8*>(&image->itemBoxes[slot][0]), sizeof(SaveItemRecord)} : Record{};
    case SAVE_KIND_LIST:
        return slot == 0 ? Record{reinterpret_cast<u8*>(&image->list[0]), sizeof(SaveListRecord)} : Record{};
    case SAVE_KIND_OPTIONS:
        return slot == 0 ? Record{reinterpret_cast<u8*>(&image->options[0]), sizeof(SaveOptionsRecord)} : Record{};
    case SAVE_KIND_CONTINUE:
        return slot == 0 ? Record{reinterpret_cast<u8*>(&image->cont[0]), sizeof(SaveContinueRecord)} : Record{};
    default:
        return {};
    }
}

// Each record kind begins with its 16-bit flags, so they can be reached without knowing the kind.
u16& FlagsOf(u8* record) {
    return *reinterpret_cast<u16*>(record);
}

// The footer is the last six bytes: two magic words and the checksum. In a 296-byte team record it
// starts at 290.
SaveFooter& FooterOf(void* record, s32 size) {
    return *reinterpret_cast<SaveFooter*>(static_cast<u8*>(record) + size - 6);
}

const SaveFooter& FooterOf(const void* record, s32 size) {
    return *reinterpret_cast<const SaveFooter*>(static_cast<const u8*>(record) + size - 6);
}

// The image mirrors SRAM from offset 0, so a pointer's distance from the buffer is its SRAM
// address. The pointer must lie inside the buffer.
u32 ImageOffset(const void* at) {
    return static_cast<u32>(static_cast<const u8*>(at) - reinterpret_cast<const u8*>(gSaveData.saveBuffer));
}

// Where a kind keeps its entry count, and how many entries fit.
s16* CountOf(s32 kind, u8* record) {
    switch (kind) {
    case SAVE_KIND_TEAM:
        return &reinterpret_cast<SaveTeamRecord*>(record)->count;
    case SAVE_KIND_BOX:
        return &reinterpret_cast<SaveBoxRecord*>(record)->count;
    case SAVE_KIND_ITEM_BOX:
        return &reinterpret_cast<SaveItemRecord*>(record)->count;
    case SAVE_KIND_LIST:
        return &reinterpret_cast<SaveListRecord*>(record)->count;
    // Null marks kinds without indexed entries, and callers use it to refuse them. The continue
    // record's own count is handled by the functions for continue data.
    default:
        return nullptr;
    }
}

// A count from a damaged or foreign file may lie outside 0..capacity; entries are only ever read and written
// inside the record.
s32 UsableCount(s32 kind, u8* record) {
    // The kind must have a count, as the pointer is not checked here. For a team, a stored 200 is
    // read as 6 and a stored -3 as 0.
    return std::clamp<s32>(*CountOf(kind, record), 0, Deck_GetSaveRecordCapacity(kind));
}

// The index is not checked here; callers first compare it with the usable count. Item boxes hold
// no creatures and give null.
SaveCrinRecord* CrinEntry(s32 kind, u8* record, s32 i) {
    switch (kind) {
    case SAVE_KIND_TEAM:
        return &reinterpret_cast<SaveTeamRecord*>(record)->crins[i];
    case SAVE_KIND_BOX:
        return &reinterpret_cast<SaveBoxRecord*>(record)->crins[i];
    case SAVE_KIND_LIST:
        return &reinterpret_cast<SaveListRecord*>(record)->crins[i];
    default:
        return nullptr;
    }
}

bool HasNames(s32 kind) {
    return kind == SAVE_KIND_TEAM || kind == SAVE_KIND_BOX || kind == SAVE_KIND_ITEM_BOX;
}

// The creature conversions live in the handheld link; without it no creature is read or written.
const SaveCrinLink* Link() {
    if (gSaveData.hasLink) {
        return &gSaveData.link;
    }
    // Warns once; Save_SetCrinLink arms the warning again.
    if (!gSaveData.toldNoLink) {
        gSaveData.toldNoLink = true;
        SPDLOG_WARN("[sram] the handheld link's creature conversions are not there: creature entries are left alone");
    }
    return nullptr;
}

// Handheld codes (at most six) to console text of at most 12 bytes, whole characters only, ended by 0.
void Untranscode(const SaveCrinLink& link, u8* out, const u8* codes) {
    u8 text[32] = {};
    link.untranscodeName(text, codes);
    // The last bit is cleared because a character takes two bytes: a 7-byte result is cut to 6.
    // With the ending 0, out needs room for 13 bytes.
    const size_t length =
        std::min<size_t>(strnlen(reinterpret_cast<const char*>(text), sizeof text - 1), kConsoleNameBytes - 1) &
        ~size_t{1};
    std::memcpy(out, text, length);
    out[length] = 0;
}

// Console text to at most (field - 1) handheld codes, 0x50, then fill.
void Transcode(const SaveCrinLink& link, u8* field, size_t fieldSize, const u8* text, size_t textMax, u8 fill) {
    const size_t length = strnlen(reinterpret_cast<const char*>(text), textMax);
    std::vector<u8> source(text, text + length);
    // Two zero bytes are added so the converter finds a full two-byte terminator even if the text
    // filled its field.
    source.resize(length + 2, 0);
    // Prefilled with the end code, so the scan below stops even where the converter wrote nothing.
    std::vector<u8> codes(length / 2 + 8, kTobikEnd);
    link.transcodeName(codes.data(), source.data());
    size_t n = 0;
    // One place is kept for the end code: a six-byte field takes at most five codes. A name of
    // three codes is stored as those three, 0x50 and two fill bytes.
    while (n < fieldSize - 1 && n < codes.size() && codes[n] != kTobikEnd) {
        n++;
    }
    std::memcpy(field, codes.data(), n);
    field[n] = kTobikEnd;
    std::memset(field + n + 1, fill, fieldSize - n - 1);
}

// The stats are recalculated once the record's values are in place. The six raw codes of the OT
// name are kept beside its readable text, so ToRecord can put them back unchanged.
void FromRecord(const SaveCrinLink& link, BattleCrin* out, const SaveCrinRecord* record) {
    link.fromTobikRecord(out, record->bytes);
    link.recalcStats(out);
    std::memcpy(out->tobikOtNameHead, record->bytes + kCrinOtNameOff, 3);
    std::memcpy(out->tobikOtNameTail, record->bytes + kCrinOtNameOff + 3, 3);
    Untranscode(link, out->nickname, record->bytes + kCrinNicknameOff);
    Untranscode(link, out->otName, record->bytes + kCrinOtNameOff);
}

// Changes its input: boxLevel is set from level before the conversion. The name fields are written
// after the link has filled the record, so these bytes are the ones that stay. The nickname is
// encoded from its text, but the OT name comes from the saved raw codes, so an edit to otName does
// not reach the record.
void ToRecord(const SaveCrinLink& link, BattleCrin* in, SaveCrinRecord* record) {
    in->boxLevel = in->level;
    link.toTobikRecord(in, record->bytes);
    Transcode(link, record->bytes + kCrinNicknameOff, kNameCodes, in->nickname, sizeof in->nickname, kTobikEnd);
    std::memcpy(record->bytes + kCrinOtNameOff, in->tobikOtNameHead, 3);
    std::memcpy(record->bytes + kCrinOtNameOff + 3, in->tobikOtNameTail, 3);
}

} // namespace

extern "C" {

// Copies the table, so the caller's struct need not outlive the call. Null removes the link;
// creature and name conversions are then refused.
void Save_SetCrinLink(const SaveCrinLink* link) {
    gSaveData.hasLink = link != nullptr;
    gSaveData.link = link != nullptr ? *link : SaveCrinLink{};
    gSaveData.toldNoLink = false;
}

// A loaded image is kept, so calling this again is cheap and does not discard unsaved edits.
// Returns 0 when there is no memory or the read fails.
s32 Save_LoadSram(void) {
    if (gSaveData.saveBufferLoaded != 0) {
        return gSaveData.saveBufferLoaded;
    }
    auto* block = static_cast<SaveSram*>(
        MainPool_AllocWithFunc(sizeof(SaveSram), 0, static_cast<s32>(kSaveTag), Save_OnBufferFreed));
    if (block == nullptr) {
        return 0;
    }
    // Set before the repairs, because RecordOf and ImageOffset work from this pointer.
    gSaveData.saveBuffer = block;
    gSaveData.saveBufferLoaded = 1;
    std::memset(block, 0, sizeof(SaveSram));
    // Repairing records of an image that was not read whole would write fresh records over the user's save.
    if (Sram_TransferChunked(block, 0, sizeof(SaveSram), 0) != 0) {
        SPDLOG_ERROR("[sram] the save could not be read whole; it is left as it is and not loaded");
        // Save_OnBufferFreed was handed to the pool with this block; it clears the pointer and the
        // loaded mark set above.
        MainPool_Free(block, 1);
        return 0;
    }
    // The repairs may write many records, so they are kept between one begin and end pair.
    Port_BeginSramWrite();
    for (s32 slot = 0; slot < 16; slot++) {
        Save_LoadTypedRecordWithRepair(SAVE_KIND_TEAM, slot);
    }
    for (s32 slot = 0; slot < 4; slot++) {
        Save_LoadTypedRecordWithRepair(SAVE_KIND_BOX, slot);
        Save_LoadTypedRecordWithRepair(SAVE_KIND_ITEM_BOX, slot);
    }
    Save_LoadTypedRecordWithRepair(SAVE_KIND_LIST, 0);
    Save_LoadTypedRecordWithRepair(SAVE_KIND_OPTIONS, 0);
    Save_LoadTypedRecordWithRepair(SAVE_KIND_CONTINUE, 0);
    Port_EndSramWrite();
    return 1;
}

// Runs as the pool's callback for the image. Without it saveBuffer would point at released memory,
// and Save_LoadSram would take the image for loaded.
s32 Save_OnBufferFreed(void* block, u32 tag) {
    if (tag == kSaveTag) {
        gSaveData.saveBuffer = nullptr;
        gSaveData.saveBufferLoaded = 0;
    }
    return 0;
}

SaveSram* Save_GetBuffer(void) {
    return gSaveData.saveBuffer;
}

// Drops the creature link along with the image pointer, so both Save_SetCrinLink and Save_LoadSram
// are needed again.
void Save_Reset(void) {
    gSaveData = {};
}

// Adds up the bytes before the checksum field and keeps the low 16 bits. The magic words are part
// of the sum. With size 5 and bytes 01 02 FF in front, the result is 0x0102.
u16 Save_Checksum(const void* record, s32 size) {
    if (size < 3) {
        return 0;
    }
    const auto* bytes = static_cast<const u8*>(record);
    u32 sum = 0;
    for (s32 i = 0; i < size - 2; i++) {
        sum += bytes[i];
    }
    return static_cast<u16>(sum);
}

// Needs both magic words and a matching checksum. A zero-filled record fails on the magic words,
// though its sum of 0 would match.
s32 Save_RecordIsValid(const void* record, s32 size) {
    const SaveFooter& footer = FooterOf(record, size);
    return footer.magicHigh == kMagicHigh && footer.magicLow == kMagicLow &&
                   footer.checksum == Save_Checksum(record, size)
               ? 1
               : 0;
}

// The magic words are written first because the checksum covers them. For an invalid footer the
// low byte of the sum is inverted, so the checksum cannot match either.
void Save_WriteFooter(void* record, s32 size, s32 valid) {
    SaveFooter& footer = FooterOf(record, size);
    footer.magicHigh = valid != 0 ? kMagicHigh : kPendingMagic;
    footer.magicLow = valid != 0 ? kMagicLow : kPendingMagic;
    footer.checksum = static_cast<u16>(Save_Checksum(record, size) ^ (valid != 0 ? 0 : 0x00FF));
}

// Updates the image and SRAM together. The destination must lie inside the image, since its
// position there gives the SRAM address.
void Save_CopyRecordAndWrite(const void* source, void* destination, s32 size) {
    std::memmove(destination, source, static_cast<size_t>(size));
    Sram_TransferChunked(destination, ImageOffset(destination), size, 1);
}

// The record must be a primary copy inside the image, because the bytes right behind it are
// overwritten as its backup. A clean record returns early and costs no SRAM write.
static void CommitWithFooter(void* record, s32 size, s32 valid) {
    u16& flags = FlagsOf(static_cast<u8*>(record));
    if ((flags & SAVE_FLAG_DIRTY) == 0) {
        return;
    }
    if (valid != 0) {
        // Cleared before the footer is made, since the flags count towards the checksum. An
        // invalidated record stays dirty, so a later commit still goes through.
        flags = static_cast<u16>(flags & ~SAVE_FLAG_DIRTY);
    }
    Save_WriteFooter(record, size, valid);
    std::memcpy(static_cast<u8*>(record) + size, record, static_cast<size_t>(size));
    // Sends primary and backup in one run, which is why the length is doubled: 592 bytes for a
    // team.
    Sram_TransferChunked(record, ImageOffset(record), 2 * size, 1);
}

void Save_CommitRecord(void* record, s32 size) {
    CommitWithFooter(record, size, 1);
}

// Spoils both copies in the image and in SRAM, but just for a dirty record. If no commit follows,
// the next load finds neither copy valid and resets the record.
void Save_InvalidateRecord(void* record, s32 size) {
    CommitWithFooter(record, size, 0);
}

// Undoes edits made since the last commit, in the image alone. The flags come back as well, so a
// record that was committed is no longer dirty.
void Save_RevertRecordFromBackup(void* record, s32 size) {
    std::memcpy(record, static_cast<u8*>(record) + size, static_cast<size_t>(size));
}

// Marked dirty so that a following commit is not skipped. SRAM is untouched until then.
void Save_ClearRecord(void* record, s32 size) {
    std::memset(record, 0, static_cast<size_t>(size));
    FlagsOf(static_cast<u8*>(record)) = SAVE_FLAG_DIRTY;
}

void Save_LoadTypedRecordWithRepair(s32 kind, s32 slot) {
    const Record r = RecordOf(kind, slot);
    if (r.primary == nullptr) {
        return;
    }
    u8* backup = r.primary + r.size;
    // Packs two checks into one number: 1 means just the primary is good, 2 just the backup, 3
    // both and 0 neither. A single good copy replaces the bad one, and with none left the record
    // starts afresh. With 3 nothing is written, and the primary is the copy used.
    const s32 state = Save_RecordIsValid(r.primary, r.size) + 2 * Save_RecordIsValid(backup, r.size);
    switch (state) {
    case 0:
        Save_ResetAndCommitTypedRecord(kind, slot);
        break;
    case 1:
        Save_CopyRecordAndWrite(r.primary, backup, r.size);
        break;
    case 2:
        Save_CopyRecordAndWrite(backup, r.primary, r.size);
        break;
    default:
        break;
    }
}

void Save_CommitTypedRecord(s32 kind, s32 slot) {
    const Record r = RecordOf(kind, slot);
    if (r.primary != nullptr) {
        Save_CommitRecord(r.primary, r.size);
    }
}

void Save_InvalidateTypedRecord(s32 kind, s32 slot) {
    const Record r = RecordOf(kind, slot);
    if (r.primary != nullptr) {
        Save_InvalidateRecord(r.primary, r.size);
    }
}

void Save_RevertTypedRecord(s32 kind, s32 slot) {
    const Record r = RecordOf(kind, slot);
    if (r.primary != nullptr) {
        Save_RevertRecordFromBackup(r.primary, r.size);
    }
}

// Changes the image's primary copy alone; the backup keeps the last committed data until a commit.
void Save_ClearTypedRecord(s32 kind, s32 slot) {
    const Record r = RecordOf(kind, slot);
    if (r.primary == nullptr) {
        return;
    }
    std::memset(r.primary, 0, static_cast<size_t>(r.size));
    u16 flags = SAVE_FLAG_DIRTY;
    switch (kind) {
    case SAVE_KIND_TEAM:
    case SAVE_KIND_BOX:
        // An end code in the first place makes the trainer name at byte 2 and the second name at
        // byte 10 empty.
        r.primary[2] = kTobikEnd;
        r.primary[10] = kTobikEnd;
        break;
    case SAVE_KIND_ITEM_BOX:
        r.primary[2] = kTobikEnd;
        break;
    case SAVE_KIND_LIST:
    case SAVE_KIND_OPTIONS:
        // The list and the options count as present from the start, while teams, boxes and the
        // continue record wait for real contents.
        flags = SAVE_FLAG_PRESENT | SAVE_FLAG_DIRTY;
        break;
    default:
        break;
    }
    FlagsOf(r.primary) = flags;
}

// The clear leaves the record dirty, which the commit needs in order to write it.
void Save_ResetAndCommitTypedRecord(s32 kind, s32 slot) {
    Save_ClearTypedRecord(kind, slot);
    Save_CommitTypedRecord(kind, slot);
}

// Covers teams, boxes, item boxes and the list. The options and continue records have to be
// committed by their own kind. Slots that were not changed are skipped by the dirty check.
void Save_CommitVorplinRecords(void) {
    for (s32 slot = 0; slot < 16; slot++) {
        Save_CommitTypedRecord(SAVE_KIND_TEAM, slot);
    }
    for (s32 slot = 0; slot < 4; slot++) {
        Save_CommitTypedRecord(SAVE_KIND_BOX, slot);
    }
    for (s32 slot = 0; slot < 4; slot++) {
        Save_CommitTypedRecord(SAVE_KIND_ITEM_BOX, slot);
    }
    Save_CommitTypedRecord(SAVE_KIND_LIST, 0);
}

// One matching bit is enough: a mask of present and dirty gives 1 when either is set.
s32 Save_IsTypedRecordFlagSet(s32 kind, s32 slot, s32 mask) {
    const Record r = RecordOf(kind, slot);
    return r.primary != nullptr && (FlagsOf(r.primary) & mask) != 0 ? 1 : 0;
}

// Adds bits and never clears any. The dirty bit is not implied, so include it in bits if the
// change should be committed.
void Save_SetTypedRecordFlags(s32 kind, s32 slot, s32 bits) {
    const Record r = RecordOf(kind, slot);
    if (r.primary != nullptr) {
        FlagsOf(r.primary) = static_cast<u16>(FlagsOf(r.primary) | bits);
    }
}

void BattleCrin_FromTobikSaveRecord(BattleCrin* out, const SaveCrinRecord* record) {
    if (const SaveCrinLink* link = Link()) {
        FromRecord(*link, out, record);
    }
}

void BattleCrin_ToTobikSaveRecord(BattleCrin* in, SaveCrinRecord* record) {
    if (const SaveCrinLink* link = Link()) {
        ToRecord(*link, in, record);
    }
}

// Must agree with the array sizes in the record structs, because entry bounds are derived from it.
s32 Deck_GetSaveRecordCapacity(s32 kind) {
    switch (kind) {
    case SAVE_KIND_TEAM:
        return 6;
    case SAVE_KIND_BOX:
        return 30;
    case SAVE_KIND_ITEM_BOX:
    case SAVE_KIND_LIST:
        return 100;
    default:
        return 0;
    }
}

// This is the size of the entry a caller passes in or receives, not of the one stored: creatures
// are handed over as a BattleCrin, whatever their packed size.
s32 Deck_GetSaveRecordSize(s32 kind) {
    switch (kind) {
    case SAVE_KIND_TEAM:
    case SAVE_KIND_BOX:
    case SAVE_KIND_LIST:
        return static_cast<s32>(sizeof(BattleCrin));
    case SAVE_KIND_ITEM_BOX:
        return static_cast<s32>(sizeof(SaveItemSlot));
    default:
        return 0;
    }
}

s32 Deck_IsSaveEntryPresent(s32 kind, s32 slot) {
    const Record r = RecordOf(kind, slot);
    return r.primary != nullptr && (FlagsOf(r.primary) & SAVE_FLAG_PRESENT) != 0 ? 1 : 0;
}

// Gives -1 for a kind without names or an empty slot. The stored ID is an unsigned 16-bit value,
// so it cannot be confused with that.
s32 Deck_GetSaveEntryTrainerId(s32 kind, s32 slot) {
    if (!HasNames(kind) || Deck_IsSaveEntryPresent(kind, slot) == 0) {
        return -1;
    }
    const Record r = RecordOf(kind, slot);
    return *reinterpret_cast<const u16*>(r.primary + 8);
}

// The output is emptied first, so it is valid text even when null is returned. It needs room for
// 13 bytes. Item boxes have a first name but no second.
static u8* NameOf(s32 kind, s32 slot, u8* out, size_t offset, bool secondName) {
    out[0] = 0;
    const bool named = secondName ? kind == SAVE_KIND_TEAM || kind == SAVE_KIND_BOX : HasNames(kind);
    if (!named || Deck_IsSaveEntryPresent(kind, slot) == 0) {
        return nullptr;
    }
    const SaveCrinLink* link = Link();
    if (link == nullptr) {
        return nullptr;
    }
    Untranscode(*link, out, RecordOf(kind, slot).primary + offset);
    return out;
}

u8* Deck_GetSaveEntryName(s32 kind, s32 slot, u8* out) {
    return NameOf(kind, slot, out, 2, false);
}

u8* Deck_GetSaveEntrySecondName(s32 kind, s32 slot, u8* out) {
    return NameOf(kind, slot, out, 10, true);
}

void Deck_SetSaveEntryTrainerIdAndName(s32 kind, s32 slot, const u8* secondName, const u8* trainerName, s32 trainerId) {
    const Record r = RecordOf(kind, slot);
    if (r.primary == nullptr || !HasNames(kind)) {
        return;
    }
    // Checked before the first write, so a missing link leaves the ID and the names as they were.
    // A null name keeps the stored one.
    const SaveCrinLink* link = Link();
    if (link == nullptr) {
        return;
    }
    constexpr size_t kLongestText = 64;
    *reinterpret_cast<u16*>(r.primary + 8) = static_cast<u16>(trainerId);
    if (trainerName != nullptr) {
        // The header fields lie side by side: the trainer name in bytes 2 to 7, the ID in 8 and 9,
        // the second name from 10 to 17. Wider fields would run into their neighbours.
        Transcode(*link, r.primary + 2, 6, trainerName, kLongestText, 0);
    }
    if (secondName != nullptr && kind != SAVE_KIND_ITEM_BOX) {
        Transcode(*link, r.primary + 10, 8, secondName, kLongestText, 0);
    }
    FlagsOf(r.primary) = static_cast<u16>(FlagsOf(r.primary) | SAVE_FLAG_PRESENT | SAVE_FLAG_DIRTY);
}

s32 Deck_GetSaveEntryCount(s32 kind, s32 slot) {
    const Record r = RecordOf(kind, slot);
    return r.primary != nullptr && CountOf(kind, r.primary) != nullptr ? UsableCount(kind, r.primary) : 0;
}

// Can only shorten a record. With 5 stored, a count of 3 is taken, 8 is ignored and -1 becomes 0.
// The dropped entries' bytes remain but are no longer read.
void Deck_SetSaveEntryCount(s32 kind, s32 slot, s32 count) {
    const Record r = RecordOf(kind, slot);
    s16* stored = r.primary != nullptr ? CountOf(kind, r.primary) : nullptr;
    if (stored != nullptr && count < *stored) {
        *stored = static_cast<s16>(std::max(count, 0));
        FlagsOf(r.primary) = static_cast<u16>(FlagsOf(r.primary) | SAVE_FLAG_DIRTY);
    }
}

// Raises the count without filling the new entry; Save_WriteTypedRecord writes the entry first.
// Returns the new count, or the old one when the record is full. Working from the clamped count
// also mends a bad stored value: -3 becomes 1.
s32 Deck_IncrementSaveEntryCount(s32 kind, s32 slot) {
    const Record r = RecordOf(kind, slot);
    s16* stored = r.primary != nullptr ? CountOf(kind, r.primary) : nullptr;
    if (stored == nullptr) {
        return 0;
    }
    const s32 count = UsableCount(kind, r.primary);
    if (count >= Deck_GetSaveRecordCapacity(kind)) {
        return count;
    }
    *stored = static_cast<s16>(count + 1);
    FlagsOf(r.primary) = static_cast<u16>(FlagsOf(r.primary) | SAVE_FLAG_DIRTY);
    return count + 1;
}

// What out must point to depends on the kind: a SaveItemSlot for an item box, otherwise a
// BattleCrin. Returns 0 and leaves out alone if the entry does not exist or no link is set.
s32 Deck_ReadSaveEntry(s32 kind, s32 slot, s32 i, void* out) {
    const Record r = RecordOf(kind, slot);
    if (r.primary == nullptr || CountOf(kind, r.primary) == nullptr || i < 0 || i >= UsableCount(kind, r.primary)) {
        return 0;
    }
    if (kind == SAVE_KIND_ITEM_BOX) {
        std::memcpy(out, &reinterpret_cast<SaveItemRecord*>(r.primary)->items[i], sizeof(SaveItemSlot));
        return 1;
    }
    const SaveCrinLink* link = Link();
    if (link == nullptr) {
        return 0;
    }
    FromRecord(*link, static_cast<BattleCrin*>(out), CrinEntry(kind, r.primary, i));
    return 1;
}

s32 Save_WriteTypedRecord(s32 kind, s32 slot, s32 i, void* in) {
    const Record r = RecordOf(kind, slot);
    if (r.primary == nullptr || CountOf(kind, r.primary) == nullptr || i < 0) {
        return 0;
    }
    const s32 count = UsableCount(kind, r.primary);
    // An index equal to the count appends and a lower one overwrites; a gap is refused. In a team
    // of 4, index 4 is accepted and 5 is not, and in a full team of 6, index 6 is refused.
    if (i > count || (i == count && count >= Deck_GetSaveRecordCapacity(kind))) {
        return 0;
    }
    if (kind == SAVE_KIND_ITEM_BOX) {
        std::memcpy(&reinterpret_cast<SaveItemRecord*>(r.primary)->items[i], in, sizeof(SaveItemSlot));
    } else {
        const SaveCrinLink* link = Link();
        if (link == nullptr) {
            return 0;
        }
        ToRecord(*link, static_cast<BattleCrin*>(in), CrinEntry(kind, r.primary, i));
    }
    // The count grows after the entry is written, so a refused conversion cannot leave an empty
    // entry counted. The increment marks the record dirty itself.
    if (i == count) {
        Deck_IncrementSaveEntryCount(kind, slot);
    } else {
        FlagsOf(r.primary) = static_cast<u16>(FlagsOf(r.primary) | SAVE_FLAG_DIRTY);
    }
    return 1;
}

// Either pointer may be null when that value is not wanted. Returns 0, with nothing written,
// before the image is loaded.
s32 Save_GetTobikPlayerSettings(s8* frames, s32* buttons) {
    if (gSaveData.saveBuffer == nullptr) {
        return 0;
    }
    const SaveOptionsRecord& options = gSaveData.saveBuffer->options[0];
    if (frames != nullptr) {
        *frames = options.tobikPlayerFrames;
    }
    if (buttons != nullptr) {
        *buttons = options.tobikPlayerButtons;
    }
    return 1;
}

// Like the other option setters, this changes the image and marks the record dirty; a commit of
// the options kind has to follow to reach SRAM.
s32 Save_SetTobikPlayerButtonConfig(s32 buttons) {
    if (gSaveData.saveBuffer == nullptr) {
        return 0;
    }
    gSaveData.saveBuffer->options[0].tobikPlayerButtons = buttons;
    gSaveData.saveBuffer->options[0].flags = static_cast<u16>(gSaveData.saveBuffer->options[0].flags | SAVE_FLAG_DIRTY);
    return 1;
}

s32 Save_SetTobikPlayerFrameTier(s32 frames) {
    if (gSaveData.saveBuffer == nullptr) {
        return 0;
    }
    gSaveData.saveBuffer->options[0].tobikPlayerFrames = static_cast<s8>(frames);
    gSaveData.saveBuffer->options[0].flags = static_cast<u16>(gSaveData.saveBuffer->options[0].flags | SAVE_FLAG_DIRTY);
    return 1;
}

u16 Save_GetProgressFlags(void) {
    if (gSaveData.saveBuffer == nullptr) {
        return 0;
    }
    // Progress is kept high byte first whatever the host's byte order: 0x1234 is stored as 12 34.
    return Lumo::LoadBe16(gSaveData.saveBuffer->options[0].progress);
}

void Save_SetProgressFlags(u16 value) {
    if (gSaveData.saveBuffer == nullptr) {
        return;
    }
    SaveOptionsRecord& options = gSaveData.saveBuffer->options[0];
    Lumo::StoreBe16(options.progress, value);
    options.flags = static_cast<u16>(options.flags | SAVE_FLAG_DIRTY);
}

u8 Save_GetOptionFlags(void) {
    return gSaveData.saveBuffer != nullptr ? gSaveData.saveBuffer->options[0].soundFlags : 0;
}

void Save_SetOptionFlags(u8 value) {
    if (gSaveData.saveBuffer == nullptr) {
        return;
    }
    gSaveData.saveBuffer->options[0].soundFlags = value;
    gSaveData.saveBuffer->options[0].flags = static_cast<u16>(gSaveData.saveBuffer->options[0].flags | SAVE_FLAG_DIRTY);
}

// Fills the continue record in the image; committing that kind is a separate step. Without a link
// nothing is changed, so an earlier continue record survives.
void Save_WriteContinueData(const SaveContinueSession* session, const TobikSavePortSnapshot* snapshot, BattleCrin* team,
                            s32 count) {
    if (gSaveData.saveBuffer == nullptr) {
        return;
    }
    const SaveCrinLink* link = Link();
    if (link == nullptr) {
        return;
    }
    SaveContinueRecord& record = gSaveData.saveBuffer->cont[0];
    const s32 members = std::clamp<s32>(count, 0, kContinueCrins);
    record.flags = static_cast<u16>(record.flags | SAVE_FLAG_PRESENT | SAVE_FLAG_DIRTY);
    record.session = *session;
    record.tobikSnapshot = *snapshot;
    record.count = static_cast<s16>(members);
    // Cleared first because the loop can only add bits. Bit i stands for team member i, so rentals
    // in places 0 and 2 give 1 + 4 = 5.
    record.rentalMask = 0;
    for (s32 i = 0; i < members; i++) {
        ToRecord(*link, &team[i], &record.team[i]);
        if (team[i].species.isRental == 1) {
            record.rentalMask = static_cast<u8>(record.rentalMask | 1 << i);
        }
    }
}

// Returns the number of members, or -1 when there is nothing to continue or no link. A result of 0
// is therefore a stored session with an empty team. On -1 the outputs are untouched.
s8 Save_ReadContinueData(SaveContinueSession* session, TobikSavePortSnapshot* snapshot, BattleCrin* team) {
    if (gSaveData.saveBufferLoaded == 0 || gSaveData.saveBuffer == nullptr ||
        (gSaveData.saveBuffer->cont[0].flags & SAVE_FLAG_PRESENT) == 0) {
        return -1;
    }
    const SaveCrinLink* link = Link();
    if (link == nullptr) {
        return -1;
    }
    const SaveContinueRecord& record = gSaveData.saveBuffer->cont[0];
    *session = record.session;
    *snapshot = record.tobikSnapshot;
    // A foreign file may claim more members than the record and the caller's team of six hold.
    const s32 members = std::clamp<s32>(record.count, 0, kContinueCrins);
    for (s32 i = 0; i < members; i++) {
        FromRecord(*link, &team[i], &record.team[i]);
        // Restored after the conversion, so that FromRecord cannot overwrite it. With a mask of 5,
        // members 0 and 2 are marked as rentals again.
        if ((record.rentalMask >> i & 1) != 0) {
            team[i].species.isRental = 1;
        }
    }
    return static_cast<s8>(members);
}

void Save_UnusedStub(void) {}

} // extern "C"
