#include "app/frame_workspace.h"

#include <algorithm>
#include <map>

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/textdlg.h>
#include <wx/treectrl.h>

#include "app/orrery_frame.h"
#include "connect/link_notice.h"
#include "connect/profile_file.h"
#include "db/active_conv.h"
#include "db/connect_server.h"
#include "db/connection.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "schema/schema_seams.h"
#include "schema/schema_statements.h"
#include "schema/schema_tree.h"
#include "workspace/workspace_file.h"
#include "workspace/workspace_keeper.h"
#include "workspace/workspace_writer.h"

namespace {

wxString FromBytes(const std::string& bytes)
{
    return wxString::FromUTF8(bytes.c_str(), bytes.size());
}

void AppendToLog(Edit* queryLog, const wxString& line)
{
    if (!queryLog)
        return;
    const bool readOnly = queryLog->GetReadOnly();
    queryLog->SetReadOnly(false);
    queryLog->AppendText(line + "\n");
    queryLog->SetReadOnly(readOnly);
}

// The profiles of the profile file, read through a list nobody sees.
ProfileList ReadProfiles(wxWindow* parent)
{
    ProfileList profiles;
    auto* hidden = new wxChoice(parent, wxID_ANY);
    hidden->Hide();
    LoadProfiles(hidden, profiles);
    hidden->Destroy();
    return profiles;
}

const ConnProfile* FindProfile(const ProfileList& profiles, const std::string& name)
{
    for (const auto& profile : profiles)
        if (profile->name.utf8_string() == name)
            return profile.get();
    return nullptr;
}

ConnectParams ParamsOfProfile(const ConnProfile& profile)
{
    ConnectParams params = TypedConnectParams(profile.ip, profile.user, profile.pwd, profile.db, profile.port,
                                              profile.tls, profile.tlsCa);
    params.ssh = SshTargetOf(profile.ssh);
    return params;
}

TabLink LinkOfParams(const ConnectParams& params)
{
    TabLink link;
    link.host = params.host;
    link.port = params.port;
    link.user = params.user;
    link.database = params.database;
    link.tlsMode = params.tlsMode;
    link.tlsCa = params.tlsCa;
    link.sshDestination = params.ssh.destination;
    link.sshJump = params.ssh.jumpHosts;
    link.sshIdentity = params.ssh.identityFile;
    link.settings = params.settings;
    return link;
}

ConnectParams ParamsOfLink(const TabLink& link)
{
    ConnectParams params;
    params.host = link.host;
    params.port = link.port;
    params.user = link.user;
    params.database = link.database;
    params.tlsMode = link.tlsMode;
    params.tlsCa = link.tlsCa;
    params.ssh.destination = link.sshDestination;
    params.ssh.jumpHosts = link.sshJump;
    params.ssh.identityFile = link.sshIdentity;
    return params;
}

wxString LinkName(const TabLink& link)
{
    wxString name = FromBytes(link.user) + "@" + FromBytes(link.host);
    if (link.port)
        name += wxString::Format(":%u", link.port);
    if (!link.sshDestination.empty())
        name += " via " + FromBytes(link.sshDestination);
    return name;
}

// Tabs asked one password for: the same saved profile, or the same typed
// server and user.
bool SameLogin(const TabLink& a, const TabLink& b)
{
    return a.profile == b.profile && (!a.profile.empty() || a.SameServer(b));
}

}  // namespace

FrameWorkspace::FrameWorkspace(Orrery* frame, HeldWorkspace own, std::vector<HeldWorkspace> retire)
    : frame(frame)
{
    keeper = std::make_unique<WorkspaceKeeper>(
        frame->editNotebook, std::make_unique<WorkspaceWriter>(std::move(own), std::move(retire)),
        [this](int page, TabState& state) { DescribePage(page, state); });
}

FrameWorkspace::~FrameWorkspace()
{
    retryTimer.Stop();
    // The keeper's last look needs the waiting pages' links.
    keeper.reset();
    lookup.Cancel();
    waiting.clear();
}

