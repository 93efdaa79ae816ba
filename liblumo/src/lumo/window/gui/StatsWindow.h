#pragma once

// A small window of platform and frame-time figures, for checking performance at a glance.

#include "lumo/window/gui/GuiWindow.h"

namespace Lumo {

// The framework's small statistics window: platform and frame time.
class StatsWindow : public GuiWindow {
public:
    using GuiWindow::GuiWindow;
    ~StatsWindow() override;

    void DrawElement() override;
    void UpdateElement() override;

protected:
    void OnInit(const nlohmann::json& initArgs) override;
};

} // namespace Lumo
