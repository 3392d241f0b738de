#pragma once

// The widgets a run writes to, as the main frame holds them: a frame with the
// result notebook, a five-field status bar, a database choice and a query log.

#include <string>

#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "db/connect_server.h"
#include "editor/edit.h"
#include "results/result_notebook.h"
#include "results/statement_runner.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_server.h"

struct ResultWindows {
    wxFrame* frame = nullptr;
    ResultNotebook* notebook = nullptr;
    wxStatusBar* statusBar = nullptr;
    wxChoice* dbChoice = nullptr;
    Edit* queryLog = nullptr;
    MYSQL* handle = nullptr;

    explicit ResultWindows(const std::string& db = TestServerParams().db)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "results", wxPoint(0, 0), wxSize(1000, 700));
        statusBar = frame->CreateStatusBar(5);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        dbChoice = new wxChoice(frame, wxID_ANY);
        dbChoice->Append(wxString::FromUTF8(TestServerParams().db));
        dbChoice->Append(wxString::FromUTF8(TestServerParams().oddDb));
        dbChoice->Append("mysql");
        notebook = new ResultNotebook(frame, wxID_ANY);
        queryLog = new Edit(frame, wxID_ANY, wxDefaultPosition, wxSize(-1, 120),
                            wxSUNKEN_BORDER | wxVSCROLL, false);
        sizer->Add(dbChoice, 0);
        sizer->Add(notebook, 1, wxEXPAND);
        sizer->Add(queryLog, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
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
