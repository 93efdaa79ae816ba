/*
 * Exercises the console variable functions of the bridge without a store, with a store backed by a
 * config file, and while other threads read. The functions reach one process-wide store that
 * CVarSetConsoleVariable replaces, so the fixture clears it before and after each test. Without a
 * store, getters hand back the caller's default and the other calls have no effect. With one,
 * values live in memory and reach the file on saving, in a temporary folder that belongs to the
 * test.
 */
#include "liblumo/bridge/consolevariablebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"

#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {
using Json = nlohmann::json;
using Fakes::TemporaryFolder;
using Lumo::Config;
using Lumo::ConsoleVariable;

class ConsoleVariableBridge : public ::testing::Test {
protected:
    void SetUp() override { CVarSetConsoleVariable(nullptr); }
    void TearDown() override { CVarSetConsoleVariable(nullptr); }

    // Builds a new config and store on the test's path and registers the store. The bridge shares
    // ownership with the returned pointer, so a caller may ignore the result.
    std::shared_ptr<ConsoleVariable> Register() {
        mConfig = std::make_shared<Config>(mPath, nullptr);
        auto store = std::make_shared<ConsoleVariable>(mConfig);
        CVarSetConsoleVariable(store);
        return store;
    }

    // Must be declared before mHome and mPath, whose initialisers ask it for paths. It is also
    // destroyed after them.
    TemporaryFolder mDir;
    Fakes::ScopedEnv mHome{"LUMO_HOME", mDir.Path()};
    std::string mPath = mDir.File("quenlow.cfg.json");
    std::shared_ptr<Config> mConfig;
};

TEST_F(ConsoleVariableBridge, WithoutAStoreReadsGiveDefaultsAndTheRestDoesNothing) {
    const char* fallback = "x";
    EXPECT_EQ(CVarGetInteger("gAny", 5), 5);
    EXPECT_EQ(CVarGetFloat("gAny", 1.5f), 1.5f);
    // Compares pointers, not text: the caller gets back the very default it passed in.
    EXPECT_EQ(CVarGetString("gAny", fallback), fallback);
    EXPECT_EQ(CVarGetColor("gAny", {1, 2, 3, 4}).a, 4);
    EXPECT_EQ(CVarGetColor24("gAny", {1, 2, 3}).b, 3);
    EXPECT_EQ(CVarGet("gAny"), nullptr);
    EXPECT_EQ(CVarGetConsoleVariable(), nullptr);

    // None of these calls may fail or leave anything behind; the read after them still gives 5 and
    // no file has appeared.
    CVarSetInteger("gAny", 9);
    CVarRegisterInteger("gAny", 9);
    CVarSetString("gAny", "y");
    CVarCopy("gAny", "gOther");
    CVarClear("gAny");
    CVarClearBlock("gAny");
    CVarLoad();
    CVarSave();
    EXPECT_EQ(CVarGetInteger("gAny", 5), 5);
    EXPECT_FALSE(std::filesystem::exists(mPath));
}

TEST_F(ConsoleVariableBridge, EveryFunctionReachesTheRegisteredStore) {
    const auto store = Register();
    EXPECT_EQ(CVarGetConsoleVariable(), store);

    CVarSetInteger("gA", 3);
    EXPECT_EQ(CVarGetInteger("gA", 0), 3);
    EXPECT_EQ(CVarGetFloat("gA", 1.5f), 1.5f) << "type mismatch gives the default";
    EXPECT_EQ(CVarGet("gA"), store->Get("gA"));

    CVarSetFloat("gF", 0.25f);
    CVarSetString("gS", "text");
    CVarSetColor("gC", {1, 2, 3, 4});
    CVarSetColor24("gC24", {5, 6, 7});
    EXPECT_EQ(CVarGetFloat("gF", 0.0f), 0.25f);
    EXPECT_STREQ(CVarGetString("gS", ""), "text");
    EXPECT_EQ(CVarGetColor("gC", {}).g, 2);
    EXPECT_EQ(CVarGetColor24("gC24", {}).r, 5);
    // A colour stored without alpha reads as fully opaque through the four-channel getter.
    EXPECT_EQ(CVarGetColor("gC24", {}).a, 255);

    // Registering sets a default only where no value exists yet: gA keeps its 3 instead of taking
    // 100, while the new names below take theirs.
    CVarRegisterInteger("gA", 100);
    CVarRegisterFloat("gRF", 2.0f);
    CVarRegisterString("gRS", "default");
    CVarRegisterColor("gRC", {9, 9, 9, 9});
    CVarRegisterColor24("gRC24", {8, 8, 8});
    EXPECT_EQ(CVarGetInteger("gA", 0), 3);
    EXPECT_EQ(CVarGetFloat("gRF", 0.0f), 2.0f);
    EXPECT_STREQ(CVarGetString("gRS", ""), "default");
    EXPECT_EQ(CVarGetColor("gRC", {}).r, 9);
    EXPECT_EQ(CVarGetColor24("gRC24", {}).g, 8);

    CVarCopy("gS", "gS2");
    EXPECT_STREQ(CVarGetString("gS2", ""), "text");
    CVarClear("gS2");
    EXPECT_EQ(CVarGet("gS2"), nullptr);

    EXPECT_FALSE(std::filesystem::exists(mPath)) << "only CVarSave writes";
    CVarSave();
    EXPECT_EQ(Json::parse(TemporaryFolder::Read(mPath))["CVars"]["gA"], 3);

    // The file still holds 3 from the save above, so loading must replace the 4 that exists only
    // in memory.
    CVarSetInteger("gA", 4);
    CVarLoad();
    EXPECT_EQ(CVarGetInteger("gA", 0), 3) << "loading drops unsaved changes";

    CVarSetInteger("gControllers.Port1", 1);
    CVarSave();
    // The block covers the names below the prefix, here gControllers.Port1. The entry saved just
    // before is gone from the file as well, with no CVarSave in between.
    CVarClearBlock("gControllers");
    EXPECT_EQ(CVarGet("gControllers.Port1"), nullptr);
    EXPECT_FALSE(Json::parse(TemporaryFolder::Read(mPath))["CVars"].contains("gControllers"));
}

