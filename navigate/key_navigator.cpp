#include "navigate/key_navigator.h"

#include <algorithm>
#include <set>
#include <utility>

#include <wx/choicdlg.h>
#include <wx/dcclient.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include "db/active_conv.h"
#include "db/connection.h"
#include "db/query_batch.h"
#include "navigate/database_search.h"
#include "navigate/grid_cell.h"
#include "navigate/referencing_rows_dialog.h"
#include "navigate/value_picker_dialog.h"
#include "results/data_grid_table.h"
#include "results/result_edits.h"
#include "results/result_grid_table.h"
#include "results/result_notebook.h"
#include "results/table_data_view.h"
#include "ui/connection_busy.h"
#include "ui/window_ids.h"

namespace {

const char* const goCaption = "Go to referenced row";
const char* const referencingCaption = "Rows referencing this";

wxString Text(const std::string& bytes)
{
    return FromServerBytes(bytes.c_str());
}

wxString ColumnList(const std::vector<std::string>& columns)
{
    wxString list;
    for (const std::string& column : columns)
        list += (list.empty() ? "" : ", ") + Text(column);
    return list;
}

// The table a grid's column comes from: its description's, or on a data
// page the page's own.
bool OriginOf(wxGrid* grid, const GridCellValue& cell, std::string* db, std::string* table, std::string* column)
{
    if (!cell.column.orgTable.empty() && !cell.column.orgName.empty()) {
        *db = cell.column.database;
        *table = cell.column.orgTable;
        *column = cell.column.orgName;
        return true;
    }
    if (auto* view = dynamic_cast<TableDataView*>(grid->GetParent())) {
        *db = ToServerBytes(view->Db());
        *table = ToServerBytes(view->TableName());
        *column = ToServerBytes(cell.columnName);
        return true;
    }
    return false;
}

ConnectionId ConnectionOfGrid(wxGrid* grid, ResultNotebook* notebook)
{
    if (auto* view = dynamic_cast<TableDataView*>(grid->GetParent()))
        return view->ConnectionOf();
    if (notebook && notebook->GetResultEdits())
        return notebook->GetResultEdits()->ConnectionOf();
    return 0;
}

// Which columns of the grid the keys mark.
struct KeysRead : wxClientData {};

}  // namespace

void AppendKeyItems(wxMenu* menu)
{
    menu->Append(ID_GRID_GO_REFERENCED, "Go to referenced row\t(Ctrl+Click)");
    menu->Append(ID_GRID_REFERENCING_ROWS, "Rows referencing this");
    menu->Append(ID_GRID_PICK_VALUE, "Choose referenced value...\t(F4)");
}

bool KeyRowOf(wxGrid* grid, int row, int col, KeyRow* keyRow, wxString* why)
{
    GridCellValue cell;
    if (!ReadGridCell(grid, row, col, &cell)) {
        *why = "No cell is selected.";
        return false;
    }
    *keyRow = KeyRow();
    if (!OriginOf(grid, cell, &keyRow->db, &keyRow->table, &keyRow->column)) {
        *why = "The column " + cell.columnName + " is computed: it comes from no table.";
        return false;
    }
    for (int c = 0; c < grid->GetNumberCols(); ++c) {
        GridCellValue other;
        std::string db, table, column;
        if (!ReadGridCell(grid, row, c, &other) || !OriginOf(grid, other, &db, &table, &column))
            continue;
        if (db != keyRow->db || table != keyRow->table)
            continue;
        keyRow->columns.push_back(column);
        keyRow->binary.push_back(other.binary);
        keyRow->values.push_back(other.value);
        keyRow->gridColumns.push_back(c);
    }
    return true;
}

bool ValuesOf(const KeyRow& row, const std::vector<std::string>& columns, std::vector<CellValue>* values,
              std::vector<bool>* binary)
{
    values->clear();
    binary->clear();
    for (const std::string& column : columns) {
        std::size_t i = 0;
        while (i < row.columns.size() && row.columns[i] != column)
            ++i;
        if (i == row.columns.size())
            return false;
        values->push_back(row.values[i]);
        binary->push_back(row.binary[i]);
    }
    return true;
}

KeyNavigator::KeyNavigator(Host host) : host(std::move(host)) {}

KeyNavigator::~KeyNavigator() = default;

