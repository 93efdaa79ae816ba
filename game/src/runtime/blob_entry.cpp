// Some data blobs begin with a tiny console routine that, given an index, returns a pointer into the blob. It is
// run here in a small interpreter of the console processor's integer instructions, confined to the blob: loads
// only from the blob, stores only to the (absent) stack, no calls.

#include "port/gfx/memmap.h"

#include "lumo/utils/ByteOrder.h"
#include "lumo_box/Env.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Prints every instruction the blob interpreter runs, with its registers.
constinit Lumo::EnvSwitch sTraceBlob("PORT_TRACE_BLOB");

// Placed in $ra before the first instruction; a jump to this address ends the run as a normal
// return.
constexpr u32 kReturnAddress = 0xDEAD0000u;
// Bounds a routine that loops forever. A branch and its delay slot together count as one step.
constexpr int kMaxSteps = 99999;
enum : int { kZero = 0, kAt = 1, kV0 = 2, kV1 = 3, kA0 = 4, kA1 = 5, kT6 = 14, kSp = 29, kRa = 31 };

// The registers and pc hold console addresses, while bytes is the host copy. Subtracting base from
// a console address gives the index into bytes, so each access depends on base and size being
// right.
struct Machine {
    const u8* bytes;
    u32 base;
    u32 size;
    std::array<u32, 32> r{};
    u32 pc = 0;
};

// Compares what is left of the blob with width instead of adding to the address, so the sum cannot
// wrap. With size 0x100, a four-byte read at base + 0xFE has 2 bytes left and is refused.
bool InBlob(const Machine& m, u32 address, u32 width) {
    return address >= m.base && address - m.base <= m.size && m.size - (address - m.base) >= width;
}

// Does no range check, so callers ask InBlob first. Building the value byte by byte makes it
// independent of host byte order and alignment.
u32 ReadBe(const Machine& m, u32 address, u32 width) {
    const u8* p = m.bytes + (address - m.base);
    u32 v = 0;
    for (u32 i = 0; i < width; i++) {
        v = (v << 8) | p[i];
    }
    return v;
}

// Sign-extends the low half: 0xFFFC becomes -4.
s32 Simm(u32 insn) {
    return static_cast<s16>(insn & 0xFFFF);
}

// A load from the blob; nullopt when the address is not inside it or the opcode is not a load we run.
std::optional<u32> Load(const Machine& m, u32 op, u32 address) {
    switch (op) {
    case 32: // LB
        // The signed loads widen through s8 or s16: byte 0x80 becomes 0xFFFFFF80 here, but stays
        // 0x80 for LBU.
        return InBlob(m, address, 1) ? std::optional<u32>(static_cast<u32>(static_cast<s8>(ReadBe(m, address, 1))))
                                     : std::nullopt;
    case 33: // LH
        return InBlob(m, address, 2) ? std::optional<u32>(static_cast<u32>(static_cast<s16>(ReadBe(m, address, 2))))
                                     : std::nullopt;
    case 35: // LW
        return InBlob(m, address, 4) ? std::optional<u32>(ReadBe(m, address, 4)) : std::nullopt;
    case 36: // LBU
        return InBlob(m, address, 1) ? std::optional<u32>(ReadBe(m, address, 1)) : std::nullopt;
    case 37: // LHU
        return InBlob(m, address, 2) ? std::optional<u32>(ReadBe(m, address, 2)) : std::nullopt;
    default:
        return std::nullopt;
    }
}

