#include "admin/users_view.h"

#include <cstdlib>

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/tokenzr.h>
#include <wx/wrapsizer.h>

#include "admin/grant_dialog.h"
#include "admin/note_line.h"
#include "db/active_conv.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "history/password_redaction.h"
#include "ui/window_ids.h"

namespace {

wxString Shown(const std::string& bytes)
{
    return FromServerBytes(bytes.c_str());
}

wxString AccountLabel(const AccountName& account)
{
    return account.role ? "role " + Shown(account.user) : Shown(account.user) + "@" + Shown(account.host);
}

// A text asked in a dialog; false when cancelled.
bool Ask(wxWindow* parent, const wxString& prompt, const wxString& caption, wxString* value)
{
    wxTextEntryDialog dialog(parent, prompt, caption, *value);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    *value = dialog.GetValue();
    return true;
}

bool AskPassword(wxWindow* parent, const wxString& prompt, const wxString& caption, std::string* password)
{
    wxPasswordEntryDialog dialog(parent, prompt, caption);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    *password = ToServerBytes(dialog.GetValue());
    return true;
}

}  // namespace

UsersView::UsersView(wxWindow* parent, const Connection& model, const wxString& connectionName)
    : wxPanel(parent, wxID_ANY), session(*this), connectionName(connectionName)
{
    accountList = new wxListBox(this, ID_USERS_LIST, wxDefaultPosition, wxSize(260, 200));
    details = new wxTextCtrl(this, ID_USERS_DETAILS, wxString(), wxDefaultPosition, wxSize(400, 200),
                             wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(accountList, 0, wxEXPAND | wxRIGHT, 4);
    top->Add(details, 1, wxEXPAND);

    auto* buttons = new wxWrapSizer(wxHORIZONTAL);
    const struct {
        int id;
        const char* label;
    } commands[] = {
        {ID_USERS_CREATE_USER, "Create User..."}, {ID_USERS_CREATE_ROLE, "Create Role..."},
        {ID_USERS_PASSWORD, "Password..."},       {ID_USERS_PLUGIN, "Plugin..."},
        {ID_USERS_LOCK, "Lock"},                  {ID_USERS_UNLOCK, "Unlock"},
        {ID_USERS_LIMITS, "Limits..."},           {ID_USERS_RENAME, "Rename..."},
        {ID_USERS_DROP, "Drop"},                  {ID_USERS_GRANT, "Grant..."},
        {ID_USERS_REVOKE, "Revoke..."},           {ID_USERS_GRANT_ROLE, "Grant Role..."},
        {ID_USERS_REVOKE_ROLE, "Revoke Role..."}, {ID_USERS_DEFAULT_ROLE, "Default Role..."},
    };
    for (const auto& command : commands)
        buttons->Add(new wxButton(this, command.id, command.label, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT),
                     0, wxRIGHT | wxBOTTOM, 2);

    pendingList = new wxListBox(this, ID_USERS_PENDING, wxDefaultPosition, wxSize(-1, 80));
    auto* applyRow = new wxBoxSizer(wxHORIZONTAL);
    applyRow->Add(new wxStaticText(this, wxID_ANY, "Statements to send, in order:"), 1, wxALIGN_CENTER_VERTICAL);
    applyRow->Add(new wxButton(this, ID_USERS_CLEAR, "Clear"), 0, wxRIGHT, 4);
    applyRow->Add(new wxButton(this, ID_USERS_APPLY, "Apply"), 0);
    notice = new wxStaticText(this, ID_USERS_NOTICE, "Connecting...");

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 1, wxEXPAND | wxALL, 4);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    sizer->Add(applyRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    sizer->Add(pendingList, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    sizer->Add(notice, 0, wxEXPAND | wxALL, 4);
    SetSizer(sizer);

    accountList->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { LoadDetails(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Apply(); }, ID_USERS_APPLY);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        statements.clear();
        ShowPending();
    }, ID_USERS_CLEAR);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CreateUser(); }, ID_USERS_CREATE_USER);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CreateRole(); }, ID_USERS_CREATE_ROLE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChangePassword(); }, ID_USERS_PASSWORD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChangePlugin(); }, ID_USERS_PLUGIN);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetLock(true); }, ID_USERS_LOCK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetLock(false); }, ID_USERS_UNLOCK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetLimits(); }, ID_USERS_LIMITS);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Rename(); }, ID_USERS_RENAME);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Drop(); }, ID_USERS_DROP);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Grant(false); }, ID_USERS_GRANT);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Grant(true); }, ID_USERS_REVOKE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { GrantRole(false); }, ID_USERS_GRANT_ROLE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { GrantRole(true); }, ID_USERS_REVOKE_ROLE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetDefaultRole(); }, ID_USERS_DEFAULT_ROLE);

    session.Open(
        model,
        [this] {
            SetNoteLine(notice, wxString());
            Reload();
        },
        [this](const wxString& why) { SetNoteLine(notice, "The account list could not connect: " + why); });
}

