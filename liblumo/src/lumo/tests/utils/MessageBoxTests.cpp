#include "fakes/LogCapture.h"
#include "fakes/ProcessTree.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/utils/MessageBox.h"
#include "lumo_box/MessageBoxWrap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fixed-width font of 6 pixels a character (a UTF-8 character counts once), as the X server's "fixed" font.
int FixedWidth(std::string_view line) {
    int characters = 0;
    for (const char c : line) {
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return characters * 6;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The text without its line breaks and blanks: what the reader gets, however it is broken.
std::string Letters(const std::string& text) {
    std::string letters;
    for (const char c : text) {
        if (c != '\n' && c != ' ') {
            letters += c;
        }
    }
    return letters;
}

const std::string kDigest = "0123456789abcdef0123456789abcdef01234567";

struct WrapCase {
    const char* what;
    std::string text;
    int maxWidth;
};

TEST(MessageBoxWrap, EveryLineFitsAndNothingIsLost) {
    const std::string path = "/home/someone/with/a/rather/long/folder/name/for/games/pellaroo-tarvel-japan.qzb";
    const std::vector<WrapCase> cases = {
        {"a long sentence",
         "The ROM could not be read because the folder that holds it cannot be entered by this user; "
         "open it to the user or copy the file elsewhere and try again.",
         300},
        {"a path without blanks", path + " is not the original", 240},
        {"a word wider than a line, no slash", std::string(500, 'z'), 120},
        {"the wrong-ROM report at 1024 pixels",
         path + " is not the original Pellaroo Tarvel (Japan) ROM.\n\nSHA-1 " + kDigest +
             " (16777216 bytes)\nexpected " + kDigest +
             " (16777216 bytes, .qzb)\n\nA different revision, a patched "
             "or translated ROM or a damaged dump does not work with the port.",
         Lumo::MessageBox::MaxTextWidth(1024)},
    };
    for (const WrapCase& c : cases) {
        const std::string wrapped = Lumo::MessageBox::Wrap(c.text, c.maxWidth, FixedWidth);
        for (const std::string& line : Lines(wrapped)) {
            EXPECT_LE(FixedWidth(line), c.maxWidth) << c.what << ": " << line;
        }
        EXPECT_EQ(Letters(wrapped), Letters(c.text)) << c.what;
    }
}

TEST(MessageBoxWrap, KeepsItsLineBreaksAndLeavesShortTextAlone) {
    const std::string text = "Quenlow: wrong ROM\n\nSHA-1 " + kDigest + "\nexpected";
    EXPECT_EQ(Lumo::MessageBox::Wrap(text, 600, FixedWidth), text);
    EXPECT_EQ(Lumo::MessageBox::Wrap("", 600, FixedWidth), "");
}

TEST(MessageBoxWrap, BreaksBetweenWordsAndKeepsADigestWhole) {
    const std::string text = "SHA-1 " + kDigest + " (16777216 bytes) expected " + kDigest + " (16777216 bytes)";
    const std::vector<std::string> lines = Lines(Lumo::MessageBox::Wrap(text, 300, FixedWidth));
    ASSERT_GE(lines.size(), 2u);
    int whole = 0;
    for (const std::string& line : lines) {
        whole += line.find(kDigest) != std::string::npos ? 1 : 0;
        EXPECT_NE(line.front(), ' ') << line;
        EXPECT_NE(line.back(), ' ') << line;
    }
    EXPECT_EQ(whole, 2);
}

TEST(MessageBoxWrap, BreaksALongPathAfterItsSlashes) {
    const std::string path = "/media/usb/backups/old/console/dumps/tarvel.qzb";
    const std::vector<std::string> lines = Lines(Lumo::MessageBox::Wrap(path, 20 * 6, FixedWidth));
    ASSERT_GE(lines.size(), 3u);
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].back(), '/') << lines[i];
    }
}

TEST(MessageBoxWrap, NeverCutsACharacterOfSeveralBytes) {
    // "é" is two bytes; a line of five characters holds two and a half of them in bytes.
    std::string text;
    for (int i = 0; i < 12; ++i) {
        text += "\xC3\xA9";
    }
    for (const std::string& line : Lines(Lumo::MessageBox::Wrap(text, 5 * 6, FixedWidth))) {
        EXPECT_EQ(line.size() % 2, 0u) << line;
        EXPECT_LE(FixedWidth(line), 30);
    }
}

TEST(MessageBoxWrap, ABoxTakesAtMostFourFifthsOfItsDisplay) {
    for (const int display : {800, 1024, 1280, 1920}) {
        EXPECT_LE(Lumo::MessageBox::MaxTextWidth(display), display * 4 / 5) << display;
        EXPECT_GT(Lumo::MessageBox::MaxTextWidth(display), display / 2) << display;
    }
}

