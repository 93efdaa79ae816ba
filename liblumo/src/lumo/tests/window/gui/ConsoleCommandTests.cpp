/*
 * Drives the console's built-in commands and key bindings and checks the lines shown, the result
 * codes, the stored variables and the saved file. Dispatch takes the route of a typed line, with
 * echo, history and result lines, while RunLine and Console->Run look at a command's own output
 * and code. Key tests set ImGui's key state and then advance frames, because bindings are looked
 * at while a frame runs. The variable store, console and window come from the shared setup, so
 * tests clear the log or set a variable again where earlier lines would disturb an exact
 * comparison.
 */
#include "fakes/ConsoleWindowSetup.h"

#include <SDL_scancode.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using Lumo::ConsoleVariableType;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The setup is a protected base: test bodies are members of classes derived from this fixture and
// can reach its helpers, while outside code cannot.
class ConsoleCommandTest : public ::testing::Test, protected Fakes::ConsoleWindowSetup {
protected:
    // Returns the raw text, not parsed JSON, so checks on it also depend on how the file is laid
    // out, such as the space after a colon.
    std::string SavedFile() { return Fakes::TemporaryFolder::Read(Config->GetPath()); }
};

} // namespace

// The leading character and the presence of a dot decide, not whether the text converts. So "-5"
// is a string because of its sign, "1e5" is an integer because it has no dot, and "1.2.3" is still
// a float. A lone "#" counts as a colour here, although set later rejects it.
TEST_F(ConsoleCommandTest, ValuesAreClassifiedByTheirCharacters) {
    const std::pair<const char*, ConsoleVariableType> cases[] = {
        {"12", ConsoleVariableType::Integer},  {"1.5", ConsoleVariableType::Float},
        {".5", ConsoleVariableType::Float},    {"5.", ConsoleVariableType::Float},
        {"1.2.3", ConsoleVariableType::Float}, {"12ab", ConsoleVariableType::Integer},
        {"1e5", ConsoleVariableType::Integer}, {"abc", ConsoleVariableType::String},
        {"a12", ConsoleVariableType::String},  {"-5", ConsoleVariableType::String},
        {"", ConsoleVariableType::String},     {"#12", ConsoleVariableType::Color},
        {"#", ConsoleVariableType::Color},
    };
    for (const auto& [value, type] : cases) {
        EXPECT_EQ(Lumo::ConsoleWindow::CheckVarType(value), static_cast<int32_t>(type)) << value;
    }
}

TEST_F(ConsoleCommandTest, SetStoresTheClassifiedValueAndSavesTheFile) {
    struct Case {
        const char* line;
        ConsoleVariableType type;
        std::string text;
    };
    // All cases write the same variable, so each one must also replace the type left by the one
    // before. "12ab" is classed as an integer and conversion stops at the first letter, leaving
    // 12. "hello world" is split at the space, and only the first word is stored.
    const Case cases[] = {
        {"set gFoo 12", ConsoleVariableType::Integer, "12"},
        {"set gFoo 1.5", ConsoleVariableType::Float, "1.5"},
        {"set gFoo abc", ConsoleVariableType::String, "abc"},
        {"set gFoo -5", ConsoleVariableType::String, "-5"},
        {"set gFoo 12ab", ConsoleVariableType::Integer, "12"},
        {"set gFoo hello world", ConsoleVariableType::String, "hello"},
    };
    for (const auto& c : cases) {
        ConsoleWindow->ClearLogs();
        ConsoleWindow->Dispatch(c.line);
        EXPECT_THAT(Lines(), ElementsAre(std::string("> ") + c.line, "[Vessa] Command Success!")) << c.line;
        const auto cvar = Cvars->Get("gFoo");
        ASSERT_NE(cvar, nullptr) << c.line;
        // The value is read by the type stored; another type's field would be garbage.
        ASSERT_EQ(cvar->Type, c.type) << c.line;
        switch (c.type) {
        case ConsoleVariableType::Integer:
            EXPECT_EQ(std::to_string(cvar->Integer), c.text) << c.line;
            break;
        case ConsoleVariableType::Float:
            EXPECT_FLOAT_EQ(cvar->Float, std::stof(c.text)) << c.line;
            break;
        default:
            EXPECT_STREQ(cvar->String, c.text.c_str()) << c.line;
        }
        // Strings are quoted in the file and numbers are not, so this also proves the type on
        // disk: "gFoo": 12 against "gFoo": "abc".
        EXPECT_THAT(SavedFile(),
                    HasSubstr("\"gFoo\": " + (c.type == ConsoleVariableType::String ? "\"" + c.text + "\"" : c.text)))
            << c.line;
    }
}

