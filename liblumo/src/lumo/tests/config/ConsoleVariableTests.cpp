/*
 * Checks how console variables behave in memory and in the "CVars" block of the JSON configuration
 * file. A fixture builds a Config on a file in a temporary folder and a ConsoleVariable on top of
 * it, which loads that file as it is constructed. Setters change only the table in memory, so the
 * tests look at the file after a save or after ClearBlock, which writes by itself. Opening a
 * second store on the same path plays the part of the next program start. The last tests run one
 * body over a table of changes to see when a SaveHold writes.
 */
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {
namespace fs = std::filesystem;
using Json = nlohmann::json;
using Fakes::LogCapture;
using Fakes::TemporaryFolder;
using Lumo::Config;
using Lumo::ConsoleVariable;
using Lumo::ConsoleVariableType;

// The checks below wrap == in EXPECT_TRUE because EXPECT_EQ compares inside gtest's own namespace,
// where an operator from this unnamed namespace is not found for a type declared outside it.
bool operator==(const Color_RGBA8& a, const Color_RGBA8& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
bool operator==(const Color_RGB8& a, const Color_RGB8& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// The application folder (and so the legacy file) lives in the test's own temporary folder.
class ConsoleVariables : public ::testing::Test {
protected:
    // Builds everything anew from what the file holds at that moment. mConfig is replaced too, so
    // a test that saves it directly reaches the configuration of the latest Open.
    std::shared_ptr<ConsoleVariable> Open() {
        mConfig = std::make_shared<Config>(mConfigPath, nullptr);
        return std::make_shared<ConsoleVariable>(mConfig);
    }

    // The text has to be on disk before Open, because the store loads while it is constructed.
    std::shared_ptr<ConsoleVariable> OpenWith(const std::string& fileText) {
        TemporaryFolder::Write(mConfigPath, fileText);
        return Open();
    }

    // Reads the disk on each call, so it shows what was really written and not what the table
    // holds. A missing or malformed file makes the parser throw, which fails the test.
    Json SavedFile() const { return Json::parse(TemporaryFolder::Read(mConfigPath)); }

    // The order of these members matters: the folder must exist before its path goes into
    // LUMO_HOME and the file names. Destruction runs in reverse, so the environment scope ends
    // while the folder object is still alive.
    TemporaryFolder mDir;
    Fakes::ScopedEnv mHome{"LUMO_HOME", mDir.Path()};
    std::string mConfigPath = mDir.File("quenlow.cfg.json");
    std::string mLegacyPath = mDir.File("cvars.cfg");
    std::shared_ptr<Config> mConfig;
};

// Pins the exact layout: indents of four spaces, keys sorted whatever the order of the sets, no
// newline at the end. Each dot in a name opens a nested object, and a colour becomes an object of
// its channels plus a "Type".
TEST_F(ConsoleVariables, SavedFileMatchesTheExpectedBytes) {
    const auto store = Open();
    store->SetInteger("gPort.Resolution.Mode", 2);
    // 0.1f widened to a double is 0.10000000149011612, the number in the file. Narrowing it again
    // gives the same float, so the check after reloading can ask for exact equality.
    store->SetFloat("gSound.Volume", 0.1f);
    store->SetString("gLauncher.RomPath", "/roms/Tarvel \u2606.qzb");
    store->SetColor("gTint", {1, 2, 3, 4});
    store->SetColor24("gShade", {10, 20, 30});
    store->SetInteger("gVsyncEnabled", 1);
    // It must be written as 1.0 and not as 1: a number without a fraction would load as an
    // Integer, and GetFloat would then give its default.
    store->SetFloat("gScale", 1.0f);
    store->Save();

    const std::string expected = "{\n"
                                 "    \"CVars\": {\n"
                                 "        \"gLauncher\": {\n"
                                 "            \"RomPath\": \"/roms/Tarvel \u2606.qzb\"\n"
                                 "        },\n"
                                 "        \"gPort\": {\n"
                                 "            \"Resolution\": {\n"
                                 "                \"Mode\": 2\n"
                                 "            }\n"
                                 "        },\n"
                                 "        \"gScale\": 1.0,\n"
                                 "        \"gShade\": {\n"
                                 "            \"B\": 30,\n"
                                 "            \"G\": 20,\n"
                                 "            \"R\": 10,\n"
                                 "            \"Type\": \"RGB\"\n"
                                 "        },\n"
                                 "        \"gSound\": {\n"
                                 "            \"Volume\": 0.10000000149011612\n"
                                 "        },\n"
                                 "        \"gTint\": {\n"
                                 "            \"A\": 4,\n"
                                 "            \"B\": 3,\n"
                                 "            \"G\": 2,\n"
                                 "            \"R\": 1,\n"
                                 "            \"Type\": \"RGBA\"\n"
                                 "        },\n"
                                 "        \"gVsyncEnabled\": 1\n"
                                 "    }\n"
                                 "}";
    EXPECT_EQ(TemporaryFolder::Read(mConfigPath), expected);

    const auto reloaded = Open();
    EXPECT_EQ(reloaded->GetInteger("gPort.Resolution.Mode", 0), 2);
    EXPECT_EQ(reloaded->GetFloat("gSound.Volume", 0.0f), 0.1f);
    EXPECT_STREQ(reloaded->GetString("gLauncher.RomPath", ""), "/roms/Tarvel \u2606.qzb");
    EXPECT_EQ(reloaded->Get("gTint")->Type, ConsoleVariableType::Color);
    EXPECT_TRUE(reloaded->GetColor("gTint", {}) == (Color_RGBA8{1, 2, 3, 4}));
    // Reading a four-channel colour as a 24-bit one drops the alpha: {1, 2, 3, 4} gives {1, 2, 3}.
    EXPECT_TRUE(reloaded->GetColor24("gTint", {}) == (Color_RGB8{1, 2, 3}));
    EXPECT_TRUE(reloaded->GetColor24("gShade", {}) == (Color_RGB8{10, 20, 30}));
    EXPECT_EQ(reloaded->GetFloat("gScale", 0.0f), 1.0f);
}

TEST_F(ConsoleVariables, ReadsGiveTheDefaultForMissingNamesAndOtherTypes) {
    const auto store = Open();
    store->SetInteger("gInt", 3);
    store->SetColor24("gShade", {7, 8, 9});
    const char* fallback = "fallback";
    EXPECT_EQ(store->GetInteger("gMissing", 5), 5);
    EXPECT_EQ(store->GetFloat("gInt", 1.5f), 1.5f) << "no conversion between Integer and Float";
    // EXPECT_EQ on two char pointers compares addresses, so this asks for the very pointer passed
    // in as the default, not for an equal text.
    EXPECT_EQ(store->GetString("gInt", fallback), fallback);
    EXPECT_TRUE(store->GetColor("gInt", {9, 9, 9, 9}) == (Color_RGBA8{9, 9, 9, 9}));
    EXPECT_TRUE(store->GetColor("gShade", {}) == (Color_RGBA8{7, 8, 9, 255})) << "a 24-bit colour reads opaque";
    EXPECT_EQ(store->Get("gMissing"), nullptr);
    EXPECT_EQ(store->GetInteger(nullptr, 4), 4);
}

// A name that is already taken blocks registration even when the types differ. The file makes gX
// the Float 2.5, so registering the Integer 1 does nothing and GetInteger still answers with its
// default, 7.
TEST_F(ConsoleVariables, RegistrationNeverOverridesAVariableOfAnyType) {
    const auto store = OpenWith(R"({"CVars": {"gX": 2.5}})");
    store->RegisterInteger("gX", 1);
    EXPECT_EQ(store->Get("gX")->Type, ConsoleVariableType::Float);
    EXPECT_EQ(store->GetInteger("gX", 7), 7);
    EXPECT_EQ(store->GetFloat("gX", 0.0f), 2.5f);
    store->RegisterString("gNew", "abc");
    store->RegisterColor("gNewColour", {1, 1, 1, 1});
    EXPECT_STREQ(store->GetString("gNew", ""), "abc");
    EXPECT_TRUE(store->GetColor("gNewColour", {}) == (Color_RGBA8{1, 1, 1, 1}));
}

TEST_F(ConsoleVariables, SettersChangeTheSharedRecordInPlace) {
    const auto store = Open();
    store->SetInteger("gX", 3);
    // This record is kept across the sets below. A setter that put a new record into the table
    // would leave it showing the old Integer 3.
    const auto record = store->Get("gX");
    store->SetString("gX", "abc");
    EXPECT_EQ(record->Type, ConsoleVariableType::String);
    EXPECT_STREQ(record->String, "abc");
    // The argument is the text the variable itself returned, so a setter that gave up the old text
    // before copying it would read freed memory.
    store->SetString("gX", store->GetString("gX", ""));
    EXPECT_STREQ(store->GetString("gX", ""), "abc") << "a variable may be set to its own text";
    store->SetInteger("gX", 4);
    EXPECT_EQ(record->Type, ConsoleVariableType::Integer);
    EXPECT_EQ(record->Integer, 4);
}

// A missing source creates no target. A copy is independent of its source: gCopy stays "Bob" after
// gName becomes "Ann". Copying over an existing target replaces its type as well, here String by
// Color.
TEST_F(ConsoleVariables, CopyVariableCopiesTypeAndValueOrNothing) {
    const auto store = Open();
    store->CopyVariable("gMissing", "gY");
    EXPECT_EQ(store->Get("gY"), nullptr);
    store->SetString("gName", "Bob");
    store->CopyVariable("gName", "gCopy");
    store->SetString("gName", "Ann");
    EXPECT_STREQ(store->GetString("gCopy", ""), "Bob");
    store->SetColor("gTint", {1, 2, 3, 4});
    store->CopyVariable("gTint", "gCopy");
    EXPECT_TRUE(store->GetColor("gCopy", {}) == (Color_RGBA8{1, 2, 3, 4}));
    store->Save();
    EXPECT_EQ(SavedFile()["CVars"]["gCopy"]["Type"], "RGBA");
}

TEST_F(ConsoleVariables, LoadingReadsBlocksBooleansAndIntegersAndSkipsTheRest) {
    // Nested objects are walked and their keys joined with dots, so {"gA": {"B": 1}} loads as
    // gA.B. Booleans become the Integers 1 and 0, while arrays and null make no variable.
    const auto store = OpenWith(R"({"CVars": {"gA": {"B": 1}, "gOn": true, "gOff": false, "gList": [1, 2],
        "gNull": null, "gBig": 4294967301, "gNeg": -2, "gText": "t",
        "gRgbFromFloats": {"R": 200.9, "G": -0.5, "B": true, "Type": "RGB"},
        "gOddType": {"Type": 5, "R": 1}}})");
    EXPECT_EQ(store->GetInteger("gA.B", 0), 1);
    EXPECT_EQ(store->GetInteger("gOn", 0), 1);
    // The default of 9 tells a loaded false, which reads 0, from a variable that was never loaded.
    EXPECT_EQ(store->GetInteger("gOff", 9), 0);
    EXPECT_EQ(store->Get("gList"), nullptr);
    EXPECT_EQ(store->Get("gNull"), nullptr);
    EXPECT_EQ(store->Get("gBig"), nullptr) << "past 32 bits";
    EXPECT_EQ(store->GetInteger("gNeg", 0), -2);
    EXPECT_STREQ(store->GetString("gText", ""), "t");
    // Channels given as fractions are cut towards zero, so 200.9 becomes 200 and -0.5 becomes 0;
    // true counts as 1.
    EXPECT_TRUE(store->GetColor24("gRgbFromFloats", {}) == (Color_RGB8{200, 0, 1}));
    EXPECT_EQ(store->GetInteger("gOddType.Type", 0), 5) << "an unknown Type is one more nesting level";
    EXPECT_EQ(store->GetInteger("gOddType.R", 0), 1);
}

// A number outside its type was cut to its low bits (4294967301 loaded as 5, a channel of 256 as 0): it is skipped
// with a line like any value that cannot be read, and stays in the file.
TEST_F(ConsoleVariables, NumbersOutsideTheirTypeAreSkippedAndKeptInTheFile) {
    // The pairs sit on either side of each limit: 2147483647 loads and 2147483648 does not. A
    // channel is judged after its fraction is cut, so 255.9 passes as 255 while 300.9 fails as
    // 300. One channel out of range drops the whole colour.
    TemporaryFolder::Write(mConfigPath, R"({"CVars": {"gMax": 2147483647, "gMin": -2147483648,
        "gOver": 2147483648, "gUnder": -2147483649, "gBig": 4294967301,
        "gTop": {"R": 255, "G": 255.9, "B": 0, "A": 0, "Type": "RGBA"},
        "gWide": {"R": 256, "G": 0, "B": 0, "A": 0, "Type": "RGBA"},
        "gBelow": {"R": 0, "G": -1, "B": 0, "Type": "RGB"},
        "gWideFloat": {"R": 0, "G": 0, "B": 300.9, "Type": "RGB"}}})");
    LogCapture log;
    const auto store = Open();
    EXPECT_EQ(store->GetInteger("gMax", 0), INT32_MAX);
    EXPECT_EQ(store->GetInteger("gMin", 0), INT32_MIN);
    EXPECT_TRUE(store->GetColor("gTop", {}) == (Color_RGBA8{255, 255, 0, 0}));
    for (const char* name : {"gOver", "gUnder", "gBig", "gWide", "gBelow", "gWideFloat"}) {
        EXPECT_EQ(store->Get(name), nullptr) << name;
        EXPECT_TRUE(log.Contains(std::string("Skipping console variable ") + name)) << name << ": " << log.Text();
    }
    // A save puts the table's variables into the JSON already held and leaves other entries alone,
    // which is how the skipped numbers survive it.
    store->Save();
    EXPECT_EQ(SavedFile()["CVars"]["gOver"], 2147483648u);
    EXPECT_EQ(SavedFile()["CVars"]["gWide"]["R"], 256);
}

