/*
 * Checks how Lumo::Config turns a JSON settings file into typed values and back. The fixture tests
 * write JSON text into a temporary folder, open a Config on it, change it through dotted keys, and
 * then compare what the getters return with what the file holds. Setters, Erase and Copy change
 * only memory until Save, while SetBlock and EraseBlock write the file themselves. Reload goes
 * back to the file. Further tests use the path "None", which has no file behind it, and the last
 * one runs version updaters against a stored version.
 */
#include "lumo/config/Config.h"
#include "lumo/config/ConfigVersionUpdater.h"

#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
using Json = nlohmann::json;
using Fakes::TemporaryFolder;
using Lumo::Config;

class ConfigReads : public ::testing::Test {
protected:
    // The text has to be on disk before the Config is built, because the constructor reads it. A
    // second call in one test overwrites the same file, but a Config opened earlier keeps its own
    // values until it is reloaded.
    std::shared_ptr<Config> OpenWith(const std::string& text) {
        TemporaryFolder::Write(mPath, text);
        return std::make_shared<Config>(mPath, nullptr);
    }

    TemporaryFolder mDir;
    // Initialised from mDir, so mDir must stay declared above it.
    std::string mPath = mDir.File("quenlow.cfg.json");
};

TEST(ConfigKeys, FormatNestedKeyMakesOnePointerStepPerDottedPart) {
    // Dots are turned into slashes one for one, so the two dots of "A..B" keep an empty part
    // between them instead of collapsing into "/A/B".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"A.B.C", "/A/B/C"}, {"A", "/A"}, {"", "/"}, {"A..B", "/A//B"}, {"CVars.gPort.Mode", "/CVars/gPort/Mode"},
    };
    for (const auto& [key, pointer] : cases) {
        EXPECT_EQ(Config::FormatNestedKey(key), pointer) << key;
    }
}

TEST_F(ConfigReads, TypedReadsGiveTheValueOnlyForTheirOwnType) {
    const auto config = OpenWith(R"({"Int": 5, "Neg": -3, "Big": 4294967301, "Float": 2.5, "Whole": 3.0,
        "Bool": true, "Text": "hi", "Empty": "", "Block": {"Leaf": 1}, "Null": null, "List": [1, 2]})");

    // The defaults 7 and 9 appear nowhere in the file, so getting one back proves the stored value
    // was refused. "Big" is 2^32 + 5: cut to 32 bits it would read as 5.
    EXPECT_EQ(config->GetInt("Int", 7), 5);
    EXPECT_EQ(config->GetInt("Neg", 7), -3);
    EXPECT_EQ(config->GetInt("Big", 7), 7) << "past 32 bits";
    for (const char* key : {"Float", "Whole", "Bool", "Text", "Block", "Null", "Missing"}) {
        EXPECT_EQ(config->GetInt(key, 7), 7) << key;
    }

    // The JSON parser marks a literal without a minus sign as unsigned and one with it as signed;
    // GetInt accepts both kinds when the value fits.
    EXPECT_EQ(config->GetUInt("Int", 9), 5u) << "a non-negative literal reads back unsigned";
    EXPECT_EQ(config->GetUInt("Big", 9), 9u);
    EXPECT_EQ(config->GetUInt("Neg", 9), 9u);
    EXPECT_EQ(config->GetUInt("Float", 9), 9u);

    EXPECT_FLOAT_EQ(config->GetFloat("Float", 0.0f), 2.5f);
    EXPECT_FLOAT_EQ(config->GetFloat("Whole", 0.0f), 3.0f);
    EXPECT_FLOAT_EQ(config->GetFloat("Int", 0.5f), 0.5f) << "an integer is not a float";

    EXPECT_TRUE(config->GetBool("Bool", false));
    EXPECT_FALSE(config->GetBool("Int", false)) << "numbers are not booleans";

    EXPECT_EQ(config->GetString("Text", "d"), "hi");
    EXPECT_EQ(config->GetString("Empty", "d"), "d");
    EXPECT_EQ(config->GetString("Int", "d"), "d");

    EXPECT_TRUE(config->Contains("Block"));
    // A stored null counts as absent, while a block counts as present although no typed getter can
    // return it.
    EXPECT_FALSE(config->Contains("Null"));
    EXPECT_EQ(config->Nested("Block.Leaf"), Json(1));
}

