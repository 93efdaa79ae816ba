// What the list pages share: creature cards, the add card, the list-record edit step, the box navigator, the
// creature grid and the item rows. Every change reaches the save through an edit function from a callback, so a
// draw never changes the list it is drawing.

#include "program/save_editor/save_editor_display.h"
#include "program/save_editor/save_editor_impl.h"
#include "save_model/tarvel_save.h"
#include "save_model/tarvel_save_gamedata.h"
#include "save_model/tarvel_save_text.h"

#include <imgui.h>

namespace Port {

using namespace SaveEditorColors;
using SaveEditorText::CrinName;
using SaveEditorText::Show;

// An invisible button reserves the space and takes the click, and the card is then painted over
// it. The painting needs no valid creature: Member yields null for a missing field, and an unknown
// species leaves n at 0.
bool SaveEditor::Impl::CrinCard(const char* id, const nlohmann::json& crin, float w) {
    ImGui::PushID(id);
    const ImVec2 size(S(w), S(CardH()));
    const ImVec2 min = ImGui::GetCursorScreenPos();
    const ImVec2 max(min.x + size.x, min.y + size.y);
    const bool clicked = ImGui::InvisibleButton("card", size);
    // Has to be read straight after the button, because it reports on the last item.
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(min, max, Col(hovered ? kButtonHover : kBorder), S(6));
    const float mid = (min.y + max.y) * 0.5f;
    Ball(dl, ImVec2(min.x + S(20), mid), S(11), crin);

    int n = 0;
    if (crin.is_object() && crin.contains("species")) {
        // A failed lookup and a number outside 1 to kSpeciesCount both end as 0, so n can index
        // the name tables below whenever it is not 0.
        try {
            const int64_t found = tarvel_save::vorplin::SpeciesLookup(crin["species"]);
            n = found >= 1 && found <= tarvel_save::gamedata::kSpeciesCount ? static_cast<int>(found) : 0;
        } catch (const std::exception&) {
            n = 0;
        }
    }
    const std::string nickText = tarvel_save::TextOf(Member(crin, "nickname"));
    const std::string nick = Show(nickText);
    const std::string level = "Lv " + std::to_string(I(Member(crin, "level")));
    bool plain = nick.empty();
    if (!plain && n != 0) {
        const auto data = tarvel_save::gamedata::Current();
        // A nickname equal to the species name in either table counts as no nickname. The stored
        // text is compared, not the form Show made of it.
        plain = nickText == data->tables().JP_SPECIES[static_cast<size_t>(n)] ||
                nickText == data->tables().SPECIES[static_cast<size_t>(n)];
    }
    const std::string first = plain ? CrinName(crin) : nick;
    // With a nickname the lines are the nickname, then species and level; without one they are the
    // species, then for example Lv 30 alone. The escaped bytes are a middle dot in UTF-8.
    const std::string second = plain ? level : CrinName(crin) + " \xC2\xB7 " + level;
    const float lineH = ImGui::GetTextLineHeight();
    // Passing true intersects with the clip already in force, so a long name is cut at the card's
    // edge and a card half scrolled away does not paint outside its region.
    dl->PushClipRect(min, max, true);
    dl->AddText(ImVec2(min.x + S(38), mid - S(1) - lineH), Col(kText), first.c_str());
    dl->AddText(ImVec2(min.x + S(38), mid + S(1)), Col(kDim), second.c_str());
    dl->PopClipRect();
    // A captured page names its cards too.
    ImGui::LogText("%s | %s\n", first.c_str(), second.c_str());
    const bool nav = Nav();
    ImGui::PopID();
    return clicked || nav;
}

bool SaveEditor::Impl::EmptyCard(const char* id, const char* label, float w, bool enabled) {
    ImGui::PushID(id);
    const ImVec2 size(w <= 0 ? 0.0f : S(w), S(CardH()));
    bool pressed = false;
    // An enabled card is a real button, and a width of 0 or less lets ImGui fit it to the label. A
    // disabled one is only a Dummy with a faint outline: it fills its place in the grid, takes no
    // input and returns false.
    if (enabled) {
        ImGui::PushStyleColor(ImGuiCol_Button, ColV(kCard));
        ImGui::PushStyleColor(ImGuiCol_Border, ColV(kBorder));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, S(1));
        pressed = ImGui::Button(label, size);
        ImGui::PopStyleVar();
        ImGui::PopStyleColor(2);
        pressed = Nav() || pressed;
    } else {
        const ImVec2 min = ImGui::GetCursorScreenPos();
        ImGui::Dummy(ImVec2(S(w), size.y));
        ImGui::GetWindowDrawList()->AddRect(min, ImVec2(min.x + S(w), min.y + size.y), Col(kBorder, 0x7F), S(6), 0,
                                            1.0f);
    }
    ImGui::PopID();
    return pressed;
}

