#pragma once

#include "fakes/ScriptedGameThreads.h"

#include "game/composition/game_modules.h"
#include "game/runtime/asset_archive.h"
#include "game/runtime/dma.h"
#include "game/runtime/memory/memory_main.h"
#include "game/runtime/storage_thread.h"
#include "lumo_box/Env.h"
#include "port/devices/rom_image.h"

#include "fakes/ByteVectors.h"
#include "fakes/Kiv9Encoder.h"
#include "fakes/TemporaryFolder.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace StorageTesting {

// The OS fixture with a synthetic ROM, fresh memory pools and maps, and game code run on a console thread with the
// storage thread started.
class StorageTest : public OsTesting::OsTest {
protected:
    void SetUp() override {
        OsTest::SetUp();
        Game::Reset();
        Env("PORT_SRAM_FILE", mFolder.File("tarvel.sra"));
        Memory_InitPools();
        mRom.assign(0x8000, 0);
        for (size_t i = 0; i < mRom.size(); i++) {
            mRom[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
        }
    }
    void TearDown() override {
        Game::Reset();
        OsTest::TearDown();
    }

    void Put(size_t at, const std::vector<uint8_t>& bytes) { std::copy(bytes.begin(), bytes.end(), mRom.begin() + at); }
    void PutBe(size_t at, uint32_t v) { Fakes::PutBe32(mRom, at, v); }
    void PutText(size_t at, const std::string& text) { std::memcpy(mRom.data() + at, text.data(), text.size()); }

    void LoadRom() {
        std::ofstream(mFolder.File("rom.qzb"), std::ios::binary)
            .write(reinterpret_cast<const char*>(mRom.data()), static_cast<std::streamsize>(mRom.size()));
        ASSERT_TRUE(Port::LoadRom(mFolder.File("rom.qzb").c_str()));
    }

    // Runs body on a console thread of the given priority after the storage thread has started.
    void RunGame(std::function<void()> body, OSPri pri = 50) {
        std::atomic<bool> done{false};
        Start(1, pri, [&] {
            Storage_StartThread();
            body();
            done = true;
        });
        OsTesting::Await([&] { return done.load(); });
    }

    Fakes::TemporaryFolder mFolder;
    std::vector<uint8_t> mRom;
};

} // namespace StorageTesting
