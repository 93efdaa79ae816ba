#pragma once

/* The table formats of the data lifting. A build step derives the tables from the game's symbols, types and ROM
 * layout and writes them to program/generated/frist_lift_data.cpp, which is linked above the game; the program's
 * composition hands them to the lifting (Port::Lift::SetTables), which loops over the counts. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum FLiftOpKind {
    FLIFT_SCALAR = 0,
    FLIFT_PTR = 1,
    FLIFT_FNPTR = 2,
    FLIFT_MAYBEPTR = 3,
    FLIFT_REC = 4,
    FLIFT_BITS = 5,
    FLIFT_RAW = 6
};

/* One data image: 0 is the resident program image, k + 1 the overlay of fragment entry k. */
typedef struct {
    const char* name;
    uint32_t vram; /* console address of the image's first byte */
    uint32_t rom;  /* ROM offset of the image */
} FLiftImage;

/* A named data symbol with generated, zero-filled host storage of hostSize x count bytes. Sorted by addr. */
typedef struct {
    uint32_t addr;
    uint32_t qzxExt; /* console bytes */
    uint32_t count;  /* elements */
    int32_t type;
    int32_t image;
    int32_t bss;  /* no initial data: only cleared */
    uint32_t rom; /* offset within the image's bytes */
    void* host;
} FLiftSym;

typedef struct {
    uint32_t qzxSize;
    uint32_t hostSize;
    uint32_t opStart;
    uint32_t opCount;
} FLiftType;

typedef struct {
    int32_t kind;
    int32_t qzxOff;
    int32_t hostOff;
    int32_t size;
    int32_t count;
    int32_t qzxStride;
    int32_t hostStride;
    int32_t sub; /* pointee type of a pointer (-1 unknown) or the record type */
    int32_t qzxBit;
    int32_t hostBit;
    int32_t width;
    int32_t isSigned;
} FLiftOp;

/* A game function's console address and native function. Sorted by addr. */
typedef struct {
    uint32_t addr;
    void* fn;
} FLiftFunc;

/* A console range holding liftable data; unnamed blocks are lifted only inside parts. */
typedef struct {
    uint32_t vram;
    uint32_t size;
    uint32_t rom; /* offset within the image's bytes */
    int32_t image;
} FLiftPart;

extern const FLiftImage gFLiftImages[];
extern const uint32_t gFLiftImageCount;
extern const FLiftSym gFLiftSyms[];
extern const uint32_t gFLiftSymCount;
extern const FLiftType gFLiftTypes[];
extern const uint32_t gFLiftTypeCount;
extern const FLiftOp gFLiftOps[];
extern const uint32_t gFLiftOpCount;
extern const FLiftFunc gFLiftFuncs[];
extern const uint32_t gFLiftFuncCount;
extern const FLiftPart gFLiftParts[];
extern const uint32_t gFLiftPartCount;
/* Every known object start (symbols, functions, labels), ascending. */
extern const uint32_t gFLiftBounds[];
extern const uint32_t gFLiftBoundCount;
/* The type index of the console display-list command. */
extern const int32_t gFLiftGfxType;

#ifdef __cplusplus
}
#endif
