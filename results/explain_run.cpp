#include "results/explain_run.h"

#include <functional>

#include <wx/textctrl.h>

#include "db/active_conv.h"
#include "db/query_batch.h"
#include "db/sql_statement_class.h"
#include "editor/edit.h"
#include "results/plan_tree.h"
#include "results/plan_view.h"
#include "results/read_only_gate.h"
#include "results/result_notebook.h"
#include "results/result_page.h"
#include "results/statement_runner.h"
#include "results/text_transcript.h"
#include "schema/schema_batch.h"

namespace {

wxString PlanSummary(const PlanNode& root)
{
    int fullScans = 0;
    int filesorts = 0;
    // Walks the whole tree, the root included. It is a std::function because a lambda held in auto
    // could not call itself by name.
    std::function<void(const PlanNode&)> count = [&](const PlanNode& node) {
        fullScans += node.fullScanOfLargeTable ? 1 : 0;
        filesorts += node.filesortOfLargeTable ? 1 : 0;
        for (const auto& child : node.children)
            count(*child);
    };
    count(root);
    wxString text = wxString::Format("Plan: %d table accesses", CountPlanNodes(root, "table"));
    if (fullScans)
        text += wxString::Format(", %d full scans of large tables", fullScans);
    if (filesorts)
        text += wxString::Format(", %d filesorts of large tables", filesorts);
    return text + ".\n";
}

}  // namespace

wxString ExplainSql(const wxString& statement, bool analyze)
{
    return (analyze ? "ANALYZE FORMAT=JSON " : "EXPLAIN FORMAT=JSON ") + statement;
}

bool IsPlainSelect(const wxString& statement)
{
    const wxScopedCharBuffer utf8 = statement.utf8_str();
    return IsPlainSelectStatement(std::string_view(utf8.data(), utf8.length()));
}

namespace {

bool ExplainAllowed(Connection* connection, const wxString& statement, bool analyze, ResultNotebook* resultNotebook,
                    Edit* queryLog);

}  // namespace

bool ExplainStatement(Connection* connection, const wxString& statement, bool analyze,
                      ResultNotebook* resultNotebook, Edit* queryLog)
{
    // Explain Analyze runs the statement: on a read-only connection only
    // what may be sent there.
    if (analyze && IsReadOnlyConnection(connection))
        return WhenReadOnlyAllows(
            connection, statement,
            [statement, resultNotebook, queryLog](Connection* allowed) {
                ExplainAllowed(allowed, statement, true, resultNotebook, queryLog);
            },
            [resultNotebook](const wxString& message) {
                resultNotebook->ClearMessage();
                resultNotebook->AppendError(message);
                resultNotebook->ShowPage(ResultPageName::Message);
            });
    return ExplainAllowed(connection, statement, analyze, resultNotebook, queryLog);
}

namespace {

bool ExplainAllowed(Connection* connection, const wxString& statement, bool analyze, ResultNotebook* resultNotebook,
                    Edit* queryLog)
{
    const wxString sql = ExplainSql(statement, analyze);
    return QueryOnConnection(
        connection,
        [sql](MYSQL* handle, SchemaBatches& batches) { batches.push_back(RunSchemaStatement(handle, sql)); },
        [sql, resultNotebook, queryLog](SchemaBatches& batches) {
            for (const wxString& line : QueryLogLines(sql)) {
                queryLog->AppendText(line + "\n");
                queryLog->LineScrollDown();
            }
            resultNotebook->ClearMessage();
            const ResultNode* node = batches.empty() || !batches[0] ? nullptr : batches[0]->head;
            if (!node || node->kind == ResultError || node->kind != ResultRowSet || node->rows < 1) {
                if (node && node->kind == ResultError)
                    resultNotebook->AppendError(
                        ErrorMessage(node->errorNo, FromServerBytes(node->text ? node->text->c_str() : "")));
                else
                    resultNotebook->AppendError("The server gave no plan.\n");
                resultNotebook->ShowPage(ResultPageName::Message);
                return;
            }
            // One row, one column: the plan.
            const char* cell = node->Cell(static_cast<std::size_t>(node->cols));
            const std::string json = FromServerBytes(cell ? cell : "").utf8_string();

            Edit* text = resultNotebook->GetTextCtrl();
            ClearTranscript(text);
            text->SetText(wxString::FromUTF8(IndentedPlanText(json)));
            text->EmptyUndoBuffer();
            text->SetSavePoint();

            PlanParse parse = ParsePlan(json);
            if (!parse.root) {
                resultNotebook->AppendError(wxString::FromUTF8(parse.error) + "\n");
                resultNotebook->ShowPage(ResultPageName::Text);
                return;
            }
            resultNotebook->AppendMessage(PlanSummary(*parse.root));
            resultNotebook->GetPlanPage()->View()->SetPlan(std::move(parse.root));
            resultNotebook->ShowPage(ResultPageName::Plan);
        },
        // Explain Analyze runs the user's statement itself.
        true);
}

}  // namespace
