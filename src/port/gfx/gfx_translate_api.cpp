/*
 * Turns addresses handed over by game code into native lists, vertices, matrices and descriptors.
 * An argument is first located in host memory; raw data is then converted into the arena, native
 * data comes back in place, and an address that cannot be resolved is returned unconverted. Lists
 * and descriptors are cached by raw address, while vertices and matrices are converted anew on
 * each call. The shared state is gTranslate under gLock, which is not recursive, so code holding
 * it must not call an entry point that locks. Flushes and frame ends retire the arena, which
 * limits how long results stay readable.
 */
#include "lumo/utils/ByteOrder.h"
#include "port/gfx/gfx_translate.h"
#include "port/gfx/gfx_translate_state.h"
#include "port/lift/frist_lift.h"

#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/PortServices.h"

#include <execinfo.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace Port::GfxTranslate;

namespace {

// Undoes the sign extension of a 32-bit address: 0xFFFFFFFF80001000 becomes 0x80001000, while
// values below 0xFFFFFFFF00000000 pass unchanged.
uintptr_t Cut(uintptr_t v) {
    return v >= 0xFFFFFFFF00000000ULL ? (v & 0xFFFFFFFFULL) : v;
}

// The load offset of the program image, so that return addresses can be looked up in its symbols.
uintptr_t Slide() {
    uintptr_t slide = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            *static_cast<uintptr_t*>(data) = info->dlpi_addr;
            // A nonzero result stops the walk at the first object, which is the main program.
            return 1;
        },
        &slide);
    return slide;
}

void WriteReturnAddresses() {
    void* frames[10];
    const int count = backtrace(frames, 10);
    // Frame 0 is this function itself, so it is left out.
    for (int i = 1; i < count; ++i) {
        std::fprintf(stderr, " %p", frames[i]);
    }
    std::fprintf(stderr, "\n");
}

// A console address resolved, or a host pointer as it is; `resolved` false when a console address cannot be.
const uint8_t* Locate(uintptr_t v, bool* resolved) {
    if (IsHostPointer(v)) {
        *resolved = true;
        return reinterpret_cast<const uint8_t*>(v);
    }
    return static_cast<const uint8_t*>(ResolveRaw(static_cast<uint32_t>(v), resolved));
}

// The caller holds gLock. Repeated calls for one raw entry give the same block until the arena is
// retired.
void* ConvertDescLocked(void* link) {
    bool resolved = false;
    const uint8_t* entry = Locate(reinterpret_cast<uintptr_t>(link), &resolved);
    if (!resolved) {
        return link;
    }
    if (!InRaw(entry)) {
        return const_cast<uint8_t*>(entry);
    }
    if (const auto it = gTranslate.descCache.find(entry); it != gTranslate.descCache.end()) {
        return it->second;
    }
    const size_t extent = RawExtent(entry);
    if (ValidateDL() && Reports().descDump.Take()) {
        std::fprintf(stderr, "[desc] link=%p raw=%p:", link, static_cast<const void*>(entry));
        DumpBytes(entry, RawFits(entry, extent, 24) ? 24 : (RawFits(entry, extent, 12) ? 12 : 0));
    }
    auto* desc = reinterpret_cast<GeoTexture*>(Alloc(sizeof(GeoTexture)));
    // Alloc hands out zeroed memory, so an entry cut off by the end of its data yields an all-zero
    // descriptor, which is cached like a full one.
    if (RawFits(entry, extent, 12)) {
        desc->fmt = entry[0];
        desc->siz = entry[1];
        desc->width = static_cast<int16_t>(Lumo::LoadBe16(entry + 2));
        desc->height = static_cast<int16_t>(Lumo::LoadBe16(entry + 4));
        desc->num_texels = static_cast<int16_t>(Lumo::LoadBe16(entry + 6));
        desc->texture = reinterpret_cast<void*>(uintptr_t{Be32(entry + 8)});
    }
    gTranslate.descCache.emplace(entry, desc);
    return desc;
}

} // namespace

