#include <wx/choicdlg.h>
#include <wx/listctrl.h>

#include "db/sql_quote.h"
#include "navigate/key_navigator.h"
#include "navigate/referencing_rows_dialog.h"
#include "results/data_grid_table.h"
#include "tests/navigate/navigate_fixture.h"
#include "tests/support/expect_box.h"
#include "ui/window_ids.h"

namespace {

// Picks one entry of the question which key to follow, checking it was asked.
class ChooseKey : public wxExpectModalBase<wxSingleChoiceDialog, ChooseKey> {
public:
    explicit ChooseKey(int index) : index(index) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override
    {
        EXPECT_EQ(dialog->GetTitle(), "Go to referenced row");
        dialog->SetSelection(index);
        return wxID_OK;
    }

private:
    int index;
};

class KeyNavigationTest : public NavigateTest {
protected:
    void SetUp() override
    {
        NavigateTest::SetUp();
        far = QuoteIdentifierBytes(TestServerParams().oddDb) + ".`nav far`";
        ExecSql(Other(), "drop table if exists nav_child; drop table if exists " + far);
        Make({"nav_child", "nav_pair", "nav_parent", "nav_other"},
             "create table nav_parent (id int primary key, name varchar(20));"
             "create table nav_other (id int primary key, what varchar(20));"
             "create table nav_pair (a int, b varchar(10), label varchar(20), primary key (a, b));"
             "create table " + far + " (`k``ey` varchar(10) primary key, note varchar(20));"
             "create table nav_child (id int primary key, parent_id int, pa int, pb varchar(10), boss_id int, "
             "far_key varchar(10), twin int,"
             " constraint fk_parent foreign key (parent_id) references nav_parent (id),"
             " constraint fk_pair foreign key (pa, pb) references nav_pair (a, b),"
             " constraint fk_boss foreign key (boss_id) references nav_child (id),"
             " constraint fk_far foreign key (far_key) references " + far + " (`k``ey`),"
             " constraint fk_twin_parent foreign key (twin) references nav_parent (id),"
             " constraint fk_twin_other foreign key (twin) references nav_other (id));"
             "insert into nav_parent values (1, 'first'), (2, 'second');"
             "insert into nav_other values (2, 'other two');"
             "insert into nav_pair values (1, 'x', 'one x'), (1, 'y', 'one y');"
             "insert into " + far + " values ('o''k', 'far away');"
             "insert into nav_child values (10, 1, 1, 'y', null, 'o''k', 2), (11, 1, 1, 'x', 10, null, null);"
             "set foreign_key_checks = 0;"
             "insert into nav_child values (12, 99, null, null, null, null, null);"
             "set foreign_key_checks = 1");
    }
    void TearDown() override
    {
        if (Other())
            ExecSql(Other(), "drop table if exists nav_child; drop table if exists " + far);
        NavigateTest::TearDown();
    }

    KeyNavigator* Navigator() { return frame->keyNavigator.get(); }

    int Column(wxGrid* grid, const wxString& name)
    {
        auto* table = dynamic_cast<DataGridTable*>(grid->GetTable());
        for (int col = 0; col < grid->GetNumberCols(); ++col)
            if (table && table->Page() && table->Page()->Cell(static_cast<std::size_t>(col)) == name)
                return col;
        ADD_FAILURE() << "no column " << name;
        return 0;
    }

    // Goes from the cell and waits for the page that opens; null when none does.
    TableDataView* Go(TableDataView* from, int row, const wxString& column)
    {
        wxWindow* before = frame->CurrentResults()->GetCurrentPage();
        EXPECT_TRUE(Navigator()->GoToReferencedRow(from->Grid(), row, Column(from->Grid(), column)));
        EXPECT_TRUE(WaitUntil([this] { return !Navigator()->Working(); }, 20000));
        RunPendingEvents(20);
        auto* view = dynamic_cast<TableDataView*>(frame->CurrentResults()->GetCurrentPage());
        if (!view || view == before)
            return nullptr;
        EXPECT_TRUE(WaitUntil([view] { return !view->Loading(); }, 20000));
        return view;
    }

