/*
 * Maps a fragment's ROM start to its table row, and puts the fragment's data and bss sections back
 * to their initial contents whenever it is reported loaded. The data contents are copied once
 * during static initialisation; Port_FragmentLoaded then notes the ROM start for the slot, loads
 * the lift image and resets the sections from that copy. A separate set of pairs ties ROM starts
 * to pool blocks, so that a block can be freed by ROM start alone. Lookups go through one table
 * pointer, which tests can swap.
 */
#include "port_fragments.h"

#include "lumo/utils/Env.h"
#include "memory_main.h"
#include "port/lift/frist_lift.h"
#include "port/os/port_os.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Port::Fragments {
namespace {

const Tables kGenerated{gPortFragmentEntries, gPortSectBounds, gPortSectBoundCount, gPortFragSects, gPortFragSectCount};
const Tables* sTables = &kGenerated;

constinit Lumo::EnvSwitch sTraceFragments("PORT_TRACE_FRAGMENTS");
constinit Lumo::EnvSwitch sNoReset("PORT_NO_FRAG_RESET");
constinit Lumo::EnvSwitch sResetSkip("PORT_FRAG_RESET_SKIP");
constinit Lumo::EnvSwitch sTraceReset("PORT_TRACE_FRAG_RESET");

// The key last reported for each slot; 0 means the slot has had no load.
unsigned int sPortSlotRom[PORT_FRAGMENT_SLOTS] = {};
// Index i pairs this key with sPortFragmentBlock[i]. A null block marks the pair as free, whatever
// key is still beside it.
unsigned int sPortFragmentRom[PORT_FRAGMENT_PAIRS] = {};
void* sPortFragmentBlock[PORT_FRAGMENT_PAIRS] = {};
// Heap copies behind each section row's image pointer; the rows only point into these.
std::vector<std::unique_ptr<uint8_t[]>> sCopies;

unsigned int Key(const u8* romStart) {
    return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(romStart));
}

// The entry table must end with a row whose name is null, since nothing else stops the walk.
int RowOf(unsigned int romStart) {
    for (int k = 0; sTables->entries[k].name != nullptr; k++) {
        if (sTables->entries[k].romStart == romStart) {
            return k;
        }
    }
    return -1;
}

// Empty or reversed ranges are passed over, so a returned section has a start and a size above 0,
// and callers may subtract without checking.
const PortSectBounds* Section(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < sTables->boundCount; i++) {
        const PortSectBounds& b = sTables->bounds[i];
        if (b.name != nullptr && std::strcmp(b.name, name) == 0 && b.start != nullptr && b.start < b.stop) {
            return &b;
        }
    }
    return nullptr;
}

PortFragSect* SectOf(void* entry) {
    for (int i = 0; i < sTables->sectCount; i++) {
        if (sTables->sects[i].entry == entry) {
            return &sTables->sects[i];
        }
    }
    return nullptr;
}

void Snapshot() {
    for (int i = 0; i < sTables->sectCount; i++) {
        PortFragSect& row = sTables->sects[i];
        const PortSectBounds* data = Section(row.data);
        if (data == nullptr) {
            continue;
        }
        const auto size = static_cast<unsigned long>(data->stop - data->start);
        sCopies.push_back(std::make_unique<uint8_t[]>(size));
        std::memcpy(sCopies.back().get(), data->start, size);
        // The pointer stays good when sCopies grows: the vector moves its unique_ptrs, not the
        // heap blocks. A later snapshot adds copies and keeps the old ones, so rows of a table
        // swapped out earlier still point at live memory.
        row.image = sCopies.back().get();
        row.size = size;
    }
}

// Taken before the program's entry, while every section still holds its initial contents.
struct SnapshotAtStart {
    // Must stay below sTables and sCopies: objects in one file are initialised in order of
    // definition, and the snapshot reads the first and fills the second.
    SnapshotAtStart() { PortFragSnapshot(); }
} sSnapshotAtStart;

} // namespace

