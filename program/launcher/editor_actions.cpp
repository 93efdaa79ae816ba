#include "program/launcher/editor_actions.h"

#include "program/launcher/launcher_window.h"

#include "lumo/log/LogText.h"
#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/StateRecords.h"
#include "port/os/os_hooks.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace Port::Launcher {

namespace {

int SDLCALL EditorCloseRequest(void* asked, SDL_Event* event) {
    const bool close =
        event->type == SDL_QUIT || (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE);
    if (close) {
        *static_cast<bool*>(asked) = true;
        return 0;
    }
    return 1;
}

} // namespace

SaveEditor gSaveEditor;
// Open already resets everything the editor shows, so a closed editor is as good as a new one.
[[maybe_unused]] const bool kSaveEditorRegistered =
    Lumo::StateRecords::Register("launcher save editor", &gSaveEditor, [] { return !gSaveEditor.IsOpen(); });

void OpenSaveEditor(const State& state, int tobikSlot, SaveEditor& editor) {
    std::error_code error;
    if (state.save.empty() || !std::filesystem::exists(std::filesystem::status(state.save, error)) || error) {
        gLauncherRun.editorStatus = "No save yet: start the game once";
        return;
    }
    std::vector<SaveEditorTobik> entries;
    for (int i = 0; i < static_cast<int>(state.tobik.size()); ++i) {
        const TobikSlot& slot = state.tobik[static_cast<size_t>(i)];
        SaveEditorTobik entry;
        entry.label = "Player " + std::to_string(i + 1);
        // The slot asked for gets its derived save even when it is off.
        if ((slot.enabled && !slot.rom.empty()) || i == tobikSlot) {
            entry.save = TobikSave(slot);
        }
        entry.rom = slot.rom;
        entries.push_back(std::move(entry));
    }
    std::string reason;
    if (editor.Open(state.save, entries, tobikSlot, &reason)) {
        gLauncherRun.editorStatus.clear();
        return;
    }
    gLauncherRun.editorStatus = "Cannot open the save: " + reason;
    SDL_Log("save editor: %s", gLauncherRun.editorStatus.c_str());
}

bool TakeWindowCloseRequests() {
    // SDL_SetEventFilter would flush the whole queue (the window's resize events and the pads' arrivals with it),
    // so the queue is filtered in place.
    bool asked = false;
    SDL_PumpEvents();
    SDL_FilterEvents(&EditorCloseRequest, &asked);
    return asked;
}

bool EditorCloseGuard::Request(SaveEditor& editor) {
    if (!editor.HasUnsavedChanges()) {
        return true;
    }
    if (!mPending) {
        editor.RequestClose();
        mPending = true;
    }
    return false;
}

bool EditorCloseGuard::Poll(SaveEditor& editor) {
    if (!mPending) {
        return false;
    }
    if (!editor.IsOpen()) {
        mPending = false;
        return true;
    }
    // Cancelled, or "Save and close" failed and the editor shows why: the window stays.
    if (!editor.IsAsking()) {
        mPending = false;
    }
    return false;
}

namespace {

// A note far larger than a few paths is not one this program wrote.
constexpr uint64_t kKeptEditsNoteBytes = 64 * 1024;

std::string KeptEditsNotePath(const std::filesystem::path& directory) {
    return (directory / kKeptEditsNoteName).string();
}

} // namespace

bool KeepEditsForQuit(SaveEditor& editor, const std::filesystem::path& directory) {
    if (!editor.HasUnsavedChanges()) {
        return true;
    }
    const std::string why = NormalEndReason("the end of the run");
    std::vector<std::string> kept;
    std::string error;
    const bool all = editor.KeepUnsavedAside(kept, error);
    if (!kept.empty()) {
        const std::string note = KeptEditsNotePath(directory);
        // The note is the program's own: a link in its place is neither read nor written through.
        const bool place = Lumo::RegularFile::CanHoldFile(note);
        // An earlier note that no start has read yet keeps its lines.
        std::string text = place ? Lumo::RegularFile::ReadAll(note, kKeptEditsNoteBytes).value_or("") : "";
        for (const std::string& copy : kept) {
            SPDLOG_INFO("save editor: {} with unsaved changes: kept them in {}", why, Lumo::EscapeForLog(copy));
            text += copy + "\n";
        }
        // The write refuses the same link, and says so.
        if (const auto written = Lumo::AtomicFile::WriteOwn(note, text); !written.Written()) {
            SPDLOG_WARN("save editor: the note for the next start could not be written to {} ({})",
                        Lumo::EscapeForLog(note),
                        written.Why.empty() ? std::string(std::strerror(written.Error)) : "it " + written.Why);
        }
    }
    if (!all) {
        SPDLOG_ERROR("save editor: {} with unsaved changes that could not all be kept ({}); the editor asks about them",
                     why, Lumo::EscapeForLog(error));
    }
    return all;
}

bool TakeKeptEditsNote(const std::filesystem::path& directory) {
    const std::string note = KeptEditsNotePath(directory);
    if (std::string why; !Lumo::RegularFile::CanHoldFile(note, &why)) {
        SPDLOG_WARN("{} {}: it is left alone, and no kept changes are named", Lumo::EscapeForLog(note), why);
        return false;
    }
    const Lumo::RegularFile::Contents contents = Lumo::RegularFile::Read(note, kKeptEditsNoteBytes);
    if (contents.Result == Lumo::RegularFile::Problem::Missing) {
        return false;
    }
    if (!contents.Ok()) {
        SPDLOG_WARN("{} {}: its kept changes are not named", Lumo::EscapeForLog(note), contents.Reason());
        return false;
    }
    std::string names;
    size_t start = 0;
    while (start < contents.Bytes.size()) {
        const size_t end = std::min(contents.Bytes.find('\n', start), contents.Bytes.size());
        const std::string copy = contents.Bytes.substr(start, end - start);
        start = end + 1;
        if (copy.empty()) {
            continue;
        }
        SPDLOG_INFO("save editor: changes not saved when an earlier run ended are kept in {}",
                    Lumo::EscapeForLog(copy));
        names += (names.empty() ? "" : ", ") + std::filesystem::path(copy).filename().string();
    }
    std::error_code removed;
    std::filesystem::remove(note, removed);
    if (names.empty()) {
        return false;
    }
    gLauncherRun.keptEditsNotice = "Unsaved editor changes of the last run are kept beside their files: " + names;
    return true;
}

} // namespace Port::Launcher
