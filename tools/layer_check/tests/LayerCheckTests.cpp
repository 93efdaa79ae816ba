/*
 * Tests the layer rules on small trees held in memory. Tables of single includes go through Pair
 * and FindViolations to settle which unit or folder may use which. Larger trees start without
 * violations and get a file planted in them, to show what is reported and in what words. Other
 * tables feed CMake text to ParseFolderOrder, and the last tests run Check and ParseExceptions
 * over exception lists. Most tests take the orders ready-made from kOrders, so a failure in
 * parsing does not spread to them.
 */
#include "../LayerCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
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

// The same sixteen names as in kPortCMake, which the first PortOrderText case checks. Counted from
// 0, pacing is 1, os 2, lift 8, gfx 9, app 10 and engine 14, so os may include pacing but not gfx.
const std::vector<std::string> kPortOrder = {"userfiles", "pacing",   "os",     "devices", "input", "harness",
                                             "audio",     "handheld", "lift",   "gfx",     "app",   "capture",
                                             "text",      "interp",   "engine", "entry"};

// The framework's folders, lowest first, as liblumo/CMakeLists.txt writes them.
const char* const kLumoCMake = "set(QUENLOW_LUMO_FOLDERS utils core log events thread config audio resource debug\n"
                               "    window controller composition)\n";

// Core stands at index 1, and RefusesANewLumoFolderInALoopWithCore inserts its folder by index
// just before and just after it. A name added ahead of core needs those offsets changed too.
const std::vector<std::string> kLumoOrder = {"utils", "core",     "log",   "events", "thread",     "config",
                                             "audio", "resource", "debug", "window", "controller", "composition"};

// Copies the two vectors above and so has to stay below them: variables of one source file are
// initialized in the order they are written, and higher up this would copy vectors that are not
// built yet.
const LayerCheck::Orders kOrders = {{"lumo", kLumoOrder}, {"port", kPortOrder}};

// Takes the entry from FolderOrders, so the parsing tests use the same list name and file path as
// the tool. A library without an entry throws, which fails the test with this message.
const LayerCheck::FolderOrder& OrderOf(std::string_view library) {
    for (const LayerCheck::FolderOrder& order : LayerCheck::FolderOrders()) {
        if (order.Library == library) {
            return order;
        }
    }
    throw std::logic_error("no order for " + std::string(library));
}

// Both order files, port's as given.
std::map<std::string, std::string> CMakeTexts(const std::string& portText = kPortCMake) {
    // The keys must match the File of each FolderOrder, since a text missing under that path is an
    // error. The framework's text is always the good one, so a test that spoils port's text sees
    // port's errors alone.
    return {{"src/port/CMakeLists.txt", portText}, {"liblumo/CMakeLists.txt", kLumoCMake}};
}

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

// The test framework finds this through the type's namespace, so it has to stay beside Case. The
// rows have numbers for names, so this text is what tells a failing one apart.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.From << " -> " << c.To << (c.Allowed ? " (allowed)" : " (refused)");
}

class IncludeRule : public ::testing::TestWithParam<Case> {};

TEST_P(IncludeRule, FollowsLayersAndFolders) {
    const Case& c = GetParam();
    std::vector<std::string> errors;
    std::vector<LayerCheck::Violation> found =
        LayerCheck::FindViolations(Pair(c.From, c.Spelling, c.To), kOrders, errors);
    // Demanded of allowed and refused rows alike: an error would mean that a path belongs to no
    // unit or that a spelling is ambiguous, and then the verdict would say nothing about the
    // layers.
    EXPECT_THAT(errors, ::testing::IsEmpty());
    if (c.Allowed) {
        // The message after << is built only when the expectation fails, and then found has an
        // element, so front() is not called on an empty vector.
        EXPECT_THAT(found, ::testing::IsEmpty()) << found.front().Rule;
    } else {
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].From, c.From);
        EXPECT_EQ(found[0].To, c.To);
        EXPECT_EQ(found[0].Line, 2);
    }
}

