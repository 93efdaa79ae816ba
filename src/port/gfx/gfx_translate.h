#pragma once

#include "lumo_box/Env.h"

#include <cstddef>
#include <cstdint>

// The console display-list translator. Game code passes every display-list, vertex and matrix pointer that may still
// be console data (big-endian, 8-byte commands, 32-bit addresses) through the prepare functions before it writes the
// pointer into a command; each answers with a native equivalent. Console data is converted into a per-frame arena
// and converted lists are cached by the address of their console bytes; native data comes back unchanged.
//
// Trust: console-format lists come from the ROM and are outside input. The translator reads them only within the
// bytes their segment, overlay slot, data blob or lifted symbol maps (a list without an end command stops at the end
// of its data), resolves every address word it can and skips the port's own commands; an address it cannot resolve
// stays a 32-bit console value, which the interpreter resolves or drops and never uses as a host pointer. Native lists
// are built by our own code and are trusted.
//
// Threads: game threads call the prepare and descriptor functions; the main thread ends frames and the memory-map
// services flush. One mutex serialises all of it (Port_IsRawData takes none).

// A model's texture table entry in host form.
struct GeoTexture {
    uint8_t fmt;
    uint8_t siz;
    int16_t width;
    int16_t height;
    int16_t num_texels;
    void* texture; // console address, zero-extended; resolved by the texture-image command
};
static_assert(sizeof(GeoTexture) == 16);

// A palette table entry in host form.
struct GeoPalette {
    int32_t count;
    void* data;            // console address, zero-extended
    void* loadDisplayList; // console address, zero-extended
};
static_assert(sizeof(GeoPalette) == 24);

// Display lists, vertices and matrices
void* Port_GfxPrepareDL(uintptr_t dl);
void* Port_GfxPrepareVtx(void* v, int n);
void* Port_GfxPrepareMtx(void* m);

// Texture and palette descriptors
void* Port_DescAt(void* base, int idx, size_t hostStride);
void* Port_PaletteDescAt(void* base, int idx);
void* Port_ConvertDesc(void* link);

// 1 when p lies in raw console data (a raw blob, raw lifted storage, segment or fragment memory).
int Port_IsRawData(const void* p);
// The bytes of raw console data from p to the end of the blob, segment, fragment or raw lifted storage that holds
// it; 0 when p lies in none. The renderer's loads stop there, and it runs no list that starts there.
size_t Port_GfxRawExtent(const void* p);

// Frame and mapping changes
void Port_GfxFlushCache();
void Port_GfxFrameDone();

// Limits of the translator.
constexpr size_t kGfxArenaLimit = 33554432; // bytes in the current arena before a frame end retires it
constexpr uint64_t kGfxRetireFrames = 4;    // frames a retired arena stays readable
constexpr int kGfxMaxRawCommands = 65536;   // raw commands read from one list at most
constexpr int kGfxMaxTranslateDepth = 64;   // nested raw lists translated below the first at most

// What tests look at.
struct GfxTranslateStats {
    size_t arenaBytes;
    size_t retiredArenas;
    uint64_t framesDone;
    size_t cachedLists;
    uint64_t flushes;
};
GfxTranslateStats Port_GfxTranslateStatsForTesting();

namespace Port {
// Reports suspicious display lists, from the translator and the frame's list check.
inline constinit Lumo::EnvSwitch sPortValidateDl("PORT_VALIDATE_DL");
} // namespace Port

namespace Port::GfxTranslate {
// Frees everything, forgets the lifted copies and restarts the counters and the diagnostics' report limits.
void Reset();
} // namespace Port::GfxTranslate
