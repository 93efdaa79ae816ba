#pragma once

// A whole battle on the frame machinery, from the overlay's entry: a synthetic ROM that covers every range the battle
// loads (its fragments and segment assets are zero filled, the creature-model archive holds a small model for every
// model number 1-153), host-form stage and thumbnail layouts that attach the battle's cameras, the battle overlay's
// row in the fragment tables, the species and moves of BattleData.h, and a session of two sides of one roster each.
// Player 1's pad is scripted frame by frame (ScreenFrameFixture.h); every drawn list is kept.
//
//   class MyBattle : public BattleStageTesting::BattleStageTest {};
//   TEST_F(MyBattle, ...) {
//       PutCrin(0, 0, {.species = BattleTesting::kSpeciesFire});
//       PutCrin(1, 0, {.species = BattleTesting::kSpeciesWater});
//       RunBattle(ScreenTesting::Pulses(0, 0, 0), [] { /* on the game-state thread, after the battle returned */ });
//   }
//
// The battle allocates its own participants and scene record in "BATL"; BattleWorld's are only there for its tables.
// A test ends the battle by having a frame report a winner (the scene record's `winner`), for example from a scene
// mode it registers; RunBattle's `maxFrames` ends the run if nothing does.

#include "fakes/BattleData.h"
#include "fakes/ModelFragments.h"
#include "fakes/ScreenFrameFixture.h"

#include "game/battle/participant_cues.h"
#include "game/battle/scene/battle_stage.h"
#include "game/battle/stage/stage_shell.h"
#include "game/battle/stage/strip_wipe.h"
#include "game/models/fragment_loader.h"
#include "game/models/model_loader.h"
#include "game/modes/game_state.h"
#include "game/records/session_context.h"
#include "game/runtime/port_fragments.h"

#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace BattleStageTesting {

constexpr int kModelCount = 153; // the species, the decoy doll and the ball

// A layout stream in host form: one 8-byte slot a word, addresses as host pointers.
class HostLayout {
public:
    HostLayout() = default;
    explicit HostLayout(std::vector<uintptr_t> words) : mWords(std::move(words)) {}
    uintptr_t Address() const { return reinterpret_cast<uintptr_t>(mWords.data()); }

private:
    std::vector<uintptr_t> mWords;
};

constexpr uintptr_t kGeoEnd = 0x01000000;
constexpr uintptr_t kGeoOpen = 0x05000000;
constexpr uintptr_t kGeoClose = 0x06000000;
constexpr uintptr_t kGeoAttach = 0x07000000;
constexpr uintptr_t kGeoContainer = 0x09000000;
constexpr uintptr_t kGeoModelRoot = 0x0D000000;

// A container whose first child is `camera`, with model roots `firstRoot`.. under it: the form of the battle's
// layouts (the camera renders what hangs below it).
inline HostLayout CameraLayout(CameraNode* camera, int firstRoot, int roots) {
    std::vector<uintptr_t> w = {kGeoContainer, kGeoOpen, kGeoAttach, reinterpret_cast<uintptr_t>(camera), kGeoOpen};
    for (int i = 0; i < roots; i++) {
        w.push_back(kGeoModelRoot | static_cast<uintptr_t>(firstRoot + i));
    }
    w.insert(w.end(), {kGeoClose, kGeoClose, kGeoEnd});
    return HostLayout(std::move(w));
}

class BattleStageTest : public ScreenTesting::ScreenTest {
protected:
    static constexpr size_t kBattleRomBytes = 0x580000;

