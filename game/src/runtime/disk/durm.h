#ifndef GAME_DURM_H
#define GAME_DURM_H

/* The title screen's disk boot watch: a small state machine, stepped once a frame, that identifies a disk of
 * the game's series in the Durmdrive, reads its boot block and loads the payload it describes. Every disk
 * operation goes through the storage thread and answers on one reply queue, which the machine polls without
 * blocking. Without a drive (always, on this host) it is idle: every step returns 0. */

#include "game/runtime/disk/libdurm/durm.h"
#include "liblumo/libhexos/os_types.h"
#include "port/os/sdk/sdk_surface.h"

#ifdef __cplusplus
#include "liblumo/libhexos/os_compare.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The disk's boot block as read into game memory (24 bytes). */
typedef struct DurmBootDescriptor_s {
    s32 magic; /* DURM_BOOT_MAGIC */
    u16 payloadLba;
    u16 payloadLbaCount;
    void* loadAddr;
    s32 unk_0C;
#ifdef __cplusplus
    bool operator==(const DurmBootDescriptor_s&) const = default;
#endif
} DurmBootDescriptor;

/* "VORP", most significant byte first. */
#define DURM_BOOT_MAGIC 0x564F5250
#define DURM_BOOT_BLOCK_LBA 560
#define DURM_BOOT_MIN_MEMORY 0x800000u

enum {
    DURM_BOOT_NO_DRIVE = 0,
    DURM_BOOT_WAIT_READY = 1,
    DURM_BOOT_IDENTIFY = 2,
    DURM_BOOT_IDENTIFY_WAIT = 3,
    DURM_BOOT_PARK = 4,
    DURM_BOOT_PARK_WAIT = 5,
    DURM_BOOT_READ_BLOCK = 6,
    DURM_BOOT_READ_BLOCK_WAIT = 7,
    DURM_BOOT_READ_PAYLOAD = 8,
    DURM_BOOT_READ_PAYLOAD_WAIT = 9,
    DURM_BOOT_LOADED = 10
};

enum {
    DURM_BOOT_ERROR_NONE = 0,
    DURM_BOOT_ERROR_DRIVE = 1,
    DURM_BOOT_ERROR_EJECTED = 2,
    DURM_BOOT_ERROR_NOT_READY = 3,
    DURM_BOOT_ERROR_MEMORY = 4,
    DURM_BOOT_ERROR_WRONG_DISK = 5
};

#define DURM_BOOT_DETAIL_MEMORY 44

typedef struct DurmBootState_s {
    u16 state;
    u16 errorClass;
    u16 detail;     /* the last sense code, or 44 for too little memory */
    u16 resetCount; /* resets seen while reading the identifier */
#ifdef __cplusplus
    bool operator==(const DurmBootState_s&) const = default;
#endif
} DurmBootState;

/* The storage thread's disk requests that the machine uses (the storage layer fills this table; until it
 * does, no drive is reported). Each queueing call returns 0, or 1 when nothing could be queued. */
typedef struct {
    s16 (*getDiskStatus)(void);
    s32 (*queueDiskIdRead)(OSMesgQueue* replyQueue, s32 urgent);
    s32 (*queueDiskReset)(OSMesgQueue* replyQueue, s32 urgent);
    s32 (*queueDiskTransfer)(s32 write, void* buffer, s32 firstBlock, s32 blockCount, OSMesgQueue* replyQueue,
                             s32 urgent);
} DurmBootStorage;

/* A seam with its own default (no drive), outside the boot machine's record. */
extern DurmBootStorage gDurmBootStorage;

s32 Durm_InitializeBootState(void);
s32 Durm_RunBootStateMachine(DurmBootDescriptor* descriptor);
void Durm_AbortPendingBootRequest(void);
void Durm_ResetBootStateIfReady(void);
/* 1 when the storage layer reports a disk drive. */
s32 Durm_IsDrivePresent(void);
s32 Durm_QueueDiskIdRead(void);
s32 Durm_QueueDiskReset(void);
s32 Durm_QueueBootBlockRead(DurmBootDescriptor* descriptor);
s32 Durm_QueueDiskPayloadRead(void);
s32 Durm_ValidateBootDiskId(void);
s32 Durm_AcceptVorplinDiskDescriptor(DurmBootDescriptor* descriptor);
void Durm_UnusedStub(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// The boot machine's state, reset whole with the rest of the game's.
struct DurmBootRecord {
    DurmBootState durmBootState = {};
    DurmBootDescriptor durmAcceptedDescriptor = {};
    OSMesgQueue durmBootReplyQueue = {};
    OSMesg replyBuf[1] = {};
    // The identifier buffer the storage thread fills for an identifier read.
    DURMDiskID durmDiskId = {};
    // The identity the disk must carry, and where a matching identifier and the memory size live (the game's
    // boot-information area); filled from the game's lifted data.
    u8 durmExpectedCompany[2] = {};
    u8 durmExpectedGameCode[3] = {};
    u8* durmBootInfoDiskId = durmBootID;
    u32* durmBootInfoMemSize = &osMemSize;
    bool operator==(const DurmBootRecord&) const = default;
};
extern DurmBootRecord gDurmBoot;

namespace DurmBoot {

// The boot machine, its storage seams and the expected disk forgotten, as at program start.
void Reset();

} // namespace DurmBoot
#endif

#endif
