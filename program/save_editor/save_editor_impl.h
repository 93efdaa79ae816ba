#pragma once

// The editor's private record and the operations its frame, dialogs and pages share. Pages change only the
// edited dictionaries (cur) and call Changed after every change; base changes only by Load.

#include "program/save_editor/save_editor.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Port {

// The editor palette, 24-bit RGB.
namespace SaveEditorColors {
inline constexpr uint32_t kCard = 0x1A1F27;
inline constexpr uint32_t kBorder = 0x2A313C;
inline constexpr uint32_t kSelected = 0x23406B;
inline constexpr uint32_t kButton = 0x2A313C;
inline constexpr uint32_t kButtonHover = 0x353D4A;
inline constexpr uint32_t kWindow = 0x12161D;
inline constexpr uint32_t kWindowHover = 0x0E1117;
inline constexpr uint32_t kDim = 0x8B95A3;
inline constexpr uint32_t kGreen = 0x2EA043;
inline constexpr uint32_t kWarn = 0xD29922;
inline constexpr uint32_t kRed = 0xE5484D;
inline constexpr uint32_t kText = 0xE6E9EE;
inline constexpr uint32_t kDangerText = 0xFF8A8D;
} // namespace SaveEditorColors

// The conversions, names and lookups the editor's files share; they need no editor state.
struct SaveEditorValues {
    // ---- Numbers and colours (save_editor_draw.cpp) ----
    static int64_t I(const nlohmann::json& value);
    static ImVec4 ColV(uint32_t rgb);
    static ImU32 Col(uint32_t rgb, uint8_t alpha = 0xFF);

    // ---- Picker lists (save_editor_widgets.cpp) ----
    static std::vector<std::pair<int, std::string>> SpeciesItems(bool withNone);
    static std::vector<std::pair<int, std::string>> MoveItems();

    // ---- Species and moves (save_editor_crin.cpp) ----
    // The catalogue number of a species or the id of a move as the dialog writes them; 0 for none.
    static int SpeciesIndex(const std::string& name);
    static int MoveIndex(const std::string& name);
    static std::string SpeciesText(int sn);
    static std::string MoveText(int m);

    // ---- Items (save_editor_lists.cpp) ----
    static std::string ItemName(int64_t id);
    static std::vector<std::pair<int, std::string>> ItemItems();

    // ---- Records (save_editor_overview.cpp) ----
    // object[key] without inserting it; null when object is no object or lacks key.
    static const nlohmann::json& Member(const nlohmann::json& object, const char* key);
    // Null, or an empty list or object.
    static bool EntriesEmpty(const nlohmann::json& entries);
    static bool TeamRegistered(const nlohmann::json& team);

    // ---- Progress (save_editor_progress.cpp) ----
    static constexpr int64_t kTarvelWon = 256;
    static constexpr int64_t kZenithWon = 512;
    static std::string ProgressLine(int64_t p);
};

struct SaveEditor::Impl : SaveEditorValues {
    // The question box.
    struct Confirm {
        std::string text;
        std::string yes;
        std::function<void()> action;
        std::string no;
        std::function<void()> other;
        std::string otherLabel;
    };

    // The list picker.
    struct Picker {
        std::string title;
        std::vector<std::pair<int, std::string>> items;
        int current = -1;
        std::function<void(int)> onPick;
        char filter[32] = {};
        bool focusFilter = false;
    };

    // What a page opens the creature dialog with; copied per card, callbacks included.
    struct CrinCtx {
        std::string title;
        nlohmann::json crin; // null: a new creature
        nlohmann::json otName = "ソラト";
        int otId = 0;
        int level = 30;
        bool western = false;
        std::function<void(const nlohmann::json&)> onDone;
        std::function<void()> onRemove;
    };

    // The open creature dialog: its own copy of the editable fields and the model's last build of them.
    struct CrinDlg {
        CrinCtx ctx;
        int tab = 0;
        std::string species; // as the species table writes it; empty: none chosen
        nlohmann::json nickname = "";
        int level = 30;
        std::array<std::string, 4> moves;
        std::array<int, 4> moveBoosts{};
        nlohmann::json otName = "ソラト";
        int otId = 0;
        std::array<int, 4> genes{15, 15, 15, 15}; // atk, def, spd, spc
        std::array<int, 5> se{};                  // hp, atk, def, spd, spc
        nlohmann::json preview;
        std::vector<std::string> warnings;
        std::string error;
    };

