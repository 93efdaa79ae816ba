/*
 * Loads made-up sound ROMs through the game's own loader and then drives music, effects, cries and
 * commentary through the public audio calls. Most tests load a set, start something, and read the
 * result from the global sound, player and announcer state or from the channels a handle owns; a
 * few render frames and measure the output. Loading has to come first, since before it, or after
 * it fails, the start calls return 0. Several tests use tracks of different widths, so that the
 * channel count shows which track a command picked.
 */
#include "SoundFixture.h"

#include "game/audio/audio_port.h"
#include "port/app/host_routines.h"

#include <cstring>
#include <string>

using SoundTesting::SoundTest;

namespace {

// Track t of this set has t + 1 channels, so the channels a start takes tell which track was read.
Fakes::SoundSet TracksOfGrowingWidth(int count) {
    Fakes::SoundSet set;
    // The set comes with tracks of its own; without clearing them the index and the width would
    // not match.
    set.tracks.clear();
    for (int t = 0; t < count; t++) {
        set.tracks.push_back(
            Fakes::SongOf(std::vector<std::vector<uint8_t>>(static_cast<size_t>(t + 1), Fakes::HeldNote())));
    }
    return set;
}

class SoundData : public SoundTest {};

TEST_F(SoundData, LoadsEveryBlockAndStartsThePlayer) {
    Fakes::SoundSet set;
    set.cryData.assign(64, 0);
    // A single odd byte in otherwise zero data shows below that the block arrives at its place
    // without being swapped.
    set.cryData[5] = 0xA5;
    ASSERT_NO_FATAL_FAILURE(Load(set));

    EXPECT_EQ(gSoundData.audioPortReady, 1);
    ASSERT_NE(gSoundData.D_800B41A0, nullptr);
    EXPECT_EQ(gSoundData.D_800B41A0->count, 38u) << "the system effect block is relocated before the player starts";
    EXPECT_EQ(reinterpret_cast<const u8*>(gSoundData.D_800B41A0)[4] & 1, 1);
    for (SoundBank* bank : {gSoundData.D_800B4180, gSoundData.D_800B4184, gSoundData.D_800B4188, gSoundData.D_800B418C,
                            gSoundData.D_800B4190, gSoundData.D_800B4194, gSoundData.D_800B4198}) {
        const PortSoundBank* view = PortA_Bank(bank);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->count, 1);
        EXPECT_FLOAT_EQ(view->detune[0], 0.0f) << "base note 48 without fine tuning";
    }
    // The music bank's samples lie right after it in the ROM.
    const u32 musicTable = Fakes::kSoundDirectoryRom + Fakes::GetBe32(mRom, Fakes::kSoundDirectoryRom + 4);
    // The table's second word is the offset of its samples, and the set's first wave begins right
    // there.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(PortA_Bank(gSoundData.D_800B4180)->wave_list[0]->base),
              musicTable + Fakes::GetBe32(mRom, musicTable + 4));
    ASSERT_NE(gTobikMusic.D_800FD688, nullptr);
    EXPECT_EQ(reinterpret_cast<const u8*>(gTobikMusic.D_800FD688)[5], 0xA5)
        << "the cry sequencer data is read as it is";
    EXPECT_EQ(gSoundData.D_80077538, 1);
    EXPECT_EQ(gSoundData.D_8007753C, 1);
    // Five eighths of 32767; the effects master below is three quarters of it.
    EXPECT_EQ(gPlayer.D_800B3656, 20479) << "music master";
    EXPECT_EQ(gPlayer.D_800B3654, 24575) << "effects master";
    EXPECT_EQ(gSoundEffects.D_800FD628[0], 0xFFFF);
}

