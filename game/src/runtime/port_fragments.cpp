/*
 * Finds native overlay entries by ROM start and puts an overlay's static data back to its saved
 * contents on each load. SetTables installs the tables and copies every data section they name;
 * Port_FragmentLoaded then records the slot, lifts the image and has Port_FragmentResetData
 * restore the data and zero the bss. A separate list pairs ROM starts with memory blocks, so a
 * block can be freed by its ROM start. Everything shares sFragments, and SetTables must run while
 * the sections are still unmodified, since its copies are what later loads restore.
 */
#include "game/runtime/port_fragments.h"

#include "game/runtime/memory/memory_main.h"
#include "lumo/utils/StateRecords.h"
#include "lumo_box/Env.h"
#include "port/lift/frist_lift.h"
#include "port/os/port_os.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Port::Fragments {
namespace {

// A single closing row: RowOf stops on it at once and finds nothing while no tables are set. The
// zero counts in kNoTables do the same for the section loops.
const PortFragmentEntry kNoEntries[1] = {{0u, 0u, nullptr, nullptr}};
const Tables kNoTables{kNoEntries, nullptr, 0, nullptr, 0};

// Prints each game fragment loaded, with its slot and frame.
constinit Lumo::EnvSwitch sTraceFragments("PORT_TRACE_FRAGMENTS");
// Leaves every game fragment's data as it is instead of restoring its first values on a reload.
constinit Lumo::EnvSwitch sNoReset("PORT_NO_FRAG_RESET");
// Leaves alone the fragments whose data section's name appears in this text.
constinit Lumo::EnvSwitch sResetSkip("PORT_FRAG_RESET_SKIP");
// Prints each fragment data section restored to its first values.
constinit Lumo::EnvSwitch sTraceReset("PORT_TRACE_FRAG_RESET");

// Loads run on console threads one at a time: no lock.
struct FragmentState {
    const Tables* tables = &kNoTables;
    unsigned int slotRom[PORT_FRAGMENT_SLOTS] = {};     // sPortSlotRom
    unsigned int fragmentRom[PORT_FRAGMENT_PAIRS] = {}; // sPortFragmentRom
    void* fragmentBlock[PORT_FRAGMENT_PAIRS] = {};      // sPortFragmentBlock
    // Heap copies behind each section row's image pointer; the rows only point into these.
    std::vector<std::unique_ptr<uint8_t[]>> copies;
    // The copies compare by pointer, not by the bytes they hold.
    bool operator==(const FragmentState&) const = default;
};
FragmentState sFragments;
[[maybe_unused]] const bool kFragmentsRegistered = Lumo::StateRecords::Register("fragment runtime", sFragments);

const Tables& T() {
    return *sFragments.tables;
}

// Table rows and both record arrays hold ROM starts in this narrowed form, so an address must pass
// through here before it is compared with them.
unsigned int Key(const u8* romStart) {
    return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(romStart));
}

// Searches up to the row with a null name and gives a zero-based index, or -1 when no row has this
// ROM start.
int RowOf(unsigned int romStart) {
    for (int k = 0; T().entries[k].name != nullptr; k++) {
        if (T().entries[k].romStart == romStart) {
            return k;
        }
    }
    return -1;
}

// A null name, an unknown name and an empty section all give null, so a caller that gets a row can
// rely on stop minus start being positive.
const PortSectBounds* Section(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < T().boundCount; i++) {
        const PortSectBounds& b = T().bounds[i];
        if (b.name != nullptr && std::strcmp(b.name, name) == 0 && b.start != nullptr && b.start < b.stop) {
            return &b;
        }
    }
    return nullptr;
}

PortFragSect* SectOf(void* entry) {
    for (int i = 0; i < T().sectCount; i++) {
        if (T().sects[i].entry == entry) {
            return &T().sects[i];
        }
    }
    return nullptr;
}

// Running this again copies the contents of that moment, and those become what later resets
// restore.
void Snapshot() {
    for (int i = 0; i < T().sectCount; i++) {
        PortFragSect& row = T().sects[i];
        const PortSectBounds* data = Section(row.data);
        if (data == nullptr) {
            continue;
        }
        const auto size = static_cast<unsigned long>(data->stop - data->start);
        auto& copies = sFragments.copies;
        copies.push_back(std::make_unique<uint8_t[]>(size));
        std::memcpy(copies.back().get(), data->start, size);
        // Growing the vector moves the owning pointers but not the arrays, so image pointers
        // handed to earlier rows stay valid.
        row.image = copies.back().get();
        row.size = size;
    }
}

} // namespace

