/*
 * Exercises the game's sound-effect, cry, move-sound and announcer calls against a synthetic sound
 * set whose effects hold their note, so a sound stays on its channel until something stops it.
 * Each test requests sounds, then uses the returned or stored handle to find the player channel
 * and compares its effect index, block, volume, pan or fade length. Setting a fade and ending a
 * channel are separate: a request can be checked at once through `duration`, but the handle
 * disappears only after audio frames have been rendered. Buffer indices, stored handles and lock
 * flags live in the global audio modules, so loops over cases stop sounds and reset some of that
 * state by hand.
 */
#include "SoundFixture.h"

#include "port/app/host_routines.h"

#include <array>
#include <string>

using SoundTesting::SoundTest;

namespace {

// A stream that keeps reading: `notes` notes of one tick each, then a held note.
std::vector<uint8_t> OneTickNotes(int notes) {
    // Every note adds two bytes and the held note three, so 100 notes make a 203-byte stream.
    std::vector<uint8_t> s;
    for (int i = 0; i < notes; i++) {
        s.insert(s.end(), {0x00, 0x01});
    }
    s.insert(s.end(), {0x00, 0xFF, 0xFF});
    return s;
}

class SoundEffects : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        Fakes::SoundSet set;
        // The counts bound what the tests can ask for: cry 25 lies within the 30 cries, and move
        // 166 is the last of the 166 move blocks.
        set.cries.assign(30, Fakes::HeldEffects(6));
        set.moves.assign(166, Fakes::HeldEffects(8));
        set.clips.assign(151, Fakes::HeldEffects(16));
        set.tracks.assign(15, Fakes::SongOf({Fakes::HeldNote()}));
        ASSERT_NO_FATAL_FAILURE(Load(set));
    }

    // The effect index and block of the one channel carrying handle.
    static std::pair<int, AudioFxBlock*> Effect(s32 handle) {
        // A sound spread over several channels, or over none, gives the negated channel count and
        // a null block: two channels give -2. No channel gives 0, which is also a valid effect
        // index, so the null block is what tells the two apart.
        const std::vector<channel_t*> channels = Channels(handle);
        if (channels.size() != 1) {
            return {-static_cast<int>(channels.size()), nullptr};
        }
        // Effects keep their index in IsFX offset by 256, so 260 means effect 4; a music channel
        // has 0 there.
        return {channels[0]->IsFX - 256, channels[0]->fx_block};
    }

    // Zeroes the count of system sounds started in this frame without rendering, so sounds already
    // on channels carry on unchanged.
    static void NextFrame() { gSoundEffects.D_800FD68C = 0; }
};

TEST_F(SoundEffects, SameSystemSoundTwiceInOneFramePlaysOnce) {
    const s32 first = Audio_PlaySystemSound(4);
    EXPECT_NE(first, 0);
    EXPECT_EQ(Audio_PlaySystemSound(4), 0);
    NextFrame();
    EXPECT_NE(Audio_PlaySystemSound(4), 0) << "a new frame plays it again";
}

TEST_F(SoundEffects, NinthDistinctSystemSoundInOneFrameIsDroppedWithALogLine) {
    // Eight different ids fill the frame's limit without meeting the rule that refuses a repeated
    // id.
    for (s32 id = 24; id < 32; id++) {
        EXPECT_NE(Audio_PlaySystemSound(id), 0) << id;
    }
    // Taken before the ninth request, so that a dropped sound that still occupied a channel would
    // show up as a higher count.
    const s32 running = Audio_IsSoundPlaying(1);
    Fakes::StderrCapture err;
    EXPECT_EQ(Audio_PlaySystemSound(33), 0);
    EXPECT_TRUE(err.Contains("[audio] system sound 33 dropped: 8 already started this frame")) << err.Text();
    EXPECT_EQ(gSoundEffects.D_800FD68C, 8);
    EXPECT_EQ(Audio_IsSoundPlaying(1), running) << "nothing started";
    NextFrame();
    EXPECT_NE(Audio_PlaySystemSound(33), 0);
}