TEST_F(SoundData, CrySynthesizerSampleTableIsMadeAbsolute) {
    Fakes::SoundSet set;
    // Builds the ROM by hand, because the table has to be patched between building and loading.
    Fakes::SoundRomBuilder builder(mRom);
    builder.Build(set);
    const u32 table = Fakes::kSoundDirectoryRom + Fakes::GetBe32(mRom, Fakes::kSoundDirectoryRom + 36);
    // Entries are 8 bytes, an offset and a size, so bytes 8 to 15 are entry 1. Loading adds the
    // table's ROM address to the offset and leaves the size alone.
    Fakes::PutBe32(mRom, table + 8, 0x100);
    Fakes::PutBe32(mRom, table + 12, 600);
    LoadRom();
    Audio_LoadSoundData();
    EXPECT_EQ(D_800B41E4[1].romAddr, table + 0x100);
    EXPECT_EQ(D_800B41E4[1].size, 600u);
}

TEST_F(SoundData, ARomWithoutSoundDataStartsThePlayerButPlaysNothing) {
    // No sound set is built into the ROM before it is loaded.
    LoadRom();
    Fakes::StderrCapture err;
    Audio_LoadSoundData();
    EXPECT_EQ(gSoundData.audioPortReady, 0);
    EXPECT_TRUE(err.Contains("[audio] the sound data could not be loaded; the game plays without sound")) << err.Text();
    EXPECT_EQ(Audio_PlaySystemSound(1), 0);
    EXPECT_EQ(Audio_StartMusicTrack(0), 0);
    // The audio manager exists even though the load failed, so building a frame must still work.
    EXPECT_NE(gAudioManager.am.cmdLists[0], nullptr) << "frames still go on";
    Frame();
}

TEST_F(SoundData, SystemBlockTooBigForItsBufferLeavesTheGameSilent) {
    Fakes::SoundSet set;
    // The stream alone is as long as the buffer, so the block with its head in front cannot fit.
    set.systemBlock = SoundTesting::FxBlockBytes({std::vector<uint8_t>(SOUND_SYSTEM_FX_BYTES, 0x60)});
    Fakes::SoundRomBuilder(mRom).Build(set);
    LoadRom();
    Fakes::StderrCapture err;
    Audio_LoadSoundData();
    EXPECT_TRUE(err.Contains("[audio] compressed block of ")) << err.Text();
    EXPECT_EQ(gSoundData.audioPortReady, 0);
    EXPECT_EQ(Audio_PlaySystemSound(1), 0);
}

TEST_F(SoundData, NothingPlaysBeforeTheDataIsLoaded) {
    EXPECT_EQ(Audio_StartMusicTrack(0), 0);
    EXPECT_EQ(Audio_PlaySystemSound(1), 0);
    EXPECT_EQ(Audio_PlayCry(1, 0), 0);
    EXPECT_EQ(Audio_PlayMoveSound(1, 1, 0), 0);
    // A null buffer is turned down here like every other request made before loading.
    EXPECT_EQ(Audio_LoadWaveTablesAndMusic(nullptr), 0);
}

// One music command and what it must leave behind. The channel count stands for the track, index
// plus one, and -1 in a flag column means that the command must not touch that flag.
struct MusicCommandCase {
    u32 id;
    int channels; // 0: nothing starts
    s16 volume;
    int fanfare; // -1: unchanged
    int lock;
    int keepTalk;
    int blockTalk;
};

// Neither 0 nor 1, so a flag that was written can be told from one that was left alone.
constexpr int kFlagLeftAlone = 7;