TEST(MessageBoxGate, BoxesOnlyWithADisplayAndNotSuppressed) {
    struct Case {
        const char* display;
        const char* wayland;
        const char* suppress;
        bool shown;
    };
    const Case cases[] = {
        {":0", nullptr, nullptr, true},     {nullptr, "wayland-0", nullptr, true},
        {nullptr, nullptr, nullptr, false}, {"", "", nullptr, false},
        {":0", nullptr, "1", false},        {":0", "wayland-0", "yes", false},
        {":0", nullptr, "0", true},         {":0", nullptr, "", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lumo::MessageBox::Allowed(c.display, c.wayland, c.suppress), c.shown)
            << (c.display ? c.display : "(unset)") << " / " << (c.wayland ? c.wayland : "(unset)") << " / "
            << (c.suppress ? c.suppress : "(unset)");
    }
}

// The quit request a test sets: asked by the box while it is up.
std::atomic<bool> sQuitAsked{false};

bool QuitAsked() noexcept {
    return sQuitAsked.load();
}

// A box program of the test's own, a shell script, with a display that cannot be opened: a box that this process draws
// itself cannot come up then, and says so in the log.
class MessageBoxProgram : public ::testing::Test {
protected:
    void SetUp() override {
        sQuitAsked.store(false);
        Lumo::MessageBox::SetStopRequest(&QuitAsked);
    }
    void TearDown() override {
        Lumo::MessageBox::SetBoxProgram("");
        Lumo::MessageBox::SetStopRequest(nullptr);
    }

    void UseProgram(const std::string& body) {
        const fs::path script = mFolder.Path() / "box";
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(script, fs::perms::owner_all);
        Lumo::MessageBox::SetBoxProgram(script.string());
    }

    Fakes::TemporaryFolder mFolder{"lumo-box"};
    // A socket that is not there: nothing listens, and nothing is looked up on a network.
    Fakes::ScopedEnv mDisplay{"DISPLAY", "unix:65000"};
    Fakes::ScopedEnv mNoWayland{"WAYLAND_DISPLAY", std::nullopt};
    Fakes::ScopedEnv mBoxesAllowed{"PORT_NO_MESSAGEBOX", std::nullopt};
};

// The box program is told who waits for it, the kind of box, its title and text, and a choice's buttons.
TEST_F(MessageBoxProgram, IsGivenTheWaiterTheKindTheTextsAndTheButtons) {
    const fs::path arguments = mFolder.Path() / "arguments";
    UseProgram("printf '%s\\n' \"$@\" > " + arguments.string() + "; exit 2");
    const Lumo::MessageBox::Answer answer = Lumo::MessageBox::Show(
        {Lumo::MessageBox::Kind::Choice, "Check cartridge saves", "Two notices", "Back", "Play anyway"});
    EXPECT_EQ(answer.button, 1);
    EXPECT_FALSE(answer.stopped);
    EXPECT_EQ(Fakes::TemporaryFolder::Read(arguments),
              std::to_string(::getpid()) + "\nchoice\nCheck cartridge saves\nTwo notices\nBack\nPlay anyway\n");
}

struct BoxProgramCase {
    const char* what;
    const char* script;
    Lumo::MessageBox::Kind kind;
    const char* logged; // what the log says of a box program that failed; empty when it did not
    int button;
};

// A box program that fails is named in the log with why, its status or signal and what it said, and the box is then
// drawn by this process (here it cannot be: no display). A box that was answered, or closed from outside, is not.
TEST_F(MessageBoxProgram, AFailureIsLoggedWithWhyAndTheBoxDrawnHere) {
    const BoxProgramCase cases[] = {
        {"a library missing", "echo 'box: error while loading shared libraries: libvorp.so.3' >&2; exit 127",
         Lumo::MessageBox::Kind::Error, "failed (status 127): box: error while loading shared libraries: libvorp.so.3",
         -1},
        {"no video", "echo \"box: SDL's video did not start: no display\" >&2; exit 3",
         Lumo::MessageBox::Kind::Information, "failed (status 3): box: SDL's video did not start: no display", -1},
        {"a crash", "kill -SEGV $$", Lumo::MessageBox::Kind::Error, "failed (signal 11", -1},
        {"a status no choice ends with", "exit 7", Lumo::MessageBox::Kind::Choice, "failed (status 7)", -1},
        {"a box closed", "exit 0", Lumo::MessageBox::Kind::Error, "", -1},
        {"a choice's first button", "exit 1", Lumo::MessageBox::Kind::Choice, "", 0},
        {"a box ended from outside", "kill -TERM $$", Lumo::MessageBox::Kind::Information, "", -1},
        {"a choice ended from outside, as a shell reports it", "exit 143", Lumo::MessageBox::Kind::Choice, "", -1},
        {"a box hung up on, as a shell reports it", "exit 129", Lumo::MessageBox::Kind::Error, "", -1},
    };
    for (const BoxProgramCase& c : cases) {
        Fakes::LogCapture log;
        UseProgram(c.script);
        const Lumo::MessageBox::Answer answer =
            Lumo::MessageBox::Show({c.kind, "Quenlow: wrong ROM", "The ROM is too short.", "Back", "Play anyway"});
        EXPECT_EQ(answer.button, c.button) << c.what;
        EXPECT_FALSE(answer.stopped) << c.what;
        const bool failed = *c.logged != '\0';
        EXPECT_EQ(log.Contains(c.logged), true) << c.what << "\n" << log.Text();
        EXPECT_EQ(log.Contains("the box is shown by the program itself"), failed) << c.what << "\n" << log.Text();
        EXPECT_EQ(log.Contains("The box \"Quenlow: wrong ROM\" could not be shown"), failed) << c.what << "\n"
                                                                                             << log.Text();
    }
}

