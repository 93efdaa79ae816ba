/*
 * Exercises the cartridge link below the loader: the controller registers written to select a
 * bank, the requests served by the I/O thread, and the retries and errors around them. The
 * controller tests use a channel of their own and collect register writes through a log hook. The
 * request tests share channel 0 with the I/O thread, so they fill in its fields, post a request,
 * and call Dovel_WaitIdle before they read results or change a field again. Where a test lends the
 * channel its state and bank entry arrays, it takes those pointers back before it ends.
 */
#include "PlayerLinkFixture.h"

#include "fakes/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

namespace {

using namespace PlayerLinkTest;

// ---- Controller programming ----

std::vector<std::pair<u16, u8>>& DovelTestMapperWrites() {
    static std::vector<std::pair<u16, u8>> writes;
    return writes;
}

void DovelTestRecordMapperWrite(s32 /*port*/, u16 address, u8 value) {
    DovelTestMapperWrites().emplace_back(address, value);
}

struct BankSelectCase {
    const char* name;
    std::vector<std::pair<char, u8>> steps; // 'R' a ROM bank, 'A' a battery-RAM bank
    // Register address and value of each write, in the order written.
    std::vector<std::pair<u16, u8>> lastWrites;
};

class DovelBankSelect : public ::testing::TestWithParam<BankSelectCase> {};

// The registers each selection writes after the cartridge's controller was programmed (ROM bank 1, RAM bank 0,
// mode 0); only the last selection's writes are compared.
TEST_P(DovelBankSelect, WritesOnlyTheRegistersThatChange) {
    // These values repeat by hand what Dovel_InitializeCartridgeMapper leaves behind, which the
    // DovelMapper test below checks. If the programming changes, both places must follow.
    DovelChannel channel{};
    channel.curRomBank = 1;
    channel.curRamBank = 0;
    channel.mbcMode = 0;
    Dovel_SetMapperLogForTesting(DovelTestRecordMapperWrite);
    for (const auto& [kind, bank] : GetParam().steps) {
        // Clearing before every step leaves just the last step's writes, while the channel keeps
        // the banks chosen by the earlier ones.
        DovelTestMapperWrites().clear();
        if (kind == 'R') {
            Dovel_SelectRomAddress(&channel, bank);
        } else {
            Dovel_SelectRamBank(&channel, bank);
        }
    }
    // The hook belongs to no single channel, so left in place it would go on recording in later
    // tests.
    Dovel_SetMapperLogForTesting(nullptr);
    EXPECT_EQ(DovelTestMapperWrites(), GetParam().lastWrites);
}

// Register 0x4000 serves both sides: the ROM bank's upper bits in mode 0 and the RAM bank in mode
// 1. ROM bank 33 puts 33 >> 5 = 1 there and 33 in 0x2100; going on to 34 leaves the upper part at
// 1, so 0x2100 alone is written. A ROM selection after a RAM one has overwritten 0x4000, which is
// why going back to RAM bank 1 writes the mode and the bank again.
INSTANTIATE_TEST_SUITE_P(
    Cases, DovelBankSelect,
    ::testing::Values(BankSelectCase{"Rom33AfterRom2", {{'R', 2}, {'R', 33}}, {{0x4000, 1}, {0x2100, 33}}},
                      BankSelectCase{"Rom34AfterRom33", {{'R', 33}, {'R', 34}}, {{0x2100, 34}}},
                      BankSelectCase{"SameRomBankAgain", {{'R', 2}, {'R', 2}}, {}},
                      BankSelectCase{"RamAfterRom", {{'R', 2}, {'A', 1}}, {{0x6000, 1}, {0x4000, 1}}},
                      BankSelectCase{"RomAfterRam", {{'A', 1}, {'R', 2}}, {{0x6000, 0}, {0x4000, 0}, {0x2100, 2}}},
                      BankSelectCase{
                          "RamAgainAfterRomRewritesMode", {{'A', 1}, {'R', 2}, {'A', 1}}, {{0x6000, 1}, {0x4000, 1}}},
                      BankSelectCase{"SameRamBankAgain", {{'A', 2}, {'A', 2}}, {}}),
    OsTesting::CaseName<BankSelectCase>);

TEST(DovelMapper, ProgrammingLeavesRomBankOneRamBankZeroModeZero) {
    // Starts all zero, so the ROM bank 1 expected below can only come from the programming.
    DovelChannel channel{};
    Dovel_SetMapperLogForTesting(DovelTestRecordMapperWrite);
    DovelTestMapperWrites().clear();
    Dovel_InitializeCartridgeMapper(&channel);
    Dovel_SetMapperLogForTesting(nullptr);
    // 0x0A enables the battery RAM. Register 0x4000 is then set to 0 once in each mode, because
    // its meaning depends on the mode, and ROM bank 1 comes last.
    const std::vector<std::pair<u16, u8>> expected = {{0x0000, 0x0A}, {0x6000, 1}, {0x4000, 0},
                                                      {0x6000, 0},    {0x4000, 0}, {0x2100, 1}};
    EXPECT_EQ(DovelTestMapperWrites(), expected);
    EXPECT_EQ(channel.curRomBank, 1);
    EXPECT_EQ(channel.curRamBank, 0);
    EXPECT_EQ(channel.mbcMode, 0);
}

// ---- Requests on the I/O thread ----

struct RequestCase {
    const char* name;
    u8 code;
    // Prepares the channel's transfer; `scratch` is a buffer of 0x4000 bytes.
    std::function<void(DovelChannel&, Bytes& scratch)> prepare;
    // Runs after the request has finished; `rom` and `save` are what was put in the cartridge, not
    // what the link holds now.
    std::function<void(const DovelChannel&, const Bytes& scratch, const Bytes& rom, const Bytes& save)> check;
};

class DovelRequest : public PlayerLink, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(DovelRequest, CarriesOutItsOperation) {
    PutCartridge(GameCartridge("TESTGAME"), PatternSave());
    Bytes scratch(0x4000, 0);
    RunEmulator([&] {
        DovelChannel* ch = Dovel_Channel(0);
        // Identifies the cartridge first, so that the operation under test starts on a channel
        // that already holds its id.
        ASSERT_TRUE(Dovel_PostRequest(ch, DOVEL_REQ_IDENTIFY));
        Dovel_WaitIdle();
        ASSERT_EQ(ch->error, 0);
        GetParam().prepare(*ch, scratch);
        ASSERT_TRUE(Dovel_PostRequest(ch, GetParam().code));
        Dovel_WaitIdle();
        EXPECT_EQ(ch->request, 0);
        EXPECT_EQ(ch->error, 0);
        // A full count shows that no attempt was used up; a request that fails for good ends with
        // 0.
        EXPECT_EQ(ch->retries, DOVEL_RETRIES);
        GetParam().check(*ch, scratch, mRom, mSave);
    });
}

// Describes one transfer to or from the start of `scratch`. The sum starts at 0 so that it can be
// compared with the sum of the transferred range alone.
void DovelTestTransfer(DovelChannel& ch, Bytes& scratch, s32 addr, s32 size) {
    ch.buf = scratch.data();
    ch.addr = addr;
    ch.size = size;
    ch.sum = 0;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DovelRequest,
    ::testing::Values(RequestCase{"ReadRomAcrossBanksSummed", DOVEL_REQ_READ_ROM,
                                  [](DovelChannel& ch, Bytes& s) { DovelTestTransfer(ch, s, 0x7F00, 0x300); },
                                  [](const DovelChannel& ch, const Bytes& s, const Bytes& rom, const Bytes&) {
                                      // The range ends at 0x7F00 + 0x300 = 0x8200, so 0x100 bytes
                                      // come from ROM bank 1 and 0x200 from bank 2.
                                      EXPECT_TRUE(std::equal(s.begin(), s.begin() + 0x300, rom.begin() + 0x7F00));
                                      EXPECT_EQ(ch.sum, std::accumulate(rom.begin() + 0x7F00, rom.begin() + 0x8200, 0));
                                  }},
                      RequestCase{"ReadRamAcrossBanks", DOVEL_REQ_READ_RAM,
                                  [](DovelChannel& ch, Bytes& s) { DovelTestTransfer(ch, s, 0x1F80, 0x100); },
                                  [](const DovelChannel&, const Bytes& s, const Bytes&, const Bytes& save) {
                                      // The 8 KiB bank limit at 0x2000 cuts this range in half:
                                      // 0x80 bytes from RAM bank 0 and 0x80 from bank 1.
                                      EXPECT_TRUE(std::equal(s.begin(), s.begin() + 0x100, save.begin() + 0x1F80));
                                  }},
                      RequestCase{"WriteRam", DOVEL_REQ_WRITE_RAM,
                                  [](DovelChannel& ch, Bytes& s) {
                                      std::fill(s.begin(), s.begin() + 0x40, 0xAB);
                                      // 0x6010 is offset 0x10 of RAM bank 3, and the last byte
                                      // written is 0x6010 + 0x40 - 1 = 0x604F.
                                      DovelTestTransfer(ch, s, 0x6010, 0x40);
                                  },
                                  [](const DovelChannel&, const Bytes&, const Bytes&, const Bytes&) {
                                      const Bytes ram = Port::Dovel::RamForTesting(0);
                                      EXPECT_EQ(ram[0x6010], 0xAB);
                                      EXPECT_EQ(ram[0x604F], 0xAB);
                                      // The byte just past the transfer must keep its old value.
                                      // This relies on PatternSave having something other than
                                      // 0xAB there.
                                      EXPECT_NE(ram[0x6050], 0xAB);
                                  }},
                      RequestCase{"PowerOff", DOVEL_REQ_POWER_OFF, [](DovelChannel&, Bytes&) {},
                                  [](const DovelChannel& ch, const Bytes&, const Bytes&, const Bytes&) {
                                      EXPECT_EQ(ch.status & DOVEL_STATUS_POWERED, 0);
                                  }},
                      RequestCase{"WriteBlockVerified", DOVEL_REQ_WRITE_BLOCK,
                                  [](DovelChannel& ch, Bytes& s) {
                                      // Values 0 to 255 each occur once, so a lost, doubled or
                                      // shifted byte shows in the comparison.
                                      std::iota(s.begin(), s.begin() + 256, 0);
                                      DovelTestTransfer(ch, s, 0x2300, 256);
                                  },
                                  [](const DovelChannel&, const Bytes& s, const Bytes&, const Bytes&) {
                                      const Bytes ram = Port::Dovel::RamForTesting(0);
                                      EXPECT_TRUE(std::equal(s.begin(), s.begin() + 256, ram.begin() + 0x2300));
                                  }},
                      RequestCase{"Status", DOVEL_REQ_STATUS, [](DovelChannel&, Bytes&) {},
                                  [](const DovelChannel& ch, const Bytes&, const Bytes&, const Bytes&) {
                                      // Masking with both bits checks two things at once: the
                                      // cartridge bit is set and the busy bit is clear.
                                      EXPECT_EQ(ch.status & (DOVEL_STATUS_CART_IN | DOVEL_STATUS_BUSY),
                                                DOVEL_STATUS_CART_IN);
                                  }},
                      RequestCase{"IdentifyStoresTheHeader", DOVEL_REQ_IDENTIFY,
                                  [](DovelChannel& ch, Bytes&) { std::memset(&ch.id, 0, sizeof ch.id); },
                                  [](const DovelChannel& ch, const Bytes&, const Bytes& rom, const Bytes&) {
                                      // The id from the first identification was wiped in the
                                      // prepare step, so a match means that this request stored it
                                      // again.
                                      EXPECT_EQ(std::memcmp(ch.id.game_title, rom.data() + 0x134, 16), 0);
                                      EXPECT_EQ(ch.id.rom_size, 4);
                                  }}),
    OsTesting::CaseName<RequestCase>);

TEST_F(PlayerLink, ChangedIdentityFailsAfterTheRetriesAndStaysInError) {
    PutCartridge(GameCartridge("TESTGAME"), PatternSave());
    RunEmulator([&] {
        DovelChannel* ch = Dovel_Channel(0);
        ASSERT_TRUE(Dovel_PostRequest(ch, DOVEL_REQ_IDENTIFY));
        Dovel_WaitIdle();
        // Flipping bit 0x20 turns the stored T (0x54) into t (0x74), which no longer agrees with
        // the cartridge's own title.
        ch->id.game_title[0] ^= 0x20; // another cartridge than the one identified
        Bytes scratch(0x100);
        ch->buf = scratch.data();
        ch->addr = 0;
        ch->size = 0x100;
        // Joining the two codes has the cartridge identified again as part of the read, so the
        // changed title makes the request fail.
        ASSERT_TRUE(Dovel_PostRequest(ch, DOVEL_REQ_IDENTIFY | DOVEL_REQ_READ_ROM));
        Dovel_WaitIdle();
        EXPECT_EQ(ch->error, 1);
        EXPECT_EQ(ch->request, 0);
        // All attempts were spent before the channel went into error.
        EXPECT_EQ(ch->retries, 0);
        EXPECT_EQ(Dovel_CheckConnectionBlocking(), -1);
    });
}

// Bank 1 of the save with the player's name ended (0x50) and its sum right, or not.
Bytes DovelTestSaveWithMainData(bool named, bool sumRight) {
    Bytes save = PatternSave();
    // RAM banks are 8 KiB, so bank 1 starts at 0x2000; the offsets below count from there.
    uint8_t* bank = save.data() + 0x2000;
    // Overwrites 0x598 to 0x59D, so that no 0x50 from the pattern is left in these six bytes to
    // pass for the name's end.
    std::fill(bank + 0x598, bank + 0x59E, 0x80);
    if (named) {
        bank[0x59A] = 0x50;
    }
    // The name bytes lie inside the summed range, so the sum has to be taken after they are set.
    uint8_t sum = 0;
    for (int i = 0x598; i < 0x1594; ++i) {
        sum = static_cast<uint8_t>(sum + bank[i]);
    }
    // The stored byte is the complement of the 8-bit sum and lies just past the range: a sum of
    // 0x3C is stored as 0xC3. Storing the sum itself is wrong for any content, since a byte
    // differs from its complement in every bit.
    bank[0x1594] = static_cast<uint8_t>(sumRight ? ~sum : sum);
    return save;
}

struct SaveCheckCase {
    const char* name;
    bool named;
    bool sumRight;
    // Expected result of Dovel_CheckMainSaveChecksum: 0 for a good image, 10 for a wrong sum, 11
    // when the name has no end.
    s32 check;
    // How often the bank is read again after the first read.
    u8 rereads;
};

class DovelSaveCheck : public PlayerLink, public ::testing::WithParamInterface<SaveCheckCase> {};

// A bank-1 image that fails the check is read again three times, and the bank counts as present either way.
TEST_P(DovelSaveCheck, ReadsBankOneAgainUntilItPassesThenMarksItPresent) {
    const SaveCheckCase& c = GetParam();
    PutCartridge(GameCartridge("TESTGAME"), DovelTestSaveWithMainData(c.named, c.sumRight));
    RunEmulator([&] {
        DovelChannel* ch = Dovel_Channel(0);
        ASSERT_TRUE(Dovel_PostRequest(ch, DOVEL_REQ_IDENTIFY));
        Dovel_WaitIdle();
        Bytes ram(DOVEL_RAM_BYTES);
        u8 states[DOVEL_RAM_BANKS];
        // State 1 is put in beforehand, so the 0 found for bank 1 afterwards was set by the
        // request.
        std::memset(states, 1, sizeof states);
        // Bit 7 of the id marks battery RAM and the low seven bits give the bank: 0x81 is RAM bank
        // 1.
        const u8 entry[6] = {0x81, 0, 0, 0, 0, 0};
        ch->sramState = states;
        ch->bankEntry = entry;
        // The buffer stands for the whole battery RAM, and the transfer starts at bank 1's place
        // in it, in step with addr.
        ch->buf = ram.data() + 0x2000;
        ch->addr = 0x2000;
        ASSERT_TRUE(Dovel_PostRequest(ch, DOVEL_REQ_LOAD_RAM_BANK));
        Dovel_WaitIdle();
        EXPECT_EQ(Dovel_CheckMainSaveChecksum(ch), c.check);
        EXPECT_EQ(ch->ramRetries, c.rereads);
        EXPECT_EQ(states[1], 0);
        EXPECT_EQ(ch->error, 0);
        // Both arrays are local to this body while the channel lives on, so it must not keep
        // pointing at them.
        ch->sramState = nullptr;
        ch->bankEntry = nullptr;
    });
}

// NoNameEnd has a right sum and still fails, so a matching sum does not make up for a missing name
// end.
INSTANTIATE_TEST_SUITE_P(Cases, DovelSaveCheck,
                         ::testing::Values(SaveCheckCase{"Good", true, true, 0, 0},
                                           SaveCheckCase{"NoNameEnd", false, true, 11, 3},
                                           SaveCheckCase{"BadSum", true, false, 10, 3}),
                         OsTesting::CaseName<SaveCheckCase>);

// A ROM bank is present only when both its halves sum to what its bank list entry says. A failed half leaves the
// transfer at the bank's start, so that the retries read that bank again and never past it: here its halves hold
// the same bytes (as a padding bank's do), which once let every retry step 8 KiB further.
TEST_F(PlayerLink, ARomBankWhoseHalfSumDisagreesWithItsListIsNotPresent) {
    Bytes rom = GameCartridge("TESTGAME");
    std::copy(rom.begin() + 0x4000, rom.begin() + 0x6000, rom.begin() + 0x6000);
    // The copy above changed ROM bytes, so the header's checksums are computed anew before the
    // cartridge is put in.
    FixChecksums(rom);
    PutCartridge(rom, PatternSave());
    RunEmulator([&] {
        DovelChannel* ch = Dovel_Channel(0);
        ASSERT_TRUE(Dovel_PostRequest(ch, DOVEL_REQ_IDENTIFY));
        Dovel_WaitIdle();
        // Built from the ROM as put in, this list has bank 1 as its first entry, with sums that
        // match.
        const Bytes list = BankList(mRom, {1});
        // The right sums go first because a failed request leaves the channel's error at 1, and
        // nothing here clears it between the two runs.
        for (const bool right : {true, false}) {
            SCOPED_TRACE(right ? "sums right" : "second half's sum wrong");
            // The bank's 16 KiB, then room for every retry to have stepped past it.
            Bytes bank(0x4000 + (DOVEL_RETRIES + 2) * 0x2000, 0xEE);
            u8 states[DOVEL_ROM_BANKS];
            std::memset(states, 1, sizeof states);
            u8 entry[6];
            // Works on a copy of the entry, so the list keeps its right sums.
            std::copy(list.begin(), list.begin() + 6, entry);
            // Flipping the lowest bit of byte 4 puts the second half's sum off by one. The first
            // half still agrees, so the failure comes midway through the bank.
            entry[4] ^= right ? 0 : 1;
            ch->bankState = states;
            ch->bankEntry = entry;
            ch->buf = bank.data();
            ch->addr = 0x4000;
            ch->sum = 0;
            ASSERT_TRUE(Dovel_PostRequest(ch, DOVEL_REQ_LOAD_ROM_BANK));
            Dovel_WaitIdle();
            EXPECT_EQ(states[1], right ? 0 : 1);
            EXPECT_EQ(ch->error, right ? 0 : 1);
            // The bank fills bytes 0 to 0x3FFF. A retry that stepped on by 0x2000 would overwrite
            // some of the 0xEE filler after it.
            EXPECT_TRUE(std::all_of(bank.begin() + 0x4000, bank.end(), [](u8 b) { return b == 0xEE; }))
                << "nothing was read past the bank";
        }
        // The state and entry arrays belonged to the loop body and are gone by now, so the channel
        // drops its pointers to them.
        ch->bankState = nullptr;
        ch->bankEntry = nullptr;
    });
}

// A queue message names the port whose channel the thread serves: one above 3 is refused and logged rather than
// used as an index past the four channels.
TEST_F(PlayerLink, RequestNamingAPortAboveThreeIsRefusedWithALogLine) {
    PutCartridge(GameCartridge("TESTGAME"), PatternSave());
    Fakes::LogCapture log;
    RunEmulator([&] {
        DovelChannel* ch = Dovel_Channel(0);
        // Only the number inside channel 0 is changed; the request is still posted through channel
        // 0's own structure.
        ch->channel = 9;
        ASSERT_TRUE(Dovel_PostRequest(ch, DOVEL_REQ_STATUS));
        Dovel_WaitIdle();
        // Dovel_WaitIdle returns although the request is still set: the thread took the message
        // but did not finish it on a channel.
        EXPECT_EQ(ch->request, DOVEL_REQ_STATUS) << "served on no channel";
        // The thread has not cleared the refused request, so the test does, and gives the channel
        // its own number back for whatever uses it next.
        ch->request = 0;
        ch->channel = 0;
    });
    EXPECT_TRUE(log.Contains("names port 9")) << log.Text();
}

} // namespace
