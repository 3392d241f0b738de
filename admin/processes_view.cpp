#include "admin/processes_view.h"

#include <algorithm>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "admin/admin_read_only.h"
#include "admin/note_line.h"
#include "admin/process_grid_table.h"
#include "admin/text_rows_table.h"
#include "db/active_conv.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "ui/window_ids.h"

namespace {

constexpr int defaultChoice = 1;

std::string ServerKey(const ConnectParams& params)
{
    return params.host + "\n" + std::to_string(params.port) + "\n" + params.unixSocket;
}

std::string IdList(const std::vector<unsigned long long>& ids)
{
    std::string text;
    for (unsigned long long id : ids)
        text += (text.empty() ? "" : ", ") + std::to_string(id);
    return text;
}

}  // namespace

ProcessesView::ProcessesView(wxWindow* parent, const Connection& model, const wxString& connectionName)
    : wxPanel(parent, wxID_ANY), session(*this),
      loop(session,
           [this](MYSQL* handle, unsigned long long read, bool* failed) -> std::function<void()> {
               ProcessSnapshot snapshot = ReadProcessList(handle);
               *failed = !snapshot.error.empty();
               return [this, read, snapshot = std::move(snapshot)]() mutable { Apply(read, std::move(snapshot)); };
           }),
      connectionName(connectionName),
      environment(model.Params().settings.environment), hostKey(ServerKey(model.Params()))
{
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    intervalChoice = AddIntervalChoice(this, bar, ID_PROCESS_INTERVAL, defaultChoice, loop);
    hideSleeping = new wxCheckBox(this, ID_PROCESS_HIDE_SLEEPING, "Hide sleeping");
    bar->Add(hideSleeping, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    filterBox = new wxTextCtrl(this, ID_PROCESS_FILTER, wxString(), wxDefaultPosition, wxSize(200, -1));
    filterBox->SetHint("Filter");
    bar->Add(filterBox, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    bar->Add(new wxButton(this, ID_PROCESS_KILL_QUERY, "Kill Query"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    bar->Add(new wxButton(this, ID_PROCESS_KILL_CONNECTION, "Kill Connection"), 0, wxALIGN_CENTER_VERTICAL);

    privilegeNote = new wxStaticText(this, ID_PROCESS_PRIVILEGE_NOTE, wxString());
    privilegeNote->Hide();
    notice = new wxStaticText(this, ID_PROCESS_NOTICE, "Connecting...");

    grid = new wxGrid(this, ID_PROCESS_GRID, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    table = new ProcessGridTable;
    grid->SetTable(table, true, wxGrid::wxGridSelectRows);
    grid->EnableEditing(false);
    grid->SetRowLabelSize(80);
    grid->SetColLabelSize(24);
    const int widths[ProcessColumnCount] = {70, 100, 140, 110, 90, 60, 160, 70, 400};
    for (int c = 0; c < ProcessColumnCount; ++c)
        grid->SetColSize(c, widths[c]);

    detail = new wxTextCtrl(this, ID_PROCESS_DETAIL, wxString(), wxDefaultPosition, wxSize(-1, 70),
                            wxTE_MULTILINE | wxTE_READONLY);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(bar, 0, wxEXPAND | wxALL, 4);
    sizer->Add(privilegeNote, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    sizer->Add(notice, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    sizer->Add(grid, 1, wxEXPAND);
    sizer->Add(detail, 0, wxEXPAND | wxTOP, 2);
    SetSizer(sizer);

    loop.onTick = [this] {
        if (onTick)
            onTick();
    };
    hideSleeping->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ShowRows(); });
    filterBox->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { ShowRows(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Kill(true); }, ID_PROCESS_KILL_QUERY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Kill(false); }, ID_PROCESS_KILL_CONNECTION);
    grid->Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &ProcessesView::OnLabelClick, this);
    grid->Bind(wxEVT_GRID_SELECT_CELL, [this](wxGridEvent& event) {
        event.Skip();
        CallAfter([this] { ShowDetail(); });
    });

    loop.Open(model, notice, "process list");
}

ProcessesView::~ProcessesView() = default;

void ProcessesView::SetInterval(int choice)
{
    loop.SetInterval(choice);
}

void ProcessesView::RefreshNow()
{
    loop.RefreshNow();
}

void ProcessesView::Apply(unsigned long long read, ProcessSnapshot snapshot)
{
    if (!snapshot.error.empty()) {
        SetNoteLine(notice, "The process list could not be read: " + FromServerBytes(snapshot.error.c_str()));
    } else {
        last = std::move(snapshot);
        SetNoteLine(privilegeNote, last.seesAll ? wxString()
                                             : wxString("This account lacks the PROCESS privilege: only its own "
                                                        "sessions are listed, other accounts' sessions cannot be seen."));
        ShowRows();
        CheckKills(read);
    }
    Layout();
    if (onRefreshed)
        onRefreshed();
}

std::vector<SessionMark> ProcessesView::MarksOf(const std::vector<ProcessRow>& shown) const
{
    // The program's own sessions on this server: every open connection's
    // (each page's, the tree's, and the administration pages').
    std::map<unsigned long, SessionMark> own;
    const Connection* mine = session.Get();
    for (const Connection* connection : OpenConnections())
        if (ServerKey(connection->Params()) == hostKey)
            own[connection->ServerThreadId()] = connection == mine ? SessionMark::ThisList : SessionMark::Orrery;
    std::vector<SessionMark> marks;
    marks.reserve(shown.size());
    for (const ProcessRow& row : shown) {
        const auto found = own.find(static_cast<unsigned long>(row.id));
        marks.push_back(found != own.end()         ? found->second
                        : IsReplicationThread(row) ? SessionMark::Replication
                                                   : SessionMark::None);
    }
    return marks;
}

void ProcessesView::ShowRows()
{
    const std::vector<unsigned long long> selected = SelectedIds();
    const int cursorRow = grid->GetGridCursorRow();
    const unsigned long long cursorId =
        cursorRow >= 0 && cursorRow < table->GetNumberRows() ? table->Rows()[static_cast<std::size_t>(cursorRow)].id
                                                             : 0;
    const int cursorCol = std::max(0, grid->GetGridCursorCol());

    std::vector<ProcessRow> shown = ShownRows(last.rows, ToServerBytes(filterBox->GetValue()),
                                              hideSleeping->GetValue(), sortColumn, sortAscending);
    std::vector<SessionMark> marks = MarksOf(shown);
    const int oldCount = table->GetNumberRows();
    const std::vector<bool> changed = table->Replace(std::move(shown), std::move(marks));
    const int newCount = table->GetNumberRows();
    // Only the rows whose text changed are painted again.
    if (ShowReplacedRows(grid, table, oldCount, changed))
        grid->GetGridRowLabelWindow()->Refresh();

    // The selection and the cursor stay on the same sessions, wherever they
    // are now in the order.
    SelectIds(std::set<unsigned long long>(selected.begin(), selected.end()));
    for (int r = 0; r < newCount; ++r)
        if (cursorId && table->Rows()[static_cast<std::size_t>(r)].id == cursorId) {
            if (r != grid->GetGridCursorRow())
                grid->SetGridCursor(r, cursorCol);
            break;
        }
    ShowDetail();
}

void ProcessesView::SelectIds(const std::set<unsigned long long>& ids)
{
    std::vector<int> wanted;
    for (int r = 0; r < table->GetNumberRows(); ++r)
        if (ids.count(table->Rows()[static_cast<std::size_t>(r)].id))
            wanted.push_back(r);
    wxArrayInt now = grid->GetSelectedRows();
    std::vector<int> current(now.begin(), now.end());
    std::sort(current.begin(), current.end());
    if (current == wanted)
        return;
    grid->ClearSelection();
    for (int r : wanted)
        grid->SelectRow(r, true);
}

std::vector<unsigned long long> ProcessesView::SelectedIds() const
{
    std::vector<unsigned long long> ids;
    const wxArrayInt rows = grid->GetSelectedRows();
    for (int r : rows)
        if (r >= 0 && r < table->GetNumberRows())
            ids.push_back(table->Rows()[static_cast<std::size_t>(r)].id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

const std::vector<ProcessRow>& ProcessesView::Shown() const
{
    return table->Rows();
}

wxString ProcessesView::MarkOf(unsigned long long id) const
{
    for (int r = 0; r < table->GetNumberRows(); ++r)
        if (table->Rows()[static_cast<std::size_t>(r)].id == id)
            return SessionMarkLabel(table->Mark(r));
    return wxString();
}

void ProcessesView::SortBy(int column, bool ascending)
{
    sortColumn = column;
    sortAscending = ascending;
    table->SetSort(column, ascending);
    grid->GetGridColLabelWindow()->Refresh();
    // Every row may move.
    ShowRows();
    grid->ForceRefresh();
}

void ProcessesView::OnLabelClick(wxGridEvent& event)
{
    const int col = event.GetCol();
    if (col < 0 || event.GetRow() >= 0) {
        event.Skip();
        return;
    }
    SortBy(col, col == sortColumn ? !sortAscending : true);
}

void ProcessesView::ShowDetail()
{
    const int row = grid->GetGridCursorRow();
    if (row < 0 || row >= table->GetNumberRows()) {
        detail->ChangeValue(wxString());
        return;
    }
    const ProcessRow& process = table->Rows()[static_cast<std::size_t>(row)];
    wxString text = wxString::Format("Session %llu, %s@%s", process.id, FromServerBytes(process.user.c_str()),
                                     FromServerBytes(process.host.c_str()));
    if (!process.databaseNull)
        text += ", database " + FromServerBytes(process.database.c_str());
    text += ":\n" + (process.statementNull ? wxString("(no statement)") : FromServerBytes(process.statement.c_str()));
    if (detail->GetValue() != text)
        detail->ChangeValue(text);
}

void ProcessesView::Kill(bool queryOnly)
{
    Connection* connection = session.Get();
    const wxString caption = queryOnly ? "Kill Query" : "Kill Connection";
    if (!connection) {
        SetNoteLine(notice, "The process list is not connected.");
        return;
    }
    std::vector<unsigned long long> ids = SelectedIds();
    if (ids.empty()) {
        const int row = grid->GetGridCursorRow();
        if (row >= 0 && row < table->GetNumberRows())
            ids.push_back(table->Rows()[static_cast<std::size_t>(row)].id);
    }
    if (ids.empty()) {
        SetNoteLine(notice, "Select the sessions to kill.");
        return;
    }
    for (const std::string& kill : KillStatements(ids, queryOnly)) {
        const wxString refused = AdminReadOnlyRefusal(*connection, kill);
        if (!refused.empty()) {
            SetNoteLine(notice, refused);
            return;
        }
    }
    const std::string question =
        KillQuestion(ids.size(), queryOnly, connectionName.utf8_string(), environment);
    if (wxMessageBox(wxString::FromUTF8(question), caption, wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) != wxYES)
        return;

    std::map<unsigned long long, std::string> statements;
    for (const ProcessRow& row : last.rows)
        statements[row.id] = row.statement;
    Lifeline<ProcessesView>::Ref ref = lifeline.Get();
    connection->Post([connection, ref, ids, queryOnly, statements](MYSQL* handle) {
        std::vector<std::string> errors;
        const std::vector<std::string> kills = KillStatements(ids, queryOnly);
        for (const std::string& kill : kills) {
            BatchPtr batch(RunBatch(handle, kill.c_str()));
            if (batch->head && batch->head->kind == ResultError)
                errors.push_back(kill + ": " + batch->head->text.value_or(std::string()));
        }
        connection->Deliver([ref, ids, queryOnly, statements, errors] {
            ProcessesView* view = ref.Get();
            if (!view)
                return;
            for (unsigned long long id : ids) {
                PendingKill pending;
                pending.queryOnly = queryOnly;
                const auto found = statements.find(id);
                pending.statement = found == statements.end() ? std::string() : found->second;
                pending.afterRead = view->loop.ReadsStarted();
                view->pendingKills[id] = pending;
            }
            wxString text = wxString::Format("%s sent for %s; the next refresh confirms it.",
                                             queryOnly ? "Kill Query" : "Kill Connection", IdList(ids));
            for (const std::string& error : errors)
                text += "\n" + FromServerBytes(error.c_str());
            SetNoteLine(view->notice, text);
            view->Layout();
            view->RefreshNow();
        });
    });
}

void ProcessesView::CheckKills(unsigned long long read)
{
    std::vector<unsigned long long> gone, ended, stillThere;
    for (auto it = pendingKills.begin(); it != pendingKills.end();) {
        PendingKill& pending = it->second;
        if (read <= pending.afterRead) {
            ++it;
            continue;
        }
        const auto row = std::find_if(last.rows.begin(), last.rows.end(),
                                      [&](const ProcessRow& r) { return r.id == it->first; });
        bool done = false;
        if (row == last.rows.end()) {
            gone.push_back(it->first);
            done = true;
        } else if (pending.queryOnly && (row->command != "Query" || row->statement != pending.statement)) {
            ended.push_back(it->first);
            done = true;
        } else if (--pending.readsLeft <= 0) {
            stillThere.push_back(it->first);
            done = true;
        }
        it = done ? pendingKills.erase(it) : std::next(it);
    }
    if (gone.empty() && ended.empty() && stillThere.empty())
        return;
    wxString text;
    if (!gone.empty())
        text += (gone.size() == 1 ? "Session " + IdList(gone) + " is gone." : "Sessions " + IdList(gone) + " are gone.");
    if (!ended.empty())
        text += (text.empty() ? "" : " ") +
                wxString(ended.size() == 1 ? "The statement of session " + IdList(ended) + " ended; the session stays."
                                           : "The statements of sessions " + IdList(ended) +
                                                 " ended; the sessions stay.");
    if (!stillThere.empty())
        text += (text.empty() ? "" : " ") + wxString("Still listed after the kill: " + IdList(stillThere) + ".");
    SetNoteLine(notice, text);
}
