#pragma once
// The main frame on the test server with the tables the navigation tests
// read, and a second connection of the test's own to set them up and read
// back what the program stored.
#include <string>

#include <wx/grid.h>

#include "results/table_data_view.h"
#include "tests/app/frame_fixture.h"

class NavigateTest : public FrameTest {
protected:
    void TearDown() override
    {
        FrameTest::TearDown();
        if (otherHandle) {
            for (const std::string& table : made)
                ExecSql(otherHandle, "drop table if exists " + table);
            CloseHandle(otherHandle);
            otherHandle = nullptr;
        }
    }

    MYSQL* Other()
    {
        if (!otherHandle)
            otherHandle = ConnectTestHandle(TestServerParams().db);
        return otherHandle;
    }

    // Runs setup SQL; the tables named are dropped after the test (in that order).
    void Make(const std::vector<std::string>& tables, const std::string& sql)
    {
        for (const std::string& table : tables)
            ExecSql(Other(), "drop table if exists " + table);
        made.insert(made.end(), tables.begin(), tables.end());
        ExecSql(Other(), sql);
    }

    // A data page of the test database's table, its rows read.
    TableDataView* OpenData(const wxString& table, const wxString& filter = wxString(),
                            const wxString& db = wxString::FromUTF8(TestServerParams().db))
    {
        TableDataView* view = TableDataView::Open(frame->CurrentResults(), frame->editNotebook->CurrentConnection(),
                                                  frame->queryLog, db, table, filter);
        EXPECT_TRUE(WaitUntil([view] { return !view->Loading(); }, 30000));
        RunPendingEvents(20);
        return view;
    }

    MYSQL* otherHandle = nullptr;
    std::vector<std::string> made;
};
