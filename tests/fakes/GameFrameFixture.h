#pragma once

#include "fakes/GameStorageFixture.h"

#include "game/gfx/display_worker.h"
#include "game/gfx/gfx_buffer.h"
#include "game/modes/stage_loader.h"
#include "game/runtime/scheduler.h"
#include "port/os/os_clock.h"
#include "port/os/os_devices.h"
#include "port/os/os_hooks.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace FrameTesting {

// What the main thread saw, in order: lists drawn by the renderer and pictures the video output took.
struct Event {
    enum Kind { Draw, Swap, Audio, Jpeg } kind;
    const void* what; // the display list, the shown pixels or the task's data
    uint64_t tick;    // the retrace it happened after
    u8 viMode;        // the video mode at that moment
};

// A renderer that only records, and a display side that takes every swap at once.
class Recorder {
public:
    static Recorder& Instance() {
        static Recorder recorder;
        return recorder;
    }

    void Clear() {
        std::lock_guard lock(mLock);
        mEvents.clear();
    }

    void Add(Event::Kind kind, const void* what) {
        std::lock_guard lock(mLock);
        mEvents.push_back({kind, what, Port::Os::gTick.load(), DpIntro_GetViMode()});
    }

    std::vector<Event> Events() const {
        std::lock_guard lock(mLock);
        return mEvents;
    }

    std::vector<Event> Of(Event::Kind kind) const {
        std::vector<Event> picked;
        for (const Event& e : Events()) {
            if (e.kind == kind) {
                picked.push_back(e);
            }
        }
        return picked;
    }

    static Port::OsHooks Hooks() {
        Port::OsHooks hooks;
        hooks.runGameFrame = [](void* dl, bool) { Instance().Add(Event::Draw, dl); };
        hooks.runAudioTask = [](const void* commands, uint32_t) { Instance().Add(Event::Audio, commands); };
        hooks.runJpegTask = [](void* data, uint32_t) { Instance().Add(Event::Jpeg, data); };
        return hooks;
    }

    // The display side of a presented frame: takes the buffer the game swapped to.
    void TakeSwap() {
        void* pending = nullptr;
        {
            std::lock_guard lock(Port::Os::gSwapLock);
            pending = Port::Os::gSwap.pending;
        }
        if (pending != nullptr) {
            Add(Event::Swap, pending);
            Port::Os::TakePendingSwap();
        }
    }

private:
    mutable std::mutex mLock;
    std::vector<Event> mEvents;
};

// The game's frame machinery on the OS emulation: a synthetic ROM, the storage thread, the scheduler, the display
// worker and the lockstep clock, with the test thread as the main loop.
class FrameTest : public StorageTesting::StorageTest {
protected:
    static constexpr uint32_t kBootUcodeFill = 0xB0;

    void SetUp() override {
        StorageTest::SetUp();
        Env("PORT_NO_FRAME_SKIP", "1");
        Recorder::Instance().Clear();
        Port::SetOsHooks(Recorder::Hooks());
        for (uint32_t i = 0; i < DISPLAY_BOOT_UCODE_SIZE; i++) {
            mRom[DISPLAY_BOOT_UCODE_ROM + i] = static_cast<uint8_t>(kBootUcodeFill + i);
        }
        LoadRom();
    }

    void TearDown() override { StorageTest::TearDown(); }

    // Runs body on the game-state thread once the storage thread, the scheduler, the display worker and the
    // retrace clock run, and plays the main loop until it returns; then every console thread ends.
    void RunGame(std::function<void()> body) {
        std::atomic<bool> done{false};
        Start(6, 20, [&] {
            Storage_StartThread();
            Sched_Init();
            DisplayWorker_Initialize();
            port_osCreateViManager(254);
            body();
            done = true;
        });
        PumpUntil([&] { return done.load(); });
        StopGame();
    }

    // Ends the game's threads with the body: run on, they would still reach the test's records. Each leaves game code
    // at its next blocking OS call, running or not.
    static void StopGame() { Port::ResetRuntime(); }

    // The main loop: queued tasks and swaps until cond holds.
    static void PumpUntil(const std::function<bool()>& cond) {
        while (!cond()) {
            Port::PumpZspTasks();
            Recorder::Instance().TakeSwap();
            Port::WaitForZspTasks(1);
        }
    }

    static std::vector<Event> Draws() { return Recorder::Instance().Of(Event::Draw); }
    static std::vector<Event> Swaps() { return Recorder::Instance().Of(Event::Swap); }
};

} // namespace FrameTesting
