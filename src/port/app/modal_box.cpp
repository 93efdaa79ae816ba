/*
 * Shows the port's message boxes by passing a kind, texts and button labels to
 * Lumo::MessageBox::Show and reducing its answer to a single value.
 */
#include "port/app/modal_box.h"

#include "lumo/utils/MessageBox.h"

namespace Port {

namespace {

// Only stopped is looked at, so a box that could not be shown counts as Closed unless stopped is
// set.
BoxEnd EndOf(const Lumo::MessageBox::Answer& answer) {
    return answer.stopped ? BoxEnd::Interrupted : BoxEnd::Closed;
}

} // namespace

BoxEnd ShowModalErrorBox(const std::string& title, const std::string& text) {
    return EndOf(Lumo::MessageBox::Show({Lumo::MessageBox::Kind::Error, title, text, {}, {}}));
}

BoxEnd ShowModalInfoBox(const std::string& title, const std::string& text) {
    return EndOf(Lumo::MessageBox::Show({Lumo::MessageBox::Kind::Information, title, text, {}, {}}));
}

int ShowModalChoiceBox(const std::string& title, const std::string& text, const std::string& escapeButton,
                       const std::string& returnButton) {
    return Lumo::MessageBox::Show({Lumo::MessageBox::Kind::Choice, title, text, escapeButton, returnButton}).button;
}

} // namespace Port
