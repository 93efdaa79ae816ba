#pragma once

/* Data lifting: the ROM's data images become host structures (scalars in host order, console pointers widened
 * to host pointers), and console addresses of lifted data and game functions resolve to host pointers. The
 * resolver and the queries run on console threads one at a time, or on the main thread while the submitting
 * console thread waits. */

#include "port/lift/frist_lift_tables.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

uintptr_t FLift_Resolve(uint32_t addr);
int FLift_IsRaw(const void* host);
int FLift_ScalarSize(const void* host);
int FLift_IsLifted(const void* host);
uint32_t FLift_QZXAddr(const void* host);
void* FLift_FindFunc(uint32_t addr);
void* FLift_ResolveCode(uint32_t addr);
int FLift_ImageOfAddr(uint32_t addr);
const uint8_t* FLift_ImageData(uint32_t addr, uint32_t len);
void FLift_LoadImage(int image);
void FLift_AuditAll(void);

#ifdef __cplusplus
}

#include <string_view>

namespace Port::Lift {

// A set of tables: the program's are generated from the game's build, tests make small ones of their own.
struct Tables {
    const FLiftImage* images;
    uint32_t imageCount;
    const FLiftSym* syms;
    uint32_t symCount;
    const FLiftType* types;
    uint32_t typeCount;
    const FLiftOp* ops;
    uint32_t opCount;
    const FLiftFunc* funcs;
    uint32_t funcCount;
    const FLiftPart* parts;
    uint32_t partCount;
    const uint32_t* bounds;
    uint32_t boundCount;
    int32_t gfxType;
};

// Resolves with a known pointee type (-1 for none), as lifted pointer fields do.
uintptr_t ResolveAs(uint32_t addr, int32_t pointeeType);
uint32_t PointerTails();
// Bytes from a host address to the end of the lifted storage that holds it, or 0.
size_t HostExtent(const void* host);
size_t UnnamedBlockCount();
// The index of the data image of that name, or -1.
int ImageNamed(std::string_view name);

// Uses these tables from now on and forgets every lifted image, unnamed block and counter. The generated tables
// sit above the game, so the program's composition sets them; null means none: nothing is lifted and every console
// address resolves to itself.
void SetTables(const Tables* tables);
// No tables and nothing lifted, as at program start.
void Reset();

} // namespace Port::Lift
#endif
