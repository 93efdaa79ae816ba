/*
 * Draws the whole editor in a headless GUI and checks what the user sees and can reach through the
 * keyboard, the pad and the dialogs. Frame() names one item to press, the style's navItem callback
 * answers when the editor has drawn that item, and the text of the frame comes back. A press acts
 * within its own frame, so new state can be read at once, while new text is looked for in the next
 * frame. Keys stay down until they are released, and a second press needs a frame with the key up
 * before it.
 */
#include "fakes/ImGuiHeadless.h"
#include "program/save_editor/tests/EditorFixture.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_internal.h>

namespace {

using namespace EditorTesting;

// The editor drawn in a headless GUI frame by frame, with the keyboard and the pad's activation scripted.
class EditorFrame : public EditorFiles {
protected:
    void SetUp() override {
        EditorFiles::SetUp();
        // The pad activates one item per frame: the first enabled one drawn with the label asked for.
        mStyle.navItem = [this] {
            const bool disabled = (GImGui->LastItemData.InFlags & ImGuiItemFlags_Disabled) != 0;
            // GetID hashes the label together with the ID stack of the moment, so the comparison
            // holds only if the callback runs right after the item is drawn and in the same ID
            // scope. Disabled items are passed over, which lets a later item with the same label
            // answer.
            if (mActivate.empty() || disabled || ImGui::GetItemID() != ImGui::GetID(mActivate.c_str())) {
                return false;
            }
            // Cleared on the first match, so a second item with the same label is not pressed in
            // the same frame.
            mActivate.clear();
            return true;
        };
        mStyle.resetFocus = [this] { ++mResets; };
    }

    // One frame; the item labelled `activate` counts as pressed by the pad in it.
    std::string Frame(const std::string& activate = "") {
        mActivate = activate;
        std::string text;
        mGui.Frame([&] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(960, 556));
            ImGui::Begin("host", nullptr, ImGuiWindowFlags_NoDecoration);
            text = Fakes::CaptureText([&] { mEditor.Draw(mStyle, ImVec2(0, 0), ImVec2(960, 556)); });
            ImGui::End();
        });
        // A label that no item answered must not wait and press something in a later frame.
        mActivate.clear();
        return text;
    }

    // Writes the key state that ImGui reads at the start of the next frame, so nothing happens
    // until Frame() is called. The state lasts over frames. Ctrl is set on each call, so a release
    // with the default argument lets go of both.
    static void Key(int scancode, bool down, bool ctrl = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.KeysDown[scancode] = down;
        io.KeyCtrl = ctrl;
    }

    Fakes::ImGuiHeadless mGui{1280, 720};
    Port::SaveEditorStyle mStyle;
    std::string mActivate;
    int mResets = 0;
};

TEST_F(EditorFrame, CtrlSHeldDownSavesOnceAndNotUnderAQuestion) {
    OpenEditor();
    Frame();
    for (int frame = 0; frame < 40; ++frame) {
        // An edit in every frame: a save on a key repeat would write the later value.
        State().doc.cur["options"]["progress"] = frame + 1;
        State().doc.Changed();
        Key(SDL_SCANCODE_S, true, true);
        Frame();
    }
    Key(SDL_SCANCODE_S, false);
    Frame();
    // The file holds the value of the first frame, while the document has moved on to 40. A save
    // repeated by the held key would have written a later number.
    EXPECT_EQ(tarvel_save::PyInt(tarvel_save::SaveFile::Load(Console()).ToDict()["options"]["progress"]), 1);
    EXPECT_TRUE(mEditor.HasUnsavedChanges());

    // A new press saves again.
    Key(SDL_SCANCODE_S, true, true);
    Frame();
    Key(SDL_SCANCODE_S, false);
    EXPECT_EQ(tarvel_save::PyInt(tarvel_save::SaveFile::Load(Console()).ToDict()["options"]["progress"]), 40);
    EXPECT_FALSE(mEditor.HasUnsavedChanges());

    // Not while a question is open.
    Frame();
    State().doc.cur["options"]["progress"] = 41;
    State().doc.Changed();
    State().Ask("Go on?", "Yes", [] {});
    Key(SDL_SCANCODE_S, true, true);
    Frame();
    Key(SDL_SCANCODE_S, false);
    Frame();
    EXPECT_EQ(tarvel_save::PyInt(tarvel_save::SaveFile::Load(Console()).ToDict()["options"]["progress"]), 40);
    EXPECT_TRUE(mEditor.HasUnsavedChanges());
}

