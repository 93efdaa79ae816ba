/*
 * Turns ids from the sequence, font and sample bank tables into data in memory. A request looks in
 * the caches first, then takes memory by the entry's cache policy, copies the data from its medium
 * and records a load status. The copy can finish within the call, run piece by piece through the
 * single async slot, or fill one of two slow-load slots that serve single samples.
 * AudioLoad_ProcessLoads has to be called repeatedly, because the async and slow slots move at
 * most one piece per pass. Freshly loaded fonts are also relocated against their sample banks. All
 * paths share the tables, caches and slots held in TheAudioEngine().
 */
#include "game/handheld/sequence/audio_engine_internal.h"

#include "lumo/utils/ByteOrder.h"
#include "port/devices/pi_bus.h"
#include "port/os/port_os.h"

#include <algorithm>
#include <cstring>

using namespace AudioEngine;

namespace {

// Keep both piece sizes multiples of 16: AudioLoad_Dma rounds lengths up to 16, while the copy
// loops advance their addresses by the unrounded piece.
constexpr u32 kSyncPiece = 0x400;
constexpr u32 kSlowPiece = 0x1000;

// Rounds up to a multiple of 16, so 0x401 becomes 0x410 while 0x400 and 0 stay as they are.
u32 Round16(u32 value) {
    return (value + 15) & ~15u;
}

// Null for an unknown table type, an unset table or an id out of range. The id is used as given,
// so an alias entry (size 0) comes back as itself; resolve it first with
// AudioLoad_GetRealTableIndex.
AudioTableEntry* EntryOf(s32 tableType, s32 id) {
    AudioTable* table = AudioLoad_GetLoadTable(tableType);
    if (table == nullptr || id < 0 || id >= table->numEntries) {
        return nullptr;
    }
    return &table->entries[id];
}

// Any type other than sequence or font ends up at the sample bank setter, so callers must pass a
// valid type.
void EngineLoadSetStatus(s32 tableType, s32 id, s32 status) {
    switch (tableType) {
    case AUDIO_TABLE_SEQUENCE:
        AudioLoad_SetSeqLoadStatus(id, status);
        break;
    case AUDIO_TABLE_FONT:
        AudioLoad_SetFontLoadStatus(id, status);
        break;
    default:
        AudioLoad_SetSampleLoadStatus(id, status);
        break;
    }
}

// An id without a status byte reads as not loaded, which lets callers test ids they have not
// range-checked.
s32 GetStatus(s32 tableType, s32 id) {
    const u8* status = LoadStatusByte(tableType, id);
    return status != nullptr ? *status : AUDIO_LOAD_NOT_LOADED;
}

AudioCache& CacheFor(s32 tableType) {
    AudioEngineState& e = TheAudioEngine();
    return tableType == AUDIO_TABLE_SEQUENCE ? e.seqCache
           : tableType == AUDIO_TABLE_FONT   ? e.fontCache
                                             : e.sampleBankCache;
}

// A load that got memory but not its data must not be found in the caches afterwards.
void ForgetAllocation(s32 tableType, s32 id, u8* address) {
    AudioEngineState& e = TheAudioEngine();
    AudioCache& cache = CacheFor(tableType);
    if (cache.persistent.numEntries > 0) {
        // Only the newest persistent entry can be undone: handing its space back means moving the
        // pool's current address back to the start of this block, which would cut into any entry
        // allocated after it.
        AudioCacheEntry& last = cache.persistent.entries[cache.persistent.numEntries - 1];
        if (last.id == id && last.ramAddr == address) {
            cache.persistent.numEntries--;
            cache.persistent.pool.curRamAddr = address;
            cache.persistent.pool.numEntries--;
            last.id = -1;
            return;
        }
    }
    // A temporary side just loses its id; its address stays recorded.
    for (AudioCacheEntry& side : cache.temporary.entries) {
        if (side.id == id && side.ramAddr == address) {
            side.id = -1;
            return;
        }
    }
    const s32 count = std::min(e.permanentPool.numEntries, AUDIO_PERMANENT_ENTRIES);
    for (s32 i = 0; i < count; i++) {
        AudioCacheEntry& entry = e.permanentEntries[i];
        if (entry.tableType == tableType && entry.id == id && entry.ramAddr == address) {
            // Permanent entries are blanked through the address, not the id, and the pool itself
            // is not rewound, so the bytes remain taken.
            entry.ramAddr = nullptr;
            return;
        }
    }
}

// Memory for an item by its cache policy; the status it gets once loaded comes back in newStatus.
u8* AllocForPolicy(s32 tableType, s32 id, u32 size, s32 policy, s32* newStatus) {
    *newStatus = AUDIO_LOAD_COMPLETE;
    // Policy 0 is the one case that yields the permanent status. Values above 2, including the 4
    // that AudioLoad_TrySyncLoadSampleBank treats specially, let the heap pick either cache. The
    // status is filled in even when the allocation fails, so test the returned pointer before
    // using it.
    switch (policy) {
    case 0:
        *newStatus = AUDIO_LOAD_PERMANENT;
        return static_cast<u8*>(AudioHeap_AllocPermanent(tableType, id, size));
    case 1:
        return static_cast<u8*>(AudioHeap_AllocCached(tableType, static_cast<s32>(size), AUDIO_CACHE_PERSISTENT, id));
    case 2:
        return static_cast<u8*>(AudioHeap_AllocCached(tableType, static_cast<s32>(size), AUDIO_CACHE_TEMPORARY, id));
    default:
        return static_cast<u8*>(AudioHeap_AllocCached(tableType, static_cast<s32>(size), AUDIO_CACHE_EITHER, id));
    }
}

// Everything but the disk drive maps to the cartridge; AudioLoad_Dma filters out other media
// before asking.
OSPiHandle* HandleFor(s32 medium) {
    return medium == AUDIO_MEDIUM_DISK_DRIVE ? osDriveRomInit() : port_osCartRomInit();
}

// A medium-1 piece has nothing to move: its completion is posted at once so the slot still advances.
void PostDone(OSMesgQueue* queue) {
    OSMesg message{};
    // Both callers recreate the one-message queue just before this, so the non-blocking send finds
    // room.
    port_osSendMesg(queue, message, OS_MESG_NOBLOCK);
}

// Indexes fontList unchecked, so callers test ValidFont first. Collecting the addresses is not
// passive: it may load one or both sample banks synchronously. Bank id 0xFF means no bank and
// leaves address and medium at 0.
RelocInfo8110EF7C RelocInfoFor(s32 fontId) {
    AudioEngineState& e = TheAudioEngine();
    RelocInfo8110EF7C info{};
    const SoundFont& font = e.fontList[fontId];
    info.sampleBankId1 = font.sampleBankId1;
    info.sampleBankId2 = font.sampleBankId2;
    u32 medium = 0;
    info.baseAddr1 =
        font.sampleBankId1 != 0xFF ? static_cast<s32>(AudioLoad_TrySyncLoadSampleBank(font.sampleBankId1, &medium)) : 0;
    info.medium1 = font.sampleBankId1 != 0xFF ? medium : 0;
    medium = 0;
    info.baseAddr2 =
        font.sampleBankId2 != 0xFF ? static_cast<s32>(AudioLoad_TrySyncLoadSampleBank(font.sampleBankId2, &medium)) : 0;
    info.medium2 = font.sampleBankId2 != 0xFF ? medium : 0;
    return info;
}

// Instrument (instId below 0x80) or drum (instId - 0x80) of a loaded font; 0 when missing.
u32 InstrumentOrDrum(s32 fontId, s32 instId) {
    if (!ValidFont(fontId)) {
        return 0;
    }
    const SoundFont& font = TheAudioEngine().fontList[fontId];
    // Drums share the id range with instruments: instId 0x85 is drum 5, whose pointer is read 20
    // bytes into the drum list. Pointers at or below AUDIO_ADDR_BASE count as missing.
    if (instId >= 0x80) {
        const s32 drumId = instId - 0x80;
        if (font.drums <= AUDIO_ADDR_BASE || drumId >= font.numDrums) {
            return 0;
        }
        const u32 drum = ReadU32(font.drums + static_cast<u32>(drumId) * 4);
        return drum > AUDIO_ADDR_BASE ? drum : 0;
    }
    if (font.instruments == 0 || instId >= font.numInstruments) {
        return 0;
    }
    const u32 instrument = ReadU32(font.instruments + static_cast<u32>(instId) * 4);
    return instrument > AUDIO_ADDR_BASE ? instrument : 0;
}

// The offset depends on instId, so pass the same instId that was used to find the record; drums
// and instruments keep their sound at different places.
u32 SoundSampleOf(s32 instId, u32 record) {
    return ReadU32(record + (instId >= 0x80 ? kDrumSound : kInstrumentNormalSound));
}

} // namespace

