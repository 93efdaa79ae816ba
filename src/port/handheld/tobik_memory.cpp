// The handheld's memory map, bank controllers, I/O registers, timer and serial port.

#include "port/handheld/tobik_core_internal.h"

namespace Port::TobikCore {
namespace {

// SetRomBank takes its bank modulo this count, so the ROM has to hold at least one whole 16 KiB
// bank.
u32 RomBanks() {
    return G.romSize / 0x4000;
}

// A cartridge without RAM counts as one bank, which keeps the modulo in SetRamBank from dividing
// by zero.
u32 RamBanks() {
    const u32 banks = G.sramSize / 0x2000;
    return banks == 0 ? 1 : banks;
}

// Waits out a load that the I/O side has in hand, or asks for one; sets `error` when the bank stays missing.
void EnsureLoaded(volatile u8* state, u8 bankId) {
    while (!G.error) {
        // The state is read afresh on each pass, because the I/O side can change it while ioSpin
        // runs.
        const u8 entry = *state;
        if (entry == kTobikBankPresent) {
            return;
        }
        if (entry == kTobikBankAbsent) {
            if (gSeams.requestBankLoad == nullptr || gSeams.requestBankLoad(gSeams.context, bankId) != 0) {
                G.error = 1;
            }
            return;
        }
        // Any other state is a load under way. If the I/O side is idle, that load can't finish, so
        // this fails instead of spinning forever.
        if (gSeams.ioBusy == nullptr || !gSeams.ioBusy(gSeams.context)) {
            G.error = 1;
            return;
        }
        if (gSeams.ioSpin != nullptr) {
            gSeams.ioSpin(gSeams.context);
        }
    }
}

void SetRomBank(u32 bank) {
    // Bank numbers past the end wrap: with 8 banks, bank 9 selects bank 1.
    bank %= RomBanks();
    if (bank == G.romBank) {
        return;
    }
    G.romBank = bank;
    // Only banks that the link streams have a state; a larger ROM is always given whole.
    if (bank < sizeof(Block().bankState)) {
        EnsureLoaded(&Block().bankState[bank], static_cast<u8>(bank));
    }
}

void SetRamBank(u32 bank) {
    bank %= RamBanks();
    if (bank == G.ramBank) {
        return;
    }
    G.ramBank = bank;
    EnsureLoaded(&Block().sramState[bank], static_cast<u8>(kTobikRamBankId | bank));
}

void DetectMbc() {
    const u8 type = G.rom[0x147];
    if (type >= 0x01 && type <= 0x03) {
        G.mbc = 1;
    } else if (type >= 0x0F && type <= 0x13) {
        G.mbc = 3;
    } else if (type >= 0x19 && type <= 0x1E) {
        G.mbc = 5;
    } else {
        G.mbc = 0;
    }
}

// Writes below 0x8000 never reach ROM; they set bank registers. A negative G.mbc means the
// cartridge type hasn't been read yet, so the first such write detects it.
void WriteMbc(u16 address, u8 value) {
    if (G.mbc < 0) {
        DetectMbc();
    }
    if (address < 0x2000) {
        G.ramEnable = (value & 0x0F) == 0x0A;
        return;
    }
    switch (G.mbc) {
    case 1:
        if (address < 0x4000) {
            // Only the low five bits are tested for zero, so writing 0 while the upper bits hold
            // 0x20 selects bank 0x21, not 0x20.
            const u32 low = (value & 0x1F) == 0 ? 1 : value & 0x1F;
            SetRomBank(low | (G.romBank & 0x60));
        } else if (address < 0x6000) {
            // The same two bits serve as the RAM bank in mode 1 and as ROM bank bits 5 and 6 in
            // mode 0: value 2 turns bank 0x05 into 0x45 before wrapping.
            if (G.mbc1Mode) {
                SetRamBank(value & 3);
            } else {
                SetRomBank((G.romBank & ~0x60u) | ((value & 3u) << 5));
            }
        } else {
            G.mbc1Mode = value & 1;
        }
        break;
    case 3:
        if (address < 0x4000) {
            SetRomBank((value & 0x7F) == 0 ? 1 : value & 0x7F);
        } else if (address < 0x6000 && value <= 3) {
            SetRamBank(value);
        }
        break;
    case 5:
        if (address < 0x3000) {
            // The nine-bit bank number is written in two parts, each keeping the other's bits.
            // Unlike the other two controllers, bank 0 is allowed here.
            SetRomBank((G.romBank & 0x100) | value);
        } else if (address < 0x4000) {
            SetRomBank((G.romBank & 0xFF) | ((value & 1u) << 8));
        } else if (address < 0x6000) {
            SetRamBank(value & 0x0F);
        }
        break;
    default:
        break;
    }
}

// Stored value | mask for 0xFF10-0xFF2F; NR52 (0x26) comes from the sound unit.
constexpr u8 kSoundReadMask[0x20] = {
    0x80, 0x3F, 0x00, 0xFF, 0xBF, 0xFF, 0x3F, 0x00, 0xFF, 0xBF, 0x7F, 0xFF, 0x9F, 0xFF, 0xBF, 0xFF,
    0xFF, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

// Buttons are active low: a held one clears its bit. With bit 4 clear, bit 5 set and Right held,
// the result is 0xC0 | 0x20 | 0x0E = 0xEE.
u8 ReadP1() {
    const u8 select = G.io[P1] & 0x30;
    u8 low = 0x0F;
    if (select == 0x30) {
        if (G.vexaPlayers >= 2) {
            // With neither button row selected, the low bits tell which player is being read:
            // player 1 gives 0x0E.
            low = static_cast<u8>(0x0F - G.vexaPlayer);
        }
    } else if (G.vexaPlayer == 0) {
        if ((select & 0x10) == 0) {
            low &= static_cast<u8>(~(((G.pad & kTobikRight) ? 1 : 0) | ((G.pad & kTobikLeft) ? 2 : 0) |
                                     ((G.pad & kTobikUp) ? 4 : 0) | ((G.pad & kTobikDown) ? 8 : 0)));
        }
        if ((select & 0x20) == 0) {
            low &= static_cast<u8>(~(((G.pad & kTobikA) ? 1 : 0) | ((G.pad & kTobikB) ? 2 : 0) |
                                     ((G.pad & kTobikSelect) ? 4 : 0) | ((G.pad & kTobikStart) ? 8 : 0)));
        }
    }
    return static_cast<u8>(0xC0 | select | low);
}

} // namespace

// Sets the numbers without going through EnsureLoaded, so no load is asked for here, nor by a
// later SetRomBank(1), which returns early.
void ResetBanks() {
    G.romBank = 1;
    G.ramBank = 0;
}

u8 ReadIo(u8 index) {
    const u8 stored = G.io[index];
    switch (index) {
    case P1:
        return ReadP1();
    case SC:
        return stored | 0x7E;
    case DIV:
        return static_cast<u8>(G.divCounter >> 8);
    case TAC:
        return stored | 0xF8;
    case IF:
        return stored | 0xE0;
    case NR52:
        return (gSeams.soundNr52 != nullptr ? gSeams.soundNr52(gSeams.context) : stored) | 0x70;
    case STAT:
        return stored | 0x80;
    default:
        break;
    }
    if (index >= 0x10 && index < 0x30) {
        return stored | kSoundReadMask[index - 0x10];
    }
    if (index >= 0x4C) {
        return 0xFF;
    }
    return stored;
}

// Turns the cycles run in this frame into sound time units, multiplying before dividing to keep
// precision: 456 cycles give 456 * 14 / 57 = 112 units, or 56 at a speed factor of 2.
u16 SoundTime() {
    const TobikEmuVariables& vars = Block().vars;
    const u32 factor = vars.speedFactor == 0 ? 1 : vars.speedFactor;
    const u32 units = (G.frameCycles * 112 / 8) / 57 + static_cast<u32>(vars.soundTimeBase);
    return static_cast<u16>(units / factor);
}

void QueueSoundWrite(u16 address, u8 value, u16 time) {
    if (gSeams.queueSoundWrite != nullptr) {
        gSeams.queueSoundWrite(gSeams.context, address, value, time);
    }
}

void WriteIo(u8 index, u8 value) {
    switch (index) {
    case P1:
        VexaWriteP1(value);
        return;
    case SC:
        G.io[SC] = value;
        G.serialCounter = 0;
        // Bits 7 and 0 together start a transfer on the internal clock. The byte is handed over at
        // once, but SerialStep ends the transfer only after 4096 cycles.
        if ((value & 0x81) == 0x81 && gSeams.serialSent != nullptr) {
            gSeams.serialSent(gSeams.context, G.io[SB]);
        }
        return;
    case DIV:
        G.divCounter = 0;
        return;
    case IF:
        G.io[IF] = value & 0x1F;
        return;
    case LY:
        return;
    case LCDC:
        // Must run before the new value is stored, since it compares old and new bit 7. Clearing
        // G.dot matters because LcdStep counts whole frames in it while the display is off.
        if ((G.io[LCDC] & 0x80) && !(value & 0x80)) {
            G.io[LY] = 0;
            G.dot = 0;
            SetMode(0);
        }
        G.io[LCDC] = value;
        return;
    case STAT:
        // The program owns only bits 3 to 6; the mode and the LY match bit belong to SetMode and
        // CheckLyc.
        G.io[STAT] = static_cast<u8>((value & 0x78) | (G.io[STAT] & 0x07));
        return;
    case DMA: {
        const u16 source = static_cast<u16>(value << 8);
        for (u16 i = 0; i < 0xA0; i++) {
            // The copy is done in one go and through Read, so the source follows the current
            // banking: value 0xC1 copies 0xC100-0xC19F.
            G.mem[0xFE00 + i] = Read(static_cast<u16>(source + i));
        }
        G.io[DMA] = value;
        return;
    }
    default:
        break;
    }
    G.io[index] = value;
    if (index >= 0x10 && index < 0x40) {
        QueueSoundWrite(static_cast<u16>(0xFF00 + index), value, SoundTime());
    }
}

void Write(u16 address, u8 value) {
    if (address < 0x8000) {
        WriteMbc(address, value);
    } else if (address < 0xA000) {
        G.mem[address] = value;
    } else if (address < 0xC000) {
        if (BatteryRamReachable()) {
            // With RAM bank 1, address 0xA123 becomes offset 0x2123, and the 256-byte block 0x21
            // is marked as changed.
            const u32 offset = G.ramBank * 0x2000 + (address - 0xA000);
            G.sram[offset] = value;
            Block().blockState[offset >> 8] = kTobikBlockChanged;
        }
    } else if (address < 0xE000) {
        G.mem[address] = value;
    } else if (address < 0xFE00) {
        // This range mirrors work RAM, so the write lands 0x2000 lower.
        G.mem[address - 0x2000] = value;
    } else if (address < 0xFEA0) {
        G.mem[address] = value;
    } else if (address < 0xFF00) {
        return;
    } else if (address < 0xFF80) {
        WriteIo(static_cast<u8>(address - 0xFF00), value);
    } else {
        G.mem[address] = value;
    }
}

void RequestInterrupt(int bit) {
    G.io[IF] = static_cast<u8>(G.io[IF] | (1u << bit));
}

void TimerStep(u32 cycles) {
    const u8 tac = G.io[TAC];
    if (!(tac & 0x04)) {
        return;
    }
    static constexpr u32 kPeriods[4] = {1024, 16, 64, 256};
    const u32 period = kPeriods[tac & 3];
    G.timaCounter += cycles;
    // One step can span several ticks, and the remainder carries over: 40 cycles at period 16 give
    // two ticks and leave 8.
    while (G.timaCounter >= period) {
        G.timaCounter -= period;
        if (G.io[TIMA] == 0xFF) {
            G.io[TIMA] = G.io[TMA];
            RequestInterrupt(kIntTimer);
        } else {
            G.io[TIMA]++;
        }
    }
}

void SerialStep(u32 cycles) {
    if ((G.io[SC] & 0x81) != 0x81) {
        return;
    }
    G.serialCounter += cycles;
    if (G.serialCounter >= 4096) {
        // No partner's byte is received here, so the program reads 0xFF. Clearing bit 7 below
        // stops further steps until SC starts another transfer.
        G.io[SB] = 0xFF;
        G.io[SC] &= 0x7F;
        RequestInterrupt(kIntSerial);
    }
}

} // namespace Port::TobikCore
