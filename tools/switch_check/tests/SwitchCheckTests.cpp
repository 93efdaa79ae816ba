/*
 * Runs the checker on small sources and documents held in strings, without touching the disk. Tree
 * and Document form a matching pair, and most tests change one side and expect exactly the
 * messages that follow. ElementsAre also fixes the number and order of messages, so an extra
 * report caused by the same mistake fails a test. The line numbers in the expected texts depend on
 * the exact layout of these two helpers.
 */
#include "../SwitchCheck.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using SwitchCheck::SourceFile;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Takes up two lines wherever it is used, which counts towards the row numbers expected below.
const char* const kHeader = "| Switch | Values | Meaning |\n| --- | --- | --- |\n";

// Two modules, each declaring its switch once with its meaning above it.
std::vector<SourceFile> Tree() {
    return {{"src/port/os/os_clock.cpp", "namespace {\n"
                                         "// Ends the run at this route tick.\n"
                                         "constinit Lumo::EnvSwitch sStopAt(\"PORT_STOP_AT\");\n"
                                         "} // namespace\n"},
            {"liblumo/src/lumo/core/Context.cpp", "// The application directory, instead of the one under the home.\n"
                                                  "constinit EnvSwitch sLumoHome(\"LUMO_HOME\");\n"}};
}

std::string Document() {
    return std::string("# Switches\n\n## Speed\n\n") + kHeader +
           "| `PORT_STOP_AT` | a tick | Ends the run at this route tick. |\n"
           "\n## Other variables\n\n" +
           kHeader + "| `LUMO_HOME` | a folder | The application directory, instead of the one under the home. |\n";
}

TEST(SwitchCheck, PassesWhenCodeAndDocumentAgree) {
    EXPECT_THAT(SwitchCheck::Check(Tree(), Document()), IsEmpty());
}

TEST(SwitchCheck, ReportsSwitchMissingFromDocument) {
    std::vector<SourceFile> files = Tree();
    files.push_back({"game/src/audio/audio_thread.cpp", "// Runs the game without any sound.\n"
                                                        "constinit Lumo::EnvSwitch sNoAudio(\"PORT_NO_AUDIO\");\n"});
    // The new switch has a comment, so the missing row is the only complaint.
    EXPECT_THAT(SwitchCheck::Check(files, Document()),
                ElementsAre(HasSubstr("PORT_NO_AUDIO (game/src/audio/audio_thread.cpp:2) is missing from")));
}

TEST(SwitchCheck, ReportsStaleDocumentLine) {
    const std::string document = Document() + "| `PORT_GONE` | set | Did something once. |\n";
    EXPECT_THAT(SwitchCheck::Check(Tree(), document),
                ElementsAre(HasSubstr("docs/switches.md:14: PORT_GONE is read nowhere in the code")));
}

TEST(SwitchCheck, ReportsSwitchDeclaredTwice) {
    std::vector<SourceFile> files = Tree();
    files.push_back({"src/port/entry/entry.cpp", "void Run() {\n"
                                                 "    // Ends the run at this route tick.\n"
                                                 "    static constinit Lumo::EnvSwitch sAgain(\"PORT_STOP_AT\");\n"
                                                 "}\n"});
    // Places are listed in the order the files were given, not by path. The repeated comment
    // matches the document, so nothing else is reported.
    EXPECT_THAT(SwitchCheck::Check(files, Document()),
                ElementsAre(HasSubstr("PORT_STOP_AT is declared in 2 places (src/port/os/os_clock.cpp:3, "
                                      "src/port/entry/entry.cpp:3)")));
}

TEST(SwitchCheck, CountsAnyLiteralOfASwitchNameAsADeclaration) {
    std::vector<SourceFile> files = Tree();
    // The first line names a switch in a plain table, without any call, and the second sets a
    // variable through Env::Set. Neither has a comment, yet no message says so, because the
    // declarations in Tree supply the meaning. LUMO_HOME comes first since names are reported
    // alphabetically.
    files.push_back({"src/port/entry/command_line.cpp", "constexpr Pair kPairs[] = {{\"--stop\", \"PORT_STOP_AT\"}};\n"
                                                        "void Apply() { Lumo::Env::Set(\"LUMO_HOME\", \"/x\"); }\n"});
    EXPECT_THAT(SwitchCheck::Check(files, Document()), ElementsAre(HasSubstr("LUMO_HOME is declared in 2 places"),
                                                                   HasSubstr("PORT_STOP_AT is declared in 2")));
}

TEST(SwitchCheck, ReportsMeaningThatDiffersFromTheComment) {
    std::string document = Document();
    const std::string meaning = "Ends the run at this route tick.";
    document.replace(document.find(meaning), meaning.size(), "Stops somewhere.");
    EXPECT_THAT(SwitchCheck::Check(Tree(), document),
                ElementsAre(AllOf(HasSubstr("docs/switches.md:7: PORT_STOP_AT's meaning differs from the comment at "
                                            "src/port/os/os_clock.cpp:3"),
                                  HasSubstr("document: Stops somewhere."),
                                  HasSubstr("code:     Ends the run at this route tick."))));
}

