#include "port/gfx/gfx_translate.h"

#include "lumo/utils/ByteOrder.h"
#include "lumo/utils/StateRecords.h"
#include "port/gfx/gfx_translate_state.h"

#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/Ucode.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstring>

namespace Port::GfxTranslate {

using Rastra::RastraGfx;

// Guards gTranslate; a mutex, so beside the record.
std::mutex gLock;
GfxTranslateState gTranslate;

namespace {
[[maybe_unused]] const bool kGfxTranslateRegistered =
    Lumo::StateRecords::Register("display-list translator and renderer services", gTranslate);
} // namespace

ReportLimits& Reports() {
    static ReportLimits sReports;
    return sReports;
}

namespace {

constexpr uint32_t kEndDL = 0xDF000000;

// Counted over the run; guarded by gLock like everything they report on.

bool IsInvalidOpcode(uint8_t op) {
    return op >= 0x09 && op <= 0xD6;
}

// The port's own commands (resource hashes and paths, read-backs, host pointers in either word): built only by our
// code into native lists, never found in a console list.
bool IsPortCommand(uint8_t op) {
    return op >= 0x20 && op <= 0x4A;
}

void ConvertViewport(const uint8_t* raw, uint8_t* out) {
    for (int i = 0; i < 8; ++i) {
        const uint16_t v = Lumo::LoadBe16(raw + 2 * i);
        std::memcpy(out + 2 * i, &v, 2);
    }
}

// Converts `n` bytes of raw data at `raw` with `convert` into an arena block of `size` bytes; data that runs past
// what is known to be readable is left zero.
template <typename Convert>
void* ConvertBounded(const uint8_t* raw, size_t unit, size_t count, Convert&& convert, const char* what) {
    uint8_t* out = Alloc(unit * count);
    const size_t extent = RawExtent(raw);
    size_t fits = count;
    while (fits > 0 && !RawFits(raw, extent, unit * fits)) {
        fits = extent == kProbeExtent ? fits - 1 : std::min(fits - 1, extent / unit);
    }
    if (fits < count && Reports().shortData.Take()) {
        SPDLOG_ERROR("Raw {} at {} holds {} of {} entries before its data ends; the rest is left zero", what,
                     static_cast<const void*>(raw), fits, count);
    }
    for (size_t i = 0; i < fits; ++i) {
        convert(raw + unit * i, out + unit * i);
    }
    return out;
}

// The translation of a raw list that a call or branch names, or null when following it would be a cycle or nest
// too deep; the caller then ends its list there.
RastraGfx* TranslateTarget(const uint8_t* target, const uint8_t* from, int depth) {
    if (const auto it = gTranslate.cache.find(target); it != gTranslate.cache.end()) {
        return it->second;
    }
    if (gTranslate.inProgress.contains(target) || depth >= kGfxMaxTranslateDepth) {
        if (Reports().cycle.Take()) {
            SPDLOG_ERROR("Display list at {} leads back into {} (or nests more than {} lists); the list ends there",
                         static_cast<const void*>(from), static_cast<const void*>(target), kGfxMaxTranslateDepth);
        }
        return nullptr;
    }
    return TranslateList(target, depth + 1);
}

void EndHere(RastraGfx& cmd, bool& ended) {
    cmd.words.w0 = kEndDL;
    cmd.words.w1 = 0;
    ended = true;
}

// Points a command's address word at the list it names: the translation of a raw list, a native list as it is, or
// the raw word when it cannot be resolved. A raw list that cannot be followed turns the command into an end.
void ListTarget(RastraGfx& native, uint32_t w1, const uint8_t* raw, int depth, bool& ended) {
    bool resolved = false;
    const auto* target = static_cast<const uint8_t*>(ResolveRaw(w1, &resolved));
    if (!resolved) {
        return;
    }
    if (!InRaw(target)) {
        native.words.w1 = reinterpret_cast<uintptr_t>(target);
        return;
    }
    RastraGfx* list = TranslateTarget(target, raw, depth);
    if (list == nullptr) {
        EndHere(native, ended);
        return;
    }
    native.words.w1 = reinterpret_cast<uintptr_t>(list);
}

} // namespace

uint8_t* Alloc(size_t n) {
    auto& block = gTranslate.arena.emplace_back(n + 16, uint8_t{0});
    gTranslate.arenaBytes += n + 16;
    const auto addr = reinterpret_cast<uintptr_t>(block.data());
    return reinterpret_cast<uint8_t*>((addr + 15) & ~uintptr_t{15});
}

void RetireArena() {
    gTranslate.cache.clear();
    gTranslate.descCache.clear();
    gTranslate.paletteDescCache.clear();
    if (!gTranslate.arena.empty()) {
        gTranslate.retired.emplace_back(gTranslate.framesDone, std::move(gTranslate.arena));
        gTranslate.arena = Arena();
        gTranslate.arenaBytes = 0;
    }
}

void ConvertVertex(const uint8_t* raw, uint8_t* out) {
    for (int i = 0; i < 6; ++i) {
        const uint16_t v = Lumo::LoadBe16(raw + 2 * i);
        std::memcpy(out + 2 * i, &v, 2);
    }
    std::memcpy(out + 12, raw + 12, 4);
}

void ConvertMatrix(const uint8_t* raw, uint8_t* out) {
    for (int i = 0; i < 16; ++i) {
        const uint32_t v = Be32(raw + 4 * i);
        std::memcpy(out + 4 * i, &v, 4);
    }
}

void* TranslateVtx(const uint8_t* raw, int n) {
    return ConvertBounded(raw, 16, static_cast<size_t>(n), ConvertVertex, "vertices");
}

void* TranslateMtx(const uint8_t* raw) {
    void* out = ConvertBounded(raw, 64, 1, ConvertMatrix, "matrix");
    if (MtxLog()) {
        std::fprintf(stderr, "[mtxtr] raw=%p -> %p\n", static_cast<const void*>(raw), out);
    }
    return out;
}

void DumpBytes(const uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        std::fprintf(stderr, "%s%02x", (i % 4 == 0) ? " " : "", p[i]);
    }
    std::fprintf(stderr, "\n");
}

