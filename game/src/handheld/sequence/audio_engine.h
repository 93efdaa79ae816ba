/*
 * Declares the structures that the sequence engine's heap, loaders and script players share, and
 * the C functions that work on them. A load starts from a table type and an id, finds its entry in
 * an AudioTable, and puts the data in pool memory that a cache entry records. A font then goes
 * through relocation with a RelocInfo8110EF7C, which turns its references into engine addresses.
 * Synchronous loads finish within the call, while asynchronous loads, slow loads and sample
 * preloads keep their progress in request structures that the Process functions move forward.
 * AudioLoad_SetEngineData has to run before the AudioLoad_Init that should use its data.
 */
#ifndef GAME_AUDIO_ENGINE_H
#define GAME_AUDIO_ENGINE_H

/* The handheld player's sequence audio engine: its heap of pools and caches, its load tables and loads, and the
 * thread interface (start, command ring, message queues). The output side (buffers, frame counter) is
 * gAudioEngineOutput, which the player's output frame drives every retrace.
 *
 * Loaded data keeps the ROM's big-endian layout in the engine's heap; a reference inside it is a 32-bit engine
 * address, AUDIO_ADDR_BASE plus the offset into the heap, so relocated fonts stay the size the caches were given. */

#include "game/handheld/sequence/audio_engine_output.h"
#include "liblumo/libhexos/os_pi.h"

/* A block at heap offset 0x1234 has the engine address 0x80001234. Because the base is not zero,
   even the first byte of the heap has an address other than 0, which leaves 0 free to mean no
   data. */
#define AUDIO_ADDR_BASE 0x80000000u

/* These values go into the tableType parameters and into AudioCacheEntry.tableType. A zeroed cache
   entry therefore reads as a sequence, so the type alone cannot tell an empty entry from a used
   one. */
#define AUDIO_TABLE_SEQUENCE 0
#define AUDIO_TABLE_FONT 1
#define AUDIO_TABLE_SAMPLE_BANK 2

/* Selects which cache a search or an allocation works on. The channel script's font command
   searches with AUDIO_CACHE_EITHER, since it only needs to know that the font is resident
   somewhere. */
#define AUDIO_CACHE_TEMPORARY 0
#define AUDIO_CACHE_PERSISTENT 1
#define AUDIO_CACHE_EITHER 2
#define AUDIO_CACHE_PERMANENT 3

/* Not loaded is 0, so a zeroed status array starts with nothing loaded. */
#define AUDIO_LOAD_NOT_LOADED 0
#define AUDIO_LOAD_LOADING 1
#define AUDIO_LOAD_COMPLETE 2
#define AUDIO_LOAD_DISCARDABLE 3
#define AUDIO_LOAD_MAYBE_DISCARDABLE 4
#define AUDIO_LOAD_PERMANENT 5

#define AUDIO_MEDIUM_RAM 0
#define AUDIO_MEDIUM_UNK 1
#define AUDIO_MEDIUM_CART 2
#define AUDIO_MEDIUM_DISK_DRIVE 3

#define AUDIO_CODEC_ADPCM 0
#define AUDIO_CODEC_S8 1
#define AUDIO_CODEC_S16_INMEMORY 2
#define AUDIO_CODEC_REVERB 3

#define AUDIO_PERMANENT_ENTRIES 32
#define AUDIO_COMMAND_RING 256
#define AUDIO_USED_SAMPLES 128
#define AUDIO_PRELOAD_REQUESTS 128
/* Stays 8 below AUDIO_PRELOAD_REQUESTS; if either number changes, this one must not grow past the
   size of the request array. */
#define AUDIO_PRELOAD_PENDING_LIMIT 120
/* Sample DMAs one engine frame may start: one per running note and list, more than the notes could ask for. */
#define AUDIO_SAMPLE_DMA_IO_SLOTS 128

/* A run of memory starting at startRamAddr, with curRamAddr as the position within it. The
   functions below allocate from a pool or reset it whole; none hands back a single block, so
   pointers into a pool go stale together. */
