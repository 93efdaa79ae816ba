#ifndef GAME_MEMORY_LOCK_H
#define GAME_MEMORY_LOCK_H

/* The pools' locks: a one-message queue whose message is held while the pool is in use. */

#include "port/os/port_os.h"

static inline void MemoryLock_Take(OSMesgQueue* queue) {
    OSMesg msg = {};
    port_osRecvMesg(queue, &msg, OS_MESG_BLOCK);
}

static inline void MemoryLock_Give(OSMesgQueue* queue) {
    OSMesg msg = {};
    port_osSendMesg(queue, msg, OS_MESG_NOBLOCK);
}

#endif
