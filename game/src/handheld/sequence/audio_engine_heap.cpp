/*
 * Divides one block of memory into nested pools, tracks what is loaded in them and steps the
 * engine through a reset. The init pool and spec pool split the heap; the spec pool is cut into
 * misc and cache pools, and the cache pool into persistent and temporary parts with one pool per
 * table type. These splits must run from the outside in, because each one resets its parent and
 * makes the pools below it stale. Load status bytes are kept in step with evictions, and a font's
 * notes are stopped when its memory is reused. Sample caches redirect sample headers to cached
 * copies, so their addresses must be put back before that memory changes hands.
 */
#include "game/handheld/sequence/audio_engine_internal.h"

#include "port/audio/audio_out.h"

#include <algorithm>
#include <cstring>

namespace {

// Values already on a 16-byte boundary stay as they are: 16 gives 16 and 17 gives 32.
uintptr_t RoundUp16(uintptr_t value) {
    return (value + 15) & ~uintptr_t{15};
}

// Carves a part from its parent; a part without room gets a null start and so refuses every allocation.
void CarvePool(AudioAllocPool* parent, AudioAllocPool* part, s32 size) {
    void* memory = AudioHeap_Alloc(parent, static_cast<u32>(size));
    if (memory == nullptr) {
        *part = AudioAllocPool{};
        // The requested size is kept although there is no memory behind it; the null start alone
        // makes AudioHeap_Alloc refuse.
        part->size = size;
        return;
    }
    AudioHeap_InitPool(part, memory, size);
}

AudioCache* CacheOf(s32 tableType) {
    AudioEngineState& e = TheAudioEngine();
    switch (tableType) {
    case AUDIO_TABLE_SEQUENCE:
        return &e.seqCache;
    case AUDIO_TABLE_FONT:
        return &e.fontCache;
    default:
        // Table types other than sequence and font share the sample bank cache.
        return &e.sampleBankCache;
    }
}

s32 HeapItemStatus(s32 tableType, s32 id) {
    const u8* status = AudioEngine::LoadStatusByte(tableType, id);
    // An id without a status byte counts as not loaded, and SetHeapItemStatus ignores such an id.
    return status != nullptr ? *status : AUDIO_LOAD_NOT_LOADED;
}

void SetHeapItemStatus(s32 tableType, s32 id, s32 value) {
    u8* status = AudioEngine::LoadStatusByte(tableType, id);
    if (status != nullptr) {
        *status = static_cast<u8>(value);
    }
}

void DiscardItem(s32 tableType, s32 id) {
    if (tableType == AUDIO_TABLE_FONT) {
        // Fonts and sequences have users that must be stopped before their memory is overwritten;
        // for other table types nothing is done.
        AudioHeap_DiscardFont(id);
    } else if (tableType == AUDIO_TABLE_SEQUENCE) {
        AudioHeap_DiscardSequence(id);
    }
}

// A temporary side holding an item no one is playing, for sequences and fonts in status 2.
bool SideIsUnused(s32 tableType, const AudioCacheEntry& entry) {
    if (tableType == AUDIO_TABLE_SEQUENCE) {
        return !AudioEngine::SequencePlayedByPlayer(entry.id);
    }
    if (tableType == AUDIO_TABLE_FONT) {
        return !AudioEngine::FontUsedByNote(entry.id);
    }
    // Other table types never count as unused, so a completely loaded sample bank is replaced only
    // through the last resort in ChooseTemporarySide.
    return false;
}

// Picks the side to overwrite, cheapest loss first: an empty side, a discardable one, a complete
// one without users, and last whichever side nextSide names. Returns -1 when both sides are still
// loading.
s32 ChooseTemporarySide(s32 tableType, AudioTemporaryCache& temporary) {
    s32 status[2];
    for (int side = 0; side < 2; side++) {
        status[side] = temporary.entries[side].id == -1 ? AUDIO_LOAD_NOT_LOADED
                                                        : HeapItemStatus(tableType, temporary.entries[side].id);
        if (tableType == AUDIO_TABLE_FONT && status[side] == AUDIO_LOAD_MAYBE_DISCARDABLE &&
            !AudioEngine::FontUsedByNote(temporary.entries[side].id)) {
            // A font that no note uses any more is promoted here, and the status table is updated
            // along with the local copy.
            status[side] = AUDIO_LOAD_DISCARDABLE;
            SetHeapItemStatus(tableType, temporary.entries[side].id, AUDIO_LOAD_DISCARDABLE);
        }
    }
    s32 side;
    if (status[0] == AUDIO_LOAD_NOT_LOADED) {
        side = 0;
    } else if (status[1] == AUDIO_LOAD_NOT_LOADED) {
        side = 1;
    } else if (status[0] == AUDIO_LOAD_DISCARDABLE && status[1] == AUDIO_LOAD_DISCARDABLE) {
        // Both sides are equally cheap to lose, so nextSide alternates between them.
        side = static_cast<s32>(temporary.nextSide);
    } else if (status[0] == AUDIO_LOAD_DISCARDABLE) {
        side = 0;
    } else if (status[1] == AUDIO_LOAD_DISCARDABLE) {
        side = 1;
    } else if (status[0] == AUDIO_LOAD_COMPLETE && SideIsUnused(tableType, temporary.entries[0])) {
        side = 0;
    } else if (status[1] == AUDIO_LOAD_COMPLETE && SideIsUnused(tableType, temporary.entries[1])) {
        side = 1;
    } else {
        // From here an item still in use may be evicted. A side being loaded is passed over, since
        // its load still needs the memory.
        side = static_cast<s32>(temporary.nextSide);
        if (status[side] == AUDIO_LOAD_LOADING) {
            if (status[side ^ 1] == AUDIO_LOAD_LOADING) {
                return -1;
            }
            side ^= 1;
        }
    }
    return side;
}

// Side 0 grows up from the pool's start and side 1 sits against its end, so both items stay as
// long as they do not meet. In a pool of 0x1000 bytes with 0x600 on side 0, a 0x800 item on side 1
// starts at 0x800 and both fit; a 0xB00 item starts at 0x500 and evicts side 0.
void* AllocTemporary(s32 tableType, s32 size, s32 id) {
    AudioTemporaryCache& temporary = CacheOf(tableType)->temporary;
    AudioAllocPool& pool = temporary.pool;
    const s32 side = ChooseTemporarySide(tableType, temporary);
    // Requests that could never fit are refused before an item is evicted for them.
    if (side < 0 || pool.startRamAddr == nullptr || size < 0 || size > pool.size) {
        return nullptr;
    }
    AudioCacheEntry& chosen = temporary.entries[side];
    if (chosen.id != -1) {
        // The old id must be marked not loaded before it is overwritten below, or its status would
        // still claim it is in memory.
        SetHeapItemStatus(tableType, chosen.id, AUDIO_LOAD_NOT_LOADED);
        if (tableType == AUDIO_TABLE_FONT) {
            AudioHeap_DiscardFont(chosen.id);
        }
    }
    u8* const poolEnd = pool.startRamAddr + pool.size;
    u8* address;
    if (side == 0) {
        address = pool.startRamAddr;
        pool.curRamAddr = address + size;
        AudioCacheEntry& other = temporary.entries[1];
        // The cursor now marks the end of side 0. If side 1's item starts below it, that item is
        // partly overwritten and has to go.
        if (other.id != -1 && other.ramAddr < pool.curRamAddr) {
            SetHeapItemStatus(tableType, other.id, AUDIO_LOAD_NOT_LOADED);
            DiscardItem(tableType, other.id);
            other.id = -1;
            // An empty side 1 rests at the pool's end, as AudioHeap_InitTemporaryCache leaves it.
            other.ramAddr = poolEnd;
        }
    } else {
        // Rounding down keeps the start aligned to 16 bytes and may leave up to 15 spare bytes at
        // the end of the pool.
        address = reinterpret_cast<u8*>(reinterpret_cast<uintptr_t>(poolEnd - size) & ~uintptr_t{15});
        AudioCacheEntry& other = temporary.entries[0];
        if (other.id != -1 && address < pool.curRamAddr) {
            SetHeapItemStatus(tableType, other.id, AUDIO_LOAD_NOT_LOADED);
            DiscardItem(tableType, other.id);
            other.id = -1;
            // With side 0 empty its end falls back to the start, so later side 1 requests do not
            // collide with an item that is gone.
            pool.curRamAddr = pool.startRamAddr;
        }
        if (address < pool.startRamAddr) {
            return nullptr;
        }
    }
    chosen.ramAddr = address;
    chosen.id = static_cast<s16>(id);
    chosen.size = static_cast<u32>(size);
    chosen.tableType = static_cast<s16>(tableType);
    // The other side is next in line, so two items loaded in turn do not push each other out.
    temporary.nextSide = static_cast<u32>(side ^ 1);
    return address;
}

bool RangesOverlap(uintptr_t start, uintptr_t end, uintptr_t before, uintptr_t after) {
    // The first range includes its end and the second does not, which is why callers pass start +
    // size - 1. Bytes 0 to 15 do not overlap a range from 16 to 32, because 15 is below 16.
    return (start >= before || end >= before) && (start < after || end < after);
}

// The samples a font refers to: each instrument's low, normal and high and each drum's, as the loads relocated them.
template <typename Visit> void ForEachFontSample(s32 fontId, Visit visit) {
    // The callback may get the same sample more than once, or address 0, so it has to cope with
    // both. The font's tables are read from the heap, so the font must be loaded before this is
    // called.
    AudioEngineState& e = TheAudioEngine();
    const SoundFont& font = e.fontList[fontId];
    using namespace AudioEngine;
    if (font.instruments != 0) {
        for (s32 i = 0; i < font.numInstruments; i++) {
            const u32 instrument = ReadU32(font.instruments + static_cast<u32>(i) * 4);
            // Addresses up to the base mark an empty slot and are skipped.
            if (instrument <= AUDIO_ADDR_BASE) {
                continue;
            }
            // The low sound is read only when the low range starts above 0, and the high sound
            // only when the high range ends below 0x7F; otherwise that split does not exist.
            if (ReadU8(instrument + kInstrumentRangeLow) != 0) {
                visit(ReadU32(instrument + kInstrumentLowSound));
            }
            if (ReadU8(instrument + kInstrumentRangeHigh) != 0x7F) {
                visit(ReadU32(instrument + kInstrumentHighSound));
            }
            visit(ReadU32(instrument + kInstrumentNormalSound));
        }
    }
    if (font.drums > AUDIO_ADDR_BASE) {
        for (s32 i = 0; i < font.numDrums; i++) {
            const u32 drum = ReadU32(font.drums + static_cast<u32>(i) * 4);
            if (drum > AUDIO_ADDR_BASE) {
                visit(ReadU32(drum + kDrumSound));
            }
        }
    }
}

bool FontIsLoaded(s32 fontId) {
    // Id 0xFF passes without a lookup. The comparison relies on the status values being ordered,
    // with finished loads at or above AUDIO_LOAD_COMPLETE.
    return fontId == 0xFF || HeapItemStatus(AUDIO_TABLE_FONT, fontId) >= AUDIO_LOAD_COMPLETE;
}

// A new cache entry labelled with the sample it holds; its memory, or null when there was no room.
void* TagSampleCacheEntry(SampleCacheEntry8110BA8C* entry, s32 bankId, s32 sampleAddr, s8 medium) {
    if (entry == nullptr) {
        return nullptr;
    }
    entry->sampleBankId = static_cast<s8>(bankId);
    // unk_0C keeps the sample's address from before caching, and AudioHeap_UnapplySampleCache
    // writes it back with the medium.
    entry->unk_0C = sampleAddr;
    entry->origMedium = medium;
    return entry->allocatedAddr;
}

} // namespace