// Where boxes are not allowed (PORT_NO_MESSAGEBOX), no box is shown, not even a box program started: whoever asks.
TEST_F(MessageBoxProgram, ShowsNothingWhereBoxesAreNotAllowed) {
    const Fakes::ScopedEnv noBoxes("PORT_NO_MESSAGEBOX", "1");
    const fs::path started = mFolder.Path() / "started";
    UseProgram("touch " + started.string() + "; exit 0");
    Fakes::LogCapture log;
    const Lumo::MessageBox::Answer answer = Lumo::MessageBox::Show(
        {Lumo::MessageBox::Kind::Choice, "Check cartridge saves", "Two notices", "Back", "Play"});
    EXPECT_EQ(answer.button, -1);
    EXPECT_FALSE(fs::exists(started)) << "the box program was started";
    EXPECT_FALSE(log.Contains("could not be shown")) << log.Text();
}

// Where the box program writes its pid before it fails; the quit request comes once that process has ended (it waits
// to be reaped, or has been).
std::string sEndedFile;

bool QuitOnceTheBoxProgramEnded() noexcept {
    pid_t box = 0;
    if (!(std::ifstream(sEndedFile) >> box)) {
        return false;
    }
    std::ifstream stat("/proc/" + std::to_string(box) + "/stat");
    std::string skip;
    char state = 0;
    return !(stat >> skip >> skip >> state) || state == 'Z' || state == 'X';
}

// The box program fails as the quit request comes (a logout ends every process at once): nobody may be there to
// answer a box, and one drawn here could not be taken away, so none is.
TEST_F(MessageBoxProgram, DrawsNoBoxHereOnceTheQuitIsRequested) {
    sEndedFile = (mFolder.Path() / "ended").string();
    // Its standard error closed first: the watch then looks at it at its own pace, not as the process ends.
    UseProgram("exec 2>&-; echo $$ > " + sEndedFile + "; exit 3");
    Lumo::MessageBox::SetStopRequest(&QuitOnceTheBoxProgramEnded);
    Fakes::LogCapture log;
    const Lumo::MessageBox::Answer answer =
        Lumo::MessageBox::Show({Lumo::MessageBox::Kind::Error, "Quenlow: wrong ROM", "The ROM is too short.", {}, {}});
    EXPECT_TRUE(answer.stopped);
    EXPECT_FALSE(log.Contains("could not be shown")) << log.Text();
    EXPECT_FALSE(log.Contains("the box is shown by the program itself")) << log.Text();
}

// Told once the box is up for the user: after its box program has started, never for a box that is not shown.
TEST_F(MessageBoxProgram, TellsWhenTheBoxComesUp) {
    static std::atomic<int> sShown{0};
    static std::atomic<bool> sProgramRan{false};
    sShown.store(0);
    sProgramRan.store(false);
    UseProgram("exit 0");
    Lumo::MessageBox::Show({Lumo::MessageBox::Kind::Information, "Launcher files", "Folder", {}, {}}, []() noexcept {
        sShown.fetch_add(1);
        sProgramRan.store(!Fakes::Descendants(::getpid()).empty());
    });
    EXPECT_EQ(sShown.load(), 1);
    EXPECT_TRUE(sProgramRan.load()) << "told before the box program started";
    const Fakes::ScopedEnv noBoxes("PORT_NO_MESSAGEBOX", "1");
    Lumo::MessageBox::Show({Lumo::MessageBox::Kind::Information, "Launcher files", "Folder", {}, {}},
                           []() noexcept { sShown.fetch_add(1); });
    EXPECT_EQ(sShown.load(), 1) << "told of a box that is not allowed";
}

} // namespace
