/*
 * Runs the audio manager one frame at a time by calling __amHandleFrame directly, and checks frame
 * lengths, command lists, sample fetches and the course of a cry. Tests that need a running
 * manager call Create inside RunGame, step frames there and collect results in outer variables,
 * which are mostly checked once the game code has returned. The state under test is the global
 * gAudioManager, reset around each test. Tests of plain settings skip Create and write its fields
 * by hand.
 */
#include "CryBankBuilder.h"

#include "fakes/GameStorageFixture.h"

#include "AudioReset.h"
#include "game/audio/audio_manager.h"
#include "game/audio/audio_sound_data.h"
#include "game/audio/synth/n_libaudio.h"
#include "port/audio/acmd.h"
#include "port/audio/audio_out.h"
#include "port/os/os_clock.h"

#include <vector>

namespace {

// The audio manager on the OS emulation with a synthetic ROM; host sound stays off.
class AudioManager : public StorageTesting::StorageTest {
protected:
    void SetUp() override {
        StorageTest::SetUp();
        Env("PORT_SOUND", "0");
        LoadRom();
        ResetAudioModules();
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp: the audio state goes before the storage and
        // ROM beneath it.
        ResetAudioModules();
        StorageTest::TearDown();
    }

    // The manager as the player's start-up builds it, with `buffers` DMA buffers of 1280 bytes.
    void Create(u32 buffers = 48, s32 heapBytes = 1 << 19, u32 rate = 32006, s32 retraceHz = 60) {
        // The 16 extra bytes leave room in case the heap moves its start up to an aligned address.
        // A second Create in one test must follow ResetAudioModules, because this line wipes the
        // memory the earlier manager was built in.
        mHeapBytes.assign(static_cast<size_t>(heapBytes) + 16, 0);
        alHeapInit(&mHeap, mHeapBytes.data(), heapBytes);
        mSyn = {};
        mSyn.maxVVoices = 4;
        mSyn.maxPVoices = 4;
        mSyn.maxUpdates = 64;
        mSyn.heap = &mHeap;
        mAm = {rate, 1, 1024};
        amCreateAudioMgr(&mSyn, &mAm, buffers, 1280, retraceHz);
    }

    // The ROM byte the synthetic image holds at `at`.
    u8 RomByte(size_t at) const { return mRom[at]; }

