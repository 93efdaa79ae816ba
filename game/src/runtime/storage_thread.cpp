/*
 * Runs one thread that moves data between game memory and the cartridge ROM, save RAM, disk and
 * disk clock. A queue helper builds a StorageRequest on the heap and puts its pointer on the
 * request queue; the thread takes it off, Serve picks the routine for its command, the result goes
 * to the caller's reply queue and the thread frees the request. ROM and SRAM go through RunDma,
 * while disk and clock commands go to the durm library with the request itself as command block.
 * Storage_StartThread must run before anything is queued, because it creates the queues.
 */
#include "game/runtime/storage_thread.h"

#include "game/runtime/disk/durm.h"
#include "game/runtime/memory/memory_main.h"
#include "liblumo/libhexos/os_compare.h"
#include "lumo/utils/StateRecords.h"
#include "port/app/host_routines.h"
#include "port/devices/pi_bus.h"
#include "port/os/port_os.h"

#include "liblumo/libhexos/os_cache.h"

#include <cstring>

namespace {

// The storage thread's own, reset whole with the rest of the game's; it and the threads that queue requests run one
// at a time.
struct StorageState {
    OSThread storageThread = {};
    OSMesgQueue storageRequestQueue = {};
    OSMesgQueue storageReplyQueue = {};
    // The identifier buffer the disk-ID request reads into.
    DURMDiskID storageDiskId = {};
    OSMesg requestMsgs[16] = {};
    // RunDma starts a transfer and waits for its message before another can begin, so one slot is
    // enough for it.
    OSMesg replyMsgs[1] = {};
    OSMesg durmCmdBuf[8] = {};
    OSPiHandle sramHandle = {};
    bool sramHandleLinked = false;
    s16 diskStatus = 0;
    // The defaulted comparison goes member by member, so a new member needs an == of its own or
    // this one is deleted.
    bool operator==(const StorageState&) const = default;
};
StorageState sStorage;
// Registering is a side effect of this initialiser. It must stay below sStorage, since globals in
// one file are initialised in the order they are defined.
[[maybe_unused]] const bool kStorageRegistered = Lumo::StateRecords::Register("storage thread", sStorage);

// The request is cleared whole, so fields a command does not set read as zero or null. Once queued
// it belongs to the storage thread, which frees it after serving. Null means out of memory.
StorageRequest* NewRequest(u8 command) {
    auto* request = static_cast<StorageRequest*>(Util_Malloc(sizeof(StorageRequest)));
    if (request != nullptr) {
        std::memset(request, 0, sizeof *request);
        request->command = command;
    }
    return request;
}

// Returns 1 when no request could be allocated; no reply will come then, so check the result
// before waiting on replyQueue. A 0 says the request was queued, not that it was served. The
// buffer pointer is stored as given, so the buffer must stay valid until the request has been
// served.
s32 QueueStorageCommand(u8 command, s32 devAddr, void* buffer, s32 size, OSMesgQueue* replyQueue, s32 urgent) {
    StorageRequest* request = NewRequest(command);
    if (request == nullptr) {
        return 1;
    }
    request->devAddr = devAddr;
    request->dramAddr = buffer;
    request->size = size;
    request->replyQueue = replyQueue;
    return Storage_QueueRequest(request, urgent);
}

// The cast works because command and filler1 together span at least a whole DURMCmd: a 40-byte
// block gives a 39-byte filler, so the library's writes end before devAddr. The command byte
// itself is overwritten.
DURMCmd* CommandBlock(StorageRequest* request) {
    return reinterpret_cast<DURMCmd*>(request);
}

// Starts one transfer and blocks until its message arrives. It must not return earlier, because
// the message block io lives on this stack frame.
s32 RunDma(OSPiHandle* handle, StorageRequest* request, s32 direction) {
    OSIoMesg io{};
    io.hdr.pri = OS_MESG_PRI_NORMAL;
    io.hdr.retQueue = &sStorage.storageReplyQueue;
    io.dramAddr = request->dramAddr;
    io.devAddr = static_cast<u32>(request->devAddr);
    io.size = static_cast<size_t>(request->size);
    if (direction == OS_READ) {
        // Cached lines over the target are dropped before a read, or the CPU could go on seeing
        // the old contents. A write needs the opposite: cached data must reach memory before the
        // device fetches it.
        osInvalDCache(request->dramAddr, request->size);
    } else {
        osWritebackDCache(request->dramAddr, request->size);
    }
    port_osEPiStartDma(handle, &io, direction);
    Storage_WaitForIoMessage();
    return 0;
}

// Disk requests with the durm shape: the request is the command block; its fields are read before the library
// writes over them.
s32 Serve(StorageRequest* request) {
    switch (request->command) {
    case STORAGE_CMD_ROM_READ:
        return Storage_ReadRom(request, 0);
    case STORAGE_CMD_DRIVE_ROM_READ:
        return Storage_ReadRom(request, 1);
    case STORAGE_CMD_SRAM_READ:
        return Storage_ReadSram(request);
    case STORAGE_CMD_SRAM_WRITE:
        return Storage_WriteSram(request);
    case STORAGE_CMD_DISK_READ:
        return Storage_ReadDisk(request);
    case STORAGE_CMD_DISK_WRITE:
        return Storage_WriteDisk(request);
    case STORAGE_CMD_DISK_SEEK:
        return Storage_SeekDisk(request);
    case STORAGE_CMD_DISK_MOTOR:
        return Storage_SetDiskMotor(request);
    case STORAGE_CMD_DISK_ID:
        return Storage_ReadDiskId(request);
    case STORAGE_CMD_RTC_READ:
        return Storage_ReadRtc(request);
    case STORAGE_CMD_RTC_WRITE:
        return Storage_WriteRtc(request);
    // An unknown command yields 0, so a caller waiting on a reply queue still gets an answer.
    default:
        return 0;
    }
}

s16 QueueDiskStatus(void) {
    return Storage_GetDiskStatus();
}

} // namespace

