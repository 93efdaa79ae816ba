#ifndef PORT_MEMMAP_GFX_TYPES_H
#define PORT_MEMMAP_GFX_TYPES_H

/* One native display-list command as the interpreter runs it: two pointer-sized words, the opcode in bits 24-31
 * of w0. */

#include <stdint.h>

typedef struct {
    uintptr_t w0;
    uintptr_t w1;
} Gfx;

#endif
