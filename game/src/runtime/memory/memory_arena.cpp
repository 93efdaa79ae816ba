// Bump arenas headed by a MainPoolState record, the first-fit block pool behind Util_Malloc, and the game's
// byte-string routines.

#include "game/runtime/memory/memory_main.h"
#include "port/os/game_heap.h"

#include "game/runtime/memory/memory_lock.h"

#include "game/runtime/dma.h"
#include "port/app/host_routines.h"
#include "port/gfx/gfx_services.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include <spdlog/spdlog.h>

#include <cstddef>
#include <cstring>

namespace {

// The arena reading of the state record's fields.
s32& Capacity(MainPoolState* a) {
    // Counts the bytes after the record, not the record itself.
    return a->freeSpace;
}
uintptr_t Used(MainPoolState* a) {
    return reinterpret_cast<uintptr_t>(a->listHeadL);
}
void SetUsed(MainPoolState* a, uintptr_t used) {
    a->listHeadL = reinterpret_cast<MainPoolBlock*>(used);
}
u8* Base(MainPoolState* a) {
    return reinterpret_cast<u8*>(a->listHeadR);
}
u8* NextFree(MainPoolState* a) {
    return reinterpret_cast<u8*>(a->prev);
}
void SetNextFree(MainPoolState* a, u8* p) {
    a->prev = reinterpret_cast<MainPoolState*>(p);
}

// The record sits at the head of its own memory and allocations start right behind it, so the
// caller must already have checked that the area holds at least the record.
MainPoolState* SetUpArena(void* record, s32 capacity) {
    auto* a = static_cast<MainPoolState*>(record);
    Capacity(a) = capacity;
    SetUsed(a, 0);
    a->listHeadR = reinterpret_cast<MainPoolBlock*>(static_cast<u8*>(record) + sizeof(MainPoolState));
    SetNextFree(a, Base(a));
    return a;
}

constexpr u32 kBlockHeader = MEM_POOL_HEADER_SIZE;
// The first free block overlays freeList.size, right after freeList.next inside the record.
constexpr size_t kFirstBlockOffset = offsetof(MemoryPool, freeList) + sizeof(MemoryBlock*);

// Bytes from an address to the end of the main-pool block holding it: decoders of the game's buffers are bounded
// by it.
size_t PoolExtent(const void* address) {
    // An address 0x40 bytes into a block with 0x100 data bytes gives 0xC0. An address in no live
    // block, or inside a block header, gives 0.
    void* data = MainPool_Search(const_cast<void*>(address), nullptr);
    return data != nullptr ? MainPool_GetBlockDist(data) -
                                 static_cast<size_t>(static_cast<const u8*>(address) - static_cast<u8*>(data))
                           : 0;
}

// The address right behind a block. It is a real block only if it equals a neighbour on the free
// list, which is how MemPool_Free finds blocks to merge.
MemoryBlock* After(MemoryBlock* b) {
    return reinterpret_cast<MemoryBlock*>(reinterpret_cast<u8*>(b) + b->size);
}

} // namespace

