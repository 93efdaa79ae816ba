// The editor's input widgets and the species and move lists of its picker. None of them writes a dictionary: each
// returns what changed in this frame and leaves the storing to the page.

#include "program/save_editor/save_editor_display.h"
#include "program/save_editor/save_editor_impl.h"
#include "save_model/frist_text.h"
#include "save_model/tarvel_save_gamedata.h"
#include "save_model/tarvel_save_text.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace Port {

namespace {

using SaveEditorText::FieldForm;
using SaveEditorText::Pad;
using SaveEditorText::Show;

// Both sizes include the terminating zero, leaving 63 bytes for text and 7 characters for a
// number.
constexpr size_t kWidgetTextBytes = 64;
constexpr size_t kWidgetDigitBytes = 8;

// The decimal number at the start of a committed integer text: empty reads as 0; no digits, or a number outside
// the 64-bit range, reads as nothing.
std::optional<int64_t> WidgetLeadingInteger(const std::string& text) {
    if (text.empty()) {
        return 0;
    }
    // Requiring a digit right after the optional sign rejects what strtoll would let through: it
    // skips leading spaces and returns 0 for text without digits. Whatever follows the digits is
    // ignored, so "12.5" reads as 12.
    size_t digitsAt = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (digitsAt >= text.size() || text[digitsAt] < '0' || text[digitsAt] > '9') {
        return std::nullopt;
    }
    // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make
    // a good number look out of range.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno == ERANGE) {
        return std::nullopt;
    }
    return static_cast<int64_t>(v);
}

} // namespace

// Returns the text only in the frame an edit is finished. Until then the typed text lives in
// view.editBuf under the widget's id, since the local buffer lasts for a single frame.
std::optional<std::string> SaveEditor::Impl::TextField(const char* id, const std::string& value, float w, bool upper,
                                                       bool digits) {
    // Must be computed under the same id stack as the InputText call below; otherwise the
    // active-id test would look at a different widget.
    const ImGuiID key = ImGui::GetID(id);
    std::string& buf = view.editBuf[key];
    // The field follows the model until the user types into it.
    if (ImGui::GetActiveID() != key) {
        buf = value;
    }
    // A one-time request. SetKeyboardFocusHere applies to the next widget, so it has to come
    // before InputText, and clearing the key stops the field from taking the focus again every
    // frame.
    if (view.focusField == key) {
        ImGui::SetKeyboardFocusHere();
        view.focusField = 0;
    }
    char text[kWidgetTextBytes] = {};
    const size_t capacity = digits ? kWidgetDigitBytes : kWidgetTextBytes;
    // At most capacity - 1 bytes are copied, so the zero-filled buffer keeps its terminator.
    std::memcpy(text, buf.data(), std::min(buf.size(), capacity - 1));
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_AutoSelectAll;
    if (digits) {
        flags |= ImGuiInputTextFlags_CharsDecimal;
    }
    if (upper) {
        flags |= ImGuiInputTextFlags_CharsUppercase;
    }
    ImGui::SetNextItemWidth(S(w));
    ImGui::InputText(id, text, capacity, flags);
    buf = text;
    if (Nav()) {
        view.focusField = key;
    }
    // True for one frame, when the field is left after its text was changed; entering and leaving
    // it without typing reports nothing.
    if (!ImGui::IsItemDeactivatedAfterEdit()) {
        return std::nullopt;
    }
    return upper ? tarvel_save::Upper(buf) : buf;
}