    // The files being edited: the console save and the Tobik saves, each as read (base) and as edited (cur).
    struct Document {
        // One Tobik save being edited.
        struct Tobik {
            std::string label;
            std::string title; // the game's display name
            std::string kind;
            std::string path;
            std::string rom;
            std::string name; // last component of path
            nlohmann::json base;
            nlohmann::json cur;
        };

        std::string path;
        std::string fileName;
        nlohmann::json base;
        nlohmann::json cur;
        // The console save's bytes that base was read from: the model encodes base back to exactly these.
        std::vector<uint8_t> baseBytes;
        std::vector<Tobik> tobiks;
        bool dirty = false;
        // Why a player's Tobik save is not edited, one line each.
        std::vector<std::string> skipped;
        // Files whose version from before the editor's first write of the run was kept in their ".backups" folder.
        std::set<std::string> keptBeforeEditing;

        // Re-reads every file into base and cur; throws the model's errors.
        void Load();
        void Changed();
        std::vector<std::pair<std::string, nlohmann::json*>> AllRecords();
        // A Tobik save's bytes; a file larger than a Tobik save is refused before it is read.
        static std::vector<uint8_t> ReadTobikFile(const std::string& path);
    };

    // Where the editor looks: the section and what its pages have chosen, and the text fields being typed in.
    struct View {
        std::string section = "overview";
        int slot = 0;
        int box = 0;
        int ibox = 0;
        int tobikTab = 1;
        int tobikBox = 0;
        // The section just gone to; the page starts at its top in the next frame.
        std::string scrollTo;
        ImGuiID focusField = 0;
        std::map<ImGuiID, std::string> editBuf;
        std::map<ImGuiID, std::string> pendingSymbol;
        // Ctrl+S was down in the previous frame: a held key saves once.
        bool saveKeyHeld = false;
    };

    // What opens over the page, topmost first.
    struct Dialogs {
        std::optional<Confirm> confirm;
        std::optional<Picker> picker;
        std::optional<CrinDlg> dlg;

        // A question box, picker or creature dialog is open.
        bool AnyOpen() const { return confirm || picker || dlg; }
        // Closes the topmost dialog; false when none was open.
        bool CloseTop();
    };

    // The lines the editor shows under its header: a passing note and the last error.
    struct Notices {
        std::string toast;
        uint64_t toastUntil = 0;
        std::string error;
    };

    bool open = false;
    Document doc;
    View view;
    Dialogs dialogs;
    Notices notices;
    SaveEditorStyle style;
    const SaveEditorStyle* st = &style;
    // The milliseconds clock of the toast; SDL's tick clock unless a test sets another.
    std::function<uint64_t()> now;

    Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Closes the topmost dialog and moves the focus to the view below; false when none was open.
    bool CloseTopDialog();

    // ---- Frame (save_editor_frame.cpp) ----
    void Draw(ImVec2 min, ImVec2 max);
    std::vector<std::pair<std::string, std::string>> Sections();
    std::string SectionLabel(const std::string& key, const std::string& name);
    void DrawHeader();
    void DrawSections(float width);
    void DrawPage();
    void HandleKeys();
    // Runs an action and puts the text of anything it throws on the error line, prefixed by prefix.
    void Guard(const std::string& prefix, const std::function<void()>& action);

    // ---- Drawing operations (save_editor_draw.cpp) ----
    float S(float v) const { return v * st->scale; }
    float RowH() const { return st->handheld ? 38.0f : 24.0f; }
    bool Nav() const;
    void ResetFocus() const;
    bool Btn(const char* label, float w = 0, float h = 0);
    bool ColorBtn(const char* label, uint32_t colour, float w = 0, float h = 0);
    bool DangerBtn(const char* label, float w = 0);
    bool Check(const char* label, bool* value);
    void Label(const char* text, float w);
    void Heading(const char* text);
    void Hint(const std::string& text, uint32_t colour = SaveEditorColors::kDim);
    // The tip of the item drawn just before, while it is hovered, padded whatever the hosting window's padding.
    void Tip(const char* text);
    void GridNext(int i, float w);
    void SameLineWrap(float w);
    void Toast(const std::string& text);
    void Go(const std::string& key);