typedef struct AudioAllocPool {
    u8* startRamAddr;
    u8* curRamAddr;
    s32 size;
    s32 numEntries;
#ifdef __cplusplus
    /* The comparison is compiled for C++ only and adds no data, so C and C++ code see the same
       layout. Pointers are compared as addresses, not by the memory they point to; the same holds
       for the other structs here. */
    bool operator==(const AudioAllocPool&) const = default;
#endif
} AudioAllocPool;

typedef struct AudioCacheEntry {
    u8* ramAddr;
    u32 size;
    s16 tableType;
    s16 id;
#ifdef __cplusplus
    bool operator==(const AudioCacheEntry&) const = default;
#endif
} AudioCacheEntry;

typedef struct AudioPersistentCache {
    u32 numEntries;
    AudioAllocPool pool;
    /* Only one entry is embedded. Inside AudioCache the temporary cache follows directly, so index
       0 is the only one that stays within this array. */
    AudioCacheEntry entries[1];
#ifdef __cplusplus
    bool operator==(const AudioPersistentCache&) const = default;
#endif
} AudioPersistentCache;

typedef struct AudioTemporaryCache {
    u32 nextSide;
    AudioAllocPool pool;
    /* Two entries, one for each side that nextSide can name, so its value has to stay 0 or 1 when
       it is used as an index here. */
    AudioCacheEntry entries[2];
#ifdef __cplusplus
    bool operator==(const AudioTemporaryCache&) const = default;
#endif
} AudioTemporaryCache;

typedef struct AudioCache {
    AudioPersistentCache persistent;
    AudioTemporaryCache temporary;
#ifdef __cplusplus
    bool operator==(const AudioCache&) const = default;
#endif
} AudioCache;

/* The three split structs run from the outside in: this one sizes the session pools,
   AudioCachePoolSplit divides cache memory into persistent and temporary, and AudioCommonPoolSplit
   divides each of those among sequences, fonts and sample banks. The sizes of an inner split have
   to fit in the pool that the outer one made. */
typedef struct AudioSessionPoolSplit {
    s32 miscPoolSize;
    s32 unk_04;
    s32 unk_08;
    s32 cachePoolSize;
#ifdef __cplusplus
    bool operator==(const AudioSessionPoolSplit&) const = default;
#endif
} AudioSessionPoolSplit;

typedef struct AudioCachePoolSplit {
    s32 persistentCommonPoolSize;
    s32 temporaryCommonPoolSize;
#ifdef __cplusplus
    bool operator==(const AudioCachePoolSplit&) const = default;
#endif
} AudioCachePoolSplit;

typedef struct AudioCommonPoolSplit {
    s32 seqCacheSize;
    s32 fontCacheSize;
    s32 sampleBankCacheSize;
#ifdef __cplusplus
    bool operator==(const AudioCommonPoolSplit&) const = default;
#endif
} AudioCommonPoolSplit;

typedef struct ReverbSettings {
    u8 downsampleRate;
    /* A value of 2 means 128 frames, and the largest value a byte can hold, 255, means 16320. */
    u8 windowSize; /* units of 64 frames */
    u16 decayRatio;
    u16 volume;
    u16 leakRtl;
    u16 leakLtr;
    s8 mixReverbIndex;
    u16 mixReverbStrength;
    s16 lowPassFilterCutoffLeft;
    s16 lowPassFilterCutoffRight;
#ifdef __cplusplus
    bool operator==(const ReverbSettings&) const = default;
#endif
} ReverbSettings;

typedef struct AudioSpec {
    u32 frequency;
    u8 unk_04; /* output frames per engine frame */
    u8 numNotes;
    u8 numSequencePlayers;
    u8 numReverbs;
    const ReverbSettings* reverbSettings;
    u16 unk_0C;
    s32 persistentSeqMem;
    s32 persistentFontMem;
    s32 persistentSampleMem;
    s32 temporarySeqMem;
    s32 temporaryFontMem;
    s32 temporarySampleMem;
    s32 persistentSampleCacheSize;
    s32 temporarySampleCacheSize;
#ifdef __cplusplus
    /* reverbSettings is compared by address, so two specs with equal settings stored in different
       places are not equal. */
    bool operator==(const AudioSpec&) const = default;
#endif
} AudioSpec;

