/*
 * Plays waves of constant level through the synthesizer and compares the samples, command lists
 * and voice state with values worked out by hand. Typically a test opens the synthesizer, sets a
 * script that allocates and starts a voice when the handler is called, then asks for frames; the
 * fixture writes the command list, runs it and returns interleaved stereo samples. A 552-sample
 * frame is three sub-frames of 184, and voice changes take effect on those boundaries. The scripts
 * hold references to locals of their test, so frames must be made while those locals live; the
 * fixture clears the script before the next test.
 */
#include "SynthFixture.h"

#include "fakes/StderrCapture.h"

#include <algorithm>
#include <string>

namespace {

using namespace SynthTesting;

using Synthesizer = SynthTest;

// The samples of sub-frame k (184 stereo samples) of a frame.
std::vector<s16> SubFrame(const std::vector<s16>& frame, int k) {
    // Left and right alternate, so 184 stereo samples are 368 values: k = 1 covers values 368 to
    // 735. The frame must be long enough to hold sub-frame k, which for 552 samples means k from 0
    // to 2.
    return std::vector<s16>(frame.begin() + 2 * 184 * k, frame.begin() + 2 * 184 * (k + 1));
}

// An empty vector counts as silent too, so callers must pass samples that exist.
bool Silent(const std::vector<s16>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](s16 s) { return s == 0; });
}

size_t CountOps(const Acmd* list, s32 count, u32 op) {
    // The operation is the top byte of the command's first word. The mask drops that byte's
    // highest bit, so a command is counted whether or not the bit is set.
    return static_cast<size_t>(
        std::count_if(list, list + count, [op](const Acmd& cmd) { return ((cmd.w0 >> 24) & 0x7F) == op; }));
}

TEST_F(Synthesizer, FrameWithoutAClientWritesNothing) {
    Open(2);
    n_alSynDelete();
    // Starting at -1 shows that the call itself stores the 0, even though it returns the list
    // pointer unmoved.
    s32 count = -1;
    std::vector<s16> out(1104);
    EXPECT_EQ(n_alAudioFrame(mList.data(), &count, out.data(), 552), mList.data());
    EXPECT_EQ(count, 0);
}

TEST_F(Synthesizer, EachSubFrameEndsInOneInterleaveAndOneSave) {
    Open(2);
    const auto out = Frame(552);
    EXPECT_TRUE(Silent(out));
    EXPECT_EQ(CountOps(mList.data(), mLastCount, A_INTERLEAVE), 3u);
    EXPECT_EQ(CountOps(mList.data(), mLastCount, A_SAVEBUFF), 3u);
    // The returned end pointer and the stored count describe the same length. The fixture runs the
    // list by the count alone, so a mismatch would cut commands off or run stale ones.
    EXPECT_EQ(mLastEnd - mList.data(), mLastCount);
}

TEST_F(Synthesizer, PlayingVoiceBecomesStereoSamples) {
    Open(2);
    DcWave wave(200, 4096);
    N_ALVoice voice{};
    sScript = [&](int call) {
        if (call == 0) {
            ALVoiceConfig config = VoiceConfig(5);
            ASSERT_EQ(n_alSynAllocVoice(&voice, &config), 1);
            // The effect amount passed is 0, yet it still yields a gain of 0.5: the fixture fills
            // the whole gain table with 0x4000, so the index looked up makes no difference. The
            // 200 frames give 3200 samples, more than the 552 asked for.
            n_alSynStartVoiceParams(&voice, &wave.table, 1.0f, 0x7FFF, 64, 0, 0);
        }
    };
    const auto out = Frame();
    // Volume 1, pan and effect amounts 0.5 each: 1024 to the dry and 1024 to the wet pair, which the main bus adds.
    EXPECT_EQ(out, std::vector<s16>(1104, 2047));
}

