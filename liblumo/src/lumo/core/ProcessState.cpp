/*
 * Resets the mouse position, main game window, context error box and app directory through static
 * calls, needing no instance.
 */
#include "lumo/core/ProcessState.h"

#include "lumo/core/AppDirectory.h"
#include "lumo/core/Context.h"
#include "lumo/window/MouseStateManager.h"
#include "lumo/window/gui/Gui.h"

namespace Lumo {

void ResetProcessState() {
    MousePosition::Reset();
    MainGameWindow::Reset();
    Context::SetErrorBox(nullptr);
    AppDirectory::Reset();
}

} // namespace Lumo