TEST_F(SoundData, MusicCommandsPickTheTrackVolumeAndFlags) {
    ASSERT_NO_FATAL_FAILURE(Load(TracksOfGrowingWidth(21)));
    // Id and track differ for some commands: id 41 expects 2 channels, which is track 1, at volume
    // 80, while id 1 plays the same track at 104. Ids 40 and 42 both lead to track 9. Id 10 starts
    // nothing but still writes three flags, so the flags are tested for the silent rows too.
    const MusicCommandCase cases[] = {
        {0, 1, 144, 0, 0, 0, 0},    {1, 2, 104, 0, 0, 0, 1},      {3, 4, 80, -1, -1, -1, -1},
        {5, 6, 80, -1, -1, -1, -1}, {6, 7, 80, -1, 0, 1, 0},      {7, 8, 120, -1, 0, 1, 0},
        {8, 9, 160, -1, 0, 1, 1},   {9, 10, 80, 0, 0, 0, 1},      {10, 0, 0, -1, 0, 0, 1},
        {11, 12, 104, 0, 1, 0, 1},  {12, 13, 96, -1, 0, 0, 1},    {13, 14, 80, -1, 0, 0, 0},
        {16, 17, 96, -1, 0, 0, 0},  {17, 18, 88, -1, 0, 0, 0},    {18, 19, 80, -1, 0, 1, 0},
        {19, 20, 120, -1, 0, 0, 0}, {20, 21, 96, -1, -1, -1, -1}, {40, 10, 80, -1, -1, 0, -1},
        {41, 2, 80, 0, 0, 0, -1},   {42, 10, 80, -1, 0, 0, -1},   {21, 0, 0, -1, -1, -1, -1},
        {39, 0, 0, -1, -1, -1, -1}, {49, 0, 0, -1, -1, -1, -1},   {51, 0, 0, -1, -1, -1, -1},
    };
    for (const MusicCommandCase& c : cases) {
        // Set anew for each row, since the previous command may have written any of the four.
        gSoundData.D_80077524 = gSoundData.D_80077528 = gSoundData.D_8007752C = gSoundData.D_8007753C = kFlagLeftAlone;
        const s32 handle = Audio_StartMusicTrack(c.id);
        const auto expectFlag = [&](u8 flag, int want, const char* name) {
            EXPECT_EQ(flag, want < 0 ? kFlagLeftAlone : want) << "id " << c.id << ": " << name;
        };
        expectFlag(gSoundData.D_80077524, c.fanfare, "fanfare");
        expectFlag(gSoundData.D_80077528, c.lock, "lock");
        expectFlag(gSoundData.D_8007752C, c.keepTalk, "keep commentary");
        expectFlag(gSoundData.D_8007753C, c.blockTalk, "block commentary");
        if (c.channels == 0) {
            EXPECT_EQ(handle, 0) << "id " << c.id;
            // Nothing started, so there are no channels to look at; the flags have been compared
            // already.
            continue;
        }
        ASSERT_NE(handle, 0) << "id " << c.id;
        EXPECT_EQ(gSoundData.D_800FD608, handle);
        const std::vector<channel_t*> channels = Channels(handle);
        ASSERT_EQ(static_cast<int>(channels.size()), c.channels) << "id " << c.id;
        EXPECT_EQ(channels[0]->volume_scale, c.volume) << "id " << c.id;
    }
}

