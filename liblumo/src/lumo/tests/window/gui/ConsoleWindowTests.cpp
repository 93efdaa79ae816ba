/*
 * Checks the console window from three sides: the log and history that Dispatch fills, the input
 * line with its history, completion and hints, and what is drawn in a frame. The input callback is
 * called directly where only its logic matters, and real key presses and frames are used where
 * focus, popups or scrolling take part. Log lines are kept per channel with a priority, and the
 * channel, level and text filters decide at drawing time which of them appear. Tests that need the
 * "Logs" channel in a frame must first switch on the sink variable.
 */
#include "fakes/ConsoleWindowSetup.h"
#include "fakes/LogCapture.h"
#include "lumo/config/CVarKeys.h"

#include <SDL_scancode.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using Level = spdlog::level::level_enum;

namespace {

class ConsoleWindowTest : public ::testing::Test, protected Fakes::ConsoleWindowSetup {
protected:
    // Reads the "Console" channel only and does not check the index, so the number of lines should
    // be known before it is called.
    Level LevelOf(size_t index) { return ConsoleWindow->GetLines("Console")[index].Priority; }

    // Runs the input callback as ImGui would for `flag` (and `key` for history) over `text`; returns the new text.
    std::string Callback(ImGuiInputTextFlags flag, const std::string& text, ImGuiKey key = ImGuiKey_Tab) {
        // The buffer starts zeroed and at most its size less one is copied, so the text stays
        // terminated however long the input is.
        char buffer[Lumo::ConsoleWindow::gMaxBufferSize] = {};
        std::strncpy(buffer, text.c_str(), sizeof(buffer) - 1);
        ImGuiInputTextCallbackData data;
        data.EventFlag = flag;
        data.EventKey = key;
        data.Buf = buffer;
        // ImGui's editing helpers work from this length rather than from the terminator, so it
        // must match the buffer before the callback inserts or deletes text.
        data.BufTextLen = static_cast<int>(std::strlen(buffer));
        data.BufSize = sizeof(buffer);
        // The callback is a static function and gets at its window only through this pointer.
        data.UserData = ConsoleWindow.get();
        EXPECT_EQ(Lumo::ConsoleWindow::CallbackStub(&data), 0);
        return buffer;
    }
};

} // namespace

TEST_F(ConsoleWindowTest, IsAHiddenWindowNamedConsoleWithItsCommandsRegistered) {
    // This second window is never initialised, so the commands listed below come from the
    // fixture's own window. It serves only to check the name and the hidden state straight after
    // construction.
    const Lumo::ConsoleWindow window(Cvars, Window, Console, Lumo::kCVarConsoleEnabled.Name, "Console",
                                     ImVec2(520, 600), 4096);
    EXPECT_FALSE(window.IsVisible());
    EXPECT_EQ(window.GetName(), "Console");
    std::vector<std::string> names;
    for (const auto& [name, entry] : Console->GetCommands()) {
        names.push_back(name);
    }
    EXPECT_THAT(names, ElementsAre("bind", "bind-toggle", "clear", "get", "help", "set", "unbind"));
    EXPECT_EQ(Console->BuildUsage(std::string("set")), "<varName> <varValue> ");
    EXPECT_EQ(Console->GetCommand("get").Description, "Gets a console variable");
}

TEST_F(ConsoleWindowTest, DispatchEchoesRunsAndShowsTheResult) {
    ConsoleWindow->Dispatch("help");
    const auto lines = Lines();
    // Two lines and no success line: a command that produces output shows that instead. The assert
    // also protects the indexing that follows.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "> help");
    EXPECT_THAT(lines[1], testing::StartsWith("Commands:\n - bind: Binds key to commands\n   - Arguments:\n"
                                              "     - Info=key Type=Text\n     - Info=cmd Type=Text\n"
                                              " - bind-toggle: Bind key as a bool toggle"));
    EXPECT_THAT(lines[1], testing::EndsWith(" - unbind: Unbinds a key\n   - Arguments:\n     - Info=key Type=Text"));
    EXPECT_EQ(LevelOf(0), Level::info);
    EXPECT_EQ(LevelOf(1), Level::info);
    EXPECT_THAT(ConsoleWindow->GetHistory(), ElementsAre("help"));
}