extern "C" {

MainPoolState* MainPool_AllocState(u32 size, s32 side) {
    if (size < sizeof(MainPoolState) || size > 0x7FFFFFF0u) {
        SPDLOG_WARN("main pool: refused an arena of {} bytes", size);
        return nullptr;
    }
    // Rounds up, because the block is allocated here to fit; MainPool_InitState rounds down,
    // because its area is already fixed and must not be overrun.
    const u32 rounded = (size + 3u) & ~3u;
    void* block = MainPool_Alloc(rounded, side);
    if (block == nullptr) {
        return nullptr;
    }
    return SetUpArena(block, static_cast<s32>(rounded - sizeof(MainPoolState)));
}

MainPoolState* MainPool_InitState(void* record, u32 size) {
    const u32 rounded = size & ~3u;
    if (record == nullptr || rounded < sizeof(MainPoolState) || rounded > 0x7FFFFFF0u) {
        SPDLOG_WARN("main pool: refused an arena of {} bytes at {}", size, record);
        return nullptr;
    }
    return SetUpArena(record, static_cast<s32>(rounded - sizeof(MainPoolState)));
}

// The alignment must be a power of two for the mask to work; zero or less means none. Padding is
// charged to the arena: with the next free byte at 0x1004, 8 bytes aligned to 16 land at 0x1010,
// use 20 bytes and leave the next free byte at 0x1018.
void* MainPool_AllocAligned(MainPoolState* arena, s32 size, s32 align) {
    u8* next = NextFree(arena);
    uintptr_t aligned = reinterpret_cast<uintptr_t>(next);
    if (align > 0) {
        aligned = (aligned + static_cast<uintptr_t>(align) - 1) & ~(static_cast<uintptr_t>(align) - 1);
    }
    const s32 n =
        static_cast<s32>(static_cast<u32>(aligned - reinterpret_cast<uintptr_t>(next)) + static_cast<u32>(size));
    // The sum is taken in 64 bits so that a large request cannot wrap past the capacity test. A
    // refusal leaves the arena unchanged.
    if (n <= 0 || static_cast<int64_t>(Used(arena)) + n > Capacity(arena)) {
        return nullptr;
    }
    SetNextFree(arena, next + n);
    SetUsed(arena, Used(arena) + static_cast<uintptr_t>(n));
    return reinterpret_cast<void*>(aligned);
}

// Trims the arena's block to what is used: 47 is the 32-byte record plus 15 for rounding up to 16.
// With 100 bytes used the block becomes 144 bytes and the capacity 112. The record must start the
// newest left block of the main pool, the only kind MainPool_Realloc resizes; the block keeps its
// address, so pointers into the arena stay valid.
void MainPool_FinalizeAllocation(MainPoolState* arena) {
    const u32 s = (static_cast<u32>(Used(arena)) + 47u) & ~15u;
    MainPool_Realloc(arena, s);
    Capacity(arena) = static_cast<s32>(s - sizeof(MainPoolState));
}

// The offset counts from the arena's base with alignment padding included, as the used count does.
// Values outside 0 to the capacity change nothing.
void MainPool_ResetStateToOffset(MainPoolState* arena, s32 used) {
    if (used >= 0 && Capacity(arena) >= used) {
        SetUsed(arena, static_cast<uintptr_t>(used));
        SetNextFree(arena, Base(arena) + used);
    }
}

void* MainPool_ResetState(MainPoolState* arena) {
    SetUsed(arena, 0);
    arena->listHeadR = reinterpret_cast<MainPoolBlock*>(reinterpret_cast<u8*>(arena) + sizeof(MainPoolState));
    SetNextFree(arena, Base(arena));
    return Base(arena);
}

MemoryPool* MemPool_TryInit(u32 size, s32 side) {
    void* area = MainPool_Alloc(size, side);
    if (area == nullptr) {
        return nullptr;
    }
    return MemPool_Init(area, size);
}

// The size is rounded down to 8, which keeps the end of the pool inside the area. One free block
// then covers everything behind the pool record.
MemoryPool* MemPool_Init(void* area, u32 size) {
    const u32 rounded = size & ~7u;
    if (area == nullptr || rounded < kFirstBlockOffset + kBlockHeader) {
        SPDLOG_WARN("block pool: refused an area of {} bytes at {}", size, area);
        return nullptr;
    }
    auto* pool = static_cast<MemoryPool*>(area);
    auto* first = reinterpret_cast<MemoryBlock*>(static_cast<u8*>(area) + kFirstBlockOffset);
    first->next = nullptr;
    first->size = static_cast<u32>(rounded - kFirstBlockOffset);
    pool->freeList.next = first;
    pool->available = first->size;
    pool->firstBlock = first;
    port_osCreateMesgQueue(&pool->queue, pool->msgs, 1);
    // A new queue is empty, which means locked; without this first message the first
    // MemoryLock_Take would block for ever.
    MemoryLock_Give(&pool->queue);
    return pool;
}

void* MemPool_Alloc(MemoryPool* pool, u32 size) {
    if (pool == nullptr || size > 0x7FFFFFF0u) {
        return nullptr;
    }
    // Host block headers hold a pointer, so blocks stay 8-byte aligned (the console kept 4).
    const u32 need = ((size + 7u) & ~7u) + kBlockHeader;
    MemoryLock_Take(&pool->queue);
    MemoryBlock* prev = &pool->freeList;
    void* result = nullptr;
    for (MemoryBlock* b = prev->next; b != nullptr; prev = b, b = b->next) {
        if (b->size < need) {
            continue;
        }
        // Splits only if the rest is bigger than a bare header. With 40 needed, a 56-byte block
        // would leave 16, so it is handed out whole; its size stays 56 and MemPool_Free later gets
        // all of it back.
        if (b->size - need > kBlockHeader) {
            auto* rest = reinterpret_cast<MemoryBlock*>(reinterpret_cast<u8*>(b) + need);
            rest->next = b->next;
            rest->size = b->size - need;
            prev->next = rest;
            b->size = need;
        } else {
            prev->next = b->next;
        }
        result = reinterpret_cast<u8*>(b) + kBlockHeader;
        Port_GfxForgetRenderTargets(result, need);
        break;
    }
    MemoryLock_Give(&pool->queue);
    return result;
}

// The free list is kept in ascending address order, so a freed block need only be compared with
// the free blocks directly below and above it. The pointer must come from MemPool_Alloc on the
// same pool, since the header in front of it is trusted for the size.
void MemPool_Free(MemoryPool* pool, void* data) {
    if (pool == nullptr || data == nullptr) {
        return;
    }
    auto* block = reinterpret_cast<MemoryBlock*>(static_cast<u8*>(data) - kBlockHeader);
    MemoryLock_Take(&pool->queue);
    MemoryBlock* head = pool->freeList.next;
    if (head == nullptr) {
        block->next = nullptr;
        pool->freeList.next = block;
    } else if (block < head) {
        if (After(block) == head) {
            block->size += head->size;
            block->next = head->next;
        } else {
            block->next = head;
        }
        pool->freeList.next = block;
    } else {
        MemoryBlock* below = head;
        while (below->next != nullptr && below->next < block) {
            below = below->next;
        }
        if (After(below) == block) {
            below->size += block->size;
            // Continuing with the merged block lets the next test join the block above as well.
            // Free blocks at 0x100 (0x40 bytes) and 0x160 (0x40 bytes) with 0x140 (0x20 bytes)
            // freed between them become one block of 0xA0 bytes at 0x100.
            block = below;
        } else {
            block->next = below->next;
            below->next = block;
        }
        if (block->next != nullptr && After(block) == block->next) {
            block->size += block->next->size;
            block->next = block->next->next;
        }
    }
    MemoryLock_Give(&pool->queue);
}

void Memory_InitPools(void) {
    // Added once however often the pools start again; a reset of the host routines forgets it.
    Port::AddBufferExtentProvider(PoolExtent);
    // The main pool has to exist first, since the block pool is carved from it. Being its first
    // left block, the block pool lies below every state pushed later, and popping those states
    // does not release it.
    MainPool_Init(gPortHeap, gPortHeap + sizeof gPortHeap);
    Dma_InitializeCompletionQueue();
    gMemoryPools.mainPool[0] = MemPool_TryInit(0x10000, MAIN_POOL_SIDE_LEFT);
}

// Returns null while the block pool does not exist, because MemPool_Alloc accepts a null pool.
void* Util_Malloc(s32 size) {
    if (size < 0) {
        return nullptr;
    }
    return MemPool_Alloc(static_cast<MemoryPool*>(gMemoryPools.mainPool[0]), static_cast<u32>(size));
}

void Util_Free(void* ptr) {
    MemPool_Free(static_cast<MemoryPool*>(gMemoryPools.mainPool[0]), ptr);
}

char* Vyn_Strcpy(char* dest, const char* src) {
    char* d = dest;
    while ((*d++ = *src++) != '\0') {
    }
    return dest;
}

// Unlike Vyn_Strcpy, returns the address just past the copied terminator: copying "ab" returns
// dest + 3, where another string can follow.
char* Vyn_Strcpy2(char* dest, const char* src) {
    while ((*dest++ = *src++) != '\0') {
    }
    return dest;
}

// Bytes compare as unsigned, so 0xE9 sorts after 'z' (233 - 122 = 111) even where char is signed.
s32 Vyn_Strcmp(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != 0 && *x == *y) {
        x++;
        y++;
    }
    return static_cast<s32>(*x) - static_cast<s32>(*y);
}

void* Vyn_Memset(void* dest, s32 value, s32 n) {
    // A negative count would turn into a huge size_t, so zero and below leave the memory
    // untouched.
    if (n > 0) {
        std::memset(dest, value & 0xFF, static_cast<size_t>(n));
    }
    return dest;
}

} // extern "C"
