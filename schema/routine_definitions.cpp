#include "schema/routine_definitions.h"

#include <wx/msgdlg.h>

#include "db/active_conv.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "editor/edit.h"
#include "results/result_notebook.h"
#include "schema/schema_batch.h"
#include "schema/schema_seams.h"
#include "schema/schema_statements.h"

namespace {

constexpr int errorNoSuchTable = 1146;

wxString CellText(const ResultNode* node, int row, int col)
{
    return FromServerBytes(node->Cell(static_cast<std::size_t>(row) * node->cols + col));
}

// The Text page may be read-only; our own writes go through regardless.
void WriteDefinition(Edit* text, const wxString* definition)
{
    const bool readOnly = text->GetReadOnly();
    text->SetReadOnly(false);
    if (definition)
        text->SetText(*definition);
    text->AppendText(" ");
    text->SetReadOnly(readOnly);
}

void ShowDefinition(Connection* connection, const wxString& statement, int cell,
                    ResultNotebook* resultNotebook)
{
    QueryOnConnection(
        connection,
        [statement](MYSQL* handle, SchemaBatches& batches) {
            // The statement names its database: the session's current one stays.
            batches.push_back(RunSchemaStatement(handle, statement));
        },
        [cell, resultNotebook](SchemaBatches& batches) {
            BatchPtr& batch = batches[0];
            if (!CheckOwnedBatch(batch))
                return;
            const ResultNode* node = batch->head;
            // Read the cell only when the answer really reaches it: an unexpected
            // shape shows no definition instead of reading past the cells.
            const bool taken = cell >= 0 && node && node->kind == ResultRowSet && node->rows >= 1 &&
                               static_cast<std::size_t>(cell) < static_cast<std::size_t>(node->cols) * 2;
            const wxString definition = taken ? FromServerBytes(node->Cell(cell)) : wxString();
            WriteDefinition(resultNotebook->GetTextCtrl(), taken ? &definition : nullptr);
            resultNotebook->ShowPage(ResultPageName::Text);
        });
}

// Servers without mysql.proc: the parameters from information_schema, each
// written as its declaration. Returns false, with the error shown, when the
// routine cannot be read; exists tells whether the routine is still there.
bool ReadParamsFromCatalogue(BatchPtr& batch, BatchPtr& lateStatus, bool function, bool* exists,
                             wxArrayString* params)
{
    if (!CheckOwnedBatch(batch))
        return false;
    const ResultNode* count = batch->head;
    const ResultNode* rows = count->next;
    if (!rows) {
        // The second statement failed: the batch ends there and its error
        // was still in the handle.
        CheckOwnedBatch(lateStatus);
        return false;
    }
    *exists = count->kind == ResultRowSet && count->rows >= 1 && CellText(count, 1, 0) != "0";
    for (int row = 1; rows->kind == ResultRowSet && rows->cols >= 3 && row <= rows->rows; ++row)
        params->Add(ParamDeclaration(CellText(rows, row, 0), CellText(rows, row, 1),
                                     CellText(rows, row, 2), function));
    return true;
}

}  // namespace

void LoadRoutineNode(Connection* connection, wxString db, wxString routine, wxTreeItemId item,
                     wxTreeCtrl* tree, ResultNotebook* resultNotebook, int routineKind,
                     int definitionKind)
{
    const wxString procTable = ProcTable();
    const bool function = definitionKind == 1;
    QueryOnConnection(
        connection,
        [db, routine, procTable, function](MYSQL* handle, SchemaBatches& batches) {
            // The queries name the database: the session's current one stays.
            batches.emplace_back(nullptr);
            batches.push_back(
                RunSchemaStatement(handle, RoutineParamQuery(SessionLiteralStyle(handle), procTable, db, routine, function)));
            if (batches[1]->head && batches[1]->head->errorNo == errorNoSuchTable) {
                batches.push_back(
                    RunSchemaStatement(handle, RoutineParamFallbackQuery(SessionLiteralStyle(handle), db, routine, function)));
                batches.emplace_back(new QueryBatch{MakeStatusNode(handle, nullptr), 1});
            }
        },
        [connection, db, routine, item, tree, resultNotebook, routineKind, definitionKind,
         function](SchemaBatches& batches) {
            // The routine's children go only once its parameters are known, so
            // that a routine dropped meanwhile leaves the tree as it was.
            wxArrayString params;
            bool exists = false;
            if (batches.size() > 2) {
                if (!ReadParamsFromCatalogue(batches[2], batches[3], function, &exists, &params))
                    return;
            } else {
                BatchPtr& batch = batches[1];
                if (!CheckOwnedBatch(batch))
                    return;
                const ResultNode* node = batch->head;
                exists = node->kind == ResultRowSet && node->rows >= 1 && node->cols >= 1;
                if (exists)
                    params = SplitParamList(CellText(node, 1, 0));
            }
            if (!exists) {
                wxMessageBox(wxString::Format("The routine %s no longer exists in the database %s.",
                                              routine, db),
                             "Error", wxOK | wxCENTRE);
                return;
            }
            tree->DeleteChildren(item);
            if (params.empty()) {
                ShowRoutineDefinition(connection, db, routine, resultNotebook, definitionKind);
                return;
            }
            for (const wxString& param : params)
                tree->AppendItem(item, param, routineKind + 1);
        });
}

void ShowRoutineDefinition(Connection* connection, wxString db, wxString routine,
                           ResultNotebook* resultNotebook, int definitionKind)
{
    ShowDefinition(connection, ShowCreateRoutineStatement(db, routine, definitionKind),
                   RoutineDefinitionCell(SchemaServerVersion(connection)), resultNotebook);
}

void ShowViewDefinition(Connection* connection, wxString db, wxString view, ResultNotebook* resultNotebook)
{
    ShowDefinition(connection, ShowCreateViewStatement(db, view),
                   ViewDefinitionCell(SchemaServerVersion(connection)), resultNotebook);
}