TEST_F(ConsoleWindowTest, UnknownCommandsAreReportedAsErrors) {
    // A line enters the history whether or not its command exists, so a mistyped one can be called
    // back and corrected.
    ConsoleWindow->Dispatch("foo");
    ConsoleWindow->Dispatch("reset");
    EXPECT_THAT(Lines(), ElementsAre("> foo", "[Vessa] Command not found", "> reset", "[Vessa] Command not found"));
    EXPECT_EQ(LevelOf(1), Level::err);
    EXPECT_THAT(ConsoleWindow->GetHistory(), ElementsAre("foo", "reset"));
}

TEST_F(ConsoleWindowTest, AFailingCommandShowsCodeOutputAndUsage) {
    // The echo stays at info level, while the code, the command's own output and the usage are all
    // raised to error.
    ConsoleWindow->Dispatch("get");
    EXPECT_THAT(Lines(), ElementsAre("> get", "[Vessa] Command Failed with code 1", "Not enough arguments.",
                                     "[Vessa] Usage: get <varName> "));
    EXPECT_EQ(LevelOf(1), Level::err);
    EXPECT_EQ(LevelOf(2), Level::err);
    EXPECT_EQ(LevelOf(3), Level::err);
}

TEST_F(ConsoleWindowTest, ClearEmptiesTheChannelWithoutASuccessLine) {
    ConsoleWindow->Dispatch("help");
    ConsoleWindow->Dispatch("clear");
    EXPECT_TRUE(Lines().empty());
    // A bare "clear" wipes its own echo and leaves nothing behind. With a trailing space the echo
    // is wiped as well, but the line is no longer exactly "clear", so the success line follows.
    ConsoleWindow->Dispatch("clear ");
    EXPECT_THAT(Lines(), ElementsAre("[Vessa] Command Success!"));
}

TEST_F(ConsoleWindowTest, TextIsShownAsTypedNeverAsAFormat) {
    // As a printf format this text would read an argument that was not passed, and "%n" would even
    // write to memory, so the echo must go through as plain text.
    ConsoleWindow->Dispatch("set x 5%s%n");
    // The explicit std::string picks the overload that takes the text as it is. The literal with
    // an argument further down is a real format: "%d%%" with 7 gives "7%".
    ConsoleWindow->SendInfoMessage(std::string("100%d"));
    ConsoleWindow->SendErrorMessage(std::string("%s"));
    ConsoleWindow->SendInfoMessage("%d%%", 7);
    EXPECT_THAT(Lines(), ElementsAre("> set x 5%s%n", "[Vessa] Command Success!", "100%d", "%s", "7%"));
    EXPECT_EQ(LevelOf(3), Level::err);
}

TEST_F(ConsoleWindowTest, LogAndHistoryKeepOnlyTheNewest) {
    const size_t max = Lumo::ConsoleWindow::gMaxLinesPerChannel;
    for (size_t i = 0; i < max + 5; ++i) {
        ConsoleWindow->Append("Logs", Level::info, "line %zu", i);
    }
    const auto& lines = ConsoleWindow->GetLines("Logs");
    ASSERT_EQ(lines.size(), max);
    EXPECT_EQ(lines.front().Text, "line 5");
    EXPECT_EQ(lines.back().Text, "line " + std::to_string(max + 4));
    EXPECT_EQ(lines.back().Channel, "Console");

    // The history follows the same rule: three entries too many push out h0 to h2. None of these
    // names is a command, yet each is recorded.
    for (size_t i = 0; i < Lumo::ConsoleWindow::gMaxHistory + 3; ++i) {
        ConsoleWindow->Dispatch("h" + std::to_string(i));
    }
    ASSERT_EQ(ConsoleWindow->GetHistory().size(), Lumo::ConsoleWindow::gMaxHistory);
    EXPECT_EQ(ConsoleWindow->GetHistory().front(), "h3");
}

TEST_F(ConsoleWindowTest, ClearLogsEmptiesOneOrEveryChannel) {
    ConsoleWindow->Append("Logs", Level::warn, "w");
    ConsoleWindow->SendInfoMessage(std::string("c"));
    // Given a name, only that channel is emptied; the call without one clears them all and also
    // leaves no line selected.
    ConsoleWindow->ClearLogs("Logs");
    EXPECT_TRUE(Lines("Logs").empty());
    EXPECT_EQ(Lines().size(), 1u);
    ConsoleWindow->ClearLogs();
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(ConsoleWindow->GetSelectedId(), -1);
    EXPECT_EQ(ConsoleWindow->GetCurrentChannel(), "Console");
}

