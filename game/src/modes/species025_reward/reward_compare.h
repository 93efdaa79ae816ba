#pragma once

// Comparison of the reward screen's 2D and scene data, so that they can be registered as records. They are C layouts
// without a comparison and with padding: they compare field by field.

#include "game/modes/species025_reward/species025_reward.h"

static_assert(sizeof(Species025RewardArt) == 32 && sizeof(Species025RewardOverlay) == 24 &&
                  sizeof(Species025RewardSceneData) == 88,
              "a field added must be compared below");

inline bool operator==(const Species025RewardArt& a, const Species025RewardArt& b) {
    return a.setup2dDL == b.setup2dDL && a.restoreDL == b.restoreDL && a.cursorPicture == b.cursorPicture &&
           a.moveNames == b.moveNames && a.nameText == b.nameText;
}

inline bool operator==(const Species025RewardOverlay& a, const Species025RewardOverlay& b) {
    return a.slot == b.slot && a.romStart == b.romStart && a.romEnd == b.romEnd;
}

inline bool operator==(const Species025RewardSceneData& a, const Species025RewardSceneData& b) {
    return a.flames == b.flames && a.reward == b.reward && a.sharedAsset[0] == b.sharedAsset[0] &&
           a.sharedAsset[1] == b.sharedAsset[1] && a.sceneLayout == b.sceneLayout &&
           a.questionMarkLayout == b.questionMarkLayout && a.markCurve == b.markCurve;
}
