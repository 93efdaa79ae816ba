/*
 * Drives the audio output the way the game does and watches both of its sides. The emulated
 * interface has a playing and a waiting buffer and drains by the retrace counter at the rate set
 * with osAiSetFrequency. Accepted buffers also go to a host stream, here a fake that logs opens,
 * pauses, clears, speed ratios and gains. Tests move time with Frame, which advances clock,
 * retraces and device playback together before it submits the next buffer. The output is global,
 * so Shutdown has to come before and after each test.
 */
#include "port/tests/audio/FakeHostAudio.h"

#include "fakes/FakeClock.h"
#include "fakes/ScopedEnv.h"
#include "fakes/StderrCapture.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/utils/StateRecords.h"
#include "port/audio/audio_out.h"
#include "port/audio/sound_settings.h"
#include "port/os/os_clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using AudioOutTesting::FakeHostAudio;

// 534 stereo pairs of 16-bit samples, 2136 bytes: what the emulated interface drains in the first
// retrace at 32006 Hz.
constexpr uint32_t kFrameBytes = 534 * 4;
// The length of one frame in nanoseconds. At 32006 Hz it lasts about 534.98 pairs, slightly more
// than a frame carries.
constexpr int64_t kFrameNs = 16'715'000;

class AudioOut : public ::testing::Test {
protected:
    void SetUp() override {
        Port::AudioOut::Shutdown();
        Port::ResetSoundSettings();
        Port::Os::gTick.store(0);
        // Host sound is forced on, so the speed setting can't keep the stream closed. Tests that
        // need another value override it later.
        Env("PORT_SOUND", "1");
        Env("PORT_SPEED", std::nullopt);
        Env("PORT_AUDIO_DUMP", std::nullopt);
        Env("PORT_TRACE_AUDIO_OUT", std::nullopt);
        Port::AudioOut::SetHostAudio(mHost);
    }

    void TearDown() override {
        Port::AudioOut::Shutdown();
        Port::ResetSoundSettings();
        Port::Os::gTick.store(0);
    }

    void Env(const std::string& name, const std::optional<std::string>& value) {
        mEnv.push_back(std::make_unique<Fakes::ScopedEnv>(name, value));
    }

    static void Retrace(uint64_t n = 1) { Port::Os::gTick.fetch_add(n); }

    s32 Submit(uint32_t bytes) {
        // The extra sample covers odd byte counts: 1001 bytes need 501 samples, while 1001 / 2
        // gives 500.
        mSamples.assign(bytes / 2 + 1, 0);
        return port_osAiSetNextBuffer(mSamples.data(), bytes);
    }

    // One retrace of a running game: time passes, the device plays what it played in that time, the next frame
    // arrives.
    void Frame(int playedBytes, uint32_t bytes = kFrameBytes) {
        // The retrace has to come before the submit. It drains the emulated queue, which would
        // otherwise refuse a third buffer.
        mClock.Advance(kFrameNs);
        Retrace();
        mHost->Play(playedBytes);
        ASSERT_EQ(Submit(bytes), 0);
    }

    // Frames until the stream plays.
    void StartPlaying() {
        ASSERT_EQ(osAiSetFrequency(32000), 32006);
        // Five frames are 10680 bytes, the first count above the 8962 that 70 ms need. The device
        // plays nothing meanwhile, so tests start with all of them queued.
        for (int i = 0; i < 5; i++) {
            Frame(0);
        }
        ASSERT_EQ(mHost->log->resumes, 1);
    }

    Fakes::FakeClock mClock{Fakes::FakeClock::Mode::Manual};
    std::shared_ptr<FakeHostAudio> mHost = std::make_shared<FakeHostAudio>();
    std::vector<std::unique_ptr<Fakes::ScopedEnv>> mEnv;
    std::vector<int16_t> mSamples;
};

struct RateCase {
    u32 asked;
    s32 rate;
};

TEST_F(AudioOut, RateIsWhatTheClockDividerGives) {
    // The result is the rate really in effect, close to the one asked for. A rate can be too high,
    // as 371617 is, and 0 is refused too; both give -1.
    const RateCase cases[] = {{32000, 32006}, {22050, 22047}, {44100, 44095}, {368802, 368801},
                              {371617, -1},   {400000, -1},   {0, -1}};
    for (const RateCase& c : cases) {
        EXPECT_EQ(osAiSetFrequency(c.asked), c.rate) << c.asked;
    }
}

