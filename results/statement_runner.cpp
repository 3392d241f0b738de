#include "results/statement_runner.h"

#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/time.h>
#include <wx/tokenzr.h>

#include "db/active_conv.h"
#include "db/check_batch.h"
#include "db/connection.h"
#include "db/handle_info.h"
#include "db/query_batch.h"
#include "db/read_only_refusal.h"
#include "db/sql_statement_class.h"
#include "editor/edit.h"
#include "editor/edit_notebook.h"
#include "history/history_connection.h"
#include "history/history_recorder.h"
#include "results/collation_weights.h"
#include "results/read_only_gate.h"
#include "results/result_edits.h"
#include "results/result_notebook.h"
#include "results/result_page.h"
#include "results/text_transcript.h"
#include "results/update_guard.h"
#include "ui/connection_busy.h"
#include "ui/environment_marks.h"
#include "ui/status_fields.h"

namespace {

// How often status field 4 shows the progress of a run in flight.
constexpr int progressMilliseconds = 250;

// What the connection's thread found after the batch.
struct RunEnd {
    StreamSummary summary;
    std::string user;
    bool dbAsked = false;
    int dbErrorNo = 0;
    bool dbAnswered = false;
    std::string currentDb;  // empty also for no current database
    // @@in_transaction after the run, when the server has it.
    bool transactionKnown = false;
    bool transactionOpen = false;
    // The results that came back, and of them the ones after the last
    // statement that began or ended a transaction (-1 when none did).
    int results = 0;
    int resultsSinceBoundary = -1;
};

// Whether a statement of that keyword begins or ends a transaction by itself.
bool IsTransactionBoundary(const std::string& keyword)
{
    return keyword == "BEGIN" || keyword == "START" || keyword == "COMMIT" || keyword == "ROLLBACK";
}

// The results after the last statement among the first `results` that began
// or ended a transaction; -1 when none did.
int ResultsSinceBoundary(const std::string& bytes, int results)
{
    const std::vector<SqlStatementClass> classes = ClassifyStatements(bytes);
    int since = -1;
    for (int i = 0; i < results && i < static_cast<int>(classes.size()); ++i)
        since = IsTransactionBoundary(classes[static_cast<std::size_t>(i)].keyword) ? 0 : since < 0 ? -1 : since + 1;
    return since;
}

void AppendToLog(Edit* queryLog, const wxString& sql, const wxString& tabName)
{
    // One append and one scroll for the whole text: line by line, a run of a
    // thousand statements held the window for a tenth of a second.
    std::vector<wxString> lines = QueryLogLines(sql);
    if (lines.empty())
        return;
    // A comment line names the tab the run was made in.
    if (!tabName.empty())
        lines.insert(lines.begin(), "# Tab " + tabName);
    wxString text;
    for (const wxString& line : lines) {
        text += line;
        text += '\n';
    }
    queryLog->AppendText(text);
    // Each line scrolls the log down by one, as far as it goes.
    queryLog->LineScroll(0, static_cast<int>(lines.size()));
}

void AppendRed(ResultNotebook* resultNotebook, const wxString& text)
{
    resultNotebook->AppendError(text);
    resultNotebook->ShowPage(ResultPageName::Message);
}

void ShowCurrentDb(const wxString& name, wxStatusBar* statusBar, wxChoice* dbChoice)
{
    ShowStatusDatabase(statusBar, name);
    // Database names differ by case on most servers: "Test" is not "test".
    dbChoice->SetSelection(dbChoice->FindString(name, true));
}

// One run on the window's thread: takes the results the connection's thread
// delivers, in order, and writes them to the widgets.
class StatementRun : public std::enable_shared_from_this<StatementRun> {
public:
    // The encoding is fetched once, so the whole run is decoded alike even if the active one
    // changes meanwhile. The history entry reads this->sql because the parameter has been moved
    // from by then; this needs sql to stay declared before history.
    StatementRun(Connection* connection, wxString sql, ResultNotebook* resultNotebook,
                 wxStatusBar* statusBar, wxChoice* dbChoice, Edit* queryLog, bool asText,
                 RunEndHandler onEnd)
        : connection(connection), sql(std::move(sql)), resultNotebook(resultNotebook),
          statusBar(statusBar), dbChoice(dbChoice), queryLog(queryLog), asText(asText),
          onEnd(std::move(onEnd)), conv(ActiveConvShared()), start(wxGetLocalTimeMillis()),
          history(NewHistoryEntry(*connection, this->sql))
    {
    }