extern "C" {

u8* AudioHeap_PortHeap(void) {
    AudioEngineState& e = TheAudioEngine();
    const size_t size = static_cast<size_t>(e.data.heapSize) * 2;
    // Pools hold raw pointers into this storage, so it is assigned again only when the size
    // differs; doing so makes all of those pointers stale.
    if (e.heap.size() != size) {
        e.heap.assign(size, 0);
    }
    return e.heap.data();
}

void AudioHeap_InitMainPools(s32 initPoolSize) {
    AudioEngineState& e = TheAudioEngine();
    u8* heap = AudioHeap_PortHeap();
    const s32 total = static_cast<s32>(e.heap.size());
    // The data's sizes are trusted only as far as the heap reaches.
    initPoolSize = std::clamp(initPoolSize, 0, total);
    AudioHeap_InitPool(&e.initPool, heap, initPoolSize);
    u8* rest = heap + initPoolSize;
    // These bytes up to the next 16-byte boundary are given up. The spec pool's size is reduced by
    // them so that it still ends where the heap ends.
    const s32 lost = static_cast<s32>(RoundUp16(reinterpret_cast<uintptr_t>(rest)) - reinterpret_cast<uintptr_t>(rest));
    AudioHeap_InitPool(&e.specPool, rest + lost, total - initPoolSize - lost);
    // A null start makes this pool refuse allocations.
    e.externalPool.startRamAddr = nullptr;
}

// A null address gives a pool with a null start, which AudioHeap_Alloc refuses;
// AudioHeap_InitSampleCaches relies on that.
void AudioHeap_InitPool(AudioAllocPool* pool, void* addr, s32 size) {
    const uintptr_t raw = reinterpret_cast<uintptr_t>(addr);
    pool->startRamAddr = pool->curRamAddr = reinterpret_cast<u8*>(RoundUp16(raw));
    pool->size = size - static_cast<s32>(raw & 15);
    pool->numEntries = 0;
}

void* AudioHeap_Alloc(AudioAllocPool* pool, u32 size) {
    // Sizes go up to a multiple of 16, which keeps the cursor aligned: a request for 20 bytes
    // takes 32. A refused request changes neither the cursor nor the count.
    const uintptr_t rounded = RoundUp16(size);
    if (pool->startRamAddr == nullptr || pool->size < 0 ||
        reinterpret_cast<uintptr_t>(pool->curRamAddr) + rounded >
            reinterpret_cast<uintptr_t>(pool->startRamAddr) + static_cast<uintptr_t>(pool->size)) {
        return nullptr;
    }
    u8* address = pool->curRamAddr;
    pool->curRamAddr += rounded;
    // The count is more than a statistic: for the permanent pool it is the index of the next table
    // entry.
    pool->numEntries++;
    return address;
}

void* AudioHeap_AllocZeroed(AudioAllocPool* pool, u32 size) {
    void* address = AudioHeap_Alloc(pool, size);
    if (address != nullptr) {
        // The padding is cleared too; it belongs to this allocation because AudioHeap_Alloc rounds
        // in the same way.
        std::memset(address, 0, RoundUp16(size));
    }
    return address;
}

// Only the bookkeeping goes back to the start. The bytes remain, and pointers handed out earlier
// now refer to memory that will be given out again.
void AudioHeap_ResetPool(AudioAllocPool* pool) {
    pool->curRamAddr = pool->startRamAddr;
    pool->numEntries = 0;
}

void AudioHeap_InitSessionPools(const AudioSessionPoolSplit* split) {
    AudioEngineState& e = TheAudioEngine();
    // Everything carved from the spec pool before this becomes stale, so the cache, persistent and
    // temporary pools have to be set up again afterwards.
    AudioHeap_ResetPool(&e.specPool);
    CarvePool(&e.specPool, &e.miscPool, split->miscPoolSize);
    CarvePool(&e.specPool, &e.cachePool, split->cachePoolSize);
}

void AudioHeap_InitCachePools(const AudioCachePoolSplit* split) {
    AudioEngineState& e = TheAudioEngine();
    // Both common pools are replaced here, so their per-type pools must be carved again after this
    // call.
    AudioHeap_ResetPool(&e.cachePool);
    CarvePool(&e.cachePool, &e.persistentCommonPool, split->persistentCommonPoolSize);
    CarvePool(&e.cachePool, &e.temporaryCommonPool, split->temporaryCommonPoolSize);
}

void AudioHeap_InitPersistentPoolsAndCaches(const AudioCommonPoolSplit* split) {
    AudioEngineState& e = TheAudioEngine();
    AudioHeap_ResetPool(&e.persistentCommonPool);
    CarvePool(&e.persistentCommonPool, &e.seqCache.persistent.pool, split->seqCacheSize);
    CarvePool(&e.persistentCommonPool, &e.fontCache.persistent.pool, split->fontCacheSize);
    CarvePool(&e.persistentCommonPool, &e.sampleBankCache.persistent.pool, split->sampleBankCacheSize);
    // The caches are emptied after carving, since their entries still describe items in the old
    // layout.
    AudioHeap_InitPersistentCache(&e.seqCache.persistent);
    AudioHeap_InitPersistentCache(&e.fontCache.persistent);
    AudioHeap_InitPersistentCache(&e.sampleBankCache.persistent);
}

void AudioHeap_InitTemporaryPoolsAndCaches(const AudioCommonPoolSplit* split) {
    AudioEngineState& e = TheAudioEngine();
    AudioHeap_ResetPool(&e.temporaryCommonPool);
    CarvePool(&e.temporaryCommonPool, &e.seqCache.temporary.pool, split->seqCacheSize);
    CarvePool(&e.temporaryCommonPool, &e.fontCache.temporary.pool, split->fontCacheSize);
    CarvePool(&e.temporaryCommonPool, &e.sampleBankCache.temporary.pool, split->sampleBankCacheSize);
    AudioHeap_InitTemporaryCache(&e.seqCache.temporary);
    AudioHeap_InitTemporaryCache(&e.fontCache.temporary);
    AudioHeap_InitTemporaryCache(&e.sampleBankCache.temporary);
}

void AudioHeap_InitPersistentCache(AudioPersistentCache* cache) {
    // The pool's cursor is not moved here; the carve just before has already placed it at the
    // start.
    cache->pool.numEntries = 0;
    cache->numEntries = 0;
}

void AudioHeap_InitTemporaryCache(AudioTemporaryCache* cache) {
    // Both sides start empty, marked by id -1, with side 0 at the pool's start and side 1 at its
    // end.
    cache->nextSide = 0;
    cache->pool.curRamAddr = cache->pool.startRamAddr;
    cache->entries[0].ramAddr = cache->pool.startRamAddr;
    // A cache whose pool could not be carved has no end either.
    cache->entries[1].ramAddr =
        cache->pool.startRamAddr != nullptr ? cache->pool.startRamAddr + cache->pool.size : nullptr;
    cache->entries[0].id = -1;
    cache->entries[1].id = -1;
}

void AudioHeap_InitSampleCaches(u32 persistentSize, u32 temporarySize) {
    AudioEngineState& e = TheAudioEngine();
    SampleCache8110BA8C* caches[2] = {&e.persistentSampleCache, &e.temporarySampleCache};
    // The sample caches take their memory from the same common pools as the per-type caches.
    // Resetting those pools discards it, so this call belongs after the splits.
    AudioAllocPool* parents[2] = {&e.persistentCommonPool, &e.temporaryCommonPool};
    const u32 sizes[2] = {persistentSize, temporarySize};
    for (int i = 0; i < 2; i++) {
        void* memory = AudioHeap_Alloc(parents[i], sizes[i]);
        if (memory == nullptr) {
            AudioHeap_InitPool(&caches[i]->pool, nullptr, 0);
        } else {
            AudioHeap_InitPool(&caches[i]->pool, memory, static_cast<s32>(sizes[i]));
        }
        caches[i]->numEntries = 0;
    }
}

void* AudioHeap_AllocCached(s32 tableType, s32 size, s32 cache, s32 id) {
    AudioCache* itemCache = CacheOf(tableType);
    // The persistent cache is tried first unless the caller asks for the temporary one.
    // AUDIO_CACHE_PERSISTENT gives up when there is no room, while other choices fall through to
    // the temporary cache.
    if (cache != AUDIO_CACHE_TEMPORARY) {
        AudioPersistentCache& persistent = itemCache->persistent;
        // One persistent entry per cache: a second item has nowhere to be recorded.
        void* address = persistent.numEntries < 1 ? AudioHeap_Alloc(&persistent.pool, static_cast<u32>(size)) : nullptr;
        if (address != nullptr) {
            AudioCacheEntry& entry = persistent.entries[persistent.numEntries];
            entry.ramAddr = static_cast<u8*>(address);
            entry.tableType = static_cast<s16>(tableType);
            entry.id = static_cast<s16>(id);
            entry.size = static_cast<u32>(size);
            persistent.numEntries++;
            return address;
        }
        if (cache == AUDIO_CACHE_PERSISTENT) {
            return nullptr;
        }
    }
    return AllocTemporary(tableType, size, id);
}

void* AudioHeap_SearchCaches(s32 tableType, s32 cache, s32 id) {
    // The permanent cache is searched whatever the caller asked for, so a permanent item is found
    // even in a temporary lookup.
    void* address = AudioHeap_SearchPermanentCache(tableType, id);
    if (address != nullptr || cache == AUDIO_CACHE_PERMANENT) {
        return address;
    }
    return AudioHeap_SearchRegularCaches(tableType, cache, id);
}

// Looks in the persistent cache, then for AUDIO_CACHE_EITHER in the permanent one, and last in the
// temporary sides, which only AUDIO_CACHE_PERSISTENT leaves out.
void* AudioHeap_SearchRegularCaches(s32 tableType, s32 cache, s32 id) {
    AudioCache* itemCache = CacheOf(tableType);
    if (cache != AUDIO_CACHE_TEMPORARY) {
        AudioPersistentCache& persistent = itemCache->persistent;
        for (u32 i = 0; i < persistent.numEntries; i++) {
            if (persistent.entries[i].id == id) {
                return persistent.entries[i].ramAddr;
            }
        }
        if (cache == AUDIO_CACHE_PERSISTENT) {
            return nullptr;
        }
        if (cache == AUDIO_CACHE_EITHER) {
            if (void* permanent = AudioHeap_SearchPermanentCache(tableType, id)) {
                return permanent;
            }
        }
    }
    AudioTemporaryCache& temporary = itemCache->temporary;
    for (int side = 0; side < 2; side++) {
        if (temporary.entries[side].id == id) {
            // A lookup counts as use: the other side becomes the next to be replaced. A search
            // therefore changes state and can alter which item a later allocation evicts.
            temporary.nextSide = static_cast<u32>(side ^ 1);
            return temporary.entries[side].ramAddr;
        }
    }
    return nullptr;
}

void* AudioHeap_SearchPermanentCache(s32 tableType, s32 id) {
    AudioEngineState& e = TheAudioEngine();
    // The pool's count serves as the number of entries and is capped so the loop stays within the
    // table.
    const s32 count =
        e.permanentPool.numEntries < AUDIO_PERMANENT_ENTRIES ? e.permanentPool.numEntries : AUDIO_PERMANENT_ENTRIES;
    for (s32 i = 0; i < count; i++) {
        if (e.permanentEntries[i].tableType == tableType && e.permanentEntries[i].id == id) {
            return e.permanentEntries[i].ramAddr;
        }
    }
    return nullptr;
}

void* AudioHeap_AllocPermanent(s32 tableType, s32 id, u32 size) {
    AudioEngineState& e = TheAudioEngine();
    // The index must be read before allocating, because a successful AudioHeap_Alloc raises the
    // count.
    const s32 index = e.permanentPool.numEntries;
    // The table has 32 entries; the pool's count names the next one, so a 33rd item is refused.
    if (index >= AUDIO_PERMANENT_ENTRIES) {
        return nullptr;
    }
    void* address = AudioHeap_Alloc(&e.permanentPool, size);
    AudioCacheEntry& entry = e.permanentEntries[index];
    // On failure the slot holds null, but the count has not risen, so searches do not reach it and
    // the next item reuses it.
    entry.ramAddr = static_cast<u8*>(address);
    if (address == nullptr) {
        return nullptr;
    }
    entry.tableType = static_cast<s16>(tableType);
    entry.id = static_cast<s16>(id);
    entry.size = size;
    return address;
}

void AudioHeap_DiscardFont(s32 fontId) {
    // No memory is released here; the notes are stopped so that they no longer play from a font
    // about to be replaced.
    AudioEngine::StopFontNotes(fontId);
}

void AudioHeap_DiscardSequence(s32 seqId) {
    AudioEngine::StopSequencePlayers(seqId);
}

void AudioHeap_ResetLoadStatus(void) {
    AudioEngineState& e = TheAudioEngine();
    for (u8* table : {e.sampleBankLoadStatus, e.fontLoadStatus, e.seqLoadStatus}) {
        for (int id = 0; id < 256; id++) {
            // Permanent items keep their status because their pool is not reset by the session and
            // cache set-up above, so they are still in memory.
            if (table[id] != AUDIO_LOAD_PERMANENT) {
                table[id] = AUDIO_LOAD_NOT_LOADED;
            }
        }
    }
}

void* AudioHeap_AllocPersistentSampleCache(u32 size, s32 bankId, s32 sampleAddr, s8 medium) {
    // The entry function reserves the memory and this wrapper adds the label. An entry without its
    // label could not be used to restore a sample header.
    return TagSampleCacheEntry(AudioHeap_AllocPersistentSampleCacheEntry(size), bankId, sampleAddr, medium);
}

SampleCacheEntry8110BA8C* AudioHeap_AllocPersistentSampleCacheEntry(u32 size) {
    SampleCache8110BA8C& cache = TheAudioEngine().persistentSampleCache;
    // One entry: a sample with nowhere to be recorded could never be given back its ROM address.
    if (cache.numEntries >= 1) {
        return nullptr;
    }
    void* address = AudioHeap_Alloc(&cache.pool, size);
    if (address == nullptr) {
        return nullptr;
    }
    SampleCacheEntry8110BA8C& entry = cache.entries[cache.numEntries++];
    entry.inUse = 1;
    entry.allocatedAddr = static_cast<u8*>(address);
    entry.size = size;
    return &entry;
}

void* AudioHeap_AllocTemporarySampleCache(u32 size, s32 bankId, s32 sampleAddr, s8 medium) {
    return TagSampleCacheEntry(AudioHeap_AllocTemporarySampleCacheEntry(size), bankId, sampleAddr, medium);
}

// Uses the pool as a ring: when the rest is too short, allocation starts over at the beginning and
// whatever the new range covers is evicted. With a 0x100-byte pool and the cursor at 0xC0, a 0x80
// request does not fit, so it takes 0 to 0x80.
SampleCacheEntry8110BA8C* AudioHeap_AllocTemporarySampleCacheEntry(u32 size) {
    AudioEngineState& e = TheAudioEngine();
    SampleCache8110BA8C& cache = e.temporarySampleCache;
    u8* const original = cache.pool.curRamAddr;
    u8* before = original;
    u8* address = static_cast<u8*>(AudioHeap_Alloc(&cache.pool, size));
    if (address == nullptr) {
        cache.pool.curRamAddr = cache.pool.startRamAddr;
        address = static_cast<u8*>(AudioHeap_Alloc(&cache.pool, size));
        if (address == nullptr) {
            // The request is larger than the whole pool, so the cursor goes back and the current
            // contents stay valid.
            cache.pool.curRamAddr = original;
            return nullptr;
        }
        // After the wrap, the range to check for overlaps begins at the pool's start and no longer
        // at the old cursor.
        before = cache.pool.startRamAddr;
    }
    const uintptr_t lo = reinterpret_cast<uintptr_t>(before);
    const uintptr_t hi = reinterpret_cast<uintptr_t>(cache.pool.curRamAddr);
    auto overlaps = [lo, hi](const SampleCacheEntry8110BA8C& entry) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(entry.allocatedAddr);
        return entry.inUse && RangesOverlap(start, start + entry.size - 1, lo, hi);
    };

    s32 slot = -1;
    if (cache.numEntries == 0) {
        slot = 0;
    } else {
        for (s32 i = 0; i < cache.numEntries && slot == -1; i++) {
            // The new sample takes over the first entry it overlaps, because that entry's contents
            // are lost anyway.
            if (overlaps(cache.entries[i])) {
                slot = i;
            }
        }
        // One entry: a further sample that overlaps nothing could not be recorded, so it is refused.
        if (slot == -1) {
            cache.pool.curRamAddr = original;
            return nullptr;
        }
    }

    for (s32 i = 0; i < e.preloadCount; i++) {
        AudioPreloadReq& request = e.preloads[i];
        if (request.isFree) {
            continue;
        }
        const AudioSampleHeader sample = AudioEngine::ReadSample(request.sample);
        const uintptr_t start = reinterpret_cast<uintptr_t>(request.ramAddr);
        if (RangesOverlap(start, start + sample.size - 1, lo, hi)) {
            // This request's destination now belongs to the new sample, so the request is given
            // up.
            request.isFree = 1;
        }
    }
    if (cache.numEntries == 0) {
        cache.numEntries = 1;
    } else {
        for (s32 i = 0; i < cache.numEntries; i++) {
            if (overlaps(cache.entries[i])) {
                // This must happen before the entry is refilled below: the discard compares
                // headers with the old allocatedAddr and restores the old unk_0C.
                AudioHeap_DiscardSampleCacheEntry(&cache.entries[i]);
            }
        }
    }
    SampleCacheEntry8110BA8C& entry = cache.entries[slot];
    entry.inUse = 1;
    entry.allocatedAddr = address;
    entry.size = size;
    return &entry;
}

