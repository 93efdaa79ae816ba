#include "fakes/LogCapture.h"
#include "fakes/ScopedEnv.h"
#include "fakes/TemporaryFolder.h"
#include "lumo/utils/MessageBox.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

// A box program of the test's own, a shell script, with no display: a box that this process draws itself cannot come
// up then, and says so in the log.
class MessageBoxProgram : public ::testing::Test {
protected:
    void TearDown() override { Lumo::MessageBox::SetBoxProgram(""); }

    void UseProgram(const std::string& body) {
        const fs::path script = mFolder.Path() / "box";
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(script, fs::perms::owner_all);
        Lumo::MessageBox::SetBoxProgram(script.string());
    }

    Fakes::TemporaryFolder mFolder{"lumo-box"};
    Fakes::ScopedEnv mNoDisplay{"DISPLAY", std::nullopt};
    Fakes::ScopedEnv mNoWayland{"WAYLAND_DISPLAY", std::nullopt};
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

} // namespace