TEST_F(Synthesizer, PanSendsTheVoiceToOneSide) {
    // A rising table replaces the fixture's flat one, so the index now matters: entry 0 is 0,
    // entry 64 is 16384 and entry 127 is 32512. With the flat table both sides would sound equally
    // loud.
    for (int i = 0; i < 128; i++) {
        gSynthesizer.D_80075D00[i] = static_cast<s16>(i * 256);
    }
    Open(2);
    DcWave wave(200, 8192);
    N_ALVoice voice{};
    sScript = [&](int call) {
        if (call == 0) {
            ALVoiceConfig config = VoiceConfig(5);
            n_alSynAllocVoice(&voice, &config);
            // Pan 0: the left gain is entry 0 of the table, the right entry 127.
            n_alSynStartVoiceParams(&voice, &wave.table, 1.0f, 0x7FFF, 0, 64, 0);
        }
    };
    const auto out = Frame();
    for (size_t i = 0; i < out.size(); i += 2) {
        // Even positions hold the left channel, which must be exactly 0; the odd ones beside them
        // hold the right.
        ASSERT_EQ(out[i], 0) << "at " << i;
        ASSERT_GT(out[i + 1], 0) << "at " << i;
    }
}

TEST_F(Synthesizer, VoiceStartedWithARampFadesInFromSilence) {
    Open(2);
    DcWave wave(300, 4096);
    N_ALVoice voice{};
    sScript = [&](int call) {
        if (call == 0) {
            ALVoiceConfig config = VoiceConfig(5);
            n_alSynAllocVoice(&voice, &config);
            n_alSynStartVoiceParams(&voice, &wave.table, 1.0f, 0x7FFF, 64, 0, 20000);
        }
    };
    const auto first = Frame();
    EXPECT_LT(first[0], 10);
    // Samples 100 and 400 of the left channel both lie within the ramp, so the later one must be
    // louder while still short of the full level 2047.
    EXPECT_LT(first[2 * 100], first[2 * 400]);
    EXPECT_LT(first[2 * 400], 2047);
    const auto second = Frame();
    EXPECT_EQ(second[2 * 551], 2047) << "the ramp of 20 ms (640 samples, 552 at whole sub-frames) has ended";
}

TEST_F(Synthesizer, SampleThatEndsIsFollowedBySilence) {
    Open(2);
    DcWave wave(4, 4096); // 64 samples
    N_ALVoice voice{};
    sScript = [&](int call) {
        if (call == 0) {
            ALVoiceConfig config = VoiceConfig(5);
            n_alSynAllocVoice(&voice, &config);
            n_alSynStartVoiceParams(&voice, &wave.table, 1.0f, 0x7FFF, 64, 0, 0);
        }
    };
    const auto out = Frame();
    // The wave's 64 samples are numbers 0 to 63, so 63 is the last at full level and 64 the first
    // silent one. The silence starts inside sub-frame 0, since a wave's end is not rounded to a
    // boundary as a stop is.
    EXPECT_EQ(out[2 * 63], 2047);
    EXPECT_EQ(out[2 * 64], 0);
    EXPECT_TRUE(Silent(SubFrame(out, 1)));
    EXPECT_TRUE(Silent(Frame()));
}

// The stop goes to the nearest boundary: 100 / 184 is 0.54 and rounds to 1, 260 / 184 is 1.41 and
// also rounds to 1, so both stop at sample 184. 368 / 184 is exactly 2 and leaves two sub-frames
// sounding.
struct TimingCase {
    const char* name;
    s32 firstCall;      // samples until the handler's second call in the frame
    int soundingFrames; // sub-frames of the frame that still sound
};

