#include "game/battle/rules/rule_context.h"

#include "lumo/utils/StateRecords.h"

#include <algorithm>
#include <cstring>

namespace {

// Written when the rules run without a scene record, so that they never write through null; game-state thread
// only, as the whole battle. A C layout with padding and no comparison: fresh is every byte 0, as its reset leaves it.
BattleScene sScratchScene{};
[[maybe_unused]] const bool kBattleRuleContextRegistered =
    Lumo::StateRecords::Register("battle rule context", &sScratchScene, [] {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&sScratchScene);
        return std::all_of(bytes, bytes + sizeof sScratchScene, [](unsigned char b) { return b == 0; });
    });

constexpr s32 kSleepCounters = 6;
constexpr s32 kCreaturesPerTeamMember = 3;

BattleRules::StageRatio RatioAt(const u8* pairs, s32 stage) {
    if (stage < STAT_STAGE_MIN || stage > STAT_STAGE_MAX) {
        Battle_ReportFault(BattleFault::StatStage, "battle: stat stage {} lies outside 1 to 13; the nearest is used",
                           stage);
        stage = stage < STAT_STAGE_MIN ? STAT_STAGE_MIN : STAT_STAGE_MAX;
    }
    const u8* pair = pairs + 2 * (stage - 1);
    BattleRules::StageRatio ratio{pair[0], pair[1]};
    if (ratio.denominator == 0) {
        Battle_ReportFault(BattleFault::ZeroDivisor,
                           "battle: a stage ratio of the battle data divides by 0; 1 is used");
        ratio.denominator = 1;
    }
    return ratio;
}

} // namespace

extern "C" s32 Battle_IsByteInArray(u8 value, const u8* list, s32 length) {
    for (s32 i = 0; i < length; i++) {
        if (list[i] == value) {
            return 1;
        }
    }
    return 0;
}

namespace BattleRules {

BattleScene& Scene() {
    return gBattleSceneRecord.battleScene != nullptr ? *gBattleSceneRecord.battleScene : sScratchScene;
}

u8* RestSleepCounter(BattleCrinRuntime& creature, s32 teamMember, s32 rosterIndex) {
    const s32 index = teamMember * kCreaturesPerTeamMember + rosterIndex;
    if (index < 0 || index >= kSleepCounters) {
        Battle_ReportFault(BattleFault::SleepTurnsIndex,
                           "battle: sleep counter {} (team member {}, roster index {}) lies past the six; not kept",
                           index, teamMember, rosterIndex);
        return nullptr;
    }
    return &creature.restSleepTurns[index];
}

StageRatio AccuracyRatio(s32 stage) {
    return RatioAt(&BattleConstants[BATTLE_CONSTANTS_ACCURACY_RATIOS], stage);
}

StageRatio StatRatio(s32 stage) {
    // Stage s at byte 6 + 2 s: stage 1's pair at byte 8.
    return RatioAt(&BattleStatStageRatios[BATTLE_STAT_RATIO_PAIRS + 2], stage);
}

} // namespace BattleRules

namespace BattleRuleContext {

void Reset() {
    std::memset(&sScratchScene, 0, sizeof sScratchScene);
}

} // namespace BattleRuleContext
