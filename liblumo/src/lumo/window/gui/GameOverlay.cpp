/*
 * Loads fonts into ImGui's atlas and draws two kinds of registered text over the game: lines
 * showing a console variable, and notifications that fade. A font passes from the resource manager
 * through AddFontToAtlas into a map by name, and the chosen name decides what drawing and
 * measuring use. Draw opens a window over the whole viewport, drops spent notifications, then
 * walks the registered entries in key order and sends what they show to TextDraw. Posting a
 * notification only adds an entry for a later Draw. OnInit comes before any font loading, because
 * it registers the factory for font resources.
 */
#include "lumo/window/gui/GameOverlay.h"

#include "lumo/config/CVarKeys.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/core/Context.h"
#include "lumo/resource/ResourceLoader.h"
#include "lumo/resource/ResourceManager.h"
#include "lumo/resource/ResourceType.h"
#include "lumo/utils/GuardedLog.h"
#include "lumo/utils/StringHelper.h"
#include "lumo/window/Window.h"
#include "lumo/window/gui/Gui.h"
#include "lumo/window/gui/resource/Font.h"
#include "lumo/window/gui/resource/FontCheck.h"
#include "lumo/window/gui/resource/FontFactory.h"

#include <imgui_internal.h>
#include <spdlog/spdlog.h>

#include <cfloat>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>
#include <utility>