TEST_F(ConsoleCommandTest, ColoursReadAsRrGgBbAa) {
    // Read from the left, the digit pairs are red, green, blue and alpha, so 80 gives an alpha of
    // 128. The get command prints the bytes in the opposite order, alpha first, hence 800000FF.
    ConsoleWindow->Dispatch("set gCol #FF000080");
    Color_RGBA8 colour = Cvars->GetColor("gCol", {});
    EXPECT_EQ(colour.r, 255);
    EXPECT_EQ(colour.g, 0);
    EXPECT_EQ(colour.b, 0);
    EXPECT_EQ(colour.a, 128);
    EXPECT_EQ(RunLine("get gCol"), "[Vessa] Variable gCol is 800000FF");

    // The digits are read as one number, so six of them fill the lower three bytes: 00FFFFFF
    // leaves red at 0 and alpha at 255.
    ConsoleWindow->Dispatch("set gCol #FFFFFF");
    colour = Cvars->GetColor("gCol", {});
    EXPECT_EQ(colour.r, 0);
    EXPECT_EQ(colour.g, 255);
    EXPECT_EQ(colour.b, 255);
    EXPECT_EQ(colour.a, 255);

    // Four different bytes make the full reversal visible, where the first colour could hide a
    // swap of green and blue.
    ConsoleWindow->Dispatch("set gCol #11223344");
    EXPECT_EQ(RunLine("get gCol"), "[Vessa] Variable gCol is 44332211");
}

TEST_F(ConsoleCommandTest, GetShowsEveryType) {
    // Set through the store, because a typed "-3" would be classed as a string. The "%s" in the
    // text below shows that a value is never used as a format.
    Cvars->SetInteger("gInt", -3);
    Cvars->SetFloat("gFloat", 0.25f);
    Cvars->SetString("gText", "a%sb");
    const std::map<std::string, std::string> cases = {
        {"get gInt", "[Vessa] Variable gInt is -3"},
        {"get gFloat", "[Vessa] Variable gFloat is 0.250000"},
        {"get gText", "[Vessa] Variable gText is a%sb"},
        {"get gMissing", "[Vessa] Could not find variable gMissing"},
    };
    for (const auto& [line, expected] : cases) {
        EXPECT_EQ(RunLine(line), expected) << line;
        EXPECT_EQ(LastResult, 0) << line;
    }
    // A missing variable is reported as ordinary output with code 0, and that output appears where
    // a silent command would show the success line.
    ConsoleWindow->Dispatch("get gMissing");
    EXPECT_THAT(Lines(), ElementsAre("> get gMissing", "[Vessa] Could not find variable gMissing"));
}

// Unlike a missing variable, a type that get cannot print is a failure with code 1, and the
// message carries the number of the type.
TEST_F(ConsoleCommandTest, GetOfAThreeByteColourFails) {
    Cvars->SetColor24("gRgb", {1, 2, 3});
    EXPECT_EQ(RunLine("get gRgb"), "[Vessa] Loaded CVar with unsupported type: 4");
    EXPECT_EQ(LastResult, 1);
}

TEST_F(ConsoleCommandTest, ValuesTheConversionCannotHoldLeaveTheVariableAlone) {
    struct Case {
        const char* value;
        const char* message;
    };
    // Two kinds of failure are told apart: no usable digits at all, and a number too large for its
    // type. 2147483648 is one more than a 32-bit integer holds, the 21 hex digits exceed even 64
    // bits, and the long decimal is beyond the range of a float.
    const Case cases[] = {
        {".", "Invalid value: ."},
        {"#", "Invalid value: #"},
        {"#zz", "Invalid value: #zz"},
        {"99999999999", "Value out of range: 99999999999"},
        {"2147483648", "Value out of range: 2147483648"},
        {"#123456789012345678901", "Value out of range: #123456789012345678901"},
        {"1000000000000000000000000000000000000000000000000.5",
         "Value out of range: 1000000000000000000000000000000000000000000000000.5"},
    };
    for (const auto& c : cases) {
        // Each round writes and saves a known value first, so the comparisons afterwards show that
        // a failed set touches neither the variable nor the file.
        Cvars->SetInteger("gKeep", 7);
        Cvars->Save();
        const std::string before = SavedFile();
        ConsoleWindow->ClearLogs();
        ConsoleWindow->Dispatch(std::string("set gKeep ") + c.value);
        EXPECT_THAT(Lines(), ElementsAre(std::string("> set gKeep ") + c.value, "[Vessa] Command Failed with code 1",
                                         c.message, "[Vessa] Usage: set <varName> <varValue> "))
            << c.value;
        EXPECT_EQ(Cvars->GetInteger("gKeep", 0), 7) << c.value;
        EXPECT_EQ(SavedFile(), before) << c.value;
    }
    // The largest 32-bit integer is still accepted, which fixes the limit exactly between this
    // value and the one rejected above.
    EXPECT_EQ(RunLine("set gKeep 2147483647"), "");
    EXPECT_EQ(Cvars->GetInteger("gKeep", 0), 2147483647);
}

