/*
 * Filters SDL events for file drops, passes the path on and releases it.
 */
#include "lumo/window/FileDropEvent.h"

#include "lumo/window/FileDrop.h"

#include <SDL_stdinc.h>
#include <spdlog/spdlog.h>

#include <exception>

namespace Lumo {

bool DeliverFileDropEvent(const SDL_Event& event, const std::shared_ptr<FileDrop>& fileDrop) {
    if (event.type != SDL_DROPFILE) {
        return false;
    }
    char* path = event.drop.file;
    if (path == nullptr) {
        // Still reported as a file drop, though there is no path to deliver or free.
        return true;
    }
    if (fileDrop == nullptr) {
        SPDLOG_INFO("Dropped file {} ignored: nothing takes dropped files", path);
    } else {
        // Called from the event loop: a failing handler must not end the run.
        try {
            fileDrop->SetDroppedFile(path);
        } catch (const std::exception& e) {
            SPDLOG_ERROR("Dropped file {} could not be handled: {}", path, e.what());
        }
    }
    // Runs after the catch, so a std::exception from a handler does not leak the path; the
    // component keeps its own copy.
    SDL_free(path);
    return true;
}

} // namespace Lumo