    wxString Cell(TableDataView* view, int row, const wxString& column)
    {
        return view->Grid()->GetCellValue(row, Column(view->Grid(), column));
    }

    std::string far;
};

TEST_F(KeyNavigationTest, GoesToTheReferencedRowOfSingleCompositeSelfAndCrossDatabaseKeys)
{
    TableDataView* child = OpenData("nav_child", "id = 11");
    ASSERT_TRUE(child);
    ASSERT_EQ(child->Grid()->GetNumberRows(), 1);

    struct Case {
        const char* column;
        const char* table;
        const char* filter;
        const char* shownColumn;
        const char* shown;
    };
    const std::string oddDb = TestServerParams().oddDb;
    const Case cases[] = {
        {"parent_id", "nav_parent", "`id` = '1'", "name", "first"},
        {"pa", "nav_pair", "`a` = '1' AND `b` = 'x'", "label", "one x"},
        {"pb", "nav_pair", "`a` = '1' AND `b` = 'x'", "label", "one x"},
        {"boss_id", "nav_child", "`id` = '10'", "pb", "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        TableDataView* parent = Go(child, 0, c.column);
        ASSERT_TRUE(parent);
        EXPECT_EQ(parent->TableName(), c.table);
        EXPECT_EQ(parent->FilterBox()->GetValue(), c.filter);
        ASSERT_EQ(parent->Grid()->GetNumberRows(), 1);
        EXPECT_EQ(Cell(parent, 0, c.shownColumn), c.shown);
    }

    // Into a database whose name, like the table's and the key column's, needs quoting.
    TableDataView* first = OpenData("nav_child", "id = 10");
    TableDataView* farRow = Go(first, 0, "far_key");
    ASSERT_TRUE(farRow);
    EXPECT_EQ(farRow->Db(), wxString::FromUTF8(oddDb));
    EXPECT_EQ(farRow->TableName(), "nav far");
    EXPECT_EQ(farRow->FilterBox()->GetValue(), "`k``ey` = 'o\\'k'");
    ASSERT_EQ(farRow->Grid()->GetNumberRows(), 1);
    EXPECT_EQ(Cell(farRow, 0, "note"), "far away");

    // A column in two keys: the user picks which (listed by key name:
    // fk_twin_other first).
    TableDataView* other = nullptr;
    wxTEST_DIALOG(other = Go(first, 0, "twin"), ChooseKey(0));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->TableName(), "nav_other");
    EXPECT_EQ(Cell(other, 0, "what"), "other two");
    SaveScreenshot("key_navigation_twin");
}

TEST_F(KeyNavigationTest, AMissingParentAndANullKeySaySoPlainly)
{
    TableDataView* child = OpenData("nav_child", "id = 12");
    ASSERT_TRUE(child);
    const std::size_t pages = frame->CurrentResults()->GetPageCount();
    wxTEST_DIALOG(EXPECT_EQ(Go(child, 0, "parent_id"), nullptr),
                  ExpectBox("The referenced row is missing: " + wxString::FromUTF8(TestServerParams().db) +
                                ".nav_parent has no row where `id` = '99'.",
                            "Go to referenced row", wxID_OK));
    wxTEST_DIALOG(EXPECT_EQ(Go(child, 0, "boss_id"), nullptr),
                  ExpectBox("The key fk_boss of this row is NULL: it refers to no row.", "Go to referenced row",
                            wxID_OK));
    wxTEST_DIALOG(EXPECT_EQ(Go(child, 0, "id"), nullptr),
                  ExpectBox("The column id is part of no foreign key.", "Go to referenced row", wxID_OK));
    EXPECT_EQ(frame->CurrentResults()->GetPageCount(), pages);
}

TEST_F(KeyNavigationTest, RowsReferencingARowAreCountedAndOpenedAndBackAndForwardWalkTheTrail)
{
    TableDataView* parent = OpenData("nav_parent", "id = 1");
    ASSERT_TRUE(parent);
    ASSERT_TRUE(Navigator()->ShowReferencingRows(parent->Grid(), 0, 0));
    ASSERT_TRUE(WaitUntil([this] { return !Navigator()->Working(); }, 20000));
    ReferencingRowsDialog* dialog = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        for (wxWindow* window : wxTopLevelWindows)
            if ((dialog = dynamic_cast<ReferencingRowsDialog*>(window)) != nullptr)
                return true;
        return false;
    }));
    wxListCtrl* list = dialog->List();
    ASSERT_EQ(list->GetItemCount(), 2);
    const wxString db = wxString::FromUTF8(TestServerParams().db);
    EXPECT_EQ(list->GetItemText(0, 0), db + ".nav_child");
    EXPECT_EQ(list->GetItemText(0, 1), "fk_parent");
    EXPECT_EQ(list->GetItemText(0, 2), "2");
    EXPECT_EQ(list->GetItemText(1, 1), "fk_twin_parent");
    EXPECT_EQ(list->GetItemText(1, 2), "0");
    SaveScreenshot("rows_referencing");
    dialog->Open(0);
    auto* children = dynamic_cast<TableDataView*>(frame->CurrentResults()->GetCurrentPage());
    ASSERT_TRUE(children);
    ASSERT_TRUE(WaitUntil([children] { return !children->Loading(); }));
    EXPECT_EQ(children->FilterBox()->GetValue(), "`parent_id` = '1'");
    EXPECT_EQ(children->Grid()->GetNumberRows(), 2);
    dialog->Destroy();

    // parent -> children -> the first child's pair.
    TableDataView* pair = Go(children, 0, "pa");
    ASSERT_TRUE(pair);
    EXPECT_EQ(Navigator()->TrailLength(), 3u);
    Menu(ID_MENU_NAV_BACK);
    EXPECT_EQ(frame->CurrentResults()->GetCurrentPage(), children);
    Menu(ID_MENU_NAV_BACK);
    EXPECT_EQ(frame->CurrentResults()->GetCurrentPage(), parent);
    EXPECT_FALSE(Navigator()->CanGoBack());
    Menu(ID_MENU_NAV_FORWARD);
    Menu(ID_MENU_NAV_FORWARD);
    EXPECT_EQ(frame->CurrentResults()->GetCurrentPage(), pair);
    // A page closed on the way is opened again as it was.
    Menu(ID_MENU_NAV_BACK);
    children->ClosePage();
    RunPendingEvents(50);
    Menu(ID_MENU_NAV_FORWARD);
    Menu(ID_MENU_NAV_BACK);
    auto* again = dynamic_cast<TableDataView*>(frame->CurrentResults()->GetCurrentPage());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->TableName(), "nav_child");
    EXPECT_EQ(again->FilterBox()->GetValue(), "`parent_id` = '1'");
}