// "CVars" as an array kept every setting from being stored, on every run: the saved file held the array again.
TEST_F(ConsoleVariables, ABlockOfTheWrongShapeIsReplacedWhenSavedAndTheFileKept) {
    const std::string damaged = R"({"CVars": [1, 2], "Window": {"Width": 800}})";
    LogCapture log;
    auto store = OpenWith(damaged);
    // A dotted name needs an object to live in, so saving it forces the array under "CVars" to
    // give way. Other top-level blocks, such as "Window", must come through unchanged.
    store->SetInteger("gLauncher.AutoPlay", 1);
    store->Save();
    EXPECT_EQ(SavedFile()["CVars"]["gLauncher"]["AutoPlay"], 1) << TemporaryFolder::Read(mConfigPath);
    EXPECT_EQ(SavedFile()["Window"]["Width"], 800);
    // The copy has to hold the text from before the save, byte for byte, or the replaced array
    // would be lost.
    EXPECT_EQ(TemporaryFolder::Read(mConfigPath + ".broken-1"), damaged);
    EXPECT_TRUE(log.Contains("Kept the config file " + mConfigPath + " as " + mConfigPath + ".broken-1")) << log.Text();
    // The next start reads the setting back; no further copy is made.
    store = Open();
    EXPECT_EQ(store->GetInteger("gLauncher.AutoPlay", 0), 1);
    store->SetInteger("gLauncher.AutoPlay", 0);
    store->Save();
    EXPECT_EQ(SavedFile()["CVars"]["gLauncher"]["AutoPlay"], 0);
    EXPECT_FALSE(fs::exists(mConfigPath + ".broken-2"));
}

