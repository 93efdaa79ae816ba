/*
 * Checks at start-up that the game's memory can be told apart from console addresses, and finds
 * where the program was loaded. RequireHostAddressLayout asks CheckHostAddressLayout, which passes
 * its regions to CheckHostRegions; the first low region supplies the message printed before the
 * exit.
 */
#include "port/os/address_space.h"
#include "port/os/game_heap.h"

#include "port/os/sdk/sdk_surface.h"

#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>
#include <link.h>
#include <memory>

namespace Port {

bool CheckHostRegions(std::initializer_list<std::pair<const char*, const void*>> regions, std::string& error) {
    for (const auto& [name, address] : regions) {
        // Only the start address is tested, and null fails like any low address: 0x601000 is
        // refused, 0x555500000000 passes.
        if (!IsHostPointer(reinterpret_cast<uintptr_t>(address))) {
            char text[256];
            std::snprintf(text, sizeof text,
                          "The %s lies at %p, below 4 GiB, where host pointers cannot be told apart from console "
                          "addresses. Build Quenlow as a position-independent executable.",
                          name, address);
            error = text;
            return false;
        }
    }
    return true;
}

bool CheckHostAddressLayout(std::string& error) {
    // A throwaway allocation samples where the C heap lies; only its address matters.
    const auto heapBlock = std::make_unique<uint8_t[]>(64);
    return CheckHostRegions(
        {{"game heap (gPortHeap)", gPortHeap}, {"hardware register page", sHwPage}, {"C heap", heapBlock.get()}},
        error);
}

void RequireHostAddressLayout() {
    std::string error;
    if (CheckHostAddressLayout(error)) {
        return;
    }
    SPDLOG_CRITICAL("{}", error);
    std::fprintf(stderr, "%s\n", error.c_str());
    std::fflush(stderr);
    std::exit(1);
}

uintptr_t ProgramSlide() {
    static const uintptr_t sSlide = [] {
        uintptr_t slide = 0;
        // The first object reported is the program itself.
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) {
                *static_cast<uintptr_t*>(data) = static_cast<uintptr_t>(info->dlpi_addr);
                // A non-zero return ends the walk, so later objects cannot overwrite the program's
                // offset.
                return 1;
            },
            &slide);
        return slide;
    }();
    return sSlide;
}

} // namespace Port
