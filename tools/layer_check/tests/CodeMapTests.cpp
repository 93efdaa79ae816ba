/*
 * Tests the code map check against a small tree and README held in memory. One test passes the
 * matching pair; the parameterized cases change the README or add files and expect exactly one
 * error with its full text. Both go through MapErrors, which supplies the path lookup that the
 * tool takes from the disk.
 */
#include "../CodeMap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

using LayerCheck::SourceFile;

// A small tree and a README whose code map names every folder of it.
const std::vector<SourceFile> kMapTree = {
    {"src/port/cvar_keys.h", ""},
    {"src/port/os/clock.cpp", ""},
    {"src/port/os/sdk/os_pi.h", ""},
    {"game/src/battle/demo_state.h", ""},
    {"game/src/battle/anim/particles.cpp", ""},
    {"game/src/battle/anim/pools/deep/pool.cpp", ""},
    {"liblumo/src/lumo/core/Part.h", ""},
    {"liblumo/src/rastra/bridge/GraphicsBridge.cpp", ""},
    {"program/save_editor/editor.cpp", ""},
    {"program/save_editor/tests/EditorTests.cpp", ""},
    {"tools/switch_check/main.cpp", ""},
    {"fuzz/cart_art/CartArtFuzz.cpp", ""},
    {"fuzz/asan_options.cpp", ""},
};

const char* const kMapReadme =
    "# Quenlow\n\n`fuzz/shardel` before the map is not read.\n\n"
    "## How the code is laid out\n\n"
    "The framework, `liblumo/src/` (`lumo/...`, `rastra/...`): `lumo/core`, `rastra/bridge`.\n"
    "The port, `src/port/` (`port/...`): `os` with `os/sdk`.\n"
    "The game, `game/src/` (`game/...`): `battle`, with `battle/anim` and `battle/demo_state.h`.\n"
    "The program: `program/save_editor` with its\n`tests` in `program/save_editor/tests`.\n"
    "Tools: `tools/switch_check`. Fuzz targets: `fuzz/cart_art`, one per `fuzz/<area>/`.\n\n"
    "### Names used in the code\n\n- Frist: `frist_lift`.\n\n"
    "## What it does not do yet\n\n`tools/tobik_run` is named here, after the map.\n";

std::vector<std::string> MapErrors(const std::string& readme, const std::vector<SourceFile>& files) {
    std::set<std::string> paths;
    for (const SourceFile& file : files) {
        // Adds a file and each folder above it: tools/switch_check/main.cpp also gives
        // tools/switch_check and tools. The empty string after the last part ends the loop.
        for (std::string path = file.Path; !path.empty();) {
            paths.insert(path);
            size_t slash = path.rfind('/');
            path = slash == std::string::npos ? std::string() : path.substr(0, slash);
        }
    }
    return LayerCheck::CheckMap(readme, files, [&](const std::string& path) { return paths.count(path) != 0; });
}

// The map mentions neither fuzz/asan_options.cpp nor game/src/battle/anim/pools/, so passing also
// shows that a single file and a folder at the third level need no mention.
TEST(CodeMap, PassesWhenItNamesEveryFolderAndNothingElse) {
    EXPECT_THAT(MapErrors(kMapReadme, kMapTree), ::testing::IsEmpty());
}

struct MapCase {
    const char* Name;
    // The map's text with From replaced by To, and the tree with Extra.
    std::string From;
    // Cases that only add files replace "Tools:" with itself, which leaves the text unchanged but
    // still satisfies the search in the test.
    std::string To;
    std::vector<SourceFile> Extra;
    std::string Error;
};

void PrintTo(const MapCase& c, std::ostream* out) {
    *out << c.Name;
}

class CodeMapDisagrees : public ::testing::TestWithParam<MapCase> {};

TEST_P(CodeMapDisagrees, WithTheTree) {
    const MapCase& c = GetParam();
    std::string readme = kMapReadme;
    // A case whose From no longer occurs fails here instead of calling replace with npos, which
    // would throw.
    ASSERT_NE(readme.find(c.From), std::string::npos);
    readme.replace(readme.find(c.From), c.From.size(), c.To);
    std::vector<SourceFile> files = kMapTree;
    files.insert(files.end(), c.Extra.begin(), c.Extra.end());
    // One expected element also rules out a second error, so a README without a map must not
    // report each folder as well.
    EXPECT_THAT(MapErrors(readme, files), ::testing::ElementsAre(c.Error));
}

const std::string kNeverNames = "README.md: the code map (## How the code is laid out) never names ";

INSTANTIATE_TEST_SUITE_P(
    Cases, CodeMapDisagrees,
    ::testing::Values(
        MapCase{"LibraryFolder", ", `rastra/bridge`", "", {}, kNeverNames + "liblumo/src/rastra/bridge/"},
        MapCase{"SecondLevelFolder", " with `os/sdk`", "", {}, kNeverNames + "src/port/os/sdk/"},
        MapCase{"Suite", " in `program/save_editor/tests`", "", {}, kNeverNames + "program/save_editor/tests/"},
        MapCase{"Tool", "`tools/switch_check`", "the switch check", {}, kNeverNames + "tools/switch_check/"},
        MapCase{"FuzzTarget", "`fuzz/cart_art`, ", "", {}, kNeverNames + "fuzz/cart_art/"},
        MapCase{"NamedOnlyOutsideTheMap",
                "Tools:",
                "Tools:",
                {{"tools/tobik_run/main.cpp", ""}},
                kNeverNames + "tools/tobik_run/"},
        MapCase{"NewLibraryFolder",
                "Tools:",
                "Tools:",
                {{"src/port/dovel/dovel.cpp", ""}},
                kNeverNames + "src/port/dovel/"},
        MapCase{"PathNotInTheTree",
                "`battle/anim`",
                "`battle/anim`, `battle/old_anim`",
                {},
                "README.md:9: the code map names `battle/old_anim`, which is not in the tree"},
        MapCase{"FileNotInTheTree",
                "`fuzz/cart_art`",
                "`fuzz/cart_art` (`fuzz/cart_art/CartArt.cpp`)",
                {},
                "README.md:12: the code map names `fuzz/cart_art/CartArt.cpp`, which is not in the tree"},
        MapCase{"NoMap",
                "## How the code is laid out",
                "## Layout",
                {},
                "README.md: no section \"## How the code is laid out\": the code map is missing"}),
    [](const ::testing::TestParamInfo<MapCase>& param) { return std::string(param.param.Name); });

} // namespace