/* Ties a cached copy of a sample to where it came from. The original medium and ROM address are
   kept beside the new address because AudioHeap_UnapplySampleCache gets only this entry and the
   sample header to work from. */
typedef struct SampleCacheEntry8110BA8C {
    s8 inUse;
    s8 origMedium;
    s8 sampleBankId;
    s32 sampleAddr;
    u8* allocatedAddr;
    s32 unk_0C; /* the sample's ROM address before caching */
    u32 size;
#ifdef __cplusplus
    bool operator==(const SampleCacheEntry8110BA8C&) const = default;
#endif
} SampleCacheEntry8110BA8C;

typedef struct SampleCache8110BA8C {
    AudioAllocPool pool;
    SampleCacheEntry8110BA8C entries[1];
    /* Sits after the array here, while AudioPersistentCache has its count first. The array cannot
       be treated as open-ended, because an entry with index 1 would overlap this count. */
    s32 numEntries;
#ifdef __cplusplus
    bool operator==(const SampleCache8110BA8C&) const = default;
#endif
} SampleCache8110BA8C;

typedef struct AudioTableEntry {
    u32 romAddr;
    /* With size 0 and romAddr 5 the entry stands for entry 5. An id must therefore go through
       AudioLoad_GetRealTableIndex before its size or address is used. */
    u32 size; /* 0: an alias, romAddr names the entry meant */
    s8 medium;
    s8 cachePolicy;
    s16 shortData1;
    s16 shortData2;
    s16 shortData3;
#ifdef __cplusplus
    bool operator==(const AudioTableEntry&) const = default;
#endif
} AudioTableEntry;

/* The header takes 16 bytes, the same as one entry, so entry n begins at byte 16 + 16 * n; entry 3
   is at byte 64. Adding or resizing a field would break that match with the table data. */
typedef struct AudioTable {
    s16 numEntries;
    s16 unkMediumParam;
    u32 romAddr;
    u8 pad[8];
    AudioTableEntry entries[1]; /* numEntries of them */
#ifdef __cplusplus
    /* Covers the header and the first entry only, since the array is declared with one element.
       Two tables that differ in a later entry still compare equal. */
    bool operator==(const AudioTable&) const = default;
#endif
} AudioTable;

/* Holds 32-bit engine addresses instead of pointers, so it stays 12 bytes whatever the host's
   pointer size. AudioEngine_Pointer gives null for the 0 of a font that is not loaded, and callers
   have to check for that. */
typedef struct SoundFont {
    u8 numInstruments;
    u8 numDrums;
    u8 sampleBankId1;
    u8 sampleBankId2;
    u32 instruments; /* engine address of the instrument offset table, 0 until loaded */
    u32 drums;       /* engine address of the drum table */
#ifdef __cplusplus
    bool operator==(const SoundFont&) const = default;
#endif
} SoundFont;

/* Pairs each of a font's two sample banks with the base address and medium its samples are to be
   read from. The members ending in 1 and 2 belong together and match sampleBankId1 and
   sampleBankId2 of SoundFont. */
typedef struct RelocInfo8110EF7C {
    s32 sampleBankId1;
    s32 sampleBankId2;
    s32 baseAddr1;
    s32 baseAddr2;
    u32 medium1;
    u32 medium2;
#ifdef __cplusplus
    bool operator==(const RelocInfo8110EF7C&) const = default;
#endif
} RelocInfo8110EF7C;

typedef struct SampleDma8110C1C0 {
    u8* ramAddr;
    u32 devAddr;
    u16 sizeUnused;
    u16 size;
    u8 unused;
    u8 reuseIndex;
    u8 ttl;
#ifdef __cplusplus
    bool operator==(const SampleDma8110C1C0&) const = default;
#endif
} SampleDma8110C1C0;

