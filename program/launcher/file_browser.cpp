#include "program/launcher/file_browser.h"

#include "lumo/utils/StateRecords.h"

#include <imgui_internal.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string_view>
#include <system_error>

namespace Port::Launcher {

namespace {

constexpr const char* kBrowserTitle = "Choose a file##launcher_browser";
// A folder with more entries than this shows the first ones only: the list is built every time it is entered.
constexpr size_t kBrowserMaxEntries = 20000;
// Steps up from a start folder that no longer exists.
constexpr int kBrowserMaxAncestors = 256;

std::string BrowserLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool BrowserFilterMatches(std::string_view pattern, const std::string& name) {
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos || dot == 0 ? "" : BrowserLower(name.substr(dot + 1));
    size_t start = 0;
    while (start <= pattern.size()) {
        size_t end = pattern.find(';', start);
        if (end == std::string_view::npos) {
            end = pattern.size();
        }
        const std::string_view one = pattern.substr(start, end - start);
        if (one == "*" || (!extension.empty() && BrowserLower(one) == extension)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

std::filesystem::path BrowserExistingFolder(std::filesystem::path folder) {
    std::error_code error;
    for (int step = 0; step < kBrowserMaxAncestors && !folder.empty(); ++step) {
        if (std::filesystem::is_directory(folder, error)) {
            return folder;
        }
        if (folder == folder.parent_path()) {
            break;
        }
        folder = folder.parent_path();
    }
    return std::filesystem::current_path(error);
}

} // namespace

std::string EntryCount(size_t count) {
    return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

bool FilterMatches(const FileFilter& filter, const std::string& fileName) {
    return BrowserFilterMatches(filter.pattern, fileName);
}

void FileBrowser::Open(uint64_t ticket, const std::filesystem::path& folder, const FileFilters& filters) {
    mOpen = true;
    mPopupRequested = true;
    mFocusPath = true;
    mTicket = ticket;
    mFilters = filters;
    mFilter = 0;
    mError.clear();
    mRects.clear();
    std::error_code error;
    Enter(BrowserExistingFolder(folder.empty() ? std::filesystem::path() : std::filesystem::absolute(folder, error)));
}

void FileBrowser::Close() {
    if (mOpen && !mPopupRequested && ImGui::GetCurrentContext() != nullptr) {
        // Closed from outside its frame (the run ended): drop the popup so that it blocks no other window.
        ImGuiContext& g = *ImGui::GetCurrentContext();
        for (int level = 0; level < g.OpenPopupStack.Size; ++level) {
            if (g.OpenPopupStack[level].PopupId == mPopupId) {
                ImGui::ClosePopupToLevel(level, false);
                break;
            }
        }
    }
    mOpen = false;
    mPopupRequested = false;
    mEntries.clear();
    mRects.clear();
}

bool FileBrowser::LastRect(const std::string& label, ImVec2* min, ImVec2* max) const {
    const auto found = mRects.find(label);
    if (found == mRects.end()) {
        return false;
    }
    *min = found->second.first;
    *max = found->second.second;
    return true;
}

void FileBrowser::Enter(const std::filesystem::path& folder) {
    mFolder = folder.lexically_normal();
    if (mFolder.has_filename() == false && mFolder.has_parent_path() && mFolder != mFolder.root_path()) {
        mFolder = mFolder.parent_path();
    }
    const std::string text = mFolder.string();
    const size_t length = std::min(text.size(), sizeof(mPathText) - 1);
    text.copy(mPathText, length);
    mPathText[length] = '\0';
    Refresh();
}

void FileBrowser::Refresh() {
    mEntries.clear();
    mSelected = -1;
    mError.clear();
    std::error_code error;
    std::filesystem::directory_iterator it(mFolder, std::filesystem::directory_options::skip_permission_denied, error);
    if (error) {
        mError = "Could not open " + mFolder.string() + ": " + error.message();
        return;
    }
    size_t seen = 0;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error) {
            mError = "Could not read " + mFolder.string() + ": " + error.message();
            break;
        }
        if (++seen > kBrowserMaxEntries) {
            SPDLOG_WARN("folder {} has more than {} entries; the browser shows the first ones", mFolder.string(),
                        kBrowserMaxEntries);
            break;
        }
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') {
            continue;
        }
        std::error_code kindError;
        const bool folder = it->is_directory(kindError);
        if (!folder && !BrowserFilterMatches(mFilters[static_cast<size_t>(mFilter)].pattern, name)) {
            continue;
        }
        mEntries.push_back({name, folder});
    }
    std::sort(mEntries.begin(), mEntries.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder) {
            return a.folder;
        }
        const std::string la = BrowserLower(a.name);
        const std::string lb = BrowserLower(b.name);
        return la != lb ? la < lb : a.name < b.name;
    });
}

