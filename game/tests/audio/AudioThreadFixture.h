#pragma once

#include "fakes/GameFrameFixture.h"

#include "AudioReset.h"
#include "game/audio/audio_manager.h"
#include "game/runtime/scheduler.h"
#include "port/audio/acmd.h"

#include <functional>

// The audio thread with the scheduler, the lockstep clock and the main thread's task pump running the real
// interpreter; host sound stays off.
class AudioThreadTest : public FrameTesting::FrameTest {
protected:
    using WaitRetraces = std::function<void(int retraces)>;

    void SetUp() override {
        FrameTest::SetUp();
        Env("PORT_SOUND", "0");
        ResetAudioModules();
        Port::OsHooks hooks = FrameTesting::Recorder::Hooks();
        hooks.runAudioTask = Port_RunAudioTask;
        hooks.copyAudioTask = Port::AudioHle::CopyTask;
        hooks.runAudioTaskCopy = Port::AudioHle::RunTaskCopy;
        Port::SetOsHooks(hooks);
    }
    void TearDown() override {
        ResetAudioModules();
        FrameTest::TearDown();
    }

    // Starts the audio thread as the idle thread does, then runs `body` on the game thread with a way to wait for
    // retraces.
    void WithAudioThread(const std::function<void(const WaitRetraces& wait)>& body) {
        RunGame([&] {
            osCreateThread(&mThread, 4, Audio_ThreadEntry, nullptr, nullptr, 80);
            osStartThread(&mThread);
            SchedClient client{};
            port_osCreateMesgQueue(&client.queue, client.mesgBuf, 4);
            Sched_AddClient(&client);
            body([&](int retraces) {
                for (int i = 0; i < retraces; i++) {
                    SchedClient_WaitMessage(&client);
                }
            });
            Sched_RemoveClient(&client);
        });
    }

    OSThread mThread{};
};
