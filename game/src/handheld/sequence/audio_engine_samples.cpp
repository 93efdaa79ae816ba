/*
 * Makes sound fonts usable and brings their sample data into memory. Relocation turns
 * font-relative offsets into engine addresses and collects the samples marked for preloading,
 * which are then copied into a cache at once or queued as requests that
 * AudioLoad_ProcessSamplePreloads works off from the end of the list. Other samples are streamed
 * by AudioLoad_DmaSampleData through small buffers kept in two lists over one record table.
 * AudioLoad_InitSampleDmaBuffers must have built that table, and AudioLoad_DecreaseSampleDmaTtls
 * has to run regularly, since it returns expired buffers for reuse and frees the transfer slots.
 */
#include "game/handheld/sequence/audio_engine_internal.h"

#include "port/devices/pi_bus.h"
#include "port/os/port_os.h"

#include <algorithm>

using namespace AudioEngine;

namespace {

constexpr u32 kDmaBufferSize = 160;
// Space reserved per record in the table. The table is indexed as SampleDma8110C1C0, so that type
// must not grow past 32 bytes.
constexpr u32 kDmaRecordBytes = 32;
// Record indices travel through 256-slot reuse queues as bytes.
constexpr s32 kDmaRecordLimit = 256;

// Tells relocated fields from raw ones by value alone: offsets and zero lie at or below
// AUDIO_ADDR_BASE, engine addresses above it. This lets relocation run twice over the same field
// without adding the base twice.
bool IsReference(u32 value) {
    return value > AUDIO_ADDR_BASE;
}

// Turns a font-relative offset at `field` into a reference; false when it already was one.
bool RelocateField(u32 field, u32 fontData) {
    const u32 value = ReadU32(field);
    if (IsReference(value)) {
        return false;
    }
    // An offset of 0x40 becomes fontData + 0x40. Zero is not treated as empty here and would
    // become fontData itself, so the table walks test for 0 before calling.
    WriteU32(field, fontData + value);
    return true;
}

// The low sound counts only if the low range does not start at 0, and the high sound only if the
// high range ends below 0x7F; otherwise no key reaches them and their fields stay unrelocated. The
// normal sound is always visited.
template <typename Visit> void ForEachInstrumentSound(u32 instrument, Visit visit) {
    if (ReadU8(instrument + kInstrumentRangeLow) != 0) {
        visit(instrument + kInstrumentLowSound);
    }
    if (ReadU8(instrument + kInstrumentRangeHigh) != 0x7F) {
        visit(instrument + kInstrumentHighSound);
    }
    visit(instrument + kInstrumentNormalSound);
}

void StartPreloadRequest(AudioEngineState& e, const AudioPreloadReq& request) {
    const AudioSampleHeader sample = ReadSample(request.sample);
    Entry8110EABC* load = AudioLoad_StartAsyncLoad(sample.sampleAddr, request.ramAddr, sample.size, sample.medium, 1,
                                                   &e.preloadQueue, request.encodedInfo);
    // The request stays in the list, and AudioLoad_ProcessSamplePreloads tries again once the slot
    // is idle.
    if (load == nullptr) {
        return;
    }
    // Splits the sample into equal chunks of at most 0x1000 bytes, rounded up to a multiple of
    // 256. For 10000 bytes: 10000 / 4096 + 1 = 3 parts, 10000 / 3 = 3333, rounded up to 3584. A
    // size of 0 falls back to 0x100, so the chunk size is never zero.
    u32 chunk = sample.size / (sample.size / 0x1000 + 1);
    chunk = (chunk + 0xFF) & ~0xFFu;
    load->chunkSize = chunk == 0 ? 0x100 : chunk;
}

// A fingerprint of the header taken when a request is queued. If the header has since moved to
// another address or its memory holds something else, the sum normally differs and the request
// counts as stale. It is a plain sum, so equal keys do not prove equal headers.
u32 PreloadKey(const AudioSampleHeader& sample) {
    return sample.sampleAddr + sample.size + sample.medium;
}

// Copies the collected samples into a sample cache: at once (synchronous) or as preload requests that the
// asynchronous slot moves one by one.
void PreloadUsedSamples(AudioEngineState& e, const RelocInfo8110EF7C* relocInfo, s32 async, bool pendingBefore) {
    for (s32 i = 0; i < e.numUsedSamples && e.preloadCount < AUDIO_PRELOAD_PENDING_LIMIT; i++) {
        const u32 sampleAddr = e.usedSamples[i];
        AudioSampleHeader sample = ReadSample(sampleAddr);
        // The medium decides which of the font's two banks owns the sample. Samples on neither
        // medium are skipped, and if both media are equal the first bank wins.
        s32 bank;
        if (sample.medium == relocInfo->medium1) {
            bank = relocInfo->sampleBankId1;
        } else if (sample.medium == relocInfo->medium2) {
            bank = relocInfo->sampleBankId2;
        } else {
            continue;
        }
        const s32 rom = static_cast<s32>(sample.sampleAddr);
        const s8 medium = static_cast<s8>(sample.medium);
        auto* memory = static_cast<u8*>(async ? AudioHeap_AllocTemporarySampleCache(sample.size, bank, rom, medium)
                                              : AudioHeap_AllocPersistentSampleCache(sample.size, bank, rom, medium));
        // Without cache space the header stays as it was, so the sample is still read from its old
        // place.
        if (memory == nullptr) {
            continue;
        }
        if (async) {
            AudioPreloadReq& request = e.preloads[e.preloadCount];
            request.sample = sampleAddr;
            request.ramAddr = memory;
            // The top byte carries the request index and comes back in the completion message:
            // request 3 is sent as 0x03FFFFFF.
            request.encodedInfo = (static_cast<u32>(e.preloadCount) << 24) | 0xFFFFFF;
            request.isFree = 0;
            // The header still names the old location until the load completes, so the key must be
            // taken from it unchanged.
            request.endAndMediumKey = PreloadKey(sample);
            e.preloadCount++;
        } else if (sample.medium == AUDIO_MEDIUM_UNK ||
                   AudioLoad_SyncDma(sample.sampleAddr, memory, sample.size, sample.medium) == 0) {
            // The header is switched to memory after the copy, so a transfer that reports an error
            // leaves it pointing at the original data.
            sample.sampleAddr = AudioEngine_AddressOf(memory);
            sample.medium = AUDIO_MEDIUM_RAM;
            WriteSample(sampleAddr, sample);
        }
    }
    e.numUsedSamples = 0;
    // If requests were pending before this batch, the chain already under way reaches the new ones
    // by itself. Otherwise it is started here with the last request, because the list is consumed
    // from the end.
    if (!pendingBefore && e.preloadCount != 0 && !e.asyncLoad.active) {
        StartPreloadRequest(e, e.preloads[e.preloadCount - 1]);
    }
}

// Drops finished and stale requests from the end of the list and starts the last one still wanted.
void StartNextPreload(AudioEngineState& e) {
    while (e.preloadCount > 0) {
        AudioPreloadReq& last = e.preloads[e.preloadCount - 1];
        if (last.isFree) {
            e.preloadCount--;
            continue;
        }
        // The sample changed after it was queued. Marking the request free as well as removing it
        // makes a late completion message for its index do nothing.
        if (PreloadKey(ReadSample(last.sample)) != last.endAndMediumKey) {
            last.isFree = 1;
            e.preloadCount--;
            continue;
        }
        // A request that is started stays in the list until its message marks it free; with the
        // slot busy it simply waits for a later call.
        if (!e.asyncLoad.active) {
            StartPreloadRequest(e, last);
        }
        break;
    }
}

void InitDmaList(AudioEngineState& e, AudioSampleDmaList& list, s32 wanted, s32 firstIndex) {
    list.records = e.dmaList1.records;
    list.count = 0;
    for (s32 i = 0; i < wanted && e.sampleDmaCount < kDmaRecordLimit; i++) {
        void* buffer = AudioHeap_Alloc(&e.miscPool, kDmaBufferSize);
        // The external pool is a fallback, used only if it was set up and the misc pool is full.
        if (buffer == nullptr && e.externalPool.startRamAddr != nullptr) {
            buffer = AudioHeap_Alloc(&e.externalPool, kDmaBufferSize);
        }
        if (buffer == nullptr) {
            break;
        }
        SampleDma8110C1C0& record = list.records[e.sampleDmaCount];
        record = SampleDma8110C1C0{};
        record.ramAddr = static_cast<u8*>(buffer);
        record.size = kDmaBufferSize;
        e.sampleDmaCount++;
        list.count++;
    }
    // With firstIndex 18 and 6 buffers, slots 0 to 5 receive 18 to 23 and the remaining slots 18.
    // Read position 0 and write position 6 then make all six available.
    for (s32 slot = 0; slot < 256; slot++) {
        list.reuse[slot] = static_cast<u8>(firstIndex);
    }
    for (s32 i = 0; i < list.count; i++) {
        list.reuse[i] = static_cast<u8>(firstIndex + i);
        list.records[firstIndex + i].reuseIndex = static_cast<u8>(i);
    }
    list.reuseRead = 0;
    list.reuseWrite = static_cast<u8>(list.count);
}

// Takes a record out of its reuse queue; the record at the read position moves into its slot.
void LeaveReuseQueue(AudioSampleDmaList& list, SampleDma8110C1C0& record) {
    if (list.reuseRead == list.reuseWrite) {
        return;
    }
    // Filling the gap from the read position keeps the queue contiguous without shifting it. With
    // the read position at 4, the record in slot 7 and record 9 in slot 4, slot 7 receives 9,
    // record 9 notes slot 7 and the read position moves to 5.
    if (record.reuseIndex != list.reuseRead) {
        const u8 moved = list.reuse[list.reuseRead];
        list.reuse[record.reuseIndex] = moved;
        list.records[moved].reuseIndex = record.reuseIndex;
    }
    list.reuseRead++;
}

// The arithmetic is unsigned, so both guards are needed: a lower devAddr would wrap the offset,
// and a size above the record's would wrap the subtraction. In a 160-byte record a 32-byte read
// fits at offset 128 but not at 129.
bool Covers(const SampleDma8110C1C0& record, u32 devAddr, u32 size) {
    const u32 offset = devAddr - record.devAddr;
    return devAddr >= record.devAddr && size <= record.size && offset <= record.size - size;
}

} // namespace

