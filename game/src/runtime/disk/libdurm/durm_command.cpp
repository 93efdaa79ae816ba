/*
 * Checks and submits the requests of game code. The public calls fill a command block and pass it
 * to durmCommand, which queues its address for the manager; a return of 0 therefore means
 * submitted, not done, and the outcome arrives in the block's status and sense and on the reply
 * queue. The single token in accessQue serves as a lock around queueing, and DurmReset keeps it
 * for good. Blocks and the buffers they point to must stay valid until the command finishes.
 * DurmTestUnitReady and DurmResetClear instead wait for their result.
 */
#include "game/runtime/disk/libdurm/durm_internal.h"

#include "port/os/port_os.h"
#include "port/os/sdk/sdk_surface.h"

#include <cstring>
#include <initializer_list>

namespace {

void Reply(DURMCmdHeader* header, u8 sense) {
    if ((header->control & DURM_CONTROL_POST) != 0 && header->post != nullptr) {
        // Does not block, so a full reply queue loses the message rather than stopping the sender.
        port_osSendMesg(header->post, Port::WordMesg(sense), OS_MESG_NOBLOCK);
    }
}

void FailCommand(DURMCmdHeader* header, u8 sense) {
    // Status and sense are stored before the reply goes out, so whoever receives it finds the
    // block finished.
    header->status = DURM_STATUS_CHECK_CONDITION;
    header->sense = sense;
    Reply(header, sense);
}

// Fills the header of a public request; a reply queue adds the post bit to the given control bits.
void Prepare(DURMCmdHeader* header, u8 command, u8 control, OSMesgQueue* mq) {
    header->command = command;
    header->reserve1 = 0;
    header->control = control;
    header->reserve3 = 0;
    // Without a queue, post keeps its old value and only the missing control bit prevents a reply.
    if (mq != nullptr) {
        header->control |= DURM_CONTROL_POST;
        header->post = mq;
    }
}

// Static because the queue holds only an address, and DurmReset returns without waiting for the
// manager.
DURMCmd sResetBlock;      // the manager's cue to reset the drive (code 0)
DURMCmd sResetClearBlock; // the internal reset-clear command (code 15)

} // namespace

extern "C" void durmClrQueue(void) {
    OSMesg msg{};
    // Both callers hold the access token, so durmCommand can add nothing while the queue is
    // drained. Each waiting block is finished with sense 34.
    while (port_osRecvMesg(gDurmLibrary.commandQue, &msg, OS_MESG_NOBLOCK) == 0) {
        auto* header = static_cast<DURMCmdHeader*>(msg.ptr);
        FailCommand(header, DURM_SENSE_COMMAND_TERMINATED);
    }
}

extern "C" void durmCommand(void* cmdBlock) {
    auto* header = static_cast<DURMCmdHeader*>(cmdBlock);
    OSMesg token{};
    port_osRecvMesg(&gDurmLibrary.accessQue, &token, OS_MESG_BLOCK);
    // Must be set before the block is queued: the manager may finish it at once, and a later write
    // would overwrite its result.
    header->status = DURM_STATUS_BUSY;
    const u8 code = header->command;
    // Handled here in the caller's thread, since a queued request would have to wait behind the
    // very commands it should remove.
    if (code == DURM_COMMAND_CLEAR_QUEUE) {
        durmClrQueue();
        header->status = DURM_STATUS_GOOD;
        Reply(header, DURM_SENSE_NO_ERROR);
    } else if (code == 0 || code > DURM_COMMAND_SET_TIMER) {
        FailCommand(header, DURM_SENSE_INVALID_COMMAND);
    } else {
        if (code == DURM_COMMAND_READ || code == DURM_COMMAND_WRITE) {
            static_cast<DURMCmd*>(cmdBlock)->data.readwrite.rw_bytes = 0;
        }
        OSMesg msg{};
        msg.ptr = cmdBlock;
        // Blocking on a full queue while holding the token would lock out all other callers, so
        // the command fails with sense 35 instead.
        if (port_osSendMesg(gDurmLibrary.commandQue, msg, OS_MESG_NOBLOCK) != 0) {
            FailCommand(header, DURM_SENSE_QUEUE_FULL);
        }
    }
    port_osSendMesg(&gDurmLibrary.accessQue, token, OS_MESG_NOBLOCK);
}

extern "C" s32 DurmReadWrite(DURMCmd* cmdBlock, s32 direction, u32 LBA, void* vAddr, u32 nLBAs, OSMesgQueue* mq) {
    if (gDurmLibrary.durmActive == 0) {
        return -1;
    }
    // Any direction other than 0 writes. The LBA is a user LBA; range checks and the offset of 24
    // are left to the read and write handlers.
    Prepare(&cmdBlock->header, direction == 0 ? DURM_COMMAND_READ : DURM_COMMAND_WRITE, 0, mq);
    cmdBlock->header.post = mq; // stored even without a queue
    cmdBlock->data.readwrite.lba = LBA;
    cmdBlock->data.readwrite.xfer_blks = nLBAs;
    cmdBlock->data.readwrite.buff_ptr = vAddr;
    durmCommand(cmdBlock);
    return 0;
}

