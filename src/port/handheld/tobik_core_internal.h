#pragma once

// The core's operations shared between its files (CPU, memory and I/O, picture unit). Tests step the CPU through
// these too.

#include "port/handheld/tobik_core.h"

namespace Port::TobikCore {

extern TobikCoreState G;

inline TobikEmuMemory& Block() {
    return *reinterpret_cast<TobikEmuMemory*>(G.mem);
}

extern TobikCoreSeams gSeams;

// I/O register indexes (address - 0xFF00).
enum Io : u8 {
    P1 = 0x00,
    SB = 0x01,
    SC = 0x02,
    DIV = 0x04,
    TIMA = 0x05,
    TMA = 0x06,
    TAC = 0x07,
    IF = 0x0F,
    NR10 = 0x10,
    NR50 = 0x24,
    NR51 = 0x25,
    NR52 = 0x26,
    LCDC = 0x40,
    STAT = 0x41,
    SCY = 0x42,
    SCX = 0x43,
    LY = 0x44,
    LYC = 0x45,
    DMA = 0x46,
    BGP = 0x47,
    OBP0 = 0x48,
    OBP1 = 0x49,
    WY = 0x4A,
    WX = 0x4B,
};

constexpr u16 kIeAddress = 0xFFFF;

// Interrupt bits of IF and IE.
constexpr int kIntVBlank = 0;
constexpr int kIntStat = 1;
constexpr int kIntTimer = 2;
constexpr int kIntSerial = 3;

// Flags in F.
constexpr u8 kFlagZ = 0x80;
constexpr u8 kFlagN = 0x40;
constexpr u8 kFlagH = 0x20;
constexpr u8 kFlagC = 0x10;

// CPU (tobik_cpu.cpp): one instruction, interrupt dispatch or halted tick with its clock advance; the cycles.
u32 Step();
// Up to maxSteps halted steps at once, as many calls of Step would take them, when nothing but the clocks can change
// before the last; the steps taken, 0 when the next step must be taken alone.
u32 SkipHaltedSteps(u32 maxSteps);

// Memory and I/O (tobik_memory.cpp; Read here, as every fetch goes through it).
u8 ReadIo(u8 index);
void Write(u16 address, u8 value);
void WriteIo(u8 index, u8 value);
void RequestInterrupt(int bit);
void TimerStep(u32 cycles);
void SerialStep(u32 cycles);
// The bank offsets that Read uses, after a reset.
void ResetBanks();
// Queues a sound-register write for the sound unit, stamped with the frame's cycle count so far.
void QueueSoundWrite(u16 address, u8 value, u16 time);
u16 SoundTime();

inline bool BatteryRamReachable() {
    return G.ramEnable && G.sramSize > 0;
}

// Bank offsets stay inside the buffers: bank numbers are kept below their bank counts, and reset refuses buffers
// that are not whole banks.
inline u8 Read(u16 address) {
    if (address < 0x4000) {
        return G.rom[address];
    }
    if (address < 0x8000) {
        return G.rom[G.romBank * 0x4000 + (address - 0x4000)];
    }
    if (address < 0xA000) {
        return G.mem[address];
    }
    if (address < 0xC000) {
        return BatteryRamReachable() ? G.sram[G.ramBank * 0x2000 + (address - 0xA000)] : 0xFF;
    }
    if (address < 0xE000) {
        return G.mem[address];
    }
    if (address < 0xFE00) {
        return G.mem[address - 0x2000];
    }
    if (address < 0xFEA0) {
        return G.mem[address];
    }
    if (address < 0xFF00) {
        return 0xFF;
    }
    if (address < 0xFF80) {
        return ReadIo(static_cast<u8>(address - 0xFF00));
    }
    return G.mem[address];
}

// Picture unit (tobik_lcd.cpp).
void LcdStep(u32 cycles);
void SetMode(u8 mode);
void CheckLyc();
void RenderLine(int ly);
// Dots the picture unit can advance by before its next event (a mode change, a line or the frame's end), each at
// once as LcdStep would take them one step at a time.
u32 IdleDots();
void SetLineDrawing(bool on);

// The Vexa adapter (tobik_vexa.cpp): the packet receiver and player selector behind P1 writes, and the end of a
// call, where a pending video-RAM transfer is counted down and carried out.
void VexaWriteP1(u8 value);
void FrameEnd();

// Scripted input (tobik_core.cpp): the PORT_TOBIK_INPUT buttons held during call number `call`.
u16 ScriptedInput(u32 call);

} // namespace Port::TobikCore
