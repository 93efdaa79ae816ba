#pragma once

// The developer console's window: where log lines are read and commands typed.

#include "lumo/window/gui/GuiWindow.h"

#include <imgui.h>
#include <spdlog/common.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class Console;
class ConsoleVariable;
class Window;

// The GUI window "Console": coloured message lines by channel with a text and a level filter, and a command line
// with completion, history and a usage hint. Every line for the command table goes through Dispatch, which echoes,
// runs and reports it. Also registers the built-in commands and fires the key bindings (every frame, shown or not).
// Main thread only.
class ConsoleWindow : public GuiWindow {
public:
    struct ConsoleLine {
        std::string Text;
        spdlog::level::level_enum Priority = spdlog::level::info;
        std::string Channel = "Console";
    };

    static constexpr size_t gMaxBufferSize = 255;
    // Oldest lines and history entries go first beyond these.
    static constexpr size_t gMaxLinesPerChannel = 10000;
    static constexpr size_t gMaxHistory = 1000;

    ConsoleWindow(std::shared_ptr<ConsoleVariable> consoleVariables, std::shared_ptr<Window> window,
                  std::shared_ptr<Console> console, std::string visibilityCvar, std::string name, ImVec2 originalSize,
                  uint32_t windowFlags);
    ~ConsoleWindow() override;

    // Running lines
    void Dispatch(const std::string& line);

    // Messages
    void SendInfoMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SendErrorMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SendInfoMessage(const std::string& text);
    void SendErrorMessage(const std::string& text);
    void Append(const std::string& channel, spdlog::level::level_enum priority, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    void Append(const std::string& channel, spdlog::level::level_enum priority, const char* format, va_list args);
    void ClearLogs(std::string channel);
    void ClearLogs();
    std::string GetCurrentChannel() { return mCurrentChannel; }

    // Drawing
    static int CallbackStub(ImGuiInputTextCallbackData* data);
    void DrawElement() override;
    void UpdateElement() override;

    // Built-in commands: 0 for success, 1 for failure.
    int32_t SetCommand(const std::vector<std::string>& words, std::string* output);
    int32_t GetCommand(const std::vector<std::string>& words, std::string* output);
    int32_t HelpCommand(const std::vector<std::string>& words, std::string* output);
    int32_t ClearCommand(const std::vector<std::string>& words, std::string* output);
    int32_t UnbindCommand(const std::vector<std::string>& words, std::string* output);
    int32_t BindCommand(const std::vector<std::string>& words, std::string* output);
    int32_t BindToggleCommand(const std::vector<std::string>& words, std::string* output);
    static int32_t CheckVarType(const std::string& value);
    void ClearBindings();

    // Read access for the host and for tests.
    const std::deque<ConsoleLine>& GetLines(const std::string& channel);
    const std::deque<std::string>& GetHistory() const { return mHistory; }
    const std::map<int, std::string>& GetBindings() const { return mBindings; }
    const std::map<int, std::string>& GetBindingToggles() const { return mBindingToggle; }
    const std::string& GetCommandHint() const { return mCmdHint; }
    const std::vector<std::string>& GetAutoComplete() const { return mAutoComplete; }
    bool IsAutoCompleteOpen() const { return mOpenAutocomplete; }
    int32_t GetHistoryIndex() const { return mHistoryIndex; }
    int32_t GetSelectedId() const { return mSelectedId; }
    const std::vector<int32_t>& GetSelectedEntries() const { return mSelectedEntries; }
    spdlog::level::level_enum GetLevelFilter() const { return mLevelFilter; }
    void SetFilter(const std::string& filter) { mFilter = filter; }
    void SetCurrentChannel(const std::string& channel) { mCurrentChannel = channel; }
    void SetLevelFilter(spdlog::level::level_enum level) { mLevelFilter = level; }
    char* GetInputBuffer() { return mInputBuffer.get(); }

protected:
    void OnInit(const nlohmann::json& initArgs) override;

private:
    std::deque<ConsoleLine>& Channel(const std::string& channel);
    void AppendLine(const std::string& channel, spdlog::level::level_enum priority, std::string text);
    void AddHistory(const std::string& line);
    void RegisterCommands();
    // The SDL scancode whose name matches the word without regard to case; SDL_SCANCODE_UNKNOWN when none does.
    static int FindKey(const std::string& word);
    void HandleInputCallback(ImGuiInputTextCallbackData* data);
    void ResetInput();
    void DrawAutocomplete(ImVec2 windowPos, ImVec2 windowSize);
    void DrawChannelAndLevel();
    void DrawLines();
    void DrawInputRow(ImVec2 windowPos, ImVec2 windowSize);

    int32_t mSelectedId = -1;
    int32_t mHistoryIndex = -1;
    std::vector<int32_t> mSelectedEntries;
    std::string mFilter;
    std::string mCurrentChannel = "Console";
    bool mOpenAutocomplete = false;
    std::unique_ptr<char[]> mInputBuffer;
    std::unique_ptr<char[]> mFilterBuffer;
    std::string mCmdHint = "None";
    spdlog::level::level_enum mLevelFilter = spdlog::level::trace;
    // Keys are SDL scancodes, the indices of ImGui's KeysDown.
    std::map<int, std::string> mBindings;
    std::map<int, std::string> mBindingToggle;
    std::deque<std::string> mHistory;
    std::vector<std::string> mAutoComplete;
    std::map<std::string, std::deque<ConsoleLine>> mLog;
    const std::vector<std::string> mLogChannels = {"Console", "Logs"};
    const std::vector<spdlog::level::level_enum> mPriorityFilters = {
        spdlog::level::off,  spdlog::level::critical, spdlog::level::err,  spdlog::level::warn,
        spdlog::level::info, spdlog::level::debug,    spdlog::level::trace};
    const std::vector<ImVec4> mPriorityColours = {ImVec4(0.8f, 0.8f, 0.8f, 1.0f),    ImVec4(0.9f, 0.9f, 0.9f, 1.0f),
                                                  ImVec4(1.0f, 1.0f, 1.0f, 1.0f),    ImVec4(1.0f, 0.875f, 0.125f, 1.0f),
                                                  ImVec4(0.65f, 0.18f, 0.25f, 1.0f), ImVec4(0.95f, 0.11f, 0.25f, 1.0f),
                                                  ImVec4(0.0f, 0.0f, 0.0f, 0.0f)};
    std::shared_ptr<Console> mConsole;
    std::shared_ptr<ConsoleVariable> mConsoleVariables;
    // Indices of the lines that pass the filters, rebuilt each frame (kept to reuse its storage).
    std::vector<int32_t> mShownLines;
    // Raised when the input line should take the keyboard focus again this frame.
    bool mRefocus = false;
};

} // namespace Lumo