TEST_F(SoundEffects, CursorSoundsRotateFourHandles) {
    std::array<s32, 5> handles{};
    for (size_t i = 0; i < handles.size(); i++) {
        // Without a new frame the second request for sound 1 would be refused as a repeat.
        NextFrame();
        handles[i] = Audio_PlaySystemSound(1);
        ASSERT_NE(handles[i], 0);
    }
    // Requests 0 to 3 fill slots 0 to 3 and request 4 returns to slot 0, fading the handle it
    // replaces. The next slot is then 1, and the second sound still has -1, meaning no fade is
    // set.
    EXPECT_EQ(Channels(handles[0])[0]->duration, 1) << "the fifth fades the first over one frame";
    EXPECT_EQ(Channels(handles[1])[0]->duration, -1);
    EXPECT_EQ(gSoundEffects.D_800FD610[0], handles[4]);
    EXPECT_EQ(gSoundEffects.D_800FD620, 1);
}

TEST_F(SoundEffects, SystemSoundsWithTheirOwnRules) {
    const s32 fanfare = Audio_PlaySystemSound(10);
    // Sound 10 raises the flag that later shortens the fade of stored move sounds from 90 to 50
    // frames.
    EXPECT_EQ(gSoundData.D_80077524, 1);
    EXPECT_EQ(Channels(fanfare)[0]->volume_scale, 224);
    const s32 onBattleBank = Audio_PlaySystemSound(23);
    // Sound 23 takes its notes from the system block but its samples from another bank, so bank
    // and block are checked separately.
    EXPECT_EQ(Channels(onBattleBank)[0]->sample_bank, gSoundData.D_800B4188);
    EXPECT_EQ(Channels(onBattleBank)[0]->fx_block, gSoundData.D_800B41A0);
    EXPECT_EQ(Audio_PlaySystemSound(15), 0) << "only with the title's bank in memory";
    EXPECT_EQ(Audio_PlaySystemSound(38), 0);
    EXPECT_EQ(Audio_PlaySystemSound(0), 0);
    const s32 cheer = Audio_PlaySystemSound(20);
    EXPECT_NE(cheer, 0);
    EXPECT_EQ(Audio_IsSoundPlaying(1), 4) << "fanfare, sound 23, sound 20 and its battle effect 26";
}

TEST_F(SoundEffects, CriesWaitForTheirBufferAndUseItInTurn) {
    EXPECT_NE(Audio_PlayCry(1, 0), 0);
    // D_80077520 is the buffer used last. It steps before use, so from 0 the three cries take
    // buffers 1, 2 and 0.
    EXPECT_EQ(gSoundEffects.D_80077520, 1);
    EXPECT_NE(Audio_PlayCry(2, 0), 0);
    EXPECT_NE(Audio_PlayCry(3, 0), 0);
    EXPECT_EQ(gSoundEffects.D_80077520, 0);
    EXPECT_EQ(Effect(gSoundEffects.D_800FD5F8[1]).second, gSoundData.D_800B41B0[1]);
    // The fourth cry needs buffer 1 again. A refusal must leave the index at 0, or the next
    // attempt would skip the buffer it was waiting for.
    EXPECT_EQ(Audio_PlayCry(4, 0), 0) << "the cry in buffer 1 still plays";
    EXPECT_EQ(gSoundEffects.D_80077520, 0);
    func_80037AC4(gSoundEffects.D_800FD5F8[1], 0);
    // The stopped cry gives up its channel only while frames are built; the retry then gets buffer
    // 1.
    Render(2);
    EXPECT_NE(Audio_PlayCry(4, 0), 0);
    EXPECT_EQ(gSoundEffects.D_80077520, 1);
}

