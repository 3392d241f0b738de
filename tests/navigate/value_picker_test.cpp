#include <wx/choice.h>
#include <wx/listctrl.h>

#include "navigate/key_navigator.h"
#include "navigate/value_picker_dialog.h"
#include "tests/navigate/navigate_fixture.h"

namespace {

// Works the picker as a person would: looks at the first page, scrolls
// for the next, searches, and takes the first row found.
class PickFirstFound : public wxExpectModalBase<ValuePickerDialog, PickFirstFound> {
protected:
    int OnInvoked(ValuePickerDialog* picker) const override
    {
        EXPECT_TRUE(WaitUntil([picker] { return picker->RowsRead() > 0 && !picker->Reading(); }));
        // One page of a million rows, in key order, the first text column beside.
        EXPECT_EQ(picker->RowsRead(), ValuePickerDialog::pageRows);
        EXPECT_FALSE(picker->AllRead());
        EXPECT_EQ(picker->DescribeChoice()->GetStringSelection(), "code");
        EXPECT_EQ(picker->List()->GetItemText(0, 0), "1");
        EXPECT_EQ(picker->List()->GetItemText(0, 1), "c1");
        picker->WantRow(picker->RowsRead() - 1);
        EXPECT_TRUE(WaitUntil([picker] { return picker->RowsRead() == 2 * ValuePickerDialog::pageRows; }));
        EXPECT_EQ(picker->List()->GetItemText(ValuePickerDialog::pageRows, 0), "201");
        // Another describing column, then a search in it.
        picker->DescribeChoice()->SetStringSelection("label");
        picker->Restart();
        picker->SearchBox()->ChangeValue("label 777777");
        picker->Restart();
        EXPECT_TRUE(WaitUntil([picker] { return !picker->Reading() && picker->AllRead(); }));
        EXPECT_EQ(picker->RowsRead(), 1);
        EXPECT_EQ(picker->List()->GetItemText(0, 1), "label 777777");
        SaveScreenshot("value_picker");
        picker->Choose(0);
        return wxID_OK;
    }
};

class ValuePickerTest : public NavigateTest {};

TEST_F(ValuePickerTest, ChoosesAValueFromAMillionRowsReadAPageAtATime)
{
    Make({"pick_use", "pick_ref"},
         "create table pick_ref (id int primary key, code varchar(20), label varchar(40));"
         "insert into pick_ref select seq, concat('c', seq), concat('label ', seq) from seq_1_to_1000000;"
         "create table pick_use (id int primary key, ref_id int,"
         " constraint fk_pick foreign key (ref_id) references pick_ref (id));"
         "insert into pick_use values (1, 5)");
    TableDataView* view = OpenData("pick_use");
    ASSERT_TRUE(view);
    view->Grid()->SetGridCursor(0, 1);
    wxTEST_DIALOG(
        {
            ASSERT_TRUE(frame->keyNavigator->PickReferencedValue(view->Grid(), 0, 1));
            ASSERT_TRUE(WaitUntil([this] { return !frame->keyNavigator->Working(); }));
            RunPendingEvents(20);
        },
        PickFirstFound());
    ASSERT_TRUE(view->HasPendingEdits());
    view->Apply();
    ASSERT_TRUE(WaitUntil([view] { return !view->Applying(); }));
    EXPECT_EQ(QueryValue(Other(), "select ref_id from pick_use"), "777777");
}

}  // namespace
