/*
 * Loads the console save and the Tobik saves into JSON dictionaries and keeps the editor's open
 * and changed state. Open gathers the usable Tobik saves in a separate Document, has Load fill it,
 * and moves it into the live one only when all of that succeeded. A document holds each save
 * twice, as base and cur; Changed compares the two to set dirty, which HasUnsavedChanges reports
 * while the editor is open.
 */
#include "program/save_editor/save_editor.h"

#include "lumo/utils/RegularFile.h"
#include "program/save_editor/save_editor_display.h"
#include "program/save_editor/save_editor_impl.h"
#include "save_model/tarvel_save.h"
#include "save_model/tarvel_save_tobik.h"

#include <SDL.h>

#include <filesystem>
#include <system_error>

namespace Port {

namespace {

constexpr uint64_t kTobikSaveBytes = 32768;

std::string StateTextOf(const nlohmann::json& value, const char* key) {
    if (value.is_object()) {
        auto it = value.find(key);
        if (it != value.end() && it->is_string()) {
            return it->get<std::string>();
        }
    }
    return "";
}

// Why the file is no Tobik save the editor can open (the path and the reason), or empty when it is one.
std::string TobikSaveProblem(const std::string& path) {
    const Lumo::RegularFile::Contents read = Lumo::RegularFile::Read(path, kTobikSaveBytes);
    if (read.Result == Lumo::RegularFile::Problem::TooLarge) {
        return path + " is larger than a 32 KiB Tobik save";
    }
    if (!read.Ok()) {
        return path + " " + read.Reason();
    }
    // Larger and unreadable files have returned above, so this catches a short one, such as 8192
    // bytes.
    if (read.Size != kTobikSaveBytes) {
        return path + " holds " + std::to_string(read.Size) + " bytes, not the 32 KiB of a Tobik save";
    }
    try {
        // A trial parse: the object is dropped, and only the text of a thrown exception is used,
        // as the reason.
        const tarvel_save::tobik::TobikSave check(tarvel_save::Bytes(read.Bytes.begin(), read.Bytes.end()));
        (void)check;
    } catch (const std::exception& failure) {
        return path + ": " + failure.what();
    }
    return {};
}

// An error while looking, such as a folder that may not be searched, counts as no file instead of
// throwing.
bool StateFileExists(const std::string& path) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    return !ec && exists;
}

} // namespace

SaveEditor::Impl::Impl() : now([] { return static_cast<uint64_t>(SDL_GetTicks64()); }) {}

std::vector<uint8_t> SaveEditor::Impl::Document::ReadTobikFile(const std::string& path) {
    std::vector<char> bytes;
    const auto problem = Lumo::RegularFile::ReadInto(path, bytes, kTobikSaveBytes);
    if (problem == Lumo::RegularFile::Problem::TooLarge) {
        throw tarvel_save::Error(path + " is larger than a 32 KiB Tobik save");
    }
    if (problem != Lumo::RegularFile::Problem::None) {
        throw tarvel_save::Error("cannot open " + path);
    }
    return {bytes.begin(), bytes.end()};
}

void SaveEditor::Impl::Document::Load() {
    tarvel_save::SaveFile file = tarvel_save::SaveFile::Load(path);
    nlohmann::json loaded = file.ToDict();
    std::vector<std::pair<nlohmann::json, nlohmann::json>> loadedTobiks;
    loadedTobiks.reserve(tobiks.size());
    for (const Tobik& tobik : tobiks) {
        // Both copies are made while a failure can still leave the document alone; the loop at the
        // end only moves them in, matched by index.
        nlohmann::json dict = tarvel_save::tobik::TobikSave(ReadTobikFile(tobik.path)).ToDict();
        nlohmann::json copy = dict;
        loadedTobiks.emplace_back(std::move(dict), std::move(copy));
    }
    // Only a complete reload replaces anything: a failure leaves the dictionaries as they were.
    base = std::move(loaded);
    cur = base;
    baseBytes = std::move(file.data);
    for (size_t i = 0; i < tobiks.size(); ++i) {
        tobiks[i].base = std::move(loadedTobiks[i].first);
        tobiks[i].cur = std::move(loadedTobiks[i].second);
    }
    // Every cur was just copied from its base: nothing differs, and comparing the whole dictionaries would cost
    // as much as building them.
    dirty = false;
}

void SaveEditor::Impl::Document::Changed() {
    // Compared by value, so changing a 5 to 6 and back to 5 clears dirty again. Once one
    // difference is found, the || below skips the remaining comparisons.
    dirty = cur != base;
    for (const Tobik& tobik : tobiks) {
        dirty = dirty || tobik.cur != tobik.base;
    }
}

// The pointers reach into cur, so they must not be kept across a Load or Open, which replace it.
// Writing through them does not touch dirty; Changed has to run afterwards.
std::vector<std::pair<std::string, nlohmann::json*>> SaveEditor::Impl::Document::AllRecords() {
    std::vector<std::pair<std::string, nlohmann::json*>> records;
    for (const tarvel_save::RecordRef& ref : tarvel_save::Records()) {
        records.emplace_back(ref.key(), &tarvel_save::GetPath(cur, ref.path));
    }
    return records;
}

