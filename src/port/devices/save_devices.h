#pragma once

// The cartridge's save memories as byte buffers backed by files: the 128 KiB flash chip ("quenlow.flash") and
// the 32 KiB battery SRAM (the game's save, in QZX byte order). The files are read lazily, once per run, and
// written whole through the protected save writer after each change (or once at the end of a write bracket).
// The peripheral bus (pi_bus.cpp) moves bytes between these stores and game memory.

#include "liblumo/libhexos/hexos_types.h"
#include "lumo_box/Env.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Port::Os {

inline constexpr size_t kFlashSize = 131072;
inline constexpr size_t kFlashPage = 128;
inline constexpr size_t kFlashSectorPages = 128; // a sector erase clears 16 KiB
inline constexpr size_t kSramSize = 32768;

enum class FlashMode : int { Array = 0, Status = 1, Id = 2 };

// The save files' paths, which the program's start-up defaults set too.

// The flash file (unset: quenlow.flash in the working folder); also the base of the default SRAM path.
inline constinit Lumo::EnvSwitch sFlashFile("PORT_FLASH_FILE");
// The SRAM file, the game's save (unset: the flash path with .sra, or saves/tarvel.sra in the application folder).
inline constinit Lumo::EnvSwitch sSramFile("PORT_SRAM_FILE");

// PORT_TRACE_FLASH, read once.
bool TraceFlash();

// ---- Flash ----
std::string FlashPath();
void FlashLoad();
void FlashSave();
// DMA on the flash handle: a write fills the page buffer, a read returns the identifier or the contents.
void FlashDma(s32 direction, u32 devAddr, u8* buffer, size_t size);
// A write to the flash command register.
void FlashCommand(u32 devAddr, u32 data);
// The status register as a register read sees it (0 outside Status mode).
u32 FlashRegisterRead();
FlashMode CurrentFlashMode();

// ---- SRAM ----
std::string SramPath();
void SramLoad();
void SramSave();
void SramWriteFile();
// DMA on an SRAM handle: reads convert to host field order, writes back to QZX order.
void SramDma(s32 direction, u32 devAddr, u8* buffer, size_t size);

// ---- Tests ----
std::vector<uint8_t> FlashContentsForTesting();
std::vector<uint8_t> SramContentsForTesting();

} // namespace Port::Os

namespace Port::Os::Flash {
// The chip erased, its file unread and no bank write open, as at program start.
void Reset();
} // namespace Port::Os::Flash

namespace Port::Os::Sram {
// The SRAM cleared, its file unread and no write bracket open, as at program start.
void Reset();
} // namespace Port::Os::Sram

extern "C" {
void Port_BeginFlashBankWrite(void);
void Port_EndFlashBankWrite(void);
const char* Port_SramFilePath(void);
void Port_BeginSramWrite(void);
void Port_EndSramWrite(void);
void Port_SaveWritten(void);
}
