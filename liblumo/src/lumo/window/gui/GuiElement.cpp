/*
 * Routes Show, Hide and ToggleVisibility through the virtual SetVisibility, so that an override
 * sees those changes too, whereas the constructor sets the flag directly; Update just forwards to
 * the subclass's UpdateElement.
 */
#include "lumo/window/gui/GuiElement.h"

namespace Lumo {

GuiElement::GuiElement(std::string name, bool isVisible) : Component(std::move(name), nullptr), mIsVisible(isVisible) {}

GuiElement::GuiElement(std::string name) : GuiElement(std::move(name), false) {}

GuiElement::~GuiElement() = default;

void GuiElement::OnInit(const nlohmann::json& initArgs) {}

void GuiElement::SetVisibility(bool visible) {
    mIsVisible = visible;
}

void GuiElement::Update() {
    UpdateElement();
}

void GuiElement::Show() {
    SetVisibility(true);
}

void GuiElement::Hide() {
    SetVisibility(false);
}

void GuiElement::ToggleVisibility() {
    SetVisibility(!mIsVisible);
}

} // namespace Lumo
