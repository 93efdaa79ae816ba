#ifndef GAME_FREE_BATTLE_H
#define GAME_FREE_BATTLE_H

/* The free battle and cup setup (fragment007): the rental and preset data of its segment 10, the team list with the
 * creatures each rule set allows, the entry rules a chosen team must pass, the roster commit into the session
 * record, and the cartridge-against-cartridge set-up. Game-state thread only. */

#include "game/modes/free_battle/free_battle_team.h"
#include "game/records/session_context.h"
#include "liblumo/libhexos/hexos_types.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Rule categories (FreeBattleScreen.setupRules, SessionContext.ruleCategory). */
enum { FREE_BATTLE_RULES_FREE = 0, FREE_BATTLE_RULES_LV50 = 1, FREE_BATTLE_RULES_LV1_30 = 2 };

#define FREE_BATTLE_PLAYER_COM 5
#define FREE_BATTLE_TEAM_CAPACITY 32
#define FREE_BATTLE_RENTALS_LV50 40
#define FREE_BATTLE_RENTALS_LV1_30 33
#define FREE_BATTLE_PRESET_TEAMS 8
#define FREE_BATTLE_ICON_SLOTS 40
/* Segment 10: the 73 rentals, then the presets. */
#define FREE_BATTLE_PRESET_OFFSET 0x16D0
#define FREE_BATTLE_SEGMENT_BYTES (FREE_BATTLE_PRESET_OFFSET + FREE_BATTLE_PRESET_TEAMS * 496)

typedef struct FreeBattlePresetTeam {
    u16 unk_00;
    u16 trainerId;
    u8 unk_04[8];
    u32 name; /* segment address of console text */
    BattleCrin crins[TEAM_SLOT_COUNT];
} FreeBattlePresetTeam;

/* ---- Overlay data ---- */
/* Set once segment 10 is loaded and turned to host order. */
extern BattleCrin* sRentalsLv50To55;
extern BattleCrin* sRentalsLv1To30;
extern FreeBattlePresetTeam* sPresetTeams;
/* Texts of the overlay (ROM data): default names of players 1-4 and the COM, the COM's roster name and the two
 * roster titles. Null reads as an empty text. */
extern const char* gFreeBattlePlayerNames[5];
extern const char* gFreeBattleComName;
extern const char* gFreeBattleRosterTitle;
extern const char* gFreeBattleCartRosterTitle;

/* ---- Rental data ---- */
/* The 16- and 32-bit fields of one creature, from the console's byte order to the host's. */
void Port_SwapBattleCrin(BattleCrin* crin);
/* The 73 rentals and the 8 presets of a freshly loaded segment-10 block; once per loaded copy. 0 (nothing turned)
 * for a block too short to hold them. */
s32 Port_SwapFreeBattleRentals(void* block, size_t size);
/* Points the rental and preset tables at a turned block (null clears them). */
void FreeBattle_BindRentalData(u8* block);

/* ---- Team list ---- */
/* Up to six creatures of a deck into slots; the entries read (0-6). A deck that cannot be opened reads none. */
s32 FreeBattle_ReadTeam(s32 deckType, s32 port, s32 index, TeamCrinSlot* slots);
void FreeBattle_MarkEmptySlots(TeamCrinSlot* slots, s32 start);
/* The loaded cartridges' parties in port order, then the present registered teams; sets the table's count. */
void FreeBattle_LoadTobikTeams(ByteMatrix* table);
void FreeBattle_AddRentalEntry(ByteMatrix* table);
void FreeBattle_AddPresetTeams(ByteMatrix* table);
void FreeBattle_BuildTeamPointers(PointerList* list, ByteMatrix* table);
/* An empty built team named after player 1-4 or the COM (5). */
void FreeBattle_InitNamedTeam(FreeBattleTeam* team, s32 player);
void FreeBattle_MarkIneligibleCrins(ByteMatrix* table, s32 rules);
void FreeBattle_ClearIndices(s32* keys, s32 start, s32 count);
/* The whole list for a mode and rule set over the caller's storage (32 teams and 32 pointers); returns whether it
 * ends with the rental entry (else it offers the presets when the mode and rules are both 0). */
s32 FreeBattle_BuildTeamList(ByteMatrix* table, FreeBattleTeam* teams, PointerList* list, FreeBattleTeam** pointers,
                             s32 mode, s32 rules);

/* ---- Entry rules ---- */
/* The working team being entered and what its checks decide. */
typedef struct FreeBattleEntryCheck {
    FreeBattleTeam* team;
    u16* slotCellFlags; /* the six slot cells */
    s32 ruleCategory;
    s32 teamFlags; /* FREE_BATTLE_ENTRY_* */
    s32 replacing; /* the rental list was reached to fill unusable slots */
    s32 slotCursor;
    s32 warningValue; /* the duplicate group's size or the unusable slots' count */
    s32 teamChanged;  /* the team took a rental */
} FreeBattleEntryCheck;

enum { FREE_BATTLE_ENTRY_BUILT = 0x01, FREE_BATTLE_ENTRY_LEVEL_SUM_ACCEPTED = 0x02 };