TEST_F(SoundEffects, CryStyles) {
    struct StyleCase {
        u32 style;
        bool returned;
        int effect;
        s16 volume;
        s16 pan;
        int channels;
    };
    // Style 4 plays a cry but returns 0, while style 6 starts nothing at all. Style 1 puts two
    // channels on the cry's buffer.
    const StyleCase cases[] = {{0, true, 1, 160, 128, 1}, {1, true, 4, 120, 80, 2},   {2, true, 2, 112, 128, 1},
                               {3, true, 2, 160, 128, 1}, {4, false, 1, 160, 128, 1}, {5, true, 3, 128, 128, 1},
                               {6, false, 0, 0, 0, 0}};
    for (const StyleCase& c : cases) {
        // Seven styles share three buffers, so the previous case is stopped and its stored handles
        // cleared; otherwise a busy buffer could refuse the next cry.
        func_8003798C(3, 0);
        Render(2);
        gSoundEffects.D_800FD5F8[0] = gSoundEffects.D_800FD5F8[1] = gSoundEffects.D_800FD5F8[2] = 0;
        const s32 handle = Audio_PlayCry(25, c.style);
        EXPECT_EQ(handle != 0, c.returned) << "style " << c.style;
        // Read from the stored slot because style 4's return value does not lead to its channel.
        const s32 stored = gSoundEffects.D_800FD5F8[gSoundEffects.D_80077520];
        int blockChannels = 0;
        // Counted by block instead of by handle: style 1 has two channels on the buffer, but only
        // one of them carries the stored handle.
        for (s32 i = 0; i < gPlayer.D_800B3638; i++) {
            blockChannels += gPlayer.D_800B3640[i].fx_block == gSoundData.D_800B41B0[gSoundEffects.D_80077520] &&
                             gPlayer.D_800B3640[i].pdata != nullptr;
        }
        EXPECT_EQ(blockChannels, c.channels) << "style " << c.style;
        if (c.channels == 0) {
            continue;
        }
        const std::vector<channel_t*> channels = Channels(stored);
        ASSERT_EQ(channels.size(), 1u) << "style " << c.style;
        EXPECT_EQ(channels[0]->IsFX - 256, c.effect) << "style " << c.style;
        EXPECT_EQ(channels[0]->volume_scale, c.volume) << "style " << c.style;
        EXPECT_EQ(channels[0]->sweep_amount, c.pan) << "style " << c.style;
        if (c.style == 1) {
            EXPECT_FLOAT_EQ(channels[0]->freqoffset, 5.0f);
            EXPECT_EQ(channels[0]->reverb_intensity, 60);
        }
        if (c.style == 2) {
            EXPECT_FLOAT_EQ(channels[0]->freqoffset, -1.0f);
            EXPECT_EQ(channels[0]->temscale, 112);
        }
        if (c.style == 3) {
            EXPECT_EQ(Effect(gAnnouncer.D_800775A8), std::make_pair(15, gSoundData.D_800B41A4));
        }
    }
}

TEST_F(SoundEffects, CriesAreRefusedOutsideTheSpeciesAndUnderTheLock) {
    // Species 0 and 152 lie just outside the accepted range. With the lock set, species 1 is
    // refused too, and since a first accepted cry would move the index to 1, the final 0 shows
    // that no refusal advanced it.
    EXPECT_EQ(Audio_PlayCry(0, 0), 0);
    EXPECT_EQ(Audio_PlayCry(152, 0), 0);
    gSoundData.D_80077528 = 1;
    EXPECT_EQ(Audio_PlayCry(1, 0), 0);
    EXPECT_EQ(gSoundEffects.D_80077520, 0) << "no buffer taken";
}

TEST_F(SoundEffects, MoveSoundStopsTheSoundStillReadingTheBufferItReuses) {
    Fakes::SoundSet set;
    // Long streams matter here: the first sound must still have notes to read when its buffer is
    // overwritten. Kind 3 plays effect 1, so a block of three effects is enough.
    set.moves.assign(10, SoundTesting::FxBlockBytes({OneTickNotes(100), OneTickNotes(100), OneTickNotes(100)}));
    // SetUp has already loaded the default set, so the modules are reset before this one is
    // loaded.
    ResetAudioModules();
    ASSERT_NO_FATAL_FAILURE(Load(set));
    std::array<s32, 3> handles{};
    for (u32 i = 0; i < 3; i++) {
        handles[i] = Audio_PlayMoveSound(1 + i, 1, 3);
        ASSERT_NE(handles[i], 0);
    }
    Render(2);
    const s32 fourth = Audio_PlayMoveSound(4, 1, 3);
    ASSERT_NE(fourth, 0);
    // Three move buffers are used in turn, the first sound taking buffer 1, so the fourth comes
    // back to it.
    EXPECT_EQ(Effect(fourth).second, gSoundData.D_800B41C0[1]) << "the buffer of the first";
    Render(2);
    // The return value serves as a probe here: zero once no sound runs under the handle, nonzero
    // while it plays or fades.
    EXPECT_EQ(Audio_QueueSetMonoOutputCommand(handles[0]), 0) << "the first sound stopped with its buffer";
    EXPECT_NE(Audio_QueueSetMonoOutputCommand(handles[1]), 0);
    EXPECT_NE(Audio_QueueSetMonoOutputCommand(fourth), 0);
}

