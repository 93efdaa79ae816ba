#pragma once

// What the battle benches run on: a synthetic cartridge image with boot microcode bytes for the display worker and
// a model archive of every model number (the battle's own ranges zero), and the battle's layouts in host form.

#include "fakes/BattleData.h"
#include "fakes/ExitStatus.h"
#include "fakes/ModelFragments.h"

#include "game/battle/battle_scene.h"
#include "game/battle/flow/opening.h"
#include "game/battle/participant_cues.h"
#include "game/battle/scene/battle_stage.h"
#include "game/battle/scene/scene_dispatch.h"
#include "game/composition/game_modules.h"
#include "game/gfx/display_worker.h"
#include "game/input/controller.h"
#include "game/models/model_loader.h"
#include "game/models/model_renderer.h"
#include "game/modes/game_state.h"
#include "game/records/session_context.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/port_fragments.h"
#include "game/runtime/scheduler.h"
#include "game/runtime/storage_thread.h"
#include "game/scene/geo_node.h"
#include "lumo_box/Env.h"
#include "port/devices/rom_image.h"
#include "port/engine/runtime.h"
#include "port/harness/xcheck_hooks.h"
#include "port/os/os_devices.h"
#include "port/os/os_hooks.h"
#include "port/os/os_pads.h"
#include "port/os/port_os.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace BattleBench {

constexpr size_t kBattleBenchRomBytes = 0x580000;

// Boot microcode bytes for the display worker, a model archive of every model number, each model of `shape` (its
// parts and their geometry); the battle's own ranges zero. The image grows past its usual size when the archive
// needs it.
inline void BattleBenchLoadRom(const ModelFragments::ModelSpec& shape = {}) {
    std::vector<std::vector<uint8_t>> models;
    for (int n = 1; n <= 153; n++) {
        ModelFragments::ModelSpec spec = shape;
        spec.modelId = static_cast<uint16_t>(n);
        models.push_back(ModelFragments::MakeModel(spec).bytes);
    }
    const std::vector<uint8_t> archive = ModelFragments::MakeArchive(1, models);
    std::vector<uint8_t> rom(
        std::max(kBattleBenchRomBytes, (MODEL_ARCHIVE_ROM + archive.size() + 0xFFFF) & ~size_t{0xFFFF}), 0);
    for (size_t i = 0; i < 0x2000; i++) {
        rom[i] = static_cast<uint8_t>(i * 7);
    }
    std::copy(archive.begin(), archive.end(), rom.begin() + MODEL_ARCHIVE_ROM);
    const auto path = std::filesystem::temp_directory_path() / "quenlow-battle-stage-bench.qzb";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(rom.data()), static_cast<std::streamsize>(rom.size()));
    Port::LoadRom(path.c_str());
    std::filesystem::remove(path);
}

// The battle's layouts: a container whose first child is the camera, model roots below it. With `drawsModels`, the
// roots lie under a perspective node with depth, which collects the models' parts into its layers, and each root
// holds a reference to the display root the battle attaches its models to, so that their parts are drawn.
inline std::vector<uintptr_t> BattleBenchLayout(CameraNode* camera, uintptr_t firstRoot, int roots,
                                                bool drawsModels = false) {
    std::vector<uintptr_t> w = {0x09000000, 0x05000000, 0x07000000, reinterpret_cast<uintptr_t>(camera), 0x05000000};
    if (drawsModels) {
        w.insert(w.end(), {0x0F000001, 0x05000000});
    }
    for (int i = 0; i < roots; i++) {
        w.push_back(0x0D000000 | (firstRoot + static_cast<uintptr_t>(i)));
        if (drawsModels) {
            w.insert(w.end(),
                     {0x05000000, 0x0A000000, reinterpret_cast<uintptr_t>(&gModelRenderer.D_800AD1D0), 0x06000000});
        }
    }
    if (drawsModels) {
        w.push_back(0x06000000);
    }
    w.insert(w.end(), {0x06000000, 0x06000000, 0x01000000});
    return w;
}

// The creature fields the benches' case files set.
inline std::vector<Port::Xcheck::CrinField> BattleBenchCrinFields() {
    auto at = [](size_t offset) { return static_cast<int>(offset); };
    return {{"species", at(offsetof(BattleCrin, species.id)), 1},
            {"level", at(offsetof(BattleCrin, level)), 1},
            {"hp", at(offsetof(BattleCrin, hp)), 2},
            {"maxhp", at(offsetof(BattleCrin, maxHp)), 2},
            {"m1", at(offsetof(BattleCrin, moves)), 1},
            {"m2", at(offsetof(BattleCrin, moves) + 1), 1},
            {"m3", at(offsetof(BattleCrin, moves) + 2), 1},
            {"m4", at(offsetof(BattleCrin, moves) + 3), 1},
            {"p1", at(offsetof(BattleCrin, mp)), 1},
            {"spd", at(offsetof(BattleCrin, speed)), 2}};
}

