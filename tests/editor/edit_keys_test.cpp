// The run keys, completion, auto-indent and fold clicks of a real editor page,
// driven by simulated input under the test display, running on the test server.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "db/connect_server.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/result_notebook.h"
#include "tests/support/work_frame.h"
#include "tests/editor/simulated_input.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_server.h"
#include "tests/support/wx_print.h"

namespace {

// A page closes its connection when it goes; a handle given to a page is
// not closed again here.
struct HandleCloser {
    void operator()(MYSQL*) const {}
};
using HandlePtr = std::unique_ptr<MYSQL, HandleCloser>;

class EditKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        handle.reset(ConnectTestHandle(TestServerParams().db));
        ASSERT_NE(handle, nullptr);
        frame = new WorkFrame("editor test", wxSize(900, 700));
        frame->editNotebook->AddEditPage(handle.get(), "test");
        editor = frame->editNotebook->GetPageEditors().front();
        Focus(editor);
    }
    void TearDown() override
    {
        frame->Destroy();
        RunPendingEvents(10);
    }

    static void Focus(Edit* target)
    {
        target->GetParent()->Raise();
        target->SetFocus();
        EXPECT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == target; }));
    }
    // Presses a run key and waits for the run to reach the query log.
    void Run(int key)
    {
        const wxString before = frame->queryLog->GetText();
        PressKey(key, [&] { return frame->queryLog->GetText() != before; });
    }
    std::string Var(const char* name)
    {
        return QueryValue(handle.get(), std::string("select @") + name);
    }

    HandlePtr handle;
    WorkFrame* frame = nullptr;
    Edit* editor = nullptr;
};

TEST_F(EditKeysTest, F5RunsTheSelectionOrElseTheWholeText)
{
    editor->SetText("set @f5_first := 'one';\nset @f5_second := 'two';\n");
    editor->SetSelection(0, editor->GetLineEndPosition(0));
    Run(WXK_F5);
    EXPECT_EQ(Var("f5_first"), "one");
    EXPECT_EQ(Var("f5_second"), "<NULL>");
    EXPECT_EQ(frame->queryLog->GetText(), "set @f5_first := 'one';\n");

    editor->SetEmptySelection(0);
    Run(WXK_F5);
    EXPECT_EQ(Var("f5_second"), "two");
    EXPECT_EQ(frame->queryLog->GetText(),
              "set @f5_first := 'one';\nset @f5_first := 'one';\nset @f5_second := 'two';\n");
    EXPECT_EQ(frame->statusBar->GetStatusText(3), wxString(TestServerParams().db));
    // The key itself reached the control: nothing was typed, the text is as it was.
    EXPECT_EQ(editor->GetText(), "set @f5_first := 'one';\nset @f5_second := 'two';\n");
}

TEST_F(EditKeysTest, F6AndF7RunTheCaretLine)
{
    editor->SetText("set @line0 := 'zero';\nselect 'seventh heaven' as f7col;\nset @line2 := 'two';");
    editor->GotoLine(2);
    Run(WXK_F6);
    EXPECT_EQ(Var("line2"), "two");
    EXPECT_EQ(Var("line0"), "<NULL>");
    EXPECT_EQ(frame->queryLog->GetText(), "set @line2 := 'two';\n");

    editor->GotoLine(1);
    Run(WXK_F7);
    EXPECT_NE(frame->resultNotebook->GetTextCtrl()->GetText().Find("seventh heaven"), wxNOT_FOUND)
        << frame->resultNotebook->GetTextCtrl()->GetText();
    EXPECT_EQ(Var("line0"), "<NULL>");
}

TEST_F(EditKeysTest, RunKeyWithoutAConnectionDoesNothing)
{
    frame->editNotebook->AddEditPage(nullptr, "no connection");
    frame->editNotebook->SetSelection(1);
    Edit* unbound = frame->editNotebook->GetPageEditors().back();
    Focus(unbound);
    unbound->SetText("set @unbound := 1;");
    for (int key : {WXK_F5, WXK_F6, WXK_F7})
        PressKey(key);
    EXPECT_EQ(frame->queryLog->GetText(), "");
    EXPECT_EQ(Var("unbound"), "<NULL>");

    // With every page gone, the result notebook's Text page still has run keys.
    frame->editNotebook->DeleteEditPage(1);
    frame->editNotebook->DeleteEditPage(0);
    Edit* textPage = frame->resultNotebook->GetTextCtrl();
    frame->resultNotebook->ShowPage(ResultPageName::Text);
    Focus(textPage);
    textPage->SetText("set @from_text_page := 1;");
    PressKey(WXK_F5);
    // Deleting the pages closed their connections: nothing ran anywhere.
    EXPECT_EQ(frame->queryLog->GetText(), "");
}

