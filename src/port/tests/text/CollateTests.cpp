/*
 * Fixes the order Port_Collate gives to pairs of UTF-8 strings under a given language. Each case
 * holds a pair already in order, and the test compares it both ways round. Taken together the
 * cases describe levels: base letters decide first, then accents or voicing, then case or the kind
 * of kana, and the raw bytes settle what is left. Unlike characters are ordered by class and
 * script, and a few letters change their place with the language.
 */
#include "port/text/collate.h"
#include "port/text/text_lookup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct OrderCase {
    // Becomes the suffix of the test's name, so it must be unique, not empty and free of spaces
    // and punctuation.
    const char* name;
    int lang;
    std::string first;
    std::string second;
};

class Collation : public ::testing::TestWithParam<OrderCase> {};

TEST_P(Collation, SortsTheFirstBeforeTheSecond) {
    const OrderCase& c = GetParam();
    // Both directions are checked because a sort needs a comparison that reverses its sign when
    // the arguments are swapped. The results are exactly -1 and 1, not just negative and positive.
    EXPECT_EQ(Port_Collate(c.first.c_str(), c.second.c_str(), c.lang), -1);
    EXPECT_EQ(Port_Collate(c.second.c_str(), c.first.c_str(), c.lang), 1);
}

// Several pairs carry a later character or a weaker difference that pulls the other way, which
// shows the level that decides. Lower case goes first, yet "Abe" stands before "abé" because
// accents are weighed before case. "がか" stands before "かき" because か against き differs in the base
// sound, which outranks the voicing of the first kana. In Spanish "Nzzz" stands before "Ñandú", so
// Ñ is a letter of its own there; in English "Ñandu" stands before "Nb", because Ñ counts as N and
// a comes before b.
INSTANTIATE_TEST_SUITE_P(Cases, Collation,
                         ::testing::Values(OrderCase{"AccentOnlyOnTheSecondLevel", PORT_LANG_EN, "a", "á"},
                                           OrderCase{"AccentedBeforeTheNextLetter", PORT_LANG_EN, "á", "b"},
                                           OrderCase{"LowerCaseFirst", PORT_LANG_EN, "apple", "Apple"},
                                           OrderCase{"CaseAfterAccents", PORT_LANG_EN, "Abe", "abé"},
                                           OrderCase{"SpanishEnyeAfterEveryN", PORT_LANG_ES, "Nzzz", "Ñandú"},
                                           OrderCase{"SpanishDecomposedEnyeToo", PORT_LANG_ES, "Nzzz",
                                                     "N\xcc\x83"
                                                     "andu"},
                                           OrderCase{"EnyeNextToNElsewhere", PORT_LANG_EN, "Nandu", "Ñandu"},
                                           OrderCase{"EnyeBeforeTheNextLetterElsewhere", PORT_LANG_EN, "Ñandu", "Nb"},
                                           OrderCase{"SharpSAsDoubleS", PORT_LANG_DE, "Strasse", "Straße"},
                                           OrderCase{"SharpSBeforeSt", PORT_LANG_DE, "Straße", "Strast"},
                                           OrderCase{"AeLigatureAsAE", PORT_LANG_FR, "aeb", "æc"},
                                           OrderCase{"SlashedOWithTheHighestRank", PORT_LANG_DE, "ǒ", "ø"},
                                           OrderCase{"SlashedOBeforeP", PORT_LANG_DE, "øz", "p"},
                                           OrderCase{"JapaneseLongMarkIsTheVowel", PORT_LANG_JA, "かあど", "カード"},
                                           OrderCase{"JapaneseLongMarkBeforeTheNextSound", PORT_LANG_JA, "カード",
                                                     "かいど"},
                                           OrderCase{"LongMarkIsOtherElsewhere", PORT_LANG_EN, "かん", "かー"},
                                           OrderCase{"VoicedAfterPlain", PORT_LANG_JA, "かか", "がか"},
                                           OrderCase{"VoicingOnlyBreaksTies", PORT_LANG_JA, "がか", "かき"},
                                           OrderCase{"HiraganaBeforeKatakana", PORT_LANG_JA, "か", "カ"},
                                           OrderCase{"SmallKanaAsFullSize", PORT_LANG_JA, "つか", "っき"},
                                           OrderCase{"CombiningVoicingMark", PORT_LANG_JA, "か", "か\xe3\x82\x99"},
                                           OrderCase{"EmptyFirst", PORT_LANG_EN, "", " "},
                                           OrderCase{"SpacesBeforeLetters", PORT_LANG_EN, "   ", "a"},
                                           OrderCase{"PunctuationBeforeDigits", PORT_LANG_EN, "!", "0"},
                                           OrderCase{"SymbolsBetweenPunctuationAndDigits", PORT_LANG_EN, "-", "+"},
                                           OrderCase{"DigitsBeforeLetters", PORT_LANG_EN, "9", "a"},
                                           OrderCase{"LatinBeforeGreekBeforeCyrillic", PORT_LANG_EN, "z", "α"},
                                           OrderCase{"GreekCapitalWithItsSmallLetter", PORT_LANG_EN, "Αβ", "αγ"},
                                           OrderCase{"FinalSigmaAsSigma", PORT_LANG_EN, "σα", "ςβ"},
                                           OrderCase{"CyrillicIoWithItsSmallLetter", PORT_LANG_EN, "ёа", "Ёб"},
                                           OrderCase{"CyrillicBeforeHangul", PORT_LANG_KO, "я", "가"},
                                           OrderCase{"HangulInCodePointOrder", PORT_LANG_KO, "가", "나"},
                                           OrderCase{"HangulBeforeKana", PORT_LANG_KO, "힣", "あ"},
                                           OrderCase{"BrokenSequenceSortsAsOther", PORT_LANG_EN, "あ", "\x80"},
                                           OrderCase{"FullWidthLettersAsAscii", PORT_LANG_EN, "ａ", "b"},
                                           OrderCase{"SameKeysOrderByBytes", PORT_LANG_EN, "e\xcc\x81", "é"}),
                         [](const ::testing::TestParamInfo<OrderCase>& p) { return p.param.name; });

TEST(CollationEquality, OnlyEqualBytesCompareEqual) {
    EXPECT_EQ(Port_Collate("Évoli", "Évoli", PORT_LANG_FR), 0);
    // Both spellings of é tie on letter, accent and case, so the byte comparison alone keeps them
    // apart. Without that last step two different strings would compare equal and their order in a
    // sorted list would not be fixed.
    EXPECT_NE(Port_Collate("e\xcc\x81", "é", PORT_LANG_FR), 0);
}

} // namespace
