#include "../LayerCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using LayerCheck::SourceFile;

// Port's folders, lowest first, as src/port/CMakeLists.txt writes them.
const char* const kPortCMake =
    "# Port's folders, lowest first: each includes only folders before it.\n"
    "set(QUENLOW_PORT_FOLDERS\n"
    "    userfiles pacing os # the clock paces itself\n"
    "    devices input harness audio handheld lift gfx app capture text interp engine entry)\n"
    "foreach(folder IN LISTS QUENLOW_PORT_FOLDERS)\n"
    "endforeach()\n";

const std::vector<std::string> kPortOrder = {"userfiles", "pacing",   "os",     "devices", "input", "harness",
                                             "audio",     "handheld", "lift",   "gfx",     "app",   "capture",
                                             "text",      "interp",   "engine", "entry"};

// A file that includes one other file, and that other file.
std::vector<SourceFile> Pair(const std::string& from, const std::string& spelling, const std::string& to) {
    return {{from, "#pragma once\n#include \"" + spelling + "\"\n"}, {to, "#pragma once\n"}};
}

struct Case {
    const char* From;
    const char* Spelling;
    const char* To;
    bool Allowed;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.From << " -> " << c.To << (c.Allowed ? " (allowed)" : " (refused)");
}

class IncludeRule : public ::testing::TestWithParam<Case> {};

TEST_P(IncludeRule, FollowsLayersAndFolders) {
    const Case& c = GetParam();
    std::vector<std::string> errors;
    std::vector<LayerCheck::Violation> found =
        LayerCheck::FindViolations(Pair(c.From, c.Spelling, c.To), kPortOrder, errors);
    EXPECT_THAT(errors, ::testing::IsEmpty());
    if (c.Allowed) {
        EXPECT_THAT(found, ::testing::IsEmpty()) << found.front().Rule;
    } else {
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].From, c.From);
        EXPECT_EQ(found[0].To, c.To);
        EXPECT_EQ(found[0].Line, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layers, IncludeRule,
    ::testing::Values(Case{"liblumo/src/liblumo/a.cpp", "lumo/core/b.h", "liblumo/src/lumo/core/b.h", true},
                      Case{"liblumo/src/lumo/core/a.cpp", "liblumo/b.h", "liblumo/src/liblumo/b.h", false},
                      Case{"liblumo/src/lumo/core/a.cpp", "rastra/b.h", "liblumo/src/rastra/b.h", false},
                      Case{"liblumo/src/liblumo/a.cpp", "rastra/b.h", "liblumo/src/rastra/b.h", false},
                      Case{"liblumo/src/rastra/a.cpp", "shardel/b.h", "shardel/src/shardel/b.h", true},
                      Case{"liblumo/src/lumo/a.cpp", "shardel/b.h", "shardel/src/shardel/b.h", false},
                      Case{"shardel/src/shardel/a.cpp", "lumo/b.h", "liblumo/src/lumo/b.h", false},
                      Case{"src/port/os/a.cpp", "lumo/b.h", "liblumo/src/lumo/b.h", true},
                      Case{"src/port/engine/a.cpp", "BuiltinArchive.h", "assets/include/BuiltinArchive.h", true},
                      Case{"src/port/os/a.cpp", "game/b.h", "game/src/b.h", false},
                      Case{"src/port/os/a.cpp", "save_model/b.h", "src/save_model/b.h", false},
                      Case{"src/port/entry/a.cpp", "program/b.h", "program/b.h", false},
                      Case{"src/port/os/a.cpp", "program/generated/b.h", "program/generated/b.h", false},
                      Case{"src/save_model/a.cpp", "port/os/b.h", "src/port/os/b.h", true},
                      Case{"src/save_model/a.cpp", "game/b.h", "game/src/b.h", false},
                      Case{"game/lib/hexoslib/src/a.cpp", "port/os/b.h", "src/port/os/b.h", true},
                      Case{"game/lib/hexoslib/src/a.cpp", "game/b.h", "game/src/b.h", false},
                      Case{"game/src/a.cpp", "port/os/b.h", "src/port/os/b.h", true},
                      Case{"game/src/a.cpp", "hexoslib/b.h", "game/lib/hexoslib/src/hexoslib/b.h", true},
                      Case{"game/src/a.cpp", "save_model/b.h", "src/save_model/b.h", false},
                      Case{"game/src/runtime/a.cpp", "program/composition/b.h", "program/composition/b.h", false},
                      Case{"game/src/a.cpp", "program/generated/b.h", "program/generated/b.h", false},
                      Case{"program/generated/a.cpp", "game/b.h", "game/src/b.h", true},
                      Case{"program/generated/a.cpp", "program/b.h", "program/b.h", false},
                      Case{"program/composition/a.cpp", "program/generated/b.h", "program/generated/b.h", true},
                      Case{"program/save_editor/a.cpp", "save_model/b.h", "src/save_model/b.h", true},
                      Case{"program/a.cpp", "lumo/b.h", "liblumo/src/lumo/b.h", true}));