// Window.Width 2147483648 read back as -2147483648: a number outside the type was cut to its low 32 bits.
TEST_F(ConfigReads, ANumberOutsideItsTypeIsRefusedLikeAnyBadValue) {
    struct Case {
        const char* number;
        int32_t asInt;
        uint32_t asUInt;
    };
    // The pairs sit on either side of each limit. 2147483648 is one past INT32_MAX, so GetInt
    // gives its default 7 while GetUInt still returns the number. The last row holds the 64-bit
    // extremes: cut to 32 bits they would read as 0 and as all ones, both of which look like real
    // settings.
    const Case cases[] = {
        {"2147483647", INT32_MAX, 2147483647u}, {"2147483648", 7, 2147483648u},
        {"-2147483648", INT32_MIN, 9u},         {"-2147483649", 7, 9u},
        {"4294967295", 7, UINT32_MAX},          {"4294967296", 7, 9u},
        {"-9223372036854775808", 7, 9u},        {"18446744073709551615", 7, 9u},
    };
    for (const Case& c : cases) {
        const auto config = OpenWith(std::string(R"({"Window": {"Width": )") + c.number + "}}");
        EXPECT_EQ(config->GetInt("Window.Width", 7), c.asInt) << c.number;
        EXPECT_EQ(config->GetUInt("Window.Width", 9), c.asUInt) << c.number;
    }
}

TEST_F(ConfigReads, SignedValuesReadAsUnsignedOnlyAfterTheFileIsReadBack) {
    const auto config = OpenWith("{}");
    // SetInt stores a signed number, and GetUInt refuses that kind even for 5. Saving writes plain
    // "5", which Reload parses as unsigned, so the same call then succeeds. The -3 stays signed
    // and is refused both times.
    config->SetInt("v", 5);
    config->SetInt("n", -3);
    EXPECT_EQ(config->GetUInt("v", 9), 9u);
    EXPECT_EQ(config->GetUInt("n", 9), 9u);
    EXPECT_EQ(config->GetInt("v", 9), 5);

    config->Save();
    config->Reload();
    EXPECT_EQ(config->GetUInt("v", 9), 5u);
    EXPECT_EQ(config->GetUInt("n", 9), 9u);
    EXPECT_EQ(config->GetInt("n", 9), -3);
}

TEST_F(ConfigReads, FloatsAreStoredWidenedAndReadBackExactly) {
    const auto config = OpenWith("{}");
    config->SetFloat("a.b", 0.1f);
    config->Save();
    // These are the digits of 0.1f widened to double. Narrowing that double gives the same float
    // again, which is why the check after Reload can use exact equality.
    EXPECT_NE(TemporaryFolder::Read(mPath).find("\"b\": 0.10000000149011612"), std::string::npos);
    config->Reload();
    EXPECT_EQ(config->GetFloat("a.b", 0.0f), 0.1f);

    // A whole number typed without a decimal point is parsed as an integer, so GetFloat falls back
    // to 0.25.
    const auto handWritten = OpenWith(R"({"a": {"b": 1}})");
    EXPECT_EQ(handWritten->GetFloat("a.b", 0.25f), 0.25f);
}