TEST_F(SoundEffects, MoveWithoutAnEffectStillCutsTheLastOne) {
    const s32 last = Audio_PlayMoveSound(1, 1, 0);
    ASSERT_EQ(gSoundEffects.D_800FD650, last);
    // Move 14 has no effect for kind 2, yet the request still fades the previous sound over 20
    // frames and clears its stored handle.
    EXPECT_EQ(Audio_PlayMoveSound(14, 1, 2), 0);
    EXPECT_EQ(Channels(last)[0]->duration, 20);
    EXPECT_EQ(gSoundEffects.D_800FD650, 0);
}

TEST_F(SoundEffects, MoveEffectsByKind) {
    struct MoveCase {
        u32 move;
        u32 species;
        u32 kind;
        int effect; // 0: nothing starts
    };
    // The table is indexed by species minus one, so entry 9 is species 10. Its variant makes move
    // 53 play effect 1, where species 11 gets effect 5.
    gSoundEffects.D_80077064[9].moveVariant = 1;
    // Kind 2 normally gives effect 3, but move 5 gives 1, move 82 gives 5 and move 14 nothing.
    // Move 166 has its own effects 6 and 7 for kinds 5 and 6, and moves 0 and 167 are out of
    // range.
    const MoveCase cases[] = {
        {1, 1, 0, 1},  {53, 10, 0, 1}, {53, 11, 0, 5}, {82, 11, 2, 5}, {7, 1, 1, 2},   {11, 1, 1, 2}, {1, 1, 2, 3},
        {5, 1, 2, 1},  {14, 1, 2, 0},  {9, 1, 3, 1},   {13, 1, 4, 5},  {19, 1, 4, 5},  {20, 1, 4, 0}, {48, 1, 5, 0},
        {40, 1, 6, 0}, {166, 1, 0, 1}, {166, 1, 5, 6}, {166, 1, 6, 7}, {167, 1, 0, 0}, {0, 1, 0, 0},
    };
    for (const MoveCase& c : cases) {
        func_8003798C(3, 0);
        Render(2);
        const s32 handle = Audio_PlayMoveSound(c.move, c.species, c.kind);
        if (c.effect == 0) {
            EXPECT_EQ(handle, 0) << "move " << c.move << " kind " << c.kind;
            continue;
        }
        EXPECT_EQ(Effect(handle), std::make_pair(c.effect, gSoundData.D_800B41C0[gSoundEffects.D_800FD604]))
            << "move " << c.move << " kind " << c.kind;
        if (c.move == 166) {
            EXPECT_NE(gSoundEffects.D_800FD64C, handle) << "move 166 is not stored";
        } else {
            EXPECT_EQ(gSoundEffects.D_800FD64C, handle);
            // Two handles are stored with different rules: D_800FD64C takes kind 1 as well,
            // D_800FD650 does not.
            EXPECT_EQ(gSoundEffects.D_800FD650 == handle, c.kind != 1) << "move " << c.move << " kind " << c.kind;
        }
    }
}

TEST_F(SoundEffects, MoveSoundsCutVoiceClipsExceptForTheirOwnCallers) {
    // Static because D_80077064 keeps a pointer to the table, which would dangle after the test
    // body if the array were a local.
    static u8 clips[166] = {};
    clips[1] = 0x10;
    for (u32 species : {1u, 68u, 25u}) {
        gSoundEffects.D_80077064[species - 1].clips = clips;
    }
    struct CutCase {
        u32 species;
        u32 move;
        bool cut;
    };
    // Species 68 keeps its clip during move 1. Species 25 keeps it during move 57 but loses it to
    // move 1, so the exception depends on the move as well.
    const CutCase cases[] = {{1, 1, true}, {68, 1, false}, {25, 57, false}, {25, 1, true}};
    for (const CutCase& c : cases) {
        gAnnouncer.D_80077534 = 0;
        const s32 clip = Announcer_CallMove(0, 1, c.species, 0);
        ASSERT_NE(clip, 0) << c.species;
        Audio_PlayMoveSound(c.move, c.species, 3);
        EXPECT_EQ(gAnnouncer.D_800FD670[0] == 0, c.cut) << "species " << c.species << " move " << c.move;
        if (c.cut) {
            EXPECT_EQ(Channels(clip)[0]->duration, 15);
        }
        func_8003798C(3, 0);
        Render(2);
        // Cases without a cut leave their handle in the slot, which would otherwise carry over
        // into the next case.
        gAnnouncer.D_800FD670[0] = 0;
    }
}