namespace Lumo {

namespace {
constexpr const char* kOverlayWindowName = "GameOverlay";
constexpr size_t kTextBufferSize = 1024;

// The GUI library's text-size rule: widths round up to whole pixels.
float RoundUpWidth(float width) {
    // Adding just under one and cutting the fraction rounds up but leaves whole widths alone: 12.3
    // becomes 13.29999 and then 13, while 12.0 becomes 12.99999 and stays 12.
    return static_cast<float>(static_cast<int>(width + 0.99999f));
}
} // namespace

GameOverlay::GameOverlay(std::shared_ptr<Context> context, std::shared_ptr<ResourceManager> resourceManager,
                         std::shared_ptr<ConsoleVariable> consoleVariables, std::shared_ptr<Window> window)
    : Component("GameOverlay", context), mResourceManager(std::move(resourceManager)),
      mConsoleVariables(std::move(consoleVariables)), mWindow(window) {}

GameOverlay::~GameOverlay() {
    LUMO_LOG(SPDLOG_TRACE, "destruct game overlay");
}

void GameOverlay::OnInit(const nlohmann::json& initArgs) {
    mResourceManager = RequireDependency(mResourceManager, "ResourceManager");
    mConsoleVariables = RequireDependency(mConsoleVariables, "ConsoleVariable");
    // The window is only checked here and stays a weak pointer, so SetCurrentFont has to lock it
    // again and does without it when it is gone.
    if (mWindow.lock() == nullptr) {
        throw std::runtime_error("Component 'GameOverlay' requires dependency 'Window' to exist before use");
    }
    if (const auto loader = mResourceManager->GetResourceLoader()) {
        // Format, type and version are the ones LoadFont writes into its init data; change them in
        // both places together.
        loader->RegisterResourceFactory(std::make_shared<ResourceFactoryBinaryFontV0>(), RESOURCE_FORMAT_BINARY, "Font",
                                        FONT_RESOURCE_TYPE, 0);
    }
}

// Fetches the font through the resource manager with a description filled in here, then passes it
// to AddFontToAtlas. A failed load is logged and leaves the atlas and mFonts as they were.
void GameOverlay::LoadFont(const std::string& name, float fontSize, const ResourceIdentifier& identifier) {
    auto initData = std::make_shared<ResourceInitData>();
    initData->Identifier = identifier;
    initData->ByteOrder = Endianness::Little;
    initData->Type = FONT_RESOURCE_TYPE;
    initData->ResourceVersion = 0;
    initData->Id = 0;
    initData->IsCustom = false;
    initData->Format = RESOURCE_FORMAT_BINARY;

    std::shared_ptr<Font> font;
    if (mResourceManager != nullptr) {
        font = mResourceManager->LoadResource<Font>(identifier, false, initData);
    }
    if (font == nullptr) {
        SPDLOG_ERROR("Failed to load font: {}", name);
        return;
    }
    AddFontToAtlas(name, fontSize, std::move(font));
}

void GameOverlay::LoadFont(const std::string& name, float fontSize, const std::string& path) {
    LoadFont(name, fontSize, ResourceIdentifier(path, 0, nullptr));
}

// Needs a current ImGui context. The name is entered into mFonts only after every check has
// passed, so a failed load keeps an earlier font of that name. Loading a name again points it at
// the new font, while the old one stays in the atlas.
void GameOverlay::AddFontToAtlas(const std::string& name, float fontSize, std::shared_ptr<Font> font) {
    // The atlas trusts the bytes; a file that is not a font would break the whole atlas when it is built.
    if (ImGui::GetCurrentContext() == nullptr || !LooksLikeFont(font->Data.get(), font->DataSize)) {
        SPDLOG_ERROR("Failed to load font: {}", name);
        return;
    }
    ImFontConfig config;
    // The bytes belong to the Font resource; with ImGui's default of true the atlas would free
    // them itself.
    config.FontDataOwnedByAtlas = false;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ImFont* atlasFont = atlas->AddFontFromMemoryTTF(font->Data.get(), static_cast<int>(font->DataSize), fontSize,
                                                    &config, atlas->GetGlyphRangesDefault());
    if (atlasFont == nullptr) {
        SPDLOG_ERROR("Failed to load font: {}", name);
        return;
    }
    // The atlas reads these bytes for as long as it lives, also after a font of the same name replaces this one.
    mFontResources.push_back(std::move(font));
    mFonts[name] = atlasFont;
}

void GameOverlay::SetCurrentFont(const std::string& name) {
    // Looking up an unknown name adds an empty entry, which the test below treats as a missing
    // font; the current font then stays as it was.
    ImFont*& font = mFonts[name];
    if (font == nullptr) {
        SPDLOG_ERROR("Failed to set current font: {}", name);
        return;
    }
    mCurrentFont = name;
    if (mConsoleVariables != nullptr) {
        mConsoleVariables->Set(kCVarOverlayFont, name.c_str());
    }
    // Writing to disk is left to the GUI host, which saves at the end of a drawn frame, so several
    // changes within one frame cost one save.
    if (const auto window = mWindow.lock()) {
        if (const auto gui = window->GetGui()) {
            gui->SaveConsoleVariablesNextFrame();
        }
    }
}

void GameOverlay::DrawSettings() {
    ImGui::Text("Overlays Text Font");
    if (ImGui::BeginCombo("##TextFont", mCurrentFont.c_str())) {
        // The pick is applied after the loop, so every row of this frame is compared with the same
        // current font. An empty string means that nothing was picked.
        std::string chosen;
        for (const auto& [fontName, font] : mFonts) {
            if (ImGui::Selectable(fontName.c_str(), fontName == mCurrentFont)) {
                chosen = fontName;
            }
        }
        if (!chosen.empty()) {
            SetCurrentFont(chosen);
        }
        ImGui::EndCombo();
    }
}

void GameOverlay::Draw() {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // Covering the viewport from its corner makes positions inside this window equal positions in
    // the viewport, which the coordinates given to TextDraw rely on.
    ImGui::SetNextWindowPos(viewport->Pos, ImGuiCond_Always, ImVec2(0.0f, 0.0f));
    ImGui::SetNextWindowSize(viewport->Size, ImGuiCond_Always);
    ImGui::Begin(kOverlayWindowName, nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoInputs);

    CleanupNotifications();

    // Variable lines start 50 pixels from the top and move down 30 for each line really drawn: 50,
    // 80, 110. An entry that shows nothing leaves no gap.
    float textLineY = 50.0f;
    float notificationOffset = 0.0f;
    for (auto& [key, overlay] : mRegisteredOverlays) {
        if (overlay.Type == TEXT) {
            if (DrawTextEntry(overlay.Value, textLineY)) {
                textLineY += 30.0f;
            }
        } else if (overlay.Type == NOTIFICATION && overlay.duration > 0.0f) {
            // Opacity is the share of the duration still left: posted with 5.0 and now at 4.0
            // gives 0.8. The test for a duration above zero also keeps the divisor above zero,
            // since a notification starts with both values equal.
            const float alpha = overlay.duration / overlay.fadeTime;
            const float width = GetStringWidth(overlay.Value.c_str());
            // The right edge stays 40 pixels from the screen's: on a 1280 by 720 viewport a text
            // 200 wide starts at x 1040. The oldest live notification sits at y 680, the next at
            // 650, and they move down as older ones run out.
            TextDraw(GetScreenWidth() - width - 40.0f, GetScreenHeight() - 40.0f - notificationOffset, true,
                     ImVec4(1.0f, 1.0f, 1.0f, alpha), "%s", overlay.Value.c_str());
            notificationOffset += 30.0f;
            // The fade counts draws, not seconds: a duration of 5.0 lasts about 100 draws,
            // whatever the frame rate.
            overlay.duration -= 0.05f;
        }
    }

    ImGui::End();
}

// Looks the variable up at every draw, so the line follows its current value and type, and a
// variable created later starts to show by itself. The result tells Draw whether a row was used.
bool GameOverlay::DrawTextEntry(const std::string& variableName, float y) {
    if (mConsoleVariables == nullptr) {
        return false;
    }
    const char* name = variableName.c_str();
    const auto variable = mConsoleVariables->Get(name);
    // A name without a variable has nothing to show.
    if (variable == nullptr) {
        return false;
    }
    const ImVec4 white(1.0f, 1.0f, 1.0f, 1.0f);
    switch (variable->Type) {
    case ConsoleVariableType::Integer:
        TextDraw(30.0f, y, true, white, "%s %d", name, mConsoleVariables->GetInteger(name, 0));
        break;
    case ConsoleVariableType::Float:
        TextDraw(30.0f, y, true, white, "%s %.2f", name, static_cast<double>(mConsoleVariables->GetFloat(name, 0.0f)));
        break;
    case ConsoleVariableType::String:
        TextDraw(30.0f, y, true, white, "%s %s", name, mConsoleVariables->GetString(name, ""));
        break;
    case ConsoleVariableType::Color: {
        const Color_RGBA8 color = mConsoleVariables->GetColor(name, Color_RGBA8{0, 0, 0, 0});
        TextDraw(30.0f, y, true, white, "%s (%u, %u, %u, %u)", name, static_cast<unsigned>(color.r),
                 static_cast<unsigned>(color.g), static_cast<unsigned>(color.b), static_cast<unsigned>(color.a));
        break;
    }
    case ConsoleVariableType::Color24: {
        const Color_RGB8 color = mConsoleVariables->GetColor24(name, Color_RGB8{0, 0, 0});
        TextDraw(30.0f, y, true, white, "%s (%u, %u, %u)", name, static_cast<unsigned>(color.r),
                 static_cast<unsigned>(color.g), static_cast<unsigned>(color.b));
        break;
    }
    // A type without a case above draws nothing and takes no row.
    default:
        return false;
    }
    return true;
}

// Draws into the current ImGui window at a position relative to it. The text is cut to 1023 bytes
// plus the terminator. Every style colour and font pushed here is popped again before returning,
// so callers keep their own.
void GameOverlay::TextDraw(float x, float y, bool shadow, ImVec4 color, const char* fmt, ...) {
    char text[kTextBufferSize];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);