TEST_F(KeyNavigationTest, AResultGridOfABaseTableMarksItsKeyColumnsAndFollowsThem)
{
    frame->RunOnCurrentPage("select c.id, c.parent_id, c.id + 1 as computed from nav_child c where c.id = 11", false);
    WaitForRuns();
    wxGrid* grid = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (grid = frame->CurrentResults()->GetGridStack()->GridAt(0)) != nullptr; }));
    grid->SetGridCursor(0, 1);
    ASSERT_TRUE(WaitUntil([grid] { return grid->GetColLabelValue(1).Contains(wxString::FromUTF8("\xe2\x86\x97")); }))
        << grid->GetColLabelValue(1);
    EXPECT_FALSE(grid->GetColLabelValue(0).Contains(wxString::FromUTF8("\xe2\x86\x97")));
    wxTEST_DIALOG(Navigator()->GoToReferencedRow(grid, 0, 2),
                  ExpectBox("The column computed is computed: it comes from no table.", "Go to referenced row",
                            wxID_OK));
    ASSERT_TRUE(Navigator()->GoToReferencedRow(grid, 0, 1));
    ASSERT_TRUE(WaitUntil([this] { return !Navigator()->Working(); }));
    auto* parent = dynamic_cast<TableDataView*>(frame->CurrentResults()->GetCurrentPage());
    ASSERT_TRUE(parent);
    EXPECT_EQ(parent->TableName(), "nav_parent");
    EXPECT_EQ(parent->FilterBox()->GetValue(), "`id` = '1'");
}

}  // namespace
