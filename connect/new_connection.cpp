#include "connect/new_connection.h"

#include <wx/choice.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>

#include "connect/conn_dlg.h"
#include "connect/link_notice.h"
#include "db/db_session.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "schema/schema_tree.h"

void OpenNewConnection(wxTreeCtrl* schemaTree, EditNotebook* editNotebook, wxChoice* dbChoice,
                       wxStatusBar* statusBar, Edit* queryLog)
{
    DbSession session;
    ConnDlg dialog(&session, wxID_ANY, "Orrery", wxDefaultPosition, wxSize(400, 300),
                   wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL);
    if (dialog.ShowModal() != wxID_OK || !session.handle)
        return;
    // From here on the handle belongs to the new page.
    editNotebook->AddEditPage(session.handle, std::move(session.facts), session.name);

    // The notebook selects the page whose editor takes the focus; a window that
    // has no input focus of its own yet (no window manager) never gets the
    // focus event, so the page is selected outright when that did not happen.
    const std::vector<Edit*> editors = editNotebook->GetPageEditors();
    const int newPage = static_cast<int>(editors.size()) - 1;
    editors.back()->SetFocus();
    if (editNotebook->GetSelection() != newPage)
        editNotebook->SetSelection(newPage);

    ShowConnectionStatus(editNotebook->PageConnection(newPage), statusBar);
    NoteUnencryptedLink(editNotebook->PageConnection(newPage), queryLog);
    FillServerNode(editNotebook->PageConnection(newPage), schemaTree, editNotebook, session.name, dbChoice,
                   true, newPage);
}
