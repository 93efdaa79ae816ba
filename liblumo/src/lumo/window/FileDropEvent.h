#pragma once

// The one place where SDL's file-drop events enter the framework, so that a drop can never end the program.

#include <SDL_events.h>

#include <memory>

namespace Lumo {

class FileDrop;

// For the SDL window backend: hands the path of a file-drop event to the file-drop component and frees SDL's copy
// of it. With no component (the program composes none), or when the component fails, the drop is logged and
// ignored so the program keeps running. Returns whether the event was a file drop.
bool DeliverFileDropEvent(const SDL_Event& event, const std::shared_ptr<FileDrop>& fileDrop);

} // namespace Lumo