TEST_F(SoundEffects, SendOutClipFadesTheOtherSidesClip) {
    static u8 clips[166] = {};
    // For kind 0 the high four bits choose the effect, so 0x21 for move 5 gives effect 2. A
    // send-out, kind 11, reads entry 0 whatever move is passed, and 0x30 there gives effect 3.
    clips[0] = 0x30;
    clips[5] = 0x21;
    gSoundEffects.D_80077064[1].clips = clips;
    const s32 other = Announcer_CallMove(1, 5, 2, 0);
    ASSERT_NE(other, 0);
    EXPECT_EQ(Effect(other).first, 2);
    gAnnouncer.D_80077534 = 0;
    const s32 sendOut = Announcer_CallMove(0, 5, 2, 11);
    EXPECT_EQ(Effect(sendOut), std::make_pair(3, gSoundData.D_800B41D0[gAnnouncer.D_800FD605]));
    EXPECT_EQ(Channels(other)[0]->duration, 10);
    EXPECT_EQ(gAnnouncer.D_800FD670[1], 0);
    EXPECT_EQ(gAnnouncer.D_800FD670[0], sendOut);
    gAnnouncer.D_80077534 = 0;
    EXPECT_EQ(Effect(Announcer_CallMove(0, 5, 2, 1)).first, 1) << "kind 1 reads bit 0";
    gAnnouncer.D_80077534 = 0;
    // 0x100B packs kind 11 in the low byte and detail 16 in the byte above.
    EXPECT_EQ(Announcer_CallMove(0, 5, 2, 0x100B), 0) << "a send-out with detail 16 says nothing";
}

TEST_F(SoundEffects, CommandPans) {
    // Angles are clamped to -90 through 90, so -120 pans like -90 and 300 like 90. The curve is
    // not linear: 45 gives 190, above the midpoint of 127 and 244.
    const std::pair<s32, s16> angles[] = {{-120, 0}, {-91, 0}, {-90, 0}, {0, 127}, {45, 190}, {90, 244}, {300, 244}};
    for (const auto& [angle, pan] : angles) {
        const s32 handle = Audio_PlayCommand(1, angle, 0);
        EXPECT_EQ(Channels(handle)[0]->sweep_amount, pan) << angle;
        func_8003798C(3, 0);
        Render(2);
    }
    const s32 result = Audio_PlayCommand(61, 2, 4);
    EXPECT_EQ(Channels(result)[0]->sweep_amount, 85);
    EXPECT_EQ(gSoundData.D_8007753C, 1);
}

TEST_F(SoundEffects, CrowdCommandSetsTheVolumeOfTheRunningSound) {
    const s32 crowd = Audio_PlayCommand(70, 2, 0);
    ASSERT_NE(crowd, 0);
    EXPECT_EQ(Channels(crowd)[0]->volume_scale, 80);
    // Changed by hand so that the repeated command has something to correct; at 80 an ignored
    // command would look the same.
    Channels(crowd)[0]->volume_scale = 128;
    EXPECT_EQ(Audio_PlayCommand(70, 2, 0), 1) << "the channels changed";
    EXPECT_EQ(Channels(crowd)[0]->volume_scale, 80);
    EXPECT_EQ(gSoundEffects.D_800FD680, crowd);
    // Level 0 fades the running sound over 90 frames and forgets its handle, and returns 0.
    EXPECT_EQ(Audio_PlayCommand(70, 0, 0), 0);
    EXPECT_EQ(Channels(crowd)[0]->duration, 90);
    EXPECT_EQ(gSoundEffects.D_800FD680, 0);
}

TEST_F(SoundEffects, CommentaryStartResetsTheAnnouncer) {
    gAnnouncer.D_80077548 = 5;
    const s32 opening = Audio_PlayCommand(60, 3, 9);
    EXPECT_EQ(Effect(opening), std::make_pair(18, gSoundData.D_800B41A4));
    EXPECT_EQ(Channels(opening)[0]->volume_scale, 160);
    EXPECT_EQ(gSoundData.D_80077540, 3);
    // A team size of 9 is replaced by 1, while the opening line itself still plays.
    EXPECT_EQ(gSoundData.D_80077544, 1) << "team size out of range";
    EXPECT_EQ(gAnnouncer.D_80077548, 0);
    EXPECT_EQ(Effect(Audio_PlayCommand(60, 0, 2)).first, 35);
    EXPECT_EQ(Audio_PlayCommand(60, 10, 2), 0);
    EXPECT_EQ(gSoundData.D_80077540, 1);
    EXPECT_EQ(Audio_PlayCommand(88, 0, 0), 0);
    // Set last, because command 0 plays when the lock is clear; its refusal here comes from the
    // lock.
    gSoundData.D_80077528 = 1;
    EXPECT_EQ(Audio_PlayCommand(0, 0, 0), 0);
}

