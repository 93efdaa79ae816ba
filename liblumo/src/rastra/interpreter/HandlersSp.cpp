/*
 * Decodes the geometry commands: matrices, vertices, triangles, mode bits, memory and word moves,
 * and texture scale. An operation can have several encodings, and small helpers bring them to
 * common operands: Vertices turns an end slot into a start slot, and SetOtherModeField edits the
 * two mode words as one 64-bit value. Data addresses come from a segment lookup or from a resource
 * found by hash or path, and a missing resource drops the command. Handlers with a second slot
 * step onto it before any early return. They all return false, as none changes the display-list
 * stack.
 */
#include "rastra/interpreter/Diagnostics.h"
#include "rastra/interpreter/DispatchState.h"
#include "rastra/interpreter/HandlerUtil.h"
#include "rastra/interpreter/Handlers.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/Ucode.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>

namespace Rastra {

using namespace Cmd;

namespace {
template <typename T> T* Resolved(uintptr_t w1) {
    return reinterpret_cast<T*>(G().SegAddr(w1));
}

// The kzr matrix commands serve several encodings, so the active command set decides where the
// flags are. rastraex2 keeps them in the low byte with the lowest bit inverted, which the XOR
// undoes: 0x02 becomes 0x03. Other sets keep them plain at bits 16-23.
uint8_t KzrMatrixParams(const RastraGfx* self) {
    return gDispatch.ucodeHandlerIndex == ucode_rastraex2 ? static_cast<uint8_t>(C0(self, 0, 8) ^ 1)
                                                          : static_cast<uint8_t>(C0(self, 16, 8));
}

// A matrix operand that holds what looks like a display-list command is a mix-up worth seeing in the draw log.
void TraceMatrixThatLooksLikeCommand(const RastraGfx* self, const int32_t* mtx) {
    // Has to precede the read of mtx[0], since an address this low is taken as unresolved.
    if (reinterpret_cast<uintptr_t>(mtx) < 0x10000) {
        return;
    }
    const auto first = static_cast<uint32_t>(mtx[0]);
    if (first < 0xD7000000u || first > 0xFEFFFFFFu || mtx[1] != 0) {
        return;
    }
    std::fprintf(stderr, "[mtxwhere] mtx buf%d+0x%lx cmd buf%d+0x%lx active=%d\n", -1, 0ul, -1, 0ul, -1);
    std::fprintf(stderr, "[mtxdl] off=0x%lx cmd=%p w1=0x%lx -> %p; list:",
                 static_cast<unsigned long>(reinterpret_cast<uintptr_t>(mtx) % (uintptr_t{1} << 28)),
                 static_cast<const void*>(self), static_cast<unsigned long>(self->words.w1),
                 static_cast<const void*>(mtx));
    int first_index = 0;
    // Shows up to six commands before this one but stops at the start of the list: three commands
    // in, the index starts at -3. With no usable level start, only the command itself is printed.
    const RastraGfx* levelStart = gDispatch.levelStart;
    if (levelStart != nullptr && levelStart <= self) {
        first_index = -static_cast<int>(std::min<ptrdiff_t>(self - levelStart, 6));
    }
    for (int i = first_index; i <= 0; i++) {
        std::fprintf(stderr, " [%d]%08x/%lx", i, static_cast<uint32_t>(self[i].words.w0),
                     static_cast<unsigned long>(self[i].words.w1));
    }
    std::fprintf(stderr, "\n");
}

// `end` is the slot after the last vertex: 3 vertices ending at 10 fill slots 7 to 9.
void Vertices(uint32_t n, uint32_t end, uintptr_t address) {
    // Without this test the unsigned difference would wrap: end 2 and n 4 would give slot
    // 0xFFFFFFFE.
    if (end < n) {
        if (G().mDiagnostics.vertexCommandEnd.Take()) {
            SPDLOG_ERROR("G_VTX ends at slot {} before its {} vertices; ignored", end, n);
        }
        return;
    }
    G().GfxSpVertex(n, end - n, reinterpret_cast<const RastraVtx*>(address));
}

void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    G().GfxSpTri1(static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c), false);
}

