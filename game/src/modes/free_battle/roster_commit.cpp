/*
 * Fills the session's trainer slots and battle sides, either from the teams chosen in the setup or
 * straight from the cartridges' parties. Both routes clear the two sides, fill up to four slots
 * and then join each filled slot to its side. Slots 0 and 1 belong to side 0, slots 2 and 3 to
 * side 1. The sides hold pointers into the session's own slots, so clearing has to come before
 * joining.
 */
#include "game/modes/free_battle/free_battle.h"
#include "game/modes/services/link_calls.h"

#include "game/input/controller.h"
#include "game/modes/free_battle/free_battle_text.h"
#include "game/modes/session_setup.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// Call this last: it copies the brought count, creatures and trainer name out of the slot, so
// these must be final. The whole creature array is copied, and the count tells how many entries
// are valid.
void FbRosterFinishRosterInfo(TeamRoster* slot, ExtendedRosterInfo* info, const char* title) {
    slot->rosterInfo = info;
    info->unk_000 = 0;
    info->numberOfVorplinCanBePicked = slot->numberOfVorplinBrought;
    std::memcpy(info->battleCrin, slot->vorplinPicked, sizeof info->battleCrin);
    FreeBattleText::CopyBounded(info->title, sizeof info->title, title);
    FreeBattleText::CopyBounded(info->fullName, sizeof info->fullName, slot->trainerName);
}

// An isHuman of 0 marks a slot nobody plays. The slot's other fields keep their old values until
// it is filled.
void FbRosterClearBothSides(SessionContext& s) {
    FreeBattle_ClearSideRoster(&s.battleSides[0]);
    FreeBattle_ClearSideRoster(&s.battleSides[1]);
    for (TeamRoster& slot : s.trainerSlots) {
        slot.isHuman = 0;
    }
}

// Appends at tagTeamSize, so an empty first seat leaves no gap: if only slot 1 is filled, it
// becomes teamMember[0]. A third member is ignored.
void FbRosterJoinSide(BattleSide* side, TeamRoster* slot) {
    if (side->tagTeamSize < 2) {
        side->teamMember[side->tagTeamSize++] = slot;
    }
}

// Players count from 1 and the computer is the highest number. Any other value is an empty seat,
// and passing this test is what makes teams[player - 1] a valid index.
bool FbRosterIsPlayer(s32 player) {
    return player >= 1 && player <= FREE_BATTLE_PLAYER_COM;
}

} // namespace