TEST_F(SoundData, BattleMusicFollowsTheCommentaryModeAndTeamSize) {
    struct BattleCase {
        u8 mode;
        u8 size;
        int channels;
        std::vector<s32> lines;
    };
    const BattleCase cases[] = {
        {0, 1, 3, {17, 18}}, {0, 4, 3, {17, 19}}, {0, 6, 4, {17}}, {1, 3, 3, {21}}, {2, 2, 3, {11}},
        {3, 2, 3, {10}},     {4, 2, 4, {15}},     {5, 2, 4, {14}}, {6, 2, 4, {12}}, {7, 1, 5, {16}},
        {7, 2, 4, {16}},     {8, 1, 6, {13}},     {8, 3, 5, {13}},
    };
    ASSERT_NO_FATAL_FAILURE(Load(TracksOfGrowingWidth(8)));
    for (const BattleCase& c : cases) {
        // The queue and the commentary switch are cleared for each case, so the lines counted
        // below come from this start only.
        Announcer_ClearQueue();
        gSoundData.D_8007754C = 0;
        gAnnouncer.D_80077548 = 0; // no turn yet: starting the commentary adds no comment of its own
        gSoundData.D_80077540 = c.mode;
        gSoundData.D_80077544 = c.size;
        // With this flag set, command 2 would start nothing.
        gSoundData.D_80077524 = 0;
        // The same command in every case; only the mode and the size choose the track.
        const s32 handle = Audio_StartMusicTrack(2);
        EXPECT_EQ(static_cast<int>(Channels(handle).size()), c.channels) << "mode " << int{c.mode};
        ASSERT_EQ(gAnnouncer.D_80077558, c.lines.size()) << "mode " << int{c.mode};
        for (size_t i = 0; i < c.lines.size(); i++) {
            EXPECT_EQ(gAnnouncer.D_800FD6C0[i].id, c.lines[i]) << "mode " << int{c.mode};
            EXPECT_EQ(gAnnouncer.D_800FD6C0[i].level, 240u);
        }
        EXPECT_EQ(gSoundData.D_8007754C, 1) << "the commentary is on";
        // Every sound ends before the next case, the held crowd effect of the commentary too.
        func_8003798C(3, 0);
        Render(2);
    }
}

TEST_F(SoundData, BattleMusicAfterTheFanfareStopsTheMusicAndStartsNothing) {
    ASSERT_NO_FATAL_FAILURE(Load(TracksOfGrowingWidth(4)));
    const s32 title = Audio_StartMusicTrack(0);
    // Used here for its result: it is nonzero while the handle still plays and 0 once it has
    // stopped.
    ASSERT_NE(Audio_QueueSetMonoOutputCommand(title), 0);
    // Stands for a fanfare having been played, the state in which battle music must not start.
    gSoundData.D_80077524 = 1;
    EXPECT_EQ(Audio_StartMusicTrack(2), 0);
    EXPECT_EQ(Audio_QueueSetMonoOutputCommand(title), 0) << "stopped all the same";
    EXPECT_EQ(gSoundData.D_800FD608, 0);
}

TEST_F(SoundData, CommandThirtyLeavesTheMusicAloneAndAnUnknownIdStopsIt) {
    ASSERT_NO_FATAL_FAILURE(Load(TracksOfGrowingWidth(2)));
    const s32 title = Audio_StartMusicTrack(0);
    // Switched on by hand, to show that command 30 leaves the commentary running and the unknown
    // id 25 ends it.
    gSoundData.D_8007754C = 1;
    EXPECT_EQ(Audio_StartMusicTrack(30), 0);
    EXPECT_NE(Audio_QueueSetMonoOutputCommand(title), 0);
    EXPECT_EQ(gSoundData.D_8007754C, 1);
    EXPECT_EQ(Audio_StartMusicTrack(25), 0);
    EXPECT_EQ(Audio_QueueSetMonoOutputCommand(title), 0);
    EXPECT_EQ(gSoundData.D_8007754C, 0) << "the commentary stops too";
}

TEST_F(SoundData, TrackIndexBeyondTheTableIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Load(TracksOfGrowingWidth(4)));
    // A copy of the whole track buffer, taken before the refused start, to prove that no ROM data
    // was read into it.
    const std::vector<u8> before(gSoundData.D_800B419C, gSoundData.D_800B419C + SOUND_TRACK_BYTES);
    Fakes::StderrCapture err;
    // Id 13 asks for track 13, but the table holds tracks 0 to 3 only.
    EXPECT_EQ(Audio_StartMusicTrack(13), 0);
    EXPECT_TRUE(err.Contains("[audio] music track 13 refused: the table holds 4")) << err.Text();
    EXPECT_EQ(std::vector<u8>(gSoundData.D_800B419C, gSoundData.D_800B419C + SOUND_TRACK_BYTES), before)
        << "nothing read";
    EXPECT_EQ(gSoundData.D_800FD608, 0);
    // The last track of the table still plays: it ends where the system block pair begins.
    EXPECT_EQ(Channels(Audio_StartMusicTrack(3)).size(), 4u);
}