    const std::shared_ptr<const wxMBConv>& Conv() const { return conv; }

    // Must run before the job is posted, so that the pages are ready when the first delivery
    // comes.
    void Begin()
    {
        if (asText) {
            ClearTranscript(resultNotebook->GetTextCtrl());
            resultNotebook->BeginTextRun();
            // The writer polls for Stop through this callback, since text may still wait to be
            // written after the server has sent everything.
            transcript = std::make_unique<TranscriptWriter>(resultNotebook->GetTextCtrl(),
                                                            [c = connection] { return c->StopRequested(); });
        } else {
            resultNotebook->BeginGridRun();
        }
    }

    void ShowProgress()
    {
        ShowStatusTime(statusBar, ProgressText(rowsRead, ElapsedMillis()));
    }

    void RowSetBegins(std::vector<std::string> names, ColumnFactsList columns, LiteralStyle session)
    {
        store = std::make_shared<CellStore>(std::move(names));
        current = std::make_shared<ResultPage>();
        current->columns = std::move(columns);
        current->session = std::move(session);
        current->kind = ResultRowSet;
        current->cols = store->Cols();
        current->cells = store;
        current->conv = conv;
        ++rowSetCount;
        ++results;
        resultNotebook->AddRowSet(current, asText);
        if (transcript)
            transcript->BeginRowSet(*current);
    }

    void RowsArrive(std::shared_ptr<const RowChunk> chunk)
    {
        // A chunk that comes with no row set open has no page to go to and is dropped.
        if (!current)
            return;
        // The count is taken before the chunk is moved away below.
        rowsRead += chunk->Rows();
        if (transcript) {
            // A text run keeps no rows: they are written and dropped.
            current->rows += chunk->Rows();
            transcript->RowsArrive(std::move(chunk));
            return;
        }
        // The store grows first, then the page's count, and the notebook is told last, so it does
        // not hear of rows that cannot be read yet.
        store->Append(std::move(chunk));
        current->rows = store->Rows();
        resultNotebook->RowsArrived(current.get());
    }

    void RowSetEnds()
    {
        if (!current)
            return;
        current->message = RowSetMessage(current->rows);
        if (transcript)
            transcript->EndRowSet(current->rows);
        resultNotebook->EndRowSet(*current, asText);
        lastMessage = current->message;
        current.reset();
        store.reset();
    }

    void Status(NodePtr node)
    {
        auto page = std::make_shared<ResultPage>();
        page->conv = conv;
        if (node->kind == ResultError) {
            page->kind = ResultError;
            const wxString text = FromServerBytes(node->text ? node->text->c_str() : nullptr, *conv);
            page->message = ErrorMessage(node->errorNo, text);
            if (outcome.errorNo == 0) {
                outcome.errorNo = node->errorNo;
                outcome.errorText = text;
                outcome.resultsBeforeError = results;
            }
        } else {
            page->kind = ResultStatus;
            page->message = StatusMessage(*node, *conv);
            if (node->affected > 0)
                affectedRows += node->affected;
        }
        ++results;
        resultNotebook->AddStatus(page, asText);
        lastMessage = page->message;
    }

    // Under the line of the result that left them; messages, never red.
    void Warnings(const StatementWarnings& warnings)
    {
        warningCount += warnings.count;
        wxString text = WarningsMessage(warnings, *conv);
        if (!lastMessage.empty() && !lastMessage.EndsWith("\n"))
            text = "\n" + text;
        resultNotebook->AppendMessage(text);
        lastMessage = text;
    }