TEST_F(Synthesizer, ParametersApplyAtSubFrameBoundaries) {
    const TimingCase cases[] = {
        {"stop at the end of sub-frame 0 comes after it", 184, 1},
        {"stop rounded up to the end of sub-frame 0", 100, 1},
        {"stop rounded down to the start of sub-frame 1", 260, 1},
        {"stop at the end of sub-frame 1", 368, 2},
    };
    for (const TimingCase& c : cases) {
        // The cases share one test, so the fixture is rebuilt between them: the call counter must
        // return to 0 for the script to start its voice again.
        TearDown();
        SetUp();
        Open(2);
        DcWave wave(200, 4096);
        N_ALVoice voice{};
        // Must follow SetUp, which puts the interval back to 552. The handler reads it after the
        // script has run, so this value decides when the second call comes.
        sNextCall = c.firstCall;
        sScript = [&](int call) {
            ALVoiceConfig config = VoiceConfig(5);
            if (call == 0) {
                n_alSynAllocVoice(&voice, &config);
                n_alSynStartVoiceParams(&voice, &wave.table, 1.0f, 0x7FFF, 64, 0, 0);
            } else if (call == 1) {
                n_alSynStopVoice(&voice);
                // Moves the third call to 10000 samples later, far past the end of this frame.
                sNextCall = 10000;
            }
        };
        const auto out = Frame();
        for (int k = 0; k < 3; k++) {
            EXPECT_EQ(Silent(SubFrame(out, k)), k >= c.soundingFrames) << c.name << ", sub-frame " << k;
        }
    }
}

TEST_F(Synthesizer, StealingTakesTheLowestPriorityLastAmongEqualsAndNeverAHigherOne) {
    Open(3);
    N_ALVoice voices[4]{};
    const s16 priorities[3] = {5, 3, 3};
    for (int i = 0; i < 3; i++) {
        ALVoiceConfig config = VoiceConfig(priorities[i]);
        ASSERT_EQ(n_alSynAllocVoice(&voices[i], &config), 1);
    }
    // The physical voices are noted before any stealing, because a steal sets the old owner's
    // pointer to null.
    N_PVoice* lowLater = voices[1].pvoice;
    N_PVoice* lowEarlier = voices[2].pvoice;
    // Allocated voices are added at the head of the list: voice 2 comes before voice 1 in it.
    ALVoiceConfig tooLow = VoiceConfig(2);
    EXPECT_EQ(n_alSynAllocVoice(&voices[3], &tooLow), 0);
    EXPECT_EQ(voices[3].pvoice, nullptr);

    ALVoiceConfig equal = VoiceConfig(3);
    // Equal priority is enough to steal, while the request with priority 2 above was refused. The
    // voice of priority 5 is passed over in favour of the two with 3.
    ASSERT_EQ(n_alSynAllocVoice(&voices[3], &equal), 1);
    EXPECT_EQ(voices[3].pvoice, lowLater);
    EXPECT_EQ(voices[1].pvoice, nullptr);
    EXPECT_EQ(lowLater->offset, 512) << "being stolen";

    N_ALVoice next{};
    ASSERT_EQ(n_alSynAllocVoice(&next, &equal), 1);
    EXPECT_EQ(next.pvoice, lowEarlier) << "a voice being stolen is not stolen again";
}

TEST_F(Synthesizer, StolenVoiceFadesAndStopsBeforeTheNewOwnerStarts) {
    Open(1);
    DcWave wave(400, 4096);
    N_ALVoice first{};
    N_ALVoice second{};
    sScript = [&](int call) {
        if (call == 0) {
            ALVoiceConfig config = VoiceConfig(1);
            n_alSynAllocVoice(&first, &config);
            n_alSynStartVoiceParams(&first, &wave.table, 1.0f, 0x7FFF, 64, 0, 0);
        } else if (call == 1) {
            ALVoiceConfig config = VoiceConfig(5);
            ASSERT_EQ(n_alSynAllocVoice(&second, &config), 1);
            // The start is requested in the same call as the steal but has to wait for the old
            // sound to go: 552 + 512 = 1064 is 5.8 sub-frames, which rounds to 6 x 184 = 1104, the
            // first sample of the third frame.
            n_alSynStartVoiceParams(&second, &wave.table, 1.0f, 0x7FFF, 64, 0, 0);
        }
    };
    Frame();
    // Steal at 552: a 448-sample fade from 552, the stop at 1064 (sub-frame boundary 1104), then the new start.
    const auto out = Frame();
    EXPECT_LT(out[2 * 300], out[2 * 0]) << "fading";
    EXPECT_EQ(out[2 * 551], 0) << "stopped; the new sound starts at 1104";
    const auto after = Frame();
    EXPECT_EQ(after[0], 2047);
}