extern "C" s32 DurmReadDiskID(DURMCmd* cmdBlock, DURMDiskID* vaddr, OSMesgQueue* mq) {
    if (gDurmLibrary.durmActive == 0) {
        return -1;
    }
    Prepare(&cmdBlock->header, DURM_COMMAND_READ_DISK_ID, 0, mq);
    // The handler copies a full 32-byte identifier to this address.
    cmdBlock->data.readdiskid.buffer_pointer = vaddr;
    durmCommand(cmdBlock);
    return 0;
}

extern "C" s32 DurmReadRTC(DURMCmd* cmdBlock, OSMesgQueue* mq) {
    if (gDurmLibrary.durmActive == 0) {
        return -1;
    }
    // The clock value is delivered in the block's data.time field.
    Prepare(&cmdBlock->header, DURM_COMMAND_READ_TIMER, 0, mq);
    durmCommand(cmdBlock);
    return 0;
}

extern "C" s32 durmVerifyRTC(u8 yearhi, u8 yearlo) {
    // Two decimal digits each: a high digit of at most 9, and a low digit whose bits 1-3 are at most 8.
    for (const u8 byte : {yearhi, yearlo}) {
        // Masking bit 0 makes 8 and 9 both give 8, so they pass, while 10 (0x0A) and up fail.
        if ((byte >> 4) > 9 || (byte & 0x0E) > 8) {
            return 1;
        }
    }
    // 0x19 and 0x96 give 19 * 100 + 96 = 1996, the first year accepted.
    const int year = DurmLibrary::FromBcd(yearhi) * 100 + DurmLibrary::FromBcd(yearlo);
    return year < 1996 || year > 2095 ? 1 : 0;
}

extern "C" s32 DurmSetRTC(DURMCmd* cmdBlock, DURMDiskTime* RTCdata, OSMesgQueue* mq) {
    if (gDurmLibrary.durmActive == 0) {
        return -1;
    }
    // Only the year is checked here. A bad one is reported through mq alone: the block stays
    // untouched and the call still returns 0.
    if (durmVerifyRTC(RTCdata->yearhi, RTCdata->yearlo) != 0) {
        if (mq != nullptr) {
            port_osSendMesg(mq, Port::WordMesg(DURM_SENSE_ILLEGAL_TIMER_VALUE), OS_MESG_BLOCK);
        }
        return 0;
    }
    Prepare(&cmdBlock->header, DURM_COMMAND_SET_TIMER, 0, mq);
    // The block gets its own copy, so RTCdata is no longer needed after the call.
    std::memcpy(&cmdBlock->data.time, RTCdata, sizeof(DURMDiskTime));
    durmCommand(cmdBlock);
    return 0;
}

extern "C" s32 DurmSeek(DURMCmd* cmdBlock, u32 lba, OSMesgQueue* mq) {
    if (gDurmLibrary.durmActive == 0) {
        return -1;
    }
    Prepare(&cmdBlock->header, DURM_COMMAND_SEEK, 0, mq);
    cmdBlock->data.seek.lba = lba;
    durmCommand(cmdBlock);
    return 0;
}

extern "C" s32 DurmSpdlMotor(DURMCmd* cmdBlock, u8 mode, OSMesgQueue* mq) {
    if (gDurmLibrary.durmActive == 0) {
        return -1;
    }
    // Read before Prepare overwrites the field. durmStartStopHandler decodes these bits: 1 starts,
    // 2 is standby, and neither means sleep, with 4 passed on as its brake option.
    u8 control = cmdBlock->header.control; // other modes keep the block's control bits
    switch (mode) {
    case DURM_MOTOR_ACTIVE:
        control = 0x01;
        break;
    case DURM_MOTOR_STANDBY:
        control = 0x02;
        break;
    case DURM_MOTOR_SLEEP:
        control = 0x00;
        break;
    case DURM_MOTOR_BRAKE:
        control = 0x04;
        break;
    default:
        break;
    }
    Prepare(&cmdBlock->header, DURM_COMMAND_START_STOP, control, mq);
    durmCommand(cmdBlock);
    return 0;
}

extern "C" s32 durmInquiry(DURMCmdInquiry* cmdBlock, OSMesgQueue* mq) {
    if (gDurmLibrary.durmActive == 0) {
        return -1;
    }
    Prepare(&cmdBlock->header, DURM_COMMAND_INQUIRY, 0, mq);
    durmCommand(cmdBlock);
    return 0;
}