Connection* KeyNavigator::FreeConnection(ConnectionId id)
{
    Connection* connection = ConnectionWithId(id);
    if (!connection) {
        wxMessageBox("The connection of these rows is closed.", goCaption, wxOK | wxICON_INFORMATION, nullptr);
        return nullptr;
    }
    if (working || !ConnectionIsFree(connection)) {
        TellConnectionBusy();
        return nullptr;
    }
    return connection;
}

void KeyNavigator::Ended()
{
    working = false;
}

const ForeignKey* KeyNavigator::ChooseKey(const std::vector<ForeignKey>& keys, const std::string& column,
                                          const char* caption)
{
    std::vector<const ForeignKey*> found = KeysWithColumn(keys, column);
    if (found.empty()) {
        wxMessageBox("The column " + Text(column) + " is part of no foreign key.", caption, wxOK | wxICON_INFORMATION,
                     nullptr);
        return nullptr;
    }
    if (found.size() == 1)
        return found.front();
    wxArrayString choices;
    for (const ForeignKey* each : found)
        choices.Add(Text(each->name) + ": " + ColumnList(each->columns) + " -> " + Text(each->refDb) + "." +
                    Text(each->refTable) + " (" + ColumnList(each->refColumns) + ")");
    wxSingleChoiceDialog ask(nullptr,
                             "The column " + Text(column) + " is part of several foreign keys. Which one do you follow?",
                             caption, choices);
    if (ask.ShowModal() != wxID_OK)
        return nullptr;
    return found[static_cast<std::size_t>(ask.GetSelection())];
}

Connection* KeyNavigator::StartOnRow(wxGrid* grid, int row, int col, const char* caption, KeyRow* keyRow)
{
    wxString why;
    if (!grid || !KeyRowOf(grid, row, col, keyRow, &why)) {
        if (grid && !why.empty())
            wxMessageBox(why, caption, wxOK | wxICON_INFORMATION, nullptr);
        return nullptr;
    }
    keyRow->connection = ConnectionOfGrid(grid, host.resultNotebook());
    Connection* connection = FreeConnection(keyRow->connection);
    if (connection)
        working = true;
    return connection;
}

bool KeyNavigator::PickReferencedValue(wxGrid* grid, int row, int col)
{
    const char* caption = "Choose referenced value";
    GridCellValue cell;
    if (grid && ReadGridCell(grid, row, col, &cell) && !cell.writable) {
        wxMessageBox("The cell cannot be changed here.", caption, wxOK | wxICON_INFORMATION, nullptr);
        return false;
    }
    KeyRow keyRow;
    Connection* connection = StartOnRow(grid, row, col, caption, &keyRow);
    if (!connection)
        return false;
    const LiteralStyle style = connection->SessionStyle();
    wxWeakRef<wxGrid> target(grid);
    connection->Post([connection, style, keyRow, target, row, caption, me = life.Get()](MYSQL* handle) {
        std::vector<ForeignKey> keys;
        std::string error;
        const bool read = ReadForeignKeys(handle, keyRow.db, keyRow.table, true, style, &keys, &error);
        connection->Deliver([connection, style, keyRow, target, row, caption, me, read, keys, error] {
            KeyNavigator* self = me.Get();
            if (!self)
                return;
            const ForeignKey* key = read ? self->ChooseKey(keys, keyRow.column, caption) : nullptr;
            if (!read)
                wxMessageBox("The table's foreign keys could not be read: " + Text(error), caption,
                             wxOK | wxICON_ERROR, nullptr);
            if (!key) {
                self->Ended();
                return;
            }
            // The referenced table's columns, for the one shown beside the key.
            const ForeignKey chosen = *key;
            connection->Post([connection, style, chosen, keyRow, target, row, caption, me](MYSQL* handle) {
                const StreamedRowSet read = StreamFirstRowSet(
                    handle, "SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = " +
                                StringLiteral(chosen.refDb, style) + " AND TABLE_NAME = " +
                                StringLiteral(chosen.refTable, style) + " ORDER BY ORDINAL_POSITION");
                connection->Deliver([chosen, keyRow, target, row, caption, me, read] {
                    KeyNavigator* self = me.Get();
                    if (!self)
                        return;
                    self->Ended();
                    std::vector<std::string> columns;
                    std::string describe;
                    for (int r = 0; read.store && r < read.store->Rows(); ++r) {
                        const char* name = read.store->At(static_cast<std::size_t>(r + 1) * 2);
                        const char* type = read.store->At(static_cast<std::size_t>(r + 1) * 2 + 1);
                        if (!name)
                            continue;
                        columns.push_back(name);
                        const bool inKey = std::find(chosen.refColumns.begin(), chosen.refColumns.end(),
                                                     std::string(name)) != chosen.refColumns.end();
                        if (describe.empty() && !inKey && type && GroupOfType(type) == ColumnGroup::Text)
                            describe = name;
                    }
                    // Not from inside the delivery: the picker's own reads are
                    // delivered while it is shown.
                    self->CallAfter([self, chosen, keyRow, target, row, caption, columns, describe] {
                        self->ShowPicker(chosen, keyRow, target.get(), row, caption, columns, describe);
                    });
                });
            });
        });
    });
    return true;
}

