#pragma once

// The launcher's save editor: the one editor of the program, opening it on the chosen console save with the
// handheld saves of the slots, and keeping the window open while it holds unsaved edits.

#include "program/launcher/launcher_state.h"
#include "program/save_editor/save_editor.h"

#include <filesystem>
#include <string>

namespace Port::Launcher {

extern SaveEditor gSaveEditor;

// Opens the editor on the state's save and the slots' handheld saves; tobikSlot 0-3 shows that slot's page first,
// -1 the overview. A failure ends in gLauncherRun.editorStatus (launcher_window.h).
void OpenSaveEditor(const State& state, int tobikSlot, SaveEditor& editor = gSaveEditor);

// A request to close the launcher window while the editor holds unsaved edits asks first; the frame loop goes on
// until the question is answered.
// Takes the requests to close the window (its close button, a quit event) out of SDL's queue, leaving every other
// event in place; true when there was one.
bool TakeWindowCloseRequests();

class EditorCloseGuard {
public:
    // The window asked to close: true when it may close now, false when the editor asks about its edits.
    bool Request(SaveEditor& editor);
    // Once a frame: true when an asked close may go ahead now (saved, or closed without saving).
    bool Poll(SaveEditor& editor);
    bool Pending() const { return mPending; }

private:
    bool mPending = false;
};

// ---- Edits kept when a quit signal ends the run ----
// The note that tells the next start where they are, in the application folder: one path a line.
inline constexpr const char* kKeptEditsNoteName = "unsaved-edits.txt";

// A first SIGTERM or SIGINT while the editor holds unsaved edits: keeps them beside their files
// (SaveEditor::KeepUnsavedAside), logs where, and adds them to the note for the next start. True when the window may
// close now; false when not all could be kept, and the editor then asks about them as for a window close.
bool KeepEditsForQuit(SaveEditor& editor, const std::filesystem::path& directory);
// Reads the note an earlier run left, logs it, puts it into gLauncherRun.keptEditsNotice and removes the file; true
// when there was one.
bool TakeKeptEditsNote(const std::filesystem::path& directory);

} // namespace Port::Launcher
