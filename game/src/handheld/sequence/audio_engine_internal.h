#ifndef GAME_AUDIO_ENGINE_INTERNAL_H
#define GAME_AUDIO_ENGINE_INTERNAL_H

/* The sequence engine's state, shared by its files. All callers are console threads, one running at a time, so
 * nothing here takes a lock. */

#include "game/handheld/sequence/audio_engine.h"

#include <vector>

struct AudioReverbItem {
    s16 numSamplesAfterDownsampling;
    s16 chunkLen;
    s16* toDownsampleLeft;
    s16* toDownsampleRight;
    s32 startPos;
    s16 lengthA;
    s16 lengthB;
    bool operator==(const AudioReverbItem&) const = default;
};

/* Items per item set: one per update of an output buffer (the largest settings set has 8). */
#define AUDIO_REVERB_UPDATES 16

struct SynthesisReverb {
    u8 resampleFlags;
    u8 useReverb;
    u8 framesToIgnore;
    u8 curFrame;
    u8 downsampleRate;
    s8 mixReverbIndex;
    u16 windowSize;
    u16 mixReverbStrength;
    u16 volume;
    u16 decayRatio;
    s16 resampleRate;
    u16 leakRtl;
    u16 leakLtr;
    s32 nextRingBufPos;
    s32 unk_18;
    s32 bufSizePerChan;
    s16* leftRingBuf;
    s16* rightRingBuf;
    u8* resampleStateLeft;
    u8* resampleStateRight;
    u8* unk_30;
    u8* unk_34;
    AudioReverbItem items[2][AUDIO_REVERB_UPDATES];
    s16* filterLeft;
    s16* filterRight;
    u8* filterLeftState;
    u8* filterRightState;
    /* The ring as a playable sound in the heap (sound record, sample header, loop): codec 3, the left ring's
     * address, looping over the window; 0 when there was no room. */
    u32 soundAddr;
    bool operator==(const SynthesisReverb&) const = default;
};

struct AudioBufferParameters {
    s16 updateCount;
    s16 updateSamples;
    s16 updateSamplesMax;
    s16 updateSamplesMin;
    s16 playerCount;
    f32 resampleRatio;
    f32 updateRecip;
    f32 updateRecipFine;
    f32 updateQuarter;
    s32 dmaBufferSize;
    s32 commandCapacity;
    s32 noteCount;
    u16 tempoUnit;
    u8 panMode;
    bool operator==(const AudioBufferParameters&) const = default;
};

struct AudioCommand {
    u32 opArgs;
    u32 data;
    bool operator==(const AudioCommand&) const = default;
};

struct AudioSampleDmaList {
    SampleDma8110C1C0* records = nullptr;
    s32 count = 0;
    u8 reuse[256] = {};
    u8 reuseRead = 0;
    u8 reuseWrite = 0;
    bool operator==(const AudioSampleDmaList&) const = default;
};

struct AudioEngineState {
    AudioEngineData data{};
    AudioBufferParameters params{};

    std::vector<u8> heap; /* 2 x the console heap size, kept for the run */

    AudioAllocPool initPool{};
    AudioAllocPool specPool{};
    AudioAllocPool miscPool{};
    AudioAllocPool cachePool{};
    AudioAllocPool persistentCommonPool{};
    AudioAllocPool temporaryCommonPool{};
    AudioAllocPool permanentPool{};
    AudioAllocPool externalPool{};
    AudioCache seqCache{};
    AudioCache fontCache{};
    AudioCache sampleBankCache{};
    AudioCacheEntry permanentEntries[AUDIO_PERMANENT_ENTRIES]{};
    SampleCache8110BA8C persistentSampleCache{};
    SampleCache8110BA8C temporarySampleCache{};
    AudioSessionPoolSplit sessionSplit{};
    AudioCachePoolSplit cacheSplit{};
    AudioCommonPoolSplit persistentSplit{};
    AudioCommonPoolSplit temporarySplit{};

    AudioTable* sequenceTable = nullptr;
    AudioTable* fontTable = nullptr;
    AudioTable* sampleBankTable = nullptr;
    const u8* sequenceFontList = nullptr;
    SoundFont* fontList = nullptr;
    s32 numSequences = 0;
    /* Load status by id: a byte for every id a table can name, not only id 0, so no id writes past its table. */
    u8 sampleBankLoadStatus[256]{};
    u8 fontLoadStatus[256]{};
    u8 seqLoadStatus[256]{};

