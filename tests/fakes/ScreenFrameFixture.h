#pragma once

// The front-end screens on the whole frame machinery: a synthetic ROM that covers every range the screens load,
// player 1's pad scripted frame by frame, the screens' service calls scripted and recorded, and every drawn list's
// commands kept as the renderer was handed them.

#include "fakes/GameFrameFixture.h"
#include "fakes/ScreenServices.h"

#include "game/gfx/gfx_buffer.h"
#include "game/input/controller.h"
#include "game/modes/session_setup.h"
#include "game/modes/stage_loader.h"
#include "port/os/os_pads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ScreenTesting {

// Player 1's buttons as a function of the frames the game has submitted so far.
using PadScript = std::function<u16(size_t frame)>;

// Each button of the list held for two frames, two frames apart, from frame `from` on.
inline PadScript Sequence(std::vector<u16> presses, size_t from) {
    return [presses = std::move(presses), from](size_t frame) -> u16 {
        if (frame < from) {
            return 0;
        }
        const size_t step = (frame - from) / 4;
        return step < presses.size() && (frame - from) % 4 < 2 ? presses[step] : 0;
    };
}

// Each button of the list held for two frames, one every `every` frames from frame `from` on; after the list, the
// buttons of `then` in turn, over and over (nothing when it is empty), so that a screen that is still open when the
// list has run out (a path that went astray) is backed out of instead of holding the test.
inline PadScript Spaced(std::vector<u16> presses, size_t from, size_t every, std::vector<u16> then = {}) {
    return [presses = std::move(presses), from, every, then = std::move(then)](size_t frame) -> u16 {
        if (frame < from || (frame - from) % every >= 2) {
            return 0;
        }
        const size_t step = (frame - from) / every;
        if (step < presses.size()) {
            return presses[step];
        }
        return then.empty() ? 0 : then[(step - presses.size()) % then.size()];
    };
}

// The buttons pressed for two frames in every `every` from `from` to `to`.
inline PadScript Pulses(u16 buttons, size_t from, size_t to, size_t every = 4) {
    return [=](size_t frame) -> u16 { return frame >= from && frame < to && (frame - from) % every < 2 ? buttons : 0; };
}

inline PadScript Either(PadScript a, PadScript b) {
    return [a = std::move(a), b = std::move(b)](size_t frame) -> u16 { return a(frame) | b(frame); };
}

// One drawn frame: its list's commands up to its end, calls not followed.
using Frame = std::vector<Gfx>;

class FrameWords {
public:
    static FrameWords& Instance() {
        static FrameWords words;
        return words;
    }
    void Clear() {
        std::lock_guard lock(mLock);
        mFrames.clear();
    }
    void Add(const void* dl) {
        Frame frame;
        for (const Gfx* g = static_cast<const Gfx*>(dl); g != nullptr && frame.size() < kMaxCommands; g++) {
            frame.push_back(*g);
            if ((g->w0 >> 24) == 0xDF || g->w0 == 0xDE010000) {
                break;
            }
        }
        std::lock_guard lock(mLock);
        mFrames.push_back(std::move(frame));
    }
    std::vector<Frame> Frames() const {
        std::lock_guard lock(mLock);
        return mFrames;
    }

private:
    static constexpr size_t kMaxCommands = 200000;
    mutable std::mutex mLock;
    std::vector<Frame> mFrames; // guarded by mLock
};

class ScreenTest : public FrameTesting::FrameTest {
protected:
    // Up to the end of the main menu's second asset.
    static constexpr size_t kScreenRomBytes = 0x420000;

    void SetUp() override {
        FrameTest::SetUp();
        Env("PORT_FRIST_LOGO_HOLD", "0");
        mRom.assign(kScreenRomBytes, 0);
        LoadRom();
        FrameWords::Instance().Clear();
        Port::OsHooks hooks = FrameTesting::Recorder::Hooks();
        hooks.runGameFrame = [](void* dl, bool) {
            FrameTesting::Recorder::Instance().Add(FrameTesting::Event::Draw, dl);
            FrameWords::Instance().Add(dl);
        };
        Port::SetOsHooks(hooks);
    }

