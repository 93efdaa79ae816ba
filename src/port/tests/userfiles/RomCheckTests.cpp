/*
 * These tests pin down how a ROM dump is judged: an empty string means accepted, and other text is
 * the reason shown for refusal. Each test first sets the supported digest and size, which live
 * outside the fixture, then compares verdicts for generated images. Most cases go through a helper
 * that judges the same bytes in memory and from a temporary file. The remaining tests call the
 * file check or the identity check directly, for paths that cannot be read and for counting digest
 * requests.
 */
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"
#include "port/userfiles/digest.h"
#include "port/userfiles/rom_check.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr size_t kDumpSize = 4096;

// Byte i is i * 13 + seed, cut to eight bits: seed 1 gives 1, 14, 27 and seed 2 gives 2, 15, 28.
// Two seeds therefore give images of equal size that only the digest tells apart.
std::string Image(size_t size, char seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; i++) {
        bytes[i] = static_cast<char>(i * 13 + static_cast<size_t>(seed));
    }
    return bytes;
}

std::string Sha1Of(const std::string& bytes) {
    return Port::Sha1Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

class RomCheck : public ::testing::Test {
protected:
    // The supported digest and size outlast the fixture object, so they are replaced here lest one
    // test's dump carry over into the next.
    void TearDown() override { Port::SetSupportedRomForTesting("", 0); }

    // The memory check and the file check of the same bytes agree; returns their verdict.
    std::string Check(const std::string& bytes) {
        const std::string path = mFolder.File("rom.qzb");
        // The unnamed stream closes at the end of this statement, so the bytes are on file before
        // the path is checked.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        const std::string inMemory = Port::CheckRomDump(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        EXPECT_EQ(Port::CheckRomDumpFile(path), inMemory);
        return inMemory;
    }

    Fakes::TemporaryFolder mFolder{"quenlow-romcheck"};
    const std::string mDump = Image(kDumpSize, 1);
};

struct Verdict {
    const char* what;
    std::string bytes;
    std::string expected;
};

TEST_F(RomCheck, RefusesEveryOtherImageSayingWhyAndTheSizeFirst) {
    Port::SetSupportedRomForTesting(Sha1Of(mDump), kDumpSize);
    const std::string other = Image(kDumpSize, 2);
    // The lengths also cover the wording: 1 takes the singular "byte", 999 has no comma, and
    // 100,000 has one.
    const std::vector<Verdict> cases = {
        {"the supported dump", mDump, ""},
        {"another image of the size", other,
         "Not the original dump: its SHA-1 is " + Sha1Of(other) + ", the supported dump's is " + Sha1Of(mDump)},
        {"one byte", "x", "Not the original dump: the file holds 1 byte; the supported dump holds 4,096 bytes"},
        {"empty", "", "Not the original dump: the file holds 0 bytes; the supported dump holds 4,096 bytes"},
        {"one byte more", mDump + "x",
         "Not the original dump: the file holds 4,097 bytes; the supported dump holds 4,096 bytes"},
        {"three digits", std::string(999, 'x'),
         "Not the original dump: the file holds 999 bytes; the supported dump holds 4,096 bytes"},
        {"six digits", std::string(100000, 'x'),
         "Not the original dump: the file holds 100,000 bytes; the supported dump holds 4,096 bytes"},
    };
    for (const Verdict& c : cases) {
        EXPECT_EQ(Check(c.bytes), c.expected) << c.what;
    }
}

// A build whose tables came without the supported dump's digest cannot tell any dump from another: it accepts
// nothing, the bytes of a file whose digest someone entered included.
TEST_F(RomCheck, ABuildWithoutTheDigestAcceptsNothingAndSaysSo) {
    Port::SetSupportedRomForTesting("", kDumpSize);
    // Both images have the supported size, so the size check cannot be what refuses them.
    for (const std::string& bytes : {mDump, std::string(kDumpSize, '\0')}) {
        const std::string verdict = Check(bytes);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(verdict.rfind("Not the original dump: this build cannot tell the supported dump from any other", 0),
                  0u)
            << verdict;
    }
    EXPECT_EQ(Check("x"), "Not the original dump: the file holds 1 byte; the supported dump holds 4,096 bytes");
}

TEST_F(RomCheck, FileThatCannotBeOpenedSaysWhyWithoutBlocking) {
    Port::SetSupportedRomForTesting(Sha1Of(mDump), kDumpSize);
    const std::string fifo = mFolder.File("pipe.qzb");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO to read normally waits for a writer, and none exists here, so the watchdog
    // must be in place before the checks.
    Fakes::Watchdog watchdog("checking a FIFO as the ROM", std::chrono::seconds(20));
    EXPECT_EQ(Port::CheckRomDumpFile(mFolder.File("missing.qzb")), "Cannot open the file: it does not exist");
    EXPECT_EQ(Port::CheckRomDumpFile(mFolder.Path().string()), "Cannot open the file: it is not a regular file");
    EXPECT_EQ(Port::CheckRomDumpFile(fifo), "Cannot open the file: it is not a regular file");
}

TEST_F(RomCheck, DevelopmentSwitchLetsAnythingThroughEvenWhenEmpty) {
    Port::SetSupportedRomForTesting("", kDumpSize);
    const Fakes::ScopedEnv any("PORT_ANY_ROM", "");
    EXPECT_TRUE(Port::AnyRomAccepted());
    EXPECT_EQ(Check("x"), "");
    EXPECT_EQ(Check(mDump), "");
    // An empty verdict under the switch does not show that the file exists.
    EXPECT_EQ(Port::CheckRomDumpFile(mFolder.File("missing.qzb")), "");
    EXPECT_EQ(Port::CheckRomIdentity(1, [] { return std::string(); }), "");
}

TEST_F(RomCheck, DigestIsAskedForOnlyWhenTheSizeAndTheBuildLeaveItToDecide) {
    // The count is never reset, so the final 1 covers all three calls.
    int asked = 0;
    const auto digest = [&] {
        asked++;
        return Sha1Of(mDump);
    };
    Port::SetSupportedRomForTesting(Sha1Of(mDump), kDumpSize);
    EXPECT_NE(Port::CheckRomIdentity(kDumpSize + 1, digest), "");
    EXPECT_EQ(asked, 0);
    Port::SetSupportedRomForTesting("", kDumpSize);
    EXPECT_NE(Port::CheckRomIdentity(kDumpSize, digest), "");
    EXPECT_EQ(asked, 0);
    Port::SetSupportedRomForTesting(Sha1Of(mDump), kDumpSize);
    EXPECT_EQ(Port::CheckRomIdentity(kDumpSize, digest), "");
    EXPECT_EQ(asked, 1);
}

} // namespace