INSTANTIATE_TEST_SUITE_P(
    Tools, IncludeRule,
    ::testing::Values(Case{"tools/tobik_run/main.cpp", "port/os/b.h", "src/port/os/b.h", true},
                      Case{"tools/tobik_run/main.cpp", "game/b.h", "game/src/b.h", false},
                      Case{"tools/layer_check/main.cpp", "LayerCheck.h", "tools/layer_check/LayerCheck.h", true},
                      Case{"tools/layer_check/main.cpp", "lumo/b.h", "liblumo/src/lumo/b.h", false},
                      Case{"tools/layer_check/tests/a.cpp", "../LayerCheck.h", "tools/layer_check/LayerCheck.h", true},
                      Case{"tools/layer_check/tests/a.cpp", "port/b.h", "src/port/b.h", false},
                      Case{"src/port/entry/a.cpp", "../../../tools/tobik_run/b.h", "tools/tobik_run/b.h", false},
                      Case{"assets/pack_builtin.cpp", "BuiltinArchive.h", "assets/include/BuiltinArchive.h", false}));

INSTANTIATE_TEST_SUITE_P(
    Tests, IncludeRule,
    ::testing::Values(
        Case{"liblumo/tests/a.cpp", "liblumo/b.h", "liblumo/src/liblumo/b.h", true},
        Case{"liblumo/tests/a.cpp", "lumo/b.h", "liblumo/src/lumo/b.h", true},
        Case{"liblumo/tests/a.cpp", "rastra/b.h", "liblumo/src/rastra/b.h", false},
        Case{"liblumo/tests/a.cpp", "fakes/B.h", "tests/fakes/B.h", true},
        Case{"game/tests/a.cpp", "../../src/port/tests/os/F.h", "src/port/tests/os/F.h", false},
        Case{"liblumo/rastra_display_tests/a.cpp", "rastra/tests/F.h", "liblumo/src/rastra/tests/F.h", false},
        Case{"liblumo/src/lumo/tests/config/a.cpp", "../core/F.h", "liblumo/src/lumo/tests/core/F.h", true},
        Case{"tests/fakes/A.h", "rastra/b.h", "liblumo/src/rastra/b.h", true},
        Case{"tests/fakes/A.h", "program/b.h", "program/b.h", true},
        Case{"tests/fakes/A.h", "rastra/tests/F.h", "liblumo/src/rastra/tests/F.h", false},
        Case{"src/save_model/tests/a.cpp", "save_model/b.h", "src/save_model/b.h", true},
        Case{"src/save_model/tests/a.cpp", "game/b.h", "game/src/b.h", false},
        Case{"program/tests/a.cpp", "program/composition/b.h", "program/composition/b.h", true},
        Case{"program/display_tests/a.cpp", "port/os/b.h", "src/port/os/b.h", true},
        Case{"program/display_tests/a.cpp", "../../game/tests/F.h", "game/tests/F.h", false},
        Case{"program/composition/a.cpp", "program/tests/F.h", "program/tests/F.h", false},
        Case{"bench/rastra/a.cpp", "rastra/b.h", "liblumo/src/rastra/b.h", true},
        Case{"bench/liblumo/a.cpp", "port/b.h", "src/port/b.h", false},
        Case{"bench/save_model/a.cpp", "save_model/b.h", "src/save_model/b.h", true},
        Case{"bench/save_model/a.cpp", "game/b.h", "game/src/b.h", false},
        Case{"fuzz/translator/a.cpp", "rastra/b.h", "liblumo/src/rastra/b.h", true},
        Case{"fuzz/shardel/a.cpp", "fakes/B.h", "tests/fakes/B.h", true},
        Case{"fuzz/config/a.cpp", "port/b.h", "src/port/b.h", false},
        Case{"fuzz/kiv9/a.cpp", "port/tests/kiv9/F.h", "src/port/tests/kiv9/F.h", false}));

INSTANTIATE_TEST_SUITE_P(
    RendererFolders, IncludeRule,
    ::testing::Values(
        Case{"liblumo/src/rastra/backends/gfx_opengl/a.cpp", "rastra/interpreter/b.h",
             "liblumo/src/rastra/interpreter/b.h", false},
        Case{"liblumo/src/rastra/backends/common/a.h", "rastra/debug/b.h", "liblumo/src/rastra/debug/b.h", false},
        Case{"liblumo/src/rastra/backends/a.h", "rastra/Texture.h", "liblumo/src/rastra/Texture.h", false},
        Case{"liblumo/src/rastra/backends/gfx_opengl/a.cpp", "rastra/backends/common/b.h",
             "liblumo/src/rastra/backends/common/b.h", true},
        Case{"liblumo/src/rastra/backends/gfx_opengl/a.cpp", "rastra/backends/b.h", "liblumo/src/rastra/backends/b.h",
             true},
        Case{"liblumo/src/rastra/backends/gfx_sdl/a.cpp", "rastra/backends/gfx_vulkan/b.h",
             "liblumo/src/rastra/backends/gfx_vulkan/b.h", false},
        Case{"liblumo/src/rastra/backends/gfx_vulkan/a.cpp", "rastra/backends/gfx_shader_cache/b.h",
             "liblumo/src/rastra/backends/gfx_shader_cache/b.h", false},
        Case{"liblumo/src/rastra/interpreter/a.cpp", "rastra/backends/gfx_opengl/b.h",
             "liblumo/src/rastra/backends/gfx_opengl/b.h", true},
        Case{"liblumo/src/rastra/interpreter/a.cpp", "rastra/debug/b.h", "liblumo/src/rastra/debug/b.h", true}));

