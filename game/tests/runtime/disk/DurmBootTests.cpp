/*
 * Steps the disk boot machine one call at a time against a faked storage layer and checks the
 * packed state it returns. FakeStorage replaces the machine's storage functions and only records
 * what is requested; no data moves and no reply comes by itself. A test therefore plays the drive:
 * it fills the machine's buffers, posts a sense code with Reply, then calls
 * Durm_RunBootStateMachine to have that reply handled. With good replies the states run 3
 * (identifier), 7 (boot block), 9 (payload) and 10 (loaded), while a failure can park the machine
 * in 5 or send it back to 3.
 */
#include "DurmFixture.h"

#include "port/os/sdk/sdk_surface.h"

#include <thread>
#include <vector>

using namespace DurmTesting;
using OsTesting::Msg;

namespace {

// A storage layer that reports a drive (or not) and records every request the machine queues.
struct FakeStorage {
    struct Transfer {
        void* buffer;
        s32 firstBlock;
        s32 blockCount;
    };
    // Static, because the functions put into gDurmBootStorage are captureless lambdas; Install
    // resets the counts so that tests do not see each other's requests.
    static inline bool sDrive = false;
    static inline int sIdReads = 0;
    static inline int sResets = 0;
    static inline std::vector<Transfer> sTransfers;

    static void Install(bool drive) {
        sDrive = drive;
        sIdReads = 0;
        sResets = 0;
        sTransfers.clear();
        gDurmBootStorage.getDiskStatus = [] { return static_cast<s16>(sDrive ? 1 : 0); };
        // Returning 0 only reports the request as queued; its completion is a separate message
        // that the test posts with Reply.
        gDurmBootStorage.queueDiskIdRead = [](OSMesgQueue* q, s32) {
            EXPECT_EQ(q, &gDurmBoot.durmBootReplyQueue);
            sIdReads++;
            return s32{0};
        };
        gDurmBootStorage.queueDiskReset = [](OSMesgQueue*, s32) {
            sResets++;
            return s32{0};
        };
        gDurmBootStorage.queueDiskTransfer = [](s32 write, void* buffer, s32 first, s32 count, OSMesgQueue*, s32) {
            EXPECT_EQ(write, 0);
            sTransfers.push_back({buffer, first, count});
            return s32{0};
        };
    }
};

// Builds the value the machine returns: state from bit 16 up, class from bit 8, detail below.
// Packed(5, 4, 44) is 0x5042C. The detail is not masked, so 0xFFFF also covers the class bits:
// Packed(1, 1, 0xFFFF) is 0x1FFFF.
s32 Packed(u16 state, u16 errorClass = 0, u16 detail = 0) {
    return (s32{state} << 16) | (s32{errorClass} << 8) | detail;
}

class DurmBoot : public DurmTest {
protected:
    // Sets what the identifier is compared with: the company code and the last three letters of
    // the four-letter game name, so "EVTJ" matches from its second letter on. durmBootID is zeroed
    // so that a test can tell whether an identifier was copied into it.
    void SetUp() override {
        DurmTest::SetUp();
        gDurmBoot.durmExpectedCompany[0] = '0';
        gDurmBoot.durmExpectedCompany[1] = '1';
        gDurmBoot.durmExpectedGameCode[0] = 'V';
        gDurmBoot.durmExpectedGameCode[1] = 'T';
        gDurmBoot.durmExpectedGameCode[2] = 'J';
        std::memset(durmBootID, 0, sizeof durmBootID);
    }
    // osMemSize is a global that some tests lower, so it is put back to 8 MB for the ones that
    // follow.
    void TearDown() override {
        osMemSize = 0x00800000u;
        DurmTest::TearDown();
    }

    // With a drive, stepped to the point where the identifier read is in flight.
    void StartWithDrive() {
        FakeStorage::Install(true);
        EXPECT_EQ(Durm_InitializeBootState(), 1);
        EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), Packed(3));
    }

    // Puts a sense code on the machine's reply queue without running the machine; the code is
    // acted on at the next step.
    static void Reply(s32 sense) { port_PostMesgFromIrq(&gDurmBoot.durmBootReplyQueue, Msg(static_cast<u32>(sense))); }

    // Writes straight into the machine's identifier buffer, in place of the read that the fake
    // never performs. Call it before the step that handles Reply(0), as that step checks the
    // buffer.
    static void GoodIdentifier() {
        std::memcpy(gDurmBoot.durmDiskId.gameName, "EVTJ", 4);
        gDurmBoot.durmDiskId.company[0] = '0';
        gDurmBoot.durmDiskId.company[1] = '1';
        gDurmBoot.durmDiskId.diskNumber = 1;
    }

    DurmBootDescriptor mDescriptor{};
};

