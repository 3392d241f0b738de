#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>

#include "db/connection.h"
#include "navigate/database_search.h"
#include "navigate/find_in_database_dialog.h"
#include "tests/navigate/navigate_fixture.h"

namespace {

TEST(DatabaseSearchTest, ColumnsAreSearchedOnlyWhenTheTextCouldMatchThem)
{
    struct Case {
        const char* type;
        SearchMatch match;
        const char* text;
        bool searched;
    };
    const Case cases[] = {
        {"varchar", SearchMatch::Contains, "needle", true},
        {"int", SearchMatch::Contains, "needle", false},
        {"int", SearchMatch::Contains, "42", true},
        {"decimal", SearchMatch::Equals, "-4.5e2", true},
        {"bigint", SearchMatch::Equals, "4-2", false},
        {"int", SearchMatch::Pattern, "^4", true},
        {"datetime", SearchMatch::Contains, "2024-01", true},
        {"date", SearchMatch::Contains, "Jan", false},
        {"varbinary", SearchMatch::Contains, "needle", false},  // binary not ticked
        {"point", SearchMatch::Contains, "needle", false},
        {"JSON", SearchMatch::Contains, "needle", true},
    };
    for (const Case& c : cases) {
        const SearchTable table{"t", {"c"}, {c.type}};
        EXPECT_EQ(SearchedColumns(table, SearchTypes(), c.match, c.text).size(), c.searched ? 1u : 0u)
            << c.type << " " << c.text;
    }
    SearchTypes binary;
    binary.binary = true;
    binary.text = false;
    EXPECT_EQ(SearchedColumns(SearchTable{"t", {"b", "s"}, {"blob", "text"}}, binary, SearchMatch::Contains, "x"),
              std::vector<std::string>{"b"});
}

TEST(DatabaseSearchTest, ConditionsTakeTheTextLiterallyAndQuoteEveryName)
{
    const LiteralStyle style;
    EXPECT_EQ(ColumnCondition("c`1", SearchMatch::Contains, "50%_off!", style),
              "`c``1` LIKE '%50!%!_off!!%' ESCAPE '!'");
    EXPECT_EQ(ColumnCondition("c", SearchMatch::Equals, "it's", style), "`c` = 'it\\'s'");
    LiteralStyle plain;
    plain.noBackslashEscapes = true;
    EXPECT_EQ(ColumnCondition("c", SearchMatch::Pattern, "a\\d'", plain), "`c` REGEXP 'a\\d'''");
    EXPECT_EQ(TableSearchStatement("d`b", "t'", {"a", "b"}, SearchMatch::Equals, "x", style),
              "SELECT COUNT(CASE WHEN `a` = 'x' THEN 1 END), COUNT(CASE WHEN `b` = 'x' THEN 1 END) FROM "
              "`d``b`.`t'` WHERE `a` = 'x' OR `b` = 'x'");
}

class FindInDatabaseTest : public NavigateTest {
protected:
    void SetUp() override
    {
        NavigateTest::SetUp();
        Make({"find_a", "`find ``odd' -- t`", "find_big"},
             "create table find_a (id int primary key, name varchar(30), num int, bin varbinary(10));"
             "insert into find_a values (1, 'a needle here', 42, 'needle'), (2, 'needle2', 7, null), "
             "(3, 'hay', 420, null);"
             "create table `find ``odd' -- t` (`co``l\"x` text);"
             "insert into `find ``odd' -- t` values ('the 50% needle'), ('nothing');"
             "create table find_big (id int primary key, v varchar(100));"
             "insert into find_big select seq, concat(repeat('hay', 30), seq) from seq_1_to_300000");
    }

    FindInDatabaseDialog* Dialog(const wxString& text, int match, const wxString& tables)
    {
        auto* dialog = new FindInDatabaseDialog(frame, frame->editNotebook->CurrentConnection()->Id(),
                                                wxString::FromUTF8(TestServerParams().db));
        dialog->onOpen = [this](ConnectionId id, const wxString& db, const wxString& table, const wxString& filter) {
            TableDataView::Open(frame->CurrentResults(), ConnectionWithId(id), frame->queryLog, db, table, filter);
        };
        dialog->Show();
        dialog->TextBox()->ChangeValue(text);
        dialog->MatchChoice()->SetSelection(match);
        dialog->TablesBox()->ChangeValue(tables);
        return dialog;
    }