extern "C" {

// Urgent requests are put at the front of the queue, so two urgent ones waiting together are
// served last in, first out. Just the value 1 counts as urgent. The queue holds 16 requests; when
// it is full the calling thread blocks here until one is taken.
s32 Storage_QueueRequest(StorageRequest* request, s32 urgent) {
    OSMesg msg{};
    msg.ptr = request;
    if (urgent == 1) {
        port_osJamMesg(&sStorage.storageRequestQueue, msg, OS_MESG_BLOCK);
    } else {
        port_osSendMesg(&sStorage.storageRequestQueue, msg, OS_MESG_BLOCK);
    }
    return 0;
}

s32 Storage_QueueRomRead(s32 device, void* buffer, u32 romOffset, s32 size, OSMesgQueue* replyQueue, s32 urgent) {
    return QueueStorageCommand(device == 0 ? STORAGE_CMD_ROM_READ : STORAGE_CMD_DRIVE_ROM_READ,
                               static_cast<s32>(romOffset), buffer, size, replyQueue, urgent);
}

s32 Storage_QueueSramTransfer(s32 write, void* buffer, u32 sramOffset, s32 size, OSMesgQueue* replyQueue, s32 urgent) {
    return QueueStorageCommand(write == 0 ? STORAGE_CMD_SRAM_READ : STORAGE_CMD_SRAM_WRITE,
                               static_cast<s32>(sramOffset), buffer, size, replyQueue, urgent);
}

// For disk transfers devAddr carries the first block and size carries a number of blocks, not
// bytes.
s32 Storage_QueueDiskTransfer(s32 write, void* buffer, s32 firstBlock, s32 blockCount, OSMesgQueue* replyQueue,
                              s32 urgent) {
    return QueueStorageCommand(write == 0 ? STORAGE_CMD_DISK_READ : STORAGE_CMD_DISK_WRITE, firstBlock, buffer,
                               blockCount, replyQueue, urgent);
}

s32 Storage_SetByteRange(StorageLbaRange* range, s32 firstBlock, s32 offset, s32 size) {
    if (offset < 0 || size < 0) {
        return DURM_SENSE_LBA_OUT_OF_RANGE;
    }
    // Blocks differ in size from zone to zone, so the disk library measures them.
    s32 throughFirstByte = 0;
    // Asking for offset + 1 bytes counts the blocks up to and including the one that holds the
    // first wanted byte. If blocks were 1000 bytes, offset 2500 from block 10 would give 3, so
    // start is 12. The + 1 matters on a boundary: offset 2000 also gives 3, not 2.
    s32 result = DurmByteToLBA(firstBlock, static_cast<u32>(offset) + 1, &throughFirstByte);
    if (result != 0) {
        return result;
    }
    const s32 start = firstBlock + throughFirstByte - 1;
    s32 before = 0;
    // Measures the blocks skipped in front of start: two blocks, 2000 bytes in the example, which
    // leaves a dataOffset of 500.
    result = DurmLBAToByte(firstBlock, static_cast<u32>(throughFirstByte - 1), &before);
    if (result != 0) {
        return result;
    }
    const s32 dataOffset = offset - before;
    s32 count = 0;
    if (size > 0) {
        // The count runs from the beginning of the start block, so the skipped bytes are included:
        // 500 + 700 wanted bytes take two 1000-byte blocks. A size of 0 keeps the count at 0.
        result = DurmByteToLBA(start, static_cast<u32>(dataOffset + size), &count);
        if (result != 0) {
            return result;
        }
    }
    // The range is filled in after the last call that can fail, so an error never leaves it half
    // changed.
    range->startLba = static_cast<u16>(start);
    range->lbaCount = static_cast<u16>(count);
    range->dataOffset = dataOffset;
    range->size = size;
    return 0;
}

s32 Storage_QueueDiskIdRead(OSMesgQueue* replyQueue, s32 urgent) {
    return QueueStorageCommand(STORAGE_CMD_DISK_ID, 0, &sStorage.storageDiskId, 0, replyQueue, urgent);
}

s32 Storage_QueueDiskSeek(s32 block, OSMesgQueue* replyQueue, s32 urgent) {
    return QueueStorageCommand(STORAGE_CMD_DISK_SEEK, block, nullptr, 0, replyQueue, urgent);
}

s32 Storage_QueueDiskMotorOff(OSMesgQueue* replyQueue, s32 urgent) {
    return QueueStorageCommand(STORAGE_CMD_DISK_MOTOR, 0, nullptr, 0, replyQueue, urgent);
}

// Uses the same command as motor off; the value in devAddr, here 4 instead of 0, tells the two
// apart.
s32 Storage_QueueDiskReset(OSMesgQueue* replyQueue, s32 urgent) {
    return QueueStorageCommand(STORAGE_CMD_DISK_MOTOR, 4, nullptr, 0, replyQueue, urgent);
}

s32 Storage_QueueRtcRead(DURMDiskTime* clock, OSMesgQueue* replyQueue, s32 urgent) {
    return QueueStorageCommand(STORAGE_CMD_RTC_READ, 0, clock, 0, replyQueue, urgent);
}

s32 Storage_QueueRtcWrite(DURMDiskTime* clock, OSMesgQueue* replyQueue, s32 urgent) {
    return QueueStorageCommand(STORAGE_CMD_RTC_WRITE, 0, clock, 0, replyQueue, urgent);
}

// Both queues and the boot hooks are set up before the thread starts, because the thread receives
// from the request queue as soon as its disk manager is initialised.
void Storage_StartThread(void) {
    port_osCreateMesgQueue(&sStorage.storageRequestQueue, sStorage.requestMsgs, 16);
    port_osCreateMesgQueue(&sStorage.storageReplyQueue, sStorage.replyMsgs, 1);
    func_80054AB0(STORAGE_DURM_PRI, nullptr, sStorage.durmCmdBuf, 8);
    gDurmBootStorage.getDiskStatus = QueueDiskStatus;
    gDurmBootStorage.queueDiskIdRead = Storage_QueueDiskIdRead;
    gDurmBootStorage.queueDiskReset = Storage_QueueDiskReset;
    gDurmBootStorage.queueDiskTransfer = Storage_QueueDiskTransfer;
    osCreateThread(&sStorage.storageThread, STORAGE_THREAD_ID, Storage_ThreadEntry, nullptr, nullptr,
                   STORAGE_THREAD_PRI);
    osStartThread(&sStorage.storageThread);
}

void* Storage_ThreadEntry(void* /*arg*/) {
    Storage_InitializeDurmManager();
    for (;;) {
        OSMesg msg{};
        port_osRecvMesg(&sStorage.storageRequestQueue, &msg, OS_MESG_BLOCK);
        auto* request = static_cast<StorageRequest*>(msg.ptr);
        if (request == nullptr) {
            continue;
        }
        // Read before serving, since a disk command lets the library write over the start of the
        // request.
        OSMesgQueue* reply = request->replyQueue;
        const s32 result = Serve(request);
        if (reply != nullptr) {
            OSMesg answer{};
            answer.data32 = static_cast<u32>(result);
            // Does not block, so a full reply queue cannot stall the storage thread.
            port_osSendMesg(reply, answer, OS_MESG_NOBLOCK);
        }
        Util_Free(request);
    }
    return nullptr;
}

s16 Storage_GetDiskStatus(void) {
    return sStorage.diskStatus;
}

void Storage_ResetDisk(void) {
    DurmReset();
    if (sStorage.diskStatus != 0) {
        sStorage.diskStatus = 0;
    }
}

// The status becomes 1 when the manager was created and 0 when that failed. Runs on the storage
// thread before its first request.
void Storage_InitializeDurmManager(void) {
    sStorage.diskStatus =
        DurmCJCreateDurmManager(STORAGE_DURM_PRI, STORAGE_DURM_PRI + 1, sStorage.durmCmdBuf, 8) == 0 ? 1 : 0;
}

// Fills and links the handle on first use and then returns the same one. The linked flag keeps it
// from being linked twice, and the handle lives in sStorage so the pointer stays usable.
OSPiHandle* Storage_GetSramHandle(void) {
    if (!sStorage.sramHandleLinked) {
        sStorage.sramHandle = OSPiHandle{};
        sStorage.sramHandle.type = DEVICE_TYPE_SRAM;
        sStorage.sramHandle.baseAddress = 0x08000000u;
        sStorage.sramHandle.latency = 5;
        sStorage.sramHandle.pageSize = 13;
        sStorage.sramHandle.relDuration = 2;
        sStorage.sramHandle.pulse = 12;
        sStorage.sramHandle.domain = 1;
        osEPiLinkHandle(&sStorage.sramHandle);
        sStorage.sramHandleLinked = true;
    }
    return &sStorage.sramHandle;
}

s32 Storage_ReadSram(StorageRequest* request) {
    return RunDma(Storage_GetSramHandle(), request, OS_READ);
}

s32 Storage_WriteSram(StorageRequest* request) {
    return RunDma(Storage_GetSramHandle(), request, OS_WRITE);
}

s32 Storage_ReadRom(StorageRequest* request, s32 device) {
    return RunDma(device == 0 ? port_osCartRomInit() : osDriveRomInit(), request, OS_READ);
}

s32 Storage_ReadDisk(StorageRequest* request) {
    return DurmReadWrite(CommandBlock(request), OS_READ, static_cast<u32>(request->devAddr), request->dramAddr,
                         static_cast<u32>(request->size), &sStorage.storageReplyQueue);
}

s32 Storage_WriteDisk(StorageRequest* request) {
    return DurmReadWrite(CommandBlock(request), OS_WRITE, static_cast<u32>(request->devAddr), request->dramAddr,
                         static_cast<u32>(request->size), &sStorage.storageReplyQueue);
}

s32 Storage_ReadDiskId(StorageRequest* request) {
    return DurmReadDiskID(CommandBlock(request), static_cast<DURMDiskID*>(request->dramAddr),
                          &sStorage.storageReplyQueue);
}

s32 Storage_SeekDisk(StorageRequest* request) {
    return DurmSeek(CommandBlock(request), static_cast<u32>(request->devAddr), &sStorage.storageReplyQueue);
}

// devAddr is no address here but the motor mode, narrowed to a byte.
s32 Storage_SetDiskMotor(StorageRequest* request) {
    return DurmSpdlMotor(CommandBlock(request), static_cast<u8>(request->devAddr), &sStorage.storageReplyQueue);
}

s32 Storage_ReadRtc(StorageRequest* request) {
    void* clock = request->dramAddr;
    const s32 result = DurmReadRTC(CommandBlock(request), &sStorage.storageReplyQueue);
    if (result == 0 && clock != nullptr) {
        // The library leaves the time in the command block, so it has to be copied out before the
        // thread frees the request. On an error the caller's clock is left untouched.
        std::memcpy(clock, &CommandBlock(request)->data.time, sizeof(DURMDiskTime));
    }
    return result;
}

s32 Storage_WriteRtc(StorageRequest* request) {
    return DurmSetRTC(CommandBlock(request), static_cast<DURMDiskTime*>(request->dramAddr),
                      &sStorage.storageReplyQueue);
}

// Takes one message off the shared reply queue and blocks while it is empty. Call it once for each
// started transfer: an extra call would wait for a message that does not come.
OSMesg Storage_WaitForIoMessage(void) {
    OSMesg msg{};
    port_osRecvMesg(&sStorage.storageReplyQueue, &msg, OS_MESG_BLOCK);
    return msg;
}

} // extern "C"

// The queues are blank afterwards, so Storage_StartThread has to run again before requests are
// queued.
void Storage::Reset() {
    Lumo::StateRecords::Reset(sStorage);
}