// Replaces a field of the 64-bit other mode (low word = other_mode_l).
void SetOtherModeField(uint32_t shift, uint32_t len, uint64_t value, bool setHighOnly) {
    ZDP& zdp = *G().mZdp;
    // Shifting a 64-bit one by 64 is undefined, so a full-width field gets its mask directly. A
    // length of 3 gives 7, and a shift of 3 moves that to bits 3-5.
    const uint64_t field = len >= 64 ? ~uint64_t{0} : (uint64_t{1} << len) - 1;
    const uint64_t mask = field << (shift % 64);
    uint64_t other = (uint64_t{zdp.other_mode_h} << 32 | zdp.other_mode_l) & ~mask;
    // `value` is not masked, so it must already be in position and within the field. With
    // setHighOnly that position is counted within the high word, and the low word only loses the
    // bits under the mask.
    if (setHighOnly) {
        zdp.other_mode_l = static_cast<uint32_t>(other);
        zdp.other_mode_h = static_cast<uint32_t>(other >> 32) | static_cast<uint32_t>(value);
    } else {
        other |= value;
        zdp.other_mode_l = static_cast<uint32_t>(other);
        zdp.other_mode_h = static_cast<uint32_t>(other >> 32);
    }
}
} // namespace

// Matrices

bool gfx_mtx_handler_rastraex2(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    const auto* mtx = Resolved<const int32_t>(self->words.w1);
    if (gPortServices.drawLog) {
        TraceMatrixThatLooksLikeCommand(self, mtx);
    }
    G().GfxSpMatrix(static_cast<uint8_t>(C0(self, 0, 8) ^ 1), mtx);
    return false;
}

bool gfx_mtx_handler_rastra(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    G().GfxSpMatrix(static_cast<uint8_t>(C0(self, 16, 8)), Resolved<const int32_t>(self->words.w1));
    return false;
}

bool gfx_mtx_kzr_handler_custom(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    ++(*cmd);
    // With the resource missing, no matrix is loaded and the previous state stays.
    if (const auto* mtx = static_cast<const int32_t*>(PortResourceByHash(PayloadHash(*cmd)))) {
        G().GfxSpMatrix(KzrMatrixParams(self), mtx);
    }
    return false;
}

bool gfx_mtx_kzr_filepath_handler_custom(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    if (const auto* mtx =
            static_cast<const int32_t*>(PortResourceByPath(reinterpret_cast<const char*>(self->words.w1)))) {
        G().GfxSpMatrix(KzrMatrixParams(self), mtx);
    }
    return false;
}

bool gfx_pop_mtx_handler_rastraex2(RastraGfx** cmd) {
    // w1 counts bytes at 64 per matrix, so 128 pops two. The clamp comes before the narrowing,
    // which would turn a count of 2^32 into 0.
    const uint64_t count = (*cmd)->words.w1 / 64;
    G().GfxSpPopMatrix(static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX)));
    return false;
}

bool gfx_pop_mtx_handler_rastra(RastraGfx** cmd) {
    G().GfxSpPopMatrix(1);
    return false;
}

// Vertices

bool gfx_vtx_handler_rastraex2(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    const uintptr_t address = G().SegAddr(self->words.w1);
    // Accepts only addresses from 4 GiB up to 48 bits, which stops segment addresses left
    // unresolved, as those fit in 32 bits. This presumes 64-bit pointers and vertex data above 4
    // GiB.
    if (address < (uintptr_t{1} << 32) || address >= (uintptr_t{1} << 48)) {
        if (G().mDiagnostics.badVertexAddress.Take()) {
            std::fprintf(stderr, "[badvtx] w1=%016lx -> %p, cmd=%p, context:\n",
                         static_cast<unsigned long>(self->words.w1), reinterpret_cast<void*>(address),
                         static_cast<const void*>(self));
            DumpContext(self, "  %+d: %016lx %016lx\n");
        }
        return false;
    }
    // The end slot is stored doubled, so its field starts at bit 1: 3 vertices ending at slot 10
    // read 0x3014 in the low bits.
    Vertices(C0(self, 12, 8), C0(self, 1, 7), address);
    return false;
}

bool gfx_vtx_handler_rastraex(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    // Names the first slot directly, again doubled, so Vertices is not needed.
    G().GfxSpVertex(C0(self, 10, 6), C0(self, 17, 7), Resolved<const RastraVtx>(self->words.w1));
    return false;
}

bool gfx_vtx_handler_rastra(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    // Bits 4-15 are the low half of w0 divided by 16, so 0x0040 means 4 vertices. The first slot
    // can only be 0 to 15.
    G().GfxSpVertex(C0(self, 4, 12), C0(self, 16, 4), Resolved<const RastraVtx>(self->words.w1));
    return false;
}