    void Search(FindInDatabaseDialog* dialog)
    {
        ASSERT_TRUE(dialog->Find());
        ASSERT_TRUE(WaitUntil([dialog] { return !dialog->Searching(); }, 30000));
    }

    // "table|column|rows" of each line of the results.
    static std::vector<std::string> Lines(FindInDatabaseDialog* dialog)
    {
        std::vector<std::string> lines;
        wxListCtrl* list = dialog->Results();
        for (int i = 0; i < list->GetItemCount(); ++i)
            lines.push_back((list->GetItemText(i, 0) + "|" + list->GetItemText(i, 1) + "|" + list->GetItemText(i, 2))
                                .utf8_string());
        return lines;
    }
};

TEST_F(FindInDatabaseTest, FindsTheTextInTablesWithHostileNamesAndOpensTheRows)
{
    FindInDatabaseDialog* dialog = Dialog("needle", 0, "find_a, find `odd' -- t");
    Search(dialog);
    EXPECT_EQ(Lines(dialog), (std::vector<std::string>{"find `odd' -- t|co`l\"x|1", "find_a|name|2"}))
        << dialog->StateLine()->GetLabel();
    EXPECT_TRUE(dialog->StateLine()->GetLabel().StartsWith("2 tables searched")) << dialog->StateLine()->GetLabel();
    SaveScreenshot("find_in_database");
    // The text's % is no wildcard.
    dialog->TextBox()->ChangeValue("50%");
    Search(dialog);
    EXPECT_EQ(Lines(dialog), (std::vector<std::string>{"find `odd' -- t|co`l\"x|1"}));

    dialog->Open(0);
    auto* view = dynamic_cast<TableDataView*>(frame->CurrentResults()->GetCurrentPage());
    ASSERT_TRUE(view);
    ASSERT_TRUE(WaitUntil([view] { return !view->Loading(); }));
    EXPECT_EQ(view->TableName(), "find `odd' -- t");
    EXPECT_EQ(view->Grid()->GetNumberRows(), 1);

    // Numbers are looked at for a number, bytes once asked for.
    dialog->TextBox()->ChangeValue("42");
    dialog->TablesBox()->ChangeValue("find_a");
    Search(dialog);
    EXPECT_EQ(Lines(dialog), (std::vector<std::string>{"find_a|num|2"}));
    dialog->TextBox()->ChangeValue("needle");
    dialog->TypeBox(ColumnGroup::Binary)->SetValue(true);
    Search(dialog);
    EXPECT_EQ(Lines(dialog), (std::vector<std::string>{"find_a|name|2", "find_a|bin|1"}));
    dialog->Destroy();
}

TEST_F(FindInDatabaseTest, ARegularExpressionIsTheServersAndABadOneSaysSo)
{
    FindInDatabaseDialog* dialog = Dialog("^needle[0-9]$", 2, "find_a");
    Search(dialog);
    EXPECT_EQ(Lines(dialog), (std::vector<std::string>{"find_a|name|1"}));
    dialog->TextBox()->ChangeValue("(unclosed");
    Search(dialog);
    EXPECT_TRUE(dialog->StateLine()->GetLabel().StartsWith("The search stopped at find_a: ")) << dialog->StateLine()->GetLabel();
    dialog->Destroy();
}

TEST_F(FindInDatabaseTest, StopEndsTheSearchHalfwayAndTheConnectionStaysFree)
{
    // find_a is searched first (tables go by name), then the slow one.
    FindInDatabaseDialog* dialog = Dialog("(hay)+.*7$", 2, "find_big, find_a");
    ASSERT_TRUE(dialog->Find());
    ASSERT_TRUE(WaitUntil([dialog] { return dialog->TablesDone() >= 1 || !dialog->Searching(); }, 30000));
    // The search has a session of its own: the user's connection is not busy.
    EXPECT_FALSE(frame->editNotebook->CurrentConnection()->Busy());
    dialog->StopSearch();
    ASSERT_TRUE(WaitUntil([dialog] { return !dialog->Searching(); }, 30000));
    EXPECT_EQ(dialog->StateLine()->GetLabel(), "Stopped after 1 of 2 tables.");
    // And it can search again.
    dialog->TextBox()->ChangeValue("needle");
    dialog->MatchChoice()->SetSelection(0);
    Search(dialog);
    EXPECT_EQ(Lines(dialog), (std::vector<std::string>{"find_a|name|2"}));
    dialog->Destroy();
}

}  // namespace
