/*
 * Tests the shared player logic through a player that records its output, then the SDL player on
 * SDL's dummy driver. Sound travels as interleaved 16-bit samples: PlaySamples hands their bytes
 * to Play, which passes them to DoPlay unchanged or, in matrix mode, decoded to six channels. The
 * recording player keeps the order of openings and closings, and the fixture's log capture shows
 * the messages. SDL tests extend the same fixture with a driver setting and judge the queue by
 * Buffered, which counts frames, not samples or bytes.
 */
#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "lumo/audio/AudioPlayer.h"
#include "lumo/audio/SDLAudioPlayer.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A player whose output is a list: what it was asked to open, close and play.
class RecordingAudioPlayer final : public Lumo::AudioPlayer {
public:
    using AudioPlayer::AudioPlayer;

    int Buffered() override { return 0; }

    std::vector<std::string> Calls;
    std::vector<std::vector<int16_t>> Played;
    // What the next opening reports; a test may change it between Init and a reopening.
    bool OpenResult = true;

protected:
    // Records the attempt before the result is known to the caller, so Calls also lists openings
    // that fail.
    bool DoInit() override {
        Calls.emplace_back("open");
        return OpenResult;
    }
    void DoClose() override { Calls.emplace_back("close"); }
    // The length is in bytes, two for each sample: 1200 bytes become 600 samples. The data is
    // copied because the pointer is only borrowed for the call.
    void DoPlay(const uint8_t* buf, size_t len) override {
        std::vector<int16_t> samples(len / 2);
        std::memcpy(samples.data(), buf, samples.size() * 2);
        Played.push_back(std::move(samples));
    }
};

// The desired level, 1234, is an unusual number on purpose of the checks: the null player's test
// expects exactly this value back.
Lumo::AudioSettings PlayerSettings(Lumo::AudioChannelsSetting channels) {
    return Lumo::AudioSettings{48000, 512, 1234, channels};
}

// Builds left and right in turn, with the right side inverted at half level so the two can be told
// apart. Frame 10 is 12000 * sin(1.3), rounded to 11563 on the left, and -5781 on the right, as
// integer division drops the fraction.
std::vector<int16_t> PlayerTestTone(int frames) {
    std::vector<int16_t> stereo;
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(std::lround(12000.0 * std::sin(i * 0.13)));
        stereo.push_back(v);
        stereo.push_back(static_cast<int16_t>(-v / 2));
    }
    return stereo;
}

void PlaySamples(Lumo::AudioPlayer& player, const std::vector<int16_t>& samples) {
    player.Play(reinterpret_cast<const uint8_t*>(samples.data()), samples.size() * sizeof(int16_t));
}

class AudioPlayerTest : public ::testing::Test {
protected:
    Fakes::LogCapture mLog;
};

// The count follows from the setting alone, before any Init. The end marker audioMax and the
// undefined value 9 both give two channels.
TEST_F(AudioPlayerTest, OutputChannelsFollowTheSetting) {
    struct Case {
        Lumo::AudioChannelsSetting Setting;
        int Channels;
    };
    const Case cases[] = {{Lumo::audioStereo, 2},
                          {Lumo::audioMatrix51, 6},
                          {Lumo::audioRaw51, 6},
                          {Lumo::audioMax, 2},
                          {static_cast<Lumo::AudioChannelsSetting>(9), 2}};
    for (const Case& c : cases) {
        RecordingAudioPlayer player(PlayerSettings(c.Setting));
        EXPECT_EQ(player.GetNumOutputChannels(), c.Channels) << c.Setting;
    }
}

// The same six samples are three stereo frames or one raw 5.1 frame; neither layout uses the
// decoder, so they must arrive as one identical buffer.
TEST_F(AudioPlayerTest, StereoAndRawBuffersPassUnchanged) {
    for (const auto setting : {Lumo::audioStereo, Lumo::audioRaw51}) {
        RecordingAudioPlayer player(PlayerSettings(setting));
        ASSERT_TRUE(player.Init());
        const std::vector<int16_t> samples = {1, -2, 3, -4, 5, -6};
        PlaySamples(player, samples);
        ASSERT_EQ(player.Played.size(), 1u);
        EXPECT_EQ(player.Played[0], samples);
    }
}

