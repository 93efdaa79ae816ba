#pragma once

// An opened editor over a blank console save with the model's small test tables, and a headless GUI whose pad
// presses an item by the text it shows: a dry frame finds the item, the next frame activates it.

#include "fakes/ImGuiHeadless.h"
#include "program/save_editor/tests/EditorFixture.h"
#include "save_model/tarvel_save_gamedata.h"

#include <imgui_internal.h>

#include <SDL.h>

#include <string>
#include <vector>

namespace EditorTesting {

// A few species, moves and items of no game, enough for the pages' creatures; catalogue number n has the
// internal index n + 20.
inline tarvel_save::gamedata::Tables PageTables() {
    tarvel_save::gamedata::Tables t = tarvel_save::gamedata::Placeholders();
    t.SPECIES[1] = "ALPHA";
    t.SPECIES[2] = "BRAVO";
    t.SPECIES[25] = "SPARKY";
    t.JP_SPECIES[1] = "アルファ";
    t.JP_SPECIES[25] = "スパーキ";
    t.MOVES[1] = "TAP";
    t.MOVES[33] = "BUMP";
    t.MOVES[40] = "BIG SIP";
    // effect, power, type, accuracy, MP
    t.MOVE_DATA[1] = {0, 30, 0, 250, 35};
    t.MOVE_DATA[33] = {0, 25, 0, 220, 35};
    t.MOVE_DATA[40] = {0, 35, 22, 250, 40};
    t.ITEMS[1] = "ORB";
    t.ITEMS[20] = "TONIC";
    t.ITEMS[40] = "LEVEL CANDY";
    t.TYPES[21] = "Zap";
    t.TYPES[22] = "Leaf";
    // hp atk def spd spc, type1 type2, catch, base exp, level-1 moves, growth
    t.BASE[1] = {40, 52, 47, 44, 61, 22, 4, 50, 70, {33, 0, 0, 0}, 3};
    t.BASE[2] = {58, 61, 66, 57, 77, 22, 4, 40, 130, {33, 1, 0, 0}, 0};
    t.BASE[25] = {33, 57, 36, 88, 52, 21, 21, 170, 80, {1, 40, 0, 0}, 2};
    for (int n = 1; n <= 151; n++) {
        t.CATALON_TO_INDEX[static_cast<size_t>(n)] = static_cast<uint8_t>(n + 20);
        t.INDEX_TO_CATALON[static_cast<size_t>(n + 20)] = static_cast<uint8_t>(n);
    }
    return t;
}

class EditorPage : public EditorFiles {
protected:
    void SetUp() override {
        EditorFiles::SetUp();
        tarvel_save::gamedata::Set(PageTables());
        OpenEditor();
        State().style.navItem = [this] {
            // The log holds what the item just drawn shows; the item is named by its last line.
            const std::string all = GImGui->LogBuffer.c_str();
            std::string shown = mLogPos <= all.size() ? all.substr(mLogPos) : "";
            mLogPos = all.size();
            // Buttons log as "[ label ]" and text fields as "{ text }".
            const size_t end = shown.find_last_not_of(" \n]}");
            shown = end == std::string::npos ? "" : shown.substr(0, end + 1);
            const size_t start = shown.find_last_of('\n');
            mShown.push_back(start == std::string::npos ? shown : shown.substr(start + 1));
            mShownDisabled.push_back((GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0);
            return static_cast<int>(mShown.size()) - 1 == mPress;
        };
    }
    void TearDown() override { tarvel_save::gamedata::Set(std::nullopt); }

    // One frame of draw; returns its text. With press, the pad activates the nth item (from 0) whose text ends
    // with press; the test fails when there is none.
    template <typename Draw> std::string Frame(Draw&& draw, const std::string& press = "", int nth = 0) {
        mPress = -1;
        if (!press.empty()) {
            Run(draw);
            for (size_t i = 0; i < mShown.size(); ++i) {
                const std::string& s = mShown[i];
                if (s.size() >= press.size() && s.compare(s.size() - press.size(), press.size(), press) == 0 &&
                    nth-- == 0) {
                    mPress = static_cast<int>(i);
                    break;
                }
            }
            EXPECT_GE(mPress, 0) << "no item shows " << press << DebugShown();
            if (mPress < 0) {
                return "";
            }
        }
        return Run(draw);
    }

    // Types text into the field that shows field (an empty text clears it) and leaves it with Return.
    template <typename Draw> void Type(Draw&& draw, const std::string& field, const std::string& text) {
        Frame(draw, field);
        const int item = mPress;
        ASSERT_GE(item, 0);
        ImGuiIO& io = ImGui::GetIO();
        for (int step = 0; step < 6; ++step) {
            mPress = step < 3 ? item : -1;
            if (step == 3) {
                io.AddInputCharactersUTF8(text.c_str());
                io.KeysDown[SDL_SCANCODE_BACKSPACE] = text.empty();
            } else if (step == 4) {
                io.KeysDown[SDL_SCANCODE_BACKSPACE] = false;
                io.KeysDown[SDL_SCANCODE_RETURN] = true;
            }
            Run(draw);
        }
        io.KeysDown[SDL_SCANCODE_RETURN] = false;
        mPress = -1;
        Run(draw);
    }

    // Whether the last frame drew an item that the pad can activate showing text (and, with enabled, not greyed
    // out).
    bool Shows(const std::string& text, bool enabled = false) const {
        for (size_t i = 0; i < mShown.size(); ++i) {
            const std::string& s = mShown[i];
            if (s.size() >= text.size() && s.compare(s.size() - text.size(), text.size(), text) == 0 &&
                !(enabled && mShownDisabled[i])) {
                return true;
            }
        }
        return false;
    }

    std::string DebugShown() const {
        std::string all;
        for (const std::string& s : mShown) {
            all += "\n  [" + s + "]";
        }
        return all;
    }

    template <typename Draw> std::string Run(Draw& draw) {
        mShown.clear();
        mShownDisabled.clear();
        mLogPos = 0;
        std::string text;
        mGui.Frame([&] {
            ImGui::Begin("page");
            text = Fakes::CaptureText(draw);
            ImGui::End();
        });
        return text;
    }

    Fakes::ImGuiHeadless mGui{1200.0f, 4000.0f};
    std::vector<std::string> mShown;
    std::vector<bool> mShownDisabled;
    size_t mLogPos = 0;
    int mPress = -1;
};

} // namespace EditorTesting