// A unit may use those below it, and the reach goes on through them: port's message names only
// rastra and builtin as what it uses, yet port may include lumo. Some rows give both directions of
// a pair, such as save_model to port, allowed, and port to save_model, refused. Whole folder names
// count, so lumo_box is a unit below lumo and not a part of it. The folders of program/ are units
// of their own: composition may use generated and launcher, but neither may use composition, nor
// each other.
INSTANTIATE_TEST_SUITE_P(
    Layers, IncludeRule,
    ::testing::Values(Case{"liblumo/src/lumo/utils/a.cpp", "lumo_box/b.h", "liblumo/src/lumo_box/b.h", true},
                      Case{"liblumo/src/lumo_box/a.cpp", "lumo/utils/b.h", "liblumo/src/lumo/utils/b.h", false},
                      Case{"program/composition/a.cpp", "lumo_box/b.h", "liblumo/src/lumo_box/b.h", true},
                      Case{"liblumo/src/liblumo/a.cpp", "lumo/core/b.h", "liblumo/src/lumo/core/b.h", true},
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
                      Case{"src/port/entry/a.cpp", "program/composition/b.h", "program/composition/b.h", false},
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
                      Case{"program/generated/a.cpp", "program/composition/b.h", "program/composition/b.h", false},
                      Case{"program/composition/a.cpp", "program/generated/b.h", "program/generated/b.h", true},
                      Case{"program/save_editor/a.cpp", "save_model/b.h", "src/save_model/b.h", true},
                      Case{"program/save_editor/pages/a.cpp", "game/b.h", "game/src/b.h", false},
                      Case{"program/save_editor/a.cpp", "program/launcher/b.h", "program/launcher/b.h", false},
                      Case{"program/launcher/a.cpp", "program/save_editor/b.h", "program/save_editor/b.h", true},
                      Case{"program/launcher/cards/a.cpp", "game/b.h", "game/src/b.h", false},
                      Case{"program/launcher/a.cpp", "program/generated/b.h", "program/generated/b.h", false},
                      Case{"program/launcher/a.cpp", "program/composition/b.h", "program/composition/b.h", false},
                      Case{"program/generated/a.cpp", "program/launcher/b.h", "program/launcher/b.h", false},
                      Case{"program/composition/a.cpp", "program/launcher/b.h", "program/launcher/b.h", true},
                      Case{"program/composition/a.cpp", "lumo/b.h", "liblumo/src/lumo/b.h", true}));

// A tool has its own reach: tobik_run may use port but not game, while layer_check is refused both
// lumo and port. Relative spellings are resolved from the folder of the including file:
// ../LayerCheck.h in tools/layer_check/tests/ is tools/layer_check/LayerCheck.h, and three steps
// up from src/port/entry/ lead to the repository root. The last row refuses the packer a header
// that port may include in the Layers rows.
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

// A suite may use what its unit may use, and the fakes as well. Fixtures stay within their suite:
// lumo's config tests may include one from its core tests, but the game's tests may not include
// one of port's, and the fakes may not include rastra's although they reach rastra itself.
// Production code, as in program/composition/, may not include a suite's file. A fuzz target's
// reach need not follow from its name: fuzz/cart_art/ may use launcher and fuzz/translator/ may
// use rastra, but fuzz/config/ may not use port.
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
        Case{"tests/fakes/A.h", "program/launcher/b.h", "program/launcher/b.h", true},
        Case{"tests/fakes/A.h", "rastra/tests/F.h", "liblumo/src/rastra/tests/F.h", false},
        Case{"src/save_model/tests/a.cpp", "save_model/b.h", "src/save_model/b.h", true},
        Case{"src/save_model/tests/a.cpp", "game/b.h", "game/src/b.h", false},
        Case{"program/tests/a.cpp", "program/composition/b.h", "program/composition/b.h", true},
        Case{"program/display_tests/a.cpp", "port/os/b.h", "src/port/os/b.h", true},
        Case{"program/display_tests/a.cpp", "../../game/tests/F.h", "game/tests/F.h", false},
        Case{"program/composition/a.cpp", "program/tests/F.h", "program/tests/F.h", false},
        Case{"program/launcher/tests/a.cpp", "program/save_editor/b.h", "program/save_editor/b.h", true},
        Case{"program/launcher/tests/a.cpp", "game/b.h", "game/src/b.h", false},
        Case{"program/save_editor/tests/a.cpp", "program/launcher/b.h", "program/launcher/b.h", false},
        Case{"bench/launcher/a.cpp", "program/launcher/b.h", "program/launcher/b.h", true},
        Case{"bench/save_editor/a.cpp", "program/launcher/b.h", "program/launcher/b.h", false},
        Case{"fuzz/cart_art/a.cpp", "program/launcher/b.h", "program/launcher/b.h", true},
        Case{"fuzz/cart_art/a.cpp", "game/b.h", "game/src/b.h", false},
        Case{"bench/rastra/a.cpp", "rastra/b.h", "liblumo/src/rastra/b.h", true},
        Case{"bench/liblumo/a.cpp", "port/b.h", "src/port/b.h", false},
        Case{"bench/save_model/a.cpp", "save_model/b.h", "src/save_model/b.h", true},
        Case{"bench/save_model/a.cpp", "game/b.h", "game/src/b.h", false},
        Case{"fuzz/translator/a.cpp", "rastra/b.h", "liblumo/src/rastra/b.h", true},
        Case{"fuzz/shardel/a.cpp", "fakes/B.h", "tests/fakes/B.h", true},
        Case{"fuzz/config/a.cpp", "port/b.h", "src/port/b.h", false},
        Case{"fuzz/kiv9/a.cpp", "port/tests/kiv9/F.h", "src/port/tests/kiv9/F.h", false}));

