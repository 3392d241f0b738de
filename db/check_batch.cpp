/*
 * Tells the user about a batch's server error in a message box and frees the failed batch, which
 * the caller must not touch after a false result.
 */
#include "db/check_batch.h"

#include <wx/msgdlg.h>

#include "db/query_batch.h"

bool CheckBatch(QueryBatch* batch)
{
    // No batch, or one without nodes, counts as success.
    const int errorNo = batch && batch->head ? batch->head->errorNo : 0;
    if (errorNo == 0)
        return true;
    if (errorNo == 2006)
        ShowServerGoneAway();
    else if (errorNo == 1142)
        wxMessageBox("Error occurs\nMaybe you don't have this privileges", "Error", wxOK | wxCENTRE);
    else
        wxMessageBox(wxString::Format("Error occurs\nError no is %d", errorNo), "Error",
                     wxOK | wxCENTRE);
    FreeBatch(batch);
    return false;
}

void ShowServerGoneAway()
{
    wxMessageBox("MySQL has gone away\nPlease reconnect the server", "Error", wxOK | wxCENTRE);
}
