/*
 * Checks the sequence engine's pools, caches, loaders and command ring against exact addresses,
 * counters and status bytes. The fixture supplies a small ROM image, its tables and an audio spec,
 * and has the engine started before a test body runs; tests that edit mSpec or mData call
 * AudioLoad_Init again so that the engine is set up from the new values. Nothing runs in the
 * background: a test drives loads and buffer lifetimes itself by calling the AudioLoad_Process
 * functions or AudioLoad_DecreaseSampleDmaTtls, one call for one update or frame. Results are read
 * straight from the shared state behind E() and gAudioEngineOutput, so the expected numbers depend
 * on the fixture's sizes.
 */
#include "SequenceEngineFixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace SequenceEngineTesting;

namespace {

TEST_F(SequenceEngine, PoolsRoundToSixteenBytesAndCountEveryAllocation) {
    alignas(16) u8 memory[256];
    AudioAllocPool pool{};
    // The start is deliberately misaligned: offset 4 is rounded up to 16, while the size of 100 is
    // rounded down to 96.
    AudioHeap_InitPool(&pool, memory + 4, 100);
    EXPECT_EQ(pool.startRamAddr, memory + 16);
    EXPECT_EQ(pool.size, 96);
    EXPECT_EQ(AudioHeap_Alloc(&pool, 1), memory + 16);
    EXPECT_EQ(pool.curRamAddr, memory + 32) << "one byte takes sixteen";
    EXPECT_EQ(AudioHeap_Alloc(&pool, 0), memory + 32);
    EXPECT_EQ(pool.curRamAddr, memory + 32);
    EXPECT_EQ(pool.numEntries, 2) << "an empty allocation still counts";
    // A request is rounded up before it is compared with the room left: 81 becomes 96 and fails,
    // while 80 fits exactly in the 80 bytes that remain after the first 16.
    EXPECT_EQ(AudioHeap_Alloc(&pool, 81), nullptr) << "96 bytes of room, 80 left";
    EXPECT_NE(AudioHeap_Alloc(&pool, 80), nullptr);
}

TEST_F(SequenceEngine, TheStartAppliesTheSpecToTheBuffersAndUpdates) {
    const AudioBufferParameters& p = E().params;
    // 32000 / 60 rounded to 16 is 544 frames, in (544 + 16) / 208 + 1 = 3 updates of 176 frames.
    EXPECT_EQ(gAudioEngineOutput.frameSampleTarget, 544);
    EXPECT_EQ(p.updateCount, 3);
    // 544 / 3 is 181, rounded down to a multiple of 16 gives 176; the largest and smallest update
    // lie 8 frames to either side, which lets the updates of one buffer add up to its frame count.
    EXPECT_EQ(p.updateSamples, 176);
    EXPECT_EQ(p.updateSamplesMax, 184);
    EXPECT_EQ(p.updateSamplesMin, 168);
    EXPECT_EQ(p.commandCapacity, 4 * 3 * 20 + 480);
    // Evaluated from left to right this is 180000 / 16.713, about 10770.06, and the cast to s32
    // cuts it to 10770 before it is narrowed to u16.
    EXPECT_EQ(p.tempoUnit, static_cast<u16>(static_cast<s32>(3 * 2880000.0f / 48 / 16.713f)));
    EXPECT_EQ(E().resetPhase, 0);
    EXPECT_EQ(E().numSequences, 3);
    EXPECT_EQ(mSeq.table.entries[0].romAddr, kSeqBase + 0x100) << "the table gets its ROM base";
    EXPECT_EQ(mSeq.more[0].romAddr, 0u) << "an alias keeps the index it names";
    EXPECT_EQ(E().fontList[0].sampleBankId1, 0);
    // 0xFF in a bank field stands for no second bank, so this font resolves its samples against
    // bank 0 alone.
    EXPECT_EQ(E().fontList[0].sampleBankId2, 0xFF);
    EXPECT_EQ(E().fontList[0].numInstruments, 1);
    EXPECT_EQ(E().fontList[0].numDrums, 1);
    EXPECT_EQ(E().permanentPool.size, 0x800);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(gAudioEngineOutput.aiBufferSamples[i], gAudioEngineOutput.aiBufferMaxLen);
    }
}

// One spec multiplier and the number of AudioHeap_ResetStep calls a full reset takes with it.
struct ResetCase {
    u8 multiplier;
    int calls;
};

