#ifndef GAME_PORT_FRAGMENTS_H
#define GAME_PORT_FRAGMENTS_H

/* The fragment runtime: overlays are compiled natively, so a load finds the native entry by ROM start, lifts the
 * overlay's data image again and puts its static data sections back to their start-up state. Loads run on
 * console threads one at a time. */

#include "liblumo/libhexos/os_types.h"
#include "port/lift/fragment_tables.h"

#ifdef __cplusplus
extern "C" {
#endif

#define PORT_FRAGMENT_SLOTS 240
#define PORT_FRAGMENT_PAIRS 256

void* Port_FragmentEntry(u8* romStart);
void Port_FragmentLoaded(u32 slot, u8* romStart);
void Port_FragmentRemember(u8* romStart, void* block);
void Port_FragmentFree(u8* romStart);
u32 Port_SlotRom(u32 slot);
s32 Port_SlotIsDataBlob(u32 slot);
void Port_FragmentResetData(void* entry);
void PortFragSnapshot(void);

#ifdef __cplusplus
}

namespace Port::Fragments {

struct Tables {
    const PortFragmentEntry* entries; /* closed by a row whose name is null */
    const PortSectBounds* bounds;
    int boundCount;
    PortFragSect* sects;
    int sectCount;
};

// Uses these tables (null: none), forgets slot and pair records and takes the start-up copies of their sections.
// The generated tables sit above the game: the program's composition sets them before any game code runs, while
// every section still holds its initial contents. Tests set small tables of their own.
void SetTables(const Tables* tables);
// No tables and no records, as at program start.
void Reset();

} // namespace Port::Fragments
#endif

#endif
