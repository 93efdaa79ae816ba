#ifndef LIBHEXOS_OS_VM_H
#define LIBHEXOS_OS_VM_H

/* Virtual-memory calls. Game buffers are plain host memory: an address is its own physical address and
 * there is no TLB to map. */

#include "liblumo/libhexos/hexos_types.h"

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uintptr_t osVirtualToPhysical(void* addr);
void osMapTLB(s32 index, u32 pm, void* vaddr, u32 evenpaddr, u32 oddpaddr, s32 asid);

#ifdef __cplusplus
}
#endif

#endif
