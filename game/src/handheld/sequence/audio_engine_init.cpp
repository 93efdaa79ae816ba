/*
 * Brings the sequence engine from nothing to a playable heap and translates between engine
 * addresses and host pointers. Engine state, voices, built-in settings and the pointer to the
 * overlay's data sit in one record, while the output figures sit in a second one. A start copies
 * the chosen data into the state, lays out the init pool, runs a reset step, then attaches the
 * tables. The heap setup for a settings set turns its numbers into buffer sizes first, because
 * pools, command lists, reverb and players are sized from them. Loaded data stays big-endian in
 * the heap and is reached by 32-bit address through the read and write helpers.
 */
#include "game/handheld/sequence/audio_engine_voices.h"

#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/audio/audio_out.h"
#include "port/os/port_os.h"

#include <algorithm>
#include <cstring>

// The output side: a record of its own beside the engine's, reset with it.
AudioEngineOutput gAudioEngineOutput;
[[maybe_unused]] const bool kAudioEngineOutputRegistered =
    Lumo::StateRecords::Register("handheld sequence engine output", gAudioEngineOutput);

namespace {

// Used here only to take the output buffers' room out of the init pool.
constexpr s32 kAiBufferBytes = AUDIO_AI_BUFFER_FRAMES * 4;
constexpr u32 kSequenceTableRom = 0x15AE60;
constexpr u32 kFontTableRom = 0x15A9B0;
constexpr u32 kSampleBankTableRom = 0x15AA60;

// Without the overlay's data the engine still sizes its output from a settings set that has no notes, players or
// caches.
struct BuiltinData {
    AudioSpec spec{};
    AudioEngineData data{};
    BuiltinData() {
        spec.frequency = 0;
        spec.unk_04 = 1;
        data.heapSize = 0x4000;
        data.initPoolSize = 0x3000;
        data.tatumsPerBeat = 48;
    }
    bool operator==(const BuiltinData&) const = default;
};

// data is borrowed, not owned, and null selects builtin. The pointer is read only when the engine
// starts, so changing it does not disturb a running engine.
struct AudioEngineModule {
    AudioEngineState state;
    AudioVoices voices;
    BuiltinData builtin;
    const AudioEngineData* data = nullptr;
    bool operator==(const AudioEngineModule&) const = default;
};

AudioEngineModule sAudioEngine;
[[maybe_unused]] const bool kAudioEngineRegistered =
    Lumo::StateRecords::Register("handheld sequence engine", sAudioEngine);

// The built-in data's spec pointer is set on each call instead of in the constructor, so it refers
// to the spec inside this very record whatever was written over the record before.
const AudioEngineData& CurrentData() {
    if (sAudioEngine.data != nullptr) {
        return *sAudioEngine.data;
    }
    sAudioEngine.builtin.data.spec = &sAudioEngine.builtin.spec;
    return sAudioEngine.builtin.data;
}

// Fills the reverb record and takes its buffers from the misc pool. It needs updateCount from
// ApplyBufferParameters and a misc pool already laid out, so AudioHeap_Init calls it after both.
void InitReverb(AudioEngineState& e, const ReverbSettings& settings) {
    SynthesisReverb& reverb = e.reverb;
    const s32 updates = e.params.updateCount;
    // A rate of 0 counts as 1, since the rate divides the window size on the next line.
    reverb.downsampleRate = settings.downsampleRate == 0 ? 1 : settings.downsampleRate;
    // The setting counts blocks of 64 samples at full rate. A setting of 48 with a downsample rate
    // of 2 gives 48 * 64 / 2 = 1536 samples per channel.
    reverb.windowSize = static_cast<u16>(settings.windowSize * 64 / reverb.downsampleRate);
    reverb.volume = settings.volume;
    reverb.decayRatio = settings.decayRatio;
    reverb.leakRtl = settings.leakRtl;
    reverb.leakLtr = settings.leakLtr;
    reverb.mixReverbIndex = settings.mixReverbIndex;
    reverb.mixReverbStrength = settings.mixReverbStrength;
    reverb.useReverb = 8;
    // Two bytes per s16 sample, so a window of 1536 samples needs 3072 bytes for each side.
    const u32 ringBytes = static_cast<u32>(reverb.windowSize) * 2;
    reverb.leftRingBuf = static_cast<s16*>(AudioHeap_AllocZeroed(&e.miscPool, ringBytes));
    reverb.rightRingBuf = static_cast<s16*>(AudioHeap_AllocZeroed(&e.miscPool, ringBytes));
    reverb.nextRingBufPos = 0;
    reverb.unk_18 = 0;
    reverb.bufSizePerChan = reverb.windowSize;
    reverb.framesToIgnore = 2;
    reverb.curFrame = 0;
    reverb.resampleFlags = 1;
    reverb.soundAddr = 0;
    // One block of 72 bytes holds three linked records: the sound at 0, the sample header at 8 and
    // the loop at 24. They are written as big-endian engine data so that the ring can be read like
    // a loaded sound. If the allocation fails, soundAddr stays 0 and layers find no sound there.
    if (auto* sound = static_cast<u8*>(AudioHeap_AllocZeroed(&e.miscPool, 8 + 16 + 48))) {
        const u32 address = AudioEngine_AddressOf(sound);
        AudioSampleHeader sample{};
        sample.codec = AUDIO_CODEC_REVERB;
        sample.medium = AUDIO_MEDIUM_RAM;
        sample.size = ringBytes;
        // Only the left ring is exposed. A ring that could not be allocated gives address 0 here.
        sample.sampleAddr = AudioEngine_AddressOf(reverb.leftRingBuf);
        sample.loop = address + 24;
        AudioEngine::WriteU32(address, address + 8);
        AudioEngine::WriteU32(address + 4, 0x3F800000); // tuning 1.0
        AudioEngine::WriteSample(address + 8, sample);
        // The loop runs from sample 0 to windowSize, the whole ring.
        AudioEngine::WriteU32(address + 24, 0);
        AudioEngine::WriteU32(address + 28, reverb.windowSize);
        AudioEngine::WriteU32(address + 32, 1);
        reverb.soundAddr = address;
    }
    if (reverb.downsampleRate != 1) {
        // A fraction of 0x8000: rate 2 gives 0x4000. The rate is at least 2 in this branch, which
        // keeps the result inside s16; 0x8000 itself would not fit.
        reverb.resampleRate = static_cast<s16>(0x8000 / reverb.downsampleRate);
        reverb.resampleStateLeft = static_cast<u8*>(AudioHeap_AllocZeroed(&e.miscPool, 32));
        reverb.resampleStateRight = static_cast<u8*>(AudioHeap_AllocZeroed(&e.miscPool, 32));
        reverb.unk_30 = static_cast<u8*>(AudioHeap_AllocZeroed(&e.miscPool, 32));
        reverb.unk_34 = static_cast<u8*>(AudioHeap_AllocZeroed(&e.miscPool, 32));
        // The item sets hold AUDIO_REVERB_UPDATES updates; a settings set with more updates keeps the first ones.
        for (s32 update = 0; update < std::min(updates, s32{AUDIO_REVERB_UPDATES}); update++) {
            for (auto& set : reverb.items) {
                // One allocation serves both sides: 832 bytes are 416 samples, the first 208 for
                // left and the rest for right. Both item sets get buffers of their own for the
                // same update.
                auto* buffer = static_cast<s16*>(AudioHeap_AllocZeroed(&e.miscPool, 832));
                set[update].toDownsampleLeft = buffer;
                set[update].toDownsampleRight = buffer != nullptr ? buffer + 208 : nullptr;
            }
        }
    }
    // A null filter pointer marks a side without a filter; it stays null when the cutoff is 0 or
    // the pool has no room for the 16 bytes of coefficients.
    reverb.filterLeft = nullptr;
    reverb.filterRight = nullptr;
    if (settings.lowPassFilterCutoffLeft != 0) {
        reverb.filterLeftState = static_cast<u8*>(AudioHeap_AllocZeroed(&e.miscPool, 32));
        reverb.filterLeft = static_cast<s16*>(AudioHeap_Alloc(&e.miscPool, 16));
        if (reverb.filterLeft != nullptr) {
            AudioHeap_LoadLowPassFilter(reverb.filterLeft, settings.lowPassFilterCutoffLeft);
        }
    }
    if (settings.lowPassFilterCutoffRight != 0) {
        reverb.filterRightState = static_cast<u8*>(AudioHeap_AllocZeroed(&e.miscPool, 32));
        reverb.filterRight = static_cast<s16*>(AudioHeap_Alloc(&e.miscPool, 16));
        if (reverb.filterRight != nullptr) {
            AudioHeap_LoadLowPassFilter(reverb.filterRight, settings.lowPassFilterCutoffRight);
        }
    }
}

// Derives the sizes of an output frame and its updates from the settings set. refreshRate and
// tempoRefresh are divisors here, so AudioLoad_Init gives them values before its reset step. With
// 32000 Hz, 60 frames a second and a multiplier of 1, the steps below give 544 samples a frame in
// 3 updates.
void ApplyBufferParameters(AudioEngineState& e, const AudioSpec& spec) {
    AudioEngineOutput& out = gAudioEngineOutput;
    AudioBufferParameters& p = e.params;
    out.sampleRate = static_cast<u16>(std::min<u32>(spec.frequency, 0xFFFF));
    // outputRate keeps what osAiSetFrequency returned, while the figures below are worked out from
    // the requested sampleRate.
    out.outputRate = static_cast<u16>(osAiSetFrequency(out.sampleRate));
    // Rounded up to a multiple of 16: 32000 / 60 = 533, which becomes 544. A frequency of 0 gives
    // 0 frames and, further down, still one update.
    const s32 frames = static_cast<s16>((out.sampleRate / out.refreshRate + 15) & ~15);
    p.noteCount = spec.numNotes;
    p.playerCount = spec.numSequencePlayers != 0 ? 1 : 0;
    out.frameMultiplier = spec.unk_04 == 0 ? 1 : spec.unk_04;
    // Enough updates that none has to exceed 208 samples: (544 + 16) / 208 + 1 = 3. The result is
    // at least 1 for a frame count of 0 or more, so the divisions by it hold.
    const s32 updates = (frames + 16) / 208 + 1;
    // Rounded down to a multiple of 8: 544 / 3 = 181 becomes 176, with 184 and 168 as the limits
    // around it.
    p.updateSamples = static_cast<s16>((frames / updates) & ~7);
    p.updateSamplesMax = static_cast<s16>(p.updateSamples + 8);
    p.updateSamplesMin = static_cast<s16>(p.updateSamples - 8);
    p.resampleRatio = out.sampleRate != 0 ? 32000.0f / out.sampleRate : 0.0f;
    p.updateRecip = 1.0f / static_cast<f32>(updates);
    p.updateRecipFine = (1.0f / 256.0f) / static_cast<f32>(updates);
    p.updateQuarter = static_cast<f32>(updates) * 0.25f;
    const s32 tatums = e.data.tatumsPerBeat != 0 ? e.data.tatumsPerBeat : 48;
    // With 3 updates, 48 tatums and a tempoRefresh of 16.713 this is 8640000 / 48 / 16.713, cut to
    // 10770. The portamento speed in the layer script divides by it.
    p.tempoUnit = static_cast<u16>(static_cast<s32>(static_cast<f32>(updates * 2880000) / tatums / e.tempoRefresh));
    const s32 multiplier = out.frameMultiplier;
    out.frameSampleTarget = static_cast<s16>(frames * multiplier);
    // The buffers hold AUDIO_AI_BUFFER_FRAMES; a settings set asking for more is held to that.
    const s32 largest = (frames + 16) * multiplier - (multiplier >= 2 ? 16 : 0);
    out.aiBufferMaxLen = static_cast<s16>(std::clamp(largest, 0, AUDIO_AI_BUFFER_FRAMES));
    // Clamped against the maximum just stored, so the minimum can be neither negative nor above
    // it, even with 0 frames.
    out.aiBufferMinLen = static_cast<s16>(std::clamp((frames - 16) * multiplier, 0, s32{out.aiBufferMaxLen}));
    p.updateCount = static_cast<s16>(updates * multiplier);
    // Counted in commands, not bytes. 16 notes, 3 updates and 1 reverb give 960 + 32 + 480 = 1472;
    // AudioHeap_Init multiplies by 8 to get the list's bytes.
    p.commandCapacity = p.noteCount * p.updateCount * 20 + spec.numReverbs * 32 + 480;
}

} // namespace

