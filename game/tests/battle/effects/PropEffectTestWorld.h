#pragma once

// The world of the prop, Boom and biting tests: the entry world with every effect asset a model whose animation
// lasts 12 frames, an owner that can borrow display contexts, and an effect camera that can be put in place.

#include "fakes/EffectEntryWorld.h"

#include "game/battle/anim/anim_effect_queue.h"
#include "game/models/model_animation_events.h"

#include <gtest/gtest.h>

#include <vector>

namespace PropEffectTesting {

using namespace EffectEntryTesting;

union PropAsset {
    GraphNode node;
    TransformAnimData anim;
};

class PropWorld : public ::testing::Test {
protected:
    PropWorld() {
        for (int id = 1; id < BATTLE_ANIM_ASSETS; id++) {
            mAssets[id] = {};
            mAssets[id].anim.endFrame = 12;
            gBattleAnimAssets.battleAnimAssetPointers[id] = &mAssets[id];
        }
        mOwner.displayObject.objectType = 1;
        mUser.displayObject.objectType = 1;
        mSavedCamera = gBattleAnimQueue.battleAnimCamera;
        gBattleAnimQueue.battleAnimCamera = nullptr;
    }
    ~PropWorld() override {
        gBattleAnimQueue.battleAnimCamera = mSavedCamera;
        gBattleAnimQueue.battleAnimQueuedMoveId = 0;
        for (int id = 1; id < BATTLE_ANIM_ASSETS; id++) {
            gBattleAnimAssets.battleAnimAssetPointers[id] = nullptr;
        }
    }

    std::vector<EmitterRow> Run(void (*entry)(), s32 moveId = 0, s16 anchor = kAnchor) {
        return mWorld.RunEntry(entry, anchor, moveId, &mOwner, &mUser);
    }
    // A particle of the owner, as an emitter gives it.
    Particle* Spawn(ParticleCallback behaviour, SpawnSpec spec = {}) {
        Particle* p = EffectEntryWorld::Spawn(behaviour, spec);
        p->vorplin = &mOwner;
        return p;
    }
    // An effect camera at `eye` looking at `target`.
    void PlaceCamera(Vec3f eye, Vec3f target) {
        mCamera = {};
        mCamera.view.eyePosition = eye;
        mCamera.view.targetPosition = target;
        gBattleAnimQueue.battleAnimCamera = &mCamera;
    }

    // The anchor the entries run with: different from the fixed anchors they also name.
    static constexpr s16 kAnchor = 5;

    EffectEntryWorld mWorld;
    std::vector<PropAsset> mAssets = std::vector<PropAsset>(BATTLE_ANIM_ASSETS);
    ActiveVorplin mOwner{};
    ActiveVorplin mUser{};
    CameraNode mCamera{};
    CameraNode* mSavedCamera = nullptr;
};

// An emitter as the entry tables write it.
inline EmitterRow PropRow(s16 delay, ParticleCallback behaviour, s16 count, int desc, u8 mode, u8 anchor = 0,
                          s16 p0 = 0, u8 b1 = 0, u8 b2 = 0, s8 repeats = 1, s16 interval = 0) {
    return {delay, interval, repeats, behaviour, desc, p0, count, mode, anchor, b1, b2};
}

} // namespace PropEffectTesting
