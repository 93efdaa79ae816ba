/*
 * Runs typed or bound command lines and shows their results together with the log, one channel at
 * a time. DrawInputRow and the key bindings hand a line to Dispatch, which echoes it, runs it
 * through mConsole and appends the outcome; AppendLine stores the lines and caps the channel's
 * length. DrawLines then shows the lines of mCurrentChannel that pass the filters, with selections
 * kept as indices into that channel. OnInit must come before drawing because it creates the text
 * buffers. Within a frame DrawAutocomplete precedes DrawInputRow, as it may fill the input buffer
 * and ask for the focus.
 */
#include "lumo/window/gui/ConsoleWindow.h"

#include "lumo/config/CVarKeys.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/core/Context.h"
#include "lumo/debug/Console.h"
#include "lumo/utils/GuardedLog.h"
#include "lumo/utils/StringHelper.h"

#include <SDL_scancode.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Lumo {

// The base is initialised before the members, so it gets a copy of consoleVariables and the move
// comes last. Moving it into GuiWindow would leave mConsoleVariables null.
ConsoleWindow::ConsoleWindow(std::shared_ptr<ConsoleVariable> consoleVariables, std::shared_ptr<Window> window,
                             std::shared_ptr<Console> console, std::string visibilityCvar, std::string name,
                             ImVec2 originalSize, uint32_t windowFlags)
    : GuiWindow(consoleVariables, std::move(window), std::move(visibilityCvar), false, std::move(name), originalSize,
                windowFlags),
      mConsole(std::move(console)), mConsoleVariables(std::move(consoleVariables)) {}

ConsoleWindow::~ConsoleWindow() {
    LUMO_LOG(SPDLOG_TRACE, "destruct console window");
}

void ConsoleWindow::OnInit(const nlohmann::json& initArgs) {
    GuiWindow::OnInit(initArgs);
    if (const auto context = GetContext()) {
        if (!mConsoleVariables) {
            mConsoleVariables = context->GetChildren().GetFirst<ConsoleVariable>();
        }
        if (!mConsole) {
            mConsole = context->GetChildren().GetFirst<Console>();
        }
    }
    // make_unique zeroes the arrays, so both start as empty C strings.
    mInputBuffer = std::make_unique<char[]>(gMaxBufferSize);
    mFilterBuffer = std::make_unique<char[]>(gMaxBufferSize);
    if (!mConsole) {
        return;
    }
    RegisterCommands();
}

// Lines

std::deque<ConsoleWindow::ConsoleLine>& ConsoleWindow::Channel(const std::string& channel) {
    // Indexing creates an empty channel on first use, so reading an unknown name through GetLines
    // is allowed and also adds it.
    return mLog[channel];
}

const std::deque<ConsoleWindow::ConsoleLine>& ConsoleWindow::GetLines(const std::string& channel) {
    return Channel(channel);
}

void ConsoleWindow::AppendLine(const std::string& channel, spdlog::level::level_enum priority, std::string text) {
    auto& lines = Channel(channel);
    lines.push_back(ConsoleLine{std::move(text), priority, "Console"});
    if (lines.size() <= gMaxLinesPerChannel) {
        return;
    }
    // Each call adds one line, so dropping one is enough to keep the limit.
    lines.pop_front();
    // Selections count lines of the channel shown, so they move with the lines that stay.
    if (channel != mCurrentChannel) {
        return;
    }
    if (mSelectedId >= 0) {
        --mSelectedId;
    }
    for (auto& entry : mSelectedEntries) {
        --entry;
    }
    std::erase_if(mSelectedEntries, [](int32_t entry) { return entry < 0; });
}

// Repeated lines are kept. Dropping the oldest shifts the indices, and Dispatch has already set
// mHistoryIndex to -1 by then.
void ConsoleWindow::AddHistory(const std::string& line) {
    mHistory.push_back(line);
    if (mHistory.size() > gMaxHistory) {
        mHistory.pop_front();
    }
}

void ConsoleWindow::Append(const std::string& channel, spdlog::level::level_enum priority, const char* format,
                           va_list args) {
    // Measuring uses up a va_list, so it works on a copy and args stays fresh for the real
    // formatting.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        SPDLOG_ERROR("Error during formatting.");
        // The std::string overload stores the text without formatting. A bare literal would choose
        // the format overload and come back into Append.
        SendErrorMessage(std::string("There has been an error during formatting!"));
        return;
    }
    // vsnprintf counts without the terminator: "x=%d" with 42 gives 4, and the second call is
    // allowed 5 bytes, the last being the string's own terminator.
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    AppendLine(channel, priority, std::move(text));
}

