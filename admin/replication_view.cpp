#include "admin/replication_view.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "admin/admin_read_only.h"
#include "admin/note_line.h"
#include "admin/text_rows_table.h"
#include "db/active_conv.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "ui/window_ids.h"

namespace {

constexpr int defaultChoice = 1;
enum Table { ChannelsTable, ReplicasTable, GaleraTable };

wxString Shown(const std::string& bytes)
{
    return FromServerBytes(bytes.c_str());
}

wxString SummaryOf(const ReplicationSnapshot& snapshot)
{
    wxString text;
    for (const ReplicaChannel& channel : snapshot.channels) {
        const wxString name = channel.name.empty() ? wxString("The replica connection") : "Replica connection \"" + Shown(channel.name) + "\"";
        if (!channel.lastSqlError.empty() || !channel.lastIoError.empty())
            text += name + " is broken: " + Shown(channel.lastSqlError.empty() ? channel.lastIoError : channel.lastSqlError) + "\n";
        else if (channel.ioRunning != "Yes" || channel.sqlRunning != "Yes")
            text += name + " is stopped (I/O thread " + Shown(channel.ioRunning) + ", SQL thread " + Shown(channel.sqlRunning) + ").\n";
        else
            text += name + " runs, " + Shown(channel.secondsBehind.empty() ? std::string("?") : channel.secondsBehind) +
                    " s behind its source.\n";
    }
    if (!snapshot.replicas.empty())
        text += wxString::Format("This server has %zu replica%s.\n", snapshot.replicas.size(),
                                 snapshot.replicas.size() == 1 ? "" : "s");
    if (!snapshot.galera.empty()) {
        std::string status, state, size;
        for (const NamedValue& value : snapshot.galera) {
            if (value.first == "wsrep_cluster_status")
                status = value.second;
            else if (value.first == "wsrep_local_state_comment")
                state = value.second;
            else if (value.first == "wsrep_cluster_size")
                size = value.second;
        }
        text += "Galera node: " + Shown(state) + " in a " + Shown(status) + " cluster of " + Shown(size) + " nodes.\n";
    }
    if (text.empty())
        text = "This server is no replica, has no replicas and is no Galera node.";
    return text.Strip(wxString::trailing);
}

}  // namespace