extern "C" {

const char* gFreeBattleComName = nullptr;
const char* gFreeBattleRosterTitle = nullptr;
const char* gFreeBattleCartRosterTitle = nullptr;

// Only forgets the pointers; nothing they refer to is released here.
void FreeBattle_ClearSideRoster(BattleSide* side) {
    side->modelFlags = 0;
    side->tagTeamSize = 0;
    side->displayModel = 0;
    side->displayCrin = nullptr;
    side->teamMember[0] = nullptr;
    side->teamMember[1] = nullptr;
    side->loadedModel = nullptr;
    side->backgroundLoadFlags = 0;
    side->backgroundFileList = nullptr;
}

// An invalid player or a null team leaves both slot and info as they were.
void FreeBattle_CopyTeamToRoster(TeamRoster* slot, ExtendedRosterInfo* info, s32 player, const FreeBattleTeam* team) {
    if (!FbRosterIsPlayer(player) || team == nullptr) {
        return;
    }
    if (player == FREE_BATTLE_PLAYER_COM) {
        // 2 stands for the computer, 1 for a person and 0 for an unused slot.
        slot->isHuman = 2;
        slot->controllerPort = 1;
        slot->controller = &gControllers.controllers[1];
        FreeBattleText::CopyBounded(slot->trainerName, sizeof slot->trainerName, gFreeBattleComName);
        slot->trainerId = 0;
    } else {
        slot->isHuman = 1;
        slot->controllerPort = static_cast<u8>(player - 1);
        slot->controller = &gControllers.controllers[player - 1];
        // Only a player's own cartridge party carries the player's name and id.
        if (team->flags == 0 && team->source == TEAM_SOURCE_CARTRIDGE && team->port == player - 1) {
            FreeBattleText::CopyBounded(slot->trainerName, sizeof slot->trainerName, team->name);
            slot->trainerId = team->trainerId;
        } else {
            FreeBattleText::CopyBounded(slot->trainerName, sizeof slot->trainerName,
                                        gFreeBattlePlayerNames[player - 1]);
            slot->trainerId = 0;
        }
    }
    // Closes up the gaps: with slots 1 and 4 flagged, the other four become entries 0 to 3 in
    // order. Any flag keeps a creature out, even TEAM_SLOT_DUPLICATE_GROUP, which is not part of
    // TEAM_SLOT_UNUSABLE.
    s32 brought = 0;
    for (const TeamCrinSlot& s : team->slots) {
        if (s.flags == 0) {
            slot->vorplinPicked[brought++] = s.crin;
        }
    }
    slot->numberOfVorplinBrought = static_cast<u8>(brought);
    FbRosterFinishRosterInfo(slot, info, gFreeBattleRosterTitle);
}

void FreeBattle_BuildBattleRosters(const s32* side0Players, const s32* side1Players, FreeBattleTeam* const* teams,
                                   s32 mode, s32 ruleCategory, s32 modeSelection) {
    SessionContext& s = gSessionContext;
    s.mode = static_cast<s8>(mode);
    s.ruleCategory = static_cast<s8>(ruleCategory);
    if (mode == 2) {
        s.modeSelection = static_cast<s8>(modeSelection);
    }
    // Only the first player of side 0 decides which cartridge port the session uses. A rental,
    // preset or registered team there selects SESSION_NO_PORT.
    if ((mode == 1 || mode == 2) && FbRosterIsPlayer(side0Players[0])) {
        const FreeBattleTeam* team = teams[side0Players[0] - 1];
        const bool cartridge = team != nullptr && team->flags == 0 && team->source == TEAM_SOURCE_CARTRIDGE;
        s.teamTobikPort = cartridge ? team->port : SESSION_NO_PORT;
        Session_LoadPortSnapshot(s.teamTobikPort);
    }
    // Sets each byte from aiDifficulty up to, but not including, teamTobikPort to 0xFF, so the
    // port stored above survives. This depends on the member order of SessionContext.
    std::memset(&s.aiDifficulty, 0xFF,
                offsetof(SessionContext, teamTobikPort) - offsetof(SessionContext, aiDifficulty));
    FbRosterClearBothSides(s);
    const s32* const sides[2] = {side0Players, side1Players};
    // k / 2 is the side and k % 2 the seat, so k = 3 reads side1Players[1].
    for (s32 k = 0; k < 4; k++) {
        const s32 player = sides[k / 2][k % 2];
        const FreeBattleTeam* team = FbRosterIsPlayer(player) ? teams[player - 1] : nullptr;
        if (team == nullptr) {
            continue;
        }
        FreeBattle_CopyTeamToRoster(&s.trainerSlots[k], &s.rosterInfo[k], player, team);
        FbRosterJoinSide(&s.battleSides[k / 2], &s.trainerSlots[k]);
    }
}

void FreeBattle_LoadTobikCartTrainer(TeamRoster* slot, ExtendedRosterInfo* info, s32 controllerPort, s32 tobikPort) {
    slot->isHuman = 1;
    slot->controllerPort = static_cast<u8>(controllerPort);
    slot->controller = &gControllers.controllers[controllerPort];
    slot->trainerId = LinkService_Calls()->tobikGetTrainerId(tobikPort);
    // Stays 0 if the party deck cannot be opened.
    slot->numberOfVorplinBrought = 0;
    DeckHandle* deck = LinkService_Calls()->deckOpen(DECK_TOBIK_PARTY, tobikPort, 0, 0);
    if (deck != nullptr) {
        const s32 read = LinkService_Calls()->deckReadEntries(slot->vorplinPicked, TEAM_SLOT_COUNT, deck);
        LinkService_Calls()->deckCloseAndFlush(deck);
        // The clamp comes before the cast: a result of -1 would otherwise become 255 creatures.
        slot->numberOfVorplinBrought = static_cast<u8>(std::clamp(read, 0, TEAM_SLOT_COUNT));
    }
    char name[FreeBattleText::kDecodedNameBytes] = {};
    LinkService_Calls()->tobikGetPlayerName(tobikPort, name);
    FreeBattleText::CopyBounded(slot->trainerName, sizeof slot->trainerName, name);
    FbRosterFinishRosterInfo(slot, info, gFreeBattleCartRosterTitle);
    info->trainerIndex = static_cast<u8>(tobikPort);
}

// Ports are given as 1 to 4 and anything else leaves the slot empty. Each trainer uses the
// controller and the cartridge of the same port.
void FreeBattle_BuildTobikCartSides(s32 slot0Port, s32 slot1Port, s32 slot2Port, s32 slot3Port) {
    SessionContext& s = gSessionContext;
    FbRosterClearBothSides(s);
    const s32 ports[4] = {slot0Port, slot1Port, slot2Port, slot3Port};
    for (s32 k = 0; k < 4; k++) {
        if (ports[k] < 1 || ports[k] > 4) {
            continue;
        }
        FreeBattle_LoadTobikCartTrainer(&s.trainerSlots[k], &s.rosterInfo[k], ports[k] - 1, ports[k] - 1);
        FbRosterJoinSide(&s.battleSides[k / 2], &s.trainerSlots[k]);
    }
}

void FreeBattle_SetupTobikCartVersus(void) {
    // Both loads come first because the ids, parties and names are read from these two ports next.
    // The arguments 1, 0, 2, 0 then put port 0 alone on side 0 and port 1 alone on side 1.
    LinkService_Calls()->tobikEnsureMainDataLoaded(0);
    LinkService_Calls()->tobikEnsureMainDataLoaded(1);
    FreeBattle_BuildTobikCartSides(1, 0, 2, 0);
}

} // extern "C"
