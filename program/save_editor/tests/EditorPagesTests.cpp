// The overview, progress and options pages over an opened console save, driven in a headless GUI: an item is
// pressed through the pad's activation, and what a row highlights is read from the colours drawn in the item.

#include "fakes/ImGuiHeadless.h"
#include "fakes/SramImages.h"
#include "program/save_editor/tests/EditorFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using nlohmann::json;
using Port::SaveEditor;
using tarvel_save::Bytes;
namespace Colors = Port::SaveEditorColors;

class EditorPages : public EditorTesting::EditorFiles {
protected:
    void SetUp() override {
        EditorFiles::SetUp();
        OpenEditor();
        State().style.navItem = [this] {
            mItems.push_back({ImGui::GetItemRectMin(), ImGui::GetItemRectMax()});
            return static_cast<int>(mItems.size()) - 1 == mPress;
        };
    }

    json& Options() { return State().doc.cur["options"]; }

    // One frame of the page; returns its captured text. `press` is the item the pad activates in it.
    template <typename Draw> std::string Frame(Draw&& draw, int press = -1) {
        mItems.clear();
        mPress = press;
        std::string text;
        mGui.Frame([&] {
            ImGui::Begin("page");
            text = Fakes::CaptureText(draw);
            ImGui::End();
        });
        return text;
    }

    // The items of the last frame drawn in the selected colour.
    std::vector<int> Highlighted() {
        std::vector<int> found;
        const ImU32 selected = SaveEditor::Impl::Col(Colors::kSelected);
        const auto vertices = Fakes::ImGuiHeadless::VerticesOf("page");
        for (size_t i = 0; i < mItems.size(); ++i) {
            const auto& [min, max] = mItems[i];
            for (const ImDrawVert& v : vertices) {
                if (v.col == selected && v.pos.x >= min.x && v.pos.x <= max.x && v.pos.y >= min.y && v.pos.y <= max.y) {
                    found.push_back(static_cast<int>(i));
                    break;
                }
            }
        }
        return found;
    }

    Fakes::ImGuiHeadless mGui{1000.0f, 900.0f};
    std::vector<std::pair<ImVec2, ImVec2>> mItems;
    int mPress = -1;
};

TEST_F(EditorPages, ProgressLineCountsCupsThenTheWonFlags) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0 of 4 cups"},
        {3 | 512, "3 of 4 cups, Zenith Ball Cup won"},
        {256, "0 of 4 cups, Lv 50-55 won"},
        {772, "4 of 4 cups, Zenith Ball Cup won, Lv 50-55 won"},
        {0xFFFF, "255 of 4 cups, Zenith Ball Cup won, Lv 50-55 won"},
    };
    for (const auto& [p, line] : cases) {
        EXPECT_EQ(SaveEditor::Impl::ProgressLine(p), line) << p;
    }
}

TEST_F(EditorPages, RunTitleNamesModeCupAndBattle) {
    const std::pair<json, const char*> cases[] = {
        {{{"session", {{"mode", 1}, {"cup", 2}, {"round", 3}}}}, "Lv 50-55 tournament \xC2\xB7 battle 3"},
        {{{"session", {{"mode", 2}, {"cup", 3}, {"round", 1}}}},
         "Lv 1-30 cups \xC2\xB7 Zenith Ball Cup \xC2\xB7 battle 1"},
        {{{"session", {{"mode", 2}, {"cup", 7}, {"round", 8}}}}, "Lv 1-30 cups \xC2\xB7 cup 7 \xC2\xB7 battle 8"},
        {{{"session", {{"mode", 5}, {"round", "x"}}}}, "Mode 5 \xC2\xB7 battle 0"},
        {json::object(), "Mode 0 \xC2\xB7 battle 0"},
        {json(3), "Mode 0 \xC2\xB7 battle 0"},
    };
    for (const auto& [rec, title] : cases) {
        EXPECT_EQ(State().RunTitle(rec), title) << rec.dump();
    }
}

// Items of the progress page: the cups row 0-4, the Zenith check 5, the Lv 50-55 check 6, the frames row 7-9.
struct ProgressCase {
    int64_t progress;
    int press;
    int64_t storedProgress;
    int64_t storedFrames;
};