TEST_F(ConsoleVariables, ColourWithUnreadableChannelsIsSkippedAndKeptInTheFile) {
    TemporaryFolder::Write(mConfigPath, R"({"CVars": {"gTint": {"R": 1, "G": "x", "B": 3, "A": 4, "Type": "RGBA"},
        "gOk": 1}})");
    LogCapture log;
    const auto store = Open();
    EXPECT_EQ(store->Get("gTint"), nullptr);
    EXPECT_TRUE(log.Contains("Skipping console variable gTint")) << log.Text();
    // gTint is absent from the table because it could not be read, not because it was cleared. The
    // save must tell these apart, or it would delete an entry the user may still repair.
    store->Save();
    EXPECT_EQ(SavedFile()["CVars"]["gTint"]["G"], "x");
    EXPECT_EQ(SavedFile()["CVars"]["gOk"], 1);
}

TEST_F(ConsoleVariables, ClearVariableRemovesAColourAndItsKeysAtTheNextSave) {
    const auto store = Open();
    store->SetColor("gTint", {1, 2, 3, 4});
    store->SetInteger("gKeep", 1);
    store->Save();
    store->ClearVariable("gTint");
    EXPECT_EQ(store->Get("gTint"), nullptr);
    EXPECT_TRUE(SavedFile()["CVars"].contains("gTint")) << "nothing is saved yet";
    // Saving the Config and not the store shows that ClearVariable had already taken the colour's
    // keys out of the configuration in memory; only the write to disk was still due.
    mConfig->Save();
    EXPECT_EQ(SavedFile(), Json::parse(R"({"CVars": {"gKeep": 1}})"));
}

