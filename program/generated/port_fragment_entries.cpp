// Placeholder fragment entry table: the real one is generated from the game's own build and names every
// overlay's ROM start, link window and native entry. This one holds only the closing row.

#include "port/lift/fragment_tables.h"

extern "C" {
const PortFragmentEntry gPortFragmentEntries[1] = {{0u, 0u, nullptr, nullptr}};
const int gPortFragmentEntryCount = 0;
}
