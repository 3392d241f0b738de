#include <wx/mstream.h>
#include <wx/stc/stc.h>

#include "navigate/cell_viewer.h"
#include "navigate/frame_navigation.h"
#include "tests/navigate/navigate_fixture.h"
#include "ui/window_ids.h"

namespace {

// A small PNG, made by the toolkit, as hexadecimal digits for an INSERT.
std::string PngHex(int width, int height)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 200, 30, 30);
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char b : bytes) {
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 15]);
    }
    return hex;
}

class CellViewerTest : public NavigateTest {
protected:
    CellViewer* Viewer() { return CellViewerOf(frame); }

    // Selects the cell as the user would, and waits for the viewer to show it.
    void Select(wxGrid* grid, int row, int col)
    {
        grid->SetGridCursor(row, col);
        EXPECT_TRUE(WaitUntil([this] { return Viewer()->Ready(); }, 30000));
        RunPendingEvents(20);
    }

    void MakeValues()
    {
        Make({"viewer_values"},
             "create table viewer_values (id int primary key, doc text, fake text, u binary(16), pic blob, "
             "n varchar(10) null, word varchar(40));"
             "insert into viewer_values values (1, '{\"b\":1.50,\"a\":[1,2]}', '{\"b\": 1.50, oops}', "
             "0x123E4567E89B12D3A456426614174000, 0x" +
                 PngHex(40, 20) + ", NULL, 'plain')");
    }
};

TEST_F(CellViewerTest, ShowsEachValueAsWhatItHoldsAndViewingChangesNothing)
{
    MakeValues();
    Menu(ID_MENU_CELL_VIEWER);
    ASSERT_TRUE(frame->auiManager.GetPane("CellViewer").IsShown());
    TableDataView* view = OpenData("viewer_values");
    ASSERT_TRUE(view);
    wxGrid* grid = view->Grid();
    CellViewer* viewer = Viewer();

    Select(grid, 0, 1);
    EXPECT_EQ(viewer->Shape(), CellShape::Json);
    EXPECT_EQ(viewer->TextPane()->GetText(), "{\n  \"b\": 1.50,\n  \"a\": [\n    1,\n    2\n  ]\n}");
    EXPECT_EQ(viewer->TextPane()->GetLexer(), wxSTC_LEX_JSON);
    EXPECT_EQ(viewer->Summary(), "doc: JSON, 20 characters");

    Select(grid, 0, 2);
    EXPECT_EQ(viewer->Shape(), CellShape::Text);
    EXPECT_EQ(viewer->TextPane()->GetText(), "{\"b\": 1.50, oops}");
    EXPECT_EQ(viewer->TextPane()->GetWrapMode(), wxSTC_WRAP_WORD);

    Select(grid, 0, 3);
    EXPECT_EQ(viewer->Shape(), CellShape::Binary);
    EXPECT_TRUE(viewer->Summary().Contains("123e4567-e89b-12d3-a456-426614174000")) << viewer->Summary();
    EXPECT_TRUE(viewer->TextPane()->GetText().StartsWith("00000000  12 3E 45 67")) << viewer->TextPane()->GetText();

    Select(grid, 0, 4);
    EXPECT_EQ(viewer->Shape(), CellShape::Image);
    ASSERT_TRUE(viewer->Picture().IsOk());
    EXPECT_EQ(viewer->Picture().GetWidth(), 40);
    EXPECT_TRUE(viewer->Summary().Contains("PNG picture")) << viewer->Summary();
    SaveScreenshot("cell_viewer_picture");

    Select(grid, 0, 5);
    EXPECT_EQ(viewer->Shape(), CellShape::Null);
    EXPECT_EQ(viewer->TextPane()->GetText(), "NULL");
    EXPECT_FALSE(viewer->TextPane()->IsEditable());

    // Back on the JSON: shown laid out, stored as it was.
    Select(grid, 0, 1);
    SaveScreenshot("cell_viewer_json");
    EXPECT_FALSE(view->HasPendingEdits());
    EXPECT_EQ(QueryValue(Other(), "select doc from viewer_values"), "{\"b\":1.50,\"a\":[1,2]}");
}

