/*
 * Drives the sound player through its start and control calls and checks the handles, channels,
 * voices, log lines and rendered levels that result. A test hands Start a list of byte streams as
 * numbered sounds, or builds a song or block with MakeSong or MakeBlock, then starts it and keeps
 * the returned handle. Step advances the player by frames, while Render and RenderLevels are used
 * where the synthesizer's output or voice lists matter. The tests share the global gPlayer,
 * gSoundData and gAudioManager, so Start has to come before a test changes any of them. Expected
 * frame numbers rest on the default tempo of 409/256 ticks a frame.
 */
#include "PlayerFixture.h"

#include "fakes/StderrCapture.h"

#include <cmath>
#include <set>

#include "port/audio/sound_settings.h"

namespace {

using namespace PlayerTesting;

using Player = PlayerTest;

// Two length bytes that read as 0x7FFF ticks, the value HeldNoteIsNotReadAgain checks. Shorter
// lengths in these streams are a single byte.
constexpr u8 kHeld[] = {0xFF, 0xFF};

// A note held until its channel is stopped.
std::vector<u8> HeldNote(u8 note = 0) {
    return {note, kHeld[0], kHeld[1]};
}

// Builds one stream from pieces by copying their bytes in order. Nothing is put between the
// pieces, so an operand missing from one piece would be taken from the start of the next.
std::vector<u8> Join(std::initializer_list<std::vector<u8>> parts) {
    std::vector<u8> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST_F(Player, HeldNoteSoundsCentredOnBothSides) {
    Start({HeldNote()});
    const s32 handle = func_800376E8(0);
    ASSERT_EQ(handle, 1);
    RenderLevels(3); // past the attack
    const Levels levels = RenderLevels(10);
    EXPECT_GT(levels.left, 2000.0);
    // Pan 64 takes gains 64 and 63 of the 128-entry table: a hair to the right.
    EXPECT_NEAR(levels.left, levels.right, levels.left * 0.03);
    EXPECT_EQ(ChannelsOf(handle), 1);
}

TEST_F(Player, NothingStartsBeforeTheSoundDataIsReady) {
    Start({HeldNote()});
    // Cleared after Start so that only the ready flag stands in the way. A start call that is
    // refused returns handle 0.
    gSoundData.audioPortReady = 0;
    EXPECT_EQ(func_800376E8(0), 0);
    Blob song;
    EXPECT_EQ(func_80037508(MakeSong(song, {{HeldNote()}})), 0);
    EXPECT_EQ(Audio_GetActivityScore(), 0);
    EXPECT_EQ(Audio_IsSoundPlaying(3), 0);
}

TEST_F(Player, HandlesCountFromOneAndAMusicTrackTakesOneForAllItsChannels) {
    Start({HeldNote(), HeldNote(), HeldNote()});
    // Sounds 1 and 2 are used rather than 0, because numbered sound 0 counts as music and would
    // shift the totals below.
    EXPECT_EQ(func_800376E8(1), 1);
    Blob song;
    const s32 music = func_80037508(MakeSong(song, {{HeldNote()}, {HeldNote()}, {HeldNote()}}));
    EXPECT_EQ(music, 2);
    EXPECT_EQ(ChannelsOf(music), 3);
    EXPECT_EQ(func_800376E8(2), 3);
    // The argument is a mask, 1 for effects and 2 for music, and the result counts channels, not
    // handles: two effects and a three-channel track give 2, 3 and 5.
    EXPECT_EQ(Audio_IsSoundPlaying(1), 2);
    EXPECT_EQ(Audio_IsSoundPlaying(2), 3);
    EXPECT_EQ(Audio_IsSoundPlaying(3), 5);
}

TEST_F(Player, FadeScalesTheVolumeDownAndEndsTheSoundOnTheFrameAfter) {
    Start({HeldNote()});
    const s32 handle = func_800376E8(0);
    Step(4); // attack over: the volume is recomputed every frame from here
    const s32 full = Channel(0).volume_current;
    ASSERT_GT(full, 0);
    constexpr s32 kFrames = 4;
    // The fade call returns how many channels it reached, here the single one behind the handle.
    EXPECT_EQ(func_80037AC4(handle, kFrames), 1);
    for (s32 f = 1; f <= kFrames; f++) {
        Step();
        // With 4 frames the volume goes 3/4, 1/2, 1/4, 0 of full. The channel still belongs to the
        // handle on the frame that reaches 0 and is given up on the next one.
        EXPECT_NEAR(Channel(0).volume_current, full * (kFrames - f) / kFrames, 1) << "frame " << f;
        EXPECT_EQ(ChannelsOf(handle), 1) << "frame " << f;
    }
    Step();
    EXPECT_EQ(ChannelsOf(handle), 0);
    EXPECT_EQ(Channel(0).pdata, nullptr);
    // Phase 5 marks a free voice, so the count reaching PLAYER_VOICES shows the fade left no voice
    // in release.
    EXPECT_EQ(VoicesInPhase(5), PLAYER_VOICES);
}

TEST_F(Player, RenderedSoundIsSilentOnceItsFadeHasEnded) {
    Start({HeldNote()});
    const s32 handle = func_800376E8(0);
    RenderLevels(4);
    const Levels before = RenderLevels(2);
    ASSERT_GT(before.left, 2000.0);
    func_80037AC4(handle, 6);
    // Eight frames cover the six of the fade, the one after it that ends the channel, and one to
    // spare before the level is measured.
    RenderLevels(8);
    const Levels after = RenderLevels(4);
    EXPECT_EQ(after.left, 0.0);
    EXPECT_EQ(after.right, 0.0);
    EXPECT_EQ(ChannelsOf(handle), 0);
}

TEST_F(Player, FadeOfNoFramesStopsTheSoundOnTheNextFrame) {
    Start({HeldNote()});
    const s32 handle = func_800376E8(0);
    Step(2);
    func_80037AC4(handle, 0);
    Step();
    EXPECT_EQ(ChannelsOf(handle), 0);
}

struct BadCommandCase {
    const char* name;
    u8 command;
};

class PlayerBadCommand : public PlayerTest, public ::testing::WithParamInterface<BadCommandCase> {};

// Bytes past the 50-entry table and entries that map to no handler would jump into nothing.
TEST_P(PlayerBadCommand, EndsItsChannelWithALogLine) {
    const u8 command = GetParam().command;
    // The short note lets the channel run normally first: its 4 ticks are 1024/256, passed in
    // frame 3 when the clock reaches 1227. The second sound is there to show that only the broken
    // channel ends.
    Start({Join({{0x00, 4}, {command}, HeldNote()}), HeldNote()});
    const s32 broken = func_800376E8(0);
    const s32 other = func_800376E8(1);
    Fakes::StderrCapture err;
    Step(10);
    EXPECT_EQ(ChannelsOf(broken), 0);
    EXPECT_EQ(Channel(0).pdata, nullptr);
    EXPECT_EQ(ChannelsOf(other), 1);
    char expected[64];
    std::snprintf(expected, sizeof expected, "command 0x%02X", command);
    EXPECT_TRUE(err.Contains(expected)) << err.Text();
    // Counts all audio log lines over the ten frames, so a channel that met the same bad byte
    // again on later frames would fail here.
    EXPECT_EQ(err.Count("[audio]"), 1u) << err.Text();
}

// Commands start at 0x80, so 50 entries end at 0xB1 and 0xB2 is the first byte past them.
INSTANTIATE_TEST_SUITE_P(Commands, PlayerBadCommand,
                         ::testing::Values(BadCommandCase{"FirstPastTheTable", 0xB2}, BadCommandCase{"LastByte", 0xFF},
                                           BadCommandCase{"EmptyEntry", kFirstUnmapped},
                                           BadCommandCase{"LastEntry", 0xB1}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Player, EntryMappingToAFunctionThatIsNoHandlerEndsTheChannel) {
    Start({Join({{kWave, 1}, HeldNote()})});
    // The lifting knows this address, but as a function that is not one of the player's handlers.
    mLift.Add(0x80036661, reinterpret_cast<void*>(&Player_ResetModule));
    // The low seven bits of a command index the table. The entry is changed after Start, on the
    // table the player is about to use.
    gPlayer.D_80075C38[kWave & 0x7F] = 0x80036661;
    Fakes::StderrCapture err;
    const s32 handle = func_800376E8(0);
    Step(2);
    EXPECT_EQ(ChannelsOf(handle), 0);
    EXPECT_TRUE(err.Contains("has no handler")) << err.Text();
    // The registered function resets the player, so the channel count still standing shows that it
    // was not called.
    EXPECT_EQ(gPlayer.D_800B3638, kChannels) << "the player itself is untouched";
}

// A stream that repeats without using up time, with the part of the log line that names which
// limit ended it.
struct EndlessCase {
    const char* name;
    std::vector<u8> stream;
    const char* log;
};

class PlayerEndlessStream : public PlayerTest, public ::testing::WithParamInterface<EndlessCase> {};

// Streams that never let the clock catch up would hold the audio thread for good.
TEST_P(PlayerEndlessStream, EndsInsteadOfHanging) {
    const EndlessCase& c = GetParam();
    Start({c.stream, HeldNote()});
    Fakes::StderrCapture err;
    const s32 handle = func_800376E8(0);
    const s32 other = func_800376E8(1);
    Step(2);
    EXPECT_EQ(ChannelsOf(handle), 0);
    EXPECT_EQ(ChannelsOf(other), 1);
    EXPECT_TRUE(err.Contains(c.log)) << err.Text();
}

// The two cases need separate limits. The first loops over commands and reaches no note, so a
// count of notes would not stop it; the second reads notes of 0 ticks, which leave the clock where
// it was.
INSTANTIATE_TEST_SUITE_P(
    Streams, PlayerEndlessStream,
    ::testing::Values(EndlessCase{"CommandsAlone", {kLoop, 0, kVolume, 100, kLoopEnd}, "without a note"},
                      EndlessCase{"NotesOfNoLength", {kLoop, 0, 0x00, 0, kLoopEnd}, "notes in one frame"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Player, HeldNoteIsNotReadAgain) {
    // After the held note comes a byte that would end the channel if it were read.
    Start({Join({HeldNote(), {0xB5}})});
    const s32 handle = func_800376E8(0);
    Step(600);
    EXPECT_EQ(ChannelsOf(handle), 1);
    EXPECT_EQ(Channel(0).note_duration, 0x7FFF);
}

TEST_F(Player, EndCommandReleasesTheNoteAndForgetsTheHandle) {
    Start({{0x00, 10, kEnd}});
    const s32 handle = func_800376E8(0);
    Step();
    EXPECT_EQ(VoicesInPhase(1), 1);
    // 10 ticks are 2560/256, which the clock passes in frame 7 (7 x 409 = 2863), so the end
    // command has been read by frame 9.
    Step(8);
    EXPECT_EQ(ChannelsOf(handle), 0);
    EXPECT_EQ(Channel(0).pdata, nullptr);
    EXPECT_EQ(VoicesInPhase(4), 1) << "the voice is released, not cut";
    Step(40);
    EXPECT_EQ(VoicesInPhase(5), PLAYER_VOICES);
    EXPECT_EQ(Audio_GetActivityScore(), 0);
}

TEST_F(Player, PitchThatNeedsMoreThanAnOctaveUpPlaysSilently) {
    Start({HeldNote(13), HeldNote(12)});
    func_800376E8(0);
    Step(3);
    // Thirteen semitones would need a ratio above 2. The pitch is kept as asked and the velocity
    // is zeroed instead, so the channel goes on timing its note without being heard.
    EXPECT_EQ(Channel(0).velocity, 0);
    EXPECT_FLOAT_EQ(Channel(0).pitch_current, 13.0f);
    EXPECT_EQ(Channel(0).volume_current, 0);
    func_800376E8(1);
    Step(3);
    EXPECT_EQ(Channel(1).velocity, 127) << "exactly one octave still sounds";
}

TEST_F(Player, PitchRatioFollowsTheSemitoneScale) {
    struct Case {
        f32 semitones;
        f32 ratio;
    };
    for (const Case c :
         {Case{0.0f, 1.0f}, Case{12.0f, 2.0f}, Case{-12.0f, 0.5f}, Case{7.0f, 1.4983071f}, Case{-5.0f, 0.7491535f}}) {
        // The function takes octaves, hence the division by 12: 7 semitones give 2 to the power
        // 7/12, or 1.4983.
        EXPECT_NEAR(c.semitones == 0.0f ? 1.0f : Audio_ExpApproximation(c.semitones / 12.0f), c.ratio, 2e-5f)
            << c.semitones;
    }
}

// One pan byte under one output mode. With both flags false the two sides are expected to be
// level.
struct PanCase {
    const char* name;
    s32 stereo;
    u8 panByte;
    bool leftLouder;
    bool rightLouder;
};

class PlayerPan : public PlayerTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(PlayerPan, PanPlacesTheSoundAndMonoCentresIt) {
    const PanCase c = GetParam();
    Start({Join({{kPan, c.panByte}, HeldNote()})});
    // Zero selects mono, where the pan byte in the stream must have no effect on the balance. The
    // byte is twice the pan position, so 254 is the far right at 127.
    gAudioManager.D_80075E00 = c.stereo;
    func_800376E8(0);
    RenderLevels(3);
    const Levels levels = RenderLevels(6);
    ASSERT_GT(levels.left + levels.right, 2000.0);
    if (c.leftLouder) {
        EXPECT_LT(levels.right, levels.left * 0.05) << levels.left << " " << levels.right;
    } else if (c.rightLouder) {
        EXPECT_LT(levels.left, levels.right * 0.05) << levels.left << " " << levels.right;
    } else {
        EXPECT_NEAR(levels.left, levels.right, levels.left * 0.03);
    }
}

INSTANTIATE_TEST_SUITE_P(Pans, PlayerPan,
                         ::testing::Values(PanCase{"StereoLeft", 1, 0, true, false},
                                           PanCase{"StereoRight", 1, 254, false, true},
                                           PanCase{"MonoLeftByteIsCentred", 0, 0, false, false},
                                           PanCase{"MonoRightByteIsCentred", 0, 254, false, false}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Player, EnvelopeRisesDecaysToItsSustainAndReleasesAfterTheNote) {
    // Speed 1, attack 2 ticks to 100, decay 8 ticks to 50, release 3 ticks; then a note of 40 ticks.
    Start({Join({{kEnvelope, 1, 0, 2, 100, 8, 50, 3}, {0x00, 40}, HeldNote()})});
    func_800376E8(0);
    Step();
    ASSERT_NE(Channel(0).voice, nullptr);
    // Kept because the channel lets go of this voice when the next note starts, while the voice
    // itself still has its release to run.
    const audio_voice_t* voice = Channel(0).voice;
    EXPECT_EQ(voice->env_phase, 1);
    EXPECT_EQ(Channel(0).pending, 0u) << "the attack is the synthesizer's ramp";
    std::vector<int> levels;
    for (int f = 0; f < 20; f++) {
        Step();
        levels.push_back(Channel(0).env_current_vol);
    }
    EXPECT_EQ(voice->env_phase, 3);
    EXPECT_EQ(Channel(0).env_current_vol, 50);
    // Sorted when read backwards means that no level is higher than the one before it; equal
    // neighbours are allowed.
    EXPECT_TRUE(std::is_sorted(levels.rbegin(), levels.rend())) << "the decay only falls";
    EXPECT_EQ(levels.front(), 100);
    Step(6); // the note's 40 ticks end in frame 26: its voice is released and the held note takes another
    EXPECT_EQ(voice->env_phase, 4);
    EXPECT_NE(Channel(0).voice, voice);
    Step(4);
    EXPECT_EQ(voice->env_phase, 5) << "freed once its release frames have passed";
}

TEST_F(Player, AttackTimeAndReleaseFollowTheTempo) {
    // Attack of 8 ticks at 120 beats a minute: 8 ticks / (409 / 256 ticks a frame) frames of 16666 us.
    Start({Join({{kEnvelope, 1, 0, 8, 127, 1, 127, 30}, {0x00, 4, kEnd}})});
    func_800376E8(0);
    Step();
    ASSERT_NE(Channel(0).voice, nullptr);
    audio_voice_t* voice = Channel(0).voice;
    EXPECT_EQ(voice->env_release_speed, 30);
    // The note's 4 ticks are over in frame 3, when the clock reaches 1227 against 1024, so the
    // release begins in the last frame stepped here.
    Step(2);
    EXPECT_EQ(voice->env_phase, 4);
    // 30 release ticks last truncate(30 / 1.598) = 18 frames; the voice is freed in the frame after its end.
    const u32 releasedIn = gPlayer.D_800B3CC4 - 1;
    // The frame counter has already moved past the frame just run, hence the subtraction above. If
    // the release began in frame 3, the end frame is 3 + 18 + 2 = 23.
    EXPECT_EQ(voice->release_end_frame, releasedIn + 18 + 2);
    Step(20);
    EXPECT_EQ(voice->env_phase, 4);
    // The voice is still held on its end frame and freed on the one after: frame 23 is in phase 4,
    // frame 24 in phase 5.
    Step();
    EXPECT_EQ(voice->env_phase, 5);
}

// A looped stream made of 16-tick notes and the number of notes it should play before its channel
// ends.
struct PlayerLoopCase {
    const char* name;
    std::vector<u8> stream;
    int notes; // 0: never ends
};

class PlayerLoop : public PlayerTest, public ::testing::WithParamInterface<PlayerLoopCase> {};

TEST_P(PlayerLoop, PlaysItsBodyTheGivenNumberOfTimes) {
    const PlayerLoopCase& c = GetParam();
    Start({c.stream});
    const s32 handle = func_800376E8(0);
    // The cap is what lets endless streams be tested. 1000 frames are about 1597 ticks, or 99
    // notes, while the longest stream that ends has 8 notes and needs 81 frames.
    for (int f = 0; f < 1000 && ChannelsOf(handle) != 0; f++) {
        Step();
    }
    if (c.notes == 0) {
        EXPECT_EQ(ChannelsOf(handle), 1);
    } else {
        ASSERT_EQ(ChannelsOf(handle), 0);
        // Each note is 16 ticks: where the stream ended tells how many were read.
        EXPECT_EQ(Channel(0).pitchbend_frame, static_cast<u64>(c.notes) * 16 * 256);
    }
}

// In the nested case the outer body plays one note and then three from the inner loop, twice over:
// 2 x (1 + 3) = 8. Counts 0 and 255 both mean endless, and a loop end with no start is passed over
// without stopping the stream.
INSTANTIATE_TEST_SUITE_P(
    Loops, PlayerLoop,
    ::testing::Values(PlayerLoopCase{"Once", {kLoop, 1, 0x00, 16, kLoopEnd, kEnd}, 1},
                      PlayerLoopCase{"ThreeTimes", {kLoop, 3, 0x00, 16, kLoopEnd, kEnd}, 3},
                      PlayerLoopCase{"Nested", {kLoop, 2, 0x00, 16, kLoop, 3, 0x00, 16, kLoopEnd, kLoopEnd, kEnd}, 8},
                      PlayerLoopCase{"ZeroIsEndless", {kLoop, 0, 0x00, 16, kLoopEnd, kEnd}, 0},
                      PlayerLoopCase{"TwoHundredFiftyFiveIsEndless", {kLoop, 255, 0x00, 16, kLoopEnd, kEnd}, 0},
                      PlayerLoopCase{"EndWithoutStartIsSkipped", {0x00, 16, kLoopEnd, 0x00, 16, kEnd}, 2}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(Player, LoopEndRestoresTheVolumeThePassBeganWith) {
    // Each pass plays a note at 50 and then sets 30; the second pass starts at 50 again, the note after it at 30.
    Start({{kVolume, 50, kLoop, 2, 0x00, 8, kVolume, 30, kLoopEnd, 0x00, 8, kEnd}});
    const s32 handle = func_800376E8(0);
    std::vector<int> volumes;
    for (int f = 0; f < 16; f++) {
        Step();
        volumes.push_back(Channel(0).volume);
    }
    // Notes of 8 ticks start in frames 1, 6 and 11.
    EXPECT_EQ(volumes[0], 50);
    EXPECT_EQ(volumes[5], 50);
    // Index 10 is frame 11. The last loop end has no further pass to begin, so it restores nothing
    // and the 30 set at the end of the second pass stays.
    EXPECT_EQ(volumes[10], 30);
    Step(6);
    EXPECT_EQ(ChannelsOf(handle), 0);
}

TEST_F(Player, RandomCommandsSpreadEvenlyAroundTheirBase) {
    Start();
    channel_t channel{};
    func_8003A2B8(&channel);
    std::vector<int> volumes;
    for (int i = 0; i < 4000; i++) {
        // The first operand is the width of the spread and the second its middle: 40 around 64
        // gives 44 to 84.
        u8 operands[] = {40, 64};
        Audio_SetRandomVoiceVolume(&channel, operands);
        volumes.push_back(channel.volume);
    }
    const auto [low, high] = std::minmax_element(volumes.begin(), volumes.end());
    EXPECT_GE(*low, 44);
    EXPECT_LE(*high, 84);
    // The outer pair of checks holds the limits; this pair makes sure that 4000 draws come within
    // two steps of both ends, so a generator stuck near the middle would fail.
    EXPECT_LE(*low, 46);
    EXPECT_GE(*high, 82);
}

TEST_F(Player, RandomGeneratorStepsFromItsSeed) {
    Start();
    // s = s << 8 | (s >> 20) & 0xFF from 0x12345678 gives 0x34567823, which is 0.2044 of 2^32.
    EXPECT_EQ(Audio_RandomScale(100), 20);
    EXPECT_EQ(gPlayer.D_800B3660, 0x34567823u);
    channel_t channel{};
    func_8003A2B8(&channel);
    // Unlike the volume command, the second operand here is the low end of the range and not its
    // middle, and it is read as a signed byte.
    u8 operands[] = {100, static_cast<u8>(-10)};
    Audio_SetRandomVoiceDetune(&channel, operands);
    EXPECT_EQ(gPlayer.D_800B3660, 0x56782345u);
    // 0x56782345 is 0.338 of 2^32: 33 of the range, less 10.
    EXPECT_EQ(channel.transpose, 23);
}

TEST_F(Player, MusicTrackStartsAgainWithoutItsHeaderSwappedBack) {
    Start();
    Blob songBytes;
    song_t* song = MakeSong(songBytes, {{HeldNote()}, {HeldNote(2)}});
    const s32 first = func_80037F68(nullptr, song);
    EXPECT_EQ(ChannelsOf(first), 2);
    // The header is stored big-endian and swapped in place by the first start. Swapping it again
    // on the second start would turn 2 into 0x02000000 channels.
    EXPECT_EQ(song->num_channels, 2u);
    // Despite its name, this call stops the music, which is why the track's two channels are gone
    // right after it.
    Audio_StopAllSoundEffects();
    EXPECT_EQ(ChannelsOf(first), 0);
    const s32 second = func_80037F68(nullptr, song);
    EXPECT_EQ(ChannelsOf(second), 2);
    Step(2);
    EXPECT_FLOAT_EQ(Channel(1).base_note, 2.0f);
    EXPECT_NE(Channel(1).voice, nullptr);
}

TEST_F(Player, MusicTrackPlaysOnWhateverChannelsAreFree) {
    std::vector<std::vector<u8>> numbered(kChannels, HeldNote());
    Start(numbered);
    // Starting at 1 leaves exactly one channel free, so a track of three channels can place only
    // one of them.
    for (s32 i = 1; i < kChannels; i++) {
        ASSERT_NE(func_800376E8(i), 0);
    }
    Blob song;
    const s32 music = func_80037508(MakeSong(song, {{HeldNote()}, {HeldNote()}, {HeldNote()}}));
    EXPECT_NE(music, 0);
    EXPECT_EQ(ChannelsOf(music), 1);
    EXPECT_EQ(func_800376E8(1), 0) << "no channel left";
}

TEST_F(Player, MusicTrackClaimingMoreChannelsThanAnyPlayerIsRefused) {
    Start();
    std::vector<u8> bytes = SongBytes({{HeldNote()}});
    // Overwrites the song's first word, its channel count, with a number far beyond what the
    // player has.
    Fakes::PutBe32(bytes, 0, 0x40000000);
    Blob song(bytes);
    Fakes::StderrCapture err;
    EXPECT_EQ(func_80037508(reinterpret_cast<song_t*>(song.Data())), 0);
    // While this word is non-zero, func_800383DC turns starts away, so a refused track has to
    // leave it at 0.
    EXPECT_EQ(gPlayer.D_800B3CC8, 0);
    EXPECT_TRUE(err.Contains("too many channels")) << err.Text();
}

TEST_F(Player, TempoScaleIsClampedAndScalesTheSavedTempo) {
    struct Case {
        s32 scale;
        s16 kept;
    };
    for (const Case c :
         {Case{-3, 1}, Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{64, 64}, Case{256, 256}, Case{300, 256}}) {
        Start({HeldNote()});
        const s32 handle = func_800376E8(0);
        EXPECT_EQ(func_80037DF4(handle, c.scale), 1);
        // The scale is held to 1 through 256, with 128 as normal speed. 300 is kept as 256 and
        // doubles the tempo to 818; 0 and negative values become 1, which gives 3 and so keeps the
        // clock moving.
        EXPECT_EQ(Channel(0).temscale, c.kept) << c.scale;
        EXPECT_EQ(Channel(0).channel_tempo, c.kept * 409 >> 7) << c.scale;
        // Each pass calls Start again within one test, so the modules are put back to their
        // initial state first.
        Player_ResetModule();
        ResetAudioModules();
        AudioPort_ResetModule();
    }
}

TEST_F(Player, TempoCommandSetsEveryChannelOfTheTrack) {
    Start();
    Blob song;
    // Only the first channel carries the tempo command. The second is there to show that the
    // change reaches the whole track.
    const s32 music = func_80037508(MakeSong(song, {{Join({{kTempo, 60}, HeldNote()})}, {HeldNote()}}));
    // Set before the command is read, so the new tempo must be combined with a scale that is
    // already in place: 204 x 64 >> 7 = 102.
    func_80037DF4(music, 64);
    Step();
    // 60 beats a minute: 60 * 24576 / 120 / 60 = 204, halved by the tempo scale.
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(Channel(i).channel_tempo_save, 204) << i;
        EXPECT_EQ(Channel(i).channel_tempo, 102) << i;
    }
}

TEST_F(Player, NumberedSoundZeroCountsAsMusicForItsVolume) {
    Start({HeldNote(), HeldNote()});
    func_800374E0(2, 0); // music master off
    func_800376E8(0);
    func_800376E8(1);
    Step(4);
    // IsFX holds the sound's number and is also the test for music, so number 0 falls under the
    // music master while number 1 does not.
    EXPECT_EQ(Channel(0).IsFX, 0);
    EXPECT_EQ(Channel(0).volume_current, 0);
    EXPECT_GT(Channel(1).volume_current, 30000);
}

TEST_F(Player, UserVolumesScaleTheirPartOfTheSound) {
    Start({HeldNote(), HeldNote()});
    Blob voiceBlock;
    AudioFxBlock* block = MakeBlock(voiceBlock, {HeldNote()});
    // Makes the bank of the block sound the one whose sounds count as voice lines, so that the
    // voices setting applies to it and the effects setting does not.
    gSoundData.D_800B418C = Bank();
    Port::SoundSettings settings;
    settings.music = 100;
    settings.effects = 50;
    settings.voices = 0;
    Port::StoreSoundSettings(settings);
    func_800376E8(1);
    func_8003834C(Bank(), block, 0, 128, 128, 0, -1);
    Step(4);
    const s32 effect = Channel(0).volume_current;
    // 32004 is the volume at full settings: 127 x 127 x 127 x 128 >> 13 is 32005, and the master
    // of 0x7FFF takes it to 32004.
    EXPECT_NEAR(effect, Port_SoundPartGainQ15(1) * 32004 >> 15, 1);
    EXPECT_LT(effect, 32004);
    EXPECT_EQ(Channel(1).volume_current, 0) << "a voice line at volume 0";
    // The settings outlive this test. The checks after they are stored are of the kind that
    // carries on after a failure, so this line is still reached.
    Port::ResetSoundSettings();
}

TEST_F(Player, StoppingTheMusicLeavesEffectsAndReleasesOverTwoFrames) {
    Start({HeldNote(), HeldNote()});
    Blob song;
    const s32 music = func_80037508(MakeSong(song, {{HeldNote()}, {HeldNote()}}));
    const s32 effect = func_800376E8(1);
    Step(3);
    Audio_StopAllSoundEffects();
    EXPECT_EQ(ChannelsOf(music), 0);
    EXPECT_EQ(ChannelsOf(effect), 1);
    // The channels are dropped at once, but their two voices go through a release first, so the
    // sound is not cut within a frame.
    EXPECT_EQ(VoicesInPhase(4), 2);
    EXPECT_EQ(gPlayer.D_800B3CC8, 0);
    Step(4);
    EXPECT_EQ(VoicesInPhase(4), 0);
    EXPECT_EQ(Audio_IsSoundPlaying(1), 1);
}

TEST_F(Player, StopEverythingRequestIsHonouredAtTheEndOfTheNextFrame) {
    Start({HeldNote(), HeldNote()});
    func_800376E8(1);
    func_800376E8(2 - 1);
    Step(2);
    gSoundData.D_8007754C = 1;
    Audio_FadeCategoriesAndStreamsDefault();
    EXPECT_EQ(gSoundData.D_8007754C, 0);
    // The call only takes the request and clears its flag. Both sounds still count as playing
    // until the player has run its next frame.
    EXPECT_EQ(Audio_IsSoundPlaying(3), 2);
    Step();
    EXPECT_EQ(Audio_IsSoundPlaying(3), 0);
    EXPECT_EQ(VoicesInPhase(5), PLAYER_VOICES);
    EXPECT_EQ(gPlayer.D_800B3CD0, 0);
    const Levels after = RenderLevels(2);
    EXPECT_EQ(after.left, 0.0);
}

TEST_F(Player, FadeOfEverythingAlsoShortensReleases) {
    // A release of 200 ticks lasts 125 frames; a global fade of 5 frames cuts it to 5.
    Start({Join({{kEnvelope, 1, 0, 1, 127, 1, 127, 200}, {0x00, 2, kEnd}}), HeldNote()});
    func_800376E8(0);
    // The first sound is in release by the time the fade comes, while this one is still held, so
    // one fade is checked on both kinds of voice.
    const s32 held = func_800376E8(1);
    Step(3);
    ASSERT_EQ(VoicesInPhase(4), 1);
    gSoundData.D_8007754C = 1;
    Audio_FadeCategoriesAndStreams(5);
    EXPECT_EQ(gSoundData.D_8007754C, 0);
    Step();
    // Counted from the frame just run: if that is frame 10, the release now ends at 16 instead of
    // more than a hundred frames later.
    EXPECT_EQ(gPlayer.D_800B3670[0].release_end_frame, gPlayer.D_800B3CC4 - 1 + 5 + 1);
    Step(4);
    EXPECT_EQ(ChannelsOf(held), 1);
    Step();
    EXPECT_EQ(ChannelsOf(held), 0) << "on the sixth frame of a five-frame fade";
    Step(2);
    EXPECT_EQ(VoicesInPhase(5), PLAYER_VOICES);
}

TEST_F(Player, ActivityScoreTellsRunningChannelsThenReleasingVoices) {
    Start({{0x00, 2, kEnd}});
    EXPECT_EQ(Audio_GetActivityScore(), 0);
    func_800376E8(0);
    EXPECT_EQ(Audio_GetActivityScore(), 1);
    Step(3);
    EXPECT_EQ(Audio_IsSoundPlaying(3), 0);
    // The score has three levels: 1 while a channel runs, 10 plus the voice's phase when only
    // releases are left, and 0 when all is quiet.
    EXPECT_EQ(Audio_GetActivityScore(), 14) << "a released voice: phase 4 + 10";
    Step(20);
    EXPECT_EQ(Audio_GetActivityScore(), 0);
    EXPECT_EQ(func_800380D0(), 1) << "free voices hold phase 5";
}

TEST_F(Player, JoinedSoundsShareTheHandleOfTheSoundThatStartedThem) {
    Start({Join({{kJoinNumbered, 1}, HeldNote()}), HeldNote(2)});
    const s32 handle = func_800376E8(0);
    Step();
    EXPECT_EQ(ChannelsOf(handle), 2);
    EXPECT_EQ(Channel(1).IsFX, 1);
    // The joined sound ranks one above the sound that started it, whatever its own priority in the
    // table is.
    EXPECT_EQ(Channel(1).priority, Channel(0).priority + 1);
    // Returns 2 because both channels carry the same handle, so one call fades the pair.
    EXPECT_EQ(func_80037AC4(handle, 2), 2);
    Step(3);
    EXPECT_EQ(Audio_IsSoundPlaying(3), 0);
}

TEST_F(Player, JoinedBlockSoundComesFromTheSameBlock) {
    Start();
    Blob storage;
    AudioFxBlock* block = MakeBlock(storage, {Join({{kJoinBlock, 2}, HeldNote()}), HeldNote(), HeldNote(1)});
    // The last argument is the priority, where -1 keeps the one stored with the sound. The 100 is
    // the volume scale, which the joined sound inherits below.
    const s32 handle = func_8003834C(Bank(), block, 0, 100, 128, 0, -1);
    ASSERT_NE(handle, 0);
    ASSERT_EQ(reinterpret_cast<u8*>(block)[4] & 1, 1) << "marked relocated on first use";
    EXPECT_EQ(Channel(0).priority, 5) << "the block's own priority";
    Step();
    EXPECT_EQ(ChannelsOf(handle), 2);
    // Sounds from a block are numbered from 256 up, which keeps them apart from the numbered
    // sounds and from 0, the mark of music.
    EXPECT_EQ(Channel(1).IsFX, 256 + 2);
    EXPECT_EQ(Channel(1).volume_scale, 100);
    EXPECT_EQ(Team_IsOpponentIndexUsed(handle), 1);
}

TEST_F(Player, BlockSoundsAreCheckedAgainstTheirBlock) {
    Start();
    Blob storage;
    AudioFxBlock* block = MakeBlock(storage, {HeldNote(), HeldNote()});
    Fakes::StderrCapture err;
    EXPECT_EQ(func_8003834C(Bank(), block, 2, 128, 128, 0, -1), 0);
    EXPECT_TRUE(err.Contains("past the 2 sounds")) << err.Text();
    // The refused start has already relocated the block, since its count has to be converted
    // before the index can be checked against it. The later start must see this mark and leave the
    // block alone.
    ASSERT_EQ(reinterpret_cast<u8*>(block)[4] & 1, 1) << "marked relocated on first use";
    EXPECT_EQ(func_800376E8(7), 0) << "numbered sounds too";
    EXPECT_EQ(func_8003834C(Bank(), nullptr, 0, 128, 128, 0, -1), 0);
    EXPECT_EQ(Audio_IsSoundPlaying(3), 0);
    EXPECT_NE(func_8003834C(Bank(), block, 1, 128, 128, 0, -1), 0);
    EXPECT_EQ(block->count, 2u) << "relocated once, on first use";
}

TEST_F(Player, BattleStartWaitsWhileAnotherStartIsUnderWay) {
    Start();
    Blob storage;
    AudioFxBlock* block = MakeBlock(storage, {HeldNote()});
    gPlayer.D_800B3CCC = 1;
    // Either of the two busy words makes the call return -1, which is distinct from the 0 of a
    // refused start: the caller can try again later.
    EXPECT_EQ(func_800383DC(Bank(), block, 0, 128, 128, 0, -1), static_cast<s32>(0xFFFFFFFF));
    gPlayer.D_800B3CCC = 0;
    gPlayer.D_800B3CC8 = 1;
    EXPECT_EQ(func_800383DC(Bank(), block, 0, 128, 128, 0, -1), static_cast<s32>(0xFFFFFFFF));
    gPlayer.D_800B3CC8 = 0;
    EXPECT_EQ(Audio_IsSoundPlaying(3), 0);
    EXPECT_EQ(func_800383DC(Bank(), block, 0, 128, 128, 0, -1), 1);
    // The call sets this word for its own start and has to clear it again, or later calls would be
    // put off for good.
    EXPECT_EQ(gPlayer.D_800B3CCC, 0);
}

TEST_F(Player, ReservedChannelTakesASoundWithoutSearch) {
    Start({HeldNote(), HeldNote(), HeldNote()});
    const s32 index = func_8003A4A8();
    EXPECT_EQ(index, 0);
    EXPECT_EQ(Audio_IsSoundPlaying(3), 0) << "reserved is not running";
    // Handle 1 goes to the sound on channel 1: reserving channel 0 used up no handle, and the
    // reserved channel gets handle 2 only when its sound starts below.
    EXPECT_EQ(func_800376E8(1), 1);
    EXPECT_EQ(Channel(1).IsFX, 1) << "the search passes the reserved channel";
    EXPECT_EQ(func_8003A638(index, 2, 128, 128, -1), 2);
    EXPECT_EQ(Channel(0).IsFX, 2);
    EXPECT_EQ(Channel(0).priority, 42);
    // An index equal to the channel count is one past the last channel and is refused with 0
    // before it is used.
    EXPECT_EQ(func_8003A638(kChannels, 2, 128, 128, -1), 0);
}

TEST_F(Player, SideStreamsSetVolumeAndBendTickByTick) {
    Start();
    Blob song;
    // Volume 100 for 4 ticks, then 20; bend +32 steps for 2 ticks (1 semitone at the default range), then 0.
    SongChannel channel{HeldNote(), {0x80 | 100, 2, 20}, {0x80 | 96, 0, 0x80 | 64, 20}};
    func_80037508(MakeSong(song, {channel}));
    Step(); // clock 409: ticks 0 and 1 read
    EXPECT_EQ(Channel(0).volume, 100);
    EXPECT_FLOAT_EQ(Channel(0).pitchbend_calc, 1.0f);
    Step(); // clock 818: ticks 2 and 3
    EXPECT_EQ(Channel(0).volume, 100);
    EXPECT_FLOAT_EQ(Channel(0).pitchbend_calc, 0.0f);
    Step(); // clock 1227: tick 4
    EXPECT_EQ(Channel(0).volume, 20);
}

TEST_F(Player, TrillAlternatesBetweenTheNoteAndItsStep) {
    // Step +2 semitones, 3 frames on, 2 frames off.
    Start({Join({{kTrill, 2, 3, 2}, HeldNote()})});
    func_800376E8(0);
    std::vector<f32> pitches;
    for (int f = 0; f < 11; f++) {
        Step();
        pitches.push_back(Channel(0).pitch_current);
    }
    // The first frame plays the plain note. The trill starts on the second with three frames
    // raised by 2 and two at the note, then repeats.
    const std::vector<f32> expected = {0, 2, 2, 2, 0, 0, 2, 2, 2, 0, 0};
    EXPECT_EQ(pitches, expected);
}

TEST_F(Player, GlideMovesThePitchEvenlyToTheNewNote) {
    // The glide length is 8 ticks and the second note lies 8 semitones above the first, so the
    // pitch in semitones equals the ticks elapsed.
    Start({Join({{0x00, 4, kGlide, 8}, HeldNote(8)})});
    func_800376E8(0);
    Step(3); // the second note starts once the first one's 4 ticks are over
    ASSERT_FLOAT_EQ(Channel(0).base_note, 8.0f);
    // One semitone a tick, by the ticks the note had played at the frame before.
    for (int f = 0; f < 4; f++) {
        // Read before stepping because the frame works out its pitch from the tick count it finds
        // and moves the count on afterwards.
        const u16 ticks = Channel(0).wobble_frame;
        Step();
        EXPECT_FLOAT_EQ(Channel(0).pitch_current, static_cast<f32>(ticks)) << f;
    }
    // Eight frames after the note began being watched, about 12 ticks have gone by, more than the
    // glide's 8, so the pitch has to rest on the new note and not run past it.
    Step(4);
    EXPECT_FLOAT_EQ(Channel(0).pitch_current, 8.0f);
}

TEST_F(Player, DrumMapPicksWavePanEnvelopeAndNote) {
    Start();
    Blob song;
    // Drum note 2: wave 1, envelope 1, pan byte 20, plays note 5.
    const std::vector<u8> drums = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 20, 5};
    const std::vector<std::vector<u8>> envelopes = {{1, 0, 1, 127, 1, 127, 9}, {2, 0, 3, 90, 4, 40, 6}};
    func_80037508(MakeSong(song, {{Join({{kDrums, 0}, HeldNote(2)})}}, envelopes, {drums}));
    Step();
    EXPECT_EQ(Channel(0).wave, 1);
    // The pan byte 20 is halved to position 10, as with the pan command.
    EXPECT_EQ(Channel(0).pan, 10);
    EXPECT_EQ(Channel(0).env_max_vol, 90);
    EXPECT_EQ(Channel(0).env_release_speed, 6);
    EXPECT_FLOAT_EQ(Channel(0).base_note, 5.0f);
}

TEST_F(Player, FineTuneAndOutsideOffsetAddUp) {
    // Fine tune is in hundredths of a semitone, so 50 gives 0.5. The second tuning lies behind the
    // held note and must not be reached, or the sum below would change.
    Start({Join({{kFine, 50}, HeldNote(), {kFine, static_cast<u8>(-25)}})});
    const s32 handle = func_800376E8(0);
    Step();
    EXPECT_FLOAT_EQ(Channel(0).pitch_current, 0.5f);
    EXPECT_EQ(func_80037D4C(handle, 2.0f), 1);
    Step();
    EXPECT_FLOAT_EQ(Channel(0).pitch_current, 2.5f);
}

TEST_F(Player, WaveTheBankDoesNotHaveLeavesTheNoteSilent) {
    Start({Join({{kWave, 3}, {0x00, 4}, {kWave, 1}, HeldNote()})});
    const s32 handle = func_800376E8(0);
    Step();
    EXPECT_EQ(Channel(0).sample, nullptr);
    EXPECT_EQ(Channel(0).voice, nullptr);
    // The silent note still takes its 4 ticks, so the second wave command is read in frame 3 and
    // the next note finds its sample.
    Step(3);
    EXPECT_NE(Channel(0).voice, nullptr) << "the next note plays";
    EXPECT_EQ(ChannelsOf(handle), 1);
}

TEST_F(Player, NoteIsDroppedWhenEveryVoiceIsTakenAndAReleasedOneIsReusedFirst) {
    Start({HeldNote(), HeldNote()});
    // Puts every voice in a phase that is neither free nor releasing, which leaves a new note
    // nothing to take.
    for (audio_voice_t& voice : gPlayer.D_800B3670) {
        voice.env_phase = 3; // sounding for someone else
    }
    func_800376E8(0);
    Step();
    EXPECT_EQ(Channel(0).voice, nullptr);
    EXPECT_EQ(Channel(0).sample, nullptr);
    gPlayer.D_800B3670[7].env_phase = 4;
    // The end lies far ahead so that the player does not free the voice by itself. The second note
    // then has to take it out of its release.
    gPlayer.D_800B3670[7].release_end_frame = gPlayer.D_800B3CC4 + 100;
    func_800376E8(1);
    Step();
    EXPECT_EQ(Channel(1).voice, &gPlayer.D_800B3670[7]);
}

// Counts the nodes after a list head by following next to the null that ends the list. The head
// itself is not counted.
int CountLinks(const ALLink& head) {
    int n = 0;
    for (const ALLink* link = head.next; link != nullptr; link = link->next) {
        n++;
    }
    return n;
}

TEST_F(Player, ReusedReleasedVoicesLeaveNoPhysicalVoiceBehind) {
    // Short notes with long releases on every channel: the player runs out of free voices and takes released ones.
    const std::vector<u8> notes = {kEnvelope, 1, 0, 1, 127, 1, 127, 250, kLoop, 0, 0x00, 4, kLoopEnd};
    Start(std::vector<std::vector<u8>>(kChannels, notes));
    for (s32 i = 0; i < kChannels; i++) {
        ASSERT_NE(func_800376E8(i), 0);
    }
    for (int f = 0; f < 40; f++) {
        Render();
    }
    ASSERT_EQ(VoicesInPhase(5), 0);
    EXPECT_GT(RenderLevels(2).left, 1000.0);
    Audio_FadeCategoriesAndStreamsDefault();
    for (int f = 0; f < 10; f++) {
        Render();
    }
    // A voice allocated again while still bound would keep its old physical voice forever.
    EXPECT_EQ(CountLinks(gSynthesizer.n_syn->pAllocList), 0);
    // The three lists together hold all physical voices. With the allocated list empty, a sum
    // below the channel count would mean that a voice had dropped off every list.
    EXPECT_EQ(CountLinks(gSynthesizer.n_syn->pFreeList) + CountLinks(gSynthesizer.n_syn->pLameList), kChannels);
}

TEST_F(Player, StartUpTakesItsRecordsFromTheHeapAndSetsEverythingFree) {
    Start();
    EXPECT_GT(mHeapUsed, static_cast<s32>(kChannels * sizeof(channel_t)));
    EXPECT_EQ(mHeapUsed, static_cast<s32>(mStartup.Heap().cur - mStartup.Heap().base));
    EXPECT_EQ(gPlayer.D_800B3638, kChannels);
    EXPECT_EQ(gPlayer.D_800B364C, 60);
    EXPECT_EQ(gPlayer.D_800B3650, 16666);
    EXPECT_EQ(VoicesInPhase(5), PLAYER_VOICES);
    // The default of 120 beats a minute: 120 x 24576 / 120 / 60 is 409 in 1/256 ticks a frame.
    EXPECT_EQ(Channel(0).channel_tempo, 409);
    EXPECT_EQ(Channel(kChannels - 1).duration, -1);
    EXPECT_EQ(Channel(kChannels - 1).pan_current, 0xFF);
}

TEST_F(Player, HandleZeroIsIgnoredByEveryControl) {
    Start({HeldNote()});
    func_800376E8(0);
    // These controls share one signature, so a single loop can pass handle 0 with a
    // harmless-looking value to each and expect that no channel was reached.
    for (s32 (*control)(s32, s32) :
         {func_80037AC4, func_800386E4, func_80037C04, func_80037CA4, func_80037DF4, func_80037E84}) {
        EXPECT_EQ(control(0, 5), 0);
    }
    EXPECT_EQ(func_80037D4C(0, 1.0f), 0);
    EXPECT_EQ(Audio_QueueSetMonoOutputCommand(0), 0);
    EXPECT_EQ(Team_IsOpponentIndexUsed(0), 0);
    // -1 is the value start-up leaves here, so the fade call with handle 0 did not begin a fade on
    // the running channel.
    EXPECT_EQ(Channel(0).duration, -1);
}

TEST_F(Player, ReverbFloorAndPanScaleAreSentOnTheNextFrame) {
    Start({Join({{kReverb, 64}, HeldNote()})});
    const s32 handle = func_800376E8(0);
    Step(2);
    EXPECT_EQ(Channel(0).reverb_mix, 64);
    EXPECT_EQ(func_80037E84(handle, 200), 1);
    // The floor of 200 is held to 127. It is stored at once, but the mix changes only when the
    // next frame combines the two.
    EXPECT_EQ(Channel(0).reverb_intensity, 127);
    Step();
    // The sound's own reverb fills only the room above the floor: 64 x (128 - 127) >> 7 is 0, so
    // the mix is 127. With a floor of 0 the full 64 came through above.
    EXPECT_EQ(Channel(0).reverb_mix, 127 + ((64 * 1) >> 7));
    EXPECT_EQ(func_80037CA4(handle, 64), 1);
    Step();
    // The pan scale works like the others with 128 as its unit: the centre 64 x 64 >> 7 = 32.
    EXPECT_EQ(Channel(0).pan_current, 32);
}

TEST_F(Player, PanSweepSwingsBetweenItsEnds) {
    Start({Join({{kPanSweep, 64}, HeldNote()})});
    func_800376E8(0);
    std::set<int> amounts;
    // Long enough for the sweep to reach both ends, which the set then gives as its smallest and
    // largest members.
    for (int f = 0; f < 400; f++) {
        Step();
        amounts.insert(Channel(0).sweep_amount);
    }
    EXPECT_EQ(*amounts.begin(), 1);
    EXPECT_EQ(*amounts.rbegin(), 254);
}

TEST_F(Player, VolumeScaleAndMasterVolumeScaleTheRenderedLevel) {
    Start({HeldNote(), HeldNote()});
    const s32 handle = func_800376E8(1);
    RenderLevels(3);
    const double full = RenderLevels(4).left;
    ASSERT_GT(full, 2000.0);
    // The synthesizer squares the volume it is sent: half the volume is a quarter of the level.
    EXPECT_EQ(func_80037C04(handle, 64), 1);
    // Frames rendered and thrown away so that the volume change is over before the level is
    // measured.
    RenderLevels(2);
    EXPECT_NEAR(RenderLevels(4).left, full / 4, full * 0.01);
    // Half the effects master on top of the halved scale leaves a quarter of the volume, and
    // squaring makes that a sixteenth of the level.
    func_800374E0(1, 0x4000);
    RenderLevels(2);
    EXPECT_NEAR(RenderLevels(4).left, full / 16, full * 0.01);
    func_800374E0(2, 0); // the music master leaves effects alone
    RenderLevels(2);
    EXPECT_NEAR(RenderLevels(4).left, full / 16, full * 0.01);
}

TEST_F(Player, AVoiceVolumeIsCappedAtFullBeforeTheMasterVolume) {
    Start({HeldNote()});
    channel_t channel{};
    channel.IsFX = 1;
    // -1 means that no fade is running, so the zeroed fade fields of this hand-made channel stay
    // out of the result.
    channel.duration = -1;
    channel.volume = 127;
    channel.env_current_vol = 127;
    channel.velocity = 127;
    channel.volume_scale = 255;
    // 127 x 127 x 127 x 255 >> 13 is 63756, held to 0x7FFF, then scaled by the effects master of 0x7FFF.
    EXPECT_EQ(Audio_ComputeVoiceVolume(&channel), 0x7FFF * 0x7FFF >> 15);
}

TEST_F(Player, StartsOnABankKeepTheCurrentBankWordAsItWas) {
    Start({HeldNote(), HeldNote()});
    SoundBank* const before = gPlayer.D_800B3664;
    EXPECT_EQ(func_80037FCC(Bank(), 1), 1);
    EXPECT_EQ(func_80038014(Bank(), 0, 100, 90, 0, 7), 2);
    // Both calls name their own bank for one start only. The current bank word has to come back
    // unchanged, or later numbered starts would look in the wrong bank.
    EXPECT_EQ(gPlayer.D_800B3664, before);
    EXPECT_EQ(Channel(1).volume_scale, 100);
    EXPECT_EQ(Channel(1).sweep_amount, 90);
    EXPECT_EQ(Channel(1).priority, 7);
    EXPECT_EQ(Channel(0).priority, 41) << "the table's priority";
}

TEST_F(Player, NoteInItsAttackTakesTheFadedVolumeOnlyOnceTheAttackHasEnded) {
    // An attack of 16 ticks lasts 11 frames at 1.6 ticks a frame.
    Start({Join({{kEnvelope, 1, 0, 16, 127, 1, 127, 10}, HeldNote()})});
    const s32 handle = func_800376E8(0);
    // The fade is asked for before the first frame, so the volume sent with the note already holds
    // its first step: 32004 x 39 / 40 is 31203.
    func_80037AC4(handle, 40);
    Step();
    const u16 atStart = Channel(0).volume_current;
    EXPECT_NEAR(atStart, 32004 * 39 / 40, 2);
    for (int f = 2; f <= 10; f++) {
        Step();
        // The synthesizer is still ramping towards the volume it was given at the start, so the
        // fade counts on underneath without a new volume being sent.
        EXPECT_EQ(Channel(0).volume_current, atStart) << "frame " << f;
    }
    Step(3);
    // Frame 13 is past the attack. The volume drops straight to where the fade has got to, 27/40
    // of full or about 21602, and not to the step after the one last sent.
    EXPECT_NEAR(Channel(0).volume_current, 32004 * (40 - 13) / 40, 2);
}

} // namespace