TEST_F(AudioOut, RefusedRateLeavesTheRateInEffect) {
    ASSERT_EQ(osAiSetFrequency(32000), 32006);
    ASSERT_EQ(osAiSetFrequency(400000), -1);
    ASSERT_EQ(Submit(8000), 0);
    Retrace();
    // At 32006 Hz a retrace drains 2136 bytes; a rate of 400000 would have drained them all.
    EXPECT_EQ(port_osAiGetLength(), 8000u - 2136u);
}

TEST_F(AudioOut, HandheldOutputGetsEveryAcceptedRateAsAsked) {
    // The sink captures nothing, so it writes to a static vector, which is cleared in case the
    // test runs more than once. It receives 32000 as asked, not the 32006 in effect.
    static std::vector<int> rates;
    rates.clear();
    Port::AudioOut::SetHandheldRateSink([](int rate) { rates.push_back(rate); });
    osAiSetFrequency(32000);
    osAiSetFrequency(400000);
    osAiSetFrequency(22050);
    EXPECT_EQ(rates, (std::vector<int>{32000, 22050}));
}

struct SizeCase {
    uint32_t bytes;
    uint32_t queued;
};

TEST_F(AudioOut, BuffersAreCutToWholeStereoPairs) {
    // Sizes go down to a multiple of 8 bytes, which is two pairs of 16-bit samples: 1007 becomes
    // 1000, not 1004. Seven bytes leave nothing, yet the call still succeeds.
    const SizeCase cases[] = {{7, 0}, {8, 8}, {1000, 1000}, {1001, 1000}, {1007, 1000}};
    for (const SizeCase& c : cases) {
        // Each size starts with an empty interface; otherwise the buffer of an earlier case would
        // still be playing and its length would be the one reported.
        Port::AudioOut::Shutdown();
        Port::AudioOut::SetHostAudio(mHost);
        EXPECT_EQ(Submit(c.bytes), 0) << c.bytes;
        EXPECT_EQ(port_osAiGetLength(), c.queued) << c.bytes;
    }
}

TEST_F(AudioOut, ThirdBufferWithinARetraceIsRefused) {
    osAiSetFrequency(32000);
    EXPECT_EQ(Submit(4000), 0);
    EXPECT_EQ(osAiGetStatus(), 0u);
    EXPECT_EQ(Submit(4000), 0);
    // The top bit says that both places are taken. It is clear after the first buffer, when one
    // more can still be accepted.
    EXPECT_EQ(osAiGetStatus(), 0x80000000u);
    EXPECT_EQ(Submit(4000), -1);
    EXPECT_EQ(port_osAiGetLength(), 4000u) << "the waiting buffer is not counted";
    EXPECT_EQ(mHost->log->putBytes, 8000u) << "a refused buffer is not played";
}

TEST_F(AudioOut, QueueDrainsAtTheRateByRetracesWithTheFractionCarried) {
    osAiSetFrequency(32000);
    ASSERT_EQ(Submit(8000), 0);
    // The three retraces drain 534, 535 and 535 pairs. The part of a pair left over from one
    // retrace is added to the next, so the drain keeps to the rate over time.
    Retrace();
    EXPECT_EQ(port_osAiGetLength(), 8000u - 2136u);
    Retrace();
    EXPECT_EQ(port_osAiGetLength(), 8000u - 2136u - 2140u);
    Retrace();
    EXPECT_EQ(port_osAiGetLength(), 8000u - 2136u - 2140u - 2140u);
}