TEST_F(SoundEffects, StoppingByCategory) {
    const s32 crowd = Audio_PlayCommand(0, 0, 0);
    EXPECT_EQ(Audio_PlayCommand(0, 0, 0), 0) << "the crowd still plays";
    const s32 three = Audio_PlayCommand(3, 0, 0);
    const s32 four = Audio_PlayCommand(4, 0, 0);
    const s32 end = Audio_PlayCommand(61, 0, 0);
    // The second argument is a fade length only for some categories: 4 uses the 7 it is given,
    // while 3 turns 5 into 60 frames, 0 turns 0 into 1 and 61 turns 0 into 120.
    EXPECT_EQ(Audio_StopSoundByCategory(0, 0), 1);
    EXPECT_EQ(Channels(crowd)[0]->duration, 1);
    EXPECT_EQ(Audio_StopSoundByCategory(3, 5), 1);
    EXPECT_EQ(Channels(three)[0]->duration, 60);
    EXPECT_EQ(Audio_StopSoundByCategory(4, 7), 1);
    EXPECT_EQ(Channels(four)[0]->duration, 7);
    EXPECT_EQ(Audio_StopSoundByCategory(61, 0), 1);
    EXPECT_EQ(Channels(end)[0]->duration, 120);
    EXPECT_EQ(Audio_StopSoundByCategory(5, 2), 1);
    EXPECT_EQ(Audio_StopSoundByCategory(5, 9), 0);
    EXPECT_EQ(Audio_StopSoundByCategory(2, 9), 0);
    EXPECT_EQ(gSoundEffects.D_800FD654, 0);
}

TEST_F(SoundEffects, StoredMoveSoundsFadeFasterAfterTheFanfare) {
    const s32 first = Audio_PlayMoveSound(1, 1, 3);
    Audio_FadeAndClearStoredSounds();
    EXPECT_EQ(Channels(first)[0]->duration, 90);
    gSoundData.D_80077524 = 1;
    const s32 second = Audio_PlayMoveSound(2, 1, 3);
    // Whatever its name suggests, this call is expected to fade and clear the stored move sounds
    // like the direct call above, now over 50 frames because the flag is set.
    Audio_CreateFrameTaskWrapper();
    EXPECT_EQ(Channels(second)[0]->duration, 50);
    EXPECT_EQ(gSoundEffects.D_800FD64C, 0);
    EXPECT_EQ(gSoundEffects.D_800FD650, 0);
}

TEST_F(SoundEffects, EffectsSoundUntilTheyFade) {
    const s32 handle = Audio_PlaySystemSound(4);
    Render(2);
    const SoundTesting::Rms playing = Render(6);
    EXPECT_GT(playing.left, 300.0);
    EXPECT_GT(playing.right, 300.0);
    Audio_FadeOutHandle(handle, 4);
    // Eight frames leave room for the four-frame fade to finish, so the next measurement must be
    // exactly silent.
    Render(8);
    const SoundTesting::Rms after = Render(3);
    EXPECT_EQ(after.left, 0.0);
    EXPECT_EQ(after.right, 0.0);
}

TEST_F(SoundEffects, QueuedLinesPlayOneAfterAnotherOnTheVoiceBank) {
    gSoundData.D_8007753C = 0;
    // A line's volume is raised by 112 when it starts: 128 becomes 240 and 100 becomes 212.
    Announcer_QueueLine(5, 0, 128);
    Announcer_QueueLine(6, 0, 100);
    Audio_UpdateBattleAudioFrame();
    const s32 first = gAnnouncer.D_80077590;
    EXPECT_EQ(Effect(first), std::make_pair(5, gSoundData.D_800B41A8));
    EXPECT_EQ(Channels(first)[0]->sample_bank, gSoundData.D_800B418C);
    EXPECT_EQ(Channels(first)[0]->volume_scale, 240);
    Audio_UpdateBattleAudioFrame();
    EXPECT_EQ(gAnnouncer.D_80077590, first) << "the next line waits for the first to end";
    func_80037AC4(first, 0);
    Render(3); // every audio frame takes the next line once the last has ended
    const s32 second = gAnnouncer.D_80077590;
    EXPECT_EQ(Effect(second).first, 6);
    EXPECT_EQ(Channels(second)[0]->volume_scale, 212);
    EXPECT_EQ(gAnnouncer.D_80077558, 0u);
    func_80037AC4(second, 0);
    Render(3);
    Announcer_QueueLine(7, 0, 128);
    gPlayer.D_800B3CC8 = 1;
    Audio_UpdateBattleAudioFrame();
    EXPECT_EQ(gAnnouncer.D_80077558, 1u) << "not while the player is busy";
    gPlayer.D_800B3CC8 = 0;
    Audio_UpdateBattleAudioFrame();
    EXPECT_EQ(Effect(gAnnouncer.D_80077590).first, 7);
}