void* Port_GfxPrepareDL(uintptr_t dl) {
    // Cutting comes before the null test, so 0xFFFFFFFF00000000 also counts as null.
    dl = Cut(dl);
    if (dl == 0) {
        if (ValidateDL()) {
            std::lock_guard lock(gLock);
            if (Reports().nullDl.Take()) {
                std::fprintf(stderr, "@null-dl slide=0x%lx:", static_cast<unsigned long>(Slide()));
                WriteReturnAddresses();
            }
        }
        return nullptr;
    }
    std::lock_guard lock(gLock);
    bool resolved = false;
    const uint8_t* list = Locate(dl, &resolved);
    if (!resolved) {
        return reinterpret_cast<void*>(dl);
    }
    // A cached translation was raw when it was made, and any mapping change since would have emptied the cache.
    if (const auto it = gTranslate.cache.find(list); it != gTranslate.cache.end()) {
        return it->second;
    }
    if (InRaw(list)) {
        // TranslateList notes segment bases here as it meets them, and nested lists share them.
        // Clearing only at the outermost list keeps an earlier list's bases out of this one.
        std::memset(gTranslate.listSegs, 0, sizeof(gTranslate.listSegs));
        if (ValidateDL() && IsHostPointer(reinterpret_cast<uintptr_t>(list)) && list[0] >= 0x09 && list[0] <= 0xD6 &&
            Reports().badDl.Take()) {
            std::fprintf(stderr, "@bad-dl raw=%p link=0x%lx slide=0x%lx:", static_cast<const void*>(list),
                         static_cast<unsigned long>(dl), static_cast<unsigned long>(Slide()));
            WriteReturnAddresses();
        }
        return TranslateList(list, 0);
    }
    auto* native = const_cast<uint8_t*>(list);
    const auto& s = Rastra::Services();
    // Without FLiftIsLifted nothing is fixed; without FLiftIsRaw a lifted list counts as not raw.
    // The fix is given the list itself, and the same pointer is returned.
    if (InLiftedStorage(native) && s.FLiftIsLifted && s.FLiftIsLifted(native) != 0 &&
        !(s.FLiftIsRaw && s.FLiftIsRaw(native) != 0)) {
        FixLiftedList(reinterpret_cast<Rastra::RastraGfx*>(native), 0);
    }
    return native;
}

void* Port_GfxPrepareVtx(void* v, int n) {
    const uintptr_t addr = Cut(reinterpret_cast<uintptr_t>(v));
    if (addr == 0) {
        return nullptr;
    }
    std::lock_guard lock(gLock);
    bool resolved = false;
    const uint8_t* target = Locate(addr, &resolved);
    if (!resolved) {
        return reinterpret_cast<void*>(addr);
    }
    if (InRaw(target)) {
        // A negative count would turn into a huge size_t in TranslateVtx, so it becomes 0.
        return TranslateVtx(target, n < 0 ? 0 : n);
    }
    return const_cast<uint8_t*>(target);
}

// Must stay out of line: inlined, the return address would be that of the caller's own caller, not
// the place that asked for this matrix. Only native matrices reach the tagging; raw and unresolved
// ones return earlier.
__attribute__((noinline)) void* Port_GfxPrepareMtx(void* m) {
    const auto site = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
    const uintptr_t addr = Cut(reinterpret_cast<uintptr_t>(m));
    if (addr == 0) {
        return nullptr;
    }
    void* result = nullptr;
    {
        std::lock_guard lock(gLock);
        bool resolved = false;
        const uint8_t* target = Locate(addr, &resolved);
        if (!resolved) {
            return reinterpret_cast<void*>(addr);
        }
        if (InRaw(target)) {
            return TranslateMtx(target);
        }
        result = const_cast<uint8_t*>(target);
    }
    // The interpolation record takes its own lock; no lock is held while calling out.
    if (const auto& s = Rastra::Services(); s.InterpTagMtx) {
        s.InterpTagMtx(result, site);
    }
    return result;
}

