#pragma once

#include <string>
#include <vector>

#include <wx/panel.h>

#include "admin/account_statements.h"
#include "admin/admin_session.h"
#include "db/lifeline.h"

class Connection;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

// The server's accounts and roles with each one's privileges and roles, and
// the statements that change them: each change adds its statement to a list,
// shown (passwords masked) before Apply sends them in order on a session of
// the page's own. Passwords typed here stay in memory: nothing of this page
// goes to the query log, the history or any file.
class UsersView : public wxPanel {
public:
    UsersView(wxWindow* parent, const Connection& model, const wxString& connectionName);

    ConnectionId Model() const { return session.Model(); }
    bool Ready() const { return session.Get() != nullptr; }
    // Reads of the account list and of an account's details so far.
    unsigned Loads() const { return loads; }
    unsigned DetailLoads() const { return detailLoads; }

    void Reload();
    const std::vector<AccountName>& Accounts() const { return accounts; }
    const std::vector<std::string>& Privileges() const { return privileges; }
    bool SelectAccount(const AccountName& account);
    // The account chosen in the list; false when none is.
    bool Selected(AccountName* account) const;

    // Adds a statement to send (ignores an empty one, telling why).
    void AddStatement(const std::string& statement);
    // The statements to send, as shown: passwords masked.
    std::vector<wxString> PendingShown() const;
    // Asks once, then sends the statements in order, stopping at the first
    // the server refuses.
    void Apply();

    // The commands of the page's buttons, asking what they need in dialogs.
    void CreateUser();
    void CreateRole();
    void ChangePassword();
    void ChangePlugin();
    void SetLock(bool lock);
    void SetLimits();
    void Rename();
    void Drop();
    void Grant(bool revoke);
    void GrantRole(bool revoke);
    void SetDefaultRole();

    wxListBox* AccountsBox() const { return accountList; }
    wxTextCtrl* Details() const { return details; }
    wxStaticText* Notice() const { return notice; }

private:
    void ShowAccounts(AccountList list);
    void LoadDetails();
    void ShowPending();
    LiteralStyle Style() const;
    // The chosen account, or a note that one must be chosen.
    bool Chosen(AccountName* account, bool rolesToo = true);
    std::vector<wxString> RoleNames() const;

    AdminSession session;
    wxString connectionName;
    wxListBox* accountList = nullptr;
    wxTextCtrl* details = nullptr;
    wxListBox* pendingList = nullptr;
    wxStaticText* notice = nullptr;
    std::vector<AccountName> accounts;
    std::vector<std::string> privileges;
    std::vector<std::string> statements;
    unsigned loads = 0;
    unsigned detailLoads = 0;
    bool applying = false;
    Lifeline<UsersView> lifeline{this};
};