// Returns a name only when it could be encoded within size; a refused one sets notices.error and
// returns nothing, so the page leaves the stored name as it was.
std::optional<std::string> SaveEditor::Impl::NameField(const char* id, const nlohmann::json& value, size_t size,
                                                       float w, bool western) {
    const std::string text = tarvel_save::TextOf(value);
    // Taken before PushID(id) below, so it is the key TextField uses for this field, and the one
    // under which a picked symbol waits.
    const ImGuiID key = ImGui::GetID(id);
    std::optional<std::string> typed = TextField(id, FieldForm(text), w, false, false);
    if (western) {
        ImGui::SameLine();
        ImGui::PushID(id);
        if (Btn("Symbols", 64, RowH())) {
            std::vector<std::pair<int, std::string>> items;
            const auto& symbols = SaveEditorText::TobikSymbols();
            for (size_t i = 0; i < symbols.size(); ++i) {
                items.emplace_back(static_cast<int>(i), symbols[i].second);
            }
            // The choice is made in a later frame, so the callback only leaves the symbol under
            // this field's key; the next call for the same field finds it and commits it. The -1
            // matches no entry, so none is marked as current.
            OpenPicker("Symbol", std::move(items), -1, [this, key](int i) {
                const auto& all = SaveEditorText::TobikSymbols();
                if (i >= 0 && static_cast<size_t>(i) < all.size()) {
                    view.pendingSymbol[key] = all[static_cast<size_t>(i)].first;
                }
            });
        }
        ImGui::PopID();
        // A chosen symbol goes to the end of the stored name and is committed at once.
        if (const auto pending = view.pendingSymbol.find(key); pending != view.pendingSymbol.end()) {
            // Built on the stored name, so it replaces a text committed in the same frame.
            typed = text + pending->second;
            view.pendingSymbol.erase(pending);
        }
    } else {
        Tip("Romaji: capitals for katakana (KORAMUU), small letters for hiragana (minaro); - is a long vowel");
    }
    if (!typed) {
        return std::nullopt;
    }
    // One place of size is not available for characters: size 8 gives "7". The test for 0 keeps
    // the unsigned subtraction from wrapping round.
    const std::string limit = std::to_string(size > 0 ? size - 1 : 0);
    // Encoding and decoding again makes the name exactly what the save will hold.
    if (western) {
        try {
            const tarvel_save::Bytes bytes = tarvel_save::EncodeTobik(*typed, size, 0);
            std::string stored = tarvel_save::DecodeTobik(bytes.data(), bytes.size());
            notices.error.clear();
            return stored;
        } catch (const std::exception&) {
            notices.error =
                "\"" + FieldForm(*typed) + "\" cannot be written in the Tobik alphabet or is too long (" + limit +
                " characters at most). Letters, digits and the Symbols button's characters work; <VR>, <PN>, "
                "<M>, <F> and <xx> (a byte in hex) can be typed.";
            return std::nullopt;
        }
    }
    try {
        // Romaji becomes kana first, and the kana is then encoded to the save's bytes. Either step
        // can throw, and the reason is put into the message.
        const std::string kana = tarvel_save::RomajiToKana(*typed);
        const tarvel_save::Bytes bytes = tarvel_save::EncodeJp(kana, size, 0x50);
        std::string stored = tarvel_save::DecodeJp(bytes.data(), bytes.size());
        notices.error.clear();
        return stored;
    } catch (const std::exception& e) {
        notices.error =
            "\"" + *typed + "\": " + e.what() + ". Names are up to " + limit +
            " kana, typed in romaji: capitals for katakana (KORAMUU), small letters for hiragana (minaro), - for "
            "a long vowel, <M> <F> for the gender signs.";
        return std::nullopt;
    }
}

// Returns the new value and whether it differs from the one passed in; storing it is up to the
// caller.
std::pair<int64_t, bool> SaveEditor::Impl::IntField(const char* id, int64_t value, int64_t lo, int64_t hi, float w,
                                                    int64_t step) {
    ImGui::PushID(id);
    const float bw = st->handheld ? 38.0f : 22.0f;
    const float bh = st->handheld ? 38.0f : 24.0f;
    const bool minus = Btn("-", bw, bh);
    ImGui::SameLine(0.0f, S(2));
    const std::optional<std::string> typed = TextField("##n", std::to_string(value), w, false, true);
    ImGui::SameLine(0.0f, S(2));
    const bool plus = Btn("+", bw, bh);
    ImGui::PopID();

    // If several inputs act in one frame, the last test wins: plus over typed text over minus.
    // Both buttons count from value, so with value 10, step 1 and a typed 50, plus gives 11.
    bool acted = minus;
    int64_t v = minus ? value - step : value;
    if (typed) {
        // Text without a readable number is no action, and the field shows the model's value again
        // once it is inactive.
        if (const auto number = WidgetLeadingInteger(*typed)) {
            v = *number;
            acted = true;
        }
    }
    if (plus) {
        v = value + step;
        acted = true;
    }
    // Without input the value is returned unclamped, so merely showing a field never alters a
    // number outside lo to hi.
    if (!acted) {
        return {value, false};
    }
    // With a limit of 999999 and a step of 1000, plus on 999500 gives 999999 and true; another
    // plus gives 999999 and false, so the caller does not count a change.
    const int64_t clamped = std::clamp(v, lo, hi);
    return {clamped, clamped != value};
}

