#include "program/launcher/editor_actions.h"

#include <SDL.h>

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
std::string gEditorStatus;

void OpenSaveEditor(const State& state, int tobikSlot, SaveEditor& editor) {
    std::error_code error;
    if (state.save.empty() || !std::filesystem::exists(std::filesystem::status(state.save, error)) || error) {
        gEditorStatus = "No save yet: start the game once";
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
        gEditorStatus.clear();
        return;
    }
    gEditorStatus = "Cannot open the save: " + reason;
    SDL_Log("save editor: %s", gEditorStatus.c_str());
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

} // namespace Port::Launcher
