#pragma once

// The display-list debugger's window.

#include "lumo/window/gui/GuiWindow.h"
#include "rastra/debug/GfxDebugger.h"

#include <imgui.h>

#include <memory>
#include <string>

namespace Lumo {
class ResourceManager;
}

namespace Rastra {
class Interpreter;
class RastraGui;
class RastraWindow;
struct RawTexMetadata;
} // namespace Rastra

namespace Vessa {

// The "Gfx Debugger" window: "Debug" asks for an inspection of the next frame; during one it shows the breakpoint,
// the source-marker stack, previews of the loaded textures, the current colours and the frame's list as a tree in
// which a click moves the breakpoint. Main thread only.
class GfxDebuggerWindow : public Lumo::GuiWindow {
public:
    GfxDebuggerWindow(std::string consoleVariable, std::string name, std::shared_ptr<Rastra::RastraWindow> window,
                      std::shared_ptr<Rastra::GfxDebugger> debugger,
                      std::shared_ptr<Lumo::ResourceManager> resourceManager);
    GfxDebuggerWindow(std::string consoleVariable, std::string name, ImVec2 originalSize,
                      std::shared_ptr<Rastra::RastraWindow> window, std::shared_ptr<Rastra::GfxDebugger> debugger,
                      std::shared_ptr<Lumo::ResourceManager> resourceManager);
    ~GfxDebuggerWindow() override;

    void DrawElement() override;
    void UpdateElement() override;

    void DrawDisas();
    void DrawDisasNode(const Rastra::RastraGfx* list, Rastra::GfxPath& path, float parentPos) const;

protected:
    void OnInit(const nlohmann::json& initArgs) override;

private:
    void DrawTexturePreview(const char* label, const std::string& name, const Rastra::RawTexMetadata& metadata,
                            bool changed);

    Rastra::GfxPath mLastBreakPoint;
    std::weak_ptr<Rastra::Interpreter> mInterpreter;
    std::shared_ptr<Rastra::GfxDebugger> mGfxDebugger;
    // Weak: the GUI host owns this window.
    std::weak_ptr<Rastra::RastraGui> mRastraGui;
    std::shared_ptr<Lumo::ResourceManager> mResourceManager;
};

} // namespace Vessa
