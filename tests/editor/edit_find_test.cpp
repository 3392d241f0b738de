// Find and replace on a real editor page through the toolkit's real
// find/replace dialog: its fields and buttons are set and pressed as a user
// would, and its events reach the editor.
#include <functional>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/radiobox.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "tests/editor/simulated_input.h"
#include "tests/support/screenshot.h"
#include "tests/support/work_frame.h"
#include "tests/support/wx_print.h"

namespace {

void Descendants(wxWindow* window, std::vector<wxWindow*>& found)
{
    for (wxWindow* child : window->GetChildren()) {
        found.push_back(child);
        Descendants(child, found);
    }
}

// The first control of class T in the dialog whose label, without its
// mnemonic, is label ("" for any).
template <class T>
T* Control(wxWindow* dialog, const wxString& label = wxString(), int skip = 0)
{
    std::vector<wxWindow*> windows;
    Descendants(dialog, windows);
    for (wxWindow* window : windows) {
        if (!window->IsKindOf(wxCLASSINFO(T)) ||
            (!label.empty() && wxControl::RemoveMnemonics(window->GetLabel()) != label))
            continue;
        if (skip-- == 0)
            return static_cast<T*>(window);
    }
    ADD_FAILURE() << "no control labelled \"" << label << "\"";
    return nullptr;
}

// A message box whose text and caption are checked before it is answered.
class ExpectMessage : public wxExpectModalBase<wxMessageDialog, ExpectMessage> {
public:
    ExpectMessage(const wxString& message, const wxString& caption)
        : message(message), caption(caption)
    {
    }

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetMessage(), message);
        EXPECT_EQ(dialog->GetTitle(), caption);
        return wxID_OK;
    }

private:
    wxString message;
    wxString caption;
};

class EditFindTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new WorkFrame("find test", wxSize(900, 600));
        frame->autoComp = false;
        frame->editNotebook->AddEditPage(nullptr, "find");
        editor = frame->editNotebook->GetPageEditors().front();
        editor->GetParent()->Raise();
        editor->SetFocus();
        EXPECT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == editor; }));
    }
    void TearDown() override
    {
        frame->Destroy();
        RunPendingEvents(10);
    }

    // Presses Ctrl+F or Ctrl+H in the editor and waits for the dialog.
    wxFindReplaceDialog* OpenDialog(int key)
    {
        EXPECT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == editor; }));
        wxFindReplaceDialog* before = editor->GetFindDialog();
        PressKey(key, [&] {
            return editor->GetFindDialog() && editor->GetFindDialog() != before &&
                   editor->GetFindDialog()->IsShown();
        }, wxMOD_CONTROL);
        return editor->GetFindDialog();
    }

    // Fills the dialog's fields as the user would type and tick them (the
    // replacement field only in the replace dialog).
    static void Fill(wxFindReplaceDialog* dialog, const wxString& what, int flags,
                     const wxString& replacement = wxString())
    {
        Control<wxTextCtrl>(dialog)->SetValue(what);
        if (!replacement.empty())
            Control<wxTextCtrl>(dialog, wxString(), 1)->SetValue(replacement);
        Control<wxCheckBox>(dialog, "Whole word")->SetValue((flags & wxFR_WHOLEWORD) != 0);
        Control<wxCheckBox>(dialog, "Match case")->SetValue((flags & wxFR_MATCHCASE) != 0);
        if (auto* direction = Control<wxRadioBox>(dialog))
            direction->SetSelection((flags & wxFR_DOWN) ? 1 : 0);
    }

    // Clicks a button of the dialog: its command reaches the dialog's handler.
    static void Press(wxFindReplaceDialog* dialog, wxWindowID id)
    {
        auto* button = wxDynamicCast(dialog->FindWindow(id), wxButton);
        ASSERT_NE(button, nullptr) << id;
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->HandleWindowEvent(click);
        RunPendingEvents(20);
    }

    wxString Selected() const { return editor->GetSelectedText(); }

    WorkFrame* frame = nullptr;
    Edit* editor = nullptr;
};

