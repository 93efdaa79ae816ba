/*
 * Takes a disk from identification through its boot block to a loaded payload, one request at a
 * time. Each request goes out through the gDurmBootStorage table and puts gDurmBoot in a waiting
 * state; a later call of Durm_RunBootStateMachine takes the reply, and a handler for that state
 * chooses what follows. Errors mostly lead to the park state, which keeps resetting the drive
 * until a reply shows that the disk changed or went away. Durm_InitializeBootState has to run
 * first, since it creates the reply queue and picks the starting state.
 */
#include "game/runtime/disk/durm.h"

#include "lumo/utils/StateRecords.h"
#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include <cstring>

namespace {

s16 NoDrive(void) {
    return 0;
}
// Answers 1, meaning nothing was queued, so the table's entries can be called before the storage
// layer fills them.
s32 CannotQueue(OSMesgQueue*, s32) {
    return 1;
}
s32 CannotQueueTransfer(s32, void*, s32, s32, OSMesgQueue*, s32) {
    return 1;
}

bool DrivePresent() {
    return gDurmBootStorage.getDiskStatus != nullptr && gDurmBootStorage.getDiskStatus() != 0;
}

// State goes in the upper half, error class from bit 8 and detail at the bottom. Waiting on a
// reset (5) after a memory error (4, detail 44) gives 0x5042C.
s32 Packed() {
    return static_cast<s32>((static_cast<u32>(gDurmBoot.durmBootState.state) << 16) |
                            (static_cast<u32>(gDurmBoot.durmBootState.errorClass) << 8) |
                            gDurmBoot.durmBootState.detail);
}

// Leaves resetCount alone, so the count of resets survives state changes.
void Set(u16 state, u16 errorClass, u16 detail) {
    gDurmBoot.durmBootState.state = state;
    gDurmBoot.durmBootState.errorClass = errorClass;
    gDurmBoot.durmBootState.detail = detail;
}

// Never waits: with an empty queue it returns false and leaves reply untouched.
bool TakeReply(s32* reply) {
    OSMesg msg{};
    if (port_osRecvMesg(&gDurmBoot.durmBootReplyQueue, &msg, OS_MESG_NOBLOCK) != 0) {
        return false;
    }
    *reply = static_cast<s32>(msg.data32);
    return true;
}

bool IsLetter(u8 c) {
    return c >= 'E' && c <= 'Z';
}

// The three expected characters are compared with positions 1 to 3 of the game name; position 0
// only has to pass IsLetter.
bool IdentifierMatches(const DURMDiskID& id) {
    return id.company[0] == gDurmBoot.durmExpectedCompany[0] && id.company[1] == gDurmBoot.durmExpectedCompany[1] &&
           id.gameName[1] == gDurmBoot.durmExpectedGameCode[0] && id.gameName[2] == gDurmBoot.durmExpectedGameCode[1] &&
           id.gameName[3] == gDurmBoot.durmExpectedGameCode[2] && IsLetter(id.gameName[0]) && id.diskNumber == 1;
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
        // Changes only the state, so the error class and detail already recorded stay visible.
        gDurmBoot.durmBootState.state = DURM_BOOT_IDENTIFY;
        break;
    default:
        Set(DURM_BOOT_PARK, DURM_BOOT_ERROR_DRIVE, static_cast<u16>(reply));
        break;
    }
}

