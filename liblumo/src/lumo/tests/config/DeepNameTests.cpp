/*
 * Checks that a name nested too deeply for the configuration reader is refused on its way in, so
 * that a saved file can be read again. The fixture gives a test its own folder, and a call of Open
 * stands for a new program start on the same file. The tests put names in, save, then reread the
 * file through BoundedJson and through a fresh store. One parameterised test sends the same names
 * through three entry paths, and the last test checks the limit on Config itself. An ordinary
 * short key is stored beside the deep ones to show that a refusal leaves the rest working.
 */
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/utils/BoundedJson.h"

#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {
using Fakes::LogCapture;
using Fakes::TemporaryFolder;
using Json = nlohmann::json;

// A console-variable name of `parts` parts joined by `separator`.
std::string NameOf(size_t parts, char separator = '.') {
    // The result holds parts - 1 separators: NameOf(3) is "g.a.a" and NameOf(3, '/') is "g/a/a".
    // Both 0 and 1 give plain "g".
    std::string name = "g";
    for (size_t i = 1; i < parts; i++) {
        name += separator;
        name += 'a';
    }
    return name;
}

// The name's dots (and the slashes inside its parts) become nesting levels of the file: a name of 300 parts was
// accepted and saved 300 levels deep, and the next start refused the file it had written.
class DeepNames : public ::testing::Test {
protected:
    std::shared_ptr<Lumo::ConsoleVariable> Open() {
        // A new Config is built on the path at each call, so what a second Open returns has come
        // through the file and not from the earlier object's memory.
        mConfig = std::make_shared<Lumo::Config>(mConfigPath, nullptr);
        return std::make_shared<Lumo::ConsoleVariable>(mConfig);
    }

    // What the next start does first: the file must be readable.
    Json Reread() const { return Lumo::BoundedJson::Parse(TemporaryFolder::Read(mConfigPath)); }

    // mHome and mConfigPath are initialised from mDir, so it must stay declared before them; it is
    // also destroyed after them.
    TemporaryFolder mDir;
    Fakes::ScopedEnv mHome{"LUMO_HOME", mDir.Path()};
    std::string mConfigPath = mDir.File("quenlow.cfg.json");
    std::shared_ptr<Lumo::Config> mConfig;
};

// The deepest name kept is a colour's (its block adds a level below the name), under "CVars".
constexpr size_t kDeepestParts = Lumo::Config::kMaxKeyLevels - 2;

TEST_F(DeepNames, TheDeepestNameKeptRoundTripsAsAColour) {
    // With a limit of 256 levels this is 254 parts: "CVars" is level 1, the name takes levels 2 to
    // 255 and the colour's block is level 256.
    const std::string deepest = NameOf(kDeepestParts);
    {
        const auto store = Open();
        store->SetColor(deepest.c_str(), Color_RGBA8{1, 2, 3, 4});
        store->SetInteger("gVol", 5);
        store->Save();
    }
    ASSERT_NO_THROW(Reread());
    const auto again = Open();
    const Color_RGBA8 colour = again->GetColor(deepest.c_str(), {});
    // The weights give each channel its own decimal digit, 1 + 20 + 300 + 4000 = 4321, so a lost
    // or swapped channel changes the sum.
    EXPECT_EQ(colour.r + colour.g * 10 + colour.b * 100 + colour.a * 1000, 4321);
    EXPECT_EQ(again->GetInteger("gVol", 0), 5);
}

// How a name reaches the variables: from the configuration file, from code, from the legacy file.
struct Source {
    const char* name;
    void (*put)(const TemporaryFolder& dir, Lumo::ConsoleVariable& store, const std::vector<std::string>& names);
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the struct's
// raw bytes.
void PrintTo(const Source& source, std::ostream* os) {
    *os << source.name;
}

class DeepNameFrom : public DeepNames, public ::testing::WithParamInterface<Source> {};

TEST_P(DeepNameFrom, IsRefusedWithOneLineAndTheSavedFileStaysReadable) {
    for (const char separator : {'.', '/'}) {
        // One name is a single part over the limit for a variable, the other far over it.
        const std::vector<std::string> names = {NameOf(kDeepestParts + 1, separator), NameOf(300, separator)};
        // The previous separator's file would otherwise be loaded by Open and could supply gVol by
        // itself.
        std::filesystem::remove(mConfigPath);
        LogCapture log;
        {
            const auto store = Open();
            GetParam().put(mDir, *store, names);
            store->SetInteger("gVol", 5);
            store->Save();
            for (const std::string& name : names) {
                EXPECT_EQ(store->Get(name.c_str()), nullptr) << separator;
            }
        }
        // The count is per refused name, not per attempt: "Set" offers both names twice and still
        // has to log two lines.
        EXPECT_EQ(log.Count("name parts, more than the"), 2u) << separator << "\n" << log.Text();
        ASSERT_NO_THROW(Reread()) << separator;
        EXPECT_EQ(Open()->GetInteger("gVol", 0), 5) << separator;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DeepNameFrom,
    ::testing::Values(
        Source{"Loaded",
               [](const TemporaryFolder& dir, Lumo::ConsoleVariable& store, const std::vector<std::string>& names) {
                   // The whole name is one flat JSON key here, so this file is shallow; the depth
                   // lies in the separators inside the key.
                   Json file;
                   for (const std::string& name : names) {
                       file["CVars"][name] = 1;
                   }
                   // Open has already run when this file is written, so Load is needed to bring
                   // the names in.
                   TemporaryFolder::Write(dir.File("quenlow.cfg.json"), file.dump());
                   store.Load();
               }},
        Source{"Set",
               [](const TemporaryFolder&, Lumo::ConsoleVariable& store, const std::vector<std::string>& names) {
                   for (const std::string& name : names) {
                       store.SetInteger(name.c_str(), 1);
                       store.SetInteger(name.c_str(), 2);
                   }
               }},
        Source{"Legacy",
               [](const TemporaryFolder& dir, Lumo::ConsoleVariable& store, const std::vector<std::string>& names) {
                   std::string lines;
                   for (const std::string& name : names) {
                       lines += name + " = 1\n";
                   }
                   TemporaryFolder::Write(dir.File("cvars.cfg"), lines);
                   store.Load();
               }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DeepConfigKeys, AKeyDeeperThanTheReaderTakesIsNotStored) {
    TemporaryFolder dir;
    const std::string path = dir.File("quenlow.cfg.json");
    Lumo::Config config(path, nullptr);
    LogCapture log;
    // No "CVars" level is added on this path, so the limit applies to the key alone: 257 parts are
    // refused, 256 are kept.
    config.SetInt(NameOf(Lumo::Config::kMaxKeyLevels + 1), 1);
    config.SetInt(NameOf(Lumo::Config::kMaxKeyLevels, '/'), 2);
    config.SetInt("Window.Width", 640);
    ASSERT_TRUE(config.TrySave());
    const Json saved = Lumo::BoundedJson::Parse(TemporaryFolder::Read(path));
    EXPECT_EQ(saved["Window"]["Width"], 640);
    // The key was set with slashes and is read with dots, so both spellings must lead to the same
    // entry.
    EXPECT_EQ(config.GetInt(NameOf(Lumo::Config::kMaxKeyLevels, '.'), 0), 2) << "the deepest key is kept";
    EXPECT_EQ(log.Count("more than the 256 a config file may hold"), 1u) << log.Text();
}

} // namespace
