/*
 * Covers the way from the game's EUC-JP strings and formats to the UTF-8 text that is shown:
 * conversion, formatting through a translated format, notes that tie a buffer to its text, and the
 * overflow log. The fixture writes a table keyed by the digests of the game's strings, and a test
 * then sets a language. The game fills a buffer and notes where its content came from; a later
 * lookup of that buffer answers from the note while the bytes still match. Notes taken under
 * language zero are dropped, so the language has to be set first.
 */
#include "TextFixture.h"

#include "port/text/euc_jp.h"

#include <cstdarg>
#include <thread>

using namespace TextTesting;

namespace {

// Lets a test pass arguments the way the game does. The result is the number of bytes kept,
// without the terminator, and not the full length that snprintf would return: "12345-abcdef" in 8
// bytes gives 7.
int Format(char* out, size_t cap, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = Port_Text_Vformat(out, cap, fmt, ap);
    va_end(ap);
    return n;
}

// Needs the same format and arguments as the call that filled dst, because the translated text is
// formatted from them and not recovered from the buffer.
void NoteFormatted(const char* dst, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    Port_Text_NoteFormatted(dst, fmt, ap);
    va_end(ap);
}

struct EucCase {
    const char* name;
    std::string euc;
    std::string utf8;
};

class EucJp : public ::testing::TestWithParam<EucCase> {};

TEST_P(EucJp, ConvertsToUtf8) {
    EXPECT_EQ(Port::Text::EucToUtf8(GetParam().euc.c_str()), GetParam().utf8);
}

// Full-width letters, spaces and signs come out as ASCII, while kana stay kana. A kanji becomes
// one question mark for its two bytes, and so does a high byte with nothing after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, EucJp,
    ::testing::Values(EucCase{"Katakana", "\xa5\xa2", "ア"}, EucCase{"LastKatakana", "\xa5\xf6", "ヶ"},
                      EucCase{"FullWidthLetter", "\xa3\xc1", "A"}, EucCase{"FullWidthSpace", "\xa1\xa1", " "},
                      EucCase{"Hiragana", "\xa4\xf3", "ん"},
                      EucCase{"LongMarkAndSigns", "\xa1\xbc\xa1\xe9\xa1\xea", "ー♂♀"},
                      EucCase{"Punctuation", "\xa1\xaa\xa1\xf3\xa1\xf7", "!%@"},
                      EucCase{"KanjiIsAQuestionMark", "\xb4\xc1", "?"}, EucCase{"LoneHighByteEnds", "ab\xa4", "ab?"},
                      EucCase{"AsciiAndControlsStay", "a\nb\x01", "a\nb\x01"}),
    [](const ::testing::TestParamInfo<EucCase>& p) { return p.param.name; });

class Formatting : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        // The first text cell is Japanese and stays empty here; the second is English, the
        // language most of these tests select. The last two rows are plain strings, used as
        // arguments and as sources of notes.
        Table("ai.csv", kHeader + Line("FMT_SWAP", Md5Of(kSwap), "", {"", "%2$s: %1$d"}) +
                            Line("FMT_MISSING_ARG", Md5Of(kMissing), "", {"", "%3$s and %1$d"}) +
                            Line("FMT_WRONG_KIND", Md5Of(kWrongKind), "", {"", "crash %1$s"}) +
                            Line("FMT_WRITES", Md5Of(kWrites), "", {"", "%d%n"}) +
                            Line("NAME", Md5Of(kName), "", {"", "Zappik"}) +
                            Line("TAIL", Md5Of(kTail), "", {"", " is here"}));
    }

    // The game's formats (EUC-JP in the game; any bytes serve as keys here).
    static constexpr const char* kSwap = "%d %s";
    // Takes the same arguments as kSwap; the second space gives it a digest, and so a table row,
    // of its own.
    static constexpr const char* kMissing = "%d  %s";
    static constexpr const char* kWrongKind = "%d!";
    static constexpr const char* kWrites = "%d?";
    static inline const std::string kName = "\xa5\xd4\xa5\xab";
    static inline const std::string kTail = "\xa4\xcf";
};

TEST_F(Formatting, LanguageZeroIsPlainFormattingClamped) {
    char out[8];
    EXPECT_EQ(Format(out, sizeof out, "%d-%s", 12345, "abcdef"), 7);
    EXPECT_STREQ(out, "12345-a");
    EXPECT_EQ(Port_Text_Utf8Of("x"), nullptr);
}