// Closes one layer per call, topmost first: with a picker over a dlg, the first call drops the
// picker and the second the dlg. False means nothing was open.
bool SaveEditor::Impl::Dialogs::CloseTop() {
    if (confirm) {
        confirm.reset();
    } else if (picker) {
        picker.reset();
    } else if (dlg) {
        dlg.reset();
    } else {
        return false;
    }
    return true;
}

bool SaveEditor::Impl::CloseTopDialog() {
    if (!dialogs.CloseTop()) {
        return false;
    }
    ResetFocus();
    return true;
}

SaveEditor::SaveEditor() : mImpl(std::make_unique<Impl>()) {}

// Defined here because the unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
SaveEditor::~SaveEditor() = default;

bool SaveEditor::Open(const std::string& save, const std::vector<SaveEditorTobik>& tobiks, int tobikSection,
                      std::string* error) {
    Impl::Document fresh;
    fresh.path = save;
    fresh.fileName = SaveEditorText::FileNameOf(save);
    try {
        for (const SaveEditorTobik& entry : tobiks) {
            if (entry.save.empty() || !StateFileExists(entry.save)) {
                continue;
            }
            Impl::Document::Tobik tobik;
            tobik.label = entry.label;
            tobik.path = entry.save;
            tobik.rom = entry.rom;
            tobik.name = SaveEditorText::FileNameOf(entry.save);
            const nlohmann::json info = tarvel_save::tobik::GameInfo(entry.rom, entry.save);
            tobik.title = StateTextOf(info, "title");
            tobik.kind = StateTextOf(info, "kind");
            // Tested before TobikSaveProblem, so that a Japanese save gets this explanation and
            // not a complaint about its size or contents.
            if (info.is_object() && info.value("japanese", false)) {
                fresh.skipped.push_back(entry.label +
                                        "'s Japanese Tobik save is not edited here: Organize in the game moves its "
                                        "Vorplin and items, and ostrevane-debug edits it.");
                continue;
            }
            // A file that is there but cannot be edited is named with the reason on the overview, instead of
            // vanishing from the editor without a word.
            if (const std::string why = TobikSaveProblem(entry.save); !why.empty()) {
                fresh.skipped.push_back(entry.label + "'s Tobik save is not edited here: " + why + ".");
                continue;
            }
            fresh.tobiks.push_back(std::move(tobik));
        }
        // Needs the path and the Tobik list filled in. It reads the files again, so one that
        // changed since its check can still fail here, before the live document is touched.
        fresh.Load();
    } catch (const std::exception& failure) {
        if (error != nullptr) {
            *error = failure.what();
        }
        return false;
    }

    Impl& live = *mImpl;
    live.open = true;
    live.doc.path = fresh.path;
    live.doc.fileName = fresh.fileName;
    live.doc.tobiks = std::move(fresh.tobiks);
    live.doc.skipped = std::move(fresh.skipped);
    live.doc.base = std::move(fresh.base);
    live.doc.cur = std::move(fresh.cur);
    live.doc.baseBytes = std::move(fresh.baseBytes);
    live.doc.dirty = false;
    live.dialogs.dlg.reset();
    live.dialogs.picker.reset();
    live.dialogs.confirm.reset();
    live.notices.toast.clear();
    live.notices.error.clear();
    live.view.section = "overview";
    // The index counts the caller's entries, while section names count only the saves that were
    // kept, so the two are matched by path. With players 1 and 3 kept and player 2 without a save,
    // tobikSection 2 becomes "tobik1". An entry that was left out matches nothing, and the
    // overview stays.
    if (tobikSection >= 0 && static_cast<size_t>(tobikSection) < tobiks.size()) {
        const std::string& wanted = tobiks[static_cast<size_t>(tobikSection)].save;
        for (size_t i = 0; i < live.doc.tobiks.size(); ++i) {
            if (live.doc.tobiks[i].path == wanted) {
                live.view.section = "tobik" + std::to_string(i);
            }
        }
    }
    live.view.scrollTo = live.view.section;
    return true;
}

bool SaveEditor::IsOpen() const {
    return mImpl->open;
}

void SaveEditor::Close() {
    mImpl->open = false;
}

void SaveEditor::Draw(const SaveEditorStyle& style, ImVec2 min, ImVec2 max) {
    mImpl->style = style;
    // Points at the editor's own copy, so it does not dangle when the caller's style goes away.
    mImpl->st = &mImpl->style;
    mImpl->Draw(min, max);
}

// True whenever the editor was open, even if it only asked a question: the press is used up and
// the caller should not act on it too.
bool SaveEditor::Back() {
    if (!mImpl->open) {
        return false;
    }
    if (!mImpl->CloseTopDialog()) {
        mImpl->RequestClose();
    }
    return true;
}

bool SaveEditor::HasUnsavedChanges() const {
    return mImpl->open && mImpl->doc.dirty;
}

void SaveEditor::RequestClose() {
    if (mImpl->open) {
        mImpl->RequestClose();
    }
}

bool SaveEditor::IsAsking() const {
    return mImpl->open && mImpl->dialogs.confirm.has_value();
}

// With nothing unsaved, or the editor closed, this succeeds with an empty list and leaves error as
// it was.
bool SaveEditor::KeepUnsavedAside(std::vector<std::string>& kept, std::string& error) {
    kept.clear();
    return !HasUnsavedChanges() || mImpl->KeepUnsavedAside(kept, error);
}

} // namespace Port