TEST_F(AudioPlayerTest, MatrixModeSendsSixChannelsPerStereoFrame) {
    RecordingAudioPlayer player(PlayerSettings(Lumo::audioMatrix51));
    ASSERT_TRUE(player.Init());
    EXPECT_TRUE(mLog.Contains("[info] Initializing sound matrix decoder for surround"));
    PlaySamples(player, PlayerTestTone(100));
    ASSERT_EQ(player.Played.size(), 1u);
    // 100 stereo frames become 100 frames of six channels, 600 samples in all.
    ASSERT_EQ(player.Played[0].size(), 600u);
    // The fronts are the input at half level.
    EXPECT_EQ(player.Played[0][6 * 10], PlayerTestTone(100)[2 * 10] / 2);
}

// Init is left out, so the matrix layout is set but no decoder exists. The buffer must not reach
// DoPlay as stereo, since the output expects six channels.
TEST_F(AudioPlayerTest, MatrixModeWithoutADecoderDropsTheBuffer) {
    RecordingAudioPlayer player(PlayerSettings(Lumo::audioMatrix51));
    PlaySamples(player, PlayerTestTone(10));
    EXPECT_TRUE(player.Played.empty());
    EXPECT_TRUE(
        mLog.Contains("[error] AudioPlayer: Matrix 5.1 mode enabled but SoundMatrixDecoder is not initialized"));
}

TEST_F(AudioPlayerTest, TheSameChannelSettingLeavesTheOutputOpen) {
    RecordingAudioPlayer player(PlayerSettings(Lumo::audioStereo));
    ASSERT_TRUE(player.Init());
    // Removes the "open" recorded by Init, so an empty list afterwards proves that nothing was
    // closed or reopened.
    player.Calls.clear();
    EXPECT_TRUE(player.SetAudioChannels(Lumo::audioStereo));
    EXPECT_TRUE(player.Calls.empty());
    EXPECT_FALSE(mLog.Contains("Changing audio channels"));
}

// These players were never initialised, yet a change still closes and then opens, in that order.
// Values without a layout of their own, audioMax and 7, are logged as Unknown.
TEST_F(AudioPlayerTest, AChannelChangeReopensTheOutputAndLogsBothNames) {
    struct Case {
        Lumo::AudioChannelsSetting From, To;
        const char* Text;
    };
    const Case cases[] = {
        {Lumo::audioStereo, Lumo::audioMatrix51, "Changing audio channels from Stereo to 5.1 Matrix"},
        {Lumo::audioMatrix51, Lumo::audioRaw51, "Changing audio channels from 5.1 Matrix to 5.1 Raw"},
        {Lumo::audioRaw51, Lumo::audioMax, "Changing audio channels from 5.1 Raw to Unknown"},
        {static_cast<Lumo::AudioChannelsSetting>(7), Lumo::audioStereo,
         "Changing audio channels from Unknown to Stereo"},
    };
    for (const Case& c : cases) {
        mLog.Clear();
        RecordingAudioPlayer player(PlayerSettings(c.From));
        player.SetAudioChannels(c.To);
        EXPECT_EQ(player.Calls, (std::vector<std::string>{"close", "open"})) << c.Text;
        EXPECT_EQ(player.GetAudioChannels(), c.To);
        EXPECT_TRUE(mLog.Contains(std::string("[info] ") + c.Text)) << mLog.Text();
    }
}

// The result of a reopening is returned, but whether the player counts as initialised stays what Init said.
TEST_F(AudioPlayerTest, AChannelChangeReportsTheReopeningWithoutChangingTheInitResult) {
    RecordingAudioPlayer player(PlayerSettings(Lumo::audioStereo));
    player.OpenResult = false;
    // This failed Init fixes IsInitialized at false. The later reopening succeeds and returns
    // true, but the flag must not follow it.
    EXPECT_FALSE(player.Init());
    player.OpenResult = true;
    EXPECT_TRUE(player.SetAudioChannels(Lumo::audioRaw51));
    EXPECT_FALSE(player.IsInitialized());
    player.OpenResult = false;
    EXPECT_FALSE(player.SetAudioChannels(Lumo::audioStereo));
}