TEST_F(Formatting, DirectivesOfTheGamesFormat) {
    Port_Text_SetLanguage(PORT_LANG_EN);
    char out[64];
    Format(out, sizeof out, "%d%%", 42);
    EXPECT_STREQ(out, "42%");
    // The star takes the precision 2 from the arguments, so this one directive uses up two of them
    // before the next could be read.
    Format(out, sizeof out, "[%5.*f]", 2, 3.14159);
    EXPECT_STREQ(out, "[ 3.14]");
    Format(out, sizeof out, "%-4s|%03x|%c|%ld", "ab", 10, 'Z', 1234567890123L);
    EXPECT_STREQ(out, "ab  |00a|Z|1234567890123");
    // Variadic arguments arrive as int, so the formatter has to narrow them itself: 300 - 256 is
    // 44 and 70000 - 65536 is 4464.
    Format(out, sizeof out, "%hhd %hu", 300, 70000);
    EXPECT_STREQ(out, "44 4464");
}

TEST_F(Formatting, TranslatedFormatReordersTranslatedArguments) {
    Port_Text_SetLanguage(PORT_LANG_EN);
    char out[64];
    // The translation "%2$s: %1$d" wants the second argument first, but a va_list can only be read
    // in order, with the types the game's format gives. The name is itself looked up before it is
    // put in.
    Format(out, sizeof out, kSwap, 7, kName.c_str());
    EXPECT_STREQ(out, "Zappik: 7");
    Format(out, sizeof out, kSwap, 7, "\xa5\xa2\xa5\xa4");
    EXPECT_STREQ(out, "アイ: 7") << "an untranslated argument is converted";
}

TEST_F(Formatting, DirectiveNamingAMissingArgumentIsLeftOut) {
    Port_Text_SetLanguage(PORT_LANG_EN);
    char out[64];
    // The translation asks for a third argument and the game passes two, so "%3$s" yields nothing
    // and the rest is still printed.
    Format(out, sizeof out, kMissing, 3, "x");
    EXPECT_STREQ(out, " and 3");
}