    ImGui::PushStyleColor(ImGuiCol_Text, color);
    // No font under the name means the GUI library's default font.
    ImGui::PushFont(mFonts[mCurrentFont]);
    // The shadow is the same text in black, one pixel right and down. It is drawn first so that
    // the coloured text lies over it, and it takes the colour's alpha so that both fade together.
    if (shadow) {
        ImGui::SetCursorPos(ImVec2(x + 1.0f, y + 1.0f));
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.0f, 0.0f, 0.0f, color.w));
        ImGui::TextUnformatted(text);
        ImGui::PopStyleColor();
    }
    ImGui::SetCursorPos(ImVec2(x, y));
    ImGui::TextUnformatted(text);
    ImGui::PopFont();
    ImGui::PopStyleColor();
}

void GameOverlay::TextDrawNotification(float duration, bool shadow, const char* fmt, ...) {
    char message[kTextBufferSize];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(message, sizeof(message), fmt, args);
    va_end(args);

    // A running number keeps every key unique and, zero-padded, orders the entries by posting time.
    const std::string key = StringHelper::Sprintf("NotificationID:%020" PRIu64, mNextNotificationId++);
    // The duration is stored twice: one copy stays as the fade's divisor, the other is counted
    // down by Draw. A duration of zero or less is never drawn, and the cleanup at the next draw
    // removes it.
    mRegisteredOverlays[key] = Overlay{NOTIFICATION, message, duration, duration};
    mNeedsCleanup = true;
}

