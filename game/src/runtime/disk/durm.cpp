#include "game/runtime/disk/durm.h"

#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include <cstring>

namespace {

s16 NoDrive(void) {
    return 0;
}
s32 CannotQueue(OSMesgQueue*, s32) {
    return 1;
}
s32 CannotQueueTransfer(s32, void*, s32, s32, OSMesgQueue*, s32) {
    return 1;
}

OSMesg sReplyBuf[1];

bool DrivePresent() {
    return gDurmBootStorage.getDiskStatus != nullptr && gDurmBootStorage.getDiskStatus() != 0;
}

s32 Packed() {
    return static_cast<s32>((static_cast<u32>(gDurmBootState.state) << 16) |
                            (static_cast<u32>(gDurmBootState.errorClass) << 8) | gDurmBootState.detail);
}

void Set(u16 state, u16 errorClass, u16 detail) {
    gDurmBootState.state = state;
    gDurmBootState.errorClass = errorClass;
    gDurmBootState.detail = detail;
}

bool TakeReply(s32* reply) {
    OSMesg msg{};
    if (port_osRecvMesg(&gDurmBootReplyQueue, &msg, OS_MESG_NOBLOCK) != 0) {
        return false;
    }
    *reply = static_cast<s32>(msg.data32);
    return true;
}

bool IsLetter(u8 c) {
    return c >= 'E' && c <= 'Z';
}

bool IdentifierMatches(const DURMDiskID& id) {
    return id.company[0] == gDurmExpectedCompany[0] && id.company[1] == gDurmExpectedCompany[1] &&
           id.gameName[1] == gDurmExpectedGameCode[0] && id.gameName[2] == gDurmExpectedGameCode[1] &&
           id.gameName[3] == gDurmExpectedGameCode[2] && IsLetter(id.gameName[0]) && id.diskNumber == 1;
}

// The failures that every disk request shares: parking on errors, identifying again when the disk went away.
void OnDiskFailure(s32 reply) {
    switch (reply) {
    case DURM_SENSE_DRIVE_NOT_READY:
        Set(DURM_BOOT_PARK, DURM_BOOT_ERROR_NOT_READY, DURM_SENSE_DRIVE_NOT_READY);
        break;
    case DURM_SENSE_COMMAND_TERMINATED:
        Set(DURM_BOOT_PARK, DURM_BOOT_ERROR_DRIVE, DURM_SENSE_COMMAND_TERMINATED);
        break;
    case DURM_SENSE_EJECTED_ILLEGALLY_RESUME:
        Set(DURM_BOOT_IDENTIFY, DURM_BOOT_ERROR_EJECTED, DURM_SENSE_EJECTED_ILLEGALLY_RESUME);
        break;
    case DURM_SENSE_DRIVE_NOT_PRESENT:
    case DURM_SENSE_MEDIUM_MAY_HAVE_CHANGED:
        gDurmBootState.state = DURM_BOOT_IDENTIFY;
        break;
    default:
        Set(DURM_BOOT_PARK, DURM_BOOT_ERROR_DRIVE, static_cast<u16>(reply));
        break;
    }
}

void OnIdentifierReply(s32 reply) {
    switch (reply) {
    case DURM_SENSE_NO_ERROR:
        switch (Durm_ValidateBootDiskId()) {
        case 2:
            Set(DURM_BOOT_PARK, DURM_BOOT_ERROR_MEMORY, DURM_BOOT_DETAIL_MEMORY);
            break;
        case 1:
            Set(DURM_BOOT_PARK, DURM_BOOT_ERROR_WRONG_DISK, 0);
            break;
        default:
            Set(DURM_BOOT_READ_BLOCK, DURM_BOOT_ERROR_NONE, 0);
            break;
        }
        break;
    case DURM_SENSE_QUEUE_FULL:
        gDurmBootState.state = DURM_BOOT_IDENTIFY;
        break;
    case DURM_SENSE_POWERONRESET_DEVICERESET_OCCURED:
        if (gDurmBootState.resetCount++ >= 31) {
            gDurmBootState.errorClass = DURM_BOOT_ERROR_DRIVE;
        }
        DurmResetClear();
        gDurmBootState.state = DURM_BOOT_IDENTIFY;
        break;
    case DURM_SENSE_MEDIUM_MAY_HAVE_CHANGED:
        // Unlike a read, identification treats a changed medium as a drive error.
        Set(DURM_BOOT_PARK, DURM_BOOT_ERROR_DRIVE, DURM_SENSE_MEDIUM_MAY_HAVE_CHANGED);
        break;
    default:
        OnDiskFailure(reply);
        break;
    }
}

void OnResetReply(s32 reply) {
    switch (reply) {
    case DURM_SENSE_NO_ERROR:
    case DURM_SENSE_DRIVE_NOT_READY:
    case DURM_SENSE_QUEUE_FULL:
        gDurmBootState.state = DURM_BOOT_PARK; // parked again while the class stays visible
        break;
    case DURM_SENSE_COMMAND_TERMINATED:
        Set(DURM_BOOT_WAIT_READY, DURM_BOOT_ERROR_DRIVE, DURM_SENSE_COMMAND_TERMINATED);
        break;
    case DURM_SENSE_DRIVE_NOT_PRESENT:
    case DURM_SENSE_MEDIUM_MAY_HAVE_CHANGED:
        Set(DURM_BOOT_IDENTIFY, DURM_BOOT_ERROR_NONE, 0);
        break;
    default:
        Set(DURM_BOOT_WAIT_READY, DURM_BOOT_ERROR_DRIVE, static_cast<u16>(reply));
        break;
    }
}

void OnBootBlockReply(s32 reply, DurmBootDescriptor* descriptor) {
    if (reply == DURM_SENSE_NO_ERROR) {
        if (Durm_AcceptVorplinDiskDescriptor(descriptor) != 0) {
            gDurmBootState.state = DURM_BOOT_READ_PAYLOAD;
        } else {
            gDurmBootState.errorClass = DURM_BOOT_ERROR_WRONG_DISK;
            gDurmBootState.state = DURM_BOOT_PARK;
        }
    } else if (reply == DURM_SENSE_QUEUE_FULL) {
        gDurmBootState.state = DURM_BOOT_READ_BLOCK;
    } else {
        OnDiskFailure(reply);
    }
}

void OnPayloadReply(s32 reply) {
    if (reply == DURM_SENSE_NO_ERROR) {
        gDurmBootState.state = DURM_BOOT_LOADED;
    } else if (reply == DURM_SENSE_QUEUE_FULL) {
        gDurmBootState.state = DURM_BOOT_READ_PAYLOAD;
    } else {
        OnDiskFailure(reply);
    }
}

void PollReadiness() {
    u8 status = 0;
    const s32 answer = DurmTestUnitReady(&status);
    switch (answer) {
    case DURM_SENSE_NO_ERROR:
    case DURM_STATUS_BUSY:
    case DURM_SENSE_QUEUE_FULL:
        break;
    case DURM_SENSE_DRIVE_NOT_PRESENT:
    case DURM_SENSE_MEDIUM_MAY_HAVE_CHANGED:
        Set(DURM_BOOT_IDENTIFY, DURM_BOOT_ERROR_NONE, 0);
        break;
    default:
        gDurmBootState.errorClass = DURM_BOOT_ERROR_DRIVE;
        gDurmBootState.detail = static_cast<u16>(answer & 0xFFFF);
        break;
    }
}

} // namespace