TabLink FrameWorkspace::LinkOfConnection(ConnectionId id, const wxString& caption)
{
    auto found = links.find(id);
    if (found != links.end())
        return found->second;
    const Connection* connection = ConnectionWithId(id);
    TabLink link;
    if (!connection)
        return link;
    link = LinkOfParams(connection->Params());
    link.group = static_cast<long long>(id);
    // The connection dialog names a connection after the profile it was
    // opened from; a typed connection whose name happens to be a profile's
    // is that profile's only when it goes to the same server as that user.
    const ProfileList profiles = ReadProfiles(frame);
    if (const ConnProfile* profile = FindProfile(profiles, caption.utf8_string())) {
        TabLink ofProfile = LinkOfParams(ParamsOfProfile(*profile));
        if (ofProfile.SameServer(link))
            link.profile = caption.utf8_string();
    }
    links[id] = link;
    return link;
}

void FrameWorkspace::DescribePage(int page, TabState& state)
{
    EditNotebook* notebook = frame->editNotebook;
    const int server = notebook->ServerOfPage(page);
    if (const Connection* connection = notebook->PageConnection(page)) {
        // Known by its connection's name (a profile's), not the tab's caption.
        state.link = LinkOfConnection(connection->Id(), notebook->ServerName(server));
        // The tabs of one connection come back together.
        state.link.group = static_cast<long long>(notebook->PageServerKey(page));
        state.currentDatabase = connection->CurrentDatabase();
        return;
    }
    // A tab still waiting for its server: its own saved link, or that of the
    // tab of its connection that is being connected.
    for (const auto& item : waiting)
        if (PageOf(*item) == page) {
            state.link = item->saved.link;
            state.currentDatabase = item->saved.currentDatabase;
            return;
        }
    for (const auto& item : waiting)
        if (PageOf(*item) >= 0 && notebook->ServerOfPage(PageOf(*item)) == server) {
            state.link = item->saved.link;
            return;
        }
}

int FrameWorkspace::PageOf(const Waiting& item) const
{
    if (!item.editor)
        return -1;
    const std::vector<Edit*> editors = frame->editNotebook->GetPageEditors();
    const auto found = std::find(editors.begin(), editors.end(), item.editor.get());
    return found == editors.end() ? -1 : static_cast<int>(found - editors.begin());
}

int FrameWorkspace::WaitingPages() const
{
    return static_cast<int>(std::count_if(waiting.begin(), waiting.end(),
                                          [this](const auto& item) { return PageOf(*item) >= 0; }));
}

bool FrameWorkspace::Settled() const
{
    if (preparing)
        return false;
    for (const auto& item : waiting)
        if (PageOf(*item) >= 0 && (item->attempt || !item->asked))
            return false;
    return true;
}

wxString FrameWorkspace::WhyWaiting(int page) const
{
    for (const auto& item : waiting)
        if (PageOf(*item) == page)
            return item->why;
    return wxString();
}