/* The asynchronous load slot. */
typedef struct Entry8110EABC {
    s8 active;
    s8 state;
    s8 medium;
    u8* ramAddr;
    u32 romAddr;
    u8* curAddr;
    u32 size;
    u32 chunkSize;
    u32 info;
    OSMesgQueue* doneQueue;
    /* The queue, its single message and the I/O request live in the slot itself. A running
       transfer refers to them by address, so the slot must not be moved, copied over or reused
       until the transfer has reported back. */
    OSMesgQueue queue;
    OSMesg msg;
    OSIoMesg ioMesg;
#ifdef __cplusplus
    bool operator==(const Entry8110EABC&) const = default;
#endif
} Entry8110EABC;

/* The host view of a loaded sample header (the ROM form is 16 big-endian bytes, AudioEngine::ReadSample). */
typedef struct AudioSampleHeader {
    u8 codec;
    u8 medium;
    /* The wide fields of this view are native integers, so it must not be laid over the 16 ROM
       bytes; those have to be decoded field by field. */
    u8 unk_bit26;
    u8 isRelocated;
    u32 size;
    u32 sampleAddr;
    u32 loop;
    u32 book;
#ifdef __cplusplus
    bool operator==(const AudioSampleHeader&) const = default;
#endif
} AudioSampleHeader;

typedef struct AudioSlowLoad {
    u8 medium;
    u8 seqOrFontId;
    u8 instId;
    s32 curDevAddr;
    u8* curRamAddr;
    u8* ramAddr;
    s32 state;
    s32 bytesRemaining;
    s8* status;
    AudioSampleHeader sample;
    /* As in the asynchronous slot, the transfer's queue and request are embedded, so this
       structure has to stay in place while a piece is on its way. */
    OSMesgQueue msgQueue;
    OSMesg msg;
    OSIoMesg ioMesg;
#ifdef __cplusplus
    bool operator==(const AudioSlowLoad&) const = default;
#endif
} AudioSlowLoad;

typedef struct AudioPreloadReq {
    u32 endAndMediumKey;
    u32 sample; /* engine address of the sample header */
    u8* ramAddr;
    u32 encodedInfo;
    s32 isFree;
#ifdef __cplusplus
    bool operator==(const AudioPreloadReq&) const = default;
#endif
} AudioPreloadReq;

/* A forward declaration is enough, because AudioEngineData only holds a pointer to it. */
struct NoteSampleState;

/* The game data the engine reads, from the handheld overlay's data image. Tables are written in place by the
 * start (their ROM bases) as the overlay's own copies are. */
typedef struct AudioEngineData {
    const AudioSpec* spec;
    s32 heapSize; /* console heap size; the host heap is twice this */
    s32 initPoolSize;
    s32 permanentPoolSize;
    s16 tatumsPerBeat;
    AudioTable* sequenceTable;
    AudioTable* fontTable;
    AudioTable* sampleBankTable;
    const u8* sequenceFontList;
    /* Each row has eight s16 coefficients, the length that script command 0xB3 checks for before
       it has a filter written. That command takes its row numbers from four bits each, so a script
       can ask for 0 to 15, whatever the count below. */
    const s16 (*lowPassFilters)[8];
    s32 lowPassFilterCount;
    const s16 (*highPassFilters)[8];
    s32 highPassFilterCount;
    const s16* vibratoCurve;              /* 64 entries: the first curve of the list */
    /* The XOR puts signed bends in rising order: -128 (0x80) reads entry 0, no bend (0x00) reads
       entry 128 and 127 (0x7F) reads entry 255. Script commands 0xD3 and 0xEE index this table and
       the next one that way. */
    const f32* bendOneOctave;             /* 256, indexed by a signed byte XOR 0x80 */
    const f32* bendTwoOctaves;            /* 256 */
    const f32* noteFrequencies;           /* 128, semitone to ratio */
    const u8* headsetPanBytes;            /* 128 */
    const f32* headsetPanVolumes;         /* 128 */
    const f32* stereoPanVolumes;          /* 128 */
    const f32* defaultPanVolumes;         /* 128 */
    const u8* scriptArgumentTable;        /* 256 */
    const u8* defaultShortNoteVelocities; /* 16 */
    const u8* defaultShortNoteGateTimes;  /* 16 */
    const u8* defaultEnvelope;            /* big-endian points */
    const struct NoteSampleState* defaultSampleState;
#ifdef __cplusplus
    bool operator==(const AudioEngineData&) const = default;
#endif
} AudioEngineData;

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The overlay's data ---- */