// Surround tails live in the decoder's delay lines: silence after a tone still sounds while the same decoder
// stays, and is silent once leaving the matrix layout has dropped it.
TEST_F(AudioPlayerTest, LeavingTheMatrixLayoutDropsTheDecoderState) {
    const auto tone = PlayerTestTone(2000);
    const std::vector<int16_t> silence(2 * 200, 0);
    const auto anyNonZero = [](const std::vector<int16_t>& samples) {
        for (const int16_t s : samples) {
            if (s != 0) {
                return true;
            }
        }
        return false;
    };

    RecordingAudioPlayer kept(PlayerSettings(Lumo::audioMatrix51));
    ASSERT_TRUE(kept.Init());
    PlaySamples(kept, tone);
    PlaySamples(kept, silence);
    // This half is the control: it proves that the tone leaves a tail in the decoder. Without it,
    // silence from the second player would say nothing about dropped state.
    EXPECT_TRUE(anyNonZero(kept.Played.back()));

    RecordingAudioPlayer switched(PlayerSettings(Lumo::audioMatrix51));
    ASSERT_TRUE(switched.Init());
    PlaySamples(switched, tone);
    // Going through stereo drops the old decoder, and the return to matrix must start with a fresh
    // one. Both changes are asserted, so the silence is played on an open output.
    ASSERT_TRUE(switched.SetAudioChannels(Lumo::audioStereo));
    ASSERT_TRUE(switched.SetAudioChannels(Lumo::audioMatrix51));
    PlaySamples(switched, silence);
    // The 200 silent frames must come out as 1200 samples. An empty buffer would also hold no
    // non-zero sample and pass the next check.
    ASSERT_EQ(switched.Played.back().size(), 6u * 200);
    EXPECT_FALSE(anyNonZero(switched.Played.back()));
}

TEST_F(AudioPlayerTest, SettersReachOnlyThePlayersOwnSettings) {
    RecordingAudioPlayer player(PlayerSettings(Lumo::audioStereo));
    player.SetSampleRate(32000);
    player.SetSampleLength(256);
    player.SetDesiredBuffered(99);
    EXPECT_EQ(player.GetSampleRate(), 32000);
    EXPECT_EQ(player.GetSampleLength(), 256);
    EXPECT_EQ(player.GetDesiredBuffered(), 99);
    // New values are only stored: unlike a channel change, none of the three setters closes or
    // opens the output.
    EXPECT_TRUE(player.Calls.empty());
}

// A caller that paces itself by Buffered keeps its own speed with the null player.
TEST_F(AudioPlayerTest, TheNullPlayerAlwaysReportsTheDesiredLevel) {
    Lumo::NullAudioPlayer player(PlayerSettings(Lumo::audioMatrix51));
    EXPECT_TRUE(player.Init());
    EXPECT_TRUE(player.IsInitialized());
    PlaySamples(player, PlayerTestTone(5000));
    // 5000 frames were just played, but the level is still the 1234 from PlayerSettings, not a
    // count of what was handed over.
    EXPECT_EQ(player.Buffered(), 1234);
}

class SdlAudioPlayerTest : public AudioPlayerTest {
protected:
    Fakes::ScopedEnv mDriver{"SDL_AUDIODRIVER", "dummy"};
};

// Init is never called, so there is no device: Play must drop the tone, and the level stays 0
// before and after.
TEST_F(SdlAudioPlayerTest, AClosedPlayerHasNothingBuffered) {
    Lumo::SDLAudioPlayer player(PlayerSettings(Lumo::audioStereo));
    EXPECT_EQ(player.Buffered(), 0);
    PlaySamples(player, PlayerTestTone(100));
    EXPECT_EQ(player.Buffered(), 0);
}

TEST_F(SdlAudioPlayerTest, OpensWithTheChannelsOfItsSetting) {
    struct Case {
        Lumo::AudioChannelsSetting Setting;
        const char* Text;
    };
    const Case cases[] = {{Lumo::audioStereo, "SDL Audio initialized: 2 channels, 48000 Hz"},
                          {Lumo::audioMatrix51, "SDL Audio initialized: 6 channels, 48000 Hz"},
                          {Lumo::audioRaw51, "SDL Audio initialized: 6 channels, 48000 Hz"}};
    for (const Case& c : cases) {
        mLog.Clear();
        Lumo::SDLAudioPlayer player(PlayerSettings(c.Setting));
        EXPECT_TRUE(player.Init());
        EXPECT_TRUE(player.IsInitialized());
        EXPECT_TRUE(mLog.Contains(c.Text)) << mLog.Text();
    }
}

// The dummy device plays in real time, so a second's worth stays queued for the length of the test; the queue
// takes it whole, then drops the next buffer instead of growing past its bound.
TEST_F(SdlAudioPlayerTest, AFullQueueDropsWholeBuffers) {
    Lumo::SDLAudioPlayer player(PlayerSettings(Lumo::audioStereo));
    ASSERT_TRUE(player.Init());
    const auto second = PlayerTestTone(48000);
    PlaySamples(player, second);
    const int afterFirst = player.Buffered();
    // One second at 48000 Hz is far above the bound of 6000 frames, but the queue was empty when
    // it arrived, so it is taken whole. The upper limit is not an equality because the device may
    // already have consumed some of it.
    EXPECT_GT(afterFirst, Lumo::SDLAudioPlayer::kMaxQueuedFrames);
    EXPECT_LE(afterFirst, 48000);
    PlaySamples(player, second);
    // Had the second buffer been accepted, the level would be close to 96000. Dropped, it can only
    // stay or fall as the device plays.
    EXPECT_LE(player.Buffered(), afterFirst);
}