TEST_F(SoundData, CompressedBlockLargerThanItsBufferIsRefused) {
    struct CopyCase {
        size_t bytes;
        s32 capacity;
        bool copied;
    };
    // The limits on both sides: 320 bytes fill a buffer of 320 exactly, and 321 are one too many.
    // The last case is far beyond its buffer.
    const CopyCase cases[] = {{320, 320, true}, {321, 320, false}, {1, 320, true}, {5000, 800, false}};
    std::vector<u8> source(6000);
    std::vector<u8> target(6000);
    // Both host buffers are registered before their addresses go to the game's copy routine.
    Port::RegisterBuffer(source.data(), source.size());
    Port::RegisterBuffer(target.data(), target.size());
    for (const CopyCase& c : cases) {
        std::vector<u8> data(c.bytes);
        for (size_t i = 0; i < data.size(); i++) {
            // Gives 7, 38, 69 and so on, so neighbouring bytes differ and a shifted or shortened
            // copy is noticed.
            data[i] = static_cast<u8>(i * 31 + 7);
        }
        const std::vector<u8> stream = Fakes::Kiv9Encode(data);
        std::copy(stream.begin(), stream.end(), source.begin());
        // The first data byte is 7, so 0xEE still standing in target[0] means that nothing was
        // written over it.
        std::fill(target.begin(), target.end(), 0xEE);
        Fakes::StderrCapture err;
        // The target really has 6000 bytes; the capacity argument alone makes the routine refuse,
        // and even a wrong write would stay inside the vector.
        const s32 written = Audio_CopyDataWithCacheSync(source.data(), target.data(), c.capacity);
        if (c.copied) {
            EXPECT_EQ(written, static_cast<s32>(c.bytes));
            EXPECT_TRUE(std::equal(data.begin(), data.end(), target.begin()));
        } else {
            EXPECT_EQ(written, 0) << c.bytes << " into " << c.capacity;
            EXPECT_EQ(target[0], 0xEE) << "nothing written";
            EXPECT_TRUE(err.Contains("[audio] compressed block of ")) << err.Text();
        }
    }
}

TEST_F(SoundData, CryBlockTooBigForItsBufferLeavesTheNeighbourIntact) {
    Fakes::SoundSet set;
    // The first cry's block fits, the second has a stream of 400 bytes and does not.
    set.cries = {Fakes::HeldEffects(6), SoundTesting::FxBlockBytes({std::vector<uint8_t>(400, 0x60)})};
    ASSERT_NO_FATAL_FAILURE(Load(set));
    // The 64 bytes right behind the cry buffer, copied after loading and before the oversized cry
    // is asked for.
    const std::vector<u8> neighbour(reinterpret_cast<u8*>(gSoundData.D_800B41B0[1]) + SOUND_CRY_BLOCK_BYTES,
                                    reinterpret_cast<u8*>(gSoundData.D_800B41B0[1]) + SOUND_CRY_BLOCK_BYTES + 64);
    Fakes::StderrCapture err;
    EXPECT_EQ(Audio_PlayCry(2, 0), 0);
    EXPECT_TRUE(err.Contains("refused")) << err.Text();
    EXPECT_EQ(std::vector<u8>(reinterpret_cast<u8*>(gSoundData.D_800B41B0[1]) + SOUND_CRY_BLOCK_BYTES,
                              reinterpret_cast<u8*>(gSoundData.D_800B41B0[1]) + SOUND_CRY_BLOCK_BYTES + 64),
              neighbour);
    EXPECT_NE(Audio_PlayCry(1, 0), 0) << "a block that fits still plays";
}

