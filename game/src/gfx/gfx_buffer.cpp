/*
 * Holds two display-list arenas and swaps between them, so a new list can be written while the
 * other one is still in use. In the current arena commands grow up from displayListHead and
 * Gfx_AllocDisplayList takes blocks down from top; it is full where they meet.
 * Gfx_InitDisplayListBuffers comes first and ends with a swap, which sets both marks.
 */
#include "game/gfx/gfx_buffer.h"

#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"
#include "port/interp/interp_record.h"

#include <spdlog/spdlog.h>

GfxBufferState gGfxBuffer;
[[maybe_unused]] const bool kGfxBufferRegistered = Lumo::StateRecords::Register("display-list arenas", gGfxBuffer);

namespace {

u8* ArenaStart(s32 index) {
    return reinterpret_cast<u8*>(gGfxBuffer.D_800AA158.buffers[index]);
}

u8* ArenaEnd(s32 index) {
    return ArenaStart(index) + static_cast<size_t>(gGfxBuffer.D_800AA158.sizeUnits) * 8;
}

} // namespace

extern "C" {

void Gfx_InitDisplayListBuffers(u32 sizeUnits, s32 poolSide) {
    // The guard bytes lie past ArenaEnd, so no size or room given here counts them.
    const u32 bytes = sizeUnits * 8 + GFX_ARENA_GUARD_BYTES;
    void* first = MainPool_AllocWithFunc(bytes, poolSide, static_cast<s32>(POOL_TAG('D', 'Y', 'N', '0')), nullptr);
    void* second = MainPool_AllocWithFunc(bytes, poolSide, static_cast<s32>(POOL_TAG('D', 'Y', 'N', '1')), nullptr);
    if (first == nullptr || second == nullptr) {
        SPDLOG_ERROR("display lists: no room in the main pool for two arenas of {} bytes", bytes);
        MainPool_TryFree(second);
        MainPool_TryFree(first);
        return;
    }
    gGfxBuffer.D_800AA158.buffers[0] = static_cast<Gfx*>(first);
    gGfxBuffer.D_800AA158.buffers[1] = static_cast<Gfx*>(second);
    gGfxBuffer.D_800AA158.sizeUnits = sizeUnits;
    // The swap turns this into 1, so the second arena is used first.
    gGfxBuffer.D_800AA158.index = 0;
    Gfx_SwapDisplayListBuffer();
}

void Gfx_SwapDisplayListBuffer(void) {
    gGfxBuffer.D_800AA158.index ^= 1;
    gGfxBuffer.displayListHead = gGfxBuffer.D_800AA158.buffers[gGfxBuffer.D_800AA158.index];
    gGfxBuffer.D_800AA158.top = ArenaEnd(gGfxBuffer.D_800AA158.index);
    Port_InterpBeginFrame(gGfxBuffer.displayListHead);
}

void Gfx_FreeDisplayListBuffers(void) {
    MainPool_TryFree(gGfxBuffer.D_800AA158.buffers[1]);
    MainPool_TryFree(gGfxBuffer.D_800AA158.buffers[0]);
}

// size is a byte count in a pointer's type, not an address to follow.
void Gfx_GetDisplayListRange(Gfx** start, Gfx** size) {
    Gfx* first = gGfxBuffer.D_800AA158.buffers[gGfxBuffer.D_800AA158.index];
    *start = first;
    *size = reinterpret_cast<Gfx*>(reinterpret_cast<uintptr_t>(gGfxBuffer.displayListHead) -
                                   reinterpret_cast<uintptr_t>(first));
}

void* Gfx_AllocDisplayList(s32 size) {
    if (size < 0) {
        return nullptr;
    }
    // Rounds up to 8 bytes, so 13 takes 16 and top stays aligned.
    const size_t bytes = (static_cast<size_t>(size) + 7) & ~size_t{7};
    const auto head = reinterpret_cast<uintptr_t>(gGfxBuffer.displayListHead);
    const auto top = reinterpret_cast<uintptr_t>(gGfxBuffer.D_800AA158.top);
    // Without the first test a head already past top would make the unsigned difference huge.
    if (top < head || top - head < bytes) {
        return nullptr;
    }
    gGfxBuffer.D_800AA158.top -= bytes;
    return gGfxBuffer.D_800AA158.top;
}

// Goes negative when the commands have run past top.
s32 Gfx_GetDisplayListRemaining(void) {
    return static_cast<s32>(reinterpret_cast<intptr_t>(gGfxBuffer.D_800AA158.top) -
                            reinterpret_cast<intptr_t>(gGfxBuffer.displayListHead));
}

// Empties the current arena, blocks included, without switching to the other.
void Gfx_DiscardDisplayList(void) {
    gGfxBuffer.displayListHead = gGfxBuffer.D_800AA158.buffers[gGfxBuffer.D_800AA158.index];
    gGfxBuffer.D_800AA158.top = ArenaEnd(gGfxBuffer.D_800AA158.index);
}

} // extern "C"

void GfxBuffer::Reset() {
    gGfxBuffer = {};
}