void KeyNavigator::ShowPicker(const ForeignKey& chosen, const KeyRow& keyRow, wxGrid* grid, int row, const char* caption,
                              const std::vector<std::string>& columns, const std::string& describe)
{
    ValuePickerDialog picker(host.frame, keyRow.connection, chosen, columns, describe);
    if (picker.ShowModal() != wxID_OK || picker.Chosen().size() != chosen.columns.size())
        return;
    if (!grid)
        return;
    // Every column of the key takes the chosen row's value.
    for (std::size_t i = 0; i < chosen.columns.size(); ++i) {
        std::size_t at = 0;
        while (at < keyRow.columns.size() && keyRow.columns[at] != chosen.columns[i])
            ++at;
        if (at == keyRow.columns.size())
            continue;
        const CellValue& value = picker.Chosen()[i];
        const wxString text = keyRow.binary[at] ? HexText(value.bytes) : Text(value.bytes);
        wxString why;
        if (!WriteGridCellText(grid, row, keyRow.gridColumns[at], text, &why)) {
            wxMessageBox("The value is not taken: " + why, caption, wxOK | wxICON_INFORMATION, nullptr);
            return;
        }
    }
}

bool KeyNavigator::GoToReferencedRow(wxGrid* grid, int row, int col)
{
    KeyRow keyRow;
    Connection* connection = StartOnRow(grid, row, col, goCaption, &keyRow);
    if (!connection)
        return false;
    const LiteralStyle style = connection->SessionStyle();
    wxWeakRef<wxGrid> fromGrid(grid);
    connection->Post([connection, style, keyRow, fromGrid, me = life.Get()](MYSQL* handle) {
        std::vector<ForeignKey> keys;
        std::string error;
        const bool read = ReadForeignKeys(handle, keyRow.db, keyRow.table, true, style, &keys, &error);
        connection->Deliver([connection, style, keyRow, fromGrid, me, read, keys = std::move(keys), error] {
            KeyNavigator* self = me.Get();
            if (!self)
                return;
            if (!read) {
                self->Ended();
                wxMessageBox("The table's foreign keys could not be read: " + Text(error), goCaption,
                             wxOK | wxICON_ERROR, nullptr);
                return;
            }
            const ForeignKey* key = self->ChooseKey(keys, keyRow.column, goCaption);
            if (!key) {
                self->Ended();
                return;
            }
            std::vector<CellValue> values;
            std::vector<bool> binary;
            std::string condition;
            if (!ValuesOf(keyRow, key->columns, &values, &binary)) {
                self->Ended();
                wxMessageBox("The row does not hold every column of the key " + Text(key->name) + " (" +
                                 ColumnList(key->columns) + ").",
                             goCaption, wxOK | wxICON_INFORMATION, nullptr);
                return;
            }
            if (!KeyCondition(key->refColumns, values, binary, style, &condition)) {
                self->Ended();
                wxMessageBox("The key " + Text(key->name) + " of this row is NULL: it refers to no row.", goCaption,
                             wxOK | wxICON_INFORMATION, nullptr);
                return;
            }
            // Whether the row is there, before a page is opened for it.
            const ForeignKey chosen = *key;
            connection->Post([connection, chosen, condition, style, keyRow, fromGrid, me](MYSQL* handle) {
                const StreamedRowSet found = StreamFirstRowSet(
                    handle, "SELECT 1 FROM " + QualifiedName(chosen.refDb, chosen.refTable, style) + " WHERE " +
                                condition + " LIMIT 1");
                connection->Deliver([chosen, condition, keyRow, fromGrid, me, found] {
                    KeyNavigator* self = me.Get();
                    if (!self)
                        return;
                    self->Ended();
                    const wxString where = Text(chosen.refDb) + "." + Text(chosen.refTable);
                    if (!found.store) {
                        wxMessageBox("The referenced row could not be read: " + Text(found.error), goCaption,
                                     wxOK | wxICON_ERROR, nullptr);
                        return;
                    }
                    if (found.store->Rows() == 0) {
                        wxMessageBox("The referenced row is missing: " + where + " has no row where " +
                                         Text(condition) + ".",
                                     goCaption, wxOK | wxICON_WARNING, nullptr);
                        return;
                    }
                    self->OpenFiltered(keyRow, fromGrid.get(), chosen.refDb, chosen.refTable, condition);
                });
            });
        });
    });
    return true;
}