// Inside rastra the backends are the lower side. A backend may use backends/common/ and the files
// directly in backends/, but not another backend, nor interpreter, debug or a top-level file such
// as rastra/Texture.h. The interpreter may use a backend and debug. Its include of debug passes
// only as long as debug does not include the interpreter, which
// ReportsTheInterpreterAndDebuggerIncludingEachOther covers.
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

// A header whose name ends in _internal.h is open to the files of its very folder and not to a
// subfolder: math/fixed/ is refused math/math_internal.h. This comes on top of the other rules.
// App stands at 10 and lift at 8 in port's order, so app may include lift's other headers, and
// launcher may include those of save_editor, yet both are refused the internal ones. Suites,
// benchmarks, fuzz targets and the fakes may include internal headers of units they reach.
INSTANTIATE_TEST_SUITE_P(
    InternalHeaders, IncludeRule,
    ::testing::Values(
        Case{"game/src/math/matrix.cpp", "game/math/math_internal.h", "game/src/math/math_internal.h", true},
        Case{"game/src/battle/anim/a.cpp", "game/math/math_internal.h", "game/src/math/math_internal.h", false},
        Case{"game/src/math/fixed/a.cpp", "game/math/math_internal.h", "game/src/math/math_internal.h", false},
        Case{"game/src/composition/a.cpp", "game/runtime/disk/libdurm/durm_internal.h",
             "game/src/runtime/disk/libdurm/durm_internal.h", false},
        Case{"src/port/app/a.cpp", "port/lift/frist_lift_internal.h", "src/port/lift/frist_lift_internal.h", false},
        Case{"program/launcher/a.cpp", "program/save_editor/save_editor_internal.h",
             "program/save_editor/save_editor_internal.h", false},
        Case{"game/tests/math/a.cpp", "game/math/math_internal.h", "game/src/math/math_internal.h", true},
        Case{"game/tests/handheld/a.cpp", "port/handheld/tobik_core_internal.h",
             "src/port/handheld/tobik_core_internal.h", true},
        Case{"bench/port/a.cpp", "port/handheld/tobik_core_internal.h", "src/port/handheld/tobik_core_internal.h",
             true},
        Case{"fuzz/kiv9/a.cpp", "port/lift/frist_lift_internal.h", "src/port/lift/frist_lift_internal.h", true},
        Case{"tests/fakes/A.h", "port/lift/frist_lift_internal.h", "src/port/lift/frist_lift_internal.h", true},
        Case{"game/src/math/a.cpp", "game/math/internal.h", "game/src/math/internal.h", true}));

class OutsideEveryUnit : public ::testing::TestWithParam<const char*> {};

TEST_P(OutsideEveryUnit, IsAnErrorThatNamesTheFile) {
    std::vector<std::string> errors;
    // A file without a unit gives an error and no violation. The space added to the path keeps a
    // longer path that merely begins with it from matching, and ElementsAre rejects a second error
    // for the same file.
    EXPECT_THAT(LayerCheck::FindViolations({{GetParam(), "#pragma once\n"}}, kOrders, errors), ::testing::IsEmpty());
    EXPECT_THAT(errors, ::testing::ElementsAre(::testing::AllOf(::testing::StartsWith(std::string(GetParam()) + " "),
                                                                ::testing::HasSubstr("belongs to no library"))));
}

// Many of these are near misses: src/port_tests/ begins like src/port/, tools/packer/ sits where
// tools do but is not a known one, and program/main.cpp lies beside the units of program/ and in
// none of them. The rows also vary the extension, since .c, .cc, .hpp and .inc files have to count
// as sources for the error to appear.
INSTANTIATE_TEST_SUITE_P(Orphans, OutsideEveryUnit,
                         ::testing::Values("src/cvar_keys.h", "src/audio/mixer.cpp", "game/lib/other/gu.c",
                                           "game/util.hpp", "liblumo/src/window.cpp", "src/port_tests/a.cc",
                                           "fuzz/save_file/fuzz.cpp", "bench/hexoslib/gu_bench.cpp",
                                           "tools/packer/main.cpp", "tests/helpers/Clock.inc",
                                           "assets/builtin/shader.h", "program/main.cpp", "program/options/a.cpp"));

class OutsideEveryFolder : public ::testing::TestWithParam<const char*> {};

TEST_P(OutsideEveryFolder, IsAnErrorThatNamesTheFileAndItsFolder) {
    std::string path = GetParam();
    // The error names the first part of the path with its slash: in engine2/loop.cpp the slash is
    // at index 7, so the first 8 characters give engine2/. A file directly in the root has no
    // slash and gets the fixed words instead.
    std::string top = path.find('/') == std::string::npos ? "at the top" : path.substr(0, path.find('/') + 1);
    std::vector<std::string> errors;
    EXPECT_THAT(LayerCheck::FindViolations({{path, "#pragma once\n"}}, kOrders, errors), ::testing::IsEmpty());
    EXPECT_THAT(errors, ::testing::ElementsAre(::testing::AllOf(
                            ::testing::StartsWith(path + " lies outside every folder the layer rules cover"),
                            ::testing::HasSubstr("(" + top + ")"))));
}

