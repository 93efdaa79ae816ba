#pragma once

// The file-drop component: files the user drops onto the window go to whichever part of the program takes them.

#include "lumo/core/Component.h"

#include <memory>
#include <string>
#include <vector>

namespace Lumo {

class Window;

// A handler for a dropped file: true when it took the file.
using FileDroppedFunc = bool (*)(const char* path);

// Receives the path of a file dropped onto the window, keeps it and offers it to the registered handlers; when none
// takes it the user sees a notification in the game overlay. Main thread only.
class FileDrop : public Component {
public:
    explicit FileDrop(std::shared_ptr<Window> window);
    ~FileDrop() override;

    // Dropping
    void SetDroppedFile(const char* path);
    void CallHandlers();
    void ClearDroppedFile();
    bool FileDropped();
    // The stored path, null when none; owned by this component.
    const char* GetDroppedFile();

    // Handlers, in registration order
    bool RegisterDropHandler(FileDroppedFunc handler);
    bool UnregisterDropHandler(FileDroppedFunc handler);

    // Throws std::runtime_error when the window is missing or not initialised.
    std::shared_ptr<Window> GetWindow();

private:
    static std::string HandlerName(FileDroppedFunc handler);

    std::vector<FileDroppedFunc> mRegisteredFuncs;
    std::unique_ptr<std::string> mPath;
    bool mFileDropped = false;
    std::shared_ptr<Window> mWindow;
};

} // namespace Lumo
