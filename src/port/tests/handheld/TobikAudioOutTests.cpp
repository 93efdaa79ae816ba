/*
 * Feeds sample buffers to the handheld audio output through its C entry points and checks what
 * reaches a fake host: opens, rates, bytes and gains. Where the host may not or cannot play, the
 * tests look at the virtual queue instead, which empties as the retrace counter advances. The
 * output, the sound settings and that counter are global, so the fixture resets them around each
 * test. Switches have to be in the environment before the first buffer. One test swaps the fake
 * for an SDL device.
 */
#include "port/tests/audio/FakeHostAudio.h"

#include "port/audio/audio_out.h"
#include "port/audio/sound_settings.h"
#include "port/handheld/tobik_audio_out.h"
#include "port/os/os_clock.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/StderrCapture.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/utils/StateRecords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using AudioOutTesting::FakeHostAudio;

// The handheld output over a fake host, with every switch it reads unset unless a test sets it.
class TobikAudioOut : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"PORT_TOBIK_SOUND", "PORT_SOUND", "PORT_REPLAY", "PORT_SPEED", "PORT_TOBIK_WAV"}) {
            Env(name, std::nullopt);
        }
        // Clears what an earlier test may have left in the global output. The fake host is
        // installed only afterwards, since Shutdown puts the output's fields back to their
        // program-start values.
        Port::TobikAudioOut::Shutdown();
        Port::ResetSoundSettings();
        Port::Os::gTick.store(0);
        Port::TobikAudioOut::SetHostAudio(mHost);
        // 800 stereo frames of two 16-bit samples make 3200 bytes, the default size in Submit.
        mFrame.assign(800 * 2, 0x1234);
    }
    void TearDown() override {
        Port::TobikAudioOut::Shutdown();
        Port::AudioOut::Shutdown();
        Port::ResetSoundSettings();
        Port::Os::gTick.store(0);
    }

    // Keeps the override alive until the fixture is destroyed, which is after TearDown, so the
    // shutdowns there still run under the test's own environment.
    void Env(const std::string& name, const std::optional<std::string>& value) {
        mEnv.push_back(std::make_unique<Fakes::ScopedEnv>(name, value));
    }
    void Submit(u32 bytes = 3200) { Port_TobikAudioSubmit(mFrame.data(), bytes); }

    // Shared with the output under test, so a test can change the host's answers and read its log
    // between calls.
    std::shared_ptr<FakeHostAudio> mHost = std::make_shared<FakeHostAudio>();
    std::vector<s16> mFrame;
    std::vector<std::unique_ptr<Fakes::ScopedEnv>> mEnv;
};

// One row of switch values; a null pointer leaves that variable unset. `plays` tells whether the
// buffer should reach the host.
struct AudioSwitchCase {
    const char* name;
    const char* tobikSound;
    const char* sound;
    const char* replay;
    const char* speed;
    bool plays;
};

class TobikAudioSwitches : public TobikAudioOut, public ::testing::WithParamInterface<AudioSwitchCase> {};