TEST_F(AudioOut, WaitingBufferMovesUpAndAnIdleInterfaceOwesNothing) {
    osAiSetFrequency(32000);
    ASSERT_EQ(Submit(2000), 0);
    ASSERT_EQ(Submit(1000), 0);
    Retrace();
    // 2136 drained: the first buffer and 136 bytes of the second.
    EXPECT_EQ(port_osAiGetLength(), 864u);
    EXPECT_EQ(osAiGetStatus(), 0u);
    // Only 864 bytes are left, less than one retrace drains, so the interface idles for most of
    // these ten.
    Retrace(10);
    EXPECT_EQ(port_osAiGetLength(), 0u);
    ASSERT_EQ(Submit(4000), 0);
    Retrace();
    EXPECT_EQ(port_osAiGetLength(), 4000u - 2136u) << "the idle retraces carried nothing over";
}

struct HostSoundCase {
    const char* name;
    std::optional<std::string> sound;
    std::optional<std::string> speed;
    // How often the host stream must be opened: 0 when host sound stays off. The emulated
    // interface accepts the buffer in either case.
    int opens;
};

TEST_F(AudioOut, HostSoundNeedsTheSwitchOrNormalSpeed) {
    const HostSoundCase cases[] = {
        {"switch off", "0", std::nullopt, 0},
        {"fast game", std::nullopt, "2", 0},
        {"normal speed", std::nullopt, std::nullopt, 1},
        {"switch on at any speed", "1", "2", 1},
    };
    for (const HostSoundCase& c : cases) {
        Port::AudioOut::Shutdown();
        auto host = std::make_shared<FakeHostAudio>();
        Port::AudioOut::SetHostAudio(host);
        // These override the fixture's settings for one case. An unset PORT_SOUND leaves the
        // decision to the speed, while "0" and "1" decide it alone.
        Fakes::ScopedEnv sound("PORT_SOUND", c.sound);
        Fakes::ScopedEnv speed("PORT_SPEED", c.speed);
        osAiSetFrequency(32000);
        ASSERT_EQ(Submit(kFrameBytes), 0) << c.name;
        EXPECT_EQ(host->log->opens, c.opens) << c.name;
        EXPECT_EQ(host->log->lastRate, c.opens ? 32006 : 0) << c.name;
    }
}

TEST_F(AudioOut, StreamWaitsPausedUntilTheTargetDelayIsQueued) {
    osAiSetFrequency(32000);
    // The stream opens paused and the device plays nothing, so the bytes queued are exactly those
    // submitted.
    for (int i = 0; i < 4; i++) {
        Frame(0);
    }
    // 4 frames are 8544 bytes, short of 70 ms at 32006 Hz (8962 bytes).
    EXPECT_EQ(mHost->log->resumes, 0);
    EXPECT_TRUE(mHost->log->paused);
    Frame(0);
    EXPECT_EQ(mHost->log->resumes, 1);
    EXPECT_FALSE(mHost->log->paused);
}

TEST_F(AudioOut, StreamReopensAtANewRate) {
    osAiSetFrequency(32000);
    Frame(0);
    osAiSetFrequency(22050);
    // The new rate alone doesn't count as a reopening here; the check follows a further frame,
    // which carries samples at the new rate.
    Frame(0);
    EXPECT_EQ(mHost->log->opens, 2);
    EXPECT_EQ(mHost->log->lastRate, 22047);
}

TEST_F(AudioOut, BacklogAboveAQuarterSecondIsDropped) {
    StartPlaying();
    // The device stops taking samples: the queue grows until it holds more than 0.28 s (35847 bytes).
    int frames = 5;
    // The bound of 40 ends the loop if the backlog is never dropped. Sixteen frames are 34176
    // bytes, still under the limit, and the 18th submit is the one that finds 17 queued.
    while (mHost->log->clears == 0 && frames < 40) {
        Frame(0);
        frames++;
    }
    EXPECT_EQ(frames, 18) << "17 frames (36312 bytes) are the first backlog above 0.28 s";
    EXPECT_EQ(mHost->log->pauses, 1);
    EXPECT_TRUE(mHost->log->paused);
    EXPECT_EQ(mHost->log->queued, static_cast<int>(kFrameBytes)) << "cleared, then the new frame queued";
    EXPECT_DOUBLE_EQ(mHost->log->ratios.back(), 1.0);
}

struct DryCase {
    const char* name;
    uint64_t tick; // retraces before the stream runs dry
    int64_t gapNs; // since the frame before
    double target; // afterwards
};