LiteralStyle UsersView::Style() const
{
    return session.Get() ? session.Get()->SessionStyle() : LiteralStyle();
}

void UsersView::Reload()
{
    Connection* connection = session.Get();
    if (!connection)
        return;
    Lifeline<UsersView>::Ref ref = lifeline.Get();
    connection->Post([connection, ref](MYSQL* handle) {
        AccountList list = ReadAccounts(handle);
        connection->Deliver([ref, list = std::move(list)]() mutable {
            if (UsersView* view = ref.Get())
                view->ShowAccounts(std::move(list));
        });
    });
}

void UsersView::ShowAccounts(AccountList list)
{
    ++loads;
    if (!list.error.empty()) {
        SetNoteLine(notice, "The accounts could not be read: " + Shown(list.error));
        return;
    }
    AccountName chosen;
    const bool hadChoice = Selected(&chosen);
    accounts = std::move(list.accounts);
    privileges = std::move(list.privileges);
    accountList->Clear();
    for (const AccountName& account : accounts)
        accountList->Append(AccountLabel(account));
    if (hadChoice && SelectAccount(chosen))
        return;
    details->ChangeValue(wxString());
}

bool UsersView::SelectAccount(const AccountName& account)
{
    for (std::size_t i = 0; i < accounts.size(); ++i)
        if (accounts[i] == account) {
            accountList->SetSelection(static_cast<int>(i));
            LoadDetails();
            return true;
        }
    return false;
}

bool UsersView::Selected(AccountName* account) const
{
    const int chosen = accountList->GetSelection();
    if (chosen == wxNOT_FOUND || static_cast<std::size_t>(chosen) >= accounts.size())
        return false;
    *account = accounts[static_cast<std::size_t>(chosen)];
    return true;
}

void UsersView::LoadDetails()
{
    Connection* connection = session.Get();
    AccountName account;
    if (!connection || !Selected(&account))
        return;
    const LiteralStyle style = Style();
    Lifeline<UsersView>::Ref ref = lifeline.Get();
    connection->Post([connection, ref, account, style](MYSQL* handle) {
        AccountDetails read = ReadAccountDetails(handle, account, style);
        connection->Deliver([ref, account, read = std::move(read)] {
            UsersView* view = ref.Get();
            AccountName now;
            if (!view)
                return;
            ++view->detailLoads;
            if (!view->Selected(&now) || !(now == account))
                return;
            // A password hash in the server's own text is masked too.
            wxString text;
            if (!read.createUser.empty())
                text += Shown(RedactPasswords(read.createUser)) + "\n\n";
            for (const std::string& grant : read.grants)
                text += Shown(RedactPasswords(grant)) + "\n";
            if (!read.error.empty())
                text += "\n" + Shown(read.error);
            view->details->ChangeValue(text);
        });
    });
}

