#include "results/edit_session.h"

#include <algorithm>

#include <wx/aui/auibook.h>
#include <wx/msgdlg.h>
#include <wx/time.h>

#include "db/active_conv.h"
#include "db/connection.h"
#include "history/history_connection.h"
#include "history/history_recorder.h"
#include "results/grid_editing.h"
#include "results/read_only_gate.h"
#include "results/result_edits.h"
#include "results/result_notebook.h"
#include "results/statement_runner.h"
#include "results/table_data_view.h"
#include "ui/connection_busy.h"

const char* const connectionClosedText =
    "The connection of these rows was closed: nothing is sent from here.";

namespace {

// The Query Log takes the statements of an Apply this many at a time.
constexpr std::size_t logPiece = 500;

bool IsAscii(const std::string& text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

void RecordApply(const Connection& connection, const ApplyOutcome& outcome, long long milliseconds,
                 std::string text)
{
    if (outcome.sent.empty())
        return;
    HistoryEntry entry = NewHistoryEntry(connection, wxString());
    entry.sql = std::move(text);
    entry.startedMs -= milliseconds;
    entry.durationMs = milliseconds;
    if (outcome.applied) {
        entry.rows = static_cast<long long>(outcome.insertIds.size());
    } else {
        const wxString reason = FromServerBytes(outcome.reason.c_str());
        entry.error = (outcome.errorNo != 0 ? wxString::Format("Error %d: ", outcome.errorNo) + reason : reason)
                          .utf8_string();
        if (entry.error.empty())
            entry.error = "Nothing was applied";
    }
    RecordHistory(std::move(entry));
}

// The text of an Apply's history entry: the statements sent, one a line,
// each ended by ";", in UTF-8 (converted from the page's encoding).
std::string ApplyHistoryText(const std::vector<std::string>& sent, const wxMBConv& conv)
{
    std::string text;
    for (const std::string& sql : sent)
        text += sql + ";\n";
    if (!IsAscii(text))
        text = wxString(text.data(), conv, text.size()).utf8_string();
    return text;
}

}  // namespace

EditSession::EditSession(ConnectionId connection, Edit* queryLog) : connection(connection), queryLog(queryLog)
{
}

Connection* EditSession::LiveConnection() const
{
    return detached ? nullptr : ConnectionWithId(connection);
}

wxString ApplyQuestion(const Connection& connection, std::size_t statements)
{
    return wxString::Format("Apply %zu %s to %s?", statements, statements == 1 ? "change" : "changes",
                            wxString::FromUTF8(ConnectionInQuestions(connection.Params().settings, connection.Name())));
}

bool EditSession::CanSend(wxString* why) const
{
    Connection* live = LiveConnection();
    if (!live) {
        if (why)
            *why = connectionClosedText;
        return false;
    }
    if (!ConnectionIsFree(live)) {
        TellConnectionBusy();
        return false;
    }
    return true;
}

std::vector<EditStatement> EditSession::Statements(
    const std::function<std::vector<CellValue>(int row)>& readRow) const
{
    if (!eligibility.editable || edits.Empty())
        return {};
    return edits.Statements(eligibility.target, style, readRow);
}

RereadPlan EditSession::PlanReread(const std::vector<EditStatement>& statements, const ColumnFactsList& fields,
                                   const std::function<CellValue(int row, int col)>& readValue) const
{
    return PlanRowReread(eligibility.target, statements, edits, fields, readValue);
}

bool EditSession::Apply(std::vector<EditStatement> statements, RereadPlan plan, std::shared_ptr<const wxMBConv> conv,
                        WorkerStep onWorker, Ended ended, wxString* why)
{
    if (applying || statements.empty())
        return false;
    // Rows read while the connection was writable are still not written once
    // it is read-only.
    if (IsReadOnlyConnection(LiveConnection())) {
        if (why)
            *why = readOnlyEditReason;
        return false;
    }
    if (!CanSend(why))
        return false;
    Connection* c = LiveConnection();
    // Changes to a Production connection go once the user has said so.
    if (c->Params().settings.environment == Environment::Production &&
        wxMessageBox(ApplyQuestion(*c, statements.size()), "Apply", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                     nullptr) != wxYES)
        return false;
    applying = true;
    c->SetBusy(true);
    const wxLongLong started = wxGetLocalTimeMillis();
    if (!conv)
        conv = ActiveConvShared();
    c->Post([c, life = life.Get(), statements = std::move(statements), builtWith = style, plan = std::move(plan),
             started, conv = std::move(conv), onWorker = std::move(onWorker),
             ended = std::move(ended)](MYSQL* handle) mutable {
        auto applied = std::make_shared<Applied>();
        applied->outcome = ApplyEdits(handle, statements, builtWith);
        applied->milliseconds = (wxGetLocalTimeMillis() - started).GetValue();
        // What the server stored (defaults, triggers, ON UPDATE columns) is
        // read again, by key, for the rows touched.
        if (applied->outcome.applied)
            applied->reread = RereadRows(handle, plan, applied->outcome.insertIds, builtWith);
        bool inPlace = applied->outcome.applied && plan.complete && applied->reread.read &&
                       applied->reread.rows.size() == plan.rows.size();
        for (std::size_t i = 0; inPlace && i < plan.rows.size(); ++i)
            inPlace = plan.rows[i].kind != EditKind::Insert || applied->reread.rows[i].has_value();
        applied->inPlace = inPlace;
        applied->statements = std::move(statements);
        applied->plan = std::move(plan);
        if (onWorker)
            onWorker(*applied);
        std::string history = ApplyHistoryText(applied->outcome.sent, *conv);
        // The Query Log gets what was sent in pieces, each delivery a share
        // of the window's time, so that a large Apply does not hold the
        // window up. When the rows read again can be shown in place, the
        // page shows them first and the log follows (later runs on the
        // connection deliver after these pieces); otherwise the page reads
        // every row again, and that read is logged after the pieces.
        std::vector<std::vector<std::string>> pieces;
        for (const std::vector<std::string>* sent : {&applied->outcome.sent, &applied->reread.sent})
            for (std::size_t first = 0; first < sent->size(); first += logPiece)
                pieces.emplace_back(sent->begin() + static_cast<std::ptrdiff_t>(first),
                                    sent->begin() + static_cast<std::ptrdiff_t>(std::min(sent->size(), first + logPiece)));
        auto logPieces = [&] {
            for (std::vector<std::string>& piece : pieces)
                c->Deliver([life, piece = std::move(piece)] {
                    if (EditSession* session = life.Get())
                        session->Log(piece);
                });
        };
        if (!inPlace)
            logPieces();
        // Delivered only while the connection is open, so it may be used here.
        c->Deliver([c, life, applied, history = std::move(history), ended = std::move(ended)]() mutable {
            c->SetBusy(false);
            // The Apply happened, whether or not its page is still there.
            RecordApply(*c, applied->outcome, applied->milliseconds, std::move(history));
            if (EditSession* session = life.Get()) {
                session->ApplyEnded(*applied);
                if (ended)
                    ended(*applied);
            }
        });
        if (inPlace)
            logPieces();
    });
    return true;
}

void EditSession::ApplyEnded(const Applied& applied)
{
    applying = false;
    inTransaction = applied.outcome.userTransaction;
    // The statements are written again for the connection's literals as they are now.
    if (applied.outcome.styleChanged)
        style = applied.outcome.style;
}

void EditSession::Log(const std::vector<std::string>& statements) const
{
    LogStatements(queryLog, statements);
}

void DetachPagesOfConnection(wxWindow* resultNotebook, ConnectionId connection)
{
    auto* book = dynamic_cast<ResultNotebook*>(resultNotebook);
    if (!book)
        return;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        if (auto* view = dynamic_cast<TableDataView*>(book->GetPage(i)); view && view->ConnectionOf() == connection)
            view->Detach();
    if (ResultEdits* edits = book->GetResultEdits(); edits && edits->ConnectionOf() == connection)
        edits->Detach();
}

bool AnyPendingOfConnection(wxWindow* resultNotebook, ConnectionId connection)
{
    auto* book = dynamic_cast<ResultNotebook*>(resultNotebook);
    if (!book)
        return false;
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        if (auto* view = dynamic_cast<TableDataView*>(book->GetPage(i));
            view && view->ConnectionOf() == connection && view->HasPendingEdits())
            return true;
    ResultEdits* edits = book->GetResultEdits();
    return edits && edits->ConnectionOf() == connection && edits->AnyPending();
}