void FrameWorkspace::Reopen(std::vector<TabState> tabs)
{
    EditNotebook* notebook = frame->editNotebook;
    wxTreeCtrl* tree = frame->schemaTree;
    // The first tab of each connection (by its group), whose page the
    // others join.
    std::map<long long, Edit*> firstOfGroup;
    for (TabState& tab : tabs) {
        const wxString caption = FromBytes(tab.caption);
        const auto first = tab.link.group != 0 ? firstOfGroup.find(tab.link.group) : firstOfGroup.end();
        Edit* editor = nullptr;
        if (first != firstOfGroup.end()) {
            const int page = notebook->AddQueryTab(notebook->PageOfEditor(first->second));
            editor = page >= 0 ? notebook->PageEditor(page) : nullptr;
        }
        const bool follower = editor != nullptr;
        if (!editor) {
            notebook->AddEditPage(static_cast<MYSQL*>(nullptr), caption);
            editor = notebook->GetPageEditors().back();
            if (tab.link.group != 0)
                firstOfGroup[tab.link.group] = editor;
        }
        // Emptying the undo history also makes the text the saved one; text
        // that differed from its file (or was never saved) goes in as one
        // undoable insertion instead, so the page still says it is modified.
        editor->ClearAll();
        editor->EmptyUndoBuffer();
        editor->AddTextRaw(tab.text.data(), static_cast<int>(tab.text.size()));
        if (!tab.modified)
            editor->EmptyUndoBuffer();
        editor->fileName = FromBytes(tab.filePath);
        if (!tab.filePath.empty())
            editor->ApplyLanguage(Edit::LanguageForFile(wxFileName(editor->fileName).GetFullName()));
        editor->fileEncoding = static_cast<wxFontEncoding>(tab.fileEncoding);
        // The file as the tab knew it: a change on disk since is asked about
        // when the tab is shown, and Save asks before writing over it.
        if (tab.fileStamped) {
            editor->fileStamp.known = true;
            editor->fileStamp.size = static_cast<off_t>(tab.fileSize);
            editor->fileStamp.modified.tv_sec = static_cast<time_t>(tab.fileModifiedSeconds);
            editor->fileStamp.modified.tv_nsec = static_cast<long>(tab.fileModifiedNanoseconds);
            editor->fileStamp.device = static_cast<dev_t>(tab.fileDevice);
            editor->fileStamp.inode = static_cast<ino_t>(tab.fileInode);
            editor->fileStampName = editor->fileName;
        }
        const int length = editor->GetLength();
        editor->SetSelection(std::clamp(tab.anchor, 0, length), std::clamp(tab.caret, 0, length));
        editor->SetFirstVisibleLine(std::max(0, tab.firstLine));
        editor->SetXOffset(std::max(0, tab.xOffset));

        // Another tab of a connection already reopened: it gets its session
        // when that connection's first tab is connected.
        if (follower)
            continue;
        // The connection has its node before it has a session.
        if (!tree->GetRootItem().IsOk())
            tree->AddRoot(caption, KindServer);
        tree->AppendItem(tree->GetRootItem(), caption, KindServer);

        auto item = std::make_unique<Waiting>();
        item->editor = editor;
        tab.text = std::string();
        item->saved = std::move(tab);
        item->why = "connecting...";
        ShowWaiting(*item);
        waiting.push_back(std::move(item));
    }
    if (notebook->GetPageCount() > 0 && notebook->GetSelection() < 0)
        notebook->SetSelection(0);
    if (Edit* editor = notebook->CurrentEditor())
        editor->SetFocus();
    // Once the window shows: a password may have to be asked for.
    CallAfter([this] { PrepareNext(); });
}

void FrameWorkspace::PrepareNext()
{
    if (preparing)
        return;
    Waiting* next = nullptr;
    for (const auto& item : waiting)
        if (!item->asked && PageOf(*item) >= 0) {
            next = item.get();
            break;
        }
    if (!next)
        return;
    const TabLink link = next->saved.link;
    const TabLink& login = link;
    ConnectParams params;
    bool fromProfile = false;
    std::string profilePassword;
    if (!link.profile.empty()) {
        const ProfileList profiles = ReadProfiles(frame);
        const ConnProfile* profile = FindProfile(profiles, link.profile);
        if (!profile) {
            for (const auto& item : waiting)
                if (SameLogin(item->saved.link, login) && !item->ready)
                    item->asked = true;
            GiveUp(login, "The saved profile \"" + FromBytes(link.profile) + "\" is not there any more.");
            CallAfter([this] { PrepareNext(); });
            return;
        }
        params = ParamsOfProfile(*profile);
        profilePassword = params.password;
        fromProfile = true;
    } else {
        params = ParamsOfLink(link);
    }
    params.settings = link.settings;
    // Tabs of the login that are connecting already keep their password.
    for (const auto& item : waiting)
        if (SameLogin(item->saved.link, login) && !item->ready) {
            item->asked = true;
            item->params = params;
        }
    if (fromProfile && !profilePassword.empty()) {
        PasswordKnown(login, profilePassword);
        return;
    }
    if (fromProfile) {
        preparing = true;
        lookup.Start(FromBytes(link.profile), [this, link](LookupResult result, const wxString& password) {
            preparing = false;
            if (result == LookupResult::Found)
                PasswordKnown(link, std::string(password.mb_str(wxConvLibc)));
            else
                AskPassword(link);
        });
        return;
    }
    AskPassword(link);
}