namespace AudioEngine {

// Gate for indexing fontList, which holds exactly one element per fontTable entry. It also fails
// while either list is missing, for instance after InitFontList ran out of memory.
bool ValidFont(s32 fontId) {
    const AudioEngineState& e = TheAudioEngine();
    return e.fontTable != nullptr && e.fontList != nullptr && fontId >= 0 && fontId < e.fontTable->numEntries;
}

// Needs fontTable and initPool to be set up beforehand. If the allocation fails fontList stays
// null, and ValidFont then rejects every id.
void InitFontList() {
    AudioEngineState& e = TheAudioEngine();
    e.fontList = nullptr;
    if (e.fontTable == nullptr || e.fontTable->numEntries <= 0) {
        return;
    }
    const s32 count = e.fontTable->numEntries;
    e.fontList = static_cast<SoundFont*>(
        AudioHeap_AllocZeroed(&e.initPool, static_cast<u32>(count) * static_cast<u32>(sizeof(SoundFont))));
    if (e.fontList == nullptr) {
        return;
    }
    for (s32 i = 0; i < count; i++) {
        const AudioTableEntry& entry = e.fontTable->entries[i];
        SoundFont& font = e.fontList[i];
        // Two bytes packed in one field: 0x01FF gives bank 1 as the first bank and 0xFF, meaning
        // none, as the second.
        font.sampleBankId1 = static_cast<u8>(static_cast<u16>(entry.shortData1) >> 8);
        font.sampleBankId2 = static_cast<u8>(entry.shortData1 & 0xFF);
        // Same packing for the counts: 0x1003 means 16 instruments and 3 drums.
        font.numInstruments = static_cast<u8>(static_cast<u16>(entry.shortData2) >> 8);
        font.numDrums = static_cast<u8>(entry.shortData2 & 0xFF);
    }
}

} // namespace AudioEngine