void ConsoleWindow::Append(const std::string& channel, spdlog::level::level_enum priority, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // A va_list argument matches the va_list overload better than the ellipsis, so this does not
    // call itself.
    Append(channel, priority, format, args);
    va_end(args);
}

void ConsoleWindow::SendInfoMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Append("Console", spdlog::level::info, format, args);
    va_end(args);
}

void ConsoleWindow::SendErrorMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Append("Console", spdlog::level::err, format, args);
    va_end(args);
}

// Stored as it is, so a % in the text has no special meaning.
void ConsoleWindow::SendInfoMessage(const std::string& text) {
    AppendLine("Console", spdlog::level::info, text);
}

void ConsoleWindow::SendErrorMessage(const std::string& text) {
    AppendLine("Console", spdlog::level::err, text);
}

// Selections are indices into lines, so they cannot outlive them; they are dropped whichever
// channel is cleared.
void ConsoleWindow::ClearLogs(std::string channel) {
    Channel(channel).clear();
    mSelectedEntries.clear();
    mSelectedId = -1;
}

void ConsoleWindow::ClearLogs() {
    for (auto& [name, lines] : mLog) {
        lines.clear();
    }
    mSelectedEntries.clear();
    mSelectedId = -1;
}

// Running lines

void ConsoleWindow::Dispatch(const std::string& line) {
    mCmdHint = "None";
    // Ends any browsing of the history, so the next Up starts from the line just added.
    mHistoryIndex = -1;
    AddHistory(line);
    AppendLine("Console", spdlog::level::info, "> " + line);

    const std::vector<std::string> words = StringHelper::Split(line, " ");
    // Needs a first word: DrawInputRow refuses a line that is empty or starts with a space.
    if (!mConsole || !mConsole->HasCommand(words[0])) {
        AppendLine("Console", spdlog::level::err, "[Vessa] Command not found");
        return;
    }
    // Copied before the run, so the usage text can be built even if the command changes the table.
    const CommandEntry entry = mConsole->GetCommand(words[0]);
    std::string output;
    const int32_t result = mConsole->Run(line, &output);
    if (result != 0) {
        AppendLine("Console", spdlog::level::err, StringHelper::Sprintf("[Vessa] Command Failed with code %d", result));
        if (!output.empty()) {
            AppendLine("Console", spdlog::level::err, output);
        }
        AppendLine("Console", spdlog::level::err, "[Vessa] Usage: " + words[0] + " " + Console::BuildUsage(entry));
        return;
    }
    // Commands that say nothing get a success line, except clear, which would otherwise leave a
    // line in the log it has just emptied.
    if (!output.empty()) {
        AppendLine("Console", spdlog::level::info, std::move(output));
    } else if (line != "clear") {
        AppendLine("Console", spdlog::level::info, "[Vessa] Command Success!");
    }
}

// Input line

int ConsoleWindow::CallbackStub(ImGuiInputTextCallbackData* data) {
    // ImGui takes a plain function, so the object travels in UserData, which DrawInputRow sets to
    // this.
    static_cast<ConsoleWindow*>(data->UserData)->HandleInputCallback(data);
    return 0;
}

namespace {
void ReplaceInput(ImGuiInputTextCallbackData* data, const std::string& text) {
    // While the field is active ImGui edits its own copy, so the text is changed through data and
    // not through mInputBuffer.
    data->DeleteChars(0, data->BufTextLen);
    data->InsertChars(0, text.c_str());
}
} // namespace