void GameOverlay::ClearNotifications() {
    // Live and spent notifications go at once; the lines for console variables stay.
    std::erase_if(mRegisteredOverlays, [](const auto& entry) { return entry.second.Type == NOTIFICATION; });
}

void GameOverlay::CleanupNotifications() {
    // The flag is set only by posting, so a spent notification stays in the map, skipped by Draw,
    // until the first draw after another one is posted.
    if (!mNeedsCleanup) {
        return;
    }
    std::erase_if(mRegisteredOverlays,
                  [](const auto& entry) { return entry.second.Type == NOTIFICATION && entry.second.duration <= 0.0f; });
    mNeedsCleanup = false;
}

float GameOverlay::GetScreenWidth() {
    return ImGui::GetMainViewport()->Size.x;
}

float GameOverlay::GetScreenHeight() {
    return ImGui::GetMainViewport()->Size.y;
}

// "Default", or a name without a font, falls back to the font ImGui has current at the time of the
// call.
ImFont* GameOverlay::CurrentOverlayFont() {
    if (mCurrentFont != "Default") {
        if (ImFont* font = mFonts[mCurrentFont]) {
            return font;
        }
    }
    return ImGui::GetFont();
}

float GameOverlay::GetStringWidth(const char* text) {
    if (text == nullptr) {
        return 0.0f;
    }
    ImFont* font = CurrentOverlayFont();
    // FLT_MAX sets no width limit and the negative wrap width turns wrapping off, so only line
    // breaks in the text start a new line.
    return RoundUpWidth(font->CalcTextSizeA(font->FontSize, FLT_MAX, -1.0f, text, nullptr, nullptr).x);
}

ImVec2 GameOverlay::CalculateTextSize(const char* text, const char* textEnd, bool shortenText, float wrapWidth) {
    ImFont* font = CurrentOverlayFont();
    if (shortenText) {
        // ImGui hides the part of a label from "##" on, so "Save##2" is measured as "Save".
        textEnd = ImGui::FindRenderedTextEnd(text, textEnd);
    }
    if (text == textEnd) {
        // Text with nothing to show still has the height of one line, so a layout keeps its row.
        return ImVec2(0.0f, font->FontSize);
    }
    ImVec2 size = font->CalcTextSizeA(font->FontSize, FLT_MAX, wrapWidth, text, textEnd, nullptr);
    size.x = RoundUpWidth(size.x);
    return size;
}

// The id is cached once the window has been found. Until then each call searches again, and 0
// tells the caller that there is no such window yet.
ImGuiID GameOverlay::GetID() {
    if (mOverlayWindowId != 0) {
        return mOverlayWindowId;
    }
    if (ImGui::GetCurrentContext() == nullptr) {
        return 0;
    }
    if (ImGuiWindow* window = ImGui::FindWindowByName(kOverlayWindowName)) {
        mOverlayWindowId = window->ID;
        return mOverlayWindowId;
    }
    return 0;
}

} // namespace Lumo