TEST_F(SoundData, ChannelVolumeLevels) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Levels 1 to 5 rise in eighths of 32767 from a half to the full value: level 2 is 5/8, or
    // 20479. Level 0 is silence, and the values beyond 5 give the same volume as level 4.
    const std::pair<u32, s16> levels[] = {{0, 0},     {1, 16383}, {2, 20479}, {3, 24575},
                                          {4, 28671}, {5, 32767}, {9, 28671}, {0xFFFFFFFF, 28671}};
    for (const auto& [level, volume] : levels) {
        Audio_SetChannelVolume(3, level);
        EXPECT_EQ(gPlayer.D_800B3654, volume) << "level " << level;
        EXPECT_EQ(gPlayer.D_800B3656, volume) << "level " << level;
    }
    // The first argument selects the masters: 3 set both in the loop above, 1 sets the effects
    // only. Music therefore keeps the 28671 of the last level.
    Audio_SetChannelVolume(1, 1);
    EXPECT_EQ(gPlayer.D_800B3654, 16383);
    EXPECT_EQ(gPlayer.D_800B3656, 28671) << "music untouched";
}

TEST_F(SoundData, PlayMusicIfChangedStartsOnlyANewTrack) {
    ASSERT_NO_FATAL_FAILURE(Load(TracksOfGrowingWidth(4)));
    Audio_PlayMusicIfChanged(1);
    // The handle tells a restart from no action: a second start of track 1 would have replaced it.
    const s32 first = gSoundData.D_800FD608;
    EXPECT_EQ(gAudioManager.D_800AAF3C, 1);
    Audio_PlayMusicIfChanged(1);
    EXPECT_EQ(gSoundData.D_800FD608, first) << "the same id does nothing";
    Audio_PlayMusicIfChanged(3);
    EXPECT_EQ(gAudioManager.D_800AAF3C, 3);
    // The first track has been stopped by the change, so its handle is no longer accepted.
    EXPECT_EQ(Audio_QueueSetMonoOutputCommand(first), 0);
    EXPECT_EQ(Channels(gSoundData.D_800FD608).size(), 4u);
    Audio_StopMusic(30);
    // No current track any more, so asking for track 3 again would count as a change even during
    // the fade.
    EXPECT_EQ(gAudioManager.D_800AAF3C, -1);
    // The channels are still there and carry the length of the fade, 30.
    EXPECT_EQ(Channels(gSoundData.D_800FD608)[0]->duration, 30);
}

TEST_F(SoundData, FadeOutAllOfZeroFadesOverOneFrameAndStopsTheCommentary) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const s32 music = Audio_StartMusicTrack(0);
    gSoundData.D_8007754C = 1;
    EXPECT_EQ(Audio_FadeOutAll(0), 1);
    // A length of 0 is raised to 1 in the channels.
    EXPECT_EQ(Channels(music)[0]->duration_scale, 1);
    EXPECT_EQ(gSoundData.D_8007754C, 0);
    // With this flag set by the current music, a fade must not end the commentary.
    gSoundData.D_8007752C = 1;
    gSoundData.D_8007754C = 1;
    Audio_FadeOutAll(5);
    EXPECT_EQ(gSoundData.D_8007754C, 1) << "kept while the music's flag says so";
}

TEST_F(SoundData, MusicSoundsOnBothChannelsAndIsSilentAfterItsFade) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Audio_PlayMusicIfChanged(0);
    // The first frames are left out of the measurement, so the note is sounding when it begins.
    Render(3);
    const SoundTesting::Rms playing = Render(10);
    EXPECT_GT(playing.left, 500.0);
    EXPECT_GT(playing.right, 500.0);
    EXPECT_NEAR(playing.left, playing.right, playing.left * 0.05) << "centred";
    Audio_StopMusic(10);
    // Six frames more than the fade of 10, so the measurement after it must find exact silence.
    Render(16);
    const SoundTesting::Rms faded = Render(5);
    EXPECT_EQ(faded.left, 0.0);
    EXPECT_EQ(faded.right, 0.0);
    EXPECT_EQ(Audio_IsSoundPlayingWrapper(3), 0);
}