/* The data the next AudioLoad_Init uses; null goes back to the built-in output-only data. */
void AudioLoad_SetEngineData(const AudioEngineData* data);

/* ---- Engine addresses ---- */

u32 AudioEngine_AddressOf(const void* p);
/* Null for 0 and for an address outside the heap. */
u8* AudioEngine_Pointer(u32 address);

/* ---- Start and queues ---- */

void AudioThread_InitMesgQueues(void);
void AudioThread_InitMesgQueuesImpl(void);
void AudioThread_QueueCmd(u32 opArgs, u32 data);
void AudioThread_QueueCmdF32(u32 opArgs, f32 data);
void AudioThread_QueueCmdS32(u32 opArgs, s32 data);
void AudioThread_QueueCmdS8(u32 opArgs, s8 data);
void AudioThread_QueueCmdU16(u32 opArgs, u16 data);
s32 AudioThread_ScheduleProcessCmds(void);
s32 Audio_ScheduleProcessCmds(void);
void AudioThread_ResetCmdQueue(void);
void Audio_QueueGlobalMute(void);
void Audio_QueueGlobalUnmute(void);
void Audio_QueueChannelMute(s32 player, s32 channel, s32 muted);
void Audio_InitSfxSeqPlayer(void);
void Audio_SetSfxSeqPlayerIo(s8 io1, s8 io2, s8 io0);
void Audio_ClearSfxSeqPlayerIo4(void);
s32 AudioThread_CheckSpecChange(void);
void AudioThread_ClearSpecChangeQueue(void);
s32 AudioThread_ResetAudioHeap(s32 spec);
u8* AudioThread_GetFontsForSequence(s32 seqId, u32* outCount);
u32 AudioThread_GetExternalLoadQueueMsg(u32* out);
void AudioThread_InitExternalPool(void* addr, u32 size);
void AudioThread_ResetExternalPool(void);
void AudioThread_Unused1(void);
void AudioThread_Unused2(void);
void AudioThread_Unused3(void);
void AudioThread_Unused4(void);
void AudioThread_Unused5(void);
void Audio_Unused1(void);

/* ---- Heap and pools ---- */

u8* AudioHeap_PortHeap(void);
void AudioHeap_InitMainPools(s32 initPoolSize);
void AudioHeap_InitPool(AudioAllocPool* pool, void* addr, s32 size);
/* The result is void, so a caller casts it and has to allow for a pool with no room left. */
void* AudioHeap_Alloc(AudioAllocPool* pool, u32 size);
void* AudioHeap_AllocZeroed(AudioAllocPool* pool, u32 size);
void AudioHeap_ResetPool(AudioAllocPool* pool);
void AudioHeap_InitSessionPools(const AudioSessionPoolSplit* split);
void AudioHeap_InitCachePools(const AudioCachePoolSplit* split);
void AudioHeap_InitPersistentPoolsAndCaches(const AudioCommonPoolSplit* split);
void AudioHeap_InitTemporaryPoolsAndCaches(const AudioCommonPoolSplit* split);
void AudioHeap_InitPersistentCache(AudioPersistentCache* cache);
void AudioHeap_InitTemporaryCache(AudioTemporaryCache* cache);
void AudioHeap_InitSampleCaches(u32 persistentSize, u32 temporarySize);

/* ---- Caches ---- */

void* AudioHeap_AllocCached(s32 tableType, s32 size, s32 cache, s32 id);
/* Null means the item is not resident. SelectFont relies on this to refuse a font that has not
   been loaded. */