void OnIdentifierReply(s32 reply) {
    switch (reply) {
    case DURM_SENSE_NO_ERROR:
        // A good read still has to pass validation: 2 means too little memory, 1 the wrong disk,
        // and 0 lets the boot block be read.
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
        gDurmBoot.durmBootState.state = DURM_BOOT_IDENTIFY;
        break;
    case DURM_SENSE_POWERONRESET_DEVICERESET_OCCURED:
        // The old count is compared, so the first 31 resets pass quietly and the 32nd marks a
        // drive error. Identification is tried again in either case.
        if (gDurmBoot.durmBootState.resetCount++ >= 31) {
            gDurmBoot.durmBootState.errorClass = DURM_BOOT_ERROR_DRIVE;
        }
        DurmResetClear();
        gDurmBoot.durmBootState.state = DURM_BOOT_IDENTIFY;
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

// Going back to the park state makes the state machine queue another reset within the same call.
// Only an absent drive or a changed medium leads back to identification from here.
void OnResetReply(s32 reply) {
    switch (reply) {
    case DURM_SENSE_NO_ERROR:
    case DURM_SENSE_DRIVE_NOT_READY:
    case DURM_SENSE_QUEUE_FULL:
        gDurmBoot.durmBootState.state = DURM_BOOT_PARK; // parked again while the class stays visible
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
            gDurmBoot.durmBootState.state = DURM_BOOT_READ_PAYLOAD;
        } else {
            // Detail needs no write: queueing the block read already set it to 0.
            gDurmBoot.durmBootState.errorClass = DURM_BOOT_ERROR_WRONG_DISK;
            gDurmBoot.durmBootState.state = DURM_BOOT_PARK;
        }
    } else if (reply == DURM_SENSE_QUEUE_FULL) {
        gDurmBoot.durmBootState.state = DURM_BOOT_READ_BLOCK;
    } else {
        OnDiskFailure(reply);
    }
}

void OnPayloadReply(s32 reply) {
    if (reply == DURM_SENSE_NO_ERROR) {
        // A final state: the state machine has no case for it and just returns the packed word
        // until the state is set anew.
        gDurmBoot.durmBootState.state = DURM_BOOT_LOADED;
    } else if (reply == DURM_SENSE_QUEUE_FULL) {
        gDurmBoot.durmBootState.state = DURM_BOOT_READ_PAYLOAD;
    } else {
        OnDiskFailure(reply);
    }
}

// Asks the drive directly instead of through the reply queue. A busy drive or full queue changes
// nothing, so the next step asks again.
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
        gDurmBoot.durmBootState.errorClass = DURM_BOOT_ERROR_DRIVE;
        gDurmBoot.durmBootState.detail = static_cast<u16>(answer & 0xFFFF);
        break;
    }
}

} // namespace

DurmBootStorage gDurmBootStorage = {NoDrive, CannotQueue, CannotQueue, CannotQueueTransfer};
DurmBootRecord gDurmBoot;
[[maybe_unused]] const bool kDurmBootRegistered = Lumo::StateRecords::Register("disk boot", gDurmBoot);

extern "C" s32 Durm_InitializeBootState(void) {
    const s32 status = gDurmBootStorage.getDiskStatus != nullptr ? gDurmBootStorage.getDiskStatus() : 0;
    gDurmBoot.durmBootState.state = status != 0 ? DURM_BOOT_IDENTIFY : DURM_BOOT_NO_DRIVE;
    gDurmBoot.durmBootState.errorClass = 0;
    gDurmBoot.durmBootState.detail = 0;
    gDurmBoot.durmBootState.resetCount = 0;
    // One slot is enough because the state machine has at most one request outstanding.
    port_osCreateMesgQueue(&gDurmBoot.durmBootReplyQueue, gDurmBoot.replyBuf, 1);
    return status;
}

