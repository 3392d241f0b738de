#include "connect/link_notice.h"

#include "db/active_conv.h"
#include "db/connection.h"
#include "editor/edit.h"

wxString UnencryptedLinkNote(const wxString& host, bool throughSocket, bool encrypted)
{
    const wxString lower = host.Lower();
    // Compared as lowercased text, with no name resolved; an empty host counts as loopback.
    const bool loopback = lower.empty() || lower == "localhost" || lower.StartsWith("127.") ||
                          lower == "::1";
    if (encrypted || throughSocket || loopback)
        return wxString();
    return "# The connection to " + host + " is not encrypted (no TLS).";
}

void NoteUnencryptedLink(const Connection* connection, Edit* queryLog)
{
    if (!connection || !queryLog)
        return;
    wxString hostNote;
    const std::string& passed = connection->ConnectNotice();
    if (!connection->Params().hostList.empty())
        hostNote = "# Connected to " + FromServerBytes(connection->HostShown().c_str()) +
                   (passed.empty() ? wxString() : "; passed over: " + FromServerBytes(passed.c_str())) + "\n";
    else if (!passed.empty())
        hostNote = "# " + FromServerBytes(passed.c_str()) + "; connected to it as chosen.\n";
    if (!hostNote.empty()) {
        const bool readOnly = queryLog->GetReadOnly();
        queryLog->SetReadOnly(false);
        queryLog->AppendText(hostNote);
        queryLog->SetReadOnly(readOnly);
    }
    const wxString note = UnencryptedLinkNote(FromServerBytes(connection->HostBytes().c_str()),
                                              connection->ThroughSocket(),
                                              !connection->TlsCipherName().empty());
    if (note.empty())
        return;
    const bool readOnly = queryLog->GetReadOnly();
    queryLog->SetReadOnly(false);
    queryLog->AppendText(note + "\n");
    queryLog->SetReadOnly(readOnly);
}