TEST_F(EditKeysTest, LettersOpenKeywordCompletionOnlyWithAutoComp)
{
    struct Case {
        bool autoComp;
        int key;
        bool opens;
        const char* chosen;  // the list entry the typed key leads to
    };
    // With nothing matching ("z") the list stays open, empty-handed.
    const Case cases[] = {
        {true, 's', true, "s"}, {true, 'z', true, ""}, {true, '1', false, ""},
        {true, '(', false, ""}, {false, 's', false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::Format("autoComp %d key %c", c.autoComp, c.key).utf8_string());
        editor->ClearAll();
        frame->autoComp = c.autoComp;
        // The keys go where the display's focus is: back in the editor after
        // the list of the case before (and on a loaded machine, after its
        // closing has been seen).
        editor->SetFocus();
        EXPECT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == editor; }));
        PressKey(c.key, [&] { return editor->GetTextLength() == 1; });
        EXPECT_EQ(editor->AutoCompActive(), c.opens);
        EXPECT_EQ(editor->GetText(), wxString(wxUniChar(c.key)));
        if (editor->AutoCompActive()) {
            EXPECT_EQ(editor->AutoCompGetCurrentText().Left(1), c.chosen);
            if (c.key == 's')
                SaveScreenshot("editor_completion");
            PressKey(' ', [&] { return editor->GetTextLength() == 2; });
            EXPECT_FALSE(editor->AutoCompActive());
        }
        editor->AutoCompCancel();
    }
}

TEST_F(EditKeysTest, CtrlOrAltWithALetterDoesNotOpenCompletion)
{
    frame->autoComp = true;
    struct Case {
        int key;
        int modifiers;
        bool opens;
    };
    const Case cases[] = {
        {'S', wxMOD_CONTROL, false},
        {'S', wxMOD_ALT, false},
        {'S', wxMOD_CONTROL | wxMOD_SHIFT, false},
        {'S', wxMOD_SHIFT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wxString::Format("modifiers %d", c.modifiers).utf8_string());
        editor->ClearAll();
        PressKey(c.key, nullptr, c.modifiers);
        // A digit opens nothing; once it is in, the key before has been handled.
        PressKey('1', [&] { return editor->GetText().EndsWith("1"); });
        EXPECT_EQ(editor->AutoCompActive(), c.opens) << editor->GetText();
        EXPECT_EQ(editor->GetText(), c.opens ? "S1" : "1");
        editor->AutoCompCancel();
    }
}

// The text of the part of the editor an indicator covers; "" when none, and a
// note when it covers more than one stretch.
wxString MarkedText(Edit* editor, int indicator)
{
    int start = -1;
    int end = -1;
    for (int position = 0; position < editor->GetLength(); ++position) {
        if (!editor->IndicatorValueAt(indicator, position))
            continue;
        if (start < 0)
            start = position;
        else if (end != position)
            return "<more than one stretch>";
        end = position + 1;
    }
    return start < 0 ? wxString() : editor->GetTextRange(start, end);
}

TEST_F(EditKeysTest, CtrlEnterRunsTheStatementThatHoldsTheCaretAndMarksIt)
{
    frame->autoComp = false;
    const wxString text = wxString::FromUTF8(
        "set @s1 := 'öne';\n\nset @s2 := 'a;b'; -- two\n/* three; */\nset @s3 := 3;");
    struct Case {
        const char* where;
        const char* caretBefore;  // the caret goes just before the first match of this
        const char* ran;
        const char* variable;
        const char* value;
    };
    const Case cases[] = {
        {"on the blank line", "\nset @s2", "set @s1 := 'öne';", "s1", "öne"},
        {"inside the quotes", ";b'", "set @s2 := 'a;b';", "s2", "a;b"},
        {"in the trailing comment", " two", "set @s2 := 'a;b';", "s2", "a;b"},
        {"in the comment above", "three", "/* three; */\nset @s3 := 3;", "s3", "3"},
        {"at the end", nullptr, "/* three; */\nset @s3 := 3;", "s3", "3"},
        {"at the start", "set @s1", "set @s1 := 'öne';", "s1", "öne"},
    };
    editor->SetText(text);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        ExecSql(handle.get(), "set @s1 := null, @s2 := null, @s3 := null");
        frame->queryLog->ClearAll();
        const int characters = c.caretBefore ? text.Find(wxString::FromUTF8(c.caretBefore))
                                             : static_cast<int>(text.length());
        ASSERT_NE(characters, wxNOT_FOUND);
        editor->GotoPos(editor->PositionRelative(0, characters));
        PressKey(WXK_RETURN, [&] { return !frame->queryLog->GetText().empty(); }, wxMOD_CONTROL);

        const wxString ran = wxString::FromUTF8(c.ran);
        EXPECT_EQ(frame->queryLog->GetText(), ran + "\n");
        for (const char* variable : {"s1", "s2", "s3"})
            EXPECT_EQ(Var(variable), strcmp(variable, c.variable) == 0 ? c.value : "<NULL>") << variable;
        EXPECT_EQ(MarkedText(editor, Edit::ranIndicator), ran);
        EXPECT_EQ(editor->GetText(), text);
        // The mark goes by itself after a moment.
        EXPECT_TRUE(WaitUntil([&] { return MarkedText(editor, Edit::ranIndicator).empty(); }, 3000));
    }

    // It also goes at the next edit.
    editor->MarkRanStatement(0, 5);
    ASSERT_EQ(MarkedText(editor, Edit::ranIndicator), "set @");
    editor->InsertText(editor->GetLength(), " ");
    EXPECT_EQ(MarkedText(editor, Edit::ranIndicator), "");

    // A text of comments only runs nothing, and Ctrl+Enter breaks no line.
    editor->SetText("-- only a note");
    editor->DocumentEnd();
    frame->queryLog->ClearAll();
    PressKey(WXK_RETURN, nullptr, wxMOD_CONTROL);
    PressKey('1', [&] { return editor->GetText().EndsWith("1"); });
    EXPECT_EQ(editor->GetText(), "-- only a note1");
    EXPECT_EQ(frame->queryLog->GetText(), "");
}

