/*
 * Runs ROM reads, save-RAM transfers and a disk seek through the storage layer and checks both the
 * bytes that arrive and the requests made on the way. Requests are issued inside RunGame, and the
 * buffers are compared after it returns. Where the split or order of requests matters, PORT_TRACE
 * is switched on before the run and the trace lines captured from stderr are counted or searched.
 */
#include "fakes/GameStorageFixture.h"

#include "port/userfiles/protected_save.h"

#include <fstream>
#include <iterator>

using namespace StorageTesting;

namespace {

class Storage : public StorageTest {};

TEST_F(Storage, LongRomReadIsServedInPiecesOfAtMost4096Bytes) {
    LoadRom();
    Env("PORT_TRACE", "1");
    std::vector<uint8_t> buffer(10000, 0);
    OsTesting::StderrCapture err;
    RunGame([&] { EXPECT_EQ(Dma_WriteChunks(buffer.data(), 0x100, 0x100 + 10000, 0), 0); });
    EXPECT_EQ(buffer, std::vector<uint8_t>(mRom.begin() + 0x100, mRom.begin() + 0x100 + 10000));
    // 10,000 bytes are split as 4,096 + 4,096 + 1,808, one trace line for each piece.
    EXPECT_EQ(err.Count("[dma] "), 3u);
    EXPECT_EQ(err.Count(" size=0x1000\n"), 2u);
    EXPECT_EQ(err.Count(" size=0x710\n"), 1u); // 1,808 bytes
}

// The range 0x20 to 0x21 asks for one byte and is rounded up to 16; the 0xEE fill shows that byte
// 16 was left alone.
TEST_F(Storage, OneByteRangeReadsSixteenBytes) {
    LoadRom();
    std::vector<uint8_t> buffer(32, 0xEE);
    RunGame([&] { Dma_WriteChunks(buffer.data(), 0x20, 0x21, 0); });
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 16),
              std::vector<uint8_t>(mRom.begin() + 0x20, mRom.begin() + 0x30));
    EXPECT_EQ(buffer[16], 0xEE);
}

TEST_F(Storage, UrgentRequestQueuedBehindOthersIsServedNext) {
    LoadRom();
    Env("PORT_TRACE", "1");
    std::vector<uint8_t> buffer(64, 0);
    OsTesting::StderrCapture err;
    RunGame(
        [&] {
            OSMesgQueue replies;
            OSMesg slots[8];
            port_osCreateMesgQueue(&replies, slots, 8);
            for (u32 i = 0; i < 3; i++) {
                Storage_QueueRomRead(0, buffer.data() + 16 * i, 0x1000 * (i + 1), 16, &replies, 0);
            }
            // The last argument, 1, sets this request apart from the three before it. It is queued
            // last and must still show up in the trace ahead of 0x1000.
            Storage_QueueRomRead(0, buffer.data() + 48, 0x7000, 16, &replies, 1);
            // The queue and its slots live on this function's stack, so all four answers are taken
            // before it returns.
            for (int i = 0; i < 4; i++) {
                OSMesg msg{};
                port_osRecvMesg(&replies, &msg, OS_MESG_BLOCK);
                EXPECT_EQ(msg.data32, 0u);
            }
        },
        100);
    const std::string text = err.Text();
    const size_t urgent = text.find("dev=0x7000 ");
    ASSERT_NE(urgent, std::string::npos);
    EXPECT_LT(urgent, text.find("dev=0x1000 "));
    EXPECT_LT(text.find("dev=0x1000 "), text.find("dev=0x2000 "));
}

TEST_F(Storage, RequestWithoutReplyQueueIsServedAndFreed) {
    LoadRom();
    std::vector<uint8_t> first(16, 0);
    std::vector<uint8_t> second(16, 0);
    RunGame([&] {
        Storage_QueueRomRead(0, first.data(), 0x40, 16, nullptr, 0);
        // The first read has no queue to answer on; this one shows that requests are still served
        // after it.
        Dma_WriteChunks(second.data(), 0x80, 0x90, 0);
    });
    EXPECT_EQ(first, std::vector<uint8_t>(mRom.begin() + 0x40, mRom.begin() + 0x50));
    EXPECT_EQ(second, std::vector<uint8_t>(mRom.begin() + 0x80, mRom.begin() + 0x90));
}

TEST_F(Storage, SaveRamWriteIsOneRequestBetweenTheSaveDevicesBeginAndEnd) {
    LoadRom();
    Env("PORT_TRACE", "1");
    std::vector<uint8_t> record(0x560);
    for (size_t i = 0; i < record.size(); i++) {
        record[i] = static_cast<uint8_t>(i ^ 0x5A);
    }
    std::vector<uint8_t> back(0x560, 0);
    OsTesting::StderrCapture err;
    RunGame([&] {
        EXPECT_EQ(Sram_TransferChunked(record.data(), 0x100, 0x560, 1), 0);
        EXPECT_EQ(Sram_TransferChunked(back.data(), 0x100, 0x560, 0), 0);
    });
    EXPECT_EQ(err.Count("type=3 dev=0x100 "), 2u);
    EXPECT_EQ(err.Count(" size=0x560\n"), 2u);
    EXPECT_EQ(back, record);
    std::ifstream file(mFolder.File("tarvel.sra"), std::ios::binary);
    const std::vector<uint8_t> saved{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The record starts at 0x100 and is 0x560 long, so the file must reach at least 0x660.
    ASSERT_GE(saved.size(), 0x660u);
}

// A transfer of several requests is one write bracket: the save file is written once, when it closes.
TEST_F(Storage, ALongSaveRamWriteReachesTheFileOnce) {
    LoadRom();
    // The hook lambda captures nothing, so the counter is static; it outlives the test and is
    // therefore zeroed before each run.
    static std::atomic<int> sFileWrites{0};
    sFileWrites = 0;
    Port::SetProtectedSaveStageHookForTesting([](Port::ProtectedSaveStage stage) {
        if (stage == Port::ProtectedSaveStage::TemporaryWritten) {
            sFileWrites++;
        }
    });
    std::vector<uint8_t> record(STORAGE_CHUNK + 0x560, 0x3C);
    RunGame([&] { EXPECT_EQ(Sram_TransferChunked(record.data(), 0x100, static_cast<s32>(record.size()), 1), 0); });
    Port::SetProtectedSaveStageHookForTesting(nullptr);
    EXPECT_EQ(sFileWrites.load(), 1);
}

TEST_F(Storage, NoDiskDriveIsPresent) {
    LoadRom();
    // Starts at -2 so that a reply that was never stored cannot pass for the expected -1.
    std::atomic<s32> reply{-2};
    RunGame([&] {
        OSMesgQueue replies;
        OSMesg slot[1];
        port_osCreateMesgQueue(&replies, slot, 1);
        Storage_QueueDiskSeek(3, &replies, 0);
        OSMesg msg{};
        port_osRecvMesg(&replies, &msg, OS_MESG_BLOCK);
        reply = static_cast<s32>(msg.data32);
    });
    EXPECT_EQ(Storage_GetDiskStatus(), 0);
    EXPECT_EQ(reply.load(), -1); // the disk library answers that its manager is not running
}

} // namespace