TEST_F(AudioOut, RunningDryRaisesTheTargetOnlyAfterStartUpAndWhenFramesComeOnTime) {
    // The target rises by half, 0.07 to 0.105, when the queue runs dry in steady play. It stays
    // put early in the run and when the frame itself came 150 ms late, since a longer queue is not
    // the answer to either.
    const DryCase cases[] = {
        {"during start-up", 100, kFrameNs, 0.07},
        {"after start-up", 700, kFrameNs, 0.105},
        {"after a stall of the game", 700, 150'000'000, 0.07},
    };
    for (const DryCase& c : cases) {
        Port::AudioOut::Shutdown();
        mHost = std::make_shared<FakeHostAudio>();
        Port::AudioOut::SetHostAudio(mHost);
        StartPlaying();
        // The counter jumps without the clock moving, so gapNs alone decides how late the next
        // frame seems.
        Port::Os::gTick.store(c.tick);
        // One megabyte is far more than the five queued frames, so the device runs empty.
        mHost->Play(1 << 20);
        mClock.Advance(c.gapNs);
        Retrace();
        ASSERT_EQ(Submit(kFrameBytes), 0);
        EXPECT_EQ(mHost->log->clears, 1) << c.name << ": an empty queue pauses and refills";
        EXPECT_TRUE(mHost->log->paused) << c.name;
        EXPECT_DOUBLE_EQ(Port::AudioOut::QueueTarget(), c.target) << c.name;
    }
}

TEST_F(AudioOut, LowDelayTargetDoesNotShrinkAtEveryReopening) {
    Port::SoundSettings settings;
    settings.delay = Port::kSoundDelayLow;
    Port::StoreSoundSettings(settings);
    // Three different rates in a row force an opening for each. The low setting gives 0.6 of the
    // usual 0.07; applying that factor again to the kept target would leave 0.0252 at the second
    // opening.
    const u32 rates[] = {32000, 22050, 32000};
    for (const u32 rate : rates) {
        osAiSetFrequency(rate);
        Frame(0);
        EXPECT_DOUBLE_EQ(Port::AudioOut::QueueTarget(), 0.042) << "after opening at " << rate;
    }
    EXPECT_EQ(mHost->log->opens, 3);
}

TEST_F(AudioOut, SpeedCorrectionFollowsTheQueueWithinItsBounds) {
    StartPlaying();
    // The device plays less than arrives: the queue grows past the target (but stays below the backlog limit).
    for (int i = 0; i < 8; i++) {
        // Each frame adds 2136 - 1600 = 536 bytes, so the queue goes from 10680 to 14968, above
        // the 8962 of the target and below the 35847 of the backlog limit.
        Frame(1600);
    }
    ASSERT_EQ(mHost->log->clears, 0);
    const double fast = mHost->log->ratios.back();
    EXPECT_GT(fast, 1.0);
    EXPECT_LE(fast, 1.005 + 0.03);
    // Then a little more than arrives: the queue falls below the target and the stream slows down.
    for (int i = 0; i < 60; i++) {
        // Each frame now takes away 164 bytes. After 60 of them 5128 are left, under the target
        // but not dry, so the stream slows down without a pause.
        Frame(2300);
    }
    ASSERT_EQ(mHost->log->clears, 0);
    EXPECT_LT(mHost->log->ratios.back(), 1.0);
    for (const double ratio : mHost->log->ratios) {
        EXPECT_GE(ratio, 0.97);
        EXPECT_LE(ratio, 1.03);
    }
}

TEST_F(AudioOut, GainFollowsTheSettingsAndIsSetOnlyWhenItChanges) {
    Port::SoundSettings settings;
    settings.master = 50;
    Port::StoreSoundSettings(settings);
    osAiSetFrequency(32000);
    Frame(0);
    Frame(0);
    // A master volume of 50 gives a gain of 0.25, not 0.5, and the second frame with the same
    // settings sets nothing.
    EXPECT_EQ(mHost->log->gains, (std::vector<float>{0.25f}));
    settings.muteInBackground = true;
    Port::StoreSoundSettings(settings);
    // Muting needs both the setting and the lost focus. The gain changes with the next frame.
    Port::StoreSoundWindowFocus(false);
    Frame(0);
    EXPECT_EQ(mHost->log->gains, (std::vector<float>{0.25f, 0.0f}));
}