void AudioHeap_UnapplySampleCache(SampleCacheEntry8110BA8C* entry, u32 sample) {
    if (sample == 0) {
        return;
    }
    AudioSampleHeader header = AudioEngine::ReadSample(sample);
    // Only a header that still points at this entry's memory is changed. A sample shared by
    // several instruments is restored on its first visit and left alone on later ones.
    if (AudioEngine_Pointer(header.sampleAddr) == entry->allocatedAddr) {
        header.sampleAddr = static_cast<u32>(entry->unk_0C);
        header.medium = static_cast<u8>(entry->origMedium);
        AudioEngine::WriteSample(sample, header);
    }
}

// Finds the sample headers that point into this entry by walking the loaded fonts, since the entry
// does not record who uses it. It leaves inUse as it is.
void AudioHeap_DiscardSampleCacheEntry(SampleCacheEntry8110BA8C* entry) {
    AudioEngineState& e = TheAudioEngine();
    const s32 numFonts = e.fontTable != nullptr ? e.fontTable->numEntries : 0;
    const u8 bank = static_cast<u8>(entry->sampleBankId);
    for (s32 fontId = 0; fontId < numFonts; fontId++) {
        const SoundFont& font = e.fontList[fontId];
        // Bank 0 matches every font. For other banks, 0xFF in a font means it has no such bank and
        // does not count as a match.
        const bool matches = bank == 0 || (font.sampleBankId1 != 0xFF && font.sampleBankId1 == bank) ||
                             (font.sampleBankId2 != 0xFF && font.sampleBankId2 == bank);
        // Headers can only be restored in fonts that are in memory, so absent and unfinished ones
        // are skipped. A hit in the temporary cache also moves nextSide.
        if (!matches || AudioHeap_SearchCaches(AUDIO_TABLE_FONT, AUDIO_CACHE_EITHER, fontId) == nullptr ||
            !FontIsLoaded(fontId)) {
            continue;
        }
        ForEachFontSample(fontId, [entry](u32 sample) { AudioHeap_UnapplySampleCache(entry, sample); });
    }
}

