#pragma once

// Showing one of the launcher's folders (settings, saves) in the system's file browser.

#include <functional>
#include <string>

namespace Port::Launcher {

// Called on the main thread when the system has shown a URL (empty text) or could not (why not).
using UrlOpened = std::function<void(const std::string& why)>;

// How a folder reaches the user: the system's URL opener, else an information box. Tests hand in their own.
struct FolderShowing {
    // Starts showing the URL and returns at once; `opened` is called then or later, from PollFolderOpeners.
    std::function<void(const std::string& url, UrlOpened opened)> openUrl;
    std::function<void(const std::string& title, const std::string& text)> infoBox;
};
// The system's opener (StartUrlOpener with kUrlOpener) and the launcher's modal information box.
FolderShowing SystemFolderShowing();

// "file://" and the UTF-8 path, its bytes other than A-Z a-z 0-9 / : - . _ ~ as %XX (upper case).
std::string FolderUrl(const std::string& utf8Path);

// Creates the folder when missing and shows it; when that fails, a box names the folder instead and a log line says
// why.
void OpenFolder(const std::string& path, const FolderShowing& showing = SystemFolderShowing());

// The program the desktop opens a URL with, as SDL's own URL opening on this system runs it.
inline constexpr const char* kUrlOpener = "xdg-open";
// An opener that fails later than this after its start was showing the URL (a file manager that it ran and waited
// for): its end is only logged.
inline constexpr int kUrlOpenerVerdictSeconds = 10;

// Runs `program`, found on PATH, with the URL as its one argument (never through a shell) and returns at once; a
// thread waits for its end. `opened` gets why it could not show the URL: not found, or an end with a failure within
// kUrlOpenerVerdictSeconds; it is called at once when the program cannot be started, else from PollFolderOpeners.
void StartUrlOpener(const std::string& program, const std::string& url, UrlOpened opened);
// Calls `opened` of every opener that ended since the last call; never waits. Main thread, once a launcher frame.
void PollFolderOpeners();

} // namespace Port::Launcher