// The common step for changing a list record in place. fn must leave rec an object, since erasing
// by key throws on other types, and Changed comes last so that it sees the finished record.
void SaveEditor::Impl::EditList(nlohmann::json& rec, const Change& fn) {
    if (!tarvel_save::IsValidRecord(rec)) {
        // An invalid record is replaced before fn runs, so fn starts from an empty list and
        // nothing of the old contents is carried over.
        rec = SaveEditorText::EmptyList();
        rec["_footer"] = "valid";
    }
    fn(rec);
    // Both members are dropped after the edit whether or not fn touched them, so no value from
    // before the change stays in them. Erasing a missing key does nothing.
    rec.erase("count_raw");
    rec.erase("_unused_entries");
    doc.Changed();
}

void SaveEditor::Impl::EditTeamAt(int s, const Change& fn) {
    nlohmann::json& teams = doc.cur["teams"];
    // An index without a team is ignored, and the document is not reported as changed.
    if (!teams.is_array() || s < 0 || static_cast<size_t>(s) >= teams.size()) {
        return;
    }
    // Capturing fn by reference is enough, because EditList calls this wrapper before it returns.
    EditList(teams[static_cast<size_t>(s)], [&fn](nlohmann::json& rec) {
        fn(rec);
        // The flags follow the entries after each edit: a team that has lost its last creature
        // gets 0, whatever bits were set before.
        if (EntriesEmpty(Member(rec, "entries"))) {
            rec["flags"] = 0;
        } else {
            const nlohmann::json& flags = Member(rec, "flags");
            int64_t old = 0;
            bool number = true;
            try {
                old = tarvel_save::PyInt(flags);
            } catch (const std::exception&) {
                number = false;
            }
            // Clears the two low bits, sets bit 0 and keeps the rest: 6 becomes 4 and then 5, and
            // 3 becomes 1. Flags that do not read as a number become 1.
            rec["flags"] = number ? ((old & ~int64_t{3}) | 1) : 1;
        }
    });
}

// Returns a copy, so changing the result does not reach doc.cur; it serves for drawing, while
// changes go through EditList.
nlohmann::json SaveEditor::Impl::ValidOrEmpty(const char* key, int i) {
    const nlohmann::json& list = Member(doc.cur, key);
    if (list.is_array() && i >= 0 && static_cast<size_t>(i) < list.size() &&
        tarvel_save::IsValidRecord(list[static_cast<size_t>(i)])) {
        return list[static_cast<size_t>(i)];
    }
    return SaveEditorText::EmptyList();
}

void SaveEditor::Impl::BoxNav(const char* id, int count, int* index, const std::function<std::string(int)>& labelOf) {
    // Also keeps the remainders below from dividing by zero. The caller's index should lie in 0 to
    // count - 1.
    if (count <= 0) {
        return;
    }
    ImGui::PushID(id);
    const float bw = st->handheld ? 44.0f : 28.0f;
    const float bh = st->handheld ? 38.0f : 24.0f;
    // Adding count first keeps the left side from going negative, since % keeps the sign in C++:
    // with 12 boxes, index 0 gives (12 + 0 - 1) % 12 = 11.
    if (Btn("<", bw, bh)) {
        *index = (count + *index - 1) % count;
    }
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    // Read after the back button, so a step back shows at once, while a step forward shows in the
    // next frame.
    ImGui::TextUnformatted(labelOf(*index).c_str());
    ImGui::SameLine();
    if (Btn(">", bw, bh)) {
        *index = (*index + 1) % count;
    }
    ImGui::PopID();
}

void SaveEditor::Impl::BoxCells(const char* id, const nlohmann::json& list, int cap, const CrinCtx& ctx,
                                bool canRemoveLast, const ListEdit& edit, float w) {
    ImGui::PushID(id);
    const int n = list.is_array() ? static_cast<int>(list.size()) : 0;
    // With cap 6 and four creatures, cells 0 to 3 are cards, cell 4 adds and cell 5 is an empty
    // outline. A full list has no add cell, and entries beyond cap are not drawn.
    for (int i = 0; i < cap; ++i) {
        ImGui::PushID(i);
        GridNext(i, w);
        ImGui::BeginGroup();
        const auto at = static_cast<size_t>(i);
        if (i < n) {
            if (CrinCard("card", list[at], w)) {
                CrinCtx card = ctx;
                card.crin = list[at];
                // The callbacks outlive this draw, so they hold the edit function and the index by
                // value. The index is checked again inside, because the list may have become
                // shorter by then.
                card.onDone = [edit, at](const nlohmann::json& made) {
                    edit([at, made](nlohmann::json& all) {
                        if (all.is_array() && at < all.size()) {
                            all[at] = made;
                        }
                    });
                };
                // The last creature can be removed only if the caller allows it. Otherwise the
                // card keeps whatever onRemove came with ctx.
                if (canRemoveLast || n >= 2) {
                    card.onRemove = [edit, at] {
                        edit([at](nlohmann::json& all) {
                            if (all.is_array() && at < all.size()) {
                                all.erase(at);
                            }
                        });
                    };
                }
                OpenCrin(std::move(card));
            }
        } else if (i == n) {
            if (EmptyCard("add", "+ Add", w, true)) {
                CrinCtx card = ctx;
                card.crin = nullptr;
                card.onDone = [edit](const nlohmann::json& made) {
                    edit([made](nlohmann::json& all) {
                        // A list that is missing or of another type becomes an array first. The
                        // new creature goes to the end, wherever the end is when the dialog
                        // finishes.
                        if (!all.is_array()) {
                            all = nlohmann::json::array();
                        }
                        all.push_back(made);
                    });
                };
                card.onRemove = nullptr;
                OpenCrin(std::move(card));
            }
        } else {
            EmptyCard("empty", "", w, false);
        }
        ImGui::EndGroup();
        ImGui::PopID();
    }
    ImGui::PopID();
}

