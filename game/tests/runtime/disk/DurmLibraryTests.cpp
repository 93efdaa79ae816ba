/*
 * Checks the disk-drive library on a machine without a drive, from refused calls up to a live
 * command queue. While durmActive is unset, the calls must answer -1 and touch nothing. Helpers
 * such as the year check, the field arithmetic, the sector correction and the retry policy are
 * called directly, with tables the tests fill themselves. The geometry tests set durmActive and
 * install a made-up disk type, then follow block numbers to byte counts, ranges and cylinders. The
 * manager tests run on a console thread and inspect commands before the manager takes them.
 */
#include "DurmFixture.h"

#include "game/runtime/storage_thread.h"
#include "liblumo/libhexos/os_mesg.h"

#include <array>
#include <functional>

using namespace DurmTesting;
using OsTesting::Await;
using OsTesting::Msg;

namespace {

class DurmLibrary : public DurmTest {};

std::array<u8, sizeof(DURMCmd)> Snapshot(const DURMCmd& cmd) {
    std::array<u8, sizeof(DURMCmd)> bytes;
    std::memcpy(bytes.data(), &cmd, sizeof cmd);
    return bytes;
}

TEST_F(DurmLibrary, ManagerIsNeverCreatedWithoutADrive) {
    OSMesg buffer[8];
    EXPECT_EQ(DurmCJCreateDurmManager(150, 149, buffer, 8), DURM_SENSE_COMMUNICATION_FAILURE);
    EXPECT_EQ(gDurmLibrary.commandQue, nullptr);
    EXPECT_EQ(__osEventStateTab[OS_EVENT_CART].queue, nullptr);
}

struct Call {
    const char* name;
    std::function<s32(DURMCmd*, OSMesgQueue*)> run;
};

class DurmRefusal : public DurmTest, public ::testing::WithParamInterface<Call> {};

TEST_P(DurmRefusal, IsMinusOneAndTouchesNothing) {
    DURMCmd cmd;
    // The fill is not zero, so that even a store of 0 into the block changes the snapshot.
    std::memset(&cmd, 0xA5, sizeof cmd);
    const auto before = Snapshot(cmd);
    OSMesg slot[2];
    OSMesgQueue reply{};
    port_osCreateMesgQueue(&reply, slot, 2);
    EXPECT_EQ(GetParam().run(&cmd, &reply), -1);
    EXPECT_EQ(Snapshot(cmd), before);
    EXPECT_EQ(reply.validCount, 0);
}

u8 gBuffer[64];
DURMDiskID gId;
DURMDiskTime gTime{0, 0x19, 0x99, 0x01, 0x01, 0x00, 0x00, 0x00};

// durmActive is not set for these calls. Those that take an output pointer instead of a command
// block are given the block's address, so the snapshot also proves that no result was written;
// Reset and ResetClear can only be judged by their return value.
INSTANTIATE_TEST_SUITE_P(
    Calls, DurmRefusal,
    ::testing::Values(
        Call{"Read", [](DURMCmd* c, OSMesgQueue* q) { return DurmReadWrite(c, 0, 10, gBuffer, 1, q); }},
        Call{"Write", [](DURMCmd* c, OSMesgQueue* q) { return DurmReadWrite(c, 1, 10, gBuffer, 1, q); }},
        Call{"DiskId", [](DURMCmd* c, OSMesgQueue* q) { return DurmReadDiskID(c, &gId, q); }},
        Call{"ReadClock", [](DURMCmd* c, OSMesgQueue* q) { return DurmReadRTC(c, q); }},
        Call{"SetClock", [](DURMCmd* c, OSMesgQueue* q) { return DurmSetRTC(c, &gTime, q); }},
        Call{"Seek", [](DURMCmd* c, OSMesgQueue* q) { return DurmSeek(c, 5, q); }},
        Call{"Motor", [](DURMCmd* c, OSMesgQueue* q) { return DurmSpdlMotor(c, DURM_MOTOR_BRAKE, q); }},
        Call{"Inquiry",
             [](DURMCmd* c, OSMesgQueue* q) { return durmInquiry(reinterpret_cast<DURMCmdInquiry*>(c), q); }},
        Call{"TestUnitReady", [](DURMCmd* c, OSMesgQueue*) { return DurmTestUnitReady(&reinterpret_cast<u8*>(c)[0]); }},
        Call{"ByteToLba", [](DURMCmd* c, OSMesgQueue*) { return DurmByteToLBA(0, 100, reinterpret_cast<s32*>(c)); }},
        Call{"LbaToByte", [](DURMCmd* c, OSMesgQueue*) { return DurmLBAToByte(0, 0, reinterpret_cast<s32*>(c)); }},
        Call{"Reset", [](DURMCmd*, OSMesgQueue*) { return DurmReset(); }},
        Call{"ResetClear", [](DURMCmd*, OSMesgQueue*) { return DurmResetClear(); }}),
    [](const auto& param) { return std::string(param.param.name); });

// hi and lo hold two decimal digits each, one per nibble: 0x19, 0x96 is 1996. invalid is the
// expected result, 0 for a good year.
struct Year {
    u8 hi;
    u8 lo;
    s32 invalid;
};

TEST(DurmClock, YearsMustBeDecimalFrom1996To2095) {
    // 1995 and 2096 lie just outside the range; the other bad years hold a digit above 9, such as
    // 0x1A or 0xA6.
    for (const Year& y :
         {Year{0x19, 0x96, 0}, Year{0x20, 0x95, 0}, Year{0x20, 0x00, 0}, Year{0x19, 0x95, 1}, Year{0x20, 0x96, 1},
          Year{0x1A, 0x00, 1}, Year{0x20, 0x0A, 1}, Year{0x20, 0x1F, 1}, Year{0xA0, 0x00, 1}, Year{0x19, 0xA6, 1}}) {
        EXPECT_EQ(durmVerifyRTC(y.hi, y.lo), y.invalid) << std::hex << int(y.hi) << " " << int(y.lo);
    }
}

// A Galois field GF(2^8) over x^8 + x^4 + x^3 + x^2 + 1, as the lifted tables would hold one.
void FillFieldTables() {
    // ganlog[i] is 2 to the power i. The powers repeat after 255 steps, so glog is written in the
    // first round only, and glog[0] is never set, zero having no logarithm. The 512 entries leave
    // room to index with the sum of two logs, at most 254 + 254 = 508.
    u32 x = 1;
    for (int i = 0; i < 512; i++) {
        ganlog[i] = static_cast<u8>(x);
        if (i < 255) {
            glog[x] = static_cast<u8>(i);
        }
        x <<= 1;
        if (x & 0x100) {
            x ^= 0x11D;
        }
    }
}

class DurmField : public DurmTest {
protected:
    void SetUp() override {
        DurmTest::SetUp();
        FillFieldTables();
    }
    void TearDown() override {
        std::memset(ganlog, 0, sizeof ganlog);
        DurmTest::TearDown();
    }
};

TEST_F(DurmField, AnyProductOrQuotientWithZeroIsZero) {
    for (int a = 0; a < 256; a++) {
        EXPECT_EQ(durmAlpha_mult(static_cast<u8>(a), 0), 0);
        EXPECT_EQ(durmAlpha_mult(0, static_cast<u8>(a)), 0);
        EXPECT_EQ(durmAlpha_div(static_cast<u8>(a), 0), 0);
        EXPECT_EQ(durmAlpha_div(0, static_cast<u8>(a)), 0);
    }
    // 2 is power 1 and 0x80 is power 7, so the product is power 8: 0x100, reduced by 0x11D to
    // 0x1D.
    EXPECT_EQ(durmAlpha_mult(2, 0x80), 0x1D);
    for (int a = 1; a < 256; a++) {
        EXPECT_EQ(durmAlpha_mult(durmAlpha_div(static_cast<u8>(a), 7), 7), a);
    }
}

// Sector numbers run through the data sectors first, then the parity sectors: with 85 data
// sectors, 84 is the last of them and 85 the first parity sector.
struct Erasures {
    const char* name;
    std::vector<u32> sectors;
};

class DurmC2 : public DurmField, public ::testing::WithParamInterface<Erasures> {};

// Builds the syndromes straight from the chosen errors instead of encoding real parity; the
// correction works from these, the erased positions and the damaged bytes. It must bring back the
// data and return the parity buffer to its initial zeros.
TEST_P(DurmC2, CorrectsErasedSectorsFromTheSyndromes) {
    constexpr u32 kSectorBytes = 16;
    std::vector<u8> original(DURM_DATA_SECTORS * kSectorBytes);
    for (size_t i = 0; i < original.size(); i++) {
        original[i] = static_cast<u8>(i * 29 + 3);
    }
    std::vector<u8> data = original;
    std::vector<u8> parity(DURM_PARITY_SECTORS * kSectorBytes, 0);
    std::vector<u8> syndromes(4 * kSectorBytes, 0);
    const std::vector<u32>& bad = GetParam().sectors;
    // Corrupt each erased sector; the syndromes are sum_k E_k * alpha^((88 - s_k) * j).
    for (u32 column = 0; column < kSectorBytes; column++) {
        for (size_t k = 0; k < bad.size(); k++) {
            // Varies by column and by sector, so mixed-up positions would show. For k = 0 the last
            // column gives 15 * 17 + 1 = 256, which is 0 as a byte: there the first sector carries
            // no error.
            const u8 error = static_cast<u8>(column * 17 + k * 71 + 1);
            if (bad[k] < DURM_DATA_SECTORS) {
                data[bad[k] * kSectorBytes + column] ^= error;
            } else {
                parity[(bad[k] - DURM_DATA_SECTORS) * kSectorBytes + column] ^= error;
            }
            for (u32 j = 0; j < 4; j++) {
                // Exponents wrap at 255: sector 0 with j = 3 gives 264, the same as power 9. For
                // sector 88 the power is 0, so its error enters all four syndromes unchanged.
                const u8 power = ganlog[((88 - bad[k]) * j) % 255];
                syndromes[column * 4 + j] ^= durmAlpha_mult(error, power);
            }
        }
    }
    EXPECT_EQ(durmC2_Correction(data.data(), kSectorBytes, syndromes.data(), bad.data(), static_cast<u32>(bad.size()),
                                parity.data()),
              0u);
    EXPECT_EQ(data, original);
    EXPECT_EQ(parity, std::vector<u8>(parity.size(), 0));
}

INSTANTIATE_TEST_SUITE_P(Patterns, DurmC2,
                         ::testing::Values(Erasures{"One", {40}}, Erasures{"Two", {0, 84}},
                                           Erasures{"Three", {3, 50, 86}}, Erasures{"Four", {1, 2, 85, 88}}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(DurmField, MoreThanFourErasuresOrAParitySingleAreNotCorrected) {
    u8 data[DURM_DATA_SECTORS * 4] = {};
    u8 syndromes[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    u8 scratch[16] = {};
    const u32 five[5] = {1, 2, 3, 4, 5};
    // Four syndromes can solve for at most four unknown errors, so five erasures are refused with
    // 0xFFFF.
    EXPECT_EQ(durmC2_Correction(data, 4, syndromes, five, 5, scratch), 0xFFFFu);
    const u32 paritySingle[1] = {86};
    EXPECT_EQ(durmC2_Correction(data, 4, syndromes, paritySingle, 1, scratch), 0u);
    // Holds after both calls: the refused one, and the one whose only erased sector, 86, is parity
    // and so leaves no data to repair.
    EXPECT_EQ(std::count(std::begin(data), std::end(data), 0), static_cast<long>(sizeof data));
    EXPECT_EQ(durmC2_Correction(data, 4, syndromes, five, 0, scratch), 0u);
}

// A seek fails and clears diskReady, while a clock command needs no disk and succeeds.
TEST_F(DurmLibrary, ControllerWithoutADriveReportsNotPresentForHeadMovingCommands) {
    gDurmLibrary.diskReady = 1;
    EXPECT_EQ(durmChk_asic_ready(DURM_ASIC_SEEK_READ), DURM_SENSE_EJECTED_ILLEGALLY_RESUME);
    EXPECT_EQ(gDurmLibrary.diskReady, 0);
    EXPECT_EQ(durmChk_asic_ready(DURM_ASIC_GET_RTC_YM), DURM_SENSE_NO_ERROR);
    EXPECT_EQ(durmAnalize_asic_status(), DURM_SENSE_NO_ERROR);
}

TEST_F(DurmLibrary, RetryPolicyStopsOnDriveFailuresAndAttentions) {
    for (u8 sense : {2, 3, 41, 42, 49}) {
        gDurmLibrary.diskReady = 1;
        EXPECT_EQ(durmRetryAllowed(sense), 0) << int(sense);
        EXPECT_EQ(gDurmLibrary.diskReady, 0) << int(sense);
    }
    gDurmLibrary.unitAtten = 0;
    EXPECT_EQ(durmRetryAllowed(43), 0);
    EXPECT_EQ(gDurmLibrary.unitAtten, DURM_ATTEN_RESET);
    EXPECT_EQ(durmRetryAllowed(47), 0);
    // The reset attention from sense 43 is still there: sense 47 adds its bit instead of replacing
    // the word.
    EXPECT_EQ(gDurmLibrary.unitAtten, DURM_ATTEN_RESET | DURM_ATTEN_MEDIUM);
    for (u8 sense : {4, 22, 23, 24, 50, 77}) {
        EXPECT_EQ(durmRetryAllowed(sense), 1) << int(sense);
    }
}

// Geometry of a made-up disk type 0: four virtual zones of 1,000 LBAs (the last ends at 4,316).
class DurmGeometry : public DurmTest {
protected:
    // Zone ends are exclusive, so the first virtual zone is LBA 0 to 999. Code 8, used by the
    // second, means head 1 and zone 1. Sector sizes start at 100 bytes and grow by 1 per zone, and
    // a block has 85 data sectors: 8,500 bytes in zone 0 and 8,585 in zone 1. durmActive has to be
    // set, or the conversions answer -1.
    void SetUp() override {
        DurmTest::SetUp();
        gDurmLibrary.durmActive = 1;
        const u16 ends[4] = {1000, 2000, 3000, 4316};
        const u8 codes[4] = {0, 8, 1, 9};
        for (int z = 0; z < 16; z++) {
            DURMVZONE_TBL[0][z] = z < 4 ? ends[z] : 0xFFFF;
            DURMVZONE_PZONEHD_TBL[0][z] = z < 4 ? codes[z] : 0;
        }
        for (int z = 0; z < 9; z++) {
            DURMBYTE_TBL1[z] = static_cast<u8>(100 + z);
            DURMBYTE_TBL2[z] = static_cast<u16>((100 + z) * DURM_DATA_SECTORS);
        }
        DURMZONE_SCYL_TBL[0] = 0;
        DURMZONE_SCYL_TBL[1] = 600;
        DURMZONE_SCYL_TBL[8] = 500;
        DURMZONE_SCYL_TBL[9] = 1200;
        DURMZONE_OUTERCYL_TBL[0] = 500;
        gDurmLibrary.region = 1;
    }
    void TearDown() override {
        std::memset(DURMVZONE_TBL, 0, sizeof DURMVZONE_TBL);
        std::memset(DURMVZONE_PZONEHD_TBL, 0, sizeof DURMVZONE_PZONEHD_TBL);
        std::memset(DURMBYTE_TBL1, 0, sizeof DURMBYTE_TBL1);
        std::memset(DURMBYTE_TBL2, 0, sizeof DURMBYTE_TBL2);
        std::memset(DURMZONE_SCYL_TBL, 0, sizeof DURMZONE_SCYL_TBL);
        std::memset(DURMZONE_OUTERCYL_TBL, 0, sizeof DURMZONE_OUTERCYL_TBL);
        DurmTest::TearDown();
    }
};

TEST_F(DurmGeometry, BytesAddUpAcrossZonesAndStopAtTheDisksEnd) {
    s32 bytes = -7;
    EXPECT_EQ(DurmLBAToByte(0, 0, &bytes), 0);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(DurmLBAToByte(0, 2, &bytes), 0);
    EXPECT_EQ(bytes, 2 * 8500);
    // User LBA 975 is absolute 999, the last of zone 0; the next is head 1's zone 1.
    EXPECT_EQ(DurmLBAToByte(975, 2, &bytes), 0);
    EXPECT_EQ(bytes, 8500 + 101 * DURM_DATA_SECTORS);
    bytes = -7;
    // Blocks 4290 to 4292 reach one past the last user LBA, 4315 - 24 = 4291, so the call fails
    // and must leave bytes at -7.
    EXPECT_EQ(DurmLBAToByte(4290, 3, &bytes), DURM_SENSE_LBA_OUT_OF_RANGE);
    EXPECT_EQ(bytes, -7);
    EXPECT_EQ(DurmLBAToByte(4292, 1, &bytes), DURM_SENSE_LBA_OUT_OF_RANGE);
    EXPECT_EQ(DurmLBAToByte(4291, 1, &bytes), 0);

    s32 lbas = -7;
    EXPECT_EQ(DurmByteToLBA(0, 0, &lbas), 0);
    EXPECT_EQ(lbas, 0);
    EXPECT_EQ(DurmByteToLBA(0, 8501, &lbas), 0);
    EXPECT_EQ(lbas, 2);
    EXPECT_EQ(DurmByteToLBA(4291, 20000, &lbas), DURM_SENSE_LBA_OUT_OF_RANGE);
}

// A file's byte range as whole blocks: zone 0 blocks hold 8,500 bytes, from user LBA 976 on they hold 8,585.
TEST_F(DurmGeometry, ByteRangeCoversItsBytesWithTheBlocksOfTheirZones) {
    struct Case {
        s32 firstBlock, offset, size;
        u16 startLba, lbaCount;
        s32 dataOffset;
    };
    // In {10, 20000, 100}, 20,000 is two blocks of 8,500 plus 3,000, so the range starts at block
    // 12 with offset 3000. {975, 100, 8500} takes 8,400 bytes from the last 8,500-byte block and
    // 100 from the next, hence two blocks. A size of 0 covers no block but keeps its offset.
    const Case cases[] = {
        {0, 0, 100, 0, 1, 0},
        {0, 8499, 2, 0, 2, 8499},
        {0, 8500, 8500, 1, 1, 0},
        {10, 20000, 100, 12, 1, 3000},
        {0, 10, 0, 0, 0, 10},
        {975, 8500, 8585, 976, 1, 0},
        {975, 100, 8500, 975, 2, 100},
        {974, 17000 + 8584, 1, 976, 1, 8584},
        {974, 17000 + 8585, 1, 977, 1, 0},
    };
    for (const Case& c : cases) {
        StorageLbaRange range{};
        ASSERT_EQ(Storage_SetByteRange(&range, c.firstBlock, c.offset, c.size), 0);
        EXPECT_EQ(range.startLba, c.startLba) << c.firstBlock << "+" << c.offset;
        EXPECT_EQ(range.lbaCount, c.lbaCount) << c.firstBlock << "+" << c.offset;
        EXPECT_EQ(range.dataOffset, c.dataOffset) << c.firstBlock << "+" << c.offset;
        EXPECT_EQ(range.size, c.size);
    }
}

TEST_F(DurmGeometry, ByteRangeBeyondTheDiskOrWithoutTheLibraryLeavesTheRangeAlone) {
    const StorageLbaRange untouched{7, 7, 7, 7};
    StorageLbaRange range = untouched;
    EXPECT_EQ(Storage_SetByteRange(&range, 4291, 100000, 1), DURM_SENSE_LBA_OUT_OF_RANGE);
    EXPECT_EQ(Storage_SetByteRange(&range, 4291, 0, 100000), DURM_SENSE_LBA_OUT_OF_RANGE);
    EXPECT_EQ(Storage_SetByteRange(&range, 0, -1, 1), DURM_SENSE_LBA_OUT_OF_RANGE);
    gDurmLibrary.durmActive = 0;
    EXPECT_EQ(Storage_SetByteRange(&range, 0, 0, 1), -1);
    // The range is not reset between the calls, so one comparison covers all four failures.
    EXPECT_EQ(std::memcmp(&range, &untouched, sizeof range), 0);
}

TEST_F(DurmGeometry, FirstTwelveLbasUseTheSmallBlocksWhenTheRegionWordIsZero) {
    gDurmLibrary.region = 0;
    // LBA 11 is the last with a size of its own; LBA 12 already takes its size from the zone
    // tables.
    EXPECT_EQ(durmBlockBytes(11), 16320u);
    EXPECT_EQ(durmBlockBytes(12), 8500u);
}

TEST_F(DurmGeometry, PhysicalPlaceFollowsHeadsAndStepsOverDefects) {
    ASSERT_EQ(durmLbaToPhys(37), 0);
    EXPECT_EQ(gDurmLibrary.tgtParam.head, 0);
    // A cylinder holds two blocks per head: 37 / 2 = 18, and the remainder of 1 selects the second
    // block.
    EXPECT_EQ(gDurmLibrary.tgtParam.cylinder, 18);
    EXPECT_EQ(gDurmLibrary.tgtParam.rdwr_blocks, 2); // odd LBA
    ASSERT_EQ(durmLbaToPhys(1004), 0);               // head 1, zone code 8, counting inward from 500
    EXPECT_EQ(gDurmLibrary.tgtParam.head, 1);
    EXPECT_EQ(gDurmLibrary.tgtParam.zone, 1);
    // Absolute LBA 1004 is 4 blocks into its zone, so it lies 4 / 2 = 2 cylinders inward from 500.
    EXPECT_EQ(gDurmLibrary.tgtParam.cylinder, 498);
    EXPECT_EQ(gDurmLibrary.tgtParam.sec_bytes, 101);
    EXPECT_EQ(gDurmLibrary.tgtParam.rdwr_blocks, 1);

    // Zone 0 lists cylinders 5 and 10 as defective: cylinder 18 moves to 20.
    gDurmLibrary.systemBlock.defectEnd[0] = 2;
    gDurmLibrary.systemBlock.defects[0] = 5;
    gDurmLibrary.systemBlock.defects[1] = 10;
    ASSERT_EQ(durmLbaToPhys(37), 0);
    // Each listed defect that the cylinder has reached pushes it on by one: 18 is past 5 and
    // becomes 19, which is past 10 and becomes 20.
    EXPECT_EQ(gDurmLibrary.tgtParam.cylinder, 20);
    EXPECT_EQ(durmLbaToPhys(4316), DURM_SENSE_LBA_OUT_OF_RANGE);
}

// With a manager: the calls run on a console thread above the manager's priority, so the manager does not
// take the queued commands while the test looks at them.
class DurmManager : public DurmTest {
protected:
    // Runs body on the console thread and waits until it has finished. durmActive is set first
    // because without a drive the manager would be refused. The command queue gets two slots, a
    // size that the overflow test depends on.
    void RunAsGame(std::function<void()> body) {
        std::atomic<bool> done{false};
        Start(1, 50, [&] {
            gDurmLibrary.durmActive = 1;
            ASSERT_EQ(DurmCJCreateDurmManager(10, 11, mCommands, 2), 0);
            body();
            done = true;
        });
        Await([&] { return done.load(); });
    }

    OSMesg mCommands[2];
    OSMesg mReplySlots[4];
    OSMesgQueue mReply{};
};

TEST_F(DurmManager, SettingAValidYearQueuesTheCommand) {
    RunAsGame([&] {
        port_osCreateMesgQueue(&mReply, mReplySlots, 4);
        DURMCmd cmd{};
        DURMDiskTime time{0, 0x19, 0x96, 0x05, 0x17, 0x12, 0x30, 0x00};
        EXPECT_EQ(DurmSetRTC(&cmd, &time, &mReply), 0);
        EXPECT_EQ(cmd.header.command, DURM_COMMAND_SET_TIMER);
        EXPECT_EQ(cmd.header.status, DURM_STATUS_BUSY);
        EXPECT_EQ(cmd.header.control, DURM_CONTROL_POST);
        EXPECT_EQ(std::memcmp(&cmd.data.time, &time, sizeof time), 0);
        EXPECT_EQ(gDurmLibrary.commandQue->validCount, 1);
        EXPECT_EQ(mReply.validCount, 0);
        durmClrQueue(); // the block goes out of scope before the manager would take it
    });
}

TEST_F(DurmManager, InvalidYearsAreAnsweredAtOnceWithoutQueueing) {
    RunAsGame([&] {
        port_osCreateMesgQueue(&mReply, mReplySlots, 4);
        for (DURMDiskTime time :
             {DURMDiskTime{0, 0x20, 0x96, 1, 1, 0, 0, 0}, DURMDiskTime{0, 0x1A, 0x00, 1, 1, 0, 0, 0}}) {
            DURMCmd cmd{};
            // The call itself still returns 0; the bad year is reported through the reply queue,
            // and the command queue stays empty.
            EXPECT_EQ(DurmSetRTC(&cmd, &time, &mReply), 0);
            EXPECT_EQ(cmd.header.status, 0);
            OSMesg answer{};
            ASSERT_EQ(port_osRecvMesg(&mReply, &answer, OS_MESG_NOBLOCK), 0);
            EXPECT_EQ(answer.data32, u32{DURM_SENSE_ILLEGAL_TIMER_VALUE});
        }
        EXPECT_EQ(gDurmLibrary.commandQue->validCount, 0);
    });
}

TEST_F(DurmManager, CommandQueueRefusesBadCodesOverflowsAndCanBeCleared) {
    RunAsGame([&] {
        port_osCreateMesgQueue(&mReply, mReplySlots, 4);
        DURMCmd bad{};
        bad.header.command = 15;
        bad.header.control = DURM_CONTROL_POST;
        bad.header.post = &mReply;
        durmCommand(&bad);
        EXPECT_EQ(bad.header.status, DURM_STATUS_CHECK_CONDITION);
        EXPECT_EQ(bad.header.sense, DURM_SENSE_INVALID_COMMAND);

        DURMCmd a{};
        DURMCmd b{};
        DURMCmd c{};
        u8 buffer[16];
        EXPECT_EQ(DurmReadWrite(&a, 0, 1, buffer, 1, &mReply), 0);
        EXPECT_EQ(DurmSeek(&b, 2, nullptr), 0);
        EXPECT_EQ(DurmReadWrite(&c, 1, 3, buffer, 1, &mReply), 0); // the two-slot queue is full
        EXPECT_EQ(c.header.status, DURM_STATUS_CHECK_CONDITION);
        EXPECT_EQ(c.header.sense, DURM_SENSE_QUEUE_FULL);

        DURMCmd clear{};
        clear.header.command = DURM_COMMAND_CLEAR_QUEUE;
        // Carried out at once in the caller, without needing a slot in the full queue.
        durmCommand(&clear);
        EXPECT_EQ(clear.header.status, DURM_STATUS_GOOD);
        EXPECT_EQ(gDurmLibrary.commandQue->validCount, 0);
        EXPECT_EQ(a.header.sense, DURM_SENSE_COMMAND_TERMINATED);
        EXPECT_EQ(b.header.sense, DURM_SENSE_COMMAND_TERMINATED);
        std::vector<u32> replies;
        OSMesg m{};
        while (port_osRecvMesg(&mReply, &m, OS_MESG_NOBLOCK) == 0) {
            replies.push_back(m.data32);
        }
        // The order is that of completion: the bad code and the overflow are answered at once, a
        // only when the queue is cleared.
        EXPECT_EQ(replies, (std::vector<u32>{31, 35, 34})); // b asked for no reply
    });
}

TEST_F(DurmManager, MotorModesMapToControlBits) {
    RunAsGame([&] {
        struct Mode {
            u8 mode;
            u8 control;
        };
        // Modes 0, 1, 2 and 4 replace the whole control byte, the old 0x60 bits included; modes 3
        // and 9 leave it as it was.
        for (Mode m : {Mode{0, 0x01}, Mode{1, 0x02}, Mode{2, 0x00}, Mode{4, 0x04}, Mode{3, 0x60}, Mode{9, 0x60}}) {
            DURMCmd cmd{};
            cmd.header.control = 0x60;
            EXPECT_EQ(DurmSpdlMotor(&cmd, m.mode, nullptr), 0);
            EXPECT_EQ(cmd.header.control, m.control) << int(m.mode);
            durmClrQueue(); // the block goes out of scope: take it off the queue
        }
    });
}

TEST_F(DurmManager, ByteCountOfNoBlocksIsZero) {
    RunAsGame([&] {
        // The preset of 99 shows that a result is really stored. This fixture fills no geometry
        // tables, and a count of 0 needs none.
        s32 bytes = 99;
        EXPECT_EQ(DurmLBAToByte(0, 0, &bytes), 0);
        EXPECT_EQ(bytes, 0);
    });
}

} // namespace