TEST_F(EditorPages, ProgressPageSetsOnlyTheBitsItShows) {
    const ProgressCase cases[] = {
        {3 | 512, 0, 512, 0},           // "None" keeps the won flags
        {7 | 256, 2, 2 | 256, 0},       // a cup count above 4 is replaced
        {3 | 512 | 256, 6, 3 | 512, 0}, // unticking Lv 50-55 clears bit 8 only
        {0x400 | 1, 5, 0x400 | 1 | 512, 0},
        {4, 9, 4, 2}, // frames leave progress alone
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.progress) + " press " + std::to_string(c.press));
        Options()["progress"] = c.progress;
        Options()["tobik_player_frames"] = 0;
        Options()["flags"] = 2;
        // This state counts as the one on disk.
        State().doc.base = State().doc.cur;
        State().doc.Changed();
        Frame([&] { State().PageProgress(); }, c.press);
        EXPECT_EQ(Options()["progress"], c.storedProgress);
        EXPECT_EQ(Options()["tobik_player_frames"], c.storedFrames);
        // Setting the progress marks the record present; the frames alone do not.
        EXPECT_EQ(Options()["flags"], c.press == 9 ? 2 : 3);
        EXPECT_TRUE(mEditor.HasUnsavedChanges());
    }
}

TEST_F(EditorPages, ProgressRowsHighlightTheStoredValues) {
    Options()["progress"] = 7 | 512;
    Options()["tobik_player_frames"] = "junk";
    Frame([&] { State().PageProgress(); });
    // Seven cups show as all four; frames that are no number as none.
    EXPECT_EQ(Highlighted(), (std::vector<int>{4, 7}));
}

// Items of the options page: sound 0-1, commentary 2-3, START's row 4-8, SELECT's row 9-13.
struct OptionsCase {
    const char* name;
    int64_t sound, buttons;
    int press;
    int64_t storedSound, storedButtons;
    bool refused;
};

TEST_F(EditorPages, OptionsPageWritesItsBitsAndKeepsStartAndSelectApart) {
    const OptionsCase cases[] = {
        {"mono", 0x10, 0x0200, 1, 0x11, 0x0200, false},
        {"commentary off", 1, 0x0200, 3, 3, 0x0200, false},
        {"commentary on", 3, 0x0200, 2, 1, 0x0200, false},
        {"SELECT on L stores 0", 0, 0x02FF, 10, 0, 0x0200, false},
        {"SELECT on START stores 0xFF", 0, 0x0201, 9, 0, 0x02FF, false},
        {"START on C-Down", 0, 0x10201, 8, 0, 0x10401, false},
        {"SELECT on START's button", 0, 0x0200, 11, 0, 0x0200, true},
        {"START on SELECT's button", 0, 0x0200, 5, 0, 0x0200, true},
    };
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.name);
        Options()["sound"] = c.sound;
        Options()["tobik_player_buttons"] = c.buttons;
        State().notices.error.clear();
        Frame([&] { State().PageOptions(); }, c.press);
        EXPECT_EQ(Options()["sound"], c.storedSound);
        EXPECT_EQ(Options()["tobik_player_buttons"], c.storedButtons);
        EXPECT_EQ(State().notices.error.empty(), !c.refused) << State().notices.error;
    }
}

// SELECT is stored as its button's index minus one: a stored 0xFF is START, which must show as chosen.
TEST_F(EditorPages, SelectStoredAsFfHighlightsStart) {
    Options()["sound"] = 2;
    Options()["tobik_player_buttons"] = 0x02FF;
    Frame([&] { State().PageOptions(); });
    // Stereo, commentary off, START on R, SELECT on START.
    EXPECT_EQ(Highlighted(), (std::vector<int>{0, 3, 6, 9}));
}

