#pragma once

// Showing one of the launcher's folders (settings, saves) in the system's file browser.

#include <functional>
#include <string>

namespace Port::Launcher {

// How a folder reaches the user: the system's URL opener, else an information box. Tests hand in their own.
struct FolderShowing {
    // True when the system took the URL.
    std::function<bool(const std::string& url)> openUrl;
    std::function<void(const std::string& title, const std::string& text)> infoBox;
};
// SDL_OpenURL and the launcher's modal information box.
FolderShowing SystemFolderShowing();

// "file://" and the UTF-8 path with "\" as "/"; bytes other than A-Z a-z 0-9 / : - . _ ~ as %XX (upper case).
std::string FolderUrl(const std::string& utf8Path);

// Creates the folder when missing and shows it; when that fails, a box names the folder instead.
void OpenFolder(const std::string& path, const FolderShowing& showing = SystemFolderShowing());

} // namespace Port::Launcher