TEST_F(Synthesizer, PitchAboveTheTopRatioIsPlayedAtIt) {
    // 1.99998 lies above 1.99996 but below 2: it too plays at the top ratio, not cut down to 65535 / 32768.
    Open(2);
    DcWave wave(400, 4096);
    N_ALVoice voices[2]{};
    const f32 pitches[2] = {2.5f, 1.99998f};
    sScript = [&](int call) {
        if (call == 0) {
            for (int v = 0; v < 2; v++) {
                // The unity flag is 0 here, unlike in the other tests, so that the voice is
                // resampled and its pitch counts.
                ALVoiceConfig config = VoiceConfig(5, 0);
                n_alSynAllocVoice(&voices[v], &config);
                n_alSynStartVoiceParams(&voices[v], &wave.table, pitches[v], 0x7FFF, 64, 0, 0);
            }
        }
    };
    Frame();
    for (const N_ALVoice& voice : voices) {
        ASSERT_NE(voice.pvoice, nullptr);
        // This is 65534 / 32768. Plain conversion of 1.99998 would give 65535 instead, so the
        // second voice shows that the limit applies below 2 as well.
        EXPECT_EQ(voice.pvoice->rs_ratio, 1.99993896484375f);
    }
    int found = 0;
    for (s32 i = 0; i < mLastCount; i++) {
        if (((mList[i].w0 >> 24) & 0x7F) == A_RESAMPLE) {
            // The command carries the ratio as 16 bits starting at bit 14 of its second word, in
            // units of 1 / 32768.
            EXPECT_EQ((mList[i].w1 >> 14) & 0xFFFF, 65534u);
            found++;
        }
    }
    // Without this count the loop would also pass on a list that holds no resample command.
    EXPECT_GE(found, 2);
}

TEST_F(Synthesizer, AdpcmWaveLengthIsCutToWholeFrames) {
    Open(1);
    DcWave wave(10, 4096);
    // A frame takes 9 bytes, so 95 bytes hold 10 whole frames and 5 bytes over; the length becomes
    // 90. The result is written back into the caller's own table.
    wave.table.len = 95;
    N_ALVoice voice{};
    ALVoiceConfig config = VoiceConfig(5);
    n_alSynAllocVoice(&voice, &config);
    n_alLoadParam(voice.pvoice, AL_FILTER_SET_WAVETABLE, &wave.table);
    EXPECT_EQ(wave.table.len, 90);
}

// A loop from sample 32 to `end` that never ends, over a wave of constant level 4096: the decoder's state at the loop
// start is the 16 samples of the frame that holds it.
ALADPCMloop EndlessLoopOfLevel4096(u32 end) {
    ALADPCMloop loop{};
    // Sample 32 is the first of the third frame, as a frame decodes to 16 samples.
    loop.start = 32;
    loop.end = end;
    loop.count = 0xFFFFFFFF;
    for (s16& sample : loop.state) {
        sample = 4096;
    }
    return loop;
}

TEST_F(Synthesizer, LoopedWavePlaysOnPastItsEnd) {
    Open(1);
    DcWave wave(8, 4096); // 128 samples
    ALADPCMloop loop = EndlessLoopOfLevel4096(128);
    wave.table.waveInfo.adpcmWave.loop = &loop;
    N_ALVoice voice{};
    sScript = [&](int call) {
        if (call == 0) {
            ALVoiceConfig config = VoiceConfig(5);
            n_alSynAllocVoice(&voice, &config);
            n_alSynStartVoiceParams(&voice, &wave.table, 1.0f, 0x7FFF, 64, 0, 0);
        }
    };
    // The loop is 96 samples long, so over these two frames the jump back comes at samples 128,
    // 224 and so on up to 1088. A wrong state or a gap at one of them would break the constant
    // level.
    EXPECT_EQ(Frame(), std::vector<s16>(1104, 2047));
    EXPECT_EQ(Frame(), std::vector<s16>(1104, 2047));
}