TEST_F(EditorPages, OverviewShowsHealthCardsAndSkippedSaves) {
    State().doc.skipped.push_back("Player 3's Japanese Tobik save is not edited here");
    std::string text = Frame([&] { State().PageOverview(); });
    EXPECT_NE(text.find("This save is healthy"), std::string::npos) << text;
    EXPECT_EQ(text.find("[Repair]"), std::string::npos) << text;
    EXPECT_NE(text.find("Cups | 0 / 4 | 0 of 4 cups"), std::string::npos) << text;
    EXPECT_NE(text.find("Saved tournament | None | nothing to continue"), std::string::npos) << text;
    EXPECT_NE(text.find("Player 3's Japanese"), std::string::npos) << text;

    // Two records whose copies disagree are told in the plural, one in the singular.
    Bytes image = tarvel_save::NewSaveBytes();
    const auto unsync = [&](int slot) {
        uint8_t* backup = Fakes::SramRecord(image, 0, slot, 1);
        backup[10] ^= 0x5A;
        Fakes::SealSramRecord(backup, Fakes::kSramKinds[0].size);
    };
    unsync(3);
    unsync(4);
    EditorTesting::WriteBytes(Console(), image);
    OpenEditor();
    text = Frame([&] { State().PageOverview(); });
    EXPECT_NE(text.find("2 of 27 parts of this save are unreadable or out of sync. The game repairs them from their "
                        "other copy, or resets them, when it loads the save. Editing a part fixes it; Repair fixes "
                        "all of them now, the way the game would."),
              std::string::npos)
        << text;
    image = tarvel_save::NewSaveBytes();
    unsync(4);
    EditorTesting::WriteBytes(Console(), image);
    OpenEditor();
    text = Frame([&] { State().PageOverview(); });
    EXPECT_NE(text.find("1 of 27 parts of this save is unreadable or out of sync. The game repairs it from its other "
                        "copy, or resets it, when it loads the save. Editing a part fixes it; Repair fixes it now, "
                        "the way the game would."),
              std::string::npos)
        << text;
    // Repair puts it right in the edited dictionary only.
    Frame([&] { State().PageOverview(); }, 0); // Repair
    text = Frame([&] { State().PageOverview(); });
    EXPECT_NE(text.find("This save is healthy"), std::string::npos) << text;
    EXPECT_TRUE(mEditor.HasUnsavedChanges());
}

TEST_F(EditorPages, QuickActionClearsEveryCupAndMarksTheSaveChanged) {
    Options()["flags"] = 2;
    State().doc.base = State().doc.cur;
    State().doc.Changed();
    Frame([&] { State().PageOverview(); });
    const int quick = static_cast<int>(mItems.size()) - 1;
    Frame([&] { State().PageOverview(); }, quick);
    EXPECT_EQ(Options()["progress"], 772);
    EXPECT_EQ(Options()["tobik_player_frames"], 2);
    EXPECT_EQ(Options()["flags"], 3);
    EXPECT_TRUE(mEditor.HasUnsavedChanges());
    EXPECT_EQ(State().notices.toast, "All four cups and the Lv 50-55 tournament cleared; Species085 frame unlocked.");
    const std::string text = Frame([&] { State().PageOverview(); });
    EXPECT_NE(text.find("Cups | 4 / 4 | 4 of 4 cups, Zenith Ball Cup won, Lv 50-55 won"), std::string::npos) << text;
}

// The whole progress line shows on the Cups card: cut at the card's edge, "4 of 4 cups, Zenith Ball Cup" read as if
// that cup were one of the four. It wraps inside the card.
TEST_F(EditorPages, CupsCardShowsItsWholeLine) {
    Options()["progress"] = 772;
    // A new window fits its contents over its first frames.
    for (int frame = 0; frame < 3; ++frame) {
        Frame([&] { State().PageOverview(); });
    }
    ASSERT_FALSE(mItems.empty());
    const auto [min, max] = mItems[0];
    int inside = 0;
    int outside = 0;
    for (const auto& quad : Fakes::ImGuiHeadless::GlyphQuadsOf("page", ImGui::GetFont())) {
        const bool onCard = quad.min.y >= min.y && quad.max.y <= max.y && quad.min.x >= min.x && quad.min.x < max.x;
        const bool whole = onCard && quad.max.x <= max.x;
        inside += whole ? 1 : 0;
        outside += onCard && !whole ? 1 : 0;
    }
    // "Cups", "4 / 4" and the line, blanks aside.
    const std::string shown = "Cups4/44of4cups,ZenithBallCupwon,Lv50-55won";
    EXPECT_EQ(inside, static_cast<int>(shown.size()));
    EXPECT_EQ(outside, 0);
}