    AudioSampleDmaList dmaList1;
    AudioSampleDmaList dmaList2;
    s32 sampleDmaCount = 0;
    s32 sampleDmaIoSlot = 0;
    OSIoMesg sampleDmaIo[AUDIO_SAMPLE_DMA_IO_SLOTS]{};

    AudioSlowLoad slowLoads[2]{};
    s32 slowLoadIndex = 0;
    Entry8110EABC asyncLoad{};
    u32 usedSamples[AUDIO_USED_SAMPLES]{};
    s32 numUsedSamples = 0;
    AudioPreloadReq preloads[AUDIO_PRELOAD_REQUESTS]{};
    s32 preloadCount = 0;

    SynthesisReverb reverb{};
    s32 numReverbsInUse = 0;
    u8* noteCopies = nullptr;
    u8* commandLists[2] = {};
    /* The end of the command list being built; commands past it are dropped and counted. */
    void* commandEnd = nullptr;
    s32 droppedCommands = 0;
    u8 taskRecords[2][64] = {};

    s32 resetPhase = 0;
    s32 resetCountdown = 0;
    u8 activeSpec = 0;
    u32 errorCode = 0;
    f32 tempoRefresh = 0;

    AudioCommand commandRing[AUDIO_COMMAND_RING]{};
    u8 ringWrite = 0;
    u8 ringRead = 0;
    u8 ringThird = 0;
    s32 ringHighWater = 0;
    s32 globalMute = 0;

    OSMesgQueue commandQueue{};
    OSMesg commandQueueSlots[4]{};
    OSMesgQueue specChangeQueue{};
    OSMesg specChangeSlot{};
    OSMesgQueue syncLoadQueue{};
    OSMesg syncLoadSlot{};
    OSMesgQueue sampleDmaQueue{};
    OSMesg sampleDmaSlot{};
    OSMesgQueue externalLoadQueue{};
    OSMesg externalLoadSlot{};
    OSMesgQueue preloadQueue{};
    OSMesg preloadSlot{};
    OSIoMesg syncIoMesg{};
    bool operator==(const AudioEngineState&) const = default;
};

AudioEngineState& TheAudioEngine();

namespace AudioEngine {

/* The load-status byte of an item; null for id 255 (none) and unknown tables. */
u8* LoadStatusByte(s32 tableType, s32 id);
/* Whether any enabled note plays the font / any enabled player plays the sequence (false while the engine has
 * no notes or players). */
bool FontUsedByNote(s32 fontId);
bool SequencePlayedByPlayer(s32 seqId);
void DisableAllPlayers();
/* Releases every sounding note with the fastest fade, as a heap reset does before it clears the heap. */
void ReleaseAllNotes();
/* Stops every note playing the font. */
void StopFontNotes(s32 fontId);
/* Disables every enabled player playing the sequence. */
void StopSequencePlayers(s32 seqId);
/* The per-settings-set voice state of a heap init from the misc pool: notes and their copies, then the players. */
void InitNotes();
void InitPlayers();
/* Whether fontId has an entry in the font table and a SoundFont record. */
bool ValidFont(s32 fontId);
/* One SoundFont record per font-table entry, from the init pool. */
void InitFontList();

/* Big-endian fields of loaded data. */
u32 ReadU32(u32 address);
void WriteU32(u32 address, u32 value);
u8 ReadU8(u32 address);
void WriteU8(u32 address, u8 value);

/* Sample headers (16 bytes: packed word, sample address, loop, book) at an engine address. */
AudioSampleHeader ReadSample(u32 address);
void WriteSample(u32 address, const AudioSampleHeader& sample);

/* Instrument: isRelocated, rangeLow, rangeHigh, decay index, envelope, then low, normal and high sounds of 8
 * bytes (sample reference, f32 tuning). Drum: decay index, pan, isRelocated, pad, sound, envelope. */
constexpr u32 kInstrumentRangeLow = 1;
constexpr u32 kInstrumentRangeHigh = 2;
constexpr u32 kInstrumentEnvelope = 4;
constexpr u32 kInstrumentLowSound = 8;
constexpr u32 kInstrumentNormalSound = 16;
constexpr u32 kInstrumentHighSound = 24;
constexpr u32 kDrumIsRelocated = 2;
constexpr u32 kDrumSound = 4;
constexpr u32 kDrumEnvelope = 12;

} // namespace AudioEngine

#endif
