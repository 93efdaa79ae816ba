/*
 * Checks how the console stores commands and runs lines. Run splits a line at blanks, looks up the
 * first word, passes the handler the console, the words and the output pointer, then logs and
 * returns its result. The fixture's handlers copy what they receive into the mSeen members, so a
 * test runs a line and then reads those. The members keep their values between runs, and tests
 * that need a fresh answer clear them first.
 */
#include "fakes/LogCapture.h"
#include "lumo/debug/Console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

// A console owned by a shared pointer, as in the program, with a recording command "help".
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        mConsole->Init(nlohmann::json());
        mConsole->AddCommand("help", Recorder(0));
    }

    // Makes a command that remembers its arguments, appends the reply and returns the given
    // result. The handler captures the fixture itself, so it must not run once the test has ended.
    Lumo::CommandEntry Recorder(int32_t result, std::string reply = "") {
        return {[this, result, reply](std::shared_ptr<Lumo::Console> console, std::vector<std::string> words,
                                      std::string* output) {
                    // This is an owning reference: after any recorded run, resetting mConsole
                    // alone no longer destroys the console.
                    mSeenConsole = console;
                    mSeenWords = words;
                    mSeenOutput = output;
                    if (output != nullptr) {
                        *output += reply;
                    }
                    return result;
                },
                "Shows all the commands",
                {}};
    }

    std::shared_ptr<Lumo::Console> mConsole = std::make_shared<Lumo::Console>();
    std::shared_ptr<Lumo::Console> mSeenConsole;
    std::vector<std::string> mSeenWords;
    std::string* mSeenOutput = nullptr;
};

} // namespace

TEST_F(ConsoleTest, IsAComponentNamedConsoleWithAnEmptyTable) {
    // A console of its own, because the fixture's already holds "help".
    const auto console = std::make_shared<Lumo::Console>();
    EXPECT_EQ(console->GetName(), "Console");
    EXPECT_TRUE(console->GetCommands().empty());
}

TEST_F(ConsoleTest, RunSplitsTheLineAtEveryBlank) {
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    // Each single blank separates, so a trailing or doubled one yields an empty word. Tabs and
    // quotes are ordinary characters and stay inside the words.
    const Case cases[] = {
        {"help", {"help"}},
        {"help ", {"help", ""}},
        {"help  a 1", {"help", "", "a", "1"}},
        {"help\tx \"a b\"", {"help\tx", "\"a", "b\""}},
    };
    // Since a tab does not split, "help\tx" is the command name in the last case and needs an
    // entry of its own.
    mConsole->AddCommand("help\tx", Recorder(0));
    for (const auto& c : cases) {
        // Without this, a line that never reached the handler could pass on the words left by the
        // case before.
        mSeenWords.clear();
        std::string output;
        EXPECT_EQ(mConsole->Run(c.line, &output), 0) << c.line;
        EXPECT_EQ(mSeenWords, c.words) << c.line;
    }
}

TEST_F(ConsoleTest, RunHandsTheHandlerItselfAndTheOutputPointer) {
    // Starts with text in it, to show that Run neither clears nor replaces what the caller already
    // has.
    std::string output = "kept ";
    mConsole->AddCommand("say", Recorder(0, "hello"));
    EXPECT_EQ(mConsole->Run("say", &output), 0);
    EXPECT_EQ(mSeenConsole, mConsole);
    EXPECT_EQ(mSeenOutput, &output);
    EXPECT_EQ(output, "kept hello");
}

TEST_F(ConsoleTest, RunReturnsTheHandlersResultAndLogsTheLine) {
    Fakes::LogCapture log;
    mConsole->AddCommand("fail", Recorder(-7, "bad"));
    std::string output;
    EXPECT_EQ(mConsole->Run("fail now", &output), -7);
    EXPECT_TRUE(log.Contains("[info] Command \"fail now\" returned -7 with output: bad"));

    // With a null output the log line ends right after the number, without the "with output" part.
    EXPECT_EQ(mConsole->Run("fail", nullptr), -7);
    EXPECT_EQ(mSeenOutput, nullptr);
    EXPECT_TRUE(log.Contains("[info] Command \"fail\" returned -7\n"));
}