// Runs one instruction that neither jumps nor branches; false when it is not one the interpreter allows.
bool Execute(Machine& m, u32 insn, bool inDelaySlot) {
    const u32 op = insn >> 26;
    const u32 rs = (insn >> 21) & 31;
    const u32 rt = (insn >> 16) & 31;
    const u32 rd = (insn >> 11) & 31;
    const u32 sa = (insn >> 6) & 31;
    const u32 imm = insn & 0xFFFF;
    auto& r = m.r;
    // Delay slots accept a shorter list: nop, ADDU, OR, ADDIU, ORI, LUI, LW and SW to the stack. A
    // jump inside a delay slot is therefore refused as well.
    if (inDelaySlot) {
        const bool allowed = insn == 0 || (op == 0 && ((insn & 63) == 33 || (insn & 63) == 37)) || op == 9 ||
                             op == 13 || op == 15 || op == 35 || (op == 43 && rs == kSp);
        if (!allowed) {
            return false;
        }
    }
    switch (op) {
    case 0:
        switch (insn & 63) {
        case 0:
            r[rd] = r[rt] << sa;
            return true;
        case 2:
            r[rd] = r[rt] >> sa;
            return true;
        case 3:
            r[rd] = static_cast<u32>(static_cast<s32>(r[rt]) >> sa);
            return true;
        case 4:
            r[rd] = r[rt] << (r[rs] & 31);
            return true;
        case 6:
            r[rd] = r[rt] >> (r[rs] & 31);
            return true;
        case 32:
        // ADD and ADDU share one case: the sum wraps and the overflow trap of ADD is not modelled.
        case 33:
            r[rd] = r[rs] + r[rt];
            return true;
        case 34:
        case 35:
            r[rd] = r[rs] - r[rt];
            return true;
        case 36:
            r[rd] = r[rs] & r[rt];
            return true;
        case 37:
            r[rd] = r[rs] | r[rt];
            return true;
        case 38:
            r[rd] = r[rs] ^ r[rt];
            return true;
        case 39:
            r[rd] = ~(r[rs] | r[rt]);
            return true;
        case 42:
            r[rd] = static_cast<s32>(r[rs]) < static_cast<s32>(r[rt]) ? 1 : 0;
            return true;
        case 43:
            r[rd] = r[rs] < r[rt] ? 1 : 0;
            return true;
        default:
            return false;
        }
    case 8:
    case 9:
        r[rt] = r[rs] + static_cast<u32>(Simm(insn));
        return true;
    case 10:
        r[rt] = static_cast<s32>(r[rs]) < Simm(insn) ? 1 : 0;
        return true;
    case 11:
        // SLTIU sign-extends its immediate first and then compares unsigned, so 0xFFFF stands for
        // 0xFFFFFFFF.
        r[rt] = r[rs] < static_cast<u32>(Simm(insn)) ? 1 : 0;
        return true;
    case 12:
        // The logical immediates are zero-extended, unlike those of additions, compares and loads.
        r[rt] = r[rs] & imm;
        return true;
    case 13:
        r[rt] = r[rs] | imm;
        return true;
    case 14:
        r[rt] = r[rs] ^ imm;
        return true;
    case 15:
        r[rt] = imm << 16;
        return true;
    case 32:
    case 33:
    case 35:
    case 36:
    case 37: {
        const std::optional<u32> v = Load(m, op, r[rs] + static_cast<u32>(Simm(insn)));
        if (!v) {
            return false;
        }
        r[rt] = *v;
        return true;
    }
    case 40:
    case 41:
    case 43:
        return rs == kSp; // stack stores go nowhere: nothing reads the stack back
    default:
        return false;
    }
}

// The next pc when insn is a jump or branch (after its delay slot), or nullopt when it is not one.
std::optional<u32> BranchTarget(const Machine& m, u32 insn, bool* ok) {
    const u32 op = insn >> 26;
    const u32 rs = (insn >> 21) & 31;
    const u32 rt = (insn >> 16) & 31;
    const auto srs = static_cast<s32>(m.r[rs]);
    // The offset counts instructions from the delay slot. At pc 0x80100010 an immediate of 3 gives
    // 0x80100014 + 0xC = 0x80100020, while falling through gives 0x80100018, past the slot.
    const u32 taken = m.pc + 4 + (static_cast<u32>(Simm(insn)) << 2);
    const u32 fall = m.pc + 8;
    *ok = true;
    switch (op) {
    case 0:
        if ((insn & 63) == 8) {
            return m.r[rs];
        }
        if ((insn & 63) == 9) {
            *ok = false; // JALR: no calls
        }
        return std::nullopt;
    case 1:
        // Opcode 1 keeps its condition in rt: 0 is BLTZ and 1 is BGEZ. Other values, the linking
        // forms among them, are refused.
        if (rt == 0) {
            return srs < 0 ? taken : fall;
        }
        if (rt == 1) {
            return srs >= 0 ? taken : fall;
        }
        *ok = false;
        return std::nullopt;
    case 2:
        // J replaces the low 28 bits and keeps the top four of the delay slot's address.
        return ((m.pc + 4) & 0xF0000000u) | ((insn & 0x03FFFFFFu) << 2);
    case 3:
        *ok = false;
        return std::nullopt; // JAL
    case 4:
        return m.r[rs] == m.r[rt] ? taken : fall;
    case 5:
        return m.r[rs] != m.r[rt] ? taken : fall;
    case 6:
        return srs <= 0 ? taken : fall;
    case 7:
        return srs > 0 ? taken : fall;
    default:
        // Whatever is left goes to Execute, which also turns down the branch-likely opcodes 20 to
        // 23.
        return std::nullopt;
    }
}