    void Finish(const RunEnd& end)
    {
        // Rows may still wait for the Text page: the run ends once they are
        // written (or dropped by Stop).
        if (transcript && transcript->Writing()) {
            transcript->WhenWritten([run = weak_from_this(), end] {
                if (auto alive = run.lock())
                    alive->Finish(end);
            });
            return;
        }
        connection->StopTicker();
        resultNotebook->EndRun(rowSetCount);
        if (end.summary.outOfMemory)
            AppendRed(resultNotebook,
                      wxString::Format("\nOut of memory after %lld rows; the rows read so far are shown.\n",
                                       end.summary.rowsBeforeOutOfMemory));
        if (end.summary.diskFull)
            AppendRed(resultNotebook, DiskFullText(end.summary));
        // A statement after the first that failed left no result; its error
        // was still in the handle.
        if (end.summary.lateErrorNo != 0) {
            const wxString text = FromServerBytes(end.summary.lateErrorText.c_str(), *conv);
            AppendRed(resultNotebook, wxString::Format("\nError %d: ", end.summary.lateErrorNo) + text);
            if (outcome.errorNo == 0) {
                outcome.errorNo = end.summary.lateErrorNo;
                outcome.errorText = text;
                outcome.resultsBeforeError = results;
            }
        }
        // A link lost with its SSH tunnel: say so, with ssh's own last word.
        if (outcome.errorNo == 2013 || outcome.errorNo == 2006) {
            const std::string ended = connection->TunnelEndedText();
            if (!ended.empty())
                AppendRed(resultNotebook, "\n" + wxString::FromUTF8(ended) + "\n");
        }
        AppendToLog(queryLog, sql, resultNotebook ? resultNotebook->LogName() : wxString());

        ShowStatusTime(statusBar, ElapsedText(ElapsedMillis()) + WarningCountText(warningCount));
        ShowHostStatus(connection, statusBar, *conv);
        ShowStatusUser(statusBar, FromServerBytes(end.user.c_str(), *conv));

        if (end.transactionKnown) {
            long statements = 0;
            if (end.transactionOpen)
                statements = end.resultsSinceBoundary >= 0 ? end.resultsSinceBoundary
                             : !connection->TransactionOpen()           ? end.results
                             : connection->TransactionStatements() < 0  ? -1  // some were not counted
                                                                        : connection->TransactionStatements() + end.results;
            connection->NoteTransaction(end.transactionOpen, statements);
            ShowTransactionState(connection, statusBar);
        }

        connection->SetBusy(false);
        outcome.results = results;
        outcome.stopped = connection->StopRequested();
        if (end.dbAsked) {
            if (end.dbErrorNo == 2006)
                ShowServerGoneAway();
            else if (end.dbAnswered) {
                connection->NoteCurrentDatabase(end.currentDb);
                ShowCurrentDb(FromServerBytes(end.currentDb.c_str(), *conv), statusBar, dbChoice);
            }
        }
        history.durationMs = ElapsedMillis();
        history.rows = rowsRead + affectedRows;
        if (outcome.errorNo != 0)
            history.error = (wxString::Format("Error %d: ", outcome.errorNo) + outcome.errorText).utf8_string();
        RecordHistory(std::move(history));
        if (onEnd) {
            RunEndHandler handler = std::move(onEnd);
            handler(outcome);
        }
    }

private:
    long ElapsedMillis() const
    {
        // The low 32 bits of the difference, as the clock gives it.
        const wxLongLong elapsed = wxGetLocalTimeMillis() - start;
        // The cast to int gives the difference its sign back; it holds for runs shorter than 2^31
        // ms, about 24 days.
        return static_cast<int>(elapsed.GetLo());
    }

    // The connection and the widgets are borrowed; the run does not delete them.
    Connection* connection;
    wxString sql;
    ResultNotebook* resultNotebook;
    wxStatusBar* statusBar;
    wxChoice* dbChoice;
    Edit* queryLog;
    bool asText;
    RunEndHandler onEnd;
    std::shared_ptr<const wxMBConv> conv;
    wxLongLong start;