TEST_F(ConsoleCommandTest, MissingArgumentsFail) {
    // The texts are compared exactly and differ between commands: set and get end theirs with a
    // full stop, unbind and bind do not.
    const std::map<std::string, std::string> cases = {
        {"set", "Not enough arguments."},    {"set a", "Not enough arguments."},
        {"get", "Not enough arguments."},    {"unbind", "Not enough arguments"},
        {"bind F5", "Not enough arguments"}, {"bind-toggle F5", "Missing arguments"},
    };
    for (const auto& [line, message] : cases) {
        EXPECT_EQ(RunLine(line), message) << line;
        EXPECT_EQ(LastResult, 1) << line;
    }
}

TEST_F(ConsoleCommandTest, WithoutVariableStoreSetAndGetFail) {
    // A separate console keeps the fixture's commands, which do have a variable store, out of this
    // test. The window must be shared-owned, or its Init would register no commands.
    auto console = std::make_shared<Lumo::Console>();
    auto window = std::make_shared<Lumo::ConsoleWindow>(nullptr, Window, console, "", "Bare", ImVec2(-1, -1), 0);
    window->Init(nlohmann::json::object());
    for (const char* line : {"set a 1", "get a"}) {
        std::string output;
        EXPECT_EQ(console->Run(line, &output), 1) << line;
        EXPECT_EQ(output, "Console variables unavailable.") << line;
    }
}

// Help has nothing to do but write its output, so a null target makes it fail, while clear works
// without one.
TEST_F(ConsoleCommandTest, HelpWithoutOutputFails) {
    EXPECT_EQ(Console->Run("help", nullptr), 1);
    EXPECT_EQ(Console->Run("clear", nullptr), 0);
}

// Key bindings

TEST_F(ConsoleCommandTest, BindNamesKeysWithoutRegardToCase) {
    EXPECT_EQ(RunLine("bind f5 help"), "Binding 'f5 to help ");
    // "f5" and "F5" are the same key, so this replaces the first binding instead of adding
    // another. The line is put together again from its arguments, each followed by a space, which
    // explains the trailing space in the stored text.
    EXPECT_EQ(RunLine("bind F5 set gFoo 1"), "Binding 'F5 to set gFoo 1 ");
    EXPECT_EQ(ConsoleWindow->GetBindings(), (std::map<int, std::string>{{SDL_SCANCODE_F5, "set gFoo 1 "}}));
    EXPECT_EQ(RunLine("bind escape help"), "Binding 'escape to help ");
    EXPECT_TRUE(ConsoleWindow->GetBindings().contains(SDL_SCANCODE_ESCAPE));
}

TEST_F(ConsoleCommandTest, AKeyNameThatMatchesNothingFails) {
    for (const char* line : {"bind nokey help", "bind-toggle nokey gFoo", "unbind nokey"}) {
        ConsoleWindow->ClearLogs();
        ConsoleWindow->Dispatch(line);
        const auto lines = Lines();
        // The four lines are the echo, the failure code, the reason and the usage. The size is
        // asserted first because the checks below index into the list.
        ASSERT_EQ(lines.size(), 4u) << line;
        EXPECT_EQ(lines[1], "[Vessa] Command Failed with code 1") << line;
        EXPECT_EQ(lines[2], "Unknown key: nokey") << line;
    }
    EXPECT_TRUE(ConsoleWindow->GetBindings().empty());
    EXPECT_TRUE(ConsoleWindow->GetBindingToggles().empty());
}