void SetTables(const Tables* tables) {
    // The copies taken for earlier tables go; every row of these tables with a data section is copied afresh.
    sFragments = {};
    sFragments.tables = tables != nullptr ? tables : &kNoTables;
    PortFragSnapshot();
}

void Reset() {
    sFragments = {};
}

} // namespace Port::Fragments

using namespace Port::Fragments;

extern "C" {

void* Port_FragmentEntry(u8* romStart) {
    const int row = RowOf(Key(romStart));
    return row >= 0 ? T().entries[row].entry : nullptr;
}

// The slot is recorded even when no row matches; Port_SlotIsDataBlob depends on that.
void Port_FragmentLoaded(u32 slot, u8* romStart) {
    const int row = RowOf(Key(romStart));
    if (sTraceFragments.IsSet()) {
        std::fprintf(stderr, "[fragment] slot %u: %s @frame %llu\n", slot, row >= 0 ? T().entries[row].name : "?",
                     static_cast<unsigned long long>(Port_ViTick()));
    }
    if (slot < PORT_FRAGMENT_SLOTS) {
        sFragments.slotRom[slot] = Key(romStart);
    }
    if (row >= 0) {
        // The lift counts images from 1, so table row 0 is image 1.
        FLift_LoadImage(row + 1);
        Port_FragmentResetData(T().entries[row].entry);
    }
}

// Takes the first entry that is free or already has this ROM start. A null block marks an entry as
// free, whatever ROM start it still holds.
void Port_FragmentRemember(u8* romStart, void* block) {
    const unsigned int key = Key(romStart);
    for (int i = 0; i < PORT_FRAGMENT_PAIRS; i++) {
        if (sFragments.fragmentBlock[i] == nullptr || sFragments.fragmentRom[i] == key) {
            sFragments.fragmentRom[i] = key;
            sFragments.fragmentBlock[i] = block;
            return;
        }
    }
}

void Port_FragmentFree(u8* romStart) {
    const unsigned int key = Key(romStart);
    for (int i = 0; i < PORT_FRAGMENT_PAIRS; i++) {
        if (sFragments.fragmentBlock[i] != nullptr && sFragments.fragmentRom[i] == key) {
            MainPool_TryFree(sFragments.fragmentBlock[i]);
            // Clearing the pointer frees the entry for reuse and keeps a second call from
            // releasing the same block again.
            sFragments.fragmentBlock[i] = nullptr;
            return;
        }
    }
}

u32 Port_SlotRom(u32 slot) {
    return slot < PORT_FRAGMENT_SLOTS ? sFragments.slotRom[slot] : 0;
}

// Gives 1 for a slot whose recorded ROM start has no table row; an empty or out-of-range slot
// gives 0.
s32 Port_SlotIsDataBlob(u32 slot) {
    if (slot >= PORT_FRAGMENT_SLOTS || sFragments.slotRom[slot] == 0) {
        return 0;
    }
    return RowOf(sFragments.slotRom[slot]) < 0 ? 1 : 0;
}

void Port_FragmentResetData(void* entry) {
    if (sNoReset.IsSet() || entry == nullptr) {
        return;
    }
    const PortFragSect* row = SectOf(entry);
    if (row == nullptr) {
        return;
    }
    // This is a substring search, so the text may list several names, and a name contained in a
    // longer listed one is skipped too.
    if (sResetSkip.IsSet() && row->data != nullptr && sResetSkip.Text().find(row->data) != std::string::npos) {
        return;
    }
    if (sTraceReset.IsSet()) {
        std::fprintf(stderr, "[fragreset] %s\n", row->data != nullptr ? row->data : "?");
    }
    if (const PortSectBounds* data = Section(row->data)) {
        // Equal sizes keep the copy within both the saved image and the section.
        if (row->image != nullptr && row->size == static_cast<unsigned long>(data->stop - data->start)) {
            std::memcpy(data->start, row->image, row->size);
        }
    }
    // The bss needs no saved copy because its start-up state is all zeros.
    if (const PortSectBounds* bss = Section(row->bss)) {
        std::memset(bss->start, 0, static_cast<size_t>(bss->stop - bss->start));
    }
}

void PortFragSnapshot(void) {
    Snapshot();
}

} // extern "C"