class OutsideEveryUnit : public ::testing::TestWithParam<const char*> {};

TEST_P(OutsideEveryUnit, IsAnErrorThatNamesTheFile) {
    std::vector<std::string> errors;
    EXPECT_THAT(LayerCheck::FindViolations({{GetParam(), "#pragma once\n"}}, kPortOrder, errors), ::testing::IsEmpty());
    EXPECT_THAT(errors, ::testing::ElementsAre(::testing::AllOf(::testing::StartsWith(std::string(GetParam()) + " "),
                                                                ::testing::HasSubstr("belongs to no library"))));
}

INSTANTIATE_TEST_SUITE_P(Orphans, OutsideEveryUnit,
                         ::testing::Values("src/cvar_keys.h", "src/audio/mixer.cpp", "game/lib/other/gu.c",
                                           "game/util.hpp", "liblumo/src/window.cpp", "src/port_tests/a.cc",
                                           "fuzz/save_file/fuzz.cpp", "bench/hexoslib/gu_bench.cpp",
                                           "tools/packer/main.cpp", "tests/helpers/Clock.inc",
                                           "assets/builtin/shader.h"));

TEST(LayerCheck, LeavesOtherFilesAndFoldersOutOfTheUnits) {
    std::vector<SourceFile> files = {
        {"tools/text/collate_tables.py", ""},  {"fuzz/make_corpus.py", ""},
        {"src/port/CMakeLists.txt", ""},       {"src/port/userfiles/rom_sha1.cpp.in", ""},
        {"assets/builtin/shaders/a.glsl", ""}, {"cmake/probe.cpp", ""},
        {"third_party/imgui/imgui.h", ""},     {"main.cpp", ""},
    };
    std::vector<std::string> errors;
    EXPECT_THAT(LayerCheck::FindViolations(files, kPortOrder, errors), ::testing::IsEmpty());
    EXPECT_THAT(errors, ::testing::IsEmpty());
}

std::vector<std::string> ViolatingEdges(const std::vector<SourceFile>& files) {
    std::vector<std::string> errors;
    std::vector<std::string> edges;
    for (const LayerCheck::Violation& violation : LayerCheck::FindViolations(files, kPortOrder, errors)) {
        edges.push_back(violation.From + " -> " + violation.To);
    }
    EXPECT_THAT(errors, ::testing::IsEmpty());
    return edges;
}

// Port's folders with every include going to a folder before it; the suite and the top-level files use any of them.
const std::vector<SourceFile> kPortTree = {
    {"src/port/cvar_keys.h", ""},
    {"src/port/userfiles/paths.h", "#include \"port/cvar_keys.h\"\n"},
    {"src/port/pacing/pacing.h", "#include \"port/userfiles/paths.h\"\n"},
    {"src/port/os/clock.h", "#include \"port/cvar_keys.h\"\n"},
    {"src/port/os/clock.cpp", "#include \"port/os/clock.h\"\n#include \"port/pacing/pacing.h\"\n"},
    {"src/port/gfx/gfx.h", "#include \"port/os/clock.h\"\n"},
    {"src/port/engine/loop.h", ""},
    {"src/port/engine/loop.cpp", "#include \"port/engine/loop.h\"\n#include \"port/gfx/gfx.h\"\n"},
    {"src/port/tests/os/ClockTests.cpp", "#include \"port/engine/loop.h\"\n#include \"../pacing/PacingFixture.h\"\n"},
    {"src/port/tests/pacing/PacingFixture.h", "#include \"port/pacing/pacing.h\"\n"},
    {"src/save_model/save.h", "#include \"port/os/clock.h\"\n"},
};

TEST(LayerCheck, PassesPortFoldersThatIncludeOnlyEarlierOnes) {
    EXPECT_THAT(ViolatingEdges(kPortTree), ::testing::IsEmpty());
    LayerCheck::Report report = LayerCheck::Check(kPortTree, kPortCMake, "");
    EXPECT_TRUE(report.Passed()) << ::testing::PrintToString(report.Errors);
}