    // Members rather than locals of Create, because the manager and synthesizer go on using the
    // heap in the frames that follow.
    std::vector<u8> mHeapBytes;
    ALHeap mHeap{};
    ALSynConfig mSyn{};
    amConfig mAm{};
};

struct SizeCase {
    u32 rate;
    s32 hz;
    s32 min;
    s32 full;
    s32 max;
};

TEST_F(AudioManager, FrameSizesAreWholeSubFramesAroundTheRetraceShare) {
    // 32006 / 60 is about 533 samples, which goes up to 552, three sub-frames of 184; the short
    // frame is one sub-frame less, 368, and the largest is 288 above the full one. At 50 Hz the
    // share is about 640 and goes up to 736. The row at 22047 expects the same sizes as 32006 at
    // 60 Hz.
    const SizeCase cases[] = {{32006, 60, 368, 552, 840}, {32006, 50, 552, 736, 1024}, {22047, 60, 368, 552, 840}};
    for (const SizeCase& c : cases) {
        ResetAudioModules();
        Create(48, 1 << 19, c.rate, c.hz);
        EXPECT_EQ(gAudioManager.minFrameSize, c.min) << c.rate << " Hz at " << c.hz;
        EXPECT_EQ(gAudioManager.frameSize, c.full) << c.rate << " Hz at " << c.hz;
        EXPECT_EQ(gAudioManager.maxFrameSize, c.max) << c.rate << " Hz at " << c.hz;
    }
}

TEST_F(AudioManager, ShortFrameWhenTheQueueHoldsAFrameAndNeverTwoInARow) {
    std::vector<int> lengths;
    std::vector<u32> queued;
    RunGame([&] {
        Create();
        osAiSetFrequency(32000);
        OSTask task{};
        for (int i = 0; i < 5; i++) {
            __amHandleFrame(&task);
            // Read right after the call, since the next frame replaces lastInfo.
            lengths.push_back(gAudioManager.lastInfo->frameSamples);
            queued.push_back(port_osAiGetLength());
        }
    });
    // No retrace passes: the interface drains nothing. The first frame hands nothing over, the second 552 samples.
    EXPECT_EQ(lengths, (std::vector<int>{552, 552, 368, 552, 368}));
    // A sample is two 16-bit channels, 4 bytes, so the queue holds 2208 bytes. That makes the
    // third frame short; the fourth is full again although the queue has not drained, because a
    // short one came just before.
    EXPECT_EQ(queued[1], 552u * 4);
}

TEST_F(AudioManager, AFrameIsShortFromAQueueOf1828Bytes) {
    // An ASSERT inside the lambda leaves only the lambda. The 0 then remains and makes the final
    // comparison fail as well.
    int length = 0;
    RunGame([&] {
        Create();
        osAiSetFrequency(32000);
        std::vector<s16> samples(6104 / 2);
        // Two retraces at 32006 Hz drain 4276 bytes, leaving 1828.
        ASSERT_EQ(port_osAiSetNextBuffer(samples.data(), 6104), 0);
        // Moves the emulated clock on by two retraces without waiting for real time.
        Port::Os::gTick.fetch_add(2);
        ASSERT_EQ(port_osAiGetLength(), 1828u);
        gAudioManager.minOnlyOne = 1;
        OSTask task{};
        __amHandleFrame(&task);
        ASSERT_NE(gAudioManager.lastInfo, nullptr);
        length = gAudioManager.lastInfo->frameSamples;
    });
    EXPECT_EQ(length, 368);
}

TEST_F(AudioManager, TaskCarriesTheFramesListAndNothingWhileOutputIsOff) {
    std::vector<u32> sizes;
    std::vector<const void*> lists;
    RunGame([&] {
        Create();
        ALPlayer player{};
        // The handler returns the time until its next call in microseconds, so it is due about
        // once per frame of 552 samples.
        player.handler = [](void*) -> s32 { return 17250; };
        n_alSynAddPlayer(&player);
        OSTask task{};
        for (int i = 0; i < 4; i++) {
            if (i == 2) {
                // Set from the third frame on: the first two tasks show real lists, the last two
                // must be empty.
                gAudioManager.D_80075E0C = 1;
            }
            __amHandleFrame(&task);
            EXPECT_EQ(task.t.type, static_cast<u32>(M_AUDTASK));
            sizes.push_back(task.t.data_size);
            lists.push_back(task.t.data_ptr);
        }
        // The player is a local object, so the synthesizer that links to it is shut down before
        // the object goes away.
        n_alSynDelete();
    });
    EXPECT_GT(sizes[0], 0u);
    EXPECT_EQ(sizes[0] % sizeof(Acmd), 0u);
    EXPECT_EQ(sizes[2], 0u);
    EXPECT_EQ(sizes[3], 0u);
    EXPECT_NE(lists[0], lists[1]) << "two lists, used in turn";
    // The lists keep taking turns while output is off, so the third frame is back on the first
    // list.
    EXPECT_EQ(lists[0], lists[2]);
}

TEST_F(AudioManager, SampleFetchesAreServedFromTheCacheForTwoFrames) {
    std::vector<bool> same;
    s32 reads = -1;
    std::vector<bool> correct;
    RunGame([&] {
        Create();
        void* state = nullptr;
        ALDMAproc dma = __amDmaNew(&state);
        // Checks each byte against the ROM image and returns the pointer, so that a test can tell
        // a hit in the cache from a new buffer.
        auto fetch = [&](u32 addr, s32 len) {
            const auto* p = reinterpret_cast<const u8*>(dma(addr, len, state));
            bool ok = true;
            for (s32 i = 0; i < len; i++) {
                ok = ok && p[i] == RomByte(addr + static_cast<u32>(i));
            }
            correct.push_back(ok);
            return p;
        };
        const u8* first = fetch(0x1000, 100);
        same.push_back(fetch(0x1010, 100) == first + 0x10); // inside the window
        same.push_back(fetch(0x1001, 8) == first + 1);      // odd address
        // A window is 1280 bytes. This fetch ends at 1200 + 100 = 1300, past the end, so it cannot
        // be served from the first buffer even though it starts inside it.
        const u8* straddle = fetch(0x1000 + 1200, 100);     // passes the window's end: a new buffer at the address
        same.push_back(straddle != first + 1200);
        OSTask task{};
        __amHandleFrame(&task); // frame 1: used in frame 0, kept
        same.push_back(fetch(0x1020, 16) == first + 0x20);
        __amHandleFrame(&task);
        __amHandleFrame(&task); // frame 3: last used in frame 1, two frames back
        __amHandleFrame(&task); // cleared in frame 3: back to the free list
        const u8* again = fetch(0x1000, 100);
        same.push_back(again != nullptr);
        // Stands at 1 although two windows were read earlier: the count covers the reads since the
        // last frame, here the one for `again`.
        reads = gAudioManager.nextDMA;
    });
    EXPECT_EQ(same, (std::vector<bool>{true, true, true, true, true}));
    EXPECT_EQ(reads, 1) << "the window is read again from the ROM";
    for (size_t i = 0; i < correct.size(); i++) {
        EXPECT_TRUE(correct[i]) << "fetch " << i;
    }
}

TEST_F(AudioManager, FetchWithEveryBufferInUseReadsSilence) {
    std::vector<bool> silent;
    RunGame([&] {
        Create(4);
        void* state = nullptr;
        ALDMAproc dma = __amDmaNew(&state);
        for (u32 i = 0; i < 5; i++) {
            // The addresses lie 4096 bytes apart, more than a window of 1280, so no fetch can
            // share a buffer. No frame runs in between, so none is given back and the fifth finds
            // nothing free.
            const auto* p = reinterpret_cast<const u8*>(dma(0x2000 + 0x1000 * i, 64, state));
            bool zeros = true;
            for (int b = 0; b < 64; b++) {
                zeros = zeros && p[b] == 0;
            }
            // The pointer is compared too, because zero bytes alone could also come from the ROM.
            silent.push_back(zeros && p == sPortSilence);
        }
    });
    EXPECT_EQ(silent, (std::vector<bool>{false, false, false, false, true}));
}

TEST_F(AudioManager, HostResidentWaveDataIsUsedInPlace) {
    static const u8 data[16] = {1, 2, 3};
    const auto host = reinterpret_cast<intptr_t>(data);
    gSoundData.D_80075C30 = 0x80000000u;
    // No manager has been created here. A host address comes back unchanged, while a ROM offset
    // finds no buffer and gets the silence block.
    EXPECT_EQ(__amDMA(host, 16, nullptr), host);
    EXPECT_EQ(__amDMA(0x1000, 16, nullptr), reinterpret_cast<intptr_t>(sPortSilence));
}

TEST_F(AudioManager, HeapTooSmallLeavesAManagerThatSubmitsEmptyTasks) {
    Fakes::StderrCapture err;
    OSTask task{};
    RunGame([&] {
        // 40000 bytes instead of the usual 524288. Creation gives up with a message, yet frames
        // may still be handled and yield valid tasks of length 0.
        Create(48, 40000);
        osAiSetFrequency(32000);
        for (int i = 0; i < 3; i++) {
            __amHandleFrame(&task);
        }
    });
    EXPECT_TRUE(err.Contains("[audio] the audio heap is too small for the audio manager; no sound\n"));
    EXPECT_EQ(task.t.type, static_cast<u32>(M_AUDTASK));
    EXPECT_EQ(task.t.data_size, 0u);
    EXPECT_EQ(port_osAiGetLength(), 0u) << "nothing handed to the output";
}

struct ModeCase {
    s32 mode;
    s32 stored;
};

TEST_F(AudioManager, OutputModeKeepsZeroToTwo) {
    // Values outside 0 to 2 are stored as 1, whether too large (7) or negative (-1).
    const ModeCase cases[] = {{0, 0}, {2, 2}, {7, 1}, {-1, 1}};
    for (const ModeCase& c : cases) {
        Audio_SetOutputMode(c.mode);
        EXPECT_EQ(gAudioManager.D_80075E00, c.stored) << c.mode;
    }
}

TEST_F(AudioManager, DiskStatusWithoutPollingIsNotReady) {
    u8 status = 0;
    Audio_SetDiskReadyPolling(2);
    // With polling at 2 the answers are the fixed 8 and 7. With polling at 1 they come from the
    // two fields written below: 42 is returned and 3 goes to the status.
    EXPECT_EQ(Audio_GetDiskReadyStatus(&status), 8);
    EXPECT_EQ(status, 7);
    Audio_SetDiskReadyPolling(1);
    gAudioManager.D_800B3CE8 = 3;
    gAudioManager.D_800B3CEC = 42;
    EXPECT_EQ(Audio_GetDiskReadyStatus(&status), 42);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(Audio_GetActiveVoiceCount(), 0);
}

TEST_F(AudioManager, DisableTurnsTheOutputOffAndEnableBackOn) {
    // Written by hand because no manager has been created that would have filled them in.
    gAudioManager.D_800B3F94 = 32006;
    gAudioManager.D_800AAE30 = 1;
    EXPECT_EQ(Audio_Disable(), 1);
    EXPECT_EQ(gAudioManager.D_800AAE30, 0);
    EXPECT_EQ(gAudioManager.D_80075E0C, 1);
    Audio_Enable();
    EXPECT_EQ(gAudioManager.D_800AAE30, 1);
    EXPECT_EQ(gAudioManager.D_80075E0C, 0);
    EXPECT_EQ(gAudioManager.lastInfo, nullptr);
    EXPECT_EQ(Audio_WaitForIdle(1), 0) << "nothing plays";
}

TEST_F(AudioManager, CatalogueCryMixesTwoFramesAfterItsSequenceAndEndsAfterItsTail) {
    CryTesting::CryBankBuilder builder;
    TobikMusicBank* bank = builder.AddCry(1, 0, 128)
                               .AddSequence({{4, {0xFF}}})
                               .AddSequence({{4, {0xD1, 0xF0, 0x23, 0xF0, 0x00, 0x07, 0xFF}}})
                               .Build();
    std::vector<int> states;
    std::vector<int> mix;
    bool ignored = false;
    RunGame([&] {
        Create();
        CryTesting::SetUpCryData(bank);
        OSTask task{};
        Cry_PlayFromCatalon(1);
        // 45 frames are enough for the whole cry: the checks below reach 33 frames past the start
        // of state 4, so that state must come by frame 11.
        for (int frame = 0; frame < 45; frame++) {
            __amHandleFrame(&task);
            states.push_back(gAudioManager.D_80075E10);
            mix.push_back(gAudioManager.D_800B3CE0);
            if (frame == 3) {
                // Asked again in the middle of the cry; state 3 and the mix flag must stay as they
                // were, which shows that the sequence is not restarted.
                Cry_PlayFromCatalon(1);
                ignored = gAudioManager.D_80075E10 == 3 && gAudioManager.D_800B3CE0 == 1;
            }
        }
    });
    EXPECT_TRUE(ignored) << "a cry request while a cry plays changes nothing";
    // Frame 0 starts the sequence; the mix goes on two frames later.
    EXPECT_EQ(states[0], 2);
    EXPECT_EQ(mix[1], 0);
    EXPECT_EQ(mix[2], 1);
    // The note lasts 4 frames; once no effect channel plays (state 4), state 5 follows 32 frames later and the cry
    // ends on the frame after that.
    size_t tail = 0;
    while (tail < states.size() && states[tail] != 4) {
        tail++;
    }
    // Guards the indices below. If state 4 never came, tail would be 45 and the test stops here
    // instead of reading past the end.
    ASSERT_LT(tail + 33, states.size());
    EXPECT_EQ(states[tail + 31], 4);
    EXPECT_EQ(states[tail + 32], 5);
    EXPECT_EQ(states[tail + 33], 0);
    EXPECT_EQ(mix[tail + 33], 0);
    EXPECT_EQ(Cry_IsPlaying(), 0);
}

} // namespace
