// The editor's input widgets driven in a headless GUI: presses come through the pad's activation of one item, text
// through typed characters and Enter, as a player would give them.

#include "fakes/ImGuiHeadless.h"
#include "program/save_editor/save_editor_display.h"
#include "program/save_editor/tests/EditorFixture.h"
#include "save_model/frist_text.h"
#include "save_model/tarvel_save_gamedata.h"

#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using Port::SaveEditor;

// A widget drawn alone in a window, frame by frame; `press` is the item (in drawing order) that the pad activates
// in the next frame.
class EditorWidgets : public EditorTesting::EditorFiles {
protected:
    // The tables set here live outside the fixture, in the gamedata functions, so they would
    // outlast the test if TearDown did not clear them.
    void SetUp() override {
        EditorFiles::SetUp();
        tarvel_save::gamedata::Set(WidgetTables());
        // Each question to navItem counts as one drawn item, and the answer is yes for the item
        // whose place equals mPress. With mPress at 2, the first two questions get no and the
        // third yes; with -1 no item matches, since the count starts at 0.
        State().style.navItem = [this] { return mNavCount++ == mPress; };
    }
    void TearDown() override { tarvel_save::gamedata::Set(std::nullopt); }

    // A few made-up names and figures; the rest stays as the placeholders leave it.
    static tarvel_save::gamedata::Tables WidgetTables() {
        tarvel_save::gamedata::Tables t = tarvel_save::gamedata::Placeholders();
        t.SPECIES[1] = "ALPHA";
        t.SPECIES[25] = "SPARKY";
        t.SPECIES[40] = "ZAP\xE2\x99\x80";
        t.SPECIES[151] = "OMEGA";
        const std::pair<int, const char*> moves[] = {{1, "TAP"},   {2, "SIDE SWIPE"}, {3, "TWO-WAY"},
                                                     {33, "BUMP"}, {40, "BIG SIP"},   {165, "LAST TRY"}};
        for (const auto& [m, name] : moves) {
            t.MOVES[static_cast<size_t>(m)] = name;
        }
        // effect, power, type, accuracy, MP
        t.MOVE_DATA[1] = {0, 30, 0, 250, 35};
        t.MOVE_DATA[2] = {0, 45, 2, 240, 25};
        t.MOVE_DATA[3] = {0, 90, 0, 230, 15};
        t.MOVE_DATA[33] = {0, 25, 0, 220, 35};
        t.MOVE_DATA[40] = {0, 35, 22, 250, 40};
        t.MOVE_DATA[165] = {0, 55, 0, 200, 10};
        // Type 22 gets a name, the types 0 and 2 used above do not: the move list is expected to
        // show "Leaf" for the first and the bare number for the others.
        t.TYPES[22] = "Leaf";
        return t;
    }

    // Restarts the item count, so an item keeps its place from frame to frame as long as the same
    // items are drawn before it. The press and the Enter key are taken back after the frame, so
    // both last for a single frame and must be set again for another one.
    template <typename Draw> void Frame(Draw&& draw) {
        mNavCount = 0;
        mGui.Frame([&] {
            ImGui::Begin("widgets");
            draw();
            ImGui::End();
        });
        mPress = -1;
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[SDL_SCANCODE_RETURN] = false;
    }

    // Enters the text field that is item `item`, types `text` over what it shows and presses Enter; `draw` runs the
    // widget and is called once a frame.
    template <typename Draw> void Type(int item, const std::string& text, Draw&& draw) {
        mPress = item;
        Frame(draw); // the pad activates the field
        Frame(draw); // it takes the keyboard
        Frame(draw);
        ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
        // With no characters to replace the shown text, Backspace has to delete it; otherwise
        // empty text would leave the field as it was.
        if (text.empty()) {
            ImGui::GetIO().KeysDown[SDL_SCANCODE_BACKSPACE] = true;
        }
        Frame(draw);
        // Backspace goes up before Enter goes down, so the two keys never share a frame. Frame
        // lets go of Enter, and the last call draws once more with no key held, so a commit
        // repeated after leaving would show.
        ImGui::GetIO().KeysDown[SDL_SCANCODE_BACKSPACE] = false;
        ImGui::GetIO().KeysDown[SDL_SCANCODE_RETURN] = true;
        Frame(draw);
        Frame(draw);
    }

    Fakes::ImGuiHeadless mGui{900.0f, 600.0f};
    int mPress = -1;
    int mNavCount = 0;
};

