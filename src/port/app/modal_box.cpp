#include "port/app/modal_box.h"

#include "lumo/debug/CrashHandler.h"
#include "lumo/utils/MessageBox.h"

namespace Port {

namespace {

Lumo::MessageBox::Answer ShowIfAllowed(const Lumo::MessageBox::Box& box) {
    if (!Lumo::CrashHandler::MayShowMessageBox()) {
        return {};
    }
    return Lumo::MessageBox::Show(box);
}

BoxEnd EndOf(const Lumo::MessageBox::Answer& answer) {
    return answer.stopped ? BoxEnd::Interrupted : BoxEnd::Closed;
}

} // namespace

BoxEnd ShowModalErrorBox(const std::string& title, const std::string& text) {
    return EndOf(ShowIfAllowed({Lumo::MessageBox::Kind::Error, title, text, {}, {}}));
}

BoxEnd ShowModalInfoBox(const std::string& title, const std::string& text) {
    return EndOf(ShowIfAllowed({Lumo::MessageBox::Kind::Information, title, text, {}, {}}));
}

int ShowModalChoiceBox(const std::string& title, const std::string& text, const std::string& escapeButton,
                       const std::string& returnButton) {
    return ShowIfAllowed({Lumo::MessageBox::Kind::Choice, title, text, escapeButton, returnButton}).button;
}

} // namespace Port