bool KeyNavigator::ShowReferencingRows(wxGrid* grid, int row, int col)
{
    KeyRow keyRow;
    Connection* connection = StartOnRow(grid, row, col, referencingCaption, &keyRow);
    if (!connection)
        return false;
    const LiteralStyle style = connection->SessionStyle();
    wxWeakRef<wxGrid> fromGrid(grid);
    connection->Post([connection, style, keyRow, fromGrid, me = life.Get()](MYSQL* handle) {
        std::vector<ForeignKey> keys;
        std::string error;
        std::vector<ReferencingKey> found;
        if (ReadForeignKeys(handle, keyRow.db, keyRow.table, false, style, &keys, &error)) {
            for (const ForeignKey& key : keys) {
                ReferencingKey each;
                each.key = key;
                std::vector<CellValue> values;
                std::vector<bool> binary;
                if (!ValuesOf(keyRow, key.refColumns, &values, &binary)) {
                    each.note = "the row does not hold " + ColumnList(key.refColumns);
                } else if (!KeyCondition(key.columns, values, binary, style, &each.condition)) {
                    each.count = 0;
                } else {
                    const StreamedRowSet counted =
                        StreamFirstRowSet(handle, "SELECT COUNT(*) FROM " + QualifiedName(key.db, key.table, style) +
                                                      " WHERE " + each.condition);
                    if (counted.store && counted.store->Rows() == 1 && counted.store->At(1))
                        each.count = std::stoll(counted.store->At(1));
                    else
                        each.note = Text(counted.error);
                }
                found.push_back(std::move(each));
            }
        }
        connection->Deliver([keyRow, fromGrid, me, error, found = std::move(found)] {
            KeyNavigator* self = me.Get();
            if (!self)
                return;
            self->Ended();
            if (!error.empty()) {
                wxMessageBox("The foreign keys could not be read: " + Text(error), referencingCaption,
                             wxOK | wxICON_ERROR, nullptr);
                return;
            }
            auto* dialog = new ReferencingRowsDialog(self->host.frame, Text(keyRow.db) + "." + Text(keyRow.table),
                                                     found);
            dialog->onOpen = [me, keyRow, fromGrid](const ReferencingKey& chosen) {
                if (KeyNavigator* navigator = me.Get())
                    navigator->OpenFiltered(keyRow, fromGrid.get(), chosen.key.db, chosen.key.table, chosen.condition);
            };
            dialog->Show();
        });
    });
    return true;
}

void KeyNavigator::OpenFiltered(const KeyRow& from, wxGrid* fromGrid, const std::string& db, const std::string& table,
                                const std::string& condition)
{
    Connection* connection = ConnectionWithId(from.connection);
    ResultNotebook* notebook = host.resultNotebook();
    if (!connection || !notebook)
        return;
    // The page followed from is where Back goes.
    auto* origin = fromGrid ? dynamic_cast<TableDataView*>(fromGrid->GetParent()) : nullptr;
    if (origin && (trail.empty() || trail[at].page.get() != origin)) {
        if (!trail.empty())
            trail.resize(at + 1);
        Stop stop;
        stop.connection = from.connection;
        stop.db = ToServerBytes(origin->Db());
        stop.table = ToServerBytes(origin->TableName());
        stop.filter = origin->FilterBox()->GetValue();
        stop.page = origin;
        trail.push_back(std::move(stop));
        at = trail.size() - 1;
    }
    if (!trail.empty())
        trail.resize(at + 1);
    Stop stop;
    stop.connection = from.connection;
    stop.db = db;
    stop.table = table;
    stop.filter = Text(condition);
    stop.page = TableDataView::Open(notebook, connection, host.queryLog, Text(db), Text(table), stop.filter);
    trail.push_back(std::move(stop));
    at = trail.size() - 1;
}