// A dotted lookup skips parts it cannot find and goes on from where it stands.
TEST_F(ConfigReads, LookupSkipsMissingMiddleParts) {
    const auto config = OpenWith(R"({"A": {"B": 1, "*": {"C": 4}}, "T": 8})");
    struct Case {
        const char* key;
        Json expected;
    };
    // Null is expected where no part of the key was found, as for "C". Once a part has been found,
    // the result is the node where the lookup stands at the end.
    const Case cases[] = {
        {"A.B", 1},
        {"A.X.B", 1},                                       // X is skipped, B found one level up
        {"A.X", Json::parse(R"({"B": 1, "*": {"C": 4}})")}, // nothing found: the block A itself
        {"A.*.C", 4},
        {"A.*.B", Json::parse(R"({"C": 4})")}, // B is not in the "*" block: skipped
        {"Q.*.C", nullptr},                    // "*" always descends, into nothing here
        {"Q.T", 8},                            // Q skipped, T found at the top
        {"C", nullptr},
        {"T.X", 8}, // a plain value has no members: X is skipped
    };
    for (const Case& c : cases) {
        EXPECT_EQ(config->Nested(c.key), c.expected) << c.key;
    }
    // Contains follows the same skipping lookup, so it is true for a member X that does not exist:
    // the lookup ends on block A. GetInt then returns its default because a block is not an
    // integer.
    EXPECT_TRUE(config->Contains("A.X"));
    EXPECT_EQ(config->GetInt("A.X", 7), 7);
    EXPECT_FALSE(config->Contains("C"));
}

TEST_F(ConfigReads, ReadsSeeEveryKindOfChangeAtOnce) {
    // Each change is followed directly by a read, so a tree left over from the read before would
    // show the previous value.
    const auto config = OpenWith(R"({"A": {"B": 1}})");
    EXPECT_EQ(config->GetInt("A.B", 0), 1);
    config->SetInt("A.B", 2);
    EXPECT_EQ(config->GetInt("A.B", 0), 2);
    config->Erase("A.B");
    EXPECT_EQ(config->GetInt("A.B", 0), 0);
    config->SetBlock("A", Json::parse(R"({"B": 3})"));
    EXPECT_EQ(config->GetInt("A.B", 0), 3);
    config->Copy("A.B", "C");
    EXPECT_EQ(config->GetInt("C", 0), 3);
    config->EraseBlock("A");
    EXPECT_FALSE(config->Contains("A"));
    config->SetInt("C", 9);
    // This write has to come after EraseBlock, which saves and would overwrite it.
    TemporaryFolder::Write(mPath, R"({"C": 5})");
    config->Reload();
    EXPECT_EQ(config->GetInt("C", 0), 5) << "Reload drops unsaved changes";
}

TEST_F(ConfigReads, EraseRemovesOnlyLeavesWhileEraseBlockRemovesBlocksAndSaves) {
    const auto config = OpenWith(R"({"A": {"B": 1, "C": {"D": 2}}})");
    // A is a block, so Erase leaves it and its members alone.
    config->Erase("A");
    EXPECT_EQ(config->GetInt("A.B", 0), 1);
    config->Erase("A.B");
    EXPECT_EQ(config->GetInt("A.B", 0), 0);

    // X does not exist, so nothing is removed, but the file is still written. That save also
    // carries the earlier Erase of A.B to disk, which is why B is gone from the expected text.
    config->EraseBlock("X.C");
    EXPECT_EQ(config->GetInt("A.C.D", 0), 2) << "every part must exist in sequence";
    EXPECT_EQ(Json::parse(TemporaryFolder::Read(mPath)), Json::parse(R"({"A": {"C": {"D": 2}}})"))
        << "saved all the same";
    config->EraseBlock("A.C");
    EXPECT_EQ(Json::parse(TemporaryFolder::Read(mPath)), Json::parse(R"({"A": null})"))
        << "an emptied block becomes null";
}

