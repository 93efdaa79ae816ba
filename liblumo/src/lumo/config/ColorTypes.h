#ifndef LUMO_CONFIG_COLORTYPES_H
#define LUMO_CONFIG_COLORTYPES_H

/* Colour values of console variables. Plain C records, so that game code written in C can include this too. */

#include <stdint.h>

typedef struct Color_RGBA8 {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
} Color_RGBA8;

typedef struct Color_RGB8 {
    uint8_t r;
    uint8_t g;
    uint8_t b;
} Color_RGB8;

#endif