void FrameWorkspace::AskPassword(const TabLink& login)
{
    const Waiting* first = nullptr;
    for (const auto& item : waiting)
        if (SameLogin(item->saved.link, login) && PageOf(*item) >= 0) {
            first = item.get();
            break;
        }
    if (!first) {
        CallAfter([this] { PrepareNext(); });
        return;
    }
    const TabLink& link = first->saved.link;
    int sharing = 0;
    for (const auto& item : waiting)
        if (SameLogin(item->saved.link, login) && !item->ready && PageOf(*item) >= 0)
            ++sharing;
    const wxString tabs = sharing > 1 ? wxString::Format("the tab \"%s\" and %d more", FromBytes(first->saved.caption),
                                                          sharing - 1)
                                      : "the tab \"" + FromBytes(first->saved.caption) + "\"";
    const wxString who = link.profile.empty() ? LinkName(link)
                                              : "the saved profile \"" + FromBytes(link.profile) + "\" (" +
                                                    LinkName(link) + ")";
    wxPasswordEntryDialog dialog(frame, "The password of " + who + ", for " + tabs + " being reopened:",
                                 "Reopen workspace");
    if (dialog.ShowModal() == wxID_OK)
        PasswordKnown(login, std::string(dialog.GetValue().mb_str(wxConvLibc)));
    else {
        GiveUp(login, "No password was given.");
        CallAfter([this] { PrepareNext(); });
    }
}

void FrameWorkspace::PasswordKnown(const TabLink& login, const std::string& password)
{
    std::vector<Waiting*> sharing;
    for (const auto& item : waiting)
        if (SameLogin(item->saved.link, login) && !item->ready)
            sharing.push_back(item.get());
    for (Waiting* item : sharing) {
        item->params.password = password;
        item->ready = true;
        Connect(*item);
    }
    CallAfter([this] { PrepareNext(); });
}

void FrameWorkspace::GiveUp(const TabLink& login, const wxString& why)
{
    for (const auto& item : waiting)
        if (SameLogin(item->saved.link, login) && !item->ready) {
            item->why = why;
            item->retry = false;
            ShowWaiting(*item);
        }
}

void FrameWorkspace::Connect(Waiting& item)
{
    if (item.attempt || PageOf(item) < 0)
        return;
    ConnectParams params = item.params;
    // The session's database as the tab had it.
    if (!item.saved.currentDatabase.empty())
        params.database = item.saved.currentDatabase;
    Waiting* target = &item;
    item.attempt = std::make_unique<ConnectAttempt>(*this, std::move(params), [this, target](ConnectOutcome& outcome) {
        Connected(*target, outcome);
    });
}

void FrameWorkspace::Connected(Waiting& item, ConnectOutcome& outcome)
{
    item.attempt.reset();
    EditNotebook* notebook = frame->editNotebook;
    const int page = PageOf(item);
    if (!outcome.handle) {
        const wxString error = outcome.error;
        // A database dropped since: the connection's own default instead.
        if (error.Contains("Unknown database") && item.saved.currentDatabase != item.params.database) {
            item.saved.currentDatabase = item.params.database;
            Connect(item);
            return;
        }
        item.why = error;
        // A refused login stays refused; a server that did not answer may
        // answer later.
        item.retry = !error.Contains("Access denied");
        ShowWaiting(item);
        if (item.retry && !retryTimer.IsRunning())
            retryTimer.Start(retryMilliseconds);
        return;
    }
    MYSQL* handle = outcome.handle;
    outcome.handle = nullptr;
    if (!notebook->AttachConnection(page, handle, std::move(outcome.facts)))
        return;
    Connection* connection = notebook->PageConnection(page);
    const wxString caption = notebook->GetPageText(static_cast<std::size_t>(page));
    notebook->SetPageToolTip(static_cast<std::size_t>(page), wxString());
    const int server = notebook->ServerOfPage(page);
    const wxTreeItemId node = ServerNodeAt(frame->schemaTree, server);
    // Labelled as a node of a connection opened now.
    if (node.IsOk()) {
        const wxString name = connection->Tunnel()
                                  ? caption + " via " + FromBytes(connection->Tunnel()->Target().destination)
                                  : caption;
        frame->schemaTree->SetItemText(node, ServerNodeLabel(name, SchemaServerVersionText(connection),
                                                             FromBytes(connection->TlsCipherName())));
    }
    AppendToLog(frame->queryLog, "# " + caption + ": connected to " + FromBytes(connection->HostShown()));
    NoteUnencryptedLink(connection, frame->queryLog);
    FillServerNode(connection, frame->schemaTree, notebook, caption, frame->dbChoice, false, server);
    if (page == notebook->GetSelection())
        ShowConnectionStatus(connection, frame->statusBar);
    // Done with: its link is the connection's now.
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(), [&item](const auto& entry) { return entry.get() == &item; }),
                  waiting.end());
}

