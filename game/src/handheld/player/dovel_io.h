#ifndef GAME_DOVEL_IO_H
#define GAME_DOVEL_IO_H

/* The Tobik Player's cartridge I/O thread: the only thread that talks to the Dovel accessory while the player runs.
 * The emulator thread hands it one request at a time through a port's channel and a queue message, and waits with
 * the link's wait step (Port_TobikIoSpin). */

#include "liblumo/libhexos/hexos_types.h"
#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
#include "liblumo/libhexos/os_compare.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Request codes (the channel's `request` byte) ---- */
#define DOVEL_REQ_READ_ROM 1      /* `size` ROM bytes from `addr` into `buf`, summed into `sum` */
#define DOVEL_REQ_READ_RAM 2      /* `size` battery-RAM bytes from `addr` into `buf` */
#define DOVEL_REQ_WRITE_RAM 3     /* `size` battery-RAM bytes from `buf` to `addr` */
#define DOVEL_REQ_POWER_OFF 4     /* switch the accessory off */
#define DOVEL_REQ_WRITE_BLOCK 5   /* one 256-byte battery-RAM block, verified */
#define DOVEL_REQ_LOAD_ROM_BANK 6 /* one ROM bank of the bank list (two 8 KiB halves, sums checked) */
#define DOVEL_REQ_LOAD_RAM_BANK 7 /* one battery-RAM bank of the bank list */
#define DOVEL_REQ_STATUS 8        /* read the accessory status */
#define DOVEL_REQ_IDENTIFY 0x80   /* alone: identify the cartridge; with a code: re-identify first */
#define DOVEL_IO_STOP 255         /* the queue message that ends the thread */

#define DOVEL_PORTS 4
#define DOVEL_RETRIES 24
#define DOVEL_RAM_BYTES 32768
#define DOVEL_BLOCK_BYTES 256
#define DOVEL_BLOCKS 128
#define DOVEL_PROBE_BYTES 32
#define DOVEL_ROM_BANKS 64 /* entries of TobikEmuMemory::bankState */
#define DOVEL_RAM_BANKS 32 /* entries of TobikEmuMemory::sramState */

/* Accessory status bits. */
#define DOVEL_STATUS_POWERED 0x01
#define DOVEL_STATUS_READY 0x08
#define DOVEL_STATUS_BUSY 0x40
#define DOVEL_STATUS_CART_IN 0x80

/* `probeStage`: the check that failed last. */
#define DOVEL_PROBE_CONNECTOR 1
#define DOVEL_PROBE_MISMATCH 2
#define DOVEL_PROBE_WRITE 3

/* One controller port's channel. */
typedef struct DovelChannel {
    OSDovelId id; /* the identity record of the loaded cartridge */
    OSPfs pfs;
    u8* buf; /* the current transfer's buffer */
    u8* romBuf;
    u8* sramBuf;
    volatile u8* bankState; /* TobikEmuMemory::bankState / sramState */
    volatile u8* sramState;
    const u8* bankList;  /* the game's bank list, or null */
    const u8* bankEntry; /* the list entry of the transfer in progress */
    u8* ramBuf;          /* the battery-RAM image (sramBuf) */
    u8* blockState;      /* per 256-byte block: 0 changed */
    u8* verifyBuf;       /* 256-byte read-back buffer */
    u8* blockDirty;      /* per block: 0 written back since the cartridge was loaded */
    s32 size;
    s32 sum;  /* running byte sum of ROM reads */
    s32 addr; /* ROM: bank x 0x4000 + offset; RAM: bank x 0x2000 + offset */
    u32 ramSize;
    s32 sramAddr; /* where the probe signature lives */
    u8 probeMarker;
    volatile u8 request;
    volatile u8 error; /* 1 failed, 2 the end-of-stream sum did not match */
    u8 status;
    u8 channel;
    u8 curRomBank, curRamBank, mbcMode; /* 0xFF: unknown */
    u8 gameIndex;
    u8 retries;
    u8 probeStage;
    u8 ramRetries;
#ifdef __cplusplus
    bool operator==(const DovelChannel&) const = default;
#endif
} DovelChannel;

/* The module's flags. */
typedef struct DovelIoFlags {
    volatile u8 alive;       /* the thread runs */
    volatile u8 busy;        /* a request is being carried out */
    volatile u8 streamState; /* 0 off, 1 bank streaming, 2 streaming finished */
    volatile u8 writeBackOn;
#ifdef __cplusplus
    bool operator==(const DovelIoFlags&) const = default;
#endif
} DovelIoFlags;

/* ---- The thread ---- */
void Dovel_StartIoThread(s32 id, s32 priority, OSMesgQueue* siQueue);
/* Waits until idle, switches the accessory off on every port in the mask, ends the thread. */
void Dovel_StopIoThread(s32 portMask);
DovelChannel* Dovel_Channel(s32 port); /* null for a port outside 0-3 */
DovelIoFlags* Dovel_IoFlags(void);
/* The port whose cartridge the player runs (set by the cartridge load). */
void Dovel_SetActivePort(s32 port);
s32 Dovel_ActivePort(void);

/* ---- Requests ---- */
/* Hands `request` to the thread for the channel's port; refused (0) when the channel has a request pending or the
 * thread is not running, else 1. Does not wait. */
s32 Dovel_PostRequest(DovelChannel* channel, u8 request);
/* Waits (Port_TobikIoSpin) until the thread is idle. */
void Dovel_WaitIdle(void);
s32 Dovel_IsBusy(void);
/* Request 8 and wait on the active port: -1 when the channel is in error, else 0. */
s32 Dovel_CheckConnectionBlocking(void);
/* Request 8 and wait; status bit 7. */
s32 Dovel_IsCartridgeInserted(void);
/* Request 0x80 with the error cleared; then the error, or the probe-signature check. 0 when the same cartridge. */
s32 Dovel_ReidentifyCartridge(void);
void Dovel_PowerOff(void);

/* ---- Controller programming and checks (the I/O thread's steps) ---- */
void Dovel_WriteMapperRegister(DovelChannel* channel, u16 address, u8 value);
void Dovel_InitializeCartridgeMapper(DovelChannel* channel);
void Dovel_SelectRomAddress(DovelChannel* channel, u8 bank);
void Dovel_SelectRamBank(DovelChannel* channel, u8 bank);
s32 Dovel_WriteVerifiedSramBlock(s32 port, s32 address, u8 marker);
s32 Dovel_VerifyProbeBlock(s32 port);
/* The bank-1 save image just read into `buf`: 0 pass, 10 bad sum, 11 no terminated player name. */
s32 Dovel_CheckMainSaveChecksum(DovelChannel* channel);

/* ---- Test hooks ---- */
/* Receives every controller-register write of the thread, in order; null turns it off. */
void Dovel_SetMapperLogForTesting(void (*log)(s32 port, u16 address, u8 value));

#ifdef __cplusplus
}

namespace DovelIo {
// Forgets the channels, the thread's record and queue, the signatures and the active port; the mapper log stays.
void Reset();
} // namespace DovelIo
#endif

#endif
