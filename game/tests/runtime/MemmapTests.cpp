/*
 * Checks the address map that ties console addresses to host memory: segments, fragment slots,
 * virtual addresses for data blobs, blob relocation, and the final conversion to a host pointer.
 * The tables are global, so the fixture resets them around each test. A blob gets its virtual
 * address from Port_VAlloc or Port_RelocateDataBlob, and the other Port_V functions then look it
 * up by virtual address, link address or host pointer. A lookup that finds nothing gives the
 * address back unchanged, 0 or nullptr, depending on the function.
 */
#include "port/gfx/memmap.h"

#include "fakes/LogCapture.h"
#include "fakes/StderrCapture.h"
#include "lumo/utils/ByteOrder.h"
#include "port/gfx/gfx_services.h"
#include "port/lift/frist_lift.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

class MemmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        Port::AddressMap::Reset();
        Port::GfxServices::Reset();
        Port::Lift::Reset();
    }
    void TearDown() override {
        Port::AddressMap::Reset();
        Port::Lift::Reset();
    }

    static uintptr_t Host(const void* p) { return reinterpret_cast<uintptr_t>(p); }
    std::vector<u8> mBlock = std::vector<u8>(0x2000, 0);
};

TEST_F(MemmapTest, SegmentedAddressesUseTheirSegmentWhenSet) {
    EXPECT_EQ(Memmap_GetSegmentVaddr(0x06000010), 0x06000010u);
    Memmap_SetSegmentMap(6, Host(mBlock.data()), mBlock.size());
    // The low 24 bits are added without a check against the mapped size, so 0x123456 goes through
    // although the block has 0x2000 bytes. 0x16000010 has a bit set above the segment number and
    // comes back unchanged. The reverse lookup does check the size, and its end is exclusive.
    EXPECT_EQ(Memmap_GetSegmentVaddr(0x06000010), Host(mBlock.data()) + 0x10);
    EXPECT_EQ(Memmap_GetSegmentVaddr(0x06123456), Host(mBlock.data()) + 0x123456) << "the offset has 24 bits";
    EXPECT_EQ(Memmap_GetSegmentVaddr(0x16000010), 0x16000010u);
    EXPECT_EQ(Memmap_GetSegmentVaddrMask(6, Host(mBlock.data()) + 0x44), 0x06000044u);
    EXPECT_EQ(Memmap_GetSegmentVaddrMask(6, Host(mBlock.data()) + mBlock.size()), 0u);
}

TEST_F(MemmapTest, SettingTheSameSegmentAgainDoesNotFlush) {
    Memmap_SetSegmentMap(2, Host(mBlock.data()), 64);
    // Read after the first mapping, so that only what follows counts: an identical mapping adds no
    // flush, a changed size adds one.
    const uint64_t flushes = Port_GfxTranslateStatsForTesting().flushes;
    Memmap_SetSegmentMap(2, Host(mBlock.data()), 64);
    EXPECT_EQ(Port_GfxTranslateStatsForTesting().flushes, flushes);
    Memmap_SetSegmentMap(2, Host(mBlock.data()), 128);
    EXPECT_EQ(Port_GfxTranslateStatsForTesting().flushes, flushes + 1);
    Memmap_ClearSegmentMemmap(2);
    EXPECT_EQ(Memmap_GetSegmentBaseVaddr(2), 0u);
}

TEST_F(MemmapTest, SegmentIdsAbove15AreRefusedWithALogLine) {
    Fakes::LogCapture log;
    Memmap_SetSegmentMap(16, Host(mBlock.data()), 64);
    Memmap_ClearSegmentMemmap(200);
    EXPECT_EQ(Memmap_GetSegmentBaseVaddr(16), 0u);
    EXPECT_EQ(Memmap_GetSegmentVaddrMask(99, Host(mBlock.data())), 0u);
    // One line each from the set, the clear and the two lookups above. The loop then shows that no
    // id was wrapped into range: 16 cut to four bits would have landed in segment 0.
    EXPECT_EQ(log.Count("refused segment id"), 4u);
    for (const MemoryMap& m : gSegments) {
        EXPECT_EQ(m.vaddr, 0u);
    }
}

TEST_F(MemmapTest, SetSegmentsWritesSixteenMoveWords) {
    Memmap_SetSegmentMap(3, Host(mBlock.data()), 8);
    Gfx list[17] = {};
    Gfx* head = list;
    Memmap_SetSegments(&head);
    EXPECT_EQ(head, list + 16);
    // The low half of w0 is the segment number times four, so segment 3 gives 0x000C. A segment
    // that is not set still gets its command, with address 0.
    EXPECT_EQ(list[3].w0, 0xDB06000Cu);
    EXPECT_EQ(list[3].w1, Host(mBlock.data()));
    EXPECT_EQ(list[4].w1, 0u);
}

