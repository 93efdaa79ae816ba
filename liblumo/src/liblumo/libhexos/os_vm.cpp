#include "liblumo/libhexos/os_vm.h"

extern "C" uintptr_t osVirtualToPhysical(void* addr) {
    return reinterpret_cast<uintptr_t>(addr);
}

extern "C" void osMapTLB(s32 /*index*/, u32 /*pm*/, void* /*vaddr*/, u32 /*evenpaddr*/, u32 /*oddpaddr*/,
                         s32 /*asid*/) {}
