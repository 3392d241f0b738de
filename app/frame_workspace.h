#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/string.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "connect/credential_store.h"
#include "db/connect_attempt.h"
#include "db/connection_id.h"
#include "workspace/tab_state.h"
#include "workspace/workspace_folder.h"

class Edit;
class Orrery;
class WorkspaceKeeper;

// The main window's workspace: its tabs kept in a workspace file of this
// program's own, and the tabs of an earlier one reopened, each connecting to
// the server it belonged to. Owned by the frame and ended before its pages.
class FrameWorkspace : public wxEvtHandler {
public:
    // Keeps the frame's tabs in `own`; the files in `retire` (whose tabs are
    // reopened) are deleted once this program's file holds their tabs.
    FrameWorkspace(Orrery* frame, HeldWorkspace own, std::vector<HeldWorkspace> retire);
    ~FrameWorkspace() override;

    // Adds a page per tab, with its text, caret, selection and scroll, and
    // connects each as it was: a saved profile by its name (its password
    // from the profile or the keyring, else asked), a typed connection by
    // host, port, user and tunnel (its password asked). A page whose server
    // cannot be reached stays without a connection, says so, and tries again
    // every few seconds.
    void Reopen(std::vector<TabState> tabs);

    // Tries again to connect the pages whose server did not answer (the
    // timer does it every few seconds); askAgain (the user's Reconnect) also
    // looks for and asks for passwords again where they were missing or
    // refused.
    void ReconnectWaiting(bool askAgain = false);

    // No password is being looked for or asked for and no connect is in
    // flight: every reopened page is connected or says why not.
    bool Settled() const;
    // Pages still waiting for their connection, and why (tests).
    int WaitingPages() const;
    wxString WhyWaiting(int page) const;
    WorkspaceKeeper* Keeper() { return keeper.get(); }

    static constexpr int retryMilliseconds = 10000;

private:
    struct Waiting {
        wxWeakRef<Edit> editor;
        TabState saved;  // without its text
        ConnectParams params;
        bool ready = false;     // params has its password
        bool retry = false;     // tried again on the timer
        bool asked = false;     // the password was looked for
        wxString why;
        wxString logged;  // the reason the query log last gave
        std::unique_ptr<ConnectAttempt> attempt;
    };
    class RetryTimer : public wxTimer {
    public:
        explicit RetryTimer(FrameWorkspace* owner) : owner(owner) {}
        void Notify() override { owner->ReconnectWaiting(); }

    private:
        FrameWorkspace* owner;
    };

    void DescribePage(int page, TabState& state);
    TabLink LinkOfConnection(ConnectionId id, const wxString& caption);
    int PageOf(const Waiting& waiting) const;
    void PrepareNext();
    // For every waiting tab of the same login (profile, or server and user).
    void PasswordKnown(const TabLink& login, const std::string& password);
    void AskPassword(const TabLink& login);
    void GiveUp(const TabLink& login, const wxString& why);
    void Connect(Waiting& waiting);
    void Connected(Waiting& waiting, ConnectOutcome& outcome);
    void ShowWaiting(Waiting& waiting);

    Orrery* frame;
    std::unique_ptr<WorkspaceKeeper> keeper;
    std::vector<std::unique_ptr<Waiting>> waiting;
    std::map<ConnectionId, TabLink> links;
    PasswordLookup lookup;
    bool preparing = false;
    RetryTimer retryTimer{this};
};

// At start-up, over the connection dialog: when workspace files of earlier
// runs are free, asks whether to reopen their tabs ("Reopen", "Discard",
// "Not Now"); tells once of files that could not be read (kept aside).
// Returns the tabs to reopen (empty when not), and moves the files to
// retire into `retire`.
std::vector<TabState> OfferWorkspaces(wxWindow* parent, const std::string& folder,
                                      std::vector<HeldWorkspace>& retire);

// Starts keeping the frame's tabs in a new workspace file of the folder (the
// files in retire are deleted once it holds their tabs). Tells in the query
// log when no file can be made.
void StartFrameWorkspace(Orrery* frame, const std::string& folder, std::vector<HeldWorkspace> retire);
