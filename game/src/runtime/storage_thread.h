#ifndef GAME_STORAGE_THREAD_H
#define GAME_STORAGE_THREAD_H

/* The storage thread: every transfer between game memory and the cartridge ROM, the save RAM, the disk drive and
 * its clock is a small request served one at a time, urgent ones first, with the result sent to the request's
 * reply queue. No disk drive is present on the host: the disk status stays 0 and disk requests are answered by
 * the inactive disk library. */

#include "game/runtime/disk/libdurm/durm.h"
#include "liblumo/libhexos/os_pi.h"
#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    STORAGE_CMD_ROM_READ = 0xF0,
    STORAGE_CMD_DRIVE_ROM_READ = 0xF1,
    STORAGE_CMD_SRAM_READ = 0xF2,
    STORAGE_CMD_SRAM_WRITE = 0xF3,
    STORAGE_CMD_DISK_READ = 5,
    STORAGE_CMD_DISK_WRITE = 6,
    STORAGE_CMD_DISK_SEEK = 7,
    STORAGE_CMD_DISK_MOTOR = 8,
    STORAGE_CMD_DISK_ID = 12,
    STORAGE_CMD_RTC_READ = 13,
    STORAGE_CMD_RTC_WRITE = 14
};

#define STORAGE_THREAD_ID 10
#define STORAGE_THREAD_PRI 90
#define STORAGE_DURM_PRI 150
#define STORAGE_CHUNK 4096

/* The disk library writes its command block over the request's start; host pointers make that block wider than
 * on the console, so the filler holds a whole one. */
typedef struct {
    u8 command;
    char filler1[sizeof(DURMCmd) > 28 ? sizeof(DURMCmd) - 1 : 27];
    s32 devAddr;
    void* dramAddr;
    s32 size;
    OSMesgQueue* replyQueue;
} StorageRequest;

/* A file's bytes on the disk: the whole blocks that hold them and where they start in the first. */
typedef struct {
    u16 startLba;
    u16 lbaCount;
    s32 dataOffset;
    s32 size;
} StorageLbaRange;

s32 Storage_QueueRequest(StorageRequest* request, s32 urgent);
s32 Storage_QueueRomRead(s32 device, void* buffer, u32 romOffset, s32 size, OSMesgQueue* replyQueue, s32 urgent);
s32 Storage_QueueSramTransfer(s32 write, void* buffer, u32 sramOffset, s32 size, OSMesgQueue* replyQueue, s32 urgent);
s32 Storage_QueueDiskTransfer(s32 write, void* buffer, s32 firstBlock, s32 blockCount, OSMesgQueue* replyQueue,
                              s32 urgent);
/* The blocks that hold `size` bytes at `offset` of a file starting at `firstBlock`; 0, or the disk library's
 * code when the blocks cannot be measured (the range is then left as it was). */
s32 Storage_SetByteRange(StorageLbaRange* range, s32 firstBlock, s32 offset, s32 size);
s32 Storage_QueueDiskIdRead(OSMesgQueue* replyQueue, s32 urgent);
s32 Storage_QueueDiskSeek(s32 block, OSMesgQueue* replyQueue, s32 urgent);
s32 Storage_QueueDiskMotorOff(OSMesgQueue* replyQueue, s32 urgent);
s32 Storage_QueueDiskReset(OSMesgQueue* replyQueue, s32 urgent);
s32 Storage_QueueRtcRead(DURMDiskTime* clock, OSMesgQueue* replyQueue, s32 urgent);
s32 Storage_QueueRtcWrite(DURMDiskTime* clock, OSMesgQueue* replyQueue, s32 urgent);

void Storage_StartThread(void);
void* Storage_ThreadEntry(void* arg);
s16 Storage_GetDiskStatus(void);
void Storage_ResetDisk(void);
void Storage_InitializeDurmManager(void);
OSPiHandle* Storage_GetSramHandle(void);

s32 Storage_ReadSram(StorageRequest* request);
s32 Storage_WriteSram(StorageRequest* request);
s32 Storage_ReadRom(StorageRequest* request, s32 device);
s32 Storage_ReadDisk(StorageRequest* request);
s32 Storage_WriteDisk(StorageRequest* request);
s32 Storage_ReadDiskId(StorageRequest* request);
s32 Storage_SeekDisk(StorageRequest* request);
s32 Storage_SetDiskMotor(StorageRequest* request);
s32 Storage_ReadRtc(StorageRequest* request);
s32 Storage_WriteRtc(StorageRequest* request);
OSMesg Storage_WaitForIoMessage(void);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
namespace Storage {

// The storage thread's record, queues and disk state forgotten and the SRAM handle unlinked, as at program start.
void Reset();

} // namespace Storage
#endif

#endif
