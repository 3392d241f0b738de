// A program of the tests' own: the real main frame on the test server, its
// tabs kept in the workspace folder as the program keeps them. It opens the
// tabs a plan file lists, fills them, types the last characters through the
// X server, says "typed" on stdout, and then runs until it is ended: by Exit
// (plan "end exit"), by a signal, or by kill -9.
//
// Plan lines:
//   tab <caption> <text file> <caret> <anchor>   a page on its own connection
//   close <index>                                 the page closed, as Close Connection does
//   use <index> <database>                        the page's connection made to use it
//   type <text>                                   typed at the end of the last page
//   end exit|wait
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/stopwatch.h>
#include <wx/treectrl.h>
#include <wx/uiaction.h>

#include "app/end_on_signal.h"
#include "app/frame_workspace.h"
#include "app/main_frame.h"
#include "app/orrery_frame.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/db_session.h"
#include "db/link_facts.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "schema/schema_tree.h"
#include "tests/support/test_server.h"
#include "ui/window_ids.h"
#include "workspace/workspace_folder.h"

namespace {

struct PlannedTab {
    wxString caption;
    std::string text;
    int caret = 0;
    int anchor = 0;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

MYSQL* ConnectToTestServer()
{
    const TestServer& server = TestServerParams();
    MYSQL* handle = NewHandle();
    if (!ConnectServer(handle, wxString(server.host), wxString(server.user), wxString(server.password),
                       wxString(server.db), wxString::Format("%u", server.port))) {
        std::fprintf(stderr, "cannot connect to the test server\n");
        return nullptr;
    }
    return handle;
}

void Pump(int milliseconds)
{
    wxStopWatch watch;
    while (watch.Time() < milliseconds) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(5);
    }
}

// The editor's bytes (a NUL among them would end a wxString).
bool EndsWith(Edit* editor, const std::string& tail)
{
    const wxCharBuffer bytes = editor->GetTextRaw();
    const std::string text(bytes.data(), bytes.length());
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The user's Yes to Exit's question about unsaved text.
class YesToQuestions : public wxModalDialogHook {
protected:
    int Enter(wxDialog*) override { return wxID_YES; }
    void Exit(wxDialog*) override {}
};

class ChildApp : public wxApp {
public:
    bool OnInit() override
    {
        if (argc < 2)
            return false;
        EndOnSignals();
        hook.Register();
        std::ifstream plan(std::string(argv[1].utf8_string()));
        std::string line;
        std::vector<PlannedTab> tabs;
        std::vector<int> closes;
        std::vector<std::pair<int, std::string>> uses;
        std::string typed, end = "wait";
        while (std::getline(plan, line)) {
            std::istringstream words(line);
            std::string word;
            words >> word;
            if (word == "tab") {
                std::string caption, file;
                PlannedTab tab;
                words >> caption >> file >> tab.caret >> tab.anchor;
                tab.caption = wxString::FromUTF8(caption);
                tab.text = ReadAll(file);
                tabs.push_back(tab);
            } else if (word == "close") {
                int index = 0;
                words >> index;
                closes.push_back(index);
            } else if (word == "use") {
                int index = 0;
                std::string database;
                words >> index >> database;
                uses.emplace_back(index, database);
            } else if (word == "type") {
                std::getline(words >> std::ws, typed);
            } else if (word == "end") {
                words >> end;
            }
        }
        if (tabs.empty())
            return false;

        DbSession session;
        session.name = tabs[0].caption;
        session.handle = ConnectToTestServer();
        if (!session.handle)
            return false;
        session.facts = FactsOfHandle(session.handle);
        auto* frame = static_cast<Orrery*>(CreateMainFrame(&session));
        StartFrameWorkspace(frame, WorkspaceFolder(), {});
        EditNotebook* notebook = frame->editNotebook;
        for (std::size_t i = 1; i < tabs.size(); ++i) {
            MYSQL* handle = ConnectToTestServer();
            if (!handle)
                return false;
            notebook->AddEditPage(handle, FactsOfHandle(handle), tabs[i].caption);
            FillServerNode(notebook->PageConnection(static_cast<int>(i)), frame->schemaTree, notebook,
                           tabs[i].caption, frame->dbChoice, true, static_cast<int>(i));
        }
        for (std::size_t i = 0; i < tabs.size(); ++i)
            notebook->GetPageEditors()[i]->AddTextRaw(tabs[i].text.data(), static_cast<int>(tabs[i].text.size()));
        Pump(300);
        for (const auto& [index, database] : uses) {
            Connection* connection = notebook->PageConnection(index);
            UseDatabaseNode(connection, wxString::FromUTF8(database), frame->statusBar, frame->dbChoice);
            wxStopWatch watch;
            while (connection->CurrentDatabase() != database && watch.Time() < 10000)
                Pump(20);
        }
        for (int index : closes) {
            const wxTreeItemId root = frame->schemaTree->GetRootItem();
            wxTreeItemIdValue cookie;
            wxTreeItemId node = frame->schemaTree->GetFirstChild(root, cookie);
            for (int i = 0; i < index; ++i)
                node = frame->schemaTree->GetNextChild(root, cookie);
            notebook->DeleteEditPage(index);
            frame->schemaTree->Delete(node);
            tabs.erase(tabs.begin() + index);
        }

        // The last characters typed for real into the last page.
        const int last = static_cast<int>(notebook->GetPageCount()) - 1;
        notebook->SetSelection(static_cast<std::size_t>(last));
        Edit* editor = notebook->GetPageEditors()[static_cast<std::size_t>(last)];
        // Without a window manager the keys go to the window under the pointer.
        frame->Raise();
        wxUIActionSimulator pointer;
        pointer.MouseMove(editor->GetScreenRect().GetPosition() + wxPoint(80, 40));
        Pump(100);
        pointer.MouseClick();
        Pump(200);
        editor->SetFocus();
        editor->DocumentEnd();
        Pump(200);
        if (!typed.empty()) {
            wxUIActionSimulator().Text(typed.c_str());
            wxStopWatch watch;
            while (!EndsWith(editor, typed) && watch.Time() < 10000)
                Pump(20);
        }
        for (std::size_t i = 0; i < tabs.size(); ++i)
            notebook->GetPageEditors()[i]->SetSelection(tabs[i].anchor, tabs[i].caret);
        wxTheApp->ProcessPendingEvents();
        std::printf("typed %s\n", EndsWith(editor, typed) ? "ok" : "missing");
        std::fflush(stdout);
        if (end == "exit")
            frame->CallAfter([frame] { frame->ProcessCommand(ID_MENU_EXIT); });
        return true;
    }

    int OnExit() override
    {
        FinishEndOnSignals();
        return wxApp::OnExit();
    }

private:
    YesToQuestions hook;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(ChildApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