    // ---- Dialogs (save_editor_dialogs.cpp) ----
    void Ask(const std::string& text, const std::string& yes, std::function<void()> action);
    void DrawConfirm();
    void DrawPicker();

    // ---- Saving, repair and closing (save_editor_save.cpp) ----
    void Save();
    void RequestClose();
    void Repair();
    bool KeepUnsavedAside(std::vector<std::string>& kept, std::string& failure);

    // ---- Input widgets and picker lists ----
    std::optional<std::string> TextField(const char* id, const std::string& value, float w, bool upper, bool digits);
    std::optional<std::string> NameField(const char* id, const nlohmann::json& value, size_t size, float w,
                                         bool western);
    std::pair<int64_t, bool> IntField(const char* id, int64_t value, int64_t lo, int64_t hi, float w, int64_t step = 1);
    int Seg(const char* id, const std::vector<std::string>& labels, int chosen, float w = 0);
    void PickButton(const char* id, const std::string& shown, float w, const std::function<void()>& openPicker);
    void OpenPicker(const std::string& title, std::vector<std::pair<int, std::string>> items, int current,
                    std::function<void(int)> onPick);

    // ---- Creature dialog (save_editor_crin.cpp) ----
    void OpenCrin(CrinCtx ctx);
    void DrawCrinDialog();
    // The model's request, its members in the order the model documents them.
    nlohmann::ordered_json CrinRequest() const;
    bool CrinPageVorplin(int sn);
    bool CrinPageMoves(int sn);
    bool CrinPageStats();
    void RefreshPreview();
    void SetSpecies(int sn);
    void StartingMoves(int sn);
    // The ball emblem of a creature: its two type colours, grey when the species is not known.
    void Ball(ImDrawList* dl, ImVec2 centre, float radius, const nlohmann::json& crin) const;

    // ---- Cards, grids, item rows and list records (save_editor_lists.cpp) ----
    // A change of one list: the callable gets the list (or record) to change in place.
    using Change = std::function<void(nlohmann::json&)>;
    // Applies a change to the right list of an edited dictionary.
    using ListEdit = std::function<void(const Change&)>;
    float CardH() const { return st->handheld ? 52.0f : 44.0f; }
    bool CrinCard(const char* id, const nlohmann::json& crin, float w);
    bool EmptyCard(const char* id, const char* label, float w, bool enabled);
    void EditList(nlohmann::json& rec, const Change& fn);
    void EditTeamAt(int s, const Change& fn);
    void BoxNav(const char* id, int count, int* index, const std::function<std::string(int)>& labelOf);
    void BoxCells(const char* id, const nlohmann::json& list, int cap, const CrinCtx& ctx, bool canRemoveLast,
                  const ListEdit& edit, float w);
    void ItemRows(const char* id, const nlohmann::json& entries, int cap, const ListEdit& mutate,
                  const std::string& emptyText);
    // Record i of the list cur[key] when it is valid, else the empty list record.
    nlohmann::json ValidOrEmpty(const char* key, int i);

    // ---- Console save pages (save_editor_pages.cpp) ----
    void PageTeams();
    void PageBoxes();
    void PageItems();
    void PageRun();
    void RunStore(const nlohmann::json& roster);
    void RunDelete();

    // ---- Tobik cartridge page (save_editor_tobik.cpp) ----
    void PageTobik(int gi);
    void TobikTrainer(int gi);
    void TobikBoxes(int gi, const CrinCtx& ctx);
    void TobikCatalon(int gi);

    // ---- Pages ----
    void PageOverview();
    bool InfoCard(const char* id, const std::string& title, const std::string& value, const std::string& sub, float w);
    void PageProgress();
    void PageOptions();
    void UnlockAll();
    void SetProgress(int64_t v);
    int RegisteredTeams();
    int BoxedCount();
    int ItemCount();
    std::string RunTitle(const nlohmann::json& rec);
};

} // namespace Port