extern "C" {

void AudioLoad_RelocateSample(u32 soundAddr, u32 fontData, const RelocInfo8110EF7C* relocInfo) {
    // A field that already was a reference means this sound has been handled, so nothing is added
    // again.
    if (!RelocateField(soundAddr, fontData)) {
        return;
    }
    const u32 sampleAddr = ReadU32(soundAddr);
    AudioSampleHeader sample = ReadSample(sampleAddr);
    // Several sounds can share one header. The isRelocated flag keeps loop, book and sampleAddr
    // from being moved a second time through another sound.
    if (sample.size == 0 || sample.isRelocated) {
        return;
    }
    sample.loop += fontData;
    sample.book += fontData;
    // In the font data, medium 0 or 1 is an index that picks the first or second bank. It is
    // replaced by that bank's real medium while its base is added to the address; other values
    // keep their address.
    if (sample.medium == 0) {
        sample.sampleAddr += static_cast<u32>(relocInfo->baseAddr1);
        sample.medium = static_cast<u8>(relocInfo->medium1);
    } else if (sample.medium == 1) {
        sample.sampleAddr += static_cast<u32>(relocInfo->baseAddr2);
        sample.medium = static_cast<u8>(relocInfo->medium2);
    }
    sample.isRelocated = 1;
    // Written back before the sample is collected, since the preload step reads the header again
    // from engine memory.
    WriteSample(sampleAddr, sample);
    if (sample.unk_bit26 && sample.medium != AUDIO_MEDIUM_RAM) {
        AudioLoad_AddUsedSample(sampleAddr);
    }
}

// The font data starts with the offset of the drum table, followed directly by the instrument
// offsets. Each drum and instrument has its own relocated mark, because table entries are
// relocated one by one and two of them may lead to the same record.
void AudioLoad_RelocateFont(s32 fontId, u32 fontData, const RelocInfo8110EF7C* relocInfo) {
    AudioEngineState& e = TheAudioEngine();
    SoundFont& font = e.fontList[fontId];
    const u32 drumTable = ReadU32(fontData);
    if (drumTable != 0 && font.numDrums != 0) {
        RelocateField(fontData, fontData);
        const u32 drums = ReadU32(fontData);
        for (u32 i = 0; i < font.numDrums; i++) {
            const u32 field = drums + i * 4;
            if (ReadU32(field) == 0) {
                continue;
            }
            RelocateField(field, fontData);
            const u32 drum = ReadU32(field);
            if (ReadU8(drum + kDrumIsRelocated) == 0) {
                AudioLoad_RelocateSample(drum + kDrumSound, fontData, relocInfo);
                WriteU8(drum + kDrumIsRelocated, 1);
                RelocateField(drum + kDrumEnvelope, fontData);
            }
        }
    }
    // Ids from 0x7F on are not looked up in the font by AudioSeq_SetInstrument, so at most 127
    // entries are relocated.
    const u32 count = std::min<u32>(font.numInstruments, 0x7F);
    for (u32 i = 0; i < count; i++) {
        const u32 field = fontData + 4 + i * 4;
        if (ReadU32(field) == 0) {
            continue;
        }
        RelocateField(field, fontData);
        const u32 instrument = ReadU32(field);
        if (ReadU8(instrument) == 0) {
            ForEachInstrumentSound(instrument,
                                   [&](u32 sound) { AudioLoad_RelocateSample(sound, fontData, relocInfo); });
            WriteU8(instrument, 1);
            RelocateField(instrument + kInstrumentEnvelope, fontData);
        }
    }
    // This stays 0 or a raw offset for a font without drums, which is why readers test it with
    // IsReference.
    font.drums = ReadU32(fontData);
    font.instruments = fontData + 4;
}

// A sample already listed counts as success. The callers here ignore the -1 of a full list; the
// sample is then just not preloaded.
s32 AudioLoad_AddUsedSample(u32 sample) {
    AudioEngineState& e = TheAudioEngine();
    for (s32 i = 0; i < e.numUsedSamples; i++) {
        if (e.usedSamples[i] == sample) {
            return 0;
        }
    }
    // The list holds 128 samples; one more stays in ROM.
    if (e.numUsedSamples >= AUDIO_USED_SAMPLES) {
        return -1;
    }
    e.usedSamples[e.numUsedSamples++] = sample;
    return 0;
}

// Collects samples only while relocating, so a font that is already relocated yields none;
// AudioLoad_PreloadSamplesForFont covers that case. The pending state has to be read before new
// requests are added.
void AudioLoad_RelocateFontAndPreloadSamples(s32 fontId, u32 fontData, const RelocInfo8110EF7C* relocInfo, s32 async) {
    AudioEngineState& e = TheAudioEngine();
    const bool pendingBefore = e.preloadCount != 0;
    e.numUsedSamples = 0;
    AudioLoad_RelocateFont(fontId, fontData, relocInfo);
    PreloadUsedSamples(e, relocInfo, async, pendingBefore);
}

// Compares data addresses, not header addresses, so two headers for the same data count once. The
// list needs room for one more entry than count.
s32 AudioLoad_AddToSampleSet(u32 sample, s32 count, u32* list) {
    const u32 rom = ReadSample(sample).sampleAddr;
    for (s32 i = 0; i < count; i++) {
        if (ReadSample(list[i]).sampleAddr == rom) {
            return count;
        }
    }
    list[count] = sample;
    return count + 1;
}

s32 AudioLoad_GetSamplesForFont(s32 fontId, u32* list) {
    const SoundFont& font = TheAudioEngine().fontList[fontId];
    s32 count = 0;
    auto add = [&](u32 sound) {
        const u32 sample = ReadU32(sound);
        if (IsReference(sample)) {
            count = AudioLoad_AddToSampleSet(sample, count, list);
        }
    };
    if (IsReference(font.drums)) {
        for (u32 i = 0; i < font.numDrums; i++) {
            const u32 drum = ReadU32(font.drums + i * 4);
            if (IsReference(drum)) {
                add(drum + kDrumSound);
            }
        }
    }
    if (font.instruments != 0) {
        // Walks the whole table; entries past the 127 relocated ones are still raw offsets and
        // fail the reference test.
        for (u32 i = 0; i < font.numInstruments; i++) {
            const u32 instrument = ReadU32(font.instruments + i * 4);
            if (!IsReference(instrument)) {
                continue;
            }
            if (ReadU8(instrument + kInstrumentRangeLow) != 0) {
                add(instrument + kInstrumentLowSound);
            }
            if (ReadU8(instrument + kInstrumentRangeHigh) != 0x7F) {
                add(instrument + kInstrumentHighSound);
            }
            add(instrument + kInstrumentNormalSound);
        }
    }
    return count;
}

void AudioLoad_PreloadSamplesForFont(s32 fontId, s32 async, const RelocInfo8110EF7C* relocInfo) {
    AudioEngineState& e = TheAudioEngine();
    const SoundFont& font = e.fontList[fontId];
    auto admit = [](u32 sound) {
        const u32 sample = ReadU32(sound);
        if (!IsReference(sample)) {
            return;
        }
        const AudioSampleHeader header = ReadSample(sample);
        // Samples already in memory, empty ones and those without the preload mark are left out.
        if (header.medium != AUDIO_MEDIUM_RAM && header.size != 0 && header.unk_bit26) {
            AudioLoad_AddUsedSample(sample);
        }
    };
    const bool pendingBefore = e.preloadCount != 0;
    e.numUsedSamples = 0;
    if (font.instruments != 0) {
        for (u32 i = 0; i < font.numInstruments; i++) {
            const u32 instrument = ReadU32(font.instruments + i * 4);
            if (IsReference(instrument)) {
                ForEachInstrumentSound(instrument, admit);
            }
        }
    }
    if (IsReference(font.drums)) {
        for (u32 i = 0; i < font.numDrums; i++) {
            const u32 drum = ReadU32(font.drums + i * 4);
            if (IsReference(drum)) {
                admit(drum + kDrumSound);
            }
        }
    }
    PreloadUsedSamples(e, relocInfo, async, pendingBefore);
}

void AudioLoad_ProcessSamplePreloads(s32 resetStatus) {
    AudioEngineState& e = TheAudioEngine();
    if (e.preloadCount <= 0) {
        return;
    }
    OSMesg message{};
    // The queue is polled before the reset check, so a message that arrived during a reset is
    // taken out along with the dropped list.
    const s32 received = port_osRecvMesg(&e.preloadQueue, &message, OS_MESG_NOBLOCK);
    if (resetStatus != 0) {
        e.preloadCount = 0;
        return;
    }
    if (received == -1) {
        // Requests made while the slot was busy (during their own font's load) never started; with the slot
        // idle and no preload reporting, nothing is in flight, so the next one starts now.
        if (!e.asyncLoad.active) {
            StartNextPreload(e);
        }
        return;
    }
    const u32 index = message.data32 >> 24;
    if (index < AUDIO_PRELOAD_REQUESTS) {
        AudioPreloadReq& request = e.preloads[index];
        if (!request.isFree) {
            AudioSampleHeader sample = ReadSample(request.sample);
            // The header is switched to the loaded copy only if it still describes the queued
            // sample; otherwise it is left alone.
            if (PreloadKey(sample) == request.endAndMediumKey) {
                sample.sampleAddr = AudioEngine_AddressOf(request.ramAddr);
                sample.medium = AUDIO_MEDIUM_RAM;
                WriteSample(request.sample, sample);
            }
            request.isFree = 1;
        }
    }
    // Removes the finished request only if it is last. One with newer requests behind it stays,
    // marked free, until those are gone.
    StartNextPreload(e);
}

// Preloads synchronously for each font in the permanent pool. Only bank ids and media are filled
// in, because the fonts' addresses are already relocated and the preload step does not read the
// base addresses. A bank id of 0xFF means no bank.
void AudioLoad_LoadPermanentSamples(void) {
    AudioEngineState& e = TheAudioEngine();
    const s32 count = std::min(e.permanentPool.numEntries, AUDIO_PERMANENT_ENTRIES);
    for (s32 i = 0; i < count; i++) {
        const AudioCacheEntry& entry = e.permanentEntries[i];
        if (entry.tableType != AUDIO_TABLE_FONT || entry.ramAddr == nullptr) {
            continue;
        }
        const s32 font = AudioLoad_GetRealTableIndex(AUDIO_TABLE_FONT, static_cast<u32>(entry.id));
        if (e.fontTable == nullptr || font < 0 || font >= e.fontTable->numEntries) {
            continue;
        }
        RelocInfo8110EF7C info{};
        info.sampleBankId1 = e.fontList[font].sampleBankId1;
        info.sampleBankId2 = e.fontList[font].sampleBankId2;
        if (info.sampleBankId1 != 0xFF) {
            info.sampleBankId1 =
                AudioLoad_GetRealTableIndex(AUDIO_TABLE_SAMPLE_BANK, static_cast<u32>(info.sampleBankId1));
            if (e.sampleBankTable != nullptr && info.sampleBankId1 < e.sampleBankTable->numEntries) {
                info.medium1 = static_cast<u32>(e.sampleBankTable->entries[info.sampleBankId1].medium);
            }
        }
        if (info.sampleBankId2 != 0xFF) {
            info.sampleBankId2 =
                AudioLoad_GetRealTableIndex(AUDIO_TABLE_SAMPLE_BANK, static_cast<u32>(info.sampleBankId2));
            if (e.sampleBankTable != nullptr && info.sampleBankId2 < e.sampleBankTable->numEntries) {
                info.medium2 = static_cast<u32>(e.sampleBankTable->entries[info.sampleBankId2].medium);
            }
        }
        AudioLoad_PreloadSamplesForFont(font, 0, &info);
    }
}

// An id of -1 empties a cache entry. The load status is not changed here;
// AudioLoad_DiscardSeqFonts sets it after the call.
void AudioLoad_DiscardFont(s32 fontId) {
    AudioCache& cache = TheAudioEngine().fontCache;
    for (AudioCacheEntry& side : cache.temporary.entries) {
        if (side.id == fontId) {
            side.id = -1;
            break;
        }
    }
    for (u32 i = 0; i < cache.persistent.numEntries; i++) {
        if (cache.persistent.entries[i].id == fontId) {
            cache.persistent.entries[i].id = -1;
        }
    }
    AudioHeap_DiscardFont(fontId);
}

void AudioLoad_DiscardSeqFonts(s32 seqId) {
    u32 count = 0;
    const u8* fonts = AudioLoad_GetFontsForSequence(seqId, &count);
    for (u32 i = 0; i < count; i++) {
        const s32 font = AudioLoad_GetRealTableIndex(AUDIO_TABLE_FONT, fonts[i]);
        // Fonts in the permanent cache keep both their data and their load status.
        if (AudioHeap_SearchPermanentCache(AUDIO_TABLE_FONT, font) == nullptr) {
            AudioLoad_DiscardFont(font);
            AudioLoad_SetFontLoadStatus(font, AUDIO_LOAD_NOT_LOADED);
        }
    }
}

void AudioLoad_InitSampleDmaBuffers(s32 numNotes) {
    AudioEngineState& e = TheAudioEngine();
    e.params.dmaBufferSize = static_cast<s32>(kDmaBufferSize);
    // With a frameMultiplier of 2 and 20 notes, the first list wants 120 buffers and the second
    // 20, so 140 records are reserved.
    const s32 wanted1 = 3 * gAudioEngineOutput.frameMultiplier * numNotes;
    // Room for both lists: the second list's records follow the first's in the same table.
    const s32 records = std::min(wanted1 + numNotes, kDmaRecordLimit);
    e.sampleDmaCount = 0;
    e.dmaList1 = AudioSampleDmaList{};
    e.dmaList2 = AudioSampleDmaList{};
    e.dmaList1.records =
        static_cast<SampleDma8110C1C0*>(AudioHeap_Alloc(&e.miscPool, static_cast<u32>(records) * kDmaRecordBytes));
    // Both lists stay empty, and AudioLoad_DmaSampleData returns null on a missing table.
    if (e.dmaList1.records == nullptr) {
        return;
    }
    InitDmaList(e, e.dmaList1, std::min(wanted1, records), 0);
    // Starts where the first list really ended, so a first list cut short by lack of memory leaves
    // no gap in the table.
    InitDmaList(e, e.dmaList2, std::min(numNotes, records - e.sampleDmaCount), e.sampleDmaCount);
}

// Tries the caller's last buffer if it is in the first list, then the buffers of the second list,
// and finally takes a free buffer and starts a transfer. dmaIndexRef carries the chosen record
// from call to call. Null means there is no table or no free buffer.
u8* AudioLoad_DmaSampleData(u32 devAddr, u32 size, s32 firstLoad, u8* dmaIndexRef, s32 medium) {
    AudioEngineState& e = TheAudioEngine();
    AudioSampleDmaList& list1 = e.dmaList1;
    AudioSampleDmaList& list2 = e.dmaList2;
    SampleDma8110C1C0* records = list1.records;
    if (records == nullptr) {
        return nullptr;
    }
    bool fromList1 = false;
    if (!firstLoad && *dmaIndexRef < list1.count) {
        SampleDma8110C1C0& record = records[*dmaIndexRef];
        if (Covers(record, devAddr, size)) {
            // A ttl of 0 means the buffer waits in the reuse queue. It has to leave the queue
            // before its ttl is raised, or it could be handed out while still being read.
            if (record.ttl == 0) {
                LeaveReuseQueue(list1, record);
            }
            record.ttl = 2;
            return record.ramAddr + (devAddr - record.devAddr);
        }
        // The caller was streaming from the first list and ran past its buffer, so the second list
        // is not searched and the next buffer comes from the first list again.
        fromList1 = true;
    }
    if (!fromList1) {
        for (s32 i = 0; i < list2.count; i++) {
            const s32 index = list1.count + i;
            SampleDma8110C1C0& record = records[index];
            if (Covers(record, devAddr, size)) {
                if (record.ttl == 0 && list2.reuseRead != list2.reuseWrite) {
                    LeaveReuseQueue(list2, record);
                }
                // Kept far longer than the 2 of the first list, so a later request for the same
                // range can still find the data.
                record.ttl = 32;
                *dmaIndexRef = static_cast<u8>(index);
                return record.ramAddr + (devAddr - record.devAddr);
            }
        }
    }
    s32 index;
    // First loads prefer the second list and fall back to the first when no buffer is free there.
    if (!fromList1 && firstLoad && list2.reuseRead != list2.reuseWrite) {
        index = list2.reuse[list2.reuseRead++];
    } else if (list1.reuseRead != list1.reuseWrite) {
        index = list1.reuse[list1.reuseRead++];
    } else {
        return nullptr;
    }
    SampleDma8110C1C0& record = records[index];
    record.ttl = 3;
    // Transfers start on a 16-byte boundary: 0x1234 loads from 0x1230, and the returned pointer is
    // 4 bytes into the buffer. The offset plus size must therefore fit in the buffer's 160 bytes.
    record.devAddr = devAddr & ~15u;
    record.sizeUnused = record.size;
    // The frame's message slots are a fixed table: past the last one the data is left where it was.
    if (gAudioEngineOutput.haltCounter <= 16 && (medium == AUDIO_MEDIUM_CART || medium == AUDIO_MEDIUM_DISK_DRIVE) &&
        e.sampleDmaIoSlot < AUDIO_SAMPLE_DMA_IO_SLOTS) {
        AudioLoad_Dma(&e.sampleDmaIo[e.sampleDmaIoSlot++], 0, 0, record.devAddr, record.ramAddr,
                      (record.size + 15u) & ~15u, &e.sampleDmaQueue, medium);
    }
    *dmaIndexRef = static_cast<u8>(index);
    return record.ramAddr + (devAddr & 15);
}

// A buffer not used again reaches 0 after as many calls as its ttl and then joins its list's reuse
// queue. Its data stays valid until it is handed out, which is why AudioLoad_DmaSampleData can
// still revive it.
void AudioLoad_DecreaseSampleDmaTtls(void) {
    AudioEngineState& e = TheAudioEngine();
    SampleDma8110C1C0* records = e.dmaList1.records;
    auto pass = [records](AudioSampleDmaList& list, s32 first) {
        for (s32 i = 0; i < list.count; i++) {
            SampleDma8110C1C0& record = records[first + i];
            // Already queued; counting it again would put the same buffer in the queue twice.
            if (record.ttl == 0) {
                continue;
            }
            record.ttl--;
            if (record.ttl == 0) {
                // Remembers the queue slot, which LeaveReuseQueue needs to take this record out
                // from the middle.
                record.reuseIndex = list.reuseWrite;
                list.reuse[list.reuseWrite++] = static_cast<u8>(first + i);
            }
        }
    };
    if (records != nullptr) {
        pass(e.dmaList1, 0);
        pass(e.dmaList2, e.dmaList1.count);
    }
    // Makes the transfer slots available again, so their limit applies between two calls of this
    // function.
    e.sampleDmaIoSlot = 0;
}

void AudioLoad_Unused1A(void) {}

void AudioLoad_Unused1B(void) {}

void AudioLoad_Unused2(void) {}

void AudioLoad_DmaSlowCopyUnkMedium(void) {}

void AudioLoad_AsyncDmaUnkMedium(void) {}

void AudioLoad_SyncDmaUnkMedium(void) {}

} // extern "C"
