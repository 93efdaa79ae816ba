#pragma once

// The pooled trails' tests: the move's user and target as participants with a body anchor, dummy 32 x 32 texture
// assets, the effects' camera, and the geometry tests' own command list and frame arena.

#include "GeometryTesting.h"
#include "game/battle/anim/anim_effect_list.h"
#include "game/battle/anim/anim_effect_queue.h"
#include "game/battle/anim/anim_owner_bones.h"
#include "game/scene/geo_node.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace TrailPoolTesting {

class TrailPoolTest : public GeometryTesting::GeometryTest {
protected:
    void SetUp() override {
        GeometryTest::SetUp();
        std::copy(std::begin(gBattleAnimAssets.battleAnimAssetPointers),
                  std::end(gBattleAnimAssets.battleAnimAssetPointers), mSavedAssets.begin());
        mSavedOwners = {gBattleAnimQueue.battleAnimSecondaryOwner, gBattleAnimQueue.battleAnimTertiaryOwner};
        mSavedAnchors = {gBattleAnimQueue.battleAnimDefaultAnchor, gBattleAnimQueue.battleAnimCurrentAnchor};
        mSavedCamera = gBattleAnimQueue.battleAnimCamera;
        Place({-60.0f, 20.0f, 0.0f}, {60.0f, 40.0f, 10.0f});
        gBattleAnimQueue.battleAnimDefaultAnchor = BATTLE_ANIM_BODY_ANCHOR;
        gBattleAnimQueue.battleAnimCurrentAnchor = BATTLE_ANIM_BODY_ANCHOR;
        mCamera.view.eyePosition = {0.0f, 60.0f, 300.0f};
        mCamera.view.targetPosition = {0.0f, 30.0f, 0.0f};
        mCamera.perspective.verticalFieldOfView = 30.0f;
        gBattleAnimQueue.battleAnimCamera = &mCamera;
    }
    void TearDown() override {
        std::copy(mSavedAssets.begin(), mSavedAssets.end(), std::begin(gBattleAnimAssets.battleAnimAssetPointers));
        gBattleAnimQueue.battleAnimSecondaryOwner = mSavedOwners[0];
        gBattleAnimQueue.battleAnimTertiaryOwner = mSavedOwners[1];
        gBattleAnimQueue.battleAnimDefaultAnchor = mSavedAnchors[0];
        gBattleAnimQueue.battleAnimCurrentAnchor = mSavedAnchors[1];
        gBattleAnimQueue.battleAnimCamera = mSavedCamera;
        GeometryTest::TearDown();
    }
    // The user's body at `user`, the target's body (its bone 9 stand-in) at `target`.
    void Place(Vec3f user, Vec3f target) {
        mUser = Participant(user);
        mTarget = Participant(target);
        gBattleAnimQueue.battleAnimSecondaryOwner = &mUser;
        gBattleAnimQueue.battleAnimTertiaryOwner = &mTarget;
    }
    // A dummy 32 x 32 image (4-bit images use the first half) behind asset `id`.
    void* GiveAsset(s32 id) {
        mImages.emplace_back(32 * 32 * 2, static_cast<u8>(id));
        gBattleAnimAssets.battleAnimAssetPointers[id] = mImages.back().data();
        return gBattleAnimAssets.battleAnimAssetPointers[id];
    }
    // Leaves room in the frame arena for nothing.
    static void FillFrame() { gGfxBuffer.D_800AA158.top = reinterpret_cast<u8*>(gGfxBuffer.displayListHead); }

    ActiveVorplin mUser{};
    ActiveVorplin mTarget{};
    CameraNode mCamera{};

private:
    static ActiveVorplin Participant(Vec3f at) {
        ActiveVorplin p{};
        p.displayObject.objectType = 25;
        p.displayObject.anchors[p.displayObject.anchorCount++] = {BATTLE_ANIM_BODY_ANCHOR, at};
        return p;
    }

    std::array<void*, BATTLE_ANIM_ASSETS> mSavedAssets{};
    std::array<ActiveVorplin*, 2> mSavedOwners{};
    std::array<s16, 2> mSavedAnchors{};
    CameraNode* mSavedCamera = nullptr;
    std::vector<std::vector<u8>> mImages;
};

// The two words of every command from `from` to `to`.
inline std::vector<std::pair<uintptr_t, uintptr_t>> Words(const Gfx* from, const Gfx* to) {
    std::vector<std::pair<uintptr_t, uintptr_t>> words;
    for (const Gfx* g = from; g < to; g++) {
        words.emplace_back(g->w0, g->w1);
    }
    return words;
}

} // namespace TrailPoolTesting
