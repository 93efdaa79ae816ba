#include "game/handheld/link/brel_access.h"
#include "game/handheld/link/tobik_save_port.h"
#include "game/handheld/tobik_standins.h"
#include "game/runtime/memory/memory_main.h"

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/TobikCartridge.h"
#include "fakes/TobikSaves.h"
#include "port/dovel/dovel.h"
#include "port/input/input_stage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<std::pair<s32, s32>> sScanFatal;

void RecordScanFatal(s32 port, s32 message) {
    sScanFatal.emplace_back(port, message);
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes Cartridge(const std::string& title) {
    Bytes rom = Fakes::TobikCartridge(title, 3);
    rom[0x147] = 0x13;
    return rom;
}

// Port 1: a valid Japanese save; port 2: a save whose checksum fails; ports 3 and 4 empty.
class TobikSaveScan : public ::testing::Test {
protected:
    TobikSaveScan() {
        Port::Input::Reset();
        Port::Dovel::Reset();
        BrelAccess::Reset();
        TobikSavePorts::Reset();
        BrelAccess::SetFatalSeam(RecordScanFatal);
        sScanFatal.clear();
        MainPool_Init(mArea.data(), mArea.data() + mArea.size());
        Fakes::TobikSaves::Creature crin;
        crin.nick = {0x80, 0x81};
        crin.ot = {0x82};
        Bytes good =
            Fakes::TobikSaves::MakeSave(Fakes::TobikSaves::kJapanese, {0x80, 0x81, 0x82}, {crin}, {}, 0, false);
        good[0x25FB] = 0x12;
        good[0x25FC] = 0x34;
        Fakes::TobikSaves::Seal(good, Fakes::TobikSaves::kJapanese);
        Bytes bad = good;
        bad[0x3594] ^= 0x01;
        WriteBytes(mFolder.File("uzo.rom"), Cartridge("VORPLIN UZO"));
        WriteBytes(mFolder.File("uzo.sav"), good);
        WriteBytes(mFolder.File("kwev.rom"), Cartridge("VORPLIN KWEV"));
        WriteBytes(mFolder.File("kwev.sav"), bad);
    }
    ~TobikSaveScan() override {
        TobikSavePorts::Reset();
        BrelAccess::Reset();
        BrelAccess::SetFatalSeam(nullptr);
        Port::Dovel::Reset();
        Port::Input::Reset();
    }

    Fakes::TemporaryFolder mFolder;
    std::vector<uint8_t> mArea = std::vector<uint8_t>(1 << 20);
    Fakes::ScopedEnv mTiming{"PORT_DOVK_TIMING", "0"};
    Fakes::ScopedEnv mRom1{"PORT_TOBIK_ROM", mFolder.File("uzo.rom")};
    Fakes::ScopedEnv mSave1{"PORT_TOBIK_SAVE", std::nullopt};
    Fakes::ScopedEnv mRom2{"PORT_TOBIK_ROM2", mFolder.File("kwev.rom")};
    Fakes::ScopedEnv mSave2{"PORT_TOBIK_SAVE2", std::nullopt};
    Fakes::ScopedEnv mRom3{"PORT_TOBIK_ROM3", std::nullopt};
    Fakes::ScopedEnv mRom4{"PORT_TOBIK_ROM4", std::nullopt};
};

TEST_F(TobikSaveScan, FourPortsValidInvalidAndEmpty) {
    EXPECT_EQ(TobikSave_ScanPorts(), 0x3);
    EXPECT_TRUE(sScanFatal.empty());
    struct Expect {
        u8 state;
        s32 game;
        s32 availability;
    };
    const Expect expect[4] = {{TOBIK_SAVE_LOADED, VORPLIN_ROM_UZO, TOBIK_PORT_WORKING},
                              {TOBIK_SAVE_UNREADABLE, VORPLIN_ROM_KWEV, TOBIK_PORT_WORKING},
                              {TOBIK_SAVE_NO_CARTRIDGE, VORPLIN_ROM_NONE, TOBIK_PORT_NO_ACCESSORY},
                              {TOBIK_SAVE_NO_CARTRIDGE, VORPLIN_ROM_NONE, TOBIK_PORT_NO_ACCESSORY}};
    for (s32 port = 0; port < 4; ++port) {
        SCOPED_TRACE(port);
        EXPECT_EQ(TobikSave_GetSaveState(port), expect[port].state);
        EXPECT_EQ(TobikSave_GetPortGame(port), expect[port].game);
        EXPECT_EQ(TobikSave_GetPortAvailability(port), expect[port].availability);
    }
    EXPECT_EQ(TobikSave_GetTrainerId(0), 0x1234);
    EXPECT_EQ(TobikSave_GetTrainerId(1), -1);
    EXPECT_EQ(D_800AD210[0].identity.playerId, 0x1234);
    // The scan tagged the cartridge and left the accessories off.
    EXPECT_EQ(D_800AB1F0[0], 0);
    const Bytes ram = Port::Dovel::RamForTesting(0);
    EXPECT_EQ(Bytes(ram.begin(), ram.begin() + 32), Bytes(D_800AD210[0].brelId, D_800AD210[0].brelId + 32));
    EXPECT_EQ(TobikSave_GetPresentPortMask(), 0x3);
    EXPECT_EQ(TobikPlayer_SetPollMask(0), 0x3);
}

// A valid save that differs from the one adopted is refused until a reload adopts it.
TEST_F(TobikSaveScan, AnotherValidSaveIsRefusedUntilReloaded) {
    ASSERT_EQ(TobikSave_ScanPorts(), 0x3);
    u8 flag = 0;
    ASSERT_NE(TobikPlayer_ProbeBrel(0, &flag, nullptr), 0);
    EXPECT_EQ(TobikSave_ReadMainData(0), 1);
    u8 before = 0;
    u8 checksum = 0;
    ASSERT_EQ(Dovel_MbcRead(0, &before, 0x2700, 1), 0);
    ASSERT_EQ(Dovel_MbcRead(0, &checksum, 0x3594, 1), 0);
    u8 after = static_cast<u8>(before + 5);
    checksum = static_cast<u8>(checksum - 5);
    ASSERT_EQ(Dovel_MbcWrite(0, &after, 0x2700, 1), 0);
    ASSERT_EQ(Dovel_MbcWrite(0, &checksum, 0x3594, 1), 0);
    EXPECT_EQ(TobikSave_ReadMainData(0), 0);
    D_800AD210[0].flags |= TOBIK_SAVE_FLAG_RELOAD;
    EXPECT_EQ(TobikSave_ReadMainData(0), 1);
    EXPECT_EQ(D_800AD210[0].checksum, checksum);
    EXPECT_EQ(TobikSave_ReadMainData(0), 1);
    // A save whose checksum no longer holds is refused.
    ASSERT_EQ(Dovel_MbcWrite(0, &before, 0x2700, 1), 0);
    EXPECT_EQ(TobikSave_ReadMainData(0), 0);
}

} // namespace
