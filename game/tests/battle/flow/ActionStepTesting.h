#pragma once

// A turn's action on the move animation's world: two participants of model 25 on a synthetic camera, message slots
// that hold their own numbers as text, and a runner that plays one frame of the action's step (the phase dispatcher's
// way of choosing the step and its kind) and notes every change of step, substep and message shown.

#include "game/battle/battle_faults.h"
#include "game/battle/battle_scene.h"
#include "game/battle/flow/action_steps.h"
#include "game/battle/flow/intro_cameras.h"
#include "game/battle/flow/phases.h"
#include "game/battle/flow/turn_actions.h"
#include "game/battle/messages/battle_message.h"
#include "game/battle/participants.h"
#include "game/battle/rules/move_effects.h"

#include "fakes/MoveAnimWorld.h"
#include "fakes/TrigTables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ActionStepTesting {

constexpr s16 kStepModel = 25;
constexpr u8 kStepMove = 33;

class ActionStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        mWorld.reset();
        mWorld = std::make_unique<MoveAnimTesting::MoveAnimWorld>();
        mTrace.clear();
        mFrame = 0;
        mLastState = "0.0";
        mLastShown.clear();
        mLoadWaited[0] = mLoadWaited[1] = 0;
        TrigTables::Fill();
        BattleActionSteps::Reset();
        BattleTurnActions::Reset();
        std::memset(sBattleActionStepTable, 0, sizeof sBattleActionStepTable);
        sBattleImpactCameraFactors = {1.0f, 1.0f, 2.0f};
        sSpeciesModelDimensions[kStepModel] = SpeciesModelDimensions{20.0f, 30.0f, 0.0f, 5.0f};
        mCamera = std::make_unique<CameraNode>();
        mCamera->perspective.verticalFieldOfView = 45.0f;
        for (int side = 0; side < 2; side++) {
            ActiveVorplin& p = W().P(side);
            p.displayObject.position = Vec3f{side == 0 ? -150.0f : 150.0f, 0.0f, 0.0f};
            p.displayObject.rotation.y = side == 0 ? 16384 : -16384;
            W().PutCrin(side, 0, {.hp = 100, .maxHp = 100});
            p.state.runtime.hp = 100;
            p.state.runtime.maxHp = 100;
        }
        Scene().mode = SCENE_MODE_TURN;
        Scene().phase = 2;
        Scene().camera = mCamera.get();
        Scene().actingSide = 0;
        User().state.runtime.usedMove = kStepMove;
        Target().state.runtime.usedMove = kStepMove;
        gBattleParticipants.actingVorplin = &User();
        gBattleParticipants.otherVorplin = &Target();
        for (int slot = 0; slot < BATTLE_MESSAGE_SLOTS; slot++) {
            PutSlot(slot);
        }
        gMoveEffects.multihitCount = 0;
        gBattleRecords.battleTurnFlags = {};
    }

    void TearDown() override {
        gBattleParticipants.actingVorplin = gBattleParticipants.otherVorplin = nullptr;
        sSpeciesModelDimensions[kStepModel] = {};
        std::memset(sBattleActionStepTable, 0, sizeof sBattleActionStepTable);
        sBattleImpactCameraFactors = {};
        gMoveEffects.multihitCount = 0;
        BattleActionSteps::Reset();
        BattleTurnActions::Reset();
        TrigTables::Clear();
    }

    int mLoadFrames = 0;

    MoveAnimTesting::MoveAnimWorld& W() { return *mWorld; }
    BattleScene& Scene() { return mWorld->Scene(); }
    ActiveVorplin& User() { return mWorld->P(0); }
    ActiveVorplin& Target() { return mWorld->P(1); }
    CameraNode* Camera() { return mCamera.get(); }

    // Slot n holds the text "sn".
    void PutSlot(int slot) {
        std::snprintf(reinterpret_cast<char*>(&W().Messages().slots[slot][1]), BATTLE_TEXT_BYTES - 1, "s%d", slot);
    }
    void EmptySlot(int slot) { W().Messages().slots[slot][1] = 0; }

    void SetKinds(u8 move, u16 intro, u16 use, u16 travel, u16 reaction) {
        sBattleActionStepTable[move] = {0, intro, use, travel, reaction};
    }

    // One frame of the action's current step, as the action phases run it. A resource load the step asked for
    // finishes after `mLoadFrames` frames.
    void Frame() {
        FinishLoads();
        const BattleActionStepKinds* kinds = BattleScene_GetActionStepKinds(User().state.runtime.usedMove);
        switch (Scene().phaseStep) {
        case 0:
            BattleScene_ActionStepIntro(Camera(), kinds->intro);
            break;
        case 1:
            BattleScene_ActionStepSetHitCount(Camera());
            break;
        case 2:
            BattleScene_ActionStepUseMove(Camera(), kinds->use);
            break;
        case 3:
            BattleScene_ActionStepTravel(Camera(), kinds->travel);
            break;
        case 4:
            BattleScene_ActionStepReaction(Camera(), kinds->reaction);
            break;
        default:
            break;
        }
        mFrame++;
        Note();
    }

    // One frame of the turn through the phase dispatcher.
    void PhaseFrame() {
        FinishLoads();
        BattleScene_UpdatePhase(Camera());
        mFrame++;
        Note();
    }

    // Frames of the dispatcher while `keepGoing` holds, at most `limit`; the frames run.
    template <typename Pred> int RunPhasesWhile(Pred keepGoing, int limit = 4000) {
        int n = 0;
        while (keepGoing() && n < limit) {
            PhaseFrame();
            n++;
        }
        return n;
    }

    // Frames until the step leaves `step` (or the phase changes), at most `limit`; the frames run.
    int RunStep(int step, int limit = 2000) {
        int n = 0;
        while (Scene().phase == 2 && Scene().phaseStep == step && n < limit) {
            Frame();
            n++;
        }
        return n;
    }

    // Runs from the current step until the phase changes, at most `limit` frames.
    int RunAction(int limit = 4000) {
        int n = 0;
        while (Scene().phase == 2 && n < limit) {
            Frame();
            n++;
        }
        return n;
    }

    // "frame step.substep" at each change of step or substep, "frame show sN" at each message shown.
    const std::vector<std::string>& Trace() const { return mTrace; }
    bool Shown(const std::string& what) const {
        for (const std::string& line : mTrace) {
            if (line.ends_with(" show " + what)) {
                return true;
            }
        }
        return false;
    }
    int FrameOf(const std::string& suffix) const {
        for (const std::string& line : mTrace) {
            if (line.ends_with(" " + suffix)) {
                return std::stoi(line);
            }
        }
        return -1;
    }