DurmBootStorage gDurmBootStorage = {NoDrive, CannotQueue, CannotQueue, CannotQueueTransfer};
DurmBootState gDurmBootState = {};
DurmBootDescriptor gDurmAcceptedDescriptor = {};
OSMesgQueue gDurmBootReplyQueue = {};
DURMDiskID gDurmDiskId = {};
u8 gDurmExpectedCompany[2] = {};
u8 gDurmExpectedGameCode[3] = {};
u8* gDurmBootInfoDiskId = durmBootID;
u32* gDurmBootInfoMemSize = &osMemSize;

extern "C" s32 Durm_InitializeBootState(void) {
    const s32 status = gDurmBootStorage.getDiskStatus != nullptr ? gDurmBootStorage.getDiskStatus() : 0;
    gDurmBootState.state = status != 0 ? DURM_BOOT_IDENTIFY : DURM_BOOT_NO_DRIVE;
    gDurmBootState.errorClass = 0;
    gDurmBootState.detail = 0;
    gDurmBootState.resetCount = 0;
    port_osCreateMesgQueue(&gDurmBootReplyQueue, sReplyBuf, 1);
    return status;
}

extern "C" s32 Durm_RunBootStateMachine(DurmBootDescriptor* descriptor) {
    if (!DrivePresent()) {
        return Packed();
    }
    for (;;) {
        s32 reply = 0;
        switch (gDurmBootState.state) {
        case DURM_BOOT_WAIT_READY:
            PollReadiness();
            return Packed();
        case DURM_BOOT_IDENTIFY:
            Durm_QueueDiskIdRead();
            return Packed();
        case DURM_BOOT_IDENTIFY_WAIT:
            if (!TakeReply(&reply)) {
                return Packed();
            }
            OnIdentifierReply(reply);
            break;
        case DURM_BOOT_PARK:
            Durm_QueueDiskReset();
            return Packed();
        case DURM_BOOT_PARK_WAIT:
            if (!TakeReply(&reply)) {
                return Packed();
            }
            OnResetReply(reply);
            break;
        case DURM_BOOT_READ_BLOCK:
            Durm_QueueBootBlockRead(descriptor);
            return Packed();
        case DURM_BOOT_READ_BLOCK_WAIT:
            if (!TakeReply(&reply)) {
                return Packed();
            }
            OnBootBlockReply(reply, descriptor);
            break;
        case DURM_BOOT_READ_PAYLOAD:
            Durm_QueueDiskPayloadRead();
            return Packed();
        case DURM_BOOT_READ_PAYLOAD_WAIT:
            if (!TakeReply(&reply)) {
                return Packed();
            }
            OnPayloadReply(reply);
            break;
        default: // no drive, or the payload is loaded
            return Packed();
        }
    }
}

