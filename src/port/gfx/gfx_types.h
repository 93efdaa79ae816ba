#ifndef PORT_MEMMAP_GFX_TYPES_H
#define PORT_MEMMAP_GFX_TYPES_H

/* The records that native display lists point at, in host byte order: one command as the interpreter runs it (two
 * pointer-sized words, the opcode in bits 24-31 of w0), a vertex and a viewport. */

#include <stdint.h>

typedef struct {
    uintptr_t w0;
    uintptr_t w1;
} Gfx;

/* A vertex with a colour (Vtx_t) or with a normal and alpha in its place (Vtx_tn). */
typedef struct {
    int16_t ob[3];
    uint16_t flag;
    int16_t tc[2];
    uint8_t cn[4];
} Vtx_t;

typedef struct {
    int16_t ob[3];
    uint16_t flag;
    int16_t tc[2];
    int8_t n[3];
    uint8_t a;
} Vtx_tn;

typedef union {
    Vtx_t v;
    Vtx_tn n;
    long long force_structure_alignment[2];
} Vtx;

/* Scale and translation of the viewport, in quarter pixels (x, y, z, unused). */
typedef struct {
    int16_t vscale[4];
    int16_t vtrans[4];
} Vp_t;

typedef union {
    Vp_t vp;
    long long force_structure_alignment[2];
} Vp;

#endif