// Permanent fonts outlast a reset while the persistent sample cache does not, so their headers
// have to be pointed back at the original samples before the heap is rebuilt.
void AudioHeap_DiscardSampleCaches(void) {
    AudioEngineState& e = TheAudioEngine();
    const s32 numFonts = e.fontTable != nullptr ? e.fontTable->numEntries : 0;
    SampleCache8110BA8C& cache = e.persistentSampleCache;
    for (s32 fontId = 0; fontId < numFonts; fontId++) {
        const SoundFont& font = e.fontList[fontId];
        if ((font.sampleBankId1 == 0xFF && font.sampleBankId2 == 0xFF) ||
            AudioHeap_SearchCaches(AUDIO_TABLE_FONT, AUDIO_CACHE_PERMANENT, fontId) == nullptr ||
            !FontIsLoaded(fontId)) {
            continue;
        }
        for (s32 i = 0; i < cache.numEntries; i++) {
            SampleCacheEntry8110BA8C* entry = &cache.entries[i];
            const u8 bank = static_cast<u8>(entry->sampleBankId);
            if (bank != 0 && bank != font.sampleBankId1 && bank != font.sampleBankId2) {
                break;
            }
            ForEachFontSample(fontId, [entry](u32 sample) { AudioHeap_UnapplySampleCache(entry, sample); });
        }
    }
}