// These places hold no unit at all, so the message differs from the one for a file that lies in a
// covered folder but belongs to no unit there.
INSTANTIATE_TEST_SUITE_P(NewTopLevelFolders, OutsideEveryFolder,
                         ::testing::Values("engine2/loop.cpp", "third_party/imgui/imgui.h", "cmake/probe.cpp",
                                           "docs/example.c", "main.cpp"));

// A source in third_party/ or directly in the root would be an error, but these names are not
// those of sources and are passed over. The close call is rom_sha1.cpp.in: its last extension is
// .in, so the .cpp before it does not count.
TEST(LayerCheck, LeavesOtherFilesOutOfTheUnits) {
    std::vector<SourceFile> files = {
        {"tools/text/collate_tables.py", ""},
        {"fuzz/make_corpus.py", ""},
        {"src/port/CMakeLists.txt", ""},
        {"src/port/userfiles/rom_sha1.cpp.in", ""},
        {"assets/builtin/shaders/a.glsl", ""},
        {"third_party/imgui/LICENSE.txt", ""},
        {"CMakeLists.txt", ""},
    };
    std::vector<std::string> errors;
    EXPECT_THAT(LayerCheck::FindViolations(files, kOrders, errors), ::testing::IsEmpty());
    EXPECT_THAT(errors, ::testing::IsEmpty());
}

// Reduces violations to their two ends, in the order FindViolations gives them, for tests that do
// not look at the rule's text. Errors fail the calling test from here. That has to be an EXPECT,
// since the ASSERT macros need a function that returns nothing.
std::vector<std::string> ViolatingEdges(const std::vector<SourceFile>& files) {
    std::vector<std::string> errors;
    std::vector<std::string> edges;
    for (const LayerCheck::Violation& violation : LayerCheck::FindViolations(files, kOrders, errors)) {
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

// The includes go down the order, as from engine at 14 to gfx at 9, to os at 2 and to pacing at 1.
// The tree runs twice: with the order given directly, and through Check, which has to parse it
// from kPortCMake first.
TEST(LayerCheck, PassesPortFoldersThatIncludeOnlyEarlierOnes) {
    EXPECT_THAT(ViolatingEdges(kPortTree), ::testing::IsEmpty());
    LayerCheck::Report report = LayerCheck::Check(kPortTree, CMakeTexts(), "");
    EXPECT_TRUE(report.Passed()) << ::testing::PrintToString(report.Errors);
}

TEST(LayerCheck, ReportsAPortFolderMissingFromTheOrderAndTheIncludesOfIt) {
    std::vector<SourceFile> files = kPortTree;
    files.push_back({"src/port/vulkan_failure/dialog.h", "#include \"port/os/clock.h\"\n"});
    files.push_back({"src/port/vulkan_failure/dialog.cpp", "#include \"port/vulkan_failure/dialog.h\"\n"});
    files.push_back({"src/port/engine/start.cpp", "#include \"port/vulkan_failure/dialog.h\"\n"});
    std::vector<std::string> errors;
    std::vector<LayerCheck::Violation> found = LayerCheck::FindViolations(files, kOrders, errors);
    // Two files lie in the new folder, but it is reported once, by folder and not by file.
    EXPECT_THAT(errors, ::testing::ElementsAre("src/port/vulkan_failure/ is not in port's folder order; add it to "
                                               "set(QUENLOW_PORT_FOLDERS ...) in src/port/CMakeLists.txt"));
    // Only engine's include of the unlisted folder counts. That folder has no place in the order,
    // so its own include of os is not held against it, and dialog.cpp includes a header of its own
    // folder.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].From, "src/port/engine/start.cpp");
    EXPECT_EQ(found[0].Rule, "port/engine includes port/vulkan_failure, which is not in the order; port's folders "
                             "include only folders before them (src/port/CMakeLists.txt)");
}

// Port's list is empty here, which is one error and leaves port's folders without an order. The
// added include from os at 2 to gfx at 9 would break the order in kPortCMake but is not reported,
// so Unlisted stays empty. The report still fails, since one error is enough for that, and so an
// emptied list cannot switch the rule off unnoticed.
TEST(LayerCheck, LeavesTheOrderRuleOutWhenThereIsNoOrder) {
    std::vector<SourceFile> files = kPortTree;
    files.push_back({"src/port/os/frame.cpp", "#include \"port/gfx/gfx.h\"\n"});
    LayerCheck::Report report = LayerCheck::Check(files, CMakeTexts("set(QUENLOW_PORT_FOLDERS)\n"), "");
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
    EXPECT_EQ(LayerCheck::ParseFolderOrder(OrderOf("port"), GetParam().Text, errors), GetParam().Order);
    EXPECT_THAT(errors, ::testing::IsEmpty());
}

// The texts use the freedom CMake allows: a command name in capitals, tabs and newlines between
// words, a quoted "os;gfx" that counts as two folders, and comments, both to the end of a line and
// in brackets across lines. The last case holds look-alikes ahead of the list: another variable, a
// name that only begins with QUENLOW_PORT_FOLDERS, and offset(x), whose name ends in set. None of
// them may be taken for the list.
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
    // The returned list is dropped, because these cases settle only that there is one error and
    // what it says.
    LayerCheck::ParseFolderOrder(OrderOf("port"), GetParam().Text, errors);
    EXPECT_THAT(errors, ::testing::ElementsAre(::testing::AllOf(::testing::StartsWith("src/port/CMakeLists.txt: "),
                                                                ::testing::HasSubstr(GetParam().Says))));
}

// A set inside a comment is no set, and a list that holds only a comment is empty. Names are taken
// as written, so ${MORE} is refused and not expanded. A folder listed twice would have two places
// in the order, and a second set would leave open which list counts, so both are errors as well.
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
    {"game/src/math/math_internal.h", ""},
    {"game/src/math/matrix.cpp", "#include \"game/math/math_internal.h\"\n"},
    {"src/save_model/save.h", ""},
    {"program/composition/game_composition.h", "#include \"game/game_state.h\"\n#include \"save_model/save.h\"\n"},
};