TEST_F(EditorWidgets, TextFieldCommitsOnlyAnEditOnceWhenLeft) {
    std::vector<std::string> commits;
    const auto draw = [&] {
        // The widget is handed "ABC" again in each frame, also after a commit, and every returned
        // value is kept. A commit reported twice would give two entries instead of the single
        // "xyz".
        if (auto text = State().TextField("##t", "ABC", 120, false, false)) {
            commits.push_back(*text);
        }
    };
    // Entered and left without typing: nothing.
    mPress = 0;
    Frame(draw);
    Frame(draw);
    ImGui::GetIO().KeysDown[SDL_SCANCODE_RETURN] = true;
    Frame(draw);
    Frame(draw);
    EXPECT_TRUE(commits.empty());
    Type(0, "xyz", draw);
    EXPECT_EQ(commits, std::vector<std::string>{"xyz"});
}

struct IntFieldCase {
    int64_t value, lo, hi, step;
    const char* action; // "-", "+" or the text typed
    int64_t result;
    bool changed;
};

TEST_F(EditorWidgets, IntFieldStepsClampsAndIgnoresWhatIsNoNumber) {
    // Results are clamped to lo and hi: 65500 + 256 = 65756 becomes 65535, and "20" becomes 15.
    // The clamped result is compared with the old value, so "20" typed over 15 is no change.
    // Reading stops where the number ends ("7+3" gives 7), empty text gives 0 here, and "-x" keeps
    // -5.
    const IntFieldCase cases[] = {
        {15, 0, 15, 1, "+", 15, false},    {15, 0, 15, 1, "20", 15, false},   {3, 0, 15, 1, "20", 15, true},
        {3, 0, 15, 1, "-", 2, true},       {0, 0, 15, 1, "-", 0, false},      {65500, 0, 65535, 256, "+", 65535, true},
        {50, 1, 100, 1, "300", 100, true}, {50, 0, 100, 1, "7+3", 7, true},   {50, 0, 100, 1, "", 0, true},
        {50, 0, 100, 1, "-5", 0, true},    {-5, -10, 10, 1, "-x", -5, false},
    };
    for (const IntFieldCase& c : cases) {
        SCOPED_TRACE(std::string("value ") + std::to_string(c.value) + ", " + c.action);
        std::optional<std::pair<int64_t, bool>> got;
        const auto draw = [&] {
            const auto r = State().IntField("n", c.value, c.lo, c.hi, 40, c.step);
            // The field is given the old value in each frame, so a frame after the commit returns
            // that value with false again. The first result is kept and later replaced just by one
            // that differs or is marked changed, so such idle frames cannot hide the commit.
            if (r.second || r.first != c.value || !got) {
                got = r;
            }
        };
        const std::string action = c.action;
        got.reset();
        if (action == "-" || action == "+") {
            // IntField draws its items in the order minus, text, plus; the places 0, 1 and 2 here
            // and in the call of Type depend on it.
            mPress = action == "-" ? 0 : 2;
            Frame(draw);
            Frame(draw);
        } else {
            Type(1, action, draw);
        }
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->first, c.result);
        EXPECT_EQ(got->second, c.changed);
    }
}

struct NameFieldCase {
    bool western;
    // One more than the longest name: 11 allows 10 characters and 6 allows 5 kana.
    size_t size;
    const char* typed;
    const char* stored;    // null: refused
    const char* errorPart; // a part of the error line when refused
};

TEST_F(EditorWidgets, NameFieldStoresWhatTheSaveCanHoldAndNamesTheLimit) {
    // Without western, typed letters are read as kana: capitals give katakana, small letters
    // hiragana. So "minaro" becomes three kana and "minarominaro" six, one over the limit. With
    // western, "<M>" stands for the single male sign.
    const NameFieldCase cases[] = {
        {false, 6, "KORAMUU", "\xE3\x82\xB3\xE3\x83\xA9\xE3\x83\xA0\xE3\x82\xA6", nullptr},
        {false, 6, "minaro", "\xE3\x81\xBF\xE3\x81\xAA\xE3\x82\x8D", nullptr},
        {false, 6, "minarominaro", nullptr, "Names are up to 5 kana"},
        {false, 6, "xq", nullptr, "cannot read \"xq\""},
        {true, 11, "ABCDEFGHIJ", "ABCDEFGHIJ", nullptr},
        {true, 11, "ABCDEFGHIJK", nullptr, "is too long (10 characters at most)"},
        {true, 11, "Zap<M>", "Zap\xE2\x99\x82", nullptr},
        {true, 11, "A{B", nullptr, "\"A{B\" cannot be written in the Tobik alphabet"},
    };
    for (const NameFieldCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // The leftover error shows that storing a name clears the line.
        State().notices.error = "an older failure";
        std::optional<std::string> stored;
        const auto draw = [&] {
            if (auto name = State().NameField("##name", "OLD", c.size, 120, c.western)) {
                stored = name;
            }
        };
        Type(0, c.typed, draw);
        if (c.stored != nullptr) {
            EXPECT_EQ(stored.value_or("<nothing>"), c.stored);
            EXPECT_EQ(State().notices.error, "");
        } else {
            EXPECT_FALSE(stored.has_value()) << *stored;
            EXPECT_NE(State().notices.error.find(c.errorPart), std::string::npos) << State().notices.error;
        }
    }
}