void ConsoleWindow::HandleInputCallback(ImGuiInputTextCallbackData* data) {
    const std::string input(data->Buf, static_cast<size_t>(data->BufTextLen));
    // ImGui 1.86 leaves EventKey at 0 (its Tab) for edits, so the event kind comes from EventFlag.
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCompletion) {
        mAutoComplete.clear();
        if (mConsole) {
            // The whole input is looked for anywhere in a name: nd finds bind, unbind and
            // bind-toggle, and an empty line lists every command.
            for (const auto& [name, entry] : mConsole->GetCommands()) {
                if (input.empty() || name.find(input) != std::string::npos) {
                    mAutoComplete.push_back(name);
                }
            }
        }
        mOpenAutocomplete = !mAutoComplete.empty();
        mCmdHint = "None";
        return;
    }
    if (data->EventFlag == ImGuiInputTextFlags_CallbackHistory) {
        if (mHistory.empty()) {
            return;
        }
        const auto last = static_cast<int32_t>(mHistory.size()) - 1;
        // -1 means not browsing. With three entries Up goes 2, 1, 0 and stays at 0; Down then goes
        // 1, 2 and finally -1, which empties the line.
        if (data->EventKey == ImGuiKey_UpArrow) {
            if (mHistoryIndex == -1) {
                mHistoryIndex = last;
            } else if (mHistoryIndex > 0) {
                --mHistoryIndex;
            }
        } else if (data->EventKey == ImGuiKey_DownArrow) {
            if (mHistoryIndex != -1) {
                mHistoryIndex = mHistoryIndex < last ? mHistoryIndex + 1 : -1;
            }
        } else {
            return;
        }
        ReplaceInput(data, mHistoryIndex == -1 ? std::string() : mHistory[static_cast<size_t>(mHistoryIndex)]);
        mCmdHint = "None";
        return;
    }
    // Any other event is an edit.
    mOpenAutocomplete = false;
    if (!mConsole) {
        return;
    }
    const std::vector<std::string> words = StringHelper::Split(input, " ");
    for (const auto& [name, entry] : mConsole->GetCommands()) {
        // From three characters on, the first command in table order whose name contains the first
        // word gives the hint. Shorter input and misses set it to None, which DrawInputRow treats
        // as no hint.
        if (input.size() >= 3 && (words[0].empty() || name.find(words[0]) != std::string::npos)) {
            mCmdHint = name + " " + Console::BuildUsage(entry);
            return;
        }
        mCmdHint = "None";
    }
}

void ConsoleWindow::ResetInput() {
    mHistoryIndex = -1;
    if (mInputBuffer) {
        std::memset(mInputBuffer.get(), 0, gMaxBufferSize);
    }
    mOpenAutocomplete = false;
    mCmdHint = "None";
}

// Drawing

void ConsoleWindow::DrawElement() {
    if (!mInputBuffer || !mFilterBuffer) {
        return;
    }
    const ImVec2 windowPos = ImGui::GetWindowPos();
    const ImVec2 windowSize = ImGui::GetWindowSize();
    // Valid for one frame: DrawAutocomplete or an entered line sets it and DrawInputRow uses it.
    mRefocus = false;

    if (mOpenAutocomplete) {
        DrawAutocomplete(windowPos, windowSize);
    }

    if (ImGui::BeginPopupContextWindow("Context Menu", ImGuiPopupFlags_MouseButtonRight)) {
        if (ImGui::MenuItem("Copy Text")) {
            const auto& lines = Channel(mCurrentChannel);
            // mSelectedId may be -1, or beyond the end after a switch to a shorter channel.
            if (mSelectedId >= 0 && static_cast<size_t>(mSelectedId) < lines.size()) {
                ImGui::SetClipboardText(lines[static_cast<size_t>(mSelectedId)].Text.c_str());
            }
            mSelectedId = -1;
        }
        ImGui::EndPopup();
    }

    if (ImGui::Button("Clear")) {
        ClearLogs(mCurrentChannel);
    }

    DrawChannelAndLevel();

    ImGui::SameLine();
    ImGui::PushItemWidth(-1.0f);
    if (ImGui::InputTextWithHint("##input", "Filter", mFilterBuffer.get(), gMaxBufferSize)) {
        mFilter = mFilterBuffer.get();
    }
    ImGui::PopItemWidth();

    DrawLines();

    if (mCurrentChannel == "Console") {
        DrawInputRow(windowPos, windowSize);
    }
}