// The program's folders as its units stand: the save editor under the launcher, both over the save model, the tables
// over the game, and the composition above them all.
const std::vector<SourceFile> kProgramTree = {
    {"program/composition/main.cpp",
     "#include \"program/composition/game_composition.h\"\n#include \"program/launcher/launcher.h\"\n"},
    {"program/composition/game_composition.h", "#include \"program/generated/generated_tables.h\"\n"},
    {"program/composition/game_composition.cpp",
     "#include \"program/composition/game_composition.h\"\n#include \"program/launcher/launcher.h\"\n"},
    {"program/generated/generated_tables.h", "#include \"game/game_state.h\"\n"},
    {"program/launcher/launcher.h", "#include \"program/launcher/cards/card.h\"\n"},
    {"program/launcher/launcher.cpp",
     "#include \"program/launcher/launcher.h\"\n#include \"program/save_editor/editor.h\"\n"},
    {"program/launcher/cards/card.h", "#include \"program/launcher/panels/panel.h\"\n"},
    {"program/launcher/panels/panel.h", "#include \"save_model/save.h\"\n"},
    {"program/save_editor/editor.h", "#include \"save_model/save.h\"\n"},
    {"program/save_editor/editor.cpp", "#include \"program/save_editor/editor.h\"\n"},
    {"program/launcher/tests/LauncherTests.cpp", "#include \"program/save_editor/editor.h\"\n"},
    {"program/tests/ProgramTests.cpp", "#include \"program/composition/game_composition.h\"\n"},
    {"src/save_model/save.h", ""},
    {"game/src/game_state.h", ""},
};

// The framework's folders in their written order: the composition above the folders it composes.
const std::vector<SourceFile> kLumoTree = {
    {"liblumo/src/lumo_box/Env.h", ""},
    {"liblumo/src/lumo/utils/GuardedLog.h", ""},
    {"liblumo/src/lumo/core/Component.h", "#include \"lumo/utils/GuardedLog.h\"\n"},
    {"liblumo/src/lumo/core/Context.h", "#include \"lumo/core/Component.h\"\n"},
    {"liblumo/src/lumo/core/Context.cpp", "#include \"lumo/core/Context.h\"\n#include \"lumo_box/Env.h\"\n"},
    {"liblumo/src/lumo/log/Logger.h", "#include \"lumo/core/Component.h\"\n"},
    {"liblumo/src/lumo/window/Window.h", "#include \"lumo/core/Component.h\"\n"},
    {"liblumo/src/lumo/window/gui/GuiWindowSource.h", ""},
    {"liblumo/src/lumo/window/gui/Gui.cpp",
     "#include \"lumo/window/Window.h\"\n#include \"lumo/window/gui/GuiWindowSource.h\"\n"},
    {"liblumo/src/lumo/controller/ControlDeck.h",
     "#include \"lumo/core/Component.h\"\n#include \"lumo/window/gui/GuiWindowSource.h\"\n"},
    {"liblumo/src/lumo/composition/DefaultComposition.h", "#include \"lumo/core/Context.h\"\n"},
    {"liblumo/src/lumo/composition/DefaultComposition.cpp",
     "#include \"lumo/composition/DefaultComposition.h\"\n#include \"lumo/controller/ControlDeck.h\"\n"
     "#include \"lumo/log/Logger.h\"\n#include \"lumo/window/Window.h\"\n"},
    {"liblumo/src/lumo/tests/core/ContextTests.cpp", "#include \"lumo/composition/DefaultComposition.h\"\n"},
};

