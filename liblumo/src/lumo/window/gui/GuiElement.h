#pragma once

// The base of everything the GUI host draws, and of an application's menu bar.

#include "lumo/core/Component.h"

#include <nlohmann/json.hpp>

#include <string>

namespace Lumo {

// Base of everything the GUI host draws: a named component with a visibility flag, a hook to update (run every
// frame, visible or not) and a hook to draw.
class GuiElement : public Component {
public:
    GuiElement(std::string name, bool isVisible);
    explicit GuiElement(std::string name);
    ~GuiElement() override;

    virtual void Draw() = 0;
    virtual void DrawElement() = 0;
    virtual void UpdateElement() = 0;
    virtual void SetVisibility(bool visible);

    void Update();
    void Show();
    void Hide();
    void ToggleVisibility();
    bool IsVisible() const { return mIsVisible; }

protected:
    void OnInit(const nlohmann::json& initArgs) override;

    bool mIsVisible;
};

// An application's menu bar; the framework supplies none.
class GuiMenuBar : public GuiElement {
public:
    using GuiElement::GuiElement;
};

} // namespace Lumo
