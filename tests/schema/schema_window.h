#pragma once
// A window holding the widgets the schema browser works on, as the main frame
// holds them: the tree, the editor notebook, the result notebook, a five-field
// status bar, the database choice and the query log. Connections opened here
// are closed when the window goes, unless a test closed them itself.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>

#include "db/connect_server.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "results/result_notebook.h"
#include "schema/schema_commands.h"
#include "schema/schema_tree.h"
#include "tests/support/screenshot.h"
#include "tests/support/test_server.h"
#include "tests/support/work_frame.h"
#include "tests/support/wx_print.h"
#include "ui/window_ids.h"

struct SchemaWindow {
    wxFrame* frame = nullptr;
    wxTreeCtrl* tree = nullptr;
    EditNotebook* editNotebook = nullptr;
    ResultNotebook* resultNotebook = nullptr;
    wxStatusBar* statusBar = nullptr;
    wxChoice* dbChoice = nullptr;
    Edit* queryLog = nullptr;
    std::vector<MYSQL*> handles;

    SchemaWindow()
    {
        auto* work = new WorkFrame("schema", wxSize(1200, 760));
        frame = work;
        tree = work->tree;
        editNotebook = work->editNotebook;
        resultNotebook = work->resultNotebook;
        statusBar = work->statusBar;
        dbChoice = work->dbChoice;
        queryLog = work->queryLog;
    }

    ~SchemaWindow()
    {
        // The pages close their connections.
        frame->Destroy();
        RunPendingEvents(20);
    }

    // A new connection as the program opens one: a page, then its server node.
    MYSQL* Open(const wxString& name, const std::string& db = std::string())
    {
        MYSQL* handle = ConnectTestHandle(db);
        if (!handle)
            return nullptr;
        OpenWith(handle, name);
        return handle;
    }

    // A connection the test connected itself, opened the same way.
    void OpenWith(MYSQL* handle, const wxString& name)
    {
        handles.push_back(handle);
        editNotebook->AddEditPage(handle, name);
        const int page = static_cast<int>(editNotebook->GetPageCount()) - 1;
        FillServerNode(editNotebook->PageConnection(page), tree, editNotebook, name, dbChoice, true, page);
        WaitForAnswers();
    }

    // The tree's statements and runs go on after the call that started them.
    void WaitForAnswers()
    {
        EXPECT_TRUE(WaitUntil([this] { return !editNotebook->AnyRunInFlight(); }, 60000))
            << "an answer did not arrive";
        RunPendingEvents(20);
    }

    // The test closed this handle (Close Connection); the window must not.
    void Forget(MYSQL* handle)
    {
        handles.erase(std::remove(handles.begin(), handles.end(), handle), handles.end());
    }

    std::vector<wxTreeItemId> Children(wxTreeItemId parent) const
    {
        std::vector<wxTreeItemId> items;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = tree->GetFirstChild(parent, cookie); child.IsOk();
             child = tree->GetNextChild(parent, cookie))
            items.push_back(child);
        return items;
    }

    std::vector<wxString> Labels(wxTreeItemId parent) const
    {
        std::vector<wxString> labels;
        for (wxTreeItemId child : Children(parent))
            labels.push_back(tree->GetItemText(child));
        return labels;
    }

    wxTreeItemId Server(int index) const
    {
        const std::vector<wxTreeItemId> servers = Children(tree->GetRootItem());
        return index < static_cast<int>(servers.size()) ? servers[index] : wxTreeItemId();
    }

    // The child of parent with this label; a test failure when there is none.
    wxTreeItemId Child(wxTreeItemId parent, const wxString& label) const
    {
        for (wxTreeItemId child : Children(parent))
            if (tree->GetItemText(child) == label)
                return child;
        ADD_FAILURE() << "no item " << label.utf8_string() << " under "
                      << (parent.IsOk() ? tree->GetItemText(parent).utf8_string() : "?");
        return wxTreeItemId();
    }

    void Activate(wxTreeItemId item)
    {
        ActivateSchemaItem(editNotebook, item, tree, statusBar, dbChoice, queryLog, resultNotebook);
        RunPendingEvents(20);
        WaitForAnswers();
    }

    void Command(int id, wxTreeItemId item)
    {
        tree->SelectItem(item, true);
        RunSchemaCommand(id, editNotebook, tree->GetSelection(), tree, statusBar, dbChoice, queryLog,
                         resultNotebook);
        RunPendingEvents(20);
        WaitForAnswers();
    }

    // A database item with its folders and tables loaded.
    wxTreeItemId OpenDatabase(int server, const wxString& db)
    {
        const wxTreeItemId item = Child(Server(server), db);
        if (item.IsOk())
            Activate(item);
        return item;
    }

    std::vector<wxString> ChoiceItems() const
    {
        std::vector<wxString> items;
        for (unsigned int i = 0; i < dbChoice->GetCount(); ++i)
            items.push_back(dbChoice->GetString(i));
        return items;
    }
};

inline bool Contains(const std::vector<wxString>& labels, const wxString& label)
{
    return std::find(labels.begin(), labels.end(), label) != labels.end();
}

#include <memory>

#include <wx/msgdlg.h>
#include <wx/testing.h>

// A message box answered with OK; its caption and text are kept for the test.
struct SeenMessageBox {
    wxString caption;
    wxString message;
    long style = 0;
};

class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox> {
public:
    explicit ExpectMessageBox(std::shared_ptr<SeenMessageBox> seen) : seen(std::move(seen)) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        seen->caption = dialog->GetCaption();
        seen->message = dialog->GetMessage();
        seen->style = dialog->GetMessageDialogStyle();
        return wxID_OK;
    }

private:
    std::shared_ptr<SeenMessageBox> seen;
};

// Undoes a version or routine-table override when the test ends.
#include "schema/schema_seams.h"
struct SeamReset {
    ~SeamReset()
    {
        SetServerVersionOverride(wxString());
        SetProcTableOverride(wxString());
    }
};

// The server's thread id of a handle, and a KILL of it from another session.
inline void KillConnection(MYSQL* handle)
{
    const std::string id = QueryValue(handle, "select connection_id()");
    ASSERT_FALSE(id.empty());
    ExecAdminSql("KILL " + id);
    RunPendingEvents(50);
}