void KeyNavigator::ShowStop(std::size_t index)
{
    ResultNotebook* notebook = host.resultNotebook();
    if (!notebook || index >= trail.size())
        return;
    Stop& stop = trail[index];
    if (TableDataView* page = stop.page.get()) {
        const int shown = notebook->GetPageIndex(page);
        if (shown != wxNOT_FOUND) {
            notebook->SetSelection(static_cast<size_t>(shown));
            return;
        }
    }
    // The page was closed: it is opened again as it was.
    if (Connection* connection = ConnectionWithId(stop.connection))
        stop.page = TableDataView::Open(notebook, connection, host.queryLog, Text(stop.db), Text(stop.table),
                                        stop.filter);
}

bool KeyNavigator::Back()
{
    if (!CanGoBack())
        return false;
    --at;
    ShowStop(at);
    return true;
}

bool KeyNavigator::Forward()
{
    if (!CanGoForward())
        return false;
    ++at;
    ShowStop(at);
    return true;
}

void KeyNavigator::MarkKeyColumns(wxGrid* grid)
{
    if (!grid || grid->GetClientObject() || grid->GetNumberCols() == 0)
        return;
    Connection* connection = ConnectionWithId(ConnectionOfGrid(grid, host.resultNotebook()));
    // Marks wait for a free connection; the next selection asks again.
    if (!connection || !ConnectionIsFree(connection))
        return;
    struct Origin {
        std::string db, table, column;
    };
    std::vector<Origin> origins;
    std::set<std::pair<std::string, std::string>> tables;
    for (int c = 0; c < grid->GetNumberCols(); ++c) {
        GridCellValue cell;
        Origin origin;
        if (grid->GetNumberRows() > 0 && ReadGridCell(grid, 0, c, &cell))
            OriginOf(grid, cell, &origin.db, &origin.table, &origin.column);
        if (!origin.table.empty())
            tables.insert({origin.db, origin.table});
        origins.push_back(origin);
    }
    if (tables.empty())
        return;
    grid->SetClientObject(new KeysRead);
    const LiteralStyle style = connection->SessionStyle();
    wxWeakRef<wxGrid> marked(grid);
    connection->Post([connection, style, tables, origins, marked](MYSQL* handle) {
        std::vector<ForeignKey> keys;
        for (const auto& [db, table] : tables) {
            std::vector<ForeignKey> some;
            std::string error;
            if (ReadForeignKeys(handle, db, table, true, style, &some, &error))
                keys.insert(keys.end(), some.begin(), some.end());
        }
        std::vector<bool> link;
        for (const Origin& origin : origins) {
            bool isKey = false;
            for (const ForeignKey& key : keys)
                if (key.db == origin.db && key.table == origin.table)
                    for (const std::string& column : key.columns)
                        isKey = isKey || column == origin.column;
            link.push_back(isKey);
        }
        connection->Deliver([marked, link] {
            wxGrid* grid = marked.get();
            if (!grid)
                return;
            if (auto* data = dynamic_cast<DataGridTable*>(grid->GetTable()))
                data->SetLinkColumns(link);
            else if (auto* rows = dynamic_cast<ResultGridTable*>(grid->GetTable()))
                rows->SetLinkColumns(link);
            // A marked label wider than its column widens it.
            wxClientDC labels(grid->GetGridColLabelWindow());
            labels.SetFont(grid->GetLabelFont());
            for (int col = 0; col < grid->GetNumberCols(); ++col) {
                if (col >= static_cast<int>(link.size()) || !link[static_cast<std::size_t>(col)])
                    continue;
                const int width = labels.GetTextExtent(grid->GetColLabelValue(col)).x + grid->FromDIP(8);
                if (width > grid->GetColSize(col))
                    grid->SetColSize(col, width);
            }
            grid->GetGridColLabelWindow()->Refresh();
        });
    });
}