// The editor's tips keep their text off their frames also inside the launcher, whose window has no padding: the
// name field's romaji tip touched its frame there.
TEST_F(EditorPages, TipsKeepTheirTextOffTheirFramesInsideTheLauncher) {
    const auto teams = [&] {
        mGui.Frame([&] {
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
            ImGui::Begin("page");
            State().PageTeams();
            ImGui::End();
            ImGui::PopStyleVar();
        });
    };
    // A new window fits its contents over its first frames.
    for (int frame = 0; frame < 3; ++frame) {
        teams();
    }
    ImVec2 trainer(-1.0f, -1.0f);
    const auto quads = Fakes::ImGuiHeadless::GlyphQuadsOf("page", ImGui::GetFont());
    const std::string label = "Trainer";
    for (size_t i = 0; i + label.size() <= quads.size() && trainer.x < 0.0f; ++i) {
        bool match = true;
        for (size_t k = 0; k < label.size(); ++k) {
            match = match && quads[i + k].glyph->Codepoint == static_cast<unsigned>(label[k]);
        }
        trainer = match ? quads[i].min : trainer;
    }
    ASSERT_GE(trainer.x, 0.0f) << "the Trainer label";
    // The name field stands right of the label's 160 units.
    ImGui::GetIO().MousePos = ImVec2(trainer.x + 180.0f, trainer.y + 4.0f);
    teams();
    teams();
    const ImGuiWindow* tip = ImGui::FindWindowByName("##Tooltip_00");
    ASSERT_TRUE(tip != nullptr && tip->Active);
    EXPECT_GE(tip->DC.CursorStartPos.x - tip->Pos.x, 4.0f);
    EXPECT_GE(tip->DC.CursorStartPos.y - tip->Pos.y, 3.0f);
}

// On a small window the launcher picks fonts rasterised below their size and scales them back up: the cards'
// values are drawn at the game font's 16 units like the other texts, not at its raster size, which put them below
// their labels.
TEST_F(EditorPages, CardValuesScaleWithTheRest) {
    constexpr float kScale = 400.0f / 600.0f;
    constexpr float kRaster = 0.625f;
    ImGuiIO& io = ImGui::GetIO();
    ImFontConfig config;
    config.SizePixels = 16.0f * kRaster;
    ImFont* game = io.Fonts->AddFontDefault(&config);
    io.Fonts->ClearTexData();
    Fakes::ImGuiHeadless::BuildFonts();
    game->Scale = 1.0f / kRaster;
    State().style.game = game;
    State().style.scale = kScale;
    for (int frame = 0; frame < 3; ++frame) {
        Frame([&] {
            // As the editor's frame scales its window.
            ImGui::SetWindowFontScale(kScale);
            State().PageOverview();
        });
    }
    // The headings and the cards' values.
    const auto quads = Fakes::ImGuiHeadless::GlyphQuadsOf("page", game);
    ASSERT_FALSE(quads.empty());
    for (const auto& quad : quads) {
        EXPECT_NEAR(Fakes::ImGuiHeadless::DrawnSize(quad, game), 16.0f * kScale, 0.5f);
    }
}

// One card per Tobik save after the console's five, with the trainer's name and the creatures it holds; a card
// opens its save's page.
TEST_F(EditorPages, TobikSavesGetACardEachAfterTheConsoleCards) {
    OpenEditor({AddTobik(1), AddTobik(2)});
    const std::string text = Frame([&] { State().PageOverview(); });
    const size_t run = text.find("Saved tournament |");
    const size_t first = text.find("Player 1 \xC2\xB7 ");
    const size_t second = text.find("Player 2 \xC2\xB7 ");
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(run, first);
    EXPECT_LT(first, second);
    EXPECT_NE(text.find("| CED | 1 in the party \xC2\xB7 0 in PC boxes", second), std::string::npos) << text;
    const int secondCard = 6; // five console cards, then the Tobik cards
    Frame([&] { State().PageOverview(); }, secondCard);
    EXPECT_EQ(State().view.section, "tobik1");
    ASSERT_EQ(mItems.size(), 8u) << "five console cards, two Tobik cards, the quick action";
    Frame([&] { State().PageOverview(); }, 0);
    EXPECT_EQ(State().view.section, "progress");
}

} // namespace
