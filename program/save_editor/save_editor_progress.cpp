// The "Progress & unlocks" and "Options" pages over the console save's options record, the progress summary the
// overview shows and its quick action that unlocks everything.

#include "program/save_editor/save_editor_impl.h"
#include "save_model/tarvel_save_gamedata.h"

#include <imgui.h>

#include <algorithm>
#include <array>

namespace Port {

namespace {

using namespace SaveEditorColors;

// The low byte of the progress value is a count of cleared cups; the two won flags are separate
// bits tested on their own.
constexpr int64_t kProgressCupsMask = 0xFF;
// The 4 is the cup count for the low byte, not a flag, combined here with both won bits.
constexpr int64_t kProgressUnlockAll = 4 | SaveEditor::Impl::kTarvelWon | SaveEditor::Impl::kZenithWon;
// Highest frame value this editor stores, and also the index of the last choice in the frames row.
constexpr int64_t kProgressFramesMax = 2;
// The Tobik Player's buttons in index order.
const std::vector<std::string>& ProgressTobikButtons() {
    // The position in this list is the number that is stored, so reordering it would change what
    // existing saves mean. Built once, on first use.
    static const std::vector<std::string> kButtons = {"START", "L", "R", "C-Left", "C-Down"};
    return kButtons;
}

// Lets the pages read a missing record or key as null without adding it to the save. The static
// null gives the returned reference something lasting to point to.
const nlohmann::json& ProgressMember(const nlohmann::json& object, const char* key) {
    static const nlohmann::json kNull;
    if (!object.is_object()) {
        return kNull;
    }
    const auto it = object.find(key);
    return it != object.end() ? *it : kNull;
}

} // namespace

std::string SaveEditorValues::ProgressLine(int64_t p) {
    std::string line = std::to_string(p & kProgressCupsMask) + " of 4 cups";
    if ((p & kZenithWon) != 0) {
        line += ", Zenith Ball Cup won";
    }
    if ((p & kTarvelWon) != 0) {
        line += ", Lv 50-55 won";
    }
    return line;
}

// Takes the complete progress value, so callers must merge in the bits they want to keep. Setting
// bit 0 of flags with an OR leaves its other bits alone: 2 becomes 3.
void SaveEditor::Impl::SetProgress(int64_t v) {
    nlohmann::json& options = doc.cur["options"];
    options["progress"] = v;
    options["flags"] = I(ProgressMember(options, "flags")) | 1;
    doc.Changed();
}

void SaveEditor::Impl::UnlockAll() {
    nlohmann::json& options = doc.cur["options"];
    // Overwrites the whole value instead of merging, so any other progress bits are dropped.
    options["progress"] = kProgressUnlockAll;
    options["tobik_player_frames"] = kProgressFramesMax;
    options["flags"] = I(ProgressMember(options, "flags")) | 1;
    doc.Changed();
}

void SaveEditor::Impl::PageProgress() {
    const nlohmann::json& options = ProgressMember(doc.cur, "options");
    const int64_t p = I(ProgressMember(options, "progress"));
    Heading("Progress & unlocks");
    Hint("Tournament progress as the main menu reads it. Each cleared Lv 1-30 cup opens the next one.");
    ImGui::Spacing();

    Label("Lv 1-30 cups cleared", 190);
    std::vector<std::string> cups = {"None"};
    cups.insert(cups.end(), tarvel_save::CUP_NAMES.begin(), tarvel_save::CUP_NAMES.end());
    // "None" sits before the cup names, so a segment's index equals the number of cups cleared. A
    // stored count above 4 is shown as 4.
    const int cleared = static_cast<int>(std::min<int64_t>(p & kProgressCupsMask, 4));
    if (const int k = Seg("cups", cups, cleared); k >= 0) {
        // Swaps only the low byte: going from 1 to 3 cups leaves both won flags as they were.
        Guard("", [&] { SetProgress(k | (p & ~kProgressCupsMask)); });
    }
    bool zenith = (p & kZenithWon) != 0;
    if (Check("Zenith Ball Cup won", &zenith)) {
        Guard("", [&] { SetProgress(zenith ? (p | kZenithWon) : (p & ~kZenithWon)); });
    }
    bool tarvel = (p & kTarvelWon) != 0;
    if (Check("Lv 50-55 tournament won", &tarvel)) {
        Guard("", [&] { SetProgress(tarvel ? (p | kTarvelWon) : (p & ~kTarvelWon)); });
    }
    Hint("The Lv 50-55 flag is only known from the code (2026-11); the other two were seen in play.");
    ImGui::Spacing();
    ImGui::Separator();

    Heading("Tobik Player picture frames");
    Label("Unlocked", 190);
    // Brings an out-of-range stored value to the nearest choice for display; the save itself
    // changes only on a pick.
    const int frames =
        static_cast<int>(std::clamp<int64_t>(I(ProgressMember(options, "tobik_player_frames")), 0, kProgressFramesMax));
    if (const int k = Seg("frames", {"None", "Species084", "Species085"}, frames); k >= 0) {
        Guard("", [&] {
            doc.cur["options"]["tobik_player_frames"] = k;
            doc.Changed();
        });
    }
    Hint("Z cycles the unlocked frames in the Tobik Player. Clearing the Zenith Ball Cup unlocks one.");
}

// Sound and the Tobik Player buttons are each packed into one number, so every control here
// rewrites its own bits and carries the rest over.
void SaveEditor::Impl::PageOptions() {
    const nlohmann::json& options = ProgressMember(doc.cur, "options");
    const int64_t s = I(ProgressMember(options, "sound"));
    Heading("Options");
    Hint("The settings of the game's Options menu and the Tobik Player's buttons.");
    ImGui::Spacing();

    Label("Sound", 180);
    if (const int k = Seg("snd", {"Stereo", "Mono"}, static_cast<int>(s & 1), 90); k >= 0) {
        Guard("", [&] {
            // Bit 0 set means mono. With a stored 3, picking Stereo gives 2, so commentary stays
            // off.
            doc.cur["options"]["sound"] = k | (s & ~int64_t{1});
            doc.Changed();
        });
    }
    Label("Commentary", 180);
    if (const int k = Seg("voice", {"On", "Off"}, static_cast<int>((s >> 1) & 1), 90); k >= 0) {
        Guard("", [&] {
            // Bit 1 set means commentary is off, so the segment index can be shifted in directly:
            // a stored 1 with "Off" picked becomes 3.
            doc.cur["options"]["sound"] = (s & ~int64_t{2}) | (int64_t{k} << 1);
            doc.Changed();
        });
    }
    ImGui::Spacing();
    ImGui::Separator();

    Heading("Tobik Player buttons");
    const int64_t b = I(ProgressMember(options, "tobik_player_buttons"));
    // START is the second byte and SELECT the lowest. A stored 0x02FF reads as START on index 2,
    // R, and SELECT on index 0.
    const int start = static_cast<int>((b >> 8) & 0xFF);
    // SELECT is stored as its index minus one, so a stored 0xFF is the first button.
    const int select = static_cast<int>(((b & 0xFF) + 1) & 0xFF);
    const auto store = [&](int64_t value) {
        Guard("", [&] {
            doc.cur["options"]["tobik_player_buttons"] = value;
            doc.Changed();
        });
    };
    // Like the Tobik Player's own config screen, START and SELECT never share a button.
    const char* kSameButton = "START and SELECT cannot use the same button: give the other one a different button "
                              "first.";
    Label("START", 180);
    if (const int k = Seg("start", ProgressTobikButtons(), start, 80); k >= 0) {
        // Picking the button START already has is let through; one held by SELECT only raises the
        // message and stores nothing.
        if (k != start && k == select) {
            notices.error = kSameButton;
        } else {
            // Clears the second byte before filling it: 0x02FF with index 3 picked becomes 0x03FF.
            store((b & ~int64_t{0xFF00}) | (int64_t{k} << 8));
        }
    }
    Label("SELECT", 180);
    if (const int k = Seg("select", ProgressTobikButtons(), select, 80); k >= 0) {
        if (k != select && k == start) {
            notices.error = kSameButton;
        } else {
            // The mask is needed for index 0, where k - 1 is -1: it becomes 0xFF, while unmasked
            // it would set every higher bit and overwrite START.
            store((b & ~int64_t{0xFF}) | ((k - 1) & 0xFF));
        }
    }
    Hint("The Tobik Player's \xE3\x82\xB3\xE3\x83\xB3\xE3\x83\x95\xE3\x82\xA3\xE3\x82\xB0 (config). Only START -> R "
         "was checked in play.");
}

} // namespace Port
