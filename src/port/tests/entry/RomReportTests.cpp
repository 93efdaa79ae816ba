#include "port/entry/entry.h"
#include "port/userfiles/rom_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RomReport : public ::testing::Test {
protected:
    void TearDown() override { Port::SetSupportedRomForTesting("", 0); }
};

TEST_F(RomReport, NamesBothDigestsWhenTheBuildKnowsTheDump) {
    Port::SetSupportedRomForTesting(std::string(40, 'b'), 16);
    const std::string report = Port::RomIdentityReport("x.qzb", std::string(40, 'a'), 5);
    EXPECT_EQ(report, "x.qzb is not the original Pellaroo Tarvel (Japan) ROM.\n\nSHA-1 " + std::string(40, 'a') +
                          " (5 bytes)\nexpected " + std::string(40, 'b') +
                          " (16 bytes, .qzb)\n\nA different revision, a patched or translated ROM or a damaged dump "
                          "does not work with the port.");
}

TEST_F(RomReport, BuildWithoutTheDigestSaysSoInsteadOfBlamingTheDump) {
    Port::SetSupportedRomForTesting("", 0);
    if (!Port::SupportedRomSha1().empty()) {
        GTEST_SKIP() << "this build was configured with a digest";
    }
    const std::string report = Port::RomIdentityReport("x.qzb", std::string(40, 'a'), 5);
    EXPECT_EQ(
        report.rfind("x.qzb cannot be checked: this build was configured without the supported dump's SHA-1: ", 0), 0u)
        << report;
    EXPECT_NE(report.find("QUENLOW_ROM_SHA1"), std::string::npos);
    EXPECT_EQ(report.find("damaged"), std::string::npos);
}

} // namespace