struct WaveEndCase {
    const char* name;
    int frames;
    bool looped;
};

// Waves whose last byte is the last readable byte of host memory, as a wave at the end of a bank held in memory.
class WaveAtTheEndOfItsMemory : public SynthTest, public ::testing::WithParamInterface<WaveEndCase> {};

TEST_P(WaveAtTheEndOfItsMemory, IsReadNoFurtherAndSoundsToItsLastSample) {
    const WaveEndCase& c = GetParam();
    Open(1);
    // The guarded wave ends right before an inaccessible page, so a read even one byte too far
    // faults instead of passing unnoticed.
    DcWave wave(c.frames, 4096, true);
    ALADPCMloop loop = EndlessLoopOfLevel4096(static_cast<u32>(16 * c.frames));
    if (c.looped) {
        wave.table.waveInfo.adpcmWave.loop = &loop;
    }
    N_ALVoice voice{};
    sScript = [&](int call) {
        if (call == 0) {
            ALVoiceConfig config = VoiceConfig(5);
            n_alSynAllocVoice(&voice, &config);
            n_alSynStartVoiceParams(&voice, &wave.table, 1.0f, 0x7FFF, 64, 0, 0);
        }
    };
    std::vector<s16> heard = Frame();
    const std::vector<s16> second = Frame();
    heard.insert(heard.end(), second.begin(), second.end());
    // Counted in values, not samples: 5 frames are 80 samples, or 160 values over both channels.
    // The longest wave without a loop has 640 samples, so two frames of 552 show its end.
    const size_t sounding = c.looped ? heard.size() : 2 * 16 * static_cast<size_t>(c.frames);
    std::vector<s16> expected(heard.size(), 0);
    std::fill_n(expected.begin(), sounding, s16{2047});
    EXPECT_EQ(heard, expected);
}

// The lengths place the end in different spots: 5 frames end at sample 80, 15 at 240 and 40 at
// 640. Eight frames are 72 bytes, a multiple of 8, while 13 frames are 117 bytes and end on an odd
// count.
INSTANTIATE_TEST_SUITE_P(Synthesizer, WaveAtTheEndOfItsMemory,
                         ::testing::Values(WaveEndCase{"EndingInTheFirstSubFrame", 5, false},
                                           WaveEndCase{"OfAWholeNumberOfEightByteGroups", 8, false},
                                           WaveEndCase{"EndingInTheSecondSubFrame", 15, false},
                                           WaveEndCase{"EndingInTheSecondFrame", 40, false},
                                           WaveEndCase{"LoopedToItsEnd", 8, true},
                                           WaveEndCase{"LoopedToAnOddEnd", 13, true}),
                         [](const ::testing::TestParamInfo<WaveEndCase>& test) {
                             return std::string(test.param.name);
                         });

TEST_F(Synthesizer, CryRingIsReadAcrossBothChannelsWhileTheMixIsOn) {
    Open(1);
    for (int i = 0; i < TOBIK_CRY_RING; i++) {
        // Only the first 184 entries sound, as many as one sub-frame reads. Each goes to left and
        // right alike, giving 368 equal values, and sub-frame 1 then reads zeros.
        D_800B41EC[i] = static_cast<s16>(i < 184 ? 1000 : 0);
    }
    gAudioManager.D_800B3CE0 = 1;
    const auto out = Frame(552);
    EXPECT_EQ(SubFrame(out, 0), std::vector<s16>(368, 999));
    EXPECT_TRUE(Silent(SubFrame(out, 1)));
    EXPECT_EQ(gTobikAudioRender.D_800FDED0, 552);
}

TEST_F(Synthesizer, CryRingPositionCyclesEvery16SubFrames) {
    Open(1);
    gAudioManager.D_800B3CE0 = 1;
    std::vector<s32> positions;
    for (int i = 0; i < 17; i++) {
        Frame(184);
        positions.push_back(gTobikAudioRender.D_800FDED0);
    }
    std::vector<s32> expected;
    for (int i = 1; i <= 17; i++) {
        // The position wraps at 16 x 184 = 2944: the 16th frame leaves it at 0 and the 17th at
        // 184.
        expected.push_back(i * 184 % 2944);
    }
    EXPECT_EQ(positions, expected);
    EXPECT_EQ(positions[15], 0);
}

