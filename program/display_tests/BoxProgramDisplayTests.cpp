#include "fakes/Polling.h"
#include "fakes/ProgramRun.h"
#include "fakes/TemporaryFolder.h"
#include "fakes/XDisplay.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The box program (quenlow_box) run by itself, as a user may run it: `quenlow_box 0 <kind> <title> <text>`.
class BoxProgram : public Fakes::XDisplayTest {
protected:
    Fakes::ProgramRun Box(const std::string& title, const std::string& text, Fakes::ProgramRun::Env env = {}) {
        return Fakes::ProgramRun(QUENLOW_BOX_BINARY, {"0", "error", title, text}, std::move(env), mOutput.Path());
    }

    // The box's window once it is up, with its picture drawn (two looks a moment apart read the same pixels); 0 when
    // none comes up in time.
    Window WaitForDrawnBox(Fakes::ProgramRun& run, const std::string& title, std::vector<uint32_t>& pixels) {
        Window box = 0;
        std::vector<uint32_t> before;
        run.WaitFor(
            [&] {
                box = mX.FindByTitlePrefix(title, 0);
                if (box == 0) {
                    return false;
                }
                int width = 0;
                int height = 0;
                pixels = mX.Grab(box, width, height);
                const bool steady = !pixels.empty() && pixels == before;
                before = pixels;
                return steady;
            },
            30s);
        return pixels.empty() ? 0 : box;
    }

    Fakes::TemporaryFolder mOutput{"quenlow-box-output"};
};

// Run by hand it may share its process group with others (a shell's pipeline `quenlow_box ... | sleep 60`, which the
// box leads): a SIGTERM ends the box, by that signal, and leaves the others alone.
TEST_F(BoxProgram, RunByHandASignalEndsItAloneByThatSignal) {
    const std::string title = "Quenlow box by hand";
    int toNeighbour[2] = {-1, -1};
    ASSERT_EQ(::pipe(toNeighbour), 0);
    auto box = Box(title, "A box in a pipeline.");
    box.LeadOwnGroup();
    box.Start();
    ASSERT_TRUE(Fakes::Within(10s, [&] { return ::getpgid(box.Pid()) == box.Pid(); }));
    // The neighbour notes a SIGTERM instead of dying of it, and tells it when the test asks.
    const pid_t neighbour = ::fork();
    ASSERT_GE(neighbour, 0);
    if (neighbour == 0) {
        sigset_t term;
        sigemptyset(&term);
        sigaddset(&term, SIGTERM);
        ::sigprocmask(SIG_BLOCK, &term, nullptr);
        ::close(toNeighbour[1]);
        char ask = 0;
        (void)!::read(toNeighbour[0], &ask, 1);
        sigset_t pending;
        sigpending(&pending);
        ::_exit(sigismember(&pending, SIGTERM) == 1 ? 1 : 0);
    }
    ::setpgid(neighbour, box.Pid());
    ::close(toNeighbour[0]);
    ASSERT_TRUE(box.WaitFor([&] { return mX.FindByTitlePrefix(title, 0) != 0; }, 30s)) << box.Err();
    ASSERT_EQ(::getpgid(neighbour), box.Pid());
    box.Signal(SIGTERM);
    EXPECT_EQ(box.Wait(10s), 128 + SIGTERM) << box.Err();
    ::close(toNeighbour[1]);
    int status = 0;
    pid_t done = 0;
    ASSERT_TRUE(Fakes::Within(10s, [&] { return (done = ::waitpid(neighbour, &status, WNOHANG)) != 0; }));
    ASSERT_EQ(done, neighbour);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the box's SIGTERM reached its neighbour";
}

// A text outside ASCII shows whole whatever the session's locale: with none set (a service, a minimal system), the
// box is drawn as in a UTF-8 session, where it would be cut at its first such character.
TEST_F(BoxProgram, ShowsATextOutsideAsciiWhateverTheLocale) {
    const std::string title = "Quenlow: wrong ROM";
    const std::string text = "/tmp/Pr\xC3\xBC"
                             "fung.qzb is not the original ROM.";
    const Fakes::ProgramRun::Env noLocale = {
        {"LANG", std::nullopt}, {"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}, {"LANGUAGE", std::nullopt}};
    Fakes::ProgramRun::Env utf8 = noLocale;
    utf8["LANG"] = "C.UTF-8";
    std::vector<uint32_t> inUtf8;
    {
        auto box = Box(title, text, utf8);
        box.Start();
        ASSERT_NE(WaitForDrawnBox(box, title, inUtf8), 0u) << box.Err();
        box.Signal(SIGTERM);
        ASSERT_TRUE(box.Wait(10s).has_value());
    }
    ASSERT_TRUE(Fakes::Within(10s, [&] { return mX.FindByTitlePrefix(title, 0) == 0; }));
    auto box = Box(title, text, noLocale);
    box.Start();
    std::vector<uint32_t> inC;
    ASSERT_NE(WaitForDrawnBox(box, title, inC), 0u) << box.Err();
    EXPECT_TRUE(inC == inUtf8) << "the box differs from the one drawn in a UTF-8 session (" << inC.size() << " pixels, "
                               << inUtf8.size() << " there)";
}

// On a display without a window manager each box takes the keyboard focus once it is up: a newer box takes it from an
// older window of the same title (several boxes share one, and the game's window has it), never the other way.
TEST_F(BoxProgram, TakesTheFocusFromAnOlderWindowOfItsTitle) {
    const std::string title = "Quenlow focus";
    auto older = Box(title, "The older box.");
    older.Start();
    Window first = 0;
    ASSERT_TRUE(
        older.WaitFor([&] { return (first = mX.FindByTitlePrefix(title, 0)) != 0 && mX.Focus() == first; }, 30s))
        << older.Err();
    auto newer = Box(title, "The newer box, with a longer text than the older one.");
    newer.Start();
    EXPECT_TRUE(newer.WaitFor([&] { return mX.Focus() != first && mX.WmName(mX.Focus()) == title; }, 30s))
        << "the newer box did not take the focus\n"
        << newer.Err();
}

} // namespace
