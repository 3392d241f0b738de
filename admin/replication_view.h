#pragma once

#include <string>
#include <vector>

#include <wx/panel.h>

#include "admin/admin_session.h"
#include "admin/refresh_loop.h"
#include "admin/replication_state.h"
#include "db/lifeline.h"

class Connection;
class TextRowsTable;
class wxChoice;
class wxGrid;
class wxStaticText;

// How replication stands on the server: its replica connections (source,
// threads, delay, last errors, GTID positions), its own replicas, and a
// Galera node's state with the cluster's other nodes; a replica connection's
// threads stopped and started after the statement is shown. Read on a
// session of the page's own, refreshed like the process list.
class ReplicationView : public wxPanel {
public:
    ReplicationView(wxWindow* parent, const Connection& model, const wxString& connectionName);

    ConnectionId Model() const { return session.Model(); }
    bool Ready() const { return session.Get() != nullptr; }
    unsigned Refreshes() const { return loop.Refreshes(); }
    void RefreshNow();
    void SetInterval(int choice);
    const ReplicationSnapshot& Last() const { return last; }

    // Asks once with the statement, then stops or starts the threads
    // (0 both, 1 I/O, 2 SQL) of the replica connection with that name.
    void SetThreads(bool start, const std::string& connectionName, int which);

    wxStaticText* Notice() const { return notice; }
    wxStaticText* Summary() const { return summary; }

private:
    void Apply(ReplicationSnapshot snapshot);
    void SetChosenThreads(bool start);

    AdminSession session;
    RefreshLoop loop;
    wxString connectionName;
    wxChoice* intervalChoice = nullptr;
    wxChoice* threadChoice = nullptr;
    wxStaticText* summary = nullptr;
    wxStaticText* notice = nullptr;
    wxGrid* grids[3] = {};
    TextRowsTable* tables[3] = {};
    ReplicationSnapshot last;
    Lifeline<ReplicationView> lifeline{this};
};
