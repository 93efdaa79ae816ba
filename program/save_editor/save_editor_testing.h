#pragma once

// What the tests and benchmarks of the editor's hosts see of an open editor and do to it as a page would, without
// its private record.

#include "program/save_editor/save_editor.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Port::SaveEditorTesting {

// The section the editor shows: "overview", "tobik0", ...
std::string Section(SaveEditor& editor);

// A Tobik save the editor edits, in the order of its sections.
struct EditedTobik {
    std::string label;
    std::string path;
};
std::vector<EditedTobik> Tobiks(SaveEditor& editor);

// Changes the console save's edited dictionary in place and counts the change as a page does.
void EditConsoleSave(SaveEditor& editor, const std::function<void(nlohmann::json&)>& change);

// The question box: the label of its third button while one is open; closing it unanswered; answering with its
// third button.
std::optional<std::string> QuestionOtherLabel(SaveEditor& editor);
void DismissQuestion(SaveEditor& editor);
void AnswerQuestionOther(SaveEditor& editor);

} // namespace Port::SaveEditorTesting