std::string SaveEditorValues::ItemName(int64_t id) {
    // Both bounds are included, so the table must hold kItemCount + 1 names. An id in range whose
    // name is empty is also shown as unknown.
    if (id >= 0 && id <= tarvel_save::gamedata::kItemCount) {
        const std::string& name = tarvel_save::gamedata::Current()->tables().ITEMS[static_cast<size_t>(id)];
        if (!name.empty()) {
            return name;
        }
    }
    return "Unknown item " + std::to_string(id);
}

std::vector<std::pair<int, std::string>> SaveEditorValues::ItemItems() {
    const auto data = tarvel_save::gamedata::Current();
    std::vector<std::pair<int, std::string>> items;
    // Starts at 1 and skips nameless ids, so neither can be picked, though a row that already
    // holds one still shows it through ItemName.
    for (int id = 1; id <= tarvel_save::gamedata::kItemCount; ++id) {
        const std::string& name = data->tables().ITEMS[static_cast<size_t>(id)];
        if (!name.empty()) {
            items.emplace_back(id, name);
        }
    }
    return items;
}

void SaveEditor::Impl::ItemRows(const char* id, const nlohmann::json& entries, int cap, const ListEdit& mutate,
                                const std::string& emptyText) {
    ImGui::PushID(id);
    // Counted anew at each use, so if mutate changes the very list that entries refers to, the
    // loop and the footer see the new length.
    const auto count = [&entries] { return entries.is_array() ? entries.size() : size_t{0}; };
    if (count() == 0) {
        Hint(emptyText);
    }
    for (size_t i = 0; i < count(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const int64_t item = I(Member(entries[i], "item"));
        const int64_t quantity = I(Member(entries[i], "quantity"));
        PickButton("item", ItemName(item), 200, [this, i, item, mutate] {
            OpenPicker("Item", ItemItems(), static_cast<int>(item), [i, mutate](int picked) {
                mutate([i, picked](nlohmann::json& rows) {
                    if (rows.is_array() && i < rows.size()) {
                        // The quantity is taken from the row as it is when the pick arrives, not
                        // as it was drawn. The row is rebuilt with these two members alone.
                        rows[i] = {{"item", picked}, {"quantity", I(Member(rows[i], "quantity"))}};
                    }
                });
            });
        });
        ImGui::SameLine();
        // The copy q = q is needed because a C++17 lambda may not capture a structured binding
        // directly.
        if (const auto [q, moved] = IntField("q", quantity, 1, 99, 40, 1); moved) {
            mutate([i, q = q](nlohmann::json& rows) {
                if (rows.is_array() && i < rows.size()) {
                    rows[i] = {{"item", I(Member(rows[i], "item"))}, {"quantity", q}};
                }
            });
        }
        ImGui::SameLine();
        const bool remove = Btn("x", RowH(), RowH());
        ImGui::PopID();
        // Acted on only after PopID, so that leaving the loop keeps the ID stack balanced. The
        // loop stops because the later rows have moved up by one; they are drawn again in the next
        // frame.
        if (remove) {
            mutate([i](nlohmann::json& rows) {
                if (rows.is_array() && i < rows.size()) {
                    rows.erase(i);
                }
            });
            break;
        }
    }
    const bool full = static_cast<int>(count()) >= cap;
    ImGui::BeginDisabled(full);
    const bool add = Btn("+ Add item");
    ImGui::EndDisabled();
    // The test for full repeats what the disabled state shows, so a press reported at the limit
    // adds nothing.
    if (add && !full) {
        mutate([](nlohmann::json& rows) {
            if (!rows.is_array()) {
                rows = nlohmann::json::array();
            }
            rows.push_back({{"item", 40}, {"quantity", 1}});
        });
    }
    ImGui::SameLine();
    Hint(std::to_string(count()) + " of " + std::to_string(cap));
    ImGui::PopID();
}

} // namespace Port
