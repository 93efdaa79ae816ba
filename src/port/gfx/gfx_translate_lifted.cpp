/*
 * Rewrites the commands of a lifted display list in place so that none of the pointers it
 * recognises still leads to raw console data. FixLiftedList walks the commands and follows calls
 * into other lifted lists; vertex and matrix pointers are replaced by converted copies from
 * MakeLiftedCopy, and calls to raw lists by the result of TranslateList. Copies are remembered by
 * source address and calls by the address of the command itself, so the same list can be walked
 * again. The maps live in gTranslate, so the caller holds gLock.
 */
#include "port/gfx/gfx_translate_state.h"

#include "rastra/interpreter/PortServices.h"

#include <cstdlib>
#include <cstring>

namespace Port::GfxTranslate {

namespace {

// Both limits end a walk silently, with the remaining commands left as they are: they stop lists
// that call each other in a circle and lists that have no end command.
constexpr int kMaxLiftedDepth = 8;
constexpr int kMaxLiftedCommands = 4096;

bool IsLifted(const void* p) {
    const auto& s = Rastra::Services();
    return s.FLiftIsLifted && s.FLiftIsLifted(p) != 0;
}

bool IsLiftedRaw(const void* p) {
    const auto& s = Rastra::Services();
    return s.FLiftIsRaw && s.FLiftIsRaw(p) != 0;
}

// A permanent host copy of raw vertices or a raw matrix reached from a lifted list. The vertices of one command may
// span several lifted symbols, so each one after the first is looked up by its console address.
void* MakeLiftedCopy(const uint8_t* raw, size_t n, bool mtx) {
    const auto& s = Rastra::Services();
    if (mtx) {
        auto* out = static_cast<uint8_t*>(std::calloc(1, 64));
        ConvertMatrix(raw, out);
        return out;
    }
    // A count of 0 still gets one zeroed vertex, so the patched command points at real memory and
    // the copy has its own address for liftedCopySet.
    auto* out = static_cast<uint8_t*>(std::calloc(n == 0 ? 1 : n, 16));
    if (n == 0) {
        return out;
    }
    ConvertVertex(raw, out);
    // With no console address the vertices are taken as lying one after another from raw.
    const uint32_t console = s.FLiftQZXAddr ? s.FLiftQZXAddr(raw) : 0;
    for (size_t j = 1; j < n; ++j) {
        const uint8_t* from = raw + 16 * j;
        bool convert = true;
        if (console != 0 && s.FLiftResolve) {
            const uintptr_t host = s.FLiftResolve(console + 16 * static_cast<uint32_t>(j));
            if (IsHostPointer(host)) {
                from = reinterpret_cast<const uint8_t*>(host);
                // A neighbouring symbol may already be in host form; it is copied unchanged, since
                // converting it again would spoil it.
                convert = IsLiftedRaw(from);
            }
        }
        if (convert) {
            ConvertVertex(from, out + 16 * j);
        } else {
            std::memcpy(out + 16 * j, from, 16);
        }
    }
    return out;
}

} // namespace

void FixLiftedList(Rastra::RastraGfx* g, int depth) {
    if (depth > kMaxLiftedDepth) {
        return;
    }
    for (int i = 0; i < kMaxLiftedCommands; ++i) {
        Rastra::RastraGfx& cmd = g[i];
        const uint8_t op = static_cast<uint8_t>((cmd.words.w0 & 0xFFFFFFFF) >> 24);
        if (op == 0xDF) {
            return;
        }
        const uintptr_t w1 = cmd.words.w1;
        if ((op == 0x01 || op == 0xDA) && IsHostPointer(w1)) {
            const auto* target = reinterpret_cast<const void*>(w1);
            // A copy made by an earlier walk is recognised here, so walking a list twice does not
            // convert its data twice.
            if (gTranslate.liftedCopySet.contains(target) || !IsLiftedRaw(target)) {
                continue;
            }
            const bool mtx = op == 0xDA;
            // The vertex count is in bits 12-19 of w0: 0x01020040 gives 0x20, so 32 vertices.
            const size_t n = mtx ? 1 : ((cmd.words.w0 >> 12) & 0xFF);
            // A longer copy serves a shorter load, because both start at the same vertex.
            if (const auto it = gTranslate.liftedVtxCopies.find(target);
                it != gTranslate.liftedVtxCopies.end() && it->second.count >= n) {
                cmd.words.w1 = reinterpret_cast<uintptr_t>(it->second.copy);
                continue;
            }
            void* copy = MakeLiftedCopy(static_cast<const uint8_t*>(target), n, mtx);
            // The smaller copy it replaces may still be named by lists patched before; it stays allocated.
            gTranslate.liftedVtxCopies[target] = {copy, n};
            gTranslate.liftedCopySet.insert(copy);
            cmd.words.w1 = reinterpret_cast<uintptr_t>(copy);
            continue;
        }
        if (op != 0xDE) {
            continue;
        }
        const bool branch = ((cmd.words.w0 >> 16) & 0xFF) == 1;
        const void* key = &cmd;
        // An earlier walk has overwritten w1 with a translation, so the raw list is found by the
        // command's address and requested from TranslateList again.
        if (const auto it = gTranslate.liftedRawCalls.find(key);
            it != gTranslate.liftedRawCalls.end() && it->second != nullptr) {
            // ResolveRaw prefers listSegs to the global segment table; bases left by another list
            // would misdirect this one.
            std::memset(gTranslate.listSegs, 0, sizeof(gTranslate.listSegs));
            cmd.words.w1 = reinterpret_cast<uintptr_t>(TranslateList(it->second, 0));
        } else if (IsHostPointer(w1)) {
            const auto host = gTranslate.liftedHostCalls.find(key);
            // A target once judged native is not judged again unless the command has since been
            // given another one.
            const bool known = host != gTranslate.liftedHostCalls.end() && host->second == w1;
            const auto* target = reinterpret_cast<const uint8_t*>(w1);
            if (!known && IsLifted(target) && IsLiftedRaw(target)) {
                gTranslate.liftedRawCalls[key] = target;
                std::memset(gTranslate.listSegs, 0, sizeof(gTranslate.listSegs));
                cmd.words.w1 = reinterpret_cast<uintptr_t>(TranslateList(target, 0));
            } else {
                if (!known) {
                    gTranslate.liftedHostCalls[key] = w1;
                }
                if (InLiftedStorage(target) && IsLifted(target) && !IsLiftedRaw(target)) {
                    FixLiftedList(reinterpret_cast<Rastra::RastraGfx*>(w1), depth + 1);
                }
            }
        }
        // A branch does not come back, so whatever follows it is not part of this list.
        if (branch) {
            return;
        }
    }
}

} // namespace Port::GfxTranslate