TEST_F(SoundData, ShutdownFadeBlocksTheCommentaryAndSilencesEverything) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Audio_StartMusicTrack(0);
    Audio_PlaySystemSound(4);
    gSoundData.D_8007754C = 1;
    gSoundData.D_8007753C = 0;
    // One queued comment, left for the shutdown to clear.
    gAnnouncer.D_80077558 = 1;
    gAnnouncer.D_8007758C = 1;
    Audio_FadeCategoriesAndStreamsWithDuration(0);
    EXPECT_EQ(gSoundData.D_8007754C, 0);
    EXPECT_EQ(gSoundData.D_8007753C, 1);
    EXPECT_EQ(gAnnouncer.D_80077558, 0u);
    // Lets the fade run out before the level is measured; the length 0 passed above makes it very
    // short.
    Render(3);
    EXPECT_EQ(Render(2).left, 0.0);
}

TEST_F(SoundData, TitleMusicPlaysFromSamplesInMemory) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const u32 musicTable = Fakes::kSoundDirectoryRom + Fakes::GetBe32(mRom, Fakes::kSoundDirectoryRom + 4);
    // The table's words 4 and 12 bound the music samples, so their difference is the room the
    // samples need.
    const u32 sampleBytes = Fakes::GetBe32(mRom, musicTable + 12) - Fakes::GetBe32(mRom, musicTable + 4);
    // One byte less than the bank area and the samples together need.
    std::vector<u8> small(SOUND_MUSIC_BANK_BYTES + sampleBytes - 1);
    Port::RegisterBuffer(small.data(), small.size());
    Fakes::StderrCapture err;
    EXPECT_EQ(Audio_LoadWaveTablesAndMusic(small.data()), 0) << "the samples would not fit";
    // The top bit of this word says that the music plays from memory, so a refused load must leave
    // it clear.
    EXPECT_EQ(gSoundData.D_80075C30 & 0x80000000u, 0u);

    // The interpreter reads whole 64-byte groups of samples, past a wave's end when the wave is not a multiple.
    std::vector<u8> bank(SOUND_MUSIC_BANK_BYTES + sampleBytes);
    Port::RegisterBuffer(bank.data(), bank.size());
    const s32 handle = Audio_LoadWaveTablesAndMusic(bank.data());
    ASSERT_NE(handle, 0);
    EXPECT_EQ(gSoundData.D_80075C30 & 0x80000000u, 0x80000000u);
    EXPECT_EQ(gSoundData.D_800FD690, bank.data());
    // The samples are copied behind the area set aside for the bank, and the wave's base is a host
    // address there and no longer a ROM offset.
    EXPECT_EQ(PortA_Bank(bank.data())->wave_list[0]->base, bank.data() + SOUND_MUSIC_BANK_BYTES);
    // The same music started by command 0 has a volume of 144; played from memory it has 112.
    EXPECT_EQ(Channels(handle)[0]->volume_scale, 112);
    Render(3);
    EXPECT_GT(Render(5).left, 500.0) << "sample fetches read the host copy";
    // Only the mark for samples in memory is tested here; the buffer still belongs to the test.
    Audio_ClearWaveDataLoaded();
    EXPECT_EQ(gSoundData.D_80075C30 & 0x80000000u, 0u);
}

TEST_F(SoundData, RelocateOffsetsAddsTheBase) {
    // A zero offset gets the base as well. The third word lies past the count of 2 and must stay
    // as it is; adding to it would wrap it round to 0xFF.
    u32 words[3] = {1, 0, 0xFFFFFFFF};
    Audio_RelocateOffsets(words, 0x100, 2);
    EXPECT_EQ(words[0], 0x101u);
    EXPECT_EQ(words[1], 0x100u);
    EXPECT_EQ(words[2], 0xFFFFFFFFu);
}

} // namespace