AudioEngineState& TheAudioEngine() {
    return sAudioEngine.state;
}

AudioVoices& TheAudioVoices() {
    return sAudioEngine.voices;
}

namespace AudioEngine {

// Swapping with an empty vector releases the storage, which clear() would leave allocated.
// Pointers obtained from AudioEngine_Pointer are dead after this.
void Reset() {
    // The heap's memory is given back, not only emptied; the records hold console messages, so they are set byte
    // for byte.
    std::vector<u8>().swap(sAudioEngine.state.heap);
    Lumo::StateRecords::Reset(sAudioEngine);
    Lumo::StateRecords::Reset(gAudioEngineOutput);
}

// Returns a pointer into the state's arrays, so callers both read and change the status through
// it. Ids 0 to 254 are accepted; negative ids and 255 up give null.
u8* LoadStatusByte(s32 tableType, s32 id) {
    AudioEngineState& e = TheAudioEngine();
    if (id < 0 || id >= 0xFF) {
        return nullptr;
    }
    switch (tableType) {
    case AUDIO_TABLE_SEQUENCE:
        return &e.seqLoadStatus[id];
    case AUDIO_TABLE_FONT:
        return &e.fontLoadStatus[id];
    case AUDIO_TABLE_SAMPLE_BANK:
        return &e.sampleBankLoadStatus[id];
    default:
        return nullptr;
    }
}

// Checks the first and the last byte of the field, which is enough in one contiguous heap. A field
// that runs past the end reads as 0, the same as a bad address.
u32 ReadU32(u32 address) {
    const u8* p = AudioEngine_Pointer(address);
    if (p == nullptr || AudioEngine_Pointer(address + 3) == nullptr) {
        return 0;
    }
    return Lumo::LoadBe32(p);
}

// A field that does not fit completely in the heap is dropped without a partial write.
void WriteU32(u32 address, u32 value) {
    u8* p = AudioEngine_Pointer(address);
    if (p == nullptr || AudioEngine_Pointer(address + 3) == nullptr) {
        return;
    }
    Lumo::StoreBe32(p, value);
}

u8 ReadU8(u32 address) {
    const u8* p = AudioEngine_Pointer(address);
    return p != nullptr ? *p : 0;
}

void WriteU8(u32 address, u8 value) {
    if (u8* p = AudioEngine_Pointer(address)) {
        *p = value;
    }
}

// The packed word from its top: codec (4 bits), medium (2), preload flag (1), relocated flag (1), size (24).
AudioSampleHeader ReadSample(u32 address) {
    // A word of 0x32001000 splits into codec 3, medium 0, unk_bit26 1, isRelocated 0 and size
    // 0x1000. An address outside the heap gives a header of zeros, because ReadU32 returns 0.
    AudioSampleHeader sample{};
    const u32 word = ReadU32(address);
    sample.codec = static_cast<u8>(word >> 28);
    sample.medium = static_cast<u8>((word >> 26) & 3);
    sample.unk_bit26 = static_cast<u8>((word >> 25) & 1);
    sample.isRelocated = static_cast<u8>((word >> 24) & 1);
    sample.size = word & 0xFFFFFF;
    sample.sampleAddr = ReadU32(address + 4);
    sample.loop = ReadU32(address + 8);
    sample.book = ReadU32(address + 12);
    return sample;
}

// The inverse of ReadSample. The masks keep a wide value from spilling into its neighbour's bits;
// size keeps its low 24 bits.
void WriteSample(u32 address, const AudioSampleHeader& sample) {
    const u32 word = (u32{sample.codec} << 28) | (u32{sample.medium & 3u} << 26) | (u32{sample.unk_bit26 & 1u} << 25) |
                     (u32{sample.isRelocated & 1u} << 24) | (sample.size & 0xFFFFFF);
    WriteU32(address, word);
    WriteU32(address + 4, sample.sampleAddr);
    WriteU32(address + 8, sample.loop);
    WriteU32(address + 12, sample.book);
}

} // namespace AudioEngine