void UsersView::AddStatement(const std::string& statement)
{
    if (statement.empty()) {
        SetNoteLine(notice, "Nothing to add: a name or a privilege is missing or not one the server knows.");
        return;
    }
    statements.push_back(statement);
    SetNoteLine(notice, wxString());
    ShowPending();
}

std::vector<wxString> UsersView::PendingShown() const
{
    std::vector<wxString> shown;
    for (const std::string& statement : statements)
        shown.push_back(Shown(RedactPasswords(statement)));
    return shown;
}

void UsersView::ShowPending()
{
    pendingList->Clear();
    for (const wxString& line : PendingShown())
        pendingList->Append(line);
}

void UsersView::Apply()
{
    Connection* connection = session.Get();
    if (!connection || applying)
        return;
    if (statements.empty()) {
        SetNoteLine(notice, "There are no statements to send.");
        return;
    }
    wxString question = wxString::Format("Send %zu statement%s to \"%s\", in this order?\n", statements.size(),
                                         statements.size() == 1 ? "" : "s", connectionName);
    for (const wxString& line : PendingShown())
        question += "\n" + line;
    if (wxMessageBox(question, "Apply", wxOK | wxCANCEL | wxICON_QUESTION, this) != wxOK)
        return;
    applying = true;
    Lifeline<UsersView>::Ref ref = lifeline.Get();
    connection->Post([connection, ref, toSend = statements](MYSQL* handle) {
        std::size_t sent = 0;
        std::string error;
        for (const std::string& statement : toSend) {
            BatchPtr batch(RunBatch(handle, statement.c_str()));
            if (batch->head && batch->head->kind == ResultError) {
                // The server may quote the statement, password and all.
                error = RedactPasswordsAbout(batch->head->text.value_or(std::string()), statement);
                break;
            }
            ++sent;
        }
        connection->Deliver([ref, sent, error, count = toSend.size()] {
            UsersView* view = ref.Get();
            if (!view)
                return;
            view->applying = false;
            const wxString failed =
                sent < view->statements.size() ? Shown(RedactPasswords(view->statements[sent])) : wxString();
            view->statements.erase(view->statements.begin(),
                                   view->statements.begin() + static_cast<std::ptrdiff_t>(std::min(sent, view->statements.size())));
            view->ShowPending();
            SetNoteLine(view->notice, error.empty()
                                          ? wxString::Format("Sent %zu statement%s.", sent, sent == 1 ? "" : "s")
                                          : wxString::Format("Sent %zu of %zu; the server refused %s: %s", sent, count,
                                                             failed, Shown(error)));
            view->Reload();
        });
    });
}

bool UsersView::Chosen(AccountName* account, bool rolesToo)
{
    if (!Selected(account) || (!rolesToo && account->role)) {
        SetNoteLine(notice, rolesToo ? "Choose an account or a role first." : "Choose an account first.");
        return false;
    }
    return true;
}

std::vector<wxString> UsersView::RoleNames() const
{
    std::vector<wxString> roles;
    for (const AccountName& account : accounts)
        if (account.role)
            roles.push_back(Shown(account.user));
    return roles;
}

void UsersView::CreateUser()
{
    wxString name = "@%";
    if (!Ask(this, "New account, as user@host (% for any host):", "Create User", &name))
        return;
    std::string password;
    if (!AskPassword(this, "Password of " + name + " (empty for none):", "Create User", &password))
        return;
    AddStatement(CreateUserStatement(TypedAccount(ToServerBytes(name)), password, std::string(), Style()));
}

void UsersView::CreateRole()
{
    wxString name;
    if (Ask(this, "Name of the new role:", "Create Role", &name))
        AddStatement(CreateRoleStatement(ToServerBytes(name), Style()));
}

void UsersView::ChangePassword()
{
    AccountName account;
    std::string password;
    if (Chosen(&account, false) &&
        AskPassword(this, "New password of " + AccountLabel(account) + ":", "Password", &password))
        AddStatement(AlterPasswordStatement(account, password, Style()));
}