// Null goes back to the generated tables. The snapshot comes after the switch because it walks the
// current tables, and it takes the sections as they stand at this call.
void SetTablesForTesting(const Tables* tables) {
    sTables = tables != nullptr ? tables : &kGenerated;
    std::memset(sPortSlotRom, 0, sizeof sPortSlotRom);
    std::memset(sPortFragmentRom, 0, sizeof sPortFragmentRom);
    std::memset(sPortFragmentBlock, 0, sizeof sPortFragmentBlock);
    PortFragSnapshot();
}

} // namespace Port::Fragments

using namespace Port::Fragments;

extern "C" {

void* Port_FragmentEntry(u8* romStart) {
    const int row = RowOf(Key(romStart));
    return row >= 0 ? sTables->entries[row].entry : nullptr;
}

void Port_FragmentLoaded(u32 slot, u8* romStart) {
    const int row = RowOf(Key(romStart));
    if (sTraceFragments.IsSet()) {
        std::fprintf(stderr, "[fragment] slot %u: %s @frame %llu\n", slot, row >= 0 ? sTables->entries[row].name : "?",
                     static_cast<unsigned long long>(Port_ViTick()));
    }
    if (slot < PORT_FRAGMENT_SLOTS) {
        // Recorded even when the ROM start has no row: Port_SlotIsDataBlob recognises a data blob
        // by exactly that.
        sPortSlotRom[slot] = Key(romStart);
    }
    if (row >= 0) {
        // Image numbers start at 1, so row 0 loads image 1. The reset comes second and therefore
        // has the last word on the sections.
        FLift_LoadImage(row + 1);
        Port_FragmentResetData(sTables->entries[row].entry);
    }
}

void Port_FragmentRemember(u8* romStart, void* block) {
    const unsigned int key = Key(romStart);
    for (int i = 0; i < PORT_FRAGMENT_PAIRS; i++) {
        // The first pair that is free or already has this key is used. If other keys hold all
        // pairs, the call records nothing.
        if (sPortFragmentBlock[i] == nullptr || sPortFragmentRom[i] == key) {
            sPortFragmentRom[i] = key;
            sPortFragmentBlock[i] = block;
            return;
        }
    }
}

void Port_FragmentFree(u8* romStart) {
    const unsigned int key = Key(romStart);
    for (int i = 0; i < PORT_FRAGMENT_PAIRS; i++) {
        // The key outlives the free, so the block has to be tested too; otherwise a second call
        // would hand null to the pool.
        if (sPortFragmentBlock[i] != nullptr && sPortFragmentRom[i] == key) {
            MainPool_TryFree(sPortFragmentBlock[i]);
            sPortFragmentBlock[i] = nullptr;
            return;
        }
    }
}

u32 Port_SlotRom(u32 slot) {
    return slot < PORT_FRAGMENT_SLOTS ? sPortSlotRom[slot] : 0;
}

s32 Port_SlotIsDataBlob(u32 slot) {
    if (slot >= PORT_FRAGMENT_SLOTS || sPortSlotRom[slot] == 0) {
        return 0;
    }
    return RowOf(sPortSlotRom[slot]) < 0 ? 1 : 0;
}

void Port_FragmentResetData(void* entry) {
    if (sNoReset.IsSet() || entry == nullptr) {
        return;
    }
    const PortFragSect* row = SectOf(entry);
    if (row == nullptr) {
        return;
    }
    // The setting is searched for the section name as a substring, so names may be listed with any
    // separator. A setting of "data_ab" also skips a section named "data_a".
    if (sResetSkip.IsSet() && row->data != nullptr && sResetSkip.Text().find(row->data) != std::string::npos) {
        return;
    }
    if (sTraceReset.IsSet()) {
        std::fprintf(stderr, "[fragreset] %s\n", row->data != nullptr ? row->data : "?");
    }
    if (const PortSectBounds* data = Section(row->data)) {
        // The image goes back only if the section still has the size it was copied at, so neither
        // buffer can be overrun.
        if (row->image != nullptr && row->size == static_cast<unsigned long>(data->stop - data->start)) {
            std::memcpy(data->start, row->image, row->size);
        }
    }
    if (const PortSectBounds* bss = Section(row->bss)) {
        std::memset(bss->start, 0, static_cast<size_t>(bss->stop - bss->start));
    }
}

void PortFragSnapshot(void) {
    Snapshot();
}

} // extern "C"