private:
    void FinishLoads() {
        for (int side = 0; side < 2; side++) {
            u8& flags = W().Side(side).backgroundLoadFlags;
            if (flags >= 0x40 && ++mLoadWaited[side] > mLoadFrames) {
                flags = 0x10;
                mLoadWaited[side] = 0;
            }
        }
    }

    // "step.substep" in the action phase, "phase:step.substep" in any other.
    void Note() {
        std::string state = std::to_string(Scene().phaseStep) + "." + std::to_string(Scene().phaseSubstep);
        if (Scene().phase != 2) {
            state = std::to_string(Scene().phase) + ":" + state;
        }
        if (state != mLastState) {
            mTrace.push_back(std::to_string(mFrame) + " " + state);
            mLastState = state;
        }
        const std::string shown = W().Messages().fullText;
        if (!shown.empty() && shown != mLastShown) {
            mTrace.push_back(std::to_string(mFrame) + " show " + shown);
        }
        mLastShown = shown;
    }

    std::unique_ptr<MoveAnimTesting::MoveAnimWorld> mWorld;
    std::unique_ptr<CameraNode> mCamera;
    int mFrame = 0;
    int mLoadWaited[2] = {0, 0};
    std::string mLastState = "0.0";
    std::string mLastShown;
    std::vector<std::string> mTrace;
};

} // namespace ActionStepTesting