// Initialisation returns 0 without a drive, and from then on step, abort and reset leave the
// machine in state 0 and queue nothing. The abort must also return by itself, since no reply is
// ever posted.
TEST_F(DurmBoot, WithoutADriveEveryStepIsIdle) {
    FakeStorage::Install(false);
    EXPECT_EQ(Durm_InitializeBootState(), 0);
    for (int frame = 0; frame < 5; frame++) {
        EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), 0);
    }
    Durm_AbortPendingBootRequest();
    Durm_ResetBootStateIfReady();
    EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), 0);
    EXPECT_EQ(FakeStorage::sIdReads + FakeStorage::sResets + static_cast<int>(FakeStorage::sTransfers.size()), 0);
}

TEST_F(DurmBoot, TheGamesOwnStorageReportsNoDrive) {
    EXPECT_EQ(Durm_InitializeBootState(), 0);
    EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), 0);
    EXPECT_EQ(gDurmBoot.durmBootState.state, DURM_BOOT_NO_DRIVE);
}

TEST_F(DurmBoot, WaitsForRepliesWithoutBlocking) {
    StartWithDrive();
    for (int frame = 0; frame < 3; frame++) {
        EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), Packed(3));
    }
    // Still the one read from StartWithDrive: polling an empty queue must not request it again.
    EXPECT_EQ(FakeStorage::sIdReads, 1);
}

TEST_F(DurmBoot, LoadsThePayloadOfAMatchingDisk) {
    StartWithDrive();
    GoodIdentifier();
    Reply(0);
    EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), Packed(7));
    EXPECT_EQ(std::memcmp(durmBootID, &gDurmBoot.durmDiskId, sizeof gDurmBoot.durmDiskId), 0);
    ASSERT_EQ(FakeStorage::sTransfers.size(), 1u);
    EXPECT_EQ(FakeStorage::sTransfers[0].buffer, &mDescriptor);
    EXPECT_EQ(FakeStorage::sTransfers[0].firstBlock, 560);
    EXPECT_EQ(FakeStorage::sTransfers[0].blockCount, 1);

    static u8 payload[64];
    // Plays the arrived boot block: the payload starts at block 700 and is 12 blocks long, which
    // the next transfer must repeat. The 64-byte buffer suffices because the fake only notes its
    // address.
    mDescriptor = DurmBootDescriptor{DURM_BOOT_MAGIC, 700, 12, payload, 5};
    Reply(0);
    EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), Packed(9));
    ASSERT_EQ(FakeStorage::sTransfers.size(), 2u);
    EXPECT_EQ(FakeStorage::sTransfers[1].buffer, payload);
    EXPECT_EQ(FakeStorage::sTransfers[1].firstBlock, 700);
    EXPECT_EQ(FakeStorage::sTransfers[1].blockCount, 12);

    Reply(0);
    EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), Packed(10));
    EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), Packed(10));
    EXPECT_EQ(FakeStorage::sTransfers.size(), 2u);
}

struct WrongDisk {
    const char* name;
    void (*spoil)();
};

class DurmWrongDisk : public DurmBoot, public ::testing::WithParamInterface<WrongDisk> {};

TEST_P(DurmWrongDisk, IsParkedWithClassFive) {
    StartWithDrive();
    GoodIdentifier();
    GetParam().spoil();
    Reply(0);
    // State 4 parks the disk in the same step.
    EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), Packed(5, 5));
    EXPECT_EQ(FakeStorage::sResets, 1);
    EXPECT_EQ(durmBootID[0], 0);
}

// 'D' is the letter just below the accepted 'E', and '[' is the ASCII character right after 'Z',
// so the first two cases bracket the letters E to Z.
INSTANTIATE_TEST_SUITE_P(Identifiers, DurmWrongDisk,
                         ::testing::Values(WrongDisk{"LetterD", [] { gDurmBoot.durmDiskId.gameName[0] = 'D'; }},
                                           WrongDisk{"NotALetter", [] { gDurmBoot.durmDiskId.gameName[0] = '['; }},
                                           WrongDisk{"SecondDisk", [] { gDurmBoot.durmDiskId.diskNumber = 2; }},
                                           WrongDisk{"OtherCompany", [] { gDurmBoot.durmDiskId.company[1] = '2'; }},
                                           WrongDisk{"OtherGame", [] { gDurmBoot.durmDiskId.gameName[3] = 'K'; }}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(DurmBoot, TooLittleMemoryIsClassFourDetail44) {
    StartWithDrive();
    GoodIdentifier();
    osMemSize = 0x400000;
    Reply(0);
    EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), Packed(5, 4, 44));
}

