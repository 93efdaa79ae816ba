/*
 * Sets up a battle between two sides from the harness's case and starts the battle fragment on it.
 * BattleBoot_Run builds the session in gSessionContext, hands its address to the fragment and
 * reports the end once that call returns. Values outside their range are logged and replaced or
 * left out, so a faulty case still reaches a battle. The session's default setup has to run first,
 * because a side without creatures fights with the one it made.
 */
#include "game/modes/battle_boot/battle_boot.h"

#include "game/input/controller.h"
#include "game/modes/game_state.h"
#include "game/modes/services/link_calls.h"
#include "game/modes/session_setup.h"
#include "game/records/battle_data.h"
#include "game/records/session_context.h"
#include "port/harness/xcheck_hooks.h"

#include <spdlog/spdlog.h>

#include <cstdint>
#include <cstring>

namespace {

constexpr u8 kBootHumanRoster = 1;
constexpr u8 kBootComputerRoster = 2;
constexpr s32 kBootComputerSide = 1;
// The creature a side without one in the case fights with.
constexpr s32 kBootFallbackSpecies = 1;

struct BootCrinChoice {
    s32 species = 0;
    s32 level = 0;
    char nick[BATTLE_BOOT_NAME_BYTES] = {};
};

// Null does not fit, while a name of exactly the limit does. The count stops one byte past the
// limit, which is enough to tell a longer name.
bool BootNameFits(const char* name) {
    return name != nullptr && strnlen(name, BATTLE_BOOT_NAME_BYTES + 1) <= BATTLE_BOOT_NAME_BYTES;
}

// The case's creature of this side and slot, its values checked; false when the slot holds none.
bool BootReadCrin(s32 side, s32 slot, BootCrinChoice* out) {
    if (Port_BattleBootCrin(side, slot, &out->species, &out->level, out->nick) == 0) {
        return false;
    }
    // A bad species empties the slot, as there is nothing to build from; a bad level below keeps
    // the creature and changes the level.
    if (out->species < 1 || out->species > SPECIES_COUNT) {
        SPDLOG_WARN("battle boot: side {} slot {} names species {}, outside 1-{}; the slot stays empty", side, slot,
                    out->species, SPECIES_COUNT);
        return false;
    }
    if (out->level < 1 || out->level > BATTLE_BOOT_MAX_LEVEL) {
        SPDLOG_WARN("battle boot: side {} slot {} names level {}, outside 1-{}; it fights at level {}", side, slot,
                    out->level, BATTLE_BOOT_MAX_LEVEL, SESSION_DEFAULT_LEVEL);
        out->level = SESSION_DEFAULT_LEVEL;
    }
    // The harness cuts nicknames to 11 bytes already; a longer one would not fit the creature's name either.
    if (!BootNameFits(out->nick)) {
        SPDLOG_WARN(
            "battle boot: side {} slot {} gives a name longer than {} bytes; the creature keeps its species name", side,
            slot, BATTLE_BOOT_NAME_BYTES);
        out->nick[0] = '\0';
    }
    return true;
}

// Vorplin_CreateDefault's creature at the case's level and name, then the case's field overrides.
void BootMakeCrin(s32 side, s32 slot, const BootCrinChoice& choice, BattleCrin* crin) {
    const LinkServiceCalls& linkCalls = *LinkService_Calls();
    Vorplin_CreateDefault(crin, choice.species);
    // The default creature already stands at SESSION_DEFAULT_LEVEL, so other levels alone need new
    // experience and stats. The hp is set after recalcStats so that the creature starts with its
    // recomputed maximum.
    if (choice.level != SESSION_DEFAULT_LEVEL) {
        crin->exp = linkCalls.expForLevel(choice.species, choice.level);
        linkCalls.recalcStats(crin);
        crin->hp = crin->maxHp;
    }
    if (choice.nick[0] != '\0') {
        // Cleared first, or a shorter nickname would leave the end of the default name behind it.
        std::memset(crin->nickname, 0, sizeof crin->nickname);
        std::memcpy(crin->nickname, choice.nick, strnlen(choice.nick, BATTLE_BOOT_NAME_BYTES));
    }
    // Comes after the level and name steps so that the case's overrides replace what those
    // computed.
    Port_XcheckPatchCrin(side, slot, crin);
    // The overrides write the same species and level the case named; a value that fell back above stays fallen back.
    crin->species.id = static_cast<u8>(choice.species);
    crin->level = static_cast<u8>(choice.level);
}

// Cuts the name to room - 1 bytes, and the cleared buffer supplies the terminator: a room of 12
// keeps at most 11 bytes. Room must not be 0.
void BootCopyName(char* to, size_t room, const char* name) {
    std::memset(to, 0, room);
    std::memcpy(to, name, strnlen(name, room - 1));
}

void BootSetTrainerName(s32 side, TeamRoster* roster, ExtendedRosterInfo* info) {
    const char* name = Port_BattleBootTrainer(side);
    if (!BootNameFits(name)) {
        SPDLOG_WARN("battle boot: side {}'s trainer name is longer than {} bytes; it plays as \"{}\"", side,
                    BATTLE_BOOT_NAME_BYTES, side == 0 ? "1P" : "COM");
        name = side == 0 ? "1P" : "COM";
    }
    BootCopyName(roster->trainerName, sizeof roster->trainerName, name);
    BootCopyName(info->fullName, sizeof info->fullName, name);
}

// Only side 1 can be the computer's, and only when the case does not script it. Both kinds get the
// controller with the side's own number.
void BootSetPlayer(s32 side, TeamRoster* roster) {
    // A scripted side is nobody's: its commands come from the case on the computer's schedule.
    const bool computer = side == kBootComputerSide && Port_BattleBootScripted(side) == 0;
    roster->isHuman = computer ? kBootComputerRoster : kBootHumanRoster;
    roster->controllerPort = static_cast<u8>(side);
    roster->controller = &gControllers.controllers[side];
}

// The side's creatures in slot order; the count.
s32 BootFillRoster(s32 side, TeamRoster* roster, ExtendedRosterInfo* info) {
    s32 count = 0;
    for (s32 slot = 0; slot < BATTLE_BOOT_SLOTS; slot++) {
        BootCrinChoice choice;
        if (BootReadCrin(side, slot, &choice)) {
            // Creatures are packed from the front: if slots 0 and 1 are empty, slot 2's creature
            // goes to position 0. The overrides are still looked up by the case's slot number.
            BootMakeCrin(side, slot, choice, &roster->vorplinPicked[count]);
            count++;
        }
    }
    if (count == 0) {
        SPDLOG_WARN("battle boot: side {} has no creature in the case; it fights with the default one", side);
        count = 1; // Session_InitTwoTrainers made it
    }
    // Clears the places after the last creature so that nothing from the default setup remains
    // there. The copy into info follows, so both rosters agree.
    for (s32 i = count; i < BATTLE_BOOT_SLOTS; i++) {
        roster->vorplinPicked[i] = BattleCrin{};
    }
    std::memcpy(info->battleCrin, roster->vorplinPicked, sizeof info->battleCrin);
    roster->numberOfVorplinBrought = static_cast<u8>(count);
    info->numberOfVorplinCanBePicked = static_cast<u8>(count);
    return count;
}

// The rule and computer player values are required by the call but not used here;
// BattleBoot_Difficulty reads the latter.
s32 BootSessionMode() {
    int rule = 0;
    int ai = 0;
    const int mode = Port_BattleBootMode(&rule, &ai);
    if (mode < 0 || mode >= BATTLE_BOOT_SESSION_MODES) {
        SPDLOG_WARN("battle boot: mode {} is outside 0-{}; the battle plays mode 0", mode,
                    BATTLE_BOOT_SESSION_MODES - 1);
        return 0;
    }
    return mode;
}

// Casts the number to a pointer without translating it, so the result is an address to pass on,
// not host memory to read.
u8* BootRom(u32 address) {
    return reinterpret_cast<u8*>(static_cast<uintptr_t>(address));
}

} // namespace