// Runs one step of the reset per call, counting resetPhase down from 5 to 0, and returns 1 while
// the phase is still 3 or higher. At the normal rate the phases take 1, 5, 17, 5 and 1 calls, 29
// in all; with frameMultiplier 2 they take 17.
s32 AudioHeap_ResetStep(void) {
    AudioEngineState& e = TheAudioEngine();
    const bool halfRate = gAudioEngineOutput.frameMultiplier == 2;
    switch (e.resetPhase) {
    case 5:
        AudioEngine::DisableAllPlayers();
        // Countdowns are halved when frameMultiplier is 2, and AudioHeap_UpdateReverbs does two
        // steps per call to match.
        e.resetCountdown = halfRate ? 2 : 4;
        e.resetPhase = 4;
        break;
    case 4:
    case 3:
        if (e.resetCountdown > 0) {
            e.resetCountdown--;
            AudioHeap_UpdateReverbs();
        } else if (e.resetPhase == 4) {
            // Notes are released only after the first countdown, and the longer second one lets
            // them and the reverb die away before the buffers are silenced.
            AudioEngine::ReleaseAllNotes();
            e.resetCountdown = halfRate ? 8 : 16;
            e.resetPhase = 3;
        } else {
            e.resetCountdown = halfRate ? 2 : 4;
            e.resetPhase = 2;
        }
        break;
    case 2:
        // The output is silenced on each call of this phase, so nothing is heard while the heap is
        // about to be taken apart.
        AudioHeap_ClearCurrentAiBuffer();
        if (e.resetCountdown > 0) {
            e.resetCountdown--;
        } else {
            e.resetPhase = 1;
            // This has to come before AudioHeap_Init in the next step, while the fonts and cache
            // entries can still be read.
            AudioHeap_DiscardSampleCaches();
        }
        break;
    case 1:
        AudioHeap_Init();
        // AudioEngine::RunOutputBuffer checks for 0 right after this call and then posts the
        // active spec to specChangeQueue.
        e.resetPhase = 0;
        for (s16& samples : gAudioEngineOutput.aiBufferSamples) {
            samples = gAudioEngineOutput.aiBufferMaxLen;
        }
        // Old samples are wiped from all output buffers so that playback resumes from silence.
        std::memset(gAudioEngineOutput.aiBuffers, 0, sizeof(gAudioEngineOutput.aiBuffers));
        break;
    default:
        break;
    }
    return e.resetPhase >= 3 ? 1 : 0;
}