// A translation may use each argument only as the game's format reads it: printing the game's integer with %s would
// read it as a pointer, and %n would write through one.
TEST_F(Formatting, TranslationThatReadsAnArgumentAsAnotherKindGivesTheOriginalAndALine) {
    Port_Text_SetLanguage(PORT_LANG_EN);
    Fakes::StderrCapture err;
    char out[64];
    Format(out, sizeof out, kWrongKind, 0x1234);
    EXPECT_STREQ(out, "4660!");
    // A repeat of the same misfit, so that a second log line would be caught by the find and rfind
    // comparison below.
    Format(out, sizeof out, kWrongKind, 0x1234);
    // The extra argument gives a %n that got through a real place to write, and -1 is a count it
    // could never store.
    int written = -1;
    Format(out, sizeof out, kWrites, 5, &written);
    EXPECT_STREQ(out, "5?");
    EXPECT_EQ(written, -1);
    const std::string text = err.Text();
    EXPECT_NE(text.find("[text] translated format \"crash %1$s\" does not fit the game's arguments; the original is "
                        "shown\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("crash"), text.rfind("crash")) << "one line per translation";
}

// A cut at cap - 1 bytes must not leave half a character for the glyph source to draw.
TEST_F(Formatting, ResultIsCutAtACharacterBoundary) {
    Port_Text_SetLanguage(PORT_LANG_EN);
    const char* game = "ab\xa5\xa2\xa5\xa4"; // "abアイ" once converted: 2 + 3 + 3 bytes
    char out[6];
    EXPECT_EQ(Format(out, sizeof out, "%s", game), 5);
    EXPECT_STREQ(out, "abア");
    // There is room for four bytes: "ab" and two of the three bytes of ア. The whole character is
    // dropped, which leaves 2.
    char small[5];
    EXPECT_EQ(Format(small, sizeof small, "%s", game), 2);
    EXPECT_STREQ(small, "ab");
}

TEST_F(Formatting, CopyNoteFollowsTheBufferUntilItsBytesChange) {
    Port_Text_SetLanguage(PORT_LANG_EN);
    char buffer[32];
    std::strcpy(buffer, "\xa5\xd4\xa5\xab\xa4\xa2"); // an altered copy of the name
    // The buffer's bytes differ from the name's and have no row, so the lookup can succeed only
    // through this note.
    Port_Text_NoteCopy(buffer, kName.c_str());
    EXPECT_STREQ(Port_Text_Lookup(buffer), "Zappik");
    std::strcpy(buffer, kTail.c_str());
    EXPECT_STREQ(Port_Text_Lookup(buffer), " is here") << "looked up by its new bytes";
    // The noted bytes are back, but the lookup in between saw others and dropped the note, so it
    // does not come to life again.
    std::strcpy(buffer, "\xa5\xd4\xa5\xab\xa4\xa2");
    EXPECT_EQ(Port_Text_Lookup(buffer), nullptr) << "the note was erased";
    // A later copy of a string without a row ends the note, even when the bytes stay the same.
    Port_Text_NoteCopy(buffer, kName.c_str());
    Port_Text_NoteCopy(buffer, "\xa4\xa2\xa4\xa2");
    EXPECT_EQ(Port_Text_Lookup(buffer), nullptr);
}

TEST_F(Formatting, JoinedNoteConvertsAnUntranslatedHeadAndTranslatesTheTail) {
    Port_Text_SetLanguage(PORT_LANG_EN);
    const std::string head = "\xa5\xa2";
    char joined[32];
    std::strcpy(joined, (head + kTail).c_str());
    // The joined bytes have no row either. Each part is resolved by itself, the head by conversion
    // and the tail by its row, and the results are put together.
    Port_Text_NoteJoined(joined, head.c_str(), kTail.c_str());
    EXPECT_STREQ(Port_Text_Lookup(joined), "ア is here");
}

TEST_F(Formatting, FormattedAndSameNotesAnswerForTheirBuffers) {
    Port_Text_SetLanguage(PORT_LANG_EN);
    char line[32];
    std::snprintf(line, sizeof line, kSwap, 9, kName.c_str());
    NoteFormatted(line, kSwap, 9, kName.c_str());
    EXPECT_STREQ(Port_Text_Lookup(line), "Zappik: 9");
    char same[32];
    // Bytes without a row, so the answer can only come from the note.
    std::strcpy(same, "whatever");
    Port_Text_NoteSame(same, kName.c_str());
    EXPECT_STREQ(Port_Text_Lookup(same), "Zappik");
}

// A drawing thread holds the text of a formatted note after the lock is gone while the game reuses the buffer; the
// text must still be there (the sanitizer build sees a freed one).
TEST_F(Formatting, TextHandedOutStaysValidWhenItsNoteIsReplaced) {
    Port_Text_SetLanguage(PORT_LANG_EN);
    char buffer[32];
    std::strcpy(buffer, "\xa5\xa2\xa5\xa4\xa5\xa6");
    const char* shown = Port_Text_Utf8Of(buffer);
    ASSERT_STREQ(shown, "アイウ");
    // Each round puts new bytes in the buffer and replaces its note. The main thread waits in join
    // and reads only afterwards, so the test is about how long the text lives and not about a race
    // on the buffer.
    std::thread game([&] {
        for (int i = 0; i < 200; i++) {
            std::snprintf(buffer, sizeof buffer, "%c%c%d", '\xa5', '\xa2', i);
            Port_Text_Utf8Of(buffer);
            Port_Text_NoteSame(buffer, kTail.c_str());
        }
    });
    game.join();
    EXPECT_STREQ(shown, "アイウ");
}

TEST_F(Formatting, OverflowIsLoggedOncePerLanguageAndFirstLine) {
    Port_Text_SetLanguage(PORT_LANG_DE);
    Port_Text_LogOverflow("Say \"hi\"\nsecond", 120, 100);
    Port_Text_LogOverflow("Say \"hi\"\nother", 130, 90);
    Port_Text_SetLanguage(PORT_LANG_EN);
    Port_Text_LogOverflow("Say \"hi\"", 110, 100);
    Port_Text_LogOverflow(nullptr, 1, 0);
    // The second call repeats a language and first line already logged, so its sizes 130 and 90
    // are missing; the same line under English counts as new. The null text adds nothing. Quotes
    // are doubled as CSV requires.
    EXPECT_EQ(ReadHome("text_overflows.csv"), "de,120,100,\"Say \"\"hi\"\"\"\nen,110,100,\"Say \"\"hi\"\"\"\n");
}

TEST_F(Formatting, NotesDoNothingForLanguageZero) {
    char buffer[8] = "abc";
    Port_Text_NoteSame(buffer, kName.c_str());
    // The lookup has to run under a real language, because under language zero it would return
    // null whether or not a note had been kept.
    Port_Text_SetLanguage(PORT_LANG_EN);
    EXPECT_EQ(Port_Text_Lookup(buffer), nullptr);
}

} // namespace