TEST_F(EditorFrame, EscapeClosesTheQuestionOnlyOnTheDesktop) {
    for (bool handheld : {false, true}) {
        OpenEditor();
        mStyle.handheld = handheld;
        State().view.section = "progress";
        State().doc.cur["options"]["progress"] = 1;
        State().doc.Changed();
        State().RequestClose();
        EXPECT_NE(Frame().find("Save the changes before closing?"), std::string::npos);
        Key(ImGui::GetKeyIndex(ImGuiKey_Escape), true);
        Frame();
        // Released and drawn once, so that the next round's Escape counts as a new press.
        Key(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
        Frame();
        EXPECT_EQ(State().dialogs.confirm.has_value(), handheld) << handheld;
        EXPECT_TRUE(mEditor.IsOpen());
        EXPECT_EQ(State().view.section, "progress");
        EXPECT_TRUE(mEditor.HasUnsavedChanges());
    }
    // With no dialog open, Escape on the desktop asks about the unsaved changes.
    mStyle.handheld = false;
    // The handheld round came last and left its question open, so it has to go before Escape can
    // ask anew.
    State().dialogs.confirm.reset();
    Key(ImGui::GetKeyIndex(ImGuiKey_Escape), true);
    Frame();
    Key(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    ASSERT_TRUE(State().dialogs.confirm);
    EXPECT_EQ(State().dialogs.confirm->text, "Save the changes before closing?");
}

TEST_F(EditorFrame, APickerWhoseFilterMatchesNothingSaysSo) {
    OpenEditor();
    Port::SaveEditor::Impl::Picker picker;
    picker.title = "Species";
    picker.items = {{1, "ALPHA"}, {2, "BRAVO"}, {3, "Brook"}};
    State().dialogs.picker = std::move(picker);
    std::strcpy(State().dialogs.picker->filter, "ZZ");
    std::string text = Frame();
    EXPECT_NE(text.find("Nothing matches."), std::string::npos);
    EXPECT_EQ(text.find("ALPHA"), std::string::npos);
    // Small letters find both BRAVO and Brook, and leave ALPHA out.
    std::strcpy(State().dialogs.picker->filter, "br");
    text = Frame();
    EXPECT_EQ(text.find("Nothing matches."), std::string::npos);
    EXPECT_EQ(text.find("ALPHA"), std::string::npos);
    EXPECT_NE(text.find("BRAVO"), std::string::npos);
    EXPECT_NE(text.find("Brook"), std::string::npos) << "the search ignores case";
    State().dialogs.picker->filter[0] = '\0';
    text = Frame();
    EXPECT_NE(text.find("ALPHA"), std::string::npos);
    EXPECT_NE(text.find("BRAVO"), std::string::npos);
}

TEST_F(EditorFrame, APickedItemReachesTheCallbackAfterThePickerCloses) {
    OpenEditor();
    int picked = -1;
    // Starts as true, so the check fails unless the callback has run and found the picker closed.
    bool pickerOpenInCallback = true;
    Port::SaveEditor::Impl::Picker picker;
    picker.items = {{1, "ALPHA"}, {2, "BRAVO"}};
    picker.onPick = [&](int id) {
        picked = id;
        pickerOpenInCallback = State().dialogs.picker.has_value();
    };
    State().dialogs.picker = std::move(picker);
    Frame("BRAVO");
    EXPECT_EQ(picked, 2);
    EXPECT_FALSE(pickerOpenInCallback);
    EXPECT_FALSE(State().dialogs.picker);
}

// The first question must be closed before its callback runs. Closed afterwards, it would take the
// second question with it, since both live in the same optional.
TEST_F(EditorFrame, AYesCallbackThatAsksLeavesTheNewQuestionOpen) {
    OpenEditor();
    bool second = false;
    State().Ask("First?", "Go on", [&] { State().Ask("Second?", "Yes", [&] { second = true; }); });
    EXPECT_NE(Frame("Go on").find("First?"), std::string::npos);
    ASSERT_TRUE(State().dialogs.confirm);
    EXPECT_EQ(State().dialogs.confirm->text, "Second?");
    EXPECT_NE(Frame().find("Second?"), std::string::npos);
    Frame("Yes");
    EXPECT_TRUE(second);
    EXPECT_FALSE(State().dialogs.confirm);
}

// Whatever a dialog's callback throws ends on the error line, and the frame goes on.
TEST_F(EditorFrame, ACallbackThatThrowsShowsItsText) {
    OpenEditor();
    Port::SaveEditor::Impl::Picker picker;
    picker.items = {{1, "ALPHA"}};
    picker.onPick = [](int) { throw tarvel_save::Error("the party needs at least one Vorplin"); };
    State().dialogs.picker = std::move(picker);
    EXPECT_NO_THROW(Frame("ALPHA"));
    EXPECT_EQ(State().notices.error, "the party needs at least one Vorplin");
    EXPECT_NE(Frame().find("the party needs at least one Vorplin"), std::string::npos);

    // at() on a number throws the JSON library's own type error, so the handler must catch more
    // than the model's errors. The message names the type, which the check looks for.
    State().Ask("Really?", "Do it", [] { (void)nlohmann::json(3).at("missing"); });
    EXPECT_NO_THROW(Frame("Do it"));
    EXPECT_NE(State().notices.error.find("type"), std::string::npos) << State().notices.error;
    Frame("OK");
    EXPECT_TRUE(State().notices.error.empty());
}

TEST_F(EditorFrame, TheHeaderTellsTheSaveState) {
    OpenEditor();
    uint64_t now = 1000;
    // The test moves the clock by hand: right after saving the header shows the notice, and 3000
    // later it is back to the plain status.
    State().now = [&now] { return now; };
    std::string text = Frame();
    EXPECT_NE(text.find("SAVE EDITOR"), std::string::npos);
    EXPECT_NE(text.find("game.sra"), std::string::npos);
    EXPECT_NE(text.find("All changes saved"), std::string::npos);
    State().doc.cur["options"]["progress"] = 2;
    State().doc.Changed();
    EXPECT_NE(Frame().find("Unsaved changes"), std::string::npos);
    Frame("Save");
    EXPECT_FALSE(mEditor.HasUnsavedChanges());
    EXPECT_NE(Frame().find("Saved game.sra (the previous version is kept as .bak)"), std::string::npos);
    now += 3000;
    EXPECT_NE(Frame().find("All changes saved"), std::string::npos);
}

// The file name and the status, both dim, read as two things: a divider stands between them, whatever the status.
TEST_F(EditorFrame, TheHeaderSetsTheFileNameApartFromTheStatus) {
    OpenEditor();
    EXPECT_NE(Frame().find("game.sra | All changes saved"), std::string::npos) << Frame();
    State().doc.cur["options"]["progress"] = 2;
    State().doc.Changed();
    EXPECT_NE(Frame().find("game.sra | Unsaved changes"), std::string::npos) << Frame();
}

TEST_F(EditorFrame, DiscardAsksAndThenReloads) {
    OpenEditor();
    State().doc.cur["options"]["progress"] = 2;
    State().doc.Changed();
    Frame("Discard");
    ASSERT_TRUE(State().dialogs.confirm);
    EXPECT_EQ(State().dialogs.confirm->text, "Throw away all changes since the last save?");
    // While the question is open the header's buttons do nothing.
    Frame("Save");
    EXPECT_TRUE(mEditor.HasUnsavedChanges());
    // The label is the same as before, but it now reaches the question's own button, because the
    // header's does not answer while the question is open.
    Frame("Discard");
    EXPECT_FALSE(State().dialogs.confirm);
    EXPECT_FALSE(mEditor.HasUnsavedChanges());
}

TEST_F(EditorFrame, TheSectionColumnSwitchesPages) {
    OpenEditor();
    const std::string text = Frame();
    EXPECT_NE(text.find("Progress & unlocks"), std::string::npos);
    // ImGui shows only the part before ## and takes the whole string for the ID, so the press
    // needs the full label.
    Frame("Options##options");
    EXPECT_EQ(State().view.section, "options");
    EXPECT_GT(mResets, 0);
    Frame("Close");
    EXPECT_FALSE(mEditor.IsOpen());
}

// A page that fails half-way through its drawing leaves the frame balanced: the error shows, and later frames draw.
TEST_F(EditorFrame, APageThatThrowsWhileDrawingShowsTheErrorAndDrawsOn) {
    OpenEditor();
    State().view.section = "progress";
    // A number in place of the object makes a lookup by key throw in the middle of the page, after
    // styles may have been pushed.
    State().doc.cur["options"] = 5;
    Frame();
    EXPECT_NO_THROW(Frame("Species084"));
    EXPECT_FALSE(State().notices.error.empty());
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_NE(Frame().find(State().notices.error), std::string::npos);
    }
    // What the page pushed before it threw has to be popped again, or the leftover colours and
    // style values would carry over into the frames that follow.
    EXPECT_EQ(ImGui::GetCurrentContext()->ColorStack.Size, 0);
    EXPECT_EQ(ImGui::GetCurrentContext()->StyleVarStack.Size, 0);
    Frame("OK");
    EXPECT_TRUE(State().notices.error.empty());
}

} // namespace
