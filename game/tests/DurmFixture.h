#pragma once

#include "fakes/ScriptedGameThreads.h"

#include "durm.h"
#include "libdurm/durm_internal.h"

#include <cstring>

namespace DurmTesting {

// The OS fixture with the disk-drive library and the boot machine back at their start-up state.
class DurmTest : public OsTesting::OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        Reset();
    }
    void TearDown() override {
        OsTest::TearDown();
        Reset();
    }

    static void Reset() {
        durmResetForTesting();
        gDurmBootState = DurmBootState{};
        gDurmAcceptedDescriptor = DurmBootDescriptor{};
        gDurmBootReplyQueue = OSMesgQueue{};
        std::memset(&gDurmDiskId, 0, sizeof gDurmDiskId);
        std::memset(gDurmExpectedCompany, 0, sizeof gDurmExpectedCompany);
        std::memset(gDurmExpectedGameCode, 0, sizeof gDurmExpectedGameCode);
        static const DurmBootStorage sDefault = gDurmBootStorage; // taken before any test replaces it
        gDurmBootStorage = sDefault;
    }
};

} // namespace DurmTesting
