/*
 * Follows a game string or an id to its translated text in the current language. The fixture
 * writes three tables to the test's home directory before a language is set or Port_Text_Init is
 * called, since that is when they are read. A string is found by the digest of its bytes, and the
 * address it was drawn from tells equal strings apart. Reviewed text goes before machine text, and
 * a localized name does too unless transliterated names are chosen. Strings without a match go to
 * text_misses.csv. The remaining tests cover the language and name-style settings, both saved and
 * forced through the environment.
 */
#include "TextFixture.h"

#include <fstream>

using namespace TextTesting;

namespace {

// EUC-JP bytes of the game's strings used below.
const std::string kHello = "\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf";
const std::string kTrainer = "\xa5\xcd\xa5\xe2\xa5\xed";

class Lookup : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        // The text cells run Japanese, English, Spanish. Two rows share the digest of kGhostBytes
        // and differ in id and address, which the test on equal bytes depends on, as it does on
        // their order.
        Table("ai.csv", kHeader + Line("HELLO", Md5Of(kHello), "", {"こんにちは", "Hello", "Hola"}) +
                            Line("SPECIES093_NAME", Md5Of(kGhostBytes), "8007A240", {"", "Wispel"}) +
                            Line("GHOST_TYPE_NAME", Md5Of(kGhostBytes), "8007A810", {"", "Ghost"}) +
                            Line("TRAINER_NEMORO", Md5Of(kTrainer), "", {"", "Nemoro", "Nemoro"}) +
                            Line("PORT_OPTIONS_NAMES", std::string(32, '0'), "", {"", "Names"}));
        // Only Spanish is filled in, so the empty English cell can show the fall through to
        // ai.csv.
        Table("human.csv", kHeader + Line("HELLO", Md5Of(kHello), "", {"", "", "¡Hola!"}));
        Table("localized.csv", kLocalizedHeader + "TRAINER_NEMORO," + Md5Of(kTrainer) + ",,ねもろ,,Nem,,,,,,,\n");
    }
};

TEST_F(Lookup, LanguageZeroAnswersNothingAndLoadsNothing) {
    Fakes::StderrCapture err;
    EXPECT_EQ(Port_Text_Lookup(kHello.c_str()), nullptr);
    EXPECT_EQ(Port_Text_LookupId("HELLO"), nullptr);
    // Loading prints lines that begin with "[text]" and a logged miss creates the file, so the
    // absence of both shows that the lookup stopped before either step.
    EXPECT_FALSE(err.Contains("[text]")) << err.Text();
    EXPECT_FALSE(std::filesystem::exists(mHome.Path() / "text_misses.csv"));
}

TEST_F(Lookup, ReviewedTextWinsAndAnEmptyReviewedCellFallsThroughToTheMachineText) {
    Port_Text_SetLanguage(PORT_LANG_ES);
    EXPECT_STREQ(Port_Text_Lookup(kHello.c_str()), "¡Hola!");
    Port_Text_SetLanguage(PORT_LANG_EN);
    EXPECT_STREQ(Port_Text_Lookup(kHello.c_str()), "Hello");
    Port_Text_SetLanguage(PORT_LANG_JA);
    EXPECT_STREQ(Port_Text_Lookup(kHello.c_str()), "こんにちは");
    Port_Text_SetLanguage(PORT_LANG_DE);
    EXPECT_EQ(Port_Text_Lookup(kHello.c_str()), nullptr) << "no table has German";
}

TEST_F(Lookup, SameBytesAreToldApartByTheAddressTheyWereDrawnFrom) {
    // Holds two copies of the same bytes, each tied to a game address, so that the pointer passed
    // to the lookup can be traced back to one of them.
    LiftedStrings lifted;
    lifted.Add(0x8007A240, kGhostBytes);
    lifted.Add(0x8007A810, kGhostBytes);
    lifted.Install();
    Port_Text_SetLanguage(PORT_LANG_EN);
    // The row listed second is asked for first: a search by digest alone would answer "Wispel"
    // here.
    EXPECT_STREQ(Port_Text_Lookup(lifted.At(0x8007A810)), "Ghost");
    EXPECT_STREQ(Port_Text_Lookup(lifted.At(0x8007A240)), "Wispel");
    // This copy belongs to no game address, so the digest alone has to decide.
    const std::string elsewhere = kGhostBytes;
    EXPECT_STREQ(Port_Text_Lookup(elsewhere.c_str()), "Wispel") << "the id listed first";
}

