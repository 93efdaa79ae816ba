/*
 * Hands out one memory range from both ends: left blocks stack upwards, right blocks stack
 * downwards, and the free gap lies between them. Headers link the blocks of each side, and freeing
 * a block also releases everything allocated after it on that side. MainPool_PushState saves both
 * ends in a record that is itself a left block, and MainPool_PopState returns to it, running block
 * callbacks on the way. MainPool_Init must come first, as it also creates the lock. Some entry
 * points take that lock and others leave exclusion to the caller, which matters inside callbacks.
 */
#include "game/runtime/memory/memory_main.h"

#include "game/runtime/memory/memory_lock.h"

#include "port/gfx/gfx_services.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include "lumo/utils/StateRecords.h"

#include <spdlog/spdlog.h>

MemoryPoolsState gMemoryPools;
[[maybe_unused]] const bool kMemoryPoolsRegistered = Lumo::StateRecords::Register("memory pools", gMemoryPools);

namespace {

constexpr uintptr_t kHeader = MAIN_POOL_HEADER_SIZE;
// The largest request whose rounded size plus a header still fits 32 bits; anything above would wrap.
constexpr u32 kMaxRequest = 0xFFFFFFFFu - 15u - kHeader;

u8* Bytes(void* p) {
    return static_cast<u8*>(p);
}

MainPoolBlock* HeaderOf(void* data) {
    return reinterpret_cast<MainPoolBlock*>(Bytes(data) - kHeader);
}

void* DataOf(MainPoolBlock* header) {
    return Bytes(header) + kHeader;
}

size_t Distance(const void* from, const void* to) {
    return static_cast<size_t>(static_cast<const u8*>(to) - static_cast<const u8*>(from));
}

// The pool's left sentinel sits one header below start.
MainPoolBlock* LeftSentinel() {
    return reinterpret_cast<MainPoolBlock*>(Bytes(gMemoryPools.memPool.start) - kHeader);
}

// The caller keeps others out of the pool. The size is rounded up to 16 and a header added, so 20
// bytes take 64 from the pool. Returns null for an unknown side, a size that would wrap, an
// uninitialised pool or too little room.
void* AllocUnlocked(u32 size, s32 side) {
    if (side != MAIN_POOL_SIDE_LEFT && side != MAIN_POOL_SIDE_RIGHT) {
        return nullptr;
    }
    if (size > kMaxRequest) {
        SPDLOG_WARN("main pool: refused a block of {} bytes (its rounded size would wrap)", size);
        return nullptr;
    }
    const u32 total = ((size + 15u) & ~15u) + kHeader;
    // The available count already leaves out the empty header on top of the left side, so a
    // request that uses it up exactly still leaves room for that header.
    if (gMemoryPools.memPool.start == nullptr || gMemoryPools.memPool.available < total) {
        return nullptr;
    }
    MainPoolBlock* header;
    if (side == MAIN_POOL_SIDE_LEFT) {
        // The left head is an empty header waiting for the next block. It becomes this block's
        // header, and a new empty one is written behind the data.
        header = gMemoryPools.memPool.listHeadL;
        auto* top = reinterpret_cast<MainPoolBlock*>(Bytes(header) + total);
        *top = MainPoolBlock{header, nullptr, nullptr, 0};
        header->next = top;
        gMemoryPools.memPool.listHeadL = top;
    } else {
        // The right side has no spare header: the new one is carved out below the current head,
        // with its data running up to that head.
        header = reinterpret_cast<MainPoolBlock*>(Bytes(gMemoryPools.memPool.listHeadR) - total);
        *header = MainPoolBlock{nullptr, gMemoryPools.memPool.listHeadR, nullptr, 0};
        gMemoryPools.memPool.listHeadR->prev = header;
        gMemoryPools.memPool.listHeadR = header;
    }
    gMemoryPools.memPool.available -= total;
    Port_GfxForgetRenderTargets(DataOf(header), total);
    return DataOf(header);
}

// Releases the block and everything newer on its side, newest first. With left blocks A, B and C,
// freeing B releases C and then B. Null and addresses outside the occupied parts of both sides are
// ignored.
void FreeUnlocked(void* data, bool runFuncs) {
    if (data == nullptr || gMemoryPools.memPool.start == nullptr) {
        return;
    }
    MainPoolBlock* block = HeaderOf(data);
    if (block >= LeftSentinel() && block < gMemoryPools.memPool.listHeadL) {
        for (;;) {
            MainPoolBlock* h = gMemoryPools.memPool.listHeadL->prev;
            if (h == nullptr) {
                break;
            }
            // The head moves down before the callback runs, so the pool already treats this block
            // as the top. The callback may change the pool itself, hence the head is read again
            // afterwards.
            gMemoryPools.memPool.listHeadL = h;
            if (runFuncs && h->func != nullptr) {
                h->func(DataOf(h), static_cast<u32>(h->arg));
                h = gMemoryPools.memPool.listHeadL;
            }
            gMemoryPools.memPool.available += Distance(h, h->next);
            h->next = nullptr;
            if (h <= block) {
                break;
            }
        }
    } else if (block >= gMemoryPools.memPool.listHeadR && block < gMemoryPools.memPool.end) {
        // Newer right blocks lie at lower addresses, so the head climbs until it has passed the
        // block. Both limits are tested on each round because a callback may have moved the head.
        while (block >= gMemoryPools.memPool.listHeadR && gMemoryPools.memPool.listHeadR < gMemoryPools.memPool.end) {
            MainPoolBlock* h = gMemoryPools.memPool.listHeadR;
            if (runFuncs && h->func != nullptr) {
                h->func(DataOf(h), static_cast<u32>(h->arg));
                h = gMemoryPools.memPool.listHeadR;
            }
            MainPoolBlock* head = h->next;
            gMemoryPools.memPool.listHeadR = head;
            gMemoryPools.memPool.available += Distance(head->prev, head);
            head->prev = nullptr;
        }
    }
}

// The stored side is signed, so this works for tags below 0x80000000, which POOL_TAG gives for
// ASCII letters.
bool TagMatches(u32 tag, s32 stored) {
    return static_cast<int64_t>(tag) == static_cast<int64_t>(stored);
}

// Runs the callbacks of every block made since the newest state and restores the pool to it; false when no state
// is pushed (nothing happens then).
bool PopOne(s32* poppedArg) {
    MainPoolState* state = gMemoryPools.memPool.mainState;
    if (state == nullptr) {
        return false;
    }
    // This pass and the next only run callbacks; no block is released one at a time. The state is
    // read again after each callback, since a callback may change which state is newest.
    for (MainPoolBlock* h = gMemoryPools.memPool.listHeadR; state != nullptr && h < state->listHeadR; h = h->next) {
        if (h->func != nullptr) {
            h->func(DataOf(h), static_cast<u32>(h->arg));
            state = gMemoryPools.memPool.mainState;
        }
    }
    for (MainPoolBlock* h = gMemoryPools.memPool.listHeadL->prev;
         state != nullptr && h != nullptr && h >= state->listHeadL; h = h->prev) {
        if (h->func != nullptr) {
            h->func(DataOf(h), static_cast<u32>(h->arg));
            state = gMemoryPools.memPool.mainState;
        }
    }
    if (state == nullptr) {
        return false;
    }
    *poppedArg = state->listHeadL->arg;
    // Restoring the saved count and both heads drops all newer blocks at once, including the one
    // that holds the state record.
    gMemoryPools.memPool.available = static_cast<size_t>(static_cast<int64_t>(state->freeSpace));
    gMemoryPools.memPool.listHeadL = state->listHeadL;
    gMemoryPools.memPool.listHeadR = state->listHeadR;
    gMemoryPools.memPool.mainState = state->prev;
    return true;
}

} // namespace

