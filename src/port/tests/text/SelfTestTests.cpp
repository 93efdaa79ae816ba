/*
 * These tests run the text self test over small tables and check its status and the lines it
 * prints. The fixture writes three CSV tables and places the matching original strings at the
 * addresses the rows name, so lookups by id, address and hash have something to find. The tests
 * then take something away, such as a glyph, the rows or the resource manager, and look for the
 * failures this must cause. The output is caught at the level of the file descriptor, because the
 * self test writes to standard output.
 */
#include "TextFixture.h"

#include "port/text/selftest_run.h"

#include <cstdio>
#include <set>
#include <unistd.h>

using namespace TextTesting;

namespace {

// The hash of these bytes keys the catalog row, and the same bytes are placed at that row's
// address, so both must come from this one constant.
const std::string kEntryBytes = "\xa4\xa2\xa4\xa4";

// Standard output of a call, through a temporary file.
template <typename Body> std::string CaptureStdout(Body body) {
    // Text still buffered from before the call would otherwise be written into the temporary file
    // and counted as the body's output.
    std::fflush(stdout);
    FILE* file = std::tmpfile();
    // This duplicate keeps the real output reachable, since the next line makes the descriptor of
    // stdout point to the temporary file.
    const int saved = dup(fileno(stdout));
    dup2(fileno(file), fileno(stdout));
    body();
    // The flush has to come before the descriptor is put back, or the body's last lines would go
    // to the real output and be missing from the result.
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    std::string text;
    // The duplicated descriptor shares its position with the file, so after the writes that
    // position is at the end.
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) {
        text += static_cast<char>(c);
    }
    std::fclose(file);
    return text;
}

// Blank 8-pixel glyphs for every character of the texts, except those left out.
std::string HexFor(const std::vector<std::string>& texts, const std::set<uint32_t>& without = {}) {
    // The set drops repeated characters, so a glyph gets one line however many texts use it.
    std::set<uint32_t> cps;
    for (const std::string& text : texts) {
        const char* p = text.c_str();
        for (uint32_t cp; (cp = Port_Utf8Next(&p)) != 0;) {
            cps.insert(cp);
        }
    }
    std::string hex;
    for (const uint32_t cp : cps) {
        if (without.count(cp) == 0) {
            // Printing 0 with %032d gives 32 zero digits, which are 16 rows of 8 blank pixels. A
            // four-digit code makes a line of 38 characters, so 48 leaves room for longer codes
            // and the final zero.
            char line[48];
            std::snprintf(line, sizeof line, "%04X:%032d\n", cp, 0);
            hex += line;
        }
    }
    return hex;
}

class SelfTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        // The first two rows have the same hash and differ in id and address. A lookup by address
        // must therefore tell them apart, while the fallback by hash yields the first, Wispel.
        Table("ai.csv", kHeader + Line("SPECIES093_NAME", Md5Of(kGhostBytes), "8007A240", {"", "Wispel"}) +
                            Line("GHOST_TYPE_NAME", Md5Of(kGhostBytes), "8007A810", {"", "Ghost"}) +
                            Line("SPECIES001_CATALON_ENTRY", Md5Of(kEntryBytes), "80060A30", {"", "A seed."}) +
                            Line("TRAINER_A", std::string(32, 'a'), "", {"", "Nemoro"}) +
                            Line("TRAINER_B", std::string(32, 'b'), "", {"", "Ruvano"}) +
                            Line("TRAINER_C", std::string(32, 'c'), "", {"", "Tessaly"}));
        Table("human.csv", kHeader);
        // Just the trainers get a localized name. SPECIES093_NAME has none, so the localized style
        // must fall back to its ordinary text.
        Table("localized.csv", kLocalizedHeader + "TRAINER_A," + std::string(32, 'a') + ",,,,Nem,,,,,,,\n" +
                                   "TRAINER_B," + std::string(32, 'b') + ",,,,Ruv,,,,,,,\n" + "TRAINER_C," +
                                   std::string(32, 'c') + ",,,,Tess,,,,,,,\n");
        mLifted.Add(0x8007A240, kGhostBytes);
        mLifted.Add(0x8007A810, kGhostBytes);
        mLifted.Add(0x80060A30, kEntryBytes);
        mLifted.Install();
    }

    LiftedStrings mLifted;
    // These are the texts of ai.csv and must be kept in step with it, or the glyph check fails.
    // The short localized names use no other letters.
    const std::vector<std::string> mTexts{"Wispel", "Ghost", "A seed.", "Nemoro", "Ruvano", "Tessaly"};
};

