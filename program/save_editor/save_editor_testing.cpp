/*
 * Works on an open editor's live record through State() for a test host: it reads the shown
 * section and the Tobik records, edits the console save and drives the question box. An edit
 * changes doc.cur and then calls doc.Changed(), the same pair of steps the pages take.
 */
#include "program/save_editor/save_editor_testing.h"

#include "program/save_editor/save_editor_impl.h"

#include <utility>

namespace Port::SaveEditorTesting {

std::string Section(SaveEditor& editor) {
    return editor.State().view.section;
}

std::vector<EditedTobik> Tobiks(SaveEditor& editor) {
    std::vector<EditedTobik> tobiks;
    for (const SaveEditor::Impl::Document::Tobik& tobik : editor.State().doc.tobiks) {
        tobiks.push_back({tobik.label, tobik.path});
    }
    return tobiks;
}

void EditConsoleSave(SaveEditor& editor, const std::function<void(nlohmann::json&)>& change) {
    SaveEditor::Impl::Document& doc = editor.State().doc;
    change(doc.cur);
    doc.Changed();
}

std::optional<std::string> QuestionOtherLabel(SaveEditor& editor) {
    const auto& confirm = editor.State().dialogs.confirm;
    if (!confirm) {
        return std::nullopt;
    }
    return confirm->otherLabel;
}

void DismissQuestion(SaveEditor& editor) {
    editor.State().dialogs.confirm.reset();
}

void AnswerQuestionOther(SaveEditor& editor) {
    auto& confirm = editor.State().dialogs.confirm;
    if (!confirm) {
        return;
    }
    // The answer may open another question: the box closes before it runs.
    auto other = std::move(confirm->other);
    confirm.reset();
    // A question can come without a third action; answering it here then just closes it.
    if (other) {
        other();
    }
}

} // namespace Port::SaveEditorTesting
