#include "connect/conn_dlg.h"

#include <utility>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "connect/ssh_dlg.h"
#include "connect/session_dlg.h"
#include "connect/ssh_prompt_dlg.h"
#include "connect/tls_dlg.h"
#include "db/connect_server.h"
#include "db/db_session.h"
#include "resources/app_pictures.h"
#include "ui/window_ids.h"

wxIMPLEMENT_DYNAMIC_CLASS(ConnDlg, wxDialog);

namespace {

// Empty (the default port) or a number from 1 to 65535, digits only.
bool IsPortText(const wxString& text)
{
    if (text.empty())
        return true;
    // Checked before the loop, so the value cannot pass 99999 and the sum below cannot overflow.
    if (text.length() > 5)
        return false;
    long value = 0;
    for (wxUniChar c : text) {
        if (c < '0' || c > '9')
            return false;
        // "3306" builds up as 3, 33, 330, 3306. Leading zeros are accepted, so "00080" is 80,
        // while "0" and "70000" fail the range check below.
        value = value * 10 + (c.GetValue() - '0');
    }
    return value >= 1 && value <= 65535;
}

}  // namespace

wxBEGIN_EVENT_TABLE(ConnDlg, wxDialog)
    EVT_CHOICE(ID_CONN_SAVED, ConnDlg::OnSavedSelected)
    EVT_BUTTON(ID_CONN_SAVE_AND_CONNECT, ConnDlg::OnSaveAndConnect)
    EVT_BUTTON(ID_CONN_CONNECT, ConnDlg::OnConnect)
    EVT_BUTTON(ID_CONN_TLS, ConnDlg::OnTls)
    EVT_BUTTON(ID_CONN_SSH, ConnDlg::OnSsh)
    EVT_BUTTON(ID_CONN_CANCEL, ConnDlg::OnCancelConnect)
    EVT_CHOICE(ID_CONN_ENVIRONMENT, ConnDlg::OnEnvironmentChosen)
    EVT_BUTTON(ID_CONN_SESSION, ConnDlg::OnSession)
    EVT_CLOSE(ConnDlg::OnClose)
wxEND_EVENT_TABLE()

ConnDlg::ConnDlg() = default;

ConnDlg::ConnDlg(DbSession* session, wxWindowID id, const wxString& caption, const wxPoint& position,
                 const wxSize&, long style)
    : dbSession(session)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    // The controls come next because LoadProfiles fills savedChoice, which CreateControls makes.
    // The list's entries and profiles must stay in the same order: OnSavedSelected uses the list's
    // index to look up the profile.
    Create(nullptr, id, caption, position, wxSize(500, 330), style, "dialog");
    CreateControls();
    SetIcon(AppIcon());
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    loadFailure = LoadProfiles(savedChoice, profiles);
    // The fields are filled from profiles with ChangeValue, which sends no text event, so filling
    // in a password from a profile or a lookup does not count as typing.
    pwdText->Bind(wxEVT_TEXT, &ConnDlg::OnPwdTyped, this);
    Bind(wxEVT_SHOW, &ConnDlg::OnShown, this);
    // ssh's questions for a tunnel come to this program's own dialog.
    InstallSshPrompts();
}

// An attempt still in flight ends with its member, before the windows go.
ConnDlg::~ConnDlg() = default;

