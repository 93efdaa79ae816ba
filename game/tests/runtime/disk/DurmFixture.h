#pragma once

#include "fakes/ScriptedGameThreads.h"

#include "game/runtime/disk/durm.h"
#include "game/runtime/disk/libdurm/durm_internal.h"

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
        DurmLibrary::Reset();
        DurmBoot::Reset();
    }
};

} // namespace DurmTesting