TEST_F(SoundEffects, ResultStingerStartsTheResultMusicUnlessModeEightEnded) {
    gSoundData.D_80077540 = 3;
    const s32 stinger = Audio_PlayCommand(80, 0, 0);
    EXPECT_EQ(Effect(stinger), std::make_pair(3, gSoundData.D_800B41A8));
    EXPECT_EQ(Channels(stinger)[0]->volume_scale, 255);
    EXPECT_EQ(Channels(stinger)[0]->sweep_amount, 96);
    const s32 music = gSoundData.D_800FD608;
    EXPECT_NE(music, 0);
    EXPECT_EQ(Channels(music)[0]->IsFX, 0);
    // With this flag set, a second stinger leaves the music handle alone and the same music keeps
    // running.
    gSoundData.D_80077530 = 1;
    Audio_PlayCommand(80, 0, 0);
    EXPECT_EQ(gSoundData.D_800FD608, music) << "the music goes on";
    EXPECT_NE(Audio_QueueSetMonoOutputCommand(music), 0);
}

TEST_F(SoundEffects, TitleSoundPlaysOnTheTitleBankAndFadesTheMusic) {
    // The directory's word at offset 4 locates the music table; the difference between that
    // table's words at 12 and 4 is the size of the sample data the buffer must hold after the
    // bank.
    const u32 musicTable = Fakes::kSoundDirectoryRom + Fakes::GetBe32(mRom, Fakes::kSoundDirectoryRom + 4);
    const u32 sampleBytes = Fakes::GetBe32(mRom, musicTable + 12) - Fakes::GetBe32(mRom, musicTable + 4);
    // The interpreter reads whole 64-byte groups of samples, past a wave's end when the wave is not a multiple.
    std::vector<u8> bank(SOUND_MUSIC_BANK_BYTES + sampleBytes);
    Port::RegisterBuffer(bank.data(), bank.size());
    const s32 title = Audio_LoadWaveTablesAndMusic(bank.data());
    ASSERT_NE(title, 0);
    // The same request returns 0 when the title's bank is not loaded.
    const s32 sound = Audio_PlaySystemSound(15);
    EXPECT_EQ(Channels(sound)[0]->sample_bank, reinterpret_cast<SoundBank*>(bank.data()));
    EXPECT_EQ(Channels(title)[0]->duration, 40);
}

TEST_F(SoundEffects, VoiceClipBufferIsReadAgainOnlyAfterItsClipStopped) {
    static u8 clips[166] = {};
    clips[1] = 0x10;
    gSoundEffects.D_80077064[0].clips = clips;
    std::vector<s32> handles;
    // Six requests over five buffers make the last one reuse the first one's. No frame is rendered
    // in between, so the earlier clips are still fading when that happens.
    for (u32 request = 0; request < 6; request++) {
        gAnnouncer.D_80077534 = 0;
        handles.push_back(Announcer_CallMove(request % 2, 1, 1, 0));
        ASSERT_NE(handles.back(), 0) << request;
    }
    EXPECT_EQ(Effect(handles[5]).second, Effect(handles[0]).second) << "five buffers in turn";
    // Reusing the buffer forces the first clip's fade to 0, so it is gone after two frames, while
    // the third clip, whose buffer was not reused, is still fading.
    EXPECT_EQ(Channels(handles[0])[0]->duration, 0) << "its fade of 10 frames cut short";
    Render(2);
    EXPECT_EQ(Audio_QueueSetMonoOutputCommand(handles[0]), 0);
    EXPECT_NE(Audio_QueueSetMonoOutputCommand(handles[2]), 0) << "still fading";
}

} // namespace
