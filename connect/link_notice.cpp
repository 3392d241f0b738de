#include "connect/link_notice.h"

#include "db/handle_info.h"
#include "db/tls_settings.h"
#include "editor/edit.h"

wxString UnencryptedLinkNote(const wxString& host, bool throughSocket, bool encrypted)
{
    const wxString lower = host.Lower();
    const bool loopback = lower.empty() || lower == "localhost" || lower.StartsWith("127.") ||
                          lower == "::1";
    if (encrypted || throughSocket || loopback)
        return wxString();
    return "# The connection to " + host + " is not encrypted (no TLS).";
}

void NoteUnencryptedLink(MYSQL* handle, Edit* queryLog)
{
    if (!handle || !queryLog)
        return;
    const wxString note =
        UnencryptedLinkNote(HandleHost(handle), ConnectedThroughSocket(handle), !TlsCipher(handle).empty());
    if (note.empty())
        return;
    const bool readOnly = queryLog->GetReadOnly();
    queryLog->SetReadOnly(false);
    queryLog->AppendText(note + "\n");
    queryLog->SetReadOnly(readOnly);
}