TEST_F(MemmapTest, FragmentAddressesUseTheirSlot) {
    // 0x81234567 minus 0x81000000 is 0x234567: slot 2, offset 0x34567. Slot 3 is empty and
    // 0x80001000 lies below the slots, so both come back unchanged. Addresses are only computed
    // here and not read, so the mapped size may exceed mBlock.
    Memmap_SetFragmentMap(2, Host(mBlock.data()), 0x40000);
    EXPECT_EQ(Memmap_GetFragmentVaddr(0x81234567), Host(mBlock.data()) + 0x34567);
    EXPECT_EQ(Memmap_GetFragmentVaddr(0x81334567), 0x81334567u);
    EXPECT_EQ(Memmap_GetFragmentVaddr(0x80001000), 0x80001000u);
    EXPECT_EQ(Memmap_GetLoadedFragmentVaddr(Host(mBlock.data()) + 0x20), 0x81200020u);
    EXPECT_EQ(Memmap_GetLoadedFragmentVaddr(Host(mBlock.data()) + 0x40000), 0u);
}

TEST_F(MemmapTest, BadFragmentSlotIsIgnoredWithItsMessage) {
    Fakes::StderrCapture err;
    Memmap_SetFragmentMap(240, Host(mBlock.data()), 16);
    EXPECT_TRUE(err.Contains("[memmap] SetFragmentMap: bad slot id 240 ignored\n"));
    EXPECT_EQ(Memmap_GetFragmentBaseVaddr(240), 0u);
}

TEST_F(MemmapTest, HeaderIsPutInHostOrderOnce) {
    Fragment f{};
    f.sizeInRam = __builtin_bswap32(0x1234);
    Memmap_NormalizeFragmentHeader(&f);
    // A second swap would turn 0x1234 back into 0x34120000. STRP in the second instruction word
    // marks a header that is already converted.
    Memmap_NormalizeFragmentHeader(&f);
    EXPECT_EQ(f.sizeInRam, 0x1234u);
    EXPECT_EQ(std::memcmp(&f.inst[1], "STRP", 4), 0);
}

TEST_F(MemmapTest, VAllocOverlappingTwoBlobsFreesBothAndTakesTheLowestEntry) {
    u8* base = mBlock.data();
    EXPECT_EQ(Port_VAlloc(base + 0x1800, 0x100, 0x80400000), PORT_VBLOB_BASE);
    EXPECT_EQ(Port_VAlloc(base, 0x100, 0x80100000), PORT_VBLOB_BASE + 0x100000);
    EXPECT_EQ(Port_VAlloc(base + 0x200, 0x100, 0x80200000), PORT_VBLOB_BASE + 0x200000);
    const uint64_t flushes = Port_GfxTranslateStatsForTesting().flushes;
    // The range 0x40 to 0x240 touches the blobs at 0 and 0x200, which hold entries 1 and 2. Both
    // are released, the new blob takes entry 1, entry 2 stays empty, and the whole exchange costs
    // a single flush.
    EXPECT_EQ(Port_VAlloc(base + 0x40, 0x200, 0x80300000), PORT_VBLOB_BASE + 0x100000);
    EXPECT_EQ(Port_GfxTranslateStatsForTesting().flushes, flushes + 1);
    EXPECT_EQ(Port_VResolve(PORT_VBLOB_BASE + 0x200000), nullptr);
    EXPECT_EQ(Port_VResolve(PORT_VBLOB_BASE), base + 0x1800);
}

TEST_F(MemmapTest, VirtualAddressesResolveInsideTheBlobOnly) {
    u8* base = mBlock.data();
    const u32 v = Port_VAlloc(base, 0x100, 0x80500000);
    EXPECT_EQ(Port_VResolve(v + 0xFF), base + 0xFF);
    EXPECT_EQ(Port_VResolve(v + 0x100), nullptr);
    EXPECT_EQ(Port_VResolve(0x2FFFFFFF), nullptr);
    EXPECT_EQ(Port_VLinkOf(v + 0x10), 0x80500010u);
    EXPECT_EQ(Port_VAddrOfLink(base, 0x80500044), v + 0x44);
    EXPECT_EQ(Port_VIsRaw(base + 0x80), 1);
    EXPECT_EQ(Port_VIsRaw(base + 0x100), 0);
    // Entries lie 0x100000 apart, so a blob one byte larger has no room in an entry and gets 0.
    EXPECT_EQ(Port_VAlloc(base, 0x100001, 0), 0u);
    Port_VFree(base);
    EXPECT_EQ(Port_VResolve(v), nullptr);
    EXPECT_EQ(Port_VAddrOfLink(base, 0x80500044), 0u);
}