TEST_F(CellViewerTest, AnEditThroughTheViewerJoinsThePendingChangesAndIsApplied)
{
    MakeValues();
    Menu(ID_MENU_CELL_VIEWER);
    TableDataView* view = OpenData("viewer_values");
    ASSERT_TRUE(view);
    CellViewer* viewer = Viewer();

    // JSON that no longer parses is refused, and nothing is pending.
    Select(view->Grid(), 0, 1);
    ASSERT_TRUE(viewer->Editing());
    viewer->TextPane()->SetText("{\"b\": 2,");
    EXPECT_FALSE(viewer->SetCell());
    EXPECT_EQ(viewer->Note(), "The value is not taken: it is not valid JSON.");
    EXPECT_FALSE(view->HasPendingEdits());
    viewer->TextPane()->SetText("{\"b\": 2}");
    EXPECT_TRUE(viewer->SetCell());

    // Text typed is taken when the user moves to another cell.
    Select(view->Grid(), 0, 6);
    viewer->TextPane()->SetText("changed in the viewer");
    Select(view->Grid(), 0, 0);
    EXPECT_TRUE(view->HasPendingEdits());
    EXPECT_TRUE(view->PendingPane()->GetValue().Contains("changed in the viewer")) << view->PendingPane()->GetValue();

    // Bytes and pictures are shown, not typed over.
    Select(view->Grid(), 0, 3);
    EXPECT_FALSE(viewer->Editing());

    view->Apply();
    ASSERT_TRUE(WaitUntil([view] { return !view->Applying(); }, 30000));
    EXPECT_FALSE(view->HasPendingEdits()) << view->PaneNote();
    EXPECT_EQ(QueryValue(Other(), "select concat(doc, '|', word) from viewer_values"),
              "{\"b\": 2}|changed in the viewer");
}

TEST_F(CellViewerTest, FollowsTheResultGridsOfARunToo)
{
    MakeValues();
    Menu(ID_MENU_CELL_VIEWER);
    frame->RunOnCurrentPage("select doc, n from viewer_values; select 'x' as y", false);
    WaitForRuns();
    wxGrid* grid = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (grid = frame->CurrentResults()->GetGridStack()->GridAt(0)) != nullptr; }));
    Select(grid, 0, 0);
    EXPECT_EQ(Viewer()->Shape(), CellShape::Json);
    Select(grid, 0, 1);
    EXPECT_EQ(Viewer()->Shape(), CellShape::Null);
}

TEST_F(CellViewerTest, AValueOfSixtyFourMegabytesShowsWhileTheWindowGoesOn)
{
    const std::string packet = QueryValue(Other(), "select @@global.max_allowed_packet");
    ExecAdminSql("set global max_allowed_packet = 256 * 1024 * 1024");
    // The frame's connection reads the packet size it connected with.
    frame->Destroy();
    RunPendingEvents(20);
    session = ConnectTestSession("test", TestServerParams().db);
    frame = static_cast<Orrery*>(CreateMainFrame(session.get()));
    RunPendingEvents(20);
    CloseHandle(otherHandle);
    otherHandle = nullptr;
    Make({"viewer_big"}, "create table viewer_big (id int primary key, big longtext);"
                         "insert into viewer_big values (1, repeat('0123456789abcde\\n', 4 * 1024 * 1024))");
    Menu(ID_MENU_CELL_VIEWER);
    TableDataView* view = OpenData("viewer_big");
    ASSERT_TRUE(view);
    ASSERT_EQ(view->Grid()->GetNumberRows(), 1);
    view->Grid()->SetGridCursor(0, 1);
    // The window's queue keeps moving while the value is laid out.
    int ticks = 0;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
    timer.Start(20);
    EXPECT_TRUE(WaitUntil([this] { return Viewer()->Ready(); }, 60000));
    timer.Stop();
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(Viewer()->Shape(), CellShape::Text);
    EXPECT_EQ(Viewer()->Summary(), "big: Text, 67,108,864 characters; the first 16,777,216 bytes shown");
    EXPECT_FALSE(Viewer()->Editing());
    EXPECT_EQ(Viewer()->TextPane()->GetLength(), 16 << 20);
    ExecAdminSql("set global max_allowed_packet = " + packet);
}

}  // namespace