TEST_F(EditFindTest, FindAndF3WalkThroughTheMatchesWithTheDialogsOptions)
{
    const wxString text = wxString::FromUTF8(
        "Select s1 from t; -- ünï select\nselect selected, SELECT from t2;\nselect");
    // Where each press of Find, then F3, F3 ... leaves the selection: the start
    // position of each match in characters, from the caret at the start.
    struct Case {
        const char* what;
        int flags;
        std::vector<int> starts;
    };
    const Case cases[] = {
        {"any case, in words too", wxFR_DOWN, {0, 25, 32, 39, 49, 65, 0}},
        {"match case", wxFR_DOWN | wxFR_MATCHCASE, {25, 32, 39, 65, 25}},
        {"whole word", wxFR_DOWN | wxFR_WHOLEWORD, {0, 25, 32, 49, 65, 0}},
        {"both, upwards", wxFR_MATCHCASE | wxFR_WHOLEWORD, {65, 32, 25, 65}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->SetText(text);
        editor->GotoPos(0);
        wxFindReplaceDialog* dialog = OpenDialog('F');
        ASSERT_NE(dialog, nullptr);
        Fill(dialog, "select", c.flags);
        Press(dialog, wxID_FIND);
        if (c.flags == wxFR_DOWN)
            SaveScreenshot("editor_find_dialog");
        std::vector<int> starts;
        for (size_t i = 0; i < c.starts.size(); ++i) {
            if (i > 0) {
                editor->SetFocus();
                const int before = editor->GetSelectionStart();
                PressKey(WXK_F3, [&] { return editor->GetSelectionStart() != before; });
            }
            ASSERT_TRUE(Selected().IsSameAs("select", false)) << Selected();
            starts.push_back(editor->CountCharacters(0, editor->GetSelectionStart()));
        }
        EXPECT_EQ(starts, c.starts);
        // Closing the dialog gives the editor the focus again.
        Press(dialog, wxID_CANCEL);
        EXPECT_EQ(editor->GetFindDialog(), nullptr);
    }
}

TEST_F(EditFindTest, TheDialogStartsWithTheSelectionAndSaysWhenNothingMatches)
{
    editor->SetText("select name from customers;");
    editor->SetSelection(12, 16);
    wxFindReplaceDialog* dialog = OpenDialog('F');
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Control<wxTextCtrl>(dialog)->GetValue(), "from");

    Fill(dialog, "orders", wxFR_DOWN);
    wxTEST_DIALOG(Press(dialog, wxID_FIND), ExpectMessage("Cannot find \"orders\".", "Find"));
    EXPECT_EQ(Selected(), "from");
}

TEST_F(EditFindTest, ReplaceAndReplaceAll)
{
    editor->SetText("select a from t;\nselect A, b from t where a = 'a';\n");
    editor->GotoPos(0);
    wxFindReplaceDialog* dialog = OpenDialog('H');
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->GetTitle().Find("Replace"), wxNOT_FOUND) << dialog->GetTitle();

    // Nothing selected yet: the first press finds, the second replaces and
    // moves on to the next match.
    Fill(dialog, "a", wxFR_DOWN | wxFR_WHOLEWORD, "id");
    Press(dialog, wxID_REPLACE);
    EXPECT_EQ(editor->GetText(), "select a from t;\nselect A, b from t where a = 'a';\n");
    EXPECT_EQ(editor->GetSelectionStart(), 7);
    Press(dialog, wxID_REPLACE);
    EXPECT_EQ(editor->GetText(), "select id from t;\nselect A, b from t where a = 'a';\n");
    EXPECT_EQ(editor->GetSelectionStart(), 25);
    EXPECT_EQ(Selected(), "A");

    Fill(dialog, "a", wxFR_DOWN | wxFR_WHOLEWORD | wxFR_MATCHCASE, "id");
    Press(dialog, wxID_REPLACE_ALL);
    EXPECT_EQ(editor->GetText(), "select id from t;\nselect A, b from t where id = 'id';\n");
    // One undo takes the whole Replace All back.
    editor->Undo();
    EXPECT_EQ(editor->GetText(), "select id from t;\nselect A, b from t where a = 'a';\n");
}

}  // namespace
