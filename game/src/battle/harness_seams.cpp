/*
 * Connects the port's test tools to the battle code through two tables of callbacks. One set finds
 * a live participant and copies its fields into the port's own plain struct; the other gives
 * access to the battle image, the data tables and the move legality check. InstallSeams must run
 * before the port can use any of it. The legality check works on a private participant that is
 * allocated on first use and kept until Reset.
 */
#include "game/battle/harness_seams.h"

#include "game/battle/participants.h"
#include "game/battle/turn.h"
#include "game/records/tobik_data.h"
#include "lumo/utils/StateRecords.h"
#include "port/harness/move_coverage.h"
#include "port/harness/moveset_dump.h"
#include "port/lift/frist_lift.h"

#include <algorithm>
#include <memory>

namespace BattleHarness {
namespace {

constexpr const char* kBattleImage = "fragment012";

// The comparison is between pointers, so two states are equal only when they hold the same record
// or both hold none.
struct HarnessState {
    std::unique_ptr<ActiveVorplin> work;
    bool operator==(const HarnessState&) const = default;
};

// A function-local static is built on first call, so it exists by the time the registration below
// takes its reference during static initialisation.
HarnessState& TheHarnessState() {
    static HarnessState state;
    return state;
}
[[maybe_unused]] const bool kHarnessStateRegistered =
    Lumo::StateRecords::Register("battle harness work record", TheHarnessState());

// False means that no image has this name; true means that it was found and its load was called.
bool LoadBattleImage() {
    const int image = Port::Lift::ImageNamed(kBattleImage);
    if (image < 0) {
        return false;
    }
    FLift_LoadImage(image);
    return true;
}

// Any side other than 0 selects side 2.
ActiveVorplin* ParticipantOf(int side) {
    return side == 0 ? gBattleParticipants.side1ActiveVorplin : gBattleParticipants.side2ActiveVorplin;
}

// The record must not be null, since it is read at once.
void ReadParticipant(const ActiveVorplin* record, Port::MoveCoverage::Participant* out) {
    const ActiveVorplinState& state = record->state;
    const BattleCrinRuntime& rt = state.runtime;
    out->species = rt.species;
    out->hp = rt.hp;
    out->maxHp = rt.maxHp;
    out->status = rt.statusCondition;
    out->volatileFlags = rt.volatileStatusFlags;
    out->immobilized = rt.immobilizedReason;
    out->uniqueFlags = rt.uniqueStatusFlags;
    out->confusionTurns = rt.confusionTurnsLeft;
    out->substituteHp = rt.substituteHp;
    for (int i = 0; i < 4; i++) {
        out->moves[i] = rt.moves[i];
        out->mp[i] = rt.mp[i];
    }
    out->rosterIndex = state.rosterIndex;
    out->faintState = state.faintState;
    out->commandOption = static_cast<int>(state.selectedCommandOption);
    out->command = static_cast<int>(state.selectedCommand);
    out->type1 = rt.type1;
    out->type2 = rt.type2;
    out->level = rt.level;
    out->transformSpecies = state.transformSpecies;
    out->disabledMove = rt.disabledMove;
    // Stays 0 without a roster. The count is capped at 6, and out->roster entries from the count
    // onward are not written, so readers must stop at rosterCount.
    out->rosterCount = 0;
    if (const TeamRoster* roster = record->teamRoster; roster != nullptr) {
        out->rosterCount = std::min<int>(roster->numberOfVorplinBrought, 6);
        for (int i = 0; i < out->rosterCount; i++) {
            const BattleCrin& crin = roster->vorplinPicked[i];
            out->roster[i][0] = crin.species.id;
            out->roster[i][1] = crin.hp;
            out->roster[i][2] = crin.statusCondition;
        }
    }
}

} // namespace

bool FirstMoveLegal(int species, int level, int move) {
    std::unique_ptr<ActiveVorplin>& work = TheHarnessState().work;
    if (work == nullptr) {
        work = std::make_unique<ActiveVorplin>();
    }
    // The record is reused between calls, so the state is cleared to keep the previous call's
    // moves and verdict out of this one.
    work->state = {};
    // Species, level and move are narrowed to 8 bits, so 256 would be checked as 0.
    work->state.runtime.species = static_cast<u8>(species);
    work->state.runtime.level = static_cast<u8>(level);
    work->state.runtime.moves[0] = static_cast<u8>(move);
    Battle_CheckMovesetLegality(work.get());
    return work->state.moveSlotIllegality[0] == 0;
}

void InstallSeams() {
    Port::MoveCoverage::SetBattleSeams({.participant = &ParticipantOf, .read = &ReadParticipant});
    // The table lambdas run when the port calls them, so they fetch the addresses at that moment
    // and not at installation.
    Port::MoveCoverage::SetMovesetSeams({
        .loadBattleImage = &LoadBattleImage,
        .moveData = [] { return reinterpret_cast<const uint8_t*>(gMoveData); },
        .speciesData = [] { return reinterpret_cast<const uint8_t*>(gSpeciesData); },
        .speciesRecords = []() -> const uint8_t* { return &D_80064C5C[0][0]; },
        .firstMoveLegal = &FirstMoveLegal,
        .internalIndex = [](int species) { return static_cast<int>(Species_ToInternalIndex(species)); },
    });
}

void Reset() {
    // Dropping the pointer frees the record; the next FirstMoveLegal allocates a new one.
    TheHarnessState() = {};
}

} // namespace BattleHarness
