#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

// Hand-assembled handheld programs: opcode names for the bytes, and a made-up cartridge image to hold them.
namespace Fakes::Tobik {

namespace Op {
constexpr uint8_t NOP = 0x00;
constexpr uint8_t LD_BC_NN = 0x01;
constexpr uint8_t INC_B = 0x04;
constexpr uint8_t DEC_B = 0x05;
constexpr uint8_t LD_B_N = 0x06;
constexpr uint8_t LD_C_N = 0x0E;
constexpr uint8_t LD_DE_NN = 0x11;
constexpr uint8_t LD_D_N = 0x16;
constexpr uint8_t INC_DE = 0x13;
constexpr uint8_t LD_A_DE = 0x1A;
constexpr uint8_t JR = 0x18;
constexpr uint8_t JR_NZ = 0x20;
constexpr uint8_t LD_HL_NN = 0x21;
constexpr uint8_t LD_HLI_A = 0x22;
constexpr uint8_t INC_HL = 0x23;
constexpr uint8_t JR_Z = 0x28;
constexpr uint8_t LD_A_HLI = 0x2A;
constexpr uint8_t LD_SP_NN = 0x31;
constexpr uint8_t LD_HL_N = 0x36;
constexpr uint8_t INC_A = 0x3C;
constexpr uint8_t DEC_A = 0x3D;
constexpr uint8_t LD_A_N = 0x3E;
constexpr uint8_t LD_B_B = 0x40;
constexpr uint8_t LD_B_A = 0x47;
constexpr uint8_t LD_C_A = 0x4F;
constexpr uint8_t LD_E_A = 0x5F;
constexpr uint8_t LD_A_HL = 0x7E;
constexpr uint8_t HALT = 0x76;
constexpr uint8_t LD_A_B = 0x78;
constexpr uint8_t ADD_A_B = 0x80;
constexpr uint8_t ADD_A_HL = 0x86;
constexpr uint8_t XOR_A = 0xAF;
constexpr uint8_t OR_A = 0xB7;
constexpr uint8_t POP_BC = 0xC1;
constexpr uint8_t JP = 0xC3;
constexpr uint8_t PUSH_BC = 0xC5;
constexpr uint8_t ADD_A_N = 0xC6;
constexpr uint8_t RET = 0xC9;
constexpr uint8_t CB = 0xCB;
constexpr uint8_t CALL = 0xCD;
constexpr uint8_t RST_08 = 0xCF;
constexpr uint8_t RETI = 0xD9;
constexpr uint8_t LDH_N_A = 0xE0;
constexpr uint8_t PUSH_HL = 0xE5;
constexpr uint8_t AND_N = 0xE6;
constexpr uint8_t LD_NN_A = 0xEA;
constexpr uint8_t XOR_N = 0xEE;
constexpr uint8_t LDH_A_N = 0xF0;
constexpr uint8_t POP_AF = 0xF1;
constexpr uint8_t POP_HL = 0xE1;
constexpr uint8_t DI = 0xF3;
constexpr uint8_t PUSH_AF = 0xF5;
constexpr uint8_t LD_A_NN = 0xFA;
constexpr uint8_t EI = 0xFB;
constexpr uint8_t CP_N = 0xFE;
constexpr uint8_t RST_38 = 0xFF;
} // namespace Op

// I/O register low bytes for LDH.
namespace Io {
constexpr uint8_t P1 = 0x00;
constexpr uint8_t SB = 0x01;
constexpr uint8_t SC = 0x02;
constexpr uint8_t DIV = 0x04;
constexpr uint8_t TIMA = 0x05;
constexpr uint8_t TMA = 0x06;
constexpr uint8_t TAC = 0x07;
constexpr uint8_t IF = 0x0F;
constexpr uint8_t LCDC = 0x40;
constexpr uint8_t STAT = 0x41;
constexpr uint8_t LY = 0x44;
constexpr uint8_t LYC = 0x45;
constexpr uint8_t DMA = 0x46;
constexpr uint8_t IE = 0xFF;
} // namespace Io

constexpr uint8_t Lo(uint16_t value) {
    return static_cast<uint8_t>(value);
}
constexpr uint8_t Hi(uint16_t value) {
    return static_cast<uint8_t>(value >> 8);
}

// A cartridge of `banks` 16 KiB banks with the controller type at 0x147 and the program at `at` (0x100, where
// the handheld starts, by default). Each bank's first byte holds its own number, so a test can see which is mapped.
inline std::vector<uint8_t> MakeRom(const std::vector<uint8_t>& program, uint32_t banks = 2, uint8_t type = 0,
                                    uint32_t at = 0x100) {
    std::vector<uint8_t> rom(static_cast<size_t>(banks) * 0x4000, 0);
    for (uint32_t bank = 1; bank < banks; bank++) {
        rom[bank * 0x4000] = static_cast<uint8_t>(bank);
        rom[bank * 0x4000 + 1] = static_cast<uint8_t>(bank >> 8);
    }
    rom[0x147] = type;
    std::copy(program.begin(), program.end(), rom.begin() + at);
    return rom;
}

} // namespace Fakes::Tobik