extern "C" {

// Stores the pointer only. AudioLoad_Init copies the data on its next run, so the object must
// still exist then; null goes back to the built-in data.
void AudioLoad_SetEngineData(const AudioEngineData* data) {
    sAudioEngine.data = data;
}

// Changes the built-in spec, which matters when no data was set or the data has no spec. The
// engine holds a pointer to that spec, so a running engine sees the change at its next
// AudioHeap_Init.
void AudioLoad_SetOutputSpec(u32 frequency, u8 frameMultiplier) {
    sAudioEngine.builtin.spec.frequency = std::min<u32>(frequency, 0xFFFF);
    sAudioEngine.builtin.spec.unk_04 = frameMultiplier == 0 ? 1 : frameMultiplier;
}

// The inverse of AudioEngine_Pointer: heap offset 0x40 becomes AUDIO_ADDR_BASE + 0x40. Null and
// pointers outside the heap become 0, which engine data uses for no reference.
u32 AudioEngine_AddressOf(const void* p) {
    const AudioEngineState& e = TheAudioEngine();
    const auto* byte = static_cast<const u8*>(p);
    if (byte == nullptr || e.heap.empty() || byte < e.heap.data() || byte >= e.heap.data() + e.heap.size()) {
        return 0;
    }
    return AUDIO_ADDR_BASE + static_cast<u32>(byte - e.heap.data());
}

// The lower bound is tested first because the subtraction is unsigned and would wrap for an
// address below the base.
u8* AudioEngine_Pointer(u32 address) {
    AudioEngineState& e = TheAudioEngine();
    if (address < AUDIO_ADDR_BASE || address - AUDIO_ADDR_BASE >= e.heap.size()) {
        return nullptr;
    }
    return e.heap.data() + (address - AUDIO_ADDR_BASE);
}

// Starts or restarts the engine. The order matters: records are cleared first, then queues and
// pools are made, and the tables and permanent pool follow the reset step.
void AudioLoad_Init(void) {
    AudioEngineState& e = TheAudioEngine();
    AudioEngineOutput& out = gAudioEngineOutput;
    out.haltCounter = 0;
    // The heap survives a restart of the player; the engine's records do not.
    std::vector<u8> heap = std::move(e.heap);
    // Assigning a fresh state would drop the heap with the rest, so the vector is moved out above
    // and back in below.
    e = AudioEngineState{};
    sAudioEngine.voices = AudioVoices{};
    e.heap = std::move(heap);
    e.data = CurrentData();
    // Supplied data may come without a spec; AudioHeap_Init dereferences this pointer unchecked,
    // so it must not stay null.
    if (e.data.spec == nullptr) {
        e.data.spec = &sAudioEngine.builtin.spec;
    }
    std::fill(e.heap.begin(), e.heap.end(), u8{0});
    AudioHeap_PortHeap();
    // Clears the whole output record, so refreshRate and the buffer lengths have to be set after
    // it.
    out = AudioEngineOutput{};

    e.tempoRefresh = 16.713f;
    out.refreshRate = 60;
    AudioThread_InitMesgQueues();
    for (s16& samples : out.aiBufferSamples) {
        samples = 160;
    }
    port_osCreateMesgQueue(&e.syncLoadQueue, &e.syncLoadSlot, 1);
    port_osCreateMesgQueue(&e.sampleDmaQueue, &e.sampleDmaSlot, 1);
    port_osCreateMesgQueue(&e.externalLoadQueue, &e.externalLoadSlot, 1);
    port_osCreateMesgQueue(&e.preloadQueue, &e.preloadSlot, 1);
    e.sampleDmaIoSlot = 0;
    e.sampleDmaCount = 0;

    AudioHeap_InitMainPools(e.data.initPoolSize);
    // The output buffers live in gAudioEngineOutput; the init pool still gives up their room, so what follows
    // them there (font list, permanent pool) fits as the data's sizes expect.
    for (int i = 0; i < 3; i++) {
        // The result is ignored on purpose: only the pool's advance counts.
        AudioHeap_Alloc(&e.initPool, kAiBufferBytes);
    }
    std::memset(out.aiBuffers, 0, sizeof(out.aiBuffers));

    e.activeSpec = 0;
    e.resetPhase = 1;
    AudioHeap_ResetStep();

    e.sequenceTable = e.data.sequenceTable;
    e.fontTable = e.data.fontTable;
    e.sampleBankTable = e.data.sampleBankTable;
    e.sequenceFontList = e.data.sequenceFontList;
    e.numSequences = e.sequenceTable != nullptr ? e.sequenceTable->numEntries : 0;
    if (e.sequenceTable != nullptr) {
        AudioLoad_InitTable(e.sequenceTable, kSequenceTableRom, 0);
    }
    if (e.fontTable != nullptr) {
        AudioLoad_InitTable(e.fontTable, kFontTableRom, 0);
    }
    if (e.sampleBankTable != nullptr) {
        AudioLoad_InitTable(e.sampleBankTable, kSampleBankTableRom, 0);
    }
    // Needs fontTable in place, since it makes one record per table entry in the init pool.
    AudioEngine::InitFontList();

    // A failed allocation yields an empty pool of size 0, not one with a size and no memory.
    void* permanent = AudioHeap_Alloc(&e.initPool, static_cast<u32>(e.data.permanentPoolSize));
    AudioHeap_InitPool(&e.permanentPool, permanent, permanent != nullptr ? e.data.permanentPoolSize : 0);
}

// Rebuilds what depends on the settings set. Everything taken from the misc pool before this call
// is invalid afterwards, as the session pools are laid out again.
void AudioHeap_Init(void) {
    AudioEngineState& e = TheAudioEngine();
    const AudioSpec& spec = *e.data.spec;
    e.sampleDmaCount = 0;
    ApplyBufferParameters(e, spec);

    const s32 persistent =
        spec.persistentSeqMem + spec.persistentFontMem + spec.persistentSampleMem + spec.persistentSampleCacheSize + 16;
    const s32 temporary =
        spec.temporarySeqMem + spec.temporaryFontMem + spec.temporarySampleMem + spec.temporarySampleCacheSize + 16;
    e.cacheSplit = {persistent, temporary};
    e.sessionSplit.cachePoolSize = persistent + temporary;
    // The misc pool gets what the caches leave of the spec pool, less 0x100 bytes. With the
    // built-in spec both cache sums are just 16, so it loses 32 + 0x100.
    e.sessionSplit.miscPoolSize = e.specPool.size - e.sessionSplit.cachePoolSize - 0x100;
    AudioHeap_InitSessionPools(&e.sessionSplit);
    AudioHeap_InitCachePools(&e.cacheSplit);
    e.persistentSplit = {spec.persistentSeqMem, spec.persistentFontMem, spec.persistentSampleMem};
    AudioHeap_InitPersistentPoolsAndCaches(&e.persistentSplit);
    e.temporarySplit = {spec.temporarySeqMem, spec.temporaryFontMem, spec.temporarySampleMem};
    AudioHeap_InitTemporaryPoolsAndCaches(&e.temporarySplit);
    AudioHeap_InitSampleCaches(static_cast<u32>(spec.persistentSampleCacheSize),
                               static_cast<u32>(spec.temporarySampleCacheSize));
    // The external pool keeps its memory and is only rewound to its start.
    if (e.externalPool.startRamAddr != nullptr) {
        e.externalPool.curRamAddr = e.externalPool.startRamAddr;
    }
    AudioHeap_ResetLoadStatus();

    AudioEngine::InitNotes();
    const u32 listBytes = static_cast<u32>(e.params.commandCapacity) * 8;
    e.commandLists[0] = static_cast<u8*>(AudioHeap_AllocZeroed(&e.miscPool, listBytes));
    e.commandLists[1] = static_cast<u8*>(AudioHeap_AllocZeroed(&e.miscPool, listBytes));

    // Cleared before anything else, since its old pointers lead into the previous misc pool.
    // useReverb stays 0 unless InitReverb runs.
    e.reverb = SynthesisReverb{};
    e.reverb.useReverb = 0;
    // One reverb record: a settings set naming more uses the first.
    e.numReverbsInUse = std::min<s32>(spec.numReverbs, 1);
    if (e.numReverbsInUse > 0 && spec.reverbSettings != nullptr) {
        InitReverb(e, spec.reverbSettings[0]);
    } else {
        e.numReverbsInUse = 0;
    }

    AudioEngine::InitPlayers();
    AudioLoad_InitSampleDmaBuffers(e.params.noteCount);
    e.preloadCount = 0;
    AudioLoad_LoadPermanentSamples();
}

// The phase is zeroed after the heap reset call, so it overrides whatever phase that call leaves
// behind.
void AudioThread_PreNMIInternal(void) {
    gAudioEngineOutput.haltCounter = 1;
    AudioThread_ResetAudioHeap(0);
    TheAudioEngine().resetPhase = 0;
}

} // extern "C"