TEST_F(Lookup, LocalizedNameGivesWayToTheMachineTextWhenNamesAreTransliterated) {
    Port_Text_SetLanguage(PORT_LANG_EN);
    EXPECT_STREQ(Port_Text_LookupId("TRAINER_NEMORO"), "Nem");
    // Works on the next lookup, without setting the language again.
    Port_Names_SetStyle(PORT_NAMES_TRANSLITERATED);
    EXPECT_STREQ(Port_Text_LookupId("TRAINER_NEMORO"), "Nemoro");
    Port_Text_SetLanguage(PORT_LANG_ES);
    EXPECT_STREQ(Port_Text_LookupId("TRAINER_NEMORO"), "Nemoro") << "no localized Spanish: machine text";
}

TEST_F(Lookup, MissIsLoggedOncePerDigestWithItsAddress) {
    const std::string missing = "\xa4\xa2" + std::string("x");
    LiftedStrings lifted;
    lifted.Add(0x80012340, missing);
    lifted.Install();
    Port_Text_SetLanguage(PORT_LANG_EN);
    // The string is looked up three times, yet the file read below must hold one line for it.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(Port_Text_Lookup(lifted.At(0x80012340)), nullptr);
    }
    EXPECT_EQ(Port_Text_Lookup("12/34 %d%%"), nullptr) << "digits, punctuation and directives only";
    EXPECT_EQ(Port_Text_Lookup("50%"), nullptr) << "ends inside a directive";
    // The fields are digest, language, the string's bytes in hex and the address. The bytes a4 and
    // a2 followed by "x", which is 78, give a4a278. The two strings without words leave no line.
    EXPECT_EQ(ReadHome("text_misses.csv"), Md5Of(missing) + ",en,a4a278,80012340\n");
}

TEST_F(Lookup, UnnamedBufferIsLoggedWithAZeroAddress) {
    Port_Text_SetLanguage(PORT_LANG_FR);
    const std::string buffer = "Zz";
    EXPECT_EQ(Port_Text_Lookup(buffer.c_str()), nullptr);
    EXPECT_EQ(ReadHome("text_misses.csv"), Md5Of("Zz") + ",fr,5a7a,00000000\n");
}

TEST_F(Lookup, TableInTheApplicationDirectoryIsReadAndBrokenRowsAreSkipped) {
    // Replaces the fixture's table before anything is loaded. Columns are found by their header
    // names, so the id may come last; that also lets a short row lose its id.
    Table("ai.csv", "note,md5,en,id\n"
                    "x," +
                        Md5Of("A") +
                        ",first,ROW_A\n"
                        "x," +
                        Md5Of("B") +
                        ",skipped\n"                 // too few cells for the id column
                        "x,abc,short digest,ROW_C\n" // digest not 32 characters
                        "x," +
                        Md5Of("E") +
                        "0,long digest,ROW_E\n"
                        "x," +
                        Md5Of("D") +
                        ",no id,\n" // empty id
                        "x," +
                        Md5Of("A") + ",second,ROW_A\n"); // a later row of the same id wins
    Fakes::StderrCapture err;
    Port_Text_SetLanguage(PORT_LANG_EN);
    EXPECT_STREQ(Port_Text_Lookup("A"), "second");
    EXPECT_EQ(Port_Text_LookupId("ROW_C"), nullptr);
    EXPECT_EQ(Port_Text_LookupId("ROW_E"), nullptr);
    // Four of the six rows are dropped and the other two share the id ROW_A, which leaves one
    // string.
    EXPECT_TRUE(err.Contains("[text] ai.csv: 1 strings\n")) << err.Text();
}

TEST_F(Lookup, ALaterColumnOfTheSameNameWins) {
    Table("ai.csv", "id,md5,en,note,en\nROW_A," + Md5Of("A") + ",earlier,x,later\n");
    Port_Text_SetLanguage(PORT_LANG_EN);
    EXPECT_STREQ(Port_Text_LookupId("ROW_A"), "later");
}

TEST_F(Lookup, TableWithoutIdOrDigestColumnIsSkippedWithALine) {
    Table("human.csv", "name,en\nx,y\n");
    Fakes::StderrCapture err;
    // Init reads the tables by itself, so the message appears although no language has been set.
    Port_Text_Init();
    EXPECT_TRUE(err.Contains("[text] human.csv: no id/md5 columns, skipped\n")) << err.Text();
}

TEST_F(Lookup, MissingTableSaysWhereItWasLookedFor) {
    std::filesystem::remove(mHome.Path() / "translations" / "localized.csv");
    Fakes::StderrCapture err;
    Port_Text_Init();
    EXPECT_TRUE(err.Contains("[text] localized.csv not found (" +
                             (mHome.Path() / "translations/localized.csv").string() + ")\n"))
        << err.Text();
}

