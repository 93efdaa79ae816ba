#include "fakes/LiftedBytes.h"
#include "port/gfx/gfx_translate.h"
#include "port/gfx/memmap.h"
#include "port/lift/addrmap.h"

#include "rastra/interpreter/PortServices.h"

#include <gtest/gtest.h>

#include <span>
#include <vector>

namespace {

// Console bytes lifted as raw storage are console data to the renderer: it must see where they end, or a list that
// starts there would be run as native records and a load from them would read past their end.
TEST(GfxRawExtent, RawLiftedStorageEndsWhereItsSymbolEnds) {
    Fakes::LiftedBytes lifted;
    lifted.Add(0x80100000u, std::vector<uint8_t>(64, 0xDF));
    lifted.Install();
    Rastra::PortServices services;
    services.FLiftIsRaw = [](const void* p) { return FLift_IsRaw(p); };
    Rastra::InstallServices(services);
    const auto previous = Rastra::gPortServices.rawExtent;
    Rastra::gPortServices.rawExtent = &Port_GfxRawExtent;

    const uint8_t* raw = lifted.At(0x80100000u);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(Port_GfxRawExtent(raw), 64u);
    EXPECT_EQ(Port_GfxRawExtent(raw + 60), 4u);
    EXPECT_TRUE(Rastra::PortInConsoleData(raw + 8));
    EXPECT_EQ(Rastra::PortReadableBytes(raw + 48, 64), 16u);
    const uint8_t host[16] = {};
    EXPECT_EQ(Port_GfxRawExtent(host), 0u);
    EXPECT_FALSE(Rastra::PortInConsoleData(host));

    Rastra::gPortServices.rawExtent = previous;
    Rastra::PortServices::Reset();
}

// The search of the fragment slots is cut short by the bounds of the mapped ones: those must follow every mapping,
// or an overlay's bytes would be taken for native data.
TEST(GfxRawExtent, FragmentSlotsAreFoundAsTheyAreMappedAndCleared) {
    // One block with gaps between the regions: separate allocations may sit back to back, and one past the end of
    // one would then be the start of the other.
    std::vector<uint8_t> block(1024);
    const std::span<uint8_t> low(block.data(), 256);
    const std::span<uint8_t> high(block.data() + 512, 256);
    const std::span<uint8_t> elsewhere(block.data() + 896, 16);
    Memmap_SetFragmentMap(2, reinterpret_cast<uintptr_t>(low.data()), low.size());
    Memmap_SetFragmentMap(7, reinterpret_cast<uintptr_t>(high.data()), high.size());
    EXPECT_EQ(Port_GfxRawExtent(low.data() + 16), 240u);
    EXPECT_EQ(Port_GfxRawExtent(high.data() + 255), 1u);
    EXPECT_EQ(Port_GfxRawExtent(high.data() + 256), 0u);
    EXPECT_EQ(Port_GfxRawExtent(elsewhere.data()), 0u);

    Memmap_ClearFragmentMemmap(2);
    EXPECT_EQ(Port_GfxRawExtent(low.data() + 16), 0u);
    EXPECT_EQ(Port_GfxRawExtent(high.data()), 256u);
    Memmap_SetFragmentMap(7, reinterpret_cast<uintptr_t>(low.data()), 128);
    EXPECT_EQ(Port_GfxRawExtent(low.data()), 128u);
    EXPECT_EQ(Port_GfxRawExtent(high.data()), 0u);

    Port::AddressMap::Reset();
    EXPECT_EQ(Port_GfxRawExtent(low.data()), 0u);
    Memmap_SetFragmentMap(200, reinterpret_cast<uintptr_t>(high.data()), high.size());
    EXPECT_EQ(Port_GfxRawExtent(high.data() + 8), 248u) << "a map after a reset is found again";
    Port::AddressMap::Reset();
    Port::GfxTranslate::Reset();
}

} // namespace