extern "C" {

s32 BattleBoot_IsActive(void) {
    return Port_BattleBootActive() != 0 ? 1 : 0;
}

// -1 is a valid request for the battle to pick its own arena, and also the answer for a number out
// of range.
s32 BattleBoot_Arena(void) {
    const int arena = Port_BattleBootArena();
    if (arena < -1 || arena >= BATTLE_BOOT_ARENAS) {
        SPDLOG_WARN("battle boot: arena {} is outside -1 to {}; the battle picks its own", arena,
                    BATTLE_BOOT_ARENAS - 1);
        return -1;
    }
    return arena;
}

// The mode that the call returns is ignored here, since BootSessionMode checks it separately.
s32 BattleBoot_Difficulty(void) {
    int rule = 0;
    int ai = 0;
    Port_BattleBootMode(&rule, &ai);
    if (ai < 0 || ai >= BATTLE_BOOT_DIFFICULTIES) {
        SPDLOG_WARN("battle boot: computer player {} is outside 0-{}; it plays at 0", ai, BATTLE_BOOT_DIFFICULTIES - 1);
        return 0;
    }
    return ai;
}

void BattleBoot_BuildSession(void) {
    SessionContext& s = gSessionContext;
    // Has to precede the loop: it makes the creature that BootFillRoster counts when a side's
    // slots are all empty.
    Session_InitTwoTrainers(BootSessionMode(), kBootFallbackSpecies, kBootFallbackSpecies);
    for (s32 side = 0; side < 2; side++) {
        TeamRoster* roster = &s.trainerSlots[side];
        ExtendedRosterInfo* info = &s.rosterInfo[side];
        BootFillRoster(side, roster, info);
        BootSetTrainerName(side, roster, info);
        BootSetPlayer(side, roster);
    }
}

void BattleBoot_Run(void) {
    BattleBoot_BuildSession();
    Fragment_LoadAndCall(kOverlayBattle.slot, BootRom(kOverlayBattle.romStart), BootRom(kOverlayBattle.romEnd), 0,
                         reinterpret_cast<uintptr_t>(&gSessionContext));
    Port_BattleBootFinished();
}

} // extern "C"