TEST_F(ConsoleWindowTest, AnUnformattableMessageIsReported) {
    Fakes::LogCapture log;
    // A wide character that the C locale cannot convert makes vsnprintf fail.
    const wchar_t bad[] = {static_cast<wchar_t>(0xD800), 0};
    // The failure must show up twice: as an error line in the channel in place of the message, and
    // in the program's log.
    ConsoleWindow->SendInfoMessage("%ls", bad);
    EXPECT_THAT(Lines(), ElementsAre("There has been an error during formatting!"));
    EXPECT_EQ(LevelOf(0), Level::err);
    EXPECT_TRUE(log.Contains("[error] Error during formatting."));
}

TEST_F(ConsoleWindowTest, CommandsFailOnceTheWindowIsGone) {
    // The console object outlives the window. Its handlers must not keep the window alive, or the
    // commands would still work here; instead they return 1 with no output.
    ConsoleWindow.reset();
    EXPECT_EQ(RunLine("help"), "");
    EXPECT_EQ(LastResult, 1);
    EXPECT_EQ(RunLine("set a 1"), "");
    EXPECT_EQ(LastResult, 1);
}

TEST_F(ConsoleWindowTest, WithoutASharedOwnerNoCommandIsRegistered) {
    Fakes::LogCapture log;
    auto console = std::make_shared<Lumo::Console>();
    // On the stack there is no shared owner to hand to the command handlers. Unlike the plain
    // window, this one does not throw from Init: it logs an error and registers nothing. The fresh
    // console keeps the fixture's commands from hiding that.
    Lumo::ConsoleWindow window(Cvars, Window, console, "gOther", "Other", ImVec2(-1, -1), 0);
    window.Init(nlohmann::json::object());
    EXPECT_TRUE(console->GetCommands().empty());
    EXPECT_TRUE(log.Contains("[error] ConsoleWindow::OnInit: could not obtain shared_ptr to self; console commands "
                             "will not be registered"));
}

TEST_F(ConsoleWindowTest, DestructionIsLoggedAtTrace) {
    Fakes::LogCapture log;
    // The line is logged only if this was the last strong reference, so a new owner added anywhere
    // in the setup would make this test fail.
    ConsoleWindow.reset();
    EXPECT_TRUE(log.Contains("[trace] destruct console window"));
}

// Input line

TEST_F(ConsoleWindowTest, HistoryBrowsingWalksBackAndForth) {
    // With an empty history the arrow keys leave the typed text alone.
    EXPECT_EQ(Callback(ImGuiInputTextFlags_CallbackHistory, "typed", ImGuiKey_UpArrow), "typed");
    ConsoleWindow->Dispatch("a");
    ConsoleWindow->Dispatch("b");
    // The history holds a at index 0 and b at index 1. Up starts from the newest entry, goes 1
    // then 0, and stays at the oldest. Down goes back to 1 and then leaves the history, which
    // empties the input and resets the index to -1.
    const std::pair<ImGuiKey, const char*> steps[] = {
        {ImGuiKey_UpArrow, "b"},   {ImGuiKey_UpArrow, "a"},  {ImGuiKey_UpArrow, "a"},
        {ImGuiKey_DownArrow, "b"}, {ImGuiKey_DownArrow, ""}, {ImGuiKey_DownArrow, ""},
    };
    std::string text = "x";
    for (const auto& [key, expected] : steps) {
        text = Callback(ImGuiInputTextFlags_CallbackHistory, text, key);
        EXPECT_EQ(text, expected);
    }
    EXPECT_EQ(ConsoleWindow->GetHistoryIndex(), -1);
}