// With the device held still, the queue is exact: a buffer is still taken with 5999 frames waiting and dropped
// with 6000.
TEST_F(SdlAudioPlayerTest, ABufferIsDroppedOnceTheBoundIsWaiting) {
    for (const int waiting : {Lumo::SDLAudioPlayer::kMaxQueuedFrames - 1, Lumo::SDLAudioPlayer::kMaxQueuedFrames}) {
        Lumo::SDLAudioPlayer player(PlayerSettings(Lumo::audioStereo));
        ASSERT_TRUE(player.Init());
        // SDL numbers opened devices from 2; the player's is the one playing.
        int paused = 0;
        for (SDL_AudioDeviceID id = 2; id < 32; id++) {
            if (SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) {
                // A paused device takes nothing from the queue, which makes the exact comparisons
                // below possible.
                SDL_PauseAudioDevice(id, 1);
                paused++;
            }
        }
        // Exactly one device may be playing. None would leave the queue draining, and more than
        // one would mean that a device other than this player's was open.
        ASSERT_EQ(paused, 1);
        PlaySamples(player, PlayerTestTone(waiting));
        ASSERT_EQ(player.Buffered(), waiting);
        PlaySamples(player, PlayerTestTone(1));
        // With 5999 waiting, one more frame makes 6000; with 6000 waiting, the frame is dropped
        // and the level stays. The check thus looks at what is queued before the buffer arrives,
        // not at the sum.
        EXPECT_EQ(player.Buffered(), waiting < Lumo::SDLAudioPlayer::kMaxQueuedFrames ? waiting + 1 : waiting)
            << waiting << " frames waiting";
    }
}

TEST_F(SdlAudioPlayerTest, MatrixFramesAreCountedInSixChannelFrames) {
    Lumo::SDLAudioPlayer player(PlayerSettings(Lumo::audioMatrix51));
    ASSERT_TRUE(player.Init());
    PlaySamples(player, PlayerTestTone(48000));
    EXPECT_GT(player.Buffered(), Lumo::SDLAudioPlayer::kMaxQueuedFrames);
    // A frame here is six 16-bit samples, 12 bytes, so the second of sound holds 576000 bytes.
    // Counted as 4-byte stereo frames it would read up to 144000 and break this limit.
    EXPECT_LE(player.Buffered(), 48000);
}

// The override replaces the fixture's dummy driver before the player opens. A failed player must
// stay usable for queries, reporting no initialisation and an empty queue.
TEST_F(SdlAudioPlayerTest, AFailingDriverFailsTheInit) {
    Fakes::ScopedEnv failing{"SDL_AUDIODRIVER", "nonexistent"};
    Lumo::SDLAudioPlayer player(PlayerSettings(Lumo::audioStereo));
    EXPECT_FALSE(player.Init());
    EXPECT_FALSE(player.IsInitialized());
    EXPECT_TRUE(mLog.Contains("[error] SDL init error: ")) << mLog.Text();
    EXPECT_EQ(player.Buffered(), 0);
}

// SDL starts its audio once per initialisation it counts; a player that took more references than it gives back
// would keep SDL on its first driver for the rest of the process.
TEST_F(SdlAudioPlayerTest, APlayerGivesBackSdlAudioAfterReopening) {
    {
        // One opening and two reopenings, each of which must balance its SDL references by the
        // time the scope destroys the player.
        Lumo::SDLAudioPlayer player(PlayerSettings(Lumo::audioStereo));
        ASSERT_TRUE(player.Init());
        ASSERT_TRUE(player.SetAudioChannels(Lumo::audioRaw51));
        ASSERT_TRUE(player.SetAudioChannels(Lumo::audioMatrix51));
    }
    Fakes::ScopedEnv failing{"SDL_AUDIODRIVER", "nonexistent"};
    Lumo::SDLAudioPlayer next(PlayerSettings(Lumo::audioStereo));
    // If a reference were left over, SDL audio would still be running on the dummy driver and this
    // Init would succeed. Its failure shows that SDL really started anew and read the changed
    // driver name.
    EXPECT_FALSE(next.Init());
}

} // namespace