// What the raw-extent lookup answered when it searched the whole table: the first blob holding the pointer.
size_t ExtentByTableSearch(const void* host) {
    const auto p = reinterpret_cast<uintptr_t>(host);
    const PortVBlob* blobs = Port::AddressMap::VBlobs();
    for (int n = 0; n < PORT_VBLOB_COUNT; n++) {
        const auto lo = reinterpret_cast<uintptr_t>(blobs[n].host);
        // The answer is the number of bytes left up to the blob's end: 0x10 into a blob of 0x40
        // gives 0x30. The range is half open, so an empty blob holds no pointer.
        if (blobs[n].host != nullptr && p >= lo && p < lo + blobs[n].size) {
            return lo + blobs[n].size - p;
        }
    }
    return 0;
}

// Blobs come and go (overlapping ones replaced, empty ones, a full table, frees) and the indexed lookup answers
// every pointer as the table search does: at both ends of each blob, just past them and in the gaps.
TEST_F(MemmapTest, RawExtentLookupAnswersAsTheTableDoesWhileBlobsChange) {
    std::vector<u8> area(8u << 20);
    u8* const base = area.data();
    // A fixed seed gives the same offsets and sizes on every run, so a failing step can be
    // repeated. The shift drops the generator's low bits, which repeat with short periods.
    u32 seed = 12345;
    const auto next = [&seed](u32 bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    std::vector<u8*> placed;
    size_t refused = 0;
    for (int step = 0; step < 3000; step++) {
        const u32 roll = next(10);
        if (roll < 7) {
            u8* at = base + next(static_cast<u32>(area.size()) - 0x800);
            const u32 size = roll == 0 ? 0 : 1 + next(0x7FF);
            if (Port_VAlloc(at, size, 0x80000000u) == 0) {
                refused++;
            }
            // Recorded even when the call was refused, and an overlapping blob may since have
            // replaced it, so some of the frees below can name a host that has no blob.
            placed.push_back(at);
        } else if (!placed.empty()) {
            const size_t pick = next(static_cast<u32>(placed.size()));
            Port_VFree(placed[pick]);
            placed.erase(placed.begin() + static_cast<std::ptrdiff_t>(pick));
        }
        if (step % 50 != 0) {
            continue;
        }
        for (int n = 0; n < PORT_VBLOB_COUNT; n++) {
            const PortVBlob& blob = Port::AddressMap::VBlobs()[n];
            if (blob.host == nullptr) {
                continue;
            }
            for (const u8* p : {blob.host - 1, blob.host, blob.host + blob.size / 2, blob.host + blob.size - 1,
                                blob.host + blob.size}) {
                ASSERT_EQ(Port_VRawExtent(p), ExtentByTableSearch(p)) << "step " << step << " slot " << n;
            }
        }
        for (int probe = 0; probe < 64; probe++) {
            const u8* p = base + next(static_cast<u32>(area.size()));
            ASSERT_EQ(Port_VRawExtent(p), ExtentByTableSearch(p)) << "step " << step;
        }
    }
    EXPECT_GT(refused, 0u) << "the table never filled up";
    // A reset has to empty the index along with the table, or the lookup would still answer for
    // blobs that are gone.
    Port::AddressMap::Reset();
    EXPECT_EQ(Port_VRawExtent(base + 0x100), 0u);
}

// A data blob linked at 0x80400000 with a relocation table of three entries.
std::vector<u8> DataBlob() {
    std::vector<u8> blob(0x100, 0);
    Lumo::StoreBe32(blob.data(), 0x08100000 | (0x80400020u & 0x0FFFFFFF) >> 2); // j 0x80400020
    std::memcpy(blob.data() + 8, "FRAGMENT", 8);
    Lumo::StoreBe32(blob.data() + 16, 32);
    Lumo::StoreBe32(blob.data() + 20, 0xC0);
    Lumo::StoreBe32(blob.data() + 24, 0x100);
    Lumo::StoreBe32(blob.data() + 28, 0x100);
    Lumo::StoreBe32(blob.data() + 0x40, 0x80400080); // into the blob itself
    Lumo::StoreBe32(blob.data() + 0x44, 0x80700010); // another blob's address
    Lumo::StoreBe32(blob.data() + 0x48, 0x80400090); // named by an entry of another kind
    // The header word at offset 20 points here. A count comes first, then that many entries, each
    // with its kind in the top byte and a blob offset in the low 24 bits: 0x02000040 is kind 2 at
    // 0x40.
    Lumo::StoreBe32(blob.data() + 0xC0, 4);
    Lumo::StoreBe32(blob.data() + 0xC4, 0x02000040);
    Lumo::StoreBe32(blob.data() + 0xC8, 0x02000044);
    Lumo::StoreBe32(blob.data() + 0xCC, 0x03000048);
    Lumo::StoreBe32(blob.data() + 0xD0, 0x02FFFFFF); // past the blob: skipped
    return blob;
}

TEST_F(MemmapTest, RelocationRewritesOnlyPointersIntoTheBlobItself) {
    auto blob = DataBlob();
    auto* frag = reinterpret_cast<Fragment*>(blob.data());
    const u32 v = Port_RelocateDataBlob(frag);
    ASSERT_NE(v, 0u);
    // 0x80400080 is 0x80 past the link base and becomes v + 0x80. 0x80700010 is beyond the 0x100
    // bytes of this blob, and the word at 0x48 is named by kind 3, so both stay as they were.
    EXPECT_EQ(Lumo::LoadBe32(blob.data() + 0x40), v + 0x80);
    EXPECT_EQ(Lumo::LoadBe32(blob.data() + 0x44), 0x80700010u);
    EXPECT_EQ(Lumo::LoadBe32(blob.data() + 0x48), 0x80400090u);
    EXPECT_EQ(Port_VLinkOf(v + 0x80), 0x80400080u);
}

TEST_F(MemmapTest, RelocationTableOutsideTheBlobIsNotFollowed) {
    Fakes::LogCapture log;
    auto blob = DataBlob();
    // Times four bytes this is 2^32, which is 0 in 32-bit arithmetic, so a bounds check done in 32
    // bits would let it through. The blob still gets a virtual address, but not even its valid
    // first entry is applied.
    Lumo::StoreBe32(blob.data() + 0xC0, 0x40000000); // a count far past the blob
    auto* frag = reinterpret_cast<Fragment*>(blob.data());
    EXPECT_NE(Port_RelocateDataBlob(frag), 0u);
    EXPECT_EQ(Lumo::LoadBe32(blob.data() + 0x40), 0x80400080u);
    EXPECT_TRUE(log.Contains("run past"));
}

TEST_F(MemmapTest, ConversionNeverHandsOutAConsoleAddress) {
    EXPECT_EQ(Util_ConvertAddrToVirtAddr(0x00001000), nullptr);
    EXPECT_EQ(Util_ConvertAddrToVirtAddr(0x90000000), nullptr);
    EXPECT_EQ(Util_ConvertAddrToVirtAddr(0x80001000), nullptr);
    EXPECT_EQ(Util_ConvertAddrToVirtAddr(0x06000010), nullptr);
    EXPECT_EQ(Util_ConvertAddrToVirtAddr(0x81200000), nullptr);
    Memmap_SetSegmentMap(0, 0x80000000u, 0x800000); // segment 0 maps console memory
    // Following the segment leads to 0x80900010, which is again a console address, so a translated
    // result needs the same test as the input.
    EXPECT_EQ(Util_ConvertAddrToVirtAddr(0x00900010), nullptr);
}

TEST_F(MemmapTest, ConversionFollowsHostPointersBlobsSegmentsAndSlots) {
    u8* base = mBlock.data();
    EXPECT_EQ(Util_ConvertAddrToVirtAddr(Host(base)), base);
    const u32 v = Port_VAlloc(base + 0x100, 0x40, 0x80400000);
    EXPECT_EQ(Util_ConvertAddrToVirtAddr(v + 4), base + 0x104);
    Memmap_SetSegmentMap(6, Host(base), 0x1000);
    EXPECT_EQ(Util_ConvertAddrToVirtAddr(0x06000010), base + 0x10);
    Memmap_SetFragmentMap(3, Host(base), 0x1000);
    EXPECT_EQ(Util_ConvertAddrToVirtAddr(0x81300020), base + 0x20);
}

TEST_F(MemmapTest, ConversionResolvesLiftedConsoleMemory) {
    // Static because TearDown resets the lift tables only after this body has returned. 0x00001004
    // is the physical address of the same memory as 0x80001004, so both reach storage + 4.
    static u8 storage[16];
    static const FLiftSym syms[] = {{0x80001000u, 16, 1, 0, 0, 1, 0, storage}};
    static const FLiftType types[] = {{16, 16, 0, 1}};
    static const FLiftOp ops[] = {{FLIFT_RAW, 0, 0, 1, 16, 1, 1, -1, 0, 0, 0, 0}};
    static const FLiftImage images[] = {{"resident", 0x80000400u, 0}};
    static const Port::Lift::Tables tables{images,  1, syms,    1, types,   1, ops, 1,
                                           nullptr, 0, nullptr, 0, nullptr, 0, -1};
    Port::Lift::SetTables(&tables);
    EXPECT_EQ(Util_ConvertAddrToVirtAddr(0x80001004), storage + 4);
    EXPECT_EQ(Util_ConvertAddrToVirtAddr(0x00001004), storage + 4);
}

} // namespace