void* Port_ConvertDesc(void* link) {
    if (link == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(gLock);
    return ConvertDescLocked(link);
}

void* Port_DescAt(void* base, int idx, size_t hostStride) {
    if (base == nullptr) {
        return nullptr;
    }
    const uint8_t* table = nullptr;
    bool raw = false;
    {
        std::lock_guard lock(gLock);
        bool resolved = false;
        table = Locate(reinterpret_cast<uintptr_t>(base), &resolved);
        if (!resolved) {
            return base;
        }
        raw = InRaw(table);
    }
    if (raw) {
        // The lock is released by now because Port_ConvertDesc takes it again. Raw entries are 12
        // bytes apart, so idx 3 lies at byte 36.
        return Port_ConvertDesc(const_cast<uint8_t*>(table + static_cast<ptrdiff_t>(idx) * 12));
    }
    // Both factors are signed, so idx -1 with a stride of 16 steps back 16 bytes.
    return const_cast<uint8_t*>(table + static_cast<ptrdiff_t>(idx) * static_cast<ptrdiff_t>(hostStride));
}

void* Port_PaletteDescAt(void* base, int idx) {
    if (base == nullptr) {
        return nullptr;
    }
    std::lock_guard lock(gLock);
    bool resolved = false;
    const uint8_t* table = Locate(reinterpret_cast<uintptr_t>(base), &resolved);
    if (!resolved) {
        return base;
    }
    if (!InRaw(table)) {
        return const_cast<uint8_t*>(table + static_cast<ptrdiff_t>(idx) * 24);
    }
    const uint8_t* entry = table + static_cast<ptrdiff_t>(idx) * 12;
    // Kept apart from descCache, since the two caches hold different host layouts under the same
    // kind of key.
    if (const auto it = gTranslate.paletteDescCache.find(entry); it != gTranslate.paletteDescCache.end()) {
        return it->second;
    }
    auto* palette = reinterpret_cast<GeoPalette*>(Alloc(sizeof(GeoPalette)));
    // Three console words become 24 bytes, as both addresses widen to pointers. An entry that does
    // not fit stays zero: count 0 and null addresses.
    if (RawFits(entry, RawExtent(entry), 12)) {
        palette->count = static_cast<int32_t>(Be32(entry));
        palette->data = reinterpret_cast<void*>(uintptr_t{Be32(entry + 4)});
        palette->loadDisplayList = reinterpret_cast<void*>(uintptr_t{Be32(entry + 8)});
    }
    gTranslate.paletteDescCache.emplace(entry, palette);
    return palette;
}

int Port_IsRawData(const void* p) {
    return InRaw(p) ? 1 : 0;
}

size_t Port_GfxRawExtent(const void* p) {
    const size_t extent = RawExtent(p);
    // Raw lifted storage: the lifting knows where its symbol or block ends (0 when it does not hold p).
    return extent == kProbeExtent ? Port::Lift::HostExtent(p) : extent;
}

// The renderer is told before gLock is taken, so its handler does not run under the lock. The
// arena is retired rather than freed because lists already handed out may still be read.
void Port_GfxFlushCache() {
    if (const auto& s = Rastra::Services(); s.InterpMapsChanged) {
        s.InterpMapsChanged();
    }
    std::lock_guard lock(gLock);
    gTranslate.flushes += 1;
    RetireArena();
}

void Port_GfxFrameDone() {
    std::lock_guard lock(gLock);
    gTranslate.framesDone += 1;
    // Arenas are queued in order of retirement, so checking the front is enough. One retired when
    // framesDone was 10 goes at the frame end that makes it 14.
    while (!gTranslate.retired.empty() &&
           gTranslate.retired.front().first + kGfxRetireFrames <= gTranslate.framesDone) {
        gTranslate.retired.pop_front();
    }
    // Below the limit the arena and its caches carry over, so lists translated in this frame are
    // reused in the next.
    if (gTranslate.arenaBytes > kGfxArenaLimit) {
        RetireArena();
    }
}

GfxTranslateStats Port_GfxTranslateStatsForTesting() {
    std::lock_guard lock(gLock);
    return {gTranslate.arenaBytes, gTranslate.retired.size(), gTranslate.framesDone, gTranslate.cache.size(),
            gTranslate.flushes};
}

void Port::GfxTranslate::Reset() {
    std::lock_guard lock(gLock);
    {
        // Lock order is gLock first, then diagLock.
        std::lock_guard diag(Reports().diagLock);
        Reports().Restart();
    }
    // The set holds bare pointers, so the copies must be freed before the assignment below forgets
    // them.
    for (const void* copy : gTranslate.liftedCopySet) {
        std::free(const_cast<void*>(copy));
    }
    // Drops current and retired arenas at once, without the usual frames of grace, so no earlier
    // result may be used afterwards.
    gTranslate = {};
    ResetLiftBounds();
}
