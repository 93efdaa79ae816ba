/*
 * Calls each owner's own reset in turn; the nullptr given to SetErrorBox becomes an empty
 * function, which selects the message box again.
 */
#include "lumo/composition/ProcessState.h"

#include "lumo/composition/DefaultComposition.h"
#include "lumo/core/AppDirectory.h"
#include "lumo/window/MouseStateManager.h"
#include "lumo/window/gui/FontAtlasCache.h"
#include "lumo/window/gui/Gui.h"

namespace Lumo {

void ResetProcessState() {
    MousePosition::Reset();
    MainGameWindow::Reset();
    DefaultComposition::SetErrorBox(nullptr);
    AppDirectory::Reset();
    FontAtlasCache::Reset();
}

} // namespace Lumo
