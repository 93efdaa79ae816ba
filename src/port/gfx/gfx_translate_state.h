#pragma once

#include "lumo/utils/ByteOrder.h"
#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/RastraTypes.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The translator's process-wide state and its file-local operations, shared by its source files. Everything here is
// guarded by gLock unless it says otherwise; the internal operations take no lock.
namespace Port::GfxTranslate {

using Arena = std::deque<std::vector<uint8_t>>;

struct LiftedCopy {
    void* copy;
    size_t count;
    bool operator==(const LiftedCopy&) const = default;
};

// The lock is not copyable and stays beside the record.
extern std::mutex gLock;

// Guarded by gLock.
struct GfxTranslateState {
    std::unordered_map<const uint8_t*, Rastra::RastraGfx*> cache;
    std::unordered_map<const uint8_t*, void*> descCache;
    std::unordered_map<const uint8_t*, void*> paletteDescCache;
    Arena arena;
    size_t arenaBytes = 0;
    std::deque<std::pair<uint64_t, Arena>> retired;
    uint64_t framesDone = 0;
    uintptr_t listSegs[16] = {};
    // Raw lists whose translation is under way: a call back into one of them is a cycle.
    std::unordered_set<const uint8_t*> inProgress;
    // Lifted lists (live until the reset); liftedCopySet holds the copies the reset frees.
    std::unordered_map<const void*, LiftedCopy> liftedVtxCopies;
    std::unordered_set<const void*> liftedCopySet;
    std::unordered_map<const void*, const uint8_t*> liftedRawCalls;
    std::unordered_map<const void*, uintptr_t> liftedHostCalls;
    uint64_t flushes = 0;
    bool operator==(const GfxTranslateState&) const = default;
};
extern GfxTranslateState gTranslate;

// How many times each diagnostic is reported in a run; the reset starts them again. Beside the record: it holds a
// lock.
struct ReportLimits {
    // Guarded by gLock.
    Rastra::OccurrenceLimit invalidOpcode{4};
    Rastra::OccurrenceLimit listOverrun{5};
    Rastra::OccurrenceLimit cycle{5};
    Rastra::OccurrenceLimit shortData{5};
    Rastra::OccurrenceLimit nullDl{3};
    Rastra::OccurrenceLimit badDl{3};
    Rastra::OccurrenceLimit descDump{8};
    Rastra::OccurrenceLimit portCommand{1};
    // The resolver's own, guarded by diagLock (taken after gLock): Port_IsRawData runs without gLock.
    std::mutex diagLock;
    Rastra::OccurrenceLimit rejected{5};
    Rastra::OccurrenceLimit rawSegment{6};
    Rastra::OccurrenceLimit rawFragment{6};

    // Every limit counts from zero again; both locks held.
    void Restart() {
        for (Rastra::OccurrenceLimit* limit : {&invalidOpcode, &listOverrun, &cycle, &shortData, &nullDl, &badDl,
                                               &descDump, &portCommand, &rejected, &rawSegment, &rawFragment}) {
            limit->seen = 0;
        }
    }
};
ReportLimits& Reports();

// A raw extent that is not known in bytes: raw lifted storage, probed command by command.
constexpr size_t kProbeExtent = SIZE_MAX;

inline bool IsHostPointer(uintptr_t v) {
    return v > 0xFFFFFFFFULL;
}

inline uint32_t Be32(const uint8_t* p) {
    return Lumo::LoadBe32(p);
}

// Addresses and raw data (gfx_translate_resolve.cpp)
const void* ResolveRaw(uint32_t addr, bool* resolved);
// Bytes of raw data readable from p: 0 when p is not raw, kProbeExtent when only each byte can be asked about.
size_t RawExtent(const void* p);
inline bool InRaw(const void* p) {
    return RawExtent(p) != 0;
}
// Whether [p, p + n) is readable raw data, given the extent found for p.
bool RawFits(const uint8_t* p, size_t extent, size_t n);
bool InLiftedStorage(const void* p);
bool ValidateDL();
bool MtxLog();
void ResetLiftBounds();

// Conversion (gfx_translate.cpp)
uint8_t* Alloc(size_t n);
void RetireArena();
Rastra::RastraGfx* TranslateList(const uint8_t* raw, int depth);
void* TranslateVtx(const uint8_t* raw, int n);
void* TranslateMtx(const uint8_t* raw);
void ConvertVertex(const uint8_t* raw, uint8_t* out);
void ConvertMatrix(const uint8_t* raw, uint8_t* out);
void DumpBytes(const uint8_t* p, size_t n);

// Lifted lists (gfx_translate_lifted.cpp)
void FixLiftedList(Rastra::RastraGfx* g, int depth);

} // namespace Port::GfxTranslate
