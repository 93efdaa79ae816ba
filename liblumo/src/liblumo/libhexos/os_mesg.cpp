#include "liblumo/libhexos/os_mesg.h"

// Run state under its SDK name, which the port's message layer shares: checked with the port's console-thread record
// and cleared by its reset and by LibHexos::Reset.
__OSEventState __osEventStateTab[OS_NUM_EVENTS];

extern "C" void osCreateMesgQueue(OSMesgQueue* mq, OSMesg* msg, s32 count) {
    mq->validCount = 0;
    mq->first = 0;
    mq->msgCount = count;
    mq->msg = msg;
}

extern "C" s32 osSendMesg(OSMesgQueue* mq, OSMesg msg, s32 /*flag*/) {
    if (mq->validCount >= mq->msgCount) {
        return -1;
    }
    mq->msg[(mq->first + mq->validCount) % mq->msgCount] = msg;
    mq->validCount++;
    return 0;
}

extern "C" s32 osJamMesg(OSMesgQueue* mq, OSMesg msg, s32 /*flag*/) {
    if (mq->validCount >= mq->msgCount) {
        return -1;
    }
    mq->first = (mq->first + mq->msgCount - 1) % mq->msgCount;
    mq->msg[mq->first] = msg;
    mq->validCount++;
    return 0;
}

extern "C" s32 osRecvMesg(OSMesgQueue* mq, OSMesg* msg, s32 /*flag*/) {
    if (mq->validCount == 0) {
        return -1;
    }
    if (msg != nullptr) {
        *msg = mq->msg[mq->first];
    }
    mq->first = (mq->first + 1) % mq->msgCount;
    mq->validCount--;
    return 0;
}

extern "C" void osSetEventMesg(OSEvent event, OSMesgQueue* mq, OSMesg msg) {
    if (event >= OS_NUM_EVENTS) {
        return;
    }
    __osEventStateTab[event].queue = mq;
    __osEventStateTab[event].msg = msg;
}