    std::shared_ptr<ResultPage> current;
    std::shared_ptr<CellStore> store;
    std::unique_ptr<TranscriptWriter> transcript;  // text runs
    int rowSetCount = 0;
    int results = 0;
    long long rowsRead = 0;
    long long affectedRows = 0;
    unsigned long long warningCount = 0;
    wxString lastMessage;  // the Message page's last line of this run
    RunOutcome outcome;
    HistoryEntry history;
};

// Hands what the batch streams to the run on the window's thread.
class RunFeed : public BatchReceiver {
public:
    // The methods below run on the connection's thread. They do not touch the run's state
    // themselves but pack what they got into a delivery.
    RunFeed(Connection* connection, std::shared_ptr<StatementRun> run)
        : connection(connection), run(std::move(run))
    {
    }

    void RowSetColumns(ColumnFactsList facts, LiteralStyle style) override
    {
        // A table's column sorts by the collation the catalogue gives it; the
        // description's names only the connection's, which is what a
        // computed column sorts by.
        for (const ColumnFacts& column : facts)
            if (column.kind == ValueKind::Text) {
                const ColumnOrigin origin{column.database, column.orgTable, column.orgName};
                if (CollationFromCatalogue(origin))
                    origins.push_back(origin);
                else if (!column.collation.empty())
                    collations.push_back(column.collation);
            }
        columns = std::move(facts);
        session = std::move(style);
    }
    // The collations of the text columns streamed (for sorting by them).
    const std::vector<std::string>& Collations() const { return collations; }
    // The table columns of text streamed.
    const std::vector<ColumnOrigin>& Origins() const { return origins; }
    void RowSetBegins(std::vector<std::string> names) override
    {
        connection->Deliver([run = run, names = std::move(names), columns = std::move(columns),
                             session = session]() mutable {
            run->RowSetBegins(std::move(names), std::move(columns), std::move(session));
        });
        columns.clear();
    }
    void RowsArrive(std::shared_ptr<const RowChunk> chunk) override
    {
        connection->Deliver([run = run, chunk = std::move(chunk)]() mutable {
            run->RowsArrive(std::move(chunk));
        });
    }
    // The results that came back: one per statement that ran.
    int Results() const { return results; }
    void RowSetEnds(long long) override
    {
        ++results;
        connection->Deliver([run = run] { run->RowSetEnds(); });
    }
    bool WantsWarnings() const override { return true; }
    void Warnings(StatementWarnings warnings) override
    {
        connection->Deliver([run = run, warnings = std::move(warnings)] { run->Warnings(warnings); });
    }
    void Status(ResultNode* node) override
    {
        ++results;
        std::shared_ptr<ResultNode> owned(node, NodeDeleter());
        connection->Deliver([run = run, owned] {
            ResultNode* copy = new ResultNode(*owned);
            copy->next = nullptr;
            run->Status(NodePtr(copy));
        });
    }

private:
    Connection* connection;
    std::shared_ptr<StatementRun> run;
    ColumnFactsList columns;  // of the row set about to begin
    LiteralStyle session;
    std::vector<std::string> collations;
    std::vector<ColumnOrigin> origins;
    int results = 0;
};

// The batch and what follows it, on the connection's thread.
void RunOnConnection(Connection* connection, std::shared_ptr<StatementRun> run, const std::string& bytes,
                     MYSQL* handle)
{
    RunEnd end;
    {
        RunFeed feed(connection, run);
        end.summary = StreamBatch(handle, bytes, feed);
        PrepareCollationOrders(handle, feed.Collations(), feed.Origins());
        end.results = feed.Results();
    }
    end.user = HandleUserBytes(handle);
    // The current database is asked for unless a result was an error (a
    // later statement's error does not count); whether a transaction is open
    // is asked in the same statement, or alone after an error. A server
    // without @@in_transaction is asked for the database alone.
    const bool askDb = end.summary.errorNo == 0 && !end.summary.outOfMemory && !end.summary.diskFull;
    const bool lost = end.summary.errorNo == 2006 || end.summary.errorNo == 2013;
    bool askTransaction = !lost;
    BatchPtr batch;
    if (askDb || askTransaction) {
        batch.reset(RunBatch(handle, askDb ? "select database(), @@in_transaction" : "select @@in_transaction"));
        if (batch->head->errorNo == 1193) {
            askTransaction = false;
            batch.reset(askDb ? RunBatch(handle, "select database()") : nullptr);
        }
    }
    if (askDb) {
        end.dbAsked = true;
        const ResultNode* first = batch->head;
        end.dbErrorNo = first->errorNo;
        if (first->kind == ResultRowSet && first->rows >= 1 && first->cols >= 1) {
            end.dbAnswered = true;
            // No current database comes back as NULL, which shows as nothing.
            const char* name = first->Cell(static_cast<std::size_t>(first->cols));
            end.currentDb = name ? name : "";
        }
    }
    if (askTransaction && batch) {
        const ResultNode* first = batch->head;
        const std::size_t column = askDb ? 1 : 0;
        if (first->kind == ResultRowSet && first->rows >= 1 && first->cols > static_cast<int>(column)) {
            const char* value = first->Cell(static_cast<std::size_t>(first->cols) + column);
            end.transactionKnown = value != nullptr;
            end.transactionOpen = value && std::string(value) != "0";
            if (end.transactionOpen)
                end.resultsSinceBoundary = ResultsSinceBoundary(bytes, end.results);
        }
    }
    connection->Deliver([run = std::move(run), end = std::move(end)] { run->Finish(end); });
}

}  // namespace

