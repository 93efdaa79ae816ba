#include "lumo/utils/StateRecords.h"
#include "port/engine/runtime.h"
#include "port/gfx/memmap.h"
#include "port/lift/addrmap.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// The segment and fragment tables a session set up are gone after the runtime's resets: the next session never
// finds a segment or fragment of the last one's memory.
TEST(AddressMapTables, AreUnsetAfterTheRuntimeResets) {
    static uint8_t block[256];
    const std::vector<std::pair<const char*, void (*)()>> sets = {
        {"first segment", [] { Memmap_SetSegmentMap(0, reinterpret_cast<uintptr_t>(block), sizeof block); }},
        {"last segment", [] { Memmap_SetSegmentMap(15, reinterpret_cast<uintptr_t>(block), 16); }},
        {"last fragment", [] { Memmap_SetFragmentMap(239, reinterpret_cast<uintptr_t>(block), 64); }},
    };
    for (const auto& [what, set] : sets) {
        Port::ResetRuntime();
        set();
        ASSERT_TRUE(Lumo::StateRecords::IsStale("address map, console tables")) << what;
        Port::ResetRuntime();
        EXPECT_FALSE(Lumo::StateRecords::IsStale("address map, console tables")) << what;
        EXPECT_EQ(Memmap_GetSegmentBaseVaddr(0), 0u) << what;
        EXPECT_EQ(Memmap_GetSegmentBaseVaddr(15), 0u) << what;
        EXPECT_EQ(Memmap_GetLoadedFragmentVaddr(reinterpret_cast<uintptr_t>(block)), 0u) << what;
    }
}

} // namespace
