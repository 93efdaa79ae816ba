#pragma once

// The unattended battles' world: the move-animation world with a scene camera, and the battle overlay's image as a
// byte vector the demo scripts are read from (a stand-in for the data lifting's image reader).

#include "fakes/MoveAnimWorld.h"
#include "fakes/TrigTables.h"
#include "game/battle/battle_faults.h"
#include "game/battle/demo_state.h"
#include "game/battle/participant_cues.h"
#include "game/battle/scene/demo_modes.h"
#include "game/composition/game_modules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace DemoTesting {

// Console bytes from `base` on; a read that does not fit whole gives null, as the lifting's image reader does.
struct DemoImage {
    u32 base = DEMO_SCRIPT_TABLE_SIDE0;
    std::vector<u8> bytes;

    static DemoImage*& Current() {
        static DemoImage* image = nullptr;
        return image;
    }
    static const u8* Read(u32 addr, u32 len) {
        const DemoImage* image = Current();
        if (image == nullptr || addr < image->base || addr - image->base + len > image->bytes.size()) {
            return nullptr;
        }
        return image->bytes.data() + (addr - image->base);
    }

    void Put32(u32 addr, u32 value) {
        Grow(addr, 4);
        u8* p = &bytes[addr - base];
        p[0] = static_cast<u8>(value >> 24);
        p[1] = static_cast<u8>(value >> 16);
        p[2] = static_cast<u8>(value >> 8);
        p[3] = static_cast<u8>(value);
    }
    // A script of {frames, buttons} records at `addr`, named for `side` and `stage`; `ended` adds the 0-frame end.
    void PutScript(s32 side, s32 stage, u32 addr, const std::vector<std::pair<u16, u16>>& records, bool ended = true) {
        Put32(DEMO_SCRIPT_TABLE_SIDE0 + DEMO_SCRIPT_TABLE_SIDE_STRIDE * static_cast<u32>(side) + 4u * stage, addr);
        u32 at = addr;
        for (const auto& [frames, buttons] : records) {
            Grow(at, DEMO_SCRIPT_RECORD_BYTES);
            u8* p = &bytes[at - base];
            p[0] = static_cast<u8>(frames >> 8);
            p[1] = static_cast<u8>(frames);
            p[2] = static_cast<u8>(buttons >> 8);
            p[3] = static_cast<u8>(buttons);
            p[4] = 0xEE; // not used
            p[5] = 0xEE;
            at += DEMO_SCRIPT_RECORD_BYTES;
        }
        if (ended) {
            Grow(at, DEMO_SCRIPT_RECORD_BYTES);
        }
    }
    void Grow(u32 addr, u32 len) {
        if (addr - base + len > bytes.size()) {
            bytes.resize(addr - base + len, 0);
        }
    }
};

// Script addresses in the image, past both pointer tables.
constexpr u32 kScriptArea = DEMO_SCRIPT_TABLE_SIDE0 + 0x400;

class DemoWorld : public ::testing::Test {
protected:
    void SetUp() override {
        Game::Reset();
        TrigTables::Fill();
        mWorld = std::make_unique<MoveAnimTesting::MoveAnimWorld>();
        DemoImage::Current() = &mImage;
        DemoModes::SetImageReaderForTesting(&DemoImage::Read);
        mCamera.viewport = {nullptr, 0, 0, 320, 240};
        mCamera.view.eyePosition = {0.0f, 200.0f, 800.0f};
        mCamera.view.targetPosition = {0.0f, 50.0f, 0.0f};
        mCamera.perspective.verticalFieldOfView = 45.0f;
        Scene().camera = &mCamera;
        DemoBattle_ResetState();
    }
    void TearDown() override {
        DemoImage::Current() = nullptr;
        for (DemoStageRecord& record : sDemoStageRecords) {
            record = {};
        }
        for (AttractScriptRecord& record : sAttractScript) {
            record = {};
        }
        mWorld.reset();
        TrigTables::Clear();
        Game::Reset();
    }

    ActiveVorplin& P(int side) { return mWorld->P(side); }
    BattleSide& Side(int side) { return mWorld->Side(side); }
    BattleScene& Scene() { return mWorld->Scene(); }
    // True when the fault was already reported (and so logged) since the last reset.
    static bool Reported(BattleFault kind) { return !BattleFaults::Claim(kind); }

    std::unique_ptr<MoveAnimTesting::MoveAnimWorld> mWorld;
    DemoImage mImage;
    CameraNode mCamera{};
};

} // namespace DemoTesting