TEST(SwitchCheck, ReportsDeclarationWithoutComment) {
    std::vector<SourceFile> files = {{"src/port/os/os_clock.cpp",
                                      "int x = 0;\n"
                                      "constinit Lumo::EnvSwitch sStopAt(\"PORT_STOP_AT\");\n"},
                                     Tree()[1]};
    // The line above is code, so no meaning is found. Only that is reported: with nothing read
    // from the code, the document's meaning is not compared.
    EXPECT_THAT(SwitchCheck::Check(files, Document()),
                ElementsAre(HasSubstr("src/port/os/os_clock.cpp:2: PORT_STOP_AT: no comment says what it does")));
}

TEST(SwitchCheck, ReportsCommentOverSeveralLines) {
    // The second comment line equals the document's text word for word. It is refused all the
    // same, because another comment line stands above it.
    std::vector<SourceFile> files = {{"src/port/os/os_clock.cpp",
                                      "// Ends the run at this route tick,\n"
                                      "// Ends the run at this route tick.\n"
                                      "constinit Lumo::EnvSwitch sStopAt(\"PORT_STOP_AT\");\n"},
                                     Tree()[1]};
    EXPECT_THAT(SwitchCheck::Check(files, Document()), ElementsAre(HasSubstr("runs over more than one line")));
}

TEST(SwitchCheck, ReadsMeaningAtTheEndOfTheLine) {
    // The heading sits directly above the literal and would be taken as its meaning if the comment
    // at the end of the line were not looked at first.
    std::vector<SourceFile> files = {{"src/port/os/os_clock.cpp", "constinit EnvSwitch sAll[] = {\n"
                                                                  "    // A heading, not a meaning\n"
                                                                  "    EnvSwitch(\"PORT_STOP_AT\"), // Ends the run at "
                                                                  "this route tick.\n"
                                                                  "};\n"},
                                     Tree()[1]};
    EXPECT_THAT(SwitchCheck::Check(files, Document()), IsEmpty());
}

TEST(SwitchCheck, IgnoresNamesInCommentsMessagesAndOtherLiterals) {
    // Each line holds a different trap: names inside both kinds of comment, a name within a longer
    // message, a capital word handed to an ordinary function, a name in a raw string, a quote as a
    // character, a digit separator, and a constant that only looks like a variable.
    const SourceFile file{"src/port/capture/frame_captures.cpp",
                          "// PORT_STOP_AT and \"PORT_STOP_AT\" in a comment\n"
                          "/* \"PORT_STOP_AT\" in a block comment */\n"
                          "void F() { std::printf(\"PORT_STOP_AT is set\\n\"); Show(\"DISPLAY\"); }\n"
                          "auto s = R\"(\"PORT_STOP_AT\")\"; char q = '\"'; long n = 1'000;\n"
                          "const char* kTitle = \"WINDOW\";\n"};
    EXPECT_THAT(SwitchCheck::FindDeclarations(file), IsEmpty());
}

TEST(SwitchCheck, IgnoresTranslationIdsHandedToTheTextLookup) {
    // The second call has a space after its bracket, which the backward walk must skip. The last
    // line shows that only the lookup functions are exempt: a PORT_ name handed to any other
    // function still counts.
    const SourceFile file{"game/src/modes/options.cpp",
                          "const char* a = Port_Text_LookupId(\"PORT_OPTIONS_NAMES\");\n"
                          "const char* b = calls.lookupTextId( \"PORT_OPTIONS_SUBTITLES\");\n"
                          "// c\n"
                          "Show(\"PORT_STOP_AT\");\n"};
    std::vector<std::string> names;
    for (const SwitchCheck::Declaration& d : SwitchCheck::FindDeclarations(file)) {
        names.push_back(d.Name);
    }
    EXPECT_THAT(names, ElementsAre("PORT_STOP_AT"));
}

TEST(SwitchCheck, FindsEveryWayOfNamingAVariable) {
    const SourceFile file{"src/port/entry/entry.cpp", "// a\n"
                                                      "constinit Lumo::EnvSwitch sA(\"A_ONE\");\n"
                                                      "// b\n"
                                                      "Lumo::EnvSwitch(\"B_TWO\"),\n"
                                                      "// c\n"
                                                      "Lumo::Env::SetIfUnset(\"C_THREE\", \"1\");\n"
                                                      "// d\n"
                                                      "const char* d = std::getenv( \"D_FOUR\" );\n"
                                                      "// e\n"
                                                      "inline constexpr const char* kE = \"PORT_FIVE\";\n"};
    std::vector<std::string> names;
    for (const SwitchCheck::Declaration& d : SwitchCheck::FindDeclarations(file)) {
        names.push_back(d.Name + "@" + std::to_string(d.Line) + ":" + d.Meaning);
    }
    // Joins name, line and meaning into one string, so a meaning attached to the wrong declaration
    // shows up as well.
    EXPECT_THAT(names, ElementsAre("A_ONE@2:a", "B_TWO@4:b", "C_THREE@6:c", "D_FOUR@8:d", "PORT_FIVE@10:e"));
}

