/*
 * Fills in the computer side's picked team from its extended roster. It works out a difficulty,
 * lets the AI name the creatures it wants, extends that list to the whole roster and copies the
 * creatures over in that order. The session and both sides come from gBattleStageEntry, which has
 * to be set first; without them nothing changes. Table indexes and counts past their range are
 * reported and replaced, so the battle goes on.
 */
#include "game/battle/scene/com_roster.h"

#include "game/battle/ai/com_ai.h"
#include "game/battle/battle_faults.h"
#include "game/battle/scene/battle_stage.h"
#include "game/modes/battle_boot/battle_boot.h"
#include "lumo/utils/StateRecords.h"

#include <algorithm>
#include <cstring>

ComRosterState gComRoster;
[[maybe_unused]] const bool kComRosterRegistered =
    Lumo::StateRecords::Register("computer team pick tables", gComRoster);

namespace {

constexpr int kComRosterSlots = 6;
constexpr int kComOrderEntries = 8;

s32 ComRosterDifficultyAt(const u8* table, s8 index, const char* what) {
    if (index < 0 || index >= BATTLE_COM_DIFFICULTY_ENTRIES) {
        Battle_ReportFault(BattleFault::DifficultyIndex, "computer team: {} {} has no difficulty; taken as 0", what,
                           index);
        return 0;
    }
    return table[index];
}

// An active battle boot overrides the session. Otherwise session modes 0 and 2 look up their own
// table, and other modes play at difficulty 0.
s32 ComRosterDifficulty(const SessionContext& session) {
    if (BattleBoot_IsActive() != 0) {
        return BattleBoot_Difficulty();
    }
    switch (session.mode) {
    case 0:
        return ComRosterDifficultyAt(gComRoster.comDifficultyByRuleCategory, session.ruleCategory, "rule category");
    case 2:
        return ComRosterDifficultyAt(gComRoster.comDifficultyByModeSelection, session.modeSelection, "mode selection");
    default:
        return 0;
    }
}

// A count read from the session, bounded by the roster's six places.
int ComRosterBounded(int count, const char* what) {
    if (count > kComRosterSlots) {
        Battle_ReportFault(BattleFault::RosterCount, "computer team: {} {} is past the six places; taken as 6", what,
                           count);
        return kComRosterSlots;
    }
    return count;
}

} // namespace

extern "C" {

// With order {4, 1} and count 2 the result is 4, 1, 0, 2, 3, 5. Repeated slots in the input make
// the list longer than six, so the loop also stops at the eighth entry.
void Battle_CompleteRosterOrder(u8* order, s32 count) {
    s32 n = std::clamp(count, 0, kComRosterSlots);
    for (u8 v = 0; v < kComRosterSlots && n < kComOrderEntries; v++) {
        if (std::find(order, order + n, v) == order + n) {
            order[n++] = v;
        }
    }
}

void Battle_SelectComRoster(void) {
    if (gBattleStageEntry.session == nullptr || gBattleStageEntry.battleSides == nullptr) {
        return;
    }
    TeamRoster* com = gBattleStageEntry.battleSides[1].teamMember[0];
    TeamRoster* player = gBattleStageEntry.battleSides[0].teamMember[0];
    const s32 difficulty = ComRosterDifficulty(*gBattleStageEntry.session);
    // Side 1 keeps its team as it is unless bit 0x02 of isHuman is set and it has an extended
    // roster to pick from.
    if (com == nullptr || player == nullptr || (com->isHuman & 0x02) == 0 || com->rosterInfo == nullptr) {
        return;
    }
    ExtendedRosterInfo& info = *com->rosterInfo;
    const int canPick = ComRosterBounded(info.numberOfVorplinCanBePicked, "creatures to pick from");
    const int n = std::min(ComRosterBounded(player->numberOfVorplinBrought, "creatures brought"), canPick);
    u8 order[kComOrderEntries] = {};
    BattleAi_SelectTeam(player, com, difficulty, order, n);
    Battle_CompleteRosterOrder(order, n);
    com->numberOfVorplinBrought = static_cast<u8>(n);
    // The copy runs over canPick places, not just the n brought: with 6 to pick from and 3
    // brought, places 3 to 5 get the creatures left over.
    for (int i = 0; i < canPick; i++) {
        const int from = order[i] < kComRosterSlots ? order[i] : i;
        std::memcpy(&com->vorplinPicked[i], &info.battleCrin[from], sizeof(BattleCrin));
    }
}

} // extern "C"

void ComRoster::Reset() {
    gComRoster = {};
}
