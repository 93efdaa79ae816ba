#ifndef GAME_MEMORY_MAIN_H
#define GAME_MEMORY_MAIN_H

/* Game memory: the two-ended main pool over gPortHeap with tagged push/pop states, the bump arenas that live in
 * its blocks, the small first-fit block pool behind Util_Malloc, word copy and fill, and the game's byte-string
 * routines. Console threads run one at a time; the pools' locks are one-message queues. */

#include "liblumo/libhexos/os_types.h"
#include "port/gfx/gfx_types.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include "liblumo/libhexos/os_compare.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef s32 (*AllocateFunc)(void* data, u32 arg);

/* The 32-byte header in front of every main-pool block. */
typedef struct MainPoolBlock {
    struct MainPoolBlock* prev;
    struct MainPoolBlock* next;
    AllocateFunc func;
    s32 arg;
} MainPoolBlock;

/* One pushed level of the main pool; the same record heads a bump arena (see MainPool_AllocState). */
typedef struct MainPoolState {
    s32 freeSpace;              /* arena: capacity in bytes */
    MainPoolBlock* listHeadL;   /* arena: bytes used so far */
    MainPoolBlock* listHeadR;   /* arena: base address */
    struct MainPoolState* prev; /* arena: next free address */
} MainPoolState;

typedef struct MainPool {
    OSMesg msgs[1];
    OSMesgQueue queue; /* holding its one message means unlocked */
    size_t available;
    MainPoolBlock* start;
    MainPoolBlock* end;
    MainPoolBlock* listHeadL;
    MainPoolBlock* listHeadR;
    MainPoolState* mainState;
#ifdef __cplusplus
    bool operator==(const MainPool&) const = default;
#endif
} MainPool;

typedef struct MemoryBlock {
    struct MemoryBlock* next;
    u32 size; /* including the 16-byte header */
} MemoryBlock;

typedef struct {
    OSMesg msgs[1];
    OSMesgQueue queue;
    size_t available;
    MemoryBlock* firstBlock;
    MemoryBlock freeList; /* only next is used */
} MemoryPool;

#define MAIN_POOL_HEADER_SIZE 32
#define MEM_POOL_HEADER_SIZE 16
#define MAIN_POOL_SIDE_LEFT 0
#define MAIN_POOL_SIDE_RIGHT 1

/* Four ASCII letters, the first in the top byte, as block tags are written. */
#define POOL_TAG(a, b, c, d) (((u32)(a) << 24) | ((u32)(b) << 16) | ((u32)(c) << 8) | (u32)(d))

/* ---- Main pool ---- */
void MainPool_Init(void* start, void* end);
void* MainPool_Alloc(u32 size, s32 side);
void* MainPool_AllocWithFunc(u32 size, s32 side, s32 arg, AllocateFunc func);
void* MainPool_AllocFromPool(u32 size, s32 side);
void MainPool_SetFunc(void* data, s32 arg, AllocateFunc func);
s32 MainPool_Free(void* data, u32 runBlockFunc);
void MainPool_TryFree(void* data);
void* MainPool_Realloc(void* data, size_t size);
s32 MainPool_GetAvailable(void);
s32 MainPool_PushState(u32 tag);
s32 MainPool_PopState(u32 tag);
/* Called by MainPool_PopState with 0 right before the pop and 1 right after it, outside the pool's lock: a
 * thread that writes into pool memory on another's behalf finishes first and forgets what the pop released. Null:
 * none. */
typedef void (*MainPoolPopHook)(s32 popped);
void MainPool_SetPopHook(MainPoolPopHook hook);
void* MainPool_Search(void* address, s32* argPtr);
size_t MainPool_GetBlockDist(void* data);
MainPool* MainPool_GetPool(void);
size_t Port_PoolBlockSize(const void* data);

/* ---- Bump arenas ---- */
MainPoolState* MainPool_AllocState(u32 size, s32 side);
MainPoolState* MainPool_InitState(void* record, u32 size);
void* MainPool_AllocAligned(MainPoolState* arena, s32 size, s32 align);
void MainPool_FinalizeAllocation(MainPoolState* arena);
void MainPool_ResetStateToOffset(MainPoolState* arena, s32 used);
void* MainPool_ResetState(MainPoolState* arena);

/* ---- Block pool ---- */
MemoryPool* MemPool_TryInit(u32 size, s32 side);
MemoryPool* MemPool_Init(void* area, u32 size);
void* MemPool_Alloc(MemoryPool* pool, u32 size);
void MemPool_Free(MemoryPool* pool, void* data);
void Memory_InitPools(void);
void* Util_Malloc(s32 size);
void Util_Free(void* ptr);

/* ---- Copy and fill ---- */
void Util_Memcpy(u32* dest, u32* src, int count);
void Util_Memclear(u64* dest, u32 count);
s32 Util_CheckStubMemArea(u64* area);

/* ---- Byte strings ---- */
char* Vyn_Strcpy(char* dest, const char* src);
char* Vyn_Strcpy2(char* dest, const char* src);
s32 Vyn_Strcmp(const char* a, const char* b);
void* Vyn_Memset(void* dest, s32 value, s32 n);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// The memory module's state, reset whole with the rest of the game's.
struct MemoryPoolsState {
    MainPool memPool = {};
    // Set while the model loader runs; console threads pop one at a time.
    MainPoolPopHook mainPoolPopHook = nullptr;
    // The first pointer names the block pool behind Util_Malloc.
    void* mainPool[1] = {nullptr};
    bool operator==(const MemoryPoolsState&) const = default;
};
extern MemoryPoolsState gMemoryPools;

namespace MemoryPools {

// The main pool and the block pool over it forgotten, as at program start (Memory_InitPools
// builds them again).
void Reset();

} // namespace MemoryPools
#endif

#endif