void AudioHeap_UpdateReverbs(void) {
    AudioEngineState& e = TheAudioEngine();
    const int steps = gAudioEngineOutput.frameMultiplier == 2 ? 2 : 1;
    if (e.numReverbsInUse > 0) {
        for (int i = 0; i < steps; i++) {
            // Each step removes a third, with the division rounding down: 30000 becomes 20000 and
            // then 13334.
            e.reverb.decayRatio = static_cast<u16>(e.reverb.decayRatio - e.reverb.decayRatio / 3);
        }
    }
}

void AudioHeap_ClearCurrentAiBuffer(void) {
    AudioEngineOutput& out = gAudioEngineOutput;
    // The silent buffer gets the minimum length, and only the current buffer is touched.
    out.aiBufferSamples[out.aiBufferIndex] = out.aiBufferMinLen;
    std::memset(out.aiBuffers[out.aiBufferIndex], 0, sizeof(out.aiBuffers[0]));
}

void AudioHeap_ClearFilter(s16* filter) {
    for (int i = 0; i < 8; i++) {
        filter[i] = 0;
    }
}

void AudioHeap_LoadLowPassFilter(s16* filter, s32 cutoff) {
    const AudioEngineData& data = TheAudioEngine().data;
    // Low-pass cutoffs count from 0 and high-pass cutoffs from 1, so the range tests differ. A
    // missing table or a cutoff out of range gives an all-zero filter.
    if (data.lowPassFilters == nullptr || cutoff < 0 || cutoff >= data.lowPassFilterCount) {
        AudioHeap_ClearFilter(filter);
        return;
    }
    std::memcpy(filter, data.lowPassFilters[cutoff], sizeof(s16) * 8);
}