void ConsoleWindow::DrawAutocomplete(ImVec2 windowPos, ImVec2 windowSize) {
    // The height allows 20 pixels a row for up to three rows: five candidates give 60, two give
    // 40.
    const auto rows = static_cast<float>(std::min<size_t>(mAutoComplete.size(), 3));
    ImGui::SetNextWindowSize(ImVec2(350.0f, 20.0f * rows), ImGuiCond_Once);
    ImGui::SetNextWindowPos(ImVec2(windowPos.x + 8.0f, windowPos.y + windowSize.y - 1.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(3.0f, 3.0f));
    ImGui::Begin("##WndAutocomplete", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove);
    ImGui::BeginChild("AC_Child", ImVec2(0.0f, 0.0f), false, ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(0.3f, 0.3f, 0.3f, 1.0f));
    if (ImGui::BeginTable("AC_History", 1)) {
        // Choosing a row may not change the candidates while they are walked.
        std::string chosen;
        for (const auto& candidate : mAutoComplete) {
            ImGui::TableNextRow();
            ImGui::TableSetColumnIndex(0);
            std::string description;
            if (mConsole && mConsole->HasCommand(candidate)) {
                description = mConsole->GetCommand(candidate).Description;
            }
            const std::string label = candidate + " - " + description;
            if (ImGui::Selectable(label.c_str())) {
                chosen = candidate;
            }
        }
        ImGui::EndTable();
        if (!chosen.empty() && mConsole && mConsole->HasCommand(chosen)) {
            // Cut to what the input line holds.
            const std::string usage = mConsole->BuildUsage(chosen).substr(0, gMaxBufferSize - 1);
            // memcpy brings no terminator; the zero fill supplies it, and the cut to
            // gMaxBufferSize - 1 leaves room for it.
            std::memset(mInputBuffer.get(), 0, gMaxBufferSize);
            std::memcpy(mInputBuffer.get(), usage.data(), usage.size());
            mOpenAutocomplete = false;
            mRefocus = true;
        }
    }
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        mOpenAutocomplete = false;
    }
    // The pops mirror the pushes: the colour was pushed inside the child, the padding before
    // Begin.
    ImGui::PopStyleColor();
    ImGui::EndChild();
    ImGui::End();
    ImGui::PopStyleVar();
}

void ConsoleWindow::DrawChannelAndLevel() {
    const bool sinkEnabled = mConsoleVariables && mConsoleVariables->Get(kCVarSinkEnabled) != 0;
    if (sinkEnabled) {
        ImGui::SameLine();
        ImGui::SetNextItemWidth(150.0f);
        if (ImGui::BeginCombo("##channel", mCurrentChannel.c_str())) {
            for (const auto& channel : mLogChannels) {
                const bool isSelected = channel == mCurrentChannel;
                if (ImGui::Selectable(channel.c_str(), isSelected)) {
                    mCurrentChannel = channel;
                }
                if (isSelected) {
                    ImGui::SetItemDefaultFocus();
                }
            }
            ImGui::EndCombo();
        }
    } else {
        // With the sink off there is no channel picker, so the view returns to the channel that
        // has the input line.
        mCurrentChannel = "Console";
    }

    ImGui::SameLine();
    ImGui::SetNextItemWidth(150.0f);
    if (mCurrentChannel == "Console") {
        // trace is the lowest level, so the Console channel shows lines of every priority.
        mLevelFilter = spdlog::level::trace;
        return;
    }
    // The view from to_string_view is not promised to end in a null, which BeginCombo needs.
    const std::string preview(spdlog::level::to_string_view(mLevelFilter).data(),
                              spdlog::level::to_string_view(mLevelFilter).size());
    if (ImGui::BeginCombo("##level", preview.c_str())) {
        for (const auto level : mPriorityFilters) {
            const auto name = spdlog::level::to_string_view(level);
            const bool isSelected = level == mLevelFilter;
            if (ImGui::Selectable(std::string(name.data(), name.size()).c_str(), isSelected)) {
                mLevelFilter = level;
            }
            if (isSelected) {
                ImGui::SetItemDefaultFocus();
            }
        }
        ImGui::EndCombo();
    }
}

