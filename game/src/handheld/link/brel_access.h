#ifndef GAME_HANDHELD_LINK_BREL_ACCESS_H
#define GAME_HANDHELD_LINK_BREL_ACCESS_H

/* The game's layer over the Dovel accessory: finding accessories and cartridges on the four ports, keeping an
 * accessory initialised only while it is needed, ROM reads bank by bank, RAM transfers by RAM offset across banks,
 * the cartridge tag that tells a swapped cartridge, and the watch over the accessories. Every failure ends on the
 * fatal-error screen with message 1 (accessory) or 2 (cartridge). */

#include "liblumo/libhexos/hexos_types.h"
#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
#include "liblumo/libhexos/os_compare.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum { BREL_FAIL_ACCESSORY = 1, BREL_FAIL_CARTRIDGE = 2 };
enum { BREL_ERR_POWER = 4 };
enum { BREL_TAG_BYTES = 32 };

/* ---- Memory bank controller access ---- */
s32 osTobikmbcRamEnable(OSPfs* pfs);
s32 osTobikmbcSelectRamBank(OSPfs* pfs, s32 bank);
s32 osTobikmbcReadWrite(OSPfs* pfs, u16 flag, u32 address, u8* buffer, u32 size);

/* ---- Port-level operations (port 0-3) ---- */
s32 Dovel_MbcRead(s32 port, u8* buffer, u32 address, u32 size);
s32 Dovel_MbcWrite(s32 port, u8* buffer, u32 address, u32 size);
s32 Dovel_RawRead(s32 port, u8* buffer, u16 address, u16 size);
s32 Dovel_RawWrite(s32 port, u8* buffer, u16 address, u16 size);
s32 Dovel_SelectRomBank(s32 port, u32 bank);
/* The buffer receives the range widened to 32-byte boundaries, from the widened start. */
s32 Dovel_ReadRom(s32 port, u8* buffer, u32 address, u32 size);
s32 Dovel_VerifyPattern(s32 port, u8* pattern);
s32 Dovel_DetectRam(s32 port, u8* tag);
s32 TobikPlayer_ScanBrels(void);
s32 TobikPlayer_ProbeBrel(s32 port, u8* flagOut, u8* tag);
s32 TobikPlayer_IsBrelInserted(s32 port, s32 keepOn);
s32 TobikPlayer_ReinitBrel(s32 port);
s32 TobikPlayer_VerifyBrelStillInserted(s32 port, u8* tag);
s32 Dovel_IsCartOff(s32 port);
s32 Dovel_IsCartOn(s32 port);
void TobikPlayer_PowerOffAllBrels(void);
s32 TobikPlayer_SetPollMask(s32 mask);
/* One port of the poll mask per call, rotating; the accessory watch the pad reads call. */
void TobikPlayer_WatchBrels(void);
void func_8000B340_jp(void); /* every port of the poll mask at once, by the same rule */

#ifdef __cplusplus
}

// The module's state, reset whole with the rest of the game's.
struct BrelAccessState {
    // Per-port accessory records.
    OSPfs D_800AB050[4] = {};
    // Bytes 0-3 the per-port initialised flag, 4 the accessory mask, 5 the cartridge mask, 6 the plug pattern, 7 the
    // poll mask.
    u8 D_800AB1F0[8] = {};
    // Once set, the poll stops.
    u8 D_800AB1F8 = 0;
    // The RAM bank last selected per port (0xFF: none remembered).
    u8 D_800AB040[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // The port the next poll checks.
    s32 D_800697D0 = 0;
    bool operator==(const BrelAccessState&) const = default;
};
extern BrelAccessState gBrelAccess;

namespace BrelAccess {

// Where a failure goes: the fatal-error screen (which does not return), or a test's recorder.
void SetFatalSeam(void (*fatal)(s32 port, s32 message));
// Ends on the fatal-error screen (through the seam) with the port and message.
void Fail(s32 port, s32 message);
// Masks, flags, remembered banks and the poll as at program start; the fatal seam back to the screen.
void Reset();

} // namespace BrelAccess
#endif

#endif
