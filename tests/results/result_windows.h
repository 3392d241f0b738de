#pragma once

// The widgets a run writes to, as the main frame holds them, and a connection
// to the test server.

#include <memory>
#include <string>

#include <wx/choice.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "db/connect_server.h"
#include "db/connection.h"
#include "editor/edit.h"
#include "results/result_notebook.h"
#include "results/statement_runner.h"
#include "tests/support/message_page.h"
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
    std::unique_ptr<Connection> connection;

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
        if (handle)
            connection = std::make_unique<Connection>(handle);
        RunPendingEvents(50);
    }

    ~ResultWindows()
    {
        connection.reset();
        frame->Destroy();
        RunPendingEvents(20);
    }

    // Runs and waits for the end of the run; the outcome as the runner gives it.
    RunOutcome Run(const wxString& sql, bool asText = false)
    {
        RunOutcome outcome;
        bool ended = false;
        RunStatements(connection.get(), sql, notebook, statusBar, dbChoice, queryLog, asText,
                      [&](const RunOutcome& result) {
                          outcome = result;
                          ended = true;
                      });
        EXPECT_TRUE(WaitUntil([&] { return ended; }, 60000)) << "the run did not end";
        RunPendingEvents(20);
        return outcome;
    }

    wxString Messages() const { return MessageText(notebook); }

    // The text colour the Message page shows at a character position.
    wxColour MessageColourAt(long position) const
    {
        return ::MessageColourAt(notebook, position);
    }
};