RastraGfx* TranslateList(const uint8_t* raw, int depth) {
    if (const auto it = gTranslate.cache.find(raw); it != gTranslate.cache.end()) {
        return it->second;
    }
    gTranslate.inProgress.insert(raw);
    const size_t extent = RawExtent(raw);
    std::vector<RastraGfx> out;
    out.reserve(64);
    bool ended = false;
    int i = 0;
    for (;; ++i) {
        const uint8_t* cmd = raw + 8 * static_cast<size_t>(i);
        if (!RawFits(raw, extent, 8 * (static_cast<size_t>(i) + 1))) {
            if (Reports().listOverrun.Take()) {
                SPDLOG_ERROR("Raw display list at {} reaches the end of its data after {} commands without an end "
                             "command; it ends there",
                             static_cast<const void*>(raw), i);
            }
            break;
        }
        const uint32_t w0 = Be32(cmd);
        const uint32_t w1 = Be32(cmd + 4);
        const uint8_t op = static_cast<uint8_t>(w0 >> 24);
        RastraGfx native{{w0, w1}};
        bool resolved = false;
        switch (op) {
        case 0x01: { // G_VTX
            const auto* target = static_cast<const uint8_t*>(ResolveRaw(w1, &resolved));
            if (resolved) {
                native.words.w1 = reinterpret_cast<uintptr_t>(
                    InRaw(target) ? TranslateVtx(target, static_cast<int>((w0 >> 12) & 0xFF)) : target);
            }
            break;
        }
        case 0xDA: { // G_MTX
            const auto* target = static_cast<const uint8_t*>(ResolveRaw(w1, &resolved));
            if (resolved) {
                native.words.w1 = reinterpret_cast<uintptr_t>(InRaw(target) ? TranslateMtx(target) : target);
            }
            break;
        }
        case 0xDB: { // G_MOVEWORD: only segment bases
            const uint32_t offset = w0 & 0xFFFF;
            if (((w0 >> 16) & 0xFF) != 6 || offset > 63) {
                break;
            }
            const auto target = reinterpret_cast<uintptr_t>(ResolveRaw(w1, &resolved));
            if (resolved) {
                gTranslate.listSegs[offset / 4] = target;
                native.words.w1 = target;
            } else if (w1 == 0) {
                gTranslate.listSegs[offset / 4] = 0;
                native.words.w1 = 0;
            }
            break;
        }
        case 0xDC: { // G_MOVEMEM
            const auto* target = static_cast<const uint8_t*>(ResolveRaw(w1, &resolved));
            if (!resolved) {
                break;
            }
            if ((w0 & 0xFF) == 8 && InRaw(target)) {
                native.words.w1 =
                    reinterpret_cast<uintptr_t>(ConvertBounded(target, 16, 1, ConvertViewport, "viewport"));
            } else {
                native.words.w1 = reinterpret_cast<uintptr_t>(target);
            }
            break;
        }
        case 0xDE: { // G_DL
            const bool branch = ((w0 >> 16) & 0xFF) == 1;
            if (w1 == 0) {
                native.words.w0 = branch ? kEndDL : 0;
                native.words.w1 = 0;
            } else {
                ListTarget(native, w1, raw, depth, ended);
            }
            ended = ended || branch;
            break;
        }
        case 0xDD: // G_LOAD_UCODE: the port reads an index from its low bits
            // Translated data has the layout of the list's own set; an index naming another known set would make
            // the interpreter read vertices as matrices and the like. A console load carries a size there, which
            // names no set, so only such a size passes.
            if (const uint32_t set = w0 & 0xFFFFFF; set < Rastra::ucode_max && set != Rastra::ucode_rastraex2) {
                if (Reports().portCommand.Take()) {
                    SPDLOG_ERROR("Raw display list at {} switches to command set {}, which only native lists use; "
                                 "the switch is skipped",
                                 static_cast<const void*>(raw), set);
                }
                native = RastraGfx{{0, 0}};
            }
            break;
        case 0xDF: // G_ENDDL
            ended = true;
            break;
        case 0xE1: { // half word carrying the target of a following depth branch
            const uint8_t* next = cmd + 8;
            if (!RawFits(raw, extent, 8 * (static_cast<size_t>(i) + 2)) || next[0] != 0x04) {
                break;
            }
            // A cut branch target ends the list here; the branch then never runs.
            ListTarget(native, w1, raw, depth, ended);
            break;
        }
        case 0xFD:
        case 0xFE:
        case 0xFF: { // image addresses: the data itself stays as it is
            const void* target = ResolveRaw(w1, &resolved);
            if (resolved) {
                native.words.w1 = reinterpret_cast<uintptr_t>(target);
            }
            break;
        }
        default:
            if (IsPortCommand(op)) {
                if (Reports().portCommand.Take()) {
                    SPDLOG_ERROR("Raw display list at {} holds command 0x{:02X}, which only native lists carry; it "
                                 "is skipped",
                                 static_cast<const void*>(raw), op);
                }
                native = RastraGfx{{0, 0}};
            }
            break;
        }
        if (ValidateDL() && IsInvalidOpcode(op) && Reports().invalidOpcode.Take()) {
            std::fprintf(stderr, "[xlat] invalid opcode %02x at raw %p (cmd #%d) list start %p:", op,
                         static_cast<const void*>(cmd), i, static_cast<const void*>(raw));
            size_t dump = 48;
            while (dump > 0 && !RawFits(raw, extent, dump)) {
                dump -= 8;
            }
            DumpBytes(raw, dump);
        }
        out.push_back(native);
        if (ended || i + 1 >= kGfxMaxRawCommands) {
            break;
        }
    }
    if (!ended) {
        out.push_back(RastraGfx{{kEndDL, 0}});
    }
    auto* list = reinterpret_cast<RastraGfx*>(Alloc(out.size() * sizeof(RastraGfx)));
    std::memcpy(list, out.data(), out.size() * sizeof(RastraGfx));
    gTranslate.inProgress.erase(raw);
    gTranslate.cache.emplace(raw, list);
    return list;
}

} // namespace Port::GfxTranslate