void* AudioHeap_SearchCaches(s32 tableType, s32 cache, s32 id);
void* AudioHeap_SearchRegularCaches(s32 tableType, s32 cache, s32 id);
void* AudioHeap_SearchPermanentCache(s32 tableType, s32 id);
void* AudioHeap_AllocPermanent(s32 tableType, s32 id, u32 size);
void AudioHeap_DiscardFont(s32 fontId);
void AudioHeap_DiscardSequence(s32 seqId);
void AudioHeap_ResetLoadStatus(void);

/* ---- Sample caches ---- */

void* AudioHeap_AllocPersistentSampleCache(u32 size, s32 bankId, s32 sampleAddr, s8 medium);
SampleCacheEntry8110BA8C* AudioHeap_AllocPersistentSampleCacheEntry(u32 size);
void* AudioHeap_AllocTemporarySampleCache(u32 size, s32 bankId, s32 sampleAddr, s8 medium);
SampleCacheEntry8110BA8C* AudioHeap_AllocTemporarySampleCacheEntry(u32 size);
void AudioHeap_DiscardSampleCacheEntry(SampleCacheEntry8110BA8C* entry);
void AudioHeap_UnapplySampleCache(SampleCacheEntry8110BA8C* entry, u32 sample);
void AudioHeap_DiscardSampleCaches(void);

/* ---- Reset and init ---- */

s32 AudioHeap_ResetStep(void);
void AudioHeap_Init(void);
void AudioHeap_UpdateReverbs(void);
void AudioHeap_ClearCurrentAiBuffer(void);

/* ---- Filters ---- */

void AudioHeap_ClearFilter(s16* filter);
void AudioHeap_LoadLowPassFilter(s16* filter, s32 cutoff);
void AudioHeap_LoadHighPassFilter(s16* filter, s32 cutoff);
/* Writes eight s16 through the pointer, so the caller must own 16 bytes there. Script command 0xB3
   packs both cutoffs into one argument: 0x35 asks for low pass 3 and high pass 5. */
void AudioHeap_LoadFilter(s16* filter, s32 lowPass, s32 highPass);
void AudioHeap_ComputeFilterCoefficients(f32 p, f32 q, s16* out);

/* ---- Load tables and status ---- */

void AudioLoad_InitTable(AudioTable* table, u32 romAddr, u16 unkMediumParam);
AudioTable* AudioLoad_GetLoadTable(s32 tableType);
s32 AudioLoad_GetRealTableIndex(s32 tableType, u32 id);
s32 AudioLoad_IsSeqLoadComplete(s32 seqId);
s32 AudioLoad_IsFontLoadComplete(s32 fontId);
s32 AudioLoad_IsSampleLoadComplete(s32 sampleBankId);
void AudioLoad_SetSeqLoadStatus(s32 seqId, s32 status);
void AudioLoad_SetFontLoadStatus(s32 fontId, s32 status);
void AudioLoad_SetSampleLoadStatus(s32 sampleBankId, s32 status);
/* Returns a list of font ids and stores its length through outCount. SelectFont counts back from
   the end of the list and treats null as a sequence without fonts. */
u8* AudioLoad_GetFontsForSequence(s32 seqId, u32* outCount);
void* AudioLoad_SearchCaches(s32 tableType, s32 id);

/* ---- Synchronous loads ---- */

void* AudioLoad_SyncLoad(s32 tableType, u32 id, s32* didAllocate);
void* AudioLoad_SyncLoadSimple(s32 tableType, u32 id);
void* AudioLoad_SyncLoadSeq(s32 seqId);
void* AudioLoad_SyncLoadFont(u32 fontId);
void AudioLoad_SyncLoadSeqFonts(s32 seqId, u32* outDefaultFont);
void AudioLoad_SyncLoadSeqParts(s32 seqId, s32 flags);
u32 AudioLoad_TrySyncLoadSampleBank(u32 bankId, u32* outMedium);
void AudioLoad_SyncLoadInstrument(s32 fontId, s32 instId, s32 drumId);
/* Takes the engine address of the sample header, not a host pointer; AudioEngine_AddressOf
   converts one to the other. */