std::vector<wxString> QueryLogLines(const wxString& sql)
{
    std::vector<wxString> lines;
    // With a whitespace delimiter the tokenizer's default mode drops empty
    // tokens, so lines ended by "\n" alone never come back blank.
    wxStringTokenizer tokens(sql, "\n");
    while (tokens.HasMoreTokens()) {
        wxString line = tokens.GetNextToken();
        // "a\r\n\r\nb" splits into "a\r", "\r" and "b"; the middle one is a blank line and is left
        // out.
        if (line != "\r")
            lines.push_back(line);
    }
    return lines;
}

wxString DiskFullText(const StreamSummary& summary)
{
    // The folder and the disk's error are local texts in UTF-8, not bytes in the server's
    // encoding. The row count is the same field that the out-of-memory message uses.
    return wxString::Format("\nNo room for more rows in the temporary file in %s (%s) after %lld rows; "
                            "the rows read so far are shown.\n",
                            wxString::FromUTF8(summary.spillFolder), wxString::FromUTF8(summary.diskError),
                            summary.rowsBeforeOutOfMemory);
}

wxString ElapsedText(long milliseconds)
{
    // 1234 ms gives "1.23400 sec"; the clock counts whole milliseconds, so the last two digits are
    // zeros.
    return wxString::Format("%.5f sec", milliseconds * 0.001);
}

wxString WarningCountText(unsigned long long count)
{
    if (count == 0)
        return wxString();
    return ", " + WarningCount(count);
}

wxString ProgressText(long long rows, long milliseconds)
{
    // 1500 rows after 2340 ms give "1500 rows, 2.3 sec".
    return wxString::Format("%lld rows, %.1f sec", rows, milliseconds * 0.001);
}

bool StatementsCanBeSent(const Connection* connection, const wxString& sql)
{
    if (!connection)
        return false;
    if (!ConnectionIsFree(connection)) {
        TellConnectionBusy();
        return false;
    }
    // Text the chosen encoding cannot hold would reach the server empty.
    const wxString unwritable = UnwritableCharacter(sql, ActiveConv());
    if (!unwritable.empty()) {
        wxMessageBox(wxString::Format("The text is not sent: the character %s cannot be written in the "
                                      "encoding %s.",
                                      unwritable, ActiveConvName()),
                     "Message", wxOK | wxCENTRE);
        return false;
    }
    return true;
}

namespace {

void StartRun(Connection* connection, const wxString& sql, ResultNotebook* resultNotebook, wxStatusBar* statusBar,
              wxChoice* dbChoice, Edit* queryLog, bool asText, RunEndHandler onEnd)
{
    auto run = std::make_shared<StatementRun>(connection, sql, resultNotebook, statusBar, dbChoice,
                                              queryLog, asText, std::move(onEnd));
    const std::string bytes = ToServerBytes(sql);
    connection->SetBusy(true);
    run->Begin();
    connection->StartTicker(progressMilliseconds, [run] { run->ShowProgress(); });
    connection->Post([connection, run, bytes](MYSQL* handle) { RunOnConnection(connection, run, bytes, handle); });
}

// A text that is not sent says why on the Message page.
void TellNotSent(ResultNotebook* resultNotebook, const wxString& text, bool asError)
{
    if (!resultNotebook) {
        wxMessageBox(text.Strip(wxString::both), "Message", wxOK | wxCENTRE);
        return;
    }
    if (asError)
        resultNotebook->AppendError(text);
    else
        resultNotebook->AppendMessage(text);
    resultNotebook->ShowPage(ResultPageName::Message);
}

}  // namespace

