/*
 * Checks the editor's text helpers on plain values, without a save file or a GUI: how names are
 * shown and typed, what odd JSON falls back to, and which symbols are offered.
 */
#include "program/save_editor/save_editor_display.h"

#include <gtest/gtest.h>

namespace {

using namespace Port::SaveEditorText;

TEST(EditorDisplay, ShowAndFieldFormTurnTheGenderSignsAndCodes) {
    struct Case {
        const char* text;
        const char* shown;
        const char* field;
    };
    for (const Case& c : {
             Case{"<VR><PN>", "VRPN", "<VR><PN>"},
             Case{"ZAP♂", "ZAP M", "ZAP<M>"},
             Case{"ZAP♀", "ZAP F", "ZAP<F>"},
             Case{"A<F>B<M>", "A<F>B<M>", "A<F>B<M>"},
             Case{"", "", ""},
         }) {
        EXPECT_EQ(Show(c.text), c.shown) << c.text;
        EXPECT_EQ(FieldForm(c.text), c.field) << c.text;
    }
    // A kana has one converted form for both uses; it does not pass through unchanged.
    EXPECT_EQ(Show("ア"), FieldForm("ア"));
    EXPECT_NE(Show("ア"), "ア");
}

// A species given as text comes first, then a numeric index. A value of the wrong type counts as
// missing, and with neither the number is 0.
TEST(EditorDisplay, CrinNameFallsBackToTheIndex) {
    EXPECT_EQ(CrinName({{"species", "ZAP♂"}}), "ZAP M");
    EXPECT_EQ(CrinName({{"species_index", 300}}), "Unknown #300");
    EXPECT_EQ(CrinName({{"species", 12}}), "Unknown #0");
    EXPECT_EQ(CrinName({{"species_index", "x"}}), "Unknown #0");
    EXPECT_EQ(CrinName(nullptr), "Unknown #0");
}

TEST(EditorDisplay, PadTypeColourAndFileName) {
    EXPECT_EQ(Pad(7, 3), "007");
    // The width is a minimum: longer numbers are not cut.
    EXPECT_EQ(Pad(1234, 3), "1234");
    EXPECT_EQ(TypeColor("Water"), 0x6890F0u);
    EXPECT_EQ(TypeColor("Dragon"), 0x7038F8u);
    EXPECT_EQ(TypeColor("Steel"), 0x888888u);
    EXPECT_EQ(TypeColor(nullptr), 0x666666u);
    EXPECT_EQ(FileNameOf("/home/a b/saves/game.sra"), "game.sra");
    EXPECT_EQ(FileNameOf("game.sra"), "game.sra");
}

TEST(EditorDisplay, EmptyListsAreEqualAndIndependent) {
    nlohmann::json a = EmptyList();
    const nlohmann::json b = EmptyList();
    EXPECT_EQ(a, b);
    // A change to one list must not show up in lists handed out before or after it.
    a["entries"].push_back(1);
    EXPECT_NE(a, EmptyList());
    EXPECT_EQ(b["entries"].size(), 0u);
}

TEST(EditorDisplay, TobikSymbolsInTheirOrder) {
    const auto& symbols = TobikSymbols();
    ASSERT_EQ(symbols.size(), 39u);
    EXPECT_EQ(symbols[0], std::make_pair(std::string("<M>"), std::string("<M>  male sign")));
    EXPECT_EQ(symbols[2].second, "<VR>  VR");
    EXPECT_EQ(symbols[20], std::make_pair(std::string(" "), std::string("(space)")));
    EXPECT_EQ(symbols[21].first, "à");
    EXPECT_EQ(symbols[38], std::make_pair(std::string("ï"), std::string("ï")));
    // The same address twice: the table is shared, not built anew for each call.
    EXPECT_EQ(&symbols, &TobikSymbols());
}

} // namespace