// Runs `run` as the game-state thread (a console thread of priority 20) while this thread hands the display tasks
// to the renderer, answers controller requests and, with `publishPads`, publishes idle pads, until `run` returns.
inline void BattleBenchRunOnGameThread(const std::function<void()>& run, bool publishPads) {
    std::atomic<bool> done{false};
    static OSThread thread;
    struct Body {
        const std::function<void()>* run;
        std::atomic<bool>* done;
    } body{&run, &done};
    osCreateThread(
        &thread, 6,
        [](void* arg) -> void* {
            auto* b = static_cast<Body*>(arg);
            (*b->run)();
            *b->done = true;
            return nullptr;
        },
        &body, nullptr, 20);
    osStartThread(&thread);
    while (!done.load()) {
        Port_ProcessControllerInitRequests();
        Port::PumpZspTasks();
        if (publishPads) {
            std::array<OSContPad, MAXCONTROLLERS> pads{};
            Port::PublishPads(pads.data());
        }
        bool swapped = false;
        {
            std::lock_guard lock(Port::Os::gSwapLock);
            swapped = Port::Os::gSwap.pending != nullptr;
        }
        if (swapped) {
            Port::Os::TakePendingSwap();
        } else {
            Port::WaitForZspTasks(1);
        }
    }
}

// Plays the case file from the game-state loop's boot state to the game's exit at full lockstep speed, on a
// game-state thread while this thread pumps the display tasks and the pads. Every scene mode's frame goes through
// `update`; `own` receives the modes' own frames for it to call. `start` and `end` are stamped on the game-state
// thread around the state loop.
inline void BattleBenchPlayBootedCase(const std::filesystem::path& casePath, BattleSceneModeUpdate update,
                                      std::array<BattleSceneModeUpdate, BATTLE_SCENE_MODE_COUNT>& own,
                                      std::chrono::steady_clock::time_point& start,
                                      std::chrono::steady_clock::time_point& end) {
    Lumo::Env::Set("PORT_SPEED", "max");
    Lumo::Env::Set("PORT_BATTLE", casePath.string());
    Game::Reset();
    Memory_InitPools();
    BattleBenchLoadRom();
    Port::OsHooks hooks;
    hooks.runGameFrame = [](void*, bool) {};
    Port::SetOsHooks(hooks);
    const Fakes::ExitThrows exitThrows;
    Port::Xcheck::Reset();
    Port::Xcheck::SetGameSeams({.guRandomSeed = nullptr, .crinFields = BattleBenchCrinFields()});

    BattleTesting::BattleWorld world;
    BattleTesting::BattleWorld::GiveCreatureSizes();
    const std::vector<uintptr_t> stageLayout = BattleBenchLayout(&gBattleStageEntry.stageCamera, 0, 2);
    const std::vector<uintptr_t> thumb1 = BattleBenchLayout(&gBattleStageEntry.side1ThumbnailCamera, 2, 1);
    const std::vector<uintptr_t> thumb2 = BattleBenchLayout(&gBattleStageEntry.side2ThumbnailCamera, 3, 1);
    const PortFragmentEntry entries[2] = {GameState::OverlayEntry(kOverlayBattle, BattleStage_Init, "fragment012"),
                                          {0, 0, nullptr, nullptr}};
    const Port::Fragments::Tables tables{entries, nullptr, 0, nullptr, 0};
    Port::Fragments::SetTables(&tables);
    sSideThumbnailSettings[0].side = 1;
    sSideThumbnailSettings[0].viewportX = 23;
    sSideThumbnailSettings[1].viewportX = 259;
    std::memcpy(sSendOutMessageFormats[0], "Go! %s", 7);
    std::memcpy(sSendOutMessageFormats[1], "%s, go!", 8);
    std::copy(std::begin(gBattleSceneDispatch.battleSceneModeUpdates),
              std::end(gBattleSceneDispatch.battleSceneModeUpdates), own.begin());
    std::fill(std::begin(gBattleSceneDispatch.battleSceneModeUpdates),
              std::end(gBattleSceneDispatch.battleSceneModeUpdates), update);

    BattleBenchRunOnGameThread(
        [&] {
            Storage_StartThread();
            Sched_Init();
            DisplayWorker_Initialize();
            port_osCreateViManager(254);
            port_osCreateMesgQueue(&gControllers.siEventMesgQueue, gControllers.siEventMesgBuf, 1);
            gControllers.D_800AAFF8 = 1;
            gControllers.D_800AAFFA = 0;
            Cont_InitControllers();
            VorpIcon_StartThread();
            for (uintptr_t& layout : gBattleStageEntry.battleStageLayouts) {
                layout = reinterpret_cast<uintptr_t>(stageLayout.data());
            }
            gBattleStageEntry.battleThumbnailLayouts[0] = reinterpret_cast<uintptr_t>(thumb1.data());
            gBattleStageEntry.battleThumbnailLayouts[1] = reinterpret_cast<uintptr_t>(thumb2.data());
            gGameLoop.nextGameState = GAME_STATE_BOOT;
            start = std::chrono::steady_clock::now();
            Fakes::CatchExit([] { Game_RunState(); });
            end = std::chrono::steady_clock::now();
        },
        true);

    Port::ResetRuntime();
    Port::Fragments::Reset();
    Port::Xcheck::Reset();
    BattleStageEntry::Reset();
    BattleSceneDispatch::Reset();
    std::memset(sSideThumbnailSettings, 0, sizeof sSideThumbnailSettings);
    std::memset(sSendOutMessageFormats, 0, sizeof sSendOutMessageFormats);
    std::memset(&gSessionContext, 0, sizeof gSessionContext);
    Lumo::Env::Unset("PORT_BATTLE");
    Lumo::Env::Unset("PORT_SPEED");
}

} // namespace BattleBench
