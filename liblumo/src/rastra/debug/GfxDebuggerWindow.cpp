/*
 * Draws the debugger's state with ImGui and passes clicks back to it. The constructor gives the
 * debugger a resolver built on DescribeCommand, the call DrawDisasNode also uses to find
 * sub-lists, so a path clicked in the tree can be followed again by the debugger. DrawElement
 * offers either the request button or the running inspection, which DrawDisas lays out and
 * DrawDisasNode fills recursively. The interpreter and the GUI are held weakly and locked while
 * drawing; without the interpreter the texture and colour panels stay empty.
 */
#include "rastra/debug/GfxDebuggerWindow.h"

#include "rastra/RastraGui.h"
#include "rastra/RastraWindow.h"
#include "rastra/debug/DisasText.h"
#include "rastra/debug/DisplayListWalk.h"
#include "rastra/interpreter/DispatchState.h"
#include "rastra/interpreter/GfxExecStack.h"
#include "rastra/interpreter/Interpreter.h"

#include <SDL.h>
#include <fmt/format.h>
#include <imgui_internal.h>

namespace Vessa {

namespace {

const char* TypeName(Rastra::TextureType type) {
    static const char* const kNames[] = {"RGBA32", "RGBA16", "CI4", "CI8", "I4", "I8", "IA4", "IA8", "IA16"};
    const auto index = static_cast<uint32_t>(type);
    // The names start at enum value 1, so 1 gives RGBA32 and 9 gives IA16; 0 and anything above 9
    // fall to UNKNOWN.
    return (index >= 1 && index <= 9) ? kNames[index - 1] : "UNKNOWN";
}

void ColorField(const char* label, const Rastra::RGBA& color) {
    // Shown, not edited: the copy is thrown away.
    float values[3] = {color.r / 255.0f, color.g / 255.0f, color.b / 255.0f};
    ImGui::ColorEdit3(label, values, ImGuiColorEditFlags_NoInputs);
}

} // namespace

GfxDebuggerWindow::GfxDebuggerWindow(std::string consoleVariable, std::string name,
                                     std::shared_ptr<Rastra::RastraWindow> window,
                                     std::shared_ptr<Rastra::GfxDebugger> debugger,
                                     std::shared_ptr<Lumo::ResourceManager> resourceManager)
    : GfxDebuggerWindow(std::move(consoleVariable), std::move(name), ImVec2(-1.0f, -1.0f), std::move(window),
                        std::move(debugger), std::move(resourceManager)) {}

GfxDebuggerWindow::GfxDebuggerWindow(std::string consoleVariable, std::string name, ImVec2 originalSize,
                                     std::shared_ptr<Rastra::RastraWindow> window,
                                     std::shared_ptr<Rastra::GfxDebugger> debugger,
                                     std::shared_ptr<Lumo::ResourceManager> resourceManager)
    : Lumo::GuiWindow(std::move(consoleVariable), false, std::move(name), originalSize, 0),
      mGfxDebugger(std::move(debugger)), mResourceManager(std::move(resourceManager)) {
    if (window) {
        mInterpreter = window->GetInterpreterWeak();
        // If the window's GUI is of another type the cast yields null, and the previews then show
        // their text line only.
        mRastraGui = std::dynamic_pointer_cast<Rastra::RastraGui>(window->GetGui());
    }
    if (mGfxDebugger) {
        // The tree and the breakpoint's rebasing follow the same calls.
        std::weak_ptr<Rastra::Interpreter> interpreter = mInterpreter;
        // The resolver captures a weak pointer and not this window, so it neither keeps the
        // interpreter alive nor depends on the window's lifetime. mInterpreter has to be assigned
        // above before it is copied here.
        mGfxDebugger->SetSubListResolver([interpreter](const Rastra::RastraGfx* cmd) {
            const auto gfx = interpreter.lock();
            return Rastra::DescribeCommand(gfx.get(), cmd).subList;
        });
    }
}

GfxDebuggerWindow::~GfxDebuggerWindow() = default;

void GfxDebuggerWindow::OnInit(const nlohmann::json& initArgs) {
    Lumo::GuiWindow::OnInit(initArgs);
}

void GfxDebuggerWindow::UpdateElement() {}

void GfxDebuggerWindow::DrawElement() {
    if (!mGfxDebugger) {
        return;
    }
    if (mGfxDebugger->IsDebugging()) {
        if (ImGui::Button("Resume Game")) {
            // The disassembly is skipped in the frame of the click, because ResumeGame has just
            // cleared the list it would draw.
            mGfxDebugger->ResumeGame();
        } else {
            DrawDisas();
        }
    } else if (ImGui::Button("Debug")) {
        // This only raises a flag; the inspection begins when DebugDisplayList is called with a
        // list, which also lowers the flag.
        mGfxDebugger->RequestDebugging();
    }
}

void GfxDebuggerWindow::DrawTexturePreview(const char* label, const std::string& name,
                                           const Rastra::RawTexMetadata& metadata, bool changed) {
    if (label != nullptr) {
        ImGui::Text("%s: %dx%d; type=%s", label, metadata.width, metadata.height, TypeName(metadata.type));
    } else {
        ImGui::Text("%dx%d; type=%s", metadata.width, metadata.height, TypeName(metadata.type));
    }
    const auto gui = mRastraGui.lock();
    if (!gui) {
        return;
    }
    // The image is uploaded again only when the breakpoint has changed, not on each draw. The old
    // texture under this name is unloaded first so that the name can be reused.
    if (changed && metadata.resource) {
        gui->UnloadTexture(name);
        gui->LoadGuiTexture(name, *metadata.resource, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    }
    if (ImTextureID texture = gui->GetTextureByName(name)) {
        ImGui::Image(texture, ImVec2(100.0f, 100.0f), ImVec2(0.0f, 0.0f), ImVec2(1.0f, 1.0f));
    } else {
        // An empty box of the same size keeps the layout from jumping when there is no texture.
        ImGui::Dummy(ImVec2(100.0f, 100.0f));
    }
}

void GfxDebuggerWindow::DrawDisas() {
    const auto gfx = mInterpreter.lock();
    ImGui::Text("dlist: %p", static_cast<void*>(mGfxDebugger->GetDisplayList()));
    std::string breakPoint;
    for (const Rastra::RastraGfx* cmd : mGfxDebugger->GetBreakPoint()) {
        breakPoint += fmt::format("/{}", Rastra::PointerText(cmd));
    }
    ImGui::Text("BreakPoint: %s", breakPoint.c_str());
    // Paths are compared by pointer, so a rebase onto a list at another address counts as a change
    // too, and the previews are refreshed for it.
    const bool changed = mGfxDebugger->GetBreakPoint() != mLastBreakPoint;
    if (changed) {
        mLastBreakPoint = mGfxDebugger->GetBreakPoint();
    }

    // Each BeginChild here is matched by an EndChild whatever it returns, as ImGui requires for
    // child windows.
    ImGui::BeginChild("###State", ImVec2(0.0f, 200.0f), true);
    ImGui::BeginGroup();
    ImGui::Text("Disp Stack");
    ImGui::BeginChild("### Disp Stack", ImVec2(400.0f, 0.0f), true, ImGuiWindowFlags_HorizontalScrollbar);
    for (const auto& disp : Rastra::gDispatch.execStack.getDisp()) {
        // Printed unformatted, so a percent sign in a file name is not read as a format. A null
        // file name becomes an empty string.
        ImGui::TextUnformatted(fmt::format("{}:{}", disp.file != nullptr ? disp.file : "", disp.line).c_str());
    }
    ImGui::EndChild();
    ImGui::EndGroup();
    ImGui::SameLine();

    ImGui::BeginGroup();
    ImGui::Text("Tiles");
    ImGui::BeginChild("### Tile", ImVec2(400.0f, 0.0f), true);
    if (gfx) {
        ImGui::Text("Loaded Textures");
        for (int slot = 0; slot < 2; ++slot) {
            const std::string label = std::to_string(slot);
            // Each slot has its own texture name; with a shared one the second upload would
            // replace the first.
            DrawTexturePreview(label.c_str(), fmt::format("GfxDebuggerWindowLoadedTexture{}", slot),
                               gfx->mZdp->loaded_texture[slot].raw_tex_metadata, changed);
        }
        ImGui::Text("Texture To Load");
        DrawTexturePreview(nullptr, "GfxDebuggerWindowTextureToLoad", gfx->mZdp->texture_to_load.raw_tex_metadata,
                           changed);
    }
    ImGui::EndChild();
    ImGui::EndGroup();
    ImGui::SameLine();

    ImGui::BeginGroup();
    if (gfx) {
        ColorField("Env Color", gfx->mZdp->env_color);
        ColorField("Prim Color", gfx->mZdp->prim_color);
        ColorField("Fog Color", gfx->mZdp->fog_color);
        ColorField("Fill Color", gfx->mZdp->fill_color);
        ColorField("Grayscale Color", gfx->mZdp->grayscale_color);
    }
    ImGui::EndGroup();
    ImGui::EndChild();

    ImGui::BeginChild("##Disassembler", ImVec2(0.0f, 0.0f), true);
    Rastra::GfxPath path;
    // The path starts empty at the top-level list, and a parent position of 0 marks that there is
    // no parent row to scroll to.
    DrawDisasNode(mGfxDebugger->GetDisplayList(), path, 0.0f);
    ImGui::EndChild();
}

// On entry the path holds the commands that lead to this list. Each turn of the loop pushes its
// own command, so the path names exactly the row being drawn, and pops it before going on or
// leaving, so the caller gets its path back unchanged.
void GfxDebuggerWindow::DrawDisasNode(const Rastra::RastraGfx* list, Rastra::GfxPath& path, float parentPos) const {
    if (list == nullptr) {
        return;
    }
    const auto gfx = mInterpreter.lock();
    size_t index = 0;
    // A list is walked at most this far, nested lists at most as deep as the interpreter runs them.
    while (index < Rastra::kMaxWalkRecords && path.size() < Rastra::GfxExecStack::kMaxDepth) {
        const Rastra::RastraGfx* cmd = list + index;
        const Rastra::DisasNode node = Rastra::DescribeCommand(gfx.get(), cmd);
        path.push_back(cmd);
        const bool isBreak = mGfxDebugger->HasBreakPoint(path);
        // Taken before the row is submitted, so it is the row's own top edge; it becomes the
        // scroll target for the rows of its sub-list.
        const float y = ImGui::GetCursorPosY();
        ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow;
        if (node.subList == nullptr) {
            flags |= ImGuiTreeNodeFlags_Leaf;
        }
        if (isBreak) {
            flags |= ImGuiTreeNodeFlags_Selected;
        }
        // The command's address serves as the node's ImGui identity. The number shown is the
        // record index, so it jumps by more than one after a command that spans several records.
        const bool open = ImGui::TreeNodeEx(cmd, flags, "%p:%4d: %s", static_cast<const void*>(cmd),
                                            static_cast<int>(index), node.text.c_str());
        // This must directly follow the tree node, since the hover test refers to the last item
        // submitted. SetBreakPoint stores a copy of the path, so the later pop does not disturb
        // it.
        if (ImGui::IsItemHovered() && ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
            mGfxDebugger->SetBreakPoint(path);
        }
        bool scrollToParent = false;
        if (ImGui::BeginPopupContextItem()) {
            if (ImGui::Selectable("Copy text")) {
                SDL_SetClipboardText(node.text.c_str());
            }
            if (ImGui::Selectable("Copy address")) {
                SDL_SetClipboardText(fmt::format("0x{:x}", reinterpret_cast<uintptr_t>(cmd)).c_str());
            }
            // Offered only in nested lists, where the caller passed the position of the calling
            // row.
            if (parentPos > 0.0f && ImGui::Selectable("Scroll to parent")) {
                scrollToParent = true;
            }
            ImGui::EndPopup();
        }
        // Scrolling waits until the popup has ended, because SetScrollY acts on the current
        // window, which inside the popup would be the popup itself.
        if (scrollToParent) {
            ImGui::SetScrollY(parentPos);
        }
        // An open node has pushed onto ImGui's tree stack even when it is a leaf, so TreePop is
        // needed with or without a sub-list.
        if (open) {
            if (node.subList != nullptr) {
                DrawDisasNode(node.subList, path, y);
            }
            ImGui::TreePop();
        }
        path.pop_back();
        // The ending command is tested after it has been drawn, so it still appears as the last
        // row.
        if (node.ends) {
            break;
        }
        index += node.advance;
    }
}

} // namespace Vessa