TEST_F(ConfigReads, SetBlockPutsOnlyBelowExistingBlocksAndSaves) {
    const auto config = OpenWith(R"({"A": {"B": 1}})");
    // SetBlock does not create missing parents: without a block X, the value for X.Y is dropped.
    // "T" further down needs no parent, and its value may be a plain number.
    config->SetBlock("X.Y", Json::parse(R"({"Z": 1})"));
    EXPECT_FALSE(config->Contains("X"));
    EXPECT_EQ(Json::parse(TemporaryFolder::Read(mPath)), Json::parse(R"({"A": {"B": 1}})")) << "saved all the same";

    config->SetBlock("A.C", Json::parse(R"({"D": [1, 2], "E": "e"})"));
    EXPECT_EQ(config->GetString("A.C.E", ""), "e");
    config->SetBlock("T", 5);
    EXPECT_EQ(Json::parse(TemporaryFolder::Read(mPath)),
              Json::parse(R"({"A": {"B": 1, "C": {"D": [1, 2], "E": "e"}}, "T": 5})"));
}

TEST_F(ConfigReads, CopyDuplicatesLeavesOnlyAndDoesNotSave) {
    const auto config = OpenWith(R"({"A": {"B": 1}})");
    config->Copy("A.B", "Z");
    // A is a block, so nothing is copied and Y stays absent.
    config->Copy("A", "Y");
    EXPECT_EQ(config->GetInt("Z", 0), 1);
    EXPECT_FALSE(config->Contains("Y"));
    EXPECT_EQ(Json::parse(TemporaryFolder::Read(mPath)), Json::parse(R"({"A": {"B": 1}})"));
}

TEST_F(ConfigReads, GetNestedJsonShowsTheLastReadOrSave) {
    const auto config = OpenWith(R"({"A": 1})");
    // The new value is visible to the getters at once, but GetNestedJson keeps its earlier tree
    // until Save rebuilds it.
    config->SetInt("B", 2);
    EXPECT_EQ(config->GetNestedJson(), Json::parse(R"({"A": 1})"));
    config->Save();
    EXPECT_EQ(config->GetNestedJson(), Json::parse(R"({"A": 1, "B": 2})"));
}

// Reads between writes work on a tree kept up to date leaf by leaf; it must equal one built afresh.
TEST(ConfigCache, ReadsBetweenWritesSeeTheSameTreeAsAFreshBuild) {
    Config interleaved("None", nullptr);
    Config batched("None", nullptr);
    // The keys clash on purpose. The value at the shorter key wins whatever the order of writes: A
    // ends as 9 and leaves out A.B and A.C, and X.Y = 5 leaves out the earlier X.Y.Z.
    const std::vector<std::pair<std::string, int>> writes = {
        {"A.B", 1}, {"A", 2}, {"A.C", 3}, {"X.Y.Z", 4}, {"X.Y", 5}, {"X.W", 6}, {"", 7}, {"P..Q", 8}, {"A", 9},
    };
    for (const auto& [key, value] : writes) {
        interleaved.SetInt(key, value);
        (void)interleaved.GetInt(key, 0);
        batched.SetInt(key, value);
    }
    interleaved.Save();
    batched.Save();
    EXPECT_EQ(interleaved.GetNestedJson(), batched.GetNestedJson());
    EXPECT_EQ(interleaved.GetNestedJson(),
              Json::parse(R"({"": 7, "A": 9, "P": {"": {"Q": 8}}, "X": {"W": 6, "Y": 5}})"));
}

TEST_F(ConfigReads, HandWrittenArraysAndOddNamesSurviveASave) {
    // Twelve elements take the indexes past 9, where sorting them as text would put 10 before 2
    // and change the order. "/" and "~" have special meaning in JSON pointers, so names holding
    // them must be escaped on the way in and restored on the way out.
    const std::string text = R"({"L": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, {"x": 11}], "S": {"a/b": 1, "t~": 2, "": 3},
        "E": {}, "N": null})";
    const auto config = OpenWith(text);
    EXPECT_EQ(config->Nested("L").size(), 12u);
    EXPECT_EQ(config->GetInt("S.t~", 0), 2);
    config->Save();
    Json expected = Json::parse(text);
    expected["E"] = nullptr; // an empty block is kept as a null leaf
    EXPECT_EQ(Json::parse(TemporaryFolder::Read(mPath)), expected);
}

