#include "ui/transaction_end.h"

#include <memory>
#include <string>

#include <mysql.h>
#include <wx/msgdlg.h>

#include "db/connection.h"
#include "db/query_batch.h"
#include "ui/connection_busy.h"
#include "ui/environment_marks.h"

namespace {

// How long an end the user did not ask for waits for the rollback.
constexpr int endRollbackMilliseconds = 3000;

struct Ended {
    int errorNo = 0;
    std::string errorText;
    bool known = false;
    bool open = false;
};

// On the connection's thread: whether the session has a transaction open.
void ReadInTransaction(MYSQL* handle, Ended& ended)
{
    BatchPtr batch(RunBatch(handle, "select @@in_transaction"));
    const ResultNode* first = batch->head;
    if (first && first->kind == ResultRowSet && first->rows >= 1 && first->cols >= 1) {
        const char* value = first->Cell(static_cast<std::size_t>(first->cols));
        ended.known = value != nullptr;
        ended.open = value && std::string(value) != "0";
    }
}

// On the connection's thread.
Ended SendEnd(MYSQL* handle, bool commit)
{
    Ended ended;
    const char* statement = commit ? "COMMIT" : "ROLLBACK";
    if (mysql_query(handle, statement) != 0) {
        ended.errorNo = static_cast<int>(mysql_errno(handle));
        ended.errorText = mysql_error(handle);
        return ended;
    }
    ReadInTransaction(handle, ended);
    return ended;
}

// The client's errors of a link that is gone.
bool LinkLost(int errorNo)
{
    return errorNo == 2006 || errorNo == 2013;
}

wxString NameInQuestions(const Connection& connection)
{
    return wxString::FromUTF8(ConnectionInQuestions(connection.Params().settings, connection.Name()));
}

}  // namespace

bool EndTransaction(Connection* connection, bool commit, wxStatusBar* statusBar,
                    std::function<void(int errorNo, const wxString& error)> done)
{
    if (!connection)
        return false;
    if (!ConnectionIsFree(connection)) {
        TellConnectionBusy();
        return false;
    }
    connection->SetBusy(true);
    connection->Post([connection, commit, statusBar, done = std::move(done)](MYSQL* handle) mutable {
        Ended ended = SendEnd(handle, commit);
        connection->Deliver([connection, statusBar, ended, done = std::move(done)] {
            connection->SetBusy(false);
            if (ended.errorNo == 0)
                connection->NoteTransaction(ended.known && ended.open, 0);
            else if (LinkLost(ended.errorNo))
                connection->NoteTransaction(false, 0);
            ShowTransactionState(connection, statusBar);
            if (done)
                done(ended.errorNo, ended.errorNo == 0 ? wxString()
                                                       : wxString::Format("Error %d: ", ended.errorNo) +
                                                             wxString::FromUTF8(ended.errorText));
        });
    });
    return true;
}

void ReadTransactionStateAfter(Connection* connection, wxStatusBar* statusBar)
{
    if (!connection)
        return;
    connection->Post([connection, statusBar](MYSQL* handle) {
        Ended ended;
        ReadInTransaction(handle, ended);
        connection->Deliver([connection, statusBar, ended] {
            if (!ended.known)
                return;
            connection->NoteTransaction(ended.open, -1);
            ShowTransactionState(connection, statusBar);
        });
    });
}

wxString OpenTransactionQuestion(const Connection& connection, const wxString& before)
{
    wxString named = NameInQuestions(connection);
    named[0] = wxToupper(named[0]);
    return wxString::Format("%s has a %s.\n\nCommit it or roll it back before %s?", named,
                            TransactionText(true, connection.TransactionStatements()).Lower(), before);
}

bool SettleTransactionFirst(Connection* connection, const wxString& caption, const wxString& before,
                            wxStatusBar* statusBar, std::function<void()> again)
{
    if (!connection || !connection->TransactionOpen())
        return true;
    wxMessageDialog question(nullptr, OpenTransactionQuestion(*connection, before), caption,
                             wxYES_NO | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION);
    question.SetYesNoCancelLabels("Commit", "Roll back", "Cancel");
    const int answer = question.ShowModal();
    if (answer != wxID_YES && answer != wxID_NO)
        return false;
    const bool commit = answer == wxID_YES;
    EndTransaction(connection, commit, statusBar,
                   [caption, commit, again = std::move(again)](int errorNo, const wxString& error) {
                       if (errorNo != 0) {
                           wxString text = wxString::Format("The transaction could not be %s: %s",
                                                            commit ? "committed" : "rolled back", error);
                           if (LinkLost(errorNo))
                               text += commit ? "\n\nThe link to the server is lost: whether the server committed "
                                                "the transaction before it went cannot be known; what it did not "
                                                "commit, it rolls back with the session."
                                              : "\n\nThe link to the server is lost: the server rolls the "
                                                "transaction back with the session.";
                           wxMessageBox(text, caption, wxOK | wxICON_EXCLAMATION, nullptr);
                           if (!LinkLost(errorNo))
                               return;
                       }
                       if (again)
                           again();
                   });
    return false;
}

wxString RollBackForEnd(Connection* connection)
{
    if (!connection || !connection->TransactionOpen())
        return wxString();
    const wxString named = NameInQuestions(*connection);
    // A run still in flight is stopped with the connection; its session's
    // transaction is then rolled back by the server when the link closes.
    if (connection->Busy())
        return wxString::Format("The program was ended by a signal while %s ran a statement: its open "
                                "transaction is rolled back as the session closes.",
                                named);
    auto result = std::make_shared<Ended>();
    result->errorNo = -1;
    connection->Post([result](MYSQL* handle) { *result = SendEnd(handle, false); });
    if (!connection->WaitIdle(endRollbackMilliseconds) || result->errorNo != 0)
        return wxString::Format("The program was ended by a signal: the rollback of the open transaction of %s "
                                "did not answer; the server rolls it back as the session closes.",
                                named);
    connection->NoteTransaction(false, 0);
    return wxString::Format("The program was ended by a signal: the open transaction of %s was rolled back.", named);
}