/* Entry screen states the rules lead to. */
enum {
    ENTRY_STATE_TEAM_LIST = 1,
    ENTRY_STATE_DUPLICATES = 2,
    ENTRY_STATE_KEEP_DUPLICATE = 3,
    ENTRY_STATE_SHORTAGE = 4,
    ENTRY_STATE_LEVEL_SUM = 5,
    ENTRY_STATE_PICK_SLOT = 6,
    ENTRY_STATE_REPLACE = 7,
    ENTRY_STATE_RENTALS = 8,
    ENTRY_STATE_RENT = 9,
    ENTRY_STATE_CONFIRM = 10,
    ENTRY_STATE_CONFIRMED = 11,
    ENTRY_STATE_MESSAGE = 12
};

/* Slot cell flags of the entry screen. */
enum {
    ENTRY_CELL_DISABLED = 0x0001,
    ENTRY_CELL_IN_TEAM = 0x0100,
    ENTRY_CELL_INELIGIBLE = 0x0200,
    ENTRY_CELL_LEFT_OUT = 0x0800
};

/* The state the rules lead to (2, 4, 5, 6, 8 or 10), with the slot cursor and warning value set for it. */
s32 FreeBattle_CheckEntryRules(FreeBattleEntryCheck* check);
/* Marks the first group of a usable species found twice; its size, 0 when none, and its first slot in index. */
s32 FreeBattle_CountDuplicateSpecies(TeamCrinSlot* slots, s32* index);
void FreeBattle_KeepChosenDuplicate(TeamCrinSlot* slots, s32 keep);
/* The first slot with any flag, -1 when none; count gets how many have one. */
s32 FreeBattle_FindFlaggedSlot(const TeamCrinSlot* slots, s32* count);
/* 1 when every trio of the six slots sums to 156 levels or more: no three can be brought under the limit. */
s32 FreeBattle_AllTriosOverLevelLimit(const TeamCrinSlot* slots);
void FreeBattle_MarkIneligibleSlots(const TeamCrinSlot* slots, u16* cellFlags);
void FreeBattle_MarkSlotsToReplace(const TeamCrinSlot* slots, u16* cellFlags);
void FreeBattle_DisableNonDuplicateRows(const TeamCrinSlot* slots, u16* cellFlags);
void FreeBattle_EnableNonDuplicateRows(const TeamCrinSlot* slots, u16* cellFlags);
/* The rental into the slot under the slot cursor; the cell's icon key (list row listCursor) cleared. */
void FreeBattle_RentSelectedCrin(FreeBattleEntryCheck* check, const BattleCrin* rental, s32 listCursor, s32* iconKeys);
/* Rentals of a species already usable in the team (other than exceptSpecies) disabled and marked in-team. */
void FreeBattle_MarkPickedRentals(const BattleCrin* rentals, u16* rentalFlags, s32 count, const TeamCrinSlot* slots,
                                  s32 exceptSpecies);

/* ---- Icon slots ---- */
/* A cell's share of the icon slots: slot of cell i = base + (i + start) mod count, current while its key is
 * i + start. */
typedef struct FreeBattleIconArgs {
    s32* keys;
    s32 base;
    s32 count;
    s32 start;
} FreeBattleIconArgs;
/* The slot of cell index; stale set to 1 (and the key taken) when the slot holds another cell's icon. */
s32 FreeBattle_ClaimIconSlot(const FreeBattleIconArgs* args, s32 index, s32* stale);

/* ---- Roster commit and cartridge versus ---- */
/* teams by player number - 1; side arrays hold player numbers 1-5, 0 for none. */
void FreeBattle_BuildBattleRosters(const s32* side0Players, const s32* side1Players, FreeBattleTeam* const* teams,
                                   s32 mode, s32 ruleCategory, s32 modeSelection);
void FreeBattle_CopyTeamToRoster(TeamRoster* slot, ExtendedRosterInfo* info, s32 player, const FreeBattleTeam* team);
void FreeBattle_ClearSideRoster(BattleSide* side);
void FreeBattle_SetupTobikCartVersus(void);
/* Each argument a port number 1-4 of trainer slots 0-3; 0 or less leaves the slot empty. */
void FreeBattle_BuildTobikCartSides(s32 slot0Port, s32 slot1Port, s32 slot2Port, s32 slot3Port);
void FreeBattle_LoadTobikCartTrainer(TeamRoster* slot, ExtendedRosterInfo* info, s32 controllerPort, s32 tobikPort);

/* ---- Entry ---- */
/* The overlay's entry: mode 1 sets up the cartridge versus of ports 0 and 1; the next game state. */
s32 FreeBattle_Main(s32 mode, intptr_t unused);

#ifdef __cplusplus
}
static_assert(sizeof(FreeBattlePresetTeam) == 496, "a preset team is 496 bytes");

namespace FreeBattleSetup {
// The setup screen's run state as at program start.
void Reset();
} // namespace FreeBattleSetup
#endif

#endif
