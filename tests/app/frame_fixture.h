#pragma once
// A real main frame on a real connection to the test server, and the small
// helpers the frame tests share: sending menu commands, tool clicks and choice
// selections the way the toolkit does, and answering message boxes while
// checking their text.
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/testing.h>
#include <wx/toolbar.h>
#include <wx/stopwatch.h>
#include <wx/weakref.h>

#include "app/main_frame.h"
#include "app/orrery_frame.h"
#include "db/active_conv.h"
#include "db/connect_server.h"
#include "db/db_session.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/grid_stack.h"
#include "results/result_grid_pane.h"
#include "results/result_notebook.h"
#include "tests/support/expect_box.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_server.h"
#include "tests/support/wx_print.h"

// Connects a session to the test server the way the connection dialog does.
inline std::unique_ptr<DbSession> ConnectTestSession(const wxString& name, const std::string& db)
{
    const TestServer& server = TestServerParams();
    auto session = std::make_unique<DbSession>();
    session->name = name;
    session->handle = NewHandle();
    EXPECT_NE(ConnectServer(session->handle, wxString(server.host), wxString(server.user),
                            wxString(server.password), wxString::FromUTF8(db),
                            wxString::Format("%u", server.port)),
              nullptr);
    session->facts = FactsOfHandle(session->handle);
    return session;
}

class FrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        session = ConnectTestSession("test", TestServerParams().db);
        frame = static_cast<Orrery*>(CreateMainFrame(session.get()));
        RunPendingEvents();
    }

    void TearDown() override
    {
        // A test may have ended the frame already (Exit, the close box, the
        // tray's Close). The pages close their connections when they go.
        if (frame && !frame->IsBeingDeleted())
            frame->Destroy();
        RunPendingEvents();
        SetActiveConv(std::make_unique<wxCSConv>(wxFONTENCODING_SYSTEM));
    }

    // As the toolkit does for a menu item or its accelerator: a check item
    // changes its state first.
    void Menu(int id)
    {
        frame->ProcessCommand(id);
        RunPendingEvents(20);
        WaitForRuns();
    }

    // As the toolkit does for a click on a tool.
    void Tool(int id)
    {
        frame->GetToolBar()->OnLeftClick(id, false);
        RunPendingEvents(20);
        WaitForRuns();
    }

    // Runs go on after the command that started them; this waits for their end.
    void WaitForRuns()
    {
        EXPECT_TRUE(WaitUntil([this] { return !frame || !frame->editNotebook->AnyRunInFlight(); }, 60000))
            << "a run did not end";
        RunPendingEvents(20);
    }

    // The first grid of the Result page once its rows can be edited (the
    // keys of its table are read after the run); null when they never can.
    ResultGridPane* EditableResultPane()
    {
        ResultGridPane* pane = nullptr;
        EXPECT_TRUE(WaitUntil([&] {
            wxGrid* grid = frame->CurrentResults()->GetGridStack()->GridAt(0);
            pane = grid ? dynamic_cast<ResultGridPane*>(grid->GetParent()) : nullptr;
            return pane && pane->Editable();
        }));
        return pane && pane->Editable() ? pane : nullptr;
    }

    // As the toolkit does when the user picks an entry of a choice.
    void Choose(wxChoice* choice, int index)
    {
        choice->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(index);
        event.SetString(choice->GetString(index));
        choice->HandleWindowEvent(event);
        RunPendingEvents(20);
        WaitForRuns();
    }

    // The tree item under parent with that label; not IsOk() when none.
    wxTreeItemId Child(wxTreeItemId parent, const wxString& label) const
    {
        wxTreeItemIdValue cookie;
        for (wxTreeItemId item = frame->schemaTree->GetFirstChild(parent, cookie); item.IsOk();
             item = frame->schemaTree->GetNextChild(parent, cookie)) {
            if (frame->schemaTree->GetItemText(item) == label)
                return item;
        }
        return wxTreeItemId();
    }

    // The first page's server node.
    wxTreeItemId ServerNode() const
    {
        wxTreeItemIdValue cookie;
        return frame->schemaTree->GetFirstChild(frame->schemaTree->GetRootItem(), cookie);
    }

    Edit* Editor() const { return frame->editNotebook->CurrentEditor(); }
    MYSQL* PageHandle() const { return frame->editNotebook->CurrentHandle(); }
    wxString Status(int field) const { return frame->statusBar->GetStatusText(field); }

    std::unique_ptr<DbSession> session;
    wxWeakRef<Orrery> frame;
};
