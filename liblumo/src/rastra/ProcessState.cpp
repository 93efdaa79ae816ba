/*
 * Clears the renderer's process-wide state by calling the modules' own resets one after another,
 * starting with the instance handle through which the interpreter could still be reached.
 */
#include "rastra/ProcessState.h"

#include "rastra/FrameTimeStats.h"
#include "rastra/RastraGui.h"
#include "rastra/backends/GfxRenderingAPI.h"
#include "rastra/backends/gfx_opengl/GfxRenderingAPIOGL.h"
#include "rastra/backends/gfx_sdl/GfxWindowBackendSDL.h"
#include "rastra/backends/gfx_vulkan/VkCommon.h"
#include "rastra/interpreter/DispatchState.h"
#include "rastra/interpreter/FrameReplay.h"
#include "rastra/interpreter/Interp2D.h"
#include "rastra/interpreter/Interpreter.h"
#include "rastra/interpreter/PortServices.h"
#include "rastra/interpreter/RenderTargets.h"
#include "rastra/interpreter/RunFlags.h"
#include "rastra/interpreter/TextureDecode.h"
#include "rastra/interpreter/TextureDiagnostics.h"
#include "rastra/interpreter/TextureMemory.h"
#include "rastra/interpreter/WordRanges.h"

namespace Rastra {

void ResetProcessState() {
    // From the top down: nothing may reach the interpreter's modules while they are reset.
    InstanceHandle::Reset();
    PortServices::Reset();
    Dispatch::Reset();
    FrameReplay::Reset();
    Interp2D::Reset();
    Interpreter::ForgetTriangleSetup();
    RenderTargets::Reset();
    RunFlags::Reset();
    TextureDiagnostics::Reset();
    TextureDecode::Reset();
    TextureMemory::Reset();
    WordArrays::Reset();
    OpenGL::Reset();
    Vulkan::Reset();
    SdlWindow::Reset();
    ScreenPicture::Reset();
    FrameTiming::Reset();
    // This drops the sampler's name without a GL call, so it needs no current context. It clears
    // the tried flag too, which makes the next OpenGL window generate a sampler of its own instead
    // of binding a name from a context that is gone.
    GuiSampler::Reset();
}

} // namespace Rastra