TEST_F(AudioOut, HostAudioThatCannotStartTurnsHostSoundOffForTheRun) {
    mHost->initError = "boom";
    osAiSetFrequency(32000);
    Fakes::StderrCapture err;
    Frame(0);
    // The second frame shows that a failed start is not tried again: one message and one init for
    // two frames.
    Frame(0);
    EXPECT_EQ(err.Count("[audio] SDL audio init failed: boom\n"), 1u);
    EXPECT_EQ(mHost->inits, 1);
    // The emulated interface runs on: the game's timing does not change.
    EXPECT_EQ(port_osAiGetLength(), kFrameBytes);
}

TEST_F(AudioOut, MissingDeviceTurnsHostSoundOffForTheRun) {
    // Here the audio system starts and the opening of the device fails, which is reported in its
    // own words and also just once.
    mHost->openError = "no device";
    osAiSetFrequency(32000);
    Fakes::StderrCapture err;
    Frame(0);
    Frame(0);
    EXPECT_EQ(err.Count("[audio] no audio device: no device\n"), 1u);
}

TEST_F(AudioOut, DumpKeepsEveryAcceptedBufferAndItsRetrace) {
    Fakes::TemporaryFolder folder;
    const std::string path = folder.File("out.raw");
    Env("PORT_AUDIO_DUMP", path);
    osAiSetFrequency(32000);
    std::vector<int16_t> first(200, 7);
    std::vector<int16_t> second(100, -3);
    Retrace(3);
    ASSERT_EQ(port_osAiSetNextBuffer(first.data(), 400), 0);
    ASSERT_EQ(port_osAiSetNextBuffer(second.data(), 200), 0);
    ASSERT_EQ(port_osAiSetNextBuffer(second.data(), 200), -1);
    // The dump is read after Shutdown has ended it, so both files are complete.
    Port::AudioOut::Shutdown();

    const std::string raw = Fakes::TemporaryFolder::Read(path);
    ASSERT_EQ(raw.size(), 600u);
    EXPECT_EQ(std::memcmp(raw.data(), first.data(), 400), 0);
    EXPECT_EQ(std::memcmp(raw.data() + 400, second.data(), 200), 0);
    // One line for each accepted buffer: the retrace, then the stereo pairs. 400 bytes are 100
    // pairs. The refused third buffer appears in neither file.
    EXPECT_EQ(Fakes::TemporaryFolder::Read(path + ".frames"), "3 100\n3 50\n");
}

TEST_F(AudioOut, ShutdownClosesTheStreamAndEndsTheHostAudio) {
    osAiSetFrequency(32000);
    Frame(0);
    Port::AudioOut::Shutdown();
    EXPECT_EQ(mHost->quits, 1);
    // After Shutdown both sides must be empty, the host stream as well as the emulated queue that
    // still held a frame.
    EXPECT_EQ(Port::AudioOut::HostQueuedBytes(), 0u);
    EXPECT_EQ(port_osAiGetLength(), 0u);
}

// A run that played, dumped, traced and passed its rates on: Shutdown leaves every field of the output as at
// program start.
TEST_F(AudioOut, ShutdownLeavesTheOutputAsAtProgramStart) {
    Fakes::TemporaryFolder folder;
    Env("PORT_AUDIO_DUMP", folder.File("out.raw"));
    Env("PORT_TRACE_AUDIO_OUT", "1");
    Fakes::StderrCapture err;
    Port::AudioOut::SetHandheldRateSink([](int) {});
    StartPlaying();
    for (int i = 0; i < 130; i++) {
        // The device plays just what arrives, so the stream runs on steadily without a pause or a
        // backlog.
        Frame(kFrameBytes);
    }
    // Proves that the run really changed the output's state. Without this check the one after
    // Shutdown could pass with nothing to clear.
    ASSERT_THAT(Lumo::StateRecords::Stale(), ::testing::Contains("audio output"));

    Port::AudioOut::Shutdown();
    EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::Not(::testing::Contains("audio output")));
}

} // namespace