struct Answer {
    const char* name;
    s32 reply;
    s32 packed;
    int idReads; // identifier reads queued in all, the first included
    int resets;
};

class DurmIdentifierReply : public DurmBoot, public ::testing::WithParamInterface<Answer> {};

TEST_P(DurmIdentifierReply, MovesTheMachineOn) {
    StartWithDrive();
    Reply(GetParam().reply);
    EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), GetParam().packed);
    EXPECT_EQ(FakeStorage::sIdReads, GetParam().idReads);
    EXPECT_EQ(FakeStorage::sResets, GetParam().resets);
}

// There are two outcomes: parking in state 5 queues a reset and leaves the identifier reads at 1,
// while staying in state 3 queues a second read and no reset. Sense 49 does the latter but also
// reports class 2.
INSTANTIATE_TEST_SUITE_P(
    Replies, DurmIdentifierReply,
    ::testing::Values(Answer{"NotReady", 2, Packed(5, 3, 2), 1, 1}, Answer{"BadMedium", 11, Packed(5, 1, 11), 1, 1},
                      Answer{"Terminated", 34, Packed(5, 1, 34), 1, 1}, Answer{"QueueFull", 35, Packed(3), 2, 0},
                      Answer{"NotPresent", 42, Packed(3), 2, 0}, Answer{"Reset", 43, Packed(3), 2, 0},
                      Answer{"Ejected", 49, Packed(3, 2, 49), 2, 0},
                      Answer{"MediumChanged", 47, Packed(5, 1, 47), 1, 1}, Answer{"Other", 24, Packed(5, 1, 24), 1, 1}),
    [](const auto& param) { return std::string(param.param.name); });

// Each handled reset queues a new identifier read, so the next reply has a request to answer.
// Resets 1 to 31 report no error; number 32 sets class 1, yet the state stays 3.
TEST_F(DurmBoot, ThirtySecondResetDuringIdentificationIsADriveError) {
    StartWithDrive();
    for (int reset = 1; reset <= 31; reset++) {
        Reply(43);
        EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), Packed(3)) << reset;
    }
    Reply(43);
    EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), Packed(3, 1));
    EXPECT_EQ(gDurmBoot.durmBootState.resetCount, 32);
}

class DurmResetReply : public DurmBoot, public ::testing::WithParamInterface<Answer> {};

// The counts include what parking did: one identifier read and one reset. Senses 0, 2 and 35 stay
// parked and queue a second reset, 42 and 47 go back to identification, and 34 and 24 end in state
// 1 with no new request. So 47 parks the disk during identification but releases it here.
TEST_P(DurmResetReply, MovesTheMachineOn) {
    StartWithDrive();
    Reply(11); // a drive error parks the disk
    ASSERT_EQ(Durm_RunBootStateMachine(&mDescriptor), Packed(5, 1, 11));
    Reply(GetParam().reply);
    EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), GetParam().packed);
    EXPECT_EQ(FakeStorage::sIdReads, GetParam().idReads);
    EXPECT_EQ(FakeStorage::sResets, GetParam().resets);
}

// Without a running library the readiness poll answers -1: class 1, detail 0xFFFF.
INSTANTIATE_TEST_SUITE_P(
    Replies, DurmResetReply,
    ::testing::Values(Answer{"Good", 0, Packed(5, 1, 11), 1, 2}, Answer{"NotReady", 2, Packed(5, 1, 11), 1, 2},
                      Answer{"QueueFull", 35, Packed(5, 1, 11), 1, 2},
                      Answer{"Terminated", 34, Packed(1, 1, 0xFFFF), 1, 1}, Answer{"Removed", 42, Packed(3), 2, 1},
                      Answer{"Changed", 47, Packed(3), 2, 1}, Answer{"Other", 24, Packed(1, 1, 0xFFFF), 1, 1}),
    [](const auto& param) { return std::string(param.param.name); });

class DurmReadReply : public DurmBoot, public ::testing::WithParamInterface<Answer> {};

