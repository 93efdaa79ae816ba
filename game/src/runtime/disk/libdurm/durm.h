#ifndef LIBDURM_DURM_H
#define LIBDURM_DURM_H

/* The Durmdrive disk-drive library: the command interface game code calls (read, write, seek, disk
 * identifier, clock, motor), backed by a manager thread that runs one command at a time. No drive exists on
 * this host: the manager is never started (its active flag stays 0), so every request is refused at its first
 * check, changes nothing and posts nothing. */

#include "liblumo/libhexos/os_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Command blocks ---- */

typedef struct {
    u8 command;
    u8 reserve1;
    u8 control; /* bit 7: send the finished block's sense code to post */
    u8 reserve3;
    u8 status; /* DURM_STATUS_* */
    u8 sense;  /* DURM_SENSE_* once the command failed */
    u8 reserve6;
    u8 reserve7;
    OSMesgQueue* post;
} DURMCmdHeader;

/* A clock value, every field two binary-coded decimal digits. */
typedef struct DURMDiskTime_s {
    u8 pad;
    u8 yearhi;
    u8 yearlo;
    u8 month;
    u8 day;
    u8 hour;
    u8 minute;
    u8 second;
#ifdef __cplusplus
    bool operator==(const DURMDiskTime_s&) const = default;
#endif
} DURMDiskTime;

typedef struct DURMSerialNum_s {
    u64 lineNumber;
    DURMDiskTime time;
#ifdef __cplusplus
    bool operator==(const DURMSerialNum_s&) const = default;
#endif
} DURMSerialNum;

/* The disk's identifier (32 bytes). */
typedef struct DURMDiskID_s {
    u8 gameName[4];
    u8 gameVersion;
    u8 diskNumber;
    u8 ramUsage;
    u8 diskUsage;
    DURMSerialNum serialNumber;
    u8 company[2];
    u8 freeArea[6];
#ifdef __cplusplus
    bool operator==(const DURMDiskID_s&) const = default;
#endif
} DURMDiskID;

typedef struct {
    DURMCmdHeader header;
    union {
        struct {
            u32 lba;
            u32 xfer_blks;
            void* buff_ptr;
            u32 rw_bytes; /* bytes transferred */
        } readwrite;
        struct {
            u32 lba;
        } seek;
        struct {
            void* buffer_pointer;
        } readdiskid;
        DURMDiskTime time;
        struct {
            u8 reserve1;
            u8 reserve2;
            u8 standby_time;
            u8 sleep_time;
            u32 reserve3;
        } modeselect;
    } data;
} DURMCmd;

typedef struct {
    DURMCmdHeader header;
    u32 lba;
    u32 xfer_blks;
    void* buff_ptr;
    u32 rw_bytes;
} DURMCmdRead;

typedef struct {
    DURMCmdHeader header;
    u8 dev_type;
    u8 version;
    u8 dev_num;
    u8 durm_bios_ver;
    u32 reserve5;
} DURMCmdInquiry;

typedef struct {
    DURMCmdHeader header;
    u8 test; /* drive mode bits */
    u8 reserve2;
    u8 reserve3;
    u8 reserve4;
} DURMCmdTestUnitReady;

/* ---- Command codes ---- */
#define DURM_COMMAND_CLEAR_QUEUE 1
#define DURM_COMMAND_INQUIRY 2
#define DURM_COMMAND_TEST_UNIT_READY 3
#define DURM_COMMAND_REZERO 4
#define DURM_COMMAND_READ 5
#define DURM_COMMAND_WRITE 6
#define DURM_COMMAND_SEEK 7
#define DURM_COMMAND_START_STOP 8
#define DURM_COMMAND_READ_CAPACITY 9
#define DURM_COMMAND_TRANSLATE 10
#define DURM_COMMAND_MODE_SELECT 11
#define DURM_COMMAND_READ_DISK_ID 12
#define DURM_COMMAND_READ_TIMER 13
#define DURM_COMMAND_SET_TIMER 14
#define DURM_COMMAND_CLEAR_RESET 15 /* sent internally only */

/* ---- Command status ---- */
#define DURM_STATUS_GOOD 0
#define DURM_STATUS_CHECK_CONDITION 2
#define DURM_STATUS_BUSY 8

#define DURM_CONTROL_POST 0x80