// The block goes from the table and the file at once, with no Save call. The table then matches
// the file again: gOther falls back from the unsaved 6 to 5, and gOnlyRegistered, which was never
// saved, disappears.
TEST_F(ConsoleVariables, ClearBlockRemovesTheBlockAndRevertsUnsavedChanges) {
    const auto store = OpenWith(R"({"CVars": {"gControllers": {"Port1": {"Kind": 1}, "Port2": 2}, "gOther": 5}})");
    store->SetInteger("gOther", 6);
    store->SetInteger("gOnlyRegistered", 1);
    store->ClearBlock("gControllers");
    EXPECT_EQ(store->Get("gControllers.Port1.Kind"), nullptr);
    EXPECT_EQ(store->Get("gControllers.Port2"), nullptr);
    EXPECT_EQ(store->GetInteger("gOther", 0), 5);
    EXPECT_EQ(store->Get("gOnlyRegistered"), nullptr);
    EXPECT_EQ(SavedFile(), Json::parse(R"({"CVars": {"gOther": 5}})"));
}

// A variable that changes between a plain value and a colour after it was saved needs its old entry gone.
TEST_F(ConsoleVariables, ChangingBetweenPlainAndColourKeepsTheNewValue) {
    const auto store = Open();
    store->SetInteger("gTint", 5);
    store->Save();
    store->SetColor("gTint", {1, 2, 3, 4});
    store->Save();
    // Reading through a fresh store proves that the colour came from the file and not from the
    // table that set it.
    EXPECT_TRUE(Open()->GetColor("gTint", {}) == (Color_RGBA8{1, 2, 3, 4}));

    const auto again = Open();
    again->SetFloat("gTint", 0.5f);
    again->Save();
    EXPECT_EQ(Open()->GetFloat("gTint", 0.0f), 0.5f);
    // The whole file is compared, so a channel or "Type" key left over from the colour would fail
    // here.
    EXPECT_EQ(SavedFile(), Json::parse(R"({"CVars": {"gTint": 0.5}})"));
}