    void SetUp() override {
        ScreenTesting::ScreenTest::SetUp();
        std::vector<std::vector<uint8_t>> models;
        for (int n = 1; n <= kModelCount; n++) {
            ModelFragments::ModelSpec spec;
            spec.modelId = static_cast<uint16_t>(n);
            models.push_back(ModelFragments::MakeModel(spec).bytes);
        }
        mModelArchive = ModelFragments::MakeArchive(1, models);
        mRom.assign(kBattleRomBytes, 0);
        std::memcpy(mRom.data() + MODEL_ARCHIVE_ROM, mModelArchive.data(), mModelArchive.size());
        LoadRom();
        Port::Fragments::SetTables(&mTables);

        mStageLayout = CameraLayout(&gBattleStageEntry.stageCamera, 0, 2);
        mThumbnailLayouts[0] = CameraLayout(&gBattleStageEntry.side1ThumbnailCamera, 2, 1);
        mThumbnailLayouts[1] = CameraLayout(&gBattleStageEntry.side2ThumbnailCamera, 3, 1);
        InstallLayouts();
        // The ROM's thumbnail framing: side 0's picture on the left, side 1's on the right.
        std::memset(sSideThumbnailSettings, 0, sizeof sSideThumbnailSettings);
        sSideThumbnailSettings[0].side = 1;
        sSideThumbnailSettings[0].viewportX = 23;
        sSideThumbnailSettings[1].viewportX = 259;

        std::memset(&gSessionContext, 0, sizeof gSessionContext);
        for (int side = 0; side < 2; side++) {
            BattleSide& s = gSessionContext.battleSides[side];
            TeamRoster& roster = gSessionContext.trainerSlots[side];
            s.tagTeamSize = 1;
            s.teamMember[0] = &roster;
            roster.controllerPort = static_cast<u8>(side);
            roster.rosterInfo = &gSessionContext.rosterInfo[side];
        }
    }

    void TearDown() override {
        Port::Fragments::Reset();
        BattleStageEntry::Reset();
        BattleStage::Reset();
        StripWipe::Reset();
        std::memset(sSideThumbnailSettings, 0, sizeof sSideThumbnailSettings);
        std::memset(&gSessionContext, 0, sizeof gSessionContext);
        ScreenTesting::ScreenTest::TearDown();
    }

    // The layouts the battle builds (after BattleStageEntry::Reset they are gone again).
    void InstallLayouts() {
        for (uintptr_t& layout : gBattleStageEntry.battleStageLayouts) {
            layout = mStageLayout.Address();
        }
        gBattleStageEntry.battleThumbnailLayouts[0] = mThumbnailLayouts[0].Address();
        gBattleStageEntry.battleThumbnailLayouts[1] = mThumbnailLayouts[1].Address();
    }

    // A creature in slot `slot` of side `side`'s roster and of its roster info (the team it was built from).
    BattleCrin& PutCrin(int side, int slot, const BattleTesting::BattleWorld::CrinSpec& spec) {
        TeamRoster& roster = gSessionContext.trainerSlots[side];
        BattleCrin& crin = roster.vorplinPicked[slot];
        BattleTesting::BattleWorld::FillCrin(crin, spec);
        if (roster.numberOfVorplinBrought < slot + 1) {
            roster.numberOfVorplinBrought = static_cast<u8>(slot + 1);
        }
        ExtendedRosterInfo& info = *roster.rosterInfo;
        info.battleCrin[slot] = crin;
        if (info.numberOfVorplinCanBePicked < slot + 1) {
            info.numberOfVorplinCanBePicked = static_cast<u8>(slot + 1);
        }
        return crin;
    }

    // Side 1 played by the computer (it picks its team from its roster info).
    static void SetComputer(int side) { gSessionContext.trainerSlots[side].isHuman |= 0x02; }

    // Runs the battle overlay's entry on the game-state thread with player 1's pad following `pads`; `after` runs on
    // that thread once the entry returned. Returns the entry's result.
    s32 RunBattle(const ScreenTesting::PadScript& pads, const std::function<void()>& after = {}) {
        std::atomic<s32> result{-1};
        RunScreens(
            [&] {
                VorpIcon_StartThread();
                result = BattleStage_Init(0, reinterpret_cast<intptr_t>(&gSessionContext));
                if (after) {
                    after();
                }
            },
            pads);
        return result.load();
    }

    BattleTesting::BattleWorld mData; // the species, moves and texts
    std::vector<uint8_t> mModelArchive;
    HostLayout mStageLayout;
    std::array<HostLayout, 2> mThumbnailLayouts;
    const PortFragmentEntry mEntries[2] = {GameState::OverlayEntry(kOverlayBattle, BattleStage_Init, "fragment012"),
                                           {0, 0, nullptr, nullptr}};
    const Port::Fragments::Tables mTables{mEntries, nullptr, 0, nullptr, 0};
};

} // namespace BattleStageTesting