extern "C" {

// Turns table-relative offsets into device addresses by adding the base in place. Run it once per
// table, since a second call would add the base again.
void AudioLoad_InitTable(AudioTable* table, u32 romAddr, u16 unkMediumParam) {
    table->unkMediumParam = static_cast<s16>(unkMediumParam);
    table->romAddr = romAddr;
    for (s32 i = 0; i < table->numEntries; i++) {
        AudioTableEntry& entry = table->entries[i];
        // Entries of size 0 are aliases whose romAddr holds another table index, so adding the
        // base would break AudioLoad_GetRealTableIndex.
        if (entry.size != 0 && entry.medium == AUDIO_MEDIUM_CART) {
            entry.romAddr += romAddr;
        }
    }
}

AudioTable* AudioLoad_GetLoadTable(s32 tableType) {
    AudioEngineState& e = TheAudioEngine();
    switch (tableType) {
    case AUDIO_TABLE_SEQUENCE:
        return e.sequenceTable;
    case AUDIO_TABLE_FONT:
        return e.fontTable;
    case AUDIO_TABLE_SAMPLE_BANK:
        return e.sampleBankTable;
    default:
        return nullptr;
    }
}

// Follows one alias step: if entry 7 has size 0 and romAddr 3, id 7 becomes 3. An id outside the
// table is returned unchanged, so the result still needs a range check.
s32 AudioLoad_GetRealTableIndex(s32 tableType, u32 id) {
    const AudioTableEntry* entry = EntryOf(tableType, static_cast<s32>(id));
    if (entry != nullptr && entry->size == 0) {
        return static_cast<s32>(entry->romAddr);
    }
    return static_cast<s32>(id);
}

// Id 0xFF stands for no item and counts as loaded, so nothing waits for it. The id is looked up as
// given, without following aliases; the font and sample bank checks below work the same way.
s32 AudioLoad_IsSeqLoadComplete(s32 seqId) {
    return seqId == 0xFF || GetStatus(AUDIO_TABLE_SEQUENCE, seqId) >= AUDIO_LOAD_COMPLETE;
}

s32 AudioLoad_IsFontLoadComplete(s32 fontId) {
    return fontId == 0xFF || GetStatus(AUDIO_TABLE_FONT, fontId) >= AUDIO_LOAD_COMPLETE;
}

s32 AudioLoad_IsSampleLoadComplete(s32 sampleBankId) {
    return sampleBankId == 0xFF || GetStatus(AUDIO_TABLE_SAMPLE_BANK, sampleBankId) >= AUDIO_LOAD_COMPLETE;
}

// A permanent status is final: later writes are dropped. That is why the load paths can write
// AUDIO_LOAD_COMPLETE on every cache hit without downgrading a permanent item. The font and sample
// bank setters keep the same rule.
void AudioLoad_SetSeqLoadStatus(s32 seqId, s32 status) {
    u8* byte = LoadStatusByte(AUDIO_TABLE_SEQUENCE, seqId);
    if (byte != nullptr && *byte != AUDIO_LOAD_PERMANENT) {
        *byte = static_cast<u8>(status);
    }
}

void AudioLoad_SetFontLoadStatus(s32 fontId, s32 status) {
    u8* byte = LoadStatusByte(AUDIO_TABLE_FONT, fontId);
    if (byte != nullptr && *byte != AUDIO_LOAD_PERMANENT) {
        *byte = static_cast<u8>(status);
    }
}

void AudioLoad_SetSampleLoadStatus(s32 sampleBankId, s32 status) {
    u8* byte = LoadStatusByte(AUDIO_TABLE_SAMPLE_BANK, sampleBankId);
    if (byte != nullptr && *byte != AUDIO_LOAD_PERMANENT) {
        *byte = static_cast<u8>(status);
    }
}

// Returns a pointer into the shared font list, not a copy, so the caller must neither free nor
// change it. A bad id or an empty list gives null with a count of 0.
u8* AudioLoad_GetFontsForSequence(s32 seqId, u32* outCount) {
    AudioEngineState& e = TheAudioEngine();
    *outCount = 0;
    if (e.sequenceFontList == nullptr || seqId < 0 || seqId >= e.numSequences) {
        return nullptr;
    }
    const s32 index = AudioLoad_GetRealTableIndex(AUDIO_TABLE_SEQUENCE, static_cast<u32>(seqId));
    // The alias target comes from table data, so it is range-checked again after the lookup.
    if (index < 0 || index >= e.numSequences) {
        return nullptr;
    }
    // The list opens with big-endian 16-bit offsets, one per sequence, each leading to a count
    // byte followed by the font ids. Index 4 reads bytes 8 and 9; if they hold 0x0120, the count
    // is at 0x120 and the ids start at 0x121.
    const u32 offset = Lumo::LoadBe16(&e.sequenceFontList[index * 2]);
    *outCount = e.sequenceFontList[offset];
    return *outCount == 0 ? nullptr : const_cast<u8*>(&e.sequenceFontList[offset + 1]);
}

void* AudioLoad_SearchCaches(s32 tableType, s32 id) {
    if (void* permanent = AudioHeap_SearchPermanentCache(tableType, id)) {
        return permanent;
    }
    return AudioHeap_SearchCaches(tableType, AUDIO_CACHE_EITHER, id);
}

// Expects an id already resolved through AudioLoad_GetRealTableIndex. didAllocate ends up 1 only
// when this call obtained memory and finished loading it; cache hits and failures leave it 0.
// AudioLoad_SyncLoadFont relies on that to decide whether to relocate.
void* AudioLoad_SyncLoad(s32 tableType, u32 id, s32* didAllocate) {
    const s32 item = static_cast<s32>(id);
    *didAllocate = 0;
    void* found = AudioHeap_SearchPermanentCache(tableType, item);
    if (found == nullptr) {
        found = AudioHeap_SearchCaches(tableType, AUDIO_CACHE_EITHER, item);
    }
    if (found != nullptr) {
        EngineLoadSetStatus(tableType, item, AUDIO_LOAD_COMPLETE);
        return found;
    }
    const AudioTableEntry* entry = EntryOf(tableType, item);
    if (entry == nullptr) {
        return nullptr;
    }
    const u32 size = Round16(entry->size);
    s32 newStatus;
    u8* address = AllocForPolicy(tableType, item, size, entry->cachePolicy, &newStatus);
    if (address == nullptr) {
        return nullptr;
    }
    *didAllocate = 1;
    // AUDIO_MEDIUM_UNK entries get memory and a status but no copy. If a copy fails, the
    // allocation is withdrawn so a later search cannot return a block without its data.
    if (entry->medium != AUDIO_MEDIUM_UNK && AudioLoad_SyncDma(entry->romAddr, address, size, entry->medium) != 0) {
        ForgetAllocation(tableType, item, address);
        *didAllocate = 0;
        return nullptr;
    }
    // Set after the copy, so the status never announces data that is still on its way.
    EngineLoadSetStatus(tableType, item, newStatus);
    return address;
}

void* AudioLoad_SyncLoadSimple(s32 tableType, u32 id) {
    s32 didAllocate;
    return AudioLoad_SyncLoad(tableType, id, &didAllocate);
}

void* AudioLoad_SyncLoadSeq(s32 seqId) {
    if (seqId < 0 || seqId >= TheAudioEngine().numSequences) {
        return nullptr;
    }
    s32 didAllocate;
    const s32 index = AudioLoad_GetRealTableIndex(AUDIO_TABLE_SEQUENCE, static_cast<u32>(seqId));
    return AudioLoad_SyncLoad(AUDIO_TABLE_SEQUENCE, static_cast<u32>(index), &didAllocate);
}

// The sample banks are resolved before the font itself, even if the font turns out to be cached,
// because relocation needs their addresses.
void* AudioLoad_SyncLoadFont(u32 fontId) {
    const s32 index = AudioLoad_GetRealTableIndex(AUDIO_TABLE_FONT, fontId);
    if (!ValidFont(index)) {
        return nullptr;
    }
    const RelocInfo8110EF7C info = RelocInfoFor(index);
    s32 didAllocate;
    void* font = AudioLoad_SyncLoad(AUDIO_TABLE_FONT, static_cast<u32>(index), &didAllocate);
    // A cache hit is handed back as it stands; only a fresh copy still needs relocating.
    if (font != nullptr && didAllocate == 1) {
        AudioLoad_RelocateFontAndPreloadSamples(index, AudioEngine_AddressOf(font), &info, 0);
    }
    return font;
}

// outDefaultFont receives the last id in the sequence's list, whether or not that font could be
// loaded: a list of 5, 2 gives 2. Without fonts, or with a bad seqId, it is 0xFF.
void AudioLoad_SyncLoadSeqFonts(s32 seqId, u32* outDefaultFont) {
    u32 last = 0xFF;
    if (seqId >= 0 && seqId < TheAudioEngine().numSequences) {
        u32 count = 0;
        const u8* fonts = AudioLoad_GetFontsForSequence(seqId, &count);
        for (u32 i = 0; i < count; i++) {
            last = fonts[i];
            AudioLoad_SyncLoadFont(last);
        }
    }
    *outDefaultFont = last;
}

// Bit 2 of flags asks for the fonts and bit 1 for the sequence data, so 3 loads both, fonts first.
void AudioLoad_SyncLoadSeqParts(s32 seqId, s32 flags) {
    if (flags & 2) {
        u32 font;
        AudioLoad_SyncLoadSeqFonts(seqId, &font);
    }
    if (flags & 1) {
        AudioLoad_SyncLoadSeq(seqId);
    }
}

// Address and medium belong together: with AUDIO_MEDIUM_RAM the result is a memory address,
// otherwise it is a device address on that medium. An index outside the table gives address 0
// marked as RAM.
u32 AudioLoad_TrySyncLoadSampleBank(u32 bankId, u32* outMedium) {
    const s32 index = AudioLoad_GetRealTableIndex(AUDIO_TABLE_SAMPLE_BANK, bankId);
    void* found = AudioHeap_SearchPermanentCache(AUDIO_TABLE_SAMPLE_BANK, index);
    if (found == nullptr) {
        found = AudioHeap_SearchCaches(AUDIO_TABLE_SAMPLE_BANK, AUDIO_CACHE_EITHER, index);
    }
    if (found != nullptr) {
        AudioLoad_SetSampleLoadStatus(index, AUDIO_LOAD_COMPLETE);
        *outMedium = AUDIO_MEDIUM_RAM;
        return AudioEngine_AddressOf(found);
    }
    const AudioTableEntry* entry = EntryOf(AUDIO_TABLE_SAMPLE_BANK, index);
    if (entry == nullptr) {
        *outMedium = AUDIO_MEDIUM_RAM;
        return 0;
    }
    // Policy 4 banks are not loaded from here, though a copy already in a cache is used above.
    // When loading another bank fails, control also falls through to the device address, so its
    // samples can still be fetched one by one.
    if (entry->cachePolicy != 4) {
        if (void* loaded = AudioLoad_SyncLoadSimple(AUDIO_TABLE_SAMPLE_BANK, static_cast<u32>(index))) {
            *outMedium = AUDIO_MEDIUM_RAM;
            return AudioEngine_AddressOf(loaded);
        }
    }
    *outMedium = static_cast<u32>(entry->medium);
    return entry->romAddr;
}

// Ids below 0x7F are instruments, 0x7F selects the drum given by drumId, and higher ids do
// nothing.
void AudioLoad_SyncLoadInstrument(s32 fontId, s32 instId, s32 drumId) {
    if (instId < 0x7F) {
        const u32 instrument = InstrumentOrDrum(fontId, instId);
        if (instrument == 0) {
            return;
        }
        // A low range of 0 means no note uses the low sound, and a high range of 0x7F means none
        // uses the high one, so those samples are skipped.
        if (ReadU8(instrument + kInstrumentRangeLow) != 0) {
            AudioLoad_SyncLoadSample(ReadU32(instrument + kInstrumentLowSound), fontId);
        }
        AudioLoad_SyncLoadSample(ReadU32(instrument + kInstrumentNormalSound), fontId);
        if (ReadU8(instrument + kInstrumentRangeHigh) != 0x7F) {
            AudioLoad_SyncLoadSample(ReadU32(instrument + kInstrumentHighSound), fontId);
        }
    } else if (instId == 0x7F) {
        // Adding 0x80 turns the drum number into the combined id that InstrumentOrDrum expects.
        const u32 drum = InstrumentOrDrum(fontId, 0x80 + drumId);
        if (drum != 0) {
            AudioLoad_SyncLoadSample(ReadU32(drum + kDrumSound), fontId);
        }
    }
}

void AudioLoad_SyncLoadSample(u32 sample, s32 fontId) {
    if (sample <= AUDIO_ADDR_BASE) {
        return;
    }
    AudioSampleHeader header = ReadSample(sample);
    // Before relocation sampleAddr is not yet a usable device address, and a sample already in RAM
    // needs no copy.
    if (!header.isRelocated || header.medium == AUDIO_MEDIUM_RAM) {
        return;
    }
    auto* copy = static_cast<u8*>(AudioHeap_AllocPersistentSampleCache(
        header.size, fontId, static_cast<s32>(header.sampleAddr), static_cast<s8>(header.medium)));
    if (copy == nullptr) {
        return;
    }
    if (header.medium != AUDIO_MEDIUM_UNK &&
        AudioLoad_SyncDma(header.sampleAddr, copy, header.size, header.medium) != 0) {
        return;
    }
    // header is a local copy, written back only once the data has arrived. After a failed copy the
    // font's sample therefore still points at the device. Medium and address must change together,
    // since one gives the other its meaning.
    header.medium = AUDIO_MEDIUM_RAM;
    header.sampleAddr = AudioEngine_AddressOf(copy);
    WriteSample(sample, header);
}

// Blocks until the whole range is copied; returns 0 on success and -1 on failure. A size of 0
// succeeds without touching the device. A medium that is neither cartridge nor disk drive starts
// no transfer and posts no message, so it ends in -1.
s32 AudioLoad_SyncDma(u32 devAddr, u8* ramAddr, u32 size, s32 medium) {
    AudioEngineState& e = TheAudioEngine();
    size = Round16(size);
    // Empties leftover completions first; otherwise an old message would be taken for the first
    // piece of this copy.
    while (port_osRecvMesg(&e.syncLoadQueue, nullptr, OS_MESG_NOBLOCK) != -1) {
    }
    while (size != 0) {
        // A size of 0xA10 goes out as 0x400, 0x400 and 0x210.
        const u32 piece = std::min(size, kSyncPiece);
        if (AudioLoad_Dma(&e.syncIoMesg, 1, 0, devAddr, ramAddr, piece, &e.syncLoadQueue, medium) != 0) {
            return -1;
        }
        // Transfers complete before the call returns: an empty queue means this piece will never report back.
        if (port_osRecvMesg(&e.syncLoadQueue, nullptr, OS_MESG_NOBLOCK) == -1) {
            return -1;
        }
        size -= piece;
        devAddr += piece;
        ramAddr += piece;
    }
    return 0;
}

// A return of 0 means the request was not refused, not that data has moved: for media other than
// cartridge and disk drive nothing starts and reqQueue gets no message. Once haltCounter exceeds
// 16, every request is refused with -1.
s32 AudioLoad_Dma(OSIoMesg* mesg, u32 priority, s32 direction, u32 devAddr, void* ramAddr, u32 size,
                  OSMesgQueue* reqQueue, s32 medium) {
    if (gAudioEngineOutput.haltCounter > 16) {
        return -1;
    }
    if (medium != AUDIO_MEDIUM_CART && medium != AUDIO_MEDIUM_DISK_DRIVE) {
        return 0;
    }
    mesg->hdr.pri = static_cast<u8>(priority);
    mesg->hdr.retQueue = reqQueue;
    mesg->dramAddr = ramAddr;
    mesg->devAddr = devAddr;
    // Rounding up can write as many as 15 bytes beyond the requested size, so the target buffer
    // must have room for them.
    mesg->size = Round16(size);
    OSPiHandle* handle = HandleFor(medium);
    handle->transferInfo.transferMode = 2;
    port_osEPiStartDma(handle, mesg, direction);
    return 0;
}

void AudioLoad_AsyncLoadSampleBank(s32 bankId, s32 nChunks, s32 retData, OSMesgQueue* retQueue) {
    const s32 index = AudioLoad_GetRealTableIndex(AUDIO_TABLE_SAMPLE_BANK, static_cast<u32>(bankId));
    if (AudioLoad_AsyncLoadInner(AUDIO_TABLE_SAMPLE_BANK, index, nChunks, retData, retQueue) == nullptr) {
        // A null result covers a bank that is already loading as well as one that could not start.
        // Posting an empty message here keeps a caller that waits on retQueue from waiting for a
        // load that never began.
        OSMesg message{};
        port_osSendMesg(retQueue, message, OS_MESG_NOBLOCK);
    }
}

void AudioLoad_AsyncLoadSeqFonts(s32 seqId, s32 nChunks, s32 retData, OSMesgQueue* retQueue) {
    if (seqId < 0 || seqId >= TheAudioEngine().numSequences) {
        return;
    }
    u32 count = 0;
    const u8* fonts = AudioLoad_GetFontsForSequence(seqId, &count);
    for (u32 i = 0; i < count; i++) {
        const s32 font = AudioLoad_GetRealTableIndex(AUDIO_TABLE_FONT, fonts[i]);
        // Fonts that cannot start post nothing, so the number of messages may be smaller than the
        // number of fonts. With one async slot, a second uncached font has to be requested again
        // later.
        AudioLoad_AsyncLoadInner(AUDIO_TABLE_FONT, font, nChunks, retData, retQueue);
    }
}

// The returned address may point at memory that is still being filled; the data is ready once the
// message arrives on retQueue.
void* AudioLoad_AsyncLoadInner(s32 tableType, s32 id, s32 nChunks, s32 retData, OSMesgQueue* retQueue) {
    // Must come before the cache search: a loading item already owns a cache entry, so the search
    // would find it and report it as complete.
    if (GetStatus(tableType, id) == AUDIO_LOAD_LOADING) {
        return nullptr;
    }
    if (void* found = AudioLoad_SearchCaches(tableType, id)) {
        OSMesg message{};
        // A cache hit reports retData alone in the top byte, whereas a finished load also carries
        // table type, id and status in the lower bytes.
        message.data32 = static_cast<u32>(retData) << 24;
        port_osSendMesg(retQueue, message, OS_MESG_NOBLOCK);
        EngineLoadSetStatus(tableType, id, AUDIO_LOAD_COMPLETE);
        return found;
    }
    const AudioTableEntry* entry = EntryOf(tableType, id);
    if (entry == nullptr) {
        return nullptr;
    }
    const u32 size = Round16(entry->size);
    s32 newStatus;
    u8* address = AllocForPolicy(tableType, id, size, entry->cachePolicy, &newStatus);
    if (address == nullptr) {
        return nullptr;
    }
    // Packs one byte per part: retData 0x12, type 1, id 5 and status 2 give 0x12010502.
    // AudioLoad_ProcessAsyncLoad unpacks it when the load ends, so the id must stay below 0x100 or
    // it would spill into the type.
    const u32 message = static_cast<u32>(tableType) * 0x10000 + static_cast<u32>(id) * 0x100 +
                        (static_cast<u32>(retData) << 24) + static_cast<u32>(newStatus);
    // One slot: a request that cannot start now keeps no memory and stays not loaded, so asking again starts it.
    if (AudioLoad_StartAsyncLoad(entry->romAddr, address, size, entry->medium, nChunks, retQueue, message) == nullptr) {
        ForgetAllocation(tableType, id, address);
        return nullptr;
    }
    EngineLoadSetStatus(tableType, id, AUDIO_LOAD_LOADING);
    return address;
}

// Only fills the slot; the first piece moves later, from AudioLoad_ProcessAsyncLoad. Returns null
// while another load holds the slot.
Entry8110EABC* AudioLoad_StartAsyncLoad(u32 devAddr, u8* ramAddr, u32 size, s32 medium, s32 nChunks,
                                        OSMesgQueue* retQueue, u32 retMsg) {
    Entry8110EABC& load = TheAudioEngine().asyncLoad;
    if (load.active) {
        return nullptr;
    }
    load.active = 1;
    load.romAddr = devAddr;
    load.ramAddr = ramAddr;
    load.curAddr = ramAddr;
    load.size = size;
    if (nChunks == 0) {
        load.chunkSize = 0x1000;
    } else {
        // Rounds the chunk up to a multiple of 0x100: size 0x5000 in 3 chunks gives 0x1AAA,
        // rounded to 0x1B00, so the pieces are 0x1B00, 0x1B00 and 0x1A00.
        load.chunkSize = ((size / static_cast<u32>(nChunks)) + 0xFF) & ~0xFFu;
        // Happens when size is smaller than nChunks. A chunk of 0 would never reduce the remaining
        // size, and the load would not end.
        if (load.chunkSize == 0) {
            load.chunkSize = 0x100;
        }
    }
    load.doneQueue = retQueue;
    // Start delay: two processing calls count this down to 1, and the third moves the first piece.
    load.state = 3;
    load.medium = static_cast<s8>(medium);
    load.info = retMsg;
    port_osCreateMesgQueue(&load.queue, &load.msg, 1);
    return &load;
}

void AudioLoad_ProcessLoads(s32 resetStatus) {
    AudioLoad_ProcessSlowLoads(resetStatus);
    AudioLoad_ProcessSamplePreloads(resetStatus);
    // Async loads pause while haltCounter is exactly 1; slow loads and sample preloads go on.
    if (gAudioEngineOutput.haltCounter != 1) {
        AudioLoad_ProcessAsyncLoads(resetStatus);
    }
}

void AudioLoad_ProcessAsyncLoads(s32 resetStatus) {
    Entry8110EABC& load = TheAudioEngine().asyncLoad;
    if (load.active) {
        AudioLoad_ProcessAsyncLoad(&load, resetStatus);
    }
}

// Does one step per call: count down, wait for the previous piece, start the next one, or finish.
// Completion is handled in a call after the last piece was started, once its message has been
// received.
void AudioLoad_ProcessAsyncLoad(Entry8110EABC* load, s32 resetStatus) {
    if (load->state > 1) {
        load->state--;
        return;
    }
    if (load->state == 1) {
        load->state = 0;
    } else {
        // Pieces complete as they start; waiting on an empty queue could only wait forever.
        const s32 received = port_osRecvMesg(&load->queue, nullptr, OS_MESG_NOBLOCK);
        // A reset drops the load after the receive above has taken any pending completion; the
        // slot becomes free and doneQueue hears nothing.
        if (resetStatus != 0) {
            load->active = 0;
            return;
        }
        if (received == -1) {
            return;
        }
    }
    if (load->size == 0) {
        const s32 tableType = static_cast<s32>((load->info >> 16) & 0xFF);
        const s32 id = static_cast<s32>((load->info >> 8) & 0xFF);
        const s32 status = static_cast<s32>(load->info & 0xFF);
        EngineLoadSetStatus(tableType, id, status);
        if (tableType == AUDIO_TABLE_FONT && ValidFont(id)) {
            // Gathering the bank addresses may load sample banks synchronously, so finishing a
            // font can take far longer than an ordinary step.
            const RelocInfo8110EF7C info = RelocInfoFor(id);
            AudioLoad_RelocateFontAndPreloadSamples(id, AudioEngine_AddressOf(load->ramAddr), &info, 1);
        }
        load->active = 0;
        OSMesg message{};
        message.data32 = load->info;
        // Sent last, so whoever receives it finds the status set and a font already relocated.
        port_osSendMesg(load->doneQueue, message, OS_MESG_NOBLOCK);
        return;
    }
    if (load->size < load->chunkSize) {
        AudioLoad_AsyncDma(load, load->size);
        load->size = 0;
    } else {
        // The transfer reads romAddr and curAddr from the slot, so they may only advance after it
        // has been started.
        AudioLoad_AsyncDma(load, load->chunkSize);
        load->size -= load->chunkSize;
        load->romAddr += load->chunkSize;
        load->curAddr += load->chunkSize;
    }
}

void AudioLoad_AsyncDma(Entry8110EABC* load, u32 size) {
    // A fresh queue per piece ensures that the next message received belongs to this piece.
    port_osCreateMesgQueue(&load->queue, &load->msg, 1);
    if (load->medium == AUDIO_MEDIUM_UNK) {
        PostDone(&load->queue);
        return;
    }
    AudioLoad_Dma(&load->ioMesg, 0, 0, load->romAddr, load->curAddr, Round16(size), &load->queue, load->medium);
}

// For an instrument this is the normal sound; the low and high range sounds are not considered.
u32 AudioLoad_GetFontSample(s32 fontId, s32 instId) {
    const u32 record = InstrumentOrDrum(fontId, instId);
    return record != 0 ? SoundSampleOf(instId, record) : 0;
}

// Returns 0 when the sample is already in RAM or a slot was filled, otherwise -1. For a started
// load *status stays untouched until AudioLoad_FinishSlowLoad writes 1, so the pointer must remain
// valid until then.
s32 AudioLoad_SlowLoadSample(s32 fontId, s32 instId, s8* status) {
    AudioEngineState& e = TheAudioEngine();
    const u32 sample = AudioLoad_GetFontSample(fontId, instId);
    if (sample <= AUDIO_ADDR_BASE) {
        *status = 0;
        return -1;
    }
    const AudioSampleHeader header = ReadSample(sample);
    if (header.medium == AUDIO_MEDIUM_RAM) {
        *status = AUDIO_LOAD_COMPLETE;
        return 0;
    }
    AudioSlowLoad& slow = e.slowLoads[e.slowLoadIndex];
    if (slow.state == 3) {
        slow.state = 0;
    }
    slow.sample = header;
    slow.status = status;
    auto* memory = static_cast<u8*>(AudioHeap_AllocTemporarySampleCache(
        header.size, fontId, static_cast<s32>(header.sampleAddr), static_cast<s8>(header.medium)));
    // The slot index has not been switched yet, so the next request tries this same slot.
    if (memory == nullptr) {
        *status = header.medium == AUDIO_MEDIUM_UNK || header.codec == AUDIO_CODEC_S16_INMEMORY ? 0 : 3;
        return -1;
    }
    slow.state = 1;
    slow.bytesRemaining = static_cast<s32>(Round16(header.size));
    slow.ramAddr = memory;
    slow.curRamAddr = memory;
    slow.curDevAddr = static_cast<s32>(header.sampleAddr);
    slow.medium = header.medium;
    slow.seqOrFontId = static_cast<u8>(fontId);
    slow.instId = static_cast<u8>(instId);
    // Alternates between slots 0 and 1.
    e.slowLoadIndex ^= 1;
    return 0;
}

// Slot states: 1 is ready to start, 2 has a piece under way, 3 has ended. State 1 skips the
// receive because no piece has been sent yet. A load of 0x2340 bytes moves 0x1000, 0x1000 and
// 0x340, then finishes on a fourth pass.
void AudioLoad_ProcessSlowLoads(s32 resetStatus) {
    AudioEngineState& e = TheAudioEngine();
    for (AudioSlowLoad& slow : e.slowLoads) {
        if (slow.state == 2) {
            if (port_osRecvMesg(&slow.msgQueue, nullptr, OS_MESG_NOBLOCK) == -1) {
                continue;
            }
            if (resetStatus != 0) {
                // A reset ends the slot without writing the caller's status.
                slow.state = 3;
                continue;
            }
        } else if (slow.state != 1) {
            continue;
        }
        // Set before the branches because AudioLoad_FinishSlowLoad moves the state on to 3, which
        // a later write would undo.
        slow.state = 2;
        if (slow.bytesRemaining == 0) {
            AudioLoad_FinishSlowLoad(&slow);
        } else if (slow.bytesRemaining >= static_cast<s32>(kSlowPiece)) {
            AudioLoad_DmaSlowCopy(&slow, kSlowPiece);
            slow.bytesRemaining -= kSlowPiece;
            slow.curRamAddr += kSlowPiece;
            slow.curDevAddr += kSlowPiece;
        } else {
            AudioLoad_DmaSlowCopy(&slow, slow.bytesRemaining);
            slow.bytesRemaining = 0;
        }
    }
}

void AudioLoad_FinishSlowLoad(AudioSlowLoad* slowLoad) {
    // The sample is looked up again by font and instrument id, since the font may have changed
    // while pieces were moving. If it is gone, nothing is patched, yet the slot still ends and the
    // status is set.
    const u32 sample = AudioLoad_GetFontSample(slowLoad->seqOrFontId, slowLoad->instId);
    if (sample > AUDIO_ADDR_BASE) {
        AudioSampleHeader header = ReadSample(sample);
        // The slot keeps the header as it was before patching, with its old address and medium.
        slowLoad->sample = header;
        header.sampleAddr = AudioEngine_AddressOf(slowLoad->ramAddr);
        header.medium = AUDIO_MEDIUM_RAM;
        WriteSample(sample, header);
    }
    slowLoad->state = 3;
    *slowLoad->status = 1;
}

// The last piece needs no extra rounding, because bytesRemaining started as a multiple of 16 and
// full pieces keep it one.
void AudioLoad_DmaSlowCopy(AudioSlowLoad* slowLoad, s32 size) {
    port_osCreateMesgQueue(&slowLoad->msgQueue, &slowLoad->msg, 1);
    if (slowLoad->medium == AUDIO_MEDIUM_UNK) {
        PostDone(&slowLoad->msgQueue);
        return;
    }
    AudioLoad_Dma(&slowLoad->ioMesg, 0, 0, static_cast<u32>(slowLoad->curDevAddr), slowLoad->curRamAddr,
                  static_cast<u32>(size), &slowLoad->msgQueue, slowLoad->medium);
}

} // extern "C"
