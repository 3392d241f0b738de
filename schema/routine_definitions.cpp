#include "schema/routine_definitions.h"

#include <wx/msgdlg.h>

#include "db/active_conv.h"
#include "db/query_batch.h"
#include "editor/edit.h"
#include "results/result_notebook.h"
#include "schema/schema_batch.h"
#include "schema/schema_seams.h"
#include "schema/schema_statements.h"

namespace {

constexpr int textPageIndex = 2;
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

void ShowDefinition(MYSQL* handle, const wxString& db, const wxString& statement, int cell,
                    ResultNotebook* resultNotebook)
{
    RunSchemaStatement(handle, UseStatement(db));
    BatchPtr batch = RunSchemaStatement(handle, statement);
    if (!CheckOwnedBatch(batch))
        return;
    const ResultNode* node = batch->head;
    // Read the cell only when the answer really reaches it: an unexpected
    // shape shows no definition instead of reading past the cells.
    const bool taken = cell >= 0 && node && node->kind == ResultRowSet && node->rows >= 1 &&
                       static_cast<std::size_t>(cell) < static_cast<std::size_t>(node->cols) * 2;
    const wxString definition = taken ? FromServerBytes(node->Cell(cell)) : wxString();
    WriteDefinition(resultNotebook->GetTextCtrl(), taken ? &definition : nullptr);
    resultNotebook->SetSelection(textPageIndex);
}

// Servers without mysql.proc: the parameters from information_schema, each
// written as its declaration. Returns false, with the error shown, when the
// routine cannot be read; exists tells whether the routine is still there.
bool ReadParamsFromCatalogue(MYSQL* handle, const wxString& db, const wxString& routine,
                             bool function, bool* exists, wxArrayString* params)
{
    BatchPtr batch = RunSchemaStatement(handle, RoutineParamFallbackQuery(handle, db, routine, function));
    if (!CheckOwnedBatch(batch))
        return false;
    const ResultNode* count = batch->head;
    const ResultNode* rows = count->next;
    if (!rows) {
        // The second statement failed: the batch ends there and the error
        // stays in the handle.
        BatchPtr failed(new QueryBatch{MakeStatusNode(handle, nullptr), 1});
        CheckOwnedBatch(failed);
        return false;
    }
    *exists = count->kind == ResultRowSet && count->rows >= 1 && CellText(count, 1, 0) != "0";
    for (int row = 1; rows->kind == ResultRowSet && rows->cols >= 3 && row <= rows->rows; ++row)
        params->Add(ParamDeclaration(CellText(rows, row, 0), CellText(rows, row, 1),
                                     CellText(rows, row, 2), function));
    return true;
}

}  // namespace

void LoadRoutineNode(MYSQL* handle, wxString db, wxString routine, wxTreeItemId item,
                     wxTreeCtrl* tree, ResultNotebook* resultNotebook, int routineKind,
                     int definitionKind)
{
    RunSchemaStatement(handle, UseStatement(db));

    // The routine's children go only once its parameters are known, so that a
    // routine dropped meanwhile leaves the tree as it was.
    wxArrayString params;
    bool exists = false;
    BatchPtr batch = RunSchemaStatement(handle, RoutineParamQuery(handle, ProcTable(), db, routine));
    if (batch->head && batch->head->errorNo == errorNoSuchTable) {
        batch.reset();
        if (!ReadParamsFromCatalogue(handle, db, routine, definitionKind == 1, &exists, &params))
            return;
    } else {
        if (!CheckOwnedBatch(batch))
            return;
        const ResultNode* node = batch->head;
        exists = node->kind == ResultRowSet && node->rows >= 1 && node->cols >= 1;
        if (exists)
            params = SplitParamList(CellText(node, 1, 0));
        batch.reset();
    }

    if (!exists) {
        wxMessageBox(wxString::Format("The routine %s no longer exists in the database %s.",
                                      routine, db),
                     "Error", wxOK | wxCENTRE);
        return;
    }
    tree->DeleteChildren(item);
    if (params.empty()) {
        ShowRoutineDefinition(handle, db, routine, resultNotebook, definitionKind);
        return;
    }
    for (const wxString& param : params)
        tree->AppendItem(item, param, routineKind + 1);
}

void ShowRoutineDefinition(MYSQL* handle, wxString db, wxString routine,
                           ResultNotebook* resultNotebook, int definitionKind)
{
    ShowDefinition(handle, db, ShowCreateRoutineStatement(routine, definitionKind),
                   RoutineDefinitionCell(SchemaServerVersion(handle)), resultNotebook);
}

void ShowViewDefinition(MYSQL* handle, wxString db, wxString view, ResultNotebook* resultNotebook)
{
    ShowDefinition(handle, db, ShowCreateViewStatement(view),
                   ViewDefinitionCell(SchemaServerVersion(handle)), resultNotebook);
}
