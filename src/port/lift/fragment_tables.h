#pragma once

/* The table formats of the fragment runtime: natively compiled overlays keyed by their ROM start, and the data
 * and bss sections each group of them keeps, restored at every load. Generated with the lifting tables
 * (program/generated/port_fragment_entries.cpp, frag_sections.cpp) and handed to the fragment runtime at
 * composition (Port::Fragments::SetTables). */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    unsigned int romStart;  /* the key */
    unsigned int textStart; /* console address it is linked at (a 1 MiB slot window) */
    void* entry;            /* native entry, or null for a fragment without code */
    const char* name;       /* "fragment000"...; null closes the table. Row k belongs to lift image k + 1 */
} PortFragmentEntry;

typedef struct {
    const char* name; /* "__fd00", "__fb00", ... */
    uint8_t* start;   /* the linker's __start_ symbol; null when the group has no such section */
    uint8_t* stop;
} PortSectBounds;

typedef struct {
    void* entry;
    const char* data; /* its data section's name */
    const char* bss;  /* its bss section's name */
    uint8_t* image;   /* start-up copy of the data section, taken before the program's entry */
    unsigned long size;
} PortFragSect;

extern const PortFragmentEntry gPortFragmentEntries[];
extern const int gPortFragmentEntryCount;
extern const PortSectBounds gPortSectBounds[];
extern const int gPortSectBoundCount;
extern PortFragSect gPortFragSects[];
extern const int gPortFragSectCount;

#ifdef __cplusplus
}
#endif
