/*
 * Checks how the fragment runtime finds a native entry by ROM start, restores a fragment's
 * sections when it loads, and remembers which ROM start a slot holds. All of it works from
 * kTables, which the fixture installs before a test and drops after it. The section arrays are
 * static and shared by the tests, so a test that stops a reset has to put the changed bytes back
 * itself.
 */
#include "game/runtime/port_fragments.h"

#include "fakes/ScopedEnv.h"
#include "fakes/StderrCapture.h"
#include "lumo_box/Env.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

s32 EntryA(s32, intptr_t) {
    return 1;
}
s32 EntryB(s32, intptr_t) {
    return 2;
}
s32 EntryC(s32, intptr_t) {
    return 3;
}

// Two fragment groups' sections, standing in for the linker's fdNN and fbNN sections.
uint8_t sData15[8] = {1, 2, 3, 4, 5, 6, 7, 8};
uint8_t sBss15[4] = {};
uint8_t sData16[4] = {9, 9, 9, 9};

// __fb16 has null bounds, so resetting EntryC's group also covers a section that holds nothing.
PortSectBounds sBounds[] = {
    {"__fd15", sData15, sData15 + sizeof sData15},
    {"__fb15", sBss15, sBss15 + sizeof sBss15},
    {"__fd16", sData16, sData16 + sizeof sData16},
    {"__fb16", nullptr, nullptr},
};
PortFragSect sSects[] = {
    {reinterpret_cast<void*>(&EntryA), "__fd15", "__fb15", nullptr, 0},
    {reinterpret_cast<void*>(&EntryB), "__fd15", "__fb15", nullptr, 0},
    {reinterpret_cast<void*>(&EntryC), "__fd16", "__fb16", nullptr, 0},
};
// The first two fragments share a link address and one pair of sections and differ in ROM start,
// so only the ROM start tells them apart. The row of nulls ends the table, since kTables passes no
// count for it.
const PortFragmentEntry kEntries[] = {
    {0x100000, 0x81000000, reinterpret_cast<void*>(&EntryA), "fragment000"},
    {0x110000, 0x81000000, reinterpret_cast<void*>(&EntryB), "fragment001"},
    {0x120000, 0x81100000, reinterpret_cast<void*>(&EntryC), "fragment002"},
    {0x130000, 0x81200000, nullptr, "fragment003"},
    {0, 0, nullptr, nullptr},
};
const Port::Fragments::Tables kTables{kEntries, sBounds, 4, sSects, 3};

u8* Rom(uintptr_t offset) {
    return reinterpret_cast<u8*>(offset);
}

class FragmentRuntime : public ::testing::Test {
protected:
    void SetUp() override { Port::Fragments::SetTables(&kTables); }
    void TearDown() override { Port::Fragments::Reset(); }
    void Env(const std::string& name, const std::optional<std::string>& value) {
        mEnv.emplace_back(std::make_unique<Fakes::ScopedEnv>(name, value));
    }
    std::vector<std::unique_ptr<Fakes::ScopedEnv>> mEnv;
};

TEST_F(FragmentRuntime, FindsNativeEntriesByRomStart) {
    // Only an exact start matches: 0x110004 is four bytes past fragment001's start and finds
    // nothing, and 0x130000 is listed but has no native function.
    EXPECT_EQ(Port_FragmentEntry(Rom(0x110000)), reinterpret_cast<void*>(&EntryB));
    EXPECT_EQ(Port_FragmentEntry(Rom(0x110004)), nullptr);
    EXPECT_EQ(Port_FragmentEntry(Rom(0x130000)), nullptr);
}

TEST_F(FragmentRuntime, FragmentsOfOneGroupResetTheSameSections) {
    sData15[0] = 77;
    sBss15[1] = 5;
    // Loading fragment001 restores the sections it shares with EntryA: 77 goes back to 1 and 5 to
    // 0.
    Port_FragmentLoaded(0, Rom(0x110000));
    EXPECT_EQ(sData15[0], 1);
    EXPECT_EQ(sBss15[1], 0);
    sData15[7] = 42;
    Port_FragmentResetData(reinterpret_cast<void*>(&EntryA));
    EXPECT_EQ(sData15[7], 8);
}

TEST_F(FragmentRuntime, SkipSwitchKeepsTheNamedSectionsData) {
    Env("PORT_FRAG_RESET_SKIP", "__fd15");
    sData15[2] = 99;
    sData16[0] = 1;
    Port_FragmentResetData(reinterpret_cast<void*>(&EntryA));
    Port_FragmentResetData(reinterpret_cast<void*>(&EntryC));
    EXPECT_EQ(sData15[2], 99);
    EXPECT_EQ(sData16[0], 9);
    sData15[2] = 3;
}

TEST_F(FragmentRuntime, NoResetSwitchTurnsResettingOff) {
    Env("PORT_NO_FRAG_RESET", "");
    sData16[1] = 0;
    Port_FragmentResetData(reinterpret_cast<void*>(&EntryC));
    EXPECT_EQ(sData16[1], 0);
    sData16[1] = 9;
}

TEST_F(FragmentRuntime, SlotsRecordTheirRomStartAndTellDataBlobs) {
    // 0x555000 is not in kEntries, which makes slot 5 a data blob. Slot 6 was never loaded, and
    // slot 240 is refused, so it keeps no ROM start.
    Port_FragmentLoaded(4, Rom(0x120000));
    Port_FragmentLoaded(5, Rom(0x555000));
    Port_FragmentLoaded(240, Rom(0x555000));
    EXPECT_EQ(Port_SlotRom(4), 0x120000u);
    EXPECT_EQ(Port_SlotIsDataBlob(4), 0);
    EXPECT_EQ(Port_SlotIsDataBlob(5), 1);
    EXPECT_EQ(Port_SlotIsDataBlob(6), 0);
    EXPECT_EQ(Port_SlotIsDataBlob(240), 0);
    EXPECT_EQ(Port_SlotRom(240), 0u);
}

TEST_F(FragmentRuntime, FragmentWithoutCodeIsLoadedButHasNoEntry) {
    // Being listed in kEntries is enough to rule out a data blob, even with a null function.
    Port_FragmentLoaded(7, Rom(0x130000));
    EXPECT_EQ(Port_SlotRom(7), 0x130000u);
    EXPECT_EQ(Port_SlotIsDataBlob(7), 0);
}

TEST_F(FragmentRuntime, TraceNamesTheSlotAndFragment) {
    Env("PORT_TRACE_FRAGMENTS", "1");
    Fakes::StderrCapture err;
    Port_FragmentLoaded(2, Rom(0x100000));
    Port_FragmentLoaded(3, Rom(0x999000));
    EXPECT_TRUE(err.Contains("[fragment] slot 2: fragment000 @frame "));
    EXPECT_TRUE(err.Contains("[fragment] slot 3: ? @frame "));
}

} // namespace