TEST_F(ConsoleWindowTest, TabListsTheCommandsThatContainTheInput) {
    struct Case {
        const char* input;
        std::vector<std::string> candidates;
    };
    // A command is a candidate if its name contains the whole input, so "bind" also finds
    // "unbind", and the empty input finds everything. Case counts, and "set x" finds nothing
    // because the argument is part of the text searched for.
    const Case cases[] = {
        {"", {"bind", "bind-toggle", "clear", "get", "help", "set", "unbind"}},
        {"bind", {"bind", "bind-toggle", "unbind"}},
        {"e", {"bind-toggle", "clear", "get", "help", "set"}},
        {"set x", {}},
        {"Bind", {}},
    };
    for (const auto& c : cases) {
        Callback(ImGuiInputTextFlags_CallbackCompletion, c.input);
        EXPECT_EQ(ConsoleWindow->GetAutoComplete(), c.candidates) << c.input;
        EXPECT_EQ(ConsoleWindow->IsAutoCompleteOpen(), !c.candidates.empty()) << c.input;
        EXPECT_EQ(ConsoleWindow->GetCommandHint(), "None");
    }
}

TEST_F(ConsoleWindowTest, EditingShowsTheUsageOfTheFirstMatchingCommand) {
    struct Case {
        const char* input;
        const char* hint;
    };
    // Here only the first word is matched, so "get x" still finds get, unlike in completion. Two
    // letters give no hint although "ge" is part of "get". Three blanks are long enough and hold
    // an empty word, which matches the first command, bind.
    const Case cases[] = {
        {"set", "set <varName> <varValue> "},   {"ge", "None"},      {"get x", "get <varName> "},
        {"toggle", "bind-toggle <key> <cmd> "}, {"nothing", "None"}, {"   ", "bind <key> <cmd> "},
    };
    for (const auto& c : cases) {
        // Opens the completion list and resets the hint first, so each case starts from the same
        // state and the edit that follows has to close the list itself.
        Callback(ImGuiInputTextFlags_CallbackCompletion, "");
        Callback(ImGuiInputTextFlags_CallbackEdit, c.input);
        EXPECT_EQ(ConsoleWindow->GetCommandHint(), c.hint) << c.input;
        EXPECT_FALSE(ConsoleWindow->IsAutoCompleteOpen()) << c.input;
    }
}

TEST_F(ConsoleWindowTest, TypingALineAndEnterDispatchesItAndEmptiesTheInput) {
    FocusInput();
    Type("help");
    EXPECT_STREQ(ConsoleWindow->GetInputBuffer(), "help");
    Press(SDL_SCANCODE_RETURN);
    // The output of help may be any length, so only the echo is compared exactly; the assert makes
    // sure that there is a first line to look at.
    ASSERT_GE(Lines().size(), 2u);
    EXPECT_EQ(Lines()[0], "> help");
    EXPECT_THAT(ConsoleWindow->GetHistory(), ElementsAre("help"));
    EXPECT_STREQ(ConsoleWindow->GetInputBuffer(), "");

    // The input keeps the focus: the next line needs no click.
    Type("get");
    Press(SDL_SCANCODE_RETURN);
    EXPECT_THAT(ConsoleWindow->GetHistory(), ElementsAre("help", "get"));
}

TEST_F(ConsoleWindowTest, BlankOrEmptyInputIsNotDispatched) {
    FocusInput();
    Press(SDL_SCANCODE_RETURN);
    // The focus is requested again so that the second half does not depend on what Enter does to
    // the focus of an empty input.
    FocusInput();
    Type("  ");
    Press(SDL_SCANCODE_RETURN);
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(ConsoleWindow->GetHistory().empty());
    // Blank text is dropped as well, not left in the input for the next line.
    EXPECT_STREQ(ConsoleWindow->GetInputBuffer(), "");
}

TEST_F(ConsoleWindowTest, EscapeEmptiesTheInputAndTheHint) {
    // Puts "s" in the history, so that Up brings it into the input at index 0. Typing "et" then
    // completes it to "set", which is long enough for a hint, and Escape has input, hint and
    // history position to reset at once.
    ConsoleWindow->Dispatch("s");
    FocusInput();
    Press(SDL_SCANCODE_UP);
    EXPECT_STREQ(ConsoleWindow->GetInputBuffer(), "s");
    EXPECT_EQ(ConsoleWindow->GetHistoryIndex(), 0);
    Type("et");
    EXPECT_EQ(ConsoleWindow->GetCommandHint(), "set <varName> <varValue> ");
    Press(SDL_SCANCODE_ESCAPE);
    EXPECT_STREQ(ConsoleWindow->GetInputBuffer(), "");
    EXPECT_EQ(ConsoleWindow->GetCommandHint(), "None");
    EXPECT_EQ(ConsoleWindow->GetHistoryIndex(), -1);
    EXPECT_FALSE(ConsoleWindow->IsAutoCompleteOpen());
}

