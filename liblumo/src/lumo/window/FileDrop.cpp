/*
 * Stores a dropped path, then offers it to plain function pointers in registration order until one
 * returns true. The path and the flag outlast the handling, whether or not a handler took the
 * file, until ClearDroppedFile resets them.
 */
#include "lumo/window/FileDrop.h"

#include "lumo/window/Window.h"
#include "lumo/window/gui/GameOverlay.h"
#include "lumo/window/gui/Gui.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <cxxabi.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace Lumo {

FileDrop::FileDrop(std::shared_ptr<Window> window) : Component("FileDrop", nullptr), mWindow(std::move(window)) {}

FileDrop::~FileDrop() = default;

void FileDrop::SetDroppedFile(const char* path) {
    if (mPath != nullptr) {
        SPDLOG_WARN("Overwriting dropped file: {} with {}", *mPath, path != nullptr ? path : "");
    }
    // A null path is stored as an empty string, so handlers get a non-null pointer from this call.
    mPath = std::make_unique<std::string>(path != nullptr ? path : "");
    mFileDropped = true;
    CallHandlers();
}

void FileDrop::CallHandlers() {
    // Points into mPath and is used again after a refusal, so a handler that clears or replaces
    // the drop must return true. The same holds for one that changes the handler list, since that
    // would invalidate the loop's iterators.
    const char* path = GetDroppedFile();
    for (const FileDroppedFunc handler : mRegisteredFuncs) {
        if (handler(path)) {
            return;
        }
    }
    SPDLOG_WARN("Dropped file {} not handled by any registered.", path != nullptr ? path : "");
    // GetWindow can throw here, which happens only for a drop nobody took; the path and flag stay
    // set.
    const auto gui = GetWindow()->GetGui();
    const auto overlay = gui != nullptr ? gui->GetGameOverlay() : nullptr;
    if (overlay != nullptr) {
        overlay->TextDrawNotification(30.0f, true, "Unsupported file dropped, ignoring");
    }
}

void FileDrop::ClearDroppedFile() {
    mPath.reset();
    mFileDropped = false;
}

bool FileDrop::FileDropped() {
    return mFileDropped;
}

const char* FileDrop::GetDroppedFile() {
    return mPath != nullptr ? mPath->c_str() : nullptr;
}

bool FileDrop::RegisterDropHandler(FileDroppedFunc handler) {
    if (std::find(mRegisteredFuncs.begin(), mRegisteredFuncs.end(), handler) != mRegisteredFuncs.end()) {
        SPDLOG_WARN("Trying to register {}. Already registered.", HandlerName(handler));
        return false;
    }
    mRegisteredFuncs.push_back(handler);
    return true;
}

bool FileDrop::UnregisterDropHandler(FileDroppedFunc handler) {
    const auto found = std::find(mRegisteredFuncs.begin(), mRegisteredFuncs.end(), handler);
    if (found == mRegisteredFuncs.end()) {
        return false;
    }
    // Erasing in place keeps the order of the remaining handlers, and with it their precedence.
    mRegisteredFuncs.erase(found);
    return true;
}

std::shared_ptr<Window> FileDrop::GetWindow() {
    return RequireDependency(mWindow, "Window");
}

std::string FileDrop::HandlerName(FileDroppedFunc handler) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(handler), &info) != 0 && info.dli_sname != nullptr) {
        int status = 0;
        char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
        // Names that are not mangled C++ fail to demangle and are used raw. The text is copied
        // before the buffer, which __cxa_demangle allocates with malloc, is freed; freeing null is
        // harmless.
        std::string name = (status == 0 && demangled != nullptr) ? demangled : info.dli_sname;
        std::free(demangled);
        return name;
    }
    // Not in any symbol table (a static function of a stripped build): the address is all there is.
    return fmt::format("{}", reinterpret_cast<void*>(handler));
}

} // namespace Lumo
