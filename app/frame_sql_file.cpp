#include "app/frame_sql_file.h"

#include <wx/msgdlg.h>
#include <wx/strconv.h>

#include "app/orrery_frame.h"
#include "db/active_conv.h"
#include "db/connection.h"
#include "editor/edit_notebook.h"
#include "import/sql_file_dlg.h"
#include "import/sql_file_guard.h"
#include "import/sql_file_run.h"
#include "results/read_only_gate.h"
#include "ui/connection_busy.h"
#include "ui/environment_marks.h"
#include "ui/file_dialogs.h"
#include "ui/transaction_end.h"
#include "ui/window_ids.h"

namespace {

// After the file's encoding is known: the dialog, then the run.
void AskAndRun(Orrery* frame, Connection* connection, const wxString& path, const std::string& bytesPath,
               long long badLine, const SqlFileGuarded& guarded)
{
    if (badLine == utf8CheckStopped)
        return;
    if (badLine < 0) {
        wxMessageBox(wxString::Format("\"%s\" could not be read.", path), "Run SQL File",
                     wxOK | wxICON_EXCLAMATION, nullptr);
        return;
    }
    // The file's statements may end a transaction left open: that is settled
    // first, and the file asked about again.
    if (!SettleTransactionFirst(connection, "Run SQL File", "running the file", frame->statusBar,
                                [frame, connection, path, bytesPath, badLine, guarded] {
                                    AskAndRun(frame, connection, path, bytesPath, badLine, guarded);
                                }))
        return;
    SqlFileDlg dialog(frame, path, badLine);
    dialog.SetTitle(TitleNamingConnection(dialog.GetTitle(), *connection));
    if (dialog.ShowModal() != wxID_OK)
        return;
    if (guarded.count > 0 &&
        wxMessageBox(SqlFileGuardQuestion(connection->Params().settings.environment,
                                          wxString::FromUTF8(connection->NameInQuestions()), path, guarded),
                     "Run SQL File", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, nullptr) != wxYES)
        return;
    SqlFileOptions options;
    options.path = bytesPath;
    options.policy = dialog.Policy();
    const wxString encoding = dialog.FileEncoding();
    if (!encoding.empty()) {
        options.fileConv = std::make_shared<wxCSConv>(encoding);
        options.serverConv = ActiveConvShared();
        options.fileCharset = SqlFileCharset(encoding);
    }
    StartSqlFileRun(connection, std::move(options), frame->CurrentResults(), frame->statusBar);
    // Its statements may leave a transaction open (in manual commit, all do).
    ReadTransactionStateAfter(connection, frame->statusBar);
}

void RunSqlFileCommand(Orrery* frame)
{
    Connection* connection = frame->editNotebook->CurrentConnection();
    if (!connection) {
        wxMessageBox("No connection is open.", "Message", wxOK, nullptr);
        return;
    }
    if (RefusedOnReadOnly(connection, "Run SQL File"))
        return;
    if (!ConnectionIsFree(connection)) {
        TellConnectionBusy();
        return;
    }
    const FileChoice choice = AskFileToOpen(frame, "Run SQL File", "SQL files (*.sql)|*.sql|Any file (*)|*");
    if (!choice.Chosen())
        return;
    const wxString path = choice.path;
    const std::string bytesPath(path.fn_str());
    // Reading a big dump takes a while: on the connection's thread, which
    // the connection's Stop ends; the connection is busy meanwhile.
    connection->SetBusy(true);
    const bool guard = connection->Params().settings.guardUpdates;
    connection->Post([connection, frame, path, bytesPath, guard](MYSQL*) {
        const auto stop = [connection] { return connection->StopRequested(); };
        const long long badLine = FirstNonUtf8Line(bytesPath, stop);
        // On a guarded connection its UPDATE and DELETE statements of every
        // row are asked about before anything runs.
        SqlFileGuarded guarded;
        if (guard && badLine != utf8CheckStopped)
            guarded = GuardedStatementsOfFile(bytesPath, stop);
        connection->Deliver([connection, frame, path, bytesPath, badLine, guarded = std::move(guarded)] {
            connection->SetBusy(false);
            AskAndRun(frame, connection, path, bytesPath, guarded.stopped ? utf8CheckStopped : badLine, guarded);
        });
    });
}

}  // namespace

void BindRunSqlFile(Orrery* frame)
{
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { RunSqlFileCommand(frame); }, ID_MENU_RUN_SQL_FILE);
}
