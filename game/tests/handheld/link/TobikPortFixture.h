/*
 * Gives the link tests a common start. The constructor resets the input, accessory and save
 * modules and sets up the pools; a test then writes its cartridges with PutFirst and PutSecond and
 * scans. The files reach the accessory only through the environment variables held as members, so
 * both must be written before the first access.
 */
#pragma once

// Cartridges in the accessories of ports 1 and 2 with made-up Japanese saves, over a fresh main pool, with the
// fatal-error screen replaced by a recorder.

#include "game/handheld/link/brel_access.h"
#include "game/handheld/link/tobik_save_port.h"
#include "game/runtime/memory/memory_main.h"

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikCartridge.h"
#include "fakes/TobikSaves.h"
#include "port/dovel/dovel.h"
#include "port/input/input_stage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace TobikPortTest {

using Bytes = std::vector<uint8_t>;

// A static inside an inline function is one object for the whole program, so all test files that
// include this header share the list.
inline std::vector<std::pair<s32, s32>>& FatalCalls() {
    static std::vector<std::pair<s32, s32>> calls;
    return calls;
}

inline void RecordFatal(s32 port, s32 message) {
    FatalCalls().emplace_back(port, message);
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty result, not an error, so check the size before
// indexing.
inline Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An MBC3 cartridge with battery and 32 KiB of RAM.
inline Bytes Cartridge(const std::string& title) {
    Bytes rom = Fakes::TobikCartridge(title, 3);
    rom[0x147] = 0x13;
    return rom;
}

class Ports : public ::testing::Test {
protected:
    Ports() {
        Port::Input::Reset();
        Port::Dovel::Reset();
        BrelAccess::Reset();
        TobikSavePorts::Reset();
        BrelAccess::SetFatalSeam(RecordFatal);
        FatalCalls().clear();
        // The pool works directly in mArea, so nothing allocated from it may be used once the
        // fixture is gone.
        MainPool_Init(mArea.data(), mArea.data() + mArea.size());
        Memory_InitPools(); // decks come from the block pool
    }
    // The modules are reset here while mArea, the folder and the variables still exist; members
    // are destroyed only after this body.
    ~Ports() override {
        TobikSavePorts::Reset();
        BrelAccess::Reset();
        BrelAccess::SetFatalSeam(nullptr);
        Port::Dovel::Reset();
        Port::Input::Reset();
    }

    // Port 1's cartridge and save. The accessory reads its files when first used, so it starts afresh.
    void PutFirst(const std::string& title, const Bytes& save) {
        // These resets also drop what port 2 had loaded. Recorded fatal calls are kept.
        Port::Dovel::Reset();
        BrelAccess::Reset();
        BrelAccess::SetFatalSeam(RecordFatal);
        TobikSavePorts::Reset();
        WriteBytes(mFolder.File("first.rom"), Cartridge(title));
        WriteBytes(mFolder.File("first.sav"), save);
    }
    // Resets nothing, so call it before the accessory is first used.
    void PutSecond(const std::string& title, const Bytes& save) {
        WriteBytes(mFolder.File("second.rom"), Cartridge(title));
        WriteBytes(mFolder.File("second.sav"), save);
    }
    std::string FirstSave() const { return mFolder.File("first.sav"); }

    // Declared before the variables below, whose paths are built from it.
    Fakes::TemporaryFolder mFolder;
    std::vector<uint8_t> mArea = std::vector<uint8_t>(1 << 20);
    Fakes::ScopedEnv mTiming{"PORT_DOVK_TIMING", "0"};
    Fakes::ScopedEnv mRom1{"PORT_TOBIK_ROM", mFolder.File("first.rom")};
    // With no save path given, the save is the .sav file beside the ROM, which is where PutFirst
    // puts it.
    Fakes::ScopedEnv mSave1{"PORT_TOBIK_SAVE", std::nullopt};
    // Set even when a test writes no second cartridge; the missing file then counts as an empty
    // port.
    Fakes::ScopedEnv mRom2{"PORT_TOBIK_ROM2", mFolder.File("second.rom")};
    Fakes::ScopedEnv mSave2{"PORT_TOBIK_SAVE2", std::nullopt};
    Fakes::ScopedEnv mRom3{"PORT_TOBIK_ROM3", std::nullopt};
    Fakes::ScopedEnv mRom4{"PORT_TOBIK_ROM4", std::nullopt};
};

} // namespace TobikPortTest
