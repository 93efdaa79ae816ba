#include "lumo/utils/MessageBox.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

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

} // namespace
