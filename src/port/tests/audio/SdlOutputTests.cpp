/*
 * Plays a constant stereo signal through the port's audio output on SDL's "dummy" and "disk"
 * drivers and checks what the device took. Each test names its driver in the environment, then
 * hands over one buffer per retrace in real time. The output, the sound settings and the tick
 * counter are process-wide, so the fixture resets them before and after each test.
 */
#include "fakes/ScopedEnv.h"
#include "fakes/StderrCapture.h"
#include "fakes/TemporaryFolder.h"
#include "port/audio/audio_out.h"
#include "port/audio/sound_settings.h"
#include "port/os/os_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// At 32006 Hz, 534 samples last 16.68 ms, just under the 16.715 ms between two frames.
constexpr uint32_t kFrameSamples = 534;
// Non-zero, so that played samples stand out from silence, and opposite in sign to the right, so
// that swapped channels show.
constexpr int16_t kLeft = 1000;
constexpr int16_t kRight = -1000;

// The game's output on SDL's own drivers: "dummy" plays nothing, "disk" writes what the device plays to a file.
class SdlOutput : public ::testing::Test {
protected:
    void SetUp() override {
        Port::AudioOut::Shutdown();
        Port::ResetSoundSettings();
        Port::Os::gTick.store(0);
        Env("PORT_SOUND", "1");
        Env("PORT_AUDIO_DUMP", std::nullopt);
        for (uint32_t i = 0; i < kFrameSamples; i++) {
            mFrame.push_back(kLeft);
            mFrame.push_back(kRight);
        }
    }

    void TearDown() override {
        Port::AudioOut::Shutdown();
        Port::ResetSoundSettings();
        Port::Os::gTick.store(0);
    }

    // The objects live until the fixture is destroyed, which is after TearDown, so Shutdown still
    // runs under the test's variables.
    void Env(const std::string& name, const std::optional<std::string>& value) {
        mEnv.push_back(std::make_unique<Fakes::ScopedEnv>(name, value));
    }

    // One frame a retrace, at the console's pace in real time.
    void PlayFrames(int frames) {
        ASSERT_EQ(osAiSetFrequency(32000), 32006);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; i++) {
            Port::Os::gTick.fetch_add(1);
            ASSERT_EQ(port_osAiSetNextBuffer(mFrame.data(), kFrameSamples * 4), 0);
            // Counted on from the start time and not from now, so a late wake-up does not push
            // back the frames after it.
            next += std::chrono::microseconds(16715);
            std::this_thread::sleep_until(next);
        }
    }

    std::vector<int16_t> mFrame;
    std::vector<std::unique_ptr<Fakes::ScopedEnv>> mEnv;
};

TEST_F(SdlOutput, DummyDriverTakesTheFrames) {
    Env("SDL_AUDIODRIVER", "dummy");
    Fakes::StderrCapture err;
    PlayFrames(6);
    EXPECT_FALSE(err.Contains("[audio]")) << err.Text();
    EXPECT_GT(Port::AudioOut::HostQueuedBytes(), 0u);
}

TEST_F(SdlOutput, DiskDriverWritesSixtyFramesOfSamples) {
    Fakes::TemporaryFolder folder;
    const std::string path = folder.File("sdlaudio.raw");
    Env("SDL_AUDIODRIVER", "disk");
    Env("SDL_DISKAUDIOFILE", path);
    // The longest delay: a late wake-up of this test must not let the queue run dry.
    Port::SoundSettings settings;
    settings.delay = Port::kSoundDelaySafe;
    Port::StoreSoundSettings(settings);

    PlayFrames(60);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (Port::AudioOut::HostQueuedBytes() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Comes before the file is read and before the folder goes out of scope.
    Port::AudioOut::Shutdown();

    const std::string bytes = Fakes::TemporaryFolder::Read(path);
    ASSERT_EQ(bytes.size() % 4, 0u);
    size_t sounding = 0;
    for (size_t at = 0; at < bytes.size(); at += 4) {
        int16_t pair[2];
        std::memcpy(pair, bytes.data() + at, 4);
        // Silence around the signal is not counted. A pair with a single zero still fails below.
        if (pair[0] == 0 && pair[1] == 0) {
            continue;
        }
        ASSERT_EQ(pair[0], kLeft) << "at byte " << at;
        ASSERT_EQ(pair[1], kRight) << "at byte " << at;
        sounding++;
    }
    // Every frame played, give or take the speed correction (at most 0.5 % over one second).
    const double expected = 60.0 * kFrameSamples;
    // 60 x 534 = 32040 pairs, so about 320 may be missing or extra. A constant signal keeps its
    // value when resampled: speed correction changes the count, not the samples.
    EXPECT_NEAR(static_cast<double>(sounding), expected, expected * 0.01);
}

} // namespace