TEST(SwitchCheck, ReadsOnlyProductionCode) {
    EXPECT_TRUE(SwitchCheck::IsProduction("src/port/os/os_clock.cpp"));
    EXPECT_TRUE(SwitchCheck::IsProduction("liblumo/src/rastra/interpreter/EnvSwitches.h"));
    EXPECT_TRUE(SwitchCheck::IsProduction("game/src/audio/subtitles.cpp"));
    EXPECT_TRUE(SwitchCheck::IsProduction("tools/tobik_run/main.cpp"));
    // Refused for different reasons: a tests folder deep in the path, a folder ending in "_tests",
    // a path below none of the source folders, and a file that is not a source.
    EXPECT_FALSE(SwitchCheck::IsProduction("src/port/tests/os/ClockTests.cpp"));
    EXPECT_FALSE(SwitchCheck::IsProduction("program/display_tests/SmokeTests.cpp"));
    EXPECT_FALSE(SwitchCheck::IsProduction("tests/fakes/ScopedEnv.h"));
    EXPECT_FALSE(SwitchCheck::IsProduction("src/port/CMakeLists.txt"));
    std::vector<SourceFile> files = Tree();
    // Were this file read, PORT_STOP_AT would count as declared twice.
    files.push_back({"src/port/tests/os/ClockTests.cpp", "Env(\"PORT_STOP_AT\", \"5\");\n"});
    EXPECT_THAT(SwitchCheck::Check(files, Document()), IsEmpty());
}

TEST(SwitchCheck, ReportsMalformedAndRepeatedRows) {
    const std::string document = Document() + "| `PORT_STOP_AT` | a tick | Ends the run at this route tick. |\n"
                                              "| `PORT_NO_MEANING` | set |\n"
                                              "| `not a name` | set | Something. |\n";
    EXPECT_THAT(SwitchCheck::Check(Tree(), document),
                ElementsAre(HasSubstr(":15: PORT_NO_MEANING's row needs three filled cells"),
                            HasSubstr(":16: the first cell holds one variable name"),
                            HasSubstr(":14: PORT_STOP_AT is listed already at line 7")));
}

// The README may name a variable the code reads, and any `$NAME` or `NAME=value`; the document names it in a table
// or in its prose. A constant in capitals and a CMake option are no variables.
TEST(SwitchCheck, PassesAReadmeWhoseVariablesTheDocumentNames) {
    // QUENLOW_JOBS appears in no source and no table row; its mention in the prose is enough. In
    // the README its span runs over a line break, and the name is what stands before the equals
    // sign.
    const std::string document = Document() + "\n## Scripts\n\n- `QUENLOW_JOBS`: parallel jobs.\n";
    const std::string readme = "Run `LUMO_HOME=<folder> quenlow` with `PORT_STOP_AT`, or `QUENLOW_JOBS=2\n"
                               "./tools/test.sh`. Not variables: `PLAY`, `SCENE_MODE_CHOOSE`,\n"
                               "`-DQUENLOW_ROM_SHA1=<digits>`, `PORT_TOBIK_ROMn`, `Window.Backend.Id`.\n";
    EXPECT_THAT(SwitchCheck::Check(Tree(), document, readme), IsEmpty());
}

TEST(SwitchCheck, ReportsEachReadmeVariableMissingFromTheDocument) {
    std::vector<SourceFile> files = Tree();
    files.push_back({"src/port/entry/display.cpp", "// The X11 display to open.\nEnvSwitch sDisplay(\"DISPLAY\");\n"});
    const std::string document = Document() + "| `DISPLAY` | a display | The X11 display to open. |\n";
    const std::string readme = "Set `PORT_STOP_AT` and `DISPLAY`.\n\n`QUENLOW_FUZZ_SECONDS=N` changes how long,\n"
                               "`GTEST_RANDOM_SEED=N ctest` repeats an order, `$XDG_CACHE_HOME` moves the caches\n"
                               "and `QUENLOW_FUZZ_SECONDS` again.\n";
    const std::string says = " is not in docs/switches.md: list every environment variable the README names there";
    EXPECT_THAT(SwitchCheck::Check(files, document, readme),
                ElementsAre("README.md:3: QUENLOW_FUZZ_SECONDS" + says, "README.md:4: GTEST_RANDOM_SEED" + says,
                            "README.md:4: XDG_CACHE_HOME" + says));
    // Naming two of the three in the document's prose leaves one message. DISPLAY_TWO stands bare
    // and is not declared in the code, so it is passed over although the document does not know
    // it.
    EXPECT_THAT(SwitchCheck::Check(files, document + "- `QUENLOW_FUZZ_SECONDS`, `GTEST_RANDOM_SEED`\n",
                                   readme + "Unknown to the document: `DISPLAY_TWO` is no variable.\n"),
                ElementsAre("README.md:4: XDG_CACHE_HOME" + says));
}

} // namespace