TEST(LayerCheck, ReportsAPortFolderMissingFromTheOrderAndTheIncludesOfIt) {
    std::vector<SourceFile> files = kPortTree;
    files.push_back({"src/port/vulkan_failure/dialog.h", "#include \"port/os/clock.h\"\n"});
    files.push_back({"src/port/vulkan_failure/dialog.cpp", "#include \"port/vulkan_failure/dialog.h\"\n"});
    files.push_back({"src/port/engine/start.cpp", "#include \"port/vulkan_failure/dialog.h\"\n"});
    std::vector<std::string> errors;
    std::vector<LayerCheck::Violation> found = LayerCheck::FindViolations(files, kPortOrder, errors);
    EXPECT_THAT(errors, ::testing::ElementsAre("src/port/vulkan_failure/ is not in port's folder order; add it to "
                                               "set(QUENLOW_PORT_FOLDERS ...) in src/port/CMakeLists.txt"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].From, "src/port/engine/start.cpp");
    EXPECT_EQ(found[0].Rule, "port/engine includes port/vulkan_failure, which is not in the order; port's folders "
                             "include only folders before them (src/port/CMakeLists.txt)");
}

TEST(LayerCheck, LeavesTheOrderRuleOutWhenThereIsNoOrder) {
    std::vector<SourceFile> files = kPortTree;
    files.push_back({"src/port/os/frame.cpp", "#include \"port/gfx/gfx.h\"\n"});
    LayerCheck::Report report = LayerCheck::Check(files, "set(QUENLOW_PORT_FOLDERS)\n", "");
    EXPECT_THAT(report.Errors, ::testing::ElementsAre("src/port/CMakeLists.txt: QUENLOW_PORT_FOLDERS names no folder: "
                                                      "port's folders need their order, lowest first"));
    EXPECT_THAT(report.Unlisted, ::testing::IsEmpty());
    EXPECT_FALSE(report.Passed());
}

struct OrderText {
    const char* Text;
    std::vector<std::string> Order;
};

void PrintTo(const OrderText& c, std::ostream* out) {
    *out << ::testing::PrintToString(std::string(c.Text));
}

class PortOrderText : public ::testing::TestWithParam<OrderText> {};

