/*
 * Measures the processor time of GUI frames drawn without a screen. One benchmark draws many small
 * text windows through the whole Gui frame, the other a single console window with a long log.
 * Each draws one frame before the timed loop, so that first-frame work stays out of the result.
 */
#include "fakes/FakeWindow.h"
#include "fakes/GuiHostSetup.h"
#include "fakes/HeadlessGui.h"
#include "fakes/ImGuiHeadless.h"
#include "lumo/config/CVarKeys.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "lumo/debug/Console.h"
#include "lumo/window/gui/ConsoleWindow.h"
#include "lumo/window/gui/Gui.h"
#include "lumo/window/gui/GuiWindow.h"

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

namespace {

class TextWindow : public Lumo::GuiWindow {
public:
    TextWindow(const std::string& name) : Lumo::GuiWindow("gBench." + name, true, name) {}
    void DrawElement() override {
        // Ten lines in each of twenty windows come to 200 formatted texts a frame.
        for (int i = 0; i < 10; ++i) {
            ImGui::Text("%s line %d", GetName().c_str(), i);
        }
    }
    void UpdateElement() override {}
};

// One headless GUI frame (host window, game picture, overlay) with 20 visible windows of ten text lines each.
void BM_GuiFrameWithTwentyWindows(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    Fakes::GuiHostSetup<Fakes::HeadlessGui> setup;
    for (int i = 0; i < 20; ++i) {
        setup.Gui->AddGuiWindow(std::make_shared<TextWindow>("Window " + std::to_string(i)));
    }
    setup.Start();
    setup.Gui->Frame();
    for (auto _ : state) {
        setup.Gui->StartDraw();
        setup.Gui->EndDraw();
    }
}
BENCHMARK(BM_GuiFrameWithTwentyWindows)->Unit(benchmark::kMicrosecond);

// The console window drawing a channel of 10,000 lines, with and without a filter.
void BM_ConsoleDrawsTenThousandLines(benchmark::State& state) {
    spdlog::set_level(spdlog::level::warn);
    // Created before the windows that draw through ImGui, and as an earlier local destroyed after
    // their handles.
    Fakes::ImGuiHeadless imgui(1280.0f, 720.0f);
    auto cvars = std::make_shared<Lumo::ConsoleVariable>(std::make_shared<Lumo::Config>("None", nullptr));
    auto gui = std::make_shared<Lumo::Gui>();
    auto window = std::make_shared<Fakes::FakeWindow>(gui, nullptr);
    auto console = std::make_shared<Lumo::Console>();
    auto consoleWindow =
        std::make_shared<Lumo::ConsoleWindow>(cvars, window, console, Lumo::kCVarConsoleEnabled.Name, "Console",
                                              ImVec2(520, 600), ImGuiWindowFlags_NoFocusOnAppearing);
    consoleWindow->Init(nlohmann::json::object());
    consoleWindow->Show();
    for (int i = 0; i < 10000; ++i) {
        // Every seventh line is an error, 1429 of the 10,000, so the channel mixes two levels.
        consoleWindow->Append("Console", i % 7 == 0 ? spdlog::level::err : spdlog::level::info,
                              "[Vessa] message number %d with some text", i);
    }
    if (state.range(0) != 0) {
        // Of the numbers 0 to 9999, 280 contain "99", so a plain text match keeps under three
        // percent of the lines.
        consoleWindow->SetFilter("99");
    }
    // Update and Draw run inside the callback because ImGui calls are valid only while a frame is
    // open.
    const auto frame = [&] {
        imgui.Frame([&] {
            consoleWindow->Update();
            consoleWindow->Draw();
        });
    };
    frame();
    for (auto _ : state) {
        frame();
    }
}
// Argument 0 draws without a filter, 1 with it; the difference between the two shows what
// filtering costs or saves.
BENCHMARK(BM_ConsoleDrawsTenThousandLines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
