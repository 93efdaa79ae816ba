#ifndef GAME_SAVE_DATA_H
#define GAME_SAVE_DATA_H

/* The game's save code: it owns the 32 KiB SRAM image while the game runs. The image is loaded once into a
 * main-pool block, every record slot is repaired from its other copy, records and their entries are read and
 * written by kind and slot, and changed records are committed with a valid footer and a fresh backup copy. The
 * image holds its multi-byte fields in host order; the SRAM device converts them on every transfer. Only game
 * threads call this module, one at a time, so the image needs no lock. */

#include "game/records/battle_crin.h"
#include "liblumo/libhexos/hexos_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define SAVE_KIND_TEAM 16
#define SAVE_KIND_BOX 17
#define SAVE_KIND_ITEM_BOX 18
#define SAVE_KIND_LIST 19
#define SAVE_KIND_OPTIONS 20
#define SAVE_KIND_CONTINUE 21

#define SAVE_FLAG_PRESENT 1
#define SAVE_FLAG_DIRTY 2

/* ---- The image (offsets and sizes as the file has them) ---- */
typedef struct SaveFooter {
    u16 magicHigh; /* "VO" (pending: "XX") as a big-endian pair, held as a host integer */
    u16 magicLow;  /* "RP" (pending: "XX") */
    u16 checksum;  /* the 16-bit sum of the record's bytes before it (pending: XOR 0x00FF) */
} SaveFooter;

typedef struct SaveCrinRecord {
    u8 bytes[45]; /* the 33-byte handheld box record, a 6-byte nickname, a 6-byte trainer name */
} SaveCrinRecord;

typedef struct SaveItemSlot {
    u8 id;
    u8 quantity;
} SaveItemSlot;

typedef struct SaveTeamRecord {
    u16 flags;
    u8 trainerName[6];
    u16 trainerId;
    u8 secondName[8];
    s16 count;
    SaveCrinRecord crins[6];
    SaveFooter footer;
} SaveTeamRecord;

typedef struct SaveBoxRecord {
    u16 flags;
    u8 trainerName[6];
    u16 trainerId;
    u8 secondName[8];
    s16 count;
    SaveCrinRecord crins[30];
    SaveFooter footer;
} SaveBoxRecord;

typedef struct SaveItemRecord {
    u16 flags;
    u8 trainerName[6];
    u16 trainerId;
    s16 count;
    SaveItemSlot items[100];
    u8 reserved[6];
    SaveFooter footer;
} SaveItemRecord;

typedef struct SaveListRecord {
    u16 flags;
    s16 count;
    SaveCrinRecord crins[100];
    u8 reserved[2];
    SaveFooter footer;
} SaveListRecord;

typedef struct SaveOptionsRecord {
    u16 flags;
    s8 tobikPlayerFrames;
    u8 soundFlags; /* bit 0 mono output, bit 1 battle commentary off */
    s32 tobikPlayerButtons;
    u8 progress[2]; /* big-endian progress flags, a byte string */
    SaveFooter footer;
} SaveOptionsRecord;

typedef struct SaveContinueSession {
    u8 mode;
    u8 modeSelection;
    u8 round;
    u8 pad;
    u8 opponentHistory[8];
} SaveContinueSession;

/* The handheld cartridge party a suspended tournament was entered with (its own fields big-endian). */
typedef struct TobikVorplinRecordExt {
    u8 bytes[44]; /* the 33-byte box record, the level, five 16-bit stats */
} TobikVorplinRecordExt;

typedef struct TobikSaveParty {
    u8 count;
    u8 species[7];
    TobikVorplinRecordExt records[6];
    u8 otNames[6][6];
    u8 nicknames[6][6];
} TobikSaveParty;

typedef struct TobikSavePortSnapshot {
    u8 gameType;
    u8 checksum;
    u16 playerId;
    u8 playerName[6];
    TobikSaveParty party;
} TobikSavePortSnapshot;

typedef struct SaveContinueRecord {
    u16 flags;
    SaveContinueSession session;
    s16 count;
    SaveCrinRecord team[6];
    TobikSavePortSnapshot tobikSnapshot;
    u8 rentalMask; /* bit i: team member i is a rental creature */
    u8 reserved;
    SaveFooter footer;
} SaveContinueRecord;

typedef struct SaveSram {
    SaveTeamRecord teams[16][2]; /* every record: primary, then backup */
    SaveBoxRecord boxes[4][2];
    SaveItemRecord itemBoxes[4][2];
    SaveListRecord list[2];
    SaveOptionsRecord options[2];
    SaveContinueRecord cont[2];
    u8 tail[144];
} SaveSram;

/* ---- The creature and name conversions of the handheld link ----
 * Filled by the handheld link's composition. Until it is there, creature entries can be neither read nor written
 * (those calls answer 0 and change nothing), so that no save is ever written from a half-converted creature. */
