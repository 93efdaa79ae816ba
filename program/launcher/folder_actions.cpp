#include "program/launcher/folder_actions.h"

#include "port/app/modal_box.h"
#include "port/userfiles/protected_save.h"

#include <SDL.h>
#include <spdlog/spdlog.h>

#include <filesystem>
#include <system_error>

namespace Port::Launcher {

namespace {

bool FolderUrlKeeps(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == ':' ||
           c == '-' || c == '.' || c == '_' || c == '~';
}

} // namespace

FolderShowing SystemFolderShowing() {
    FolderShowing showing;
    showing.openUrl = [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; };
    showing.infoBox = [](const std::string& title, const std::string& text) { ShowModalInfoBox(title, text); };
    return showing;
}

std::string FolderUrl(const std::string& utf8Path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char ch : utf8Path) {
        const auto c = static_cast<unsigned char>(ch == '\\' ? '/' : ch);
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
    const bool made = !error && std::filesystem::is_directory(folder, error);
    if (made) {
        const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
        const std::string url = FolderUrl(PathUtf8(error ? folder : absolute));
        if (showing.openUrl && showing.openUrl(url)) {
            return;
        }
        SPDLOG_INFO("No file browser opened {}", url);
    } else {
        SPDLOG_WARN("Cannot create the folder {}: {}", PathUtf8(folder), error.message());
    }
    if (showing.infoBox) {
        showing.infoBox("Launcher files", "Folder: " + PathUtf8(folder) +
                                              "\nOpen this location in your system's file browser. On Android, use "
                                              "your file manager's app-files view.");
    }
}

} // namespace Port::Launcher