void FileBrowser::Answer(const std::string& path) {
    PickCallback(mTicket, path);
    mOpen = false;
    mEntries.clear();
}

void FileBrowser::Remember(const std::string& label) {
    mRects[label] = {ImGui::GetItemRectMin(), ImGui::GetItemRectMax()};
}

void FileBrowser::Draw(ImVec2 min, ImVec2 max, float scale, const BrowserNav* nav) {
    if (!mOpen) {
        return;
    }
    if (!Picks().Waiting(mTicket)) {
        // Answered or cancelled elsewhere.
        Close();
        return;
    }
    if (mPopupRequested) {
        ImGui::OpenPopup(kBrowserTitle);
        mPopupId = ImGui::GetID(kBrowserTitle);
        mPopupRequested = false;
    }
    ImGui::SetNextWindowPos(min);
    ImGui::SetNextWindowSize(ImVec2(max.x - min.x, max.y - min.y));
    // Opaque in the launcher's colours, the panel and its list: ImGui's own are see-through, and the player cards
    // under the browser showed between the names.
    const ImGuiCol kColours[] = {ImGuiCol_PopupBg, ImGuiCol_ChildBg, ImGuiCol_Border, ImGuiCol_TitleBg,
                                 ImGuiCol_TitleBgActive};
    const uint32_t kThemed[] = {Theme::card, Theme::window, Theme::cardBorder, Theme::button, Theme::button};
    for (size_t i = 0; i < std::size(kColours); ++i) {
        ImGui::PushStyleColor(kColours[i], ThemeColorVec(kThemed[i]));
    }
    // The launcher's window has none: the panel's and the list's text touched their left borders.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f * scale, 8.0f * scale));
    // The title bar is drawn inside BeginPopupModal, before the browser can scale its own font, in the browser's
    // scale times that of the window it opens over: scaled there for the call, it shrinks with the rest on a small
    // window instead of keeping its full size.
    ImGuiWindow* over = ImGui::GetCurrentWindow();
    const float overScale = over->FontWindowScale;
    over->FontWindowScale = scale;
    const bool shown = ImGui::BeginPopupModal(kBrowserTitle, nullptr,
                                              ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                                  ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse);
    over->FontWindowScale = overScale;
    if (!shown) {
        ImGui::PopStyleVar();
        ImGui::PopStyleColor(static_cast<int>(std::size(kColours)));
        // Something else closed it: as a cancelled dialog.
        Answer("");
        return;
    }
    // The launcher window is brought to the front every frame; the browser and its own popups (the filter list)
    // stay above it, in their order.
    ImGuiWindow* modal = ImGui::GetCurrentWindow();
    ImGui::BringWindowToDisplayFront(modal);
    bool above = false;
    for (const ImGuiPopupData& popup : ImGui::GetCurrentContext()->OpenPopupStack) {
        if (above && popup.Window != nullptr) {
            ImGui::BringWindowToDisplayFront(popup.Window);
        }
        above = above || popup.Window == modal;
    }
    mRects.clear();
    if (gLauncherRun.fonts.body != nullptr) {
        ImGui::PushFont(gLauncherRun.fonts.body);
    }
    ImGui::SetWindowFontScale(scale);
    DrawContents(scale, nav);
    ImGui::SetWindowFontScale(1.0f);
    if (gLauncherRun.fonts.body != nullptr) {
        ImGui::PopFont();
    }
    if (!mOpen) {
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    ImGui::PopStyleVar();
    ImGui::PopStyleColor(static_cast<int>(std::size(kColours)));
}

void FileBrowser::DrawContents(float scale, const BrowserNav* nav) {
    std::filesystem::path enter;
    std::string chosen;
    bool cancel = false;
    // The pad's accept on the item drawn just before; off while an item is in use (the path field being typed in,
    // whose Enter is its own).
    const bool busy = ImGui::IsAnyItemActive();
    const auto padAccepted = [&] { return nav != nullptr && nav->item() && !busy; };
    // A button's click or the pad's accept; the item is registered either way, so the focus list keeps its order.
    const auto acted = [&](bool clicked) {
        const bool accepted = padAccepted();
        return clicked || accepted;
    };
    const auto open = [&](const Entry& entry) {
        if (entry.folder) {
            enter = mFolder / entry.name;
        } else {
            chosen = (mFolder / entry.name).string();
        }
    };

    if (nav != nullptr) {
        // An empty folder leaves "Up" focused.
        nav->setDefaultFocus();
    }
    if (acted(ImGui::Button("Up")) && mFolder.has_parent_path()) {
        enter = mFolder.parent_path();
    }
    Remember("Up");
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1.0f);
    if (mFocusPath && nav == nullptr) {
        // A path can be typed (or pasted) at once; typing replaces the folder shown. With the pad the keys move the
        // focus instead; a click still puts the cursor into the field.
        ImGui::SetKeyboardFocusHere();
    }
    mFocusPath = false;
    const bool typed = ImGui::InputText("##path", mPathText, sizeof(mPathText),
                                        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    if (typed) {
        std::filesystem::path path(mPathText);
        if (path.is_relative()) {
            path = mFolder / path;
        }
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            enter = path;
        } else if (std::filesystem::is_regular_file(path, error)) {
            chosen = path.lexically_normal().string();
        } else {
            mError = "No such file or folder: " + path.string();
        }
    }
    Remember("##path");

    const float footer = ImGui::GetFrameHeightWithSpacing() * 2.0f;
    ImGui::BeginChild("##entries", ImVec2(0.0f, -footer), true);
    for (int i = 0; i < static_cast<int>(mEntries.size()); ++i) {
        const Entry& entry = mEntries[static_cast<size_t>(i)];
        const std::string label = entry.folder ? entry.name + "/" : entry.name;
        if (i == 0 && nav != nullptr) {
            nav->setDefaultFocus();
        }
        if (ImGui::Selectable(label.c_str(), i == mSelected, ImGuiSelectableFlags_AllowDoubleClick)) {
            mSelected = i;
            if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
                open(entry);
            }
        }
        if (padAccepted()) {
            mSelected = i;
            open(entry);
        }
        Remember(label);
    }
    ImGui::EndChild();

    if (!mError.empty()) {
        ImGui::TextColored(ThemeColorVec(Theme::error), "%s", mError.c_str());
    } else {
        ImGui::TextColored(ThemeColorVec(Theme::dim), "%s", EntryCount(mEntries.size()).c_str());
    }

    ImGui::SetNextItemWidth(260.0f * scale);
    int filter = mFilter;
    if (ImGui::BeginCombo("##filter", mFilters[static_cast<size_t>(mFilter)].name)) {
        for (int i = 0; i < static_cast<int>(mFilters.size()); ++i) {
            if (ImGui::Selectable(mFilters[static_cast<size_t>(i)].name, i == mFilter)) {
                filter = i;
            }
            Remember(mFilters[static_cast<size_t>(i)].name);
        }
        ImGui::EndCombo();
    }
    // The pad has no pointer for the list: accepting the field takes the next filter.
    if (padAccepted()) {
        filter = (mFilter + 1) % static_cast<int>(mFilters.size());
    }
    Remember("##filter");
    ImGui::SameLine();
    if (acted(ImGui::Button("Cancel", ImVec2(90.0f * scale, 0.0f)))) {
        cancel = true;
    }
    Remember("Cancel");
    ImGui::SameLine();
    const bool canOpen = mSelected >= 0;
    ImGui::BeginDisabled(!canOpen);
    if (acted(ImGui::Button("Open", ImVec2(90.0f * scale, 0.0f))) && canOpen) {
        open(mEntries[static_cast<size_t>(mSelected)]);
    }
    ImGui::EndDisabled();
    Remember("Open");

    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false) || (nav != nullptr && nav->back)) {
        cancel = true;
    } else if (!ImGui::IsAnyItemActive() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Backspace), false) &&
               mFolder.has_parent_path()) {
        enter = mFolder.parent_path();
    }

    if (cancel) {
        Answer("");
    } else if (!chosen.empty()) {
        Answer(chosen);
    } else if (!enter.empty() || filter != mFilter) {
        mFilter = filter;
        if (!enter.empty()) {
            Enter(enter);
        } else {
            Refresh();
        }
        if (nav != nullptr) {
            // Another list: the old focus would land on whatever now has its place.
            nav->resetFocus();
        }
    }
}

FileBrowser& Browser() {
    static FileBrowser sBrowser;
    return sBrowser;
}

// Open sets everything the browser shows, so a closed browser is as good as a new one.
[[maybe_unused]] const bool kFileBrowserRegistered =
    Lumo::StateRecords::Register("launcher file browser", &Browser(), [] { return !Browser().IsOpen(); });

void Pick(PickTarget target, const std::string& current, const FileFilters& filters, const std::string& suggested,
          bool tarvelSave) {
    const auto ticket = Picks().Begin(target, tarvelSave);
    if (!ticket) {
        return;
    }
    const std::string& start = current.empty() ? suggested : current;
    const std::filesystem::path folder =
        start.empty() ? std::filesystem::path() : std::filesystem::path(start).parent_path();
    Browser().Open(*ticket, folder, filters);
}

void PickCallback(uint64_t ticket, const std::string& path) {
    Picks().Answer(ticket, path);
}

void CancelPick() {
    Picks().Cancel();
    Browser().Close();
}

} // namespace Port::Launcher