void FrameWorkspace::ShowWaiting(Waiting& item)
{
    const int page = PageOf(item);
    const wxString caption = FromBytes(item.saved.caption);
    const wxString state = item.why == "connecting..." ? wxString("connecting...")
                                                      : "not connected: " + item.why.BeforeFirst('\n');
    if (page >= 0) {
        frame->editNotebook->SetPageToolTip(static_cast<std::size_t>(page), caption + ": " + state);
        const wxTreeItemId node = ServerNodeAt(frame->schemaTree, frame->editNotebook->ServerOfPage(page));
        if (node.IsOk())
            frame->schemaTree->SetItemText(node, caption + " (" + state + ")");
    }
    // Once per reason, not at every try.
    if (item.why != "connecting..." && item.why != item.logged) {
        item.logged = item.why;
        AppendToLog(frame->queryLog, "# " + caption + ": " + state +
                                         (item.retry ? " (tried again every 10 seconds)" : ""));
    }
}

void FrameWorkspace::ReconnectWaiting(bool askAgain)
{
    bool any = false;
    for (const auto& item : waiting) {
        if (PageOf(*item) < 0 || item->attempt)
            continue;
        if (item->ready && (item->retry || !askAgain)) {
            if (item->retry) {
                any = true;
                Connect(*item);
            }
        } else if (askAgain) {
            // A refused or missing password, or a profile that was gone: the
            // user's Reconnect looks and asks again.
            item->asked = false;
            item->ready = false;
            item->why = "connecting...";
            ShowWaiting(*item);
        }
    }
    if (askAgain)
        CallAfter([this] { PrepareNext(); });
    if (!any && !askAgain)
        retryTimer.Stop();
}

std::vector<TabState> OfferWorkspaces(wxWindow* parent, const std::string& folder,
                                      std::vector<HeldWorkspace>& retire)
{
    std::vector<TabState> tabs;
    FreeWorkspaces found = TakeFreeWorkspaces(folder);
    for (const std::string& note : found.damaged)
        wxMessageBox("A workspace file could not be read, so Orrery starts without it.\n\n" +
                         wxString::FromUTF8(note),
                     "Workspace", wxOK | wxICON_WARNING | wxCENTRE, parent);
    if (found.files.empty())
        return tabs;
    wxMessageDialog question(parent,
                             wxString::Format(found.tabCount == 1 ? "Orrery was last closed with %d tab open. Reopen it?"
                                                                  : "Orrery was last closed with %d tabs open. Reopen them?",
                                              found.tabCount),
                             "Workspace", wxYES_NO | wxCANCEL | wxYES_DEFAULT | wxICON_QUESTION | wxCENTRE);
    question.SetYesNoCancelLabels("Reopen", "Discard", "Not Now");
    const int answer = question.ShowModal();
    if (answer == wxID_NO) {
        for (HeldWorkspace& file : found.files)
            file.Remove();
        return tabs;
    }
    if (answer != wxID_YES)
        return tabs;
    long long fileIndex = 0;
    for (HeldWorkspace& file : found.files) {
        ++fileIndex;
        std::vector<TabState> ofFile;
        std::string why;
        if (!ReadWorkspaceTabs(file.Path(), ofFile, &why)) {
            // Held on: it is neither reopened nor deleted.
            wxMessageBox("A workspace file could not be read, so its tabs are not reopened.\n\n" +
                             wxString::FromUTF8(why),
                         "Workspace", wxOK | wxICON_WARNING | wxCENTRE, parent);
            continue;
        }
        // Groups are a file's own: those of two files never meet.
        for (TabState& tab : ofFile) {
            tab.link.group = -(fileIndex << 40) - (tab.link.group & ((1LL << 40) - 1));
            tabs.push_back(std::move(tab));
        }
        retire.push_back(std::move(file));
    }
    return tabs;
}

void StartFrameWorkspace(Orrery* frame, const std::string& folder, std::vector<HeldWorkspace> retire)
{
    std::string why;
    HeldWorkspace own = MakeOwnWorkspace(folder, &why);
    if (!own.Held())
        AppendToLog(frame->queryLog, "# The tabs are not kept for the next start: " + wxString::FromUTF8(why));
    frame->workspace = std::make_unique<FrameWorkspace>(frame, std::move(own), std::move(retire));
}