TEST_F(EditKeysTest, EnterKeepsThePreviousLineIndentation)
{
    frame->autoComp = false;
    struct Case {
        const char* line;
        int indentation;
    };
    const Case cases[] = {{"    select 1", 4}, {"\tselect 1", 4}, {"        where", 8}, {"select", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        editor->SetText(c.line);
        editor->DocumentEnd();
        PressKey(WXK_RETURN, [&] { return editor->GetLineCount() == 2; });
        ASSERT_EQ(editor->GetLineCount(), 2);
        EXPECT_EQ(editor->GetLineIndentation(1), c.indentation);
        EXPECT_EQ(editor->GetCurrentPos(), editor->GetLineIndentPosition(1));
        EXPECT_EQ(editor->GetLineEndPosition(1), editor->GetLineIndentPosition(1));
    }
}

// A text with a comment, a string, a number and a block that folds.
const char* const foldText =
    "-- customers and their orders\n"
    "select c.name, 'paid' as state, 42 as answer\n"
    "from customers c where c.id > 7;\n"
    "begin\n"
    "    select 3.14;\n"
    "    update products set name = 'x' where id = 7;\n"
    "end;\n"
    "select count(*) from orders;\n";

TEST_F(EditKeysTest, ClickInTheFoldMarginTogglesAFoldHeader)
{
    editor->SetText(foldText);
    editor->Colourise(0, -1);
    const int header = 3;
    ASSERT_TRUE(editor->GetFoldLevel(header) & wxSTC_FOLDLEVELHEADERFLAG)
        << "level " << std::hex << editor->GetFoldLevel(header);
    RunPendingEvents(50);

    // Clicks the line at x and, when a fold should change, waits for it.
    auto clickMargin = [&](int line, int x, bool toggles) {
        const wxPoint linePoint = editor->PointFromPosition(editor->PositionFromLine(line));
        const wxPoint client(x, linePoint.y + editor->TextHeight(line) / 2);
        const bool expandedBefore = editor->GetFoldExpanded(header);
        wxUIActionSimulator simulator;
        simulator.MouseMove(editor->ClientToScreen(client));
        RunPendingEvents(30);
        simulator.MouseClick();
        if (toggles)
            WaitUntil([&] { return editor->GetFoldExpanded(header) != expandedBefore; });
        else
            RunPendingEvents(200);
    };

    clickMargin(header, 8, true);
    EXPECT_FALSE(editor->GetFoldExpanded(header));
    EXPECT_FALSE(editor->GetLineVisible(header + 1));

    clickMargin(header, 8, true);
    EXPECT_TRUE(editor->GetFoldExpanded(header));
    EXPECT_TRUE(editor->GetLineVisible(header + 1));

    // Beside a line that heads no fold, and in the text itself: nothing changes.
    clickMargin(header + 1, 8, false);
    clickMargin(header, 40, false);
    EXPECT_TRUE(editor->GetFoldExpanded(header));
    EXPECT_TRUE(editor->GetLineVisible(header + 1));
}

TEST_F(EditKeysTest, ScreenshotOfAnSqlPageWithAFoldedBlock)
{
    editor->SetText(foldText);
    editor->Colourise(0, -1);
    editor->ToggleFold(3);
    ASSERT_FALSE(editor->GetFoldExpanded(3));
    editor->GotoPos(0);
    RunPendingEvents(100);
    SaveScreenshot("editor_sql_page");
}

}  // namespace
