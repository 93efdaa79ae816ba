/*
 * Compares the command lists that the synthesis code builds, word by word, with lists written out
 * by hand. The fixture adds a command buffer filled with marker values and helpers that build a
 * sample in memory, describe a note playing it and return what AudioSynth_ProcessSample emitted.
 * Some tests render a whole output buffer through AudioSynth_Update, others a single note or the
 * reverb ring. Note 0 keeps its synthesis state between calls, so a second Process in the same
 * test continues the note. No command is executed: a change in buffer layout or command order
 * shows up as a different word.
 */
#include "SequenceEngineFixture.h"

#include "game/handheld/sequence/audio_engine_synthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace SequenceEngineTesting;

namespace {

using SynthWords = std::vector<std::pair<u32, u32>>;

// Turns the commands into pairs so that whole lists can be compared with one EXPECT_EQ.
SynthWords WordsOf(const AudioCmd* cmd, s32 count) {
    SynthWords words;
    for (s32 i = 0; i < count; i++) {
        words.emplace_back(cmd[i].w0, cmd[i].w1);
    }
    return words;
}

// The command lists of one output buffer and of single notes, word by word.
class SequenceSynthesis : public SequenceEngine {
protected:
    void SetUp() override {
        SequenceEngine::SetUp();
        // The marker words make a write behind the last allowed command visible; the test of a
        // full list relies on them.
        mList.assign(static_cast<size_t>(E().params.commandCapacity), AudioCmd{0xDEAD, 0xBEEF});
    }

    // An 8-bit sample of `frames` frames in memory, not looping, with its sound record; returns the sound.
    u32 MemorySample(u32 frames) {
        // One block holds it all: the sound record at 0, the sample header at 8, the loop at 0x18
        // and the data at 0x60. Zeroed memory matters, since it leaves the remaining loop fields
        // at 0 and the data silent. 0x3F800000 is 1.0f, and at one byte a frame the size equals
        // the frame count.
        auto* block = static_cast<u8*>(AudioHeap_AllocZeroed(&E().miscPool, 0x60 + frames));
        const u32 base = Addr(block);
        AudioEngine::WriteU32(base, base + 8);
        AudioEngine::WriteU32(base + 4, 0x3F800000);
        AudioSampleHeader sample{};
        sample.codec = AUDIO_CODEC_S8;
        sample.medium = AUDIO_MEDIUM_RAM;
        sample.size = frames;
        sample.sampleAddr = base + 0x60;
        sample.loop = base + 0x18;
        sample.isRelocated = 1;
        AudioEngine::WriteSample(base + 8, sample);
        AudioEngine::WriteU32(base + 0x18 + 4, frames);
        mSampleData = base + 0x60;
        return base;
    }

    // Describes a note that has just started. A rate of 0x8000 is 1.0, and the two volumes differ
    // so that left and right cannot be mixed up unnoticed.
    NoteSampleState Copy(u32 sound, u16 rate) {
        NoteSampleState copy{};
        copy.flags = SAMPLE_STATE_ENABLED | SAMPLE_STATE_NEEDS_INIT;
        copy.tunedSample = sound;
        copy.resamplingRateFixedPoint = rate;
        copy.targetVolLeft = 0x100;
        copy.targetVolRight = 0x200;
        return copy;
    }

    SynthWords Process(NoteSampleState& copy, s32 frames) {
        Note& note = TheAudioVoices().notes[0];
        // The synthesis code checks its room against commandEnd, which has to be set by hand when
        // AudioSynth_Update is not the caller.
        E().commandEnd = mList.data() + mList.size();
        AudioCmd* end = AudioSynth_ProcessSample(0, &copy, &note.synthesisState, gAudioEngineOutput.aiBuffers[0],
                                                 frames, mList.data(), 0);
        return WordsOf(mList.data(), static_cast<s32>(end - mList.data()));
    }

    u32 State(const s16* state) { return AudioEngine_CommandAddress(state); }