extern "C" {

// The range is trimmed inwards to 16-byte bounds and one header is set aside at each end, so
// 0x1000 aligned bytes leave 0xFC0 available. Exactly two headers' worth is accepted and gives a
// pool with nothing to hand out.
void MainPool_Init(void* start, void* end) {
    const uintptr_t lo = (reinterpret_cast<uintptr_t>(start) + 15u) & ~uintptr_t{15};
    const uintptr_t hi = reinterpret_cast<uintptr_t>(end) & ~uintptr_t{15};
    if (start == nullptr || hi < lo || hi - lo < 2 * kHeader) {
        SPDLOG_ERROR("main pool: refused the range {}..{}, too small for its two sentinel headers", start, end);
        gMemoryPools.memPool = MainPool{};
        // The lock still exists, so later calls find an empty pool instead of waiting for ever.
        port_osCreateMesgQueue(&gMemoryPools.memPool.queue, gMemoryPools.memPool.msgs, 1);
        MemoryLock_Give(&gMemoryPools.memPool.queue);
        return;
    }
    auto* left = reinterpret_cast<MainPoolBlock*>(lo);
    auto* right = reinterpret_cast<MainPoolBlock*>(hi - kHeader);
    *left = MainPoolBlock{};
    *right = MainPoolBlock{};
    gMemoryPools.memPool.start = reinterpret_cast<MainPoolBlock*>(lo + kHeader);
    gMemoryPools.memPool.end = right;
    gMemoryPools.memPool.listHeadL = left;
    gMemoryPools.memPool.listHeadR = right;
    gMemoryPools.memPool.mainState = nullptr;
    gMemoryPools.memPool.available = Distance(gMemoryPools.memPool.start, right);
    port_osCreateMesgQueue(&gMemoryPools.memPool.queue, gMemoryPools.memPool.msgs, 1);
    MemoryLock_Give(&gMemoryPools.memPool.queue);
}

void* MainPool_Alloc(u32 size, s32 side) {
    MemoryLock_Take(&gMemoryPools.memPool.queue);
    void* data = AllocUnlocked(size, side);
    MemoryLock_Give(&gMemoryPools.memPool.queue);
    return data;
}

// The callback is attached under the same lock as the allocation, so no other lock holder meets
// the block without it.
void* MainPool_AllocWithFunc(u32 size, s32 side, s32 arg, AllocateFunc func) {
    MemoryLock_Take(&gMemoryPools.memPool.queue);
    void* data = AllocUnlocked(size, side);
    if (data != nullptr) {
        HeaderOf(data)->func = func;
        HeaderOf(data)->arg = arg;
    }
    MemoryLock_Give(&gMemoryPools.memPool.queue);
    return data;
}

// Takes no lock, so the caller must keep others out of the pool. Inside a callback that runs under
// the lock, MainPool_Alloc would wait for ever on the lock its own thread holds.
void* MainPool_AllocFromPool(u32 size, s32 side) {
    return AllocUnlocked(size, side);
}

void MainPool_SetFunc(void* data, s32 arg, AllocateFunc func) {
    if (data == nullptr) {
        return;
    }
    HeaderOf(data)->func = func;
    HeaderOf(data)->arg = arg;
}

// Takes no lock, unlike MainPool_TryFree, and lets the caller skip the callbacks. Returns the room
// left afterwards.
s32 MainPool_Free(void* data, u32 runBlockFunc) {
    FreeUnlocked(data, runBlockFunc != 0);
    return MainPool_GetAvailable();
}

// Callbacks run with the lock held here, so they must not call a routine that takes it.
void MainPool_TryFree(void* data) {
    MemoryLock_Take(&gMemoryPools.memPool.queue);
    FreeUnlocked(data, true);
    MemoryLock_Give(&gMemoryPools.memPool.queue);
}

// Resizes only the newest left block; for others it returns null and changes nothing. Freeing and
// allocating again reuses the same header, so the data keeps its address. Shrinking 0x100 usable
// bytes to 0x48 rounds to 0x50 and gives 0xB0 back to the pool.
void* MainPool_Realloc(void* data, size_t size) {
    if (data == nullptr) {
        return nullptr;
    }
    MemoryLock_Take(&gMemoryPools.memPool.queue);
    void* result = nullptr;
    MainPoolBlock* header = HeaderOf(data);
    const size_t wanted = (size + 15u) & ~size_t{15};
    if (header->next == gMemoryPools.memPool.listHeadL && header >= LeftSentinel()) {
        const size_t usable = Distance(data, header->next);
        // Checked before the block is freed, so that the allocation below cannot fail and lose the
        // block.
        if (size <= kMaxRequest && (wanted <= usable || wanted - usable <= gMemoryPools.memPool.available)) {
            const AllocateFunc func = header->func;
            const s32 arg = header->arg;
            FreeUnlocked(data, false);
            result = AllocUnlocked(static_cast<u32>(wanted), MAIN_POOL_SIDE_LEFT);
            header->func = func;
            header->arg = arg;
        }
    }
    MemoryLock_Give(&gMemoryPools.memPool.queue);
    return result;
}

// One header is subtracted, so the result is the largest data size a single block can still get.
// With less than a header left it is negative: 0 available gives -32.
s32 MainPool_GetAvailable(void) {
    return static_cast<s32>(gMemoryPools.memPool.available - kHeader);
}

s32 MainPool_PushState(u32 tag) {
    MemoryLock_Take(&gMemoryPools.memPool.queue);
    // Taken before the record is allocated, so that popping also gives back the record's own 64
    // bytes, 32 of header and 32 of data. With less than that available nothing is pushed.
    const size_t before = gMemoryPools.memPool.available;
    if (before >= 64) {
        MainPoolBlock* header = gMemoryPools.memPool.listHeadL;
        auto* state = static_cast<MainPoolState*>(AllocUnlocked(32, MAIN_POOL_SIDE_LEFT));
        if (state != nullptr) {
            // The tag is kept in the header of the record's block, where PopOne reads it back.
            header->arg = static_cast<s32>(tag);
            state->freeSpace = static_cast<s32>(before);
            state->listHeadL = header;
            state->listHeadR = gMemoryPools.memPool.listHeadR;
            state->prev = gMemoryPools.memPool.mainState;
            gMemoryPools.memPool.mainState = state;
        }
    }
    MemoryLock_Give(&gMemoryPools.memPool.queue);
    return MainPool_GetAvailable();
}

// Tag 0 pops one level. Another tag pops levels up to and including the one that carries it: with
// A, B and C pushed, popping B removes C and B. A tag found on no level pops them all.
s32 MainPool_PopState(u32 tag) {
    // Read once, so the same hook gets both calls even if MainPool_SetPopHook runs in between.
    const MainPoolPopHook hook = gMemoryPools.mainPoolPopHook;
    if (hook != nullptr) {
        hook(0);
    }
    MemoryLock_Take(&gMemoryPools.memPool.queue);
    s32 popped = 0;
    while (PopOne(&popped)) {
        if (tag == 0 || TagMatches(tag, popped) || gMemoryPools.memPool.mainState == nullptr) {
            break;
        }
    }
    MemoryLock_Give(&gMemoryPools.memPool.queue);
    if (hook != nullptr) {
        hook(1);
    }
    return MainPool_GetAvailable();
}

void MainPool_SetPopHook(MainPoolPopHook hook) {
    gMemoryPools.mainPoolPopHook = hook;
}

// Finds the live block whose data holds the address, which need not be its start. Header bytes and
// the free gap belong to no block and give null, and argPtr is then left unwritten. Takes no lock.
void* MainPool_Search(void* address, s32* argPtr) {
    if (gMemoryPools.memPool.start == nullptr) {
        return nullptr;
    }
    const u8* a = static_cast<const u8*>(address);
    auto holds = [a](MainPoolBlock* h) { return a >= Bytes(DataOf(h)) && a < reinterpret_cast<u8*>(h->next); };
    // Starts one below the left head, because the head is the empty header and has no data.
    for (MainPoolBlock* h = gMemoryPools.memPool.listHeadL->prev; h != nullptr; h = h->prev) {
        if (holds(h)) {
            if (argPtr != nullptr) {
                *argPtr = h->arg;
            }
            return DataOf(h);
        }
    }
    for (MainPoolBlock* h = gMemoryPools.memPool.listHeadR; h < gMemoryPools.memPool.end; h = h->next) {
        if (holds(h)) {
            if (argPtr != nullptr) {
                *argPtr = h->arg;
            }
            return DataOf(h);
        }
    }
    return nullptr;
}

// The pointer must be the start of a block's data. The result includes rounding, so a block
// requested with 20 bytes gives 32.
size_t MainPool_GetBlockDist(void* data) {
    return Distance(data, HeaderOf(data)->next);
}

MainPool* MainPool_GetPool(void) {
    return &gMemoryPools.memPool;
}

// Checks only that the pointer lies within the pool, then reads the header in front of it, so it
// must be a data start as returned by an allocation. A released left block whose link was cleared
// gives 0.
size_t Port_PoolBlockSize(const void* data) {
    const auto* d = static_cast<const u8*>(data);
    if (gMemoryPools.memPool.start == nullptr || d < reinterpret_cast<u8*>(gMemoryPools.memPool.start) ||
        d >= reinterpret_cast<u8*>(gMemoryPools.memPool.end)) {
        return 0;
    }
    const auto* next = reinterpret_cast<const u8*>(reinterpret_cast<const MainPoolBlock*>(d - kHeader)->next);
    return next > d ? static_cast<size_t>(next - d) : 0;
}

} // extern "C"

extern "C" {

// The count is in 32-bit words, so 4 copies 16 bytes; zero or a negative count copies nothing.
void Util_Memcpy(u32* dest, u32* src, int count) {
    for (int i = 0; i < count; i++) {
        dest[i] = src[i];
    }
}

// Fills with a marker pattern, not zeros, and counts in 64-bit words. Util_CheckStubMemArea looks
// for the same pattern, so the two constants must stay equal.
void Util_Memclear(u64* dest, u32 count) {
    for (u32 i = 0; i < count; i++) {
        dest[i] = 0x1234567812345678ull;
    }
}

// Returns how many bytes from the start still hold the fill pattern: three intact words give 24.
// There is no length limit, so the area must contain a word that differs from the pattern.
s32 Util_CheckStubMemArea(u64* area) {
    s32 n = 0;
    while (area[n] == 0x1234567812345678ull) {
        n++;
    }
    return n * 8;
}

} // extern "C"

// Memory_InitPools has to run before the pools are used again, because it also recreates the lock
// queues and the message that marks each as free.
void MemoryPools::Reset() {
    Lumo::StateRecords::Reset(gMemoryPools);
}
