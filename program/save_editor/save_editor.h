#pragma once

// The save editor: a panel the launcher draws inside its own window. It edits the console save and the Western
// Tobik saves of the enabled players through the save model and writes them back with backups. One editor exists
// for the whole run; everything runs on the main thread inside the launcher's frame.

#include <imgui.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Port {

// One Tobik save handed to Open.
struct SaveEditorTobik {
    std::string label; // "Player 1" .. "Player 4"
    std::string save;  // empty: this player has no save
    std::string rom;   // names the game only
};

// What the launcher hands the editor each frame: its scale and fonts, its layout and its pad navigation.
struct SaveEditorStyle {
    float scale = 1.0f;
    ImFont* body = nullptr;
    ImFont* small = nullptr;
    ImFont* game = nullptr;
    ImFont* title = nullptr;
    bool handheld = false;
    // True when the pad activated the item drawn just before; treated like a click.
    std::function<bool()> navItem;
    // Called just before the item that should take the navigation focus when nothing else has it.
    std::function<void()> setDefaultFocus;
    // Called whenever the view changes, so that the launcher moves the focus to the new view's default item.
    std::function<void()> resetFocus;
};

class SaveEditor {
public:
    struct Impl;

    SaveEditor();
    ~SaveEditor();
    SaveEditor(const SaveEditor&) = delete;
    SaveEditor& operator=(const SaveEditor&) = delete;

    // Opens the console save and the Tobik saves; tobikSection is the index into tobiks of the entry whose page
    // comes first, negative for the overview. False with the reason in *error; the editor is then as it was.
    bool Open(const std::string& save, const std::vector<SaveEditorTobik>& tobiks, int tobikSection,
              std::string* error = nullptr);
    bool IsOpen() const;
    // Hides the editor; the data stay until the next Open.
    void Close();
    void Draw(const SaveEditorStyle& style, ImVec2 min, ImVec2 max);
    // The gamepad's or the launcher's Back: closes the topmost dialog, else asks to close the editor.
    bool Back();
    bool HasUnsavedChanges() const;

    // ---- Closing the launcher window ----
    // Closes at once when nothing is unsaved, else opens the question about the unsaved changes.
    void RequestClose();
    // The question box is open: the host keeps drawing frames until it is answered.
    bool IsAsking() const;
    // The run must end without asking (a quit signal): the new bytes of every edited file go beside it as a new
    // file "<file>.unsaved-N", never over the file or an earlier copy, and the editor closes; `kept` lists the
    // copies. False when one could not be written (`error` says which and why): the editor then stays open with
    // its edits, and `kept` lists those that were written.
    bool KeepUnsavedAside(std::vector<std::string>& kept, std::string& error);

    // The editor's state, for the pages' tests and benchmarks.
    Impl& State() { return *mImpl; }

private:
    std::unique_ptr<Impl> mImpl;
};

} // namespace Port