TEST_F(ConsoleCommandTest, ABoundKeyRunsItsLineWhenPressedAndWhileHeld) {
    ConsoleWindow->Dispatch("bind F5 help");
    Frame();
    Press(SDL_SCANCODE_F5);
    EXPECT_THAT(ConsoleWindow->GetHistory(), ElementsAre("bind F5 help", "help "));

    // Held for a second at 10 frames a second: the press, then ImGui's key repeat.
    ImGui::GetIO().DeltaTime = 0.1f;
    ImGui::GetIO().KeysDown[SDL_SCANCODE_F5] = true;
    for (int i = 0; i < 10; ++i) {
        Frame();
    }
    ImGui::GetIO().KeysDown[SDL_SCANCODE_F5] = false;
    Frame();
    Frame();
    // Two entries were there before the key was held: the bind line itself and the single press. A
    // count of 1 would mean no repeat at all, and 10 would mean that the line ran on each held
    // frame.
    const auto fired = ConsoleWindow->GetHistory().size() - 2;
    EXPECT_GT(fired, 1u);
    EXPECT_LT(fired, 10u);
}

TEST_F(ConsoleCommandTest, BindingsFireWhileTheWindowIsHidden) {
    ConsoleWindow->Dispatch("bind F5 help");
    ConsoleWindow->Hide();
    Press(SDL_SCANCODE_F5);
    EXPECT_EQ(ConsoleWindow->GetHistory().back(), "help ");
}

TEST_F(ConsoleCommandTest, AToggleKeyFlipsItsVariable) {
    ConsoleWindow->Dispatch("bind-toggle F6 gFoo extra");
    EXPECT_THAT(Lines(),
                ElementsAre("> bind-toggle F6 gFoo extra", "Binding toggle 'F6' to gFoo", "[Vessa] Command Success!"));
    // The variable does not exist yet and counts as off, so the first press sets 1 and the second
    // 0. The flip runs as an ordinary set line, which is why it appears in the history and reaches
    // the saved file.
    Press(SDL_SCANCODE_F6);
    EXPECT_EQ(ConsoleWindow->GetHistory().back(), "set gFoo 1");
    EXPECT_EQ(Cvars->GetInteger("gFoo", 0), 1);
    Press(SDL_SCANCODE_F6);
    EXPECT_EQ(ConsoleWindow->GetHistory().back(), "set gFoo 0");
    // The default is the opposite of the expected value, so a missing variable could not pass for
    // 0.
    EXPECT_EQ(Cvars->GetInteger("gFoo", 1), 0);
    EXPECT_THAT(SavedFile(), HasSubstr("\"gFoo\": 0"));
}

TEST_F(ConsoleCommandTest, UnbindRemovesBothKindsOfBinding) {
    RunLine("bind F5 help");
    RunLine("bind-toggle F5 gFoo");
    EXPECT_EQ(RunLine("unbind f5"), "Unbound 'f5 from help \nUnbound toggle 'f5 from gFoo");
    EXPECT_TRUE(ConsoleWindow->GetBindings().empty());
    EXPECT_TRUE(ConsoleWindow->GetBindingToggles().empty());
    // Unbinding a free key is reported but is no failure, so the code stays 0.
    EXPECT_EQ(RunLine("unbind F9"), "Nothing bound to 'F9");
    EXPECT_EQ(LastResult, 0);

    RunLine("bind F5 help");
    EXPECT_EQ(Console->Run("unbind F5", nullptr), 0);
    EXPECT_TRUE(ConsoleWindow->GetBindings().empty());
}

TEST_F(ConsoleCommandTest, AKeyThatUnbindsItselfLeavesTheWalkIntact) {
    // The F7 line erases its own entry while the bindings are being gone through. Erasing the
    // current element of a map invalidates its iterator, so the walk must not depend on that entry
    // afterwards.
    RunLine("bind F7 unbind F7");
    RunLine("bind F8 help");
    RunLine("bind-toggle F7 gFoo");
    ImGui::GetIO().KeysDown[SDL_SCANCODE_F7] = true;
    ImGui::GetIO().KeysDown[SDL_SCANCODE_F8] = true;
    Frame();
    // F8 still runs after F7 has removed itself, and the F7 toggle fires once more in this frame
    // although unbind has already dropped it. RunLine adds nothing to the history, so only lines
    // started by keys are listed.
    EXPECT_THAT(ConsoleWindow->GetHistory(), ElementsAre("unbind F7 ", "help ", "set gFoo 1"));
    EXPECT_EQ(ConsoleWindow->GetBindings().size(), 1u);
    EXPECT_TRUE(ConsoleWindow->GetBindingToggles().empty());
}

TEST_F(ConsoleCommandTest, ClearBindingsForgetsEveryKey) {
    RunLine("bind F5 help");
    RunLine("bind-toggle F6 gFoo");
    ConsoleWindow->ClearBindings();
    EXPECT_TRUE(ConsoleWindow->GetBindings().empty());
    EXPECT_TRUE(ConsoleWindow->GetBindingToggles().empty());
}