TEST_F(ConsoleTest, UnknownFirstWordFailsWithAMessage) {
    // Lookup is case-sensitive, and a leading blank makes the first word empty, just as an empty
    // line does.
    const std::string lines[] = {"HELP", " help", "", "nothing here"};
    for (const auto& line : lines) {
        Fakes::LogCapture log;
        mSeenWords.clear();
        std::string output;
        EXPECT_EQ(mConsole->Run(line, &output), Lumo::Console::CommandNotFound) << line;
        EXPECT_NE(Lumo::Console::CommandNotFound, 0);
        // Without a blank, find returns npos and substr takes the whole line: "HELP" stays "HELP".
        // For " help" the blank is at 0, which gives "".
        const std::string first = line.substr(0, line.find(' '));
        EXPECT_EQ(output, "Command not found: " + first) << line;
        EXPECT_TRUE(log.Contains("[info] Command handler not found: " + first + "\n")) << line;
        EXPECT_TRUE(mSeenWords.empty()) << line;
        EXPECT_EQ(mConsole->Run(line, nullptr), Lumo::Console::CommandNotFound) << line;
    }
}

TEST_F(ConsoleTest, AddingANameTwiceKeepsTheFirstEntryAndWarnsOnce) {
    Fakes::LogCapture log;
    // The refused entry would return 5 and reply "second", so the 0 and the empty output below
    // prove that the first one still answers.
    mConsole->AddCommand("help", Recorder(5, "second"));
    EXPECT_EQ(log.Count("[warning] Attempting to add command help that already exists"), 1u);
    EXPECT_EQ(mConsole->GetCommand("help").Description, "Shows all the commands");
    std::string output;
    EXPECT_EQ(mConsole->Run("help", &output), 0);
    EXPECT_EQ(output, "");
}

TEST_F(ConsoleTest, CommandsAreKeptInByteOrderOfTheirNames) {
    // Upper case sorts before lower case, so "Zed" leads, and "bind" precedes "bind-toggle" as its
    // prefix. "help" in the result comes from SetUp.
    for (const char* name : {"unbind", "set", "bind-toggle", "get", "clear", "bind", "Zed"}) {
        mConsole->AddCommand(name, Recorder(0));
    }
    std::vector<std::string> names;
    for (const auto& [name, entry] : mConsole->GetCommands()) {
        names.push_back(name);
    }
    EXPECT_THAT(names, ElementsAre("Zed", "bind", "bind-toggle", "clear", "get", "help", "set", "unbind"));
    EXPECT_TRUE(mConsole->HasCommand("bind"));
    EXPECT_FALSE(mConsole->HasCommand("Bind"));
}

TEST_F(ConsoleTest, GetCommandOfAnUnknownNameThrowsOutOfRange) {
    // Caught by hand, since the message is checked as well as the type.
    try {
        mConsole->GetCommand("nope");
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "Command not found: nope");
    }
    EXPECT_THROW(mConsole->BuildUsage(std::string("nope")), std::out_of_range);
}

TEST_F(ConsoleTest, UsageListsRequiredAndOptionalArguments) {
    using Lumo::ArgumentType;
    // Required arguments get angle brackets and optional ones square brackets. Each is followed by
    // a blank, the last one included.
    const Lumo::CommandEntry both{nullptr, "", {{"a", ArgumentType::TEXT, false}, {"b", ArgumentType::NUMBER, true}}};
    EXPECT_EQ(Lumo::Console::BuildUsage(both), "<a> [b] ");
    EXPECT_EQ(Lumo::Console::BuildUsage(Lumo::CommandEntry{}), "");
    // Only the names are given, and the usage shows that an argument is required unless marked
    // optional.
    mConsole->AddCommand("set", {nullptr, "", {{"varName"}, {"varValue"}}});
    EXPECT_EQ(mConsole->BuildUsage(std::string("set")), "<varName> <varValue> ");
}

TEST_F(ConsoleTest, HandlerExceptionsReachTheCaller) {
    mConsole->AddCommand("throws", {[](auto, auto, std::string*) -> int32_t { throw std::runtime_error("boom"); }});
    EXPECT_THROW(mConsole->Run("throws", nullptr), std::runtime_error);
    // An entry without a handler can be registered. It fails only when run, with the exception of
    // an empty std::function.
    mConsole->AddCommand("empty", {});
    EXPECT_THROW(mConsole->Run("empty", nullptr), std::bad_function_call);
}

TEST_F(ConsoleTest, RunOnAnUnownedConsoleThrowsBadWeakPtr) {
    // Run passes the handler a shared pointer to the console, which an object on the stack cannot
    // provide. AddCommand needs none and works.
    Lumo::Console console;
    console.AddCommand("help", Recorder(0));
    EXPECT_THROW(console.Run("help", nullptr), std::bad_weak_ptr);
}

TEST_F(ConsoleTest, DestructionIsLoggedAtTrace) {
    Fakes::LogCapture log;
    // No command has run in this test, so mConsole holds the only reference and the reset destroys
    // the console at once.
    mConsole.reset();
    EXPECT_TRUE(log.Contains("[trace] destruct console"));
}