// The planted includes below build on these trees, so they have to be without violations first;
// otherwise an edge found there could not be put down to the planted file. In the game, main_menu
// includes title but not the other way round, and ui, text and gfx form a chain with no way back.
// The include from audio/player to runtime/disk counts as audio using runtime, because that is
// where the two paths part.
TEST(LayerCheck, PassesTheGameProgramAndFrameworkFoldersAsTheyAre) {
    EXPECT_THAT(ViolatingEdges(kGameTree), ::testing::IsEmpty());
    EXPECT_THAT(ViolatingEdges(kProgramTree), ::testing::IsEmpty());
    EXPECT_THAT(ViolatingEdges(kLumoTree), ::testing::IsEmpty());
}

struct Planted {
    const char* Name;
    const std::vector<SourceFile>* Tree;
    SourceFile File;
    // What has to be reported once the file is in the tree. For a loop this also holds the tree's
    // own includes that close it, so there can be more edges than the planted file has includes.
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
    std::vector<LayerCheck::Violation> found = LayerCheck::FindViolations(files, kOrders, errors);
    EXPECT_THAT(errors, ::testing::IsEmpty());
    std::vector<std::string> edges;
    for (const LayerCheck::Violation& violation : found) {
        edges.push_back(violation.From + " -> " + violation.To);
        // Says describes the planted include alone; for other includes in the same loop only the
        // edge is checked.
        if (violation.From == planted.File.Path) {
            EXPECT_THAT(violation.Rule, ::testing::HasSubstr(planted.Says));
        }
    }
    EXPECT_THAT(edges, ::testing::UnorderedElementsAreArray(planted.Edges));
}

// Gives the cases names in place of numbers. The framework does not accept spaces or repeated
// names here, so each Name has to be one word and unique.
std::string PlantedName(const ::testing::TestParamInfo<Planted>& info) {
    return info.param.Name;
}

// In GameTopLevel a file in runtime/memory/ includes one in audio/synth/. The paths part at
// runtime and audio, so this counts as runtime using audio. The tree already has audio using
// runtime twice, from audio.h and from player.cpp, so all three includes are reported. GameScreens
// is the same one level down, where modes/title and modes/main_menu part. The lumo cases break the
// written order instead, and there the planted include alone is reported: window/gui/ counts as
// window, at 9, when it includes controller, at 10.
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
        Planted{"LauncherFolders",
                &kProgramTree,
                {"program/launcher/panels/panel.cpp", "#include \"program/launcher/cards/card.h\"\n"},
                {"program/launcher/panels/panel.cpp -> program/launcher/cards/card.h",
                 "program/launcher/cards/card.h -> program/launcher/panels/panel.h"},
                "the program's sibling folders include one another in a loop (a folder's own files may use its "
                "subfolders, but siblings go one way): launcher/panels -> launcher/cards -> launcher/panels"},
        Planted{"LauncherGame",
                &kProgramTree,
                {"program/launcher/new/scores.cpp", "#include \"game/game_state.h\"\n"},
                {"program/launcher/new/scores.cpp -> game/src/game_state.h"},
                "launcher includes game, which is not below it (launcher uses port, save_model, save_editor)"},
        Planted{"SaveEditorGame",
                &kProgramTree,
                {"program/save_editor/new/names.cpp", "#include \"game/game_state.h\"\n"},
                {"program/save_editor/new/names.cpp -> game/src/game_state.h"},
                "save_editor includes game, which is not below it (save_editor uses port, save_model)"},
        Planted{"SaveEditorLauncher",
                &kProgramTree,
                {"program/save_editor/pages.cpp", "#include \"program/launcher/launcher.h\"\n"},
                {"program/save_editor/pages.cpp -> program/launcher/launcher.h"},
                "save_editor includes launcher, which is not below it"},
        Planted{"LauncherComposition",
                &kProgramTree,
                {"program/launcher/run.cpp", "#include \"program/composition/game_composition.h\"\n"},
                {"program/launcher/run.cpp -> program/composition/game_composition.h"},
                "launcher includes program, which is not below it"},
        Planted{"LumoCoreComposition",
                &kLumoTree,
                {"liblumo/src/lumo/core/Tickable.cpp", "#include \"lumo/composition/DefaultComposition.h\"\n"},
                {"liblumo/src/lumo/core/Tickable.cpp -> liblumo/src/lumo/composition/DefaultComposition.h"},
                "lumo/core includes lumo/composition, which comes after it; lumo's folders include only folders "
                "before them (liblumo/CMakeLists.txt)"},
        Planted{"LumoWindowController",
                &kLumoTree,
                {"liblumo/src/lumo/window/gui/Devices.cpp", "#include \"lumo/controller/ControlDeck.h\"\n"},
                {"liblumo/src/lumo/window/gui/Devices.cpp -> liblumo/src/lumo/controller/ControlDeck.h"},
                "lumo/window includes lumo/controller, which comes after it"},
        Planted{"LumoUtilsLog",
                &kLumoTree,
                {"liblumo/src/lumo/utils/FileHelper.cpp", "#include \"lumo/log/Logger.h\"\n"},
                {"liblumo/src/lumo/utils/FileHelper.cpp -> liblumo/src/lumo/log/Logger.h"},
                "lumo/utils includes lumo/log, which comes after it"},
        Planted{"LumoTopLevelFile",
                &kLumoTree,
                {"liblumo/src/lumo/Lumo.h", "#include \"lumo/core/Context.h\"\n"},
                {"liblumo/src/lumo/Lumo.h -> liblumo/src/lumo/core/Context.h"},
                "lumo's top-level files are shared by every folder and include none of them"},
        Planted{"InternalHeaderElsewhere",
                &kGameTree,
                {"game/src/scene/geo_node.cpp", "#include \"game/math/math_internal.h\"\n"},
                {"game/src/scene/geo_node.cpp -> game/src/math/math_internal.h"},
                "game/src/math/math_internal.h is internal to game/src/math/: only that folder's files and the "
                "tests include it"},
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

