#include "admin/server_status_view.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include "admin/admin_read_only.h"
#include "admin/note_line.h"
#include "admin/text_rows_table.h"
#include "db/active_conv.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "ui/window_ids.h"

namespace {

constexpr int defaultChoice = 2;

}  // namespace

ServerStatusView::ServerStatusView(wxWindow* parent, const Connection& model, const wxString& connectionName)
    : wxPanel(parent, wxID_ANY), session(*this),
      loop(session,
           [this](MYSQL* handle, unsigned long long, bool* failed) -> std::function<void()> {
               ServerStatusSnapshot snapshot = ReadServerStatus(handle);
               *failed = !snapshot.error.empty();
               return [this, snapshot = std::move(snapshot)]() mutable { Apply(std::move(snapshot)); };
           }),
      connectionName(connectionName)
{
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    intervalChoice = AddIntervalChoice(this, bar, ID_STATUS_REFRESH, defaultChoice, loop);
    search = new wxTextCtrl(this, ID_STATUS_SEARCH, wxString(), wxDefaultPosition, wxSize(240, -1));
    search->SetHint("Search by name");
    bar->Add(search, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    bar->Add(new wxButton(this, ID_STATUS_SET_VALUE, "Set Value..."), 0, wxALIGN_CENTER_VERTICAL);

    notice = new wxStaticText(this, ID_STATUS_NOTICE, "Connecting...");
    pages = new wxNotebook(this, ID_STATUS_NOTEBOOK);
    const char* const titles[] = {"Global Status", "Session Variables", "Global Variables"};
    for (int p = 0; p < 3; ++p) {
        grids[p] = new wxGrid(pages, p == StatusPage ? ID_STATUS_GRID : ID_STATUS_VARIABLES_GRID);
        tables[p] = new TextRowsTable({"Name", "Value", p == StatusPage ? "Change" : "Can be set"});
        grids[p]->SetTable(tables[p], true, wxGrid::wxGridSelectRows);
        grids[p]->EnableEditing(false);
        grids[p]->SetRowLabelSize(0);
        grids[p]->SetColSize(0, 300);
        grids[p]->SetColSize(1, 360);
        grids[p]->SetColSize(2, 120);
        pages->AddPage(grids[p], titles[p]);
        if (p != StatusPage)
            grids[p]->Bind(wxEVT_GRID_CELL_LEFT_DCLICK, [this](wxGridEvent&) { SetSelectedVariable(); });
    }

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(bar, 0, wxEXPAND | wxALL, 4);
    sizer->Add(notice, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    sizer->Add(pages, 1, wxEXPAND);
    SetSizer(sizer);

    search->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ShowRows(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetSelectedVariable(); }, ID_STATUS_SET_VALUE);

    loop.Open(model, notice, "server status");
}

void ServerStatusView::SetInterval(int choice)
{
    loop.SetInterval(choice);
}

void ServerStatusView::RefreshNow()
{
    loop.RefreshNow();
}

void ServerStatusView::Apply(ServerStatusSnapshot snapshot)
{
    if (!snapshot.error.empty()) {
        SetNoteLine(notice, "The server status could not be read: " + FromServerBytes(snapshot.error.c_str()));
    } else {
        rates = StatusRates(last, snapshot);
        last = std::move(snapshot);
        ShowRows();
    }
}

void ServerStatusView::ShowRows()
{
    const std::string wanted = ToServerBytes(search->GetValue());
    std::vector<std::vector<std::string>> status;
    for (const NamedValue& entry : last.status)
        if (NameMatches(entry.first, wanted))
            status.push_back({entry.first, entry.second, RateText(rates, entry.first)});
    tables[StatusPage]->Show(grids[StatusPage], std::move(status));
    for (Page page : {SessionPage, GlobalPage}) {
        const bool global = page == GlobalPage;
        std::vector<std::vector<std::string>> rows;
        for (const NamedValue& entry : global ? last.globalVariables : last.sessionVariables)
            if (NameMatches(entry.first, wanted)) {
                const std::string mark = VariableMark(last.facts, entry.first, global);
                rows.push_back({entry.first, entry.second, mark.empty() ? "yes" : mark});
            }
        tables[page]->Show(grids[page], std::move(rows));
    }
}

const std::vector<std::vector<std::string>>& ServerStatusView::RowsOf(Page page) const
{
    return tables[page]->Rows();
}

void ServerStatusView::SetSelectedVariable()
{
    const int page = pages->GetSelection();
    if (page != SessionPage && page != GlobalPage) {
        SetNoteLine(notice, "Choose a variable on the Session Variables or Global Variables page.");
        return;
    }
    const int row = grids[page]->GetGridCursorRow();
    if (row < 0 || row >= tables[page]->GetNumberRows()) {
        SetNoteLine(notice, "Choose the variable to set.");
        return;
    }
    SetVariable(tables[page]->Rows()[static_cast<std::size_t>(row)][0], page == GlobalPage);
}

void ServerStatusView::SetVariable(const std::string& name, bool global)
{
    Connection* connection = session.Get();
    if (!connection)
        return;
    const wxString shownName = FromServerBytes(name.c_str());
    const std::string mark = VariableMark(last.facts, name, global);
    if (!mark.empty()) {
        SetNoteLine(notice, shownName + " cannot be set " + (global ? "globally" : "for a session") + ": it is " +
                         mark + ".");
        return;
    }
    std::string current;
    for (const NamedValue& entry : global ? last.globalVariables : last.sessionVariables)
        if (entry.first == name)
            current = entry.second;
    wxTextEntryDialog ask(this, "New value of " + shownName + (global ? " (SET GLOBAL):" : " (SET SESSION):"),
                          "Set Variable", FromServerBytes(current.c_str()));
    if (ask.ShowModal() != wxID_OK)
        return;
    const std::string statement =
        SetVariableStatement(name, ToServerBytes(ask.GetValue()), global, connection->SessionStyle());
    const wxString shownStatement = FromServerBytes(statement.c_str());
    const wxString refused = AdminReadOnlyRefusal(*connection, statement);
    if (!refused.empty()) {
        SetNoteLine(notice, refused);
        return;
    }
    if (wxMessageBox("This statement will be sent:\n\n" + shownStatement, "Set Variable",
                     wxOK | wxCANCEL | wxICON_QUESTION, this) != wxOK)
        return;
    if (!global && runInEditor) {
        runInEditor(shownStatement);
        SetNoteLine(notice, "Sent to the editor page's session: " + shownStatement);
        return;
    }
    Lifeline<ServerStatusView>::Ref ref = lifeline.Get();
    connection->Post([connection, ref, statement](MYSQL* handle) {
        BatchPtr batch(RunBatch(handle, statement.c_str()));
        const std::string error =
            batch->head && batch->head->kind == ResultError ? batch->head->text.value_or(std::string()) : std::string();
        connection->Deliver([ref, statement, error] {
            ServerStatusView* view = ref.Get();
            if (!view)
                return;
            const wxString shown = FromServerBytes(statement.c_str());
            SetNoteLine(view->notice, error.empty() ? "Done: " + shown : shown + ": " + FromServerBytes(error.c_str()));
            view->Layout();
            view->RefreshNow();
        });
    });
}