ReplicationView::ReplicationView(wxWindow* parent, const Connection& model, const wxString& connectionName)
    : wxPanel(parent, wxID_ANY), session(*this),
      loop(session,
           [this](MYSQL* handle, unsigned long long, bool* failed) -> std::function<void()> {
               ReplicationSnapshot snapshot = ReadReplication(handle);
               *failed = !snapshot.error.empty();
               return [this, snapshot = std::move(snapshot)]() mutable { Apply(std::move(snapshot)); };
           }),
      connectionName(connectionName)
{
    auto* bar = new wxBoxSizer(wxHORIZONTAL);
    intervalChoice = AddIntervalChoice(this, bar, ID_REPLICATION_REFRESH, defaultChoice, loop);
    threadChoice = new wxChoice(this, ID_REPLICATION_THREADS);
    for (const char* label : {"Both threads", "I/O thread", "SQL thread"})
        threadChoice->Append(label);
    threadChoice->SetSelection(0);
    bar->Add(threadChoice, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    bar->Add(new wxButton(this, ID_REPLICATION_STOP, "Stop"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    bar->Add(new wxButton(this, ID_REPLICATION_START, "Start"), 0, wxALIGN_CENTER_VERTICAL);

    summary = new wxStaticText(this, wxID_ANY, wxString());
    notice = new wxStaticText(this, ID_REPLICATION_NOTICE, "Connecting...");
    const std::vector<wxString> labels[3] = {
        {"Connection", "Source", "I/O", "SQL", "Behind (s)", "Last I/O error", "Last SQL error", "GTID I/O position",
         "GTID applied"},
        {"Server id", "Host", "Port", "Dump thread"},
        {"Galera", "Value"}};
    const int ids[3] = {ID_REPLICATION_REPLICAS, ID_REPLICATION_HOSTS, ID_REPLICATION_GALERA};
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(bar, 0, wxEXPAND | wxALL, 4);
    sizer->Add(summary, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    sizer->Add(notice, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    for (int t = 0; t < 3; ++t) {
        grids[t] = new wxGrid(this, ids[t]);
        tables[t] = new TextRowsTable(labels[t]);
        grids[t]->SetTable(tables[t], true, wxGrid::wxGridSelectRows);
        grids[t]->EnableEditing(false);
        grids[t]->SetRowLabelSize(0);
        grids[t]->SetColLabelSize(22);
    }
    sizer->Add(grids[ChannelsTable], 1, wxEXPAND | wxBOTTOM, 4);
    lower->Add(grids[ReplicasTable], 1, wxEXPAND | wxRIGHT, 4);
    lower->Add(grids[GaleraTable], 1, wxEXPAND);
    sizer->Add(lower, 1, wxEXPAND);
    SetSizer(sizer);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetChosenThreads(false); }, ID_REPLICATION_STOP);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetChosenThreads(true); }, ID_REPLICATION_START);

    loop.Open(model, notice, "replication page");
}

void ReplicationView::SetInterval(int choice)
{
    loop.SetInterval(choice);
}

void ReplicationView::RefreshNow()
{
    loop.RefreshNow();
}

void ReplicationView::Apply(ReplicationSnapshot snapshot)
{
    if (!snapshot.error.empty()) {
        SetNoteLine(notice, "The replication state could not be read: " + Shown(snapshot.error));
    } else {
        last = std::move(snapshot);
        std::vector<std::vector<std::string>> channels, replicas, galera;
        for (const ReplicaChannel& c : last.channels)
            channels.push_back({c.name, c.source, c.ioRunning, c.sqlRunning, c.secondsBehind.empty() ? "NULL" : c.secondsBehind,
                                c.lastIoError, c.lastSqlError, c.gtidIoPos, c.gtidSlavePos});
        for (const ReplicaHost& r : last.replicas)
            replicas.push_back({r.serverId, r.host, r.port, r.dumpThread});
        for (const NamedValue& value : last.galera)
            galera.push_back({value.first, value.second});
        const std::vector<std::string> nodes = GaleraNodes(last.galera);
        for (std::size_t i = 0; i < nodes.size(); ++i)
            galera.push_back({i == 0 ? "cluster nodes" : "", nodes[i]});
        tables[ChannelsTable]->Show(grids[ChannelsTable], std::move(channels));
        tables[ReplicasTable]->Show(grids[ReplicasTable], std::move(replicas));
        tables[GaleraTable]->Show(grids[GaleraTable], std::move(galera));
        // A few rows: the columns fit their texts.
        for (wxGrid* grid : grids)
            grid->AutoSizeColumns(false);
        const wxString text = SummaryOf(last);
        if (summary->GetLabel() != text) {
            summary->SetLabel(text);
            Layout();
        }
    }
}

void ReplicationView::SetChosenThreads(bool start)
{
    const int row = grids[ChannelsTable]->GetGridCursorRow();
    if (last.channels.empty()) {
        SetNoteLine(notice, "This server has no replica connection.");
        return;
    }
    const std::size_t chosen = row >= 0 && static_cast<std::size_t>(row) < last.channels.size() ? row : 0;
    SetThreads(start, last.channels[chosen].name, threadChoice->GetSelection());
}

void ReplicationView::SetThreads(bool start, const std::string& channel, int which)
{
    Connection* connection = session.Get();
    if (!connection)
        return;
    const std::string statement =
        ReplicaThreadStatement(start, channel, which, last.replicaWords, connection->SessionStyle());
    const wxString shown = Shown(statement);
    const wxString refused = AdminReadOnlyRefusal(*connection, statement);
    if (!refused.empty()) {
        SetNoteLine(notice, refused);
        return;
    }
    if (wxMessageBox("This statement will be sent:\n\n" + shown, start ? "Start Replica" : "Stop Replica",
                     wxOK | wxCANCEL | wxICON_QUESTION, this) != wxOK)
        return;
    Lifeline<ReplicationView>::Ref ref = lifeline.Get();
    connection->Post([connection, ref, statement](MYSQL* handle) {
        BatchPtr batch(RunBatch(handle, statement.c_str()));
        const std::string error =
            batch->head && batch->head->kind == ResultError ? batch->head->text.value_or(std::string()) : std::string();
        connection->Deliver([ref, statement, error] {
            ReplicationView* view = ref.Get();
            if (!view)
                return;
            SetNoteLine(view->notice, error.empty() ? "Done: " + Shown(statement) : Shown(statement) + ": " + Shown(error));
            view->RefreshNow();
        });
    });
}