TEST_F(Lookup, LanguageSettingsKeepTheirRange) {
    Port_Text_SetLanguage(PORT_LANG_IT);
    // The setter ignores values outside the range and keeps the current language, Italian here. A
    // stored value outside the range has no such fallback and reads as 0.
    Port_Text_SetLanguage(9);
    Port_Text_SetLanguage(-1);
    EXPECT_EQ(Port_Text_GetLanguage(), PORT_LANG_IT);
    for (const int stored : {9, 12, -1}) {
        CVarSet(Port::kCVarLanguage, stored);
        EXPECT_EQ(Port_Text_SavedLanguage(), 0) << stored;
    }
    Port_Text_SaveLanguage(5);
    EXPECT_EQ(Port_Text_SavedLanguage(), 5);
    // Read straight after the save, so Port_Text_SaveLanguage has to write the file itself and not
    // leave that to a later step.
    EXPECT_NE(ReadHome("quenlow.cfg.json").find("\"Language\": 5"), std::string::npos) << ReadHome("quenlow.cfg.json");
    EXPECT_STREQ(Port_Text_LanguageName(6), "한국어");
    EXPECT_STREQ(Port_Text_LanguageName(0), "にほんご");
    EXPECT_STREQ(Port_Text_LanguageName(9), "");
}

struct SwitchCase {
    const char* name;
    const char* value;
    int language;
    int forced;
};

class LanguageSwitch : public TextTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(LanguageSwitch, IsReadOnceAndAnyValueSuppressesTheScreen) {
    Fakes::ScopedEnv language("PORT_LANGUAGE", GetParam().value);
    // German is what remains when the switch names no known language: "klingon" leaves it in
    // place, while "en" and "kana" replace it. All of them report the language as forced.
    Port_Text_SetLanguage(PORT_LANG_DE);
    EXPECT_EQ(Port_Text_LanguageForced(), GetParam().forced);
    EXPECT_EQ(Port_Text_GetLanguage(), GetParam().language);
}

INSTANTIATE_TEST_SUITE_P(Cases, LanguageSwitch,
                         ::testing::Values(SwitchCase{"Kana", "kana", PORT_LANG_ORIGINAL, 1},
                                           SwitchCase{"English", "en", PORT_LANG_EN, 1},
                                           SwitchCase{"Korean", "ko", PORT_LANG_KO, 1},
                                           SwitchCase{"Unknown", "klingon", PORT_LANG_DE, 1}),
                         [](const ::testing::TestParamInfo<SwitchCase>& p) { return p.param.name; });

struct StyleCase {
    const char* name;
    // nullopt removes the variable for the test, which is not the same as setting it to an empty
    // string.
    std::optional<std::string> value;
    int stored;
    int style;
};

class NameStyleSwitch : public TextTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(NameStyleSwitch, ForcesByPrefixOrLeavesTheConsoleVariableInCharge) {
    Fakes::ScopedEnv style("PORT_NAME_STYLE", GetParam().value);
    CVarSet(Port::kCVarNameStyle, GetParam().stored);
    EXPECT_EQ(Port_Names_GetStyle(), GetParam().style);
}

// Style 1 is transliterated and 0 is localized. In the first three cases the stored value is the
// opposite of the expected one, so a match proves that the switch won. "romaji" fits neither
// prefix and leaves the stored 1 in force, and a stored 2 reads as 0.
INSTANTIATE_TEST_SUITE_P(Cases, NameStyleSwitch,
                         ::testing::Values(StyleCase{"WholeWord", "transliterated", 0, 1},
                                           StyleCase{"Prefix", "translit", 0, 1}, StyleCase{"Local", "localized", 1, 0},
                                           StyleCase{"OtherWordLeavesTheVariable", "romaji", 1, 1},
                                           StyleCase{"Unset", std::nullopt, 1, 1},
                                           StyleCase{"UnsetOtherValue", std::nullopt, 2, 0}),
                         [](const ::testing::TestParamInfo<StyleCase>& p) { return p.param.name; });

TEST_F(Lookup, DigestIsTheLowerCaseHexOfTheBytes) {
    // 32 hex digits and the terminator.
    char hex[33];
    Port_Text_Md5Hex("abc", 3, hex);
    // The well-known MD5 test value for "abc", so the digest is checked against a result that this
    // program did not produce.
    EXPECT_STREQ(hex, "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