class SequenceEngineReset : public SequenceEngine, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(SequenceEngineReset, AResetFromPhaseFiveTakesItsCountOfSteps) {
    mSpec.unk_04 = GetParam().multiplier;
    // The engine is started again because the multiplier was changed after the fixture's own
    // start; the phase is set afterwards so that the start does not overwrite it.
    AudioLoad_Init();
    E().resetPhase = 5;
    int calls = 0;
    // The limit of 100 calls turns a reset that never reaches phase 0 into a failed count instead
    // of a hang.
    while (E().resetPhase != 0 && calls < 100) {
        AudioHeap_ResetStep();
        calls++;
    }
    EXPECT_EQ(calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(Rates, SequenceEngineReset, ::testing::Values(ResetCase{1, 29}, ResetCase{2, 17}));

TEST_F(SequenceEngine, AFullCommandRingOverwritesItsLastSlot) {
    // With the read index at 0, the first 255 commands move the write index to 255. The 256th is
    // stored in slot 255, but moving on would wrap the index to 0 and make a full ring look empty,
    // so the index stays.
    for (u32 i = 0; i < 256; i++) {
        AudioThread_QueueCmd(0x01000000 + i, i);
    }
    EXPECT_EQ(E().ringWrite, 255) << "the write index never reaches the read index";
    AudioThread_QueueCmd(0x02000000, 999);
    EXPECT_EQ(E().ringWrite, 255);
    EXPECT_EQ(E().commandRing[255].data, 999u) << "a further command replaces the one in the last free slot";
    EXPECT_EQ(E().commandRing[254].data, 254u);
    ASSERT_EQ(AudioThread_ScheduleProcessCmds(), 0);
    OSMesg message{};
    ASSERT_EQ(port_osRecvMesg(&E().commandQueue, &message, OS_MESG_NOBLOCK), 0);
    // A posted message packs the batch as read index * 256 + write index, here 0 and 255. Posting
    // then moves the read index up to the write index.
    EXPECT_EQ(message.data32, 0u * 256 + 255);
    EXPECT_EQ(E().ringRead, 255);
}

TEST_F(SequenceEngine, AFullCommandQueueKeepsTheBatchForTheNextPost) {
    // Each pass posts a batch of one command, and nobody receives them, so four messages fill the
    // queue and the fifth post has no slot.
    for (int i = 0; i < 4; i++) {
        AudioThread_QueueCmdS8(0x06020000, static_cast<s8>(i));
        ASSERT_EQ(AudioThread_ScheduleProcessCmds(), 0);
    }
    AudioThread_QueueCmdU16(0x07000000, 0x1234);
    EXPECT_EQ(AudioThread_ScheduleProcessCmds(), -1);
    EXPECT_EQ(E().ringRead, 4) << "the unposted command stays in the batch";
    // The typed variants place their value at the top of the data word: the u16 0x1234 becomes
    // 0x12340000 and the s8 3 becomes 0x03000000.
    EXPECT_EQ(E().commandRing[4].data, 0x12340000u);
    EXPECT_EQ(E().commandRing[3].data, 0x03000000u);
}

TEST_F(SequenceEngine, AResetRequestForTheActiveSpecDuringAResetQueuesNothing) {
    // Spec 0 is the active one, and a phase other than 0 means a reset is already running, so
    // asking for spec 0 again has nothing to add.
    E().resetPhase = 4;
    AudioThread_QueueCmd(0x01000000, 0);
    EXPECT_EQ(AudioThread_ResetAudioHeap(0), 0);
    EXPECT_EQ(E().ringRead, E().ringWrite) << "unposted commands are dropped";
    EXPECT_EQ(E().commandQueue.validCount, 0);

    E().resetPhase = 0;
    EXPECT_EQ(AudioThread_ResetAudioHeap(1), 0);
    // The request sits in slot 1, not 0, because dropping the earlier command moved the read index
    // forward instead of winding the write index back. Its data word carries the requested spec.
    EXPECT_EQ(E().commandRing[1].opArgs, 0xF9000000u);
    EXPECT_EQ(E().commandRing[1].data, 1u);
    EXPECT_EQ(E().commandQueue.validCount, 1);
}

TEST_F(SequenceEngine, FiltersComeFromTheirTablesOrTheirAverage) {
    s16 filter[8];
    s16 lowPass[8];
    AudioHeap_LoadFilter(filter, 0, 0);
    AudioHeap_LoadLowPassFilter(lowPass, 0);
    EXPECT_EQ(0, std::memcmp(filter, lowPass, sizeof(filter)));
    AudioHeap_LoadFilter(filter, 0, 2);
    // The high-pass argument counts from 1, with 0 meaning no filter, so argument 2 reads row 1.
    // The low-pass argument indexes its table directly, as the average below shows with row 2.
    EXPECT_EQ(filter[0], mHighPass[1][0]);
    AudioHeap_LoadFilter(filter, 3, 1);
    mLowPass[2][3] = 5;
    mHighPass[0][3] = -1000;
    AudioHeap_LoadFilter(filter, 2, 1);
    // (5 - 1000) / 2 is -497.5. An arithmetic shift in place of the division would round down to
    // -498, which this value rules out.
    EXPECT_EQ(filter[3], -497) << "the average of 5 and -1000, truncated toward zero";
    s16 coefficients[11] = {};
    AudioHeap_ComputeFilterCoefficients(0.5f, 0.25f, coefficients);
    // 0.25 x 262159 is 65539.75: the low 16 bits of 65539; 0.5 x 262159 is 131079.5.
    EXPECT_EQ(coefficients[0], 3);
    EXPECT_EQ(coefficients[8], 7);
}

TEST_F(SequenceEngine, ASequenceLoadsFromTheRomIntoItsCacheOnce) {
    // Starting from -1 shows that the call really writes the flag, both as 1 for a fresh load and
    // as 0 for a cache hit.
    s32 allocated = -1;
    auto* data = static_cast<u8*>(AudioLoad_SyncLoad(AUDIO_TABLE_SEQUENCE, 0, &allocated));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(allocated, 1);
    EXPECT_EQ(0, std::memcmp(data, &mRom[kSeqBase + 0x100], 0x40));
    EXPECT_EQ(E().seqLoadStatus[0], AUDIO_LOAD_COMPLETE);
    EXPECT_EQ(AudioLoad_SyncLoadSeq(1), data) << "the alias loads the entry it names";
    EXPECT_EQ(AudioLoad_SyncLoad(AUDIO_TABLE_SEQUENCE, 0, &allocated), data);
    EXPECT_EQ(allocated, 0);
}

// A status byte before the call, the status asked for, and the byte expected afterwards.
struct StatusCase {
    u8 stored;
    s32 status;
    u8 kept;
};

TEST_F(SequenceEngine, TheStatusSettersStoreEveryStatusButNeverChangeAPermanentOne) {
    // Pairs each setter with the byte array it is meant to write, so a setter that touches the
    // wrong table fails under its own name.
    struct Setter {
        const char* table;
        void (*set)(s32, s32);
        u8* bytes;
    };
    const Setter setters[] = {{"sequence", AudioLoad_SetSeqLoadStatus, E().seqLoadStatus},
                              {"font", AudioLoad_SetFontLoadStatus, E().fontLoadStatus},
                              {"sample bank", AudioLoad_SetSampleLoadStatus, E().sampleBankLoadStatus}};
    // A stored 5 is the permanent status and survives each request, while the other stored values
    // give way to the new one, even when that lowers it, as from 4 to 0.
    const StatusCase cases[] = {{0, 2, 2}, {0, 5, 5}, {1, 2, 2}, {1, 5, 5}, {2, 3, 3}, {4, 0, 0},
                                {3, 1, 1}, {5, 0, 5}, {5, 2, 5}, {5, 4, 5}, {5, 5, 5}};
    for (const Setter& setter : setters) {
        for (const StatusCase& c : cases) {
            setter.bytes[3] = c.stored;
            setter.set(3, c.status);
            EXPECT_EQ(setter.bytes[3], c.kept)
                << setter.table << ": stored " << int(c.stored) << ", set to " << c.status;
        }
        // The byte is cleared first so that an unwanted write would show; 255 is still a valid
        // index of the array, which is why the setter has to refuse it by value.
        setter.bytes[255] = 0;
        setter.set(255, AUDIO_LOAD_COMPLETE);
        EXPECT_EQ(setter.bytes[255], 0) << setter.table << ": id 255 names no item";
    }
}

TEST_F(SequenceEngine, APermanentSequenceOrFontLoadsSynchronouslyToLoadComplete) {
    // Policy 0 sends an entry to the permanent cache. It has to be set before the first load,
    // since a later request finds the item where it already is.
    mSeq.table.entries[0].cachePolicy = 0;
    mFonts.table.entries[0].cachePolicy = 0;
    s32 allocated = -1;
    void* seq = AudioLoad_SyncLoad(AUDIO_TABLE_SEQUENCE, 0, &allocated);
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(allocated, 1);
    EXPECT_EQ(seq, AudioHeap_SearchPermanentCache(AUDIO_TABLE_SEQUENCE, 0));
    // The load ends in the permanent status rather than the ordinary complete one, and the
    // completeness checks must accept both; otherwise a permanent item would count as missing.
    EXPECT_EQ(E().seqLoadStatus[0], AUDIO_LOAD_PERMANENT);
    EXPECT_EQ(AudioLoad_IsSeqLoadComplete(0), 1);
    void* font = AudioLoad_SyncLoadFont(0);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(E().fontLoadStatus[0], AUDIO_LOAD_PERMANENT);
    EXPECT_EQ(AudioLoad_IsFontLoadComplete(0), 1);

    EXPECT_EQ(AudioLoad_SyncLoad(AUDIO_TABLE_SEQUENCE, 0, &allocated), seq);
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(E().seqLoadStatus[0], AUDIO_LOAD_PERMANENT) << "found again, it stays permanent";
    // A reset of the statuses must leave permanent items alone, because their data stays in memory
    // and a cleared status would disagree with it.
    AudioHeap_ResetLoadStatus();
    EXPECT_EQ(E().seqLoadStatus[0], AUDIO_LOAD_PERMANENT);
    EXPECT_EQ(E().fontLoadStatus[0], AUDIO_LOAD_PERMANENT);
}

TEST_F(SequenceEngine, APermanentSequenceOrFontLoadsAsynchronouslyToLoadComplete) {
    // more[1] is the table's entry 2: entries[0] is followed by the records of more, whose first
    // one is the alias at index 1.
    mSeq.more[1].cachePolicy = 0;
    mFonts.table.entries[0].cachePolicy = 0;
    OSMesgQueue done;
    OSMesg slots[4];
    port_osCreateMesgQueue(&done, slots, 4);
    struct Item {
        s32 table;
        s32 id;
        u8* status;
    };
    for (const Item& item :
         {Item{AUDIO_TABLE_SEQUENCE, 2, E().seqLoadStatus}, Item{AUDIO_TABLE_FONT, 0, E().fontLoadStatus}}) {
        void* data = AudioLoad_AsyncLoadInner(item.table, item.id, 0, 4, &done);
        ASSERT_NE(data, nullptr) << item.table;
        EXPECT_EQ(item.status[item.id], AUDIO_LOAD_LOADING) << item.table;
        // The loop ends as soon as the slot is free; twelve updates only bound it, so a load that
        // hangs fails at the status check below.
        for (int update = 0; update < 12 && E().asyncLoad.active; update++) {
            AudioLoad_ProcessLoads(0);
        }
        EXPECT_EQ(item.status[item.id], AUDIO_LOAD_PERMANENT) << item.table;
        OSMesg message{};
        ASSERT_EQ(port_osRecvMesg(&done, &message, OS_MESG_NOBLOCK), 0);
        // The low byte of the completion message carries the final status, so the receiver learns
        // that the item is permanent and not merely complete.
        EXPECT_EQ(message.data32 & 0xFF, static_cast<u32>(AUDIO_LOAD_PERMANENT)) << item.table;
        EXPECT_EQ(AudioLoad_AsyncLoadInner(item.table, item.id, 0, 4, &done), data)
            << item.table << ": asked again, it is found";
        EXPECT_EQ(item.status[item.id], AUDIO_LOAD_PERMANENT) << item.table;
        // An item that is already loaded is answered at once, without another update. Taking that
        // message out leaves the queue empty, so the next item's first receive gets its own
        // message.
        ASSERT_EQ(port_osRecvMesg(&done, &message, OS_MESG_NOBLOCK), 0);
    }
    EXPECT_EQ(AudioLoad_IsSeqLoadComplete(2), 1);
    EXPECT_EQ(AudioLoad_IsFontLoadComplete(0), 1);
}

TEST_F(SequenceEngine, ALoadWhileTheEngineIsHaltedFailsInsteadOfWaiting) {
    // A synchronous load has to wait for its transfer, which a halted engine would not finish, so
    // it returns null and puts the status back to not loaded.
    gAudioEngineOutput.haltCounter = 17;
    s32 allocated = -1;
    EXPECT_EQ(AudioLoad_SyncLoad(AUDIO_TABLE_SEQUENCE, 0, &allocated), nullptr);
    EXPECT_EQ(E().seqLoadStatus[0], AUDIO_LOAD_NOT_LOADED);
    EXPECT_EQ(AudioHeap_SearchCaches(AUDIO_TABLE_SEQUENCE, AUDIO_CACHE_EITHER, 0), nullptr)
        << "the memory it took holds no data and is not found";
    gAudioEngineOutput.haltCounter = 0;
    // The same request works once the halt is lifted, which shows that the failed attempt left no
    // entry behind that would pass for loaded data.
    EXPECT_NE(AudioLoad_SyncLoad(AUDIO_TABLE_SEQUENCE, 0, &allocated), nullptr);
}

TEST_F(SequenceEngine, ThePermanentTableRefusesAThirtyThirdEntry) {
    // Ids 0 to 31 fill the table with small blocks of 16 bytes, so that the 33rd request fails for
    // want of an entry and not of memory.
    for (int i = 0; i < AUDIO_PERMANENT_ENTRIES; i++) {
        ASSERT_NE(AudioHeap_AllocPermanent(AUDIO_TABLE_SEQUENCE, i, 16), nullptr) << i;
    }
    EXPECT_EQ(AudioHeap_AllocPermanent(AUDIO_TABLE_SEQUENCE, 40, 16), nullptr);
    EXPECT_EQ(AudioHeap_SearchPermanentCache(AUDIO_TABLE_SEQUENCE, 40), nullptr);
    EXPECT_NE(AudioHeap_SearchPermanentCache(AUDIO_TABLE_SEQUENCE, 31), nullptr);
}

TEST_F(SequenceEngine, APersistentCacheHoldsOneItemAndTheNextGoesTemporary) {
    void* first = AudioHeap_AllocCached(AUDIO_TABLE_SEQUENCE, 0x40, AUDIO_CACHE_PERSISTENT, 0);
    ASSERT_NE(first, nullptr);
    // The persistent cache on its own answers null when it has no room, and its entry count stays
    // at 1. AUDIO_CACHE_EITHER falls through to the temporary cache and takes its start side.
    EXPECT_EQ(AudioHeap_AllocCached(AUDIO_TABLE_SEQUENCE, 0x40, AUDIO_CACHE_PERSISTENT, 2), nullptr);
    EXPECT_EQ(E().seqCache.persistent.numEntries, 1u);
    void* second = AudioHeap_AllocCached(AUDIO_TABLE_SEQUENCE, 0x40, AUDIO_CACHE_EITHER, 2);
    EXPECT_EQ(second, E().seqCache.temporary.pool.startRamAddr);
}

TEST_F(SequenceEngine, ATemporaryCacheEvictsByStatusAndByTheSideLastFound) {
    AudioTemporaryCache& cache = E().seqCache.temporary;
    ASSERT_EQ(AudioHeap_AllocCached(AUDIO_TABLE_SEQUENCE, 0x40, AUDIO_CACHE_TEMPORARY, 0), cache.pool.startRamAddr);
    // AudioHeap_AllocCached only reserves memory, so the test sets the status a finished load
    // would have left. Eviction looks at these statuses, and without them the side would not count
    // as holding a complete item.
    E().seqLoadStatus[0] = AUDIO_LOAD_COMPLETE;
    ASSERT_NE(AudioHeap_AllocCached(AUDIO_TABLE_SEQUENCE, 0x40, AUDIO_CACHE_TEMPORARY, 2), nullptr);
    E().seqLoadStatus[2] = AUDIO_LOAD_COMPLETE;
    ASSERT_EQ(cache.entries[1].id, 2);
    EXPECT_EQ(cache.nextSide, 0u);
    ASSERT_NE(AudioHeap_SearchCaches(AUDIO_TABLE_SEQUENCE, AUDIO_CACHE_EITHER, 0), nullptr);
    EXPECT_EQ(cache.nextSide, 1u) << "a hit on side 0 makes side 1 the next";
    ASSERT_NE(AudioHeap_SearchCaches(AUDIO_TABLE_SEQUENCE, AUDIO_CACHE_EITHER, 2), nullptr);
    EXPECT_EQ(cache.nextSide, 0u);

    // A discardable side 1 goes before a complete side 0.
    E().seqLoadStatus[2] = AUDIO_LOAD_DISCARDABLE;
    ASSERT_NE(AudioHeap_AllocCached(AUDIO_TABLE_SEQUENCE, 0x40, AUDIO_CACHE_TEMPORARY, 5), nullptr);
    EXPECT_EQ(cache.entries[0].id, 0);
    EXPECT_EQ(cache.entries[1].id, 5);
    EXPECT_EQ(E().seqLoadStatus[0], AUDIO_LOAD_COMPLETE);
    EXPECT_EQ(E().seqLoadStatus[2], AUDIO_LOAD_NOT_LOADED);
}

TEST_F(SequenceEngine, AResetStepTakesAThirdOffTheReverbsDecay) {
    E().numReverbsInUse = 1;
    E().reverb.decayRatio = 30000;
    AudioHeap_UpdateReverbs();
    // The step subtracts a third in integer arithmetic: 30000 - 10000 is 20000. With a frame
    // multiplier of 2 one call does it twice: 20000 - 6666 is 13334, and 13334 - 4444 is 8890.
    EXPECT_EQ(E().reverb.decayRatio, 20000);
    gAudioEngineOutput.frameMultiplier = 2;
    AudioHeap_UpdateReverbs();
    EXPECT_EQ(E().reverb.decayRatio, 8890) << "twice at half rate";
}

TEST_F(SequenceEngine, ALargeItemOnTheEndSideDiscardsTheStartSide) {
    E().seqLoadStatus[0] = AUDIO_LOAD_COMPLETE;
    E().seqLoadStatus[2] = AUDIO_LOAD_COMPLETE;
    u8* start = static_cast<u8*>(AudioHeap_AllocCached(AUDIO_TABLE_SEQUENCE, 0x200, AUDIO_CACHE_TEMPORARY, 0));
    ASSERT_EQ(start, E().seqCache.temporary.pool.startRamAddr);
    // Side 0 grows from the start of the pool and side 1 is placed against its end. The pool has
    // 0x400 bytes, so 0x300 bytes begin at offset 0x100 and run into the 0x200 bytes held from
    // offset 0.
    u8* end = static_cast<u8*>(AudioHeap_AllocCached(AUDIO_TABLE_SEQUENCE, 0x300, AUDIO_CACHE_TEMPORARY, 2));
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end, E().seqCache.temporary.pool.startRamAddr + 0x100);
    // The overlapped item must lose its entry, its status and its pool space together; if one were
    // kept, a search could return memory that now belongs to the other side.
    EXPECT_EQ(E().seqCache.temporary.entries[0].id, -1);
    EXPECT_EQ(E().seqLoadStatus[0], AUDIO_LOAD_NOT_LOADED);
    EXPECT_EQ(E().seqCache.temporary.pool.curRamAddr, E().seqCache.temporary.pool.startRamAddr);
}

TEST_F(SequenceEngine, AnAsynchronousLoadAskedForWhileTheSlotIsBusyStartsLater) {
    OSMesgQueue done;
    OSMesg slots[4];
    port_osCreateMesgQueue(&done, slots, 4);
    // The arguments after the id are the number of chunks, the byte to give back in the message
    // and the queue to post it to. 0x300 bytes in 3 chunks make pieces of 0x100.
    ASSERT_NE(AudioLoad_AsyncLoadInner(AUDIO_TABLE_SEQUENCE, 2, 3, 7, &done), nullptr);
    EXPECT_EQ(E().seqLoadStatus[2], AUDIO_LOAD_LOADING);
    EXPECT_EQ(E().asyncLoad.chunkSize, 0x100u);
    EXPECT_EQ(AudioLoad_AsyncLoadInner(AUDIO_TABLE_SEQUENCE, 2, 3, 9, &done), nullptr) << "still loading";
    EXPECT_EQ(E().seqLoadStatus[2], AUDIO_LOAD_LOADING);

    // There is one slot for such loads. A second item is turned down before any cache memory or
    // status is taken for it, and the caller has to ask again later.
    EXPECT_EQ(AudioLoad_AsyncLoadInner(AUDIO_TABLE_SEQUENCE, 0, 0, 8, &done), nullptr);
    EXPECT_EQ(E().seqLoadStatus[0], AUDIO_LOAD_NOT_LOADED);
    EXPECT_EQ(AudioLoad_SearchCaches(AUDIO_TABLE_SEQUENCE, 0), nullptr);

    int updates = 0;
    while (E().asyncLoad.active && updates < 20) {
        AudioLoad_ProcessAsyncLoads(0);
        updates++;
    }
    // Two waiting updates, three updates that each move a piece of 0x100 bytes, one that sees the last done.
    EXPECT_EQ(updates, 2 + 3 + 1);
    EXPECT_EQ(E().seqLoadStatus[2], AUDIO_LOAD_COMPLETE);
    OSMesg message{};
    ASSERT_EQ(port_osRecvMesg(&done, &message, OS_MESG_NOBLOCK), 0);
    // The message holds the caller's byte at the top, then the table, the id and the status. The 7
    // belongs to the first request; the refused one with 9 leaves no trace.
    EXPECT_EQ(message.data32, (7u << 24) + 2 * 256 + AUDIO_LOAD_COMPLETE);
    auto* data = static_cast<u8*>(AudioLoad_SearchCaches(AUDIO_TABLE_SEQUENCE, 2));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(0, std::memcmp(data, &mRom[kSeqBase + 0x200], 0x300));

    EXPECT_NE(AudioLoad_AsyncLoadInner(AUDIO_TABLE_SEQUENCE, 0, 0, 8, &done), nullptr);
    EXPECT_EQ(E().seqLoadStatus[0], AUDIO_LOAD_LOADING) << "asked again, it starts";
}

TEST_F(SequenceEngine, AsynchronousChunksAreTheSizeOverTheCountRoundedUpTo256) {
    struct Case {
        u32 size;
        s32 chunks;
        u32 chunk;
    };
    // No chunk count gives the default of 0x1000. Otherwise 0x300 / 2 is 0x180 and goes up to
    // 0x200, 0x310 / 3 is 0x105 and also goes up to 0x200, and 16 bytes in 32 chunks still take
    // one whole unit of 0x100.
    const Case cases[] = {
        {0x300, 0, 0x1000}, {0x300, 3, 0x100}, {0x300, 2, 0x200}, {0x310, 3, 0x200}, {0x10, 32, 0x100}};
    OSMesgQueue done;
    OSMesg slot;
    port_osCreateMesgQueue(&done, &slot, 1);
    u8* memory = static_cast<u8*>(AudioHeap_Alloc(&E().miscPool, 0x400));
    for (const Case& c : cases) {
        // No load is processed here, so the one slot is freed by hand before the next case starts.
        E().asyncLoad.active = 0;
        ASSERT_NE(AudioLoad_StartAsyncLoad(kSeqBase, memory, c.size, AUDIO_MEDIUM_CART, c.chunks, &done, 0), nullptr);
        EXPECT_EQ(E().asyncLoad.chunkSize, c.chunk) << c.size << " bytes in " << c.chunks;
    }
}

TEST_F(SequenceEngine, ASlowLoadMovesFourKilobytesAnUpdate) {
    s8 status = 0;
    AudioSlowLoad& slow = E().slowLoads[0];
    // The slot is filled in by hand at state 1 to test the copying step without a font or sample
    // lookup.
    slow.state = 1;
    slow.medium = AUDIO_MEDIUM_UNK;
    slow.bytesRemaining = 0x1800;
    slow.ramAddr = slow.curRamAddr = static_cast<u8*>(AudioHeap_Alloc(&E().miscPool, 0x1800));
    slow.status = &status;
    AudioLoad_ProcessSlowLoads(0);
    // 0x1800 bytes take one piece of 0x1000 and one of 0x800. Using up the bytes does not complete
    // the load: the third update sees that none are left, moves to state 3 and only then sets the
    // caller's status.
    EXPECT_EQ(slow.bytesRemaining, 0x800);
    AudioLoad_ProcessSlowLoads(0);
    EXPECT_EQ(slow.bytesRemaining, 0);
    EXPECT_EQ(status, 0);
    AudioLoad_ProcessSlowLoads(0);
    EXPECT_EQ(slow.state, 3);
    EXPECT_EQ(status, 1);
}

TEST_F(SequenceEngine, AFontLoadRelocatesItsSamplesIntoTheBankInRom) {
    u8* font = static_cast<u8*>(AudioLoad_SyncLoadFont(0));
    ASSERT_NE(font, nullptr);
    const u32 base = Addr(font);
    const SoundFont& record = E().fontList[0];
    // Offsets inside the font file become addresses in memory by adding the font's base. The list
    // offsets 4 and 0x10 are those of the fixture's font.
    EXPECT_EQ(record.instruments, base + 4);
    EXPECT_EQ(record.drums, base + 0x10);
    const u32 instrument = AudioEngine::ReadU32(record.instruments);
    EXPECT_EQ(instrument, base + 0x20);
    EXPECT_EQ(AudioEngine::ReadU8(instrument), 1) << "marked relocated";
    const u32 sample = AudioLoad_GetFontSample(0, 0);
    EXPECT_EQ(sample, base + 0x60);
    const AudioSampleHeader header = AudioEngine::ReadSample(sample);
    EXPECT_EQ(header.medium, AUDIO_MEDIUM_CART) << "a bank of policy 4 stays in ROM";
    EXPECT_EQ(header.sampleAddr, kBankBase + 0x1000);
    EXPECT_EQ(header.loop, base + 0x80);
    EXPECT_EQ(header.book, base + 0xB0);
    EXPECT_EQ(header.isRelocated, 1);

    // The drum's sample is marked for preloading: it now sits in the persistent sample cache.
    const AudioSampleHeader drum = AudioEngine::ReadSample(AudioLoad_GetFontSample(0, 0x80));
    EXPECT_EQ(drum.medium, AUDIO_MEDIUM_RAM);
    const u8* copy = AudioEngine_Pointer(drum.sampleAddr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(0, std::memcmp(copy, &mRom[kBankBase + 0x1200], 0x100));
    EXPECT_EQ(E().persistentSampleCache.numEntries, 1);

    // Giving the cache entry back returns the sample to its ROM address.
    AudioHeap_DiscardSampleCacheEntry(&E().persistentSampleCache.entries[0]);
    const AudioSampleHeader back = AudioEngine::ReadSample(AudioLoad_GetFontSample(0, 0x80));
    EXPECT_EQ(back.sampleAddr, kBankBase + 0x1200);
    EXPECT_EQ(back.medium, AUDIO_MEDIUM_CART);
}

// A font of two banks: a sample of the second (medium 1 before relocation) is placed in that bank and takes its
// medium.
TEST_F(SequenceEngine, ASampleOfTheSecondBankIsRelocatedAgainstThatBank) {
    s32 allocated = 0;
    // AudioLoad_SyncLoad is used in place of AudioLoad_SyncLoadFont so that the relocation can be
    // run below with banks the test makes up.
    const u32 font = Addr(AudioLoad_SyncLoad(AUDIO_TABLE_FONT, 0, &allocated));
    ASSERT_NE(font, 0u);
    AudioSampleHeader sample = AudioEngine::ReadSample(font + 0x60);
    sample.medium = 1;
    sample.sampleAddr = 0x40;
    AudioEngine::WriteSample(font + 0x60, sample);
    // Before relocation the medium field is a bank selector, so 1 picks the second base and
    // medium: 0x40 + 0x8000 is 0x8040.
    const RelocInfo8110EF7C banks = {0, 1, 0x1000, 0x8000, AUDIO_MEDIUM_CART, AUDIO_MEDIUM_DISK_DRIVE};
    AudioLoad_RelocateFont(0, font, &banks);
    const AudioSampleHeader relocated = AudioEngine::ReadSample(AudioLoad_GetFontSample(0, 0));
    EXPECT_EQ(relocated.sampleAddr, 0x8040u);
    EXPECT_EQ(relocated.medium, AUDIO_MEDIUM_DISK_DRIVE);
}

TEST_F(SequenceEngine, TheTemporarySampleCacheRefusesASecondUnrelatedEntry) {
    ASSERT_NE(AudioHeap_AllocTemporarySampleCache(0x100, 0, 0x1000, AUDIO_MEDIUM_CART), nullptr);
    u8* cursor = E().temporarySampleCache.pool.curRamAddr;
    // The cursor is compared because a refusal after the pool had already moved on would lose
    // memory with each failed request.
    EXPECT_EQ(AudioHeap_AllocTemporarySampleCache(0x100, 0, 0x2000, AUDIO_MEDIUM_CART), nullptr);
    EXPECT_EQ(E().temporarySampleCache.pool.curRamAddr, cursor) << "a refused entry takes no memory";
    // One that wraps over the first entry replaces it.
    EXPECT_NE(AudioHeap_AllocTemporarySampleCache(0x380, 0, 0x3000, AUDIO_MEDIUM_CART), nullptr);
    EXPECT_EQ(E().temporarySampleCache.numEntries, 1);
    // The entry is remembered by the sample's ROM address, here that of the replacing request.
    EXPECT_EQ(E().temporarySampleCache.entries[0].unk_0C, 0x3000);
}

TEST_F(SequenceEngine, SampleDmaBuffersCoverOnlyWholeRequests) {
    u8 index = 0;
    u8* first = AudioLoad_DmaSampleData(kBankBase + 0x1008, 0x40, 1, &index, AUDIO_MEDIUM_CART);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first[0], mRom[kBankBase + 0x1008]);
    const u8 firstIndex = index;
    // Inside the same buffer: the same memory.
    EXPECT_EQ(AudioLoad_DmaSampleData(kBankBase + 0x1010, 0x20, 1, &index, AUDIO_MEDIUM_CART), first + 8);
    // Starting inside but running past its 160 bytes: another buffer.
    u8* other = AudioLoad_DmaSampleData(kBankBase + 0x1090, 0x40, 1, &index, AUDIO_MEDIUM_CART);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(index, firstIndex);
    EXPECT_EQ(other[0], mRom[kBankBase + 0x1090]);
}

TEST_F(SequenceEngine, WithBothReuseQueuesEmptyASampleDmaGetsNothing) {
    u8 index = 0;
    const s32 buffers = E().sampleDmaCount;
    for (s32 i = 0; i < buffers; i++) {
        // The addresses lie 0x100 apart, further than a buffer of 160 bytes reaches, so no request
        // can share a buffer and each one takes a fresh one until none is left.
        ASSERT_NE(AudioLoad_DmaSampleData(kBankBase + 0x1000 + i * 0x100, 16, 1, &index, AUDIO_MEDIUM_CART), nullptr)
            << i;
    }
    EXPECT_EQ(AudioLoad_DmaSampleData(kBankBase, 16, 1, &index, AUDIO_MEDIUM_CART), nullptr);
    for (int frame = 0; frame < 2; frame++) {
        AudioLoad_DecreaseSampleDmaTtls();
    }
    EXPECT_EQ(AudioLoad_DmaSampleData(kBankBase, 16, 1, &index, AUDIO_MEDIUM_CART), nullptr)
        << "two frames are not enough";
    AudioLoad_DecreaseSampleDmaTtls();
    EXPECT_NE(AudioLoad_DmaSampleData(kBankBase, 16, 1, &index, AUDIO_MEDIUM_CART), nullptr)
        << "after three frames the buffers come back";
}

TEST_F(SequenceEngine, ARunningNotesBufferIsKeptTwoFramesAfterItsLastUse) {
    u8 index = 0;
    ASSERT_NE(AudioLoad_DmaSampleData(kBankBase + 0x1000, 16, 0, &index, AUDIO_MEDIUM_CART), nullptr);
    // The index is both input and output: it names the buffer the note used last, and the next
    // call tries that buffer first.
    const u8 taken = index;
    AudioSampleDmaList& list = E().dmaList1;
    for (int frame = 0; frame < 3; frame++) {
        AudioLoad_DecreaseSampleDmaTtls();
    }
    // The reuse list is a ring with u8 indices. The cast brings reuseWrite - 1 back to 255 when
    // the index is 0, where plain int arithmetic would give -1.
    ASSERT_EQ(list.reuse[static_cast<u8>(list.reuseWrite - 1)], taken) << "free again after three frames";
    ASSERT_NE(AudioLoad_DmaSampleData(kBankBase + 0x1008, 16, 0, &index, AUDIO_MEDIUM_CART), nullptr);
    ASSERT_EQ(index, taken) << "the note's buffer still covers it";
    // Using the buffer again has to take it off the free list. The write index is kept to show
    // that it returns there exactly once, on the second frame.
    const u8 write = list.reuseWrite;
    AudioLoad_DecreaseSampleDmaTtls();
    EXPECT_EQ(list.reuseWrite, write) << "still in use one frame later";
    AudioLoad_DecreaseSampleDmaTtls();
    EXPECT_EQ(list.reuseWrite, static_cast<u8>(write + 1));
    EXPECT_EQ(list.reuse[write], taken);
}

TEST_F(SequenceEngine, ExternalLoadMessagesSplitIntoTheirByteAndValue) {
    u32 value = 99;
    EXPECT_EQ(AudioThread_GetExternalLoadQueueMsg(&value), 0u);
    EXPECT_EQ(value, 0u) << "no message reads as no load";
    OSMesg message{};
    // The top byte comes back as the return value and the low 24 bits through the pointer.
    message.data32 = (5u << 24) | 0x123456;
    ASSERT_EQ(port_osSendMesg(&E().externalLoadQueue, message, OS_MESG_NOBLOCK), 0);
    EXPECT_EQ(AudioThread_GetExternalLoadQueueMsg(&value), 5u);
    EXPECT_EQ(value, 0x123456u);
}

TEST_F(SequenceEngine, ASpecChangeCountsOnlyForTheActiveSpec) {
    EXPECT_EQ(AudioThread_CheckSpecChange(), 0);
    OSMesg message{};
    message.data32 = 1;
    // This message names spec 1 while spec 0 is active. It is taken from the queue although it
    // does not count; if it stayed at the front, the last check would read it again and miss the
    // matching one.
    port_osSendMesg(&E().specChangeQueue, message, OS_MESG_NOBLOCK);
    EXPECT_EQ(AudioThread_CheckSpecChange(), 0);
    message.data32 = 0;
    port_osSendMesg(&E().specChangeQueue, message, OS_MESG_NOBLOCK);
    EXPECT_EQ(AudioThread_CheckSpecChange(), 1);
}

TEST_F(SequenceEngine, ASlowLoadCopiesASampleInPiecesAndPointsItAtTheCopy) {
    ASSERT_NE(AudioLoad_SyncLoadFont(0), nullptr);
    // The engine keeps the address of this variable and writes to it during later updates, so it
    // has to outlive the load.
    s8 status = -1;
    ASSERT_EQ(AudioLoad_SlowLoadSample(0, 0, &status), 0);
    for (int update = 0; update < 4; update++) {
        AudioLoad_ProcessSlowLoads(0);
    }
    EXPECT_EQ(status, 1);
    const AudioSampleHeader sample = AudioEngine::ReadSample(AudioLoad_GetFontSample(0, 0));
    EXPECT_EQ(sample.medium, AUDIO_MEDIUM_RAM);
    const u8* copy = AudioEngine_Pointer(sample.sampleAddr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(0, std::memcmp(copy, &mRom[kBankBase + 0x1000], 0x120));
    EXPECT_EQ(AudioLoad_SlowLoadSample(0, 0, &status), 0);
    EXPECT_EQ(status, AUDIO_LOAD_COMPLETE) << "a sample in memory needs no load";
    // The font has a single instrument, so id 5 is outside its list; the caller sees both the -1
    // and a cleared status.
    EXPECT_EQ(AudioLoad_SlowLoadSample(0, 5, &status), -1);
    EXPECT_EQ(status, 0) << "no such instrument";
}

TEST_F(SequenceEngine, AnAsynchronousFontLoadPreloadsItsMarkedSamples) {
    OSMesgQueue done;
    OSMesg slots[2];
    port_osCreateMesgQueue(&done, slots, 2);
    ASSERT_NE(AudioLoad_AsyncLoadInner(AUDIO_TABLE_FONT, 0, 0, 3, &done), nullptr);
    // The loop runs its full twelve updates instead of stopping when the load slot is free,
    // because the preloads of marked samples go on after the font itself has arrived.
    for (int update = 0; update < 12; update++) {
        AudioLoad_ProcessLoads(0);
    }
    EXPECT_EQ(E().fontLoadStatus[0], AUDIO_LOAD_COMPLETE);
    OSMesg message{};
    ASSERT_EQ(port_osRecvMesg(&done, &message, OS_MESG_NOBLOCK), 0);
    // The 0x10000 is the font table's number in the third byte; the id is 0 and adds nothing.
    EXPECT_EQ(message.data32, (3u << 24) + 0x10000 + AUDIO_LOAD_COMPLETE);
    const AudioSampleHeader drum = AudioEngine::ReadSample(AudioLoad_GetFontSample(0, 0x80));
    EXPECT_EQ(drum.medium, AUDIO_MEDIUM_RAM) << "the preload replaced the ROM address";
    const u8* copy = AudioEngine_Pointer(drum.sampleAddr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(0, std::memcmp(copy, &mRom[kBankBase + 0x1200], 0x100));
    EXPECT_EQ(E().preloadCount, 0);
    const AudioSampleHeader normal = AudioEngine::ReadSample(AudioLoad_GetFontSample(0, 0));
    EXPECT_EQ(normal.medium, AUDIO_MEDIUM_CART) << "an unmarked sample stays in ROM";
}

TEST_F(SequenceEngine, AnInitPoolLargerThanTheHeapIsHeldToIt) {
    // More than the 0x20000 bytes of the heap is asked for. The init pool is cut to the heap's
    // size, which leaves nothing for the pools that would follow it.
    mData.initPoolSize = 0x30000;
    AudioLoad_Init();
    EXPECT_EQ(E().initPool.size, 0x20000);
    EXPECT_EQ(E().specPool.size, 0);
    EXPECT_EQ(E().miscPool.startRamAddr, nullptr) << "no room: every settings-set allocation is refused";
    EXPECT_EQ(AudioHeap_Alloc(&E().initPool, 0x20000), nullptr) << "the output buffers took their room";
}

TEST_F(SequenceEngine, SampleDmasPastTheFramesMessageSlotsMoveNothing) {
    mSpec.numNotes = 64; // 192 + 64 buffers: more than one frame's message slots
    // 256 buffers need more memory than the fixture's heap provides, so it is enlarged along with
    // the note count before the restart.
    mData.heapSize = 0x40000;
    AudioLoad_Init();
    ASSERT_EQ(E().sampleDmaCount, 256);
    u8 index = 0;
    std::vector<u8*> buffers;
    for (u32 i = 0; i < AUDIO_SAMPLE_DMA_IO_SLOTS + 8; i++) {
        u8* data = AudioLoad_DmaSampleData(kBankBase + 0x1000 + i * 0x10, 16, 0, &index, AUDIO_MEDIUM_CART);
        ASSERT_NE(data, nullptr) << i;
        buffers.push_back(data);
    }
    EXPECT_EQ(buffers[AUDIO_SAMPLE_DMA_IO_SLOTS - 1][0],
              mRom[kBankBase + 0x1000 + (AUDIO_SAMPLE_DMA_IO_SLOTS - 1) * 0x10]);
    // The call still returns a buffer, so a null check does not reveal a skipped transfer; the
    // buffer just keeps the zeros it held.
    EXPECT_EQ(buffers[AUDIO_SAMPLE_DMA_IO_SLOTS][0], 0) << "no slot was left to start its transfer";
    AudioLoad_DecreaseSampleDmaTtls();
    EXPECT_EQ(E().sampleDmaIoSlot, 0) << "the next frame has all its slots again";
}

} // namespace