    std::vector<AudioCmd> mList;
    u32 mSampleData = 0;
};

TEST_F(SequenceSynthesis, AnOutputBufferWithoutNotesClearsInterleavesAndSavesEachUpdate) {
    s32 count = -1;
    AudioSynth_Update(mList.data(), &count, gAudioEngineOutput.aiBuffers[0], 544);
    // 544 frames in three updates: 176, then 184 (368 / 2 reaches the largest), then the rest.
    const SynthWords golden = {
        {0x02000940, 0x340}, {0x0D1603C0, 0x09400AE0}, {0x152C03C0, 0x7F000000},
        {0x02000940, 0x340}, {0x0D1703C0, 0x09400AE0}, {0x152E03C0, 0x7F0002C0},
        {0x02000940, 0x340}, {0x0D1703C0, 0x09400AE0}, {0x152E03C0, 0x7F0005A0},
    };
    EXPECT_EQ(WordsOf(mList.data(), count), golden);
}

TEST_F(SequenceSynthesis, OneUpdateRendersTheWholeBuffer) {
    mSpec.frequency = 8000; // 144 frames a buffer: one update
    AudioLoad_Init();
    ASSERT_EQ(E().params.updateCount, 1);
    s32 count = -1;
    AudioSynth_Update(mList.data(), &count, gAudioEngineOutput.aiBuffers[1], 150);
    // The length fields drop remainders: 150 / 8 gives 0x12 and 150 * 4 / 16 gives 0x25. The 4032
    // is the offset of output buffer 1.
    const SynthWords golden = {{0x02000940, 0x340}, {0x0D1203C0, 0x09400AE0}, {0x152503C0, 0x7F000000 + 4032}};
    EXPECT_EQ(WordsOf(mList.data(), count), golden);
}

TEST_F(SequenceSynthesis, TheReverbRingWrapsAPassThatRunsPastItsEnd) {
    static const ReverbSettings settings = {1, 4, 0x3000, 0x2000, 0, 0, -1, 0, 0, 0};
    mSpec.numReverbs = 1;
    mSpec.reverbSettings = &settings;
    AudioLoad_Init();
    SynthesisReverb& reverb = E().reverb;
    ASSERT_EQ(reverb.windowSize, 256);
    ASSERT_NE(reverb.leftRingBuf, nullptr);
    reverb.nextRingBufPos = 200;
    AudioSynth_InitNextRingBuf(176, 0, 0);
    const AudioReverbItem& item = reverb.items[reverb.curFrame][0];
    EXPECT_EQ(item.startPos, 200);
    // From position 200 only 56 frames are left in the ring of 256, so the other 120 go to its
    // start. Lengths are in bytes, two a frame.
    EXPECT_EQ(item.lengthA, 56 * 2);
    EXPECT_EQ(item.lengthB, 120 * 2);
    EXPECT_EQ(reverb.nextRingBufPos, 120);
    reverb.nextRingBufPos = 80;
    AudioSynth_InitNextRingBuf(176, 1, 0);
    const AudioReverbItem& exact = reverb.items[reverb.curFrame][1];
    EXPECT_EQ(exact.lengthA, 176 * 2) << "a pass that ends at the ring's end is whole";
    EXPECT_EQ(exact.lengthB, 0);
    // The position rests at 256 instead of wrapping to 0 at once: 80 + 176 reaches the end without
    // passing it.
    EXPECT_EQ(reverb.nextRingBufPos, 256);

    mList.assign(mList.size(), AudioCmd{});
    E().commandEnd = mList.data() + mList.size();
    AudioCmd* end = AudioSynth_LoadReverbSamples(mList.data(), 176, 0, 0);
    const u32 left = AudioEngine_CommandAddress(reverb.leftRingBuf);
    const u32 right = AudioEngine_CommandAddress(reverb.rightRingBuf);
    // The first two loads fetch 0x70 bytes, the 56 frames from byte 400 of each channel; the next
    // two put 0xF0 bytes from the ring's start directly behind them, at 0xC80 + 0x70 and 0xE20 +
    // 0x70. The last two mix 0x340 bytes, both channels at once.
    const SynthWords golden = {
        {0x14070C80, left + 400}, {0x14070E20, right + 400}, {0x140F0CF0, left},
        {0x140F0E90, right},      {0x0C342000, 0x0C800940},  {0x0C34B000, 0x0C800C80},
    };
    EXPECT_EQ(WordsOf(mList.data(), static_cast<s32>(end - mList.data())), golden);
}

TEST_F(SequenceSynthesis, AStartingNoteLoadsDecodesResamplesAndMixes) {
    const u32 sound = MemorySample(1000);
    NoteSampleState copy = Copy(sound, 0x8000);
    const NoteSynthesisState& synth = TheAudioVoices().notes[0].synthesisState;
    const u32 decodeState = State(synth.synthesisBuffers->adpcmdecState);
    const u32 resampleState = State(synth.synthesisBuffers->finalResampleState);
    // 176 frames at rate 1: eleven blocks after the skipped first, 207 bytes loaded below 0x940.
    const SynthWords golden = {
        {0x140C0880, mSampleData},   {0x08000880, 0x05800160}, {0x17010000, decodeState}, {0x080005A0, 0x03C00160},
        {0x05018000, resampleState}, {0x12000000, 0x00BA0174}, {0x16000000, 0x00000000},  {0x133CB000, 0x94AEC8E2},
    };
    EXPECT_EQ(Process(copy, 176), golden);
    EXPECT_EQ(synth.samplePosInt, 176);
    EXPECT_EQ(synth.curVolLeft, 186 * 22);

    // The second pass reads on from frame 176, and its decode and resample words lose the start
    // flag; keeping it would discard the saved state and break the sound between updates.
    const SynthWords next = Process(copy, 176);
    ASSERT_GE(next.size(), 5u);
    EXPECT_EQ(next[0], (std::pair<u32, u32>{0x140C0880, mSampleData + 176})) << "the next blocks";
    EXPECT_EQ(next[2], (std::pair<u32, u32>{0x17000000, decodeState})) << "a continued decode";
    EXPECT_EQ(next[4], (std::pair<u32, u32>{0x05008000, resampleState}));
}

// 176 output frames at a rate that needs 177 decoded ones: in a two-part note the first part decodes 176 and the
// second 178, each kept every second frame after the part before it.
TEST_F(SequenceSynthesis, ATwoPartNoteOfAnOddFrameCountDecodesOneLessThenOneMore) {
    NoteSampleState copy = Copy(MemorySample(1000), 0x80BB);
    copy.Set(SAMPLE_STATE_TWO_PARTS, true);
    SynthWords halves;
    for (const auto& word : Process(copy, 176)) {
        // Only the halving commands, 0x11 in the top byte, matter here. The mask keeps the
        // destination and drops the source address.
        if (word.first >> 24 == 0x11) {
            halves.emplace_back(word.first, word.second & 0xFFFF);
        }
    }
    // 176 / 2 is 88 frames, 0x58; 178 / 2 is 89, rounded up to 96 or 0x60. The second part starts
    // 88 * 2 = 176 bytes after the first, and together they give the 177 frames needed.
    const SynthWords golden = {{0x11000058, 0x3E0}, {0x11000060, 0x3E0 + 176}};
    EXPECT_EQ(halves, golden);
}

TEST_F(SequenceSynthesis, ASampleThatEndsClearsTheRestAndFinishesItsNote) {
    const u32 sound = MemorySample(100);
    NoteSampleState copy = Copy(sound, 0x8000);
    const SynthWords words = Process(copy, 176);
    ASSERT_GE(words.size(), 4u);
    EXPECT_EQ(words[0], (std::pair<u32, u32>{0x140808C0, mSampleData}));
    EXPECT_EQ(words[1], (std::pair<u32, u32>{0x080008C0, 0x058000C8}));
    // 100 frames decode to 200 bytes from 0x5A0, so the silence starts at 0x668 and fills 76 * 2 =
    // 152 bytes.
    EXPECT_EQ(words[3], (std::pair<u32, u32>{0x02000668, 152})) << "76 frames of silence after the end";
    EXPECT_TRUE(copy.Has(SAMPLE_STATE_FINISHED));
    // The flag has to reach the note's own state as well as the copy passed in, because the copy
    // only serves this update.
    EXPECT_TRUE(TheAudioVoices().notes[0].sampleState.Has(SAMPLE_STATE_FINISHED));
}

TEST_F(SequenceSynthesis, ANoteAtRateZeroIsSilentButKeepsItsEnvelope) {
    NoteSampleState copy = Copy(MemorySample(1000), 0);
    const SynthWords words = Process(copy, 176);
    ASSERT_EQ(words.size(), 4u);
    // With no rate there is nothing to load or decode; 176 * 2 bytes are cleared in place of the
    // resampled sound, and the volume ramp still runs.
    EXPECT_EQ(words[0], (std::pair<u32, u32>{0x020003C0, 352}));
    EXPECT_EQ(words[1].first, 0x12000000u);
    EXPECT_EQ(words[3].first, 0x133CB000u);
}

TEST_F(SequenceSynthesis, ANotesGainIsAtLeastSixteen) {
    for (const u8 gain : {3, 40}) {
        NoteSampleState copy = Copy(MemorySample(1000), 0x8000);
        copy.gain = gain;
        // The command is searched for, not expected at a fixed index, so that only its gain byte
        // and length are tested: 3 is raised to 16, while 40 passes unchanged.
        const SynthWords words = Process(copy, 176);
        const u32 expected = 0x18000000u + (std::max<u32>(gain, 16) << 16) + 352 + 32;
        EXPECT_NE(std::find(words.begin(), words.end(), std::pair<u32, u32>{expected, 0x03C00000}), words.end())
            << "gain " << int{gain};
    }
}

TEST_F(SequenceSynthesis, AFullListDropsCommandsInsteadOfWritingPastItsEnd) {
    // The same buffer takes 9 commands when there is room, so 4 are written and 5 are counted as
    // dropped. The list itself keeps its full size, which makes slot 4 readable for the marker
    // check.
    E().params.commandCapacity = 4;
    s32 count = -1;
    AudioSynth_Update(mList.data(), &count, gAudioEngineOutput.aiBuffers[0], 544);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(E().droppedCommands, 5);
    EXPECT_EQ(mList[4].w0, 0xDEADu);
}

} // namespace