// Sending a request ends the call, and so does a missing reply. After a reply the loop goes round
// again, so the next request leaves in the same call: a matching identifier takes state 3 to 6,
// queues the block read and returns 0x70000. The descriptor buffer is filled by one call's request
// and checked in a later call, so it must stay valid and be the same one.
extern "C" s32 Durm_RunBootStateMachine(DurmBootDescriptor* descriptor) {
    if (!DrivePresent()) {
        return Packed();
    }
    for (;;) {
        s32 reply = 0;
        switch (gDurmBoot.durmBootState.state) {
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

// Does nothing unless a reply is due.
extern "C" void Durm_AbortPendingBootRequest(void) {
    const u16 state = gDurmBoot.durmBootState.state;
    if (state != DURM_BOOT_IDENTIFY_WAIT && state != DURM_BOOT_PARK_WAIT && state != DURM_BOOT_READ_BLOCK_WAIT &&
        state != DURM_BOOT_READ_PAYLOAD_WAIT) {
        return;
    }
    OSMesg dropped{};
    // Blocks until the reply arrives, so that it cannot be taken later for the answer to a new
    // request. This needs the storage side to be still running.
    port_osRecvMesg(&gDurmBoot.durmBootReplyQueue, &dropped, OS_MESG_BLOCK);
    // An interrupted identification simply starts over; the other requests go through a drive
    // reset first.
    gDurmBoot.durmBootState.state = state == DURM_BOOT_IDENTIFY_WAIT ? DURM_BOOT_IDENTIFY : DURM_BOOT_PARK;
}

// Does not empty the reply queue, so a pending request has to be aborted first or its reply would
// pass for the new identifier's.
extern "C" void Durm_ResetBootStateIfReady(void) {
    if (DrivePresent()) {
        Set(DURM_BOOT_IDENTIFY, DURM_BOOT_ERROR_NONE, 0);
    }
}

extern "C" s32 Durm_IsDrivePresent(void) {
    return DrivePresent() ? 1 : 0;
}

extern "C" s32 Durm_QueueDiskIdRead(void) {
    gDurmBootStorage.queueDiskIdRead(&gDurmBoot.durmBootReplyQueue, 0);
    // Error class and detail are kept, so an ejected-disk error still shows while the next disk is
    // being identified.
    gDurmBoot.durmBootState.state = DURM_BOOT_IDENTIFY_WAIT;
    return 0;
}

extern "C" s32 Durm_QueueDiskReset(void) {
    gDurmBootStorage.queueDiskReset(&gDurmBoot.durmBootReplyQueue, 0);
    gDurmBoot.durmBootState.state = DURM_BOOT_PARK_WAIT;
    return 0;
}

extern "C" s32 Durm_QueueBootBlockRead(DurmBootDescriptor* descriptor) {
    gDurmBootStorage.queueDiskTransfer(0, descriptor, DURM_BOOT_BLOCK_LBA, 1, &gDurmBoot.durmBootReplyQueue, 0);
    // Reaching this point means the disk was accepted, so earlier errors are cleared.
    Set(DURM_BOOT_READ_BLOCK_WAIT, DURM_BOOT_ERROR_NONE, 0);
    return 0;
}

extern "C" s32 Durm_QueueDiskPayloadRead(void) {
    // Uses the accepted copy of the descriptor, not the caller's buffer.
    gDurmBootStorage.queueDiskTransfer(
        0, gDurmBoot.durmAcceptedDescriptor.loadAddr, gDurmBoot.durmAcceptedDescriptor.payloadLba,
        gDurmBoot.durmAcceptedDescriptor.payloadLbaCount, &gDurmBoot.durmBootReplyQueue, 0);
    Set(DURM_BOOT_READ_PAYLOAD_WAIT, DURM_BOOT_ERROR_NONE, 0);
    return 0;
}

extern "C" s32 Durm_ValidateBootDiskId(void) {
    // Memory is checked first, so a shortage is reported even when the disk is also the wrong one.
    // Below 0x800000 bytes (8 MB) the answer is 2.
    if (*gDurmBoot.durmBootInfoMemSize < DURM_BOOT_MIN_MEMORY) {
        return 2;
    }
    if (!IdentifierMatches(gDurmBoot.durmDiskId)) {
        return 1;
    }
    // Only a matching identifier reaches the boot-information area.
    std::memcpy(gDurmBoot.durmBootInfoDiskId, &gDurmBoot.durmDiskId, sizeof gDurmBoot.durmDiskId);
    return 0;
}

// Returns 1 and copies the whole descriptor when the magic fits; otherwise returns 0 and keeps the
// one accepted before.
extern "C" s32 Durm_AcceptVorplinDiskDescriptor(DurmBootDescriptor* descriptor) {
    if (descriptor->magic != DURM_BOOT_MAGIC) {
        return 0;
    }
    gDurmBoot.durmAcceptedDescriptor = *descriptor;
    return 1;
}

extern "C" void Durm_UnusedStub(void) {}

void DurmBoot::Reset() {
    // The table is not part of the record and is put back separately; no drive is reported until
    // the storage layer fills it again.
    gDurmBootStorage = DurmBootStorage{NoDrive, CannotQueue, CannotQueue, CannotQueueTransfer};
    Lumo::StateRecords::Reset(gDurmBoot);
}