TEST_F(Synthesizer, EffectEchoesTheWetSignalTwoSubFramesLater) {
    // One section whose output tap lies 368 samples behind its input, fed back at full gain; a delay line of 1500
    // samples, so that its transfers wrap around its end.
    static s32 params[2 + 8] = {1, 1500, 0, 368, 0, 0, 0x7FFF, 0, 0, 0};
    Open(2, 64, AL_FX_CUSTOM, params);
    // 800 frames are 12800 samples, more than the 11 frames played, so the sound ends through the
    // stop and not because the wave runs out.
    DcWave wave(800, 4096);
    N_ALVoice voice{};
    sScript = [&](int call) {
        if (call == 0) {
            ALVoiceConfig config = VoiceConfig(5);
            n_alSynAllocVoice(&voice, &config);
            n_alSynStartVoiceParams(&voice, &wave.table, 1.0f, 0x7FFF, 64, 64, 0);
        } else if (call == 10) {
            n_alSynStopVoice(&voice);
        }
    };
    const auto first = Frame();
    EXPECT_EQ(SubFrame(first, 0), std::vector<s16>(368, 1024)) << "the dry part alone until the echo arrives";
    // Sample 400 lies past the 368-sample delay, so the first echo has joined the dry part.
    EXPECT_GT(first[2 * 400], 1024);
    std::vector<s16> last;
    for (int i = 1; i < 10; i++) {
        last = Frame();
    }
    const s16 steady = last[2 * 551];
    EXPECT_EQ(last, std::vector<s16>(1104, steady)) << "after wrapping around the line several times";
    const auto tail = Frame();
    const s16 echo = tail[0];
    EXPECT_GT(echo, 0);
    EXPECT_EQ(steady, 1024 + echo);
    EXPECT_EQ(SubFrame(tail, 0), std::vector<s16>(368, echo));
    EXPECT_EQ(SubFrame(tail, 1), std::vector<s16>(368, echo));
    // At the stop the dry part ends at once, but the line still holds 368 samples of earlier
    // sound, two sub-frames; after them nothing is left.
    EXPECT_TRUE(Silent(SubFrame(tail, 2)));
}

TEST_F(Synthesizer, HeapTooSmallForTheVoicesLeavesFewerVoices) {
    Fakes::StderrCapture err;
    Open(8, 16, AL_FX_NONE, nullptr, 1024);
    EXPECT_LT(gSynthesizer.n_syn->numPVoices, 8);
    EXPECT_TRUE(err.Contains("[audio] audio heap full"));
    N_ALVoice voices[8]{};
    // The bound is the number of voices actually built, which is below 8, so the last element of
    // the array stays free for the refused request.
    for (s32 i = 0; i < gSynthesizer.n_syn->numPVoices; i++) {
        ALVoiceConfig config = VoiceConfig(5);
        EXPECT_EQ(n_alSynAllocVoice(&voices[i], &config), 1);
    }
    // Every voice that was built is taken; one of lower priority can steal none.
    ALVoiceConfig low = VoiceConfig(0);
    EXPECT_EQ(n_alSynAllocVoice(&voices[7], &low), 0);
    Frame();
}

TEST_F(Synthesizer, HeapWithoutRoomForTheBusesMakesSilentEmptyFrames) {
    Fakes::StderrCapture err;
    Open(4, 16, AL_FX_NONE, nullptr, 32);
    // Calls the synthesizer directly because the fixture's frame helper starts its count at 0,
    // which would hide a call that stored nothing.
    s32 count = -1;
    std::vector<s16> out(1104);
    n_alAudioFrame(mList.data(), &count, out.data(), 552);
    EXPECT_EQ(count, 0);
}

} // namespace