typedef struct SaveCrinLink {
    void (*fromTobikRecord)(BattleCrin* out, const u8* record); /* Vorplin_FromTobikRecord */
    void (*toTobikRecord)(BattleCrin* in, u8* record);          /* Vorplin_ToTobikRecord */
    void (*recalcStats)(BattleCrin* crin);                      /* Vorplin_RecalcStats */
    u8* (*untranscodeName)(u8* out, const u8* codes);           /* Text_UntranscodeName */
    u8* (*transcodeName)(u8* codes, const u8* text);            /* Text_TranscodeName */
    bool operator==(const SaveCrinLink&) const = default;
} SaveCrinLink;
/* Null: none. */
void Save_SetCrinLink(const SaveCrinLink* link);

struct SaveDataState {
    SaveSram* saveBuffer = nullptr;
    s32 saveBufferLoaded = 0;
    /* The creature link: set at composition, before any console thread runs; read by game threads afterwards. */
    SaveCrinLink link{};
    bool hasLink = false;
    bool toldNoLink = false;
    bool operator==(const SaveDataState&) const = default;
};
extern SaveDataState gSaveData;

/* ---- Image lifetime ---- */
s32 Save_LoadSram(void);
s32 Save_OnBufferFreed(void* block, u32 tag);
SaveSram* Save_GetBuffer(void);
/* Back to the state before the first load (the buffer forgotten, no link). */
void Save_Reset(void);

/* ---- Generic record operations (the primary copy; the backup follows it) ---- */
u16 Save_Checksum(const void* record, s32 size);
s32 Save_RecordIsValid(const void* record, s32 size);
void Save_WriteFooter(void* record, s32 size, s32 valid);
void Save_CopyRecordAndWrite(const void* source, void* destination, s32 size);
void Save_CommitRecord(void* record, s32 size);
void Save_InvalidateRecord(void* record, s32 size);
void Save_RevertRecordFromBackup(void* record, s32 size);
void Save_ClearRecord(void* record, s32 size);

/* ---- Typed record operations ---- */
void Save_LoadTypedRecordWithRepair(s32 kind, s32 slot);
void Save_CommitTypedRecord(s32 kind, s32 slot);
void Save_InvalidateTypedRecord(s32 kind, s32 slot);
void Save_RevertTypedRecord(s32 kind, s32 slot);
void Save_ClearTypedRecord(s32 kind, s32 slot);
void Save_ResetAndCommitTypedRecord(s32 kind, s32 slot);
void Save_CommitVorplinRecords(void);
s32 Save_IsTypedRecordFlagSet(s32 kind, s32 slot, s32 mask);
void Save_SetTypedRecordFlags(s32 kind, s32 slot, s32 bits);

/* ---- Creature conversion ---- */
void BattleCrin_FromTobikSaveRecord(BattleCrin* out, const SaveCrinRecord* record);
void BattleCrin_ToTobikSaveRecord(BattleCrin* in, SaveCrinRecord* record);

/* ---- Entries, for the console-save decks ---- */
s32 Deck_GetSaveRecordCapacity(s32 kind);
s32 Deck_GetSaveRecordSize(s32 kind);
s32 Deck_IsSaveEntryPresent(s32 kind, s32 slot);
s32 Deck_GetSaveEntryTrainerId(s32 kind, s32 slot);
u8* Deck_GetSaveEntryName(s32 kind, s32 slot, u8* out);
u8* Deck_GetSaveEntrySecondName(s32 kind, s32 slot, u8* out);
void Deck_SetSaveEntryTrainerIdAndName(s32 kind, s32 slot, const u8* secondName, const u8* trainerName, s32 trainerId);
s32 Deck_GetSaveEntryCount(s32 kind, s32 slot);
void Deck_SetSaveEntryCount(s32 kind, s32 slot, s32 count);
s32 Deck_IncrementSaveEntryCount(s32 kind, s32 slot);
s32 Deck_ReadSaveEntry(s32 kind, s32 slot, s32 i, void* out);
s32 Save_WriteTypedRecord(s32 kind, s32 slot, s32 i, void* in);

/* ---- Options (none of these commits) ---- */
s32 Save_GetTobikPlayerSettings(s8* frames, s32* buttons);
s32 Save_SetTobikPlayerButtonConfig(s32 buttons);
s32 Save_SetTobikPlayerFrameTier(s32 frames);
u16 Save_GetProgressFlags(void);
void Save_SetProgressFlags(u16 value);
u8 Save_GetOptionFlags(void);
void Save_SetOptionFlags(u8 value);

/* ---- The suspended tournament ---- */
void Save_WriteContinueData(const SaveContinueSession* session, const TobikSavePortSnapshot* snapshot, BattleCrin* team,
                            s32 count);
s8 Save_ReadContinueData(SaveContinueSession* session, TobikSavePortSnapshot* snapshot, BattleCrin* team);

void Save_UnusedStub(void);

#ifdef __cplusplus
}
#endif

#endif