// A new framework folder in a loop with core fails wherever it goes: left out of the order, after core or before it.
TEST(LayerCheck, RefusesANewLumoFolderInALoopWithCore) {
    std::vector<SourceFile> files = kLumoTree;
    // The two added includes form a loop between core and the new folder. Lumo has a written
    // order, so only the include that goes against it is reported, unlike in the game, where a
    // loop reports both directions.
    files.push_back({"liblumo/src/lumo/fresh/Fresh.h", "#include \"lumo/core/Context.h\"\n"});
    files.push_back({"liblumo/src/lumo/core/Part.cpp", "#include \"lumo/fresh/Fresh.h\"\n"});
    const std::string toFresh = "liblumo/src/lumo/core/Part.cpp -> liblumo/src/lumo/fresh/Fresh.h";
    const std::string toCore = "liblumo/src/lumo/fresh/Fresh.h -> liblumo/src/lumo/core/Context.h";
    struct Placement {
        std::vector<std::string> Order;
        std::vector<std::string> Edges;
        std::vector<std::string> Errors;
    };
    std::vector<std::string> afterCore = kLumoOrder;
    // Index 2 gives utils, core, fresh, log: core at 1 now includes fresh at 2, which comes after
    // it.
    afterCore.insert(afterCore.begin() + 2, "fresh");
    std::vector<std::string> beforeCore = kLumoOrder;
    // Index 1 moves core to 2, giving utils, fresh, core: now it is fresh at 1 that includes a
    // later folder, so the other include is at fault.
    beforeCore.insert(beforeCore.begin() + 1, "fresh");
    // Left out of the order, the folder gives an error, and core's include of it is refused as
    // well. Its own include of core is not reported, as with port's unlisted folder above.
    const Placement placements[] = {
        {kLumoOrder,
         {toFresh},
         {"liblumo/src/lumo/fresh/ is not in lumo's folder order; add it to set(QUENLOW_LUMO_FOLDERS ...) in "
          "liblumo/CMakeLists.txt"}},
        {afterCore, {toFresh}, {}},
        {beforeCore, {toCore}, {}},
    };
    for (const Placement& placement : placements) {
        std::vector<std::string> errors;
        std::vector<std::string> edges;
        for (const LayerCheck::Violation& violation :
             LayerCheck::FindViolations(files, {{"lumo", placement.Order}, {"port", kPortOrder}}, errors)) {
            edges.push_back(violation.From + " -> " + violation.To);
        }
        EXPECT_EQ(edges, placement.Edges) << ::testing::PrintToString(placement.Order);
        EXPECT_EQ(errors, placement.Errors);
    }
}

TEST(LayerCheck, LetsAParentAndItsSubfoldersUseEachOtherAtEveryLevel) {
    std::vector<SourceFile> files = kGameTree;
    files.push_back({"game/src/runtime/memory/bank.cpp", "#include \"game/runtime/runtime.h\"\n"
                                                         "#include \"game/game_state.h\"\n"});
    files.push_back({"game/src/runtime/loader.cpp", "#include \"game/runtime/memory/bank.h\"\n"
                                                    "#include \"game/runtime/disk/disk.h\"\n"});
    // Included by loader.cpp above and state.cpp below. Without this entry both includes would
    // match no file of the tree and be skipped, and the test would pass without trying them. The
    // same holds for state.h further down.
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
        LayerCheck::FindViolations(Pair(c.From, c.Spelled, c.To), kOrders, errors);
    // The include breaks no layer or folder rule, so a refused spelling shows up among the errors
    // and not as a violation that an exception could cover.
    EXPECT_THAT(found, ::testing::IsEmpty());
    if (c.Wanted == nullptr) {
        EXPECT_THAT(errors, ::testing::IsEmpty());
    } else {
        EXPECT_THAT(errors, ::testing::ElementsAre(std::string(c.From) + ":2: \"" + c.Spelled +
                                                   "\" is found only beside the file (" + c.To + "); spell it \"" +
                                                   c.Wanted + "\""));
    }
}