TEST_F(ConsoleVariableBridge, RegisteringAnEmptyStoreReturnsToDefaults) {
    Register();
    CVarSetInteger("gA", 3);
    CVarSetConsoleVariable(nullptr);
    // The 3 belonged to the store that was dropped, so the caller's default of 0 comes back.
    EXPECT_EQ(CVarGetInteger("gA", 0), 0);
}

// A text handed out stays readable; a new value comes with a new pointer.
TEST_F(ConsoleVariableBridge, StringPointersChangeWithTheValueButStayReadable) {
    Register();
    // Both texts are too long for a string's inline buffer in the common standard libraries, so
    // their characters sit in heap memory, where a pointer to released storage would matter.
    CVarSetString("gName", "first value, long enough for the heap");
    const char* first = CVarGetString("gName", "");
    CVarSetString("gName", "second value, long enough for the heap");
    const char* second = CVarGetString("gName", "");
    EXPECT_NE(first, second);
    EXPECT_STREQ(first, "first value, long enough for the heap");
    EXPECT_STREQ(second, "second value, long enough for the heap");
    CVarClear("gName");
    // Even clearing the variable must not end the life of a text already handed out.
    EXPECT_STREQ(second, "second value, long enough for the heap");
}

TEST_F(ConsoleVariableBridge, StringGetterIsSafeAgainstAConcurrentSetterAndStoreSwap) {
    const auto store = Register();
    std::vector<std::string> values;
    for (int i = 0; i < 6; i++) {
        // Each value has its own length and letter, such as 42 times 'c' for i = 2. A text mixed
        // from two values would therefore match none of them.
        values.push_back(std::string(40 + i, static_cast<char>('a' + i)));
    }
    CVarSetString("gText", values[0].c_str());

    {
        // Declared first in this block, so it is destroyed last and still covers the joining of
        // the readers.
        Fakes::Watchdog watchdog("bridge string getter against a setter");
        std::atomic<bool> stop{false};
        std::vector<std::thread> readers;
        for (int r = 0; r < 3; r++) {
            readers.emplace_back([&] {
                while (!stop.load()) {
                    const char* text = CVarGetString("gText", "none");
                    // Yields between getting the pointer and copying the text, giving the setter a
                    // chance to replace the value while the pointer is in use.
                    std::this_thread::yield();
                    const std::string copy = text;
                    // "none" is a valid result too: it is the reader's default while the variable
                    // is cleared.
                    const bool known = copy == "none" || std::find(values.begin(), values.end(), copy) != values.end();
                    EXPECT_TRUE(known) << copy;
                }
            });
        }
        const auto other = std::make_shared<ConsoleVariable>(nullptr);
        // The other store holds the value the loop never writes, so a read during a swap still
        // finds a known text.
        other->SetString("gText", values[5].c_str());
        for (int i = 0; i < 3000; i++) {
            // Cycles through the first five values. Every hundredth round clears the variable
            // right after setting it, and every five hundredth, starting with round 0, swaps the
            // stores, six times in all.
            CVarSetString("gText", values[i % 5].c_str());
            if (i % 100 == 0) {
                CVarClear("gText");
            }
            if (i % 500 == 0) {
                CVarSetConsoleVariable(other);
                CVarSetConsoleVariable(store);
            }
        }
        // Has to come before the joins, because the readers loop until they see it.
        stop.store(true);
        for (auto& reader : readers) {
            reader.join();
        }
    }
}

} // namespace
