/*
 * Draws frames with the GUI and skips the drawing when the result would match the picture already
 * kept. DrawGuiFrame lays the GUI out first, then either has the rendering API present its kept
 * copy or runs the list (or the GUI-only pass) and renders the GUI on top. A picture is shown
 * again only when the GUI record matches and the API can present its copy, so the two are kept in
 * step.
 */
#include "rastra/FrameTimeStats.h"
#include "rastra/RastraGui.h"
#include "rastra/RastraWindow.h"
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/interpreter/HandlerUtil.h"
#include "rastra/interpreter/Interpreter.h"

#include "lumo/window/MouseStateManager.h"

#include <imgui.h>

namespace Rastra {

// A null list gives false: only a list that opens with the exact end record counts as drawing
// nothing.
bool DrawsNothing(const RastraGfx* commands) {
    return commands != nullptr && Cmd::IsExactEndRecord(commands);
}

void RastraWindow::DrawGuiOnlyFrame() {
    if (GetMouseStateManager()) {
        GetMouseStateManager()->StartFrame();
    }
    const auto gui = GetRastraGui();
    if (gui && gui->IsInitialized()) {
        DrawGuiFrame(*gui, nullptr, nullptr);
        return;
    }
    // This path draws without consulting the record, so the kept picture is given up first.
    ForgetKeptPicture();
    StartFrame();
    RunGuiOnly();
    EndFrame();
}

void RastraWindow::DrawGuiFrame(RastraGui& gui, RastraGfx* commands,
                                const std::unordered_map<MtxS*, MtxF>* mtxReplacements) {
    FrameTimer timer;
    gui.StartDraw();
    timer.Mark(1);
    mInterpreter->StartFrame();
    // The GUI is laid out before the list runs: the picture it shows is the one its framebuffer holds now.
    mInterpreter->RefreshShownPicture(commands == nullptr);
    gui.BuildDrawData();
    GfxRenderingAPI* api = mInterpreter->GetCurrentRenderingAPI();
    const ImDrawData* data = ImGui::GetDrawData();
    const GfxDimensions& screen = mInterpreter->mView.mGfxCurrentWindowDimensions;
    const bool sameGui = data != nullptr && mGuiRecord.SameAsKept(*data, gui.TextureGeneration());
    // The warm-up builds programs a step at a time inside the list's run: while it has work, every frame runs.
    const bool same = sameGui && api != nullptr && !mInterpreter->mShading.WarmupPending() &&
                      api->PresentKeptScreen(screen.width, screen.height);
    if (same) {
        mGuiPicturesShownAgain++;
    } else {
        if (commands != nullptr) {
            // A caller that passes a list must pass replacements too, because the pointer is
            // dereferenced here.
            mInterpreter->Run(commands, *mtxReplacements);
        } else {
            mInterpreter->RunGuiOnly();
        }
        gui.RenderDrawData();
        // The copy is taken after the GUI is rendered, so it holds the complete picture. If it
        // fails, the record is forgotten so that it does not stand for a picture the API never
        // stored.
        if (api != nullptr && data != nullptr && api->KeepScreen()) {
            mGuiRecord.Keep();
        } else {
            mGuiRecord.Forget();
        }
    }
    timer.Mark(2);
    gui.FinishDraw();
    timer.Mark(3);
    mInterpreter->EndFrame();
    timer.Finish();
}

void RastraWindow::ForgetKeptPicture() {
    if (!mGuiRecord.HasKept()) {
        return;
    }
    mGuiRecord.Forget();
    if (GfxRenderingAPI* api = mInterpreter->GetCurrentRenderingAPI()) {
        api->DropKeptScreen();
    }
}

} // namespace Rastra