// Drawing

TEST_F(ConsoleWindowTest, FilterShowsOnlyMatchingLines) {
    ConsoleWindow->Dispatch("foo");
    ConsoleWindow->Dispatch("get");
    Frame();
    // The frame before this one drew all lines, so the negative checks hold only if Text describes
    // the latest frame. Each log line is filtered on its own: "Not enough arguments." is hidden
    // although it belongs to the failed get whose code line is shown.
    ConsoleWindow->SetFilter("Command");
    Frame();
    EXPECT_THAT(ConsoleWindow->Text, HasSubstr("[Vessa] Command not found"));
    EXPECT_THAT(ConsoleWindow->Text, HasSubstr("[Vessa] Command Failed with code 1"));
    EXPECT_THAT(ConsoleWindow->Text, Not(HasSubstr("> foo")));
    EXPECT_THAT(ConsoleWindow->Text, Not(HasSubstr("Not enough arguments.")));
    // The lower-case filter matches no line, as the comparison respects case.
    ConsoleWindow->SetFilter("command");
    Frame();
    EXPECT_THAT(ConsoleWindow->Text, Not(HasSubstr("[Vessa]")));
}

TEST_F(ConsoleWindowTest, WithoutSinksTheChannelIsConsoleAndEveryLevelShows) {
    ConsoleWindow->SetCurrentChannel("Logs");
    ConsoleWindow->SetLevelFilter(Level::err);
    // The reset happens while drawing: the setters accept both values, and the frame puts them
    // back because the sink variable has not been switched on.
    Frame();
    EXPECT_EQ(ConsoleWindow->GetCurrentChannel(), "Console");
    EXPECT_EQ(ConsoleWindow->GetLevelFilter(), Level::trace);
    EXPECT_THAT(ConsoleWindow->Text, HasSubstr("Submit"));
}

TEST_F(ConsoleWindowTest, TheLogsChannelHasNoInputRow) {
    // Without this the next frame would return to the "Console" channel, and the missing input row
    // could not be tested.
    Cvars->Set(Lumo::kCVarSinkEnabled, 1);
    ConsoleWindow->Dispatch("help");
    ConsoleWindow->SetCurrentChannel("Logs");
    ConsoleWindow->SetLevelFilter(Level::warn);
    Frame();
    Frame();
    EXPECT_EQ(ConsoleWindow->GetCurrentChannel(), "Logs");
    EXPECT_EQ(ConsoleWindow->GetLevelFilter(), Level::warn);
    EXPECT_THAT(ConsoleWindow->Text, HasSubstr("Clear"));
    EXPECT_THAT(ConsoleWindow->Text, Not(HasSubstr("Submit")));
    EXPECT_THAT(ConsoleWindow->Text, Not(HasSubstr("> help")));
}

TEST_F(ConsoleWindowTest, TheLevelFilterHidesLowerPriorities) {
    Cvars->Set(Lumo::kCVarSinkEnabled, 1);
    ConsoleWindow->SetCurrentChannel("Logs");
    // One line below the filter level and one above it: spdlog orders info, warn, err, so a filter
    // of warn hides the first and keeps the second.
    ConsoleWindow->Append("Logs", Level::info, "an info line");
    ConsoleWindow->Append("Logs", Level::err, "an error line");
    ConsoleWindow->SetLevelFilter(Level::warn);
    Frame();
    Frame();
    EXPECT_THAT(ConsoleWindow->Text, HasSubstr("an error line"));
    EXPECT_THAT(ConsoleWindow->Text, Not(HasSubstr("an info line")));
}