void AudioLoad_SyncLoadSample(u32 sample, s32 fontId);
/* 0 when every piece arrived; -1 when a transfer could not start or never reported back (nothing waits forever). */
s32 AudioLoad_SyncDma(u32 devAddr, u8* ramAddr, u32 size, s32 medium);
s32 AudioLoad_Dma(OSIoMesg* mesg, u32 priority, s32 direction, u32 devAddr, void* ramAddr, u32 size,
                  OSMesgQueue* reqQueue, s32 medium);

/* ---- Asynchronous loads ---- */

void AudioLoad_AsyncLoadSampleBank(s32 bankId, s32 nChunks, s32 retData, OSMesgQueue* retQueue);
void AudioLoad_AsyncLoadSeqFonts(s32 seqId, s32 nChunks, s32 retData, OSMesgQueue* retQueue);
void* AudioLoad_AsyncLoadInner(s32 tableType, s32 id, s32 nChunks, s32 retData, OSMesgQueue* retQueue);
Entry8110EABC* AudioLoad_StartAsyncLoad(u32 devAddr, u8* ramAddr, u32 size, s32 medium, s32 nChunks,
                                        OSMesgQueue* retQueue, u32 retMsg);
void AudioLoad_ProcessLoads(s32 resetStatus);
void AudioLoad_ProcessAsyncLoads(s32 resetStatus);
void AudioLoad_ProcessAsyncLoad(Entry8110EABC* load, s32 resetStatus);
void AudioLoad_AsyncDma(Entry8110EABC* load, u32 size);

/* ---- Slow loads ---- */

s32 AudioLoad_SlowLoadSample(s32 fontId, s32 instId, s8* status);
void AudioLoad_ProcessSlowLoads(s32 resetStatus);
void AudioLoad_FinishSlowLoad(AudioSlowLoad* slowLoad);
void AudioLoad_DmaSlowCopy(AudioSlowLoad* slowLoad, s32 size);
u32 AudioLoad_GetFontSample(s32 fontId, s32 instId);

/* ---- Relocation and preloads ---- */

void AudioLoad_RelocateFont(s32 fontId, u32 fontData, const RelocInfo8110EF7C* relocInfo);
void AudioLoad_RelocateSample(u32 soundAddr, u32 fontData, const RelocInfo8110EF7C* relocInfo);
void AudioLoad_RelocateFontAndPreloadSamples(s32 fontId, u32 fontData, const RelocInfo8110EF7C* relocInfo, s32 async);
s32 AudioLoad_AddUsedSample(u32 sample);
/* Works on a plain array with its current count. No capacity is passed here or to
   AudioLoad_GetSamplesForFont, so the caller has to supply a list with enough room. */
s32 AudioLoad_AddToSampleSet(u32 sample, s32 count, u32* list);
s32 AudioLoad_GetSamplesForFont(s32 fontId, u32* list);
void AudioLoad_PreloadSamplesForFont(s32 fontId, s32 async, const RelocInfo8110EF7C* relocInfo);
void AudioLoad_ProcessSamplePreloads(s32 resetStatus);
void AudioLoad_LoadPermanentSamples(void);
void AudioLoad_DiscardFont(s32 fontId);
void AudioLoad_DiscardSeqFonts(s32 seqId);

/* ---- Sample DMA ---- */

void AudioLoad_InitSampleDmaBuffers(s32 numNotes);
/* The caller keeps the byte behind dmaIndexRef between calls so that a later read can find its
   buffer again. One byte can name at most 256 buffers. */
u8* AudioLoad_DmaSampleData(u32 devAddr, u32 size, s32 firstLoad, u8* dmaIndexRef, s32 medium);
void AudioLoad_DecreaseSampleDmaTtls(void);

void AudioLoad_Unused1A(void);
void AudioLoad_Unused1B(void);
void AudioLoad_Unused2(void);
void AudioLoad_DmaSlowCopyUnkMedium(void);
void AudioLoad_AsyncDmaUnkMedium(void);
void AudioLoad_SyncDmaUnkMedium(void);

#ifdef __cplusplus
}
#endif

#endif