TEST_F(SelfTest, PassesOverMatchingTablesAndLeavesLanguageZero) {
    AppFile("assets/font/unifont_subset.hex", HexFor(mTexts));
    int status = -1;
    const std::string out = CaptureStdout([&] { status = Port_Text_SelfTest(); });
    EXPECT_EQ(status, 0) << out;
    // Comparing the whole output also fixes the order of the checks and rules out extra lines.
    EXPECT_EQ(out, "ok   id SPECIES093_NAME: Wispel\n"
                   "ok   id GHOST_TYPE_NAME: Ghost\n"
                   "ok   addr 8007A240: Wispel\n"
                   "ok   addr 8007A810: Ghost\n"
                   "ok   copy of 8007A810: Ghost\n"
                   "ok   md5 fallback: Wispel\n"
                   "ok   names localized TRAINER_A: Nem\n"
                   "ok   names localized SPECIES093_NAME: Wispel\n"
                   "ok   names transliterated TRAINER_A: Nemoro\n"
                   "ok   names transliterated TRAINER_B: Ruvano\n"
                   "ok   names transliterated TRAINER_C: Tessaly\n"
                   "ok   SPECIES001_CATALON_ENTRY: A seed.\n"
                   "ok   glyphs for every translated character\n"
                   "text selftest passed\n");
    EXPECT_EQ(Port_Text_GetLanguage(), PORT_LANG_ORIGINAL);
    EXPECT_EQ(Port_Names_GetStyle(), PORT_NAMES_LOCALIZED) << "the override is cleared";
}

TEST_F(SelfTest, NamesRowsWhoseCharactersHaveNoGlyph) {
    // A capital T occurs in Tessaly alone, so exactly one row must be reported.
    AppFile("assets/font/unifont_subset.hex", HexFor(mTexts, {'T'}));
    int status = -1;
    const std::string out = CaptureStdout([&] { status = Port_Text_SelfTest(); });
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("FAIL glyphs for every translated character, missing in: TRAINER_C \n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("text selftest FAILED\n"), std::string::npos);
}

TEST_F(SelfTest, EmptyTablesFailEveryCheck) {
    Table("ai.csv", kHeader);
    // The original strings stay installed, so an address still has bytes to read but no row to
    // match.
    Table("localized.csv", kLocalizedHeader);
    int status = -1;
    const std::string out = CaptureStdout([&] { status = Port_Text_SelfTest(); });
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("FAIL id GHOST_TYPE_NAME: (null)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("     80060A30 -> "), std::string::npos) << "the entry resolves but has no text";
    EXPECT_NE(out.find("FAIL SPECIES001_CATALON_ENTRY: (null)\n"), std::string::npos) << out;
}

} // namespace

namespace {

// The program's option runs before the framework is composed: the shipped tables of the built-in archive are what it
// checks (they are empty in the sources, so every check fails).
TEST_F(SelfTest, OptionOpensTheBuiltInTablesWhenNothingIsComposedYet) {
    // The fixture's own tables must go, or they could be read in place of the built-in ones.
    std::filesystem::remove_all(mHome.Path() / "translations");
    ResourceSetResourceManager(nullptr);
    Fakes::StderrCapture err;
    int status = -1;
    const std::string out = CaptureStdout([&] { status = Port::RunTextSelfTest(); });
    EXPECT_EQ(status, 1);
    EXPECT_NE(out.find("FAIL id GHOST_TYPE_NAME: (null)\n"), std::string::npos) << out;
    // A count of zero shows that the table was opened and found empty, which is a different
    // outcome from a table that is not there.
    EXPECT_TRUE(err.Contains("[text] ai.csv: 0 strings\n")) << err.Text();
    EXPECT_FALSE(err.Contains("not found")) << err.Text();
    EXPECT_EQ(ResourceGetResourceManager(), nullptr) << "the archive is closed again";
}

} // namespace