// A symbol chosen in the picker is added to the stored name and committed in the next frame, without the text field.
TEST_F(EditorWidgets, ChosenSymbolIsAppendedAndCommittedAtOnce) {
    std::vector<std::string> commits;
    const auto draw = [&] {
        if (auto name = State().NameField("##name", "ZAP", 11, 120, true)) {
            commits.push_back(*name);
        }
    };
    mPress = 1; // "Symbols"
    Frame(draw);
    ASSERT_TRUE(State().dialogs.picker.has_value());
    EXPECT_EQ(State().dialogs.picker->title, "Symbol");
    ASSERT_EQ(State().dialogs.picker->items.size(), 39u);
    EXPECT_EQ(State().dialogs.picker->items[0].second, "<M>  male sign");
    // The callback is moved out before the picker is reset, since the reset destroys the picker
    // together with whatever it still holds.
    const auto pick = std::move(State().dialogs.picker->onPick);
    State().dialogs.picker.reset();
    pick(0);
    Frame(draw);
    EXPECT_EQ(commits, std::vector<std::string>{"ZAP\xE2\x99\x82"});
    // The symbol waits in pendingSymbol between the pick and the next drawing. If it stayed there
    // after the commit, the further frame below would append it again.
    EXPECT_TRUE(State().view.pendingSymbol.empty());
    Frame(draw);
    EXPECT_EQ(commits.size(), 1u);
}

TEST_F(EditorWidgets, SegReportsThePressedSegmentEvenTheChosenOne) {
    const std::vector<std::string> labels = {"None", "One", "Two"};
    for (int press : {-1, 0, 1, 2}) {
        // -2 is neither a segment nor the -1 for no press, so a result left unset would be
        // noticed. Segment 1 is the chosen one, and pressing it still returns 1.
        int got = -2;
        mPress = press;
        Frame([&] { got = State().Seg("seg", labels, 1); });
        EXPECT_EQ(got, press);
    }
    int navs = 0;
    State().style.navItem = [&] { return ++navs > 0; };
    int got = -2;
    Frame([&] { got = State().Seg("none", {}, 0); });
    EXPECT_EQ(got, -1);
    EXPECT_EQ(navs, 0) << "nothing is drawn for no labels";
}

TEST_F(EditorWidgets, SpeciesListNumbersEveryCatalogueEntry) {
    const auto items = SaveEditor::Impl::SpeciesItems(false);
    ASSERT_EQ(items.size(), 151u);
    EXPECT_EQ(items[0], (std::pair<int, std::string>{1, "#001 ALPHA"}));
    EXPECT_EQ(items[24], (std::pair<int, std::string>{25, "#025 SPARKY"}));
    EXPECT_EQ(items[150], (std::pair<int, std::string>{151, "#151 OMEGA"}));
    // Kana and the gender signs are shown as a name field shows them.
    EXPECT_EQ(items[39].second, "#040 ZAP F");
    const auto withNone = SaveEditor::Impl::SpeciesItems(true);
    ASSERT_EQ(withNone.size(), 152u);
    EXPECT_EQ(withNone[0], (std::pair<int, std::string>{0, "None"}));
}

TEST_F(EditorWidgets, MoveListStartsWithNoMoveThenSortsByName) {
    const auto items = SaveEditor::Impl::MoveItems();
    ASSERT_EQ(items.size(), 166u);
    EXPECT_EQ(items[0], (std::pair<int, std::string>{0, "- no move -"}));
    EXPECT_TRUE(std::is_sorted(items.begin() + 1, items.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; }));
    std::vector<std::pair<int, std::string>> named;
    // An item's text starts with the move's name, so for a move without one it begins with the
    // separating spaces. Dropping those leaves the six moves named in WidgetTables.
    std::copy_if(items.begin() + 1, items.end(), std::back_inserter(named),
                 [](const auto& item) { return item.second[0] != ' '; });
    // Each text is the name, the type, the power and the MP: move 40 has {0, 35, 22, 250, 40},
    // which gives "Leaf 35  40 MP". Effect and accuracy are left out.
    const std::vector<std::pair<int, std::string>> expected = {
        {40, "BIG SIP   Leaf 35  40 MP"}, {33, "BUMP   0 25  35 MP"}, {165, "LAST TRY   0 55  10 MP"},
        {2, "SIDE SWIPE   2 45  25 MP"},  {1, "TAP   0 30  35 MP"},   {3, "TWO-WAY   0 90  15 MP"},
    };
    EXPECT_EQ(named, expected);
    // A move without power shows no number for it.
    const auto unnamed = std::find_if(items.begin(), items.end(), [](const auto& item) { return item.first == 4; });
    ASSERT_NE(unnamed, items.end());
    EXPECT_EQ(unnamed->second, "   0  0 MP");
}

} // namespace
