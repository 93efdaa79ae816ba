/*
 * Checks the host's replacements for console routines: stubs that report what the host lacks, the
 * decoder under its several names, and the buffer extents that bound a decode. The decoder gets
 * bare pointers, so source and destination must be known to the port through RegisterBuffer or an
 * extent provider. Those registrations are shared state, which is why the fixture resets them
 * around each test.
 */
#include "port/app/host_routines.h"

#include "fakes/Kiv9Encoder.h"
#include "fakes/LogCapture.h"
#include "fakes/StderrCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class HostRoutines : public ::testing::Test {
protected:
    void SetUp() override { Port::HostRoutines::Reset(); }
    void TearDown() override { Port::HostRoutines::Reset(); }
};

TEST_F(HostRoutines, ModelCallbackSaysOnceThatItIsNotPorted) {
    Fakes::StderrCapture err;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(func_81001CE0(i, nullptr), 0);
    }
    EXPECT_EQ(err.Count("[port] func_81001CE0 (model callback) is not ported yet\n"), 1u);
}

TEST_F(HostRoutines, DiskBootSaysThereIsNoDrive) {
    Fakes::StderrCapture err;
    DurmBootGame(nullptr);
    EXPECT_TRUE(err.Contains(": no Durmdrive on the host\n"));
    // These two calls have no result to check; it is enough that they return with such arguments.
    func_800093C0(0x1234);
    func_80054AB0(150, nullptr, nullptr, 0);
}

TEST_F(HostRoutines, EveryDecoderNameDecodesIntoKnownBuffers) {
    std::vector<uint8_t> data(3000);
    for (size_t i = 0; i < data.size(); i++) {
        // Runs of seven equal bytes; the value wraps to 0 after 1792 bytes (256 x 7).
        data[i] = static_cast<uint8_t>(i / 7);
    }
    const auto stream = Fakes::Kiv9Encode(data);
    std::vector<uint8_t> out(data.size());
    Port::RegisterBuffer(stream.data(), stream.size());
    Port::RegisterBuffer(out.data(), out.size());
    for (auto decode : {&Kiv9Decode, &func_800093E0, &D_80048010, &func_80048010}) {
        // Cleared for each name, so one decoder's output can't pass for the next one's.
        std::fill(out.begin(), out.end(), 0);
        EXPECT_EQ(decode(stream.data(), out.data()), 3000);
        EXPECT_EQ(out, data);
    }
}

TEST_F(HostRoutines, DecoderRefusesBuffersItCannotBound) {
    Fakes::LogCapture log;
    const auto stream = Fakes::Kiv9Encode(std::vector<uint8_t>(500, 1));
    // The 0xEE filling shows at the end that neither refusal wrote a byte. The first is for
    // unregistered buffers, the second because 500 bytes don't fit into 100.
    std::vector<uint8_t> small(100, 0xEE);
    EXPECT_EQ(Kiv9Decode(stream.data(), small.data()), 0);
    EXPECT_TRUE(log.Contains("not one the port knows"));
    Port::RegisterBuffer(stream.data(), stream.size());
    Port::RegisterBuffer(small.data(), small.size());
    EXPECT_EQ(Kiv9Decode(stream.data(), small.data()), 0);
    EXPECT_TRUE(log.Contains("does not fit the destination"));
    EXPECT_EQ(small, std::vector<uint8_t>(100, 0xEE));
}

TEST_F(HostRoutines, ExtentProvidersAnswerForTheirBuffers) {
    static uint8_t pool[64];
    // A provider answers with the bytes left from the pointer to the end of its buffer, or 0 for a
    // pointer that isn't its own: 64 - 10 gives 54.
    Port::AddBufferExtentProvider([](const void* p) -> size_t {
        const auto* b = static_cast<const uint8_t*>(p);
        return b >= pool && b < pool + sizeof pool ? static_cast<size_t>(pool + sizeof pool - b) : 0;
    });
    EXPECT_EQ(Port::BufferExtentOf(pool + 10), 54u);
    int other = 0;
    EXPECT_EQ(Port::BufferExtentOf(&other), 0u);
    EXPECT_EQ(Port::BufferExtentOf(nullptr), 0u);
}

} // namespace
