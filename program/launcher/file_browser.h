#pragma once

// The launcher's own file browser: SDL2 has no system file dialog, so a pick opens this modal window inside the
// launcher. It answers the pick record like a dialog callback would: the chosen path, or empty on cancel.

#include "program/launcher/launcher_window.h"

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Port::Launcher {

// The handheld layout's pad navigation inside the browser: the launcher's focus model over the browser's items.
struct BrowserNav {
    // Registers the item drawn just before; true when the pad accepted it.
    std::function<bool()> item;
    // The next item registered takes the focus when none is valid.
    std::function<void()> setDefaultFocus;
    // The list changed: its default item takes the focus at the next frame.
    std::function<void()> resetFocus;
    // Back was pressed this frame: it cancels, as Escape does.
    bool back = false;
};

class FileBrowser {
public:
    struct Entry {
        std::string name;
        bool folder = false;
    };

    // Opens at `folder` (or its nearest existing ancestor) for the pick with `ticket`.
    void Open(uint64_t ticket, const std::filesystem::path& folder, const FileFilters& filters);
    // Closes without answering (the pick was cancelled or answered elsewhere).
    void Close();
    bool IsOpen() const { return mOpen; }
    // Draws the browser over the launcher between the two screen points; main thread, once per frame. With `nav`
    // the pad moves through its items and chooses with them; without, the path field takes the keys at once.
    void Draw(ImVec2 min, ImVec2 max, float scale, const BrowserNav* nav = nullptr);

    // What the browser shows, for drawing and for tests.
    const std::filesystem::path& Folder() const { return mFolder; }
    const std::vector<Entry>& Entries() const { return mEntries; }
    int FilterIndex() const { return mFilter; }
    uint64_t Ticket() const { return mTicket; }
    // The screen rectangle of a row or button drawn last frame, by its label ("" when none).
    bool LastRect(const std::string& label, ImVec2* min, ImVec2* max) const;

private:
    void Enter(const std::filesystem::path& folder);
    void Refresh();
    void Answer(const std::string& path);
    void Remember(const std::string& label);
    void DrawContents(float scale, const BrowserNav* nav);

    bool mOpen = false;
    bool mPopupRequested = false;
    ImGuiID mPopupId = 0;
    bool mFocusPath = false;
    uint64_t mTicket = 0;
    FileFilters mFilters{};
    int mFilter = 0;
    std::filesystem::path mFolder;
    std::vector<Entry> mEntries;
    int mSelected = -1;
    std::string mError;
    char mPathText[1024] = {};
    std::map<std::string, std::pair<ImVec2, ImVec2>> mRects;
};

// The count under the list: "1 entry", "0 entries", "2 entries".
std::string EntryCount(size_t count);

// A file name matches a filter by its extension, in any case; "*" matches every file.
bool FilterMatches(const FileFilter& filter, const std::string& fileName);

// The program's one browser (one pick at a time).
FileBrowser& Browser();

} // namespace Port::Launcher
