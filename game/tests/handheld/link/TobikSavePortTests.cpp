/*
 * Checks what a scan records for each port and when main data read later is accepted. The fixture
 * prepares a good and a damaged save, the scan turns them into a state, a game and a trainer
 * number per port, and later reads are held against the checksum adopted then. Direct cartridge
 * access needs a probe first, because the scan leaves the accessories off.
 */
#include "TobikPortFixture.h"

namespace {

using TobikPortTest::Bytes;

// Port 1: a valid Japanese save; port 2: a save whose checksum fails; ports 3 and 4 empty.
class TobikSaveScan : public TobikPortTest::Ports {
protected:
    TobikSaveScan() {
        Fakes::TobikSaves::Creature crin;
        crin.nick = {0x80, 0x81};
        crin.ot = {0x82};
        Bytes good =
            Fakes::TobikSaves::MakeSave(Fakes::TobikSaves::kJapanese, {0x80, 0x81, 0x82}, {crin}, {}, 0, false);
        // The trainer number is stored high byte first, so these two bytes read as 0x1234. They
        // lie inside the summed range, hence the seal afterwards.
        good[0x25FB] = 0x12;
        good[0x25FC] = 0x34;
        Fakes::TobikSaves::Seal(good, Fakes::TobikSaves::kJapanese);
        Bytes bad = good;
        // 0x3594 is the checksum byte itself. Flipping one bit spoils the sum and leaves the game
        // data equal to the good save.
        bad[0x3594] ^= 0x01;
        PutFirst("VORPLIN UZO", good);
        PutSecond("VORPLIN KWEV", bad);
    }
};

TEST_F(TobikSaveScan, FourPortsValidInvalidAndEmpty) {
    // Bit 1 is set although port 2's save is damaged: the mask reports cartridges, not readable
    // saves.
    EXPECT_EQ(TobikSave_ScanAllPorts(), 0x3);
    EXPECT_TRUE(TobikPortTest::FatalCalls().empty());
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
    // A port without a loaded save answers -1, which no 16-bit trainer number can equal.
    EXPECT_EQ(TobikSave_GetTrainerId(1), -1);
    EXPECT_EQ(gTobikSavePorts.D_800AD210[0].identity.playerId, 0x1234);
    // The scan tagged the cartridge and left the accessories off.
    EXPECT_EQ(gBrelAccess.D_800AB1F0[0], 0);
    const Bytes ram = Port::Dovel::RamForTesting(0);
    EXPECT_EQ(Bytes(ram.begin(), ram.begin() + 32),
              Bytes(gTobikSavePorts.D_800AD210[0].brelId, gTobikSavePorts.D_800AD210[0].brelId + 32));
    EXPECT_EQ(TobikSave_GetPresentPortMask(), 0x3);
    // Setting a mask returns the previous one, which shows that the scan had put both occupied
    // ports under watch.
    EXPECT_EQ(TobikPlayer_SetPollMask(0), 0x3);
}

// The edition is the word after the title's first eight characters; any other title is no game the console knows.
using TobikGameTitle = TobikPortTest::Ports;
TEST_F(TobikGameTitle, NamesTheEditionOrNone) {
    struct Case {
        const char* title;
        s32 game;
    };
    // The last three fail for different reasons: an unknown edition, a wrong first word, and a
    // known edition with a letter after it. The whole word must match, not just its beginning.
    const Case cases[] = {{"VORPLIN UZO", VORPLIN_ROM_UZO},   {"VORPLIN PALIM", VORPLIN_ROM_PALIM},
                          {"VORPLIN KWEV", VORPLIN_ROM_KWEV}, {"VORPLIN CIRVAN", VORPLIN_ROM_CIRVAN},
                          {"VORPLIN TEAL", VORPLIN_ROM_NONE}, {"VORPLAN UZO", VORPLIN_ROM_NONE},
                          {"VORPLIN UZOX", VORPLIN_ROM_NONE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // All 0xFF cannot pass as a save: the 4093 bytes from 0x2598 to 0x3594 add up to 0x03 in
        // the low byte, where a valid save gives 0xFF. Known titles thus end as unreadable.
        PutFirst(c.title, Bytes(32768, 0xFF));
        TobikSave_ScanAllPorts();
        EXPECT_EQ(TobikSave_GetPortGame(0), c.game);
        EXPECT_EQ(TobikSave_GetSaveState(0),
                  c.game == VORPLIN_ROM_NONE ? TOBIK_SAVE_UNKNOWN_GAME : TOBIK_SAVE_UNREADABLE);
    }
}

// A valid save that differs from the one adopted is refused until a reload adopts it.
TEST_F(TobikSaveScan, AnotherValidSaveIsRefusedUntilReloaded) {
    ASSERT_EQ(TobikSave_ScanAllPorts(), 0x3);
    u8 flag = 0;
    // Powers the accessory on for the direct reads and writes below. No copy of the tag is wanted,
    // so null is passed.
    ASSERT_NE(TobikPlayer_ProbeBrel(0, &flag, nullptr), 0);
    EXPECT_EQ(TobikSave_ReadMainData(0), 1);
    u8 before = 0;
    u8 checksum = 0;
    ASSERT_EQ(Dovel_MbcRead(0, &before, 0x2700, 1), 0);
    ASSERT_EQ(Dovel_MbcRead(0, &checksum, 0x3594, 1), 0);
    u8 after = static_cast<u8>(before + 5);
    // Adding 5 to a data byte and taking 5 from the checksum keeps the total the same modulo 256,
    // even if either wraps. The save stays valid but its checksum is no longer the adopted one.
    checksum = static_cast<u8>(checksum - 5);
    ASSERT_EQ(Dovel_MbcWrite(0, &after, 0x2700, 1), 0);
    ASSERT_EQ(Dovel_MbcWrite(0, &checksum, 0x3594, 1), 0);
    EXPECT_EQ(TobikSave_ReadMainData(0), 0);
    gTobikSavePorts.D_800AD210[0].flags |= TOBIK_SAVE_FLAG_RELOAD;
    EXPECT_EQ(TobikSave_ReadMainData(0), 1);
    EXPECT_EQ(gTobikSavePorts.D_800AD210[0].checksum, checksum);
    // A second read without a new reload request still succeeds, so the new checksum has replaced
    // the old one.
    EXPECT_EQ(TobikSave_ReadMainData(0), 1);
    // A save whose checksum no longer holds is refused.
    ASSERT_EQ(Dovel_MbcWrite(0, &before, 0x2700, 1), 0);
    // The old data byte is back but the checksum still belongs to the new one, so the total is 5
    // short: 0xFA instead of 0xFF.
    EXPECT_EQ(TobikSave_ReadMainData(0), 0);
}

} // namespace