TEST_P(TobikAudioSwitches, DecideWhetherTheHostPlays) {
    const AudioSwitchCase& test = GetParam();
    const auto set = [&](const char* name, const char* value) {
        // The null check comes first because a std::string must not be built from a null pointer.
        Env(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    };
    set("PORT_TOBIK_SOUND", test.tobikSound);
    set("PORT_SOUND", test.sound);
    set("PORT_REPLAY", test.replay);
    set("PORT_SPEED", test.speed);
    Submit();
    EXPECT_EQ(mHost->log->opens, test.plays ? 1 : 0);
    EXPECT_EQ(mHost->log->putBytes, test.plays ? 3200u : 0u);
}

// The rows pin the order of precedence: PORT_TOBIK_SOUND wins over PORT_SOUND, and either one wins
// over the defaults that a replay or the speed "max" would give. The value "7" shows that a number
// other than 1 also turns the sound on.
INSTANTIATE_TEST_SUITE_P(
    Tobik, TobikAudioSwitches,
    ::testing::Values(AudioSwitchCase{"Default", nullptr, nullptr, nullptr, nullptr, true},
                      AudioSwitchCase{"SpeedMax", nullptr, nullptr, nullptr, "max", false},
                      AudioSwitchCase{"SpeedTwo", nullptr, nullptr, nullptr, "2", true},
                      AudioSwitchCase{"Replay", nullptr, nullptr, "last_input.rec", nullptr, false},
                      AudioSwitchCase{"SoundOff", nullptr, "0", nullptr, nullptr, false},
                      AudioSwitchCase{"SoundOnAtSpeedMax", nullptr, "1", nullptr, "max", true},
                      AudioSwitchCase{"TobikSoundOffOverSoundOn", "0", "1", nullptr, nullptr, false},
                      AudioSwitchCase{"TobikSoundOnInAReplay", "7", nullptr, "last_input.rec", nullptr, true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(TobikAudioOut, WithoutHostSoundTheQueueDrainsAtTheEmulatedRate) {
    Env("PORT_SPEED", "max");
    Port_TobikAudioSetFrequency(32000);
    Submit(10000);
    EXPECT_EQ(Port_TobikAudioQueuedBytes(), 10000u);
    // 48681812 / 1521 = 32006.45 frames a second, 2139.97 bytes a retrace: 2136 first, then 2140 with the carry.
    const u32 expected[] = {7864, 5724, 3584, 1444, 0, 0};
    // After four retraces 1444 bytes are left, fewer than the 2140 then due, so the queue must
    // stop at 0 instead of wrapping around. The last entry checks that it stays there.
    for (const u32 bytes : expected) {
        Port::Os::gTick.fetch_add(1);
        EXPECT_EQ(Port_TobikAudioQueuedBytes(), bytes) << "retrace " << Port::Os::gTick.load();
    }
    EXPECT_EQ(mHost->log->opens, 0);
}

TEST_F(TobikAudioOut, TheStreamOpensAtTheAskedRateAndReopensWhenItChanges) {
    Submit();
    EXPECT_EQ(mHost->log->lastRate, 48000) << "no rate asked yet";
    EXPECT_FALSE(mHost->log->paused) << "the stream plays at once";
    // With a stream already open, the rate call itself reopens it: the second open is counted
    // before another buffer arrives.
    Port_TobikAudioSetFrequency(32000);
    EXPECT_EQ(mHost->log->opens, 2);
    EXPECT_EQ(mHost->log->lastRate, 32000);
    Port_TobikAudioSetFrequency(32000);
    Submit();
    EXPECT_EQ(mHost->log->opens, 2) << "the same rate keeps the stream";
}

TEST_F(TobikAudioOut, ARateBeforeTheFirstBufferIsRemembered) {
    Port_TobikAudioSetFrequency(22050);
    // Asking for a rate opens nothing; the stream is opened by the first buffer, which then uses
    // the stored rate.
    EXPECT_EQ(mHost->log->opens, 0);
    Submit();
    EXPECT_EQ(mHost->log->lastRate, 22050);
}

TEST_F(TobikAudioOut, TheGameOutputPassesItsRatesOn) {
    Port::AudioOut::SetHandheldRateSink(&Port_TobikAudioSetFrequency);
    // The game's divider is a whole number: 48681812 / 32000 is cut to 1521, which gives 32006 as
    // the rate returned to the game.
    ASSERT_EQ(osAiSetFrequency(32000), 32006);
    Submit();
    EXPECT_EQ(mHost->log->lastRate, 32000) << "the rate as asked, not as the divider rounds it";
}

TEST_F(TobikAudioOut, ABufferIsDroppedWhileTheStreamHoldsMoreThanAQuarterSecond) {
    Port_TobikAudioSetFrequency(32000);
    Submit();
    // A quarter second at 32000 frames of 4 bytes is 32000 bytes, so the limit in bytes equals the
    // rate in number. The comparison is strict: exactly 32000 still accepts a buffer, while 32004,
    // one frame more, drops it.
    mHost->log->queued = 32000;
    Submit();
    EXPECT_EQ(mHost->log->putBytes, 6400u) << "32000 bytes are not more than the rate";
    mHost->log->queued = 32004;
    Submit();
    EXPECT_EQ(mHost->log->putBytes, 6400u);
    // While the host plays, the queued size is the host's own figure, not the virtual queue's.
    EXPECT_EQ(Port_TobikAudioQueuedBytes(), 32004u);
}

TEST_F(TobikAudioOut, TheHandheldVolumeIsTheStreamGain) {
    Port::SoundSettings settings;
    settings.master = 50;
    settings.tobik = 50;
    Port::StoreSoundSettings(settings);
    Submit();
    Submit();
    ASSERT_EQ(mHost->log->gains.size(), 1u) << "set only when it changes";
    // Half of half is 0.25, and the expected gain is the square of that, 0.0625, not the plain
    // product.
    EXPECT_FLOAT_EQ(mHost->log->gains[0], 0.0625f);
    // Both volumes stay at 50, so the gain of 0 can come only from the switch.
    settings.on = false;
    Port::StoreSoundSettings(settings);
    Submit();
    EXPECT_EQ(mHost->log->gains.back(), 0.0f);
}

TEST_F(TobikAudioOut, AHostThatCannotOpenFallsBackToTheVirtualQueue) {
    Fakes::LogCapture log;
    mHost->openError = "no device";
    Submit(4000);
    EXPECT_EQ(Port_TobikAudioQueuedBytes(), 4000u);
    EXPECT_TRUE(log.Contains("no device")) << log.Text();
    // From here the fake would open without complaint. The count of 0 below therefore shows that
    // the output does not try again after its first failure.
    mHost->openError.clear();
    Submit(4000);
    EXPECT_EQ(mHost->log->opens, 0) << "host sound stays off for the run";
}

TEST_F(TobikAudioOut, TheDumpHoldsExactlyTheSubmittedBytesAlsoWithoutHostSound) {
    Fakes::TemporaryFolder folder;
    const std::string path = folder.File("tobik.raw");
    Env("PORT_TOBIK_WAV", path);
    Env("PORT_SPEED", "max");
    Fakes::StderrCapture err;
    Port_TobikAudioSetFrequency(32000);
    std::vector<s16> first = {1, -2, 3, -4};
    // The two extremes of a 16-bit sample would reveal any scaling or clipping on the way to the
    // file.
    std::vector<s16> second = {0x7FFF, -0x8000};
    Port_TobikAudioSubmit(first.data(), 8);
    // A null buffer adds nothing to the dump, whatever size comes with it: the file holds 8 + 4 =
    // 12 bytes.
    Port_TobikAudioSubmit(nullptr, 64);
    Port_TobikAudioSubmit(second.data(), 4);
    EXPECT_TRUE(err.Contains("[tobiksound] rate 32000\n")) << err.Text();
    // The file is read while the output is still running, so each submit has to get its bytes to
    // the file without waiting for Shutdown. The dump is bare samples with no header.
    const std::string bytes = Fakes::TemporaryFolder::Read(path);
    std::string expected(reinterpret_cast<const char*>(first.data()), 8);
    expected.append(reinterpret_cast<const char*>(second.data()), 4);
    EXPECT_EQ(bytes, expected);
}

TEST_F(TobikAudioOut, TheDumpNeverReplacesAnExistingFile) {
    Fakes::TemporaryFolder folder;
    const std::string path = folder.File("keep.raw");
    Fakes::TemporaryFolder::Write(path, "the user's file");
    Env("PORT_TOBIK_WAV", path);
    Fakes::LogCapture log;
    Submit();
    Submit();
    EXPECT_EQ(Fakes::TemporaryFolder::Read(path), "the user's file");
    // Two buffers are submitted but the refusal is logged once, so the output does not repeat the
    // message for each buffer.
    EXPECT_EQ(log.Count("which exists"), 1u) << log.Text();
    EXPECT_EQ(mHost->log->putBytes, 6400u) << "the sound still plays";
}

// SDL's own dummy driver (which allows one open device, so the game's stream stays closed here).
TEST_F(TobikAudioOut, PlaysThroughAnSdlDevice) {
    Env("SDL_AUDIODRIVER", "dummy");
    // A null host selects the output's own SDL one in place of the fake.
    Port::TobikAudioOut::SetHostAudio(nullptr);
    Fakes::LogCapture log;
    Port_TobikAudioSetFrequency(32000);
    Submit(3200);
    Submit(3200);
    EXPECT_GT(Port_TobikAudioQueuedBytes(), 0u);
    // The device consumes sound in real time, so the exact amount left depends on timing; only the
    // bounds are certain, with two buffers of 3200 bytes as the upper one.
    EXPECT_LE(Port_TobikAudioQueuedBytes(), 6400u);
    Port_TobikAudioSetFrequency(48000);
    EXPECT_EQ(Port_TobikAudioQueuedBytes(), 0u) << "a new rate is a new device";
    Submit(3200);
    EXPECT_GT(Port_TobikAudioQueuedBytes(), 0u);
    EXPECT_FALSE(log.Contains("Tobik sound")) << log.Text();
}

// A run that played, dumped and drained its virtual queue: Shutdown leaves every field of the output as at program
// start.
TEST_F(TobikAudioOut, ShutdownLeavesTheOutputAsAtProgramStart) {
    Fakes::TemporaryFolder folder;
    Env("PORT_TOBIK_WAV", folder.File("tobik.raw"));
    Port_TobikAudioSetFrequency(32000);
    Submit();
    Port::Os::gTick.fetch_add(1);
    EXPECT_GT(Port_TobikAudioQueuedBytes(), 0u);
    // Proves first that the run really changed the record. Without this the check after Shutdown
    // could pass on an output that was never touched.
    ASSERT_THAT(Lumo::StateRecords::Stale(), ::testing::Contains("audio output, handheld"));

    Port::TobikAudioOut::Shutdown();
    EXPECT_THAT(Lumo::StateRecords::Stale(), ::testing::Not(::testing::Contains("audio output, handheld")));
}

} // namespace
