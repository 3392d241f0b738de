#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "admin/admin_session.h"
#include "admin/process_list.h"
#include "admin/refresh_loop.h"
#include "db/lifeline.h"
#include "db/session_settings.h"

class Connection;
class ProcessGridTable;
class wxCheckBox;
class wxChoice;
class wxGrid;
class wxGridEvent;
class wxStaticText;
class wxTextCtrl;

// The server's sessions, read on a session of the page's own and refreshed
// every 1, 2 or 5 seconds (or paused): filtered, sorted by any column, with
// the program's own sessions and replication threads marked, and the
// selected sessions' statements or connections killed.
class ProcessesView : public wxPanel {
public:
    ProcessesView(wxWindow* parent, const Connection& model, const wxString& connectionName);
    ~ProcessesView() override;

    // The connection the page follows.
    ConnectionId Model() const { return session.Model(); }

    // Reads the list now (after the read in flight, if one is).
    void RefreshNow();
    // The refresh interval by the choice's index: 1, 2, 5 seconds, paused.
    void SetInterval(int choice);
    void SortBy(int column, bool ascending);
    // Asks once, then kills what runs in (queryOnly) or the whole of every
    // selected session (the cursor's session when none is selected).
    void Kill(bool queryOnly);

    std::vector<unsigned long long> SelectedIds() const;
    void SelectIds(const std::set<unsigned long long>& ids);
    const std::vector<ProcessRow>& Shown() const;
    // The row label of the session with this id ("" when it is not shown).
    wxString MarkOf(unsigned long long id) const;

    // Whether the page's session is connected; the lists read so far.
    bool Ready() const { return session.Get() != nullptr; }
    unsigned Refreshes() const { return loop.Refreshes(); }

    wxGrid* Grid() const { return grid; }
    wxChoice* IntervalChoice() const { return intervalChoice; }
    wxCheckBox* HideSleepingBox() const { return hideSleeping; }
    wxTextCtrl* FilterBox() const { return filterBox; }
    wxTextCtrl* Detail() const { return detail; }
    wxStaticText* Notice() const { return notice; }
    wxStaticText* PrivilegeNote() const { return privilegeNote; }

    // After every refresh is painted (benchmarks and tests watch it); and at
    // every tick of the refresh timer, with the tick's time.
    std::function<void()> onRefreshed;
    std::function<void()> onTick;

private:
    struct PendingKill {
        bool queryOnly = false;
        std::string statement;    // what the session ran when it was killed
        unsigned long long afterRead = 0;  // reads started after this one see the kill
        int readsLeft = 5;
    };

    void Apply(unsigned long long read, ProcessSnapshot snapshot);
    void ShowRows();
    void CheckKills(unsigned long long read);
    void ShowDetail();
    std::vector<SessionMark> MarksOf(const std::vector<ProcessRow>& shown) const;
    void OnLabelClick(wxGridEvent& event);

    AdminSession session;
    RefreshLoop loop;
    wxString connectionName;
    Environment environment = Environment::None;
    std::string hostKey;

    wxChoice* intervalChoice = nullptr;
    wxCheckBox* hideSleeping = nullptr;
    wxTextCtrl* filterBox = nullptr;
    wxStaticText* notice = nullptr;
    wxStaticText* privilegeNote = nullptr;
    wxGrid* grid = nullptr;
    ProcessGridTable* table = nullptr;  // the grid's
    wxTextCtrl* detail = nullptr;

    ProcessSnapshot last;
    int sortColumn = ColId;
    bool sortAscending = true;
    std::map<unsigned long long, PendingKill> pendingKills;
    Lifeline<ProcessesView> lifeline{this};
};
