// The handheld's 8-bit CPU: one switch over the opcodes, registers through small accessors.

#include "port/handheld/tobik_core_internal.h"

#include <algorithm>

namespace Port::TobikCore {
namespace {

u8 Fetch() {
    return Read(G.pc++);
}

u16 Fetch16() {
    const u8 low = Fetch();
    return static_cast<u16>(low | (Fetch() << 8));
}

void Push(u16 value) {
    Write(--G.sp, static_cast<u8>(value >> 8));
    Write(--G.sp, static_cast<u8>(value));
}

u16 Pop() {
    const u8 low = Read(G.sp++);
    return static_cast<u16>(low | (Read(G.sp++) << 8));
}

u16 Pair(u8 high, u8 low) {
    return static_cast<u16>((high << 8) | low);
}

u16 HL() {
    return Pair(G.h, G.l);
}

void SetHL(u16 value) {
    G.h = static_cast<u8>(value >> 8);
    G.l = static_cast<u8>(value);
}

// Register pairs of the 16-bit loads and arithmetic: BC, DE, HL, SP.
u16 GetRR(int index) {
    switch (index) {
    case 0:
        return Pair(G.b, G.c);
    case 1:
        return Pair(G.d, G.e);
    case 2:
        return HL();
    default:
        return G.sp;
    }
}

void SetRR(int index, u16 value) {
    const u8 high = static_cast<u8>(value >> 8);
    const u8 low = static_cast<u8>(value);
    switch (index) {
    case 0:
        G.b = high;
        G.c = low;
        break;
    case 1:
        G.d = high;
        G.e = low;
        break;
    case 2:
        G.h = high;
        G.l = low;
        break;
    default:
        G.sp = value;
        break;
    }
}

// Operand encoding of the register fields: B, C, D, E, H, L, (HL), A.
u8 GetR(int index) {
    switch (index) {
    case 0:
        return G.b;
    case 1:
        return G.c;
    case 2:
        return G.d;
    case 3:
        return G.e;
    case 4:
        return G.h;
    case 5:
        return G.l;
    case 6:
        return Read(HL());
    default:
        return G.a;
    }
}

void SetR(int index, u8 value) {
    switch (index) {
    case 0:
        G.b = value;
        break;
    case 1:
        G.c = value;
        break;
    case 2:
        G.d = value;
        break;
    case 3:
        G.e = value;
        break;
    case 4:
        G.h = value;
        break;
    case 5:
        G.l = value;
        break;
    case 6:
        Write(HL(), value);
        break;
    default:
        G.a = value;
        break;
    }
}

u8 Flags(bool z, bool n, bool h, bool c) {
    return static_cast<u8>((z ? kFlagZ : 0) | (n ? kFlagN : 0) | (h ? kFlagH : 0) | (c ? kFlagC : 0));
}

bool Carry() {
    return G.f & kFlagC;
}

// Condition codes of the conditional jumps, calls and returns: NZ, Z, NC, C.
bool Cond(int index) {
    switch (index) {
    case 0:
        return !(G.f & kFlagZ);
    case 1:
        return G.f & kFlagZ;
    case 2:
        return !Carry();
    default:
        return Carry();
    }
}

// ADD, ADC, SUB, SBC, AND, XOR, OR, CP of A with a value.
void Alu(int op, u8 value) {
    const u32 a = G.a;
    const u32 carry = (op == 1 || op == 3) && Carry() ? 1 : 0;
    switch (op) {
    case 0:
    case 1: {
        const u32 sum = a + value + carry;
        G.f = Flags((sum & 0xFF) == 0, false, (a & 0xF) + (value & 0xF) + carry > 0xF, sum > 0xFF);
        G.a = static_cast<u8>(sum);
        break;
    }
    case 2:
    case 3:
    case 7: {
        const u32 difference = a - value - carry;
        G.f = Flags((difference & 0xFF) == 0, true, (a & 0xF) < (value & 0xFu) + carry, a < value + carry);
        if (op != 7) {
            G.a = static_cast<u8>(difference);
        }
        break;
    }
    case 4:
        G.a &= value;
        G.f = Flags(G.a == 0, false, true, false);
        break;
    case 5:
        G.a ^= value;
        G.f = Flags(G.a == 0, false, false, false);
        break;
    default:
        G.a |= value;
        G.f = Flags(G.a == 0, false, false, false);
        break;
    }
}

u8 Inc(u8 value) {
    const u8 result = static_cast<u8>(value + 1);
    G.f = static_cast<u8>((G.f & kFlagC) | Flags(result == 0, false, (value & 0xF) == 0xF, false));
    return result;
}

u8 Dec(u8 value) {
    const u8 result = static_cast<u8>(value - 1);
    G.f = static_cast<u8>((G.f & kFlagC) | Flags(result == 0, true, (value & 0xF) == 0, false));
    return result;
}

void AddHL(u16 value) {
    const u32 hl = HL();
    const u32 sum = hl + value;
    G.f = static_cast<u8>((G.f & kFlagZ) | Flags(false, false, (hl & 0xFFF) + (value & 0xFFF) > 0xFFF, sum > 0xFFFF));
    SetHL(static_cast<u16>(sum));
}

// SP plus a signed byte, with the flags of an 8-bit addition on the low byte (ADD SP,e and LD HL,SP+e).
u16 SpPlusOffset() {
    const u8 offset = Fetch();
    const u32 sp = G.sp;
    G.f = Flags(false, false, (sp & 0xF) + (offset & 0xF) > 0xF, (sp & 0xFF) + offset > 0xFF);
    return static_cast<u16>(sp + static_cast<u32>(static_cast<s8>(offset)));
}

void Daa() {
    u32 a = G.a;
    bool carry = Carry();
    if (!(G.f & kFlagN)) {
        if (carry || a > 0x99) {
            a += 0x60;
            carry = true;
        }
        if ((G.f & kFlagH) || (a & 0x0F) > 0x09) {
            a += 0x06;
        }
    } else {
        if (carry) {
            a -= 0x60;
        }
        if (G.f & kFlagH) {
            a -= 0x06;
        }
    }
    G.a = static_cast<u8>(a);
    G.f = static_cast<u8>((G.f & kFlagN) | Flags(G.a == 0, false, false, carry));
}

// RLC, RRC, RL, RR, SLA, SRA, SWAP, SRL.
u8 Shift(int op, u8 value) {
    u8 result;
    bool carry;
    switch (op) {
    case 0:
        carry = value & 0x80;
        result = static_cast<u8>((value << 1) | (value >> 7));
        break;
    case 1:
        carry = value & 1;
        result = static_cast<u8>((value >> 1) | (value << 7));
        break;
    case 2:
        carry = value & 0x80;
        result = static_cast<u8>((value << 1) | (Carry() ? 1 : 0));
        break;
    case 3:
        carry = value & 1;
        result = static_cast<u8>((value >> 1) | (Carry() ? 0x80 : 0));
        break;
    case 4:
        carry = value & 0x80;
        result = static_cast<u8>(value << 1);
        break;
    case 5:
        carry = value & 1;
        result = static_cast<u8>((value >> 1) | (value & 0x80));
        break;
    case 6:
        carry = false;
        result = static_cast<u8>((value << 4) | (value >> 4));
        break;
    default:
        carry = value & 1;
        result = static_cast<u8>(value >> 1);
        break;
    }
    G.f = Flags(result == 0, false, false, carry);
    return result;
}

u32 ExecCB() {
    const u8 op = Fetch();
    const int reg = op & 7;
    const int bit = (op >> 3) & 7;
    const u8 value = GetR(reg);
    switch (op >> 6) {
    case 0:
        SetR(reg, Shift(bit, value));
        break;
    case 1:
        G.f = static_cast<u8>((G.f & kFlagC) | Flags(!(value & (1u << bit)), false, true, false));
        return reg == 6 ? 12 : 8;
    case 2:
        SetR(reg, static_cast<u8>(value & ~(1u << bit)));
        break;
    default:
        SetR(reg, static_cast<u8>(value | (1u << bit)));
        break;
    }
    return reg == 6 ? 16 : 8;
}

u32 Trap() {
    G.crashed = 1;
    return 4;
}

void Jump(u16 target) {
    G.pc = target;
}

void Call(u16 target) {
    Push(G.pc);
    G.pc = target;
}

// 0x00-0x3F: 16-bit loads, loads and stores through a register pair, increments and decrements, immediate loads,
// the accumulator's rotates, relative jumps and the flag operations.
u32 ExecLoadsAndSteps(u8 op) {
    switch (op) {
    case 0x00:
        return 4;
    case 0x01:
    case 0x11:
    case 0x21:
    case 0x31:
        SetRR(op >> 4, Fetch16());
        return 12;
    case 0x02:
        Write(Pair(G.b, G.c), G.a);
        return 8;
    case 0x12:
        Write(Pair(G.d, G.e), G.a);
        return 8;
    case 0x22:
        Write(HL(), G.a);
        SetHL(static_cast<u16>(HL() + 1));
        return 8;
    case 0x32:
        Write(HL(), G.a);
        SetHL(static_cast<u16>(HL() - 1));
        return 8;
    case 0x0A:
        G.a = Read(Pair(G.b, G.c));
        return 8;
    case 0x1A:
        G.a = Read(Pair(G.d, G.e));
        return 8;
    case 0x2A:
        G.a = Read(HL());
        SetHL(static_cast<u16>(HL() + 1));
        return 8;
    case 0x3A:
        G.a = Read(HL());
        SetHL(static_cast<u16>(HL() - 1));
        return 8;
    case 0x03:
    case 0x13:
    case 0x23:
    case 0x33:
        SetRR(op >> 4, static_cast<u16>(GetRR(op >> 4) + 1));
        return 8;
    case 0x0B:
    case 0x1B:
    case 0x2B:
    case 0x3B:
        SetRR(op >> 4, static_cast<u16>(GetRR(op >> 4) - 1));
        return 8;
    case 0x09:
    case 0x19:
    case 0x29:
    case 0x39:
        AddHL(GetRR(op >> 4));
        return 8;
    case 0x04:
    case 0x0C:
    case 0x14:
    case 0x1C:
    case 0x24:
    case 0x2C:
    case 0x34:
    case 0x3C:
        SetR(op >> 3, Inc(GetR(op >> 3)));
        return op == 0x34 ? 12 : 4;
    case 0x05:
    case 0x0D:
    case 0x15:
    case 0x1D:
    case 0x25:
    case 0x2D:
    case 0x35:
    case 0x3D:
        SetR(op >> 3, Dec(GetR(op >> 3)));
        return op == 0x35 ? 12 : 4;
    case 0x06:
    case 0x0E:
    case 0x16:
    case 0x1E:
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
        SetR(op >> 3, Fetch());
        return op == 0x36 ? 12 : 8;
    case 0x07:
    case 0x0F:
    case 0x17:
    case 0x1F:
        // The accumulator rotates clear Z, unlike their prefixed forms.
        G.a = Shift(op >> 3, G.a);
        G.f &= kFlagC;
        return 4;
    case 0x08: {
        const u16 address = Fetch16();
        Write(address, static_cast<u8>(G.sp));
        Write(static_cast<u16>(address + 1), static_cast<u8>(G.sp >> 8));
        return 20;
    }
    case 0x18: {
        const s8 offset = static_cast<s8>(Fetch());
        Jump(static_cast<u16>(G.pc + offset));
        return 12;
    }
    case 0x20:
    case 0x28:
    case 0x30:
    case 0x38: {
        const s8 offset = static_cast<s8>(Fetch());
        if (!Cond((op >> 3) & 3)) {
            return 8;
        }
        Jump(static_cast<u16>(G.pc + offset));
        return 12;
    }
    case 0x27:
        Daa();
        return 4;
    case 0x2F:
        G.a = static_cast<u8>(~G.a);
        G.f |= kFlagN | kFlagH;
        return 4;
    case 0x37:
        G.f = static_cast<u8>((G.f & kFlagZ) | kFlagC);
        return 4;
    case 0x3F:
        G.f = static_cast<u8>((G.f & kFlagZ) | (Carry() ? 0 : kFlagC));
        return 4;
    default:
        return Trap(); // STOP
    }
}

// 0x40-0x7F: register-to-register loads, and HALT in the place of LD (HL),(HL).
u32 ExecRegisterLoad(u8 op) {
    if (op == 0x76) {
        G.halted = 1;
        return 4;
    }
    const int destination = (op >> 3) & 7;
    const int source = op & 7;
    if (destination == source) {
        return Trap();
    }
    SetR(destination, GetR(source));
    return destination == 6 || source == 6 ? 8 : 4;
}

// 0xC0-0xFF, the I/O page and the rest: immediate arithmetic, high-page and absolute loads and stores, the stack
// pointer's loads, the jump through HL and the interrupt switch.
u32 ExecHighPage(u8 op) {
    switch (op) {
    case 0xC6:
    case 0xCE:
    case 0xD6:
    case 0xDE:
    case 0xE6:
    case 0xEE:
    case 0xF6:
    case 0xFE:
        Alu((op >> 3) & 7, Fetch());
        return 8;
    case 0xE0:
        Write(static_cast<u16>(0xFF00 + Fetch()), G.a);
        return 12;
    case 0xF0:
        G.a = Read(static_cast<u16>(0xFF00 + Fetch()));
        return 12;
    case 0xE2:
        Write(static_cast<u16>(0xFF00 + G.c), G.a);
        return 8;
    case 0xF2:
        G.a = Read(static_cast<u16>(0xFF00 + G.c));
        return 8;
    case 0xEA:
        Write(Fetch16(), G.a);
        return 16;
    case 0xFA:
        G.a = Read(Fetch16());
        return 16;
    case 0xE8:
        G.sp = SpPlusOffset();
        return 16;
    case 0xF8:
        SetHL(SpPlusOffset());
        return 12;
    case 0xF9:
        G.sp = HL();
        return 8;
    case 0xE9:
        Jump(HL());
        return 4;
    case 0xF3:
        G.ime = 0;
        G.imeDelay = 0;
        return 4;
    case 0xFB:
        G.imeDelay = 1;
        return 4;
    default:
        // STOP, RST 0x00-0x30 and the unassigned opcodes.
        return Trap();
    }
}

// 0xC0-0xFF: returns, pops and pushes, jumps and calls, the prefixed opcodes and RST 0x38; the rest of the block
// goes to ExecHighPage.
u32 ExecControlFlow(u8 op) {
    switch (op) {
    case 0xC0:
    case 0xC8:
    case 0xD0:
    case 0xD8:
        if (!Cond((op >> 3) & 3)) {
            return 8;
        }
        Jump(Pop());
        return 20;
    case 0xC9:
        Jump(Pop());
        return 16;
    case 0xD9:
        Jump(Pop());
        G.ime = 1;
        return 16;
    case 0xC1:
    case 0xD1:
    case 0xE1:
        SetRR((op >> 4) & 3, Pop());
        return 12;
    case 0xF1: {
        const u16 value = Pop();
        G.a = static_cast<u8>(value >> 8);
        G.f = static_cast<u8>(value & 0xF0);
        return 12;
    }
    case 0xC5:
    case 0xD5:
    case 0xE5:
        Push(GetRR((op >> 4) & 3));
        return 16;
    case 0xF5:
        Push(Pair(G.a, G.f));
        return 16;
    case 0xC2:
    case 0xCA:
    case 0xD2:
    case 0xDA: {
        const u16 target = Fetch16();
        if (!Cond((op >> 3) & 3)) {
            return 12;
        }
        Jump(target);
        return 16;
    }
    case 0xC3:
        Jump(Fetch16());
        return 16;
    case 0xC4:
    case 0xCC:
    case 0xD4:
    case 0xDC: {
        const u16 target = Fetch16();
        if (!Cond((op >> 3) & 3)) {
            return 12;
        }
        Call(target);
        return 24;
    }
    case 0xCD:
        Call(Fetch16());
        return 24;
    case 0xCB:
        return ExecCB();
    case 0xFF:
        Call(0x38);
        return 16;
    default:
        return ExecHighPage(op);
    }
}

u32 Execute(u8 op) {
    if (op < 0x40) {
        return ExecLoadsAndSteps(op);
    }
    if (op < 0x80) {
        return ExecRegisterLoad(op);
    }
    if (op < 0xC0) {
        Alu((op >> 3) & 7, GetR(op & 7));
        return (op & 7) == 6 ? 8 : 4;
    }
    return ExecControlFlow(op);
}

// Execution from video RAM, echo RAM, OAM or the I/O page means the program has run wild.
bool PcOutOfBounds() {
    return (G.pc >= 0x8000 && G.pc < 0xA000) || (G.pc >= 0xE000 && G.pc < 0xFF80);
}

void AdvanceClocks(u32 cycles) {
    G.frameCycles += cycles;
    G.divCounter = (G.divCounter + cycles) & 0xFFFF;
    if (G.io[TAC] & 0x04) {
        TimerStep(cycles);
    }
    if ((G.io[SC] & 0x81) == 0x81) {
        SerialStep(cycles);
    }
    LcdStep(cycles);
}

u32 Dispatch(u8 pending) {
    int bit = 0;
    while (!(pending & (1u << bit))) {
        bit++;
    }
    G.ime = 0;
    G.io[IF] = static_cast<u8>(G.io[IF] & ~(1u << bit));
    Call(static_cast<u16>(0x40 + bit * 8));
    return 20;
}

} // namespace

u32 SkipHaltedSteps(u32 maxSteps) {
    // Until the picture unit's next event nothing can raise an interrupt, and with the timer and serial port
    // stopped nothing else counts: the steps up to there only move the clocks.
    if (!G.halted || G.crashed || PcOutOfBounds() || (G.mem[kIeAddress] & G.io[IF] & 0x1F) != 0 ||
        (G.io[TAC] & 0x04) != 0 || (G.io[SC] & 0x81) == 0x81) {
        return 0;
    }
    const u32 steps = std::min(maxSteps, IdleDots() / 4);
    if (steps < 2) {
        return 0;
    }
    AdvanceClocks(steps * 4);
    return steps;
}

u32 Step() {
    if (PcOutOfBounds()) {
        G.crashed = 1;
        return 0;
    }
    u32 cycles;
    const u8 pending = G.mem[kIeAddress] & G.io[IF] & 0x1F;
    if (pending && G.ime) {
        G.halted = 0;
        cycles = Dispatch(pending);
    } else {
        if (pending) {
            G.halted = 0;
        }
        if (G.halted) {
            cycles = 4;
        } else {
            if (G.imeDelay) {
                G.ime = 1;
                G.imeDelay = 0;
            }
            cycles = Execute(Fetch());
        }
    }
    AdvanceClocks(cycles);
    return cycles;
}

} // namespace Port::TobikCore
