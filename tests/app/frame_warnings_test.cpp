// A run's warnings in the main frame: on the Message page under their
// statement's line, and counted in the status bar's time field.
#include "tests/app/frame_fixture.h"
#include "tests/support/message_page.h"
#include "ui/window_ids.h"

namespace {

class FrameWarningsTest : public FrameTest {
protected:
    void RunAll(const wxString& sql)
    {
        Editor()->SetText(sql);
        Editor()->SetSavePoint();
        Menu(ID_MENU_RUN_ALL);
    }
};

TEST_F(FrameWarningsTest, ListedOnTheMessagePageAndCountedInTheStatusBar)
{
    RunAll("set session sql_mode = ''; create temporary table w (c varchar(3))");
    EXPECT_FALSE(Status(4).Contains("warning")) << Status(4);

    RunAll("insert into w values ('abc'), ('abcdef'), ('abcdefg')");
    EXPECT_EQ(MessageText(frame->CurrentResults()),
              "\nRecords: 3  Duplicates: 0  Warnings: 2\n"
              "Warning (Code 1265): Data truncated for column 'c' at row 2\n"
              "Warning (Code 1265): Data truncated for column 'c' at row 3\n");
    EXPECT_TRUE(Status(4).EndsWith(" sec, 2 warnings")) << Status(4);
    // A long run's time with many warnings fits beside the size grip.
    wxRect field;
    ASSERT_TRUE(frame->statusBar->GetFieldRect(4, field));
    EXPECT_LE(frame->statusBar->GetTextExtent("123.45678 sec, 65535 warnings").x + 24, field.width);
    EXPECT_EQ(frame->CurrentResults()->GetPageText(frame->CurrentResults()->GetSelection()), "Message");
    SaveScreenshot("frame_warnings");

    // The next run without warnings shows none, and no count.
    RunAll("select c from w order by c");
    EXPECT_EQ(MessageText(frame->CurrentResults()), "\n3 rows in set\n");
    EXPECT_FALSE(Status(4).Contains("warning")) << Status(4);
}

}  // namespace
