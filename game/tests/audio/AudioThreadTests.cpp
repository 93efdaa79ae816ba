/*
 * Runs the audio thread against the lockstep scheduler and counts the frames it builds in normal
 * running, with audio switched off and while a reset is pending. The first two cases go through
 * RunRetraces, so they set their environment variables before it starts the thread. The last case
 * starts the thread itself, because it has to change the scheduler's reset counter between waits.
 */
#include "AudioThreadFixture.h"
#include "game/audio/audio_manager.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/cries/tobik_audio.h"
#include "game/audio/cries/tobik_audio_render.h"
#include "game/audio/synth/n_libaudio.h"
#include "port/audio/acmd.h"
#include "port/audio/audio_out.h"

#include <sstream>
#include <string>

namespace {

class AudioThread : public AudioThreadTest {
protected:
    // Starts the audio thread and waits `retraces` retraces; the frames it built.
    u32 RunRetraces(int retraces) {
        u32 frames = 0;
        WithAudioThread([&](const WaitRetraces& wait) {
            wait(retraces);
            // Read on the game thread right after the last wait, before the client is removed and
            // the run ends.
            frames = gAudioManager.audFrameCt;
        });
        return frames;
    }
};

TEST_F(AudioThread, BuildsAFrameEachRetraceAndHandsTheSamplesToTheOutput) {
    const std::string dump = mFolder.File("audio.raw");
    Env("PORT_AUDIO_DUMP", dump);
    const u32 frames = RunRetraces(30);
    // The output is closed before its dump files are read back.
    Port::AudioOut::Shutdown();

    EXPECT_NEAR(static_cast<double>(frames), 30.0, 2.0);
    std::istringstream lines(Fakes::TemporaryFolder::Read(dump + ".frames"));
    int buffers = 0;
    uint64_t samples = 0;
    for (std::string line; std::getline(lines, line); buffers++) {
        std::istringstream fields(line);
        unsigned long long retrace = 0;
        unsigned count = 0;
        // A line of the list holds a retrace number and a sample count; only the count is tested.
        fields >> retrace >> count;
        // A buffer is 2 x 184 or 3 x 184 samples long.
        EXPECT_TRUE(count == 368 || count == 552) << line;
        samples += count;
    }
    // Each frame's samples reach the output one frame later.
    EXPECT_GE(buffers, static_cast<int>(frames) - 2);
    // Four bytes a sample: a buffer of 368 adds 1472 bytes to the dump.
    EXPECT_EQ(Fakes::TemporaryFolder::Read(dump).size(), samples * 4);
    EXPECT_EQ(gAudioManager.D_800AAF3C, -1);
    EXPECT_EQ(gAudioManager.D_80075E00, 1) << "stereo";
}

TEST_F(AudioThread, WithoutAudioItOnlyWaitsForRetraces) {
    Env("PORT_NO_AUDIO", "1");
    EXPECT_EQ(RunRetraces(10), 0u);
    EXPECT_EQ(gAudioManager.am.cmdLists[0], nullptr) << "no sound data, no manager";
}

TEST_F(AudioThread, StopsBuildingFramesTwentyRetracesAfterAResetRequest) {
    // A reset request counts retraces from 1; from 21 on the thread builds no more frames.
    RunGame([&] {
        osCreateThread(&mThread, 4, Audio_ThreadEntry, nullptr, nullptr, 80);
        osStartThread(&mThread);
        SchedClient client{};
        port_osCreateMesgQueue(&client.queue, client.mesgBuf, 4);
        Sched_AddClient(&client);
        SchedClient_WaitMessage(&client);
        // Starts past the limit, so at most a frame already under way may still be counted.
        gScheduler.D_800A9710.preNmiCounter = 21;
        u32 before = gAudioManager.audFrameCt;
        for (int i = 0; i < 5; i++) {
            SchedClient_WaitMessage(&client);
        }
        EXPECT_LE(gAudioManager.audFrameCt, before + 1);
        // Counted from 1, the retraces that find the counter at 2 to 20 still build their frames.
        gScheduler.D_800A9710.preNmiCounter = 1;
        before = gAudioManager.audFrameCt;
        for (int i = 0; i < 22; i++) {
            SchedClient_WaitMessage(&client);
        }
        // The 22 waits carry the counter from 1 to 23; the retraces that find 21, 22 and 23 add
        // nothing.
        EXPECT_EQ(gAudioManager.audFrameCt - before, 19u);
        // Back to zero, so no reset is pending when the client leaves.
        gScheduler.D_800A9710.preNmiCounter = 0;
        Sched_RemoveClient(&client);
    });
}

} // namespace