// A key that needs a block where another key holds a value cannot be stored; it must not cost the others.
TEST_F(ConfigReads, KeyThatCannotBeStoredIsDroppedAloneOnSave) {
    const auto config = OpenWith("{}");
    config->SetInt("A", 1);
    config->SetInt("A.B", 2);
    config->SetInt("Other", 3);
    // Reads must also work while the clash between A and A.B is still in memory, before any save
    // has dropped A.B.
    EXPECT_EQ(config->GetInt("Other", 0), 3);
    EXPECT_NO_THROW(config->Save());
    EXPECT_EQ(Json::parse(TemporaryFolder::Read(mPath)), Json::parse(R"({"A": 1, "Other": 3})"));
}

TEST(ConfigNoFile, PathNoneReadsAndWritesNothing) {
    TemporaryFolder dir;
    const auto previous = std::filesystem::current_path();
    // "None" taken as a relative path would create a file in the current folder, so the test moves
    // into an empty one where such a file would show.
    std::filesystem::current_path(dir.Path());
    {
        // The inner scope destroys the Config before the folder is checked, so a write made on
        // destruction would be noticed too.
        Config config("None", nullptr);
        config.SetInt("A.B", 1);
        config.Save();
        EXPECT_FALSE(config.TrySave());
        EXPECT_EQ(config.GetNestedJson(), Json::parse(R"({"A": {"B": 1}})")) << "the nested form is still rebuilt";
        config.Reload();
        EXPECT_EQ(config.GetInt("A.B", 0), 0);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    // The current folder belongs to the whole process, so later tests depend on it being put back.
    std::filesystem::current_path(previous);
}

// Leaves two traces of each run: its version in the log, which shows the order, and a key of its
// own in the configuration, which shows that the change was saved. The log is held by reference
// and must outlive the updater.
class RecordingUpdater : public Lumo::ConfigVersionUpdater {
public:
    RecordingUpdater(uint32_t version, std::vector<uint32_t>& log) : ConfigVersionUpdater(version), mLog(log) {}
    void Update(Config* config) override {
        mLog.push_back(mVersion);
        config->SetInt("Updated" + std::to_string(mVersion), 1);
    }

private:
    std::vector<uint32_t>& mLog;
};

TEST_F(ConfigReads, VersionUpdatesRunInOrderFromTheStoredVersionAndSaveOnce) {
    std::vector<uint32_t> ran;
    {
        const auto config = OpenWith("{}");
        // Version 3 is registered before 2 to show that the run order follows the version, not the
        // registration. A second updater for version 3 is refused, and so is null.
        EXPECT_TRUE(config->RegisterVersionUpdater(std::make_shared<RecordingUpdater>(3, ran)));
        EXPECT_TRUE(config->RegisterVersionUpdater(std::make_shared<RecordingUpdater>(2, ran)));
        EXPECT_FALSE(config->RegisterVersionUpdater(std::make_shared<RecordingUpdater>(3, ran)));
        EXPECT_FALSE(config->RegisterVersionUpdater(nullptr));
        config->RunVersionUpdates();
        EXPECT_EQ(ran, (std::vector<uint32_t>{2, 3}));
        EXPECT_EQ(Json::parse(TemporaryFolder::Read(mPath)),
                  Json::parse(R"({"ConfigVersion": 3, "Updated2": 1, "Updated3": 1})"));
    }
    ran.clear();
    // With version 2 stored, updater 2 is skipped and only 3 runs, after which the stored version
    // becomes 3.
    const auto config = OpenWith(R"({"ConfigVersion": 2})");
    config->RegisterVersionUpdater(std::make_shared<RecordingUpdater>(2, ran));
    config->RegisterVersionUpdater(std::make_shared<RecordingUpdater>(3, ran));
    config->RunVersionUpdates();
    EXPECT_EQ(ran, (std::vector<uint32_t>{3}));
    EXPECT_EQ(config->GetUInt("ConfigVersion", 0), 3u);
}

} // namespace