extern "C" void Durm_AbortPendingBootRequest(void) {
    const u16 state = gDurmBootState.state;
    if (state != DURM_BOOT_IDENTIFY_WAIT && state != DURM_BOOT_PARK_WAIT && state != DURM_BOOT_READ_BLOCK_WAIT &&
        state != DURM_BOOT_READ_PAYLOAD_WAIT) {
        return;
    }
    OSMesg dropped{};
    port_osRecvMesg(&gDurmBootReplyQueue, &dropped, OS_MESG_BLOCK);
    gDurmBootState.state = state == DURM_BOOT_IDENTIFY_WAIT ? DURM_BOOT_IDENTIFY : DURM_BOOT_PARK;
}

extern "C" void Durm_ResetBootStateIfReady(void) {
    if (DrivePresent()) {
        Set(DURM_BOOT_IDENTIFY, DURM_BOOT_ERROR_NONE, 0);
    }
}

extern "C" s32 Durm_IsDrivePresent(void) {
    return DrivePresent() ? 1 : 0;
}

extern "C" s32 Durm_QueueDiskIdRead(void) {
    gDurmBootStorage.queueDiskIdRead(&gDurmBootReplyQueue, 0);
    gDurmBootState.state = DURM_BOOT_IDENTIFY_WAIT;
    return 0;
}

extern "C" s32 Durm_QueueDiskReset(void) {
    gDurmBootStorage.queueDiskReset(&gDurmBootReplyQueue, 0);
    gDurmBootState.state = DURM_BOOT_PARK_WAIT;
    return 0;
}

extern "C" s32 Durm_QueueBootBlockRead(DurmBootDescriptor* descriptor) {
    gDurmBootStorage.queueDiskTransfer(0, descriptor, DURM_BOOT_BLOCK_LBA, 1, &gDurmBootReplyQueue, 0);
    Set(DURM_BOOT_READ_BLOCK_WAIT, DURM_BOOT_ERROR_NONE, 0);
    return 0;
}

extern "C" s32 Durm_QueueDiskPayloadRead(void) {
    gDurmBootStorage.queueDiskTransfer(0, gDurmAcceptedDescriptor.loadAddr, gDurmAcceptedDescriptor.payloadLba,
                                       gDurmAcceptedDescriptor.payloadLbaCount, &gDurmBootReplyQueue, 0);
    Set(DURM_BOOT_READ_PAYLOAD_WAIT, DURM_BOOT_ERROR_NONE, 0);
    return 0;
}

extern "C" s32 Durm_ValidateBootDiskId(void) {
    if (*gDurmBootInfoMemSize < DURM_BOOT_MIN_MEMORY) {
        return 2;
    }
    if (!IdentifierMatches(gDurmDiskId)) {
        return 1;
    }
    std::memcpy(gDurmBootInfoDiskId, &gDurmDiskId, sizeof gDurmDiskId);
    return 0;
}

extern "C" s32 Durm_AcceptVorplinDiskDescriptor(DurmBootDescriptor* descriptor) {
    if (descriptor->magic != DURM_BOOT_MAGIC) {
        return 0;
    }
    gDurmAcceptedDescriptor = *descriptor;
    return 1;
}

extern "C" void Durm_UnusedStub(void) {}

void DurmBoot::Reset() {
    gDurmBootStorage = DurmBootStorage{NoDrive, CannotQueue, CannotQueue, CannotQueueTransfer};
    gDurmBootState = DurmBootState{};
    gDurmAcceptedDescriptor = DurmBootDescriptor{};
    gDurmBootReplyQueue = OSMesgQueue{};
    gDurmDiskId = DURMDiskID{};
    std::memset(gDurmExpectedCompany, 0, sizeof gDurmExpectedCompany);
    std::memset(gDurmExpectedGameCode, 0, sizeof gDurmExpectedGameCode);
    gDurmBootInfoDiskId = durmBootID;
    gDurmBootInfoMemSize = &osMemSize;
    sReplyBuf[0] = OSMesg{};
}