namespace {

// Clicks the first row of the completion popup with the mouse.
void ClickFirstCompletion(Fakes::ConsoleWindowSetup& setup) {
    // The popup exists as an ImGui window only after a frame has drawn it, so the lookup by name
    // needs this frame first.
    setup.Frame();
    const ImGuiWindow* popup = ImGui::FindWindowByName("##WndAutocomplete");
    // A failed assert returns from this helper only; the calling test carries on and then fails on
    // its own checks.
    ASSERT_NE(popup, nullptr);
    ImGuiIO& io = ImGui::GetIO();
    // A small offset from the popup's corner, enough to pass its border and land on the first row.
    io.MousePos = ImVec2(popup->Pos.x + 20.0f, popup->Pos.y + 10.0f);
    setup.Frame();
    // ImGui works out hovering, press and release from the change between frames, so each step
    // needs a frame of its own. Pressing and releasing within one frame would leave nothing to
    // see.
    io.MouseDown[0] = true;
    setup.Frame();
    io.MouseDown[0] = false;
    setup.Frame();
}

} // namespace

TEST_F(ConsoleWindowTest, ChoosingACompletionFillsTheInputWithTheUsage) {
    Frame();
    Callback(ImGuiInputTextFlags_CallbackCompletion, "set");
    ASSERT_TRUE(ConsoleWindow->IsAutoCompleteOpen());
    // The conversion to the protected base is allowed because this runs inside a member of a
    // derived class; a free function could not make it.
    ClickFirstCompletion(*this);
    EXPECT_FALSE(ConsoleWindow->IsAutoCompleteOpen());
    EXPECT_STREQ(ConsoleWindow->GetInputBuffer(), "<varName> <varValue> ");
}

TEST_F(ConsoleWindowTest, ALongUsageIsCutToTheInputLine) {
    const std::string info(300, 'x');
    // The name matches no other command, so the first row of the popup is certain to be this one.
    Console->AddCommand("zzlong", {[](auto, auto, std::string*) { return 0; }, "long", {{info}}});
    Frame();
    Callback(ImGuiInputTextFlags_CallbackCompletion, "zzlong");
    ClickFirstCompletion(*this);
    const std::string input = ConsoleWindow->GetInputBuffer();
    // The usage is 303 characters: "<", 300 times x, "> ". The buffer holds fewer, so the text is
    // cut to one less than its size, which leaves room for the terminator.
    EXPECT_EQ(input.size(), Lumo::ConsoleWindow::gMaxBufferSize - 1);
    EXPECT_EQ(input, ("<" + info + "> ").substr(0, input.size()));
}

TEST_F(ConsoleWindowTest, EscapeClosesTheCompletionPopup) {
    Frame();
    Callback(ImGuiInputTextFlags_CallbackCompletion, "");
    // Draws the popup once, so that Escape meets an open popup and not merely a flag that was set
    // by the callback.
    Frame();
    Press(SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(ConsoleWindow->IsAutoCompleteOpen());
    EXPECT_STREQ(ConsoleWindow->GetInputBuffer(), "");
}

TEST_F(ConsoleWindowTest, TheListFollowsNewLinesOnlyWhileScrolledToTheEnd) {
    const auto region = [] {
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            // ImGui builds a child window's name from its parent's name and its own id and adds a
            // suffix, so only the start of the name is compared.
            if (std::string(window->Name).starts_with("Console/ScrollingRegion")) {
                return window;
            }
        }
        return static_cast<ImGuiWindow*>(nullptr);
    };
    const auto add = [this](int count) {
        for (int i = 0; i < count; ++i) {
            ConsoleWindow->SendInfoMessage("line %d", i);
        }
        // ImGui takes the size of the content from the frame before, so new lines change the
        // scroll range one frame late, and a second frame lets the position follow.
        Frame();
        Frame();
    };
    add(200);
    ImGuiWindow* list = region();
    ASSERT_NE(list, nullptr);
    // Without this check the next one would prove nothing: a list short enough to fit has both
    // values at 0.
    ASSERT_GT(list->ScrollMax.y, 0.0f);
    EXPECT_EQ(list->Scroll.y, list->ScrollMax.y);

    const float before = list->ScrollMax.y;
    add(50);
    EXPECT_GT(list->ScrollMax.y, before);
    EXPECT_EQ(list->Scroll.y, list->ScrollMax.y);

    // Stands for a user who scrolls up. The frame after it applies the position before new lines
    // arrive, and from then on the list must stay at 100 while its content grows.
    ImGui::SetScrollY(list, 100.0f);
    Frame();
    add(50);
    EXPECT_EQ(list->Scroll.y, 100.0f);
}
