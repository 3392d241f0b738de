#pragma once

// The widgets a run writes to, as the main frame holds them, and a connection
// to the test server.

#include <string>

#include <wx/choice.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "db/connect_server.h"
#include "editor/edit.h"
#include "results/result_notebook.h"
#include "results/statement_runner.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_server.h"
#include "tests/support/work_frame.h"

struct ResultWindows {
    WorkFrame* frame = nullptr;
    ResultNotebook* notebook = nullptr;
    wxStatusBar* statusBar = nullptr;
    wxChoice* dbChoice = nullptr;
    Edit* queryLog = nullptr;
    MYSQL* handle = nullptr;

    explicit ResultWindows(const std::string& db = TestServerParams().db)
    {
        frame = new WorkFrame("results", wxSize(1000, 700));
        notebook = frame->resultNotebook;
        statusBar = frame->statusBar;
        dbChoice = frame->dbChoice;
        queryLog = frame->queryLog;
        dbChoice->Append(wxString::FromUTF8(TestServerParams().db));
        dbChoice->Append(wxString::FromUTF8(TestServerParams().oddDb));
        dbChoice->Append("mysql");
        handle = ConnectTestHandle(db);
        RunPendingEvents(50);
    }

    ~ResultWindows()
    {
        if (handle)
            CloseHandle(handle);
        frame->Destroy();
        RunPendingEvents(20);
    }

    void Run(const wxString& sql, bool asText = false)
    {
        RunStatements(handle, sql, notebook, statusBar, dbChoice, queryLog, asText);
        RunPendingEvents(20);
    }

    wxString Messages() const { return notebook->GetMessageCtrl()->GetValue(); }

    // The text colour the Message page shows at a character position.
    wxColour MessageColourAt(long position) const
    {
        wxTextAttr style;
        notebook->GetMessageCtrl()->GetStyle(position, style);
        return style.GetTextColour();
    }
};