bool gfx_vtx_hash_handler_custom(RastraGfx** cmd) {
    RastraGfx* self = *cmd;
    ++(*cmd);
    // A smaller w1 is still a byte offset into the resource; anything else is taken for the
    // address stored by an earlier run. This relies on offsets under 1 MiB and on the resource
    // keeping its address.
    if (self->words.w1 < 0x100000) {
        auto* base = static_cast<uint8_t*>(PortResourceByHash(PayloadHash(*cmd)));
        if (base == nullptr) {
            return false;
        }
        // Resolved once: later runs of the same list take the address without a lookup.
        self->words.w1 = reinterpret_cast<uintptr_t>(base + self->words.w1);
    }
    Vertices(C0(self, 12, 8), C0(self, 1, 7), self->words.w1);
    return false;
}

bool gfx_vtx_kzr_filepath_handler_custom(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    ++(*cmd);
    const RastraGfx* payload = *cmd;
    auto* base = static_cast<const RastraVtx*>(PortResourceByPath(reinterpret_cast<const char*>(self->words.w1)));
    if (base == nullptr) {
        return false;
    }
    // The second slot holds the count in w0 and two numbers in w1: 0x00050020 means first slot 5
    // and source vertex 32. The source counts whole vertices, not bytes, as `base` is a RastraVtx
    // pointer.
    const size_t n = payload->words.w0;
    const size_t dest = payload->words.w1 >> 16;
    const size_t first = payload->words.w1 & 0xFFFF;
    G().GfxSpVertex(n, dest, base + first);
    return false;
}

bool gfx_modify_vtx_handler_rastraex2(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    G().GfxSpModifyVertex(static_cast<uint16_t>(C0(self, 1, 15)), static_cast<uint8_t>(C0(self, 16, 8)),
                          static_cast<uint32_t>(self->words.w1));
    return false;
}

// Triangles

bool gfx_tri1_handler_rastraex2(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    // Indices are stored doubled in three bytes of w0, so a byte of 6 is slot 3.
    Triangle(C0(self, 17, 7), C0(self, 9, 7), C0(self, 1, 7));
    return false;
}

bool gfx_tri1_handler_rastraex(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    Triangle(C1(self, 17, 7), C1(self, 9, 7), C1(self, 1, 7));
    return false;
}

bool gfx_tri1_handler_rastra(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    // This encoding stores indices multiplied by 10: a byte of 30 is slot 3.
    Triangle(C1(self, 16, 8) / 10, C1(self, 8, 8) / 10, C1(self, 0, 8) / 10);
    return false;
}

bool gfx_tri1_kzr_handler_rastraex2(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    // Indices are plain here, neither doubled nor multiplied by 10.
    Triangle(C0(self, 0, 8), C1(self, 16, 8), C1(self, 0, 8));
    return false;
}

bool gfx_tri2_handler_rastraex(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    const uint8_t first[3] = {static_cast<uint8_t>(C0(self, 17, 7)), static_cast<uint8_t>(C0(self, 9, 7)),
                              static_cast<uint8_t>(C0(self, 1, 7))};
    const uint8_t second[3] = {static_cast<uint8_t>(C1(self, 17, 7)), static_cast<uint8_t>(C1(self, 9, 7)),
                               static_cast<uint8_t>(C1(self, 1, 7))};
    G().GfxSpTri2(first, second);
    return false;
}

bool gfx_quad_handler_rastraex2(RastraGfx** cmd) {
    // This encoding carries the quad already split into two triangles.
    return gfx_tri2_handler_rastraex(cmd);
}

bool gfx_quad_handler_rastraex(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    const uint32_t a = C1(self, 17, 7), b = C1(self, 9, 7), c = C1(self, 1, 7), d = C1(self, 25, 7);
    // Splits the quad along the a-c diagonal. Both triangles keep the corner order, so they face
    // the same way.
    Triangle(a, b, c);
    Triangle(a, c, d);
    return false;
}

// Geometry and other modes

bool gfx_geometry_mode_handler_rastraex2(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    // w0 holds the bits to keep, and inverting them gives the bits to clear: 0xFFFFFE yields
    // 0xFF000001. The top eight bits are therefore in the clear mask as well.
    G().GfxSpGeometryMode(~C0(self, 0, 24), C1(self, 0, 32));
    return false;
}

bool gfx_set_geometry_mode_handler_rastraex(RastraGfx** cmd) {
    G().GfxSpGeometryMode(0, C1(*cmd, 0, 32));
    return false;
}

bool gfx_clear_geometry_mode_handler_rastraex(RastraGfx** cmd) {
    G().GfxSpGeometryMode(C1(*cmd, 0, 32), 0);
    return false;
}

bool gfx_extra_geometry_mode_handler_custom(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    // Value 2 in this mode forces the depth branches for a valid vertex slot.
    G().GfxSpExtraGeometryMode(~C0(self, 0, 24), C1(self, 0, 32));
    return false;
}