bool RunStatements(Connection* connection, wxString sql, ResultNotebook* resultNotebook,
                   wxStatusBar* statusBar, wxChoice* dbChoice, Edit* queryLog, bool asText,
                   RunEndHandler onEnd)
{
    if (!StatementsCanBeSent(connection, sql))
        return false;
    const SessionSettings settings = connection->Params().settings;
    const std::string utf8 = sql.utf8_string();
    // What a read-only session would still run is not sent at all.
    if (settings.readOnly) {
        const std::string refusal = ReadOnlyRefusal(utf8);
        if (!refusal.empty()) {
            TellNotSent(resultNotebook, ReadOnlyRefusalMessage(refusal), true);
            return false;
        }
    }
    // A grid run replaces the Result page's row sets, and the changes pending
    // on them: ask first. Once it ends, the keys of its tables are read, so its
    // rows can be edited where their table allows it.
    if (!asText && resultNotebook) {
        if (!resultNotebook->GetResultEdits()->ConfirmDiscard("Run"))
            return false;
        onEnd = [onEnd = std::move(onEnd), connection, resultNotebook, queryLog](const RunOutcome& outcome) {
            if (onEnd)
                onEnd(outcome);
            resultNotebook->GetResultEdits()->ReadKeys(connection, resultNotebook->GetPages(), queryLog);
        };
    }
    // Once nothing stands in the way on the server: the guard's question
    // where it applies, then the run. The connection's page owns it: a run
    // asked for from a page that is gone by then never comes back here.
    const ConnectionId id = connection->Id();
    auto proceed = [id, sql, utf8, guard = settings.guardUpdates, resultNotebook, statusBar, dbChoice, queryLog,
                    asText, onEnd = std::move(onEnd)](Connection* live) {
        std::vector<GuardedStatement> guarded = guard ? StatementsToGuard(utf8) : std::vector<GuardedStatement>();
        if (guarded.empty()) {
            StartRun(live, sql, resultNotebook, statusBar, dbChoice, queryLog, asText, onEnd);
            return;
        }
        AskBeforeEveryRow(
            live, std::move(guarded),
            [id, sql, resultNotebook, statusBar, dbChoice, queryLog, asText, onEnd] {
                Connection* asked = ConnectionWithId(id);
                if (!asked)
                    return;
                if (!ConnectionIsFree(asked)) {
                    TellConnectionBusy();
                    return;
                }
                StartRun(asked, sql, resultNotebook, statusBar, dbChoice, queryLog, asText, onEnd);
            },
            [resultNotebook] { TellNotSent(resultNotebook, "\nNot sent: running it was not confirmed.\n", false); });
    };
    // What stored functions and views the text names would do is read on
    // the connection's thread first.
    WhenReadOnlyAllows(connection, sql, std::move(proceed),
                       [resultNotebook](const wxString& message) { TellNotSent(resultNotebook, message, true); });
    return true;
}

void ShowCurrentDbAnswer(const QueryBatch& batch, wxStatusBar* statusBar, wxChoice* dbChoice)
{
    const ResultNode* first = batch.head;
    if (!first)
        return;
    // Tested before the kind, because the check below returns silently for whatever is not a row
    // set.
    if (first->errorNo == 2006) {
        ShowServerGoneAway();
        return;
    }
    if (first->kind != ResultRowSet || first->rows < 1 || first->cols < 1)
        return;
    // No current database comes back as NULL, which shows as nothing.
    ShowCurrentDb(FromServerBytes(first->Cell(static_cast<std::size_t>(first->cols))), statusBar, dbChoice);
}