TEST_P(PortOrderText, GivesTheFoldersLowestFirst) {
    std::vector<std::string> errors;
    EXPECT_EQ(LayerCheck::ParsePortOrder(GetParam().Text, errors), GetParam().Order);
    EXPECT_THAT(errors, ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Written, PortOrderText,
    ::testing::Values(OrderText{kPortCMake, kPortOrder},
                      OrderText{"set(QUENLOW_PORT_FOLDERS os gfx entry)", {"os", "gfx", "entry"}},
                      OrderText{"SET( QUENLOW_PORT_FOLDERS\n\tos\n\tgfx\n)", {"os", "gfx"}},
                      OrderText{"set(QUENLOW_PORT_FOLDERS \"os;gfx\" entry)", {"os", "gfx", "entry"}},
                      OrderText{"# set(QUENLOW_PORT_FOLDERS gfx os)\nset(QUENLOW_PORT_FOLDERS os gfx)", {"os", "gfx"}},
                      OrderText{"set(QUENLOW_PORT_FOLDERS os #[[ gfx\n input ]] entry)", {"os", "entry"}},
                      OrderText{"set(QUENLOW_PORT_SOURCES gfx os)\nset(QUENLOW_PORT_FOLDERS_EXTRA lift)\n"
                                "offset(x)\nset(QUENLOW_PORT_FOLDERS os gfx)",
                                {"os", "gfx"}}));

struct BadOrderText {
    const char* Text;
    const char* Says;
};

void PrintTo(const BadOrderText& c, std::ostream* out) {
    *out << ::testing::PrintToString(std::string(c.Text));
}

class BadPortOrderText : public ::testing::TestWithParam<BadOrderText> {};

TEST_P(BadPortOrderText, IsAnError) {
    std::vector<std::string> errors;
    LayerCheck::ParsePortOrder(GetParam().Text, errors);
    EXPECT_THAT(errors, ::testing::ElementsAre(::testing::AllOf(::testing::StartsWith("src/port/CMakeLists.txt: "),
                                                                ::testing::HasSubstr(GetParam().Says))));
}

INSTANTIATE_TEST_SUITE_P(
    Written, BadPortOrderText,
    ::testing::Values(BadOrderText{"", "no set(QUENLOW_PORT_FOLDERS ...)"},
                      BadOrderText{"# set(QUENLOW_PORT_FOLDERS os gfx)\n", "no set(QUENLOW_PORT_FOLDERS ...)"},
                      BadOrderText{"set(QUENLOW_PORT_FOLDERS)", "names no folder"},
                      BadOrderText{"set(QUENLOW_PORT_FOLDERS # later\n)", "names no folder"},
                      BadOrderText{"set(QUENLOW_PORT_FOLDERS os gfx\n", "is never closed"},
                      BadOrderText{"set(QUENLOW_PORT_FOLDERS os gfx os)", "os is listed twice"},
                      BadOrderText{"set(QUENLOW_PORT_FOLDERS os ${MORE})", "\"${MORE}\" in QUENLOW_PORT_FOLDERS"},
                      BadOrderText{"set(QUENLOW_PORT_FOLDERS os)\nset(QUENLOW_PORT_FOLDERS gfx)", "more than once"}));

// The game's folders with every include between siblings going one way; parents and children use each other.
const std::vector<SourceFile> kGameTree = {
    {"game/src/main.cpp", "#include \"game/game_state.h\"\n#include \"game/runtime/runtime.h\"\n"
                          "#include \"game/audio/audio.h\"\n#include \"game/modes/modes.h\"\n"},
    {"game/src/game_state.h", ""},
    {"game/src/runtime/runtime.h", "#include \"game/runtime/memory/memory.h\"\n#include \"game/game_state.h\"\n"},
    {"game/src/runtime/memory/memory.h", "#include \"game/runtime/runtime.h\"\n"},
    {"game/src/runtime/disk/disk.h", ""},
    {"game/src/runtime/disk/disk.cpp",
     "#include \"game/runtime/disk/disk.h\"\n#include \"game/runtime/memory/memory.h\"\n"},
    {"game/src/audio/audio.h", "#include \"game/runtime/runtime.h\"\n"},
    {"game/src/audio/synth/synth.h", "#include \"game/audio/audio.h\"\n"},
    {"game/src/audio/player/player.cpp",
     "#include \"game/audio/synth/synth.h\"\n#include \"game/runtime/disk/disk.h\"\n"},
    {"game/src/modes/modes.h",
     "#include \"game/modes/title/title.h\"\n#include \"game/modes/main_menu/main_menu.h\"\n"},
    {"game/src/modes/title/title.h", "#include \"game/modes/modes.h\"\n#include \"game/ui/ui.h\"\n"},
    {"game/src/modes/main_menu/main_menu.h", "#include \"game/modes/title/title.h\"\n"},
    {"game/src/ui/ui.h", "#include \"game/text/text.h\"\n"},
    {"game/src/text/text.h", "#include \"game/gfx/gfx.h\"\n"},
    {"game/src/gfx/gfx.h", ""},
    {"src/save_model/save.h", ""},
    {"program/composition/game_composition.h", "#include \"game/game_state.h\"\n#include \"save_model/save.h\"\n"},
};

// The program's folders the same way, above the generated tables, the game and the save model.
const std::vector<SourceFile> kProgramTree = {
    {"program/main.cpp",
     "#include \"program/composition/game_composition.h\"\n#include \"program/launcher/launcher.h\"\n"},
    {"program/composition/game_composition.h", "#include \"program/generated/generated_tables.h\"\n"},
    {"program/composition/game_composition.cpp",
     "#include \"program/composition/game_composition.h\"\n#include \"program/main.h\"\n"},
    {"program/main.h", ""},
    {"program/generated/generated_tables.h", "#include \"game/game_state.h\"\n"},
    {"program/launcher/launcher.h", ""},
    {"program/launcher/launcher.cpp", "#include \"program/composition/game_composition.h\"\n"},
    {"program/save_editor/editor.h", "#include \"save_model/save.h\"\n"},
    {"program/save_editor/editor.cpp",
     "#include \"program/save_editor/editor.h\"\n#include \"program/launcher/launcher.h\"\n"},
    {"program/tests/ProgramTests.cpp", "#include \"program/composition/game_composition.h\"\n"},
    {"src/save_model/save.h", ""},
    {"game/src/game_state.h", ""},
};

TEST(LayerCheck, PassesTheGameAndProgramFoldersAsTheyAre) {
    EXPECT_THAT(ViolatingEdges(kGameTree), ::testing::IsEmpty());
    EXPECT_THAT(ViolatingEdges(kProgramTree), ::testing::IsEmpty());
}

struct Planted {
    const char* Name;
    const std::vector<SourceFile>* Tree;
    SourceFile File;
    std::vector<std::string> Edges;
    // What the planted include's message says.
    const char* Says;
};

void PrintTo(const Planted& planted, std::ostream* out) {
    *out << planted.Name;
}

class PlantedInclude : public ::testing::TestWithParam<Planted> {};

TEST_P(PlantedInclude, IsReportedWithTheIncludesItBreaks) {
    const Planted& planted = GetParam();
    std::vector<SourceFile> files = *planted.Tree;
    files.push_back(planted.File);
    std::vector<std::string> errors;
    std::vector<LayerCheck::Violation> found = LayerCheck::FindViolations(files, kPortOrder, errors);
    EXPECT_THAT(errors, ::testing::IsEmpty());
    std::vector<std::string> edges;
    for (const LayerCheck::Violation& violation : found) {
        edges.push_back(violation.From + " -> " + violation.To);
        if (violation.From == planted.File.Path) {
            EXPECT_THAT(violation.Rule, ::testing::HasSubstr(planted.Says));
        }
    }
    EXPECT_THAT(edges, ::testing::UnorderedElementsAreArray(planted.Edges));
}

std::string PlantedName(const ::testing::TestParamInfo<Planted>& info) {
    return info.param.Name;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, PlantedInclude,
    ::testing::Values(
        Planted{"GameTopLevel",
                &kGameTree,
                {"game/src/runtime/memory/bank.cpp", "#include \"game/audio/synth/synth.h\"\n"},
                {"game/src/runtime/memory/bank.cpp -> game/src/audio/synth/synth.h",
                 "game/src/audio/audio.h -> game/src/runtime/runtime.h",
                 "game/src/audio/player/player.cpp -> game/src/runtime/disk/disk.h"},
                "the game's sibling folders include one another in a loop (a folder's own files may use its "
                "subfolders, but siblings go one way): runtime -> audio -> runtime"},
        Planted{"GameThreeFolders",
                &kGameTree,
                {"game/src/gfx/glyphs.cpp", "#include \"game/ui/ui.h\"\n"},
                {"game/src/gfx/glyphs.cpp -> game/src/ui/ui.h", "game/src/ui/ui.h -> game/src/text/text.h",
                 "game/src/text/text.h -> game/src/gfx/gfx.h"},
                ": gfx -> ui -> text -> gfx"},
        Planted{"GameScreens",
                &kGameTree,
                {"game/src/modes/title/intro.cpp", "#include \"game/modes/main_menu/main_menu.h\"\n"},
                {"game/src/modes/title/intro.cpp -> game/src/modes/main_menu/main_menu.h",
                 "game/src/modes/main_menu/main_menu.h -> game/src/modes/title/title.h"},
                ": modes/title -> modes/main_menu -> modes/title"},
        Planted{"GameRuntimeParts",
                &kGameTree,
                {"game/src/runtime/memory/pool.cpp", "#include \"game/runtime/disk/disk.h\"\n"},
                {"game/src/runtime/memory/pool.cpp -> game/src/runtime/disk/disk.h",
                 "game/src/runtime/disk/disk.cpp -> game/src/runtime/memory/memory.h"},
                ": runtime/memory -> runtime/disk -> runtime/memory"},
        Planted{"ProgramWindows",
                &kProgramTree,
                {"program/composition/windows.cpp", "#include \"program/save_editor/editor.h\"\n"},
                {"program/composition/windows.cpp -> program/save_editor/editor.h",
                 "program/save_editor/editor.cpp -> program/launcher/launcher.h",
                 "program/launcher/launcher.cpp -> program/composition/game_composition.h"},
                "the program's sibling folders include one another in a loop (a folder's own files may use its "
                "subfolders, but siblings go one way): composition -> save_editor -> launcher -> composition"},
        Planted{"GameSaveModel",
                &kGameTree,
                {"game/src/runtime/disk/save_slots.cpp", "#include \"save_model/save.h\"\n"},
                {"game/src/runtime/disk/save_slots.cpp -> src/save_model/save.h"},
                "game includes save_model, which is not below it (game uses port, hexoslib)"},
        Planted{"GameProgram",
                &kGameTree,
                {"game/src/modes/title/boot.cpp", "#include \"program/composition/game_composition.h\"\n"},
                {"game/src/modes/title/boot.cpp -> program/composition/game_composition.h"},
                "game includes program, which is not below it (game uses port, hexoslib)"},
        Planted{"PortLaterFolder",
                &kPortTree,
                {"src/port/os/frame.cpp", "#include \"port/gfx/gfx.h\"\n"},
                {"src/port/os/frame.cpp -> src/port/gfx/gfx.h"},
                "port/os includes port/gfx, which comes after it; port's folders include only folders before them "
                "(src/port/CMakeLists.txt)"},
        Planted{"PortTopLevelFile",
                &kPortTree,
                {"src/port/port_version.h", "#include \"port/userfiles/paths.h\"\n"},
                {"src/port/port_version.h -> src/port/userfiles/paths.h"},
                "port's top-level files are shared by every folder and include none of them"},
        Planted{"PortSaveModel",
                &kPortTree,
                {"src/port/app/saves.cpp", "#include \"save_model/save.h\"\n"},
                {"src/port/app/saves.cpp -> src/save_model/save.h"},
                "port includes save_model, which is not below it (port uses rastra, builtin)"},
        Planted{"ProgramTablesBelowTheComposition",
                &kProgramTree,
                {"program/generated/hooks.cpp", "#include \"program/composition/game_composition.h\"\n"},
                {"program/generated/hooks.cpp -> program/composition/game_composition.h"},
                "generated includes program, which is not below it (generated uses game)"}),
    PlantedName);

TEST(LayerCheck, LetsAParentAndItsSubfoldersUseEachOtherAtEveryLevel) {
    std::vector<SourceFile> files = kGameTree;
    files.push_back({"game/src/runtime/memory/bank.cpp", "#include \"game/runtime/runtime.h\"\n"
                                                         "#include \"game/game_state.h\"\n"});
    files.push_back({"game/src/runtime/loader.cpp", "#include \"game/runtime/memory/bank.h\"\n"
                                                    "#include \"game/runtime/disk/disk.h\"\n"});
    files.push_back({"game/src/runtime/memory/bank.h", ""});
    files.push_back(
        {"game/src/state.cpp", "#include \"game/runtime/memory/bank.h\"\n#include \"game/modes/modes.h\"\n"});
    files.push_back(
        {"game/src/modes/main_menu/menu.cpp", "#include \"game/modes/modes.h\"\n#include \"game/state.h\"\n"});
    files.push_back({"game/src/state.h", ""});
    EXPECT_THAT(ViolatingEdges(files), ::testing::IsEmpty());
}

struct Spelling {
    const char* From;
    const char* Spelled;
    const char* To;
    // How the error says to spell it; nothing when the spelling is fine.
    const char* Wanted;
};

void PrintTo(const Spelling& c, std::ostream* out) {
    *out << c.From << ": \"" << c.Spelled << "\"";
}

class BesideInclude : public ::testing::TestWithParam<Spelling> {};

TEST_P(BesideInclude, IsSpelledFromTheRootInTheGameAndTheProgram) {
    const Spelling& c = GetParam();
    std::vector<std::string> errors;
    std::vector<LayerCheck::Violation> found =
        LayerCheck::FindViolations(Pair(c.From, c.Spelled, c.To), kPortOrder, errors);
    EXPECT_THAT(found, ::testing::IsEmpty());
    if (c.Wanted == nullptr) {
        EXPECT_THAT(errors, ::testing::IsEmpty());
    } else {
        EXPECT_THAT(errors, ::testing::ElementsAre(std::string(c.From) + ":2: \"" + c.Spelled +
                                                   "\" is found only beside the file (" + c.To + "); spell it \"" +
                                                   c.Wanted + "\""));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spellings, BesideInclude,
    ::testing::Values(
        Spelling{"game/src/runtime/memory/memory_main.cpp", "memory_main.h", "game/src/runtime/memory/memory_main.h",
                 "game/runtime/memory/memory_main.h"},
        Spelling{"game/src/runtime/runtime.cpp", "memory/memory_main.h", "game/src/runtime/memory/memory_main.h",
                 "game/runtime/memory/memory_main.h"},
        Spelling{"game/src/audio/synth/synth.cpp", "../audio.h", "game/src/audio/audio.h", "game/audio/audio.h"},
        Spelling{"game/src/main.cpp", "game_state.h", "game/src/game_state.h", "game/game_state.h"},
        Spelling{"game/tests/AudioTests.cpp", "../src/audio/audio.h", "game/src/audio/audio.h", "game/audio/audio.h"},
        Spelling{"game/display_tests/ui/PixelTests.cpp", "../../src/ui/ui.h", "game/src/ui/ui.h", "game/ui/ui.h"},
        Spelling{"program/composition/game_composition.cpp", "game_composition.h",
                 "program/composition/game_composition.h", "program/composition/game_composition.h"},
        Spelling{"program/tests/ExitTests.cpp", "ProgramFixture.h", "program/tests/ProgramFixture.h",
                 "program/tests/ProgramFixture.h"},
        Spelling{"game/src/runtime/memory/memory_main.cpp", "game/runtime/memory/memory_main.h",
                 "game/src/runtime/memory/memory_main.h", nullptr},
        Spelling{"program/scene_run.cpp", "program/composition/game_composition.h",
                 "program/composition/game_composition.h", nullptr},
        Spelling{"game/tests/AnnouncerTests.cpp", "AudioReset.h", "game/tests/AudioReset.h", nullptr},
        Spelling{"game/tests/input/PadTests.cpp", "../MathTablesFixture.h", "game/tests/MathTablesFixture.h", nullptr},
        Spelling{"game/display_tests/Pixels.cpp", "DisplayFixture.h", "game/display_tests/DisplayFixture.h", nullptr},
        Spelling{"game/lib/hexoslib/tests/GuTests.cpp", "GuFixture.h", "game/lib/hexoslib/tests/GuFixture.h", nullptr},
        Spelling{"src/port/os/clock.cpp", "clock.h", "src/port/os/clock.h", nullptr},
        Spelling{"liblumo/src/rastra/Texture.cpp", "Texture.h", "liblumo/src/rastra/Texture.h", nullptr},
        Spelling{"shardel/tests/LexerTests.cpp", "ShardelTestSupport.h", "shardel/tests/ShardelTestSupport.h",
                 nullptr}));

TEST(LayerCheck, ReportsTheInterpreterAndDebuggerIncludingEachOther) {
    std::vector<SourceFile> files = {
        {"liblumo/src/rastra/interpreter/Interpreter.cpp", "#include \"rastra/debug/Debugger.h\"\n"},
        {"liblumo/src/rastra/debug/Debugger.h", ""},
        {"liblumo/src/rastra/debug/Debugger.cpp", "#include \"rastra/interpreter/Types.h\"\n"},
        {"liblumo/src/rastra/interpreter/Types.h", ""},
    };
    EXPECT_THAT(ViolatingEdges(files),
                ::testing::UnorderedElementsAre(
                    "liblumo/src/rastra/interpreter/Interpreter.cpp -> liblumo/src/rastra/debug/Debugger.h",
                    "liblumo/src/rastra/debug/Debugger.cpp -> liblumo/src/rastra/interpreter/Types.h"));
}

TEST(LayerCheck, RefusesASpellingThatNamesTwoFiles) {
    std::vector<SourceFile> files = {
        {"src/port/os/a.cpp", "#include \"port/x.h\"\n"},
        {"src/port/x.h", ""},
        {"shardel/src/port/x.h", ""},
    };
    std::vector<std::string> errors;
    LayerCheck::FindViolations(files, kPortOrder, errors);
    EXPECT_THAT(errors, ::testing::ElementsAre(::testing::HasSubstr("src/port/os/a.cpp:1")));
}

TEST(LayerCheck, IgnoresIncludesOutsideTheTree) {
    std::vector<SourceFile> files = {
        {"liblumo/src/lumo/a.cpp", "#include \"imgui.h\"\n#include <spdlog/spdlog.h>\n// #include \"rastra/x.h\"\n"},
        {"liblumo/src/rastra/x.h", ""},
    };
    EXPECT_THAT(ViolatingEdges(files), ::testing::IsEmpty());
}

TEST(LayerCheck, SeesAngleIncludesOfTheTreesOwnHeaders) {
    std::vector<SourceFile> files = {
        {"liblumo/src/lumo/a.cpp", "  #  include <rastra/x.h>\n"},
        {"liblumo/src/rastra/x.h", ""},
    };
    EXPECT_THAT(ViolatingEdges(files), ::testing::ElementsAre("liblumo/src/lumo/a.cpp -> liblumo/src/rastra/x.h"));
}

const std::vector<SourceFile> kTwoViolations = {
    {"liblumo/src/lumo/a.cpp", "#include \"rastra/x.h\"\n#include \"liblumo/y.h\"\n"},
    {"liblumo/src/rastra/x.h", ""},
    {"liblumo/src/liblumo/y.h", ""},
};

TEST(LayerCheck, PassesWhenEveryViolationIsListed) {
    LayerCheck::Report report = LayerCheck::Check(kTwoViolations, kPortCMake,
                                                  "# known\n"
                                                  "liblumo/src/lumo/a.cpp -> liblumo/src/rastra/x.h : "
                                                  "moving\n"
                                                  "liblumo/src/lumo/a.cpp -> liblumo/src/liblumo/y.h : "
                                                  "moving\n");
    EXPECT_TRUE(report.Passed());
}

TEST(LayerCheck, FailsOnAViolationThatIsNotListed) {
    LayerCheck::Report report =
        LayerCheck::Check(kTwoViolations, kPortCMake, "liblumo/src/lumo/a.cpp -> liblumo/src/rastra/x.h : moving\n");
    ASSERT_EQ(report.Unlisted.size(), 1u);
    EXPECT_EQ(report.Unlisted[0].To, "liblumo/src/liblumo/y.h");
    EXPECT_FALSE(report.Passed());
}

TEST(LayerCheck, FailsOnAListedExceptionThatNoLongerOccurs) {
    LayerCheck::Report report = LayerCheck::Check(kTwoViolations, kPortCMake,
                                                  "liblumo/src/lumo/a.cpp -> liblumo/src/rastra/x.h : a\n"
                                                  "liblumo/src/lumo/a.cpp -> liblumo/src/liblumo/y.h : b\n"
                                                  "liblumo/src/lumo/z.cpp -> liblumo/src/rastra/x.h : c\n");
    ASSERT_EQ(report.Stale.size(), 1u);
    EXPECT_EQ(report.Stale[0].Line, 3);
    EXPECT_FALSE(report.Passed());
}

TEST(LayerCheck, RefusesMalformedAndRepeatedExceptions) {
    std::vector<std::string> errors;
    std::vector<LayerCheck::Exception> parsed = LayerCheck::ParseExceptions("a.cpp -> b.h : fine\n"
                                                                            "a.cpp -> c.h\n"
                                                                            "a.cpp -> d.h : \n"
                                                                            "a.cpp -> b.h : again\n",
                                                                            errors);
    EXPECT_EQ(parsed.size(), 1u);
    EXPECT_THAT(errors, ::testing::ElementsAre(::testing::HasSubstr(":2:"), ::testing::HasSubstr(":3:"),
                                               ::testing::HasSubstr(":4:")));
}

} // namespace
