/*
 * Writes trace lines to stderr about the triangles being drawn, from the processor state as it
 * stands at the call. The zdp, zsp and target state is only read; what changes is
 * InterpreterDiagnostics, whose counters, key sets and Take() limits last from one triangle to the
 * next and decide which lines are printed. DrawLog resolves two tiles and their loaded textures
 * first, then runs a series of independent checks on them, so one triangle can print several kinds
 * of line. No switch is tested here, so a call always does its counting and checks.
 */
#include "rastra/interpreter/TriangleDiagnostics.h"

#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/EnvSwitches.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/RunFlags.h"

#include "lumo/utils/Math.h"

#include <cmath>
#include <cstdio>
#include <unordered_set>

namespace Rastra::TriangleTrace {

namespace {
// Which texture-memory region holds a tile's bytes; texture memory fills this in with its region list.
const char* RegionName(const TileState& tile) {
    return "none";
}

// The label is itself the format string and must hold exactly one %d, which takes index. At least
// count bytes must be readable at p once it passes the address test below.
void PrintBytes(const char* label, int index, const uint8_t* p, int count) {
    std::fprintf(stderr, label, index);
    // Addresses under 0x10000, null among them, are taken as not pointing at data: the label and
    // line end are still printed, with no bytes between them.
    if (reinterpret_cast<uintptr_t>(p) >= 0x10000) {
        for (int i = 0; i < count; i++) {
            std::fprintf(stderr, " %02x", p[i]);
        }
    }
    std::fprintf(stderr, "\n");
}

// Compares the whole 64-bit combine mode, so a mode that differs in a single bit does not match.
// DrawLog and Tile1 share this test and thus pick the same draws.
bool IsFloorCombiner(uint64_t cc) {
    return cc == 0x1ffe3507ff8cf1ULL || cc == 0x1ffe35034a8c21ULL;
}
} // namespace

// A rejected triangle counts in both totals: 50 calls with 12 rejected print total=50 clipped=12.
// The vertex is read only on every 50th call and describes that one triangle, rejected or not.
void CountTriangle(InterpreterDiagnostics& diagnostics, const LoadedVertex* v1, bool rejected) {
    diagnostics.trianglesTotal++;
    if (rejected) {
        diagnostics.trianglesClipped++;
    }
    if (diagnostics.trianglesTotal % 50 == 0) {
        std::fprintf(stderr, "[tri] total=%d clipped=%d v1=(%.1f %.1f %.1f w=%.1f) rej=%x\n",
                     diagnostics.trianglesTotal, diagnostics.trianglesClipped, v1->x, v1->y, v1->z, v1->w,
                     v1->clip_rej);
    }
}

void DrawLog(Interpreter& gfx, const LoadedVertex* const v[3], bool usesTexel1) {
    InterpreterDiagnostics& diagnostics = gfx.mDiagnostics;
    const ZDP& zdp = *gfx.mZdp;
    const ZSP& zsp = *gfx.mZsp;
    // The mask keeps the index within 0 to 7 before it selects a tile.
    const uint8_t first = zdp.first_tile_index & 7;
    const TileState& tile0 = zdp.texture_tile[first];
    // The second tile is the next one only when the first is 0 or 1; from 2 upwards both are the
    // same tile. So first 1 gives 2, and first 5 gives 5, which also keeps the index from running
    // past 7.
    const uint8_t t1 = first < 2 ? first + 1 : first;
    const TileState& tile1 = zdp.texture_tile[t1];
    // Only the lowest bit of tmem_index selects the loaded texture, so index 2 reads entry 0 and
    // index 3 reads entry 1.
    const LoadedTextureState& tex0 = zdp.loaded_texture[tile0.tmem_index & 1];
    const LoadedTextureState& tex1 = zdp.loaded_texture[tile1.tmem_index & 1];

    // The largest |x / w| or |y / w| of the three vertices. With x = 10 and w = 2 it is 5, past
    // the limit of 4 below. A zero w gives infinity, which passes the limit, or NaN for 0 / 0,
    // which fmax drops in favour of its other operand.
    float extent = 0;
    for (int i = 0; i < 3; i++) {
        extent = std::fmax(extent, std::fmax(std::fabs(v[i]->x / v[i]->w), std::fabs(v[i]->y / v[i]->w)));
    }
    // The size is tested first, so triangles within the limit never reach Take().
    if (extent > 4 && diagnostics.bigTriangle.Take()) {
        std::fprintf(stderr,
                     "[bigtri] ext=%.1f tex=%p v=(%.0f %.0f %.0f %.1f) (%.0f %.0f %.0f %.1f) (%.0f %.0f %.0f %.1f)\n",
                     extent, static_cast<const void*>(tex0.addr), v[0]->x, v[0]->y, v[0]->z, v[0]->w, v[1]->x, v[1]->y,
                     v[1]->z, v[1]->w, v[2]->x, v[2]->y, v[2]->z, v[2]->w);
    }

    // The end() test must stay ahead of the width test, since an end iterator may not be
    // dereferenced.
    const bool offscreen76 = gfx.mTargets.mFbActive &&
                             gfx.mTargets.mActiveFrameBuffer != gfx.mTargets.mFrameBuffers.end() &&
                             gfx.mTargets.mActiveFrameBuffer->second.orig_width == 76;
    if (offscreen76) {
        if (diagnostics.offscreenDraw.Take()) {
            const XYWidthHeight& vp = gfx.mDraw.mRenderingState.viewport;
            const XYWidthHeight& sc = gfx.mDraw.mRenderingState.scissor;
            // The casts give %.0f the double it requires, whatever type the rectangle fields have.
            std::fprintf(
                stderr,
                "[offdraw] vp=(%.0f,%.0f %.0fx%.0f) sc=(%.0f,%.0f %.0fx%.0f) v1=(%.1f,%.1f,%.1f,w=%.1f) rej=%x "
                "cc=%llx\n",
                static_cast<double>(vp.x), static_cast<double>(vp.y), static_cast<double>(vp.width),
                static_cast<double>(vp.height), static_cast<double>(sc.x), static_cast<double>(sc.y),
                static_cast<double>(sc.width), static_cast<double>(sc.height), v[0]->x, v[0]->y, v[0]->z, v[0]->w,
                v[0]->clip_rej, static_cast<unsigned long long>(zdp.combine_mode));
        }
    } else {
        // Folds the drawing state into one key. The 32-bit fields are widened before the shift so
        // their top bits are kept, and the multiplication by 31 applies to the address alone,
        // before the XOR. Primitive, environment and vertex colours are not part of the key, so
        // the colours printed are those of the first draw with that state. Different states can
        // fold to the same key, and then only the first is printed.
        const uint64_t key = zdp.combine_mode ^ (uint64_t{zdp.other_mode_l} << 7) ^ (uint64_t{zdp.other_mode_h} << 29) ^
                             (uint64_t{zsp.geometry_mode} << 37) ^ reinterpret_cast<uintptr_t>(tex0.addr) * 31;
        // insert() reports true only for a new key, so a state is printed once for as long as the
        // set keeps it.
        if (diagnostics.drawsSeen.insert(key).second) {
            const RGBA& c = v[0]->color;
            std::fprintf(stderr,
                         "[draw] cc=%016llx oml=%08x omh=%08x geo=%08x dec=%d tex=%p fmt=%d siz=%d "
                         "prim=%02x%02x%02x%02x env=%02x%02x%02x%02x v1=%02x%02x%02x%02x\n",
                         static_cast<unsigned long long>(zdp.combine_mode), zdp.other_mode_l, zdp.other_mode_h,
                         zsp.geometry_mode, (zdp.other_mode_l & 0xC00) == 0xC00 ? 1 : 0,
                         static_cast<const void*>(tex0.addr), tile0.fmt, tile0.siz, zdp.prim_color.r, zdp.prim_color.g,
                         zdp.prim_color.b, zdp.prim_color.a, zdp.env_color.r, zdp.env_color.g, zdp.env_color.b,
                         zdp.env_color.a, c.r, c.g, c.b, c.a);
            std::fprintf(
                stderr,
                "        tile0 %d tmem=%u idx=%d size=%u | tile1 %d tmem=%u idx=%d fmt=%d siz=%d tex=%p size=%u\n",
                first, tile0.tmem, tile0.tmem_index, tex0.size_bytes, t1, tile1.tmem, tile1.tmem_index, tile1.fmt,
                tile1.siz, static_cast<const void*>(tex1.addr), tex1.size_bytes);
            for (int t = 0; t < 2; t++) {
                const TileState& tile = t == 0 ? tile0 : tile1;
                std::fprintf(stderr, "        tile%d tmem=%u region: %s start=%u len=%u raw=%p\n", t, tile.tmem,
                             RegionName(tile), 0u, 0u, static_cast<const void*>(nullptr));
                std::fprintf(stderr, "          region bytes:");
                for (int i = 0; i < 16; i++) {
                    std::fprintf(stderr, " %02x", 0);
                }
                std::fprintf(stderr, "\n");
            }
            PrintBytes("        tex%d bytes:", 0, tex0.addr, 24);
            PrintBytes("        tex%d bytes:", 1, tex1.addr, 24);
        }
    }

    // Neither a key set nor Take() limits this line: it comes once per matching draw, which keeps
    // the order of such draws visible in the log.
    if (IsFloorCombiner(zdp.combine_mode)) {
        std::fprintf(stderr,
                     "[seq] FLOOR draw cc=%llx tile1 tmem=%u fmt=%u siz=%u line=%u region=%s start=%u len=%u raw=%p "
                     "v=(%.0f,%.0f)\n",
                     static_cast<unsigned long long>(zdp.combine_mode), tile1.tmem, tile1.fmt, tile1.siz,
                     tile1.line_size_bytes, RegionName(tile1), 0u, 0u, static_cast<const void*>(nullptr), v[0]->u,
                     v[0]->v);
    }
    // Keyed by combine mode and the second tile's tmem, so one combiner is reported again when it
    // reads from another place. Draws that do not use the second texel are turned away before
    // insert() and leave no key behind.
    if (usesTexel1 && diagnostics.texel1Seen.insert(zdp.combine_mode ^ (uint64_t{tile1.tmem} << 48)).second) {
        std::fprintf(stderr,
                     "[tex1] cc=%016llx comb=%08x%08x tile%u tmem=%u fmt=%u siz=%u line=%u region=%s start=%u len=%u "
                     "raw=%p tile0 tmem=%u v=(%.0f,%.0f)\n",
                     static_cast<unsigned long long>(zdp.combine_mode), static_cast<uint32_t>(zdp.combine_mode >> 32),
                     static_cast<uint32_t>(zdp.combine_mode), t1, tile1.tmem, tile1.fmt, tile1.siz,
                     tile1.line_size_bytes, RegionName(tile1), 0u, 0u, static_cast<const void*>(nullptr), tile0.tmem,
                     v[0]->u, v[0]->v);
        std::fprintf(stderr,
                     "       tile1 uls=%.0f ult=%.0f lrs=%.0f lrt=%.0f cms=%u cmt=%u masks=%u maskt=%u shifts=%u "
                     "shiftt=%u\n",
                     tile1.uls, tile1.ult, tile1.lrs, tile1.lrt, tile1.cms, tile1.cmt, tile1.masks, tile1.maskt,
                     tile1.shifts, tile1.shiftt);
        for (int row = 0; row < 4; row++) {
            for (int i = 0; i < 16; i++) {
                std::fprintf(stderr, " %02x", 0);
            }
            std::fprintf(stderr, "\n");
        }
    }
}

// Take() is called only for a matching combine mode, so other triangles do not touch
// floorTriangles.
void Tile1(InterpreterDiagnostics& diagnostics, const ZDP& zdp) {
    if (IsFloorCombiner(zdp.combine_mode) && diagnostics.floorTriangles.Take()) {
        std::fprintf(stderr, "[tile1] FLOOR region=%d\n", -1);
    }
}

} // namespace Rastra::TriangleTrace
