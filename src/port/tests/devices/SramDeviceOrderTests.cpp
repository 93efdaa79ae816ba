#include "port/tests/os/DeviceFixture.h"

#include "fakes/SramImages.h"
#include "port/devices/frist_sram.h"

using namespace OsTesting;
using Port::Os::kSramSize;

namespace {

// The SRAM device with the save data's own byte-order services, as composition installs them.
class SramWithOrders : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        Port::SetSramCodec(FristSram::Codec());
    }
};

TEST_F(SramWithOrders, WordSwappedSaveIsReadInHostFieldsAndRewrittenInTheConsolesOrder) {
    const Bytes save = Fakes::VariedSram(21);
    Bytes swapped(save.size());
    for (size_t i = 0; i < save.size(); i++) {
        swapped[i] = save[i ^ 3];
    }
    WriteBytes(SramFile(), swapped);
    StderrCapture err;
    const Bytes team = SramRead(0, 296);
    // The flags word and the trainer id come out in host order; the name is a byte string.
    EXPECT_EQ(team[0], save[1]);
    EXPECT_EQ(team[1], save[0]);
    EXPECT_EQ(team[8], save[9]);
    EXPECT_EQ(Bytes(team.begin() + 2, team.begin() + 8), Bytes(save.begin() + 2, save.begin() + 8));
    EXPECT_EQ(err.Count("[sram] " + SramFile() +
                        " was in word-swapped (Mervane) byte order; rewriting it in QZX byte "
                        "order\n"),
              1u);
    EXPECT_EQ(ReadBytes(SramFile()), save);
}

TEST_F(SramWithOrders, WhatTheGameWritesInHostFieldsReachesTheFileInTheConsolesOrder) {
    WriteBytes(SramFile(), Fakes::FreshSram());
    Bytes options = SramRead(31296, 16);
    options[4] = 0x78; // the button word, host order (little-endian): 0x12345678
    options[5] = 0x56;
    options[6] = 0x34;
    options[7] = 0x12;
    SramWrite(31296, options);
    const Bytes file = ReadBytes(SramFile());
    EXPECT_EQ(Bytes(file.begin() + 31300, file.begin() + 31304), (Bytes{0x12, 0x34, 0x56, 0x78}));
}

TEST_F(SramWithOrders, UnrecognisedSaveIsKeptAsItIsAndCopiedAsideBeforeItIsReplaced) {
    const Bytes noise = Pattern(kSramSize, 3);
    WriteBytes(SramFile(), noise);
    StderrCapture err;
    // Taken as it is: the game reads its bytes (in host field order) and nothing is rewritten yet.
    Bytes head(noise.begin(), noise.begin() + 16);
    FristSram::ToHost(head.data(), 0, head.size());
    EXPECT_EQ(SramRead(0, 16), head);
    EXPECT_EQ(Writes(), 0);
    EXPECT_EQ(err.Count("[sram] " + SramFile() +
                        ": No valid Pellaroo Tarvel save records found in a single byte "
                        "order. The file may be damaged, a save state, or for another game.\n"),
              1u);
    SramWrite(0, Bytes(16, 1));
    const auto copies = FilesBeside(SramFile(), ".invalid-");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ReadBytes(copies[0]), noise);
}

} // namespace