// Returns the index pressed in this frame, or -1; the choice itself is kept by the caller and
// passed in as chosen.
int SaveEditor::Impl::Seg(const char* id, const std::vector<std::string>& labels, int chosen, float w) {
    if (labels.empty()) {
        return -1;
    }
    ImGui::PushID(id);
    int pressed = -1;
    for (size_t i = 0; i < labels.size(); ++i) {
        const int index = static_cast<int>(i);
        if (i > 0) {
            // A given w still needs scaling, while CalcTextSize already measures in pixels, so
            // there only the padding is scaled.
            SameLineWrap(w > 0 ? S(w) : ImGui::CalcTextSize(labels[i].c_str()).x + S(16));
        }
        // The index in the id keeps two segments with the same caption apart.
        ImGui::PushID(index);
        const uint32_t colour = index == chosen ? SaveEditorColors::kSelected : SaveEditorColors::kButton;
        if (ColorBtn(labels[i].c_str(), colour, w > 0 ? w : 0)) {
            pressed = index;
        }
        ImGui::PopID();
    }
    ImGui::PopID();
    return pressed;
}

void SaveEditor::Impl::PickButton(const char* id, const std::string& shown, float w,
                                  const std::function<void()>& openPicker) {
    // The label's own id is the same for every pick button, so this outer id is what tells them
    // apart.
    ImGui::PushID(id);
    // A fixed id, so the button keeps its focus when the value it shows changes.
    const std::string label = shown + "  v###pick";
    const bool pressed = Btn(label.c_str(), w > 0 ? w : 0, RowH());
    ImGui::PopID();
    if (pressed && openPicker) {
        openPicker();
    }
}

// Replaces a picker that is already open, along with its callback. The number paired with each
// text is what entries are known by, and current uses the same numbering.
void SaveEditor::Impl::OpenPicker(const std::string& title, std::vector<std::pair<int, std::string>> items, int current,
                                  std::function<void(int)> onPick) {
    Picker next;
    next.title = title;
    next.items = std::move(items);
    next.current = current;
    next.onPick = std::move(onPick);
    next.focusFilter = true;
    dialogs.picker = std::move(next);
    ResetFocus();
}

// Pairs each species number with its caption; 0 stands for no species and is offered only on
// request.
std::vector<std::pair<int, std::string>> SaveEditorValues::SpeciesItems(bool withNone) {
    const auto data = tarvel_save::gamedata::Current();
    std::vector<std::pair<int, std::string>> items;
    items.reserve(tarvel_save::gamedata::kSpeciesCount + 1);
    if (withNone) {
        items.emplace_back(0, "None");
    }
    for (int n = 1; n <= tarvel_save::gamedata::kSpeciesCount; ++n) {
        const std::string name = Show(data->tables().SPECIES[static_cast<size_t>(n)]);
        // A species without a name shows its number alone, with no trailing space.
        items.emplace_back(n, "#" + Pad(n, 3) + (name.empty() ? "" : " " + name));
    }
    return items;
}

std::vector<std::pair<int, std::string>> SaveEditorValues::MoveItems() {
    const auto data = tarvel_save::gamedata::Current();
    const auto& tables = data->tables();
    // Kept apart from the final list so that sorting cannot move the "- no move -" entry from the
    // top.
    std::vector<std::pair<int, std::string>> moves;
    moves.reserve(tarvel_save::gamedata::kMoveCount);
    for (int m = 1; m <= tarvel_save::gamedata::kMoveCount; ++m) {
        const auto& row = tables.MOVE_DATA[static_cast<size_t>(m)];
        std::string label =
            tables.MOVES[static_cast<size_t>(m)] + "   " + tarvel_save::vorplin::TypeName(*data, row.type).value_or("");
        // A power of 0 is left out of the caption: a move with 40 power and 35 MP ends in " 40  35
        // MP", one without power just in "  35 MP".
        if (row.power != 0) {
            label += " " + std::to_string(row.power);
        }
        label += "  " + std::to_string(row.mp) + " MP";
        moves.emplace_back(m, std::move(label));
    }
    // Captions begin with the move's name, so this sorts by name in byte order; equal captions
    // stay in order of move number. The number travels with its caption, so the order shown does
    // not affect what is picked.
    std::stable_sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<std::pair<int, std::string>> items;
    items.reserve(moves.size() + 1);
    items.emplace_back(0, "- no move -");
    items.insert(items.end(), std::make_move_iterator(moves.begin()), std::make_move_iterator(moves.end()));
    return items;
}

} // namespace Port