// Answers the boot block read with mDescriptor left zeroed. That is why even sense 0 fails: the
// read succeeds but the magic does not match, giving class 5. Here 47 restarts identification,
// unlike in state 3.
TEST_P(DurmReadReply, BootBlockFailuresMoveTheMachineOn) {
    StartWithDrive();
    GoodIdentifier();
    Reply(0);
    ASSERT_EQ(Durm_RunBootStateMachine(&mDescriptor), Packed(7));
    Reply(GetParam().reply);
    EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), GetParam().packed);
    EXPECT_EQ(FakeStorage::sIdReads, GetParam().idReads);
    EXPECT_EQ(FakeStorage::sResets, GetParam().resets);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, DurmReadReply,
    ::testing::Values(Answer{"WrongMagic", 0, Packed(5, 5), 1, 1}, Answer{"QueueFull", 35, Packed(7), 1, 0},
                      Answer{"NotReady", 2, Packed(5, 3, 2), 1, 1}, Answer{"Terminated", 34, Packed(5, 1, 34), 1, 1},
                      Answer{"Ejected", 49, Packed(3, 2, 49), 2, 0}, Answer{"Removed", 42, Packed(3), 2, 0},
                      Answer{"Changed", 47, Packed(3), 2, 0}, Answer{"Other", 23, Packed(5, 1, 23), 1, 1}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(DurmBoot, PayloadReadIsQueuedAgainWhenTheQueueWasFull) {
    StartWithDrive();
    GoodIdentifier();
    Reply(0);
    Durm_RunBootStateMachine(&mDescriptor);
    mDescriptor.magic = DURM_BOOT_MAGIC;
    Reply(0);
    ASSERT_EQ(Durm_RunBootStateMachine(&mDescriptor), Packed(9));
    Reply(35);
    EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), Packed(9));
    EXPECT_EQ(FakeStorage::sTransfers.size(), 3u);
    Reply(49);
    EXPECT_EQ(Durm_RunBootStateMachine(&mDescriptor), Packed(3, 2, 49));
}

TEST_F(DurmBoot, AbortWaitsForTheOutstandingReplyAndParks) {
    StartWithDrive();
    GoodIdentifier();
    Reply(0);
    ASSERT_EQ(Durm_RunBootStateMachine(&mDescriptor), Packed(7));
    // Runs on its own thread because the call waits for a reply. Either order works: a reply
    // posted before the wait starts stays in the queue.
    std::thread aborter([] { Durm_AbortPendingBootRequest(); });
    Reply(0); // the boot block arrives while the abort waits
    aborter.join();
    EXPECT_EQ(gDurmBoot.durmBootState.state, DURM_BOOT_PARK);
    EXPECT_EQ(gDurmBoot.durmBootReplyQueue.validCount, 0);
}

TEST_F(DurmBoot, AbortDuringIdentificationGoesBackToIdentify) {
    StartWithDrive();
    // Posted first, so the abort finds its reply waiting and can run on this thread.
    Reply(0);
    Durm_AbortPendingBootRequest();
    EXPECT_EQ(gDurmBoot.durmBootState.state, DURM_BOOT_IDENTIFY);
}

TEST_F(DurmBoot, ResetAfterABattleStartsIdentificationAgain) {
    StartWithDrive();
    Reply(11);
    Durm_RunBootStateMachine(&mDescriptor);
    // No reply to the reset queued by parking has been posted; the restart does not depend on it.
    Durm_ResetBootStateIfReady();
    EXPECT_EQ(gDurmBoot.durmBootState.state, DURM_BOOT_IDENTIFY);
    EXPECT_EQ(gDurmBoot.durmBootState.errorClass, 0);
    EXPECT_EQ(gDurmBoot.durmBootState.detail, 0);
}

TEST_F(DurmBoot, CheckHelpersWorkOnTheirOwn) {
    GoodIdentifier();
    EXPECT_EQ(Durm_ValidateBootDiskId(), 0);
    gDurmBoot.durmDiskId.diskNumber = 3;
    EXPECT_EQ(Durm_ValidateBootDiskId(), 1);
    osMemSize = 0x7FFFFF;
    // Disk number 3 is still set, so the result 2 shows that the memory check wins over a wrong
    // identifier. 0x7FFFFF is one byte short of 8 MB.
    EXPECT_EQ(Durm_ValidateBootDiskId(), 2);
    DurmBootDescriptor other{0x504F5256, 1, 1, nullptr, 0};
    EXPECT_EQ(Durm_AcceptVorplinDiskDescriptor(&other), 0);
    DurmBootDescriptor vorp{DURM_BOOT_MAGIC, 9, 2, nullptr, 3};
    EXPECT_EQ(Durm_AcceptVorplinDiskDescriptor(&vorp), 1);
    EXPECT_EQ(gDurmBoot.durmAcceptedDescriptor.payloadLba, 9);
    Durm_UnusedStub();
    EXPECT_EQ(sizeof(DurmBootDescriptor), 24u);
    EXPECT_EQ(sizeof(DURMDiskID), 32u);
}

} // namespace