// A null configuration leaves a plain table in memory. Even ClearVariable, which otherwise removes
// a name from the table at once, does nothing here, so gA still reads 1 after both clears and the
// load.
TEST_F(ConsoleVariables, WithoutConfigurationNothingIsLoadedSavedOrCleared) {
    ConsoleVariable store(nullptr);
    store.SetInteger("gA", 1);
    store.Save();
    store.ClearVariable("gA");
    store.ClearBlock("gA");
    store.Load();
    EXPECT_EQ(store.GetInteger("gA", 0), 1);
    EXPECT_EQ(store.GetName(), "ConsoleVariables");
    EXPECT_TRUE(store.IsInitialized());
}

} // namespace

namespace {

// One change made inside a hold. The name becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores. The change is a plain function pointer, so its
// lambda can capture nothing and gets the store as its argument.
struct HoldCase {
    const char* name;
    void (*change)(ConsoleVariable& store);
    bool fileWritten;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class ConsoleVariableSaveHold : public ConsoleVariables, public ::testing::WithParamInterface<HoldCase> {};

} // namespace

// Inside a hold the saves asked for become one at its end, made only when a variable changed meanwhile.
TEST_P(ConsoleVariableSaveHold, SavesOnceAtTheEndOnlyAfterAChange) {
    const auto store = Open();
    store->SetInteger("gNumber", 3);
    store->SetFloat("gRatio", 0.5f);
    store->SetString("gName", "Tarvel");
    // This save settles the starting values, so no change is pending when the hold begins. With
    // the file then removed, its presence later shows that something was written.
    store->Save();
    fs::remove(mConfigPath);
    {
        // The inner block is needed because the hold writes when it is destroyed; the check of the
        // outcome has to come after its closing brace.
        ConsoleVariable::SaveHold hold(*store);
        GetParam().change(*store);
        store->Save();
        store->Save();
        EXPECT_FALSE(fs::exists(mConfigPath)) << "saved inside the hold";
    }
    // Both Save calls were made in each case, so a missing file means the hold found no change to
    // write.
    EXPECT_EQ(fs::exists(mConfigPath), GetParam().fileWritten);
}

// The expected results follow from the starting values 3, 0.5f and "Tarvel". Setting gNumber to
// 3.0f counts as a change although the number is equal, because the type differs. Clearing counts
// only when the name was there.
INSTANTIATE_TEST_SUITE_P(
    Writes, ConsoleVariableSaveHold,
    ::testing::Values(HoldCase{"SameValuesAgain",
                               [](ConsoleVariable& s) {
                                   s.SetInteger("gNumber", 3);
                                   s.SetFloat("gRatio", 0.5f);
                                   s.SetString("gName", "Tarvel");
                               },
                               false},
                      HoldCase{"ClearingAnAbsentName", [](ConsoleVariable& s) { s.ClearVariable("gAbsent"); }, false},
                      HoldCase{"NewValue", [](ConsoleVariable& s) { s.SetInteger("gNumber", 4); }, true},
                      HoldCase{"OtherType", [](ConsoleVariable& s) { s.SetFloat("gNumber", 3.0f); }, true},
                      HoldCase{"NewText", [](ConsoleVariable& s) { s.SetString("gName", "Vorplin"); }, true},
                      HoldCase{"NewName", [](ConsoleVariable& s) { s.SetInteger("gOther", 3); }, true},
                      HoldCase{"Removal", [](ConsoleVariable& s) { s.ClearVariable("gRatio"); }, true}),
    [](const auto& p) { return std::string(p.param.name); });

// A hold binds only the thread that made it. The hold is still alive at the check, so the file can
// only come from the other thread's save, which join has waited for.
TEST_F(ConsoleVariables, SaveOnAnotherThreadIsNotHeld) {
    const auto store = Open();
    store->SetInteger("gNumber", 3);
    fs::remove(mConfigPath);
    ConsoleVariable::SaveHold hold(*store);
    std::thread([&] { store->Save(); }).join();
    EXPECT_TRUE(fs::exists(mConfigPath));
}
