/*
 * Pins the exact text of RomIdentityReport for a refused ROM. Each test first sets the supported
 * digest and size, then passes a file name, a digest and a size. A wrong size is reported by
 * itself; with the right size the text depends on whether the build has a digest to compare with.
 */
#include "port/entry/entry.h"
#include "port/userfiles/rom_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RomReport : public ::testing::Test {
protected:
    // The supported ROM is shared state that outlives a test, so it is reset to no digest and size
    // 0.
    void TearDown() override { Port::SetSupportedRomForTesting("", 0); }
};

TEST_F(RomReport, NamesBothDigestsWhenTheBuildKnowsTheDump) {
    // Both sizes are 16, so only the digests differ.
    Port::SetSupportedRomForTesting(std::string(40, 'b'), 16);
    const std::string report = Port::RomIdentityReport("x.qzb", std::string(40, 'a'), 16);
    EXPECT_EQ(report, "x.qzb is not the original Pellaroo Tarvel (Japan) ROM.\n\nSHA-1 " + std::string(40, 'a') +
                          " (16 bytes)\nexpected " + std::string(40, 'b') +
                          " (16 bytes, .qzb)\n\nA different revision, a patched or translated ROM or a damaged dump "
                          "does not work with the port.");
}

// Without the digest no ROM can be recognised: the report says so, and never asks for anyone's own digest.
TEST_F(RomReport, BuildWithoutTheDigestSaysItAcceptsNoRom) {
    Port::SetSupportedRomForTesting("", 16);
    const std::string report = Port::RomIdentityReport("x.qzb", std::string(40, 'a'), 16);
    EXPECT_EQ(report, "x.qzb cannot be checked: this build cannot tell the supported dump from any other, so it "
                      "accepts no ROM.\n\nThe supported dump's SHA-1 comes with the game's data tables, and this "
                      "build was made with empty ones.");
}

// The size alone refuses an image: the report gives it, and no digest.
TEST_F(RomReport, WrongSizeIsReportedWithoutDigests) {
    // The text must be the same with and without a known digest. It also covers the singular "1
    // byte" and the grouped 16,777,216.
    for (const std::string& digest : {std::string(40, 'b'), std::string()}) {
        Port::SetSupportedRomForTesting(digest, 16'777'216);
        EXPECT_EQ(Port::RomIdentityReport("x.qzb", std::string(40, 'a'), 1),
                  "x.qzb is not the original Pellaroo Tarvel (Japan) ROM.\n\nThe file holds 1 byte; the supported "
                  "dump holds 16,777,216 bytes (.qzb).\n\nA different revision, a patched or translated ROM or a "
                  "damaged dump does not work with the port.")
            << digest;
    }
}

} // namespace