void AudioHeap_LoadHighPassFilter(s16* filter, s32 cutoff) {
    const AudioEngineData& data = TheAudioEngine().data;
    if (data.highPassFilters == nullptr || cutoff < 1 || cutoff > data.highPassFilterCount) {
        AudioHeap_ClearFilter(filter);
        return;
    }
    // Cutoff 1 selects the first row; 0 is rejected above, which keeps this index from going
    // negative.
    std::memcpy(filter, data.highPassFilters[cutoff - 1], sizeof(s16) * 8);
}

void AudioHeap_LoadFilter(s16* filter, s32 lowPass, s32 highPass) {
    if (lowPass == 0 && highPass == 0) {
        // With no filter requested the first low-pass row is used, not a cleared filter, which
        // would be all zeros.
        AudioHeap_LoadLowPassFilter(filter, 0);
    } else if (highPass == 0) {
        AudioHeap_LoadLowPassFilter(filter, lowPass);
    } else if (lowPass == 0) {
        AudioHeap_LoadHighPassFilter(filter, highPass);
    } else {
        s16 low[8];
        s16 high[8];
        AudioHeap_LoadLowPassFilter(low, lowPass);
        AudioHeap_LoadHighPassFilter(high, highPass);
        for (int i = 0; i < 8; i++) {
            // Both filters are combined by averaging their coefficients. The sum is formed as an
            // int, so two large s16 values do not overflow before halving.
            filter[i] = static_cast<s16>((low[i] + high[i]) / 2);
        }
    }
}

void AudioHeap_ComputeFilterCoefficients(f32 p, f32 q, s16* out) {
    constexpr f32 K = 262159.0f;
    // Going through s32 first means values beyond the s16 range are cut to their low 16 bits,
    // where a direct conversion from float would be undefined.
    auto store = [](f32 value) { return static_cast<s16>(static_cast<s32>(value)); };
    // Both rows follow x[n] = p * x[n-1] + q * x[n-2], scaled by K. This row starts from the pair
    // 1, 0 and gives q, pq, q² + p²q; the row at 8 starts from 0, 1 and gives p, p² + q and so on.
    // Only three values of each row are written, so the caller must fill the others.
    out[0] = store(q * K);
    out[1] = store(p * q * K);
    out[2] = store(q * q * K + p * p * q * K);
    out[8] = store(p * K);
    out[9] = store((p * p + q) * K);
    out[10] = store(p * q * K + p * (p * p + q) * K);
}

} // extern "C"