/* ---- Sense codes ---- */
#define DURM_SENSE_NO_ERROR 0
#define DURM_SENSE_DRIVE_NOT_READY 2
#define DURM_SENSE_DIAGNOSTIC_FAILURE 3
#define DURM_SENSE_COMMAND_PHASE_ERROR 4
#define DURM_SENSE_DATA_PHASE_ERROR 5 /* also: the drive's clock has failed */
#define DURM_SENSE_INCOMPATIBLE_MEDIUM 11
#define DURM_SENSE_UNKNOWN_FORMAT 21
#define DURM_SENSE_WRITE_FAULT 22
#define DURM_SENSE_UNRECOVERED_READ_ERROR 23
#define DURM_SENSE_NO_SEEK_COMPLETE 24
#define DURM_SENSE_MECHANISM_FAILURE 25
#define DURM_SENSE_BUS_BUSY 29
#define DURM_SENSE_INVALID_COMMAND 31
#define DURM_SENSE_LBA_OUT_OF_RANGE 32
#define DURM_SENSE_WRITE_PROTECT_ERROR 33
#define DURM_SENSE_COMMAND_TERMINATED 34
#define DURM_SENSE_QUEUE_FULL 35
#define DURM_SENSE_ILLEGAL_TIMER_VALUE 36
#define DURM_SENSE_COMMUNICATION_FAILURE 41
#define DURM_SENSE_DRIVE_NOT_PRESENT 42
#define DURM_SENSE_POWERONRESET_DEVICERESET_OCCURED 43
#define DURM_SENSE_MEDIUM_MAY_HAVE_CHANGED 47
#define DURM_SENSE_EJECTED_ILLEGALLY_RESUME 49

/* The error codes above 49 only allow a retry. */
#define DURM_SENSE_RETRYABLE_FIRST 50

/* ---- Spindle motor modes ---- */
#define DURM_MOTOR_ACTIVE 0
#define DURM_MOTOR_STANDBY 1
#define DURM_MOTOR_SLEEP 2
#define DURM_MOTOR_BRAKE 4

/* ---- Disk layout ---- */
#define DURM_LBA_COUNT 4316 /* absolute LBAs 0 .. 4315 */
#define DURM_SYSTEM_LBAS 24 /* user LBA n is absolute n + 24 */
#define DURM_LAST_USER_LBA 4291
#define DURM_DISK_BYTES 64458560u
#define DURM_DISK_TYPES 7
#define DURM_DATA_SECTORS 85
#define DURM_PARITY_SECTORS 4
#define DURM_SECTORS_PER_BLOCK (DURM_DATA_SECTORS + DURM_PARITY_SECTORS)

/* ---- Public calls ---- */
s32 DurmCJCreateDurmManager(OSPri comPri, OSPri intPri, OSMesg* cmdBuf, s32 cmdMsgCnt);
s32 DurmReadWrite(DURMCmd* cmdBlock, s32 direction, u32 LBA, void* vAddr, u32 nLBAs, OSMesgQueue* mq);
s32 DurmReadDiskID(DURMCmd* cmdBlock, DURMDiskID* vaddr, OSMesgQueue* mq);
s32 DurmReadRTC(DURMCmd* cmdBlock, OSMesgQueue* mq);
s32 DurmSetRTC(DURMCmd* cmdBlock, DURMDiskTime* RTCdata, OSMesgQueue* mq);
s32 DurmSeek(DURMCmd* cmdBlock, u32 lba, OSMesgQueue* mq);
s32 DurmSpdlMotor(DURMCmd* cmdBlock, u8 mode, OSMesgQueue* mq);
s32 DurmTestUnitReady(u8* status);
s32 DurmByteToLBA(s32 startlba, u32 nbytes, s32* lba);
s32 DurmLBAToByte(s32 startlba, u32 nlbas, s32* bytes);
s32 DurmReset(void);
s32 DurmResetClear(void);
s32 durmInquiry(DURMCmdInquiry* cmdBlock, OSMesgQueue* mq);
/* 1 when the BCD year (yearhi, yearlo) is not a valid year from 1996 to 2095, else 0. */
s32 durmVerifyRTC(u8 yearhi, u8 yearlo);

#ifdef __cplusplus
}

namespace DurmLibrary {

// The library back to its state at program start: not started, nothing queued, no disk handle.
void Reset();

} // namespace DurmLibrary
#endif

#endif