void ConnDlg::CreateControls()
{
    auto* splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, GetSize(), wxNO_BORDER,
                                          "splitter");

    int border = wxSystemSettings::GetMetric(wxSYS_BORDER_X, this);
    if (border < 0)
        border = 0;
    const wxImage banner =
        BannerImage().Scale(GetSize().GetWidth() - 2 * border, 60);
    auto* bitmap = new wxStaticBitmap(splitter, wxID_ANY, wxBitmap(banner), wxDefaultPosition,
                                      wxDefaultSize, 0, "staticBitmap");

    auto* panel = new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    auto* top = new wxBoxSizer(wxVERTICAL);
    panel->SetSizer(top);

    auto* box = new wxStaticBox(panel, wxID_ANY, _("  Connect to MySQL Server Instance  "),
                                wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    auto* boxSizer = new wxStaticBoxSizer(box, wxVERTICAL);
    top->Add(boxSizer, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto label = [panel](const wxString& text) {
        return new wxStaticText(panel, wxID_STATIC, text, wxDefaultPosition, wxDefaultSize, 0);
    };
    auto field = [panel](wxWindowID id, long extraStyle) {
        return new wxTextCtrl(panel, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxSIMPLE_BORDER | extraStyle, wxDefaultValidator, "text");
    };
    const int itemFlags = wxALIGN_CENTER_VERTICAL | wxALL;

    auto* row1 = new wxBoxSizer(wxHORIZONTAL);
    boxSizer->Add(row1, 0, wxEXPAND | wxALL, 5);
    auto* savedLabelSizer = new wxBoxSizer(wxHORIZONTAL);
    row1->Add(savedLabelSizer, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 5);
    savedLabelSizer->Add(label(_("Saved:   ")), 0, itemFlags, 0);
    savedChoice = new wxChoice(panel, ID_CONN_SAVED, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxSIMPLE_BORDER, wxDefaultValidator, "choice");
    row1->Add(savedChoice, 0, itemFlags, 5);

    // Creation order is the tab order: Host, Port, User, Pwd, DB, Save As.
    auto addRow = [&](const wxString& leftLabel, wxWindowID leftId, wxTextCtrl*& left,
                      const wxString& rightLabel, wxWindowID rightId, long rightStyle,
                      wxTextCtrl*& right) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        boxSizer->Add(row, 0, wxEXPAND | wxALL, 5);
        row->Add(label(leftLabel), 0, itemFlags, 5);
        left = field(leftId, 0);
        row->Add(left, 0, itemFlags, 5);
        row->Add(label(rightLabel), 0, itemFlags, 5);
        right = field(rightId, rightStyle);
        row->Add(right, 0, itemFlags, 5);
    };
    addRow(_("Host:     "), ID_CONN_HOST, hostText, _("Port:     "), ID_CONN_PORT, 0, portText);
    addRow(_("User:     "), ID_CONN_USER, userText, _("Pwd:     "), ID_CONN_PWD, wxTE_PASSWORD,
           pwdText);
    addRow(_("DB:       "), ID_CONN_DB, dbText, _("Save As:"), ID_CONN_SAVE_AS, 0, saveAsText);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    top->Add(buttons, 0, wxALIGN_RIGHT, 5);
    // The two settings buttons as narrow as their labels: with Cancel the row
    // must still fit the dialog's fixed width.
    for (auto [id, text] : {std::pair<int, wxString>(ID_CONN_SSH, _("SSH...")),
                            std::pair<int, wxString>(ID_CONN_TLS, _("TLS..."))}) {
        auto* button = new wxButton(panel, id, text, wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        button->SetMinSize(wxSize(button->GetBestSize().GetWidth() + 16, -1));
        buttons->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    }
    buttons->Add(new wxButton(panel, ID_CONN_SAVE_AND_CONNECT, _("Save && Connect")), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, 5);
    buttons->Add(new wxButton(panel, ID_CONN_CONNECT, _("Connect!")), 0, wxEXPAND | wxALL, 5);
    buttons->Add(5, 5, 0);
    // The environment and "Session..." sit beside "Saved:" but are made
    // last: from Host the keys walk the fields and buttons as they always did.
    // The environment is in sight while connecting; the other session
    // settings are behind "Session...".
    wxArrayString environments;
    environments.Add(_("No environment"));
    for (Environment environment : {Environment::Development, Environment::Staging, Environment::Production})
        environments.Add(wxString::FromUTF8(EnvironmentWord(environment)));
    environmentChoice = new wxChoice(panel, ID_CONN_ENVIRONMENT, wxDefaultPosition, wxDefaultSize, environments);
    environmentChoice->SetSelection(0);
    row1->Add(environmentChoice, 0, itemFlags, 5);
    auto* sessionButton = new wxButton(panel, ID_CONN_SESSION, _("Session..."), wxDefaultPosition, wxDefaultSize,
                                       wxBU_EXACTFIT);
    sessionButton->SetMinSize(wxSize(sessionButton->GetBestSize().GetWidth() + 16, -1));
    row1->Add(sessionButton, 0, itemFlags, 5);

    splitter->SplitHorizontally(bitmap, panel, 60);
    ShowTlsChoice();
    ShowSshChoice();
    ShowSessionChoice();
}

void ConnDlg::ShowSessionChoice()
{
    environmentChoice->SetSelection(static_cast<int>(settings.environment));
    if (wxWindow* button = FindWindow(ID_CONN_SESSION))
        button->SetToolTip(SessionSummary(settings));
}

void ConnDlg::OnEnvironmentChosen(wxCommandEvent& event)
{
    const int index = event.GetSelection();
    if (index < 0 || index > static_cast<int>(Environment::Production))
        return;
    const Environment chosen = static_cast<Environment>(index);
    // The guard follows the environment until the user sets it otherwise.
    if (!guardSetByHand)
        settings.guardUpdates = GuardUpdatesByDefault(chosen);
    settings.environment = chosen;
    ShowSessionChoice();
}

void ConnDlg::OnSession(wxCommandEvent&)
{
    SessionDlg dialog(this, settings);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const SessionSettings chosen = dialog.GetSettings();
    if (chosen.guardUpdates != settings.guardUpdates)
        guardSetByHand = true;
    settings = chosen;
    ShowSessionChoice();
}

void ConnDlg::ShowTlsChoice()
{
    // The mode's number is used as the index, so the labels must be in the order of the TlsMode
    // values.
    if (wxWindow* button = FindWindow(ID_CONN_TLS))
        button->SetToolTip(TlsDlg::ModeLabels()[static_cast<int>(tlsMode)]);
}

void ConnDlg::OnTls(wxCommandEvent&)
{
    TlsDlg dialog(this, tlsMode, tlsCa);
    // Anything but OK leaves the mode and the CA file as they were; on OK both are taken together.
    // They are used at the next connect.
    if (dialog.ShowModal() != wxID_OK)
        return;
    tlsMode = dialog.GetMode();
    tlsCa = dialog.GetCaFile();
    ShowTlsChoice();
}

void ConnDlg::ShowSshChoice()
{
    // Empty settings mean a direct connection, the same value that StartConnect passes on.
    if (wxWindow* button = FindWindow(ID_CONN_SSH))
        button->SetToolTip(ssh.empty() ? _("Direct: no SSH tunnel") : _("Through SSH: ") + ssh.destination);
}

void ConnDlg::OnSsh(wxCommandEvent&)
{
    SshDlg dialog(this, ssh);
    if (dialog.ShowModal() != wxID_OK)
        return;
    ssh = dialog.GetSettings();
    ShowSshChoice();
}

void ConnDlg::OnSavedSelected(wxCommandEvent& event)
{
    const int index = event.GetSelection();
    if (index < 0 || static_cast<size_t>(index) >= profiles.size())
        return;
    const ConnProfile& profile = *profiles[static_cast<size_t>(index)];
    hostText->ChangeValue(profile.ip);
    userText->ChangeValue(profile.user);
    pwdText->ChangeValue(profile.pwd);
    portText->ChangeValue(profile.port);
    dbText->ChangeValue(profile.db);
    tlsMode = profile.tls;
    tlsCa = profile.tlsCa;
    ShowTlsChoice();
    ssh = profile.ssh;
    ShowSshChoice();
    settings = profile.settings;
    guardSetByHand = settings.guardUpdates != GuardUpdatesByDefault(settings.environment);
    ShowSessionChoice();
    passwordLookup.Cancel();
    WaitForPassword(false);
    if (!profile.pwd.empty())
        return;

    // The store answers later (after an unlock prompt, when it is locked); the
    // dialog stays usable meanwhile, only connecting waits for the answer.
    WaitForPassword(true);
    passwordLookup.Start(profile.name, [this, index](LookupResult result, const wxString& password) {
        WaitForPassword(false);
        if (result == LookupResult::Found && savedChoice->GetSelection() == index)
            pwdText->ChangeValue(password);
    });
}

void ConnDlg::OnPwdTyped(wxCommandEvent& event)
{
    // What the user types wins over an answer still to come.
    if (passwordLookup.Pending()) {
        // Cancel discards the callback that would have enabled the buttons, so they must be
        // enabled here.
        passwordLookup.Cancel();
        WaitForPassword(false);
    }
    event.Skip();
}

void ConnDlg::WaitForPassword(bool waiting)
{
    for (int id : {ID_CONN_SAVE_AND_CONNECT, ID_CONN_CONNECT}) {
        if (wxWindow* button = FindWindow(id))
            button->Enable(!waiting);
    }
    // A hint shows only in an empty field, which pwdText is here: a lookup starts only for a
    // profile without a password.
    pwdText->SetHint(waiting ? _("looking up...") : wxString());
}

void ConnDlg::OnShown(wxShowEvent& event)
{
    event.Skip();
    // The toolkit's first focus goes by position, which would be the
    // environment choice beside the "Saved:" list: typing starts at Host.
    if (event.IsShown() && !connecting)
        hostText->SetFocus();
    if (!event.IsShown() || loadFailure.empty())
        return;
    // After the dialog has appeared, so the box sits above it.
    CallAfter([this] {
        const wxString message = loadFailure;
        loadFailure.clear();
        if (!message.empty())
            wxMessageBox(message, "Message", wxOK | wxICON_WARNING | wxCENTRE, this);
    });
}

void ConnDlg::StartConnect(bool saveProfile)
{
    if (passwordLookup.Pending() || connecting)
        return;
    const wxString port = portText->GetValue();
    if (!IsPortText(port)) {
        wxMessageBox(_("The port must be a number from 1 to 65535, or empty for the default port."),
                     "Message", wxOK | wxCENTRE);
        return;
    }
    pending = PendingConnect();
    pending.saveProfile = saveProfile;
    pending.saveAs = saveAsText->GetValue();
    pending.host = hostText->GetValue();
    pending.user = userText->GetValue();
    pending.password = pwdText->GetValue();
    pending.port = port;
    pending.database = dbText->GetValue();
    pending.tlsMode = tlsMode;
    pending.tlsCa = tlsCa;
    pending.ssh = ssh;
    pending.settings = settings;
    if (saveProfile) {
        pending.name = pending.saveAs.empty() ? pending.host : pending.saveAs;
    } else {
        pending.name = savedChoice->GetStringSelection();
        if (pending.name.empty())
            pending.name = pending.saveAs;
        if (pending.name.empty())
            pending.name = pending.host;
    }

    attempt.reset();
    ShowConnecting(true);
    ConnectParams params = TypedConnectParams(pending.host, pending.user, pending.password,
                                              pending.database, port, tlsMode, tlsCa);
    params.ssh = SshTargetOf(ssh);
    params.settings = settings;
    attempt = std::make_unique<ConnectAttempt>(*this, std::move(params),
                                               [this](ConnectOutcome& outcome) { OnConnectEnded(outcome); });
}

void ConnDlg::OnConnectEnded(ConnectOutcome& outcome)
{
    ShowConnecting(false);
    if (!outcome.handle) {
        wxMessageBox(outcome.error, "Message", wxOK | wxCENTRE);
        return;
    }
    dbSession->handle = outcome.handle;
    outcome.handle = nullptr;
    dbSession->facts = std::move(outcome.facts);
    if (pending.saveProfile)
        SaveProfile(pending.saveAs, pending.host, pending.user, pending.password, pending.port,
                    pending.database, pending.tlsMode, pending.tlsCa, pending.ssh, pending.settings);
    dbSession->name = pending.name;
    Finish();
}

// Cancel and the "Connecting..." notice are made when a connect first starts:
// until then they would only be hidden or empty, and each control costs the
// dialog's first showing time.
void ConnDlg::MakeConnectingControls()
{
    if (FindWindow(ID_CONN_CANCEL))
        return;
    wxWindow* connect = FindWindow(ID_CONN_CONNECT);
    wxWindow* panel = connect->GetParent();
    // After "Connect!" (last in the tab order, as it is made last), before the spacer.
    wxSizer* buttonRow = connect->GetContainingSizer();
    auto* cancel = new wxButton(panel, ID_CONN_CANCEL, _("Cancel"));
    cancel->MoveAfterInTabOrder(connect);
    buttonRow->Insert(buttonRow->GetItemCount() - 1, cancel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // Beside the "Saved:" list.
    auto* status = new wxStaticText(panel, ID_CONN_STATUS, wxEmptyString, wxDefaultPosition,
                                    wxDefaultSize, wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END);
    savedChoice->GetContainingSizer()->Add(status, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
}

void ConnDlg::ShowConnecting(bool inFlight)
{
    if (inFlight)
        MakeConnectingControls();
    connecting = inFlight;
    for (wxWindow* field : std::initializer_list<wxWindow*>{
             savedChoice, environmentChoice, FindWindow(ID_CONN_SESSION), hostText, portText, userText,
             pwdText, dbText, saveAsText, FindWindow(ID_CONN_TLS), FindWindow(ID_CONN_SSH), FindWindow(ID_CONN_SAVE_AND_CONNECT),
             FindWindow(ID_CONN_CONNECT)})
        if (field)
            field->Enable(!inFlight);
    if (wxWindow* status = FindWindow(ID_CONN_STATUS))
        status->SetLabel(inFlight ? _("Connecting...") : wxString());
    if (wxWindow* cancel = FindWindow(ID_CONN_CANCEL)) {
        cancel->Show(inFlight);
        if (inFlight)
            cancel->SetFocus();
        cancel->GetParent()->Layout();
    }
    // Escape cancels the attempt rather than the dialog while it lasts.
    SetEscapeId(inFlight ? static_cast<int>(ID_CONN_CANCEL) : static_cast<int>(wxID_ANY));
    if (!inFlight && hostText->IsShownOnScreen())
        hostText->SetFocus();
}

void ConnDlg::CancelConnect()
{
    // The attempt ends before the controls are unlocked, so no new one can start beside it. With
    // nothing in flight the controls stay untouched.
    attempt.reset();
    if (connecting)
        ShowConnecting(false);
}

void ConnDlg::OnCancelConnect(wxCommandEvent&)
{
    CancelConnect();
}

void ConnDlg::OnClose(wxCloseEvent& event)
{
    CancelConnect();
    // Skipping passes the event to wxDialog's own handler, which closes the dialog.
    event.Skip();
}

void ConnDlg::OnConnect(wxCommandEvent&)
{
    StartConnect(false);
}

void ConnDlg::OnSaveAndConnect(wxCommandEvent&)
{
    const wxString saveAs = saveAsText->GetValue();
    const wxString host = hostText->GetValue();
    // Saving replaces the profile of that name and its password: ask first,
    // and on No leave the dialog as it is so another name can be given.
    const wxString profileName = saveAs.empty() ? host : saveAs;
    if (ProfileExists(profileName) &&
        wxMessageBox(wxString::Format(_("A profile named %s exists. Replace it?"), profileName),
                     "Save profile", wxYES_NO | wxICON_QUESTION | wxCENTRE, this) != wxYES)
        return;
    StartConnect(true);
}

void ConnDlg::Finish()
{
    // Under a modal dialog hook (wx/testing.h) ShowModal returns before the
    // dialog runs modally, so EndModal would assert; EndDialog hides instead.
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}