void UsersView::ChangePlugin()
{
    AccountName account;
    wxString plugin = "ed25519";
    std::string password;
    if (Chosen(&account, false) &&
        Ask(this, "Authentication plugin of " + AccountLabel(account) + ":", "Plugin", &plugin) &&
        AskPassword(this, "Password for the plugin (empty for none):", "Plugin", &password))
        AddStatement(AlterPluginStatement(account, ToServerBytes(plugin), password, Style()));
}

void UsersView::SetLock(bool lock)
{
    AccountName account;
    if (Chosen(&account, false))
        AddStatement(LockStatement(account, lock, Style()));
}

void UsersView::SetLimits()
{
    AccountName account;
    wxString text = "0 0 0 0";
    if (!Chosen(&account, false) ||
        !Ask(this,
             "Limits of " + AccountLabel(account) +
                 ": queries, updates and connections per hour, then connections at once (0 for no limit):",
             "Limits", &text))
        return;
    long long limits[4] = {-1, -1, -1, -1};
    wxStringTokenizer numbers(text, " \t,");
    for (int i = 0; i < 4 && numbers.HasMoreTokens(); ++i)
        if (!numbers.GetNextToken().ToLongLong(&limits[i]))
            limits[i] = -1;
    if (numbers.HasMoreTokens())
        limits[0] = -1;
    AddStatement(LimitsStatement(account, limits, Style()));
}

void UsersView::Rename()
{
    AccountName account;
    if (!Chosen(&account, false))
        return;
    wxString name = AccountLabel(account);
    if (Ask(this, "New name of " + AccountLabel(account) + ", as user@host:", "Rename", &name))
        AddStatement(RenameStatement(account, TypedAccount(ToServerBytes(name)), Style()));
}

void UsersView::Drop()
{
    AccountName account;
    if (Chosen(&account))
        AddStatement(DropStatement(account, Style()));
}

void UsersView::Grant(bool revoke)
{
    AccountName account;
    if (!Chosen(&account))
        return;
    GrantDialog dialog(this, privileges, revoke);
    if (dialog.ShowModal() != wxID_OK)
        return;
    AddStatement(GrantStatement(dialog.Privileges(), dialog.Object(), account, revoke, dialog.WithGrantOption(),
                                Style()));
}

void UsersView::GrantRole(bool revoke)
{
    AccountName account;
    if (!Chosen(&account))
        return;
    const std::vector<wxString> roles = RoleNames();
    if (roles.empty()) {
        SetNoteLine(notice, "The server has no roles yet: Create Role makes one.");
        return;
    }
    wxArrayString choices;
    for (const wxString& role : roles)
        choices.Add(role);
    wxSingleChoiceDialog dialog(this, (revoke ? "Role to revoke from " : "Role to grant to ") + AccountLabel(account),
                                revoke ? "Revoke Role" : "Grant Role", choices);
    if (dialog.ShowModal() == wxID_OK && dialog.GetSelection() >= 0 &&
        static_cast<std::size_t>(dialog.GetSelection()) < roles.size())
        AddStatement(GrantRoleStatement(ToServerBytes(roles[static_cast<std::size_t>(dialog.GetSelection())]), account,
                                        revoke, Style()));
}

void UsersView::SetDefaultRole()
{
    AccountName account;
    if (!Chosen(&account, false))
        return;
    const std::vector<wxString> roles = RoleNames();
    wxArrayString choices;
    choices.Add("(none)");
    for (const wxString& role : roles)
        choices.Add(role);
    wxSingleChoiceDialog dialog(this, "Role set when " + AccountLabel(account) + " connects:", "Default Role",
                                choices);
    const int chosen = dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
    if (chosen >= 0 && static_cast<std::size_t>(chosen) <= roles.size())
        AddStatement(DefaultRoleStatement(chosen == 0 ? std::string() : ToServerBytes(roles[static_cast<std::size_t>(chosen - 1)]),
                                          account, Style()));
}
