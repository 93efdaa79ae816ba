/*
 * Hands out memory from a caller's buffer by advancing a cursor, edits doubly linked lists in
 * place, and holds one global synthesizer pointer. A heap needs alHeapInit before its first
 * allocation, and blocks have no release of their own.
 */
#include "audio/libaudio.h"

#include "port/os/sdk/sdk_surface.h"

namespace {

constexpr uintptr_t kAlign = 16;

uintptr_t AlignUp(uintptr_t value) {
    // The mask works only because kAlign is a power of two: 17 becomes 32, 16 stays 16.
    return (value + kAlign - 1) & ~(kAlign - 1);
}

} // namespace

ALGlobals* alGlobals = nullptr;

extern "C" {

void alHeapInit(ALHeap* hp, u8* base, s32 len) {
    hp->base = reinterpret_cast<u8*>(AlignUp(reinterpret_cast<uintptr_t>(base)));
    hp->cur = hp->base;
    hp->len = len;
    hp->count = 0;
}

void* alHeapDBAlloc(u8* /*file*/, s32 /*line*/, ALHeap* hp, s32 num, s32 size) {
    // Multiplied in 64 bits so a large num x size does not overflow s32; 3 x 10 takes 32 bytes,
    // which keeps cur aligned for the next block.
    const auto bytes = AlignUp(static_cast<uintptr_t>(static_cast<int64_t>(num) * size));
    const uintptr_t cur = reinterpret_cast<uintptr_t>(hp->cur);
    const uintptr_t end = reinterpret_cast<uintptr_t>(hp->base) + static_cast<uintptr_t>(hp->len);
    if (cur + bytes > end) {
        return nullptr;
    }
    hp->cur += bytes;
    hp->count++;
    return reinterpret_cast<void*>(cur);
}

void alLink(ALLink* ln, ALLink* to) {
    // Reads to->next before the last line overwrites it.
    ln->next = to->next;
    ln->prev = to;
    if (to->next != nullptr) {
        to->next->prev = ln;
    }
    to->next = ln;
}

void alUnlink(ALLink* ln) {
    if (ln->next != nullptr) {
        ln->next->prev = ln->prev;
    }
    if (ln->prev != nullptr) {
        ln->prev->next = ln->next;
    }
}

void alCopy(void* src, void* dest, s32 len) {
    const auto* from = static_cast<const u8*>(src);
    auto* to = static_cast<u8*>(dest);
    for (s32 i = 0; i < len; i++) {
        to[i] = from[i];
    }
}

void alInit(ALGlobals* g) {
    if (alGlobals == nullptr) {
        alGlobals = g;
    }
}

void alClose(void) {
    if (alGlobals != nullptr) {
        alSynDelete(&alGlobals->drvr);
        alGlobals = nullptr;
    }
}

} // extern "C"
