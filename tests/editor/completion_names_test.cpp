// Completion's schema names: read from the page's own connection, offered
// beside the keywords, columns after "name.", read again after a Refresh.
#include <gtest/gtest.h>

#include "db/connect_server.h"
#include "db/connection.h"
#include "db/sql_quote.h"
#include "editor/completion_names.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "editor/keyword_lists.h"
#include "tests/editor/simulated_input.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_server.h"
#include "tests/support/work_frame.h"
#include "tests/support/wx_print.h"

namespace {

TEST(CompletionName, OddNamesAreBackquoted)
{
    const struct {
        const char* name;
        const char* offered;
    } cases[] = {
        {"orders", "orders"},        {"Order_2$", "Order_2$"},   {"it's;here", "`it's;here`"},
        {"2024_sales", "`2024_sales`"}, {"a`b", "`a``b`"},      {"with space", "`with space`"},
        {"Zoë", "`Zoë`"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompletionName(wxString::FromUTF8(c.name)), wxString::FromUTF8(c.offered)) << c.name;
    EXPECT_EQ(CompletionList({"b", "a", "B", "a"}), "B a b");
}

bool Contains(const wxString& list, const wxString& entry)
{
    for (const wxString& item : wxSplit(list, ' '))
        if (item == entry)
            return true;
    return false;
}

class CompletionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame = new WorkFrame("completion test", wxSize(900, 700));
        frame->editNotebook->AddEditPage(ConnectTestHandle(TestServerParams().db), "names");
        editor = frame->editNotebook->GetPageEditors().front();
        connection = frame->editNotebook->PageConnection(0);
    }
    void TearDown() override
    {
        frame->Destroy();
        RunPendingEvents(10);
    }
    // Asks for the names and lets them arrive.
    bool Read(CompletionNames& names)
    {
        return WaitUntil([&] { return names.Update(connection); }, 30000);
    }

    WorkFrame* frame = nullptr;
    Edit* editor = nullptr;
    Connection* connection = nullptr;
};

TEST_F(CompletionTest, TablesAndColumnsOfTheCurrentDatabaseAndARefreshReadsThemAgain)
{
    CompletionNames names;
    EXPECT_EQ(names.TableList(SqlKeywords), SqlKeywords);
    ASSERT_TRUE(Read(names));
    const wxString list = names.TableList(SqlKeywords);
    EXPECT_TRUE(Contains(list, "customers"));
    EXPECT_TRUE(Contains(list, "customer_totals"));
    EXPECT_TRUE(Contains(list, "select"));
    EXPECT_EQ(names.ColumnList("customers"), "city id name note");
    EXPECT_EQ(names.ColumnList("`CUSTOMERS`"), "city id name note");
    EXPECT_EQ(names.ColumnList("nothing_here"), "");

    // A new table shows only after a Refresh.
    ExecSql(connection->Handle(), "create table completion_new (fresh int)");
    EXPECT_TRUE(names.Update(connection));
    EXPECT_FALSE(Contains(names.TableList(""), "completion_new"));
    connection->NoteSchemaChanged();
    ASSERT_TRUE(Read(names));
    EXPECT_TRUE(Contains(names.TableList(""), "completion_new"));
    ExecSql(connection->Handle(), "drop table completion_new");

    // Another current database: its hostile names come backquoted.
    ExecSql(connection->Handle(), ("use " + QuoteIdentifier(wxString::FromUTF8(TestServerParams().oddDb))).utf8_string());
    connection->NoteCurrentDatabase(TestServerParams().oddDb);
    ASSERT_TRUE(Read(names));
    EXPECT_TRUE(Contains(names.TableList(""), "`it's;here`"));
    EXPECT_EQ(names.ColumnList("`it's;here`"), "id label");
}

TEST_F(CompletionTest, TypingOffersTableNamesAndColumnsAfterThePoint)
{
    frame->autoComp = true;
    frame->Raise();
    editor->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == editor; }));
    // The first letter asks for the names; they join the list once read.
    PressKey('c', [&] { return editor->AutoCompActive(); });
    ASSERT_TRUE(WaitUntil([&] { return !connection->Busy() && connection->WaitIdle(10); }));
    RunPendingEvents(50);
    editor->AutoCompCancel();
    editor->ClearAll();
    PressKey('c', [&] { return editor->AutoCompActive(); });
    PressKey('u', [&] { return editor->AutoCompGetCurrentText() == "customer_totals"; });
    EXPECT_EQ(editor->AutoCompGetCurrentText(), "customer_totals");
    SaveScreenshot("editor_completion_with_table_names");
    editor->AutoCompCancel();
    // Taking the picture may have moved the focus.
    frame->Raise();
    editor->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == editor; }));

    editor->SetText("select customers");
    editor->GotoPos(editor->GetLength());
    PressKey('.', [&] { return editor->AutoCompActive(); });
    EXPECT_TRUE(editor->AutoCompActive());
    EXPECT_EQ(editor->AutoCompGetCurrentText(), "city");
    editor->AutoCompCancel();
}

TEST_F(CompletionTest, APointAfterANameTypedInFullClosesItsListAndOffersTheColumns)
{
    frame->autoComp = true;
    frame->Raise();
    editor->SetFocus();
    ASSERT_TRUE(WaitUntil([&] { return wxWindow::FindFocus() == editor; }));
    // The names are read first, as a first letter does.
    PressKey('o', [&] { return editor->AutoCompActive(); });
    ASSERT_TRUE(WaitUntil([&] { return !connection->Busy() && connection->WaitIdle(10); }));
    RunPendingEvents(50);
    editor->AutoCompCancel();

    struct Case {
        wxString typed;     // from the first letter on, the list of keywords and tables open
        wxString expected;  // the text after Return; "" for no Return
    };
    const Case cases[] = {
        {"orders.am", "where orders.amount"},
        {"customers.na", "where customers.name"},
        // A table completion does not know: the list goes, nothing takes its place.
        {"nothing.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.utf8_string());
        editor->SetText("where ");
        editor->GotoPos(editor->GetLength());
        PressKey(c.typed[0], [&] { return editor->AutoCompActive(); });
        ASSERT_TRUE(editor->AutoCompActive());
        const size_t point = c.typed.find('.');
        for (size_t i = 1; i < c.typed.length(); ++i) {
            const wxString sofar = "where " + c.typed.Left(i + 1);
            PressKey(c.typed[i], [&] { return editor->GetText() == sofar; });
            if (i != point)
                continue;
            // The list of the name's first letters has gone; the columns
            // come, from the point on, where the table is known.
            RunPendingEvents(50);
            EXPECT_EQ(editor->AutoCompActive(), !c.expected.empty());
            if (editor->AutoCompActive())
                EXPECT_EQ(editor->AutoCompPosStart(), editor->GetCurrentPos());
        }
        if (c.expected.empty())
            continue;
        PressKey(WXK_RETURN, [&] { return editor->GetText() == c.expected; });
        EXPECT_EQ(editor->GetText(), c.expected);
        editor->AutoCompCancel();
    }
    // Taking the picture may move the focus: it comes last.
    editor->SetText("where ");
    editor->GotoPos(editor->GetLength());
    for (const char key : std::string("orders."))
        PressKey(key);
    SaveScreenshot("editor_completion_columns_after_point");
    editor->AutoCompCancel();
}

}  // namespace