extern "C" s32 DurmTestUnitReady(u8* status) {
    if (gDurmLibrary.durmActive == 0) {
        return -1;
    }
    const u32 bus = *static_cast<volatile u32*>(port_hw_reg(DURM_PI_STATUS_REG));
    // While the bus is transferring, nothing is queued, and *status is not written.
    if ((bus & DURM_PI_STATUS_DMA_BUSY) != 0) {
        return DURM_STATUS_BUSY;
    }
    // The block lives on this stack and has no reply queue, so the function may not return before
    // its status leaves BUSY. If durmCommand refuses it, the loop ends at once.
    DURMCmdTestUnitReady block{};
    block.header.command = DURM_COMMAND_TEST_UNIT_READY;
    durmCommand(&block);
    // The manager finishes the block; other threads run while this one yields.
    while (*static_cast<volatile u8*>(&block.header.status) == DURM_STATUS_BUSY) {
        osYieldThread();
    }
    *status = block.test;
    return block.header.sense;
}

extern "C" s32 DurmByteToLBA(s32 startlba, u32 nbytes, s32* lba) {
    if (gDurmLibrary.durmActive == 0) {
        return -1;
    }
    // User LBA 4291 is absolute 4315, the last on the disk. On any error *lba keeps its old value.
    if (startlba < 0 || startlba > DURM_LAST_USER_LBA) {
        return DURM_SENSE_LBA_OUT_OF_RANGE;
    }
    u32 count = 0;
    const u8 sense = durmByteToLbaCount(static_cast<u32>(startlba) + DURM_SYSTEM_LBAS, nbytes, &count);
    if (sense == 0) {
        *lba = static_cast<s32>(count);
    }
    return sense;
}

extern "C" s32 DurmLBAToByte(s32 startlba, u32 nlbas, s32* bytes) {
    if (gDurmLibrary.durmActive == 0) {
        return -1;
    }
    if (startlba < 0 || startlba > DURM_LAST_USER_LBA) {
        return DURM_SENSE_LBA_OUT_OF_RANGE;
    }
    u32 total = 0;
    const u8 sense = durmLbaToByteCount(static_cast<u32>(startlba) + DURM_SYSTEM_LBAS, nlbas, &total);
    if (sense == 0) {
        *bytes = static_cast<s32>(total);
    }
    return sense;
}

extern "C" s32 DurmReset(void) {
    // Without a manager nobody would ever hand out the access token: refuse instead of waiting forever.
    if (gDurmLibrary.durmActive == 0) {
        return -1;
    }
    OSMesg token{};
    port_osRecvMesg(&gDurmLibrary.accessQue, &token, OS_MESG_BLOCK);
    durmClrQueue();
    OSMesg pending{};
    // Takes out a waiting interrupt message first, because eventQue has storage for one message
    // and the reset request needs that place.
    port_osRecvMesg(&gDurmLibrary.eventQue, &pending, OS_MESG_NOBLOCK);
    port_osSendMesg(&gDurmLibrary.eventQue, Port::WordMesg(DURM_MSG_RESET), OS_MESG_NOBLOCK);
    // A zeroed block carries code 0, which durmCommand refuses from callers, so the manager can
    // tell it from a request. The event message above reaches a command waiting for its interrupt;
    // this one reaches the command queue.
    std::memset(&sResetBlock, 0, sizeof sResetBlock);
    OSMesg msg{};
    msg.ptr = &sResetBlock;
    port_osSendMesg(gDurmLibrary.commandQue, msg, OS_MESG_NOBLOCK);
    // The token is kept: no command may be queued on the way to the console reset.
    return 0;
}

extern "C" s32 DurmResetClear(void) {
    if (gDurmLibrary.durmActive == 0) {
        return -1;
    }
    std::memset(&sResetClearBlock, 0, sizeof sResetClearBlock);
    sResetClearBlock.header.command = DURM_COMMAND_CLEAR_RESET;
    sResetClearBlock.header.control = DURM_CONTROL_POST;
    sResetClearBlock.header.post = &gDurmLibrary.postQue;
    // durmCommand refuses code 15 from callers, so it is queued here directly, under the token.
    OSMesg token{};
    port_osRecvMesg(&gDurmLibrary.accessQue, &token, OS_MESG_BLOCK);
    sResetClearBlock.header.status = DURM_STATUS_BUSY;
    OSMesg msg{};
    msg.ptr = &sResetClearBlock;
    if (port_osSendMesg(gDurmLibrary.commandQue, msg, OS_MESG_NOBLOCK) != 0) {
        // This also posts to postQue, so the blocking receive below gets its answer even when the
        // command was not queued.
        FailCommand(&sResetClearBlock.header, DURM_SENSE_QUEUE_FULL);
    }
    // Given back before the wait, so other threads can submit commands meanwhile.
    port_osSendMesg(&gDurmLibrary.accessQue, token, OS_MESG_NOBLOCK);
    OSMesg reply{};
    port_osRecvMesg(&gDurmLibrary.postQue, &reply, OS_MESG_BLOCK);
    return static_cast<s32>(reply.data32);
}
