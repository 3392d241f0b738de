#include "app/frame_csv_import.h"

#include <wx/msgdlg.h>

#include "app/orrery_frame.h"
#include "db/active_conv.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "db/sql_quote.h"
#include "editor/edit_notebook.h"
#include "import/csv_import.h"
#include "import/csv_import_dlg.h"
#include "import/csv_import_run.h"
#include "results/read_only_gate.h"
#include "schema/schema_tree.h"
#include "ui/connection_busy.h"
#include "ui/environment_marks.h"
#include "ui/file_dialogs.h"
#include "ui/transaction_end.h"
#include "ui/window_ids.h"

namespace {

// The table's column names as the server sends them.
struct TableColumns {
    std::vector<std::string> names;
    // Stays 0 when the batch yields no result at all, so success also needs a non-empty `names`.
    int errorNo = 0;
    std::string errorText;
};

void ShowImportDialog(Orrery* frame, Connection* connection, const wxString& path, const wxString& db,
                      const wxString& table, const TableColumns& columns)
{
    if (columns.errorNo != 0 || columns.names.empty()) {
        wxMessageBox(wxString::Format("The columns of %s could not be read: ", table) +
                         FromServerBytes(columns.errorText.c_str()),
                     "Error", wxOK | wxICON_EXCLAMATION, nullptr);
        return;
    }
    std::vector<wxString> shown;
    for (const std::string& name : columns.names)
        shown.push_back(FromServerBytes(name.c_str()));
    // The import runs in a transaction of its own, whose start would commit
    // one left open: that is settled first, and the import asked about again.
    if (!SettleTransactionFirst(connection, "Import CSV", "importing", frame->statusBar,
                                [frame, connection, path, db, table, columns] {
                                    ShowImportDialog(frame, connection, path, db, table, columns);
                                }))
        return;
    const wxString target = QuoteIdentifier(db) + "." + QuoteIdentifier(table);
    CsvImportDlg dialog(frame, path, target, shown);
    dialog.SetTitle(TitleNamingConnection(dialog.GetTitle(), *connection));
    if (dialog.ShowModal() != wxID_OK)
        return;
    CsvImportOptions options;
    options.path = std::string(path.fn_str());
    options.separator = dialog.Separator();
    options.header = dialog.Header();
    options.emptyIsNull = dialog.EmptyIsNull();
    options.database = ToServerBytes(db);
    options.table = ToServerBytes(table);
    const std::vector<int> mapping = dialog.Mapping();
    for (std::size_t i = 0; i < mapping.size(); ++i) {
        if (mapping[i] < 0)
            continue;
        options.tableColumns.push_back(columns.names[i]);
        options.fileColumns.push_back(mapping[i]);
    }
    if (options.tableColumns.empty()) {
        wxMessageBox("No file column is mapped to a table column.", "Import CSV", wxOK | wxICON_EXCLAMATION,
                     nullptr);
        return;
    }
    StartCsvImport(connection, std::move(options), target, frame->CurrentResults(), frame->statusBar);
    // Its statements may leave a transaction open (in manual commit, all do).
    ReadTransactionStateAfter(connection, frame->statusBar);
}

void ImportCsvCommand(Orrery* frame)
{
    const wxTreeItemId item = frame->schemaTree->GetSelection();
    if (!item.IsOk() || frame->schemaTree->GetItemImage(item) != KindTable)
        return;
    const wxString table = frame->schemaTree->GetItemText(item);
    const wxString db = frame->schemaTree->GetItemText(AncestorOf(item, frame->schemaTree, 1));
    Connection* connection =
        PageConnectionOf(AncestorOf(item, frame->schemaTree, 2), frame->schemaTree, frame->editNotebook);
    if (!connection || RefusedOnReadOnly(connection, "Import CSV"))
        return;
    if (!ConnectionIsFree(connection)) {
        TellConnectionBusy();
        return;
    }
    const FileChoice choice =
        AskFileToOpen(frame, "Import CSV", "CSV files (*.csv)|*.csv|Text files (*.txt)|*.txt|Any file (*)|*");
    if (!choice.Chosen())
        return;
    const wxString path = choice.path;
    // The columns are read on the connection's thread; the dialog follows.
    const std::string sql = ToServerBytes("SHOW COLUMNS FROM " + QuoteIdentifier(db) + "." + QuoteIdentifier(table));
    connection->Post([frame, connection, path, db, table, sql](MYSQL* handle) {
        TableColumns columns;
        BatchPtr batch(RunBatch(handle, sql.c_str()));
        const ResultNode* first = batch->head;
        if (first && first->kind == ResultRowSet) {
            for (int row = 1; row <= first->rows; ++row) {
                const char* name = first->Cell(static_cast<std::size_t>(row) * first->cols);
                columns.names.push_back(name ? name : "");
            }
        } else if (first) {
            columns.errorNo = first->errorNo;
            columns.errorText = first->text.value_or(std::string());
        }
        connection->Deliver([frame, connection, path, db, table, columns] {
            ShowImportDialog(frame, connection, path, db, table, columns);
        });
    });
}

}  // namespace

void BindImportCsv(Orrery* frame)
{
    frame->Bind(wxEVT_MENU, [frame](wxCommandEvent&) { ImportCsvCommand(frame); }, ID_SCHEMA_TABLE_IMPORT_CSV);
}