// From game/src/runtime/memory/, memory_main.h is found only beside the file, and the wanted
// spelling replaces game/src/ with game/ at the front of the path. The place of the included file
// matters too: game/tests/ may name its own AudioReset.h in short, but has to spell audio.h from
// the root because that lies in game/src/. In program/ even a fixture in tests/ is spelled from
// the root. The short spellings in hexoslib, port, rastra and shardel are accepted.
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
        Spelling{"program/composition/scene_run.cpp", "program/composition/game_composition.h",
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
    // No file is in a loop here: Interpreter.cpp includes Debugger.h, and a different file,
    // Debugger.cpp, includes Types.h. The loop is between the two folders, so both includes are
    // reported, although interpreter including debug is allowed when it stands alone.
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
    // The spelling fits both src/port/x.h and shardel/src/port/x.h. This has to be an error at the
    // line of the include and not a silent choice of one match. The returned violations are
    // dropped, as only the error matters here.
    LayerCheck::FindViolations(files, kOrders, errors);
    EXPECT_THAT(errors, ::testing::ElementsAre(::testing::HasSubstr("src/port/os/a.cpp:1")));
}

TEST(LayerCheck, IgnoresIncludesOutsideTheTree) {
    // The first two includes match no file of the tree. The third would match one, and lumo may
    // not include rastra, so it would be a violation if the comment signs before it were
    // overlooked. That is why x.h is in the list.
    std::vector<SourceFile> files = {
        {"liblumo/src/lumo/a.cpp", "#include \"imgui.h\"\n#include <spdlog/spdlog.h>\n// #include \"rastra/x.h\"\n"},
        {"liblumo/src/rastra/x.h", ""},
    };
    EXPECT_THAT(ViolatingEdges(files), ::testing::IsEmpty());
}

TEST(LayerCheck, SeesAngleIncludesOfTheTreesOwnHeaders) {
    // The spaces before and after the # are allowed by the language and must not hide the include.
    // Angle brackets do not exempt it either: what counts is that the spelling leads to a file of
    // the tree.
    std::vector<SourceFile> files = {
        {"liblumo/src/lumo/a.cpp", "  #  include <rastra/x.h>\n"},
        {"liblumo/src/rastra/x.h", ""},
    };
    EXPECT_THAT(ViolatingEdges(files), ::testing::ElementsAre("liblumo/src/lumo/a.cpp -> liblumo/src/rastra/x.h"));
}

// Both includes come from one file and lead to units that lumo may not use. They differ in To, so
// an exception has to match both ends and cannot cover the file as a whole.
const std::vector<SourceFile> kTwoViolations = {
    {"liblumo/src/lumo/a.cpp", "#include \"rastra/x.h\"\n#include \"liblumo/y.h\"\n"},
    {"liblumo/src/rastra/x.h", ""},
    {"liblumo/src/liblumo/y.h", ""},
};

TEST(LayerCheck, PassesWhenEveryViolationIsListed) {
    LayerCheck::Report report = LayerCheck::Check(kTwoViolations, CMakeTexts(),
                                                  "# known\n"
                                                  "liblumo/src/lumo/a.cpp -> liblumo/src/rastra/x.h : "
                                                  "moving\n"
                                                  "liblumo/src/lumo/a.cpp -> liblumo/src/liblumo/y.h : "
                                                  "moving\n");
    EXPECT_TRUE(report.Passed());
}

TEST(LayerCheck, FailsOnAViolationThatIsNotListed) {
    LayerCheck::Report report =
        LayerCheck::Check(kTwoViolations, CMakeTexts(), "liblumo/src/lumo/a.cpp -> liblumo/src/rastra/x.h : moving\n");
    // Only the include of x.h is listed, so the one left over has to be that of y.h.
    ASSERT_EQ(report.Unlisted.size(), 1u);
    EXPECT_EQ(report.Unlisted[0].To, "liblumo/src/liblumo/y.h");
    EXPECT_FALSE(report.Passed());
}

TEST(LayerCheck, FailsOnAListedExceptionThatNoLongerOccurs) {
    LayerCheck::Report report = LayerCheck::Check(kTwoViolations, CMakeTexts(),
                                                  "liblumo/src/lumo/a.cpp -> liblumo/src/rastra/x.h : a\n"
                                                  "liblumo/src/lumo/a.cpp -> liblumo/src/liblumo/y.h : b\n"
                                                  "liblumo/src/lumo/z.cpp -> liblumo/src/rastra/x.h : c\n");
    ASSERT_EQ(report.Stale.size(), 1u);
    // The third line names z.cpp, which is not in the tree, so no violation answers to it. Lines
    // count from 1, and the tool prints this number after the name of the exceptions file.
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
