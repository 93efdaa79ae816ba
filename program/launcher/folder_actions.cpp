/*
 * Creates a folder and has an external program show it, with an info box as the fallback.
 * OpenFolder turns the path into a file URL and hands it to the showing's openUrl, which in the
 * system's version starts the opener as a child process. A detached thread waits for that child
 * and queues its end under a lock. PollFolderOpeners empties the queue and runs the callbacks, so
 * it has to be called repeatedly for a queued result to reach its caller.
 */
#include "program/launcher/folder_actions.h"

#include "lumo/utils/Spawn.h"
#include "port/app/modal_box.h"
#include "port/userfiles/protected_save.h"

#include <spdlog/spdlog.h>

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace Port::Launcher {

namespace {

// The unreserved characters, the path's own separator and ":", which a path may hold as it is; every other byte of a
// name is data, a "\" included.
bool FolderUrlKeeps(unsigned char c) {
    // Spelled out as ASCII ranges, so the locale has no say and the bytes of a multi-byte UTF-8
    // character are always escaped.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == ':' ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

// An opener's end, handed from its waiting thread to the main thread.
struct OpenerEnd {
    std::string program;
    std::string url;
    int status = 0; // as waitpid gives it
    // False when waitpid failed; status then says nothing about the opener.
    bool waited = true;
    std::chrono::steady_clock::duration took{};
    // Gets an empty string when the folder counts as shown, otherwise the reason it was not.
    UrlOpened opened;
};

// Ends of openers not yet handed to their callers.
struct OpenerEnds {
    std::mutex lock;
    std::vector<OpenerEnd> ended; // guarded by lock
};

// Never destroyed: a waiting thread may outlive the program's static objects.
OpenerEnds& TheOpenerEnds() {
    static auto* ends = new OpenerEnds;
    return *ends;
}

// What xdg-open's exit statuses mean.
std::string OpenerStatusText(const std::string& program, int status) {
    if (WIFSIGNALED(status)) {
        return program + " was ended by signal " + std::to_string(WTERMSIG(status));
    }
    // The exit code can only be read from a normal exit; -1 stands for any other end and falls
    // through to the plain text.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::string text = program + " ended with status " + std::to_string(code);
    switch (code) {
    case 1:
        return text + " (it did not take its command line)";
    case 2:
        return text + " (the folder does not exist)";
    case 3:
        return text + " (no program to show folders with was found)";
    case 4:
        return text + " (the program that shows folders failed)";
    default:
        return text;
    }
}

bool OpenerFailed(const OpenerEnd& end) {
    // The order matters: status is looked at only after a successful wait, and its exit code only
    // after a normal exit.
    return !end.waited || !WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0;
}

void ShowFolderBox(const FolderShowing& showing, const std::string& path) {
    if (showing.infoBox) {
        showing.infoBox("Launcher files", "Folder: " + path +
                                              "\nOpen this location in your system's file browser. On Android, use "
                                              "your file manager's app-files view.");
    }
}

} // namespace

FolderShowing SystemFolderShowing() {
    FolderShowing showing;
    showing.openUrl = [](const std::string& url, UrlOpened opened) {
        StartUrlOpener(kUrlOpener, url, std::move(opened));
    };
    showing.infoBox = [](const std::string& title, const std::string& text) { ShowModalInfoBox(title, text); };
    return showing;
}

void StartUrlOpener(const std::string& program, const std::string& url, UrlOpened opened) {
    // No input; the terminal keeps the opener's messages; nothing else of this process (its run lock among them)
    // reaches the opener or the file manager it starts; a Ctrl+C meant for the program leaves the file browser alone.
    const Lumo::Spawned opener = Lumo::SpawnInOwnGroup({program, url});
    // A failed start is reported at once, on the calling thread and before this function returns,
    // not through the queue. Callers must be ready for the callback to run inside the call.
    if (opener.pid < 0) {
        opened(opener.error == ENOENT ? program + " was not found on PATH"
                                      : "cannot start " + program + ": " + std::strerror(opener.error));
        return;
    }
    const pid_t pid = opener.pid;
    OpenerEnd end{program, url, 0, true, {}, std::move(opened)};
    const auto started = std::chrono::steady_clock::now();
    try {
        std::thread([pid, started, end = std::move(end)]() mutable {
            int status = 0;
            pid_t done = -1;
            // A signal can interrupt the wait while the child still runs; without the retry that
            // would count as a failed wait and leave the child unreaped.
            do {
                done = ::waitpid(pid, &status, 0);
            } while (done < 0 && errno == EINTR);
            end.status = status;
            end.waited = done == pid;
            end.took = std::chrono::steady_clock::now() - started;
            OpenerEnds& ends = TheOpenerEnds();
            std::lock_guard guard(ends.lock);
            ends.ended.push_back(std::move(end));
        }).detach();
    } catch (const std::system_error& threadError) {
        // Nobody will wait for it: taken as shown, as SDL's own opening would.
        SPDLOG_WARN("{} started for {}, but its end cannot be waited for: {}", program, url, threadError.what());
    }
}

void PollFolderOpeners() {
    std::vector<OpenerEnd> ended;
    {
        OpenerEnds& ends = TheOpenerEnds();
        std::lock_guard guard(ends.lock);
        // Swapping keeps the lock short and lets the callbacks run without it. Under the lock, a
        // callback that shows a box would hold up the waiting threads, and one that polls again
        // would lock the same mutex twice.
        ended.swap(ends.ended);
    }
    for (OpenerEnd& end : ended) {
        if (!OpenerFailed(end)) {
            end.opened({});
            continue;
        }
        const std::string why = end.waited ? OpenerStatusText(end.program, end.status)
                                           : "the end of " + end.program + " could not be waited for";
        // A failure only counts within the verdict time. After that it is logged and the caller
        // gets the empty string of a success, so no box appears long after the request.
        if (end.took > std::chrono::seconds(kUrlOpenerVerdictSeconds)) {
            SPDLOG_INFO("{} for {} ended {} s after its start: {}", end.program, end.url,
                        std::chrono::duration_cast<std::chrono::seconds>(end.took).count(), why);
            end.opened({});
            continue;
        }
        end.opened(why);
    }
}

std::string FolderUrl(const std::string& utf8Path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char ch : utf8Path) {
        // Plain char may be signed; a byte such as 0xC3 would then be negative and index outside
        // kHex.
        const auto c = static_cast<unsigned char>(ch);
        if (FolderUrlKeeps(c)) {
            url += static_cast<char>(c);
        } else {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 0x0F];
        }
    }
    return url;
}

void OpenFolder(const std::string& path, const FolderShowing& showing) {
    const std::filesystem::path folder(path);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // create_directories returns false for a folder that already exists, so success is judged by
    // the error code and by what is there now.
    const bool made = !error && std::filesystem::is_directory(folder, error);
    if (!made) {
        SPDLOG_WARN("Cannot create the folder {}: {}", PathUtf8(folder), error.message());
        ShowFolderBox(showing, PathUtf8(folder));
        return;
    }
    const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    const std::string url = FolderUrl(PathUtf8(error ? folder : absolute));
    if (!showing.openUrl) {
        SPDLOG_WARN("No file browser opened {}: this build cannot open URLs", url);
        ShowFolderBox(showing, PathUtf8(folder));
        return;
    }
    // The callback may run in a later poll, after this function has returned, so it captures
    // copies of everything it uses.
    showing.openUrl(url, [showing, url, path = PathUtf8(folder)](const std::string& why) {
        if (why.empty()) {
            SPDLOG_INFO("Folder {} shown in the file browser", path);
            return;
        }
        SPDLOG_WARN("No file browser opened {}: {}", url, why);
        ShowFolderBox(showing, path);
    });
}

} // namespace Port::Launcher