// Reports the instruction at pc and yields 0, the same result as for a null fragment. The pc may
// itself be outside the blob, hence the check before reading.
s32 Fail(const Machine& m, s32 a0) {
    const u32 word = InBlob(m, m.pc, 4) ? ReadBe(m, m.pc, 4) : 0;
    std::fprintf(stderr, "[blob-entry] cannot run fragment code at 0x%08x (insn 0x%08x, arg %d)\n", m.pc, word, a0);
    return 0;
}

} // namespace

// Interprets the routine until it jumps to kReturnAddress and returns its v0, translated if it
// points into the blob. Anything the interpreter does not allow ends in Fail and 0.
extern "C" s32 Port_CallBlobEntry(Fragment* frag, s32 a0, s32 a1) {
    if (frag == nullptr) {
        return 0;
    }
    const bool trace = sTraceBlob.IsSet();
    // The first word is taken as a jump to the routine, and its megabyte as the blob's link base.
    // Word 0x08040008 gives target 0x100020, so pc is 0x80100020 and base 0x80100000.
    const u32 target = (Lumo::LoadBe32(&frag->inst[0]) & 0x03FFFFFFu) << 2;
    Machine m{reinterpret_cast<const u8*>(frag), 0x80000000u | (target & 0x0FF00000u), frag->sizeInRam};
    m.pc = 0x80000000u | (target & 0x0FFFFFFFu);
    m.r[kA0] = static_cast<u32>(a0);
    m.r[kA1] = static_cast<u32>(a1);
    m.r[kSp] = 0xFFFFFF00u;
    m.r[kRa] = kReturnAddress;
    // The megabyte that holds the blob's translated base; jump targets in it are mapped back to
    // link addresses below.
    const u32 window = Port_VAddrOfLink(frag, m.base) & ~0xFFFFFu;

    for (int step = 0; step <= kMaxSteps; step++) {
        if (!InBlob(m, m.pc, 4)) {
            return Fail(m, a0);
        }
        const u32 insn = ReadBe(m, m.pc, 4);
        if (trace) {
            std::fprintf(stderr, "[blob] %08x: %08x  a0=%08x v0=%08x v1=%08x at=%08x t6=%08x\n", m.pc, insn, m.r[kA0],
                         m.r[kV0], m.r[kV1], m.r[kAt], m.r[kT6]);
        }
        if ((insn >> 26) > 43) {
            return Fail(m, a0);
        }
        bool ok = true;
        // The target is settled before the delay slot runs, so a register changed in the slot
        // cannot alter the branch.
        const std::optional<u32> next = BranchTarget(m, insn, &ok);
        if (!ok) {
            return Fail(m, a0);
        }
        if (!next) {
            if (!Execute(m, insn, false)) {
                return Fail(m, a0);
            }
            // Execute may write register 0 like any other; clearing it after each instruction
            // keeps it reading as zero.
            m.r[kZero] = 0;
            m.pc += 4;
            continue;
        }
        const u32 slotPc = m.pc + 4;
        if (!InBlob(m, slotPc, 4)) {
            // Moves pc to the slot so that Fail reports the slot's address and word, not the
            // branch's.
            m.pc = slotPc;
            return Fail(m, a0);
        }
        const u32 slot = ReadBe(m, slotPc, 4);
        if (!Execute(m, slot, true)) {
            m.pc = slotPc;
            return Fail(m, a0);
        }
        m.r[kZero] = 0;
        u32 to = *next;
        if (to == kReturnAddress) {
            // Read after the delay slot, which may be the instruction that sets v0.
            const u32 v0 = m.r[kV0];
            if (v0 >= m.base && v0 - m.base < m.size) {
                return static_cast<s32>(Port_VAddrOfLink(frag, v0));
            }
            return static_cast<s32>(v0);
        }
        // A target outside the blob but in the window, or below 1 MB when there is no window,
        // keeps its low 20 bits and is rebased: with base 0x80100000 and no window, 0x40 becomes
        // 0x80100040. Other targets fail the fetch check on the next step.
        if (!(to >= m.base && to - m.base < m.size)) {
            const bool inWindow = window != 0 && to >= window && to - window < PORT_VBLOB_WINDOW;
            if (inWindow || (window == 0 && to <= 0xFFFFFu)) {
                to = m.base + (to & 0xFFFFF);
            }
        }
        m.pc = to;
    }
    // Reached only when the step limit runs out.
    return Fail(m, a0);
}