void ConsoleWindow::DrawLines() {
    const float footerHeight = ImGui::GetStyle().ItemSpacing.y + ImGui::GetFrameHeightWithSpacing();
    // A negative height means the rest of the window less that much, here one spacing plus the
    // input row.
    ImGui::BeginChild("ScrollingRegion", ImVec2(0.0f, -footerHeight), false, ImGuiWindowFlags_HorizontalScrollbar);
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(0.3f, 0.3f, 0.3f, 1.0f));
    if (ImGui::BeginTable("History", 1)) {
        // Walked in place: nothing below adds or removes lines.
        const auto& lines = Channel(mCurrentChannel);
        // Signed, so that the comparison with count - 1 works for -1 and for an empty channel: -1
        // < -1 stops Down there, while in a channel with lines Down moves from -1 to 0.
        const auto count = static_cast<int32_t>(lines.size());
        if (ImGui::IsWindowFocused(ImGuiFocusedFlags_ChildWindows)) {
            if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_DownArrow), true) && mSelectedId < count - 1) {
                ++mSelectedId;
            }
            if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_UpArrow), true) && mSelectedId > 0) {
                --mSelectedId;
            }
        }
        const bool leftCtrl = ImGui::GetIO().KeysDown[SDL_SCANCODE_LCTRL];
        mShownLines.clear();
        for (int32_t i = 0; i < count; ++i) {
            const ConsoleLine& line = lines[static_cast<size_t>(i)];
            if (!mFilter.empty() && line.Text.find(mFilter) == std::string::npos) {
                continue;
            }
            if (line.Priority < mLevelFilter) {
                continue;
            }
            mShownLines.push_back(i);
        }
        // Only the rows in view are submitted; the clipper keeps the scroll height of all of them.
        ImGuiListClipper clipper;
        clipper.Begin(static_cast<int>(mShownLines.size()));
        std::string label;
        while (clipper.Step()) {
            for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
                const int32_t i = mShownLines[static_cast<size_t>(row)];
                const ConsoleLine& line = lines[static_cast<size_t>(i)];
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                // ImGui hides what follows ## but uses it for the id, so two lines with equal text
                // stay separate.
                label.assign(line.Text);
                label += "##";
                label += std::to_string(i);
                const bool isSelected = i == mSelectedId || std::find(mSelectedEntries.begin(), mSelectedEntries.end(),
                                                                      i) != mSelectedEntries.end();
                // The priority is used as an index, so mPriorityColours needs an entry for each
                // level a line can have.
                ImGui::PushStyleColor(ImGuiCol_Text, mPriorityColours[static_cast<size_t>(line.Priority)]);
                if (ImGui::Selectable(label.c_str(), isSelected)) {
                    // Clicking a selected line clears the whole selection, and a plain click on
                    // another line leaves just that one. With left Ctrl the line joins
                    // mSelectedEntries.
                    if (isSelected || !leftCtrl) {
                        mSelectedEntries.clear();
                    } else {
                        mSelectedEntries.push_back(i);
                    }
                    mSelectedId = isSelected ? -1 : i;
                }
                ImGui::PopStyleColor();
                if (isSelected) {
                    ImGui::SetItemDefaultFocus();
                }
            }
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleColor();
    // Follow new lines while scrolled to the end; stay put once the user scrolls up.
    if (ImGui::GetScrollY() >= ImGui::GetScrollMaxY()) {
        ImGui::SetScrollHereY(1.0f);
    }
    ImGui::EndChild();
}

void ConsoleWindow::DrawInputRow(ImVec2 windowPos, ImVec2 windowSize) {
    ImGui::PushItemWidth(-53.0f);
    const float inputY = ImGui::GetCursorPosY();
    constexpr ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue |
                                          ImGuiInputTextFlags_CallbackCompletion | ImGuiInputTextFlags_CallbackHistory |
                                          ImGuiInputTextFlags_CallbackEdit;
    char* input = mInputBuffer.get();
    if (ImGui::InputTextWithHint("##CMDInput", ">", input, gMaxBufferSize, flags, &CallbackStub, this)) {
        if (input[0] != '\0' && input[0] != ' ') {
            Dispatch(std::string(input));
        }
        std::memset(input, 0, gMaxBufferSize);
        mRefocus = true;
    }
    // Keyboard focus back to the input line. This ImGui gives -1 to the item drawn last, so the call goes right after
    // the input line rather than after the button.
    if (mRefocus) {
        ImGui::SetKeyboardFocusHere(-1);
    }
    // ImGui 1.86 calls no input callback for Escape; it shows up as the line losing the focus.
    if (ImGui::IsItemDeactivated() && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
        ResetInput();
    }
    // These queries are about the last item drawn, so the block stays before the button.
    if (mCmdHint != "None" && (ImGui::IsItemFocused() || ImGui::IsItemActive())) {
        // Places the hint above the field: with a window height of 400 and inputY 370, it goes to
        // 400 - 2 * 30 = 340, which is 30 pixels above the field's top.
        ImGui::SetNextWindowPos(ImVec2(windowPos.x, windowPos.y + windowSize.y - 2.0f * (windowSize.y - inputY)));
        ImGui::BeginTooltip();
        ImGui::PushTextWrapPos(35.0f * ImGui::GetFontSize());
        ImGui::TextUnformatted(mCmdHint.c_str());
        ImGui::PopTextWrapPos();
        ImGui::EndTooltip();
    }

    ImGui::SameLine();
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + ImGui::GetContentRegionAvail().x - 50.0f);
    // A press is ignored in the frame that refocuses the field, after Enter or a chosen candidate.
    if (ImGui::Button("Submit") && !mRefocus) {
        if (input[0] != '\0' && input[0] != ' ') {
            Dispatch(std::string(input));
            std::memset(input, 0, gMaxBufferSize);
        }
    }
    ImGui::SetItemDefaultFocus();
    ImGui::PopItemWidth();
}

} // namespace Lumo