    // Runs body on the game-state thread with the controllers set up, player 1's pad following the script; the test
    // thread is the main loop.
    void RunScreens(const std::function<void()>& body, const PadScript& script) {
        {
            std::lock_guard lock(sScriptLock);
            sScript = &script;
        }
        // The game reads the pads latched at each retrace: player 1's buttons are the script's for the frames drawn
        // by then, taken at the latch itself. Published from the main loop instead, a two-frame press could come and
        // go between two latches on a loaded machine, and a player who waits for the screen to answer waited on.
        // Added to the hooks in force, whichever draw hook the fixture set.
        Port::OsHooks hooks = Port::Hooks();
        hooks.filterLatchedPads = [](uint64_t, OSContPad pads[4]) {
            std::lock_guard lock(sScriptLock);
            if (sScript != nullptr) {
                pads[0].button = (*sScript)(Draws().size());
            }
        };
        Port::SetOsHooks(hooks);
        std::atomic<bool> done{false};
        Start(6, 20, [&] {
            Storage_StartThread();
            Sched_Init();
            DisplayWorker_Initialize();
            port_osCreateViManager(254);
            port_osCreateMesgQueue(&gControllers.siEventMesgQueue, gControllers.siEventMesgBuf, 1);
            gControllers.D_800AAFF8 = mConnected;
            gControllers.D_800AAFFA = 0;
            Cont_InitControllers();
            body();
            done = true;
        });
        while (!done.load()) {
            Port::PumpZspTasks();
            FrameTesting::Recorder::Instance().TakeSwap();
            if (!Port_Lockstep()) {
                // In real time nothing is latched: the game reads the pads as they are published.
                std::array<OSContPad, MAXCONTROLLERS> pads{};
                pads[0].button = script(Draws().size());
                Port::PublishPads(pads.data());
            }
            Port::WaitForZspTasks(1);
        }
        StopGame();
        std::lock_guard lock(sScriptLock);
        sScript = nullptr;
    }

    static std::vector<Frame> DrawnFrames() { return FrameWords::Instance().Frames(); }

    // On the game-state thread: the display lists and the uncovered stage the menu state gives its screens.
    static void UseMenuStage() {
        Gfx_InitDisplayListBuffers(0x10000, MAIN_POOL_SIDE_LEFT);
        StageContext* menuStage = StageContext_Allocate(1, 1, 2, 0, 2, 1);
        menuStage->fadeMode = STAGE_FADE_CLEAR;
        StageContext_Activate(menuStage);
    }

    // Trainer 0x1234 "NEM"'s cartridge linked on `port`, the active one; the shutdown's fade-out does nothing.
    void LinkTrainerCartridge(s32 port) {
        mServices.audio.Table().audioFadeOutForShutdown = [] {};
        mServices.link.ports[port] = {.saveState = 0, .game = 1, .availability = 0, .trainerId = 0x1234, .name = "NEM"};
        gSessionSetup.activeTobikPort = port;
    }

    // Whether some print call printed `text` at the end of its line, its position aside.
    bool PrintedText(const std::string& text) const {
        const auto prints = mServices.Starting("print ");
        return std::any_of(prints.begin(), prints.end(), [&](const std::string& p) {
            return p.size() > text.size() && p.compare(p.size() - text.size(), text.size(), text) == 0 &&
                   p[p.size() - text.size() - 1] == ' ';
        });
    }

    u8 mConnected = 1; // the connected-port mask the controllers start with
    Fakes::ScreenServices mServices;

private:
    static inline std::mutex sScriptLock;
    static inline const PadScript* sScript = nullptr; // guarded by sScriptLock: RunScreens's, while it runs
};

} // namespace ScreenTesting