bool gfx_othermode_l_handler_rastraex2(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    // The length is stored less one, and the offset counts from the top of the 32-bit half. A low
    // byte of 2 and a next byte of 26 give length 3 and shift 32 - 3 - 26 = 3.
    const uint32_t len = C0(self, 0, 8) + 1;
    SetOtherModeField((32 - len - C0(self, 8, 8)) % 64, len, self->words.w1, false);
    return false;
}

bool gfx_othermode_h_handler_rastraex2(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    const uint32_t len = C0(self, 0, 8) + 1;
    // Counting from 64 lands in the high half: length 2 and offset 10 give shift 52, which is bit
    // 20 of other_mode_h.
    SetOtherModeField((64 - len - C0(self, 8, 8)) % 64, len, C1(self, 0, 32), true);
    return false;
}

bool gfx_othermode_l_handler_rastra(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    // Shift and length are stored plainly in this encoding.
    SetOtherModeField(C0(self, 8, 8) % 64, C0(self, 0, 8) % 64, self->words.w1, false);
    return false;
}

bool gfx_othermode_h_handler_rastra(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    // Adding 32 moves the field into the high half, so shift 20 becomes 52.
    SetOtherModeField((32 + C0(self, 8, 8)) % 64, C0(self, 0, 8) % 64, C1(self, 0, 32), true);
    return false;
}

bool gfx_zdp_set_other_mode_zdp(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    G().GfxDpSetOtherMode(C0(self, 0, 24), C1(self, 0, 32));
    return false;
}

// Move memory, move word, texture scale

bool gfx_movemem_handler_rastraex2(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    const uintptr_t data = G().SegAddr(self->words.w1);
    if (data < 0x10000) {
        return false;
    }
    // The offset is stored in units of 8 bytes: 3 means byte 24.
    G().GfxSpMovememRastraex2(static_cast<uint8_t>(C0(self, 0, 8)), static_cast<uint8_t>(C0(self, 8, 8) * 8),
                              reinterpret_cast<const void*>(data));
    return false;
}

bool gfx_movemem_handler_rastra(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    G().GfxSpMovememRastra(static_cast<uint8_t>(C0(self, 16, 8)), 0, Resolved<const void>(self->words.w1));
    return false;
}

bool gfx_movemem_handler_kzr(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    ++(*cmd);
    auto* data = static_cast<const uint8_t*>(PortResourceByHash(PayloadHash(*cmd)));
    if (data == nullptr) {
        return false;
    }
    const auto index = static_cast<uint8_t>(C1(self, 24, 8));
    if (gDispatch.ucodeHandlerIndex == ucode_rastraex2) {
        if (reinterpret_cast<uintptr_t>(data) >= 0x10000) {
            G().GfxSpMovememRastraex2(index, static_cast<uint8_t>(C1(self, 16, 8)), data);
        }
    } else {
        // A 1 at bits 8-15 picks the data 8 bytes into the resource; other values start at its
        // beginning.
        G().GfxSpMovememRastra(index, 0, C1(self, 8, 8) == 1 ? data + 8 : data);
    }
    return false;
}

bool gfx_moveword_handler_rastraex2(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    G().GfxSpMovewordRastraex2(static_cast<uint8_t>(C0(self, 16, 8)), static_cast<uint16_t>(C0(self, 0, 16)),
                               self->words.w1);
    return false;
}

bool gfx_moveword_handler_rastra(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    // Index and offset trade places compared with rastraex2: the index is the low byte and the
    // offset the 16 bits above it.
    G().GfxSpMovewordRastra(static_cast<uint8_t>(C0(self, 0, 8)), static_cast<uint16_t>(C0(self, 8, 16)),
                            self->words.w1);
    return false;
}

bool gfx_texture_handler_rastraex2(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    // Both scales are unsigned 16-bit halves of w1. The last operand starts at bit 1 here but at
    // bit 0 in the rastra form.
    G().GfxSpTexture(static_cast<uint16_t>(C1(self, 16, 16)), static_cast<uint16_t>(C1(self, 0, 16)), 0,
                     static_cast<uint8_t>(C0(self, 8, 3)), static_cast<uint8_t>(C0(self, 1, 7)));
    return false;
}

bool gfx_texture_handler_rastra(RastraGfx** cmd) {
    const RastraGfx* self = *cmd;
    G().GfxSpTexture(static_cast<uint16_t>(C1(self, 16, 16)), static_cast<uint16_t>(C1(self, 0, 16)), 0,
                     static_cast<uint8_t>(C0(self, 8, 3)), static_cast<uint8_t>(C0(self, 0, 8)));
    return false;
}

} // namespace Rastra
